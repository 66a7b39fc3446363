/*
 * Sets up what the onboarding tests run against and drives the views they look at.
 * OnboardingServices builds the settings, notification, calendar, cloud and model services on a
 * temporary folder and a private bus, and installs several of them as the process-wide shared
 * instances, so a view loaded from plain QML can reach them. ViewWindow then loads that QML and
 * gathers its warnings in one static list, which the tests read at the end. Create the services
 * before the view, so that they are also destroyed after it, and keep one set alive at a time
 * because the shared instances are global.
 */
#pragma once

// Shared pieces of the onboarding and terms tests: the services the flow uses over throwaway
// stores (settings, calendars, notifications on a private session bus with a notification
// server of the tests' own, the model service over a scripted or the real engine), a scripted
// desktop for the permission rows, and the QML loading and screenshot helpers.

#include "ai/service/ScriptedRuntime.h"
#include "ai/MLXService.h"
#include "ai/ModelStorageLocation.h"
#include "ai/OpenRouterService.h"
#include "integrations/CalendarService.h"
#include "integrations/NotificationService.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "support/TestEnvironment.h"
#include "audio/UserVoiceProfile.h"
#include "views/onboarding/MacOnboardingViewModel.h"

#include <qcoro/qcorotimer.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace tanvo::test {

// A session bus of this test program alone, so its notification server meets no other test's.
class PrivateSessionBus {
public:
    // If the daemon does not start within five seconds the constructor returns with the address
    // unset; nothing is thrown, and the failure shows later when a connection reports that it is
    // not connected.
    PrivateSessionBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QByteArray line;
        // The address can arrive in pieces, so output is added up until a line end is seen or five
        // seconds pass without new data. The trim then removes that line end, which is no part of
        // the address.
        while (!line.contains('\n') && m_daemon.waitForReadyRead(5000))
            line += m_daemon.readAllStandardOutput();
        address = QString::fromUtf8(line).trimmed();
    }
    ~PrivateSessionBus()
    {
        // The daemon is asked to end first and killed if it is still there after three seconds.
        // The second wait lets the killed process be collected before the QProcess member is
        // destroyed, as a QProcess must not go while its program runs.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000))
                m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
    // Qt keeps connections under their name for the whole process, so whoever connects here must
    // later call disconnectFromBus with the same name, as both users in this header do.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address, name); }
    QString address;

private:
    QProcess m_daemon;
};

// The desktop's notification server as far as the flow asks it: its information, its
// capabilities and notifications, answered by hand (no meta-object of its own is needed).
class TestNotificationServerObject : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusMessage reply;
        // Calls are told apart by method name alone; path and interface are not looked at. The
        // capabilities are wrapped in one QVariant so that the list travels as a single array
        // argument and not as two separate strings. A method not listed here gives false, which
        // tells Qt that the call was not handled.
        if (message.member() == u"GetServerInformation")
            reply = message.createReply({QStringLiteral("test-server"), QStringLiteral("Tanvo tests"), QStringLiteral("1"), QStringLiteral("1.2")});
        else if (message.member() == u"GetCapabilities")
            reply = message.createReply(QVariant(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
        else if (message.member() == u"Notify")
            reply = message.createReply(QVariant::fromValue(uint(++m_lastID)));
        else
            return false;
        return connection.send(reply);
    }
    QString introspect(const QString&) const override { return {}; }

private:
    // Raised before use, so the first notification gets ID 1 and the next one 2. A request to
    // replace an earlier notification also gets a new number.
    uint m_lastID = 0;
};

