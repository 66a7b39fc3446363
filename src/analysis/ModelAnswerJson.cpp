#include "analysis/ModelAnswerJson.h"

namespace tanvo {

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
