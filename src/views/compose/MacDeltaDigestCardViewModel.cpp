#include "views/compose/MacDeltaDigestCardViewModel.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/reports/MacDeltaDigestService.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/LaterTurn.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/TimeSlice.h"
#include "platform/UserDefaults.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/FetchedValues.h"
#include "store/StoreError.h"
#include "views/compose/DeltaDigestCardText.h"
#include "views/models/TaskSupport.h"
#include "views/shared/NarrativePanel.h"
#include "platform/WorkerPool.h"

#include <QElapsedTimer>
#include <QQmlExtensionPlugin>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

// The card shows a model's reasoning in the disclosure of the model runtime's views.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

// The meetings a week's snapshot reads: dated this week or the one before (by their start, else
// their creation), or edited this week and still ahead. An edited meeting whose date has passed
// never shows as rescheduled (time only moves on, and a save brings its facts again), and a first
// start's contacts rebuild edits nearly every meeting of the store.
struct MacDeltaDigestCardViewModel::WeekWindow {
    QDateTime priorStart;
    QDateTime weekStart;
    QDateTime weekEnd;
    QDateTime now;

    bool takes(const std::optional<QDateTime>& start, const QDateTime& created, const QDateTime& updated) const
    {
        const QDateTime dated = start ? *start : created;
        if (dated >= priorStart && dated < weekEnd)
            return true;
        return updated >= weekStart && updated < weekEnd && dated > now;
    }
};

// The facts the jobs work from: the continuity key of every stored meeting, the facts of the
// meetings the week takes, and those of the previous instances outside it read so far.
struct MacDeltaDigestCardViewModel::WeekState {
    PreviousMeetingIndex index;
    QHash<QUuid, DeltaMeetingFacts> week;
    QHash<QUuid, DeltaMeetingFacts> previous;
};

// One change of the facts, applied by the next job in the order the changes came.
struct MacDeltaDigestCardViewModel::WeekChange {
    enum class Kind { read, saved, deleted, previousRead };
    Kind kind = Kind::saved;
    // read: what the store gave, replacing everything.
    std::shared_ptr<WeekRead> read;
    // saved: the meeting's key, and its facts when the week takes it or it is a previous
    // instance in use (else a previous instance's facts are let go, to be read again if asked).
    ContinuityKey key;
    std::optional<DeltaMeetingFacts> facts;
    bool inWindow = false;
    // deleted: the meeting gone.
    QUuid id;
    // previousRead: previous instances outside the two weeks.
    QList<DeltaMeetingFacts> previous;
};

struct MacDeltaDigestCardViewModel::JobInputs {
    QDateTime now;
    DeltaScope scope = DeltaScope::global();
    std::optional<QUuid> inboxID;
    // Whether the week's meetings are compared with their previous instances: when the digest
    // service reads the card's own store (without one no meeting has a previous instance).
    bool findsPrevious = false;
};

