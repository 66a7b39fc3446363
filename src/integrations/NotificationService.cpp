/*
 * Schedules and withdraws desktop notifications for upcoming meetings and open deadlines. A full
 * pass checks the preference, the lead time and the authorization status, reads the stored
 * meetings, drops reminders of deadlines no longer open, cancels the pending meeting reminders and
 * adds fresh ones in parts. Single meetings and deadlines take shorter paths that ask for
 * permission when none is recorded. The identifier prefixes "meeting_" and "deadline_" and the
 * meeting id in userInfo tie these paths together: removal finds requests by them, so every place
 * that builds or matches them must use the same form.
 */
#include "integrations/NotificationService.h"

#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/TimeSlice.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"
#include "platform/Text.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace tanvo {

namespace {

// While set, shared() returns this service and removePendingRemindersForMeeting uses its centre.
// It is a plain pointer that nothing here deletes, so whoever installs a service must reset it to
// null before destroying that service.
NotificationService* sharedOverride = nullptr;

void log(const QString& message)
{
    Log::write(QStringLiteral("🔔"), QStringLiteral("NotificationService"), message);
}

// The one spelling of an id used in identifiers and userInfo: upper case, no braces.
// removeStaleDeadlineReminders compares whole identifiers with case, so a second spelling
// elsewhere would make reminders of open deadlines look stale.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString logDate(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

// Gives the time in UTC with a fixed "+0000" suffix, whereas logDate gives local time with its
// zone. The same moment can therefore show different hours in neighbouring log lines.
QString defaultDate(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// A calendar trigger matches year, month, day, hour and minute: it fires at the start of the
// reminder's minute in the local calendar.
QDateTime startOfMinute(const QDateTime& time)
{
    // Seconds are cut off in local time, then the result goes back to UTC: a reminder due at
    // 09:45:30 fires at 09:45:00.
    const QDateTime local = time.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::LocalTime).toUTC();
}

bool isCancelled(const Meeting& meeting)
{
    return meeting.statusRaw() == rawValue(MeetingStatus::cancelled);
}

// What the reminders of one stored meeting are made from: read without its record (on a worker
// for a large store), so that a store of 100,000 meetings is neither held in memory nor read on
// the main thread each time the reminders are made again.
struct ReminderSource {
    QUuid id;
    QString title;
    std::optional<QDateTime> startTime;
    bool isCancelled = false;
    // "deadline_" and the id of each open deadline.
    QStringList openDeadlines;

    // The order here is the order of the values handed to fromValues, which reads them by index 0
    // to 4. Adding or moving a name means changing the indexes there as well.
    static const QStringList& fields()
    {
        static const QStringList names{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("startTime"),
                                       QStringLiteral("statusRaw"), QStringLiteral("deadlinesJSON")};
        return names;
    }
    static ReminderSource fromValues(const QVariantList& values)
    {
        ReminderSource source;
        source.id = values.value(0).toUuid();
        source.title = values.value(1).toString();
        // Stays empty for a meeting without a start time; the full pass then leaves that meeting
        // out of the upcoming list, though its open deadlines still count.
        source.startTime = optionalDateValue(values.value(2));
        source.isCancelled = values.value(3).toString() == rawValue(MeetingStatus::cancelled);
        // A cancelled meeting contributes no open deadlines, so the stale check in the full pass
        // removes whatever deadline reminders it still has pending.
        if (!source.isCancelled) {
            // An unreadable list holds no open deadline, as the record reads it.
            const QString deadlines = values.value(4).toString();
            for (const Deadline& deadline : decodeJsonList<Deadline>(deadlines).value_or(QList<Deadline>{}))
                if (!deadline.isCompleted)
                    source.openDeadlines.append(QStringLiteral("deadline_") + uuidText(deadline.id));
        }
        return source;
    }
};

// Every stored meeting as the reminders read it; none when the store cannot be read.
QCoro::Task<std::optional<QList<ReminderSource>>> readReminderSources(DataContext& context)
{
    return BackgroundRead::readItems<ReminderSource>(context, Meeting::schema(), ReminderSource::fields(), {}, &ReminderSource::fromValues,
                                                     &BackgroundRead::isWorthwhileForLongFields, [](const QString& error) {
                                                         log(QStringLiteral("❌ Failed to fetch meetings: ") + error);
                                                     });
}

// Reminders handed to the notification centre at once, and log lines written, in one turn.
constexpr qsizetype remindersPerPart = 2000;

}  // namespace

