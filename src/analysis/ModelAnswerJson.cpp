#include "analysis/ModelAnswerJson.h"

namespace tanvo {

namespace {
const QString openMarker = QStringLiteral("<think>");
const QString closeMarker = QStringLiteral("</think>");
}  // namespace

QString stripThinkBlocks(const QString& answer)
{
    QString text = answer;
    for (;;) {
        const qsizetype open = text.indexOf(openMarker);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(closeMarker, open + openMarker.size());
        if (close < 0) {
            text.truncate(open);
            break;
        }
        text.remove(open, close + closeMarker.size() - open);
    }
    const qsizetype stray = text.indexOf(closeMarker);
    if (stray >= 0)
        text.remove(0, stray + closeMarker.size());
    return text;
}

std::optional<QByteArray> extractJSONObjectData(const QString& answer)
{
    // "{" and "}" are single UTF-16 units that never occur inside a surrogate pair, so unit
    // indices find the same characters as a search over whole characters.
    const qsizetype first = answer.indexOf(u'{');
    const qsizetype last = answer.lastIndexOf(u'}');
    if (first < 0 || last < 0 || last < first)
        return std::nullopt;
    return answer.mid(first, last - first + 1).toUtf8();
}

}  // namespace tanvo