// A notification server on its own thread and connection (a blocking call to an object of the
// caller's own connection and thread would never be answered).
class TestNotificationServer {
public:
    // The object is moved to the worker thread before the blocking call; were it still on the
    // caller's thread, that call would wait for itself. Because the caller is held until the
    // lambda ends, capturing the bus by reference is sound and m_available is final when the
    // constructor returns.
    explicit TestNotificationServer(const PrivateSessionBus& bus)
    {
        m_object = new TestNotificationServerObject;
        m_object->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_object,
            [this, &bus] {
                auto connection = bus.connect(QStringLiteral("tanvo-onboarding-notification-server"));
                // The chain stops at the first failure: without a connection no name is claimed,
                // and without the name no object is registered. The outcome is kept for
                // isAvailable() and does not fail a test by itself.
                m_available = connection.isConnected() && connection.registerService(QStringLiteral("org.freedesktop.Notifications"))
                              && connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), m_object);
            },
            Qt::BlockingQueuedConnection);
    }
    ~TestNotificationServer()
    {
        // Runs on the worker thread because the object lives there, and must come before quit():
        // once the event loop has ended, a blocking call would never return. The connection is
        // closed before the object it serves is deleted. wait() is needed because a QThread must
        // not be destroyed while it runs.
        QMetaObject::invokeMethod(
            m_object,
            [this] {
                QDBusConnection::disconnectFromBus(QStringLiteral("tanvo-onboarding-notification-server"));
                delete m_object;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool isAvailable() const { return m_available; }

private:
    QThread m_thread;
    // Has no QObject parent; the destructor's lambda deletes it on the worker thread.
    TestNotificationServerObject* m_object = nullptr;
    bool m_available = false;
};

// What the permission rows were asked to do, and the answers the scripted desktop gives.
struct ScriptedDesktop {
    bool microphoneAvailable = true;
    // First whether the probe succeeded, then the text that goes with the answer.
    std::pair<bool, QString> systemAudio{true, QStringLiteral("probe heard the tone")};
    bool outputRecordable = true;
    // The counters go up when a request begins, so a probe that is still held back by
    // systemAudioAnswers is already counted.
    int microphoneProbes = 0;
    int systemAudioProbes = 0;
    int outputChecks = 0;
    int soundSettingsOpened = 0;
    int relaunches = 0;
    int notificationSettingsOpened = 0;
    // While false the system-audio probe does not answer.
    bool systemAudioAnswers = true;

    // The closures hold a pointer to this struct and read its fields when called, so a test can
    // change an answer after handing the environment out. The struct must therefore stay at its
    // address and outlive every environment made from it.
    OnboardingPermissions::Environment environment()
    {
        OnboardingPermissions::Environment environment;
        environment.probeMicrophone = [this]() -> QCoro::Task<AudioCaptureAccess::MicrophoneProbe> {
            ++microphoneProbes;
            co_return AudioCaptureAccess::MicrophoneProbe{microphoneAvailable, 0.0f, microphoneAvailable ? QString() : QStringLiteral("no source")};
        };
        environment.probeSystemAudio = [this]() -> QCoro::Task<std::pair<bool, QString>> {
            ++systemAudioProbes;
            // Waits in steps of 10 ms without blocking the thread, so the test can go on and set
            // the flag. On each resume the coroutine reaches the struct through its closure, which
            // must therefore live until the probe has answered.
            while (!systemAudioAnswers) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(10);
                co_await timer;
            }
            // Read after the wait, so the answer given is the one set when the probe is let go,
            // not the one set when it began.
            const std::pair<bool, QString> answer = systemAudio;
            co_return answer;
        };
        environment.canRecordSystemOutput = [this]() -> QCoro::Task<bool> {
            ++outputChecks;
            co_return outputRecordable;
        };
        environment.openSoundSettings = [this] { ++soundSettingsOpened; };
        environment.relaunchApplication = [this] { ++relaunches; };
        environment.openNotificationSettings = [this]() -> std::optional<QString> {
            ++notificationSettingsOpened;
            return std::nullopt;
        };
        environment.screenRecordingPollIntervalMs = 20;
        return environment;
    }
};

// The flow's services over throwaway stores. `withNotificationServer`: a notification server
// answers on the private bus (else none does).
struct OnboardingServices {
    // The order of these members matters: later ones are initialised from earlier ones
    // (modelsFolder and defaults from folder), and the bus is declared before the notification
    // server that connects to it.
    QString folder = makeTemporaryFolder(QStringLiteral("onboarding"));
    QString modelsFolder = folder + QStringLiteral("/Models");
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(folder + QStringLiteral("/defaults.sqlite"));
    // A new UUID in the name for each instance keeps one test's entries apart from those of
    // another test or an earlier run.
    Keychain keychain{QStringLiteral("TanvoOnboardingTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    PrivateSessionBus bus;
    std::unique_ptr<TestNotificationServer> notificationServer;
    std::unique_ptr<UserNotificationCenter> notificationCenter;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<OpenRouterService> cloud;
    // The engine used when the constructor is given none. If an engine is passed, this one still
    // exists but the model service does not use it.
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    std::unique_ptr<MLXService> mlx;
    ScriptedDesktop desktop;

    explicit OnboardingServices(bool withNotificationServer = true, std::shared_ptr<LocalModelRuntime> engine = nullptr)
    {
        // The defaults come first because every service below takes them, and the models path is
        // stored before the model service is built. The notification server's constructor returns
        // only after its registration attempt, so the centre made next does not race it.
        UserDefaults::setStandardForTesting(defaults.get());
        defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
        if (withNotificationServer)
            notificationServer = std::make_unique<TestNotificationServer>(bus);
        notificationCenter = std::make_unique<UserNotificationCenter>(*defaults, bus.connect(QStringLiteral("tanvo-onboarding-client")));
        UserNotificationCenter::setCurrentForTesting(notificationCenter.get());
        notifications = std::make_unique<NotificationService>(*defaults, notificationCenter.get());
        NotificationService::setSharedForTesting(notifications.get());
        calendar = std::make_unique<CalendarService>(*defaults);
        CalendarService::setSharedForTesting(calendar.get());
        cloud = std::make_unique<OpenRouterService>(*defaults, keychain);
        mlx = std::make_unique<MLXService>(*defaults, *cloud, engine ? engine : std::shared_ptr<LocalModelRuntime>(runtime));
        MLXService::installShared(mlx.get());
    }
    ~OnboardingServices()
    {
        // Takes things down in the reverse order of the constructor. Each shared pointer is
        // cleared before its object is destroyed, so the global never points at a dead service,
        // and a service goes before the ones it was built on. The client connection is closed once
        // the centre that uses it is gone, and the bus daemon ends last, with the members.
        MLXService::installShared(nullptr);
        mlx.reset();
        cloud.reset();
        CalendarService::setSharedForTesting(nullptr);
        calendar.reset();
        NotificationService::setSharedForTesting(nullptr);
        notifications.reset();
        UserNotificationCenter::setCurrentForTesting(nullptr);
        notificationCenter.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tanvo-onboarding-client"));
        notificationServer.reset();
        UserDefaults::setStandardForTesting(nullptr);
    }

    MacOnboardingViewModel::Services services()
    {
        // Hands out plain pointers that this struct still owns, so a view model built from them
        // must be destroyed first.
        return {defaults.get(), mlx.get(), calendar.get(), notifications.get(), &UserVoiceProfile::shared(), desktop.environment()};
    }

    // A catalogue model's folder in the models folder, as a finished download leaves it.
    QString placeModel(const LMModel& model)
    {
        return makeModelFolder(modelsFolder + QStringLiteral("/models/") + model.configuration.name);
    }
};

// QML warnings of the loaded views: any of them fails the test.
inline QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

inline void collectQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A message counts as QML's if its category starts with qml or js, or if its text names a
    // qrc:/ path or a .qml file. Debug and info messages are dropped, and so is whatever does not
    // match: nothing is passed on to the usual output while this handler is installed.
    const QByteArray category(context.category ? context.category : "");
    const bool fromQml = category.startsWith("qml") || category.startsWith("js") || message.contains(u"qrc:/")
                         || message.contains(u".qml");
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        qmlWarnings().append(message);
}

// Searches the item tree (items a view creates have no object parent) and the object tree.
inline QObject* findNamed(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    // Depth first, with the root itself tested before its children and visual children before
    // object children. The first match wins, so search from a narrower root when a name occurs
    // more than once.
    if (root->objectName() == name)
        return root;
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findNamed(child, name))
                return found;
        }
    }
    for (QObject* child : root->children()) {
        if (QObject* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

inline void collectNamed(QObject* root, const QString& name, QList<QObject*>& found)
{
    if (!root)
        return;
    // An item can be reached both as a visual child and as an object child; without the contains()
    // test it would be listed twice and the counts in the tests would be wrong.
    if (root->objectName() == name && !found.contains(root))
        found.append(root);
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems())
            collectNamed(child, name, found);
    }
    for (QObject* child : root->children())
        collectNamed(child, name, found);
}

