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
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/today/TodayCards.h"

#include <QHash>
#include <QSet>

namespace tanvo {

using Names = AppNotificationCenter;

namespace {

bool hasFreshBrief(const QUuid& meetingId)
{
    return MeetingIntelligenceService::shared().cachedSmartPrep(meetingId).has_value();
}

const QList<QByteArray> eventRoles{"rowId", "entryId", "title", "timeText", "attendeeCount", "statusSymbol", "statusColor", "statusText"};

// The rows to show of `target` now: those `shown` has already and, in their order, as many new
// ones as `budget` still allows (which they use up).
QList<QVariantMap> rowsWithinBudget(const QList<QVariantMap>& target, const CopilotListModel& shown, int& budget)
{
    QSet<QString> present;
    for (const QVariantMap& row : shown.rows())
        present.insert(row.value(QStringLiteral("rowId")).toString());
    QList<QVariantMap> rows;
    for (const QVariantMap& row : target) {
        if (present.contains(row.value(QStringLiteral("rowId")).toString())) {
            rows.append(row);
        } else if (budget > 0) {
            --budget;
            rows.append(row);
        }
    }
    return rows;
}

}  // namespace

MacWeekAtAGlanceCardModel::MacWeekAtAGlanceCardModel(QObject* parent)
    : MacWeekAtAGlanceCardModel(&DataController::shared().mainContext(), CalendarService::shared(),
                                AppNotificationCenter::shared(), {}, parent)
{
}

MacWeekAtAGlanceCardModel::MacWeekAtAGlanceCardModel(DataContext* context, CalendarService& calendar,
                                                     AppNotificationCenter& center, today::HasBrief hasBrief, QObject* parent)
    : QObject(parent), m_context(context), m_calendar(calendar), m_center(center),
      m_hasBrief(hasBrief ? std::move(hasBrief) : today::HasBrief(hasFreshBrief))
{
    m_dayRows = new CopilotListModel({"rowId", "weekday", "dayNumber", "eventCount", "events"}, this);
    m_fillEvents.setSingleShot(true);
    m_fillEvents.setInterval(0);
    connect(&m_fillEvents, &QTimer::timeout, this, &MacWeekAtAGlanceCardModel::fillEventRows);
    m_readSavedMeetings.setSingleShot(true);
    m_readSavedMeetings.setInterval(0);
    connect(&m_readSavedMeetings, &QTimer::timeout, this, [this] {
        fetchMeetings();
        recompute();
    });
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
    connect(&m_clock, &QTimer::timeout, this, &MacWeekAtAGlanceCardModel::recompute);
    m_clock.start();
    fetchMeetings();
    recompute();
}

MacWeekAtAGlanceCardModel::~MacWeekAtAGlanceCardModel() = default;

void MacWeekAtAGlanceCardModel::fetchMeetings()
{
    if (!m_context)
        return;
    try {
        // Only the meetings of the week's events can be linked to one: the store finds them by
        // the events' identifiers instead of every meeting being read and kept.
        QVariantList identifiers;
        for (const CalendarEvent& event : m_events) {
            if (!event.eventIdentifier.isEmpty())
                identifiers.append(event.eventIdentifier);
        }
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("calendarEventId"), FieldCondition::Op::In, identifiers});
        m_meetings = identifiers.isEmpty()
                         ? QList<std::shared_ptr<Meeting>>()
                         : m_context->fetch<Meeting>(descriptor.orderBy(QStringLiteral("startTime")).orderBy(QStringLiteral("createdAt")));
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacWeekAtAGlanceCard"), QString::fromUtf8(error.what()));
    }
}

