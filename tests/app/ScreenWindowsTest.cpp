// The application's windows on an X11 desktop without a compositor, as many users run one: a
// private Xvfb screen with the openbox window manager (the test's environment asks for it, see
// support/PrivateDesktop.h). Each window opens as the user opens it, over the main window, and
// the test looks at the SCREEN (the root window's pixels, what the user sees), not at the
// window's own picture: the part of the screen the window covers must show what the window
// draws, also after it was moved partly off the main window and back. To add a window, add a
// row to the table of windows. Where a window opens over the main window, it leaves what the
// user works with in view. The tests that start the application's services come last: those
// services keep the store of the test that started them.
#include "CaptureTestSupport.h"
#include "ShellFixture.h"

#include "app/ApplicationServices.h"
#include "audio/MacAudioCaptureService.h"
#include "platform/AppNotificationCenter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQmlExtensionPlugin>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The screen as the X server shows it now.
QImage screenImage()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

struct Likeness {
    double matching = 0;  // share of pixels that look the same on the screen as in the window
    double black = 0;     // share of the screen's pixels in the window that are black
};

// How far what the screen shows inside `window` is what the window draws.
Likeness compare(QQuickWindow* window)
{
    const QImage drawn = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    const QRect onScreen(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QImage shown = screenImage().copy(onScreen);
    Likeness likeness;
    if (drawn.isNull() || shown.isNull() || drawn.size() != shown.size())
        return likeness;
    qint64 same = 0;
    qint64 black = 0;
    qint64 counted = 0;
    // Every other pixel of every other row: enough to tell a picture from a black rectangle.
    for (int y = 0; y < shown.height(); y += 2) {
        const auto* screenRow = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* windowRow = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < shown.width(); x += 2) {
            const QRgb a = screenRow[x];
            const QRgb b = windowRow[x];
            ++counted;
            if (qAbs(qRed(a) - qRed(b)) <= 24 && qAbs(qGreen(a) - qGreen(b)) <= 24 && qAbs(qBlue(a) - qBlue(b)) <= 24)
                ++same;
            if (qRed(a) < 16 && qGreen(a) < 16 && qBlue(a) < 16)
                ++black;
        }
    }
    likeness.matching = double(same) / double(counted);
    likeness.black = double(black) / double(counted);
    return likeness;
}

// A window shown, drawn and handed to the X server: exposed, a frame swapped after that, a
// moment for the server.
bool settled(QQuickWindow* window)
{
    if (!window || !waitUntil([&] { return window->isExposed(); }, 10000))
        return false;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!waitUntil([&] { return swapped.count() > 0; }, 10000))
        return false;
    // The window manager's placing and drawing of the frame tell the process nothing to wait on.
    QTest::qWait(400);
    return true;
}

QQuickWindow* topLevelNamed(const QString& name)
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == name && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

void saveScreen(const QString& name)
{
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/screen");
    QDir().mkpath(folder);
    screenImage().save(folder + u'/' + name);
}

}  // namespace

