/*
 * Keeps the decision list in step with the store and the filters by feeding both into one path.
 * Store saves and filter setters change m_ordered or m_filters and end in rebuildIfNeeded, which
 * starts a run only if the snapshots' version or the filters differ from those of the last run.
 * startRun hands copies to a worker, and applyResult puts the outcome into m_grouped, the counts
 * and m_rows. m_ordered is the list that saves edit; m_snapshots is the plain copy of it that runs
 * take, so both must be refilled together and the version raised. select reads m_grouped, so it
 * finds only entries that are listed at that moment.
 */
#include "views/ledger/MacDecisionLedgerViewModel.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/MemoryRelease.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "platform/WorkerPool.h"

#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tanvo {

namespace {

using Names = AppNotificationCenter;

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacDecisionLedgerView"), message);
}

// Takes the list by value and sorts that copy. The sort is stable, so records with equal names
// keep the order in which they were fetched.
template <typename T>
QList<std::shared_ptr<T>> sortedByName(QList<std::shared_ptr<T>> records)
{
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return Text::localizedStandardCompare(a->name(), b->name()) < 0;
    });
    return records;
}

// Its decisions are decoded by the runs, on their worker, rather than here on the main thread.
MeetingSnapshot snapshotOf(const Meeting& meeting)
{
    // The values are matched by position, so their order has to follow the members of
    // MeetingSnapshot. The empty one at the end stands for the decisions not yet decoded.
    return {meeting.id(),         meeting.title(),     meeting.projectId(), meeting.projectName(), meeting.clientId(),
            meeting.clientName(), meeting.startTime(), meeting.createdAt(), meeting.decisionsJSON(), {}};
}

// Decodes the meeting's decisions on the calling thread, so applySavedMeetings asks this only for
// the meeting of the selected decision. Decisions that cannot be had count as not holding it.
bool holdsDecision(const MeetingSnapshot& meeting, const QUuid& decisionID)
{
    const auto decisions = meeting.decisions();
    return decisions && std::any_of(decisions->begin(), decisions->end(),
                                    [&](const Decision& decision) { return decision.id == decisionID; });
}

}  // namespace

MacDecisionLedgerViewModel::MacDecisionLedgerViewModel(QObject* parent)
    : MacDecisionLedgerViewModel(DataController::shared().mainContext(), AppNotificationCenter::shared(), parent)
{
}

MacDecisionLedgerViewModel::MacDecisionLedgerViewModel(DataContext& context, AppNotificationCenter& center, QObject* parent)
    : QObject(parent), m_context(&context), m_center(center)
{
    // Meetings saved during the first read are set aside, since there is no list yet to apply them
    // to. Projects and clients are simply fetched again. With this as the context object, the
    // connection ends when the view model does.
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Meeting::schema().name && isLoading())
            m_savedWhileLoading.append(records);
        else if (typeName == Meeting::schema().name)
            applySavedMeetings(records);
        else if (typeName == Project::schema().name)
            reloadProjects();
        else if (typeName == Client::schema().name)
            reloadClients();
    });
    // This comes first because it decides whether a worker reads. If the meetings were read at
    // once, the last call here starts the first run; if not, that call returns without effect and
    // snapshotsLoaded starts it.
    loadSnapshots();
    reloadProjects();
    reloadClients();
    rebuildIfNeeded();
}

MacDecisionLedgerViewModel::~MacDecisionLedgerViewModel()
{
    // Disconnected first, so that a read finishing now can no longer call snapshotsLoaded on an
    // object being destroyed.
    m_loading.disconnect(this);
    // Thousands of snapshots and entries take a while to free: a worker frees them, so leaving
    // the section does not hold the window. A read still running is not waited for: it needs
    // nothing of this object, and it is told to stop, so that the next section's read does not
    // wait for its workers.
    if (m_loading.isRunning())
        m_loading.future().cancel();
    MemoryRelease::releaseOnWorker(std::exchange(m_ordered, {}), std::exchange(m_snapshots, {}), std::exchange(m_grouped, {}),
                                   m_loading.future());
    // The watcher holds a reference to the read's result as well. Giving it an empty future drops
    // that one, which leaves the last release to the worker and not to this thread.
    m_loading.setFuture(QFuture<QList<MeetingSnapshotPointer>>());
}

