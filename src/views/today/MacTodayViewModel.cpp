#include "views/today/MacTodayViewModel.h"

#include "integrations/CalendarService.h"
#include "integrations/copilot/CopilotListModel.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "models/ProjectValueRecords.h"
#include "platform/AppNotificationCenter.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/SharedTexts.h"
#include "platform/MemoryRelease.h"
#include "platform/TimeSlice.h"
#include "platform/UserDefaults.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/today/TodayCards.h"
#include "views/today/TodayMeetingSet.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <chrono>
#include <utility>

namespace tanvo {

using Names = AppNotificationCenter;

namespace {

const QString component = QStringLiteral("MacTodayView");
const QString userNameKey = QStringLiteral("userName");

// The records the view holds of a large window are taken in turns of about this long, a few at a
// time.
constexpr qint64 recordsTurnMs = 8;
constexpr qsizetype recordsPerFetch = 200;
// Saved meetings are read again in turns of about this long: the recompute that follows takes a
// turn's share too, and the quiet saves of a start-up's contact rebuild come in beside other
// work of the window's thread.
constexpr qint64 staleFactsTurnMs = 8;

QString eventRowId(const CalendarEvent& event)
{
    if (!event.eventIdentifier.isEmpty())
        return event.eventIdentifier;
    return event.title.value_or(QStringLiteral("?")) + u'@'
           + (event.startDate ? QString::number(Dates::toReferenceSeconds(*event.startDate), 'f', 3) : QString());
}

// How the due badge is tinted: "overdue", "today", "later", or empty without a badge.
QString dueTint(const std::optional<QDateTime>& dueDate, const QDateTime& now)
{
    switch (today::dueBucket(dueDate, now)) {
    case today::DueBucket::overdue: return QStringLiteral("overdue");
    case today::DueBucket::today: return QStringLiteral("today");
    case today::DueBucket::later: return QStringLiteral("later");
    case today::DueBucket::none: break;
    }
    return QString();
}

}  // namespace

MacTodayViewModel::MacTodayViewModel(QObject* parent)
    : MacTodayViewModel(&DataController::shared().mainContext(), UserDefaults::standard(), CalendarService::shared(),
                        AppNotificationCenter::shared(), parent)
{
}

MacTodayViewModel::MacTodayViewModel(DataContext* context, UserDefaults& defaults, CalendarService& calendar,
                                     AppNotificationCenter& center, QObject* parent)
    : QObject(parent), m_context(context), m_defaults(defaults), m_calendar(calendar), m_center(center)
{
    m_now = Dates::now();
    // Fixed for the life of the view, as the view's query is.
    m_cutoff = today::meetingWindowStart(m_now);
    m_eventRows = new CopilotListModel({"rowId", "title", "timeText", "barColor", "location", "isRecurring"}, this);
    const QList<QByteArray> meetingRoles{"rowId", "title", "isFavorite", "dateText", "clientName", "openCount", "isSelected"};
    m_todayMeetingRows = new CopilotListModel(meetingRoles, this);
    m_recentRows = new CopilotListModel(meetingRoles, this);
    m_plateRows = new CopilotListModel(
        {"rowId", "itemID", "meetingID", "description", "isCompleted", "dueText", "dueTint", "assignee", "meetingTitle"}, this);
    m_projectRows = new CopilotListModel({"rowId", "name", "clientName", "statusText", "statusColor", "healthColor", "healthText",
                                          "projectColor", "iconName", "isFavorite", "openItemCount", "meetingCount"},
                                         this);
    m_visibleMeetingSet = new TodayMeetingSet(this);
    // The weekly digest card reads its week's records only to write a digest.
    m_visibleMeetingSet->setRecordSource([this](const QList<QUuid>& ids) {
        const QHash<QUuid, std::shared_ptr<Meeting>> records = fetchMeetingsInParts(ids);
        today::MeetingList ordered;
        ordered.reserve(records.size());
        for (const QUuid& id : ids) {
            if (auto record = records.value(id))
                ordered.append(std::move(record));
        }
        return ordered;
    });

    if (m_context) {
        // Saved meetings are followed one by one: reading the window's thousands of meetings
        // again after every save held the window for a few hundred milliseconds.
        connect(m_context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
            if (typeName != Meeting::schema().name)
                return;
            if (m_isLoading) {
                m_savedWhileLoading.append(records);
            } else {
                applySavedMeetings(records);
                // An announced save recomputes at once; a quiet one a moment later at most.
                if (!m_staleFacts.isEmpty() && !m_quietSaves.isActive())
                    m_quietSaves.start();
            }
        });
        connect(m_context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
            if (typeName == Meeting::schema().name) {
                // The announcement takes the quiet saves in with it.
                m_quietSaves.stop();
                recompute();
            } else if (typeName == Project::schema().name) {
                fetchProjects();
                recompute();
            }
        });
    }
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == userNameKey)
            emit clockChanged();
        else if (key == QLatin1String(ActionItemsInbox::settingsKey)) {
            const std::optional<QUuid> inbox = ActionItemsInbox::storedActionItemsInboxMeetingID();
            if (inbox == m_inboxID)
                return;
            m_inboxID = inbox;
            m_inboxFlagsStale = true;
            ++m_generation;
            recompute();
        }
    });
    connect(&m_calendar, &CalendarService::authorizationStatusChanged, this, &MacTodayViewModel::refreshCalendar);
    m_quietSaves.setSingleShot(true);
    m_quietSaves.setInterval(1000);
    connect(&m_quietSaves, &QTimer::timeout, this, &MacTodayViewModel::recompute);
    m_clock.setInterval(60 * 1000);
    connect(&m_clock, &QTimer::timeout, this, &MacTodayViewModel::clockTicked);
    m_clock.start();
    reload();
}

