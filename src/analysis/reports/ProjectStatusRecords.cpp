/*
 * Converts project status reports to JSON and back for storage, with the numbers nested in an
 * object of their own under "stats". The byte-level functions wrap the two object conversions in
 * the shared record helpers and return an empty optional when there is no result. Writer and
 * reader spell the keys separately, so a key renamed in one has to be renamed in the other.
 */
#include "analysis/reports/ProjectStatusRecords.h"

#include "analysis/reports/ReportJson.h"

namespace tanvo {

using Json::Value;
using namespace tanvo::reports;

Value toJson(const ProjectStatusReport& report)
{
    Value stats = Value::object();
    Json::put(stats, "meetingCount", report.stats.meetingCount);
    Json::put(stats, "recentMeetingCount", report.stats.recentMeetingCount);
    Json::put(stats, "openActionItems", report.stats.openActionItems);
    Json::put(stats, "completedActionItems", report.stats.completedActionItems);
    Json::put(stats, "openRisks", report.stats.openRisks);
    Json::put(stats, "upcomingMilestones", report.stats.upcomingMilestones);
    Json::put(stats, "progress", report.stats.progress);
    // The object type keeps insertion order, so the order of these calls is the order of the keys
    // in the stored text.
    Value object = Value::object();
    Json::put(object, "projectID", report.projectID);
    Json::putDate(object, "generatedAt", report.generatedAt);
    Json::put(object, "fingerprint", report.fingerprint);
    object["stats"] = stats;
    Json::put(object, "markdown", report.markdown);
    return object;
}

ProjectStatusReport projectStatusReportFromJson(const Value& object)
{
    requireObject(object);
    const Value& stats = requireObject(object, "stats");
    // Aggregate initialisation goes by position: the values have to follow the member order of the
    // two structs. Six of the numbers are integers, so swapping two of them would still compile.
    return {Json::requireUuid(object, "projectID"),
            Json::requireDate(object, "generatedAt"),
            Json::requireString(object, "fingerprint"),
            {Json::requireInt(stats, "meetingCount"), Json::requireInt(stats, "recentMeetingCount"),
             Json::requireInt(stats, "openActionItems"), Json::requireInt(stats, "completedActionItems"),
             Json::requireInt(stats, "openRisks"), Json::requireInt(stats, "upcomingMilestones"),
             Json::requireDouble(stats, "progress")},
            Json::requireString(object, "markdown")};
}

std::optional<QByteArray> encodeProjectStatusReport(const ProjectStatusReport& report)
{
    return encodeRecord(report);
}

std::optional<ProjectStatusReport> decodeProjectStatusReport(const QByteArray& data)
{
    return decodeRecord<ProjectStatusReport>(data, projectStatusReportFromJson);
}

}  // namespace tanvo