namespace {

constexpr int shownFeedItems = 6;
// Records read in one part: enough that a part's query outweighs its cost, few enough that a
// part of meetings with long transcripts stays well within a turn.
constexpr qsizetype fetchBatch = 100;
// The main thread's share of one turn while records are read a part at a time.
constexpr qint64 readSliceMs = 8;

QString failureMessage(const QString& description)
{
    return QStringLiteral("Couldn't generate delta: ") + description;
}

DomainError noModelError()
{
    return DomainError(QStringLiteral("MacDeltaDigestCard"), 1, QStringLiteral("No downloaded model available."));
}

QCoro::Task<void> keepingDigest(QCoro::Task<DeltaDigest> task, std::shared_ptr<std::optional<DeltaDigest>> out)
{
    *out = co_await std::move(task);
}

// `snapshot` is the one on show when Generate was chosen; once a model is ready the card's
// snapshot then, when it still has the same scope, is written from instead.
QCoro::Task<void> writeNarrative(QPointer<MacDeltaDigestCardViewModel> card, MacDeltaDigestService* digests,
                                 MLXService* model, QString selectedModelID, DeltaSnapshot snapshot,
                                 std::shared_ptr<Project> project)
{
    const std::optional<DomainError> notReady = co_await failureOf(ensureModelReady(*model, std::move(selectedModelID), noModelError()));
    if (notReady) {
        if (card)
            card->finishGeneration(std::nullopt, failureMessage(notReady->description()));
        co_return;
    }
    if (card && card->snapshot() && card->snapshot()->scope == snapshot.scope)
        snapshot = *card->snapshot();
    auto digest = std::make_shared<std::optional<DeltaDigest>>();
    const std::optional<DomainError> failure = co_await failureOf(
        keepingDigest(digests->generate(std::move(snapshot), std::move(project), DeltaDigestCardText::systemPrompt()), digest));
    if (card)
        card->finishGeneration(*digest, failure ? failureMessage(failure->description()) : QString());
}

// The records of `type` whose `field` lies in [from, to) (no upper end when `to` is invalid),
// each condition run by the store, in the order of `field` (then storage order): so the store
// walks that field's index over the range; in storage order alone it walked every row of the
// table, long texts and all, to test each.
template <typename T>
QList<std::shared_ptr<T>> fetchBetween(DataContext& context, const QString& field, const QDateTime& from, const QDateTime& to,
                                       const QList<FieldCondition>& also = {})
{
    FetchDescriptor descriptor;
    descriptor.where.append({field, FieldCondition::Op::GreaterOrEqual, from});
    if (to.isValid())
        descriptor.where.append({field, FieldCondition::Op::Less, to});
    descriptor.where.append(also);
    descriptor.sortBy.append({field, true});
    return context.fetch<T>(descriptor);
}

// The ids of the saved records of `type` that `taken` picks by the values of `fields` (the id
// first), found by a worker from the store file; `receive` gets them in a later turn of
// `card`'s thread, and never once the card is gone.
template <typename Receive>
void findOnWorker(QObject* card, DataContext& context, const RecordType& type, const QStringList& fields,
                  std::function<bool(const QVariantList&)> taken, Receive receive)
{
    std::function<QVariant(const QVariantList&)> idOf = [taken = std::move(taken)](const QVariantList& values) {
        return taken(values) ? values.value(0) : QVariant();
    };
    BackgroundRead::items<QVariant>(context, type, fields, {}, std::move(idOf))
        .then(card, inLaterTurn<QList<QVariant>>(card, [receive = std::move(receive)](QList<QVariant> ids) mutable {
            ids.removeIf([](const QVariant& id) { return !id.isValid(); });
            receive(std::move(ids));
        }));
}

// Reads the records of `ids` as records of `context` a part at a time, until the turn's share is
// used up; true once none is left.
template <typename T>
bool fetchParts(DataContext& context, QVariantList& ids, QList<std::shared_ptr<T>>& fetched)
{
    QElapsedTimer slice;
    slice.start();
    while (!ids.isEmpty()) {
        const QVariantList part = ids.mid(0, fetchBatch);
        ids.remove(0, part.size());
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, part});
        try {
            fetched.append(context.fetch<T>(descriptor));
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
        if (!ids.isEmpty() && slice.elapsed() >= readSliceMs)
            return false;
    }
    return true;
}

// `more` joined to `records`, each record once.
template <typename T>
void addMissing(QList<std::shared_ptr<T>>& records, const QList<std::shared_ptr<T>>& more)
{
    QSet<const T*> taken;
    for (const auto& record : records)
        taken.insert(record.get());
    for (const auto& record : more) {
        if (!taken.contains(record.get())) {
            taken.insert(record.get());
            records.append(record);
        }
    }
}

// One stored meeting as a read of the store gives it: its key, and its facts when the week
// takes it. The facts stand apart: held in place, every meeting's item kept their room (some
// four hundred bytes each, in two lists of 50,000 as the read ended) though few meetings have any.
struct StoredMeeting {
    ContinuityKey key;
    std::shared_ptr<DeltaMeetingFacts> facts;
};

}  // namespace

MacDeltaDigestCardViewModel::MacDeltaDigestCardViewModel(QObject* parent)
    : MacDeltaDigestCardViewModel(DataController::shared().mainContext(), MacDeltaDigestService::shared(), MLXService::shared(),
                                  UserDefaults::standard(), parent)
{
}

