#pragma once

// The state of the Action Items section: the action items of every meeting (the hidden inbox
// of stand-alone tasks included) gathered from the live meeting query, narrowed by one of six
// filters and a search text, counted per filter and grouped by client and meeting; the
// collapsed client sections; the header's counts and the empty state; the scans for action
// items that the shared background service runs; and the add-task composer's choices and the
// storing of a composed task. Nothing derived is kept beyond one change of the query, the
// filter or the search. Main thread.

#include "views/actionitems/ActionItemsDerivation.h"
#include "views/actionitems/ActionItemsRows.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class ActionItemsBackgroundService;
class ActionItemsRecords;
class DataContext;

// One entry of the composer's "Attach to" menu, identified by its meeting. The inbox entry has
// no meeting id while the inbox meeting does not exist yet: it is made when a task is added.
struct ComposerMeetingChoice {
    std::optional<QUuid> meetingID;
    QString displayName;
    bool isInbox = false;
    std::optional<QDateTime> date;
};

// What the composer hands to the page.
struct NewActionItemDraft {
    QString description;  // trimmed, never empty
    ComposerMeetingChoice choice;
    std::optional<QDateTime> dueDate;
    ActionItemPriority priority = ActionItemPriority::normal;
    std::optional<QString> assignee;  // trimmed; absent when blank
};

class MacActionItemsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ActionItemsRows* rows READ rows CONSTANT)
    Q_PROPERTY(QString filter READ filterRaw WRITE setFilterRaw NOTIFY filterChanged)
    // Each: "raw", "symbol", "count", "isSelected".
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY countsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY countsChanged)
    Q_PROPERTY(QString countBadgeText READ countBadgeText NOTIFY countsChanged)
    Q_PROPERTY(bool showsCountBadge READ showsCountBadge NOTIFY countsChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY countsChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY countsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY countsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY countsChanged)
    Q_PROPERTY(bool showsScanButton READ showsScanButton NOTIFY scanStateChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY scanStateChanged)
    // The scan's progress line while it runs ("Scanning…" until the service says more).
    Q_PROPERTY(QString scanStatusText READ scanStatusText NOTIFY scanStateChanged)
    // Why the last scan request did nothing (no language model), while no scan runs.
    Q_PROPERTY(QString scanNotice READ scanNotice NOTIFY scanStateChanged)
    Q_PROPERTY(bool showComposer READ showComposer WRITE setShowComposer NOTIFY showComposerChanged)
    // A scan the user asked for found no model to answer: the alert that says so and offers
    // the model settings.
    Q_PROPERTY(bool showModelNeeded READ showModelNeeded NOTIFY modelNeededChanged)
    Q_PROPERTY(QString modelNeededTitle READ modelNeededTitle CONSTANT)
    Q_PROPERTY(QString modelNeededMessage READ modelNeededMessage CONSTANT)
    Q_PROPERTY(QString openModelSettingsTitle READ openModelSettingsTitle CONSTANT)