NotificationService::NotificationService(UserDefaults& defaults, UserNotificationCenter* center, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
{
}

NotificationService::~NotificationService() = default;

NotificationService& NotificationService::shared()
{
    if (sharedOverride)
        return *sharedOverride;
    // Built on the first call made without an override and kept until the process ends, since
    // nothing deletes it. It is given no centre, so center() looks up the current one for it.
    static auto* instance = new NotificationService(UserDefaults::standard());
    return *instance;
}

void NotificationService::setSharedForTesting(NotificationService* service)
{
    sharedOverride = service;
}

// Without an injected centre the current one is looked up on each call rather than stored, so a
// centre replaced later is picked up by the next call.
UserNotificationCenter& NotificationService::center() const
{
    return m_center ? *m_center : UserNotificationCenter::current();
}

void NotificationService::setModelContext(DataContext* context)
{
    if (context != m_modelContext)
        m_modelContext = context;
}

void NotificationService::setIsAuthorized(bool value)
{
    if (value != m_isAuthorized) {
        m_isAuthorized = value;
        emit isAuthorizedChanged();
    }
}

// Copies the centre's settings into the members and signals just the ones that changed. Each
// member is assigned before its signal, so a slot reading the property gets the new value.
// m_isAuthorized is not touched here; callers derive it from the status afterwards.
void NotificationService::applySettings(bool includeAlertAndSound)
{
    const int status = center().authorizationStatus();
    if (status != m_authorizationStatus) {
        m_authorizationStatus = status;
        emit authorizationStatusChanged();
    }
    if (includeAlertAndSound) {
        const int alert = center().alertSetting();
        if (alert != m_alertSetting) {
            m_alertSetting = alert;
            emit alertSettingChanged();
        }
        const int sound = center().soundSetting();
        if (sound != m_soundSetting) {
            m_soundSetting = sound;
            emit soundSettingChanged();
        }
    }
}

// Tells an unset preference from a chosen zero by means of a second flag. A stored 0 without the
// flag gives the default of 15; a 0 with the flag, or a negative number, gives nothing, which
// callers treat as reminders switched off. 600000 is cut to 525600.
std::optional<qint64> NotificationService::effectiveLeadMinutes() const
{
    const qint64 minutes = m_defaults.integerValue(QStringLiteral("meetingReminderMinutes"));
    if (minutes == 0 && !m_defaults.boolValue(QStringLiteral("meetingReminderMinutesWasSet")))
        return 15;
    if (minutes <= 0)
        return std::nullopt;
    // A lead time of more than a year is no reminder anyone wants; it keeps the arithmetic sane.
    return qMin<qint64>(minutes, 525600);
}

QString NotificationService::subtitleForLeadTime(qint64 minutes)
{
    if (minutes < 60)
        return QStringLiteral("In ") + Text::countedNoun(minutes, QStringLiteral("minute"));
    // Whole hours, rounded down: 60 and 90 both give "In 1 hour", 120 gives "In 2 hours". The
    // plural starts at 120 because that is the first value whose quotient is 2.
    return QStringLiteral("In ") + QString::number(minutes / 60) + QStringLiteral(" hour") + (minutes >= 120 ? QStringLiteral("s") : QString());
}

QString NotificationService::statusName(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Not Requested");
    case 1: return QStringLiteral("Denied");
    case 2: return QStringLiteral("Authorized");
    case 3: return QStringLiteral("Provisional");
    default: return QStringLiteral("Unknown");
    }
}

