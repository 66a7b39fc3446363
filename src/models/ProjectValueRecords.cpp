/*
 * Turns a project's milestones, risks, decisions, document references and action items into JSON
 * and back, and holds the rules for their status, order and hashing. Encoding runs from a list
 * through `encodeIsoList` to one `toJson` call per record; decoding runs back through
 * `decodeIsoList` and the reader for that record type. Status and severity travel as raw text and
 * meet the tables only when code asks for a case, so text the tables don't know survives a round
 * trip. The same `JsonDates` must be used for writing and reading. A field added to a record needs
 * a line in both its writer and its reader, or it is lost on saving.
 */
#include "models/ProjectValueRecords.h"

#include "models/RawText.h"
#include "platform/Json.h"

#include <QHash>

namespace tanvo {

namespace {

// The texts are what saved records contain, so changing one leaves older records with a status
// that matches no case. A case without a row here would be written as a null QString and be absent
// from `allMilestoneStatuses`.
const RawCase<MilestoneStatus> milestoneStatuses[] = {
    {MilestoneStatus::upcoming, u"upcoming"},
    {MilestoneStatus::inProgress, u"in_progress"},
    {MilestoneStatus::completed, u"completed"},
    {MilestoneStatus::missed, u"missed"},
};

// Row order decides only the order of `allRiskSeverities`. The ranking in `displayOrder` comes
// from the enumeration's own values, low = 0 up to critical = 3.
const RawCase<RiskSeverity> riskSeverities[] = {
    {RiskSeverity::low, u"low"},
    {RiskSeverity::medium, u"medium"},
    {RiskSeverity::high, u"high"},
    {RiskSeverity::critical, u"critical"},
};

const RawCase<RiskStatus> riskStatuses[] = {
    {RiskStatus::open, u"open"},
    {RiskStatus::monitoring, u"monitoring"},
    {RiskStatus::mitigating, u"mitigating"},
    {RiskStatus::closed, u"closed"},
};

// Every choice other than `Iso8601` takes the seconds branch, here and in both readers below, so a
// further `JsonDates` case would have to be handled in all three places.
void putTime(Json::Value& object, const char* key, const QDateTime& time, JsonDates dates)
{
    if (dates == JsonDates::Iso8601)
        Json::putIsoDate(object, key, time);
    else
        Json::putDate(object, key, time);
}

// An absent time leaves the key out altogether instead of writing null. `*time` is a plain
// QDateTime, so the inner call picks the overload above and does not recurse.
void putTime(Json::Value& object, const char* key, const std::optional<QDateTime>& time, JsonDates dates)
{
    if (time)
        putTime(object, key, *time, dates);
}

// The encoding is the caller's choice and is not detected from the value found under the key.
QDateTime requireTime(const Json::Value& object, const char* key, JsonDates dates)
{
    return dates == JsonDates::Iso8601 ? Json::requireIsoDate(object, key) : Json::requireDate(object, key);
}

std::optional<QDateTime> optionalTime(const Json::Value& object, const char* key, JsonDates dates)
{
    return dates == JsonDates::Iso8601 ? Json::optionalIsoDate(object, key) : Json::optionalDate(object, key);
}

// Each reader calls this first, so a list element such as 5 or a nested array fails with
// `DecodeError` before any key is looked up.
void requireObject(const Json::Value& value)
{
    if (!value.is_object())
        throw Json::DecodeError("expected an object");
}

template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    // Presence is mixed in before the value, so an absent time still changes the seed. A milestone
    // with only `dueDate` feeds true, time, false; one with only `completedAt` feeds false, true,
    // time.
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

}  // namespace

QString rawValue(MilestoneStatus status) { return rawTextIn(milestoneStatuses, status); }
QString rawValue(RiskSeverity severity) { return rawTextIn(riskSeverities, severity); }
QString rawValue(RiskStatus status) { return rawTextIn(riskStatuses, status); }
std::optional<MilestoneStatus> milestoneStatusFromRaw(QStringView raw) { return caseIn(milestoneStatuses, raw); }
std::optional<RiskSeverity> riskSeverityFromRaw(QStringView raw) { return caseIn(riskSeverities, raw); }
std::optional<RiskStatus> riskStatusFromRaw(QStringView raw) { return caseIn(riskStatuses, raw); }
QList<MilestoneStatus> allMilestoneStatuses() { return casesIn(milestoneStatuses); }
QList<RiskSeverity> allRiskSeverities() { return casesIn(riskSeverities); }
QList<RiskStatus> allRiskStatuses() { return casesIn(riskStatuses); }

// Keeps `statusRaw` and `completedAt` in step. Code that assigns `statusRaw` directly bypasses
// this and has to look after the time itself.
void ProjectMilestone::setStatus(MilestoneStatus status)
{
    statusRaw = rawValue(status);
    if (status == MilestoneStatus::completed) {
        // Setting `completed` twice keeps the first time. Going completed, inProgress, completed
        // gives a new one, because the middle step cleared it.
        if (!completedAt)
            completedAt = Dates::now();
    } else {
        completedAt.reset();
    }
}

// Follows the same pattern as the milestone, with `closed` as the status that carries a time:
// moving from open to monitoring stamps nothing, and reopening a closed risk drops its
// `resolvedAt`.
void ProjectRisk::setStatus(RiskStatus status)
{
    statusRaw = rawValue(status);
    if (status == RiskStatus::closed) {
        if (!resolvedAt)
            resolvedAt = Dates::now();
    } else {
        resolvedAt.reset();
    }
}

// Usable as a sort comparison: each step decides only when the two risks differ, and two risks
// equal in all three keys give false both ways round, as a strict ordering requires.
bool ProjectRisk::displayOrder(const ProjectRisk& a, const ProjectRisk& b)
{
    // Unknown text yields an empty optional, which never equals `closed`; that is how such a risk
    // lands among the open ones.
    const auto isClosed = [](const ProjectRisk& risk) { return riskStatusFromRaw(risk.statusRaw) == RiskStatus::closed; };
    // Closedness outranks severity: an open low risk comes before a closed critical one.
    if (isClosed(a) != isClosed(b))
        return !isClosed(a);
    // Matching is case-sensitive, so "High" is unknown and ranks 1 like medium, below "high" at 2
    // and above "low" at 0. The ranks rely on the enumeration being declared from low to critical.
    const auto rank = [](const ProjectRisk& risk) { return int(riskSeverityFromRaw(risk.severityRaw).value_or(RiskSeverity::medium)); };
    if (rank(a) != rank(b))
        return rank(a) > rank(b);
    return a.createdAt > b.createdAt;
}

// Uses only fields that `operator==` compares, so equal milestones get equal hashes. The seed is
// threaded through each step; dropping one of the assignments would lose what was mixed in before
// it.
size_t qHash(const ProjectMilestone& value, size_t seed)
{
    seed = qHashMulti(seed, value.id, value.title, value.details);
    seed = hashOptional(value.dueDate, seed);
    seed = hashOptional(value.completedAt, seed);
    return qHashMulti(seed, value.statusRaw, value.owner);
}

size_t qHash(const ProjectRisk& value, size_t seed)
{
    // `resolvedAt` is hashed separately because the optional needs its presence mixed in as well.
    seed = qHashMulti(seed, value.id, value.title, value.details, value.severityRaw, value.statusRaw,
                      value.owner, value.mitigation, value.createdAt);
    return hashOptional(value.resolvedAt, seed);
}

size_t qHash(const ProjectDecision& value, size_t seed)
{
    return qHashMulti(seed, value.id, value.summary, value.rationale, value.madeBy, value.madeAt);
}

size_t qHash(const ProjectDocumentRef& value, size_t seed)
{
    seed = qHashMulti(seed, value.id, value.title, value.urlString);
    seed = hashOptional(value.pdfDocumentID, seed);
    return qHashMulti(seed, value.notes, value.addedAt);
}

size_t qHash(const ProjectActionItem& value, size_t seed)
{
    seed = qHashMulti(seed, value.id, value.title, value.assignee);
    seed = hashOptional(value.dueDate, seed);
    seed = qHashMulti(seed, value.isCompleted);
    seed = hashOptional(value.completedAt, seed);
    return qHashMulti(seed, value.priorityRaw, value.notes, value.createdAt);
}

// The object keeps its keys in the order they are put, so the order of these calls is the order in
// the stored text. Readers look keys up by name and do not depend on it.
Json::Value toJson(const ProjectMilestone& value, JsonDates dates)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", value.id);
    Json::put(object, "title", value.title);
    Json::put(object, "details", value.details);
    putTime(object, "dueDate", value.dueDate, dates);
    putTime(object, "completedAt", value.completedAt, dates);
    // The raw text is written as it stands, without a check against the table.
    Json::put(object, "statusRaw", value.statusRaw);
    Json::put(object, "owner", value.owner);
    return object;
}