TEST(ScreenWindows, EveryWindowShowsOnTheScreenWhatItDraws)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the test's private desktop";
    ShellFixture fixture;
    QQuickWindow* main = fixture.startToMainView();
    ASSERT_TRUE(settled(main));
    const QString size = QStringLiteral("%1x%2").arg(main->screen()->size().width()).arg(main->screen()->size().height());
    Likeness mainLikeness = compare(main);
    EXPECT_GT(mainLikeness.matching, 0.9) << "the main window";

    const QString clipFolder = makeTemporaryFolder(QStringLiteral("screen-clips"));
    const QString clip = clipFolder + QStringLiteral("/review.meetingclip");
    {
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"version":1,"meetingTitle":"Quarterly review","meetingDate":"2026-03-02T15:30:00Z","speaker":"Remote",
            "startSeconds":754.2,"endSeconds":791.6,"transcript":"We agreed to ship the beta on Friday.",
            "context":"Earlier we went over the open bugs.","note":"Worth sharing.","audioFormat":"wav"})");
    }
    std::optional<bool> answered;
    const struct {
        const char* name;
        std::function<QQuickWindow*()> open;
        std::function<void(QQuickWindow*)> close;
    } windows[] = {
        {"settings",
         [&] {
             fixture.shell->openSettingsWindow();
             return topLevelNamed(QStringLiteral("settings"));
         },
         [](QQuickWindow* window) { window->close(); }},
        {"co-pilot",
         [&] {
             fixture.shell->openCopilotWindow();
             return fixture.shell->copilotWindow();
         },
         [](QQuickWindow* window) { window->close(); }},
        {"tray panel",
         [&] {
             // Where the desktop's tray would open it; here over the main window's middle.
             QQuickWindow* panel = fixture.shell->menuBarPanel();
             if (!panel)
                 return panel;
             panel->setPosition(main->mapToGlobal(QPoint(main->width() / 2, 60)));
             panel->show();
             panel->raise();
             panel->requestActivate();
             return panel;
         },
         [](QQuickWindow* window) { window->close(); }},
        {"changes not saved at quit",
         [&] {
             fixture.shell->askToQuitWithUnsavedChanges(QStringLiteral("database or disk is full"), [&](bool quit) { answered = quit; });
             return topLevelNamed(QStringLiteral("unsavedChangesDialog"));
         },
         [&](QQuickWindow* window) {
             QMetaObject::invokeMethod(findObject(window, QStringLiteral("unsavedChangesKeepTrying")), "clicked");
             waitUntil([&] { return answered.has_value(); });
         }},
        {"clip viewer",
         [&] {
             QSignalSpy opened(fixture.shell.get(), &AppShell::clipWindowOpened);
             fixture.shell->openClipFile(clip);
             waitUntil([&] { return opened.count() == 1; });
             return opened.isEmpty() ? nullptr : opened.first().first().value<QQuickWindow*>();
         },
         [](QQuickWindow* window) { window->close(); }},
    };
    for (const auto& entry : windows) {
        SCOPED_TRACE(entry.name);
        QQuickWindow* window = entry.open();
        ASSERT_TRUE(window);
        ASSERT_TRUE(settled(window));
        const QRect over = QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) & QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
        EXPECT_FALSE(over.isEmpty()) << "opened over the main window";
        saveScreen(QStringLiteral("%1-%2.png").arg(QString::fromLatin1(entry.name).replace(u' ', u'-'), size));
        Likeness likeness = compare(window);
        EXPECT_GT(likeness.matching, 0.9) << "black on the screen: " << likeness.black;
        EXPECT_LT(likeness.black, 0.5);

        // Moved partly off the main window and back over it, it still shows.
        const QPoint start = window->framePosition();
        window->setFramePosition(QPoint(main->screen()->geometry().right() - window->width() / 2, start.y()));
        ASSERT_TRUE(settled(window));
        window->setFramePosition(start);
        ASSERT_TRUE(settled(window));
        likeness = compare(window);
        EXPECT_GT(likeness.matching, 0.9) << "black on the screen after moving back: " << likeness.black;
        entry.close(window);
        QTest::qWait(100);
    }
    EXPECT_EQ(answered, false);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The menu bar as the desktop's bars are: a click on a title opens its menu also after Escape
