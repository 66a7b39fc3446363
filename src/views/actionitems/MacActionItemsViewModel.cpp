/*
 * Turns the stored meetings into the Action Items page: filter chip counts, client sections
 * holding meeting blocks, and the flat list of rows drawn from them. A new filter or search picks
 * everything again, at once or on a worker for a large store, while a change to single meetings is
 * patched into the groups and rows in place. The groups, the folded keys and the rows describe one
 * layout, so they must change together. A generation number decides which worker result may still
 * be applied. Scans are handed to the background service, and composed tasks are written to a
 * meeting and saved here.
 */
#include "views/actionitems/MacActionItemsViewModel.h"

#include "ai/ModelReadiness.h"
#include "analysis/ActionItemsBackgroundService.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/actionitems/ActionItemsRecords.h"
#include "views/actionitems/ChangeSaving.h"
#include "platform/WorkerPool.h"

#include <QFutureWatcher>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {
namespace {

// From this many items, typing a search picks its rows on a worker: over tens of thousands, the
// substring tests and the rows held the window for most of a keystroke's time.
constexpr qsizetype backgroundSearchItems = 5000;

}  // namespace

// The rows are worked out once in the constructor, so they are filled before the records report a
// first change.
MacActionItemsViewModel::MacActionItemsViewModel(QObject* parent)
    : QObject(parent),
      m_context(&DataController::shared().mainContext()),
      m_background(&ActionItemsBackgroundService::shared())
{
    m_records = std::make_unique<ActionItemsRecords>(*m_context, m_filter);
    connect(m_records.get(), &ActionItemsRecords::meetingsChanged, this, &MacActionItemsViewModel::meetingsDidChange);
    connect(m_background.data(), &ActionItemsBackgroundService::isScanningChanged, this, &MacActionItemsViewModel::scanStateChanged);
    connect(m_background.data(), &ActionItemsBackgroundService::statusTextChanged, this, &MacActionItemsViewModel::scanStateChanged);
    recompute(ActionItemsRows::UpdateKind::newQuery);
}

// Defined here, where ActionItemsRecords is a complete type, as destroying it through a unique_ptr
// requires.
MacActionItemsViewModel::~MacActionItemsViewModel() = default;

const QList<ActionItemsMeetingPointer>& MacActionItemsViewModel::meetings() const
{
    return m_records->meetings();
}

int MacActionItemsViewModel::totalCount() const
{
    return int(m_records->catalog().itemCount);
}

// A change the records can describe meeting by meeting is patched in. Without such a description,
// or when applyChange refuses it, the page is picked again as the same query. applyChange refuses
// before it alters anything, so the full pick never starts from a half-patched page.
void MacActionItemsViewModel::meetingsDidChange()
{
    // A task completed, edited or re-dated costs its meeting's rows, not the whole page.
    if (const auto change = m_records->takeChange(); !change || !applyChange(*change))
        recompute(ActionItemsRows::UpdateKind::sameQuery);
    // Whether the scan button shows depends on the item count, on loading and on the transcripts,
    // so it may differ now even though no scan has started or ended.
    emit scanStateChanged();
}

// Picks the groups and rows on the calling thread and replaces the whole page. Any pick still on a
// worker is overtaken by this one.
void MacActionItemsViewModel::recompute(ActionItemsRows::UpdateKind kind, Recount recount)
{
    // Makes the finish handler of a running worker pick drop its result, which would otherwise
    // overwrite the newer page.
    ++m_pickGeneration;
    // An overtaken pick may have been the one that was to recount the chips. Its counts will be
    // dropped, so this call takes the recount over even when its caller asked for none.
    if (std::exchange(m_pickPending, false) && std::exchange(m_pickRecounts, false))
        recount = Recount::chips;
    // The page as the worker worked it out with a large first read, while it still applies.
    if (auto page = m_records->takeFirstPage();
        page && page->filter == m_filter && m_searchText.isEmpty() && m_collapsed.isEmpty() && recount == Recount::chips) {
        m_clock = page->clock;
        m_counts = page->counts;
        // The counts keep a clock of their own because a search renews the groups alone. Counted
        // at 9:00 and searched at 11:00, the page has m_clock at 11:00 and m_countsClock still at
        // 9:00.
        m_countsClock = page->clock;
        m_groups = std::move(page->groups);
        m_shownCount = page->shownCount;
        m_rows.setEntries(std::move(page->entries), kind);
        emit countsChanged();
        return;
    }
    m_clock = ActionItemsClock::at(Dates::now());
    // The chips count every item whatever the search: typing leaves them as they were.
    if (recount == Recount::chips) {
        m_counts = ActionItems::counts(meetings(), m_clock);
        m_countsClock = m_clock;
    }
    m_groups = ActionItems::passingGroups(m_records->catalog().groups, m_filter, ActionItems::searchQuery(m_searchText), m_clock,
                                          &m_shownCount);
    m_rows.setEntries(ActionItemsRows::entriesFor(m_groups, m_collapsed), kind);
    emit countsChanged();
}

