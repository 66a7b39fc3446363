#pragma once

// Notices a call running in a conferencing application and offers to record it.
//
// Once a second (the heartbeat) the service looks for evidence of a call in three places: the
// windows of the running conferencing programs, every on-screen window (a meeting open in a
// browser), and the sound server's clients that are playing or recording. Programs started since
// the previous heartbeat are evaluated in the same pass (launches show up as new processes).
// The heartbeat's reading of /proc, the window list and the sound server runs on a worker of its
// own (one reading at a time), and only what it read comes back to the main thread to be judged:
// reading them there held the window a few milliseconds every second.
// Every piece of evidence goes through one gate per service: no prompt while a recording runs,
// none within 30 s of the previous one for the same service, none while a dismissed call stays
// detected. A prompt that passes is published as `activePrompt`, shown in the floating panel and
// offered as a desktop notification with "Record Meeting" and "Skip".
//
// Recording a call finds the calendar meeting it belongs to (or asks the user to choose among
// several overlapping ones, or creates a new meeting), brings the application forward and posts
// `macNavigateToMeeting` with "autoStartRecording". Main thread only (the readers of `Platform`
// are called on the heartbeat's worker).

#include "integrations/detection/ConferencingApps.h"
#include "integrations/detection/DetectedMeetingPrompt.h"
#include "integrations/detection/DetectionPanels.h"
#include "platform/UserNotificationCenter.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace tanvo {

class DataContext;
class Meeting;
class UserDefaults;
class UserNotificationCenter;

class MacConferencingDetectionService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool hasActivePrompt READ hasActivePrompt NOTIFY activePromptChanged)