// --- The meetings ----------------------------------------------------------------------------

namespace {

// sortSnapshots builds the same order in memory after a save, so a change to these keys has to be
// made there too.
const QList<SortKey>& meetingOrder()
{
    static const QList<SortKey> order{{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}};
    return order;
}

MeetingSnapshotPointer snapshotPointer(const QVariantList& values)
{
    return std::make_shared<const MeetingSnapshot>(MeetingSnapshot::fromValues(values));
}

// The snapshots as the context reads them, at once.
QList<MeetingSnapshotPointer> fetchSnapshots(DataContext& context)
{
    // A failed read is logged and leaves the list empty, so the caller gets no snapshots rather
    // than an exception.
    QList<QVariantList> rows;
    try {
        rows = context.fetchValues(Meeting::schema(), MeetingSnapshot::storedFields(), meetingOrder());
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
    }
    QList<MeetingSnapshotPointer> snapshots;
    snapshots.reserve(rows.size());
    for (const QVariantList& values : rows)
        snapshots.append(snapshotPointer(values));
    return snapshots;
}

}  // namespace

void MacDecisionLedgerViewModel::loadSnapshots()
{
    // Thousands of meetings are read by a worker from the store file, so opening the section
    // never holds the window for the read; the list shows its loading state meanwhile.
    if (!BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
        // No run is started here: the constructor does that once projects and clients are loaded
        // as well.
        setSnapshots(fetchSnapshots(*m_context));
        return;
    }
    connect(&m_loading, &QFutureWatcher<QList<MeetingSnapshotPointer>>::finished, this,
            &MacDecisionLedgerViewModel::snapshotsLoaded);
    // The finished signal is connected before the future is set, so the end of even a very short
    // read is not missed.
    m_loading.setFuture(BackgroundRead::items<MeetingSnapshotPointer>(*m_context, Meeting::schema(), MeetingSnapshot::storedFields(),
                                                                      meetingOrder(), &snapshotPointer));
    // From here until snapshotsLoaded, saves of meetings are queued and rebuildIfNeeded holds
    // back.
    m_isLoading = true;
    setRecomputing(true);
}

void MacDecisionLedgerViewModel::snapshotsLoaded()
{
    // Cleared before anything else, because rebuildIfNeeded does nothing while it is set.
    m_isLoading = false;
    // A store the worker could not read gives nothing: the context's own read then tells.
    QList<MeetingSnapshotPointer> snapshots = m_loading.result();
    // An empty result may also mean a store without meetings; the second read then just comes back
    // empty again. If the context is gone, the empty result is taken as it is.
    setSnapshots(snapshots.isEmpty() && m_context ? fetchSnapshots(*m_context) : snapshots);
    // The saves made meanwhile, as one: one by one, the thousands of small saves of a rebuild over
    // a large store each went through every meeting, for seconds.
    if (!m_savedWhileLoading.isEmpty())
        applySavedMeetings(SavedRecords::combined(std::exchange(m_savedWhileLoading, {})));
    // If the queued saves changed something, applySavedMeetings has already started a run. The key
    // is then the same and this call does nothing.
    rebuildIfNeeded();
}

// Takes the snapshots in the order they were read and numbers them in that order. The caller has
// to call rebuildIfNeeded afterwards, once the rest of its state is ready.
void MacDecisionLedgerViewModel::setSnapshots(const QList<MeetingSnapshotPointer>& snapshots)
{
    m_ordered.clear();
    m_ordered.reserve(snapshots.size());
    for (const MeetingSnapshotPointer& snapshot : snapshots)
        m_ordered.append({snapshot, m_nextSequence++});
    m_snapshots.clear();
    m_snapshots.reserve(m_ordered.size());
    for (const OrderedSnapshot& ordered : m_ordered)
        m_snapshots.append(ordered.snapshot);
    // Raising the version makes the next key differ even when the filters are the same.
    ++m_snapshotsVersion;
}