// closed the one before with the pointer resting on its title (the pointer that crosses the next
// title opens nothing by itself), Right and Left open the menu beside the open one, and Escape
// gives the focus back to where it was. (On the X desktop, where the title the pointer rests
// on stays hovered while its menu is open.)
TEST(ScreenWindows, MenuTitlesOpenTheirMenusAfterEscapeAndRightOpensTheNextMenu)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the test's private desktop";
    ShellFixture fixture;
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return findObject(window, QStringLiteral("todayView")) != nullptr; }));
    QObject* menuBar = findObject(window, QStringLiteral("menuBar"));
    ASSERT_TRUE(menuBar);
    const auto title = [&](int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menuBar, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    };
    QObject* menus[] = {menuBar->findChild<QObject*>(QStringLiteral("fileMenu")), menuBar->findChild<QObject*>(QStringLiteral("viewMenu")),
                        menuBar->findChild<QObject*>(QStringLiteral("helpMenu"))};
    for (QObject* menu : menus)
        ASSERT_TRUE(menu);
    // Which menus are open, once only `expected` is (-1: none).
    const auto onlyOpen = [&](int expected) {
        return waitUntil([&] {
            for (int i = 0; i < 3; ++i) {
                if (menus[i]->property("opened").toBool() != (i == expected) || (i != expected && menus[i]->property("visible").toBool()))
                    return false;
            }
            return true;
        });
    };
    auto* search = qobject_cast<QQuickItem*>(findObject(window, QStringLiteral("searchField")));
    QTest::mouseClick(window, Qt::LeftButton, {}, search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return search->isAncestorOf(window->activeFocusItem()); }));
    QQuickItem* field = window->activeFocusItem();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseMove(window, title(0));
        QTest::mouseClick(window, Qt::LeftButton, {}, title(0));
        ASSERT_TRUE(onlyOpen(0)) << "File opens";
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(onlyOpen(-1));
        EXPECT_TRUE(waitUntil([&] { return window->activeFocusItem() == field; })) << "the focus is back in the field";
        // Over View: nothing opens by itself; the click opens it.
        QTest::mouseMove(window, title(1));
        EXPECT_FALSE(menus[1]->property("visible").toBool()) << "the pointer alone opens no menu";
        QTest::mouseClick(window, Qt::LeftButton, {}, title(1));
        EXPECT_TRUE(onlyOpen(1)) << "the first click opens View";
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_TRUE(onlyOpen(2)) << "Right opens Help";
        QTest::keyClick(window, Qt::Key_Left);
        EXPECT_TRUE(onlyOpen(1)) << "Left opens View again";
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(onlyOpen(-1));
        EXPECT_TRUE(waitUntil([&] { return window->activeFocusItem() == field; }));
    }
    // With the pointer away from the bar: File opens on its click, and Right opens View.
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, title(0));
    ASSERT_TRUE(onlyOpen(0));
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(onlyOpen(1)) << "Right opens View";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(onlyOpen(-1));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The main window opens whole on the screen, its title bar and frame included, whatever the
// screen: on one 640 high the window's own smallest height with the title bar would run off the
// bottom, so the window takes the work area less its frame.
TEST(ScreenWindows, TheMainWindowWithItsTitleBarFitsTheScreenItOpensOn)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the test's private desktop";
    ShellFixture fixture;
    QQuickWindow* main = fixture.startToMainView();
    ASSERT_TRUE(settled(main));
    const QRect screen = main->screen()->availableGeometry();
    // Once the window manager has framed it.
    EXPECT_TRUE(waitUntil([&] { return main->frameGeometry().height() > main->height(); }, 5000)) << "no title bar";
    const QRect frame = main->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height()
                                        << " on a screen of " << screen.width() << "×" << screen.height();
    saveScreen(QStringLiteral("main-window-%1x%2.png").arg(main->screen()->size().width()).arg(main->screen()->size().height()));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The co-pilot opens as a meeting starts recording (and again from the meeting's own toolbar):
// over the main window (there is no room beside it at either size) it leaves the whole meeting
// toolbar, Export included, and the recording bar's Pause and Stop in view, although that bar
// shows only after the co-pilot has opened.
TEST(ScreenWindows, TheCoPilotLeavesTheMeetingToolbarAndTheRecordingsStopInView)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the test's private desktop";
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/run-tests";
    PulseTestDevices devices(QStringLiteral("copilot"));
    ASSERT_TRUE(devices.isReady());
    ShellFixture fixture;
    // The services the application starts, live transcription among them.
    startApplicationServices();
    QQuickWindow* main = fixture.startToMainView();
    ASSERT_TRUE(settled(main));
    const QString size = QStringLiteral("%1x%2").arg(main->screen()->size().width()).arg(main->screen()->size().height());

    fixture.center.post(QString::fromLatin1(AppNotificationCenter::macStartQuickRecording));
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    ASSERT_TRUE(waitUntil([&] { return capture.isCapturing(); }, 60000));
    // The meeting's own recording bar (the sidebar has a Stop of its own).
    QQuickItem* bar = nullptr;
    QQuickItem* stop = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        bar = qobject_cast<QQuickItem*>(findObject(main, QStringLiteral("recordingBarCard")));
        stop = bar ? qobject_cast<QQuickItem*>(findObject(bar, QStringLiteral("stopButton"))) : nullptr;
        return stop && stop->isVisible() && findObject(main, QStringLiteral("exportButton"));
    }, 60000));
    ASSERT_TRUE(settled(main));

    // The toolbar's Co-pilot button, clicked as the user clicks it.
    auto* copilotButton = qobject_cast<QQuickItem*>(findObject(main, QStringLiteral("copilotButton")));
    ASSERT_TRUE(copilotButton && copilotButton->isVisible());
    const QPointF centre = copilotButton->mapToScene(QPointF(copilotButton->width() / 2, copilotButton->height() / 2));
    QTest::mouseClick(main, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return fixture.shell->copilotWindow() != nullptr; }));
    QQuickWindow* copilot = fixture.shell->copilotWindow();
    ASSERT_TRUE(settled(copilot));
    // The recording opened it as it started, before the recording bar showed: it moves under it.
    ASSERT_TRUE(waitUntil([&] {
        return copilot->frameGeometry().top() > main->mapToGlobal(stop->mapToScene(QPointF(0, stop->height())).toPoint()).y();
    })) << "co-pilot at " << copilot->frameGeometry().top();
    ASSERT_TRUE(settled(copilot));
    saveScreen(QStringLiteral("copilot-over-recording-%1.png").arg(size));
    const QRect covered = copilot->frameGeometry();
    EXPECT_TRUE(main->screen()->availableGeometry().contains(covered)) << "the co-pilot lies on the screen";
    for (const char* name : {"detailToolbar", "exportButton", "copilotButton", "analyzeButton", "pauseResumeButton", "stopButton"}) {
        SCOPED_TRACE(name);
        QObject* within = QByteArray(name).endsWith("Button") && QByteArray(name) != "exportButton" && QByteArray(name) != "copilotButton"
                                  && QByteArray(name) != "analyzeButton"
                              ? static_cast<QObject*>(bar)
                              : static_cast<QObject*>(main);
        auto* item = qobject_cast<QQuickItem*>(findObject(within, QString::fromLatin1(name)));
        ASSERT_TRUE(item);
        if (!item->isVisible())
            continue;
        const QRect shown(main->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint()), item->size().toSize());
        EXPECT_FALSE(covered.intersects(shown)) << "co-pilot " << covered.top() << ".." << covered.bottom() << " over "
                                                << shown.top() << ".." << shown.bottom();
    }
    EXPECT_GE(covered.height(), copilot->minimumHeight());

    copilot->close();
    QMetaObject::invokeMethod(stop, "clicked");
    ASSERT_TRUE(waitUntil([&] { return !capture.isCapturing() && !capture.activeMeetingID(); }, 240000));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The co-pilot opened first, on Today (Ctrl+Alt+C in the maximised main window), lies over the
