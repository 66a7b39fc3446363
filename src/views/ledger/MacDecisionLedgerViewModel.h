#pragma once

// The state of the Decisions section: the search text and the range, project, client and person
// filters, the grouped list of decisions with its counts, loading and empty states, the selected
// decision shown in the detail pane, and the detail's actions (filter by its maker, project or
// client, open its source meeting).
//
// The meetings are kept as value snapshots, read with one query of nine fields (thousands of
// saved meetings on a worker, from the store file, while the list shows its loading state) and
// then followed through each save of meetings (only the saved ones are copied again; saves made
// during the worker's read are applied once its snapshots are in). Whenever a snapshot
// changes in content, or a filter or the trimmed search text changes, a run starts: the
// computation goes to a worker thread and its result is applied on the main thread only while no
// newer run has started. The selection is a copy taken at the click; it is dropped when its
// decision or its meeting is deleted. Main thread only.

#include "views/ledger/DecisionLedger.h"
#include "views/ledger/DecisionLedgerRows.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class AppNotificationCenter;
class Client;
class DataContext;
class Project;
struct SavedRecords;

class MacDecisionLedgerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Header.
    Q_PROPERTY(QString countLine READ countLine NOTIFY countsChanged)
    Q_PROPERTY(int totalDecisionCount READ totalDecisionCount NOTIFY countsChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY countsChanged)
    Q_PROPERTY(bool isRecomputing READ isRecomputing NOTIFY isRecomputingChanged)

    // Search and filter bar.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool showsSearchClear READ showsSearchClear NOTIFY searchTextChanged)
    Q_PROPERTY(QString rangeRaw READ rangeRaw WRITE setRangeRaw NOTIFY filtersChanged)
    // Each: "raw", "label".
    Q_PROPERTY(QVariantList rangeOptions READ rangeOptions CONSTANT)
    // Each: "id", "name".
    Q_PROPERTY(QVariantList projectOptions READ projectOptions NOTIFY projectsChanged)
    Q_PROPERTY(QVariantList clientOptions READ clientOptions NOTIFY clientsChanged)
    Q_PROPERTY(QString projectChipTitle READ projectChipTitle NOTIFY projectChipChanged)
    Q_PROPERTY(QString clientChipTitle READ clientChipTitle NOTIFY clientChipChanged)
    Q_PROPERTY(bool isProjectFilterActive READ isProjectFilterActive NOTIFY filtersChanged)
    Q_PROPERTY(bool isClientFilterActive READ isClientFilterActive NOTIFY filtersChanged)
    Q_PROPERTY(bool hasPersonFilter READ hasPersonFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString personFilter READ personFilterText NOTIFY filtersChanged)

    // List: "groups", "loading" or "empty".
    Q_PROPERTY(QString listState READ listState NOTIFY listStateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY countsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY countsChanged)
    Q_PROPERTY(DecisionLedgerRows* rows READ rows CONSTANT)

    // Selection and the detail pane.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectionChanged)
    Q_PROPERTY(QString detailDescription READ detailDescription NOTIFY selectionChanged)
    Q_PROPERTY(QString detailMadeBy READ detailMadeBy NOTIFY selectionChanged)
    Q_PROPERTY(bool isMadeByClickable READ isMadeByClickable NOTIFY selectionChanged)
    Q_PROPERTY(QString detailWhen READ detailWhen NOTIFY selectionChanged)
    Q_PROPERTY(QString detailMeetingTitle READ detailMeetingTitle NOTIFY selectionChanged)
    Q_PROPERTY(bool hasDetailProject READ hasDetailProject NOTIFY selectionChanged)
    Q_PROPERTY(QString detailProjectName READ detailProjectName NOTIFY selectionChanged)
    Q_PROPERTY(bool hasDetailClient READ hasDetailClient NOTIFY selectionChanged)
    Q_PROPERTY(QString detailClientName READ detailClientName NOTIFY selectionChanged)
    Q_PROPERTY(bool hasDetailContext READ hasDetailContext NOTIFY selectionChanged)
    Q_PROPERTY(QString detailContext READ detailContext NOTIFY selectionChanged)