// Patches the changed meetings into the counts, groups and rows. Returns false, with nothing
// touched, when the caller must recompute instead.
bool MacActionItemsViewModel::applyChange(const QList<ActionItemsMeetingChange>& changes)
{
    // While a pick is pending, the filter and search text are already the new ones but the groups
    // are still the old ones. Patching would put a block picked by the new query among blocks
    // picked by the old one.
    if (m_pickPending || m_records->isLoading())
        return false;
    const ActionItemsClock clock = ActionItemsClock::at(Dates::now());
    const ActionItemsCatalog& catalog = m_records->catalog();
    // Every other item passes now what it passed when the groups were picked and the chips
    // counted; the changed meetings are worked out at this reading.
    if (!catalog.filtersAlikeAt(m_clock, clock) || !catalog.filtersAlikeAt(m_countsClock, clock))
        return false;
    const QString query = ActionItems::searchQuery(m_searchText);
    // Set before the loop, since placeBlock picks each changed block by m_clock.
    m_clock = clock;
    for (const ActionItemsMeetingChange& change : changes) {
        // The old state of the meeting is taken off at the clock it was counted at, and the new
        // state is added at the present one. Using the present clock for both could take an item
        // that fell due in between off a count it was never added to.
        ActionItems::addCounts(m_counts, *change.before, m_countsClock, -1);
        ActionItems::addCounts(m_counts, *change.after, clock, 1);
        placeBlock(change, query);
    }
    m_countsClock = clock;
    ++m_pickGeneration;
    emit countsChanged();
    return true;
}

