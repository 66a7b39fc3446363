/*
 * Narrows, orders and sections a list of projects, and tallies the linked meetings those steps
 * need. The direct read passes each row through `add`, while the background read decodes rows on
 * workers and sums them in a continuation. `sorted` takes what `filtered` kept, using the tally
 * for the open-items order, and `sections` splits the result without reordering it. All three hand
 * on the same shared project records in new lists, so the caller's own list keeps its order.
 */
#include "views/projects/ProjectListDerivation.h"

#include "models/ActionItemListScan.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Log.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QCollator>

#include <algorithm>
#include <variant>

namespace tanvo {

// `projectSortModeFromRaw` compares with these texts, so changing one makes text kept under the
// old wording unreadable as a mode.
QString rawValue(ProjectSortMode mode)
{
    switch (mode) {
    case ProjectSortMode::recent: return QStringLiteral("Recent");
    case ProjectSortMode::name: return QStringLiteral("Name");
    case ProjectSortMode::dueDate: return QStringLiteral("Due Date");
    case ProjectSortMode::openItems: return QStringLiteral("Open Items");
    }
    return {};
}

// Tries each listed mode against the exact text, case included: "Due Date" gives dueDate, "due
// date" gives nothing. A mode left out of `allProjectSortModes` would not be found.
std::optional<ProjectSortMode> projectSortModeFromRaw(QStringView raw)
{
    for (ProjectSortMode mode : allProjectSortModes()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString symbolName(ProjectSortMode mode)
{
    switch (mode) {
    case ProjectSortMode::recent: return QStringLiteral("clock");
    case ProjectSortMode::name: return QStringLiteral("textformat.abc");
    case ProjectSortMode::dueDate: return QStringLiteral("calendar");
    case ProjectSortMode::openItems: return QStringLiteral("checklist");
    }
    return {};
}

QList<ProjectSortMode> allProjectSortModes()
{
    return {ProjectSortMode::recent, ProjectSortMode::name, ProjectSortMode::dueDate, ProjectSortMode::openItems};
}

// Takes an identifier held either as a QUuid or as text. Text that does not parse becomes a null
// QUuid, which is treated like a missing value, so such a meeting counts towards no project.
static std::optional<QUuid> uuidFromStored(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QUuid id = value.metaType() == QMetaType::fromType<QUuid>() ? value.toUuid() : QUuid::fromString(value.toString());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

namespace {

// The order matters: both readers take the project from place 0 of a row and the action items from
// place 1.
const QStringList& countedFields()
{
    static const QStringList fields{QStringLiteral("projectId"), QStringLiteral("actionItemsJSON")};
    return fields;
}

// The open action items of a stored list; none when it cannot be decoded.
int openCountOf(QStringView actionItemsJSON)
{
    // Scanned for their completion alone, as the decoder would accept them: making every item of
    // tens of thousands of meetings was most of the counts' read.
    constexpr std::size_t isCompleted = 3;
    int open = 0;
    // `std::get<bool>` throws if place 3 holds another type, so the index must follow the scan's
    // own field order.
    const auto read = actionItemListScan().scan(actionItemsJSON, [&](const Json::ScannedElement& element) {
        open += std::get<bool>(element[isCompleted]) ? 0 : 1;
    });
    // Items counted before a scan failed are dropped: two open items followed by broken text give
    // 0, not 2.
    return read ? open : 0;
}

// What one meeting adds to the counts.
struct CountedMeeting {
    // Empty when the stored value names no project; `open` then stays 0 and the meeting is skipped
    // in the sum.
    std::optional<QUuid> projectId;
    int open = 0;
};

}  // namespace

ProjectMeetingCounts ProjectMeetingCounts::read(DataContext& context)
{
    ProjectMeetingCounts counts;
    try {
        // When the fetch throws, no row has been added yet, so the counts returned are empty
        // rather than partial.
        const auto rows = context.fetchValues(Meeting::schema(), countedFields());
        for (const QVariantList& row : rows)
            counts.add(uuidFromStored(row.value(0)), row.value(1).toString());
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacProjectListView"), QString::fromUtf8(error.what()));
    }
    return counts;
}

QFuture<ProjectMeetingCounts> ProjectMeetingCounts::readInBackground(DataContext& context)
{
    // Only the meetings of a project are read, found through the project's index, and decoded,
    // each on any core: walking every meeting's transcript to reach its project was most of the
    // read.
    return BackgroundRead::items<CountedMeeting>(context, Meeting::schema(), countedFields(), {},
                                                 [](const QVariantList& row) {
                                                     // A value can be present and still not read as an
                                                     // identifier, so it is checked again before the
                                                     // costlier scan of the action items.
                                                     const auto projectId = uuidFromStored(row.value(0));
                                                     return CountedMeeting{projectId, projectId ? openCountOf(row.value(1).toString()) : 0};
                                                 },
                                                 {}, {{QStringLiteral("projectId"), FieldCondition::Op::IsPresent, {}}})
        .then([](const QList<CountedMeeting>& meetings) {
            // Summed in one place after the rows are decoded, so the workers share no hash and
            // need no lock.
            ProjectMeetingCounts counts;
            for (const CountedMeeting& meeting : meetings) {
                if (meeting.projectId) {
                    counts.meetings[*meeting.projectId] += 1;
                    counts.openActionItems[*meeting.projectId] += meeting.open;
                }
            }
            return counts;
        });
}

void ProjectMeetingCounts::add(const std::optional<QUuid>& projectId, QStringView actionItemsJSON)
{
    if (!projectId)
        return;
    // `operator[]` starts a new project at 0, and adding 0 open items still creates its entry, so
    // both hashes gain the same projects.
    meetings[*projectId] += 1;
    openActionItems[*projectId] += openCountOf(actionItemsJSON);
}

namespace ProjectList {

QList<std::shared_ptr<Project>> filtered(const QList<std::shared_ptr<Project>>& projects, const ProjectListQuery& query)
{
    // Lowered once here and compared with lowered fields, which makes the search ignore case.
    const QString needle = query.searchText.toLower();
    QList<std::shared_ptr<Project>> kept;
    for (const auto& project : projects) {
        // Tested apart from the status filter, so archived projects stay out even when that filter
        // asks for them.
        if (query.hideArchived && project->statusRaw() == rawValue(ProjectStatus::archived))
            continue;
        if (query.statusFilter && project->status() != *query.statusFilter)
            continue;
        if (query.clientFilter && project->clientId() != query.clientFilter)
            continue;
        if (!needle.isEmpty()) {
            const bool found = project->name().toLower().contains(needle) || project->clientName().toLower().contains(needle)
                               || project->tagsString().toLower().contains(needle)
                               || project->projectDescription().toLower().contains(needle);
            if (!found)
                continue;
        }
        kept.append(project);
    }
    return kept;
}

QList<std::shared_ptr<Project>> sorted(QList<std::shared_ptr<Project>> list, ProjectSortMode mode,
                                       const ProjectMeetingCounts& counts)
{
    switch (mode) {
    case ProjectSortMode::recent:
        // Each mode sorts stably, so ties keep the order they came in: two projects of the same
        // name stay newest first if the list arrived that way.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->updatedAt() > b->updatedAt(); });
        break;
    case ProjectSortMode::name: {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
        break;
    }
    case ProjectSortMode::dueDate:
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            const auto first = a->targetEndDate();
            const auto second = b->targetEndDate();
            // Undated projects go last. Two undated ones give false either way round and so count
            // as equal, which `stable_sort` needs for a valid ordering.
            if (!first || !second)
                return first.has_value() && !second.has_value();
            return *first < *second;
        });
        break;
    case ProjectSortMode::openItems: {
        // Counted once per project up front, as the comparison runs many times and each count
        // walks the project's tasks. Each pointer in the list gets an entry, so the lookups in the
        // comparison insert nothing.
        QHash<const Project*, int> open;
        for (const auto& project : list)
            open.insert(project.get(), openItemCount(*project, counts));
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return open[a.get()] > open[b.get()]; });
        break;
    }
    }
    return list;
}

int openItemCount(const Project& project, const ProjectMeetingCounts& counts)
{
    // `value` gives 0 for a project without linked meetings. With 4 items open in meetings and
    // three tasks, one of them completed, the result is 6.
    int open = counts.openActionItems.value(project.id());
    for (const ProjectActionItem& task : project.standaloneActionItems())
        open += task.isCompleted ? 0 : 1;
    return open;
}

QList<ProjectListSection> sections(const QList<std::shared_ptr<Project>>& sorted)
{
    ProjectListSection pinned{QStringLiteral("Pinned"), {}};
    ProjectListSection others{QStringLiteral("All Projects"), {}};
    // Each project lands in one section and keeps its relative order there: A, a pinned B, then C
    // give B under "Pinned" and A, C under "All Projects".
    for (const auto& project : sorted)
        (project->isFavorite() ? pinned : others).projects.append(project);
    QList<ProjectListSection> result;
    if (!pinned.projects.isEmpty())
        result.append(pinned);
    // When every project is pinned this section is left out; with no projects `result` is still
    // empty here, so the caller gets at least one section.
    if (!others.projects.isEmpty() || result.isEmpty())
        result.append(others);
    return result;
}

}  // namespace ProjectList

}  // namespace tanvo
