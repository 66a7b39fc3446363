/*
 * Turns the stored projects, clients and meeting counts into the rows, menus and chip texts of the
 * project list. The reload methods refill the cached records. derive() then filters, sorts and
 * groups them and hands the result to the row model, so a change of records, query or selection
 * shows up in the rows only after derive() has run. Meeting counts come either at once or from a
 * worker whose end calls meetingsCounted(), and no rows are set before the first count is in.
 * Pinning and deleting change the stored record first and then run the same reload and derive
 * steps.
 */
#include "views/projects/MacProjectListViewModel.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "store/BackgroundRead.h"
#include "store/ClientService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "store/StoreError.h"
#include "views/projects/ProjectPresentation.h"
#include "views/projects/ProjectStore.h"

#include <algorithm>

namespace tanvo {

namespace {

// The role names of the row model, spelled exactly as the map keys in derive() and projectRow().
// Header rows fill only "key", "kind" and "label"; project rows fill all of them.
const QByteArrayList rowRoles{
    "key", "kind", "label", "projectID", "name", "iconName", "colorHex", "isFavorite", "healthColor", "clientName",
    "statusLabel", "statusColor", "meetingCount", "openItemCount", "dueText", "isOverdue", "progress", "isSelected",
    "favoriteActionTitle", "favoriteActionSymbol", "deleteAlertTitle",
};

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacProjectListView"), message);
}

}  // namespace

MacProjectListViewModel::MacProjectListViewModel(QObject* parent)
    : MacProjectListViewModel(DataController::shared().mainContext(), parent)
{
}

MacProjectListViewModel::MacProjectListViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_rows(rowRoles, "key")
{
    // The services act on the context of the page that is on screen.
    ProjectService::shared().setModelContext(&context);
    ClientService::shared().setModelContext(&context);
    // Connected before the first reloadMeetings() below, so that the end of even a very quick
    // count is not missed.
    connect(&m_counting, &QFutureWatcher<ProjectMeetingCounts>::finished, this, &MacProjectListViewModel::meetingsCounted);
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Project::schema().name)
            reloadProjects();
        else if (typeName == Client::schema().name)
            reloadClients();
        else if (typeName == Meeting::schema().name) {
            // False means a worker is counting. The rows then stay as they are, with the old
            // figures, and meetingsCounted() derives them when the result arrives.
            if (!reloadMeetings())
                return;
        } else
            return;
        // Reached after project and client changes too, since rows show the client name and the
        // sort works on the cached records. Other record types have returned above.
        derive();
    });
    reloadProjects();
    reloadClients();
    reloadMeetings();
    // Runs whether or not the meetings are counted yet. With a worker still busy it fills the
    // sorted list, so the project count is right while the list state is still "loading".
    derive();
}

MacProjectListViewModel::~MacProjectListViewModel()
{
    // The watcher is a member and is destroyed after this body has run. Cutting the connection
    // first keeps a finishing count from calling meetingsCounted() on an object that is being torn
    // down.
    m_counting.disconnect(this);
}

void MacProjectListViewModel::reloadProjects()
{
    // Cleared before the read, so a missing context or a failed fetch leaves an empty list and not
    // the records of an earlier read. Callers run derive() afterwards to bring the rows in line.
    m_projects.clear();
    if (!m_context)
        return;
    try {
        m_projects = m_context->fetch<Project>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
    }
}

void MacProjectListViewModel::reloadClients()
{
    m_clients = ProjectStore::clientsByName(m_context, QStringLiteral("MacProjectListView"));
    // The client chip title, the client menu and hasClients all read m_clients and are notified by
    // this signal.
    emit clientsOrFiltersChanged();
}

bool MacProjectListViewModel::reloadMeetings()
{
    // Thousands of meetings are counted by a worker, so opening the section or saving a meeting
    // never holds the window for the read. A count still running is superseded.
    if (m_context && BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
        m_counting.setFuture(ProjectMeetingCounts::readInBackground(*m_context));
        return false;
    }
    // An empty future takes the place of a count still running, so a late worker result cannot
    // replace the figures read here. It carries no result, and meetingsCounted() ignores it for
    // that reason.
    m_counting.setFuture(QFuture<ProjectMeetingCounts>());
    m_counts = m_context ? ProjectMeetingCounts::read(*m_context) : ProjectMeetingCounts();
    m_hasCounts = true;
    return true;
}