void MacDecisionLedgerViewModel::sortSnapshots()
{
    // The meeting query's order: start time newest first (meetings without one after those with
    // one, as the store sorts an absent value), then creation time newest first, then storage
    // order.
    std::sort(m_ordered.begin(), m_ordered.end(), [](const OrderedSnapshot& a, const OrderedSnapshot& b) {
        // A meeting with a start time goes before one without, whatever their creation times. If
        // both lack one, or both start at the same moment, the creation time decides.
        const auto& startA = a.snapshot->startTime;
        const auto& startB = b.snapshot->startTime;
        if (startA.has_value() != startB.has_value())
            return startA.has_value();
        if (startA && *startA != *startB)
            return *startA > *startB;
        if (a.snapshot->createdAt != b.snapshot->createdAt)
            return a.snapshot->createdAt > b.snapshot->createdAt;
        // Sequence numbers are handed out once each, so no two elements compare equal and a plain
        // sort gives a fixed order. Of two meetings alike in both times, one loaded as number 2
        // stays ahead of one added later as number 7.
        return a.sequence < b.sequence;
    });
    // The runs' list is refilled from the sorted one, so the two cannot drift apart.
    m_snapshots.clear();
    m_snapshots.reserve(m_ordered.size());
    for (const OrderedSnapshot& ordered : m_ordered)
        m_snapshots.append(ordered.snapshot);
}

// Applies one save, or several combined, to the list: deletions first, then inserted and changed
// meetings together. A run follows only if a snapshot was really added, removed or altered.
void MacDecisionLedgerViewModel::applySavedMeetings(const SavedRecords& records)
{
    bool changed = false;
    bool dropSelection = false;
    if (!records.deleted.isEmpty()) {
        // The ids are gathered in a set so that one pass over the meetings is enough, however many
        // were deleted.
        QSet<QUuid> deleted;
        for (const auto& record : records.deleted)
            deleted.insert(static_cast<const Meeting&>(*record).id());
        const qsizetype before = m_ordered.size();
        m_ordered.removeIf([&](const OrderedSnapshot& ordered) { return deleted.contains(ordered.snapshot->id); });
        changed = m_ordered.size() != before;
        dropSelection = m_selected && deleted.contains(m_selected->meeting->id);
    }
    // Built after the removal, which shifts the indexes. From here on the list only grows at its
    // end, so the positions stay valid.
    QHash<QUuid, qsizetype> position;
    position.reserve(m_ordered.size());
    for (qsizetype i = 0; i < m_ordered.size(); ++i)
        position.insert(m_ordered[i].snapshot->id, i);
    // Both lists are treated alike, because a meeting reported as inserted may be known already: a
    // save made during the worker's read can be in the snapshots it brought.
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            auto snapshot = std::make_shared<const MeetingSnapshot>(snapshotOf(static_cast<const Meeting&>(*record)));
            // The selected meeting may survive the save while the decision shown does not, for
            // instance when its decisions were replaced. An edit that keeps the decision's id
            // leaves the selected copy as it was.
            if (m_selected && m_selected->meeting->id == snapshot->id && !holdsDecision(*snapshot, m_selected->decision.id))
                dropSelection = true;
            const auto found = position.constFind(snapshot->id);
            if (found == position.constEnd()) {
                // The position is recorded before the append, when the size is still the index the
                // new element will get. With 5 meetings listed the new one is at 5, and a second
                // record of it would find it there.
                position.insert(snapshot->id, m_ordered.size());
                m_ordered.append({snapshot, m_nextSequence++});
                changed = true;
            } else if (!(*m_ordered[*found].snapshot == *snapshot)) {
                // The pointer is replaced and the old snapshot left alone, since a run on a worker
                // may still be reading it. The sequence number stays, so the meeting keeps its
                // place among ties.
                m_ordered[*found].snapshot = snapshot;
                changed = true;
            }
        }
    }
    if (dropSelection)
        setSelected(std::nullopt);
    // A save that touched no field held in a snapshot ends here, without a sort or a run.
    if (!changed)
        return;
    sortSnapshots();
    ++m_snapshotsVersion;
    rebuildIfNeeded();
}

void MacDecisionLedgerViewModel::reloadProjects()
{
    try {
        m_projects = sortedByName(m_context->fetch<Project>());
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
        // On a failed fetch the menu is left with no projects rather than with old ones;
        // reloadClients does the same for clients.
        m_projects.clear();
    }
    emit projectsChanged();
    // The chip's title is looked up in this list by id, so renaming the chosen project changes it
    // although the filter did not change.
    emit projectChipChanged();
}