MacDeltaDigestCardViewModel::MacDeltaDigestCardViewModel(DataContext& context, MacDeltaDigestService& digests,
                                                         MLXService& model, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_context(&context), m_digests(digests), m_model(model), m_defaults(defaults),
      m_state(std::make_shared<WeekState>())
{
    for (const auto signal : {&MacDeltaDigestService::isGeneratingChanged, &MacDeltaDigestService::streamingMarkdownChanged,
                              &MacDeltaDigestService::streamingThinkingChanged,
                              &MacDeltaDigestService::streamingIsThinkingChanged,
                              &MacDeltaDigestService::streamingScopeKeyChanged}) {
        connect(&m_digests, signal, this, [this] {
            emit streamingChanged();
            emit errorMessageChanged();
        });
    }
    // Every save's meetings become changes of the facts at once (a quiet save's too); the job
    // that takes them in runs once their announcement came, or a moment after a quiet save.
    m_quietSaves.setSingleShot(true);
    m_quietSaves.setInterval(quietSaveDelayMs);
    connect(&m_quietSaves, &QTimer::timeout, this, &MacDeltaDigestCardViewModel::queueJob);
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName != Meeting::schema().name)
            return;
        takeSaved(records);
        if (!m_quietSaves.isActive())
            m_quietSaves.start();
    });
    // The card reads and rebuilds on a later turn of the event loop, once for a burst of
    // announcements: a save (a calendar import's above all) has every view that follows it
    // re-run, and one delivery holding them all held the window.
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Meeting::schema().name) {
            m_quietSaves.stop();
            queueJob();
            return;
        }
        if (m_announcedTypes.contains(typeName))
            return;
        m_announcedTypes.append(typeName);
        if (m_announcedTypes.size() == 1)
            onNextTurn(this, [this] { reloadAnnouncedRecords(); });
    });
    // The workers' results are taken in on turns of their own too.
    connect(&m_weekRead, &QFutureWatcher<WeekRead>::finished, this, [this] { onNextTurn(this, [this] { weekMeetingsRead(); }); });
    connect(&m_job, &QFutureWatcher<WeekResult>::finished, this, [this] { onNextTurn(this, [this] { jobFinished(); }); });
    connect(this, &MacDeltaDigestCardViewModel::digestChanged, this, &MacDeltaDigestCardViewModel::generatedTextChanged);
    m_clock.setInterval(30 * 1000);
    connect(&m_clock, &QTimer::timeout, this, &MacDeltaDigestCardViewModel::generatedTextChanged);
    m_clock.start();
    readWeekMeetings();
    reloadRecords(Commitment::schema().name);
    reloadRecords(Project::schema().name);
}

// The facts and the index of every stored meeting (keys, titles and participants of thousands
// of meetings) are freed on a worker: freeing them here held the switch away from Today for
// tens of milliseconds. A job still running holds the facts too and ends on its own; its result
// is dropped.
MacDeltaDigestCardViewModel::~MacDeltaDigestCardViewModel()
{
    m_weekRead.disconnect(this);
    m_job.disconnect(this);
    MemoryRelease::releaseOnWorker(std::exchange(m_state, {}), m_weekRead.future(), m_job.future(), std::exchange(m_changes, {}),
                                   std::exchange(m_savedWhileReading, {}), std::exchange(m_meetingPart, {}),
                                   std::exchange(m_snapshot, {}));
    m_weekRead.setFuture(QFuture<WeekRead>());
    m_job.setFuture(QFuture<WeekResult>());
}

// --- Scope and records ---------------------------------------------------------------------

QString MacDeltaDigestCardViewModel::projectID() const
{
    return m_scope.projectId() ? uuidText(*m_scope.projectId()) : QString();
}

void MacDeltaDigestCardViewModel::setProjectID(const QString& projectID)
{
    const auto id = uuidFromText(projectID);
    const DeltaScope scope = id ? DeltaScope::project(*id) : DeltaScope::global();
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    queueJob();
}

void MacDeltaDigestCardViewModel::reloadRecords(const QString& typeName)
{
    if (readRecords(typeName) && m_snapshot)
        followRecords();
}

void MacDeltaDigestCardViewModel::reloadAnnouncedRecords()
{
    bool read = false;
    for (const QString& typeName : std::exchange(m_announcedTypes, {}))
        read = readRecords(typeName) || read;
    // The snapshot on the turn after: over thousands of commitments the read takes a good part
    // of what one delivery may.
    if (read && m_snapshot && !isReadingWeekCommitments())
        onNextTurn(this, [this] { followRecords(); });
}

bool MacDeltaDigestCardViewModel::readRecords(const QString& typeName)
{
    if (!m_context)
        return false;
    try {
        if (typeName == Commitment::schema().name) {
            readWeekCommitments();
        } else if (typeName == Project::schema().name) {
            m_projects = m_context->fetch<Project>();
        } else {
            return false;
        }
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
    }
    return true;
}

MacDeltaDigestCardViewModel::WeekWindow MacDeltaDigestCardViewModel::weekWindow() const
{
    return {reports::addCalendarDays(m_readWeekStart, -7), m_readWeekStart, reports::isoWeekEnd(m_readWeekStart), Dates::now()};
}