MacTodayViewModel::~MacTodayViewModel() = default;

void MacTodayViewModel::clockTicked()
{
    m_now = Dates::now();
    recompute();
    emit clockChanged();
}

QString MacTodayViewModel::greetingText() const
{
    return today::greetingText(Dates::now(), m_defaults.stringValue(userNameKey).value_or(QString()));
}

QString MacTodayViewModel::dateText() const
{
    return DateFormat::withSkeleton(Dates::now(), QStringLiteral("yMMMMEEEEd"));
}

QString MacTodayViewModel::allItemsLinkText() const
{
    return QStringLiteral("View all %1 open tasks →").arg(m_plate.count);
}

void MacTodayViewModel::setShowComposeSheet(bool show)
{
    if (show == m_showComposeSheet)
        return;
    m_showComposeSheet = show;
    emit showComposeSheetChanged();
}

QVariant MacTodayViewModel::prepEvent() const
{
    return m_prepEvent ? QVariant::fromValue(*m_prepEvent) : QVariant();
}

QString MacTodayViewModel::prepMeetingID() const
{
    return m_prepMeeting ? uuidText(m_prepMeeting->id()) : QString();
}

void MacTodayViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

QCoro::Task<void> MacTodayViewModel::loadWindow(int load)
{
    QPointer<MacTodayViewModel> self(this);
    const QDateTime cutoff = m_cutoff;
    const std::optional<QUuid> inbox = m_inboxID;
    const QDateTime now = Dates::now();
    const qint64 digestStart = today::digestCardStartMs(now);
    // The facts of the meetings in the window, in the dashboard's order, and the plate's index of
    // their open items, all made on workers: the records (which live on this thread) are not
    // touched there. Indexed on this thread, 50,000 meetings held the window for some 30 ms.
    struct Read {
        today::FactList facts;
        today::PlateIndex plateIndex;
    };
    // A meeting outside the window is read as facts that are in no window, and left out where
    // the facts lie, in the list taken from the read (a copy of the read's result, changed, was
    // a copy of it whole): the facts of 50,000 meetings stood in two lists of their size at once.
    auto reading = BackgroundRead::takeWhenDone(
        BackgroundRead::items<today::MeetingFacts>(
            *m_context, Meeting::schema(), today::storedFactFields(),
            {{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}},
            [cutoff, inbox, digestStart](const QVariantList& values) {
                if (auto facts = today::factsFromValues(values, cutoff, inbox, digestStart))
                    return std::move(*facts);
                today::MeetingFacts outside;
                outside.windowMs = std::numeric_limits<qint64>::min();
                return outside;
            })
            .then([now, cutoff](QFuture<QList<today::MeetingFacts>> read) {
                Read result;
                result.facts = read.takeResult();
                result.facts.removeIf([&cutoff](const today::MeetingFacts& facts) { return !facts.isInWindow(cutoff); });
                // The titles and the owners of the open items repeat (a series, the same few
                // people): each kept once.
                SharedTexts texts;
                for (today::MeetingFacts& facts : result.facts) {
                    texts.share(facts.title);
                    for (today::OpenActionItem& item : facts.actionItems)
                        texts.share(item.assignee);
                }
                // Grown one by one, the list of 50,000 facts kept a third more room than it used.
                result.facts.squeeze();
                today::sortByStartThenCreation(result.facts);
                result.plateIndex.reset(result.facts, now);
                return result;
            }));
    Read read = co_await std::move(reading);
    today::FactList facts = std::move(read.facts);
    if (!self || load != m_load || !m_context) {
        MemoryRelease::releaseOnWorker(std::move(facts), std::move(read.plateIndex));
        co_return;
    }

    // The records of the meetings shown by their records, a few hundred at a time by their ids,
    // in turns of a few milliseconds; the other meetings are kept by their facts alone.
    const today::RecordHolders holders(facts, now);
    QList<QUuid> held;
    for (const today::MeetingFacts& fact : std::as_const(facts)) {
        if (holders.holds(fact))
            held.append(fact.id);
    }
    QHash<QUuid, std::shared_ptr<Meeting>> records;
    records.reserve(held.size());
    qsizetype next = 0;
    while (next < held.size()) {
        QElapsedTimer turn;
        turn.start();
        while (next < held.size() && turn.elapsed() < recordsTurnMs) {
            records.insert(fetchMeetings(held, next, recordsPerFetch));
            next += recordsPerFetch;
        }
        // The window is made of them and shown on a turn of its own, after the last part too.
        NextTurn nextTurn;
        co_await nextTurn;
        if (!self || load != m_load || !m_context) {
            MemoryRelease::releaseOnWorker(std::move(facts), std::move(read.plateIndex));
            co_return;
        }
    }

    // A meeting held by its record and deleted since the read is left out; the saves (and
    // deletions) made meanwhile follow.
    // The facts are kept where they lie, in place: moved one by one into a list of their own,
    // the 50,000 of a store saved at once took some 25 ms.
    m_allMeetings.clear();
    m_inWindow.clear();
    m_staleFacts.clear();
    m_inWindow.reserve(facts.size());
    qsizetype kept = 0;
    bool leftOut = false;
    for (today::MeetingFacts& fact : facts) {
        if (m_inWindow.contains(fact.id)) {
            leftOut = true;
            continue;
        }
        if (holders.holds(fact)) {
            auto record = records.value(fact.id);
            if (!record) {
                leftOut = true;
                continue;
            }
            fact.meeting = std::move(record);
        }
        m_inWindow.insert(fact.id);
        if (&fact != &facts[kept])
            facts[kept] = std::move(fact);
        ++kept;
    }
    facts.erase(facts.begin() + kept, facts.end());
    m_allMeetings = std::move(facts);
    m_needsSort = false;
    // The index read beside the facts serves unless a meeting was left out of them since; the
    // one it replaces is freed on a worker.
    MemoryRelease::destroyOnWorker(std::exchange(m_plateIndex, std::move(read.plateIndex)));
    m_plateIndexStale = leftOut;
    records.clear();
    ++m_generation;
    // The sections are worked out over the window on the turn after, with the saves made
    // meanwhile (those of this turn too).
    NextTurn nextTurn;
    co_await nextTurn;
    if (!self || load != m_load)
        co_return;
    setLoading(false);
    for (const SavedRecords& saved : std::exchange(m_savedWhileLoading, {}))
        applySavedMeetings(saved);
    fetchProjects();
    recompute();
}

