/*
 * Turns fetched calendar events into the rows of the week card. loadEvents() fetches the events
 * and cuts them to the week window, group() pairs them with stored meetings on a worker,
 * recompute() makes the header, content and day rows from the result, and fillEventRows() hands
 * the event rows out in portions. An entry refers to its event by index, so m_events and m_days
 * have to be replaced together, with no suspension in between. The coroutines can overlap, and two
 * generation counters tell a resumed one whether its result is still wanted.
 */
#include "views/today/MacWeekAtAGlanceCardModel.h"

#include "analysis/MeetingIntelligenceService.h"
#include "integrations/CalendarService.h"
#include "integrations/copilot/CopilotListModel.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/today/TodayCards.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {

using Names = AppNotificationCenter;

namespace {

// The readiness test used when the constructor is given none: a meeting counts as ready while the
// service holds a cached prep for it.
bool hasFreshBrief(const QUuid& meetingId)
{
    return MeetingIntelligenceService::shared().cachedSmartPrep(meetingId).has_value();
}

// The stored meetings that link to events, in the order the first of them is taken (by start,
// then creation), as the week reads them.
const QList<SortKey>& linkOrder()
{
    static const QList<SortKey> order{{QStringLiteral("startTime"), true}, {QStringLiteral("createdAt"), true}};
    return order;
}

struct Grouped {
    std::shared_ptr<const QList<CalendarEvent>> events;
    QList<today::WeekDay> days;
};

}  // namespace

MacWeekAtAGlanceCardModel::MacWeekAtAGlanceCardModel(QObject* parent)
    : MacWeekAtAGlanceCardModel(&DataController::shared().mainContext(), CalendarService::shared(),
                                AppNotificationCenter::shared(), {}, parent)
{
}

// An empty hasBrief is replaced by the cache lookup above, so recompute() can use m_hasBrief
// without a check. Both event pointers start on one shared empty list instead of null, because
// group() dereferences m_loadedEvents on a worker.
MacWeekAtAGlanceCardModel::MacWeekAtAGlanceCardModel(DataContext* context, CalendarService& calendar,
                                                     AppNotificationCenter& center, today::HasBrief hasBrief, QObject* parent)
    : QObject(parent), m_context(context), m_calendar(calendar), m_center(center),
      m_hasBrief(hasBrief ? std::move(hasBrief) : today::HasBrief(hasFreshBrief)),
      m_loadedEvents(std::make_shared<const QList<CalendarEvent>>()), m_events(m_loadedEvents)
{
    m_dayRows = new CopilotListModel({"rowId", "weekday", "dayNumber", "eventCount", "events"}, this);
    // A zero interval fires on a following turn of the event loop, and starting an active timer
    // again only restarts it, so several requests within one turn end in a single call.
    m_fillEvents.setSingleShot(true);
    m_fillEvents.setInterval(0);
    connect(&m_fillEvents, &QTimer::timeout, this, &MacWeekAtAGlanceCardModel::fillEventRows);
    m_readSavedMeetings.setSingleShot(true);
    m_readSavedMeetings.setInterval(0);
    connect(&m_readSavedMeetings, &QTimer::timeout, this, [this] { group(); });
    if (m_context) {
        connect(m_context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
            if (typeName == Meeting::schema().name)
                m_readSavedMeetings.start();
        });
    }
    // On the turn after the change: Today's own lists redo their figures on the same signal, and
    // over a large store both in one delivery held the window twice as long.
    connect(&m_calendar, &CalendarService::authorizationStatusChanged, this, &MacWeekAtAGlanceCardModel::recompute,
            Qt::QueuedConnection);
    // Briefs expire and days turn without a record changing.
    m_clock.setInterval(60 * 1000);
    // When the window start has moved, the grouped days are the wrong ones and the loaded events
    // are grouped again. Otherwise the grouping still holds and only the statuses need another
    // look.
    connect(&m_clock, &QTimer::timeout, this, [this] {
        if (today::weekWindow(Dates::now()).start != m_groupedWindowStart)
            group();
        else
            recompute();
    });
    m_clock.start();
    m_groupedWindowStart = today::weekWindow(Dates::now()).start;
    // Grouping nothing gives the days without events, so the card has its day rows before the
    // first load.
    m_days = today::weekDays({}, {}, Dates::now());
    recompute();
}