// Brings one meeting's block on the page in line with the catalog. The block may appear, be
// replaced or leave, and its section appears with its first block and leaves with its last.
// m_groups and m_rows are altered in step, so that the row numbers for the next change are right.
void MacActionItemsViewModel::placeBlock(const ActionItemsMeetingChange& change, const QString& query)
{
    const ActionItemsCatalog& catalog = m_records->catalog();
    const auto [catalogSection, catalogBlock] = catalog.blockOf(*change.after);
    // A meeting without a block in the catalog is given an empty one, so it goes the same way
    // below as a meeting whose items all fail the filter or search.
    const ActionItemsMeetingGroup block =
        catalogSection < 0 ? ActionItemsMeetingGroup()
                           : ActionItems::passingBlock(catalog.groups[catalogSection].meetings[catalogBlock], m_filter, query, m_clock);
    // The section is sought by the client name after the change, which relies on the change
    // leaving the meeting under the same client.
    const QString key = Text::trimmed(change.after->clientName);
    const bool isCollapsed = m_collapsed.contains(key);
    // Where the meeting's section and block stand on the page before the change.
    qsizetype section = -1;
    for (qsizetype i = 0; i < m_groups.size() && section < 0; ++i) {
        if (m_groups[i].clientKey == key)
            section = i;
    }
    qsizetype shownBlock = -1;
    for (qsizetype i = 0; section >= 0 && i < m_groups[section].meetings.size() && shownBlock < 0; ++i) {
        if (m_groups[section].meetings[i].meetingID == change.after->id)
            shownBlock = i;
    }
    const bool isShown = !block.itemIndexes.isEmpty();
    // Not on the page before and nothing to show now: neither rows nor the shown count change.
    if (shownBlock < 0 && !isShown)
        return;
    // A folded section has no block rows, so this gives an empty list there. The groups and the
    // header are still updated, and unfolding later shows the current items.
    const auto blockRows = [&](const ActionItemsClientGroup& group, const ActionItemsMeetingGroup& meeting) {
        QList<ActionItemsRowEntry> rows;
        if (!isCollapsed)
            ActionItemsRows::appendBlock(rows, group, meeting);
        return rows;
    };
    if (shownBlock < 0) {
        m_shownCount += block.itemIndexes.size();
        if (section < 0) {
            // A section that comes back: it takes its place among the shown ones in the
            // catalog's order of sections.
            qsizetype at = 0;
            // The shown sections are a subset of the catalog's in the same order, so stepping past
            // those that match gives the place. With A, B, C, D in the catalog and A, D shown, C
            // passes A, finds no B, and goes in at 1, before D.
            for (qsizetype k = 0; k < catalogSection; ++k) {
                if (at < m_groups.size() && m_groups[at].clientKey == catalog.groups[k].clientKey)
                    ++at;
            }
            const ActionItemsClientGroup& source = catalog.groups[catalogSection];
            ActionItemsClientGroup shown;
            shown.clientKey = source.clientKey;
            shown.displayName = source.displayName;
            shown.iconName = source.iconName;
            shown.accentHex = source.accentHex;
            shown.meetings.append(block);
            m_groups.insert(at, shown);
            QList<ActionItemsRowEntry> rows{ActionItemsRows::headerEntry(shown, isCollapsed, at == 0)};
            rows.append(blockRows(shown, block));
            m_rows.replaceRows(sectionRow(at), 0, std::move(rows));
            // The header row is built differently for the first section, so the one pushed down
            // from first place has to be built again.
            if (at == 0 && m_groups.size() > 1)
                refreshHeader(1);
            return;
        }
        // A block that comes back: its place among the section's shown blocks in the catalog's
        // order of the section's meetings.
        const auto& blocks = catalog.groups[catalogSection].meetings;
        qsizetype at = 0;
        // The same walk as for sections, by meeting identifier. With blocks 1, 2, 3 in the catalog
        // and only 3 shown, block 2 passes nothing and goes in at 0.
        for (qsizetype k = 0; k < catalogBlock; ++k) {
            if (at < m_groups[section].meetings.size() && m_groups[section].meetings[at].meetingID == blocks[k].meetingID)
                ++at;
        }
        m_groups[section].meetings.insert(at, block);
        // blockRow counts only the blocks before this place, so it gives the right row although
        // the new block is already in the group.
        m_rows.replaceRows(blockRow(section, at), 0, blockRows(m_groups[section], block));
        refreshHeader(section);
        return;
    }
    const ActionItemsMeetingGroup& before = m_groups[section].meetings[shownBlock];
    // This refers to the list's own element, so the count, first row and old row count must be
    // read before the block is overwritten or removed below. Three items before and one now lower
    // the shown count by two.
    m_shownCount += block.itemIndexes.size() - before.itemIndexes.size();
    const qsizetype firstRow = blockRow(section, shownBlock);
    const qsizetype rowsBefore = isCollapsed ? 0 : ActionItemsRows::blockRowCount(before);
    if (isShown) {
        m_groups[section].meetings[shownBlock] = block;
        m_rows.replaceRows(firstRow, rowsBefore, blockRows(m_groups[section], block));
        refreshHeader(section);
        return;
    }
    if (m_groups[section].meetings.size() == 1) {
        // The section's last block leaves, and the section with it.
        const qsizetype first = sectionRow(section);
        // Counted while the group still exists; after removeAt the same index would mean the next
        // section.
        const qsizetype count = ActionItemsRows::sectionRowCount(m_groups[section], isCollapsed);
        m_groups.removeAt(section);
        m_rows.replaceRows(first, count, {});
        // The section that followed is now the first, and its header must say so.
        if (section == 0 && !m_groups.isEmpty())
            refreshHeader(0);
        return;
    }
    m_groups[section].meetings.removeAt(shownBlock);
    m_rows.replaceRows(firstRow, rowsBefore, {});
    refreshHeader(section);
}

// The row of a section's header: the rows of all sections before it added up. After a folded
// section of one row and an open one of four, the third section starts at row 5.
qsizetype MacActionItemsViewModel::sectionRow(qsizetype section) const
{
    qsizetype row = 0;
    for (qsizetype i = 0; i < section; ++i)
        row += ActionItemsRows::sectionRowCount(m_groups[i], m_collapsed.contains(m_groups[i].clientKey));
    return row;
}

// The extra one is the section's header. The earlier blocks are counted as if the section were
// open, so in a folded section the result is no real row; placeBlock then removes no rows and adds
// none.
qsizetype MacActionItemsViewModel::blockRow(qsizetype section, qsizetype block) const
{
    qsizetype row = sectionRow(section) + 1;
    for (qsizetype i = 0; i < block; ++i)
        row += ActionItemsRows::blockRowCount(m_groups[section].meetings[i]);
    return row;
}

