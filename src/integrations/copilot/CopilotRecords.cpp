/*
 * Turns recording times and verdicts into text and hashes the co-pilot records for use in Qt's
 * hash containers. Each qHash overload mixes in the fields that its record's defaulted operator==
 * compares, so equal records get equal hashes.
 */
#include "integrations/copilot/CopilotRecords.h"

#include <QHashFunctions>

#include <cmath>


namespace tanvo {

QString minutesAndSeconds(double seconds)
{
    // NaN, infinite and negative inputs leave 0 and give "0:00"; 125.9 is cut to 125 and gives
    // "2:05". The cap also keeps the cast within the range of qint64.
    qint64 total = 0;
    // Beyond about 285 million years of recording the count stops growing.
    if (std::isfinite(seconds) && seconds > 0)
        total = seconds >= 9.0e15 ? qint64(9.0e15) : qint64(std::trunc(seconds));
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}


QString rawValue(LiveFactCheckVerdict verdict)
{
    switch (verdict) {
    case LiveFactCheckVerdict::supported:
        return QStringLiteral("supported");
    case LiveFactCheckVerdict::contradicted:
        return QStringLiteral("contradicted");
    case LiveFactCheckVerdict::uncertain:
        break;
    }
    return QStringLiteral("uncertain");
}

size_t qHash(const LiveMark& mark, size_t seed)
{
    return qHashMulti(seed, mark.id, mark.timestamp, mark.note, mark.createdAt);
}

size_t qHash(const AskSource& source, size_t seed)
{
    return qHashMulti(seed, source.index, source.meetingID, source.meetingTitle, source.excerpt);
}

size_t qHash(const AskExchange& exchange, size_t seed)
{
    size_t hash = qHashMulti(seed, exchange.id, exchange.question, exchange.answer, exchange.isStreaming);
    // Each hash seeds the next, so the order of the sources counts, as it does in operator==.
    for (const AskSource& source : exchange.sources)
        hash = qHash(source, hash);
    return hash;
}

size_t qHash(const SuggestedQuestion& question, size_t seed)
{
    return qHashMulti(seed, question.id, question.text);
}

size_t qHash(const LiveActionItem& item, size_t seed)
{
    return qHashMulti(seed, item.id, item.text, item.assignee, item.confirmed, item.dismissed,
                      item.persistedActionItemID.value_or(QUuid()), item.detectedAt);
}

}  // namespace tanvo