void MacDecisionLedgerViewModel::reloadClients()
{
    try {
        m_clients = sortedByName(m_context->fetch<Client>());
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
        m_clients.clear();
    }
    emit clientsChanged();
    emit clientChipChanged();
}

// --- Runs ----------------------------------------------------------------------------------

void MacDecisionLedgerViewModel::rebuildIfNeeded()
{
    // The first run waits for the worker's snapshots: a run over none would flash "No decisions yet".
    if (isLoading())
        return;
    // The filters are compared by value, so setting one and then putting it back before the next
    // call starts no run. Before the first run there is no last key, so that run always starts.
    const RebuildKey key{m_snapshotsVersion, m_filters};
    if (m_lastKey == key)
        return;
    m_lastKey = key;
    startRun();
}

// Starts a computation on the worker pool from copies of the present state. The entries now shown
// stay until its result is applied.
void MacDecisionLedgerViewModel::startRun()
{
    const int generation = ++m_generation;
    setRecomputing(true);
    updateListState();
    const QList<MeetingSnapshotPointer> snapshots = m_snapshots;
    const LedgerFilters filters = m_filters;
    // The time and calendar are taken here, once per run, so that a single moment applies to the
    // whole computation.
    const QDateTime now = Dates::now();
    const ListCalendar calendar = ListCalendar::current();
    auto* watcher = new QFutureWatcher<RunResult>(this);
    connect(watcher, &QFutureWatcher<RunResult>::finished, this, [this, watcher, generation] {
        // The future is taken out of the watcher and the watcher emptied, so that this reference
        // can be handed to a worker below instead of the result being freed here when the watcher
        // is deleted.
        QFuture<RunResult> done = watcher->future();
        watcher->disconnect(this);
        watcher->setFuture(QFuture<RunResult>());
        watcher->deleteLater();
        applyResult(generation, done.result());
        // A result not shown (a newer run started) is freed with it on a worker.
        MemoryRelease::releaseOnWorker(std::move(done));
    });
    // Runs are never cancelled: a superseded one finishes and its result is dropped.
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [snapshots, filters, now, calendar] {
        // The rows are made here too, so the main thread is left with only putting them into the
        // model.
        RunResult result{computeLedger(snapshots, filters, now, calendar), {}};
        result.rows = DecisionLedgerRows::entriesOf(result.ledger.grouped);
        return result;
    }));
}

// With run 4 still going when run 5 starts, m_generation is 5: the result of 4 is ignored whether
// it arrives before or after that of 5.
void MacDecisionLedgerViewModel::applyResult(int generation, const RunResult& result)
{
    // A newer run started: it will apply its own result and end the recomputing state.
    if (generation != m_generation)
        return;
    // The entries shown until now (thousands of decisions) are freed on a worker.
    MemoryRelease::releaseOnWorker(std::exchange(m_grouped, result.ledger.grouped));
    // The counts are set before setRecomputing, which emits countsChanged: whoever reads them on
    // that signal must already get the new ones.
    m_totalCount = result.ledger.totalCount;
    m_filteredCount = result.ledger.filteredCount;
    m_rows.setEntries(result.rows, DecisionLedgerRows::UpdateKind::sameQuery);
    setRecomputing(false);
    emit countsChanged();
    updateListState();
}

// Emits countsChanged as well, since countLine depends on this flag while the total is 0.
void MacDecisionLedgerViewModel::setRecomputing(bool value)
{
    if (value == m_isRecomputing)
        return;
    m_isRecomputing = value;
    emit isRecomputingChanged();
    emit countsChanged();
}

QString MacDecisionLedgerViewModel::listState() const
{
    return m_listState;
}

// Call this after any change to m_grouped, m_totalCount or m_isRecomputing, the three values it
// reads. Groups already listed stay visible during a run. With a total of 12 and no matches the
// state stays "empty" while the next run goes; "loading" needs a total of 0.
void MacDecisionLedgerViewModel::updateListState()
{
    const QString state = !m_grouped.isEmpty()                      ? QStringLiteral("groups")
                          : m_isRecomputing && m_totalCount == 0 ? QStringLiteral("loading")
                                                                   : QStringLiteral("empty");
    if (state == m_listState)
        return;
    m_listState = state;
    emit listStateChanged();
}