// Replaces the header row in place after the section's blocks or its position changed. The group
// must already hold the new state, as the entry is built from it.
void MacActionItemsViewModel::refreshHeader(qsizetype section)
{
    const ActionItemsClientGroup& group = m_groups[section];
    m_rows.replaceRows(sectionRow(section), 1,
                       {ActionItemsRows::headerEntry(group, m_collapsed.contains(group.clientKey), section == 0)});
}

bool MacActionItemsViewModel::isEmpty() const
{
    // Items in folded sections are still in the shown count, so a page with everything folded is
    // not empty. While the records load, an empty page is not reported as such.
    return m_shownCount == 0 && !m_records->isLoading();
}

// --- Filter and search ---------------------------------------------------------------------------

void MacActionItemsViewModel::setFilter(ActionItemsFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    if (totalCount() < backgroundSearchItems) {
        recompute(ActionItemsRows::UpdateKind::newQuery);
        return;
    }
    // Over tens of thousands of items the rows are picked on a worker, as a search's are. The
    // chips count every item whatever the filter: they are counted again (there too) only when
    // the clock has since passed a due date or midnight.
    const bool countsHold = m_records->catalog().filtersAlikeAt(m_countsClock, ActionItemsClock::at(Dates::now()));
    pickInBackground(countsHold ? Recount::none : Recount::chips);
}

void MacActionItemsViewModel::setFilterRaw(const QString& raw)
{
    // A raw value that names no filter is ignored and the present filter stays.
    if (const auto filter = ActionItemsFilters::fromRawValue(raw))
        setFilter(*filter);
}

qsizetype MacActionItemsViewModel::count(ActionItemsFilter filter) const
{
    // The filter's enum value is the index into the counts, so both must keep the same order and
    // number, six at present.
    return m_counts[size_t(filter)];
}

QVariantList MacActionItemsViewModel::filterChips() const
{
    QVariantList chips;
    for (const ActionItemsFilter filter : ActionItemsFilters::allCases())
        chips.append(QVariantMap{{QStringLiteral("raw"), ActionItemsFilters::rawValue(filter)},
                                 {QStringLiteral("symbol"), ActionItemsFilters::symbolName(filter)},
                                 {QStringLiteral("count"), int(count(filter))},
                                 {QStringLiteral("isSelected"), filter == m_filter}});
    return chips;
}

void MacActionItemsViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    if (totalCount() < backgroundSearchItems) {
        recompute(ActionItemsRows::UpdateKind::newQuery, Recount::none);
        return;
    }
    pickInBackground(Recount::none);
}

// Picks the page on a worker and shows it when done, leaving the old rows in place until then. Of
// several picks started in a row, only the newest is applied.
void MacActionItemsViewModel::pickInBackground(Recount recount)
{
    struct Picked {
        ActionItemsClock clock;
        std::optional<std::array<qsizetype, 6>> counts;
        QList<ActionItemsClientGroup> groups;
        qsizetype shownCount = 0;
        QList<ActionItemsRowEntry> entries;
    };
    // The pick being overtaken still owed a recount. A filter change past midnight followed by a
    // keystroke would otherwise leave the chips at yesterday's counts.
    if (m_pickPending && m_pickRecounts)
        recount = Recount::chips;
    const quint64 generation = ++m_pickGeneration;
    m_pickPending = true;
    m_pickRecounts = recount == Recount::chips;
    // Copies that share the catalog's lists: the worker only reads them.
    std::optional<QList<ActionItemsMeetingPointer>> counted;
    if (recount == Recount::chips)
        counted = meetings();
    // Everything the worker needs is captured by value, not through this object, which may change
    // or be destroyed while the worker runs.
    auto future = QtConcurrent::run(WorkerPool::shared(), [groups = m_records->catalog().groups, counted = std::move(counted),
                                     filter = m_filter, query = ActionItems::searchQuery(m_searchText),
                                     clock = ActionItemsClock::at(Dates::now()), collapsed = m_collapsed] {
        Picked picked;
        picked.clock = clock;
        if (counted)
            picked.counts = ActionItems::counts(*counted, clock);
        picked.groups = ActionItems::passingGroups(groups, filter, query, clock, &picked.shownCount);
        picked.entries = ActionItemsRows::entriesFor(picked.groups, collapsed);
        return picked;
    });
    auto* watcher = new QFutureWatcher<Picked>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A newer pick or a recompute has taken over. The pending flags are left alone, as they
        // may by now describe the newer pick.
        if (generation != m_pickGeneration)
            return;
        Picked picked = watcher->future().takeResult();
        m_pickPending = false;
        m_pickRecounts = false;
        m_clock = picked.clock;
        // Without counts the chips stand as they were, and so must their clock.
        if (picked.counts) {
            m_counts = *picked.counts;
            m_countsClock = picked.clock;
        }
        m_groups = std::move(picked.groups);
        m_shownCount = picked.shownCount;
        m_rows.setEntries(std::move(picked.entries), ActionItemsRows::UpdateKind::newQuery);
        emit countsChanged();
    });
    // Set only after the connection is made, so that the finish of a very quick pick cannot be
    // missed.
    watcher->setFuture(future);
}

