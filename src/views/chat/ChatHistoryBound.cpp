/*
 * Turns a context length into a byte budget and counts the oldest messages to drop from a
 * question; both functions are pure arithmetic on their arguments.
 */
#include "views/chat/ChatHistoryBound.h"

#include "platform/Text.h"

#include <algorithm>

namespace tanvo::ChatHistoryBound {

qint64 budgetBytes(std::optional<qint64> contextTokens, qint64 promptBytes)
{
    if (!contextTokens || *contextTokens <= 0)
        return std::max<qint64>(0, fixedBudgetBytes - promptBytes);
    // Half the context caps the answer's share, so a small model keeps room for the question: 2000
    // tokens reserve 1000 and leave 3000 bytes, while 8192 reserve 4096 and leave 12288, before
    // the prompt is taken off.
    const qint64 reserved = std::min(answerTokens, *contextTokens / 2);
    return std::max<qint64>(0, (*contextTokens - reserved) * bytesPerToken - promptBytes);
}

qsizetype leftOutCount(const QList<ChatMessage>& messages, qint64 budget)
{
    if (messages.isEmpty())
        return 0;
    qint64 used = Text::utf8Length(messages.last().content);
    qsizetype first = messages.size() - 1;
    while (first > 0) {
        const qint64 next = Text::utf8Length(messages.at(first - 1).content);
        if (used + next > budget)
            break;
        used += next;
        --first;
    }
    return first;
}

QString leftOutNotice(qsizetype count)
{
    const QString what = count == 1 ? QStringLiteral("1 earlier message was") : QStringLiteral("%1 earlier messages were").arg(count);
    return what + QStringLiteral(" not sent with this question: the conversation is longer than the model reads at once.");
}

}  // namespace tanvo::ChatHistoryBound