MacWeekAtAGlanceCardModel::~MacWeekAtAGlanceCardModel() = default;

// Gives an empty list both without a context and when the read brings no result. The events are
// then still grouped and shown, only without links to meetings.
QCoro::Task<QList<today::LinkedMeeting>> MacWeekAtAGlanceCardModel::readLinkedMeetings()
{
    if (!m_context)
        co_return QList<today::LinkedMeeting>{};
    // Only a few fields of each: a week of 100,000 imported events links to as many meetings.
    auto reading = BackgroundRead::readItems<today::LinkedMeeting>(
        *m_context, Meeting::schema(), today::LinkedMeeting::fields(), linkOrder(), &today::LinkedMeeting::fromValues,
        &BackgroundRead::isWorthwhile,
        [](const QString& error) { Log::write(QStringLiteral("⚠️"), QStringLiteral("MacWeekAtAGlanceCard"), error); });
    std::optional<QList<today::LinkedMeeting>> meetings = co_await std::move(reading);
    co_return meetings.value_or(QList<today::LinkedMeeting>{});
}

// Runs may overlap, started by a load, a save or the clock. Each takes the next generation number,
// and after a suspension a run that is no longer the latest leaves without changing anything. With
// runs 4 and 5 under way, run 4 finds m_groupGeneration at 5 and returns, whichever of them
// finishes first.
QCoro::Task<void> MacWeekAtAGlanceCardModel::group()
{
    const int generation = ++m_groupGeneration;
    // This copy of the pointer keeps the list alive for the worker, and it is also the list shown
    // afterwards, even if a load replaces m_loadedEvents meanwhile.
    Events events = m_loadedEvents;
    QPointer<MacWeekAtAGlanceCardModel> self(this);
    auto reading = readLinkedMeetings();
    QList<today::LinkedMeeting> meetings = co_await std::move(reading);
    // self is tested first because the card may have been destroyed during the wait, and the
    // generation is a member of it.
    if (!self || generation != m_groupGeneration)
        co_return;
    // One reading of the clock serves both the grouping and m_groupedWindowStart. If the day turns
    // while the worker runs, the stored start is still the one these days were made for, so the
    // next clock tick sees the difference and groups again.
    const QDateTime now = Dates::now();
    QFuture<QList<today::WeekDay>> grouping =
        QtConcurrent::run(WorkerPool::shared(), [events, meetings = std::move(meetings), now] { return today::weekDays(*events, meetings, now); });
    auto taking = BackgroundRead::takeWhenDone(std::move(grouping));
    QList<today::WeekDay> days = co_await std::move(taking);
    if (!self || generation != m_groupGeneration)
        co_return;
    // Events and days change in one step, since the entries of the new days index into the new
    // event list. The old ones go to a worker to be freed.
    MemoryRelease::destroyOnWorker(std::exchange(m_events, std::move(events)), std::exchange(m_days, std::move(days)));
    m_groupedWindowStart = today::weekWindow(now).start;
    recompute();
}

