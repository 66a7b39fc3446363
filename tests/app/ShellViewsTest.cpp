// The shell's windows as the user sees them: each is built from its QML file with no QML
// warning, looked up by object name, and written as a screenshot into the build folder
// (screenshots/) for review.
#include "ShellFixture.h"
#include "ShellSupport.h"
#include "views/ViewTestSupport.h"

#include "app/AppIconProvider.h"
#include "app/AppShell.h"
#include "app/CaptureControl.h"
#include "app/MacAppDelegate.h"
#include "app/MacMainViewModel.h"
#include "app/MacSmartClipViewerModel.h"
#include "app/MacSidebarItem.h"
#include "app/MenuBarViewModel.h"
#include "app/TrayIcon.h"
#include "ai/MLXService.h"
#include "analysis/ActionItemsBackgroundService.h"
#include "analysis/reports/MacWeeklyDigestService.h"
#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "platform/Ids.h"
#include "integrations/CalendarService.h"
#include "views/settings/MacSettingsViewModel.h"
#include "views/shared/FocusRing.h"
#include "views/shared/Theme.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "views/chat/ChatHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Drives an AppShell, built by a ShellFixture together with a store, defaults and a notification
// centre, and checks what its windows show. Tests seed the fixture, start the shell and reach into
// the QML by object name through find and textOf; a page's "viewModel" property leads on to the
// model behind it. Actions go in as invoked signals, posted commands or simulated keys and clicks,
// and results are polled with waitUntil, since pages load over several turns of the event loop.
// Shared singletons, the pinned clock and leftover top-level windows outlive a test, so several
// tests undo such changes before they end.
Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// With TANVO_BINARY_DIR set to /b, "main-window.png" becomes /b/screenshots/main-window.png; with
// the variable unset, the folder goes under the current directory. mkpath also succeeds when the
// folder is already there, so each call may repeat it. The name must carry its extension, because
// QImage::save picks the file format from it.
QString screenshotPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// The function returns void because the ASSERT macro needs that, and a failed ASSERT here leaves
// only this helper: the test is marked failed but carries on after the call. The wait runs the
// event loop for 700 ms, so timers and queued work of the window move on as well. A second call
// with the same name overwrites the first picture.
void saveScreenshot(QQuickWindow* window, const QString& name)
{
    // Past the fade-ins of the screens and the detail column.
    QTest::qWait(700);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screenshotPath(name)));
}

// Gives null both when no object has the name and when the one found is not a T, so callers assert
// on the result or poll until it is set. The default suits visual items; menus, popups and actions
// are no QQuickItem and have to be asked for as QObject, or the cast would hide them.
template <typename T = QQuickItem>
T* find(QObject* root, const char* name)
{
    return qobject_cast<T*>(findObject(root, QString::fromLatin1(name)));
}