// Folds or unfolds one client section. The key is remembered even if the section is not shown at
// present, so it comes back folded the same way.
void MacActionItemsViewModel::toggleCollapsed(const QString& clientKey)
{
    if (!m_collapsed.remove(clientKey))
        m_collapsed.insert(clientKey);
    // Rows still being picked on a worker are picked here, with the new folding.
    if (m_pickPending) {
        // No recount is asked for here, but recompute adds one if the overtaken pick was to make
        // it.
        recompute(ActionItemsRows::UpdateKind::newQuery, Recount::none);
        return;
    }
    // The section's rows alone: its header, and its blocks unless it is now collapsed.
    for (qsizetype section = 0; section < m_groups.size(); ++section) {
        const ActionItemsClientGroup& group = m_groups[section];
        if (group.clientKey != clientKey)
            continue;
        const bool isCollapsed = m_collapsed.contains(clientKey);
        QList<ActionItemsRowEntry> rows{ActionItemsRows::headerEntry(group, isCollapsed, section == 0)};
        if (!isCollapsed) {
            for (const ActionItemsMeetingGroup& meeting : group.meetings)
                ActionItemsRows::appendBlock(rows, group, meeting);
        }
        // The rows to remove are counted by the folding before this toggle, which the model still
        // holds. Folding a section of seven rows replaces those seven with its header alone.
        m_rows.replaceRows(sectionRow(section), ActionItemsRows::sectionRowCount(group, !isCollapsed), std::move(rows));
        return;
    }
}

// --- Empty state and scans ---------------------------------------------------------------------

QString MacActionItemsViewModel::emptyMessage() const
{
    // Only the "All" message without a search, shown when there is no item at all, asks whether
    // any meeting has a transcript (which reads every transcript).
    const bool needsTranscripts = m_filter == ActionItemsFilter::all && m_searchText.isEmpty() && totalCount() == 0;
    return ActionItems::emptyMessage(m_filter, m_searchText, needsTranscripts && hasTranscriptMeetings());
}

bool MacActionItemsViewModel::hasTranscriptMeetings() const
{
    return m_records->hasTranscriptMeetings();
}

bool MacActionItemsViewModel::showsScanButton() const
{
    // The transcript question comes last because answering it reads the transcripts; the cheaper
    // tests mostly settle the matter first.
    return totalCount() == 0 && !m_records->isLoading() && !isScanning() && hasTranscriptMeetings();
}

bool MacActionItemsViewModel::isScanning() const
{
    return m_background && m_background->isScanning();
}

QString MacActionItemsViewModel::scanStatusText() const
{
    if (!isScanning())
        return {};
    // The service may be scanning before it has set a status text, and a general one stands in for
    // it.
    return m_background->statusText().isEmpty() ? QStringLiteral("Scanning…") : m_background->statusText();
}

QString MacActionItemsViewModel::scanNotice() const
{
    // The same service text as the scan status, but shown only once no scan runs, so the two are
    // never filled together.
    return m_background && !isScanning() ? m_background->statusText() : QString();
}

void MacActionItemsViewModel::appear()
{
    // Quietly: without a model the notice under the scan button says why nothing happened.
    runScan(false);
}

// Without an available model this raises the prompt, once until it is dismissed, and still passes
// the request on to the service.
void MacActionItemsViewModel::startScan(bool force)
{
    if (m_background && !m_background->isScanning() && !m_background->hasAvailableModel()) {
        if (!m_showModelNeeded) {
            m_showModelNeeded = true;
            emit modelNeededChanged();
        }
    }
    // Not tied to the page: a scan runs to its end after the page is gone.
    runScan(force);
}

QString MacActionItemsViewModel::modelNeededTitle() const
{
    return ModelNeeded::title;
}

QString MacActionItemsViewModel::modelNeededMessage() const
{
    return ModelNeeded::message;
}

