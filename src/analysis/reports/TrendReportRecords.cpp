/*
 * Converts trend reports to JSON and back, and supplies the fixed texts and day counts behind
 * windows and scopes. encodeTrendReport and decodeTrendReport are the byte-level entry points; the
 * decoder is handed trendReportFromJson, which rebuilds the report field by field. Writer and
 * reader share no table of keys, so a key renamed or added in toJson must be changed in
 * trendReportFromJson as well. Unknown windows and malformed scopes are rejected by throwing
 * Json::DecodeError, not replaced by defaults.
 */
#include "analysis/reports/TrendReportRecords.h"

#include "analysis/reports/ReportJson.h"
#include "platform/Ids.h"
#include "platform/Text.h"

namespace tanvo {

using Json::Value;
using namespace tanvo::reports;

// These words are written to JSON and matched again by trendWindowFromRaw, so changing one makes
// reports already stored with it undecodable. The final return covers a value outside the enum.
QString rawValue(TrendWindow window)
{
    switch (window) {
    case TrendWindow::week:
        return QStringLiteral("week");
    case TrendWindow::month:
        return QStringLiteral("month");
    case TrendWindow::quarter:
        return QStringLiteral("quarter");
    }
    return QStringLiteral("week");
}

// Compares against rawValue, so the spellings exist in one place. The match is exact and
// case-sensitive: "month" is found, "Month" gives nullopt. A new window must be added to this list
// too, or it could be written but not read back.
std::optional<TrendWindow> trendWindowFromRaw(QStringView raw)
{
    for (const TrendWindow window : {TrendWindow::week, TrendWindow::month, TrendWindow::quarter}) {
        if (raw == rawValue(window))
            return window;
    }
    return std::nullopt;
}

// Sets the length of each of the two windows in buildReport, so a month report looks back 60 days
// in all, and a quarter report 180. The fallback of 7 agrees with the "week" fallback in rawValue.
int dayCount(TrendWindow window)
{
    switch (window) {
    case TrendWindow::week:
        return 7;
    case TrendWindow::month:
        return 30;
    case TrendWindow::quarter:
        return 90;
    }
    return 7;
}

// The prefix keeps the kinds apart, so a client called "global" gives "client-global" and cannot
// collide with the global scope. Lowercasing gives "Harbor" and "harbor" the same key, in line
// with the case-insensitive client match used when meetings are selected.
QString TrendScope::key() const
{
    switch (m_kind) {
    case Kind::project:
        return QStringLiteral("project-") + uuidText(m_projectId);
    case Kind::client:
        return QStringLiteral("client-") + Text::lowercased(m_clientName);
    case Kind::global:
        break;
    }
    return QStringLiteral("global");
}

namespace {

// The single key names the kind, and its object holds the value under "_0": a client scope becomes
// {"client":{"_0":"Harbor"}}. The global scope has no value, so its object stays empty, but the
// key must still be there for scopeFromJson to recognise it.
Value scopeJson(const TrendScope& scope)
{
    Value object = Value::object();
    Value payload = Value::object();
    switch (scope.kind()) {
    case TrendScope::Kind::global:
        object["global"] = payload;
        break;
    case TrendScope::Kind::project:
        Json::put(payload, "_0", scope.projectId());
        object["project"] = payload;
        break;
    case TrendScope::Kind::client:
        Json::put(payload, "_0", scope.clientName());
        object["client"] = payload;
        break;
    }
    return object;
}

TrendScope scopeFromJson(const Value& object)
{
    requireObject(object);
    // Counts how many of the three known keys are present. None, or two such as "global" with
    // "client", makes the scope ambiguous and is refused. Other keys do not enter the count.
    const int known = int(object.contains("global")) + int(object.contains("project")) + int(object.contains("client"));
    if (known != 1)
        throw Json::DecodeError("Invalid number of keys found, expected one.");
    if (object.contains("global")) {
        // The result is not used because a global scope carries no data; the call is there to
        // check the shape of the entry.
        requireObject(object, "global");
        return TrendScope::global();
    }
    if (object.contains("project"))
        return TrendScope::project(Json::requireUuid(requireObject(object, "project"), "_0"));
    // With exactly one known key present and the other two ruled out above, this one has to be
    // "client".
    return TrendScope::client(Json::requireString(requireObject(object, "client"), "_0"));
}

Value bucketJson(const SentimentBucket& bucket)
{
    Value object = Value::object();
    Json::put(object, "positive", bucket.positive);
    Json::put(object, "negative", bucket.negative);
    Json::put(object, "neutral", bucket.neutral);
    Json::put(object, "unannotated", bucket.unannotated);
    return object;
}

// The values are placed by position, so their order must follow the member order of
// SentimentBucket. All four are integers, so the compiler would not notice a swap.
SentimentBucket bucketFromJson(const Value& object)
{
    requireObject(object);
    return {Json::requireInt(object, "positive"), Json::requireInt(object, "negative"),
            Json::requireInt(object, "neutral"), Json::requireInt(object, "unannotated")};
}

}  // namespace

// Writes the counts as they stand and no derived figures, such as percentages or changes, which
// the text functions work out again. The fingerprint is stored with them, so it can be compared
// later without the meetings at hand.
Value toJson(const TrendReport& report)
{
    Value object = Value::object();
    object["scope"] = scopeJson(report.scope);
    Json::put(object, "window", rawValue(report.window));
    Json::putDate(object, "generatedAt", report.generatedAt);
    Json::put(object, "currentMeetings", report.currentMeetings);
    Json::put(object, "priorMeetings", report.priorMeetings);
    object["topicTrends"] = arrayOf(report.topicTrends, [](const TopicTrend& row) {
        Value item = Value::object();
        Json::put(item, "topic", row.topic);
        Json::put(item, "currentMentions", row.currentMentions);
        Json::put(item, "priorMentions", row.priorMentions);
        Json::put(item, "currentMeetingCount", row.currentMeetingCount);
        return item;
    });
    object["entityTrends"] = arrayOf(report.entityTrends, [](const EntityTrend& row) {
        Value item = Value::object();
        Json::put(item, "name", row.name);
        Json::put(item, "currentMentions", row.currentMentions);
        Json::put(item, "priorMentions", row.priorMentions);
        return item;
    });
    Value trajectory = Value::object();
    trajectory["currentBucket"] = bucketJson(report.sentimentTrajectory.currentBucket);
    trajectory["priorBucket"] = bucketJson(report.sentimentTrajectory.priorBucket);
    trajectory["perClient"] = arrayOf(report.sentimentTrajectory.perClient, [](const ClientSentimentArc& arc) {
        Value item = Value::object();
        Json::put(item, "client", arc.client);
        Json::put(item, "recentSentiments", arc.recentSentiments);
        Json::put(item, "priorSentiments", arc.priorSentiments);
        Json::put(item, "score", arc.score);
        Json::put(item, "priorScore", arc.priorScore);
        return item;
    });
    object["sentimentTrajectory"] = trajectory;
    Value velocity = Value::object();
    Json::put(velocity, "currentDecisions", report.decisionVelocity.currentDecisions);
    Json::put(velocity, "priorDecisions", report.decisionVelocity.priorDecisions);
    Json::put(velocity, "currentMeetingsWithDecisions", report.decisionVelocity.currentMeetingsWithDecisions);
    Json::put(velocity, "priorMeetingsWithDecisions", report.decisionVelocity.priorMeetingsWithDecisions);
    object["decisionVelocity"] = velocity;
    Value tasks = Value::object();
    Json::put(tasks, "currentTotal", report.taskCompletion.currentTotal);
    Json::put(tasks, "currentCompleted", report.taskCompletion.currentCompleted);
    Json::put(tasks, "priorTotal", report.taskCompletion.priorTotal);
    Json::put(tasks, "priorCompleted", report.taskCompletion.priorCompleted);
    object["taskCompletion"] = tasks;
    Json::put(object, "recentMeetingFingerprint", report.recentMeetingFingerprint);
    Json::put(object, "narrative", report.narrative);
    return object;
}

// Builds the report in a local variable, so a throw halfway through leaves the caller with no
// partly filled result. Counts are taken as stored and are not checked against each other or
// against the rows.
TrendReport trendReportFromJson(const Value& object)
{
    requireObject(object);
    TrendReport report;
    report.scope = scopeFromJson(requireObject(object, "scope"));
    const auto window = trendWindowFromRaw(Json::requireString(object, "window"));
    // A report with an unknown window is refused, because falling back to a week would label its
    // counts with the wrong time span.
    if (!window)
        throw Json::DecodeError("unknown trend window");
    report.window = *window;
    report.generatedAt = Json::requireDate(object, "generatedAt");
    report.currentMeetings = Json::requireInt(object, "currentMeetings");
    report.priorMeetings = Json::requireInt(object, "priorMeetings");
    // List order is kept from the JSON, which matters because the texts read the rows as already
    // sorted. Fields are again filled by position, here and in the two lists below.
    report.topicTrends = listOf<TopicTrend>(object, "topicTrends", [](const Value& item) {
        requireObject(item);
        return TopicTrend{Json::requireString(item, "topic"), Json::requireInt(item, "currentMentions"),
                          Json::requireInt(item, "priorMentions"), Json::requireInt(item, "currentMeetingCount")};
    });
    report.entityTrends = listOf<EntityTrend>(object, "entityTrends", [](const Value& item) {
        requireObject(item);
        return EntityTrend{Json::requireString(item, "name"), Json::requireInt(item, "currentMentions"),
                           Json::requireInt(item, "priorMentions")};
    });
    const Value& trajectory = requireObject(object, "sentimentTrajectory");
    report.sentimentTrajectory.currentBucket = bucketFromJson(requireObject(trajectory, "currentBucket"));
    report.sentimentTrajectory.priorBucket = bucketFromJson(requireObject(trajectory, "priorBucket"));
    report.sentimentTrajectory.perClient = listOf<ClientSentimentArc>(trajectory, "perClient", [](const Value& item) {
        requireObject(item);
        return ClientSentimentArc{Json::requireString(item, "client"), Json::requireStringList(item, "recentSentiments"),
                                  Json::requireStringList(item, "priorSentiments"), Json::requireDouble(item, "score"),
                                  Json::requireDouble(item, "priorScore")};
    });
    const Value& velocity = requireObject(object, "decisionVelocity");
    // Positional again, and the two groups differ in layout: velocity alternates current and
    // prior, while the tasks below give both current values first and then both prior ones.
    report.decisionVelocity = {Json::requireInt(velocity, "currentDecisions"), Json::requireInt(velocity, "priorDecisions"),
                               Json::requireInt(velocity, "currentMeetingsWithDecisions"),
                               Json::requireInt(velocity, "priorMeetingsWithDecisions")};
    const Value& tasks = requireObject(object, "taskCompletion");
    report.taskCompletion = {Json::requireInt(tasks, "currentTotal"), Json::requireInt(tasks, "currentCompleted"),
                             Json::requireInt(tasks, "priorTotal"), Json::requireInt(tasks, "priorCompleted")};
    report.recentMeetingFingerprint = Json::requireString(object, "recentMeetingFingerprint");
    // The one field read as optional, since a report can exist before a narrative has been written
    // for it.
    report.narrative = Json::optionalString(object, "narrative");
    return report;
}

std::optional<QByteArray> encodeTrendReport(const TrendReport& report)
{
    return encodeRecord(report);
}

// Passes trendReportFromJson as the parser, so stored bytes go through the same key, window and
// scope checks as above.
std::optional<TrendReport> decodeTrendReport(const QByteArray& data)
{
    return decodeRecord<TrendReport>(data, trendReportFromJson);
}

}  // namespace tanvo