Json::Value toJson(const ProjectRisk& value, JsonDates dates)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", value.id);
    Json::put(object, "title", value.title);
    Json::put(object, "details", value.details);
    Json::put(object, "severityRaw", value.severityRaw);
    Json::put(object, "statusRaw", value.statusRaw);
    Json::put(object, "owner", value.owner);
    Json::put(object, "mitigation", value.mitigation);
    putTime(object, "createdAt", value.createdAt, dates);
    // An unresolved risk has no "resolvedAt" key at all, while "createdAt" is always written
    // because its field is not optional.
    putTime(object, "resolvedAt", value.resolvedAt, dates);
    return object;
}

Json::Value toJson(const ProjectDecision& value, JsonDates dates)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", value.id);
    Json::put(object, "summary", value.summary);
    Json::put(object, "rationale", value.rationale);
    Json::put(object, "madeBy", value.madeBy);
    putTime(object, "madeAt", value.madeAt, dates);
    return object;
}

Json::Value toJson(const ProjectDocumentRef& value, JsonDates dates)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", value.id);
    Json::put(object, "title", value.title);
    Json::put(object, "urlString", value.urlString);
    Json::put(object, "pdfDocumentID", value.pdfDocumentID);
    Json::put(object, "notes", value.notes);
    putTime(object, "addedAt", value.addedAt, dates);
    return object;
}