void MacWeekAtAGlanceCardModel::recompute()
{
    const QDateTime now = Dates::now();
    const bool authorized = m_calendar.authorizationStatus() == CalendarService::fullAccess;
    m_groups = today::dayGroups(m_events, m_meetings, now, m_hasBrief);
    m_headerSubtitle = today::weekHeaderSubtitle(authorized, m_groups);
    const bool anyEvent = std::any_of(m_groups.begin(), m_groups.end(), [](const today::DayGroup& group) { return !group.events.isEmpty(); });
    m_content = !authorized ? QStringLiteral("access") : anyEvent ? QStringLiteral("days") : QStringLiteral("empty");

    QList<QVariantMap> rows;
    QHash<QString, CopilotListModel*> dayEvents;
    m_eventTargets.clear();
    for (const today::DayGroup& group : m_groups) {
        const QString dayId = group.date.toString(Qt::ISODate);
        CopilotListModel* eventRows = m_dayEvents.take(dayId);
        if (!eventRows)
            eventRows = new CopilotListModel(eventRoles, this);
        dayEvents.insert(dayId, eventRows);
        QList<QVariantMap> events;
        // Two events may share an identifier: each row's id counts the ones before it.
        QHash<QString, int> seen;
        for (const today::EventEntry& entry : group.events) {
            const auto style = today::prepStatusStyle(entry.prepStatus);
            const auto attendees = today::attendeeCountLabel(entry.event);
            const QString entryId = entry.id();
            const int occurrence = seen[entryId]++;
            events.append(QVariantMap{{QStringLiteral("rowId"), entryId + u'#' + QString::number(occurrence)},
                                      {QStringLiteral("entryId"), entryId},
                                      {QStringLiteral("title"), entry.event.title.value_or(QStringLiteral("Untitled meeting"))},
                                      {QStringLiteral("timeText"), today::clockText(*entry.event.startDate)},
                                      {QStringLiteral("attendeeCount"), attendees ? QString::number(*attendees) : QString()},
                                      {QStringLiteral("statusSymbol"), style.symbol},
                                      {QStringLiteral("statusColor"), colorFromHex(style.colorHex)},
                                      {QStringLiteral("statusText"), style.text}});
        }
        rows.append({{QStringLiteral("rowId"), dayId},
                     {QStringLiteral("weekday"), Text::upperCased(DateFormat::withPattern(group.date, QStringLiteral("EEE")))},
                     {QStringLiteral("dayNumber"), DateFormat::withPattern(group.date, QStringLiteral("d"))},
                     {QStringLiteral("eventCount"), int(events.size())},
                     {QStringLiteral("events"), QVariant::fromValue<QObject*>(eventRows)}});
        m_eventTargets.append({eventRows, std::move(events)});
    }
    // The days no longer shown leave the list before their rows are freed.
    const QList<CopilotListModel*> gone = m_dayEvents.values();
    m_dayEvents = std::move(dayEvents);
    m_dayRows->setRows(rows);
    for (CopilotListModel* eventRows : gone)
        eventRows->deleteLater();
    m_fillEvents.stop();
    fillEventRows();
    emit daysChanged();
}

void MacWeekAtAGlanceCardModel::fillEventRows()
{
    int budget = eventRowsPerTurn;
    bool complete = true;
    for (const auto& [eventRows, target] : std::as_const(m_eventTargets)) {
        const QList<QVariantMap> rows = rowsWithinBudget(target, *eventRows, budget);
        eventRows->setRows(rows);
        complete = complete && rows.size() == target.size();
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

QCoro::Task<void> MacWeekAtAGlanceCardModel::loadEvents()
{
    const int generation = ++m_loadGeneration;
    if (!m_calendar.isAuthorized()) {
        m_events.clear();
        m_meetings.clear();
        recompute();
        emit eventsLoaded();
        co_return;
    }
    if (!m_loading) {
        m_loading = true;
        emit loadingChanged();
    }
    ++m_runningLoads;
    QPointer<MacWeekAtAGlanceCardModel> self(this);
    auto fetch = m_calendar.fetchUpcomingEvents(8);
    const QList<CalendarEvent> fetched = co_await std::move(fetch);
    if (!self)
        co_return;
    --m_runningLoads;
    if (m_runningLoads == 0 && m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
    // A load that a later one replaced brings nothing to show: the later one's events do.
    if (generation != m_loadGeneration)
        co_return;
    m_events = today::eventsInWeekWindow(fetched, Dates::now());
    fetchMeetings();
    recompute();
    emit eventsLoaded();
}

void MacWeekAtAGlanceCardModel::openEntry(const QString& entryId)
{
    openEntryTask(entryId);
}

QCoro::Task<void> MacWeekAtAGlanceCardModel::openEntryTask(QString entryId)
{
    std::optional<today::EventEntry> chosen;
    for (const today::DayGroup& group : m_groups) {
        for (const today::EventEntry& entry : group.events) {
            if (entry.id() == entryId)
                chosen = entry;
        }
    }
    if (!chosen)
        co_return;
    QPointer<MacWeekAtAGlanceCardModel> self(this);
    m_calendar.setModelContext(m_context);
    std::shared_ptr<Meeting> meeting = chosen->resolvedMeeting;
    if (!meeting) {
        auto finding = m_calendar.meetingForEvent(chosen->event);
        meeting = co_await std::move(finding);
    }
    if (!self || !meeting)
        co_return;
    m_center.post(QString::fromLatin1(Names::macNavigateToMeeting), {{QString::fromLatin1(Names::meetingIDKey), uuidText(meeting->id())}});
}

}  // namespace tanvo
