/*
 * Turns upcoming calendar events into desktop reminders, start-recording posts and briefs prepared
 * ahead of time. start() owns the timer whose ticks run poll(); poll() first prepares briefs, then
 * brings the scheduled reminders in line with the current events, then announces the meetings that
 * begin. The identifiers of scheduled reminders live in the user defaults, so a later run can
 * still cancel or replace them. Because poll() is a coroutine, the service can change or be
 * destroyed at each wait, which is why a guarded pointer is checked after every one. Answers to
 * reminders come back through handleNotificationResponse().
 */
#include "integrations/detection/MacCalendarAutoRecordService.h"

#include "analysis/MeetingIntelligenceService.h"
#include "integrations/CalendarService.h"
#include "models/Meeting.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/FetchDescriptor.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tanvo {

namespace {

// Not owned. While it is set, shared() returns it and never builds the real instance.
MacCalendarAutoRecordService* sharedOverride = nullptr;

// A function-local static is built at first use, so it does not depend on the order in which
// global objects are initialised. The returned reference lets the setter and the shared instance
// work on the same slot.
std::function<void()>& sharedActivator()
{
    static std::function<void()> activator;
    return activator;
}

void log(const QString& message)
{
    Log::write(u"📅", u"MacCalendarAutoRecordService", message);
}

// Seconds since 1970, rounded to the nearest whole second, halves away from zero.
qint64 roundedEpochSeconds(const QDateTime& time)
{
    // Dividing as a double keeps the fraction that integer division would drop: 1700000000500 ms
    // becomes 1700000001.
    return std::llround(double(time.toMSecsSinceEpoch()) / 1000.0);
}

// Positive while `time` lies ahead of `now`, negative once it has passed; the windows in poll()
// rely on this sign.
double secondsFrom(const QDateTime& now, const QDateTime& time)
{
    return double(now.msecsTo(time)) / 1000.0;
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

}  // namespace

MacCalendarAutoRecordService::MacCalendarAutoRecordService(UserDefaults& defaults, UserNotificationCenter& notifications,
                                                           std::function<void()> activateApplication, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_notifications(notifications), m_activateApplication(std::move(activateApplication))
{
    // The members are set directly and not through the setters, so construction emits no signal
    // and starts no timer. Polling begins only with start() or a setter that calls it, even when
    // smart preparation is on.
    m_isEnabled = false;
    m_defaults.setValue(key(enabledKey), false);
    // A missing, zero or negative stored lead time gives 2 minutes; a stored 10 stays 10.
    const qint64 storedLead = m_defaults.optionalInteger(key(leadMinutesKey)).value_or(0);
    m_leadMinutes = storedLead > 0 ? int(storedLead) : 2;
    m_autoStartOnBegin = false;
    m_defaults.setValue(key(autoStartKey), false);
    m_proactivePrepEnabled = m_defaults.optionalBool(key(proactivePrepKey)).value_or(true);
    registerCategory();
}

// The timer is a child object and goes with the service. Reminders are not cancelled here: their
// identifiers stay in the defaults for the next run to reconcile.
MacCalendarAutoRecordService::~MacCalendarAutoRecordService() = default;

MacCalendarAutoRecordService& MacCalendarAutoRecordService::shared()
{
    // Checked before the static below, so a test that installs its own service never touches the
    // standard defaults or the real notification center.
    if (sharedOverride)
        return *sharedOverride;
    // Allocated once and never deleted, so it is not torn down among the other statics at exit.
    static MacCalendarAutoRecordService* instance = new MacCalendarAutoRecordService(
        UserDefaults::standard(), UserNotificationCenter::current(), [] {
            // The activator is looked up at each call, so it may be installed after the shared
            // instance exists; until then nothing is brought forward.
            if (sharedActivator())
                sharedActivator()();
        });
    return *instance;
}

void MacCalendarAutoRecordService::setSharedForTesting(MacCalendarAutoRecordService* service)
{
    sharedOverride = service;
}

void MacCalendarAutoRecordService::setApplicationActivator(std::function<void()> activator)
{
    sharedActivator() = std::move(activator);
}

// The action identifiers registered here are the ones handleNotificationResponse() compares with,
// and scheduleReminder() refers to the category by the same identifier. They must change together.
void MacCalendarAutoRecordService::registerCategory()
{
    NotificationCategory category;
    category.identifier = key(categoryID);
    category.actions = {{key(actionRecordID), QStringLiteral("Start Recording")}, {key(actionOpenID), QStringLiteral("Open Meeting")}};
    // Replaces only a category with the same identifier; the others stay registered.
    m_notifications.setCategory(category);
}

// --- Settings ----------------------------------------------------------------------------------

void MacCalendarAutoRecordService::setIsEnabled(bool enabled)
{
    // Set before the signal and before start(), because listeners and the poll read it. There is
    // no test for an unchanged value: enabling twice restarts the polling.
    m_isEnabled = enabled;
    emit isEnabledChanged();
    m_defaults.setValue(key(enabledKey), enabled);
    if (enabled) {
        start();
        return;
    }
    cancelScheduledReminders();
    // Smart preparation needs the timer too, so switching reminders off removes the timer only
    // when preparation is off as well.
    if (m_proactivePrepEnabled) {
        start();
    } else {
        delete m_pollTimer;
        // isPolling() and the next start() go by this pointer, so it must not keep the address of
        // the deleted timer.
        m_pollTimer = nullptr;
    }
}

void MacCalendarAutoRecordService::setProactivePrepEnabled(bool enabled)
{
    m_proactivePrepEnabled = enabled;
    emit proactivePrepEnabledChanged();
    m_defaults.setValue(key(proactivePrepKey), enabled);
    // The timer is shared by both features; it stops only when neither needs it.
    if (m_isEnabled || m_proactivePrepEnabled)
        start();
    else
        stop();
}

void MacCalendarAutoRecordService::setLeadMinutes(int minutes)
{
    m_leadMinutes = minutes;
    emit leadMinutesChanged();
    m_defaults.setValue(key(leadMinutesKey), qint64(minutes));
    // Every reminder is scheduled again with the new lead time.
    QPointer<MacCalendarAutoRecordService> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The reminder identifier holds the event and its start but not the lead time, and
        // scheduleReminder() skips an identifier that is already pending. Without this
        // cancellation the old reminders would keep their old fire time.
        self->cancelScheduledReminders();
        auto task = self->poll();
        Q_UNUSED(task);
    });
}