public:
    // Over the shared store and the shared background service.
    explicit MacActionItemsViewModel(QObject* parent = nullptr);
    ~MacActionItemsViewModel() override;

    ActionItemsRows* rows() { return &m_rows; }

    ActionItemsFilter filter() const { return m_filter; }
    void setFilter(ActionItemsFilter filter);
    QString filterRaw() const { return ActionItemsFilters::rawValue(m_filter); }
    // A text that names no filter changes nothing.
    void setFilterRaw(const QString& raw);
    QVariantList filterChips() const;
    qsizetype count(ActionItemsFilter filter) const;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // The groups of the items the filter and search keep, as last derived.
    const QList<ActionItemsClientGroup>& clientGroups() const { return m_groups; }
    const QSet<QString>& collapsedGroups() const { return m_collapsed; }
    const QList<ActionItemsMeetingPointer>& meetings() const;

    int totalCount() const;
    int shownCount() const { return int(m_shownCount); }
    QString countBadgeText() const { return ActionItems::countBadgeText(shownCount(), totalCount()); }
    bool showsCountBadge() const { return totalCount() >= 1; }
    // Not while the meetings are first read: the page shows no empty state for a moment.
    bool isEmpty() const;
    QString emptyIcon() const { return ActionItems::emptyIcon(m_filter); }
    QString emptyTitle() const { return ActionItems::emptyTitle(m_filter, totalCount()); }
    QString emptyMessage() const;
    bool hasTranscriptMeetings() const;
    bool showsScanButton() const;
    bool isScanning() const;
    QString scanStatusText() const;
    QString scanNotice() const;

    // Collapses or expands a client section by its key; keys are kept while the page lives.
    Q_INVOKABLE void toggleCollapsed(const QString& clientKey);

    // The page was shown: scans the meetings never scanned. Returns at once.
    Q_INVOKABLE void appear();
    // The scan menu's entries (new meetings, or all) and the empty state's button (all). With
    // no model to answer, the model-needed alert shows instead.
    Q_INVOKABLE void startScan(bool force);
    bool showModelNeeded() const { return m_showModelNeeded; }
    QString modelNeededTitle() const;
    QString modelNeededMessage() const;
    QString openModelSettingsTitle() const;
    // The alert's buttons: the settings window on its AI Models tab, or not now.
    Q_INVOKABLE void openModelSettings();
    Q_INVOKABLE void dismissModelNeeded();
    QCoro::Task<void> runScan(bool force);

    bool showComposer() const { return m_showComposer; }
    void setShowComposer(bool show);

    // The composer's "Attach to" entries: the inbox first, then every other meeting of the
    // query in its order. Creates nothing.
    QList<ComposerMeetingChoice> composerChoices() const;
    // Stores a composed task in its meeting (making the inbox meeting when it is the inbox's)
    // and saves. Returns the empty text, or the failure shown to the user (the change is then
    // rolled back).
    QString addComposedItem(const NewActionItemDraft& draft);

signals:
    void modelNeededChanged();
    void filterChanged();
    void searchTextChanged();
    void countsChanged();
    void scanStateChanged();
    void showComposerChanged();

private:
    enum class Recount { chips, none };
    void recompute(ActionItemsRows::UpdateKind kind, Recount recount = Recount::chips);
    // Shows what a save changed in a few meetings that stay where they are: their counts, their
    // blocks and their sections' headers, worked out for them alone. False, changing nothing,
    // when the whole page is to be worked out again (rows still being picked on a worker, or a reading
    // of the clock that makes the filters pass other items than at the last one).
    bool applyChange(const QList<ActionItemsMeetingChange>& changes);
    void placeBlock(const ActionItemsMeetingChange& change, const QString& query);
    // The first row of a section, and of one of its meeting blocks.
    qsizetype sectionRow(qsizetype section) const;
    qsizetype blockRow(qsizetype section, qsizetype block) const;
    void refreshHeader(qsizetype section);
    // The rows of the filter and the search text (and the chips' counts when `recount` asks),
    // picked on a worker and shown when they arrive, unless a change recomputed them meanwhile.
    void pickInBackground(Recount recount);
    void meetingsDidChange();

    QPointer<DataContext> m_context;
    QPointer<ActionItemsBackgroundService> m_background;
    std::unique_ptr<ActionItemsRecords> m_records;
    ActionItemsRows m_rows;

    ActionItemsFilter m_filter = ActionItemsFilter::open;
    QString m_searchText;
    QSet<QString> m_collapsed;
    bool m_showComposer = false;
    bool m_showModelNeeded = false;

    QList<ActionItemsClientGroup> m_groups;
    qsizetype m_shownCount = 0;
    // The reading of the clock the groups were picked at.
    ActionItemsClock m_clock;
    // Each filter's count over every item, indexed by the filter, as of the last recount, and
    // the reading of the clock they were counted at.
    std::array<qsizetype, 6> m_counts{};
    ActionItemsClock m_countsClock;
    // Counts every recompute: rows picked on a worker are shown only while they are the last.
    quint64 m_pickGeneration = 0;
    bool m_pickPending = false;
    // Whether the rows being picked come with the chips counted again: a pick or recompute that
    // replaces them counts them too.
    bool m_pickRecounts = false;
    std::optional<QCoro::Task<void>> m_appearanceScan;
};

}  // namespace tanvo
