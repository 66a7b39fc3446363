#pragma once

#include "views/settings/SourceListModel.h"
#include "views/settings/SettingsKeys.h"

#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace tanvo {

class CalendarService;
class MacCalendarAutoRecordService;
class MacConferencingDetectionService;
class MacRemindersService;
class NotificationService;

// The General tab: the name and the appearance, the menu bar, meeting reminders with the
// notification permission's state, the source calendar (and the calendar files and address cards
// the application reads, the form "calendar access" takes here), three meeting automation
// switches and the reminders folder with its default list.
class GeneralSettingsTabModel : public SettingsTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool useDarkMode READ useDarkMode WRITE setUseDarkMode NOTIFY useDarkModeChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY notificationsEnabledChanged)
    Q_PROPERTY(int meetingReminderMinutes READ meetingReminderMinutes WRITE setMeetingReminderMinutes NOTIFY meetingReminderMinutesChanged)
    Q_PROPERTY(bool menuBarExtraEnabled READ menuBarExtraEnabled WRITE setMenuBarExtraEnabled NOTIFY menuBarExtraEnabledChanged)
    Q_PROPERTY(bool autoEndMeetingsAtScheduledEnd READ autoEndMeetingsAtScheduledEnd WRITE setAutoEndMeetingsAtScheduledEnd NOTIFY autoEndMeetingsAtScheduledEndChanged)
    Q_PROPERTY(bool keepRunningInBackground READ keepRunningInBackground WRITE setKeepRunningInBackground NOTIFY keepRunningInBackgroundChanged)
    Q_PROPERTY(QString keepRunningHelp READ keepRunningHelp NOTIFY menuBarExtraEnabledChanged)
    Q_PROPERTY(QVariantList reminderOptions READ reminderOptions CONSTANT)
    Q_PROPERTY(int reminderIndex READ reminderIndex NOTIFY meetingReminderMinutesChanged)
    Q_PROPERTY(QString notificationStatusLabel READ notificationStatusLabel NOTIFY notificationStatusChanged)
    Q_PROPERTY(QString notificationSymbol READ notificationSymbol NOTIFY notificationStatusChanged)
    Q_PROPERTY(QString notificationTone READ notificationTone NOTIFY notificationStatusChanged)
    Q_PROPERTY(QString notificationMessage READ notificationMessage NOTIFY notificationStatusChanged)
    Q_PROPERTY(bool showsOpenNotificationSettings READ showsOpenNotificationSettings NOTIFY notificationStatusChanged)
    // Why the notification settings did not open (no settings program); empty otherwise.
    Q_PROPERTY(QString notificationSettingsProblem READ notificationSettingsProblem NOTIFY notificationSettingsProblemChanged)
    Q_PROPERTY(bool proactivePrepEnabled READ proactivePrepEnabled WRITE setProactivePrepEnabled NOTIFY automationChanged)
    Q_PROPERTY(bool conferencingPromptEnabled READ conferencingPromptEnabled WRITE setConferencingPromptEnabled NOTIFY automationChanged)
    Q_PROPERTY(tanvo::SourceListModel* calendarSources READ calendarSources CONSTANT)
    Q_PROPERTY(tanvo::SourceListModel* contactSources READ contactSources CONSTANT)
    Q_PROPERTY(bool hasCalendarAccess READ hasCalendarAccess NOTIFY calendarsChanged)
    Q_PROPERTY(QString calendarMessage READ calendarMessage NOTIFY calendarsChanged)
    // What the calendar files' last read left out (a line or a part of a file too large to
    // read), one line per file; empty when everything was read.
    Q_PROPERTY(QString calendarReadNotice READ calendarReadNotice NOTIFY calendarsChanged)
    Q_PROPERTY(QVariantList calendarOptions READ calendarOptions NOTIFY calendarsChanged)
    Q_PROPERTY(int calendarIndex READ calendarIndex NOTIFY calendarsChanged)
    Q_PROPERTY(bool hasRemindersAccess READ hasRemindersAccess NOTIFY remindersChanged)
    Q_PROPERTY(QString remindersTitle READ remindersTitle NOTIFY remindersChanged)
    Q_PROPERTY(QString remindersDetail READ remindersDetail NOTIFY remindersChanged)
    Q_PROPERTY(QString remindersFolder READ remindersFolder NOTIFY remindersChanged)
    Q_PROPERTY(QVariantList reminderListOptions READ reminderListOptions NOTIFY remindersChanged)
    Q_PROPERTY(int reminderListIndex READ reminderListIndex NOTIFY remindersChanged)

