#pragma once

// Watches the calendar for meetings about to start. Once a minute it reads the upcoming events
// and, by its settings: keeps one desktop reminder scheduled for every meeting of the next
// 6 hours, `leadMinutes` before its start ("Start Recording", "Open Meeting"); and, when a
// meeting begins with reminders and automatic start on, posts `macAutoStartRecordingForEvent`
// once per beginning. It turns the answer to a reminder into `macAutoStartRecordingForEvent` or
// `macOpenCalendarMeeting`. It never stops a recording.
//
// Reminders and automatic start begin switched off in every run (construction stores false);
// the smart-preparation switch and the lead time carry over. With smart preparation on, every
// poll prepares the brief of each meeting that starts within 30 minutes, so a reminder can show
// its first lines ("Smart Prep ready"). Main thread only.

#include "integrations/CalendarStore.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QTimer;

namespace tanvo {

class CalendarService;
class UserDefaults;
class UserNotificationCenter;

class MacCalendarAutoRecordService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool proactivePrepEnabled READ proactivePrepEnabled WRITE setProactivePrepEnabled NOTIFY proactivePrepEnabledChanged)
    Q_PROPERTY(int leadMinutes READ leadMinutes WRITE setLeadMinutes NOTIFY leadMinutesChanged)
    Q_PROPERTY(bool autoStartOnBegin READ autoStartOnBegin WRITE setAutoStartOnBegin NOTIFY autoStartOnBeginChanged)

public:
    static constexpr auto enabledKey = "macCalendarAutoRecordEnabled";
    static constexpr auto leadMinutesKey = "macCalendarAutoRecordLeadMinutes";
    static constexpr auto autoStartKey = "macCalendarAutoRecordAutoStart";
    static constexpr auto scheduledIDsKey = "macCalendarAutoRecordScheduledIDs";
    static constexpr auto proactivePrepKey = "macCalendarProactivePrepEnabled";
    static constexpr auto categoryID = "ParlwiseMac.CalendarMeetingReminder";
    static constexpr auto actionOpenID = "ParlwiseMac.OpenMeeting";
    static constexpr auto actionRecordID = "ParlwiseMac.StartRecording";
    static constexpr auto userInfoEventIDKey = "calendarEventID";
    static constexpr int pollIntervalMs = 60 * 1000;
    static constexpr double scheduleHorizon = 21600;
    static constexpr double beginGraceWindow = 75;
    static constexpr double beginLeadWindow = 15;
    static constexpr double smartPrepHorizon = 1800;
    static constexpr qsizetype prepSnippetLength = 110;

    // `activateApplication` brings the application forward (empty: nothing to bring forward).
    MacCalendarAutoRecordService(UserDefaults& defaults, UserNotificationCenter& notifications,
                                 std::function<void()> activateApplication = {}, QObject* parent = nullptr);
    ~MacCalendarAutoRecordService() override;
    static MacCalendarAutoRecordService& shared();
    static void setSharedForTesting(MacCalendarAutoRecordService* service);
    // How the shared instance brings the application forward (the shell installs it).
    static void setApplicationActivator(std::function<void()> activator);

    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);
    bool proactivePrepEnabled() const { return m_proactivePrepEnabled; }
    void setProactivePrepEnabled(bool enabled);
    int leadMinutes() const { return m_leadMinutes; }
    void setLeadMinutes(int minutes);
    bool autoStartOnBegin() const { return m_autoStartOnBegin; }
    void setAutoStartOnBegin(bool enabled);

    // (Re)starts polling: one poll at once, then every 60 s.
    void start();
    // Stops polling and cancels the scheduled reminders.
    void stop();
    bool isPolling() const;
    // One pass over the upcoming events.
    QCoro::Task<void> poll();
    void handleNotificationResponse(const QString& actionIdentifier, const QVariantMap& userInfo);

    // "calendar-meeting-<event id>-<start in whole seconds since 1970>".
    static QString reminderIdentifier(const CalendarEvent& event);
    // "<event id>|<start seconds since 1970 as a floating-point number>".
    static QString beginKey(const CalendarEvent& event);
    void cancelScheduledReminders();
    // "<event id>|<start in whole seconds since 1970>".
    static QString prefetchKey(const CalendarEvent& event);
    // Generates the smart-preparation brief of the event's meeting (creating the meeting when the
    // event has none) unless a fresh brief exists or one is being generated. Never throws.
    QCoro::Task<void> prefetchSmartPrep(CalendarEvent event);
    // The first paragraph of the cached brief of the event's meeting, at most 110 characters.
    std::optional<QString> prepSnippet(const CalendarEvent& event);
    bool isPrefetching(const CalendarEvent& event) const { return m_prefetchInFlight.contains(prefetchKey(event)); }

signals:
    void isEnabledChanged();
    void proactivePrepEnabledChanged();
    void leadMinutesChanged();
    void autoStartOnBeginChanged();

private:
    void registerCategory();
    void scheduleReminder(const CalendarEvent& event, const QString& identifier);

    UserDefaults& m_defaults;
    UserNotificationCenter& m_notifications;
    std::function<void()> m_activateApplication;
    bool m_isEnabled = false;
    bool m_proactivePrepEnabled = true;
    int m_leadMinutes = 2;
    bool m_autoStartOnBegin = false;
    QTimer* m_pollTimer = nullptr;
    // The begins already announced: two meetings that begin together are each announced once.
    QSet<QString> m_announcedBeginKeys;
    QSet<QString> m_prefetchInFlight;
};

}  // namespace tanvo
