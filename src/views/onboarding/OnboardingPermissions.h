#pragma once

// The permissions step of the onboarding flow: what this desktop lets the application use, one
// row each, and the action that asks for it. There is no permission database here, so each row
// shows what the layer underneath finds:
// - microphone: a short recording from the default source delivers audio;
// - system audio: the capture layer's probe hears its test tone through the output's capture;
//   until it has run, the row shows what the output check below finds (both capture the same
//   monitors, so the two rows never contradict each other);
// - screen & system audio recording: the default output's monitor can be recorded (the whole-
//   output capture path); asking opens the desktop's sound settings and watches for ten seconds;
// - calendar: a readable ICS source is configured in "calendarICSSources" (the view picks the
//   files with a file dialog);
// - notifications: the user allowed reminders once (the same state Settings ▸ General shows);
//   the row also says when no notification server answers on the session bus, since nothing can
//   be shown until one runs.
//
// Requests started here are not tied to the step: they finish when the user has moved on and
// their results land in this object, which lives as long as the flow.

#include "audio/AudioCaptureAccess.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace tanvo {

class CalendarService;
class NotificationService;
class UserDefaults;

class OnboardingPermissions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding flow")
    Q_PROPERTY(bool micGranted READ micGranted NOTIFY changed)
    Q_PROPERTY(bool systemAudioGranted READ systemAudioGranted NOTIFY changed)
    Q_PROPERTY(bool systemAudioRequestInFlight READ systemAudioRequestInFlight NOTIFY changed)
    Q_PROPERTY(QString systemAudioSubtitle READ systemAudioSubtitle NOTIFY changed)
    Q_PROPERTY(QString systemAudioActionTitle READ systemAudioActionTitle NOTIFY changed)
    Q_PROPERTY(bool screenRecordingGranted READ screenRecordingGranted NOTIFY changed)
    Q_PROPERTY(QString screenRecordingSubtitle READ screenRecordingSubtitle NOTIFY changed)
    Q_PROPERTY(QString screenRecordingActionTitle READ screenRecordingActionTitle NOTIFY changed)
    Q_PROPERTY(bool calendarGranted READ calendarGranted NOTIFY changed)
    Q_PROPERTY(bool notificationsGranted READ notificationsGranted NOTIFY changed)
    Q_PROPERTY(QString notificationSubtitle READ notificationSubtitle NOTIFY changed)
    Q_PROPERTY(QString notificationActionTitle READ notificationActionTitle NOTIFY changed)
    Q_PROPERTY(int refreshCount READ refreshCount NOTIFY changed)

public:
    static constexpr auto systemAudioRequestedKey = "hasRequestedSystemAudioOnlyPermission";
    static constexpr auto screenRecordingRequestedKey = "macScreenRecordingPermissionRequested";
    static constexpr auto notificationsEnabledKey = "notificationsEnabled";
    static constexpr int screenRecordingPollAttempts = 10;

    // The desktop underneath; tests give their own pieces, the application the real ones.
    struct Environment {
        std::function<QCoro::Task<AudioCaptureAccess::MicrophoneProbe>()> probeMicrophone;
        std::function<QCoro::Task<std::pair<bool, QString>>()> probeSystemAudio;
        std::function<QCoro::Task<bool>()> canRecordSystemOutput;
        std::function<void()> openSoundSettings;
        std::function<void()> relaunchApplication;
        // Nothing when the desktop's notification settings opened, else why not.
        std::function<std::optional<QString>()> openNotificationSettings;
        int screenRecordingPollIntervalMs = 1000;

        static Environment desktop(NotificationService& notifications);
    };

    OnboardingPermissions(UserDefaults& defaults, CalendarService& calendar, NotificationService& notifications,
                          Environment environment, QObject* parent = nullptr);

    bool micGranted() const { return m_micGranted; }
    bool systemAudioGranted() const { return m_systemAudioGranted; }
    bool systemAudioRequestInFlight() const { return m_systemAudioRequestInFlight; }
    bool systemAudioRequested() const;
    QString systemAudioSubtitle() const;
    QString systemAudioActionTitle() const;
    bool screenRecordingGranted() const { return m_screenRecordingGranted; }
    bool screenRecordingRequested() const;
    QString screenRecordingSubtitle() const;
    QString screenRecordingActionTitle() const;
    bool calendarGranted() const { return m_calendarGranted; }
    bool notificationsGranted() const { return m_notificationsGranted; }
    // A UserNotificationCenter authorization value.
    int notificationStatus() const { return m_notificationStatus; }
    QString notificationSubtitle() const;
    QString notificationActionTitle() const;
    // How many refreshes have completed (the view and tests wait on it).
    int refreshCount() const { return m_refreshCount; }

    // Re-reads the microphone, screen-recording, calendar and notification states; the system-
    // audio row follows the output check until its own request has answered.
    Q_INVOKABLE void refreshPermissionStates();
    QCoro::Task<void> refresh();

    Q_INVOKABLE void requestMicrophoneAccess();
    Q_INVOKABLE void requestSystemAudioPermission();
    Q_INVOKABLE void requestScreenRecordingPermission();
    // The calendar files (or folders) the user picked become sources; then access is asked.
    Q_INVOKABLE void addCalendarSources(const QList<QUrl>& files);
    Q_INVOKABLE void requestCalendarAccess();
    QCoro::Task<void> requestCalendar();
    Q_INVOKABLE void requestNotificationPermission();
    QCoro::Task<void> requestNotifications();

signals:
    void changed();

private:
    int currentNotificationStatus();
    bool notificationServerAnswers() const;
    QCoro::Task<void> requestScreenRecording();
    QCoro::Task<void> pollScreenRecording();
    void setMicGranted(bool value);
    void setScreenRecordingGranted(bool value);
    void setCalendarGranted(bool value);
    void setNotificationState(int status, bool granted);
    void openNotificationSettings();
    void setFlag(bool& field, bool value);

    UserDefaults& m_defaults;
    QPointer<CalendarService> m_calendar;
    QPointer<NotificationService> m_notifications;
    Environment m_environment;

    bool m_micGranted = false;
    bool m_systemAudioRequestInFlight = false;
    bool m_systemAudioGranted = false;
    std::optional<QString> m_systemAudioDiagnosticMessage;
    bool m_screenRecordingGranted = false;
    bool m_calendarGranted = false;
    bool m_notificationsGranted = false;
    int m_notificationStatus = 0;
    bool m_notificationServerAnswers = true;
    // Why "Open Settings" opened nothing (no settings program); empty otherwise.
    QString m_notificationSettingsProblem;
    int m_refreshCount = 0;
};

}  // namespace tanvo