void MacProjectListViewModel::meetingsCounted()
{
    // A future without a result, such as the empty one set in reloadMeetings(), keeps the present
    // counts; result() would have nothing to return.
    if (m_counting.future().resultCount() == 0)
        return;
    m_counts = m_counting.result();
    m_hasCounts = true;
    derive();
}

void MacProjectListViewModel::derive()
{
    // Deleted records stay readable for a moment; they are not listed.
    m_projects.removeIf([this](const auto& project) { return m_context && m_context->isDeleted(*project); });
    // The counts are an input of the sort, so new figures can change the order as well as the
    // numbers shown. This is why a finished count goes through derive() as a whole.
    m_sorted = ProjectList::sorted(ProjectList::filtered(m_projects, m_query), m_query.sortMode, m_counts);
    m_sections = ProjectList::sections(m_sorted);
    // The rows wait for the first count: their meeting figures come from it.
    if (!m_hasCounts) {
        // The project count is known by now even though the rows are not. m_hasCounts never goes
        // back to false, so later recounts do not return the list to "loading".
        emit listChanged();
        return;
    }
    QList<QVariantMap> rows;
    if (!m_sorted.isEmpty()) {
        for (const ProjectListSection& section : m_sections) {
            if (section.projects.isEmpty())
                continue;
            // The prefix keeps header keys apart from project keys, which are plain UUID texts. A
            // section labelled "Pinned" gets the key "header:Pinned" and shows "PINNED".
            rows.append({{QStringLiteral("key"), QStringLiteral("header:") + section.label},
                         {QStringLiteral("kind"), QStringLiteral("header")},
                         {QStringLiteral("label"), section.label.toUpper()}});
            for (const auto& project : section.projects)
                rows.append(projectRow(*project));
        }
    }
    m_rows.setRows(rows);
    emit listChanged();
}