// Gives whether notifications are fully authorized at the end. A denied or authorized status is
// answered at once without a prompt; the other statuses go on to ask the centre.
QCoro::Task<bool> NotificationService::requestAuthorization()
{
    applySettings(true);
    if (m_authorizationStatus == UserNotificationCenter::denied) {
        setIsAuthorized(false);
        log(QStringLiteral("❌ Authorization status is .denied — no notification service answers. User must enable notifications in the desktop's notification settings."));
        co_return false;
    }
    if (m_authorizationStatus == UserNotificationCenter::authorized) {
        setIsAuthorized(true);
        co_return true;
    }
    const bool granted = center().requestAuthorization();
    setIsAuthorized(granted);
    // The settings are read again after the answer, and the status then decides rather than the
    // answer: a request that was granted but leaves the status at provisional still ends as not
    // authorized.
    applySettings(true);
    setIsAuthorized(m_authorizationStatus == UserNotificationCenter::authorized);
    log(QStringLiteral("Authorization ") + (granted ? QStringLiteral("granted") : QStringLiteral("denied")) + QStringLiteral(" — status=")
        + QString::number(m_authorizationStatus));
    co_return m_isAuthorized;
}

QCoro::Task<void> NotificationService::refreshAuthorizationStatus()
{
    applySettings(true);
    setIsAuthorized(m_authorizationStatus == UserNotificationCenter::authorized);
    co_return;
}

