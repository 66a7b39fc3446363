#pragma once

// The state of the Projects section: the list column (title count, search, status, client and
// sort menus, the "Hide Archived" switch, the "Pinned" / "All Projects" sections and their
// rows), the selected project shown in the detail pane, and the create sheet's presentation.
// Each new view model starts from the initial state (no filters, Recent, archived hidden, no
// selection) and hands the shared data context to the project and client services. Rows are
// derived afresh from the store after every save of projects, clients or meetings. The meeting
// figures of a large saved store are counted on a worker: until the first count is in, the
// list is "loading" and shows no rows; a later count replaces the figures once it is in.
//
// A failed save after pinning is kept in the data context and reported in `saveError`.
// Main thread only.

#include "views/projects/ProjectListDerivation.h"
#include "views/shared/KeyedRowsModel.h"

#include "store/DataContext.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class Project;

class MacProjectListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The number of projects that pass the filters and the search.
    Q_PROPERTY(int projectCount READ projectCount NOTIFY listChanged)
    // "sections", "empty" (no project stored at all), "noMatches", or "loading" until the
    // meetings are first counted.
    Q_PROPERTY(QString listState READ listState NOTIFY listChanged)
    // Rows of kind "header" (label) and "project".
    Q_PROPERTY(KeyedRowsModel* rows READ rows CONSTANT)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool hasSearchText READ hasSearchText NOTIFY searchTextChanged)
    // A status raw value, or empty for all statuses.
    Q_PROPERTY(QString statusFilter READ statusFilterRaw WRITE setStatusFilterRaw NOTIFY filtersChanged)
    Q_PROPERTY(bool hideArchived READ hideArchived WRITE setHideArchived NOTIFY filtersChanged)
    // A client UUID, or empty for all clients.
    Q_PROPERTY(QString clientFilter READ clientFilterText WRITE setClientFilterText NOTIFY filtersChanged)
    Q_PROPERTY(QString sortMode READ sortModeRaw WRITE setSortModeRaw NOTIFY filtersChanged)

    // The three chips: symbol, title and tint ("" for the neutral one).
    Q_PROPERTY(QString statusChipSymbol READ statusChipSymbol NOTIFY filtersChanged)
    Q_PROPERTY(QString statusChipTitle READ statusChipTitle NOTIFY filtersChanged)
    Q_PROPERTY(QString statusChipTint READ statusChipTint NOTIFY filtersChanged)
    Q_PROPERTY(QString clientChipTitle READ clientChipTitle NOTIFY clientsOrFiltersChanged)
    Q_PROPERTY(QString sortChipSymbol READ sortChipSymbol NOTIFY filtersChanged)
    Q_PROPERTY(QString sortChipTitle READ sortChipTitle NOTIFY filtersChanged)
    // Menu items. Status: "raw", "title", "symbol", "color". Client: "id", "title", "symbol".
    // Sort: "raw", "title", "symbol". "symbol" is "checkmark" for the current choice.
    Q_PROPERTY(QString allStatusesSymbol READ allStatusesSymbol NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList clientOptions READ clientOptions NOTIFY clientsOrFiltersChanged)
    Q_PROPERTY(bool hasClients READ hasClients NOTIFY clientsOrFiltersChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY filtersChanged)

    Q_PROPERTY(QString selectedProjectID READ selectedProjectID NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool showCreateSheet READ showCreateSheet WRITE setShowCreateSheet NOTIFY showCreateSheetChanged)
    // The last failed save, empty when the last one succeeded.
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    // Over the shared store's main context.
    explicit MacProjectListViewModel(QObject* parent = nullptr);
    MacProjectListViewModel(DataContext& context, QObject* parent);
    ~MacProjectListViewModel() override;

    int projectCount() const { return int(m_sorted.size()); }
    QString listState() const;
    KeyedRowsModel* rows() { return &m_rows; }
    const QList<std::shared_ptr<Project>>& sortedProjects() const { return m_sorted; }
    const QList<ProjectListSection>& sections() const { return m_sections; }
    const ProjectMeetingCounts& meetingCounts() const { return m_counts; }

    QString searchText() const { return m_query.searchText; }
    void setSearchText(const QString& text);
    bool hasSearchText() const { return !m_query.searchText.isEmpty(); }
    QString statusFilterRaw() const;
    void setStatusFilterRaw(const QString& raw);
    bool hideArchived() const { return m_query.hideArchived; }
    void setHideArchived(bool hide);
    QString clientFilterText() const;
    void setClientFilterText(const QString& id);
    QString sortModeRaw() const { return rawValue(m_query.sortMode); }
    // A text that names no mode changes nothing.
    void setSortModeRaw(const QString& raw);

    QString statusChipSymbol() const;
    QString statusChipTitle() const;
    QString statusChipTint() const;
    QString clientChipTitle() const;
    QString sortChipSymbol() const { return symbolName(m_query.sortMode); }
    QString sortChipTitle() const { return rawValue(m_query.sortMode); }
    QString allStatusesSymbol() const { return m_query.statusFilter ? QString() : QStringLiteral("checkmark"); }
    QVariantList statusOptions() const;
    QVariantList clientOptions() const;
    bool hasClients() const { return !m_clients.isEmpty(); }
    QVariantList sortOptions() const;

    QString selectedProjectID() const;
    bool hasSelection() const { return m_selectedID.has_value(); }
    Q_INVOKABLE void selectProject(const QString& projectID);
    bool showCreateSheet() const { return m_showCreateSheet; }
    void setShowCreateSheet(bool show);
    // The form saved a new project: select it and close the sheet.
    Q_INVOKABLE void projectCreated(const QString& projectID);

    // The row actions.
    Q_INVOKABLE void toggleFavorite(const QString& projectID);
    Q_INVOKABLE void deleteProject(const QString& projectID);

    QString saveError() const { return m_saveError; }

signals:
    void listChanged();
    void searchTextChanged();
    void filtersChanged();
    void clientsOrFiltersChanged();
    void selectionChanged();
    void showCreateSheetChanged();
    void saveErrorChanged();

private:
    void reloadProjects();
    void reloadClients();
    // Whether the counts are in at once (else a worker counts them and derives the rows after).
    bool reloadMeetings();
    void meetingsCounted();
    void derive();
    std::shared_ptr<Project> project(const QString& projectID) const;
    QVariantMap projectRow(const Project& project) const;
    void save();

    QPointer<DataContext> m_context;
    ProjectListQuery m_query;
    QList<std::shared_ptr<Project>> m_projects;
    QList<std::shared_ptr<Client>> m_clients;
    ProjectMeetingCounts m_counts;
    bool m_hasCounts = false;
    QFutureWatcher<ProjectMeetingCounts> m_counting;
    QList<std::shared_ptr<Project>> m_sorted;
    QList<ProjectListSection> m_sections;
    KeyedRowsModel m_rows;
    std::optional<QUuid> m_selectedID;
    bool m_showCreateSheet = false;
    QString m_saveError;
};

}  // namespace tanvo
