#include "views/compose/MacDeltaDigestCardViewModel.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/reports/DeltaSnapshotBuilder.h"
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
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// The card shows a model's reasoning in the disclosure of the model runtime's views.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

// A snapshot being made: everything but its series section, and the week's meetings whose
// series lines are still to be compared with their previous instances.
// The meetings a week's snapshot reads: dated this week or the one before (by their start, else
// their creation), or edited this week and still ahead.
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

struct MacDeltaDigestCardViewModel::SnapshotBuild {
    quint64 generation = 0;
    DeltaSnapshotDraft draft;
    qsizetype next = 0;
    QHash<QUuid, std::shared_ptr<Meeting>> previousOf;
};

namespace {

constexpr int shownFeedItems = 6;
// Week meetings read as records in one part: enough that a part's query outweighs its cost, few
// enough that a part of meetings with long transcripts stays well within a turn.
constexpr qsizetype weekFetchBatch = 100;
// The main thread's share of one turn while a snapshot is made.
constexpr qint64 snapshotSliceMs = 8;

QString failureMessage(const QString& description)
{
    return QStringLiteral("Couldn't generate delta: ") + description;
}

DomainError noModelError()
{
    return DomainError(QStringLiteral("MacDeltaDigestCard"), 1, QStringLiteral("No downloaded model available."));
}

struct NarrativeInputs {
    DeltaScope scope = DeltaScope::global();
    QList<std::shared_ptr<Meeting>> meetings;
    QList<std::shared_ptr<Commitment>> commitments;
    std::shared_ptr<Project> project;
    QList<std::shared_ptr<Project>> projects;
    // Where the week's meetings find their previous ones; the service reads its own store
    // without them.
    std::optional<QList<std::shared_ptr<Meeting>>> storedNewestFirst;
};

QCoro::Task<void> keepingDigest(QCoro::Task<DeltaDigest> task, std::shared_ptr<std::optional<DeltaDigest>> out)
{
    *out = co_await std::move(task);
}

QCoro::Task<void> writeNarrative(QPointer<MacDeltaDigestCardViewModel> card, MacDeltaDigestService* digests,
                                 MLXService* model, QString selectedModelID, NarrativeInputs inputs)
{
    const std::optional<DomainError> notReady = co_await failureOf(ensureModelReady(*model, std::move(selectedModelID), noModelError()));
    if (notReady) {
        if (card)
            card->finishGeneration(std::nullopt, failureMessage(notReady->description()));
        co_return;
    }
    const DeltaSnapshot snapshot = digests->buildSnapshot(Dates::now(), inputs.scope, inputs.meetings, inputs.commitments,
                                                          inputs.project, inputs.projects,
                                                          inputs.storedNewestFirst ? &*inputs.storedNewestFirst : nullptr);
    auto digest = std::make_shared<std::optional<DeltaDigest>>();
    const std::optional<DomainError> failure = co_await failureOf(
        keepingDigest(digests->generate(snapshot, inputs.project, DeltaDigestCardText::systemPrompt()), digest));
    if (card)
        card->finishGeneration(*digest, failure ? failureMessage(failure->description()) : QString());
}

QString secondsText(const QDateTime& time)
{
    return QString::number(double(time.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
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
        const QVariantList part = ids.mid(0, weekFetchBatch);
        ids.remove(0, part.size());
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, part});
        try {
            fetched.append(context.fetch<T>(descriptor));
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
        if (!ids.isEmpty() && slice.elapsed() >= snapshotSliceMs)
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

}  // namespace

MacDeltaDigestCardViewModel::MacDeltaDigestCardViewModel(QObject* parent)
    : MacDeltaDigestCardViewModel(DataController::shared().mainContext(), MacDeltaDigestService::shared(), MLXService::shared(),
                                  UserDefaults::standard(), parent)
{
}

MacDeltaDigestCardViewModel::MacDeltaDigestCardViewModel(DataContext& context, MacDeltaDigestService& digests,
                                                         MLXService& model, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_context(&context), m_digests(digests), m_model(model), m_defaults(defaults)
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
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName != Meeting::schema().name)
            return;
        if (m_storedMeetingsReady)
            applySaved(records);
        else
            m_savedWhileReading.append(records);
    });
    // The card reads and rebuilds on a later turn of the event loop, once for a burst of
    // announcements: a save (a calendar import's above all) has every view that follows it
    // re-run, and one delivery holding them all held the window.
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (m_announcedTypes.contains(typeName))
            return;
        m_announcedTypes.append(typeName);
        if (m_announcedTypes.size() == 1)
            onNextTurn(this, [this] { reloadAnnouncedRecords(); });
    });
    // The workers' results are taken in on turns of their own too.
    connect(&m_storedMeetingsRead, &QFutureWatcher<QList<ContinuityKey>>::finished, this,
            [this] { onNextTurn(this, [this] { storedMeetingsRead(); }); });
    connect(&m_matching, &QFutureWatcher<PreviousMatch>::finished, this,
            [this] { onNextTurn(this, [this] { previousMeetingsFound(); }); });
    connect(this, &MacDeltaDigestCardViewModel::digestChanged, this, &MacDeltaDigestCardViewModel::generatedTextChanged);
    m_clock.setInterval(30 * 1000);
    connect(&m_clock, &QTimer::timeout, this, &MacDeltaDigestCardViewModel::generatedTextChanged);
    m_clock.start();
    readStoredMeetings();
    reloadRecords(Meeting::schema().name);
    reloadRecords(Commitment::schema().name);
    reloadRecords(Project::schema().name);
    // The first frame shows the header with its progress indicator; the snapshot follows.
    QTimer::singleShot(0, this, &MacDeltaDigestCardViewModel::followRecords);
}