// Works only from what is in memory, so the minute clock can call it cheaply compared with a
// regrouping. It also runs while access is missing, to switch the header and content.
void MacWeekAtAGlanceCardModel::recompute()
{
    const bool authorized = m_calendar.authorizationStatus() == CalendarService::fullAccess;
    // Briefs are asked of the linked meetings only, each once.
    int total = 0;
    int ready = 0;
    QList<QList<WeekEventRows::Row>> dayTargets;
    for (const today::WeekDay& day : std::as_const(m_days)) {
        QList<WeekEventRows::Row> rows;
        rows.reserve(day.entries.size());
        // Two events may share an identifier: each row's id counts the ones before it.
        QHash<QString, int> seen;
        for (const today::WeekEntry& entry : day.entries) {
            // The status is asked anew on each pass and not kept in m_days, which is how an
            // expired brief shows without a regrouping.
            const today::PrepStatus status = entry.status(m_hasBrief);
            ready += status == today::PrepStatus::ready ? 1 : 0;
            // Entries A, B, A get the row ids A#0, B#0 and A#1: an identifier not yet seen starts
            // at 0, and the postfix increment returns the count before this row.
            const int occurrence = seen[entry.entryId]++;
            rows.append({entry.entryId + u'#' + QString::number(occurrence), entry.entryId, entry.event, entry.attendeeCount, status});
        }
        total += int(rows.size());
        dayTargets.append(std::move(rows));
    }
    m_headerSubtitle = !authorized ? QStringLiteral("Calendar access needed") : today::weekHeaderSubtitle(total, ready);
    // Missing access outranks the counts, so events left from an earlier load do not make the
    // content "days".
    m_content = !authorized ? QStringLiteral("access") : total > 0 ? QStringLiteral("days") : QStringLiteral("empty");

    QList<QVariantMap> rows;
    QHash<QString, WeekEventRows*> dayEvents;
    for (qsizetype i = 0; i < m_days.size(); ++i) {
        const today::WeekDay& day = m_days[i];
        const QString dayId = day.date.toString(Qt::ISODate);
        // Taking the list out of m_dayEvents reuses it for a day that stays on show. What remains
        // in the hash after the loop belongs to days that have left the window.
        WeekEventRows* eventRows = m_dayEvents.take(dayId);
        if (!eventRows)
            eventRows = new WeekEventRows(this);
        dayEvents.insert(dayId, eventRows);
        // The rows handed over are the target; those still to be added wait for addWaiting().
        // m_events goes along because a row holds only the index of its event.
        eventRows->setRows(m_events, dayTargets[i]);
        rows.append({{QStringLiteral("rowId"), dayId},
                     {QStringLiteral("weekday"), Text::upperCased(DateFormat::withPattern(day.date, QStringLiteral("EEE")))},
                     {QStringLiteral("dayNumber"), DateFormat::withPattern(day.date, QStringLiteral("d"))},
                     {QStringLiteral("eventCount"), int(dayTargets[i].size())},
                     {QStringLiteral("events"), QVariant::fromValue<QObject*>(eventRows)}});
    }
    // The days no longer shown leave the list before their rows are freed.
    const QList<WeekEventRows*> gone = m_dayEvents.values();
    m_dayEvents = std::move(dayEvents);
    m_dayRows->setRows(rows);
    for (WeekEventRows* eventRows : gone)
        eventRows->deleteLater();
    // A fill still pending from the previous rows is dropped. The first portion is added at once,
    // and the timer is started again only if rows remain.
    m_fillEvents.stop();
    fillEventRows();
    emit daysChanged();
}

// The budget is shared by the days in order, so earlier days fill first. With 20, 25 and 5 rows
// waiting and a budget of 30, this turn adds 20 and 10, and the next adds 15 and 5.
void MacWeekAtAGlanceCardModel::fillEventRows()
{
    int budget = eventRowsPerTurn;
    bool complete = true;
    for (const today::WeekDay& day : std::as_const(m_days)) {
        WeekEventRows* eventRows = m_dayEvents.value(day.date.toString(Qt::ISODate));
        if (!eventRows)
            continue;
        budget -= eventRows->addWaiting(budget);
        complete = complete && !eventRows->hasWaiting();
    }
    if (!complete)
        m_fillEvents.start();
}

void MacWeekAtAGlanceCardModel::start()
{
    loadEvents();
}

void MacWeekAtAGlanceCardModel::refresh()
{
    loadEvents();
}