void MacTodayViewModel::moveWindow(const QDateTime& now)
{
    const QDateTime cutoff = today::meetingWindowStart(now);
    if (m_isLoading || cutoff.toLocalTime().date() <= m_cutoff.toLocalTime().date())
        return;
    m_cutoff = cutoff;
    // The window only moves on: meetings leave it, none join.
    const qsizetype before = m_allMeetings.size();
    m_allMeetings.removeIf([this](const today::MeetingFacts& facts) {
        if (facts.isInWindow(m_cutoff))
            return false;
        m_inWindow.remove(facts.id);
        m_staleFacts.remove(facts.id);
        m_plateIndex.forget(facts.id);
        return true;
    });
    if (m_allMeetings.size() != before)
        ++m_generation;
}

void MacTodayViewModel::fetchRecords()
{
    ++m_generation;
    m_allMeetings.clear();
    m_inWindow.clear();
    m_staleFacts.clear();
    m_inboxFlagsStale = false;
    m_inboxID = ActionItemsInbox::storedActionItemsInboxMeetingID();
    if (!m_context)
        return;
    try {
        // Updated or created in the window: two conditions the store evaluates, joined here, so
        // older meetings are never read. Each is read in the order of its own field, so that the
        // store walks that field's index from the cutoff on; in storage order it walked every row
        // of the table (transcripts and all) to test each.
        const auto since = [this](const char* field) {
            FetchDescriptor descriptor;
            descriptor.where.append({QString::fromLatin1(field), FieldCondition::Op::GreaterOrEqual, m_cutoff});
            descriptor.sortBy.append({QString::fromLatin1(field), false});
            return m_context->fetch<Meeting>(descriptor);
        };
        today::MeetingList meetings = since("updatedAt");
        for (const auto& meeting : meetings)
            m_inWindow.insert(meeting->id());
        for (const auto& meeting : since("createdAt")) {
            if (!m_inWindow.contains(meeting->id())) {
                m_inWindow.insert(meeting->id());
                meetings.append(meeting);
            }
        }
        m_allMeetings.reserve(meetings.size());
        const qint64 digestStart = today::digestCardStartMs(Dates::now());
        for (const auto& meeting : meetings)
            m_allMeetings.append(today::MeetingFacts::of(meeting, m_inboxID, nullptr, digestStart));
        today::sortByStartThenCreation(m_allMeetings);
        m_needsSort = false;
        m_plateIndexStale = true;
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
    }
    fetchProjects();
}