// The index of every stored meeting (keys, titles and participants of thousands of meetings)
// is freed on a worker: freeing it here held the switch away from Today for tens of milliseconds.
// So are the week's records: over a store whose items were all made this week, its commitments
// alone took some 25 ms to free, in the turn that opens the next section.
MacDeltaDigestCardViewModel::~MacDeltaDigestCardViewModel()
{
    // The read's result (a key of every stored meeting) is freed with the index, on the worker.
    m_storedMeetingsRead.disconnect(this);
    // A search still running holds an index of its own and ends on its own; its result is
    // dropped.
    m_matching.disconnect(this);
    // The week's meetings and commitments are records of the main thread's data context, which
    // reads, edits and saves them there: they are let go of here, with the card, and only the
    // card's own index and the futures go to the worker.
    MemoryRelease::releaseOnWorker(std::exchange(m_storedMeetings, {}), m_storedMeetingsRead.future(), m_matching.future());
    m_storedMeetingsRead.setFuture(QFuture<QList<ContinuityKey>>());
    m_matching.setFuture(QFuture<PreviousMatch>());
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
    if (m_snapshot)
        followRecords();
}

void MacDeltaDigestCardViewModel::sortMeetings(QList<std::shared_ptr<Meeting>>& meetings)
{
    sortByStartThenCreationNewestFirst(meetings);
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
    // The snapshot on the turn after: over thousands of meetings the reads and the rebuild each
    // take a good part of what one delivery may.
    if (read && m_snapshot && !isFindingPreviousMeetings() && !isReadingWeekRecords())
        onNextTurn(this, [this] { followRecords(); });
}

