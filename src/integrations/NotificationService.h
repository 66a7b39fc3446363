#pragma once

// Meeting and deadline reminders through the desktop notification centre.
//
// Meeting reminders: "meeting_" + the meeting's id + "_" + the lead time in minutes, user-info
// "type" "meeting_reminder", "meetingId", "minutesBefore"; one per future meeting that is not
// cancelled, "meetingReminderMinutes" before its start (15 when unset). Deadline reminders:
// "deadline_" + the deadline's id, user-info "type" "deadline", "meetingId", "deadlineId", one
// hour before each open deadline. A meeting's pending deadline reminders are withdrawn before
// they are scheduled again, and when a deadline is completed or its meeting deleted.
// Main thread only.

#include "platform/UserNotificationCenter.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;
struct Deadline;
class UserDefaults;
class UserNotificationCenter;

class NotificationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY isAuthorizedChanged)
    Q_PROPERTY(int authorizationStatus READ authorizationStatus NOTIFY authorizationStatusChanged)
    Q_PROPERTY(int alertSetting READ alertSetting NOTIFY alertSettingChanged)
    Q_PROPERTY(int soundSetting READ soundSetting NOTIFY soundSettingChanged)

public:
    // `center`: the notification centre to use (the application's when null).
    explicit NotificationService(UserDefaults& defaults, UserNotificationCenter* center = nullptr, QObject* parent = nullptr);
    ~NotificationService() override;
    static NotificationService& shared();
    static void setSharedForTesting(NotificationService* service);

    bool isAuthorized() const { return m_isAuthorized; }
    int authorizationStatus() const { return m_authorizationStatus; }
    int alertSetting() const { return m_alertSetting; }
    int soundSetting() const { return m_soundSetting; }
    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context);

    // The lead time in minutes, or absent when meeting reminders are disabled.
    std::optional<qint64> effectiveLeadMinutes() const;
    // "In 45 minutes", "In 1 hour", "In 2 hours".
    static QString subtitleForLeadTime(qint64 minutes);
    static QString statusName(int status);

    QCoro::Task<bool> requestAuthorization();
    QCoro::Task<void> refreshAuthorizationStatus();
    QCoro::Task<void> scheduleMeetingReminders();
    QCoro::Task<void> scheduleMeetingReminder(std::shared_ptr<Meeting> meeting);
    QCoro::Task<void> scheduleReminder(std::shared_ptr<Meeting> meeting, qint64 minutesBefore);
    // One meeting's reminder request and the time it stands for, or nothing (the reason logged).
    struct MeetingReminder {
        NotificationRequest request;
        QDateTime time;
    };
    std::optional<MeetingReminder> meetingReminder(const Meeting& meeting, qint64 minutesBefore) const;
    std::optional<MeetingReminder> meetingReminder(const QUuid& meetingId, const QString& title, const std::optional<QDateTime>& startTime,
                                                   bool isCancelled, qint64 minutesBefore) const;
    QCoro::Task<void> cancelAllMeetingReminders();
    QCoro::Task<void> printPendingMeetingReminders();
    // Opens the desktop's notification settings (GNOME's or KDE's settings program). Nothing
    // when one was started; otherwise the text that says which programs are missing.
    std::optional<QString> openSystemNotificationSettings();

    QCoro::Task<void> scheduleDeadlineReminders(std::shared_ptr<Meeting> meeting);
    QCoro::Task<void> scheduleDeadlineReminder(QUuid meetingId, QString meetingTitle, Deadline deadline,
                                               std::optional<QDateTime> reminderTime = std::nullopt);
    // The user completed (or removed) a deadline: its pending reminder goes.
    void cancelDeadlineReminder(const QUuid& deadlineId);
    // A meeting was deleted or merged away: its pending meeting and deadline reminders go.
    void meetingDeleted(const QUuid& meetingId) { removePendingRemindersForMeeting(meetingId); }
    // The same on the application's notification centre, for callers without the service.
    static int removePendingRemindersForMeeting(const QUuid& meetingId);

signals:
    void isAuthorizedChanged();
    void authorizationStatusChanged();
    void alertSettingChanged();
    void soundSettingChanged();

private:
    void applySettings(bool includeAlertAndSound);
    void setIsAuthorized(bool value);
    UserNotificationCenter& center() const;
    // Schedules the reminders with one write of the pending list and logs each.
    void addMeetingReminders(const QList<MeetingReminder>& reminders);
    void removeDeadlineRemindersOfMeeting(const QUuid& meetingId);
    void removeStaleDeadlineReminders(const QSet<QString>& openDeadlineReminders);

    UserDefaults& m_defaults;
    UserNotificationCenter* m_center;
    DataContext* m_modelContext = nullptr;
    bool m_isAuthorized = false;
    int m_authorizationStatus = 0;
    int m_alertSetting = 0;
    int m_soundSetting = 0;
};

}  // namespace tanvo
