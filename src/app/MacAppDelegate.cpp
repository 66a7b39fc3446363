/*
 * Decides whether the application ends, lives on in the tray or comes back to the foreground, and
 * routes notification answers to their services. Closing a window leads to a delayed check that
 * may switch to the accessory policy. Both ways of quitting meet in endProcessKeepingRecording(),
 * which first keeps a running recording, then saves pending edits, asks the user if some remain
 * unsaved, and only then ends the event loop. Window and process operations go through the
 * optional callbacks in Platform, each tested before it is called.
 */
#include "app/MacAppDelegate.h"

#include "app/CaptureControl.h"
#include "integrations/UpdateService.h"
#include "integrations/detection/MacCalendarAutoRecordService.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace tanvo {

namespace {
QPointer<MacAppDelegate> currentDelegate;
}

MacAppDelegate::MacAppDelegate(UserDefaults& defaults, MacCaptureControl& capture, Platform platform, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_capture(capture), m_platform(std::move(platform))
{
    // The delegate constructed last is the current one; the QPointer clears itself when that
    // delegate is destroyed.
    currentDelegate = this;
}

MacAppDelegate* MacAppDelegate::current()
{
    return currentDelegate;
}

void MacAppDelegate::setActivationPolicy(ActivationPolicy policy)
{
    if (policy == m_activationPolicy)
        return;
    m_activationPolicy = policy;
    emit activationPolicyChanged();
}

bool MacAppDelegate::keepRunningInBackground() const
{
    // Without this callback the tray counts as available.
    if (m_platform.isSystemTrayAvailable && !m_platform.isSystemTrayAvailable())
        return false;
    // Without its icon the tray gives no way back to a closed window.
    if (!m_defaults.optionalBool(QString::fromLatin1(trayIconKey)).value_or(true))
        return false;
    // Both settings count as on while they have never been stored, so staying in the tray is the
    // default.
    return m_defaults.optionalBool(QString::fromLatin1(keepRunningKey)).value_or(true);
}

void MacAppDelegate::applicationDidFinishLaunching()
{
    // The update check at launch (skipped when one succeeded in the last four hours) and again
    // every four hours while the application lives on in the tray.
    UpdateService::shared().startAutomaticChecks();
    setActivationPolicy(ActivationPolicy::regular);
    // Call detection runs whether or not it is enabled; the answers to its notifications and to
    // calendar meeting reminders come back through here.
    setNotificationResponseHandler(QString::fromLatin1(MacConferencingDetectionService::categoryIdentifier),
                                   [](const QString& action, const QVariantMap& info) {
                                       MacConferencingDetectionService::shared().handleNotificationResponse(action, info);
                                   });
    setNotificationResponseHandler(QString::fromLatin1(MacCalendarAutoRecordService::categoryID),
                                   [](const QString& action, const QVariantMap& info) {
                                       MacCalendarAutoRecordService::shared().handleNotificationResponse(action, info);
                                   });
    // Started after the handlers are registered, so that an answer to one of its notifications
    // finds its receiver.
    MacConferencingDetectionService::shared().start();
}

bool MacAppDelegate::applicationShouldTerminateAfterLastWindowClosed() const
{
    // An explicit quit outranks the background setting.
    if (m_userInitiatedQuit)
        return true;
    return !keepRunningInBackground();
}

MacAppDelegate::TerminateReply MacAppDelegate::applicationShouldTerminate()
{
    if (m_userInitiatedQuit || !keepRunningInBackground())
        return TerminateReply::terminateNow;
    if (m_platform.closeMainCapableWindows)
        m_platform.closeMainCapableWindows();
    // The policy changes on the next turn of the event loop, after the current close handling has
    // returned.
    QTimer::singleShot(0, this, [this] { setActivationPolicy(ActivationPolicy::accessory); });
    return TerminateReply::terminateCancel;
}

void MacAppDelegate::requestTermination()
{
    // No exit timer on this path: the process ends when the event loop does.
    if (applicationShouldTerminate() == TerminateReply::terminateNow)
        endProcessKeepingRecording(false);
}

void MacAppDelegate::quitApplication()
{
    if (!m_userInitiatedQuit) {
        // Set before ending begins, so that windows closing on the way out neither keep the
        // application alive nor schedule an accessory check.
        m_userInitiatedQuit = true;
        emit userInitiatedQuitChanged();
    }
    endProcessKeepingRecording(true);
}

void MacAppDelegate::quitCurrentApplication()
{
    if (MacAppDelegate* delegate = current())
        delegate->quitApplication();
    else
        QCoreApplication::quit();
}

void MacAppDelegate::endProcessKeepingRecording(bool scheduleExit)
{
    // Stopping a recording or asking the user can take a while; further quit requests in that time
    // are ignored. Only a declined quit clears the flag.
    if (m_isEnding)
        return;
    m_isEnding = true;
    // The steps below may be answered long after this call returns, so each one checks that the
    // delegate still exists.
    QPointer<MacAppDelegate> self(this);
    auto finish = [self, scheduleExit] {
        if (!self)
            return;
        // Unsaved edits (a full disk) are never dropped without the user knowing.
        const std::optional<QString> unsaved =
            self->m_platform.saveUnsavedChanges ? self->m_platform.saveUnsavedChanges() : std::nullopt;
        if (unsaved && self->m_platform.askToQuitWithUnsavedChanges) {
            Log::write(QStringLiteral("⚠️"), QStringLiteral("MacApp"), QStringLiteral("Changes are still unsaved at quit: ") + *unsaved);
            // The answer arrives through the callback, so this path returns without ending
            // anything and leaves the decision to it.
            self->m_platform.askToQuitWithUnsavedChanges(*unsaved, [self, scheduleExit](bool quit) {
                if (!self)
                    return;
                if (quit)
                    self->endEventLoop(scheduleExit);
                else
                    self->keepRunningAfterDeclinedQuit();
            });
            return;
        }
        self->endEventLoop(scheduleExit);
    };
    // A running recording is stopped and kept before anything ends; the exit timer starts only
    // once it is safe.
    if (m_capture.isCapturing()) {
        Log::write(QStringLiteral("⏹️"), QStringLiteral("MacApp"), QStringLiteral("Stopping the recording before quitting"));
        m_capture.stopKeepingRecording(finish);
    } else {
        finish();
    }
}

void MacAppDelegate::endEventLoop(bool scheduleExit)
{
    if (m_platform.terminate)
        m_platform.terminate();
    if (scheduleExit && m_platform.exitProcess) {
        auto exitProcess = m_platform.exitProcess;
        // A fallback for an event loop that does not end in time: the process then exits with code
        // 0. The timer is bound to this object, so it does not fire once the delegate is
        // destroyed.
        QTimer::singleShot(quitExitDelayMs, this, [exitProcess] { exitProcess(0); });
    }
}

void MacAppDelegate::keepRunningAfterDeclinedQuit()
{
    // Both flags are reset, or the next quit would be ignored and closing the last window would no
    // longer leave the application in the tray.
    m_isEnding = false;
    if (m_userInitiatedQuit) {
        m_userInitiatedQuit = false;
        emit userInitiatedQuitChanged();
    }
    // A quit from closing the last window left none: the user gets one back to work in.
    if (m_platform.hasVisibleMainCapableWindow && !m_platform.hasVisibleMainCapableWindow())
        applicationShouldHandleReopen();
}

void MacAppDelegate::applicationShouldHandleReopen()
{
    setActivationPolicy(ActivationPolicy::regular);
    if (m_platform.showMainWindow)
        m_platform.showMainWindow();
}

void MacAppDelegate::windowDidBecomeMain()
{
    if (!m_hasSeenMainWindow) {
        m_hasSeenMainWindow = true;
        emit hasSeenMainWindowChanged();
    }
    setActivationPolicy(ActivationPolicy::regular);
}

void MacAppDelegate::windowWillClose(bool canBecomeMain)
{
    // Before a main window has been seen, as during start-up, and for windows that cannot become
    // main, a close says nothing about going to the background.
    if (!m_hasSeenMainWindow || !keepRunningInBackground() || m_userInitiatedQuit || !canBecomeMain)
        return;
    QPointer<MacAppDelegate> self(this);
    // The window is only about to close here, so what remains visible is looked at after a delay,
    // which also gives another window time to appear.
    QTimer::singleShot(accessoryCheckDelayMs, this, [self] {
        if (self)
            self->runAccessoryCheck();
    });
}

void MacAppDelegate::runAccessoryCheck()
{
    // The user may have changed the setting or quit during the delay.
    if (!keepRunningInBackground() || m_userInitiatedQuit)
        return;
    if (m_platform.hasVisibleMainCapableWindow && m_platform.hasVisibleMainCapableWindow())
        return;
    setActivationPolicy(ActivationPolicy::accessory);
}

void MacAppDelegate::openFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Compares the part after the last dot without regard to case; other files are skipped
        // silently.
        if (QFileInfo(path).suffix().toLower() == QLatin1String(clipFileExtension))
            emit clipFileRequested(path);
    }
}

void MacAppDelegate::setNotificationResponseHandler(const QString& category, ResponseHandler handler)
{
    // A second handler for the same category replaces the first.
    m_responseHandlers.insert(category, std::move(handler));
}

bool MacAppDelegate::didReceiveNotificationResponse(const QString& category, const QString& actionIdentifier,
                                                    const QVariantMap& userInfo)
{
    const auto found = m_responseHandlers.constFind(category);
    // An unknown category and an empty handler are both reported as not handled.
    if (found == m_responseHandlers.constEnd() || !*found)
        return false;
    // The queued call owns copies of the handler and its arguments, so it does not depend on the
    // table or the caller's data. True means that the answer was accepted; the handler has not run
    // yet at that point.
    ResponseHandler handler = *found;
    QTimer::singleShot(0, this, [handler, actionIdentifier, userInfo] { handler(actionIdentifier, userInfo); });
    return true;
}

}  // namespace tanvo