void MacCalendarAutoRecordService::setAutoStartOnBegin(bool enabled)
{
    // No poll is started here; the next one picks up the new value.
    m_autoStartOnBegin = enabled;
    emit autoStartOnBeginChanged();
    m_defaults.setValue(key(autoStartKey), enabled);
}

// --- Polling -----------------------------------------------------------------------------------

void MacCalendarAutoRecordService::start()
{
    // Removing the old timer first keeps one timer however often start() is called, and restarts
    // the interval.
    delete m_pollTimer;
    m_pollTimer = nullptr;
    QPointer<MacCalendarAutoRecordService> self(this);
    // The first poll runs from the event loop, after the caller has returned, so a setter finishes
    // its work before the poll begins.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        auto task = self->poll();
        Q_UNUSED(task);
    });
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(pollIntervalMs);
    // A tick does not wait for the previous poll; a finished task frees itself.
    connect(m_pollTimer, &QTimer::timeout, this, [this] {
        auto task = poll();
        Q_UNUSED(task);
    });
    m_pollTimer->start();
}

void MacCalendarAutoRecordService::stop()
{
    delete m_pollTimer;
    m_pollTimer = nullptr;
    cancelScheduledReminders();
}

bool MacCalendarAutoRecordService::isPolling() const
{
    return m_pollTimer != nullptr;
}

void MacCalendarAutoRecordService::cancelScheduledReminders()
{
    // Works from the stored list and not from memory, so it also reaches reminders scheduled by an
    // earlier run. The list is then removed, so the next poll finds nothing to compare with.
    m_notifications.removePendingRequests(m_defaults.stringListValue(key(scheduledIDsKey)));
    m_defaults.remove(key(scheduledIDsKey));
}