void MacDeltaDigestCardViewModel::readWeekMeetings()
{
    m_readWeekStart = reports::isoWeekStart(Dates::now());
    ++m_weekReadCount;
    if (!m_context) {
        takeWeekRead({});
        return;
    }
    const WeekWindow window = weekWindow();
    const qsizetype keyFields = ContinuityKey::storedFields().size();
    // The key of every stored meeting, the facts of those the week takes: the week's test reads
    // the update time, the field after the key's.
    std::function<StoredMeeting(const QVariantList&)> make = [window, keyFields](const QVariantList& values) {
        StoredMeeting stored{ContinuityKey::fromValues(values.mid(0, keyFields)), nullptr};
        if (window.takes(stored.key.startTime, stored.key.createdAt, values.value(keyFields).toDateTime()))
            stored.facts = std::make_shared<DeltaMeetingFacts>(DeltaMeetingFacts::fromValues(values));
        return stored;
    };
    const auto gather = [](QList<StoredMeeting> stored) {
        WeekRead read;
        read.keys.reserve(stored.size());
        for (StoredMeeting& meeting : stored) {
            read.keys.append(std::move(meeting.key));
            if (meeting.facts)
                read.week.append(std::move(*meeting.facts));
        }
        return read;
    };
    const RecordType& type = Meeting::schema();
    if (BackgroundRead::isWorthwhile(*m_context, type)) {
        // Read on a worker from the store file; a read still running is replaced (its result is
        // dropped), and the saves made meanwhile wait for the newest one.
        m_weekReadRunning = true;
        m_weekRead.setFuture(BackgroundRead::items<StoredMeeting>(*m_context, type, DeltaMeetingFacts::storedFields(), {}, make)
                                 .then(WorkerPool::shared(), [gather](QFuture<QList<StoredMeeting>> reading) {
                                     // Taken from the read: a copy of its result, the keys moved
                                     // out of it, was a copy of it whole.
                                     return gather(reading.takeResult());
                                 }));
        return;
    }
    QList<StoredMeeting> stored;
    try {
        for (const QVariantList& values : m_context->fetchValues(type, DeltaMeetingFacts::storedFields()))
            stored.append(make(values));
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
    }
    m_weekRead.setFuture(QFuture<WeekRead>());
    takeWeekRead(gather(std::move(stored)));
}

void MacDeltaDigestCardViewModel::weekMeetingsRead()
{
    // Taken in already by a snapshot built at once, or replaced by a later read.
    const QFuture<WeekRead> future = m_weekRead.future();
    if (!m_weekReadRunning || !future.isFinished() || future.resultCount() == 0)
        return;
    WeekRead read = m_weekRead.future().takeResult();
    m_weekRead.setFuture(QFuture<WeekRead>());
    takeWeekRead(std::move(read));
}

void MacDeltaDigestCardViewModel::takeWeekRead(WeekRead read)
{
    m_weekReadRunning = false;
    m_stateReady = true;
    WeekChange change;
    change.kind = WeekChange::Kind::read;
    change.read = std::make_shared<WeekRead>(std::move(read));
    m_changes.append(std::move(change));
    // What was saved while the worker read applies on top of what it read.
    m_changes.append(std::exchange(m_savedWhileReading, {}));
    m_previousIds.clear();
    queueJob();
}

void MacDeltaDigestCardViewModel::takeSaved(const SavedRecords& records)
{
    // A meeting read for an earlier week's window follows the next read instead.
    const WeekWindow window = weekWindow();
    QList<WeekChange>& changes = m_weekReadRunning ? m_savedWhileReading : m_changes;
    for (const auto& list : {records.inserted, records.changed}) {
        for (const auto& record : list) {
            const auto& meeting = static_cast<const Meeting&>(*record);
            WeekChange change;
            change.inWindow = window.takes(meeting.startTime(), meeting.createdAt(), meeting.updatedAt());
            if (change.inWindow || m_previousIds.contains(meeting.id())) {
                change.facts = DeltaMeetingFacts::of(meeting);
                change.key = change.facts->key;
            } else {
                change.key = ContinuityKey::of(meeting);
            }
            changes.append(std::move(change));
        }
    }
    for (const auto& record : records.deleted) {
        WeekChange change;
        change.kind = WeekChange::Kind::deleted;
        change.id = static_cast<const Meeting&>(*record).id();
        changes.append(std::move(change));
    }
}

MacDeltaDigestCardViewModel::JobInputs MacDeltaDigestCardViewModel::jobInputs() const
{
    // The inbox's identity is a setting: read here, once for every meeting of the job.
    return {Dates::now(), m_scope, ActionItemsInbox::storedActionItemsInboxMeetingID(),
            m_context && m_digests.modelContext() == m_context.data()};
}