// A missing object gives a text that names it, for example "<missing placeholderTitle>", instead
// of a null access. That lets a waitUntil condition call this before the page is built and simply
// stay false, and it makes a failed comparison say which object was absent. An object without a
// "text" property gives an empty string.
QString textOf(QObject* root, const char* name)
{
    QObject* item = find<QObject>(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

}  // namespace

// The one test that starts the shell on a fresh fixture to meet the gate itself: without passGate
// the window opens on onboarding, then the terms, and the main view is built only after both. Each
// stage is awaited by the object name of its view before its buttons are looked up.
TEST(ShellViews, AFreshStartWalksThroughOnboardingAndTheTermsToTheMainWindow)
{
    ShellFixture fixture;
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    // The preferred 1320 wide; the 768-point screen less the frame sets the height.
    EXPECT_EQ(window->width(), 1320);
    // The height is that of the screen, not the preferred one: 720 of 768 points leaves 48 for the
    // window's frame. Both sizes hold only on the test's 1366 × 768 screen.
    EXPECT_EQ(window->height(), 720);
    ASSERT_TRUE(waitUntil([&] { return find(window, "onboardingView") != nullptr; }));
    EXPECT_FALSE(find(window, "mainView"));

    // Every step with "Continue", then "Open Tanvo" on the last one.
    auto* flow = find<QObject>(window, "onboardingView")->property("viewModel").value<QObject*>();
    ASSERT_TRUE(flow);
    // Nine presses take currentStep from 0 to 9, so the flow has ten steps and the last is the one
    // with the other title. Each press waits until the model has moved, since a second press sent
    // too early could count against the same step. The button is looked up anew each time rather
    // than kept across steps.
    for (int step = 0; step < 9; ++step) {
        QMetaObject::invokeMethod(find(window, "continueButton"), "clicked");
        ASSERT_TRUE(waitUntil([&] { return flow->property("currentStep").toInt() == step + 1; }));
    }
    EXPECT_EQ(textOf(window, "continueButtonTitle"), QStringLiteral("Open Tanvo"));
    QMetaObject::invokeMethod(find(window, "continueButton"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return find(window, "termsView") != nullptr; }));
    // Both keys have to be stored by the time the terms appear: leaving the last step is what
    // records that onboarding is done and turns sync on, before the user has accepted anything.
    EXPECT_EQ(fixture.defaults->value(QStringLiteral("hasCompletedMacOnboarding")), QVariant(true));
    EXPECT_EQ(fixture.defaults->value(QString::fromLatin1(DataController::syncEnabledKey)), QVariant(true));
    saveScreenshot(window, QStringLiteral("first-start-terms.png"));

    // Accepting needs the box ticked first.
    QMetaObject::invokeMethod(find(window, "acceptButton"), "clicked");
    // Invoking "clicked" by name does not ask whether the button is enabled, as a pointer would,
    // so this shows that the accepting code itself refuses while the box is unticked. The call
    // runs directly on this thread, which is why the key can be checked at once without a wait.
    EXPECT_FALSE(fixture.defaults->contains(QStringLiteral("acceptedTermsVersion")));
    QMetaObject::invokeMethod(find(window, "agreementCheckbox"), "clicked");
    QMetaObject::invokeMethod(find(window, "acceptButton"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    EXPECT_EQ(fixture.defaults->value(QStringLiteral("acceptedTermsVersion")), QVariant(qint64(1)));
    EXPECT_EQ(fixture.defaults->value(QStringLiteral("acceptedTermsRevision")), QVariant(QStringLiteral("April 18, 2026")));
    // QML reports a failed binding or a missing property only as a warning at run time, and the
    // page still loads. Checking that the collected list is empty is what turns such a warning
    // into a failure, and joining the list puts the texts into the test's output.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, MainWindowWithSidebarSectionsAndTheDetailPlaceholder)
{
    ShellFixture fixture;
    // Passing the gate comes before start(), or the window would open on onboarding as in the test
    // above and "mainView" would never be found.
    fixture.passGate();
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    auto* list = find(window, "sectionList");
    ASSERT_TRUE(list);
    // Thirteen rows means section numbers 0 to 12, which the keyboard tests further down rely on
    // when End is expected to select 12.
    EXPECT_EQ(list->property("count").toInt(), 13);
    EXPECT_EQ(textOf(window, "sidebarHeaderTitle"), QStringLiteral("Tanvo"));
    // Today, the first section, shows its dashboard (built over a few turns).
    EXPECT_TRUE(waitUntil([&] { return find(find(window, "detailColumn"), "todayView") != nullptr; }));
    EXPECT_EQ(textOf(window, "modelStatusText"), QStringLiteral("No model"));
    // These three are built with the window and only hidden, so the lookup must find them and the
    // visibility is what is tested. The later wait for the notice counts on the same: the item
    // exists from the start and turns visible.
    EXPECT_FALSE(find(window, "sidebarRecordingControls")->isVisible());
    EXPECT_FALSE(find(window, "updateBanner")->isVisible());
    EXPECT_FALSE(find(window, "recordingNotice")->isVisible());
    saveScreenshot(window, QStringLiteral("main-window.png"));

    // A recording notice stands across the top until it is closed, in room of its own: the
    // sidebar (its search field) and the detail column move down under it, and back after.
    const auto top = [&](const char* name) { return find(window, name)->mapToScene(QPointF(0, 0)).y(); };
    // Both positions are read before the notice appears, in scene coordinates, so that items with
    // different parents can be compared with one another and the layout can later be required to
    // return to exactly these numbers.
    const double sidebarTop = top("sidebar");
    const double detailTop = top("detailColumn");
    const QString notice = QStringLiteral("The recording of \u201cWeekly sync\u201d was cut off when Tanvo last ended: what it "
                                          "captured (0:18) is now saved with the meeting.");
    // The notice is kept in the shared capture control, not in the window, so closing it must do
    // two things: hide the strip and empty the control. Both are checked after the close button,
    // and a text left behind would still be there for whatever asks the control next.
    MacCaptureControl::shared().setRecordingNotice(notice);
    ASSERT_TRUE(waitUntil([&] { return find(window, "recordingNotice")->isVisible(); }));
    EXPECT_EQ(textOf(window, "recordingNoticeText"), notice);
    QQuickItem* shownNotice = find(window, "recordingNotice");
    EXPECT_EQ(shownNotice->y(), 0.0);
    EXPECT_GT(find(window, "recordingNoticeText")->height(), 0.0);
    // y() above is relative to the notice's parent, while this is the lower edge in scene
    // coordinates, whatever stands above the parent. Half a point of tolerance allows for
    // fractional layout: with the edge at 100, a sidebar starting at 99.6 passes and one at 99
    // does not. The search field, further inside the sidebar, gets no tolerance.
    const double noticeBottom = shownNotice->mapToScene(QPointF(0, shownNotice->height())).y();
    ASSERT_TRUE(waitUntil([&] { return top("sidebar") >= noticeBottom - 0.5; })) << top("sidebar") << " under " << noticeBottom;
    EXPECT_GE(top("detailColumn"), noticeBottom - 0.5);
    EXPECT_GE(top("searchField"), noticeBottom);
    saveScreenshot(window, QStringLiteral("main-window-recording-notice.png"));
    QMetaObject::invokeMethod(find(window, "closeRecordingNoticeButton"), "clicked");
    EXPECT_TRUE(MacCaptureControl::shared().recordingNotice().isEmpty());
    EXPECT_FALSE(find(window, "recordingNotice")->isVisible());
    // Waiting for exact equality is possible because the same layout must give the same numbers
    // again. It also covers a gradual move back: the condition is polled until both columns have
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return top("sidebar") == sidebarTop && top("detailColumn") == detailTop; }));

    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);
    // Minus one stands for no section at all, a state the sidebar's own keys do not lead to in
    // these tests, and the only one here in which the placeholder is expected.
    viewModel->setSelectedSidebar(-1);
    EXPECT_TRUE(waitUntil([&] { return textOf(window, "placeholderTitle") == QStringLiteral("Select a Section"); })) << textOf(window, "placeholderTitle").toStdString();
    EXPECT_EQ(textOf(window, "placeholderDescription"), QStringLiteral("Choose an item from the sidebar to get started"));

    // A command through the application's centre: Meetings now, the open request 0.05 s later.
    PostRecorder recorder(fixture.center);
    // The recorder is already listening, so post 0 is this command and post 1 must be the shell's
    // follow-up. No meeting "M1" is in the store, which does not matter: only the change of
    // section and the second post are checked. names().value(1) is an empty string while there is
    // just one post, so the wait stays false instead of reading past the list.
    fixture.center.post(QStringLiteral("macNavigateToMeeting"), {{"meetingID", "M1"}});
    EXPECT_TRUE(waitUntil([&] { return textOf(find(window, "detailColumn"), "sectionTitle") == QStringLiteral("Meetings"); })) << textOf(find(window, "detailColumn"), "sectionTitle").toStdString();
    EXPECT_TRUE(waitUntil([&] { return recorder.names().value(1) == QStringLiteral("macOpenMeetingByID"); })) << recorder.names().value(1).toStdString();
    // The follow-up is due 50 ms after the command; 45 leaves 5 ms for timer inaccuracy. The gap
    // matters because the meetings page has to exist before it can hear the request to open a
    // meeting.
    EXPECT_GE(recorder.posts[1].atMs - recorder.posts[0].atMs, 45);
    saveScreenshot(window, QStringLiteral("main-window-meetings.png"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Today keeps one page and one view model while other sections show: back on Today, a meeting
// picked before is no longer open and what was saved meanwhile is on the page.
TEST(ShellViews, TodayComesBackAsOnePageWithWhatWasSavedMeanwhile)
{
    ShellFixture fixture;
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    // Finding the view is not enough here, because the page stays alive and hidden while another
    // section shows. Only a visible view counts as being on Today, and null means that another
    // section is in front.
    const auto todayView = [&]() -> QQuickItem* {
        QQuickItem* view = find(window, "todayView");
        return view && view->isVisible() ? view : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return todayView() != nullptr; }));
    // A QPointer turns null if the page's model is destroyed, so the comparison after coming back
    // fails in that case instead of matching a new object that happens to sit at the old address.
    QPointer<QObject> model = todayView()->property("viewModel").value<QObject*>();
    ASSERT_TRUE(model);
    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);

    auto first = Meeting::create(QUuid::createUuid(), QStringLiteral("Before"), Dates::now(), std::nullopt, MeetingStatus::completed, {}, {}, {});
    fixture.store->mainContext().insert(first);
    fixture.store->mainContext().save();
    QMetaObject::invokeMethod(model, "selectMeeting", Q_ARG(QString, uuidText(first->id())));
    // Asserted so that the later check for an empty selection means something: it would pass
    // trivially had the meeting never been selected.
    ASSERT_FALSE(model->property("selectedMeetingID").toString().isEmpty());

    viewModel->setSelectedSidebar(int(MacSidebarItem::meetings));
    ASSERT_TRUE(waitUntil([&] { return textOf(find(window, "detailColumn"), "sectionTitle") == QStringLiteral("Meetings"); }));
    EXPECT_FALSE(todayView());
    auto saved = Meeting::create(QUuid::createUuid(), QStringLiteral("Saved meanwhile"), Dates::now(), std::nullopt,
                                 MeetingStatus::completed, {}, {}, {});
    // The action item is set before the meeting is inserted and saved, while Today is hidden. Its
    // text is what the page has to show on return, which proves that the kept page reads the store
    // again and does not just reappear as it was.
    saved->setActionItems({ActionItem::make(QStringLiteral("Call the printer"))});
    fixture.store->mainContext().insert(saved);
    fixture.store->mainContext().save();

    viewModel->setSelectedSidebar(int(MacSidebarItem::today));
    ASSERT_TRUE(waitUntil([&] { return todayView() != nullptr; }));
    // The same address as before means the page was hidden and shown again, not rebuilt. The empty
    // selection below therefore has to come from the page resetting itself, as a new model would
    // be empty anyway.
    EXPECT_EQ(todayView()->property("viewModel").value<QObject*>(), model.data());
    EXPECT_TRUE(model->property("selectedMeetingID").toString().isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        // The cards are collected afresh on each poll, since the list may replace them while it
        // reloads. Only visible ones count, so an item that is built but not on show does not
        // satisfy the wait.
        for (QQuickItem* card : visibleItems(todayView(), QStringLiteral("actionItemCard"))) {
            if (card->property("itemDescription").toString() == QStringLiteral("Call the printer"))
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The application's background scanner of action items, installed for a test's shell as the
// application installs it at start; this one finds nothing to add. The shell, whose pages use
// it, goes first.
struct IdleActionItemsScanner {
    // The handler given to the scanner is a coroutine that ends at once, so any meeting passed to
    // it is finished with nothing added. Declare this after the fixture and before the shell
    // starts: the pages ask the shared service for its state when they appear.
    explicit IdleActionItemsScanner(ShellFixture& fixture)
        : fixture(fixture),
          scanner(MLXService::shared(), *fixture.defaults, [](std::shared_ptr<Meeting>, DataContext*) -> QCoro::Task<void> { co_return; })
    {
        ActionItemsBackgroundService::installShared(&scanner);
    }
    // The order matters: the shell and its pages go while the service is still installed, then the
    // shared pointer is cleared, and only after this body is the scanner member destroyed. From
    // here on fixture.shell is null, so nothing destroyed later may use it.
    ~IdleActionItemsScanner()
    {
        fixture.shell.reset();
        ActionItemsBackgroundService::installShared(nullptr);
    }

    // Held by reference, so the fixture has to outlive this object; declaring it after the fixture
    // in a test gives that order.
    ShellFixture& fixture;
    ActionItemsBackgroundService scanner;
};

TEST(ShellViews, ActionItemsAndCommitmentsShowTheirPagesAndACommitmentOpensItsMeeting)
{
    ShellFixture fixture;
    // The page asks the application's background scanner whether a scan runs.
    IdleActionItemsScanner scanner(fixture);
    fixture.passGate();
    // Of the two action items, false is an open one and true a done one, which makes the badge
    // read "1 of 2".
    fixture.addMeeting(QStringLiteral("Planning"), {false, true});
    auto commitment = Commitment::make(QUuid::createUuid(), QStringLiteral("Send the deck"), QStringLiteral("Dev"), QStringLiteral("me"));
    // An id that belongs to no meeting in the store. The test follows the id from the commitment
    // through the detail's command into the request to open a meeting, so it needs to be
    // recognisable, not to lead anywhere.
    const QUuid meetingID = QUuid::createUuid();
    commitment->setMeetingId(meetingID);
    commitment->setMeetingTitle(QStringLiteral("Weekly sync"));
    fixture.store->mainContext().insert(commitment);
    fixture.store->mainContext().save();
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);

    viewModel->setSelectedSidebar(int(MacSidebarItem::actionItems));
    ASSERT_TRUE(waitUntil([&] { return find(window, "actionItemsView") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return textOf(window, "countBadgeText") == QStringLiteral("1 of 2"); })) << textOf(window, "countBadgeText").toStdString();

    viewModel->setSelectedSidebar(int(MacSidebarItem::commitments));
    ASSERT_TRUE(waitUntil([&] { return find(window, "commitmentsView") != nullptr; }));
    QObject* page = find<QObject>(window, "commitmentsView")->property("viewModel").value<QObject*>();
    ASSERT_TRUE(page);
    QMetaObject::invokeMethod(page, "select", Q_ARG(QString, uuidText(commitment->id())));
    ASSERT_TRUE(waitUntil([&] { return find(window, "commitmentDetail") != nullptr; }));
    QObject* detail = find<QObject>(window, "commitmentDetail")->property("viewModel").value<QObject*>();
    ASSERT_TRUE(detail);
    // Created only now, so that the posts made while the pages were opening are not counted. Index
    // 1 is then the delayed request that follows the detail's own command, and posts.value(1)
    // gives an empty entry instead of failing if it never came.
    PostRecorder recorder(fixture.center);
    QMetaObject::invokeMethod(detail, "openMeeting");
    EXPECT_TRUE(waitUntil([&] { return textOf(find(window, "detailColumn"), "sectionTitle") == QStringLiteral("Meetings"); }))
        << textOf(find(window, "detailColumn"), "sectionTitle").toStdString();
    EXPECT_TRUE(waitUntil([&] { return recorder.names().value(1) == QStringLiteral("macOpenMeetingByID"); }));
    EXPECT_EQ(recorder.posts.value(1).userInfo.value(QStringLiteral("meetingID")).toString(), uuidText(meetingID));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The shell's delegate with a platform that records what a quit does instead of doing it.
struct QuitRecorder {
    // The delegate member is fully built before this body runs, so its address can be handed to
    // the shell. The shell keeps that address until release(), which ties this object's life to
    // the shell's.
    explicit QuitRecorder(ShellFixture& fixture) : fixture(fixture) { fixture.shell->setDelegate(&delegate); }
    // Call it before the test ends. A recorder declared after the fixture is destroyed first, and
    // the shell would then hold a pointer to a delegate that no longer exists.
    void release() { fixture.shell->setDelegate(nullptr); }
    // The hooks capture this and append to events in the order they are called, so a test can tell
    // a real quit ("terminate") from mere hiding in the tray ("close windows"), and can go on
    // running after either.
    MacAppDelegate::Platform recordingPlatform()
    {
        MacAppDelegate::Platform platform;
        platform.closeMainCapableWindows = [this] { events << QStringLiteral("close windows"); };
        platform.terminate = [this] { events << QStringLiteral("terminate"); };
        return platform;
    }

    ShellFixture& fixture;
    RecordingCapture capture;
    QStringList events;
    // Declared last because its initialiser uses the members above it: the defaults through
    // fixture, the capture, and hooks that write to events. Members are built in the order of
    // their declaration, so moving this line up would use them before they exist.
    MacAppDelegate delegate{*fixture.defaults, capture, recordingPlatform()};
};

// A task's text can be selected with the mouse, and a click there gives it the keyboard focus; the
// window's own keys (the palette's Ctrl+K, Quit's Ctrl+Q) must still work from there, as they do
// from any other text on the page that is not being edited.
TEST(ShellViews, TheWindowsKeysWorkAfterAClickOnATasksText)
{
    // Each button gets a shell, scanner and recorder of its own, so a palette or a recorded quit
    // of the first round cannot satisfy the second.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "left click" : "right click");
        ShellFixture fixture;
        IdleActionItemsScanner scanner(fixture);
        QuitRecorder quits(fixture);
        fixture.addMeeting(QStringLiteral("Planning"), {false, false});
        QQuickWindow* window = fixture.startToMainView();
        ASSERT_TRUE(window);
        window->requestActivate();
        // Shortcuts and the active focus belong to the active window. Without this wait the key
        // presses below could be sent while no item of the window has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
        ASSERT_TRUE(viewModel);
        viewModel->setSelectedSidebar(int(MacSidebarItem::actionItems));
        ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), QStringLiteral("itemDescription")) != nullptr; }));
        QQuickItem* text = visibleItem(window->contentItem(), QStringLiteral("itemDescription"));
        // Four points in from the left edge, at half height, the click lands on the text however
        // short it is; the middle of the item could lie beyond its last letter. The point is
        // mapped to the scene because the mouse call takes window coordinates.
        const auto clickText = [&] { QTest::mouseClick(window, button, {}, text->mapToScene(QPointF(4, text->height() / 2)).toPoint()); };
        clickText();
        // Only the left click has to give the text the focus. For the right click the test asks
        // just that the shortcuts still work afterwards.
        if (button == Qt::LeftButton)
            EXPECT_TRUE(text->hasActiveFocus()) << "the text takes the keys, so its selection can be copied";
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return viewModel->showSemanticPalette(); })) << "Ctrl+K opens the palette";
        // Entered only when the palette did open, so a failure of Ctrl+K is reported once and
        // Ctrl+Q is still tried. The palette has to be gone before the next click, or it would lie
        // over the text.
        if (viewModel->showSemanticPalette()) {
            ASSERT_TRUE(waitUntil([&] { return find(window, "semanticPaletteView") != nullptr; }));
            QMetaObject::invokeMethod(find<QObject>(window, "semanticPaletteView")->property("paletteModel").value<QObject*>(), "close");
            ASSERT_TRUE(waitUntil([&] { return !viewModel->showSemanticPalette(); }));
        }
        // Clicked again because the palette took the keyboard in between; Ctrl+Q has to be tried
        // with the focus back where a click on the text leaves it.
        clickText();
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return quits.events.contains(QStringLiteral("terminate")); })) << "Ctrl+Q quits";
        quits.release();
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    }
}