void MacTodayViewModel::fetchProjects()
{
    ++m_generation;
    m_allProjects.clear();
    if (!m_context)
        return;
    try {
        m_allProjects = m_context->fetch<Project>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
    }
}

QHash<QUuid, std::shared_ptr<Meeting>> MacTodayViewModel::fetchMeetings(const QList<QUuid>& ids, qsizetype from, qsizetype count,
                                                                       bool* failed)
{
    QHash<QUuid, std::shared_ptr<Meeting>> records;
    if (!m_context) {
        if (failed)
            *failed = true;
        return records;
    }
    QVariantList wanted;
    for (qsizetype i = from; i < std::min(ids.size(), from + count); ++i)
        wanted.append(ids[i]);
    FetchDescriptor descriptor;
    descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, wanted});
    try {
        for (auto& meeting : m_context->fetch<Meeting>(descriptor))
            records.insert(meeting->id(), std::move(meeting));
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
        if (failed)
            *failed = true;
    }
    return records;
}

QHash<QUuid, std::shared_ptr<Meeting>> MacTodayViewModel::fetchMeetingsInParts(const QList<QUuid>& ids, bool* failed)
{
    QHash<QUuid, std::shared_ptr<Meeting>> records;
    for (qsizetype next = 0; next < ids.size(); next += recordsPerFetch)
        records.insert(fetchMeetings(ids, next, recordsPerFetch, failed));
    return records;
}

void MacTodayViewModel::holdRecords()
{
    const today::RecordHolders holders(m_allMeetings, m_now);
    QList<QUuid> missing;
    // The records let go of are often their last references (meetings a save handed over, with
    // their decoded action items): thousands of them took tens of milliseconds to free here.
    QList<std::shared_ptr<Meeting>> released;
    const qint64 digestStart = today::digestCardStartMs(m_now);
    for (today::MeetingFacts& facts : m_allMeetings) {
        // A meeting the digest card's days have passed keeps no numbers for it.
        if (facts.stats && facts.dateMs < digestStart)
            facts.stats.reset();
        if (!holders.holds(facts)) {
            if (facts.meeting)
                released.append(std::exchange(facts.meeting, nullptr));
        } else if (!facts.meeting) {
            missing.append(facts.id);
        }
    }
    // A few are freed without walking the heaps after; thousands leave memory worth handing back.
    if (released.size() >= 1000)
        MemoryRelease::releaseOnWorker(std::move(released));
    else if (!released.isEmpty())
        MemoryRelease::destroyOnWorker(std::move(released));
    // Few but after the day moved or the inbox changed (the others are saved records, held).
    if (missing.isEmpty())
        return;
    bool failed = false;
    const QHash<QUuid, std::shared_ptr<Meeting>> records = fetchMeetingsInParts(missing, &failed);
    // A read that failed leaves its meetings without records (the sections leave them out) and
    // is tried again at the next recompute; a meeting the store no longer has leaves.
    for (today::MeetingFacts& facts : m_allMeetings) {
        if (!facts.meeting && holders.holds(facts))
            facts.meeting = records.value(facts.id);
    }
    QSet<QUuid> gone;
    for (const QUuid& id : std::as_const(missing)) {
        if (!records.contains(id))
            gone.insert(id);
    }
    if (failed || gone.isEmpty())
        return;
    m_allMeetings.removeIf([&](const today::MeetingFacts& facts) {
        if (!gone.contains(facts.id))
            return false;
        m_inWindow.remove(facts.id);
        m_staleFacts.remove(facts.id);
        m_plateIndex.forget(facts.id);
        return true;
    });
}