void MacDeltaDigestCardViewModel::queueJob()
{
    m_computeWanted = true;
    if (m_jobQueued || m_jobRunning)
        return;
    m_jobQueued = true;
    onNextTurn(this, [this] { startJob(); });
}

void MacDeltaDigestCardViewModel::startJob()
{
    m_jobQueued = false;
    // The read's arrival, the job's end and the previous instances' read each ask again.
    if (!m_stateReady || m_jobRunning || isFindingPreviousMeetings() || !m_computeWanted)
        return;
    m_computeWanted = false;
    m_jobRunning = true;
    ++m_jobCount;
    m_job.setFuture(QtConcurrent::run(WorkerPool::shared(), [state = m_state, changes = std::exchange(m_changes, {}),
                                                             inputs = jobInputs()]() mutable {
        // The changes (facts of a whole import's meetings at times) are freed here, on the worker.
        return runJob(*state, std::move(changes), inputs);
    }));
}

MacDeltaDigestCardViewModel::WeekResult MacDeltaDigestCardViewModel::runJob(WeekState& state, QList<WeekChange> changes,
                                                                             const JobInputs& inputs)
{
    for (WeekChange& change : changes) {
        switch (change.kind) {
        case WeekChange::Kind::read:
            state.index.assign(change.read->keys);
            state.week.clear();
            state.previous.clear();
            state.week.reserve(change.read->week.size());
            for (DeltaMeetingFacts& facts : change.read->week)
                state.week.insert(facts.id(), std::move(facts));
            break;
        case WeekChange::Kind::saved: {
            state.index.insertOrReplace(change.key);
            const QUuid id = change.key.id;
            if (change.inWindow) {
                state.previous.remove(id);
                state.week.insert(id, std::move(*change.facts));
            } else {
                state.week.remove(id);
                if (change.facts)
                    state.previous.insert(id, std::move(*change.facts));
                else
                    state.previous.remove(id);
            }
            break;
        }
        case WeekChange::Kind::deleted:
            state.index.remove(change.id);
            state.week.remove(change.id);
            state.previous.remove(change.id);
            break;
        case WeekChange::Kind::previousRead:
            for (DeltaMeetingFacts& facts : change.previous) {
                if (!state.week.contains(facts.id()))
                    state.previous.insert(facts.id(), std::move(facts));
            }
            break;
        }
    }

    // The week's meetings newest first (newest start, those without one after those with one,
    // then newest creation), meetings of one start and creation by id.
    std::vector<std::pair<StartThenCreationKey, const DeltaMeetingFacts*>> order;
    order.reserve(size_t(state.week.size()));
    for (const DeltaMeetingFacts& facts : std::as_const(state.week))
        order.emplace_back(StartThenCreationKey::of(facts.key.startTime, facts.key.createdAt), &facts);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.first.precedes(b.first))
            return true;
        if (b.first.precedes(a.first))
            return false;
        return a.second->id() < b.second->id();
    });
    QList<const DeltaMeetingFacts*> meetings;
    meetings.reserve(qsizetype(order.size()));
    for (const auto& each : order)
        meetings.append(each.second);

    WeekResult result;
    result.part = emptyDeltaSnapshot(inputs.now, inputs.scope);
    QSet<QUuid> missing;
    DeltaPreviousLookup previousOf;
    if (inputs.findsPrevious) {
        previousOf = [&state, &result, &missing](const DeltaMeetingFacts& meeting) -> const DeltaMeetingFacts* {
            const std::optional<QUuid> id = state.index.previousOf(meeting.key);
            if (!id)
                return nullptr;
            if (const auto found = state.week.constFind(*id); found != state.week.constEnd())
                return &*found;
            result.previousIds.insert(*id);
            if (const auto found = state.previous.constFind(*id); found != state.previous.constEnd())
                return &*found;
            missing.insert(*id);
            return nullptr;
        };
    }
    addMeetingChanges(result.part, meetings, previousOf, inputs.inboxID, inputs.now);
    result.missing = QList<QUuid>(missing.begin(), missing.end());
    return result;
}

void MacDeltaDigestCardViewModel::jobFinished()
{
    // Taken in already by a snapshot built at once. The watcher also tells of the end of the
    // empty future it was given after the last result, on a turn that can come after the next job
    // began: taking that job's result then would run it here, or wait here for its worker.
    const QFuture<WeekResult> future = m_job.future();
    if (!m_jobRunning || !future.isFinished() || future.resultCount() == 0)
        return;
    m_jobRunning = false;
    WeekResult result = m_job.future().takeResult();
    m_job.setFuture(QFuture<WeekResult>());
    takeResult(std::move(result));
    // The changes saved while it ran go to the next job.
    if (m_computeWanted && !isFindingPreviousMeetings())
        queueJob();
}

