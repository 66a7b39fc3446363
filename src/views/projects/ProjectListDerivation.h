#pragma once

// The project list's derived values, as plain functions over records so that they can be
// tested without a view: the filters and search, the four sort orders, the open-item count of
// a project and the "Pinned" / "All Projects" sections. Nothing is cached; every call derives
// afresh from what it is given.

#include "models/Project.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;

enum class ProjectSortMode { recent, name, dueDate, openItems };

// "Recent", "Name", "Due Date", "Open Items": the menu titles and identities of the modes.
QString rawValue(ProjectSortMode mode);
std::optional<ProjectSortMode> projectSortModeFromRaw(QStringView raw);
QString symbolName(ProjectSortMode mode);
QList<ProjectSortMode> allProjectSortModes();

struct ProjectListQuery {
    QString searchText;
    std::optional<ProjectStatus> statusFilter;
    std::optional<QUuid> clientFilter;
    ProjectSortMode sortMode = ProjectSortMode::recent;
    bool hideArchived = true;
};

// What the list needs of the stored meetings: per project, how many meetings are linked and
// how many of their action items are open. A meeting whose action items cannot be decoded
// counts with none open.
struct ProjectMeetingCounts {
    QHash<QUuid, int> meetings;
    QHash<QUuid, int> openActionItems;

    static ProjectMeetingCounts read(DataContext& context);
    // The same, read on a worker from the store file: for a large saved store (see
    // BackgroundRead), whose meetings would hold the window for the read. An unreadable store
    // gives no counts.
    static QFuture<ProjectMeetingCounts> readInBackground(DataContext& context);
    // Adds one meeting (its project and its stored action-item text).
    void add(const std::optional<QUuid>& projectId, QStringView actionItemsJSON);
};

struct ProjectListSection {
    QString label;
    QList<std::shared_ptr<Project>> projects;
};

namespace ProjectList {

// Hide-archived, status, client, then search, keeping the given order (newest update first).
QList<std::shared_ptr<Project>> filtered(const QList<std::shared_ptr<Project>>& projects, const ProjectListQuery& query);
// A stable sort of `filtered` by the query's mode.
QList<std::shared_ptr<Project>> sorted(QList<std::shared_ptr<Project>> filtered, ProjectSortMode mode,
                                       const ProjectMeetingCounts& counts);
// Open action items of the project's meetings plus its open stand-alone tasks.
int openItemCount(const Project& project, const ProjectMeetingCounts& counts);
// "Pinned" (when any) then "All Projects" (when any); one empty "All Projects" otherwise.
QList<ProjectListSection> sections(const QList<std::shared_ptr<Project>>& sorted);

}  // namespace ProjectList

}  // namespace tanvo
