#include "app/TanvoApplication.h"

#include "app/ApplicationServices.h"
#include "platform/UserNotificationCenter.h"

#include "app/AlreadyRunning.h"
#include "app/AppIconProvider.h"
#include "app/ApplicationExit.h"
#include "app/AppShell.h"
#include "app/SceneGraphBackend.h"
#include "app/CaptureControl.h"
#include "app/LocalOnlyNetworkAccess.h"
#include "app/MacAppDelegate.h"
#include "app/MainWindowActivation.h"
#include "app/SingleInstance.h"
#include "app/StartupRecovery.h"
#include "integrations/UpdateService.h"
#include "platform/AppNotificationCenter.h"
#include "platform/ApplicationShutdown.h"
#include "platform/DataFolderLock.h"
#include "platform/DesktopLocale.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/PrivateFiles.h"
#include "platform/TemporaryFiles.h"
#include "platform/UserDefaults.h"
#include "store/DataController.h"
#include "views/meetingdetail/MeetingRecordingController.h"
#include "views/shared/ClickFocusGuard.h"

#include <QApplication>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSessionManager>
#include <QSystemTrayIcon>


#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tanvo {

namespace {

// How long a second start waits for the running one to take its files.
constexpr int handOverTimeoutMs = 5000;

}  // namespace