QString MacCalendarAutoRecordService::reminderIdentifier(const CalendarEvent& event)
{
    // An event without an identifier gets a random one at each call. Every poll then sees the
    // previous reminder as stale and replaces it with a new one.
    const QString identifier =
        event.eventIdentifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : event.eventIdentifier;
    // Holding the start in the identifier means that a moved meeting gets a new reminder and its
    // old one becomes stale. Event "abc" at 1700000000 gives "calendar-meeting-abc-1700000000"; an
    // event without a start uses 0.
    const qint64 seconds = event.startDate ? roundedEpochSeconds(*event.startDate) : 0;
    return QStringLiteral("calendar-meeting-") + identifier + u'-' + QString::number(seconds);
}

QString MacCalendarAutoRecordService::beginKey(const CalendarEvent& event)
{
    const qint64 seconds = event.startDate ? roundedEpochSeconds(*event.startDate) : 0;
    // Event "abc" at 1700000000 gives "abc|1700000000.0". The start is part of the key, so a
    // meeting moved to another time is announced again.
    return event.eventIdentifier + u'|' + QString::number(seconds) + QStringLiteral(".0");
}

QCoro::Task<void> MacCalendarAutoRecordService::poll()
{
    // Taken before the first wait, since `this` may be gone when the coroutine resumes.
    QPointer<MacCalendarAutoRecordService> self(this);
    if (!m_isEnabled && !m_proactivePrepEnabled)
        co_return;
    CalendarService& calendar = CalendarService::shared();
    if (!calendar.isAuthorized())
        co_return;
    auto fetch = calendar.fetchUpcomingEvents(1);
    const QList<CalendarEvent> events = co_await fetch;
    if (!self)
        co_return;
    // Read after the fetch, so the time spent waiting for it does not shift the windows below.
    const QDateTime now = Dates::now();
    const QDateTime horizonEnd = now.addMSecs(qint64(scheduleHorizon * 1000));

    if (m_proactivePrepEnabled) {
        for (const CalendarEvent& event : events) {
            if (!event.startDate)
                continue;
            const double untilStart = secondsFrom(now, *event.startDate);
            // Takes starts from just after now up to and including 1800 s ahead; a meeting that
            // starts at this very moment is skipped.
            if (untilStart <= 0 || untilStart > smartPrepHorizon)
                continue;
            auto prefetch = prefetchSmartPrep(event);
            // Awaited one event at a time and before any reminder is scheduled, so that
            // prepSnippet() can already find the finished brief.
            co_await prefetch;
            if (!self)
                co_return;
        }
    }

    // Tested again because the switch may have changed during the waits above.
    if (!m_isEnabled) {
        // With smart preparation alone the poll also clears reminders left from an earlier run.
        cancelScheduledReminders();
        co_return;
    }

    QSet<QString> keep;
    for (const CalendarEvent& event : events) {
        if (!event.startDate || *event.startDate <= now || *event.startDate > horizonEnd)
            continue;
        const QString identifier = reminderIdentifier(event);
        // Kept even when scheduleReminder() adds nothing, as for a reminder that is already
        // pending; otherwise that reminder would be removed below as stale.
        keep.insert(identifier);
        scheduleReminder(event, identifier);
    }
    const QStringList previousList = m_defaults.stringListValue(key(scheduledIDsKey));
    // What was scheduled before and is no longer wanted. With {A, B} stored and {B, C} kept, only
    // A is removed.
    const QSet<QString> stale = QSet<QString>(previousList.begin(), previousList.end()).subtract(keep);
    if (!stale.isEmpty())
        m_notifications.removePendingRequests(QStringList(stale.begin(), stale.end()));
    // Written even when empty, so the stored list matches this pass.
    m_defaults.setValue(key(scheduledIDsKey), QStringList(keep.begin(), keep.end()));

    if (events.isEmpty() || !m_autoStartOnBegin)
        co_return;
    QSet<QString> beginning;
    for (const CalendarEvent& event : events) {
        if (!event.startDate)
            continue;
        const double untilStart = secondsFrom(now, *event.startDate);
        // The window reaches from 75 s after the start to 15 s before it, 90 s in all, which is
        // wider than the 60 s between polls. A meeting 20 s ahead is passed over now and is found
        // 40 s after its start by the next poll.
        if (untilStart < -beginGraceWindow || untilStart > beginLeadWindow)
            continue;
        const QString begin = beginKey(event);
        beginning.insert(begin);
        if (m_announcedBeginKeys.contains(begin))
            continue;
        // Marked before the post, so anything the post sets off already finds this begin
        // announced. A receiver may also destroy the service, hence the check after it.
        m_announcedBeginKeys.insert(begin);
        AppNotificationCenter::shared().post(key(AppNotificationCenter::macAutoStartRecordingForEvent),
                                             {{key(userInfoEventIDKey), event.eventIdentifier}});
        if (!self)
            co_return;
    }
    // A begin that left its window cannot come back under the same key (the key holds the start).
    m_announcedBeginKeys.intersect(beginning);
}