Json::Value toJson(const ProjectActionItem& value, JsonDates dates)
{
    Json::Value object = Json::Value::object();
    Json::put(object, "id", value.id);
    Json::put(object, "title", value.title);
    Json::put(object, "assignee", value.assignee);
    putTime(object, "dueDate", value.dueDate, dates);
    Json::put(object, "isCompleted", value.isCompleted);
    putTime(object, "completedAt", value.completedAt, dates);
    Json::put(object, "priorityRaw", value.priorityRaw);
    Json::put(object, "notes", value.notes);
    putTime(object, "createdAt", value.createdAt, dates);
    return object;
}

// Every required key must be there, even when its text is empty. The record is built locally, so a
// throw part way through hands the caller nothing half filled.
ProjectMilestone projectMilestoneFromJson(const Json::Value& object, JsonDates dates)
{
    requireObject(object);
    ProjectMilestone value;
    // Replaces the fresh UUID that the default initializer has just made. Were the identifier not
    // read, each load would give the record a new identity.
    value.id = Json::requireUuid(object, "id");
    value.title = Json::requireString(object, "title");
    value.details = Json::requireString(object, "details");
    value.dueDate = optionalTime(object, "dueDate", dates);
    value.completedAt = optionalTime(object, "completedAt", dates);
    // An unrecognized status is accepted and kept; `milestoneStatusFromRaw` is where it turns into
    // no case. The status and `completedAt` are read independently, without applying the rule of
    // `setStatus`.
    value.statusRaw = Json::requireString(object, "statusRaw");
    value.owner = Json::requireString(object, "owner");
    return value;
}

ProjectRisk projectRiskFromJson(const Json::Value& object, JsonDates dates)
{
    requireObject(object);
    ProjectRisk value;
    value.id = Json::requireUuid(object, "id");
    value.title = Json::requireString(object, "title");
    value.details = Json::requireString(object, "details");
    value.severityRaw = Json::requireString(object, "severityRaw");
    value.statusRaw = Json::requireString(object, "statusRaw");
    value.owner = Json::requireString(object, "owner");
    value.mitigation = Json::requireString(object, "mitigation");
    // Overwrites the current time set by the default initializer, so the creation time stays the
    // saved one and `displayOrder` gives the same result after loading.
    value.createdAt = requireTime(object, "createdAt", dates);
    value.resolvedAt = optionalTime(object, "resolvedAt", dates);
    return value;
}