bool MacTodayViewModel::isInWindow(const Meeting& meeting) const
{
    // What the window's two store conditions select, judged on the meeting's values.
    return meeting.updatedAt() >= m_cutoff || meeting.createdAt() >= m_cutoff;
}

void MacTodayViewModel::applySavedMeetings(const SavedRecords& records)
{
    bool touched = false;
    QSet<QUuid> leaving;
    for (const auto& record : records.deleted) {
        const QUuid id = static_cast<const Meeting*>(record.get())->id();
        if (m_inWindow.remove(id)) {
            leaving.insert(id);
            m_staleFacts.remove(id);
            touched = true;
        }
    }
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            auto meeting = std::static_pointer_cast<Meeting>(record);
            const QUuid id = meeting->id();
            const bool was = m_inWindow.contains(id);
            const bool is = isInWindow(*meeting);
            if (is && !was) {
                m_inWindow.insert(id);
                // Its facts are read with the others saved, at the next recompute.
                today::MeetingFacts joining;
                joining.meeting = meeting;
                joining.id = id;
                m_allMeetings.append(std::move(joining));
                // Sorted into place once the saves are announced (quiet saves come in slices
                // of an import).
                m_needsSort = true;
            } else if (!is && was) {
                m_inWindow.remove(id);
                m_staleFacts.remove(id);
                leaving.insert(id);
            }
            if (is)
                m_staleFacts.insert(id, meeting);
            touched = touched || is || was;
        }
    }
    if (!touched)
        return;
    if (!leaving.isEmpty()) {
        m_allMeetings.removeIf([&leaving](const today::MeetingFacts& facts) { return leaving.contains(facts.id); });
        for (const QUuid& id : std::as_const(leaving))
            m_plateIndex.forget(id);
    }
    // A saved meeting that moved is sorted into place once its facts are read again.
    ++m_generation;
}

bool MacTodayViewModel::refreshStaleFacts()
{
    // Decoding every meeting's items again took over a second over a store of 50,000 meetings,
    // when only which meeting is the inbox had changed.
    if (std::exchange(m_inboxFlagsStale, false)) {
        for (today::MeetingFacts& facts : m_allMeetings)
            facts.judgeInbox(m_inboxID);
        m_plateIndexStale = true;
    }
    if (m_staleFacts.isEmpty())
        return true;
    QElapsedTimer clock;
    clock.start();
    qsizetype read = 0;
    // Worked out once: turning a time to local time is the costly part of it.
    const qint64 digestStart = today::digestCardStartMs(m_now);
    for (today::MeetingFacts& facts : m_allMeetings) {
        const auto stale = m_staleFacts.constFind(facts.id);
        if (stale == m_staleFacts.cend())
            continue;
        const std::shared_ptr<Meeting> record = stale.value();
        m_staleFacts.erase(stale);
        const StartThenCreationKey order = facts.order;
        facts = today::MeetingFacts::of(record, m_inboxID, &facts, digestStart);
        m_plateIndex.note(facts);
        // Most saves leave a meeting where it was: sorting tens of thousands of meetings after
        // each one held the window.
        if (facts.order.hasStart != order.hasStart || facts.order.startMs != order.startMs || facts.order.createdMs != order.createdMs)
            m_needsSort = true;
        if (m_staleFacts.isEmpty())
            return true;
        if (++read % 64 == 0 && clock.elapsed() >= staleFactsTurnMs)
            return false;
    }
    m_staleFacts.clear();
    return true;
}