void MacCalendarAutoRecordService::scheduleReminder(const CalendarEvent& event, const QString& identifier)
{
    if (!event.startDate)
        return;
    const QDateTime now = Dates::now();
    const QDateTime fireTime = event.startDate->addSecs(-qint64(m_leadMinutes) * 60);
    // No late reminder: for a 10:00 start with 5 minutes of lead, nothing is scheduled from 9:55
    // on.
    if (fireTime <= now)
        return;
    const QList<NotificationRequest> pending = m_notifications.pendingRequests();
    // Every poll comes through here for the same meetings, so a pending reminder is left as it is,
    // with the text it was given when it was scheduled.
    if (std::any_of(pending.begin(), pending.end(), [&](const NotificationRequest& request) { return request.identifier == identifier; }))
        return;
    NotificationRequest request;
    request.identifier = identifier;
    request.title = event.title.value_or(QStringLiteral("Upcoming meeting"));
    const QString startText = QLocale().toString(event.startDate->toLocalTime().time(), QLocale::ShortFormat);
    // Two cases are kept apart: a brief without usable text still gives the "Smart Prep ready"
    // subtitle, while the body falls back to its standard ending.
    const std::optional<QString> snippet = prepSnippet(event);
    if (snippet)
        request.subtitle = QStringLiteral("Smart Prep ready");
    request.body = QStringLiteral("Starts at ") + startText
                   + (snippet && !snippet->isEmpty() ? QStringLiteral(" · ") + *snippet : QStringLiteral(" · open Tanvo to record"));
    request.playsSound = true;
    request.isTimeSensitive = true;
    request.categoryIdentifier = key(categoryID);
    request.userInfo = {{key(userInfoEventIDKey), event.eventIdentifier}};
    // Never less than a second ahead: a fire time 200 ms away becomes 1000 ms.
    request.fireDate = now.addMSecs(std::max<qint64>(now.msecsTo(fireTime), 1000));
    // A failure is only logged. The request is then not pending, so the next poll tries again as
    // long as the fire time lies ahead.
    try {
        m_notifications.add(request);
    } catch (const DomainError& error) {
        log(QStringLiteral("failed to schedule reminder for ") + event.title.value_or(QString()) + QStringLiteral(": ")
            + error.description());
    }
}

// --- Smart preparation -------------------------------------------------------------------------

QString MacCalendarAutoRecordService::prefetchKey(const CalendarEvent& event)
{
    const qint64 seconds = event.startDate ? roundedEpochSeconds(*event.startDate) : 0;
    return event.eventIdentifier + u'|' + QString::number(seconds);
}