TEST(ShellViews, OnASmallScreenTheWholeMainWindowShowsWithItsSidebarFooter)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    const QRect available = window->screen()->availableGeometry();
    // All the numbers below are meant for this one screen size, so a different test screen stops
    // here with a clear reason instead of failing on some edge further down.
    ASSERT_EQ(available.size(), QSize(1366, 768)) << "the test's screen";
    EXPECT_TRUE(available.contains(window->geometry())) << "the window lies on the screen";
    // The window's own height leaves out its title bar, so the shell's allowance for the frame is
    // added before comparing with the work area.
    EXPECT_LE(window->height() + AppShell::frameAllowanceHeight, available.height());
    // The smallest window, with its title bar, fits a 1280 × 720 work area.
    EXPECT_LE(window->minimumWidth() + AppShell::frameAllowanceWidth, 1280);
    EXPECT_LE(window->minimumHeight() + AppShell::frameAllowanceHeight, 720);

    // The second size is the window's own minimum, read before the loop resizes anything, so both
    // rounds hold for whatever limits the shell sets.
    for (const QSize size : {QSize(1280, 720), window->minimumSize()}) {
        SCOPED_TRACE(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        ASSERT_TRUE(waitUntil([&] { return window->size() == size; }));
        // Everything of the sidebar's footer lies inside the window: the model status and the
        // settings button are reachable. (Once laid out at the new size, however slowly.)
        const char* const footer[] = {"modelStatusText", "settingsButton", "sectionList", "searchField"};
        // Polls all conditions together for up to ten seconds, because a resize reaches the
        // sidebar and the detail column over several layout passes. The loop after it repeats the
        // same checks one at a time: this wait can say only that something is off, the loop says
        // which control and which edge.
        EXPECT_TRUE(waitUntil([&] {
            for (const char* name : footer) {
                auto* item = find(window, name);
                if (!item || !item->isVisible())
                    return false;
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                // An item whose lower edge is at 731 in a window 720 high fails here even though
                // isVisible() is true, since that flag says nothing about lying outside the
                // window.
                if (box.top() < 0 || box.bottom() > size.height() || box.right() > size.width())
                    return false;
            }
            return find(window, "detailColumn") && find(window, "detailColumn")->width() > 600;
        }, 10000));
        for (const char* name : footer) {
            SCOPED_TRACE(name);
            auto* item = find(window, name);
            ASSERT_TRUE(item);
            EXPECT_TRUE(item->isVisible());
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_GE(box.top(), 0);
            EXPECT_LE(box.bottom(), size.height());
            EXPECT_LE(box.right(), size.width());
        }
        EXPECT_GT(find(window, "detailColumn")->width(), 600);
        if (size == QSize(1280, 720))
            saveScreenshot(window, QStringLiteral("main-window-1280x720.png"));
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The window at its own smallest size stays usable: every button of the meeting toolbar lies
// inside the window (Reanalyze and Export included, with a long project and client name), and
// the analytics tiles keep their titles whole and their values clear of their charts.
TEST(ShellViews, AtTheSmallestWindowTheMeetingToolbarAndTheAnalyticsTilesFitInside)
{
    ShellFixture fixture;
    // The title, project and client names are long on purpose: they compete with the buttons for
    // the toolbar's width, which is what would push the last ones past the right edge.
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Quarterly business review: the vendor contract"),
                                   QDateTime::currentDateTimeUtc().addDays(-2), QDateTime::currentDateTimeUtc().addDays(-2).addSecs(3600),
                                   MeetingStatus::completed, {QStringLiteral("Dana Lee")}, {}, {});
    meeting->setTranscript(QStringLiteral("**You:** Let's review the contract.\n\n**Dana Lee:** Agreed."));
    meeting->setProjectName(QStringLiteral("Massive Dynamic Consulting and Strategic Partnerships rollout"));
    meeting->setClientName(QStringLiteral("Massive Dynamic Consulting and Strategic Partnerships International"));
    meeting->setAudioDuration(3000);
    fixture.store->mainContext().insert(meeting);
    fixture.store->mainContext().save();
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    const QSize smallest = window->minimumSize();
    ASSERT_EQ(smallest, QSize(AppShell::mainMinimumWidth, AppShell::mainMinimumHeight));
    window->resize(smallest);
    ASSERT_TRUE(waitUntil([&] { return window->size() == smallest; }));
    // An item's rectangle in scene coordinates, with every parent's offset and scrolling applied,
    // so that its edges can be compared directly with the window's width.
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };

    fixture.center.post(QStringLiteral("macNavigateToMeeting"), {{"meetingID", uuidText(meeting->id())}});
    ASSERT_TRUE(waitUntil([&] { return find(window, "detailToolbar") && find(window, "analyzeButton") && find(window, "analyzeButton")->isVisible(); }));
    const char* const toolbar[] = {"projectPicker", "favoriteButton", "chatButton", "copilotButton", "analyzeButton", "exportButton"};
    // Once the toolbar is laid out, however slowly.
    QTest::qWait(300);
    // Left and right edges only: the toolbar is at risk of running out sideways. As in the test
    // above, the conditions are polled together first and then checked button by button so that a
    // failure names the button.
    EXPECT_TRUE(waitUntil([&] {
        for (const char* name : toolbar) {
            auto* button = find(window, name);
            if (!button || !button->isVisible() || box(button).left() < 0 || box(button).right() > smallest.width())
                return false;
        }
        return true;
    }, 10000));
    for (const char* name : toolbar) {
        SCOPED_TRACE(name);
        auto* button = find(window, name);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_GE(box(button).left(), 0);
        EXPECT_LE(box(button).right(), smallest.width()) << "inside the window";
    }
    saveScreenshot(window, QStringLiteral("main-window-smallest-meeting.png"));

    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);
    viewModel->setSelectedSidebar(int(MacSidebarItem::analytics));
    // Filled by the poll below and used again after it. Clearing at the start of each poll
    // matters: three tiles on one try and five on the next would otherwise add up to eight, and
    // the wait for exactly five could never succeed.
    QList<QQuickItem*> tiles;
    ASSERT_TRUE(waitUntil([&] {
        tiles.clear();
        if (auto* grid = find(window, "analyticsTimeTiles"))
            for (QQuickItem* child : grid->childItems())
                if (child->objectName() == QStringLiteral("kpiTile"))
                    tiles.append(child);
        return tiles.size() == 5;
    }));
    // Once the tiles are laid out and their values in, however slowly.
    QTest::qWait(600);
    // A title must not be elided, a tile must end inside the window, and a value must end before
    // its chart begins. The value's right end is its left edge plus contentWidth, the width of the
    // painted text: at left 20 with 60 of text it ends at 80, and a chart starting at 75 would be
    // overlapped. A hidden chart is not compared.
    EXPECT_TRUE(waitUntil([&] {
        for (QQuickItem* tile : tiles) {
            auto* title = find(tile, "kpiTitle");
            auto* value = find(tile, "kpiValue");
            auto* spark = find(tile, "kpiSparkline");
            if (!title || !value || !spark || title->property("truncated").toBool() || box(tile).right() > smallest.width())
                return false;
            if (spark->isVisible() && box(value).left() + value->property("contentWidth").toReal() > box(spark).left())
                return false;
        }
        return true;
    }, 10000));
    // The tiles found by the last poll are checked one by one, with the title as the trace, so
    // that the output names the tile at fault rather than just the wait that ran out.
    for (QQuickItem* tile : tiles) {
        auto* title = find(tile, "kpiTitle");
        auto* value = find(tile, "kpiValue");
        auto* spark = find(tile, "kpiSparkline");
        ASSERT_TRUE(title && value && spark);
        SCOPED_TRACE(title->property("text").toString().toStdString());
        EXPECT_FALSE(title->property("truncated").toBool()) << "the title reads whole";
        EXPECT_LE(box(tile).right(), smallest.width());
        if (spark->isVisible())
            EXPECT_LE(box(value).left() + value->property("contentWidth").toReal(), box(spark).left()) << "the value clear of its chart";
    }
    saveScreenshot(window, QStringLiteral("main-window-smallest-analytics.png"));

    // Today's week card wraps its headline tiles rather than drawing their badges over them.
    viewModel->setSelectedSidebar(int(MacSidebarItem::today));
    // Collected like the analytics tiles: only direct children of the row with the right name
    // count, and the list is emptied on each try. Exactly five must be there before their widths
    // are compared, as all_of over an empty list would be true.
    QList<QQuickItem*> headlines;
    ASSERT_TRUE(waitUntil([&] {
        headlines.clear();
        if (auto* row = find(window, "headlineTiles"))
            for (QQuickItem* child : row->childItems())
                if (child->objectName() == QStringLiteral("headlineTile"))
                    headlines.append(child);
        return headlines.size() == 5;
    }));
    QTest::qWait(300);
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(headlines.begin(), headlines.end(),
                           [&](QQuickItem* tile) { return tile->width() >= 100 && box(tile).right() <= smallest.width(); });
    }, 10000)) << "the tiles laid out";
    for (QQuickItem* tile : headlines) {
        EXPECT_GE(tile->width(), 100) << "room for the symbol beside the change badge";
        EXPECT_LE(box(tile).right(), smallest.width());
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Opening the main window from the tray ("Open Tanvo" and the other tray actions) brings it back
// as the user left it: a maximised window stays maximised, a minimised one comes back maximised.
TEST(ShellViews, BringingTheMainWindowForwardKeepsItMaximised)
{
    ShellFixture fixture;
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    window->showMaximized();
    // The window system applies a state asynchronously, so the test goes on only once the
    // maximised flag is reported. Asking earlier would let the shell see a normal window and prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return (window->windowStates() & Qt::WindowMaximized) != 0; }));

    fixture.shell->activateMainWindow();
    EXPECT_TRUE(waitUntil([&] { return (window->windowStates() & Qt::WindowMaximized) && window->isVisible(); }));
    EXPECT_TRUE(window->windowStates() & Qt::WindowMaximized);
    EXPECT_TRUE(window->isVisible());

    // Both flags together describe a window that was maximised when it was minimised. Bringing it
    // back must clear the first and keep the second; a plain showNormal() would drop both and
    // leave it at its normal size.
    window->setWindowStates(Qt::WindowMinimized | Qt::WindowMaximized);
    fixture.shell->activateMainWindow();
    EXPECT_TRUE(waitUntil([&] { return !(window->windowStates() & Qt::WindowMinimized) && (window->windowStates() & Qt::WindowMaximized); }));
    EXPECT_FALSE(window->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(window->windowStates() & Qt::WindowMaximized);
    EXPECT_EQ(fixture.shell->mainWindow(), window) << "the same window, not a new one";
}

// A main window left maximised comes back maximised, and one left at another size comes back at
// it: the next main window (after a restart, or after the window was closed into the tray) is
// made from what the settings kept.
TEST(ShellViews, TheMainWindowComesBackAsItWasLeft)
{
    ShellFixture fixture;
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    window->resize(1200, 700);
    // The stored width is polled rather than read at once, as the window's resize arrives through
    // the event loop. It also has to be stored before the window is maximised, since this is the
    // size that must survive.
    ASSERT_TRUE(waitUntil([&] { return fixture.defaults->optionalInteger(QString::fromLatin1(AppShell::mainWindowWidthKey)) == 1200; }));
    window->showMaximized();
    ASSERT_TRUE(waitUntil([&] { return fixture.defaults->optionalBool(QString::fromLatin1(AppShell::mainWindowMaximizedKey)) == true; }));
    // Gives any late write of the maximised size time to happen. Checked straight away, the old
    // 1200 could still be there and be overwritten a moment later.
    QTest::qWait(600);
    EXPECT_EQ(fixture.defaults->optionalInteger(QString::fromLatin1(AppShell::mainWindowWidthKey)), 1200)
        << "the maximised size is not the one to come back to";

    // Closes the current window, waits until the object itself is gone and then has the shell make
    // another. The QPointer is how the end is noticed, and without that wait the shell could bring
    // the old window forward instead of building one from the stored values. Pointers to the
    // earlier window are invalid after this call.
    const auto reopen = [&] {
        QPointer<QQuickWindow> closing(fixture.shell->mainWindow());
        closing->close();
        EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
        fixture.shell->activateMainWindow();
        return fixture.shell->mainWindow();
    };
    QQuickWindow* next = reopen();
    ASSERT_TRUE(next);
    ASSERT_TRUE(waitUntil([&] { return (next->windowStates() & Qt::WindowMaximized) != 0; }));
    // Back to normal first, because a size set on a maximised window is not the one to be
    // remembered. The stored flag must read false before the new size is set, so that the next
    // window is built from both.
    next->showNormal();
    ASSERT_TRUE(waitUntil([&] { return fixture.defaults->optionalBool(QString::fromLatin1(AppShell::mainWindowMaximizedKey)) == false; }));
    next->resize(1150, 690);
    ASSERT_TRUE(waitUntil([&] { return fixture.defaults->optionalInteger(QString::fromLatin1(AppShell::mainWindowWidthKey)) == 1150; }));

    next = reopen();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->windowStates() & Qt::WindowMaximized);
    // The expected size is what the shell's own function makes of 1150 × 690 on this screen, so
    // the check follows the same rule as the window and not a number copied from it.
    EXPECT_EQ(next->size(), AppShell::restoredMainWindowSize(QSize(1150, 690), next->screen()->availableGeometry()));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, SearchTextShowsTheGlobalSearchAndControlKTheSemanticPalette)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.addMeeting(QStringLiteral("Weekly sync"), {});
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);

    // The spaces and the small letter are part of the test: "  weekly " still has to find "Weekly
    // sync".
    viewModel->setSearchText(QStringLiteral("  weekly "));
    ASSERT_TRUE(waitUntil([&] { return find(window, "searchResultRow") != nullptr; }));
    EXPECT_EQ(textOf(find(window, "searchResultRow"), "rowTitle"), QStringLiteral("Weekly sync"));
    saveScreenshot(window, QStringLiteral("main-window-search.png"));
    QMetaObject::invokeMethod(find(window, "searchResultRow"), "clicked");
    // Choosing a result empties the search at once, which is what lets the detail column go from
    // the results to the Meetings section checked next.
    EXPECT_TRUE(viewModel->searchText().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return textOf(find(window, "detailColumn"), "sectionTitle") == QStringLiteral("Meetings"); }));

    window->requestActivate();
    // The keys typed right after Ctrl+K, before the window has drawn the palette, are its query.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    // There is deliberately no wait between the shortcut and these letters: this is a user who
    // types on without looking. Waiting for the palette first would hide a loss of the early keys.
    for (const Qt::Key key : {Qt::Key_B, Qt::Key_U, Qt::Key_D})
        QTest::keyClick(window, key, Qt::NoModifier);
    ASSERT_TRUE(waitUntil([&] { return viewModel->showSemanticPalette(); }));
    ASSERT_TRUE(waitUntil([&] { return find(window, "semanticPaletteView") != nullptr; }));
    saveScreenshot(window, QStringLiteral("main-window-palette.png"));
    auto* palette = find<QObject>(window, "semanticPaletteView")->property("paletteModel").value<QObject*>();
    ASSERT_TRUE(palette);
    // Field and model are compared separately, since keys caught before the field existed could
    // reach one of them and not the other.
    EXPECT_EQ(find<QObject>(window, "paletteField")->property("text").toString(), QStringLiteral("bud"));
    EXPECT_EQ(palette->property("query").toString(), QStringLiteral("bud"));
    QMetaObject::invokeMethod(palette, "close");
    EXPECT_TRUE(waitUntil([&] { return !viewModel->showSemanticPalette(); }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, TrayPanelGreetsAndCountsOpenTasks)
{
    ShellFixture fixture;
    fixture.defaults->setValue(QStringLiteral("userName"), QStringLiteral("Ann Lee"));
    fixture.addMeeting(QStringLiteral("Planning"), {false, true});
    fixture.passGate();
    fixture.shell->start();
    QQuickWindow* panel = fixture.shell->menuBarPanel();
    ASSERT_TRUE(panel);
    panel->show();
    // The greeting takes the first word of the stored name "Ann Lee".
    EXPECT_EQ(textOf(panel, "greetingText"), QStringLiteral("Hi, Ann"));
    EXPECT_EQ(textOf(panel, "openTasksSummaryText"), QStringLiteral("1 open task"));
    EXPECT_EQ(textOf(panel, "calendarAccessText"), QStringLiteral("No readable calendar files"));
    // Only the eight characters of "Version " are compared, so the test does not depend on the
    // number that follows.
    EXPECT_EQ(find<QObject>(panel, "versionRow")->property("title").toString().left(8), QStringLiteral("Version "));
    EXPECT_EQ(textOf(panel, "updateRowTitle"), QStringLiteral("Check for Updates"));
    EXPECT_EQ(panel->width(), 340);
    saveScreenshot(panel, QStringLiteral("tray-panel.png"));

    // A meeting added while the panel is open must show without reopening it. One open item joins
    // the one from before, which also takes the text from "1 open task" to its plural.
    fixture.addMeeting(QStringLiteral("Inbox"), {false});
    EXPECT_TRUE(waitUntil([&] { return textOf(panel, "openTasksSummaryText") == QStringLiteral("2 open tasks"); })) << textOf(panel, "openTasksSummaryText").toStdString();
    panel->close();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

namespace {

// An ICS calendar of one event per (title, start, end), written to a file of its own folder.
QString writeCalendar(const QList<std::tuple<QString, QDateTime, QDateTime>>& events)
{
    // The form iCalendar uses for a time in UTC, with T and Z quoted so that Qt's format takes
    // them as letters. Midday UTC of 2 March 2026 becomes 20260302T120000Z.
    const auto stamp = [](const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); };
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tanvo tests//EN\r\n");
    int uid = 0;
    // UIDs count from 1 in the order given, so the second event is event-2, which the tray test
    // looks for. The number goes in first; the three remaining places are filled in a single arg
    // call, so a percent sign in a title is not taken for a later place. Titles go in unescaped:
    // pass none with commas, semicolons or backslashes, which iCalendar text treats specially.
    for (const auto& [title, start, end] : events)
        text += QStringLiteral("BEGIN:VEVENT\r\nUID:event-%1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:%2\r\nDTSTART:%3\r\nDTEND:%4\r\nEND:VEVENT\r\n")
                    .arg(++uid)
                    .arg(title, stamp(start), stamp(end));
    text += QStringLiteral("END:VCALENDAR\r\n");
    // Each call gets a folder of its own, so the fixed file name does not clash between calls.
    const QString path = makeTemporaryFolder(QStringLiteral("calendars")) + QStringLiteral("/work.ics");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    return path;
}

}  // namespace

TEST(ShellViews, TrayPanelCalendarFollowsTheCalendarServicesAccess)
{
    ShellFixture fixture;
    fixture.passGate();
    // Midday, so that every event lies within today whenever the test runs (an hour before
    // midnight the next one would start tomorrow).
    const QDateTime now = QDateTime(QDate::currentDate(), QTime(12, 0), Qt::LocalTime).toUTC();
    // Pinned before the shell starts, so the panel's model sorts events by the same moment from
    // which their times are counted below.
    Dates::setNowForTesting(now);
    // Its destructor also runs when an ASSERT returns early, so the pinned clock cannot leak into
    // the next test.
    struct Unpin {
        ~Unpin() { Dates::setNowForTesting(std::nullopt); }
    } unpin;
    // With the clock at 12:00 local time, the events run from 10:00 to 11:00, from 11:50 to 12:20
    // and from 12:25 to 12:55: one over, one going on and one about to begin. Two rows are
    // expected for that reason, the first marked "live" and the second "soon".
    const QString calendar = writeCalendar({{QStringLiteral("Ended standup"), now.addSecs(-7200), now.addSecs(-3600)},
                                            {QStringLiteral("Design review"), now.addSecs(-600), now.addSecs(1200)},
                                            {QStringLiteral("Planning"), now.addSecs(1500), now.addSecs(3300)}});
    fixture.shell->start();
    QQuickWindow* panel = fixture.shell->menuBarPanel();
    ASSERT_TRUE(panel);
    panel->show();
    // No source configured: no access.
    EXPECT_TRUE(find(panel, "calendarAccessPrompt")->isVisible());
    EXPECT_EQ(textOf(panel, "calendarAccessText"), QStringLiteral("No readable calendar files"));
    EXPECT_FALSE(find(panel, "calendarEvents")->isVisible());

    // A readable source is full access: Check Again reads it and lists today's events.
    fixture.defaults->setValue(CalendarStore::sourcesKey(), QStringList{calendar});
    // The source was set just before this, and pressing the button is what has it read. The same
    // button that asks for access thus also serves to look again after the settings have changed.
    QMetaObject::invokeMethod(find(panel, "grantAccessButton"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return find(panel, "calendarEvents")->isVisible(); }));
    EXPECT_FALSE(find(panel, "calendarAccessPrompt")->isVisible());
    auto* model = find<QObject>(panel, "menuBarView")->property("viewModel").value<MenuBarViewModel*>();
    ASSERT_TRUE(model);
    // The wait is for the rows and not only for the list's visibility, because the list may show
    // before the events are in. The finished event must not be among them.
    ASSERT_TRUE(waitUntil([&] { return model->calendarRows()->count() == 2; })) << model->calendarRows()->count();
    EXPECT_EQ(model->calendarRows()->row(0).value("title").toString(), QStringLiteral("Design review"));
    EXPECT_TRUE(model->calendarRows()->row(0).value("timeText").toString().startsWith(QStringLiteral("Live now · ends ")));
    EXPECT_EQ(model->calendarRows()->row(0).value("accent").toString(), QStringLiteral("live"));
    EXPECT_EQ(model->calendarRows()->row(1).value("accent").toString(), QStringLiteral("soon"));
    EXPECT_FALSE(find(panel, "noUpcomingMeetings")->isVisible());
    saveScreenshot(panel, QStringLiteral("tray-panel-calendar.png"));

    // The record button opens the event's meeting and records; the row only opens it.
    PostRecorder recorder(fixture.center);
    QMetaObject::invokeMethod(find(panel, "recordEventButton"), "clicked");
    QMetaObject::invokeMethod(find(panel, "calendarRow"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return recorder.names().contains(QStringLiteral("macOpenCalendarMeeting")); }));
    // Two filters joined, so the result lists the recording command before the opening one
    // whatever order they were posted in. Other posts caused by the two presses are left out,
    // while a repeated command would show up as an extra entry and fail the comparison.
    const QStringList names = recorder.names().filter(QStringLiteral("Event")) + recorder.names().filter(QStringLiteral("CalendarMeeting"));
    EXPECT_EQ(names, (QStringList{"macAutoStartRecordingForEvent", "macOpenCalendarMeeting"}));
    // The first button found belongs to the first row, the event going on now, which was written
    // second and so has the UID event-2. Only the end is compared, since what stands before the #
    // depends on the source.
    EXPECT_TRUE(recorder.posts.constFirst().userInfo.value("calendarEventID").toString().endsWith(QStringLiteral("#event-2")));

    // The source becomes unreadable: the next opening says so.
    QFile::remove(calendar);
    // Access is looked at again each time the panel opens, so with the file gone it has to be
    // closed and shown before the prompt can return.
    panel->close();
    panel->show();
    EXPECT_TRUE(waitUntil([&] { return find(panel, "calendarAccessPrompt")->isVisible(); }));
    panel->close();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, ClipViewerShowsTheClipAndRemovesItsAudioWhenClosed)
{
    ShellFixture fixture;
    const QString folder = makeTemporaryFolder(QStringLiteral("clips"));
    const QString path = folder + QStringLiteral("/review.meetingclip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The audio is valid base64 but no sound, which is enough for a viewer that has to open, show
    // the text and keep a temporary file, without playing anything. The start and end times carry
    // fractions so that the rounding of the labels is tested as well.
    file.write(R"({"version":1,"meetingTitle":"Quarterly review","meetingDate":"2026-03-02T15:30:00Z","speaker":"Remote",
        "startSeconds":754.2,"endSeconds":791.6,"transcript":"We agreed to ship the beta on Friday and review the numbers next week.",
        "context":"Earlier we went over the open bugs.","note":"Decision worth sharing with the team.",
        "audioBase64":")" + QByteArray("not really audio").toBase64() + R"(","audioFormat":"wav"})");
    // Closing writes out what is still buffered; the shell opens the file by its path and has to
    // find the whole clip there.
    file.close();

    // Set up before the call, since a spy counts only the signals that come after it was made. The
    // signal's argument is also the way to the new window.
    QSignalSpy opened(fixture.shell.get(), &AppShell::clipWindowOpened);
    fixture.shell->openClipFile(path);
    // The file is read off the main thread.
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    auto* window = qvariant_cast<QQuickWindow*>(opened.at(0).at(0));
    EXPECT_EQ(window->title(), QStringLiteral("Quarterly review"));
    EXPECT_EQ(window->width(), 640);
    EXPECT_EQ(textOf(window, "clipTitle"), QStringLiteral("Quarterly review"));
    // 791.6 less 754.2 is 37.4 seconds, shown as 0:37. In the line below each time is rounded by
    // itself: 754.2 gives 12:34 and 791.6 gives 13:12, so the two labels differ by 38 seconds
    // although the length says 37. What comes before the times in the subtitle is not compared.
    EXPECT_EQ(textOf(window, "clipLength"), QStringLiteral("0:37 clip"));
    EXPECT_TRUE(textOf(window, "clipSubtitle").endsWith(QStringLiteral(" · 12:34 – 13:12 · Remote")));
    EXPECT_FALSE(find(window, "clipContextText")->isVisible()) << "the context starts collapsed";
    auto* viewModel = window->findChild<MacSmartClipViewerModel*>();
    ASSERT_TRUE(viewModel);
    // The path is copied before the window closes, because the model that knows it belongs to the
    // window and may be gone afterwards.
    const QString audio = viewModel->temporaryAudioPath();
    saveScreenshot(window, QStringLiteral("clip-viewer.png"));

    window->close();
    // An empty path means that no temporary file was made, and then there is nothing whose removal
    // could be checked.
    if (!audio.isEmpty()) {
        EXPECT_TRUE(waitUntil([&] { return !QFile::exists(audio); })) << "the clip's temporary audio is removed";
    }
}