void MacTodayViewModel::reload()
{
    // A read still running is superseded.
    ++m_load;
    m_savedWhileLoading.clear();
    m_inboxFlagsStale = false;
    m_inboxID = ActionItemsInbox::storedActionItemsInboxMeetingID();
    // The facts hold every meeting's open action items: a store of one meeting listing a whole
    // backlog is read on the worker too.
    if (m_context && BackgroundRead::isWorthwhileForLongFields(*m_context, Meeting::schema())) {
        setLoading(true);
        loadWindow(m_load);
        return;
    }
    setLoading(false);
    fetchRecords();
    recompute();
}

QVariantMap MacTodayViewModel::meetingRow(const Meeting& meeting, today::MeetingCardDates& dates) const
{
    const QString id = uuidText(meeting.id());
    return {{QStringLiteral("rowId"), id},
            {QStringLiteral("title"), today::meetingCardTitle(meeting.title())},
            {QStringLiteral("isFavorite"), meeting.isFavorite()},
            {QStringLiteral("dateText"), dates.textOf(meeting)},
            {QStringLiteral("clientName"), meeting.clientName()},
            {QStringLiteral("openCount"), today::openActionItemCount(meeting)},
            {QStringLiteral("isSelected"), !m_selectedMeetingID.isEmpty() && id == m_selectedMeetingID}};
}

void MacTodayViewModel::recompute()
{
    m_now = Dates::now();
    // The meeting sets, the plate and the projects follow the records and the local day alone:
    // the clock's other ticks leave them as they are.
    const QDate day = m_now.toLocalTime().date();
    const bool recordsOrDayChanged = m_computedGeneration != m_generation || m_computedDay != day;
    const bool setsReady = !recordsOrDayChanged || refreshStaleFacts();
    if (!setsReady) {
        // The rest follows once the saved meetings' facts are all read: the rows made from the
        // facts read so far would be made again at once (today's rows alone took a hundred
        // milliseconds to make over the thousands of meetings of a calendar import's day).
        if (!std::exchange(m_recomputeScheduled, true)) {
            QTimer::singleShot(0, this, [this] {
                m_recomputeScheduled = false;
                recompute();
            });
        }
        return;
    }
    if (recordsOrDayChanged && setsReady) {
        if (std::exchange(m_needsSort, false))
            today::sortByStartThenCreation(m_allMeetings);
        m_computedGeneration = m_generation;
        m_computedDay = day;
        holdRecords();
        m_visibleMeetingIDs.clear();
        for (const today::MeetingFacts& facts : std::as_const(m_allMeetings)) {
            if (!facts.isInbox)
                m_visibleMeetingIDs.append(facts.id);
        }
        m_todayMeetings = today::todayMeetings(m_allMeetings, m_now);
        // After a save the plate costs what the saved meetings changed: made again from every
        // meeting only after a new read, a change of the inbox or of the day.
        if (std::exchange(m_plateIndexStale, false) || m_plateIndex.day() != day)
            m_plateIndex.reset(m_allMeetings, m_now);
        m_plate = m_plateIndex.plate(today::plateLimit);
        m_activeProjects = today::activeProjects(m_allProjects);
        // The weekly card reads two weeks of them: handed all of a large store, it worked out
        // its figures over every meeting after each save.
        m_visibleMeetingSet->setFacts(today::digestCardFacts(m_allMeetings, m_now));
    }
    m_recentMeetings = today::recentMeetings(m_allMeetings, m_now);

    // Today's calendar. The access itself is checked (and republished) by each load.
    QString state;
    if (m_calendar.authorizationStatus() != CalendarService::fullAccess)
        state = QStringLiteral("permission");
    else if (m_calendarEvents.isEmpty() && m_todayMeetings.isEmpty())
        state = QStringLiteral("empty");
    else
        state = QStringLiteral("cards");
    QList<QVariantMap> events;
    QList<QVariantMap> todays;
    today::MeetingCardDates dates(m_now);
    if (state == u"cards") {
        for (const CalendarEvent& event : today::eventsWithoutMeeting(m_calendarEvents, m_todayMeetings)) {
            events.append({{QStringLiteral("rowId"), eventRowId(event)},
                           {QStringLiteral("title"), event.title.value_or(QStringLiteral("Untitled event"))},
                           {QStringLiteral("timeText"), today::eventTimeText(event)},
                           {QStringLiteral("barColor"), colorFromHex(today::eventBarColor(event, m_now))},
                           {QStringLiteral("location"), event.location.value_or(QString())},
                           {QStringLiteral("isRecurring"), event.hasRecurrenceRules}});
        }
        for (const auto& meeting : m_todayMeetings)
            todays.append(meetingRow(*meeting, dates));
    }
    m_eventRows->setRows(events);
    m_todayMeetingRows->setRows(todays);
    if (state != m_calendarState) {
        m_calendarState = state;
        emit calendarStateChanged();
    }

    if (recordsOrDayChanged && setsReady)
        recomputePlateAndProjects();

    // Recent.
    QList<QVariantMap> recent;
    for (const auto& meeting : m_recentMeetings)
        recent.append(meetingRow(*meeting, dates));
    m_recentRows->setRows(recent);

    // The preparation card.
    const std::optional<CalendarEvent> next = today::nextPrepEvent(m_calendarEvents, m_now);
    const std::shared_ptr<Meeting> nextMeeting = next ? today::meetingForEvent(m_todayMeetings, *next) : nullptr;
    const bool prepChanged = next.has_value() != m_prepEvent.has_value()
                             || (next && (next->eventIdentifier != m_prepEvent->eventIdentifier || next->startDate != m_prepEvent->startDate
                                          || next->title != m_prepEvent->title || next->endDate != m_prepEvent->endDate
                                          || next->location != m_prepEvent->location))
                             || nextMeeting != m_prepMeeting;
    m_prepEvent = next;
    m_prepMeeting = nextMeeting;
    if (prepChanged)
        emit prepEventChanged();
}