// The total decides first, so numbers already known stay visible while a run goes: 120 decisions
// with 8 matching give "120 total · 8 shown".
QString MacDecisionLedgerViewModel::countLine() const
{
    if (m_totalCount != 0)
        return QString::number(m_totalCount) + QStringLiteral(" total \u00B7 ") + QString::number(m_filteredCount)
               + QStringLiteral(" shown");
    if (m_isRecomputing)
        return QStringLiteral("Loading\u2026");
    return QStringLiteral("No decisions yet");
}

QString MacDecisionLedgerViewModel::emptyTitle() const
{
    return m_totalCount != 0 ? QStringLiteral("No matches") : QStringLiteral("No decisions yet");
}

QString MacDecisionLedgerViewModel::emptyMessage() const
{
    return m_totalCount != 0 ? QStringLiteral("Try a different filter or search term.")
                             : QStringLiteral("Once meetings are analysed, decisions made during them appear here.");
}

// --- Search and filters --------------------------------------------------------------------

void MacDecisionLedgerViewModel::filtersDidChange()
{
    emit filtersChanged();
    emit projectChipChanged();
    emit clientChipChanged();
    rebuildIfNeeded();
}

// The text is kept as typed for the field, while runs see it trimmed. Typing a space after
// "budget" updates the field but starts no run.
void MacDecisionLedgerViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    const QString trimmed = Text::trimmed(text);
    if (trimmed == m_filters.searchText)
        return;
    m_filters.searchText = trimmed;
    rebuildIfNeeded();
}

void MacDecisionLedgerViewModel::setRange(DecisionRange range)
{
    if (range == m_filters.range)
        return;
    m_filters.range = range;
    filtersDidChange();
}

void MacDecisionLedgerViewModel::setRangeRaw(const QString& raw)
{
    if (const auto range = decisionRangeFromRaw(raw))
        setRange(*range);
}

QVariantList MacDecisionLedgerViewModel::rangeOptions() const
{
    QVariantList options;
    for (DecisionRange range : allDecisionRanges())
        options.append(QVariantMap{{QStringLiteral("raw"), rawValue(range)}, {QStringLiteral("label"), label(range)}});
    return options;
}

QVariantList MacDecisionLedgerViewModel::projectOptions() const
{
    QVariantList options;
    for (const auto& project : m_projects)
        options.append(QVariantMap{{QStringLiteral("id"), uuidText(project->id())}, {QStringLiteral("name"), project->name()}});
    return options;
}

QVariantList MacDecisionLedgerViewModel::clientOptions() const
{
    QVariantList options;
    for (const auto& client : m_clients)
        options.append(QVariantMap{{QStringLiteral("id"), uuidText(client->id())}, {QStringLiteral("name"), client->displayName()}});
    return options;
}

// Falls back to "All projects" when no filter is set and also when the chosen id is not among the
// loaded projects.
QString MacDecisionLedgerViewModel::projectChipTitle() const
{
    if (m_filters.projectFilter) {
        for (const auto& project : m_projects) {
            if (project->id() == *m_filters.projectFilter)
                return project->name();
        }
    }
    return QStringLiteral("All projects");
}

QString MacDecisionLedgerViewModel::clientChipTitle() const
{
    if (m_filters.clientFilter) {
        for (const auto& client : m_clients) {
            if (client->id() == *m_filters.clientFilter)
                return client->displayName();
        }
    }
    return QStringLiteral("All clients");
}

// Three cases: an empty text removes the filter, a valid id sets it, and a text that is no id
// leaves the present filter alone.
void MacDecisionLedgerViewModel::chooseProject(const QString& id)
{
    const std::optional<QUuid> project = id.isEmpty() ? std::nullopt : uuidFromText(id);
    if (!id.isEmpty() && !project)
        return;
    if (project == m_filters.projectFilter)
        return;
    m_filters.projectFilter = project;
    filtersDidChange();
}

void MacDecisionLedgerViewModel::chooseClient(const QString& id)
{
    const std::optional<QUuid> client = id.isEmpty() ? std::nullopt : uuidFromText(id);
    if (!id.isEmpty() && !client)
        return;
    if (client == m_filters.clientFilter)
        return;
    m_filters.clientFilter = client;
    filtersDidChange();
}