TEST(ShellViews, ABadClipFileGivesCouldntOpenClip)
{
    ShellFixture fixture;
    const QString path = makeTemporaryFolder(QStringLiteral("bad")) + QStringLiteral("/bad.meetingclip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON with none of the fields a clip needs, so the refusal has to come from reading the
    // clip's contents and not from the JSON parser.
    file.write("{\"version\": 1}");
    file.close();
    QSignalSpy errors(fixture.shell.get(), &AppShell::clipErrorShown);
    QSignalSpy opened(fixture.shell.get(), &AppShell::clipWindowOpened);
    fixture.shell->openClipFile(path);
    ASSERT_TRUE(waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Couldn't open clip"));
    // The comparison stops at the opening bracket, after which the reason follows in words this
    // test does not fix.
    EXPECT_TRUE(errors.at(0).at(1).toString().startsWith(QStringLiteral("The file may be corrupted or from an incompatible version. (")));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    // The dialog is a titled window of its own: left open, the next test's shell would bring it
    // forward instead of making a main window.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // topLevelWindows() returns a list of its own, so deleting a window does not disturb the
        // loop that walks over it.
        if (window->objectName() == QStringLiteral("clipOpenError"))
            delete window;
    }
}

namespace {

// Relative luminance as the web's contrast rules define it, from 0 for black to 1 for white; the
// three weights add up to 1. The dark grey #1e1e1e gives about 0.013 and passes the tests' limit
// of 0.05, while the middle grey #808080 gives about 0.22 and does not. Alpha is ignored, so
// callers with a translucent colour have to weigh it in themselves.
double luminance(const QColor& color)
{
    // Undoes the sRGB curve before the channels are added: a straight line for the darkest values
    // and a power above them. Weighing the stored values directly would make dark colours come out
    // much too bright.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

}  // namespace

// Dark mode reaches every surface: the window's menu bar and its menus, the co-pilot's input
// placeholder and the tray panel; the screenshots show each.
TEST(ShellViews, DarkModeReachesTheMenuBarTheCoPilotAndTheTrayPanel)
{
    ShellFixture fixture;
    fixture.passGate();
    Theme& theme = Theme::shared();
    // The theme is shared by the whole process, so it is pointed at this fixture's defaults first;
    // only then does the setting below reach it. Dark mode is on before the shell starts, so the
    // windows are built in it.
    theme.useDefaults(*fixture.defaults);
    fixture.defaults->setValue(QStringLiteral("useDarkMode"), true);
    ASSERT_TRUE(theme.isDark());
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    auto* menuBar = find(window, "menuBar");
    ASSERT_TRUE(menuBar);
    // The bar's colour is read from its background item, the thing actually painted, and not from
    // the theme, which would say only what the colour is meant to be.
    const QColor bar = menuBar->property("background").value<QObject*>()->property("color").value<QColor>();
    EXPECT_LT(luminance(bar), 0.05) << bar.name().toStdString();
    QObject* fileMenu = menuBar->findChild<QObject*>(QStringLiteral("fileMenu"));
    ASSERT_TRUE(fileMenu);
    const QColor menu = fileMenu->property("palette").value<QObject*>()->property("window").value<QColor>();
    EXPECT_EQ(menu, theme.windowBackground()) << "the menus are dark too";
    window->resize(1280, 720);
    saveScreenshot(window, QStringLiteral("main-window-dark.png"));

    // No wait follows, because the centre delivers the command directly and the window exists when
    // post() returns.
    fixture.center.post(QStringLiteral("macOpenCopilotWindow"));
    QQuickWindow* copilot = fixture.shell->copilotWindow();
    ASSERT_TRUE(copilot);
    auto* field = find(copilot, "askField");
    ASSERT_TRUE(field);
    const QColor placeholder = field->property("placeholderTextColor").value<QColor>();
    EXPECT_EQ(placeholder, theme.placeholderText());
    // The placeholder may be translucent, and over a dark field it adds light roughly in
    // proportion to its alpha: white at 0.4 counts as 0.4 and passes, while at 0.1 it would be too
    // faint to read.
    EXPECT_GT(luminance(placeholder) * placeholder.alphaF(), 0.15) << "light on the dark field";
    saveScreenshot(copilot, QStringLiteral("copilot-dark.png"));

    QQuickWindow* panel = fixture.shell->menuBarPanel();
    ASSERT_TRUE(panel);
    panel->show();
    EXPECT_LT(luminance(panel->color()), 0.05);
    // Reads the colour the control itself has inherited. A control inside a separate window could
    // keep the light palette even when that window's own background is dark, so the background
    // check above does not cover it.
    const auto buttonColor = [](QObject* control) {
        return control->property("palette").value<QObject*>()->property("button").value<QColor>();
    };
    EXPECT_LT(luminance(buttonColor(find<QObject>(panel, "grantAccessButton"))), 0.05) << "controls take the dark palette";
    saveScreenshot(panel, QStringLiteral("tray-panel-dark.png"));
    panel->close();
    copilot->close();

    // Switched back within the test for two reasons: the theme and the application's palette live
    // on after the fixture, and the way back to light is itself something to check.
    fixture.defaults->setValue(QStringLiteral("useDarkMode"), false);
    EXPECT_FALSE(theme.isDark());
    EXPECT_GT(luminance(QGuiApplication::palette().color(QPalette::Button)), 0.5) << "the palette follows back";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, FileQuitEndsTheProcessAlsoWhileKeepRunningIsOn)
{
    ShellFixture fixture;
    fixture.passGate();
    QuitRecorder quits(fixture);
    // With this setting on, the application may stay in the tray without windows. Quit from the
    // menu has to overrule it, which is what the exact list of events shows: "terminate" and no
    // "close windows".
    fixture.defaults->setValue(QStringLiteral("macKeepRunningInBackground"), true);
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    auto* menuBar = find<QObject>(window, "menuBar");
    ASSERT_TRUE(menuBar);
    // An action is no item, so it is looked up as a plain QObject and started through its trigger
    // method.
    QObject* quit = menuBar->findChild<QObject*>(QStringLiteral("quitAction"));
    ASSERT_TRUE(quit);
    QMetaObject::invokeMethod(quit, "trigger");
    EXPECT_TRUE(quits.delegate.userInitiatedQuit());
    EXPECT_EQ(quits.events, (QStringList{"terminate"})) << "quits, instead of hiding in the tray";
    quits.release();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, TextsNestedTwentyThousandDeepNeverStopTodayOrChatFromOpening)
{
    // A model's answer and a weekly digest of 20,000 nested quotes, both stored: before, the
    // digest took the application down about 2 s after every start (Today is the first
    // section), and the answer every time Chat opened.
    ShellFixture fixture;
    fixture.passGate();
    // One paragraph, then a single line of 20,000 quote signs, each opening another level.
    // Handling every level by a nested call or a nested item would exhaust the stack, and that is
    // what the text provokes.
    const QString nested = QStringLiteral("Quoted thread:\n\n") + QString(20000, u'>') + QStringLiteral(" the innermost words");
    // Stored before the shell starts, so that Today meets the digest on its very first load. The
    // chat history saved next holds two messages, which is why two bubbles are waited for later.
    cacheThisWeeksDigest(MacWeeklyDigestService::shared(), nested);
    ChatHistoryStore(fixture.store->mainContext()).save({ChatMessage::user(QStringLiteral("Quote the thread")), ChatMessage::assistant(nested)});

    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return find(window, "mainView") != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return find(find(window, "detailColumn"), "todayView") != nullptr; }));
    // Waits for the property and for the laid-out text, because the markdown is handed over before
    // it has been turned into blocks. The limit is raised to 15 seconds to allow for the size of
    // the text.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* digest = find(window, "digestMarkdown");
        return digest && digest->property("markdown").toString().startsWith(QStringLiteral("Quoted thread:"))
               && textOf(digest, "markdownText").contains(QStringLiteral("Quoted thread:"));
    }, 15000)) << "the cached digest is shown";
    // Longer than the two seconds after which the digest used to bring the application down, so
    // that reaching the next line already shows it survived.
    QTest::qWait(2500);
    // Sixteen bars at the most for 20,000 levels: the display has to stop nesting at some depth
    // and not build an item for each.
    EXPECT_LE(visibleItems(find(window, "digestMarkdown"), QStringLiteral("markdownQuoteBar")).size(), 16)
        << "the digest's depth laid out is bounded";
    saveScreenshot(window, QStringLiteral("today-nested-digest.png"));

    auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(viewModel);
    viewModel->setSelectedSidebar(int(MacSidebarItem::chat));
    ASSERT_TRUE(waitUntil([&] { return find(find(window, "detailColumn"), "chatView") != nullptr; }));
    QQuickItem* chat = find(find(window, "detailColumn"), "chatView");
    ASSERT_TRUE(waitUntil([&] { return visibleItems(chat, QStringLiteral("messageBubble")).size() == 2; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !visibleItems(chat, QStringLiteral("markdownBlock")).isEmpty(); }));
    EXPECT_LE(visibleItems(chat, QStringLiteral("markdownQuoteBar")).size(), 16) << "the depth laid out is bounded";
    saveScreenshot(window, QStringLiteral("chat-nested-answer.png"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, AQuitWithUnsavedChangesAsksInAWindowOfItsOwn)
{
    ShellFixture fixture;
    // The first round answers with Keep Trying and the second with Quit, so each button is shown
    // to give its own value and the question is shown to work a second time.
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        // An optional can tell "not answered yet" from the answer false, which a plain bool could
        // not. The callback writes to it by reference, so the round must not end before the answer
        // has come; the wait below sees to that.
        std::optional<bool> answer;
        fixture.shell->askToQuitWithUnsavedChanges(QStringLiteral("database or disk is full"), [&](bool choice) { answer = choice; });
        QQuickWindow* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->objectName() == QStringLiteral("unsavedChangesDialog") && window->isVisible())
                    dialog = qobject_cast<QQuickWindow*>(window);
            return dialog != nullptr;
        }));
        EXPECT_EQ(textOf(dialog, "unsavedChangesMessage"), QStringLiteral("Your latest changes could not be saved."));
        EXPECT_EQ(textOf(dialog, "unsavedChangesReason"), QStringLiteral("database or disk is full"));
        EXPECT_TRUE(textOf(dialog, "unsavedChangesAdvice").contains(QStringLiteral("Quitting now loses them.")));
        if (!quit)
            saveScreenshot(dialog, QStringLiteral("unsaved-changes-at-quit.png"));
        QMetaObject::invokeMethod(find(dialog, quit ? "unsavedChangesQuit" : "unsavedChangesKeepTrying"), "clicked");
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, quit);
        // Lets the answered dialog go before the next round, whose search by the same object name
        // could otherwise pick up the old one.
        QTest::qWait(50);
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The application's dialog windows close on Escape as soon as they show, with nothing in them
// clicked first, each as its safe button does: a clip that could not be opened ("OK") and the
// question at a quit with unsaved changes ("Keep Trying").
TEST(ShellViews, TheDialogWindowsCloseOnEscape)
{
    ShellFixture fixture;
    const QString badClip = makeTemporaryFolder(QStringLiteral("escape")) + QStringLiteral("/bad.meetingclip");
    {
        // The block closes the file before the shell is asked to read it.
        QFile file(badClip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"version\": 1}");
    }
    std::optional<bool> answer;
    // Pairs a dialog's object name with the way to bring it up, so that both go through the same
    // steps. The callbacks capture the fixture and the answer by reference and are used only
    // inside this test.
    const struct {
        const char* window;
        std::function<void()> open;
    } cases[] = {
        {"clipOpenError", [&] { fixture.shell->openClipFile(badClip); }},
        {"unsavedChangesDialog",
         [&] { fixture.shell->askToQuitWithUnsavedChanges(QStringLiteral("database or disk is full"), [&](bool quit) { answer = quit; }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        c.open();
        // (A closed window may go at once.)
        QPointer<QWindow> dialog;
        // Waits for exposure and not just visibility, since the key is sent straight to the window
        // and that should happen once it is really on the screen. Nothing is clicked first: the
        // dialog must take Escape without having been given the focus.
        ASSERT_TRUE(waitUntil([&] {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->objectName() == QString::fromLatin1(c.window) && window->isExposed())
                    dialog = window;
            return !dialog.isNull();
        }));
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        // Closing may hide the window or delete it. The QPointer is null in the second case, so
        // both count as closed and a deleted window is not touched.
        EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); })) << "Escape left it open";
        if (dialog && dialog->isVisible())
            dialog->close();
    }
    // An empty optional is not equal to false, so this shows both that Escape gave an answer and
    // that the answer was Keep Trying.
    EXPECT_EQ(answer, false) << "Escape answered as Keep Trying";
    // Left open, a titled window would be brought forward by the next test's shell.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QStringLiteral("clipOpenError"))
            delete window;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Closing the main window on a full disk, with no tray to stay in (openbox under Xvfb): the
