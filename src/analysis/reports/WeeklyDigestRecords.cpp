/*
 * Turns weekly digest values into JSON objects and back, and picks the busiest day out of a week's
 * rows. Encoding runs from the outside in: a digest writes its stats, and the stats write their
 * day, person, project and delta objects through local overloads. Decoding takes the same path
 * with the same key names, so a key renamed on one side must be renamed on the other. The readers
 * throw at the first value that does not fit, and the byte-level functions at the end pass through
 * shared record helpers.
 */
#include "analysis/reports/WeeklyDigestRecords.h"

#include "analysis/reports/ReportJson.h"

namespace tanvo {

using Json::Value;
using namespace tanvo::reports;

std::optional<qsizetype> WeeklyHeadlineStats::busiestDayIndex() const
{
    std::optional<qsizetype> best;
    for (qsizetype at = 0; at < dailyDistribution.size(); ++at) {
        const qint64 count = dailyDistribution[at].meetingCount;
        // Days without meetings never become a candidate, so an empty list or a week of zeros
        // returns no index rather than 0.
        if (count < 1)
            continue;
        // The strict comparison keeps the first of equal days: counts 0, 3, 5, 5 move the choice
        // to index 1, then 2, and index 3 does not replace it.
        if (!best || count > dailyDistribution[*best].meetingCount)
            best = at;
    }
    return best;
}

namespace {

// The row overloads stand ahead of the stats overload because its lambdas call them by plain name.
Value toJson(const DailyActivity& day)
{
    Value object = Value::object();
    Json::putDate(object, "date", day.date);
    Json::put(object, "meetingCount", day.meetingCount);
    Json::put(object, "minutes", day.minutes);
    return object;
}

Value toJson(const PersonStat& person)
{
    Value object = Value::object();
    Json::put(object, "name", person.name);
    Json::put(object, "meetingCount", person.meetingCount);
    return object;
}

Value toJson(const ProjectStat& project)
{
    Value object = Value::object();
    Json::put(object, "projectId", project.projectId);
    Json::put(object, "name", project.name);
    Json::put(object, "colorHex", project.colorHex);
    Json::put(object, "meetingCount", project.meetingCount);
    return object;
}

Value toJson(const WeekDelta& delta)
{
    Value object = Value::object();
    Json::put(object, "meetingDelta", delta.meetingDelta);
    Json::put(object, "minutesDelta", delta.minutesDelta);
    Json::put(object, "recordedMinutesDelta", delta.recordedMinutesDelta);
    Json::put(object, "decisionDelta", delta.decisionDelta);
    Json::put(object, "openTaskDelta", delta.openTaskDelta);
    return object;
}

}  // namespace

// The object keeps its keys in the order they are inserted, so moving a line here changes the
// encoded text, although reading looks keys up by name.
Value toJson(const WeeklyHeadlineStats& stats)
{
    Value object = Value::object();
    Json::putDate(object, "weekStart", stats.weekStart);
    Json::putDate(object, "weekEnd", stats.weekEnd);
    Json::put(object, "meetingCount", stats.meetingCount);
    Json::put(object, "totalMinutes", stats.totalMinutes);
    Json::put(object, "recordedMinutes", stats.recordedMinutes);
    Json::put(object, "decisionCount", stats.decisionCount);
    Json::put(object, "openActionItems", stats.openActionItems);
    Json::put(object, "completedActionItems", stats.completedActionItems);
    Json::put(object, "topTopics", stats.topTopics);
    // Rows are written in list order, and for people and projects that order is the ranking;
    // nothing sorts them again on reading.
    object["dailyDistribution"] = arrayOf(stats.dailyDistribution, [](const auto& d) { return toJson(d); });
    object["topPeople"] = arrayOf(stats.topPeople, [](const auto& p) { return toJson(p); });
    object["topProjects"] = arrayOf(stats.topProjects, [](const auto& p) { return toJson(p); });
    object["weekOverWeek"] = toJson(stats.weekOverWeek);
    return object;
}

Value toJson(const WeeklyDigest& digest)
{
    Value object = Value::object();
    Json::putDate(object, "weekStart", digest.weekStart);
    Json::putDate(object, "weekEnd", digest.weekEnd);
    Json::putDate(object, "generatedAt", digest.generatedAt);
    Json::put(object, "fingerprint", digest.fingerprint);
    object["stats"] = toJson(digest.stats);
    Json::put(object, "markdown", digest.markdown);
    return object;
}

WeeklyHeadlineStats weeklyHeadlineStatsFromJson(const Value& object)
{
    // Checked before any key lookup, so an array, number or null in place of the record is
    // reported as a decode error.
    if (!object.is_object())
        throw Json::DecodeError("expected an object");
    WeeklyHeadlineStats stats;
    stats.weekStart = Json::requireDate(object, "weekStart");
    stats.weekEnd = Json::requireDate(object, "weekEnd");
    stats.meetingCount = Json::requireInt(object, "meetingCount");
    stats.totalMinutes = Json::requireInt(object, "totalMinutes");
    stats.recordedMinutes = Json::requireInt(object, "recordedMinutes");
    stats.decisionCount = Json::requireInt(object, "decisionCount");
    stats.openActionItems = Json::requireInt(object, "openActionItems");
    stats.completedActionItems = Json::requireInt(object, "completedActionItems");
    stats.topTopics = Json::requireStringList(object, "topTopics");
    for (const Value& day : requireArray(object, "dailyDistribution")) {
        // The braces fill the row by position, in the order its fields are declared. Both counts
        // have the same type, so swapping them, here or in the struct, would still compile and
        // would exchange their values.
        stats.dailyDistribution.append({Json::requireDate(day, "date"), Json::requireInt(day, "meetingCount"),
                                        Json::requireInt(day, "minutes")});
    }
    for (const Value& person : requireArray(object, "topPeople"))
        stats.topPeople.append({Json::requireString(person, "name"), Json::requireInt(person, "meetingCount")});
    for (const Value& project : requireArray(object, "topProjects")) {
        stats.topProjects.append({Json::requireUuid(project, "projectId"), Json::requireString(project, "name"),
                                  Json::requireString(project, "colorHex"), Json::requireInt(project, "meetingCount")});
    }
    const Value& delta = requireObject(object, "weekOverWeek");
    // Five values of one type, matched to `WeekDelta` by position alone: a new or moved field
    // there needs the same change here.
    stats.weekOverWeek = {Json::requireInt(delta, "meetingDelta"), Json::requireInt(delta, "minutesDelta"),
                          Json::requireInt(delta, "recordedMinutesDelta"), Json::requireInt(delta, "decisionDelta"),
                          Json::requireInt(delta, "openTaskDelta")};
    return stats;
}

WeeklyDigest weeklyDigestFromJson(const Value& object)
{
    if (!object.is_object())
        throw Json::DecodeError("expected an object");
    WeeklyDigest digest;
    // The week's bounds are held twice, in the digest and in its stats, and each pair is read from
    // its own keys, so whoever builds a digest has to fill both.
    digest.weekStart = Json::requireDate(object, "weekStart");
    digest.weekEnd = Json::requireDate(object, "weekEnd");
    digest.generatedAt = Json::requireDate(object, "generatedAt");
    digest.fingerprint = Json::requireString(object, "fingerprint");
    digest.stats = weeklyHeadlineStatsFromJson(requireObject(object, "stats"));
    digest.markdown = Json::requireString(object, "markdown");
    return digest;
}

std::optional<QByteArray> encodeWeeklyDigest(const WeeklyDigest& digest)
{
    return encodeRecord(digest);
}

std::optional<WeeklyDigest> decodeWeeklyDigest(const QByteArray& data)
{
    // Takes the strict reader above, so one missing key costs the whole digest instead of yielding
    // a half-filled one.
    return decodeRecord<WeeklyDigest>(data, weeklyDigestFromJson);
}

}  // namespace tanvo
