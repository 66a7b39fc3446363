#include "ai/ServerSentEvents.h"

namespace tanvo {

QList<QByteArray> ServerSentEventLines::feed(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    if (m_isOverLimit)
        return lines;
    m_pending += bytes;
    qsizetype start = 0;
    // The bytes before `m_scanned` were searched by earlier pieces and hold no line break.
    qsizetype i = m_scanned;
    const char* data = m_pending.constData();
    const qsizetype size = m_pending.size();
    while (i < size) {
        const char c = data[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        // A CR at the very end may be the first half of a CR LF that the next piece completes.
        if (c == '\r' && i + 1 == size)
            break;
        if (i - start > m_maximumLineBytes)
            break;  // a whole line past the limit, in one piece
        if (i > start)
            lines.append(m_pending.mid(start, i - start));
        if (c == '\r' && data[i + 1] == '\n')
            ++i;
        start = i + 1;
        ++i;
    }
    m_pending.remove(0, start);
    m_scanned = i - start;
    if (m_scanned > m_maximumLineBytes) {
        m_isOverLimit = true;
        m_pending = QByteArray();
        m_scanned = 0;
    }
    return lines;
}

std::optional<QByteArray> ServerSentEventLines::finish()
{
    QByteArray rest = std::exchange(m_pending, {});
    m_scanned = 0;
    while (rest.endsWith('\r'))
        rest.chop(1);
    if (rest.isEmpty() || m_isOverLimit)
        return std::nullopt;
    return rest;
}

}  // namespace tanvo