// detail column under the menu bar; however long after it opened, it moves out of the way of the
// meeting toolbar when a meeting opens and of the recording bar's Pause and Stop when the
// recording starts, staying on the screen and no shorter than its minimum. Once the user has
// moved it, it stays where the user put it.
TEST(ScreenWindows, TheCoPilotOpenedFirstMovesOutOfTheWayOfTheToolbarAndTheRecordingBar)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the test's private desktop";
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/run-tests";
    PulseTestDevices devices(QStringLiteral("copilotfirst"));
    ASSERT_TRUE(devices.isReady());
    ShellFixture fixture;
    fixture.defaults->setValue(QString::fromLatin1(AppShell::mainWindowMaximizedKey), true);
    fixture.addMeeting(QStringLiteral("Weekly sync"), {false});
    fixture.addMeeting(QStringLiteral("Planning"), {false});
    startApplicationServices();
    QQuickWindow* main = fixture.startToMainView();
    ASSERT_TRUE(main);
    ASSERT_TRUE(waitUntil([&] { return (main->windowStates() & Qt::WindowMaximized) && findObject(main, QStringLiteral("todayView")); }));
    ASSERT_TRUE(settled(main));
    const QString size = QStringLiteral("%1x%2").arg(main->screen()->size().width()).arg(main->screen()->size().height());
    const auto item = [&](QObject* root, const char* name) { return qobject_cast<QQuickItem*>(findObject(root, QString::fromLatin1(name))); };
    const auto onScreen = [&](QQuickItem* shown) {
        return QRect(main->mapToGlobal(shown->mapToScene(QPointF(0, 0)).toPoint()), shown->size().toSize());
    };
    const auto click = [&](QQuickItem* target) {
        QTest::mouseClick(main, Qt::LeftButton, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    };

    QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return fixture.shell->copilotWindow() != nullptr; }));
    QQuickWindow* copilot = fixture.shell->copilotWindow();
    ASSERT_TRUE(settled(copilot));
    const QRect opened = copilot->frameGeometry();
    EXPECT_TRUE(opened.intersects(main->frameGeometry())) << "no room beside the maximised window";
    // The user looks around first: the meeting opens well after the co-pilot was placed.
    QTest::qWait(3500);

    // A meeting opened from the sidebar: its toolbar comes up under the co-pilot, which moves.
    click(item(main, "section_Meetings"));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = item(main, "meetingRow")) && row->isVisible(); }));
    click(row);
    QQuickItem* toolbar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (toolbar = item(main, "detailToolbar")) && toolbar->isVisible() && item(toolbar, "recordButton"); }));
    ASSERT_TRUE(waitUntil([&] { return copilot->frameGeometry().top() > onScreen(toolbar).bottom(); }))
        << "co-pilot at " << copilot->frameGeometry().top() << ", toolbar to " << onScreen(toolbar).bottom();
    ASSERT_TRUE(settled(copilot));
    saveScreen(QStringLiteral("copilot-first-meeting-%1.png").arg(size));
    for (const char* name : {"detailToolbar", "exportButton", "copilotButton", "analyzeButton", "recordButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = item(main, name);
        ASSERT_TRUE(button);
        if (button->isVisible())
            EXPECT_FALSE(copilot->frameGeometry().intersects(onScreen(button)));
    }

    // Record, pressed in the toolbar: the recording bar comes up under it in turn.
    click(item(toolbar, "recordButton"));
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    ASSERT_TRUE(waitUntil([&] { return capture.isCapturing(); }, 60000));
    QQuickItem* stop = nullptr;
    QQuickItem* pause = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* bar = item(main, "recordingBarCard");
        stop = bar ? item(bar, "stopButton") : nullptr;
        pause = bar ? item(bar, "pauseResumeButton") : nullptr;
        return stop && pause && stop->isVisible();
    }, 60000));
    ASSERT_TRUE(waitUntil([&] { return copilot->frameGeometry().top() > onScreen(stop).bottom(); }))
        << "co-pilot at " << copilot->frameGeometry().top() << ", Stop to " << onScreen(stop).bottom();
    ASSERT_TRUE(settled(copilot));
    saveScreen(QStringLiteral("copilot-first-recording-%1.png").arg(size));
    const QRect covered = copilot->frameGeometry();
    EXPECT_TRUE(main->screen()->availableGeometry().contains(covered)) << "the co-pilot lies on the screen";
    EXPECT_GE(covered.height(), copilot->minimumHeight());
    for (QQuickItem* button : {pause, stop})
        EXPECT_FALSE(covered.intersects(onScreen(button))) << button->objectName().toStdString();

    // The user drags it over the toolbar: there it stays, while another meeting opens.
    const QPoint put(covered.left() - 200, onScreen(toolbar).top());
    copilot->setFramePosition(put);
    ASSERT_TRUE(waitUntil([&] { return copilot->framePosition() == put; }));
    ASSERT_TRUE(settled(copilot));
    QMetaObject::invokeMethod(stop, "clicked");
    ASSERT_TRUE(waitUntil([&] { return !capture.isCapturing() && !capture.activeMeetingID(); }, 240000));
    const QList<QQuickItem*> rows = findItems(main->contentItem(), QStringLiteral("meetingRow"));
    ASSERT_GE(rows.size(), 2);
    click(rows.last());
    ASSERT_TRUE(settled(main));
    ASSERT_TRUE(settled(copilot));
    EXPECT_EQ(copilot->framePosition(), put) << "where the user put it";

    copilot->close();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