void MacTodayViewModel::recomputePlateAndProjects()
{
    // On Your Plate.
    QList<QVariantMap> plate;
    for (const today::OpenItem& open : std::as_const(m_plate.first)) {
        const QString meetingID = uuidText(open.meetingId);
        const auto due = today::dueLabel(open.item.dueDate, m_now);
        plate.append({{QStringLiteral("rowId"), meetingID + u'/' + uuidText(open.item.id)},
                      {QStringLiteral("itemID"), uuidText(open.item.id)},
                      {QStringLiteral("meetingID"), meetingID},
                      {QStringLiteral("description"), open.item.description},
                      {QStringLiteral("isCompleted"), open.item.isCompleted},
                      {QStringLiteral("dueText"), due ? due->text : QString()},
                      {QStringLiteral("dueTint"), dueTint(open.item.dueDate, m_now)},
                      {QStringLiteral("assignee"), open.assignee.value_or(QString())},
                      {QStringLiteral("meetingTitle"), open.isInbox ? QString() : open.meetingTitle}});
    }
    m_plateRows->setRows(plate);
    emit plateChanged();

    // Active projects.
    QList<QVariantMap> projects;
    const QHash<QUuid, today::ProjectTally> tallies = today::projectTallies(m_allMeetings);
    for (const auto& project : m_activeProjects.shown) {
        const today::ProjectTally tally = tallies.value(project->id());
        int openItems = tally.openMeetingItemCount;
        for (const ProjectActionItem& task : project->standaloneActionItems())
            openItems += task.isCompleted ? 0 : 1;
        const auto status = today::projectStatusLabel(project->statusRaw());
        const auto health = today::projectHealthLabel(project->healthRaw());
        projects.append({{QStringLiteral("rowId"), uuidText(project->id())},
                         {QStringLiteral("name"), project->name()},
                         {QStringLiteral("clientName"), project->clientName()},
                         {QStringLiteral("statusText"), status.text},
                         {QStringLiteral("statusColor"), colorFromHex(status.colorHex)},
                         {QStringLiteral("healthColor"), colorFromHex(health.colorHex)},
                         {QStringLiteral("healthText"), health.text},
                         {QStringLiteral("projectColor"), colorFromHex(project->colorHex())},
                         {QStringLiteral("iconName"), project->iconName()},
                         {QStringLiteral("isFavorite"), project->isFavorite()},
                         {QStringLiteral("openItemCount"), openItems},
                         {QStringLiteral("meetingCount"), tally.meetingCount}});
    }
    m_projectRows->setRows(projects);
    emit projectsChanged();
}