void MacDeltaDigestCardViewModel::takeResult(WeekResult result)
{
    m_previousIds = result.previousIds;
    QVariantList toRead;
    for (const QUuid& id : std::as_const(result.missing)) {
        if (!m_previousAsked.contains(id)) {
            m_previousAsked.insert(id);
            toRead.append(id);
        }
    }
    if (!toRead.isEmpty() && m_context) {
        // The previous instances outside the two weeks (hundreds after a calendar import) are read
        // as records a part on each turn of the event loop, kept as facts; the snapshot follows.
        m_previousRequest = ++m_previousRequests;
        m_previousToRead = std::move(toRead);
        m_previousFetched.clear();
        readPreviousPart(m_previousRequest);
        return;
    }
    // One that could not be read shows without its series line; it is asked for again later.
    m_previousAsked.clear();
    m_meetingPart = std::move(result.part);
    followRecords();
}

void MacDeltaDigestCardViewModel::readPreviousPart(quint64 request)
{
    // Replaced by a snapshot built at once meanwhile.
    if (request != m_previousRequest || !m_context)
        return;
    if (!fetchParts(*m_context, m_previousToRead, m_previousFetched)) {
        onNextTurn(this, [this, request] { readPreviousPart(request); });
        return;
    }
    m_previousRequest = 0;
    WeekChange change;
    change.kind = WeekChange::Kind::previousRead;
    for (const auto& meeting : std::exchange(m_previousFetched, {}))
        change.previous.append(DeltaMeetingFacts::of(*meeting));
    m_changes.append(std::move(change));
    queueJob();
}

void MacDeltaDigestCardViewModel::readWeekCommitments()
{
    // Made this week, or resolved (or, unresolved, last changed) since it began.
    const QDateTime weekStart = reports::isoWeekStart(Dates::now());
    // A read still running is replaced: its commitments, when they come, are dropped.
    const quint64 read = ++m_commitmentReadRequest;
    m_commitmentIds.clear();
    m_commitmentsFetched.clear();
    if (BackgroundRead::isWorthwhile(*m_context, Commitment::schema())) {
        // After an import every commitment was last changed this week: which ones the week
        // takes is found by a worker from the store file, and they are read a part a turn.
        const QStringList fields{QStringLiteral("id"), QStringLiteral("utteredAt"), QStringLiteral("resolvedAt"),
                                 QStringLiteral("updatedAt")};
        const auto taken = [weekStart](const QVariantList& values) {
            for (int field = 1; field <= 3; ++field) {
                if (const auto time = optionalDateValue(values.value(field)); time && *time >= weekStart)
                    return true;
            }
            return false;
        };
        findOnWorker(this, *m_context, Commitment::schema(), fields, taken, [this, read](QVariantList ids) {
            if (read != m_commitmentReadRequest)
                return;
            m_commitmentIds = std::move(ids);
            fetchWeekCommitmentsPart(read);
        });
        return;
    }
    readWeekCommitmentsAtOnce(weekStart, read);
}

void MacDeltaDigestCardViewModel::readWeekCommitmentsAtOnce(const QDateTime& weekStart, quint64 read)
{
    QList<std::shared_ptr<Commitment>> commitments = fetchBetween<Commitment>(*m_context, QStringLiteral("utteredAt"), weekStart, {});
    addMissing(commitments, fetchBetween<Commitment>(*m_context, QStringLiteral("resolvedAt"), weekStart, {}));
    addMissing(commitments, fetchBetween<Commitment>(*m_context, QStringLiteral("updatedAt"), weekStart, {}));
    m_appliedCommitmentRead = read;
    takeWeekCommitments(std::move(commitments));
}

void MacDeltaDigestCardViewModel::fetchWeekCommitmentsPart(quint64 read)
{
    if (read != m_commitmentReadRequest || !m_context)
        return;
    if (!fetchParts(*m_context, m_commitmentIds, m_commitmentsFetched)) {
        onNextTurn(this, [this, read] { fetchWeekCommitmentsPart(read); });
        return;
    }
    m_appliedCommitmentRead = read;
    takeWeekCommitments(std::exchange(m_commitmentsFetched, {}));
    onNextTurn(this, [this] { followRecords(); });
}