public:
    // Over the shared store and notification centre.
    explicit MacDecisionLedgerViewModel(QObject* parent = nullptr);
    MacDecisionLedgerViewModel(DataContext& context, AppNotificationCenter& center, QObject* parent = nullptr);
    ~MacDecisionLedgerViewModel() override;

    QString countLine() const;
    int totalDecisionCount() const { return int(m_totalCount); }
    int filteredCount() const { return int(m_filteredCount); }
    bool isRecomputing() const { return m_isRecomputing; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool showsSearchClear() const { return !m_searchText.isEmpty(); }
    Q_INVOKABLE void clearSearch() { setSearchText(QString()); }
    DecisionRange range() const { return m_filters.range; }
    void setRange(DecisionRange range);
    QString rangeRaw() const { return rawValue(m_filters.range); }
    // A raw text that names no range changes nothing.
    void setRangeRaw(const QString& raw);
    QVariantList rangeOptions() const;
    QVariantList projectOptions() const;
    QVariantList clientOptions() const;
    QString projectChipTitle() const;
    QString clientChipTitle() const;
    bool isProjectFilterActive() const { return m_filters.projectFilter.has_value(); }
    bool isClientFilterActive() const { return m_filters.clientFilter.has_value(); }
    bool hasPersonFilter() const { return m_filters.personFilter.has_value(); }
    QString personFilterText() const { return m_filters.personFilter.value_or(QString()); }
    // The menus' items: an empty text chooses "All projects" / "All clients".
    Q_INVOKABLE void chooseProject(const QString& id);
    Q_INVOKABLE void chooseClient(const QString& id);
    Q_INVOKABLE void clearPersonFilter();
    const LedgerFilters& filters() const { return m_filters; }

    QString listState() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    DecisionLedgerRows* rows() { return &m_rows; }
    const QList<GroupedSection>& groupedEntries() const { return m_grouped; }

    // A click on a card: selects the entry as it is listed now.
    Q_INVOKABLE void select(const QString& entryID);
    bool hasSelection() const { return m_selected.has_value(); }
    QString selectedID() const { return m_selected ? m_selected->id() : QString(); }
    const std::optional<DecisionEntry>& selected() const { return m_selected; }
    QString detailDescription() const;
    QString detailMadeBy() const;
    bool isMadeByClickable() const;
    QString detailWhen() const;
    QString detailMeetingTitle() const;
    bool hasDetailProject() const;
    QString detailProjectName() const;
    bool hasDetailClient() const;
    QString detailClientName() const;
    bool hasDetailContext() const;
    QString detailContext() const;

    // The detail's actions: each sets its filter and puts the range back to "All time".
    Q_INVOKABLE void showPerson();
    Q_INVOKABLE void showProject();
    Q_INVOKABLE void showClient();
    // Posts `macNavigateToMeeting` for the selected decision's meeting.
    Q_INVOKABLE void openSourceMeeting();

    // The snapshots the next run starts from (the meeting query's order).
    const QList<MeetingSnapshotPointer>& snapshots() const { return m_snapshots; }
    // Runs started so far (for tests).
    int recomputeGeneration() const { return m_generation; }
    // True while the first read of the meetings runs on a worker.
    bool isLoading() const { return m_isLoading; }

signals:
    void countsChanged();
    void isRecomputingChanged();
    void searchTextChanged();
    void filtersChanged();
    void projectsChanged();
    void clientsChanged();
    void projectChipChanged();
    void clientChipChanged();
    void listStateChanged();
    void selectionChanged();

private:
    struct RebuildKey {
        quint64 snapshotsVersion = 0;
        LedgerFilters filters;
        bool operator==(const RebuildKey&) const = default;
    };
    struct OrderedSnapshot {
        MeetingSnapshotPointer snapshot;
        qint64 sequence = 0;  // load order, then insertion order: the store's tie-break
    };

    void loadSnapshots();
    void setSnapshots(const QList<MeetingSnapshotPointer>& snapshots);
    void snapshotsLoaded();
    void applySavedMeetings(const SavedRecords& records);
    void sortSnapshots();
    void reloadProjects();
    void reloadClients();
    void rebuildIfNeeded();
    void startRun();
    // A run's ledger with the list's rows made from it on the worker too.
    struct RunResult {
        LedgerResult ledger;
        QList<DecisionLedgerEntry> rows;
    };
    void applyResult(int generation, const RunResult& result);
    void setRecomputing(bool value);
    void setSelected(std::optional<DecisionEntry> entry);
    void filtersDidChange();
    void updateListState();

    QPointer<DataContext> m_context;
    AppNotificationCenter& m_center;

    QFutureWatcher<QList<MeetingSnapshotPointer>> m_loading;
    // Saves of meetings made while the worker reads: applied once its snapshots are in.
    QList<SavedRecords> m_savedWhileLoading;
    // Until the worker's snapshots are taken in (its future may be done a moment before).
    bool m_isLoading = false;
    QList<OrderedSnapshot> m_ordered;
    QList<MeetingSnapshotPointer> m_snapshots;
    quint64 m_snapshotsVersion = 0;
    qint64 m_nextSequence = 0;
    QList<std::shared_ptr<Project>> m_projects;
    QList<std::shared_ptr<Client>> m_clients;

    QString m_searchText;
    LedgerFilters m_filters;
    std::optional<RebuildKey> m_lastKey;
    int m_generation = 0;
    bool m_isRecomputing = false;

    QList<GroupedSection> m_grouped;
    qsizetype m_totalCount = 0;
    qsizetype m_filteredCount = 0;
    QString m_listState = QStringLiteral("loading");
    DecisionLedgerRows m_rows;
    std::optional<DecisionEntry> m_selected;
    DateFormat::Formatter m_detailDateFormat = DateFormat::Formatter::abbreviatedDate(true);
};

}  // namespace tanvo
