#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tanvo {

class MacCaptureControl;
class UserDefaults;

// The application's delegate: the launch sequence, the keep-running-in-the-tray mode, reopening,
// opened clip files and the routing of the user's answers to notifications.
//
// On this desktop "regular" means the application shows its windows and "accessory" means it
// lives on in its tray icon only. Everything runs on the main thread.
class MacAppDelegate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool userInitiatedQuit READ userInitiatedQuit NOTIFY userInitiatedQuitChanged)
    Q_PROPERTY(bool hasSeenMainWindow READ hasSeenMainWindow NOTIFY hasSeenMainWindowChanged)
    Q_PROPERTY(ActivationPolicy activationPolicy READ activationPolicy NOTIFY activationPolicyChanged)

public:
    enum class ActivationPolicy { regular, accessory };
    Q_ENUM(ActivationPolicy)
    enum class TerminateReply { terminateNow, terminateCancel };

    // What the delegate needs of the windowing system; the application fills it in, tests give
    // their own. Every member may be left empty.
    struct Platform {
        // Whether any window that can become the main window is visible.
        std::function<bool()> hasVisibleMainCapableWindow;
        // Closes every visible window that can become the main window.
        std::function<void()> closeMainCapableWindows;
        // Ends the event loop (the application's quit).
        std::function<void()> terminate;
        // Ends the process with a status, should the event loop not have ended it.
        std::function<void(int status)> exitProcess;
        // Brings a main window up again (reopen).
        std::function<void()> showMainWindow;
        // Whether the desktop shows tray icons now; empty counts as yes. Without a tray there
        // is nothing to keep running in, so the keep-running mode is off.
        std::function<bool()> isSystemTrayAvailable;
        // Saves the changes not yet in the store before the process ends: nothing when all is
        // saved, else why some could not be (they are still unsaved).
        std::function<std::optional<QString>()> saveUnsavedChanges;
        // Tells the user that changes could not be saved (`reason`) and asks whether to quit all
        // the same; the answer comes through `answer`: true quits, false keeps the application
        // running (the store goes on trying to save).
        std::function<void(const QString& reason, std::function<void(bool quit)> answer)> askToQuitWithUnsavedChanges;
    };

    static constexpr auto keepRunningKey = "macKeepRunningInBackground";
    // Whether the tray icon is shown ("Show in tray"), true unless it holds the Bool false.
    static constexpr auto trayIconKey = "macMenuBarExtraEnabled";
    static constexpr auto clipFileExtension = "meetingclip";
    static constexpr int accessoryCheckDelayMs = 300;
    static constexpr int quitExitDelayMs = 1000;

    MacAppDelegate(UserDefaults& defaults, MacCaptureControl& capture, Platform platform, QObject* parent = nullptr);

    // The application's delegate, when one was made.
    static MacAppDelegate* current();

    bool userInitiatedQuit() const { return m_userInitiatedQuit; }
    bool hasSeenMainWindow() const { return m_hasSeenMainWindow; }
    ActivationPolicy activationPolicy() const { return m_activationPolicy; }
    void setActivationPolicy(ActivationPolicy policy);

    // The quit rule: closing the last main window keeps the application running in its tray
    // only while there is a tray icon to come back through, i.e. unless
    // "macKeepRunningInBackground" or "macMenuBarExtraEnabled" holds the Bool false or the
    // desktop shows no tray icons. Ctrl+Q, File ▸ Quit and the tray's Quit always quit
    // (quitApplication). Read afresh at every use.
    bool keepRunningInBackground() const;

    // The launch sequence: the update checks (at launch and every four hours) and regular policy.
    void applicationDidFinishLaunching();

    bool applicationShouldTerminateAfterLastWindowClosed() const;
    // An ordinary quit request (the desktop or a second instance asking to quit): with
    // keep-running on, closes the main-capable windows and stays in the tray.
    TerminateReply applicationShouldTerminate();
    // Asks to terminate the way an ordinary Quit does, and ends the process when the answer is
    // "now" — after a running recording has been stopped and kept.
    void requestTermination();
    // The user really means to end the process (File ▸ Quit, the tray's Quit, the updater's
    // restart): marks the quit as user-initiated, stops and keeps a running recording, ends the
    // event loop and the process `quitExitDelayMs` later. Changes that cannot be saved (a full
    // disk) are named first, and the user chooses between quitting and keeping Tanvo running.
    Q_INVOKABLE void quitApplication();
    // The same on the application's delegate; without one (tests, early start) the event loop
    // just ends.
    static void quitCurrentApplication();

    // Reopening (the program started again, the tray's open action): back to regular.
    void applicationShouldHandleReopen();

    // Window observers.
    void windowDidBecomeMain();
    void windowWillClose(bool canBecomeMain);

    // Files handed to the application: each clip file (extension compared in lower case) is
    // announced with clipFileRequested, in order; other files are ignored.
    void openFiles(const QStringList& paths);

    // Routing of the user's answers to notifications, by category. The services that post the
    // notifications register their handler; categories without one are not routed.
    using ResponseHandler = std::function<void(const QString& actionIdentifier, const QVariantMap& userInfo)>;
    void setNotificationResponseHandler(const QString& category, ResponseHandler handler);
    // Returns whether a handler took the answer. The handler runs on a later turn of the event
    // loop, after this returns.
    bool didReceiveNotificationResponse(const QString& category, const QString& actionIdentifier,
                                        const QVariantMap& userInfo);

signals:
    void userInitiatedQuitChanged();
    void hasSeenMainWindowChanged();
    void activationPolicyChanged();
    void clipFileRequested(const QString& path);

private:
    void runAccessoryCheck();
    void endProcessKeepingRecording(bool scheduleExit);
    void endEventLoop(bool scheduleExit);
    void keepRunningAfterDeclinedQuit();

    UserDefaults& m_defaults;
    MacCaptureControl& m_capture;
    Platform m_platform;
    bool m_userInitiatedQuit = false;
    bool m_hasSeenMainWindow = false;
    bool m_isEnding = false;
    ActivationPolicy m_activationPolicy = ActivationPolicy::regular;
    QHash<QString, ResponseHandler> m_responseHandlers;
};

}  // namespace tanvo