// question comes; Keep Trying brings a main window back to work in, and no second question
// follows when the question itself goes; Quit Anyway ends the run.
TEST(ShellViews, KeepTryingAfterClosingTheLastWindowOnAFullDiskGivesAMainWindowBack)
{
    ShellFixture fixture;
    // Action Items is among the sections clicked.
    IdleActionItemsScanner scanner(fixture);
    fixture.passGate();
    RecordingCapture capture;
    QStringList events;
    MacAppDelegate::Platform platform;
    AppShell& shell = *fixture.shell;
    // The hooks mix real and recorded parts: finding and showing windows and asking the question
    // go through the real shell, saving fails each time with the same reason, and terminating only
    // leaves a note, so the test process lives on.
    platform.hasVisibleMainCapableWindow = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && AppShell::canBecomeMain(window))
                return true;
        return false;
    };
    platform.terminate = [&] { events << QStringLiteral("terminate"); };
    platform.showMainWindow = [&shell] { shell.activateMainWindow(); };
    // Without a tray there is nowhere to stay, so closing the last window has to lead to the
    // question instead of hiding the application.
    platform.isSystemTrayAvailable = [] { return false; };
    platform.saveUnsavedChanges = [] { return std::optional<QString>(QStringLiteral("database or disk is full")); };
    // Each question is noted before it is shown, which makes a second one visible in the list even
    // if its window came and went between two polls.
    platform.askToQuitWithUnsavedChanges = [&](const QString& reason, std::function<void(bool)> answer) {
        events << QStringLiteral("ask");
        shell.askToQuitWithUnsavedChanges(reason, std::move(answer));
    };
    MacAppDelegate delegate(*fixture.defaults, capture, platform);
    shell.setDelegate(&delegate);
    // As the application does: the last window closed asks to end the run.
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, &delegate, [&delegate] {
        // The delegate is the context of the connection, so the connection ends with it and does
        // not reach into this test's locals later.
        if (delegate.applicationShouldTerminateAfterLastWindowClosed())
            delegate.requestTermination();
    });
    // The cast in the last line gives both returns the same type, which a lambda without a
    // declared return type needs.
    const auto question = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QStringLiteral("unsavedChangesDialog") && window->isVisible())
                return qobject_cast<QQuickWindow*>(window);
        return static_cast<QQuickWindow*>(nullptr);
    };
    const auto visibleMainWindow = [&] {
        QQuickWindow* window = shell.mainWindow();
        return window && window->isVisible() ? window : nullptr;
    };
    // A click of the pointer at the item's centre, once its window has drawn it.
    const auto click = [](QQuickWindow* window, QQuickItem* item) {
        // These ASSERTs leave only the lambda, so after a failed click the caller goes on and
        // fails at its own next wait.
        ASSERT_TRUE(item);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && item->width() > 0; }));
        // The spy is made before update() asks for a frame, so that frame cannot be missed. A
        // click sent before the item was drawn could go to the window without reaching it. The
        // pointer is moved there first, as a real one would be.
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(waitUntil([&] { return drawn.count() > 0; }, 10000));
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(window, centre);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    };
    // One full round: close the window, answer the question and check what follows. It is run
    // first with false, which has to leave a main window behind, and then with true, which uses
    // that window; the order cannot be turned round.
    const auto closeAndAnswer = [&](bool quit) {
        SCOPED_TRACE(quit);
        events.clear();
        visibleMainWindow()->close();
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        EXPECT_FALSE(AppShell::canBecomeMain(question())) << "the question is no window to work in";
        click(question(), find(question(), quit ? "unsavedChangesQuit" : "unsavedChangesKeepTrying"));
        ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
        // A second question, or an end after Keep Trying, must not come.
        EXPECT_FALSE(waitUntil([&] { return question() != nullptr || (!quit && events.size() > 1); }, 1000));
        // After Quit the list must be exactly one question and one end. After Keep Trying only the
        // question may be in it, and the rest of the lambda then checks that the new window can be
        // worked with.
        if (quit) {
            EXPECT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("terminate")); }, 10000));
            EXPECT_EQ(events, (QStringList{"ask", "terminate"}));
            return;
        }
        EXPECT_EQ(events, (QStringList{"ask"})) << "one question, and the run goes on";
        EXPECT_FALSE(question());
        ASSERT_TRUE(visibleMainWindow()) << "a main window to work in";
        ASSERT_TRUE(waitUntil([&] { return find(visibleMainWindow(), "mainView") != nullptr; }));
        // Nothing modal is left over it: the window takes the pointer's clicks.
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        QQuickWindow* window = visibleMainWindow();
        auto* viewModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
        ASSERT_TRUE(viewModel);
        // Real clicks on two sidebar rows, read back from the model: a window could be visible and
        // yet deaf to the pointer if some modal window were still in the way.
        for (const auto& [title, item] : {std::pair{"section_Action Items", MacSidebarItem::actionItems},
                                          std::pair{"section_Meetings", MacSidebarItem::meetings}}) {
            click(window, find(window, title));
            EXPECT_TRUE(waitUntil([&] { return viewModel->selectedSidebar() == int(item); })) << title;
        }
    };
    // The window system's "last window closed" comes only inside the application's event loop.
    const bool quitsOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    // Otherwise Qt would end the event loop itself as soon as the last window closed, before the
    // question could be answered. The former setting is kept and put back, since it belongs to the
    // whole process.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The work is queued and starts once exec() runs. A failed ASSERT inside closeAndAnswer
    // returns from that lambda only, so quit() is reached in the end and exec() does return. The
    // second round needs the window that the first one brought back and is left out if there is
    // none.
    QTimer::singleShot(0, [&] {
        shell.start();
        if (waitUntil([&] { return visibleMainWindow() != nullptr; })) {
            closeAndAnswer(false);
            if (visibleMainWindow())
                closeAndAnswer(true);
        } else {
            ADD_FAILURE() << "no main window";
        }
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitsOnLastWindow);
    // The delegate is a local declared after the fixture and is destroyed before it, so the shell
    // has to let go of it here.
    shell.setDelegate(nullptr);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, TheMenusShowTheShortcutOfEachCommand)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.shell->start();
    QQuickWindow* window = fixture.shell->mainWindow();
    ASSERT_TRUE(window);
    auto* menuBar = find<QObject>(window, "menuBar");
    ASSERT_TRUE(menuBar);
    // Each row is written as the user reads it, in the menu's order, so a command that moves,
    // disappears or changes its keys fails the comparison. A row that ends in an empty shortcut
    // must not show one.
    const struct {
        const char* menu;
        QStringList rows;  // "text | shortcut"
    } menus[] = {
        {"fileMenu",
         {"New Meeting | Ctrl+N", "New Note | Ctrl+Shift+N", "New Chat | Ctrl+T", "Settings… | Ctrl+,", "Quit | Ctrl+Q"}},
        {"viewMenu", {"Toggle Sidebar | F9", "Open Co-pilot | Ctrl+Alt+C"}},
        {"helpMenu", {"Tanvo Help | "}},
    };
    // Kept across all three menus, because a shortcut given to two commands is ambiguous wherever
    // the two stand.
    QSet<QString> shortcuts;
    for (const auto& expected : menus) {
        SCOPED_TRACE(expected.menu);
        QObject* menu = menuBar->findChild<QObject*>(QString::fromLatin1(expected.menu));
        ASSERT_TRUE(menu);
        // The menu has to be open for what follows: isVisible() is false for items of a closed
        // popup, and every shortcut would then be read as empty.
        QMetaObject::invokeMethod(menu, "open");
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        QStringList rows;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            // The menu's own method is called by name and gives the item back through the return
            // argument, which stays null when the call does not succeed.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (!item || item->objectName() != QLatin1String("menuItem"))
                continue;  // a separator
            auto* detail = find<QQuickItem>(item, "menuItemDetail");
            ASSERT_TRUE(detail);
            const QString shortcut = detail->isVisible() ? detail->property("text").toString() : QString();
            rows << item->property("text").toString() + QStringLiteral(" | ") + shortcut;
            if (!shortcut.isEmpty()) {
                EXPECT_FALSE(shortcuts.contains(shortcut)) << shortcut.toStdString() << " reaches two commands";
                shortcuts.insert(shortcut);
            }
        }
        EXPECT_EQ(rows, expected.rows);
        if (QLatin1String(expected.menu) == QLatin1String("fileMenu"))
            saveScreenshot(window, QStringLiteral("main-window-file-menu.png"));
        QMetaObject::invokeMethod(menu, "close");
        // Waits for "visible" to go, since a menu stays visible while it is still closing, and the
        // next one should open alone.
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(ShellViews, TheCoPilotCommandOpensOneCoPilotWindow)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.shell->start();
    ASSERT_TRUE(waitUntil([&] { return find(fixture.shell->mainWindow(), "mainView") != nullptr; }));
    fixture.center.post(QStringLiteral("macOpenCopilotWindow"));
    QQuickWindow* copilot = fixture.shell->copilotWindow();
    ASSERT_TRUE(copilot);
    EXPECT_EQ(copilot->title(), QStringLiteral("Co-pilot"));
    EXPECT_EQ(copilot->width(), 420);
    // On the 1366 × 768 screen there is no room beside the main window: the co-pilot keeps to
    // the screen's right edge, over the detail column, off the sidebar and the meeting list.
    QQuickWindow* main = fixture.shell->mainWindow();
    const QRect available = main->screen()->availableGeometry();
    // The frame's place and size come from the window system, so they are read only once the
    // window is exposed. At the right edge of a screen 1366 wide, a window of 420 starts at 946 at
    // the most, a little less with its frame.
    ASSERT_TRUE(waitUntil([&] { return copilot->isExposed(); }));
    EXPECT_TRUE(available.contains(copilot->frameGeometry())) << "the co-pilot lies on the screen";
    // The sidebar and the meeting list take the main window's first 560 points at the most.
    EXPECT_GE(copilot->frameGeometry().left(), main->x() + 560);
    // Over the main window, it stays below the toolbars and the menu bar.
    EXPECT_GT(AppShell::toolbarBottom(main), main->y());
    // Compared by its frame, since it is the co-pilot's title bar, not its content, that would
    // cover the toolbars first.
    EXPECT_GE(copilot->frameGeometry().top(), AppShell::toolbarBottom(main));
    fixture.center.post(QStringLiteral("macOpenCopilotWindow"));
    // The same pointer after a second command: the open window is found again and no other is made
    // beside it.
    EXPECT_EQ(fixture.shell->copilotWindow(), copilot);

    QWindow upperCase;
    upperCase.setTitle(QStringLiteral("CO-PILOT notes"));
    // A window is recognised by its title, in capitals and with more words after it. A plain
    // window that was never shown is enough for that check.
    EXPECT_EQ(AppShell::findCopilotWindow({&upperCase}), &upperCase);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Keyboard focus shows in the main window, at its smallest size too: from the sidebar's search