QString MacActionItemsViewModel::openModelSettingsTitle() const
{
    return ModelNeeded::openSettingsTitle;
}

void MacActionItemsViewModel::openModelSettings()
{
    dismissModelNeeded();
    ModelNeeded::openModelSettings();
}

void MacActionItemsViewModel::dismissModelNeeded()
{
    if (!m_showModelNeeded)
        return;
    m_showModelNeeded = false;
    emit modelNeededChanged();
}

// Nothing of this object is used after the co_await, so the page may be destroyed while the scan
// is suspended.
QCoro::Task<void> MacActionItemsViewModel::runScan(bool force)
{
    QPointer<ActionItemsBackgroundService> service = m_background;
    if (!service)
        co_return;
    service->setModelContext(m_context);
    co_await service->scanMeetings(force);
}

// --- Composer ---------------------------------------------------------------------------------

void MacActionItemsViewModel::setShowComposer(bool show)
{
    if (show == m_showComposer)
        return;
    m_showComposer = show;
    emit showComposerChanged();
}

// The meetings a new task can go to, with the inbox first. The inbox is offered even when no such
// meeting exists yet; its choice then has no identifier.
QList<ComposerMeetingChoice> MacActionItemsViewModel::composerChoices() const
{
    const auto storedInbox = ActionItemsInbox::storedActionItemsInboxMeetingID();
    const auto isInbox = [&](const ActionItemsMeeting& meeting) {
        return (storedInbox && *storedInbox == meeting.id) || meeting.location == QLatin1String(ActionItemsInbox::locationMarker);
    };
    ComposerMeetingChoice inbox;
    inbox.displayName = QStringLiteral("Inbox · Personal Tasks");
    inbox.isInbox = true;
    QList<ComposerMeetingChoice> choices{inbox};
    for (const auto& meeting : m_records->meetings()) {
        // Meetings recognised as the inbox are not listed again by title. If one carrying only the
        // marker comes first and the stored one later, the stored identifier replaces it; in the
        // reverse order the first stays.
        if (isInbox(*meeting)) {
            // The stored inbox wins over another meeting that only carries the marker.
            if (!choices.front().meetingID || (storedInbox && *storedInbox == meeting->id))
                choices.front().meetingID = meeting->id;
            continue;
        }
        ComposerMeetingChoice choice;
        choice.meetingID = meeting->id;
        const QString title = Text::trimmed(meeting->title);
        choice.displayName = title.isEmpty() ? QStringLiteral("Untitled meeting") : title;
        choice.date = meeting->effectiveDate();
        choices.append(choice);
    }
    return choices;
}

// Adds the task with its due date and priority as one edit and saves it. Returns the text for the
// composer: a message from here, or whatever saveOrUndo reports.
QString MacActionItemsViewModel::addComposedItem(const NewActionItemDraft& draft)
{
    if (!m_context || Text::isBlank(draft.description))
        return QStringLiteral("Couldn't add the task.");
    std::shared_ptr<Meeting> meeting;
    if (draft.choice.isInbox) {
        // The inbox is found by its stored id or its marker, and made only now.
        meeting = ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(*m_context);
    } else if (draft.choice.meetingID) {
        try {
            // A failed read leaves the meeting unset, just as finding none does, and ends in the
            // same message below.
            const auto found = m_context->fetch<Meeting>(
                FetchDescriptor().whereEqual(QStringLiteral("id"), *draft.choice.meetingID).limitTo(1));
            if (!found.isEmpty())
                meeting = found.front();
        } catch (const StoreError&) {
        }
    }
    if (!meeting)
        return QStringLiteral("Couldn't add the task: its meeting no longer exists.");
    // The inbox made above stays, to be saved with the next save, whatever becomes of the task.
    DataContext::UndoableEdit addition(*m_context);
    // The item is made first so that its identifier is known to the calls that set the due date
    // and priority after it is added.
    ActionItem item = ActionItem::make(draft.description, draft.assignee);
    meeting->addActionItem(item);
    if (draft.dueDate)
        meeting->setActionItemDueDate(item.id, draft.dueDate);
    if (draft.priority != ActionItemPriority::normal)
        meeting->setActionItemPriority(item.id, draft.priority);
    // Closed after the last change to the meeting, so that undoing a failed save takes back the
    // item, its due date and its priority together.
    addition.close();
    return saveOrUndo(*m_context, QStringLiteral("the task"), addition);
}

}  // namespace tanvo