void MacDecisionLedgerViewModel::clearPersonFilter()
{
    if (!m_filters.personFilter)
        return;
    m_filters.personFilter.reset();
    filtersDidChange();
}

// --- Selection and the detail --------------------------------------------------------------

void MacDecisionLedgerViewModel::select(const QString& entryID)
{
    for (const GroupedSection& section : m_grouped) {
        for (const DecisionEntry& entry : section.entries) {
            if (entry.id() == entryID) {
                setSelected(entry);
                return;
            }
        }
    }
}

// The rows are told before the signal goes out, so the list's highlight and the detail pane agree
// when listeners react. Without an entry selectedID is empty, which clears the highlight.
void MacDecisionLedgerViewModel::setSelected(std::optional<DecisionEntry> entry)
{
    m_selected = std::move(entry);
    m_rows.setSelectedID(selectedID());
    emit selectionChanged();
}

QString MacDecisionLedgerViewModel::detailDescription() const
{
    return m_selected ? m_selected->decision.description : QString();
}

// A missing maker and an empty one are treated alike. detailMadeBy and showPerson rely on this
// check before they dereference the maker.
bool MacDecisionLedgerViewModel::isMadeByClickable() const
{
    return m_selected && !m_selected->decision.madeBy.value_or(QString()).isEmpty();
}

QString MacDecisionLedgerViewModel::detailMadeBy() const
{
    return isMadeByClickable() ? *m_selected->decision.madeBy : QStringLiteral("Unspecified");
}

QString MacDecisionLedgerViewModel::detailWhen() const
{
    return m_selected ? m_detailDateFormat.format(m_selected->ledgerDate()) : QString();
}

QString MacDecisionLedgerViewModel::detailMeetingTitle() const
{
    return m_selected ? m_selected->meeting->title : QString();
}

// Both a name to show and an id to filter by are needed; a meeting with only a project name offers
// no project action.
bool MacDecisionLedgerViewModel::hasDetailProject() const
{
    return m_selected && !m_selected->meeting->projectName.isEmpty() && m_selected->meeting->projectId;
}

QString MacDecisionLedgerViewModel::detailProjectName() const
{
    return m_selected ? m_selected->meeting->projectName : QString();
}

bool MacDecisionLedgerViewModel::hasDetailClient() const
{
    return m_selected && !m_selected->meeting->clientName.isEmpty() && m_selected->meeting->clientId;
}

QString MacDecisionLedgerViewModel::detailClientName() const
{
    return m_selected ? m_selected->meeting->clientName : QString();
}

bool MacDecisionLedgerViewModel::hasDetailContext() const
{
    return m_selected && !m_selected->decision.context.value_or(QString()).isEmpty();
}

QString MacDecisionLedgerViewModel::detailContext() const
{
    return m_selected ? m_selected->decision.context.value_or(QString()) : QString();
}

// The filter and the range are both set before the one call to filtersDidChange, so the two
// changes cause a single run. The search text and the other filters stay and still narrow the
// list.
void MacDecisionLedgerViewModel::showPerson()
{
    if (!isMadeByClickable())
        return;
    m_filters.personFilter = *m_selected->decision.madeBy;
    m_filters.range = DecisionRange::all;
    filtersDidChange();
}

void MacDecisionLedgerViewModel::showProject()
{
    if (!hasDetailProject())
        return;
    m_filters.projectFilter = m_selected->meeting->projectId;
    m_filters.range = DecisionRange::all;
    filtersDidChange();
}

void MacDecisionLedgerViewModel::showClient()
{
    if (!hasDetailClient())
        return;
    m_filters.clientFilter = m_selected->meeting->clientId;
    m_filters.range = DecisionRange::all;
    filtersDidChange();
}

// Uses the selected copy, so it works even when the current filters no longer list that decision.
// Only the meeting's id is sent.
void MacDecisionLedgerViewModel::openSourceMeeting()
{
    if (!m_selected)
        return;
    m_center.post(QString::fromLatin1(Names::macNavigateToMeeting),
                  {{QString::fromLatin1(Names::meetingIDKey), uuidText(m_selected->meeting->id)}});
}

}  // namespace tanvo
