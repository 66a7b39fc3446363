/*
 * Turns a series story and the facts behind it into stored JSON bytes and back, and condenses the
 * facts into one comparable text. Encoding nests the snapshot object inside the narrative object;
 * decoding walks the same shape with strict readers that throw. `encodeRecord` and `decodeRecord`
 * catch those exceptions, so callers of the byte functions see an empty optional instead. A key
 * changed in a writer has to change in its reader as well.
 */
#include "analysis/reports/SeriesNarrativeRecords.h"

#include "analysis/reports/ReportJson.h"

namespace tanvo {

using Json::Value;
using namespace tanvo::reports;

QString SeriesSnapshot::fingerprint() const
{
    QStringList topics;
    // Topics are joined in list order, so the same topics in another order give another
    // fingerprint.
    for (const RecurringTopic& topic : recurringTopics)
        topics << topic.title + u':' + QString::number(topic.instanceCount);
    // Three instances a week apart could give
    // "k:title-budget|t:Budget|i:3|c:7|r:1|o:2|rt:Hiring:3,Costs:2|if:" and then the instance
    // text. Open items enter only by their number, and the current meeting id and the two dates
    // are left out. Changing any label or the order makes new fingerprints differ from those
    // already stored.
    const QStringList parts{
        QStringLiteral("k:") + seriesKey,
        QStringLiteral("t:") + title,
        QStringLiteral("i:") + QString::number(instanceCount),
        QStringLiteral("c:") + QString::number(cadenceDays.value_or(-1)),
        QStringLiteral("r:") + QString::number(resolvedSinceLast),
        QStringLiteral("o:") + QString::number(openItemsOnCurrent.size()),
        QStringLiteral("rt:") + topics.join(u','),
        QStringLiteral("if:") + instanceFingerprint,
    };
    return parts.join(u'|');
}

namespace {

Value toJson(const SeriesSnapshot& snapshot)
{
    Value object = Value::object();
    Json::put(object, "seriesKey", snapshot.seriesKey);
    Json::put(object, "title", snapshot.title);
    Json::put(object, "currentMeetingId", snapshot.currentMeetingId);
    Json::putDate(object, "firstInstanceDate", snapshot.firstInstanceDate);
    Json::putDate(object, "mostRecentPriorDate", snapshot.mostRecentPriorDate);
    Json::put(object, "instanceCount", snapshot.instanceCount);
    Json::put(object, "cadenceDays", snapshot.cadenceDays);
    // Built in place because each topic needs its own small object; an empty list is still written
    // as an empty array, which the reader requires.
    object["recurringTopics"] = arrayOf(snapshot.recurringTopics, [](const RecurringTopic& topic) {
        Value item = Value::object();
        Json::put(item, "title", topic.title);
        Json::put(item, "instanceCount", topic.instanceCount);
        return item;
    });
    Json::put(object, "openItemsOnCurrent", snapshot.openItemsOnCurrent);
    Json::put(object, "resolvedSinceLast", snapshot.resolvedSinceLast);
    Json::put(object, "instanceFingerprint", snapshot.instanceFingerprint);
    return object;
}

SeriesSnapshot seriesSnapshotFromJson(const Value& object)
{
    requireObject(object);
    SeriesSnapshot snapshot;
    snapshot.seriesKey = Json::requireString(object, "seriesKey");
    snapshot.title = Json::requireString(object, "title");
    snapshot.currentMeetingId = Json::requireUuid(object, "currentMeetingId");
    snapshot.firstInstanceDate = Json::optionalDate(object, "firstInstanceDate");
    snapshot.mostRecentPriorDate = Json::optionalDate(object, "mostRecentPriorDate");
    snapshot.instanceCount = Json::requireInt(object, "instanceCount");
    snapshot.cadenceDays = Json::optionalInt(object, "cadenceDays");
    // One malformed topic throws out of the whole read, so a record is never returned with part of
    // its topics.
    snapshot.recurringTopics = listOf<RecurringTopic>(object, "recurringTopics", [](const Value& item) {
        requireObject(item);
        return RecurringTopic{Json::requireString(item, "title"), Json::requireInt(item, "instanceCount")};
    });
    snapshot.openItemsOnCurrent = Json::requireStringList(object, "openItemsOnCurrent");
    snapshot.resolvedSinceLast = Json::requireInt(object, "resolvedSinceLast");
    snapshot.instanceFingerprint = Json::requireString(object, "instanceFingerprint");
    return snapshot;
}

}  // namespace

Value toJson(const SeriesNarrative& narrative)
{
    Value object = Value::object();
    Json::put(object, "seriesKey", narrative.seriesKey);
    Json::putDate(object, "generatedAt", narrative.generatedAt);
    Json::put(object, "fingerprint", narrative.fingerprint);
    // Picks the snapshot overload above by argument type.
    object["snapshot"] = toJson(narrative.snapshot);
    Json::put(object, "markdown", narrative.markdown);
    return object;
}

SeriesNarrative seriesNarrativeFromJson(const Value& object)
{
    requireObject(object);
    // The values fill the fields by position, so this order must follow the declaration order in
    // `SeriesNarrative`. A braced list is evaluated left to right, so the first bad key is the one
    // that throws.
    return {Json::requireString(object, "seriesKey"), Json::requireDate(object, "generatedAt"),
            Json::requireString(object, "fingerprint"), seriesSnapshotFromJson(requireObject(object, "snapshot")),
            Json::requireString(object, "markdown")};
}

std::optional<QByteArray> encodeSeriesNarrative(const SeriesNarrative& narrative)
{
    // The template calls `toJson` unqualified and finds it through the argument's namespace, so
    // the narrative overload has to stay in `tanvo`.
    return encodeRecord(narrative);
}

std::optional<SeriesNarrative> decodeSeriesNarrative(const QByteArray& data)
{
    // The record type is named explicitly because it cannot be deduced from the decoder argument.
    return decodeRecord<SeriesNarrative>(data, seriesNarrativeFromJson);
}

}  // namespace tanvo