// Builds a snapshot of one project. The selection and the meeting figures are copied into the map,
// so a change to either needs another derive() to be seen.
QVariantMap MacProjectListViewModel::projectRow(const Project& project) const
{
    const ProjectStatus status = project.status();
    const auto target = project.targetEndDate();
    const bool pinned = project.isFavorite();
    return {
        {QStringLiteral("key"), uuidText(project.id())},
        {QStringLiteral("kind"), QStringLiteral("project")},
        {QStringLiteral("label"), QString()},
        {QStringLiteral("projectID"), uuidText(project.id())},
        {QStringLiteral("name"), project.name()},
        {QStringLiteral("iconName"), project.iconName()},
        {QStringLiteral("colorHex"), project.colorHex()},
        {QStringLiteral("isFavorite"), pinned},
        {QStringLiteral("healthColor"), ProjectPresentation::colorHex(project.health())},
        {QStringLiteral("clientName"), project.clientName()},
        {QStringLiteral("statusLabel"), ProjectPresentation::label(status)},
        {QStringLiteral("statusColor"), ProjectPresentation::colorHex(status)},
        {QStringLiteral("meetingCount"), m_counts.meetings.value(project.id())},
        {QStringLiteral("openItemCount"), ProjectList::openItemCount(project, m_counts)},
        {QStringLiteral("dueText"), target ? DateFormat::withSkeleton(*target, QStringLiteral("MMMd")) : QString()},
        {QStringLiteral("isOverdue"), project.isOverdue()},
        {QStringLiteral("progress"), project.progress()},
        {QStringLiteral("isSelected"), m_selectedID == project.id()},
        {QStringLiteral("favoriteActionTitle"), pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to Top")},
        {QStringLiteral("favoriteActionSymbol"), pinned ? QStringLiteral("star.slash") : QStringLiteral("star")},
        {QStringLiteral("deleteAlertTitle"), QStringLiteral("Delete \"") + project.name() + QStringLiteral("\"?")},
    };
}

// The order of the checks matters: "loading" wins over everything until the first count. After
// that, three stored projects that are all filtered out give "noMatches", since m_projects still
// holds them, while "empty" means m_projects itself has none.
QString MacProjectListViewModel::listState() const
{
    if (!m_hasCounts)
        return QStringLiteral("loading");
    if (!m_sorted.isEmpty())
        return QStringLiteral("sections");
    return m_projects.isEmpty() ? QStringLiteral("empty") : QStringLiteral("noMatches");
}

void MacProjectListViewModel::setSearchText(const QString& text)
{
    if (text == m_query.searchText)
        return;
    m_query.searchText = text;
    emit searchTextChanged();
    derive();
}

QString MacProjectListViewModel::statusFilterRaw() const
{
    return m_query.statusFilter ? rawValue(*m_query.statusFilter) : QString();
}

void MacProjectListViewModel::setStatusFilterRaw(const QString& raw)
{
    const auto status = projectStatusFromRaw(raw);
    if (status == m_query.statusFilter)
        return;
    // An empty optional is stored like any other value and lifts the filter. setSortModeRaw()
    // differs: it ignores a text it cannot parse, because there is always a current sort mode.
    m_query.statusFilter = status;
    emit filtersChanged();
    emit clientsOrFiltersChanged();
    derive();
}

void MacProjectListViewModel::setHideArchived(bool hide)
{
    if (hide == m_query.hideArchived)
        return;
    m_query.hideArchived = hide;
    emit filtersChanged();
    emit clientsOrFiltersChanged();
    derive();
}

QString MacProjectListViewModel::clientFilterText() const
{
    return m_query.clientFilter ? uuidText(*m_query.clientFilter) : QString();
}

void MacProjectListViewModel::setClientFilterText(const QString& id)
{
    const auto client = uuidFromText(id);
    if (client == m_query.clientFilter)
        return;
    m_query.clientFilter = client;
    emit filtersChanged();
    // Both signals are needed: the clientFilter property listens to filtersChanged, while the
    // client chip title and the client menu listen to this one.
    emit clientsOrFiltersChanged();
    derive();
}

void MacProjectListViewModel::setSortModeRaw(const QString& raw)
{
    const auto mode = projectSortModeFromRaw(raw);
    if (!mode || *mode == m_query.sortMode)
        return;
    m_query.sortMode = *mode;
    emit filtersChanged();
    emit clientsOrFiltersChanged();
    derive();
}

QString MacProjectListViewModel::statusChipSymbol() const
{
    return m_query.statusFilter ? ProjectPresentation::symbol(*m_query.statusFilter) : QStringLiteral("circle.dashed");
}

QString MacProjectListViewModel::statusChipTitle() const
{
    return m_query.statusFilter ? ProjectPresentation::label(*m_query.statusFilter) : QStringLiteral("Status");
}

QString MacProjectListViewModel::statusChipTint() const
{
    return m_query.statusFilter ? ProjectPresentation::colorHex(*m_query.statusFilter) : QString();
}

// The filter holds only an identifier, so the name is looked up in the loaded clients. Without a
// filter, or when no loaded client has that identifier, the neutral title is used.
QString MacProjectListViewModel::clientChipTitle() const
{
    if (m_query.clientFilter) {
        for (const auto& client : m_clients) {
            if (client->id() == *m_query.clientFilter)
                return client->name();
        }
    }
    return QStringLiteral("Client");
}

QVariantList MacProjectListViewModel::statusOptions() const
{
    QVariantList options;
    for (ProjectStatus status : allProjectStatuses()) {
        // Comparing an empty optional with a status is false, so without a filter no entry gets
        // the checkmark; allStatusesSymbol() supplies it instead.
        const bool isCurrent = m_query.statusFilter == status;
        options.append(QVariantMap{
            {QStringLiteral("raw"), rawValue(status)},
            {QStringLiteral("title"), ProjectPresentation::label(status)},
            {QStringLiteral("symbol"), isCurrent ? QStringLiteral("checkmark") : ProjectPresentation::symbol(status)},
            {QStringLiteral("color"), ProjectPresentation::colorHex(status)},
        });
    }
    return options;
}

QVariantList MacProjectListViewModel::clientOptions() const
{
    QVariantList options;
    for (const auto& client : m_clients) {
        const bool isCurrent = m_query.clientFilter == client->id();
        options.append(QVariantMap{
            {QStringLiteral("id"), uuidText(client->id())},
            {QStringLiteral("title"), client->displayName()},
            {QStringLiteral("symbol"), isCurrent ? QStringLiteral("checkmark") : QStringLiteral("person.crop.circle")},
        });
    }
    return options;
}

QVariantList MacProjectListViewModel::sortOptions() const
{
    QVariantList options;
    for (ProjectSortMode mode : allProjectSortModes()) {
        options.append(QVariantMap{
            {QStringLiteral("raw"), rawValue(mode)},
            {QStringLiteral("title"), rawValue(mode)},
            {QStringLiteral("symbol"), mode == m_query.sortMode ? QStringLiteral("checkmark") : symbolName(mode)},
        });
    }
    return options;
}

QString MacProjectListViewModel::selectedProjectID() const
{
    return m_selectedID ? uuidText(*m_selectedID) : QString();
}

// A text that is not a UUID clears the selection. The identifier is not checked against the list,
// which lets projectCreated() select a project that the filters hide.
void MacProjectListViewModel::selectProject(const QString& projectID)
{
    const auto id = uuidFromText(projectID);
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectionChanged();
    derive();
}

void MacProjectListViewModel::setShowCreateSheet(bool show)
{
    if (show == m_showCreateSheet)
        return;
    m_showCreateSheet = show;
    emit showCreateSheetChanged();
}

void MacProjectListViewModel::projectCreated(const QString& projectID)
{
    // The new project may be hidden by the filters: it is selected all the same.
    if (m_context && m_context->hasChanges(Project::schema()))
        reloadProjects();
    // Comes after the reload, because a changed selection runs derive(), which then already works
    // on the list with the new project.
    selectProject(projectID);
    setShowCreateSheet(false);
}

// Searches all loaded projects and not just the filtered ones, so the row actions still find a
// project that a filter has hidden meanwhile. Returns null for an unreadable or unknown
// identifier.
std::shared_ptr<Project> MacProjectListViewModel::project(const QString& projectID) const
{
    const auto id = uuidFromText(projectID);
    for (const auto& candidate : m_projects) {
        if (id && candidate->id() == *id)
            return candidate;
    }
    return nullptr;
}

void MacProjectListViewModel::toggleFavorite(const QString& projectID)
{
    const auto record = project(projectID);
    if (!record)
        return;
    record->setIsFavorite(!record->isFavorite());
    record->setUpdatedAt(Dates::now());
    save();
    // A failed save emits no change: the list still shows the edit kept in the context.
    reloadProjects();
    derive();
}

void MacProjectListViewModel::deleteProject(const QString& projectID)
{
    const auto record = project(projectID);
    if (!record)
        return;
    // The selection is dropped and announced before the record is deleted, so whatever follows the
    // selection can let go of the project first.
    if (m_selectedID == record->id()) {
        m_selectedID.reset();
        emit selectionChanged();
    }
    ProjectService::shared().deleteProject(record);
    reloadProjects();
    // The return value is not needed here: derive() runs in either case, so the deleted row
    // disappears at once. If a worker is counting, the remaining rows keep their old figures until
    // it ends.
    reloadMeetings();
    derive();
}

void MacProjectListViewModel::save()
{
    const QString error = ProjectStore::save(m_context, QStringLiteral("MacProjectListView"));
    // An empty text means success, so a good save after a failed one clears the message. Repeated
    // failures with the same text emit the signal once.
    if (error != m_saveError) {
        m_saveError = error;
        emit saveErrorChanged();
    }
}

}  // namespace tanvo