// field, each Tab brings the focus to another control and changes what the window shows (the
// ring around a button, a list or a chip, or a field's own focused look), the ring is where the
// focus is, and the control lies whole in the visible part of its page, down the long Today
// page and through its cards (the page scrolls to it).
TEST(ShellViews, EveryTabFromTheSidebarSearchShowsWhereTheFocusIs)
{
    ShellFixture fixture;
    // Nine action items in two meetings fill Today's page, so that it is longer than the smallest
    // window and gives the Tabs controls to stop at beyond the visible part.
    fixture.addMeeting(QStringLiteral("Weekly sync"), {false, true, false, false, false, false});
    fixture.addMeeting(QStringLiteral("Planning"), {false, false, false});
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    window->resize(window->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return window->size() == QSize(AppShell::mainMinimumWidth, AppShell::mainMinimumHeight); }));
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return find(window, "todayView") != nullptr; }));
    QQuickItem* search = find(window, "searchField");
    ASSERT_TRUE(search);
    const QPointF at = search->mapToScene(QPointF(search->width() / 2, search->height() / 2));
    // The focus is set by the pointer on purpose: the ring must stay hidden after a click and
    // appear only once the keyboard moves the focus.
    QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
    ASSERT_TRUE(waitUntil([&] { return window->activeFocusItem() && window->activeFocusItem() != window->contentItem(); }));
    QQuickItem* ring = find(window->contentItem(), "keyboardFocusRing");
    ASSERT_TRUE(ring);
    EXPECT_FALSE(ring->isVisible()) << "the pointer put the focus there";
    // Asks for a new frame and waits up to two seconds for it to be swapped before taking the
    // picture, so that the image shows the state after the last key and not the one before.
    const auto frame = [&] {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        swapped.wait(2000);
        return window->grabWindow();
    };
    // What the window shows of an item: its box inside every clipping or scrolling ancestor.
    const auto shown = [&](QQuickItem* item) {
        // Starts from the part inside the window and cuts it down by each ancestor that clips or
        // scrolls. A control 40 high of which only 10 points lie above the lower edge of its
        // scrolling page comes out 10 high and fails the comparison with its whole height.
        QRectF part = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & QRectF(QPointF(0, 0), QSizeF(window->size()));
        for (const QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
            if (ancestor->clip() || ancestor->inherits("QQuickFlickable"))
                part &= ancestor->mapRectToScene(QRectF(0, 0, ancestor->width(), ancestor->height()));
        }
        return part;
    };
    QImage previous = frame();
    int onTodaysPage = 0;
    for (int tab = 1; tab <= 20; ++tab) {
        SCOPED_TRACE(tab);
        QQuickItem* before = window->activeFocusItem();
        QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([&] { return window->activeFocusItem() != before; })) << "Tab moves the focus";
        QQuickItem* focused = window->activeFocusItem();
        SCOPED_TRACE(std::string(focused->metaObject()->className()) + " " + focused->objectName().toStdString());
        // Not every control uses the ring; a field may show the focus by its own look. For those
        // only the changed picture is asked for. The ring's target is compared as well, because a
        // visible ring could still be around the control before.
        if (FocusRing::isRinged(focused)) {
            ASSERT_TRUE(waitUntil([&] { return ring->isVisible() && ring->property("target").value<QQuickItem*>() == focused; }));
            const QRectF control = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            const QRectF around = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
            EXPECT_TRUE(around.intersects(control));
        }
        const QRectF whole = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        const QRectF part = shown(focused);
        // Equal width and height mean that nothing of the control is cut off, so the page must
        // have scrolled to it by the time the ring has settled.
        EXPECT_NEAR(part.width(), whole.width(), 0.5) << "in view across";
        EXPECT_NEAR(part.height(), whole.height(), 0.5) << "in view: " << part.top() << ".." << part.bottom() << " of "
                                                       << whole.top() << ".." << whole.bottom();
        // Counts the stops inside the page, so that twenty Tabs circling in the sidebar or a
        // toolbar could not pass for a walk through Today.
        if (find(window, "todayView")->isAncestorOf(focused))
            ++onTodaysPage;
        const QImage image = frame();
        // Comparing whole pictures catches a control that takes the focus without showing it. The
        // new picture becomes the measure for the next Tab, so each step is compared with the one
        // right before it.
        EXPECT_NE(image, previous) << "no pixel changed";
        previous = image;
    }
    EXPECT_GE(onTodaysPage, 12) << "the Tabs went down the page";
    saveScreenshot(window, QStringLiteral("main-window-keyboard-focus.png"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The sidebar and the meeting list are a stop of Tab each, as the desktop's lists are: their
// arrow, Home and End keys move the selection (the section, the meeting shown), Return goes into
// what the selection opens, and the ring stays on the list while the keys move; a section's
// header is a button of its own, and Down there selects the meeting below it.
TEST(ShellViews, TheSidebarAndTheMeetingListTakeTheFocusOnceAndTheirKeysChooseAndOpen)
{
    ShellFixture fixture;
    // Newest first: Gamma, Beta, Alpha.
    int minutesAgo = 3;
    for (const char* title : {"Alpha review", "Beta planning", "Gamma retro"}) {
        // The counter runs 3, 2, 1, so Alpha began three minutes ago, Beta two and Gamma one. At
        // 30 seconds each, all of them are over.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo--);
        auto meeting = Meeting::create(QUuid::createUuid(), QString::fromLatin1(title), start, start.addSecs(30),
                                       MeetingStatus::completed, {}, {}, {});
        fixture.store->mainContext().insert(meeting);
    }
    fixture.store->mainContext().save();
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return find(window, "todayView") != nullptr; }));
    auto* mainModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    ASSERT_TRUE(mainModel);
    QQuickItem* ring = find(window->contentItem(), "keyboardFocusRing");
    QQuickItem* sections = find(window, "sectionList");
    ASSERT_TRUE(ring && sections);
    // Visible and aimed at this very item: the ring is a single object that moves about, so its
    // visibility alone would not say where it is.
    const auto ringed = [&](QQuickItem* item) { return ring->isVisible() && ring->property("target").value<QQuickItem*>() == item; };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window, key, modifiers); };

    QQuickItem* search = find(window, "searchField");
    QTest::mouseClick(window, Qt::LeftButton, {}, search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint());
    press(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return sections->hasActiveFocus(); })) << "the sections are the stop after the search";
    EXPECT_TRUE(waitUntil([&] { return ringed(sections); }));
    press(Qt::Key_Down);
    // Read without a wait, since the key is handled before keyClick returns. Down, End and Home
    // give 1, 12 and 0, and the last Down goes back to 1, the Meetings section, which the rest of
    // the test needs.
    EXPECT_EQ(mainModel->selectedSidebar(), 1);
    press(Qt::Key_End);
    EXPECT_EQ(mainModel->selectedSidebar(), 12);
    press(Qt::Key_Home);
    EXPECT_EQ(mainModel->selectedSidebar(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(mainModel->selectedSidebar(), 1);
    EXPECT_TRUE(sections->hasActiveFocus());
    EXPECT_TRUE(ringed(sections)) << "the ring stays on the list";
    QQuickItem* meetingsPage = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (meetingsPage = find(window, "meetingListView")) != nullptr; }));
    QQuickItem* meetings = find(meetingsPage, "meetingList");
    ASSERT_TRUE(meetings);
    // The page exists before its rows do, so the keys below wait until at least one row has been
    // made.
    ASSERT_TRUE(waitUntil([&] { return !findItems(meetings, QStringLiteral("meetingRow")).isEmpty(); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return meetingsPage->isAncestorOf(window->activeFocusItem()); })) << "Return goes into the page";

    // Tab on to the meeting list: once, not once per row.
    for (int tab = 0; tab < 12 && !meetings->hasActiveFocus(); ++tab)
        press(Qt::Key_Tab);
    ASSERT_TRUE(meetings->hasActiveFocus());
    EXPECT_TRUE(waitUntil([&] { return ringed(meetings); }));
    auto* listModel = meetingsPage->property("viewModel").value<QObject*>();
    ASSERT_TRUE(listModel);
    const auto shownTitle = [&] { return listModel->property("selectedMeetingTitle").toString(); };
    struct Step {
        Qt::Key key;
        const char* title;
    };
    // Down with nothing selected takes the first row, so the walk through Gamma, Beta and Alpha is
    // first, second, last, back to second, first. Each title is read at once after its key, as the
    // selection is expected to follow without delay.
    for (const Step& step : {Step{Qt::Key_Down, "Gamma retro"}, Step{Qt::Key_Down, "Beta planning"}, Step{Qt::Key_End, "Alpha review"},
                             Step{Qt::Key_Up, "Beta planning"}, Step{Qt::Key_Home, "Gamma retro"}}) {
        SCOPED_TRACE(std::string(QTest::toString(step.key)) + " to " + step.title);
        press(step.key);
        EXPECT_EQ(shownTitle(), QLatin1String(step.title));
        EXPECT_TRUE(ringed(meetings)) << "the ring stays on the list";
    }
    // The selected meeting's detail opens beside the list; Return takes the focus into it.
    QQuickItem* detail = find(meetingsPage, "meetingDetailColumn");
    ASSERT_TRUE(detail);
    // The detail may load after the selection has changed. Return is pressed only when the title
    // field shows the right meeting, or the focus could go into a detail that is about to be
    // replaced.
    ASSERT_TRUE(waitUntil([&] { return textOf(detail, "titleField") == QStringLiteral("Gamma retro"); })) << textOf(detail, "titleField").toStdString();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return detail->isAncestorOf(window->activeFocusItem()); })) << "Return goes into the meeting";

    // Back to the list's section header, a stop of its own: Down selects the meeting below it.
    press(Qt::Key_End);  // the detail's own key: the list keeps its selection
    for (int tab = 0; tab < 40 && !meetings->hasActiveFocus(); ++tab)
        press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(meetings->hasActiveFocus());
    // End on the last row puts the selection away from the top, so that the later Down on the
    // header has a visible effect: it must go from Alpha to Gamma, the first meeting below the
    // header.
    press(Qt::Key_End);
    EXPECT_EQ(shownTitle(), QStringLiteral("Alpha review"));
    press(Qt::Key_Tab);
    QQuickItem* header = window->activeFocusItem();
    ASSERT_EQ(header->objectName(), QStringLiteral("sectionHeader"));
    EXPECT_TRUE(waitUntil([&] { return ringed(header); }));
    press(Qt::Key_Down);
    EXPECT_EQ(shownTitle(), QStringLiteral("Gamma retro"));
    // The key was pressed on the header, yet the list has the focus afterwards: the header hands
    // it over, so that further arrows go on moving the selection.
    EXPECT_TRUE(meetings->hasActiveFocus());
    EXPECT_TRUE(waitUntil([&] { return ringed(meetings); })) << "the ring stays with the keys";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Down after Down takes the sidebar from Today to Projects: no page takes the keys from it as it