bool MacDeltaDigestCardViewModel::readRecords(const QString& typeName)
{
    if (!m_context)
        return false;
    try {
        if (typeName == Meeting::schema().name) {
            readWeekMeetings();
        } else if (typeName == Commitment::schema().name) {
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

void MacDeltaDigestCardViewModel::readWeekMeetings()
{
    // The snapshot counts the meetings dated this week or the one before and looks for
    // rescheduled ones among those edited this week that still lie ahead: conditions the store
    // evaluates, joined here, so that older meetings are never read. An edited meeting whose date
    // has passed never shows as rescheduled (time only moves on, and an edit is read again), and
    // a first start's contacts rebuild edits nearly every meeting of the store.
    m_readWeekStart = reports::isoWeekStart(Dates::now());
    const WeekWindow window = weekWindow();
    // A read still running is replaced: its meetings, when they come, are dropped.
    const quint64 read = ++m_weekReadRequest;
    ++m_weekReadCount;
    m_weekIds.clear();
    m_weekFetched.clear();
    if (BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
        // Over a store saved all at once (an import, a restored backup) thousands of meetings lie
        // ahead and were edited this week: which ones the week takes is found by a worker from
        // the store file, and the records are read a part on each turn of the event loop.
        const QStringList fields{QStringLiteral("id"), QStringLiteral("startTime"), QStringLiteral("createdAt"),
                                 QStringLiteral("updatedAt")};
        const auto taken = [window](const QVariantList& values) {
            return window.takes(optionalDateValue(values.value(1)), values.value(2).toDateTime(), values.value(3).toDateTime());
        };
        findOnWorker(this, *m_context, Meeting::schema(), fields, taken, [this, read](QVariantList ids) {
            if (read != m_weekReadRequest)
                return;
            m_weekIds = std::move(ids);
            fetchWeekMeetingsPart(read);
        });
        return;
    }
    readWeekMeetingsAtOnce(window, read);
}

MacDeltaDigestCardViewModel::WeekWindow MacDeltaDigestCardViewModel::weekWindow() const
{
    return {reports::addCalendarDays(m_readWeekStart, -7), m_readWeekStart, reports::isoWeekEnd(m_readWeekStart), Dates::now()};
}

void MacDeltaDigestCardViewModel::readWeekMeetingsAtOnce(const WeekWindow& window, quint64 read)
{
    const QDateTime& now = window.now;
    const QString startTime = QStringLiteral("startTime");
    const QString createdAt = QStringLiteral("createdAt");
    const QString updatedAt = QStringLiteral("updatedAt");
    const FieldCondition withoutStart{startTime, FieldCondition::Op::IsAbsent, {}};
    QList<std::shared_ptr<Meeting>> meetings = fetchBetween<Meeting>(*m_context, startTime, window.priorStart, window.weekEnd);
    addMissing(meetings, fetchBetween<Meeting>(*m_context, createdAt, window.priorStart, window.weekEnd, {withoutStart}));
    addMissing(meetings, fetchBetween<Meeting>(*m_context, updatedAt, window.weekStart, window.weekEnd,
                                               {FieldCondition{startTime, FieldCondition::Op::Greater, now}}));
    addMissing(meetings, fetchBetween<Meeting>(*m_context, updatedAt, window.weekStart, window.weekEnd,
                                               {withoutStart, FieldCondition{createdAt, FieldCondition::Op::Greater, now}}));
    m_appliedWeekRead = read;
    takeWeekMeetings(std::move(meetings));
}

void MacDeltaDigestCardViewModel::fetchWeekMeetingsPart(quint64 read)
{
    if (read != m_weekReadRequest || !m_context)
        return;
    if (!fetchParts(*m_context, m_weekIds, m_weekFetched)) {
        onNextTurn(this, [this, read] { fetchWeekMeetingsPart(read); });
        return;
    }
    m_appliedWeekRead = read;
    try {
        takeWeekMeetings(std::exchange(m_weekFetched, {}));
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
    }
    // The snapshot follows the week read on a worker, on the turn after.
    if (!isFindingPreviousMeetings())
        onNextTurn(this, [this] { followRecords(); });
}

void MacDeltaDigestCardViewModel::takeWeekMeetings(QList<std::shared_ptr<Meeting>> meetings)
{
    sortMeetings(meetings);
    m_meetings = std::move(meetings);
    findPreviousMeetings();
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
    if (!isFindingPreviousMeetings())
        onNextTurn(this, [this] { followRecords(); });
}

void MacDeltaDigestCardViewModel::takeWeekCommitments(QList<std::shared_ptr<Commitment>> commitments)
{
    std::stable_sort(commitments.begin(), commitments.end(),
                     [](const auto& a, const auto& b) { return a->utteredAt() > b->utteredAt(); });
    m_commitments = std::move(commitments);
}

void MacDeltaDigestCardViewModel::findPreviousMeetings()
{
    // A request still running is replaced: its result, when it comes, is dropped.
    const quint64 request = ++m_matchRequest;
    if (!m_storedMeetingsReady || !m_context) {
        applyMatch(PreviousMatch{request, {}});
        return;
    }
    const QDateTime weekEnd = reports::isoWeekEnd(m_readWeekStart);
    QList<ContinuityKey> references;
    for (const auto& meeting : m_meetings) {
        if (reports::isInWindow(reports::meetingDate(*meeting), m_readWeekStart, weekEnd))
            references.append(ContinuityKey::of(*meeting));
    }
    if (references.isEmpty()) {
        applyMatch(PreviousMatch{request, {}});
        return;
    }
    // The worker searches a copy of its own (a lookup arranges the index it runs on); the
    // main thread never changes the index a worker copies (see applySaved).
    std::shared_ptr<const PreviousMeetingIndex> index = m_storedMeetings;
    m_matching.setFuture(QtConcurrent::run(WorkerPool::shared(), [request, index = std::move(index), references = std::move(references)]() mutable {
        PreviousMeetingIndex searched = *index;
        // Let go of the shared index as soon as it is copied: while it is held, each save the
        // main thread takes in copies the whole index first (50,000 keys after a large import).
        index.reset();
        PreviousMatch match{request, {}};
        for (const ContinuityKey& reference : references) {
            if (const auto previous = searched.previousOf(reference))
                match.previousIdOf.insert(reference.id, *previous);
        }
        // The copy (keys and titles of every stored meeting) is freed here, on the worker.
        return match;
    }));
}

void MacDeltaDigestCardViewModel::previousMeetingsFound()
{
    if (!m_matching.future().isValid() || m_matching.future().isCanceled() || m_matching.future().resultCount() == 0)
        return;
    PreviousMatch match = m_matching.result();
    // A replaced request, or the latest one already taken in (by a snapshot built at once).
    if (match.request != m_matchRequest || match.request == m_appliedMatch)
        return;
    // The previous meetings (hundreds after a calendar import) are read as records a part on
    // each turn of the event loop; the snapshot follows once they are in.
    m_previousIds = previousIdsOf(match);
    m_previousFetched.clear();
    m_pendingMatch = std::move(match);
    fetchPreviousMeetingsPart(m_pendingMatch.request);
}

void MacDeltaDigestCardViewModel::fetchPreviousMeetingsPart(quint64 request)
{
    // Replaced by a later request, or taken in at once by a snapshot built meanwhile.
    if (request != m_matchRequest || request == m_appliedMatch || !m_context)
        return;
    if (!fetchParts(*m_context, m_previousIds, m_previousFetched)) {
        onNextTurn(this, [this, request] { fetchPreviousMeetingsPart(request); });
        return;
    }
    m_appliedMatch = request;
    m_previousIdOf = std::exchange(m_pendingMatch.previousIdOf, {});
    m_previousMeetings = std::exchange(m_previousFetched, {});
    sortMeetings(m_previousMeetings);
    // The snapshot on the turn after: building it takes a good part of what one delivery may.
    onNextTurn(this, [this] { followRecords(); });
}

QVariantList MacDeltaDigestCardViewModel::previousIdsOf(const PreviousMatch& match)
{
    QVariantList ids;
    QSet<QUuid> asked;
    for (const QUuid& id : std::as_const(match.previousIdOf)) {
        if (!asked.contains(id)) {
            asked.insert(id);
            ids.append(id);
        }
    }
    return ids;
}

bool MacDeltaDigestCardViewModel::applyMatch(const PreviousMatch& match)
{
    // A replaced request, or the latest one already taken in (by a snapshot built at once).
    if (match.request != m_matchRequest || match.request == m_appliedMatch)
        return false;
    m_appliedMatch = match.request;
    m_previousIdOf = match.previousIdOf;
    m_previousMeetings.clear();
    m_previousIds.clear();
    m_previousFetched.clear();
    if (m_previousIdOf.isEmpty() || !m_context)
        return true;
    FetchDescriptor descriptor;
    descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, previousIdsOf(match)});
    m_previousMeetings = m_context->fetch<Meeting>(descriptor);
    sortMeetings(m_previousMeetings);
    return true;
}

void MacDeltaDigestCardViewModel::readStoredMeetings()
{
    if (!m_context) {
        m_storedMeetingsReady = true;
        return;
    }
    const RecordType& type = Meeting::schema();
    if (BackgroundRead::isWorthwhile(*m_context, type)) {
        // Read on a worker; the snapshot follows once the index is in.
        m_storedMeetingsRead.setFuture(BackgroundRead::items<ContinuityKey>(*m_context, type, ContinuityKey::storedFields(), {},
                                                                             &ContinuityKey::fromValues));
        return;
    }
    QList<ContinuityKey> keys;
    try {
        for (const QVariantList& values : m_context->fetchValues(type, ContinuityKey::storedFields()))
            keys.append(ContinuityKey::fromValues(values));
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
    }
    m_storedMeetings->assign(keys);
    m_storedMeetingsReady = true;
}

void MacDeltaDigestCardViewModel::installStoredMeetings()
{
    m_storedMeetings->assign(m_storedMeetingsRead.result());
    m_storedMeetingsReady = true;
    // What was saved while the worker read applies on top of what it read.
    if (!m_savedWhileReading.isEmpty())
        applySaved(SavedRecords::combined(std::exchange(m_savedWhileReading, {})));
    try {
        findPreviousMeetings();
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
    }
}

void MacDeltaDigestCardViewModel::storedMeetingsRead()
{
    // A snapshot asked for meanwhile waited for the read and installed it.
    if (m_storedMeetingsReady)
        return;
    installStoredMeetings();
    // The snapshot follows the previous instances, found on a worker.
    if (!isFindingPreviousMeetings())
        onNextTurn(this, [this] { followRecords(); });
}

void MacDeltaDigestCardViewModel::applySaved(const SavedRecords& records)
{
    // A worker may be copying the index: the save goes to a copy of it.
    if (m_storedMeetings.use_count() > 1)
        m_storedMeetings = std::make_shared<PreviousMeetingIndex>(*m_storedMeetings);
    for (const auto& list : {records.inserted, records.changed}) {
        for (const auto& record : list)
            m_storedMeetings->insertOrReplace(ContinuityKey::of(static_cast<const Meeting&>(*record)));
    }
    for (const auto& record : records.deleted)
        m_storedMeetings->remove(static_cast<const Meeting&>(*record).id());
}

QList<std::shared_ptr<Meeting>> MacDeltaDigestCardViewModel::snapshotMeetings() const
{
    QList<std::shared_ptr<Meeting>> meetings = m_meetings;
    addMissing(meetings, m_previousMeetings);
    sortMeetings(meetings);
    return meetings;
}

void MacDeltaDigestCardViewModel::followRecords()
{
    // The snapshot waits for the index its series section is found in, and for the previous
    // instances found in it (their arrival follows again).
    if (!m_storedMeetingsReady || isFindingPreviousMeetings() || isReadingWeekRecords())
        return;
    if (m_context && reports::isoWeekStart(Dates::now()) != m_readWeekStart) {
        try {
            readWeekMeetings();
            readWeekCommitments();
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
        if (isFindingPreviousMeetings() || isReadingWeekRecords())
            return;
    }
    QByteArray key = refreshFingerprint();
    if ((m_snapshot || isBuildingSnapshot()) && key == m_lastKey)
        return;
    m_lastKey = std::move(key);
    // Begun on the turn after: reading the key took a good part of this one.
    const quint64 build = ++m_buildGeneration;
    m_build.reset();
    m_buildQueued = true;
    onNextTurn(this, [this, build] {
        if (build != m_buildGeneration)
            return;
        m_buildQueued = false;
        startSnapshotBuild();
    });
}

void MacDeltaDigestCardViewModel::startSnapshotBuild()
{
    // The series lines compare each week meeting with the previous instance the index gave; a
    // service over another store looks them up itself, in one go.
    const bool sameStore = m_context && m_digests.modelContext() == m_context.data();
    if (!sameStore) {
        rebuildSnapshot();
        return;
    }
    // Records read meanwhile look for their previous instances: their arrival follows the
    // records again, and this key is made again then.
    if (isFindingPreviousMeetings()) {
        m_lastKey.clear();
        return;
    }
    auto build = std::make_unique<SnapshotBuild>();
    build->generation = m_buildGeneration;
    const DeltaSnapshotInputs inputs{m_meetings, m_commitments, scopedProject(), projectList(), {}, {}};
    build->draft = draftDeltaSnapshot(Dates::now(), m_scope, inputs, Dates::now());
    build->previousOf = previousInstances();
    m_build = std::move(build);
    onNextTurn(this, [this, generation = m_buildGeneration] { continueSnapshotBuild(generation); });
}

void MacDeltaDigestCardViewModel::continueSnapshotBuild(quint64 generation)
{
    // Replaced by a later build, or by a snapshot built at once.
    if (!m_build || m_build->generation != generation)
        return;
    QElapsedTimer slice;
    slice.start();
    SnapshotBuild& build = *m_build;
    const QList<std::shared_ptr<Meeting>>& week = build.draft.thisWeek;
    while (build.next < week.size()) {
        const Meeting& meeting = *week[build.next++];
        if (const std::shared_ptr<Meeting> previous = build.previousOf.value(meeting.id())) {
            if (auto delta = seriesDelta(meeting, *previous))
                build.draft.snapshot.seriesDeltas.append(std::move(*delta));
        }
        if (build.next < week.size() && slice.elapsed() >= snapshotSliceMs) {
            onNextTurn(this, [this, generation] { continueSnapshotBuild(generation); });
            return;
        }
    }
    DeltaSnapshot snapshot = std::move(build.draft.snapshot);
    m_build.reset();
    showSnapshot(std::move(snapshot));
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

template <typename Sink>
void MacDeltaDigestCardViewModel::walkRefreshKey(Sink& sink) const
{
    const auto& projectId = m_scope.projectId();
    // The inbox's identity is a setting: read once, not once for each of thousands of meetings.
    const std::optional<QUuid> inboxID = projectId ? std::nullopt : ActionItemsInbox::storedActionItemsInboxMeetingID();
    sink.section(scopeKey());
    for (const auto& meeting : m_meetings) {
        const bool inScope = projectId ? meeting->projectId() == *projectId : !ActionItemsInbox::isActionItemsInboxMeeting(*meeting, inboxID);
        if (inScope)
            sink.entry(meeting->id(), {}, meeting->updatedAt(), u'|');
    }
    // A previous meeting's items and people feed the series lines, whatever its scope.
    for (const auto& meeting : m_previousMeetings)
        sink.entry(meeting->id(), {}, meeting->updatedAt(), u'|');
    sink.section({});
    for (const auto& commitment : m_commitments) {
        if (!projectId || commitment->projectId() == *projectId)
            sink.entry(commitment->id(), commitment->statusRaw(), commitment->updatedAt(), u'|');
    }
    sink.section({});
    const auto project = [&sink](const Project& project) {
        sink.entry(project.id(), QString::number(project.risks().size()), project.updatedAt(), u';');
    };
    if (projectId) {
        if (const auto scoped = scopedProject())
            project(*scoped);
    } else {
        for (const auto& each : m_projects)
            project(*each);
    }
}

QString MacDeltaDigestCardViewModel::refreshKey() const
{
    // Sections joined by "::", entries "ID[:extra]:seconds" within them.
    struct Text {
        QString key;
        bool first = true;
        void section(const QString& scope)
        {
            key += scope + QStringLiteral("::");
            first = true;
        }
        void entry(const QUuid& id, const QString& extra, const QDateTime& updated, QChar separator)
        {
            if (!std::exchange(first, false))
                key += separator;
            key += uuidText(id) + u':';
            if (!extra.isNull())
                key += extra + u':';
            key += secondsText(updated);
        }
    } text;
    walkRefreshKey(text);
    return text.key;
}

QByteArray MacDeltaDigestCardViewModel::refreshFingerprint() const
{
    // What the key holds, as bytes: making the text of 50,000 meetings' identities and times
    // held the window for some 45 ms at each change of the records.
    struct Bytes {
        QByteArray key;
        void section(const QString& scope)
        {
            key.append('\0');
            key.append(reinterpret_cast<const char*>(scope.utf16()), scope.size() * 2);
            key.append('\0');
        }
        void entry(const QUuid& id, const QString& extra, const QDateTime& updated, QChar)
        {
            key.append(id.toRfc4122());
            const qint64 ms = updated.toMSecsSinceEpoch();
            key.append(reinterpret_cast<const char*>(&ms), sizeof ms);
            const qint32 length = qint32(extra.size());
            key.append(reinterpret_cast<const char*>(&length), sizeof length);
            key.append(reinterpret_cast<const char*>(extra.utf16()), extra.size() * 2);
        }
    } bytes;
    bytes.key.reserve((m_meetings.size() + m_previousMeetings.size() + m_commitments.size()) * 28 + 64);
    walkRefreshKey(bytes);
    return bytes.key;
}

void MacDeltaDigestCardViewModel::rebuildSnapshot()
{
    // A snapshot being made over turns is replaced by this one.
    ++m_buildGeneration;
    m_build.reset();
    m_buildQueued = false;
    // Built now: the week's meetings being read on a worker are read at once instead.
    if (isReadingWeekMeetings() && m_context) {
        try {
            ++m_weekReadCount;
            readWeekMeetingsAtOnce(weekWindow(), ++m_weekReadRequest);
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
    }
    if (isReadingWeekCommitments() && m_context) {
        try {
            readWeekCommitmentsAtOnce(reports::isoWeekStart(Dates::now()), ++m_commitmentReadRequest);
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
    }
    if (!m_storedMeetingsReady) {
        m_storedMeetingsRead.waitForFinished();
        installStoredMeetings();
    }
    // Built now: the previous instances being found are waited for.
    if (isFindingPreviousMeetings()) {
        m_matching.waitForFinished();
        try {
            if (m_matching.future().resultCount() > 0)
                applyMatch(m_matching.result());
        } catch (const StoreError& error) {
            Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
        }
    }
    // Each week meeting's previous instance is the one the index of every stored meeting gave,
    // when the service would read the card's store: the service looks none up again.
    const bool sameStore = m_context && m_digests.modelContext() == m_context.data();
    const QHash<QUuid, std::shared_ptr<Meeting>> previous = previousInstances();
    const auto previousOf = [&previous](const Meeting& meeting) { return previous.value(meeting.id()); };
    showSnapshot(m_digests.buildSnapshot(Dates::now(), m_scope, m_meetings, m_commitments, scopedProject(), projectList(), nullptr,
                                         sameStore ? std::function<std::shared_ptr<Meeting>(const Meeting&)>(previousOf) : nullptr));
}

QHash<QUuid, std::shared_ptr<Meeting>> MacDeltaDigestCardViewModel::previousInstances() const
{
    QHash<QUuid, std::shared_ptr<Meeting>> byId;
    for (const auto& meeting : m_previousMeetings)
        byId.insert(meeting->id(), meeting);
    QHash<QUuid, std::shared_ptr<Meeting>> previous;
    for (auto it = m_previousIdOf.constBegin(); it != m_previousIdOf.constEnd(); ++it) {
        if (std::shared_ptr<Meeting> meeting = byId.value(it.value()))
            previous.insert(it.key(), std::move(meeting));
    }
    return previous;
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
    NarrativeInputs inputs{m_scope, m_meetings, m_commitments, scopedProject(), projectList(), std::nullopt};
    if (m_context && m_digests.modelContext() == m_context.data())
        inputs.storedNewestFirst = snapshotMeetings();
    const QString selectedModelID = m_defaults.optionalString(QStringLiteral("selectedModelID")).value_or(QString());
    writeNarrative(QPointer<MacDeltaDigestCardViewModel>(this), &m_digests, &m_model, selectedModelID, std::move(inputs));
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