// The event is taken by value because the coroutine can outlast the caller's object.
QCoro::Task<void> MacCalendarAutoRecordService::prefetchSmartPrep(CalendarEvent event)
{
    if (event.eventIdentifier.isEmpty())
        co_return;
    const QString prefetch = prefetchKey(event);
    if (m_prefetchInFlight.contains(prefetch))
        co_return;
    QPointer<MacCalendarAutoRecordService> self(this);
    // Creating the preparation service reads the keychain in a nested event loop, where another
    // poll may run: that one leaves the event to the next poll instead of creating it again.
    static bool resolvingIntelligence = false;
    if (resolvingIntelligence)
        co_return;
    resolvingIntelligence = true;
    MeetingIntelligenceService& intelligence = MeetingIntelligenceService::shared();
    resolvingIntelligence = false;
    CalendarService& calendar = CalendarService::shared();
    // The store's context is handed over only when a service does not hold it yet: giving it to
    // the calendar service again would start a whole-store duplicate merge at every poll.
    DataContext& context = DataController::shared().mainContext();
    if (intelligence.modelContext() != &context)
        intelligence.setModelContext(&context);
    if (calendar.modelContext() != &context)
        calendar.setModelContext(&context);
    auto lookUp = calendar.meetingForEvent(event);
    const std::shared_ptr<Meeting> meeting = co_await lookUp;
    if (!self || !meeting)
        co_return;
    // Only a missing brief is generated, which keeps the repeated polls cheap.
    if (intelligence.cachedSmartPrep(meeting->id()))
        co_return;
    // From here until the removal below, isPrefetching() reports this event. Both kinds of caught
    // exception lead on to that removal, so a failed event can be tried again by a later poll.
    m_prefetchInFlight.insert(prefetch);
    try {
        auto generation = intelligence.generateSmartPrep(meeting, false);
        co_await generation;
    } catch (const DomainError& error) {
        log(QStringLiteral("prep prefetch failed for ") + event.title.value_or(QString()) + QStringLiteral(": ") + error.description());
    } catch (const std::exception& error) {
        log(QStringLiteral("prep prefetch failed for ") + event.title.value_or(QString()) + QStringLiteral(": ")
            + QString::fromUtf8(error.what()));
    }
    // The generation may outlast the service. The handlers above use only the local event, so they
    // work without it.
    if (self)
        m_prefetchInFlight.remove(prefetch);
}

std::optional<QString> MacCalendarAutoRecordService::prepSnippet(const CalendarEvent& event)
{
    if (event.eventIdentifier.isEmpty())
        return std::nullopt;
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = DataController::shared().mainContext().fetch<Meeting>(
            FetchDescriptor().whereEqual(QStringLiteral("calendarEventId"), event.eventIdentifier));
    } catch (const DomainError&) {
        return std::nullopt;
    }
    if (meetings.isEmpty())
        return std::nullopt;
    // Several stored meetings can carry the same event identifier. The one on the event's local
    // day is taken, otherwise the first one fetched.
    std::shared_ptr<Meeting> chosen = meetings.front();
    if (event.startDate) {
        const QDate day = event.startDate->toLocalTime().date();
        for (const auto& meeting : meetings)
            if (meeting->startTime() && meeting->startTime()->toLocalTime().date() == day) {
                chosen = meeting;
                break;
            }
    }
    // Looks only in the cache; building a reminder never starts a generation.
    const std::optional<CachedSmartPrep> brief = MeetingIntelligenceService::shared().cachedSmartPrep(chosen->id());
    if (!brief)
        return std::nullopt;
    return brief->notificationSnippet(prepSnippetLength);
}

void MacCalendarAutoRecordService::handleNotificationResponse(const QString& actionIdentifier, const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(key(userInfoEventIDKey));
    // Without a non-empty text identifier the response is ignored altogether, and the application
    // is not brought forward.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return;
    const QVariantMap info{{key(userInfoEventIDKey), value.toString()}};
    // The identifier is passed on under the same key. An action that is not known here posts
    // nothing but still brings the application forward.
    if (actionIdentifier == QLatin1String(actionRecordID))
        AppNotificationCenter::shared().post(key(AppNotificationCenter::macAutoStartRecordingForEvent), info);
    else if (actionIdentifier == QLatin1String(actionOpenID) || actionIdentifier == QLatin1String("default"))
        AppNotificationCenter::shared().post(key(AppNotificationCenter::macOpenCalendarMeeting), info);
    if (m_activateApplication)
        m_activateApplication();
}

}  // namespace tanvo
