/*
 * Separates reasoning from answer text with a two-state scan whose state lives in the parser
 * between calls. feed() puts the held-back tail before the new chunk and switches state at each
 * marker until the text is used up. Call flush() after the last chunk and before
 * resolvedVisibleText(), or a held-back tail is missing from the result.
 */
#include "ai/ThinkBlockParser.h"

#include "platform/Text.h"

#include <array>

namespace tanvo {
namespace {

const QString openMarker = QStringLiteral("<think>");
const QString closeMarker = QStringLiteral("</think>");
const std::array<QString, 6> openingTails{QStringLiteral("<think"), QStringLiteral("<thin"), QStringLiteral("<thi"),
                                          QStringLiteral("<th"), QStringLiteral("<t"), QStringLiteral("<")};
const std::array<QString, 7> closingTails{QStringLiteral("</think"), QStringLiteral("</thin"), QStringLiteral("</thi"),
                                          QStringLiteral("</th"), QStringLiteral("</t"), QStringLiteral("</"),
                                          QStringLiteral("<")};

template <size_t N>
qsizetype tailLength(const QString& text, const std::array<QString, N>& tails)
{
    for (const QString& tail : tails) {
        if (text.endsWith(tail))
            return tail.size();
    }
    return 0;
}

}  // namespace

void ThinkBlockParser::feed(const QString& chunk)
{
    QString working = pendingSuffix + chunk;
    pendingSuffix.clear();
    while (!working.isEmpty()) {
        if (isInsideThinkBlock) {
            const qsizetype found = working.indexOf(closeMarker);
            if (found >= 0) {
                thinking += working.left(found);
                working = working.mid(found + closeMarker.size());
                isInsideThinkBlock = false;
                didCloseThinkBlock = true;
                continue;
            }
            // No full close marker is left, so a tail that could begin one must wait. An opening
            // tail waits too, and joins the reasoning later if no close marker forms.
            qsizetype tail = tailLength(working, closingTails);
            if (tail == 0)
                tail = tailLength(working, openingTails);
            thinking += working.left(working.size() - tail);
            pendingSuffix = working.right(tail);
            return;
        }
        // Only the open marker counts here; a stray "</think>" outside a block stays in the
        // visible text.
        const qsizetype found = working.indexOf(openMarker);
        if (found >= 0) {
            visible += working.left(found);
            working = working.mid(found + openMarker.size());
            isInsideThinkBlock = true;
            continue;
        }
        // "Hi <th" shows "Hi " and holds "<th"; a following "ink>x" then completes the marker and
        // x goes to the reasoning.
        const qsizetype tail = tailLength(working, openingTails);
        visible += working.left(working.size() - tail);
        pendingSuffix = working.right(tail);
        return;
    }
}

void ThinkBlockParser::flush()
{
    if (pendingSuffix.isEmpty())
        return;
    (isInsideThinkBlock ? thinking : visible) += pendingSuffix;
    pendingSuffix.clear();
}

QString ThinkBlockParser::resolvedVisibleText() const
{
    // Once a block has closed, blank visible text is returned as it is.
    if (!Text::isBlank(visible) || !assumedStartInsideThinkBlock || didCloseThinkBlock)
        return visible;
    return thinking;
}

}  // namespace tanvo