void MacTodayViewModel::setLoadingCalendar(bool loading)
{
    if (loading == m_loadingCalendar)
        return;
    m_loadingCalendar = loading;
    emit loadingCalendarChanged();
}

void MacTodayViewModel::start()
{
    loadCalendarEvents();
}

void MacTodayViewModel::refreshCalendar()
{
    loadCalendarEvents();
}

void MacTodayViewModel::reopen()
{
    if (!m_selectedMeetingID.isEmpty()) {
        m_selectedMeetingID.clear();
        emit selectedMeetingChanged();
    }
    setShowComposeSheet(false);
    moveWindow(Dates::now());
    loadCalendarEvents();
}

QCoro::Task<void> MacTodayViewModel::loadCalendarEvents()
{
    // A newer load supersedes one still fetching: only the newest stores its events.
    const int generation = ++m_loadGeneration;
    if (!m_calendar.isAuthorized()) {
        m_calendarEvents.clear();
        recompute();
        emit calendarLoaded();
        co_return;
    }
    setLoadingCalendar(true);
    ++m_runningLoads;
    QPointer<MacTodayViewModel> self(this);
    auto fetch = m_calendar.fetchTodayEvents();
    const QList<CalendarEvent> events = co_await std::move(fetch);
    if (!self)
        co_return;
    --m_runningLoads;
    const bool newest = generation == m_loadGeneration;
    if (newest)
        m_calendarEvents = today::eventsWorthShowing(events, Dates::now());
    if (m_runningLoads == 0)
        setLoadingCalendar(false);
    recompute();
    if (newest)
        emit calendarLoaded();
}

void MacTodayViewModel::selectMeeting(const QString& meetingID)
{
    if (meetingID.isEmpty() || meetingID == m_selectedMeetingID)
        return;
    m_selectedMeetingID = meetingID;
    emit selectedMeetingChanged();
    recompute();
}

void MacTodayViewModel::toggleActionItem(const QString& meetingID, const QString& itemID)
{
    const QUuid meetingId(meetingID);
    const QUuid itemId(itemID);
    if (!m_context || !m_inWindow.contains(meetingId))
        return;
    const auto facts = std::find_if(m_allMeetings.cbegin(), m_allMeetings.cend(),
                                    [&meetingId](const today::MeetingFacts& facts) { return facts.id == meetingId; });
    if (facts == m_allMeetings.cend())
        return;
    // A meeting the sections do not show by its record is read for the edit.
    const std::shared_ptr<Meeting> meeting = facts->meeting ? facts->meeting : fetchMeetings({meetingId}, 0, 1).value(meetingId);
    if (!meeting)
        return;
    meeting->toggleActionItemCompletion(itemId);
    try {
        m_context->save();
    } catch (const StoreError& error) {
        // The change stays in the data context and is saved with the next save.
        Log::write(QStringLiteral("⚠️"), component, QStringLiteral("save failed: ") + QString::fromUtf8(error.what()));
        m_staleFacts.insert(meetingId, meeting);
        ++m_generation;
        recompute();
    }
}

void MacTodayViewModel::post(const char* name)
{
    m_center.post(QString::fromLatin1(name));
}

void MacTodayViewModel::startRecording()
{
    post(Names::macStartQuickRecording);
}

void MacTodayViewModel::createQuickNote()
{
    post(Names::macCreateQuickNote);
}

void MacTodayViewModel::openChat()
{
    post(Names::macNewChat);
}

void MacTodayViewModel::openAllActionItems()
{
    post(Names::macOpenActionItems);
}

void MacTodayViewModel::openProjects()
{
    post(Names::macOpenProjects);
}

void MacTodayViewModel::addCalendarSources(const QList<QUrl>& locations)
{
    QStringList paths;
    for (const QUrl& location : locations) {
        if (location.isLocalFile())
            paths.append(location.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    addSources(paths);
}

QCoro::Task<void> MacTodayViewModel::addSources(QStringList paths)
{
    CalendarStore::addConfiguredSources(paths);
    QPointer<MacTodayViewModel> self(this);
    auto request = m_calendar.requestAccess();
    co_await std::move(request);
    if (self)
        co_await self->loadCalendarEvents();
}

}  // namespace tanvo