void MacDeltaDigestCardViewModel::takeWeekCommitments(QList<std::shared_ptr<Commitment>> commitments)
{
    // Each promise's time is read once: read from its record at every comparison, the sort of a
    // week of tens of thousands (an import's) held the window for most of its turn.
    std::vector<std::pair<QDateTime, qsizetype>> keyed;
    keyed.reserve(size_t(commitments.size()));
    for (qsizetype i = 0; i < commitments.size(); ++i)
        keyed.emplace_back(commitments[i]->utteredAt(), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<std::shared_ptr<Commitment>> sorted;
    sorted.reserve(commitments.size());
    for (const auto& [utteredAt, at] : keyed)
        sorted.append(std::move(commitments[at]));
    m_commitments = std::move(sorted);
}


void MacDeltaDigestCardViewModel::followRecords()
{
    if (!m_meetingPart)
        return;
    // A new week reads the facts again; the snapshot follows its job.
    if (m_context && reports::isoWeekStart(Dates::now()) != m_readWeekStart) {
        try {
            readWeekMeetings();
            readWeekCommitments();
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
        return;
    }
    // The commitments' arrival, and the job of changed meetings or a new scope, follow again:
    // only the newest result is shown.
    if (isReadingWeekCommitments() || isBuildingSnapshot() || m_computeWanted || isFindingPreviousMeetings()
        || m_meetingPart->scope != m_scope)
        return;
    DeltaSnapshot snapshot = *m_meetingPart;
    addCommitmentAndProjectChanges(snapshot, m_commitments, scopedProject(), projectList());
    if (m_snapshot && *m_snapshot == snapshot)
        return;
    showSnapshot(std::move(snapshot));
}

void MacDeltaDigestCardViewModel::rebuildSnapshot()
{
    if (m_context && m_stateReady && reports::isoWeekStart(Dates::now()) != m_readWeekStart)
        readWeekMeetings();
    // The facts being read on a worker and the job running are waited for; the jobs run here
    // then, the facts being no worker's.
    if (m_weekReadRunning) {
        m_weekRead.waitForFinished();
        weekMeetingsRead();
    }
    if (m_jobRunning) {
        m_job.waitForFinished();
        m_jobRunning = false;
        m_job.setFuture(QFuture<WeekResult>());
    }
    if (isReadingWeekCommitments() && m_context) {
        try {
            readWeekCommitmentsAtOnce(reports::isoWeekStart(Dates::now()), ++m_commitmentReadRequest);
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
    }
    // The previous instances being read are read again at once, with any the changes ask for.
    m_previousRequest = 0;
    m_previousAsked.clear();
    m_computeWanted = false;
    WeekResult result = runJob(*m_state, std::exchange(m_changes, {}), jobInputs());
    if (!result.missing.isEmpty() && m_context) {
        WeekChange change;
        change.kind = WeekChange::Kind::previousRead;
        try {
            FetchDescriptor descriptor;
            QVariantList ids;
            for (const QUuid& id : std::as_const(result.missing))
                ids.append(id);
            descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
            for (const auto& meeting : m_context->fetch<Meeting>(descriptor))
                change.previous.append(DeltaMeetingFacts::of(*meeting));
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
        result = runJob(*m_state, {std::move(change)}, jobInputs());
    }
    m_previousIds = result.previousIds;
    m_meetingPart = std::move(result.part);
    DeltaSnapshot snapshot = *m_meetingPart;
    addCommitmentAndProjectChanges(snapshot, m_commitments, scopedProject(), projectList());
    showSnapshot(std::move(snapshot));
}

void MacDeltaDigestCardViewModel::showSnapshot(DeltaSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    // The stored narrative of this scope and week, while the facts it was written from hold.
    m_digest = m_digests.currentDigest(*m_snapshot);
    emit snapshotChanged();
    emit digestChanged();
    emit streamingChanged();
}

std::shared_ptr<Project> MacDeltaDigestCardViewModel::scopedProject() const
{
    const auto& id = m_scope.projectId();
    if (!id)
        return nullptr;
    for (const auto& project : m_projects) {
        if (project->id() == *id)
            return project;
    }
    return nullptr;
}

QList<std::shared_ptr<Project>> MacDeltaDigestCardViewModel::projectList() const
{
    return m_scope.isGlobal() ? m_projects : QList<std::shared_ptr<Project>>();
}


// --- Header, tiles, feed -------------------------------------------------------------------

QString MacDeltaDigestCardViewModel::headerSubtitle() const
{
    return DeltaDigestCardText::headerSubtitle(m_snapshot ? &*m_snapshot : nullptr);
}

QVariantList MacDeltaDigestCardViewModel::statTiles() const
{
    QVariantList tiles;
    if (!m_snapshot)
        return tiles;
    for (const auto& tile : DeltaDigestCardText::statTiles(*m_snapshot))
        tiles.append(QVariantMap{{QStringLiteral("value"), tile.value},
                                 {QStringLiteral("label"), tile.label},
                                 {QStringLiteral("color"), u'#' + tile.color},
                                 {QStringLiteral("icon"), tile.icon}});
    return tiles;
}

QVariantList MacDeltaDigestCardViewModel::feedItems() const
{
    QVariantList items;
    if (!m_snapshot)
        return items;
    for (const auto& item : DeltaDigestCardText::feedItems(*m_snapshot).mid(0, shownFeedItems))
        items.append(QVariantMap{{QStringLiteral("icon"), item.icon},
                                 {QStringLiteral("tint"), u'#' + item.tint},
                                 {QStringLiteral("text"), item.text}});
    return items;
}

// --- Generation ----------------------------------------------------------------------------

bool MacDeltaDigestCardViewModel::isBusy() const
{
    return m_digests.isGenerating(scopeKey());
}

QString MacDeltaDigestCardViewModel::generateHelpText() const
{
    return hasChanges() ? QStringLiteral("Generate the AI delta narrative") : QStringLiteral("Nothing changed this week");
}

QString MacDeltaDigestCardViewModel::generateLabel() const
{
    return m_digest ? QStringLiteral("Refresh") : QStringLiteral("Generate");
}

QString MacDeltaDigestCardViewModel::generateSymbol() const
{
    return m_digest ? QStringLiteral("arrow.clockwise") : QStringLiteral("sparkles");
}

void MacDeltaDigestCardViewModel::generate()
{
    if (!canGenerate())
        return;
    setErrorMessage(QString());
    const QString selectedModelID = m_defaults.optionalString(QStringLiteral("selectedModelID")).value_or(QString());
    writeNarrative(QPointer<MacDeltaDigestCardViewModel>(this), &m_digests, &m_model, selectedModelID, *m_snapshot, scopedProject());
}

void MacDeltaDigestCardViewModel::finishGeneration(const std::optional<DeltaDigest>& digest, const QString& error)
{
    if (!error.isEmpty()) {
        setErrorMessage(error);
        return;
    }
    if (digest) {
        m_digest = digest;
        emit digestChanged();
        emit streamingChanged();
    }
}

void MacDeltaDigestCardViewModel::setErrorMessage(const QString& text)
{
    if (text == m_errorMessage)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

// --- The narrative -------------------------------------------------------------------------

QString MacDeltaDigestCardViewModel::narrativeState() const
{
    // The card shows an error in a row of its own under the panel: a failure leaves the invitation.
    switch (narrativePanel(m_digest.has_value(), isBusy(), m_digests.streamingMarkdown(), m_digests.streamingThinking(),
                           false)) {
    case NarrativePanel::finished: return QStringLiteral("finished");
    case NarrativePanel::streaming: return QStringLiteral("streaming");
    case NarrativePanel::reading: return QStringLiteral("reading");
    case NarrativePanel::error:
    case NarrativePanel::introduction: break;
    }
    return QStringLiteral("invitation");
}

QString MacDeltaDigestCardViewModel::narrativeMarkdown() const
{
    return m_digest ? m_digest->markdown : QString();
}

QString MacDeltaDigestCardViewModel::generatedText() const
{
    return m_digest ? DeltaDigestCardText::generatedText(m_digest->generatedAt, Dates::now()) : QString();
}

QString MacDeltaDigestCardViewModel::streamingMarkdown() const
{
    return isBusy() ? m_digests.streamingMarkdown() : QString();
}

QString MacDeltaDigestCardViewModel::streamingThinking() const
{
    return isBusy() ? m_digests.streamingThinking() : QString();
}

bool MacDeltaDigestCardViewModel::streamingIsThinking() const
{
    return isBusy() && m_digests.streamingIsThinking();
}

QString MacDeltaDigestCardViewModel::streamingStatusText() const
{
    return streamingIsThinking() ? QStringLiteral("Reasoning over the change set…") : QStringLiteral("Writing the delta…");
}

void MacDeltaDigestCardViewModel::setThinkingExpanded(bool expanded)
{
    if (expanded == m_thinkingExpanded)
        return;
    m_thinkingExpanded = expanded;
    emit thinkingExpandedChanged();
}

}  // namespace tanvo