inline QList<QObject*> allNamed(QObject* root, const QString& name)
{
    QList<QObject*> found;
    collectNamed(root, name, found);
    return found;
}

// Items that are shown: visible themselves and inside a visible parent.
inline QList<QQuickItem*> shownNamed(QObject* root, const QString& name)
{
    QList<QQuickItem*> shown;
    for (QObject* object : allNamed(root, name)) {
        auto* item = qobject_cast<QQuickItem*>(object);
        // isVisible() already takes the parents into account, but opacity() is the item's own
        // value: an item inside a fully faded parent still counts as shown.
        if (item && item->isVisible() && item->opacity() > 0)
            shown.append(item);
    }
    return shown;
}

inline QString textOf(QObject* object)
{
    // A missing object gives a marker text, so a comparison fails with a readable message where a
    // null pointer would crash the test.
    return object ? object->property("text").toString() : QStringLiteral("<missing>");
}

inline QString screenshotPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// One QML view in an offscreen window of the given size, with every warning collected.
struct ViewWindow {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = nullptr;

    ViewWindow(const QByteArray& source, QSize size = QSize(1100, 800))
    {
        // The list is cleared and the handler installed before the component is compiled, so
        // warnings from loading count too, and none are left over from an earlier view.
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarnings);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(size);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Onboarding\n" + source, QUrl(QStringLiteral("qrc:/test.qml")));
        // An ASSERT cannot be used in a constructor, so a failed load leaves root null and the
        // tests check it themselves.
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        root = qobject_cast<QQuickItem*>(component.create());
        if (root) {
            // The parent item only places the view in the scene. The created object still belongs
            // to this struct, which deletes it.
            root->setParentItem(window.contentItem());
            root->setSize(QSizeF(size));
        }
        window.show();
    }
    ~ViewWindow()
    {
        // The view goes first, while the engine and window members still exist and its warnings
        // are still collected; after that Qt's default handler is put back.
        delete root;
        qInstallMessageHandler(nullptr);
    }
    // After the step transitions and fades have settled.
    void screenshot(const QString& name, int settleMs = 700)
    {
        // qWait keeps the event loop running, so animations advance meanwhile. Pass a shorter time
        // to catch a moment in the middle of one.
        QTest::qWait(settleMs);
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(screenshotPath(name)));
    }
};

}  // namespace tanvo::test