// The generation is raised before the access check, so losing access also cancels a load still
// under way. eventsLoaded comes only from the latest load.
QCoro::Task<void> MacWeekAtAGlanceCardModel::loadEvents()
{
    const int generation = ++m_loadGeneration;
    QPointer<MacWeekAtAGlanceCardModel> self(this);
    if (!m_calendar.isAuthorized()) {
        // A grouping under way would otherwise finish later and bring back the events cleared
        // here.
        ++m_groupGeneration;
        m_events = m_loadedEvents = std::make_shared<const QList<CalendarEvent>>();
        m_days = today::weekDays({}, {}, Dates::now());
        recompute();
        emit eventsLoaded();
        co_return;
    }
    if (!m_loading) {
        m_loading = true;
        emit loadingChanged();
    }
    // Counts fetches in flight, replaced ones included. Two overlapping refreshes take it to 2,
    // and loading turns false only when the second of them comes back, not at the first.
    ++m_runningLoads;
    auto fetch = m_calendar.fetchUpcomingEvents(8);
    QList<CalendarEvent> fetched = co_await std::move(fetch);
    if (!self)
        co_return;
    --m_runningLoads;
    if (m_runningLoads == 0 && m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
    // A load that a later one replaced brings nothing to show: the later one's events do. Lists
    // of 100,000 events are freed on a worker, here and below: freeing one held the window for
    // tens of milliseconds.
    if (generation != m_loadGeneration) {
        MemoryRelease::destroyOnWorker(std::move(fetched));
        co_return;
    }
    // The window's events are picked on a worker too: the fetch may hold 100,000 of them.
    const QDateTime now = Dates::now();
    QFuture<QList<CalendarEvent>> picking =
        QtConcurrent::run(WorkerPool::shared(), [fetched = std::move(fetched), now] { return today::eventsInWeekWindow(fetched, now); });
    auto taking = BackgroundRead::takeWhenDone(std::move(picking));
    QList<CalendarEvent> inWindow = co_await std::move(taking);
    if (!self || generation != m_loadGeneration) {
        MemoryRelease::destroyOnWorker(std::move(inWindow));
        co_return;
    }
    // Only the loaded list changes here. m_events keeps the list that the shown days index into
    // until group() swaps both.
    MemoryRelease::destroyOnWorker(std::exchange(m_loadedEvents, std::make_shared<const QList<CalendarEvent>>(std::move(inWindow))));
    auto grouping = group();
    co_await std::move(grouping);
    if (self && generation == m_loadGeneration)
        emit eventsLoaded();
}

void MacWeekAtAGlanceCardModel::openEntry(const QString& entryId)
{
    openEntryTask(entryId);
}

// The identifier is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> MacWeekAtAGlanceCardModel::openEntryTask(QString entryId)
{
    // A copy of the entry, since m_days may be replaced while the meeting is being looked up.
    std::optional<today::WeekEntry> chosen;
    for (const today::WeekDay& day : std::as_const(m_days)) {
        for (const today::WeekEntry& entry : day.entries) {
            if (entry.entryId == entryId)
                chosen = entry;
        }
    }
    if (!chosen)
        co_return;
    QPointer<MacWeekAtAGlanceCardModel> self(this);
    m_calendar.setModelContext(m_context);
    std::optional<QUuid> meetingId = chosen->meetingId;
    if (!meetingId) {
        // The index is resolved before the first suspension, while m_events and the entry still
        // belong together, and the event is copied for the same reason as the entry.
        const CalendarEvent event = m_events->at(chosen->event);
        auto finding = m_calendar.meetingForEvent(event);
        const std::shared_ptr<Meeting> meeting = co_await std::move(finding);
        if (meeting)
            meetingId = meeting->id();
    }
    // Without a meeting nothing is posted, and without the card m_center may not be touched.
    if (!self || !meetingId)
        co_return;
    m_center.post(QString::fromLatin1(Names::macNavigateToMeeting), {{QString::fromLatin1(Names::meetingIDKey), uuidText(*meetingId)}});
}

}  // namespace tanvo