public:
    // What the service reads of the system and how it brings the application forward. Empty
    // members take the real readers (/proc, the X11 window list, the sound server, the capture
    // service) and the main-window activation of the application. The three readers are called
    // on the heartbeat's worker (or on the thread calling `heartbeat`), never two at once;
    // `isCapturing` and `activateApplication` on the main thread.
    struct Platform {
        std::function<std::vector<RunningApplication>()> runningApplications;
        std::function<std::optional<std::vector<WindowInfo>>()> windowList;
        std::function<std::vector<AudioProcess>()> audioProcesses;
        std::function<bool()> isCapturing;
        // Brings the application and a main window to the front (opening one when none exists)
        // and answers whether a titled main window was visible before.
        std::function<bool()> activateApplication;
    };

    enum class MatchKind { reuse, choose, none };
    struct CalendarMatchResult {
        MatchKind kind = MatchKind::none;
        QList<std::shared_ptr<Meeting>> meetings;  // one for reuse, the candidates for choose
    };
    struct CalendarCandidate {
        std::shared_ptr<Meeting> meeting;
        int timeScore = 0;
        bool mentionsService = false;
        bool inProgress = false;
    };

    static constexpr auto enabledKey = "conferencingAutoDetectEnabled";
    static constexpr auto categoryIdentifier = "ParlwiseMac.ConferencingDetected";
    static constexpr auto recordActionIdentifier = "ParlwiseMac.RecordConferencing";
    static constexpr auto skipActionIdentifier = "ParlwiseMac.SkipConferencing";
    static constexpr auto requestIdentifierPrefix = "ParlwiseMac.Conferencing.";
    static constexpr int heartbeatIntervalMs = 1000;
    static constexpr int promptCooldownSeconds = 30;
    static constexpr int promptLifetimeSeconds = 12;
    static constexpr double sustainedAudioSeconds = 3.0;
    static constexpr int openDelayWithWindowMs = 80;
    static constexpr int openDelayWithoutWindowMs = 550;

    // Registers the notification category. `panels` null: no panels are shown (tests that only
    // look at the gate).
    MacConferencingDetectionService(UserDefaults& defaults, UserNotificationCenter& notifications, Platform platform,
                                    std::unique_ptr<DetectionPanels> panels, QObject* parent = nullptr);
    ~MacConferencingDetectionService() override;
    // The application's instance, over the standard settings, the current notification centre,
    // the real readers and the Qt Quick panels.
    static MacConferencingDetectionService& shared();
    static void setSharedForTesting(MacConferencingDetectionService* service);
    // How the shared instance brings the application forward (the shell installs it); answers
    // whether a titled main window was visible before.
    static void setApplicationActivator(std::function<bool()> activator);

    bool enabled() const { return m_enabled; }
    // Publishes and stores the value; starts or stops nothing.
    void setEnabled(bool enabled);
    const std::optional<DetectedMeetingPrompt>& activePrompt() const { return m_activePrompt; }
    bool hasActivePrompt() const { return m_activePrompt.has_value(); }
    DetectionPanels* panels() const { return m_panels.get(); }

    // What one heartbeat reads of the system.
    struct SystemReading {
        std::vector<RunningApplication> applications;
        std::vector<WindowInfo> windows;
        std::vector<AudioProcess> audioProcesses;
    };

    // Starts the heartbeat, its first reading at once; a second call does nothing. Each reading
    // runs on the worker and is judged on the main thread when it is in; a beat that finds the
    // previous reading still running is skipped.
    void start();
    bool isStarted() const { return m_heartbeatTimer != nullptr; }
    // One heartbeat at once: the system read on the calling thread, then judged.
    void heartbeat();
    // Judges one reading of the system: every signal it holds goes through the gate.
    void evaluate(const SystemReading& reading);

    // The single gate for every detector.
    void presentPrompt(const QString& appName, const QString& bundleID, const ConferencingSignal& signal);
    // The panel's answers.
    void dismissActivePrompt();
    void takeNotesForActivePrompt();
    // An answer to a detection notification; true when it was one of the handled actions of a
    // detection notification ("default" is a click on the notification).
    bool handleNotificationResponse(const QString& actionIdentifier, const QVariantMap& userInfo);

    // Recording a detected call.
    void openMeetingForDetectedCall(const QString& appName, const std::optional<QString>& signalDescription);
    CalendarMatchResult matchCalendarMeeting(DataContext& context, const QString& appName,
                                             const std::optional<QString>& callTitle);
    std::optional<CalendarCandidate> calendarCandidate(const std::shared_ptr<Meeting>& meeting, const QDateTime& now,
                                                       const QString& appName);
    void presentCalendarChoice(const QList<std::shared_ptr<Meeting>>& meetings, const QString& appName);
    // Creates, inserts and saves a meeting for the call, then opens it; returns its id.
    QUuid createMeetingForDetectedCall(const QString& appName);
    void activateAppAndOpenMeeting(const QUuid& meetingID);
    static void postNavigateAndRecord(const QUuid& meetingID);

    // Pure parts of the calendar match.
    static QSet<QString> significantTokens(const QString& text, const QString& appName);
    static bool isCalendarLinked(const Meeting& meeting);
    static QString matchText(const Meeting& meeting);
    static QStringList linkHints(const QString& appName);
    static QStringList titleHints(const QString& appName);
    static bool mentionsService(const Meeting& meeting, const QString& appName);
    static int timeScore(const Meeting& meeting, const QDateTime& now, bool mentionsService);
    // "<app> call — Mar 3, 2:07 PM" in the current locale and time zone.
    static QString detectedCallTitle(const QString& appName, const QDateTime& now);
    // Height of the choice panel for a number of meetings: 54 per meeting + 148, at most 360.
    static int calendarChoiceHeight(int meetingCount);

    // Notification side.
    void registerConferencingCategory();
    // Checks (and when undecided asks for) the permission, then posts at once.
    void postConferencingNotification(const QString& appName, const QString& bundleID, const ConferencingSignal& signal);
    // The notification for a call: identifier "ParlwiseMac.Conferencing.<key>.<whole seconds since 1970>".
    static NotificationRequest conferencingNotificationRequest(const QString& appName, const QString& bundleID,
                                                               const ConferencingSignal& signal, const QDateTime& now);

signals:
    void enabledChanged();
    void activePromptChanged();

private:
    void readOnWorker();
    void evaluateRunningApplication(const RunningApplication& application);
    std::optional<ConferencingSignal> callSignal(const RunningApplication& application, const QString& appKey);
    void scanWindowCandidates();
    void scanAudioProcesses();
    bool isAudioSustained(const QString& promptKey);
    const std::vector<WindowInfo>& windows() const { return m_reading.windows; }
    const std::vector<AudioProcess>& audioProcesses() const { return m_reading.audioProcesses; }
    bool isCapturing() const;
    void presentPromptPanel(const DetectedMeetingPrompt& prompt);

    UserDefaults& m_defaults;
    UserNotificationCenter& m_notifications;
    Platform m_platform;
    std::unique_ptr<DetectionPanels> m_panels;
    bool m_enabled = true;
    std::optional<DetectedMeetingPrompt> m_activePrompt;
    QTimer* m_heartbeatTimer = nullptr;
    QHash<QString, QDateTime> m_promptCooldownUntilByKey;
    QSet<QString> m_dismissedPromptKeys;
    QSet<QString> m_detectedPromptKeysThisHeartbeat;
    QHash<QString, QDateTime> m_audioSignalFirstSeenByKey;
    // What the heartbeat being judged read of the system.
    SystemReading m_reading;
    // One thread, so readings never overlap and the window list's connection stays on it.
    QThreadPool m_readers;
    QFutureWatcher<SystemReading> m_workerReading;
};

}  // namespace tanvo
