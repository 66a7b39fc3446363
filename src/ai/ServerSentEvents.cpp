#include "ai/ServerSentEvents.h"

namespace tanvo {

QList<QByteArray> ServerSentEventLines::feed(const QByteArray& bytes)
{
    m_pending += bytes;
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        if (c != '\n' && c != '\r')
            continue;
        // A CR at the very end may be the first half of a CR LF that the next piece completes.
        if (c == '\r' && i + 1 == m_pending.size())
            break;
        if (i > start)
            lines.append(m_pending.mid(start, i - start));
        if (c == '\r' && m_pending.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    m_pending.remove(0, start);
    return lines;
}

std::optional<QByteArray> ServerSentEventLines::finish()
{
    QByteArray rest = std::exchange(m_pending, {});
    while (rest.endsWith('\r'))
        rest.chop(1);
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

}  // namespace tanvo