// appears (the Chat page, once its entrance has begun, kept its composer focused, and the next
// Down moved the caret instead of the selection).
TEST(ShellViews, DownAfterDownWalksTheSidebarPastEveryPageItOpens)
{
    ShellFixture fixture;
    IdleActionItemsScanner scanner(fixture);
    fixture.addMeeting(QStringLiteral("Weekly sync"), {false, true});
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return find(window, "todayView") != nullptr; }));
    auto* mainModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    QQuickItem* sections = find(window, "sectionList");
    QQuickItem* search = find(window, "searchField");
    ASSERT_TRUE(mainModel && sections && search);
    QTest::mouseClick(window, Qt::LeftButton, {}, search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint());
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return sections->hasActiveFocus(); }));
    const int last = int(MacSidebarItem::projects);
    // Begins at 1 because Today, section 0, is already selected. The number doubles as the count
    // of presses, so one Down that went to a page instead would leave the selection behind at
    // once.
    for (int section = 1; section <= last; ++section) {
        SCOPED_TRACE(MacSidebarItems::title(MacSidebarItem(section)).toStdString());
        QTest::keyClick(window, Qt::Key_Down);
        ASSERT_EQ(mainModel->selectedSidebar(), section);
        QQuickItem* loader = find(window, "detailLoader");
        ASSERT_TRUE(loader);
        // The next Down waits for the page to be there, because it is the appearing page that
        // could take the focus. Without the wait the keys might be through before any page had the
        // chance.
        ASSERT_TRUE(waitUntil([&] { return loader->property("item").value<QQuickItem*>() != nullptr; }));
        // Chat is given more time: its composer asks for the focus only once the page's entrance
        // has begun, which the model reports as "appeared".
        if (MacSidebarItem(section) == MacSidebarItem::chat) {
            QObject* chatModel = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                QObject* chat = find<QObject>(window, "chatView");
                chatModel = chat ? chat->property("viewModel").value<QObject*>() : nullptr;
                return chatModel && chatModel->property("appeared").toBool();
            }));
        }
        // Runs what the page has queued while appearing, such as a request for the focus, before
        // the sidebar is checked for still having it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(sections->hasActiveFocus()) << "the keys stay with the sidebar";
    }
    EXPECT_EQ(mainModel->selectedSidebar(), last);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Every list of the main window that has a selection works as the sidebar does: Tab reaches it