ProjectDecision projectDecisionFromJson(const Json::Value& object, JsonDates dates)
{
    requireObject(object);
    ProjectDecision value;
    value.id = Json::requireUuid(object, "id");
    value.summary = Json::requireString(object, "summary");
    value.rationale = Json::requireString(object, "rationale");
    value.madeBy = Json::requireString(object, "madeBy");
    value.madeAt = requireTime(object, "madeAt", dates);
    return value;
}

ProjectDocumentRef projectDocumentRefFromJson(const Json::Value& object, JsonDates dates)
{
    requireObject(object);
    ProjectDocumentRef value;
    value.id = Json::requireUuid(object, "id");
    value.title = Json::requireString(object, "title");
    value.urlString = Json::requireString(object, "urlString");
    // A document reference without this key is valid and reads as having no indexed file.
    value.pdfDocumentID = Json::optionalUuid(object, "pdfDocumentID");
    value.notes = Json::requireString(object, "notes");
    value.addedAt = requireTime(object, "addedAt", dates);
    return value;
}

ProjectActionItem projectActionItemFromJson(const Json::Value& object, JsonDates dates)
{
    requireObject(object);
    ProjectActionItem value;
    value.id = Json::requireUuid(object, "id");
    value.title = Json::requireString(object, "title");
    value.assignee = Json::requireString(object, "assignee");
    value.dueDate = optionalTime(object, "dueDate", dates);
    // The flag and `completedAt` are separate keys, and neither is derived from the other: true
    // without a time loads just that way.
    value.isCompleted = Json::requireBool(object, "isCompleted");
    value.completedAt = optionalTime(object, "completedAt", dates);
    value.priorityRaw = Json::requireString(object, "priorityRaw");
    value.notes = Json::requireString(object, "notes");
    value.createdAt = requireTime(object, "createdAt", dates);
    return value;
}

namespace {

template <typename T, typename Decode>
std::optional<QList<T>> decodeIsoList(QStringView text, Decode decode)
{
    // The encoding is passed explicitly because `decode` arrives as a function pointer, and a
    // pointer does not carry the default argument from the declaration.
    return Json::decodeList<T>(text, [&](const Json::Value& element) { return decode(element, JsonDates::Iso8601); });
}

// A list that cannot be encoded is stored as the empty list.
template <typename T>
QString encodeIsoList(const QList<T>& values)
{
    // Only exceptions of the JSON library lead to the fallback; any other exception leaves this
    // function. The lambda lets overload resolution choose the `toJson` that fits `T`.
    try {
        return Json::encodeList(values, [](const T& value) { return toJson(value, JsonDates::Iso8601); });
    } catch (const nlohmann::json::exception&) {
        return QStringLiteral("[]");
    }
}

}  // namespace

// The record type is spelled out in the decoders because it appears only in the return type and
// cannot be deduced. Callers should tell the two outcomes apart: "[]" gives an empty list,
// unreadable text gives no list.
std::optional<QList<ProjectMilestone>> decodeProjectMilestones(QStringView text) { return decodeIsoList<ProjectMilestone>(text, projectMilestoneFromJson); }
std::optional<QList<ProjectRisk>> decodeProjectRisks(QStringView text) { return decodeIsoList<ProjectRisk>(text, projectRiskFromJson); }
std::optional<QList<ProjectDecision>> decodeProjectDecisions(QStringView text) { return decodeIsoList<ProjectDecision>(text, projectDecisionFromJson); }
std::optional<QList<ProjectDocumentRef>> decodeProjectDocumentRefs(QStringView text) { return decodeIsoList<ProjectDocumentRef>(text, projectDocumentRefFromJson); }
std::optional<QList<ProjectActionItem>> decodeProjectActionItems(QStringView text) { return decodeIsoList<ProjectActionItem>(text, projectActionItemFromJson); }
// The encoders need no explicit type, since `T` follows from the list passed in.
QString encodeProjectMilestones(const QList<ProjectMilestone>& values) { return encodeIsoList(values); }
QString encodeProjectRisks(const QList<ProjectRisk>& values) { return encodeIsoList(values); }
QString encodeProjectDecisions(const QList<ProjectDecision>& values) { return encodeIsoList(values); }
QString encodeProjectDocumentRefs(const QList<ProjectDocumentRef>& values) { return encodeIsoList(values); }
QString encodeProjectActionItems(const QList<ProjectActionItem>& values) { return encodeIsoList(values); }

}  // namespace tanvo
