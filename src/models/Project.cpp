/*
 * Translates a project's stored fields to typed values and back, and derives tags, deadlines and
 * progress from them. Status and health go through two raw-text tables. List getters decode JSON,
 * with long texts going through `m_keptLists`, while list setters encode the whole list and pass
 * through `storeListText`, which can refuse the write. `undecodedLongLists` must run before
 * `decodeLongLists`, since the second works only on the texts the first collected.
 */
#include "models/Project.h"

#include "models/HorizontalSpace.h"
#include "models/JsonListGuard.h"
#include "models/RawText.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"

namespace tanvo {

namespace {

// One row per enum value, shared by the conversions in both directions. A new status needs a row
// here and a case in `label`. Changing a text makes records already stored with the old one read
// back as active.
const RawCase<ProjectStatus> projectStatuses[] = {
    {ProjectStatus::planning, u"planning"},
    {ProjectStatus::active, u"active"},
    {ProjectStatus::onHold, u"on_hold"},
    {ProjectStatus::completed, u"completed"},
    {ProjectStatus::archived, u"archived"},
    {ProjectStatus::cancelled, u"cancelled"},
};

const RawCase<ProjectHealth> projectHealths[] = {
    {ProjectHealth::green, u"green"},
    {ProjectHealth::amber, u"amber"},
    {ProjectHealth::red, u"red"},
    {ProjectHealth::unknown, u"unknown"},
};

// The team list is a plain JSON array of UUID texts.
std::optional<QList<QUuid>> decodeTeam(QStringView text)
{
    return Json::decodeList<QUuid>(text, [](const Json::Value& element) {
        // An element that is not a UUID throws instead of becoming a null id in the team.
        const auto id = uuidFromText(Json::toString(element));
        if (!id)
            throw Json::DecodeError("expected a UUID");
        return *id;
    });
}

}  // namespace

QString rawValue(ProjectStatus status) { return rawTextIn(projectStatuses, status); }
QString rawValue(ProjectHealth health) { return rawTextIn(projectHealths, health); }
std::optional<ProjectStatus> projectStatusFromRaw(QStringView raw) { return caseIn(projectStatuses, raw); }
std::optional<ProjectHealth> projectHealthFromRaw(QStringView raw) { return caseIn(projectHealths, raw); }
QList<ProjectStatus> allProjectStatuses() { return casesIn(projectStatuses); }
QList<ProjectHealth> allProjectHealths() { return casesIn(projectHealths); }

// The order of these fields must match `Project::Field`, because the enum values serve as indexes,
// as in `recordType().fields[field]` in `storeListText`. Insert or move a field in both places
// together.
const RecordType& Project::schema()
{
    // Built once, on the first call, and shared by every project. The factory lambda constructs a
    // `Project`, which calls `schema()` again; that works because the lambda is only stored here
    // and not run during the initialization.
    static const RecordType type{
        QStringLiteral("Project"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("name")),
            textField(QStringLiteral("projectDescription")),
            optionalUuidField(QStringLiteral("clientId")),
            textField(QStringLiteral("clientName")),
            textField(QStringLiteral("statusRaw"), QStringLiteral("active")),
            textField(QStringLiteral("healthRaw"), QStringLiteral("green")),
            doubleField(QStringLiteral("progress"), 0.0),
            optionalDateField(QStringLiteral("startDate")),
            optionalDateField(QStringLiteral("targetEndDate")),
            optionalDateField(QStringLiteral("actualEndDate")),
            textField(QStringLiteral("colorHex"), QStringLiteral("0EA5E9")),
            textField(QStringLiteral("iconName"), QStringLiteral("folder.fill")),
            boolField(QStringLiteral("isFavorite"), false),
            optionalUuidField(QStringLiteral("leadContactId")),
            textField(QStringLiteral("teamMemberIDsJSON"), QStringLiteral("[]")),
            textField(QStringLiteral("tagsString")),
            textField(QStringLiteral("projectType")),
            optionalDoubleField(QStringLiteral("budgetHours")),
            optionalDoubleField(QStringLiteral("budgetCurrencyAmount")),
            textField(QStringLiteral("budgetCurrencyCode"), QStringLiteral("USD")),
            textField(QStringLiteral("notes")),
            textField(QStringLiteral("milestonesJSON"), QStringLiteral("[]")),
            textField(QStringLiteral("risksJSON"), QStringLiteral("[]")),
            textField(QStringLiteral("manualDecisionsJSON"), QStringLiteral("[]")),
            textField(QStringLiteral("documentsJSON"), QStringLiteral("[]")),
            textField(QStringLiteral("standaloneActionItemsJSON"), QStringLiteral("[]")),
            textField(QStringLiteral("aiSummary")),
            textField(QStringLiteral("aiRisks")),
            optionalDateField(QStringLiteral("lastInsightsGeneratedAt")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
        },
        {},
        [] { return std::make_shared<Project>(); }};
    return type;
}

QString label(ProjectStatus status)
{
    switch (status) {
    case ProjectStatus::planning: return QStringLiteral("Planning");
    case ProjectStatus::active: return QStringLiteral("Active");
    case ProjectStatus::onHold: return QStringLiteral("On Hold");
    case ProjectStatus::completed: return QStringLiteral("Completed");
    case ProjectStatus::archived: return QStringLiteral("Archived");
    case ProjectStatus::cancelled: return QStringLiteral("Cancelled");
    }
    // Reached only by a value outside the enumerators. With no `default` in the switch, compilers
    // can warn when a new status lacks a case.
    return {};
}

// `unknown` is a stored health of its own, shown as "Not Set". It differs from unrecognised text,
// which `health()` turns into green and which therefore shows as "On Track".
QString label(ProjectHealth health)
{
    switch (health) {
    case ProjectHealth::green: return QStringLiteral("On Track");
    case ProjectHealth::amber: return QStringLiteral("At Risk");
    case ProjectHealth::red: return QStringLiteral("Off Track");
    case ProjectHealth::unknown: return QStringLiteral("Not Set");
    }
    return {};
}

Project::Project() : Record(schema()) {}

std::shared_ptr<Project> Project::make(const QUuid& id, const QString& name, const std::optional<QUuid>& clientId,
                                       const QString& clientName, const QString& colorHex, const QString& iconName)
{
    // Starts from the schema defaults, so the status is "active" and the lists are "[]" until set.
    // The plain setters used below leave `updatedAt` alone.
    auto project = std::make_shared<Project>();
    project->setId(id);
    project->setName(name);
    project->setClientId(clientId);
    project->setClientName(clientName);
    project->setColorHex(colorHex);
    project->setIconName(iconName);
    return project;
}

ProjectStatus Project::status() const
{
    // The fallback equals the schema default. Reading does not repair the field: the unrecognised
    // text stays stored until a status is set.
    return projectStatusFromRaw(statusRaw()).value_or(ProjectStatus::active);
}

void Project::setStatus(ProjectStatus value)
{
    setStatusRaw(rawValue(value));
    setUpdatedAt(Dates::now());
}

ProjectHealth Project::health() const
{
    return projectHealthFromRaw(healthRaw()).value_or(ProjectHealth::green);
}

void Project::setHealth(ProjectHealth value)
{
    setHealthRaw(rawValue(value));
    setUpdatedAt(Dates::now());
}

// The common last step of every typed list write. `storedTextDecodes` must describe the text
// stored now, not the new `text`, because the decision is whether the present content may be
// overwritten.
bool Project::storeListText(int field, bool storedTextDecodes, const QString& text)
{
    // Checked before anything is set, so a refusal leaves both the list text and `updatedAt` as
    // they were.
    if (!mayReplaceListText(textValue(field), storedTextDecodes)) {
        logRefusedListWrite(u"Project", recordType().fields[field].name, id());
        return false;
    }
    setValue(field, text);
    setUpdatedAt(Dates::now());
    return true;
}

QList<QUuid> Project::teamMemberIDs() const
{
    return decodeTeam(teamMemberIDsJSON()).value_or(QList<QUuid>());
}

bool Project::setTeamMemberIDs(const QList<QUuid>& ids)
{
    // The team has no kept list: each read and each write decodes the stored text afresh, whatever
    // its length.
    const QString text = Json::encodeList(ids, [](const QUuid& id) { return Json::fromString(uuidText(id)); });
    return storeListText(TeamMemberIDsJSON, decodeTeam(teamMemberIDsJSON()).has_value(), text);
}

// Decodes a list field, choosing the route by text length. With the limit at 32 * 1024 = 32768
// UTF-16 units, a text of 32767 is decoded on each read, while one of 32768 is looked up first and
// decoded only on a miss. The lookup takes the text as well as the field, so a changed text is not
// answered with the list of the old one.
template <typename T, typename Decode>
QList<T> Project::readList(int field, Decode decode) const
{
    const QString text = textValue(field);
    if (text.size() < longListTextLength)
        return decode(text).value_or(QList<T>());
    if (auto kept = m_keptLists.find<T>(field, text))
        return *std::move(kept);
    const std::optional<QList<T>> decoded = decode(text);
    // The optional is passed on before it is unwrapped, because a failed decode must stay distinct
    // from an empty list: `writeList` asks for that difference.
    m_keptLists.keep(field, text, decoded);
    return decoded.value_or(QList<T>());
}

template <typename T, typename Decode, typename Encode>
bool Project::writeList(int field, const QList<T>& values, Decode decode, Encode encode)
{
    // Whether the stored text decodes, from the list kept for it when there is one.
    const QString current = textValue(field);
    bool decodes = false;
    // A short text is not kept by `readList`, so it is decoded here just to learn whether it can
    // be. For a kept text the lookup fills `decodes` and the second decode is avoided.
    if (!m_keptLists.find<T>(field, current, &decodes))
        decodes = decode(current).has_value();
    // The new list is not kept at this point; if its text is long, the next read or
    // `decodeLongLists` decodes it.
    return storeListText(field, decodes, encode(values));
}

QList<ProjectMilestone> Project::milestones() const
{
    return readList<ProjectMilestone>(MilestonesJSON, decodeProjectMilestones);
}

bool Project::setMilestones(const QList<ProjectMilestone>& values)
{
    return writeList(MilestonesJSON, values, decodeProjectMilestones, encodeProjectMilestones);
}

QList<ProjectRisk> Project::risks() const
{
    return readList<ProjectRisk>(RisksJSON, decodeProjectRisks);
}

bool Project::setRisks(const QList<ProjectRisk>& values)
{
    return writeList(RisksJSON, values, decodeProjectRisks, encodeProjectRisks);
}

QList<ProjectDecision> Project::manualDecisions() const
{
    return readList<ProjectDecision>(ManualDecisionsJSON, decodeProjectDecisions);
}

bool Project::setManualDecisions(const QList<ProjectDecision>& values)
{
    return writeList(ManualDecisionsJSON, values, decodeProjectDecisions, encodeProjectDecisions);
}

QList<ProjectDocumentRef> Project::documents() const
{
    return readList<ProjectDocumentRef>(DocumentsJSON, decodeProjectDocumentRefs);
}

bool Project::setDocuments(const QList<ProjectDocumentRef>& values)
{
    return writeList(DocumentsJSON, values, decodeProjectDocumentRefs, encodeProjectDocumentRefs);
}

QList<ProjectActionItem> Project::standaloneActionItems() const
{
    return readList<ProjectActionItem>(StandaloneActionItemsJSON, decodeProjectActionItems);
}

bool Project::setStandaloneActionItems(const QList<ProjectActionItem>& values)
{
    return writeList(StandaloneActionItemsJSON, values, decodeProjectActionItems, encodeProjectActionItems);
}

namespace {

// The list fields that may be long, for decoding them together.
constexpr int longListFields[] = {
    Project::MilestonesJSON, Project::RisksJSON, Project::ManualDecisionsJSON, Project::DocumentsJSON,
    Project::StandaloneActionItemsJSON,
};

}  // namespace

Project::UndecodedLists Project::undecodedLongLists() const
{
    UndecodedLists lists;
    for (const int field : longListFields) {
        const QString text = textValue(field);
        // Short texts are left out because `readList` never looks them up, so decoding them ahead
        // would gain nothing.
        if (text.size() >= longListTextLength && !m_keptLists.holds(field, text))
            lists.texts.append({field, text});
    }
    return lists;
}

void Project::decodeLongLists(const UndecodedLists& lists) const
{
    // Works from the texts captured earlier and does not read the record's fields. If a field
    // changes meanwhile, the result is kept under the old text and a read of the new text decodes
    // for itself.
    for (const auto& [field, text] : lists.texts) {
        // Each field has its own element type, which must be the one its getter passes to
        // `readList`. A new long list needs a case here and an entry in `longListFields`; without
        // the case its text is skipped.
        switch (field) {
        case MilestonesJSON: m_keptLists.keep(field, text, decodeProjectMilestones(text)); break;
        case RisksJSON: m_keptLists.keep(field, text, decodeProjectRisks(text)); break;
        case ManualDecisionsJSON: m_keptLists.keep(field, text, decodeProjectDecisions(text)); break;
        case DocumentsJSON: m_keptLists.keep(field, text, decodeProjectDocumentRefs(text)); break;
        case StandaloneActionItemsJSON: m_keptLists.keep(field, text, decodeProjectActionItems(text)); break;
        default: break;
        }
    }
}

QStringList Project::tags() const
{
    QStringList result;
    // The pieces below are views into this string, so it has to stay alive for the whole loop.
    const QString text = tagsString();
    for (const QStringView piece : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
        const QString tag = trimmedOfHorizontalSpace(piece);
        // The split drops only pieces of zero length; one made of spaces is empty only after
        // trimming. For example, "ui, ,api,,ui" gives "ui", "api", "ui".
        if (!tag.isEmpty())
            result.append(tag);
    }
    return result;
}

std::optional<qint64> Project::daysUntilTargetEnd() const
{
    const auto target = targetEndDate();
    // An invalid date counts as no target, as no day count can be taken from it.
    if (!target || !target->isValid())
        return std::nullopt;
    // The calendar's day count between two instants: whole local days that fit between them,
    // stepping by calendar days so that a change of daylight-saving time counts as in a calendar.
    const QDateTime from = Dates::now().toLocalTime();
    const QDateTime to = target->toLocalTime();
    // `daysTo` compares dates and ignores the time of day, so the count can be one too far from
    // zero. From Monday 18:00 to Wednesday 09:00 it gives 2, but Monday plus 2 days is Wednesday
    // 18:00, past the target, so the result is 1. From Wednesday 09:00 back to Monday 18:00, -2
    // becomes -1 in the same way.
    qint64 days = from.date().daysTo(to.date());
    if (days > 0 && from.addDays(days) > to)
        --days;
    else if (days < 0 && from.addDays(days) < to)
        ++days;
    return days;
}

bool Project::isOverdue() const
{
    const auto target = targetEndDate();
    if (!target)
        return false;
    const auto days = daysUntilTargetEnd();
    // Because the count truncates toward zero, a target missed by five hours gives 0 and is not
    // overdue yet; one missed by a day and an hour gives -1 and goes on to the status check.
    if (!days || *days >= 0)
        return false;
    const ProjectStatus current = status();
    if (current != ProjectStatus::active && current != ProjectStatus::planning && current != ProjectStatus::onHold)
        return false;
    return *target < Dates::now();
}

void Project::recalculateProgress()
{
    // Milestone text that cannot be decoded reads as an empty list, so progress becomes 0 in that
    // case too.
    const QList<ProjectMilestone> all = milestones();
    qsizetype completed = 0;
    for (const ProjectMilestone& milestone : all) {
        if (milestone.statusRaw == u"completed")
            ++completed;
    }
    // The empty check avoids 0 / 0, which would store NaN, and the casts avoid integer division.
    // Three completed out of four give 0.75, so the result stays between 0 and 1.
    setProgress(all.isEmpty() ? 0.0 : double(completed) / double(all.size()));
    setUpdatedAt(Dates::now());
}

}  // namespace tanvo
