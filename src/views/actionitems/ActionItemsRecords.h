#pragma once

// The Action Items page's live query of meetings: every stored meeting as the page reads it,
// newest start time first, then newest creation first. It loads with one read of the few fields
// the page needs (no record is materialised; the action item lists are decoded on every core;
// thousands of meetings are read on a worker while the page shows, `isLoading` meanwhile), then
// follows each save through the records it wrote, so a change costs the changed meetings
// only: a save that leaves every meeting where it stands (an item completed, edited, re-dated)
// changes them in the catalog in place and says which (`takeChange`). Their items are gathered and grouped with them (on the worker too for a first read), so
// a filter or search picks from the groups instead of grouping every item again. Whether any
// meeting has a transcript is read from the store only when asked, and kept
// until the next save of meetings. A store without a meetings table reads as empty. Main thread.

#include "store/DataContext.h"
#include "views/actionitems/ActionItemsDerivation.h"
#include "views/actionitems/ActionItemsRows.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <optional>

namespace tanvo {

class DataContext;

// What the page first shows over a catalog for one filter without a search and with no section
// collapsed, at one reading of the clock: worked out on the worker with a large first read, so
// the rows come in without the main thread counting, picking and laying out 50,000 items first.
struct ActionItemsFirstPage {
    ActionItemsFilter filter = ActionItemsFilter::open;
    ActionItemsClock clock;
    std::array<qsizetype, 6> counts{};
    QList<ActionItemsClientGroup> groups;
    qsizetype shownCount = 0;
    QList<ActionItemsRowEntry> entries;

    // May run on any thread.
    static ActionItemsFirstPage of(const ActionItemsCatalog& catalog, ActionItemsFilter filter, const QDateTime& now);
};

class ActionItemsRecords : public QObject {
    Q_OBJECT

public:
    // `firstFilter`: the filter the page opens with, worked out on the worker with a large read.
    explicit ActionItemsRecords(DataContext& context, ActionItemsFilter firstFilter = ActionItemsFilter::open,
                                QObject* parent = nullptr);
    ~ActionItemsRecords() override;

    const QList<ActionItemsMeetingPointer>& meetings() const { return m_catalog.meetings; }
    // The meetings' items, gathered and grouped.
    const ActionItemsCatalog& catalog() const { return m_catalog; }
    // True while the first read runs on a worker (the list is empty meanwhile).
    bool isLoading() const { return m_isLoading; }
    // The first page worked out with the worker's read, once, while no save has changed the
    // meetings since; empty otherwise.
    std::optional<ActionItemsFirstPage> takeFirstPage() { return std::exchange(m_firstPage, std::nullopt); }
    // What the save last taken in changed, when it changed a few meetings in place
    // (`ActionItemsCatalog::replaceInPlace`), once; none when the catalog was made anew.
    std::optional<QList<ActionItemsMeetingChange>> takeChange() { return std::exchange(m_change, std::nullopt); }
    ActionItemsMeetingPointer meeting(const QUuid& id) const;
    void reload();
    // Whether a stored meeting has a transcript that is not blank.
    bool hasTranscriptMeetings();

signals:
    void meetingsChanged();

private:
    // Takes in a save's meetings; answers whether what the page shows of them changed (else the
    // catalog is left as it was).
    bool apply(const SavedRecords& records);
    void insertInOrder(QList<ActionItemsMeetingPointer>& meetings, const ActionItemsMeetingPointer& meeting);
    void loaded();

    QPointer<DataContext> m_context;
    struct Loaded {
        ActionItemsCatalog catalog;
        ActionItemsFirstPage firstPage;
    };
    ActionItemsFilter m_firstFilter;
    QFutureWatcher<Loaded> m_loading;
    // Set from the start of a worker read until its result is in: the read's future is a
    // continuation, which counts as running only once the read itself has ended.
    bool m_isLoading = false;
    // Saves made while the worker reads: applied once its meetings are in.
    QList<SavedRecords> m_savedWhileLoading;
    ActionItemsCatalog m_catalog;
    std::optional<ActionItemsFirstPage> m_firstPage;
    std::optional<QList<ActionItemsMeetingChange>> m_change;
    std::optional<bool> m_hasTranscriptMeetings;
};

}  // namespace tanvo