int runTanvo(QGuiApplication& application, const QStringList& arguments)
{
    MemoryRelease::keepFreedMemoryReturnable();
    chooseSceneGraphBackend();
    // A file that reaches the process's size limit fails its write (which a recording reports
    // and survives) instead of ending the process with everything unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every date, time and count follows the desktop's locale, the tray's as the window's.
    DesktopLocale::apply();
    const QStringList files = arguments.mid(1);
    // The data belongs to one process at a time: the lock is held until this process ends.
    static DataFolderLock dataLock;
    SingleInstance instance;
    if (!dataLock.tryLock()) {
        // Another Tanvo holds the data: it opens the files or comes forward. This process never
        // opens the store or the settings, also when the other one does not answer.
        if (SingleInstance::sendToPrimary(instance.socketPath(), files, handOverTimeoutMs))
            return 0;
        const std::optional<qint64> running = dataLock.holderProcessId();
        if (!AlreadyRunning::ask(files, running))
            return EXIT_FAILURE;
        if (!dataLock.takeOverFromHolder()) {
            std::fprintf(stderr, "The running Tanvo could not be ended.\n");
            Log::write(u"❌", u"MacApp", QStringLiteral("The running Tanvo could not be ended; this start ends"));
            return EXIT_FAILURE;
        }
        Log::write(u"⚠️", u"MacApp",
                   QStringLiteral("Ended the Tanvo that did not answer (process %1); this start takes its place").arg(running.value_or(0)));
    }
    // With the lock held, a socket left behind is a dead process's, and so are the temporary
    // files in the application's folder for them.
    instance.becomePrimary();
    TemporaryFiles::removeLeftovers();
    // Data written by a version that left it readable by others becomes the user's alone.
    for (const QString& folder : PrivateFiles::applicationFolders())
        PrivateFiles::restrict(folder);

    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Buttons take the keyboard focus from Tab only, never from a click.
    ClickFocusGuard::install();
    application.setWindowIcon(QIcon(QPixmap::fromImage(AppIconProvider::draw(QStringLiteral("app"), 128))));

    // Views never reach the network, even for a text read as rich text by mistake.
    static LocalOnlyNetworkAccess localOnly;
    QQmlEngine engine;
    engine.setNetworkAccessManagerFactory(&localOnly);
    // Qt 6.4 does not look in the resource tree of the QML modules by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("tanvo"), new AppIconProvider);
    QObject::connect(&engine, &QQmlEngine::quit, &application, &QCoreApplication::quit);

    // The settings and the store open before anything reads them. One that cannot be opened is
    // shown in a window, where the user quits or moves a damaged file aside; nothing replaces
    // it in silence.
    const auto ask = [&engine](const StartupRecovery::Failure& failure) {
        return StartupRecovery::askInWindow(engine, failure);
    };
    UserDefaults* settings = StartupRecovery::openSettings(UserDefaults::defaultPath(), ask);
    if (!settings)
        return EXIT_FAILURE;
    UserDefaults::installStandard(settings);
    DataController* store =
        StartupRecovery::openStore(DataController::defaultStorePath(), applicationStoreSchema(), *settings, ask);
    if (!store)
        return EXIT_FAILURE;
    DataController::installShared(store);

    UserDefaults& defaults = UserDefaults::standard();
    startApplicationServices();
    AppNotificationCenter& center = AppNotificationCenter::shared();
    AppShell shell(engine, defaults, center);

    MacAppDelegate::Platform platform;
    platform.hasVisibleMainCapableWindow = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && AppShell::canBecomeMain(window))
                return true;
        }
        return false;
    };
    platform.closeMainCapableWindows = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && AppShell::canBecomeMain(window))
                window->close();
        }
    };
    platform.terminate = [] { QCoreApplication::quit(); };
    platform.exitProcess = [](int status) { std::exit(status); };
    platform.showMainWindow = [&shell] { shell.activateMainWindow(); };
    // GNOME shows no tray icons by default: there, closing the last window quits.
    platform.isSystemTrayAvailable = [] {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) && QSystemTrayIcon::isSystemTrayAvailable();
    };
    platform.saveUnsavedChanges = [] { return DataController::shared().saveRemainingChanges(); };
    platform.askToQuitWithUnsavedChanges = [&shell](const QString& reason, std::function<void(bool)> answer) {
        shell.askToQuitWithUnsavedChanges(reason, std::move(answer));
    };
    MacAppDelegate delegate(defaults, MacCaptureControl::shared(), platform);
    shell.setDelegate(&delegate);
    MainWindowActivation::setActivator([&shell] { return shell.activateMainWindow(); });

    // The updater's restart ends the process the way the tray's Quit does, after a running
    // recording is stopped and kept; the delegate schedules the exit itself.
    UpdateService::shared().setQuitHandler([&delegate] { delegate.quitApplication(); });
    UpdateService::shared().setExitHandler([](int) {});

    // Answers to system notifications come back through the delegate, routed by category.
    QObject::connect(&UserNotificationCenter::current(), &UserNotificationCenter::didReceiveResponse, &delegate,
                     [&delegate](const NotificationResponse& response) {
                         delegate.didReceiveNotificationResponse(response.request.categoryIdentifier,
                                                                 response.actionIdentifier, response.request.userInfo);
                     });
    QObject::connect(&delegate, &MacAppDelegate::clipFileRequested, &shell, &AppShell::openClipFile, Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::activationRequested, &delegate, [&delegate](const QStringList& paths) {
        if (paths.isEmpty())
            delegate.applicationShouldHandleReopen();
        else
            delegate.openFiles(paths);
    });
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &delegate, [&delegate] {
        if (delegate.applicationShouldTerminateAfterLastWindowClosed())
            delegate.requestTermination();
    });
    // Logging out or shutting down may end the process.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate, [](QSessionManager&) {});

    // Quitting tells background work to stop first, then leaves every saved record in the store
    // file itself.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] {
        ApplicationShutdown::request();
        closeApplicationData();
    });

    shell.start();
    delegate.applicationDidFinishLaunching();
    delegate.openFiles(files);
    // A recording cut off by the end of an earlier run (killed, or a full disk) goes into its
    // meeting now, and one stored but never transcribed to the end is transcribed; this process
    // holds the data lock, so no other one is recording.
    MeetingRecordingController::shared().storeUnfinishedRecordings(MeetingRecordingController::Occasion::launch);
    // Work still running on the thread pool gets a few seconds, never the power to keep a
    // process that has closed its windows running.
    return ApplicationExit::finish(application.exec());
}

}  // namespace tanvo