// Makes all meeting reminders anew from the store. With the preference off or no lead time it
// cancels the pending ones; with a status other than authorized it returns and leaves them as they
// are. It does not prompt for permission, unlike the paths for a single meeting or deadline.
QCoro::Task<void> NotificationService::scheduleMeetingReminders()
{
    if (!m_modelContext) {
        log(QStringLiteral("❌ No model context for scheduling reminders"));
        co_return;
    }
    if (!m_defaults.boolValue(QStringLiteral("notificationsEnabled"))) {
        log(QStringLiteral("'notificationsEnabled' is OFF — cancelling all meeting reminders"));
        co_await cancelAllMeetingReminders();
        co_return;
    }
    const auto lead = effectiveLeadMinutes();
    if (!lead) {
        log(QStringLiteral("Meeting reminders disabled (minutesBefore=0)"));
        co_await cancelAllMeetingReminders();
        co_return;
    }
    log(QStringLiteral("Scheduling reminders ") + QString::number(*lead) + QStringLiteral(" minutes before meetings"));
    // The status alone is refreshed, because the choice below does not depend on the alert and
    // sound settings.
    applySettings(false);
    setIsAuthorized(m_authorizationStatus == UserNotificationCenter::authorized);
    log(QStringLiteral("Notification authorization: ") + QString::number(m_authorizationStatus) + QStringLiteral(" (")
        + statusName(m_authorizationStatus) + QStringLiteral(")"));
    switch (m_authorizationStatus) {
    case UserNotificationCenter::authorized:
        break;
    case UserNotificationCenter::notDetermined:
        log(QStringLiteral("⚠️ Notifications not yet requested — flip the Meeting Reminders toggle in Settings to prompt."));
        co_return;
    case UserNotificationCenter::denied:
        log(QStringLiteral("❌ Notifications are DENIED at the desktop level. Open the desktop's notification settings to re-enable."));
        co_return;
    case UserNotificationCenter::provisional:
        log(QStringLiteral("⚠️ Notifications are authorized quietly. Open Tanvo notification settings and enable alerts/sounds for audible reminders."));
        co_return;
    default:
        log(QStringLiteral("❌ Unknown authorization status ") + QString::number(m_authorizationStatus) + QStringLiteral(", aborting."));
        co_return;
    }

    // This one moment selects the upcoming meetings and labels the log lines. meetingReminder
    // reads the clock again, so a reminder whose time arrives during a long pass is still skipped
    // there.
    const QDateTime now = Dates::now();
    log(QStringLiteral("Current time: ") + logDate(now));
    // The read suspends this coroutine, and the service or the context may be destroyed before it
    // resumes. Members must not be used after a suspension until the guard has been checked.
    QPointer<NotificationService> self(this);
    QPointer<DataContext> context(m_modelContext);
    auto reading = readReminderSources(*m_modelContext);
    const std::optional<QList<ReminderSource>> meetings = co_await std::move(reading);
    // A failed read ends the pass before anything is cancelled, so the reminders already pending
    // survive a store error instead of being wiped with nothing to replace them.
    if (!self || !context || !meetings)
        co_return;
    log(QStringLiteral("✅ Total meetings in database: ") + QString::number(meetings->size()));
    // Collected from all meetings, past ones included, since a deadline can still be open after
    // its meeting has taken place.
    QSet<QString> openDeadlines;
    for (const ReminderSource& meeting : *meetings)
        for (const QString& deadline : meeting.openDeadlines)
            openDeadlines.insert(deadline);
    removeStaleDeadlineReminders(openDeadlines);
    // Points into the list read above, which stays unchanged in this coroutine's frame, so the
    // pointers remain valid across the suspensions below.
    QList<const ReminderSource*> upcoming;
    for (const ReminderSource& meeting : *meetings)
        if (meeting.startTime && *meeting.startTime > now && !meeting.isCancelled)
            upcoming.append(&meeting);
    log(QStringLiteral("Meetings with future start times: ") + QString::number(upcoming.size()));
    // Thousands of upcoming meetings are gone through in slices, the event loop running between.
    TimeSlice slice;
    for (const ReminderSource* meeting : upcoming) {
        // The lead is in minutes: a start at 10:00 with a lead of 15 gives 09:45. A meeting can be
        // upcoming and still be skipped, for example one that starts in 10 minutes with that same
        // lead.
        const QDateTime reminder = meeting->startTime->addSecs(-*lead * 60);
        Log::writeLine(QStringLiteral("🔔   - '") + meeting->title + QStringLiteral("' starts ") + logDate(*meeting->startTime)
                       + QStringLiteral(", reminder at ") + logDate(reminder) + QStringLiteral(" - ")
                       + (reminder > now ? QStringLiteral("WILL schedule") : QStringLiteral("SKIPPED (past)")));
        if (slice.isDue()) {
            auto waiting = slice.next();
            co_await std::move(waiting);
            if (!self)
                co_return;
        }
    }
    // Cancelling comes before adding: a meeting that was moved, deleted or cancelled, or a lead
    // time that changed, would otherwise leave its old request behind. It also has to stay after
    // the read, so that a failed read costs nothing.
    co_await cancelAllMeetingReminders();
    QList<MeetingReminder> reminders;
    for (const ReminderSource* meeting : upcoming) {
        if (const auto reminder = meetingReminder(meeting->id, meeting->title, meeting->startTime, meeting->isCancelled, *lead))
            reminders.append(*reminder);
        if (slice.isDue()) {
            auto waiting = slice.next();
            co_await std::move(waiting);
            if (!self)
                co_return;
        }
    }
    // Handed to the centre a part at a time, each part a turn of its own: the centre replaces
    // requests of the same identifiers and stores its list (in the background when it is long).
    for (qsizetype first = 0; first < reminders.size(); first += remindersPerPart) {
        // The last part may be shorter: 5000 reminders go out as 2000, 2000 and 1000. An error in
        // one part is logged inside the call and does not stop the parts that follow.
        addMeetingReminders(reminders.mid(first, remindersPerPart));
        auto waiting = slice.next();
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    // Counts the upcoming meetings gone through, including those skipped because their reminder
    // time has passed; the pending list printed next shows what the centre really holds.
    log(QStringLiteral("Processed ") + QString::number(upcoming.size()) + QStringLiteral(" upcoming meetings"));
    co_await printPendingMeetingReminders();
}

// Adds the reminder of one meeting without a full pass. When reminders are off it returns without
// cancelling anything, so clearing pending requests is left to scheduleMeetingReminders and the
// removal methods.
QCoro::Task<void> NotificationService::scheduleMeetingReminder(std::shared_ptr<Meeting> meeting)
{
    if (!m_defaults.boolValue(QStringLiteral("notificationsEnabled"))) {
        log(QStringLiteral("'notificationsEnabled' is OFF — skipping per-meeting schedule"));
        co_return;
    }
    const auto lead = effectiveLeadMinutes();
    if (!lead) {
        log(QStringLiteral("Meeting reminders disabled (minutesBefore=0)"));
        co_return;
    }
    co_await scheduleReminder(std::move(meeting), *lead);
}

std::optional<NotificationService::MeetingReminder> NotificationService::meetingReminder(const Meeting& meeting,
                                                                                       qint64 minutesBefore) const
{
    return meetingReminder(meeting.id(), meeting.title(), meeting.startTime(), isCancelled(meeting), minutesBefore);
}

// Builds the request without handing it to the centre, so the full pass can collect many before
// adding them. Gives nothing, with the reason logged, for a lead below 1, a missing start time, a
// cancelled meeting or a reminder time that is not in the future.
std::optional<NotificationService::MeetingReminder> NotificationService::meetingReminder(const QUuid& meetingId, const QString& title,
                                                                                       const std::optional<QDateTime>& startTime,
                                                                                       bool isCancelled, qint64 minutesBefore) const
{
    if (minutesBefore < 1) {
        log(QStringLiteral("Skipping reminder - minutesBefore is 0"));
        return std::nullopt;
    }
    if (!startTime) {
        log(QStringLiteral("Skipping reminder for '") + title + QStringLiteral("' - no start time"));
        return std::nullopt;
    }
    if (isCancelled) {
        log(QStringLiteral("Skipping reminder for '") + title + QStringLiteral("' - meeting cancelled"));
        return std::nullopt;
    }
    const QDateTime start = *startTime;
    const QDateTime reminder = start.addSecs(-minutesBefore * 60);
    const QDateTime now = Dates::now();
    // A reminder due exactly now counts as passed too.
    if (reminder <= now) {
        log(QStringLiteral("Skipping '") + title + QStringLiteral("' - reminder time already passed"));
        Log::writeLine(QStringLiteral("🔔   Meeting starts: ") + defaultDate(start));
        Log::writeLine(QStringLiteral("🔔   Reminder would be: ") + defaultDate(reminder));
        Log::writeLine(QStringLiteral("🔔   Current time: ") + defaultDate(now));
        return std::nullopt;
    }
    NotificationRequest request;
    // The lead is part of the identifier, as in "meeting_<id>_15". Scheduling again with the same
    // lead replaces the request, while a lead of 30 makes a different one, so cancelling has to go
    // by the prefix and not by a rebuilt identifier.
    request.identifier = QStringLiteral("meeting_") + uuidText(meetingId) + QLatin1Char('_') + QString::number(minutesBefore);
    request.title = QStringLiteral("📅 Meeting Starting Soon");
    request.subtitle = subtitleForLeadTime(minutesBefore);
    // The body is the bare title; addMeetingReminders and printPendingMeetingReminders read it
    // back as the meeting's name in their log lines.
    request.body = title;
    request.isTimeSensitive = true;
    // The meetingId entry is what removePendingRemindersForMeeting matches, so it must stay even
    // if the identifier's form changes.
    request.userInfo = {{QStringLiteral("type"), QStringLiteral("meeting_reminder")},
                        {QStringLiteral("meetingId"), uuidText(meetingId)},
                        {QStringLiteral("minutesBefore"), minutesBefore}};
    request.fireDate = startOfMinute(reminder);
    // Carries the exact time beside the request, because fireDate has already lost its seconds and
    // the log reports the exact one.
    return MeetingReminder{request, reminder};
}

void NotificationService::addMeetingReminders(const QList<MeetingReminder>& reminders)
{
    if (reminders.isEmpty())
        return;
    QList<NotificationRequest> requests;
    for (const MeetingReminder& reminder : reminders)
        requests.append(reminder.request);
    // The reminders go to the centre in a single call, so a DomainError skips the "Scheduled"
    // lines of the whole list and logs one failure instead. The error does not reach the caller.
    try {
        center().add(requests);
        for (const MeetingReminder& reminder : reminders)
            log(QStringLiteral("Scheduled meeting reminder for '") + reminder.request.body + QStringLiteral("' at ")
                + defaultDate(reminder.time));
    } catch (const DomainError& error) {
        log(QStringLiteral("Failed to schedule meeting reminder: ") + error.description());
    }
}

QCoro::Task<void> NotificationService::scheduleReminder(std::shared_ptr<Meeting> meeting, qint64 minutesBefore)
{
    // Permission is asked for only if the meeting could have a reminder at all, so no prompt
    // appears for a cancelled meeting or one without a start time. Those cases fall through to
    // meetingReminder, which logs why they are skipped.
    if (!m_isAuthorized && minutesBefore >= 1 && meeting->startTime() && !isCancelled(*meeting)) {
        log(QStringLiteral("Not authorized, requesting permission..."));
        co_await requestAuthorization();
        if (!m_isAuthorized) {
            log(QStringLiteral("Permission denied, cannot schedule reminder"));
            co_return;
        }
    }
    if (const auto reminder = meetingReminder(*meeting, minutesBefore))
        addMeetingReminders({*reminder});
}

QCoro::Task<void> NotificationService::cancelAllMeetingReminders()
{
    // Goes by prefix, so deadline reminders stay pending and meeting reminders made with any
    // earlier lead time are caught.
    const int removed = center().removePendingRequests(
        [](const NotificationRequest& request) { return request.identifier.startsWith(QStringLiteral("meeting_")); });
    log(QStringLiteral("Cancelled ") + QString::number(removed) + QStringLiteral(" meeting reminders"));
    co_return;
}

QCoro::Task<void> NotificationService::printPendingMeetingReminders()
{
    // The matching requests are copied first, since the loop below may suspend and the centre's
    // own list can change in the meantime.
    QList<NotificationRequest> pending;
    for (const NotificationRequest& request : center().pendingRequests())
        if (request.identifier.startsWith(QStringLiteral("meeting_")))
            pending.append(request);
    Log::writeLine(QStringLiteral("🔔 DEBUG: ") + QString::number(pending.size()) + QStringLiteral(" pending meeting reminders:"));
    if (pending.isEmpty())
        Log::writeLine(QStringLiteral("🔔 DEBUG: No meeting reminders scheduled!"));
    QPointer<NotificationService> self(this);
    TimeSlice slice;
    for (const NotificationRequest& request : pending) {
        if (slice.isDue()) {
            auto waiting = slice.next();
            co_await std::move(waiting);
            if (!self)
                co_return;
        }
        if (!request.fireDate.isValid()) {
            Log::writeLine(QStringLiteral("🔔   - '") + request.body + QStringLiteral("' (unknown trigger)"));
            continue;
        }
        const QDateTime local = request.fireDate.toLocalTime();
        Log::writeLine(QStringLiteral("🔔   - '") + request.body + QStringLiteral("' at ") + QString::number(local.time().hour())
                       + QLatin1Char(':') + QStringLiteral("%1").arg(local.time().minute(), 2, 10, QLatin1Char('0'))
                       + QStringLiteral(" on ") + QString::number(local.date().month()) + QLatin1Char('/')
                       + QString::number(local.date().day()) + QLatin1Char('/') + QString::number(local.date().year()));
    }
    co_return;
}

// Gives nothing when a settings program was started, otherwise a message for the user. A program
// that is installed but does not start is passed over for the next in the list.
std::optional<QString> NotificationService::openSystemNotificationSettings()
{
    // The desktops' own notification settings pages; the first one installed opens.
    const QList<QStringList> commands{{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")},
                                      {QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")}};
    for (const QStringList& command : commands) {
        if (QStandardPaths::findExecutable(command.first()).isEmpty())
            continue;
        if (QProcess::startDetached(command.first(), command.mid(1)))
            return std::nullopt;
    }
    log(QStringLiteral("⚠️ No notification settings program to open"));
    return QStringLiteral("No notification settings program is installed: neither gnome-control-center nor "
                          "systemsettings was found. Use your desktop's own notification settings.");
}

// --- Deadline reminders ----------------------------------------------------------------------

void NotificationService::removeDeadlineRemindersOfMeeting(const QUuid& meetingId)
{
    const QString id = uuidText(meetingId);
    // Deadline requests carry the deadline's id in their identifier, not the meeting's, so the
    // owning meeting has to be found through userInfo.
    center().removePendingRequests([&](const NotificationRequest& request) {
        return request.identifier.startsWith(QStringLiteral("deadline_"))
               && request.userInfo.value(QStringLiteral("meetingId")).toString().compare(id, Qt::CaseInsensitive) == 0;
    });
}

void NotificationService::removeStaleDeadlineReminders(const QSet<QString>& open)
{
    // `open`: the open deadlines' reminder identifiers: a pending reminder of anything else (a
    // completed or removed deadline, a deleted or cancelled meeting) should not fire.
    center().removePendingRequests([&](const NotificationRequest& request) {
        return request.identifier.startsWith(QStringLiteral("deadline_")) && !open.contains(request.identifier);
    });
}

void NotificationService::cancelDeadlineReminder(const QUuid& deadlineId)
{
    center().removePendingRequests({QStringLiteral("deadline_") + uuidText(deadlineId)});
}

// Removes both kinds of reminder for one meeting and gives the centre's count of removed requests.
// It picks the override's centre or the current one directly, so calling it does not create the
// shared service.
int NotificationService::removePendingRemindersForMeeting(const QUuid& meetingId)
{
    const QString id = uuidText(meetingId);
    UserNotificationCenter& center = sharedOverride ? sharedOverride->center() : UserNotificationCenter::current();
    return center.removePendingRequests([&](const NotificationRequest& request) {
        return (request.identifier.startsWith(QStringLiteral("meeting_")) || request.identifier.startsWith(QStringLiteral("deadline_")))
               && request.userInfo.value(QStringLiteral("meetingId")).toString().compare(id, Qt::CaseInsensitive) == 0;
    });
}

QCoro::Task<void> NotificationService::scheduleDeadlineReminders(std::shared_ptr<Meeting> meeting)
{
    // Taken as a copy before the first suspension, so the loop runs over one fixed list even if
    // the record is edited while a permission request is pending.
    const QList<Deadline> deadlines = meeting->deadlines();
    // What was scheduled before for this meeting goes first, so a deadline that was completed,
    // edited away or moved leaves nothing behind.
    removeDeadlineRemindersOfMeeting(meeting->id());
    // Checked after the removal above, so a cancelled meeting loses its old deadline reminders and
    // gets no new ones.
    if (isCancelled(*meeting))
        co_return;
    for (const Deadline& deadline : deadlines) {
        if (deadline.isCompleted)
            continue;
        co_await scheduleDeadlineReminder(meeting->id(), meeting->title(), deadline);
    }
}

// The arguments are taken by value because the coroutine may suspend while asking for permission,
// and references to the caller's objects might not outlive that.
QCoro::Task<void> NotificationService::scheduleDeadlineReminder(QUuid meetingId, QString meetingTitle, Deadline deadline,
                                                                std::optional<QDateTime> reminderTime)
{
    if (!m_isAuthorized) {
        co_await requestAuthorization();
        if (!m_isAuthorized)
            co_return;
    }
    // Without an explicit time the reminder comes one hour before the deadline: due at 17:00, it
    // is set for 16:00. A deadline without a valid date gives an invalid time and ends here, as
    // does a time already reached.
    const QDateTime when = reminderTime.value_or(deadline.dueDate.addSecs(-3600));
    if (!when.isValid() || when <= Dates::now())
        co_return;
    NotificationRequest request;
    // One identifier per deadline, with no lead time in it, so cancelDeadlineReminder can rebuild
    // it from the deadline's id alone.
    request.identifier = QStringLiteral("deadline_") + uuidText(deadline.id);
    request.title = QStringLiteral("⏰ Deadline Approaching");
    request.body = deadline.description + QStringLiteral("\nMeeting: ") + meetingTitle;
    request.isTimeSensitive = true;
    request.badge = 1;
    request.userInfo = {{QStringLiteral("type"), QStringLiteral("deadline")},
                        {QStringLiteral("meetingId"), uuidText(meetingId)},
                        {QStringLiteral("deadlineId"), uuidText(deadline.id)}};
    request.fireDate = startOfMinute(when);
    // A failure is logged and swallowed, so scheduleDeadlineReminders carries on with the
    // meeting's remaining deadlines.
    try {
        center().add(request);
        log(QStringLiteral("Scheduled deadline reminder for ") + defaultDate(when));
    } catch (const DomainError& error) {
        log(QStringLiteral("Failed to schedule: ") + error.description());
    }
}

}  // namespace tanvo