public:
    struct Services {
        NotificationService* notifications = nullptr;
        CalendarService* calendar = nullptr;
        MacRemindersService* reminders = nullptr;
        MacCalendarAutoRecordService* autoRecord = nullptr;
        MacConferencingDetectionService* conferencing = nullptr;
        static Services shared();
    };

    // The notification status row for a permission state.
    struct NotificationRow {
        QString label;
        QString symbol;
        QString tone;  // "secondary", "orange" or "green"
        QString message;
        bool showsOpenSettings = false;
    };
    static NotificationRow notificationRowFor(int status, bool alertsDisabled, bool soundsDisabled);

    explicit GeneralSettingsTabModel(QObject* parent = nullptr);
    GeneralSettingsTabModel(UserDefaults& defaults, Services services, QObject* parent = nullptr);

    bool useDarkMode() const { return boolSetting(QStringLiteral("useDarkMode")); }
    void setUseDarkMode(bool value) { writeSetting(QStringLiteral("useDarkMode"), value); }
    QString userName() const { return textSetting(QStringLiteral("userName")); }
    void setUserName(const QString& value) { writeSetting(QStringLiteral("userName"), value); }
    bool notificationsEnabled() const { return boolSetting(QStringLiteral("notificationsEnabled")); }
    // Turning reminders on asks for the permission (and turns back off when it is refused);
    // turning them off withdraws the pending meeting reminders.
    void setNotificationsEnabled(bool value);
    int meetingReminderMinutes() const { return int(integerSetting(QStringLiteral("meetingReminderMinutes"))); }
    // Records that the lead time is the user's choice, then reschedules the reminders.
    void setMeetingReminderMinutes(int minutes);
    bool menuBarExtraEnabled() const { return boolSetting(QStringLiteral("macMenuBarExtraEnabled")); }
    void setMenuBarExtraEnabled(bool value) { writeSetting(QStringLiteral("macMenuBarExtraEnabled"), value); }
    bool autoEndMeetingsAtScheduledEnd() const { return boolSetting(QStringLiteral("macAutoEndMeetingsAtScheduledEnd")); }
    void setAutoEndMeetingsAtScheduledEnd(bool value) { writeSetting(QStringLiteral("macAutoEndMeetingsAtScheduledEnd"), value); }
    bool keepRunningInBackground() const { return boolSetting(QStringLiteral("macKeepRunningInBackground")); }
    void setKeepRunningInBackground(bool value) { writeSetting(QStringLiteral("macKeepRunningInBackground"), value); }
    QString keepRunningHelp() const;

    // {"text", "value"}: 5, 10, 15, 30 minutes, 1 and 2 hours.
    QVariantList reminderOptions() const;
    int reminderIndex() const;
    Q_INVOKABLE void chooseReminderOption(int index);

    QString notificationStatusLabel() const;
    QString notificationSymbol() const;
    // "secondary", "orange" or "green".
    QString notificationTone() const;
    QString notificationMessage() const;
    bool showsOpenNotificationSettings() const;
    Q_INVOKABLE void openNotificationSettings();
    QString notificationSettingsProblem() const { return m_notificationSettingsProblem; }

    bool proactivePrepEnabled() const;
    void setProactivePrepEnabled(bool value);
    bool conferencingPromptEnabled() const;
    void setConferencingPromptEnabled(bool value);

    SourceListModel* calendarSources() const { return m_calendarSources; }
    SourceListModel* contactSources() const { return m_contactSources; }
    bool hasCalendarAccess() const { return m_hasCalendarAccess; }
    QString calendarMessage() const;
    QString calendarReadNotice() const;
    // "All calendars" (value "") and one entry per calendar: {"text": title, "value": id}.
    QVariantList calendarOptions() const { return m_calendarOptions; }
    int calendarIndex() const;
    Q_INVOKABLE void chooseCalendar(int index);

    bool hasRemindersAccess() const;
    QString remindersTitle() const;
    QString remindersDetail() const;
    QString remindersFolder() const;
    Q_INVOKABLE void chooseRemindersFolder(const QVariant& location);
    Q_INVOKABLE void requestRemindersAccess();
    // "System default" (value "") and one entry per reminders list; empty without access or lists.
    QVariantList reminderListOptions() const { return m_reminderListOptions; }
    int reminderListIndex() const;
    Q_INVOKABLE void chooseReminderList(int index);

    // The tab was shown: the permission states are read again and calendar-driven auto-recording
    // (which this tab offers no control for) is switched off.
    QCoro::Task<void> appear();
    Q_INVOKABLE void shown();

    // What the two switch reactions await, for tests.
    QCoro::Task<void> notificationsSwitched(bool on);
    QCoro::Task<void> leadTimeChanged();

signals:
    void useDarkModeChanged();
    void userNameChanged();
    void notificationsEnabledChanged();
    void meetingReminderMinutesChanged();
    void menuBarExtraEnabledChanged();
    void autoEndMeetingsAtScheduledEndChanged();
    void keepRunningInBackgroundChanged();
    void notificationStatusChanged();
    void notificationSettingsProblemChanged();
    void automationChanged();
    void calendarsChanged();
    void remindersChanged();

private:
    void refreshCalendars();
    void refreshReminderLists();
    NotificationRow currentNotificationRow() const;
    void showNotificationSettings();

    Services m_services;
    QString m_notificationSettingsProblem;
    SourceListModel* m_calendarSources;
    SourceListModel* m_contactSources;
    bool m_hasCalendarAccess = false;
    QVariantList m_calendarOptions;
    QMetaObject::Connection m_calendarNotices;
    QVariantList m_reminderListOptions;
};

}  // namespace tanvo
