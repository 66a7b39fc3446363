/*
 * Gives the weekly digest records their identity, their change tests and their JSON form. A
 * snapshot can be reduced to a fingerprint text, asked whether it holds anything, and counted; a
 * digest wraps a snapshot with its markdown and the fingerprint stored beside it. Each record has
 * a writer and a reader that must agree on keys and optional fields, and the larger ones call
 * those of the records they contain. The byte functions at the end go through the digest pair.
 * Nothing here keeps state between calls.
 */
#include "analysis/reports/DeltaDigestRecords.h"

#include "analysis/reports/ReportCalendar.h"
#include "analysis/reports/ReportJson.h"
#include "platform/Ids.h"

#include <algorithm>
#include <cstdlib>

namespace tanvo {

using Json::Value;
using namespace tanvo::reports;

QString DeltaScope::scopeKey() const
{
    // The "project-" prefix marks the kind of scope, so a project key cannot equal "global".
    return m_projectId ? QStringLiteral("project-") + uuidText(*m_projectId) : QStringLiteral("global");
}

namespace {

// Code point order of the texts joined by `separator` (these texts are ASCII ids and numbers).
QString sortedJoined(QStringList texts, QStringView separator)
{
    // Sorting the by-value copy leaves the caller's list alone and makes the result independent of
    // the order in which items were collected.
    std::sort(texts.begin(), texts.end(), plainTextLess);
    return texts.join(separator);
}

// Fits any record with an `id` that `uuidText` accepts; the ids keep the order of the items, and
// callers sort them.
template <typename T>
QStringList idsOf(const QList<T>& items)
{
    QStringList ids;
    for (const T& item : items)
        ids << uuidText(item.id);
    return ids;
}

}  // namespace

// A plain text of labelled sections, not a hash. An empty snapshot gives
// "a:0:0:0:0:0|nc:|bc:|fc:|pr:[|||||]|sd:|rs:". Scope, week bounds, titles and commitment texts do
// not enter, so rewording a commitment under the same id leaves the fingerprint unchanged. Any
// change to this format makes fingerprints stored earlier differ from newly computed ones.
QString DeltaSnapshot::fingerprint() const
{
    QStringList sections;
    // Each chained `arg` fills the lowest marker still left, so the order of the calls decides
    // which count lands where.
    sections << QStringLiteral("a:%1:%2:%3:%4:%5")
                    .arg(activity.meetings)
                    .arg(activity.meetingsThisWeek)
                    .arg(activity.decisionsAdded)
                    .arg(activity.actionItemsAdded)
                    .arg(activity.actionItemsClosedThisWeek);
    sections << QStringLiteral("nc:") + sortedJoined(idsOf(newCommitments), u",");
    sections << QStringLiteral("bc:") + sortedJoined(idsOf(brokenCommitments), u",");
    sections << QStringLiteral("fc:") + sortedJoined(idsOf(fulfilledCommitments), u",");
    QStringList critical;
    // Severity goes in with the id, so a risk that stays in this list but changes severity alters
    // the fingerprint. The other risk lists enter by id alone.
    for (const ProjectRisk& risk : projectChanges.criticalOpenRisks)
        critical << uuidText(risk.id) + u':' + risk.severityRaw;
    // These six lists carry no labels and are told apart by position alone: a single resolved risk
    // X gives "pr:[||X|||]". Empty lists must therefore keep their place.
    const QStringList projectLists{
        sortedJoined(idsOf(projectChanges.newRisks), u","),
        sortedJoined(critical, u","),
        sortedJoined(idsOf(projectChanges.resolvedRisks), u","),
        sortedJoined(idsOf(projectChanges.newMilestones), u","),
        sortedJoined(idsOf(projectChanges.completedMilestones), u","),
        sortedJoined(idsOf(projectChanges.newDecisions), u","),
    };
    sections << QStringLiteral("pr:[") + projectLists.join(u'|') + u']';
    QStringList series;
    for (const SeriesDelta& delta : seriesDeltas) {
        // Only the sizes of the lists enter: two resolved items and one still open give
        // "<id>:2:1:0:0:0:0". Replacing one item by another leaves the entry the same, as does a
        // change of title, `daysSincePrevious` or `newTopics`.
        series << QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
                      .arg(uuidText(delta.meetingId))
                      .arg(delta.resolved.size())
                      .arg(delta.stillOpen.size())
                      .arg(delta.newItems.size())
                      .arg(delta.newDecisions.size())
                      .arg(delta.joined.size())
                      .arg(delta.dropped.size());
    }
    // Joined by ";", which keeps entries apart from the ":" used inside each of them.
    sections << QStringLiteral("sd:") + sortedJoined(series, u";");
    QStringList moved;
    for (const RescheduledMeeting& meeting : rescheduled)
        moved << uuidText(meeting.meetingId) + u':' + truncatedUnixSecondsText(meeting.editedAt);
    sections << QStringLiteral("rs:") + sortedJoined(moved, u";");
    return sections.join(u'|');
}

// `meetingsThisWeek` is left out of the test: a week with meetings but zeros and empty lists
// everywhere else still counts as empty. The other activity numbers are compared with 0, so a
// negative `meetings` makes the snapshot non-empty.
bool DeltaSnapshot::isEmpty() const
{
    const ProjectDelta& p = projectChanges;
    return activity.meetings == 0 && activity.decisionsAdded == 0 && activity.actionItemsAdded == 0 &&
           activity.actionItemsClosedThisWeek == 0 && newCommitments.isEmpty() && brokenCommitments.isEmpty() &&
           fulfilledCommitments.isEmpty() && p.newRisks.isEmpty() && p.criticalOpenRisks.isEmpty() &&
           p.resolvedRisks.isEmpty() && p.newMilestones.isEmpty() && p.completedMilestones.isEmpty() &&
           p.newDecisions.isEmpty() && seriesDeltas.isEmpty() && rescheduled.isEmpty();
}

// `meetings` can be negative, and its size counts as change in either direction: -2 with one new
// risk and one series delta gives 4. The decision and action item numbers, critical open risks and
// new milestones are not added, so a snapshot holding just a new milestone has a count of 0
// although `isEmpty` is false. Use `isEmpty`, not a zero count, to ask whether there is content.
qint64 DeltaSnapshot::changeCount() const
{
    return std::llabs(activity.meetings) + newCommitments.size() + brokenCommitments.size() +
           fulfilledCommitments.size() + projectChanges.newRisks.size() + projectChanges.resolvedRisks.size() +
           projectChanges.completedMilestones.size() + projectChanges.newDecisions.size() + seriesDeltas.size() +
           rescheduled.size();
}

QString DeltaDigest::id() const
{
    // Built from scope and week start alone, so a digest generated again for the same week and
    // scope keeps its id.
    return scope.scopeKey() + u'-' + Dates::toIso8601(weekStart);
}

// --- JSON -----------------------------------------------------------------------------------

Value toJson(const DeltaScope& scope)
{
    // The scope is an object with a single key naming the case: {"global":{}} or
    // {"project":{"_0":"<uuid>"}}. `projectId()` is dereferenced only in the branch where the
    // scope is not global.
    Value object = Value::object();
    if (scope.isGlobal()) {
        object["global"] = Value::object();
    } else {
        Value payload = Value::object();
        Json::put(payload, "_0", *scope.projectId());
        object["project"] = payload;
    }
    return object;
}

DeltaScope deltaScopeFromJson(const Value& object)
{
    requireObject(object);
    const bool hasGlobal = object.contains("global");
    const bool hasProject = object.contains("project");
    // Equal flags mean both keys or neither, so {} is rejected just like an object with both.
    // Other keys are not looked at.
    if (hasGlobal == hasProject)
        throw Json::DecodeError("Invalid number of keys found, expected one.");
    if (hasGlobal) {
        // Called for its check alone; whatever the "global" object contains is ignored.
        requireObject(object, "global");
        return DeltaScope::global();
    }
    return DeltaScope::project(Json::requireUuid(requireObject(object, "project"), "_0"));
}

namespace {

// `projectId` and `meetingId` may be absent, but the reader asks for `projectName` and
// `meetingTitle` in every case, so a commitment without a project still needs a text there.
Value toJson(const CommitmentRef& ref)
{
    Value object = Value::object();
    Json::put(object, "id", ref.id);
    Json::put(object, "text", ref.text);
    Json::put(object, "fromPerson", ref.fromPerson);
    Json::put(object, "toPerson", ref.toPerson);
    Json::put(object, "projectId", ref.projectId);
    Json::put(object, "projectName", ref.projectName);
    Json::put(object, "meetingId", ref.meetingId);
    Json::put(object, "meetingTitle", ref.meetingTitle);
    return object;
}

CommitmentRef commitmentRefFromJson(const Value& object)
{
    requireObject(object);
    // Filled by position, so this order must follow the fields of `CommitmentRef`. Several
    // neighbours share a type, and swapping two of them would compile and mix up their values.
    // Braces evaluate left to right, so the fields are also read in this order.
    return {Json::requireUuid(object, "id"),         Json::requireString(object, "text"),
            Json::requireString(object, "fromPerson"), Json::requireString(object, "toPerson"),
            Json::optionalUuid(object, "projectId"),   Json::requireString(object, "projectName"),
            Json::optionalUuid(object, "meetingId"),   Json::requireString(object, "meetingTitle")};
}

Value toJson(const SeriesDelta& delta)
{
    Value object = Value::object();
    Json::put(object, "meetingId", delta.meetingId);
    Json::put(object, "title", delta.title);
    Json::put(object, "daysSincePrevious", delta.daysSincePrevious);
    Json::put(object, "resolved", delta.resolved);
    Json::put(object, "stillOpen", delta.stillOpen);
    Json::put(object, "newItems", delta.newItems);
    Json::put(object, "newDecisions", delta.newDecisions);
    Json::put(object, "joined", delta.joined);
    Json::put(object, "dropped", delta.dropped);
    Json::put(object, "newTopics", delta.newTopics);
    return object;
}

SeriesDelta seriesDeltaFromJson(const Value& object)
{
    requireObject(object);
    SeriesDelta delta;
    delta.meetingId = Json::requireUuid(object, "meetingId");
    delta.title = Json::requireString(object, "title");
    // The one field of this record that may be missing; the lists must be present even when they
    // are empty.
    delta.daysSincePrevious = Json::optionalInt(object, "daysSincePrevious");
    delta.resolved = Json::requireStringList(object, "resolved");
    delta.stillOpen = Json::requireStringList(object, "stillOpen");
    delta.newItems = Json::requireStringList(object, "newItems");
    delta.newDecisions = Json::requireStringList(object, "newDecisions");
    delta.joined = Json::requireStringList(object, "joined");
    delta.dropped = Json::requireStringList(object, "dropped");
    delta.newTopics = Json::requireStringList(object, "newTopics");
    return delta;
}

Value toJson(const RescheduledMeeting& meeting)
{
    Value object = Value::object();
    Json::put(object, "meetingId", meeting.meetingId);
    Json::put(object, "title", meeting.title);
    Json::putDate(object, "newStart", meeting.newStart);
    Json::putDate(object, "editedAt", meeting.editedAt);
    return object;
}

RescheduledMeeting rescheduledFromJson(const Value& object)
{
    requireObject(object);
    // Positional as well: the two dates have the same type, so exchanging them would go unnoticed
    // by the compiler.
    return {Json::requireUuid(object, "meetingId"), Json::requireString(object, "title"),
            Json::requireDate(object, "newStart"), Json::requireDate(object, "editedAt")};
}

// One constant for the project records in both directions: the writer and the reader of a snapshot
// must use the same date form, or stored risks, milestones and decisions would not read back.
constexpr JsonDates seconds = JsonDates::ReferenceSeconds;

}  // namespace

Value toJson(const DeltaSnapshot& snapshot)
{
    Value object = Value::object();
    object["scope"] = toJson(snapshot.scope);
    Json::putDate(object, "weekStart", snapshot.weekStart);
    Json::putDate(object, "weekEnd", snapshot.weekEnd);
    Value activity = Value::object();
    Json::put(activity, "meetings", snapshot.activity.meetings);
    Json::put(activity, "meetingsThisWeek", snapshot.activity.meetingsThisWeek);
    Json::put(activity, "decisionsAdded", snapshot.activity.decisionsAdded);
    Json::put(activity, "actionItemsAdded", snapshot.activity.actionItemsAdded);
    Json::put(activity, "actionItemsClosedThisWeek", snapshot.activity.actionItemsClosedThisWeek);
    object["activity"] = activity;
    // `toJson` is overloaded, so its bare name cannot be passed as a callback; the lambda picks
    // the overload by its parameter type. The readers have distinct names and can be passed
    // directly.
    auto refs = [](const CommitmentRef& ref) { return toJson(ref); };
    object["newCommitments"] = arrayOf(snapshot.newCommitments, refs);
    object["brokenCommitments"] = arrayOf(snapshot.brokenCommitments, refs);
    object["fulfilledCommitments"] = arrayOf(snapshot.fulfilledCommitments, refs);
    const ProjectDelta& p = snapshot.projectChanges;
    auto risk = [](const ProjectRisk& r) { return tanvo::toJson(r, seconds); };
    auto milestone = [](const ProjectMilestone& m) { return tanvo::toJson(m, seconds); };
    Value changes = Value::object();
    changes["newRisks"] = arrayOf(p.newRisks, risk);
    changes["criticalOpenRisks"] = arrayOf(p.criticalOpenRisks, risk);
    changes["resolvedRisks"] = arrayOf(p.resolvedRisks, risk);
    changes["newMilestones"] = arrayOf(p.newMilestones, milestone);
    changes["completedMilestones"] = arrayOf(p.completedMilestones, milestone);
    changes["newDecisions"] = arrayOf(p.newDecisions, [](const ProjectDecision& d) { return tanvo::toJson(d, seconds); });
    object["projectChanges"] = changes;
    object["seriesDeltas"] = arrayOf(snapshot.seriesDeltas, [](const SeriesDelta& d) { return toJson(d); });
    object["rescheduled"] = arrayOf(snapshot.rescheduled, [](const RescheduledMeeting& m) { return toJson(m); });
    return object;
}

DeltaSnapshot deltaSnapshotFromJson(const Value& object)
{
    requireObject(object);
    DeltaSnapshot snapshot;
    snapshot.scope = deltaScopeFromJson(requireObject(object, "scope"));
    snapshot.weekStart = Json::requireDate(object, "weekStart");
    snapshot.weekEnd = Json::requireDate(object, "weekEnd");
    const Value& activity = requireObject(object, "activity");
    // Five integers by position, in the field order of the activity record; the keys must stay
    // paired with that order.
    snapshot.activity = {Json::requireInt(activity, "meetings"), Json::requireInt(activity, "meetingsThisWeek"),
                         Json::requireInt(activity, "decisionsAdded"), Json::requireInt(activity, "actionItemsAdded"),
                         Json::requireInt(activity, "actionItemsClosedThisWeek")};
    snapshot.newCommitments = listOf<CommitmentRef>(object, "newCommitments", commitmentRefFromJson);
    snapshot.brokenCommitments = listOf<CommitmentRef>(object, "brokenCommitments", commitmentRefFromJson);
    snapshot.fulfilledCommitments = listOf<CommitmentRef>(object, "fulfilledCommitments", commitmentRefFromJson);
    const Value& changes = requireObject(object, "projectChanges");
    auto risk = [](const Value& v) { return projectRiskFromJson(v, seconds); };
    auto milestone = [](const Value& v) { return projectMilestoneFromJson(v, seconds); };
    // A reference, so the lists read below land directly in the snapshot that is returned.
    ProjectDelta& p = snapshot.projectChanges;
    p.newRisks = listOf<ProjectRisk>(changes, "newRisks", risk);
    p.criticalOpenRisks = listOf<ProjectRisk>(changes, "criticalOpenRisks", risk);
    p.resolvedRisks = listOf<ProjectRisk>(changes, "resolvedRisks", risk);
    p.newMilestones = listOf<ProjectMilestone>(changes, "newMilestones", milestone);
    p.completedMilestones = listOf<ProjectMilestone>(changes, "completedMilestones", milestone);
    p.newDecisions = listOf<ProjectDecision>(changes, "newDecisions",
                                             [](const Value& v) { return projectDecisionFromJson(v, seconds); });
    snapshot.seriesDeltas = listOf<SeriesDelta>(object, "seriesDeltas", seriesDeltaFromJson);
    snapshot.rescheduled = listOf<RescheduledMeeting>(object, "rescheduled", rescheduledFromJson);
    return snapshot;
}

// Scope and week bounds are written here and again inside the snapshot. The reader restores each
// copy from its own place, so code that builds a digest has to set both.
Value toJson(const DeltaDigest& digest)
{
    Value object = Value::object();
    object["scope"] = toJson(digest.scope);
    Json::putDate(object, "weekStart", digest.weekStart);
    Json::putDate(object, "weekEnd", digest.weekEnd);
    Json::putDate(object, "generatedAt", digest.generatedAt);
    Json::put(object, "fingerprint", digest.fingerprint);
    object["snapshot"] = toJson(digest.snapshot);
    Json::put(object, "markdown", digest.markdown);
    return object;
}

DeltaDigest deltaDigestFromJson(const Value& object)
{
    requireObject(object);
    DeltaDigest digest;
    digest.scope = deltaScopeFromJson(requireObject(object, "scope"));
    digest.weekStart = Json::requireDate(object, "weekStart");
    digest.weekEnd = Json::requireDate(object, "weekEnd");
    digest.generatedAt = Json::requireDate(object, "generatedAt");
    // Taken as stored and not recomputed from the snapshot, so it still tells what the digest was
    // made from.
    digest.fingerprint = Json::requireString(object, "fingerprint");
    digest.snapshot = deltaSnapshotFromJson(requireObject(object, "snapshot"));
    digest.markdown = Json::requireString(object, "markdown");
    return digest;
}

std::optional<QByteArray> encodeDeltaDigest(const DeltaDigest& digest)
{
    return encodeRecord(digest);
}

std::optional<DeltaDigest> decodeDeltaDigest(const QByteArray& data)
{
    // The byte form relies on the same reader as the JSON form, so a new digest field needs a
    // change only in the `toJson` and `deltaDigestFromJson` pair.
    return decodeRecord<DeltaDigest>(data, deltaDigestFromJson);
}

}  // namespace tanvo