// once (not once per row), Down moves its selection to the next row (passing over its headers),
// the ring stays on it, and Return goes into what the selection opens beside it.
TEST(ShellViews, EveryListWithASelectionIsOneTabStopWhoseKeysMoveAndOpenIt)
{
    ShellFixture fixture;
    DataContext& context = fixture.store->mainContext();
    // Three of everything, so that each list has a row to select first and another to move on to.
    // Every meeting is a favourite with two decisions as well, which fills the favourites list and
    // the decision ledger from the same records.
    for (int n = 1; n <= 3; ++n) {
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-600 * n);
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(n), start, start.addSecs(60),
                                       MeetingStatus::completed, {}, {}, {});
        meeting->setIsFavorite(true);
        meeting->setDecisions({Decision::make(QStringLiteral("Ship release %1").arg(n), true),
                               Decision::make(QStringLiteral("Hire for team %1").arg(n), true)});
        context.insert(meeting);
        context.insert(MosswickNote::make(QUuid::createUuid(), QStringLiteral("Note %1").arg(n), QStringLiteral("Text %1").arg(n),
                                          start, start, {}, false));
        context.insert(Project::make(QUuid::createUuid(), QStringLiteral("Project %1").arg(n), std::nullopt, QString(),
                                     QStringLiteral("0EA5E9"), QStringLiteral("folder.fill")));
        context.insert(Contact::create(QStringLiteral("Contact %1").arg(n), QString(), QString(), QString(), QStringLiteral("manual")));
        context.insert(Client::create(QStringLiteral("Client %1").arg(n), QString(), QString(), QString()));
        context.insert(Commitment::make(QUuid::createUuid(), QStringLiteral("Send the plan %1").arg(n), QStringLiteral("Dana"),
                                        QStringLiteral("Lee")));
    }
    context.save();
    QQuickWindow* window = fixture.startToMainView();
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return find(window, "todayView") != nullptr; }));
    auto* mainModel = find<QObject>(window, "mainView")->property("viewModel").value<MacMainViewModel*>();
    QQuickItem* ring = find(window->contentItem(), "keyboardFocusRing");
    ASSERT_TRUE(mainModel && ring);

    // One line per list: the section that shows it, the list's object name, and how its model
    // marks the rows that can be selected. Sections 10 and 11 both call their list "columnList",
    // so the section number is what tells them apart.
    const struct {
        int section;
        const char* list;
        const char* selectableRole;  // with the value below; none: every row
        QVariant selectable;
    } lists[] = {
        {1, "meetingList", "kind", QStringLiteral("row")},
        {2, "favoritesList", nullptr, {}},
        {4, "commitmentsList", nullptr, {}},
        {5, "ledgerList", "kind", QStringLiteral("card")},
        {9, "noteList", nullptr, {}},
        {10, "columnList", "isHeader", false},
        {11, "columnList", "isHeader", false},
        {12, "projectList", "kind", QStringLiteral("project")},
    };
    for (const auto& entry : lists) {
        SCOPED_TRACE(std::string(entry.list) + " of section " + std::to_string(entry.section));
        mainModel->setSelectedSidebar(entry.section);
        QQuickItem* list = nullptr;
        QAbstractItemModel* rows = nullptr;
        // The list and its model are taken again on every poll, because changing the section
        // replaces the page. At least three rows must be in, which rules out reading a model that
        // is still being filled.
        ASSERT_TRUE(waitUntil([&] {
            list = find(find(window, "detailColumn"), entry.list);
            rows = list ? qobject_cast<QAbstractItemModel*>(list->property("model").value<QObject*>()) : nullptr;
            return rows && rows->rowCount() >= 3 && list->isVisible();
        }));
        // Goes from a role's name back to its number, with -1 when the model has no role of that
        // name.
        const auto role = [&](const char* name) { return rows->roleNames().key(name, -1); };
        const auto isSelectable = [&](int row) {
            return !entry.selectableRole || rows->data(rows->index(row, 0), role(entry.selectableRole)) == entry.selectable;
        };
        // Minus one means that nothing is selected yet, and nextSelectable then begins its search
        // at row 0, so the first Down needs no case of its own.
        const auto selectedRow = [&] {
            for (int row = 0; row < rows->rowCount(); ++row) {
                if (rows->data(rows->index(row, 0), role("isSelected")).toBool())
                    return row;
            }
            return -1;
        };
        // Works out from the model where Down should land. In a list of a header followed by three
        // rows, it gives 1 from -1 and 2 from 1, passing over the header; -1 means there is no
        // selectable row further down.
        const auto nextSelectable = [&](int from) {
            for (int row = from + 1; row < rows->rowCount(); ++row) {
                if (isSelectable(row))
                    return row;
            }
            return -1;
        };

        // From the sidebar's search field, Tab by Tab into the page: the list is one stop.
        QQuickItem* search = find(window, "searchField");
        QTest::mouseClick(window, Qt::LeftButton, {}, search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint());
        // Ends at the first arrival. The limit of 30 is far more than a page needs and keeps a
        // focus that goes round in circles from holding up the test.
        for (int tab = 0; tab < 30 && !list->hasActiveFocus(); ++tab)
            QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_TRUE(list->hasActiveFocus()) << "Tab reaches the list";
        EXPECT_TRUE(waitUntil([&] { return ring->isVisible() && ring->property("target").value<QQuickItem*>() == list; }));
        // Two steps, as the first may come from an empty selection and only the second is sure to
        // move from one row to another.
        for (int step = 0; step < 2; ++step) {
            const int expected = nextSelectable(selectedRow());
            ASSERT_GE(expected, 0);
            QTest::keyClick(window, Qt::Key_Down);
            EXPECT_TRUE(waitUntil([&] { return selectedRow() == expected; })) << "selected " << selectedRow() << ", not " << expected;
            EXPECT_TRUE(list->hasActiveFocus());
            EXPECT_EQ(ring->property("target").value<QQuickItem*>(), list) << "the ring stays on the list";
        }
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* focused = window->activeFocusItem();
            // The focus has to be outside the list and its rows but still in the detail column:
            // Return must neither leave it where it was nor send it back to the sidebar.
            return focused && focused != list && !list->isAncestorOf(focused) && find(window, "detailColumn")->isAncestorOf(focused);
        })) << "Return goes into what the list opens";
        // Tab from the list leaves its rows: the next stop is no row of it.
        list->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* after = window->activeFocusItem();
        // A header inside the list is allowed as the next stop, since headers are buttons of their
        // own; a plain row is not, or Tab would go through the list row by row.
        EXPECT_TRUE(after && after != list && (!list->isAncestorOf(after) || after->objectName().contains(QStringLiteral("Header"))))
            << (after ? after->objectName().toStdString() : "none");
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The tray icon shows once it has its image, without Qt's "No Icon set" warning at the start,
// and hides while its image cannot be read.
TEST(ShellViews, TheTrayIconShowsOnlyWithItsImage)
{
    // Static because the message handler is a plain function pointer and its lambda cannot capture
    // anything. It keeps its contents between runs in the same process and is emptied for that
    // reason.
    static QStringList messages;
    messages.clear();
    ShellFixture fixture;
    // Installed before the shell starts, as the warning would come when the icon is first shown.
    // While it is in place it takes every message itself and passes none on, so the former handler
    // is put back before the result is judged.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        messages.append(message);
    });
    fixture.passGate();
    fixture.shell->start();
    auto* tray = qobject_cast<TrayIcon*>(fixture.shell->menuBarExtra());
    ASSERT_TRUE(tray);
    EXPECT_TRUE(waitUntil([&] { return tray->isShown(); }));
    EXPECT_EQ(tray->menuItems(), (QStringList{"Open Tanvo", "Quit Tanvo"}));
    // A path without a file stands for an image that cannot be read, and the icon has to hide at
    // once. A good image set afterwards must bring it back, so the hiding does not last.
    tray->setIconSource(QUrl::fromLocalFile(makeTemporaryFolder(QStringLiteral("tray")) + QStringLiteral("/missing.png")));
    EXPECT_FALSE(tray->isShown());
    tray->setIconSource(fixture.shell->trayIconSource(QStringLiteral("recording")));
    EXPECT_TRUE(tray->isShown());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(messages.filter(QStringLiteral("No Icon set")).isEmpty()) << messages.join(u'\n').toStdString();
}

TEST(ShellViews, TheSettingsWindowOpensOnGeneralAtItsFixedSizeOverTheMainWindow)
{
    ShellFixture fixture;
    fixture.passGate();
    fixture.shell->start();
    ASSERT_TRUE(waitUntil([&] { return find(fixture.shell->mainWindow(), "mainView") != nullptr; }));
    fixture.shell->openSettingsWindow();
    QObject* settings = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QStringLiteral("settings"))
            settings = window;
    }
    auto* window = qobject_cast<QQuickWindow*>(settings);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 720);
    EXPECT_EQ(window->height(), 600);
    // Equal limits are what keeps the user from resizing the window; the two sizes above alone
    // would say only how it opened.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // Over the middle of the main window, on the screen, not at its corner.
    QQuickWindow* main = fixture.shell->mainWindow();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->screen()->availableGeometry().contains(window->frameGeometry()));
    // Centred to within the allowance for a frame in each direction, since the two windows' frames
    // and the limits of the screen may shift the middle a little.
    EXPECT_NEAR(window->frameGeometry().center().x(), main->frameGeometry().center().x(), AppShell::frameAllowanceWidth);
    EXPECT_NEAR(window->frameGeometry().center().y(), main->frameGeometry().center().y(), AppShell::frameAllowanceHeight);
    QObject* view = find<QObject>(window->contentItem(), "settingsView");
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return find<QObject>(window->contentItem(), "generalSettingsTab") != nullptr; }));
    // A second request brings the same window forward.
    fixture.shell->openSettingsWindow();
    int count = 0;
    // Counts all top-level windows of that name, hidden ones included, so a second window made and
    // put away would show up too.
    for (QWindow* other : QGuiApplication::topLevelWindows())
        count += other->objectName() == QStringLiteral("settings") ? 1 : 0;
    EXPECT_EQ(count, 1);

    // A view that needs a model and has none opens the settings on the AI Models tab.
    fixture.center.post(QString::fromLatin1(AppNotificationCenter::macOpenModelSettings));
    // Read from the view found earlier, which proves that the command changed the tab of the
    // window already open and did not replace it.
    EXPECT_EQ(view->property("viewModel").value<QObject*>()->property("selectedTab").toInt(),
              int(MacSettingsViewModel::SettingsTab::ai));
    EXPECT_TRUE(waitUntil([&] { return find<QObject>(window->contentItem(), "aiSettingsTab") != nullptr; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The settings window's keys: Ctrl+W puts it away and a second opening brings it back; Ctrl+Q
// quits from it as from the main window.
TEST(ShellViews, TheSettingsWindowClosesOnCtrlWAndQuitsOnCtrlQ)
{
    ShellFixture fixture;
    QuitRecorder quits(fixture);
    fixture.passGate();
    fixture.shell->start();
    ASSERT_TRUE(waitUntil([&] { return find(fixture.shell->mainWindow(), "mainView") != nullptr; }));
    // Gives the settings window only once it is active, and null if it does not show or does not
    // become active, so the callers' ASSERT covers both. Looking it up again on each call leaves
    // open whether the shell reused the window or made a new one.
    const auto openSettings = [&]() -> QQuickWindow* {
        fixture.shell->openSettingsWindow();
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QStringLiteral("settings") && window->isVisible()) {
                window->requestActivate();
                return QTest::qWaitForWindowActive(window) ? qobject_cast<QQuickWindow*>(window) : nullptr;
            }
        }
        return nullptr;
    };
    QQuickWindow* settings = openSettings();
    ASSERT_TRUE(settings);
    QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !settings->isVisible(); })) << "Ctrl+W closes the settings";
    // Putting the settings away must not count as a quit, neither as an end of the process nor as
    // a closing of the other windows.
    EXPECT_TRUE(quits.events.isEmpty());

    settings = openSettings();
    ASSERT_TRUE(settings) << "the settings open again after Ctrl+W";
    QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return quits.events.contains(QStringLiteral("terminate")); })) << "Ctrl+Q quits";
    quits.release();
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Ctrl+Q quits while a modal sheet is open, in the settings window (Erase Everything) and in the
// main window (the chat page's model manager): a sheet holds back the shortcuts of the page
// behind it, not Quit.
TEST(ShellViews, CtrlQQuitsWhileAModalSheetIsOpen)
{
    // Both rounds come down to the same three things, a window, its open sheet and one key press;
    // only the way to the sheet differs.
    for (const bool inSettings : {true, false}) {
        SCOPED_TRACE(inSettings ? "the settings window's erase sheet" : "the main window's model manager");
        ShellFixture fixture;
        QuitRecorder quits(fixture);
        fixture.passGate();
        fixture.shell->start();
        QQuickWindow* main = fixture.shell->mainWindow();
        ASSERT_TRUE(main);
        ASSERT_TRUE(waitUntil([&] { return find(main, "mainView") != nullptr; }));
        QQuickWindow* window = main;
        QObject* sheet = nullptr;
        if (inSettings) {
            fixture.shell->openSettingsWindow();
            window = nullptr;
            for (QWindow* candidate : QGuiApplication::topLevelWindows())
                if (candidate->objectName() == QStringLiteral("settings") && candidate->isVisible())
                    window = qobject_cast<QQuickWindow*>(candidate);
            ASSERT_TRUE(window);
            const QList<QQuickItem*> tabs = findItems(window->contentItem(), QStringLiteral("settingsTabButton"));
            // The number of tabs is checked first because the one with the erase button is picked
            // by its place, index 6. A tab added or removed stops the test here instead of
            // pressing the wrong one.
            ASSERT_EQ(tabs.size(), 8);
            QMetaObject::invokeMethod(tabs[6], "clicked");
            QQuickItem* eraseAll = nullptr;
            // Changing the tab loads its contents, so the button is awaited, and it must be
            // visible and not merely built.
            ASSERT_TRUE(waitUntil([&] { return (eraseAll = find(window, "eraseAllButton")) && eraseAll->isVisible(); }));
            QMetaObject::invokeMethod(eraseAll, "clicked");
            // A popup is no item, hence the lookup as a QObject; the same holds for the model
            // manager below.
            sheet = find<QObject>(window, "eraseSheetPopup");
        } else {
            auto* mainModel = find<QObject>(main, "mainView")->property("viewModel").value<MacMainViewModel*>();
            ASSERT_TRUE(mainModel);
            mainModel->setSelectedSidebar(int(MacSidebarItem::chat));
            QObject* chat = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (chat = find<QObject>(main, "chatView")) != nullptr; }));
            QMetaObject::invokeMethod(chat->property("viewModel").value<QObject*>(), "showModelManager");
            sheet = find<QObject>(main, "modelManagerSheet");
        }
        ASSERT_TRUE(sheet);
        // "opened" turns true only when the sheet has finished opening. Pressed earlier, the key
        // might reach a window whose shortcuts the sheet does not hold back yet, and the test
        // would pass for the wrong reason.
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return quits.events.contains(QStringLiteral("terminate")); })) << "Ctrl+Q quits";
        quits.release();
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    }
}
