// The main view's command routing, the root gate and the application delegate.
#include "ShellSupport.h"

#include "app/MacAppDelegate.h"
#include "app/MacMainViewModel.h"
#include "app/MacRootViewModel.h"
#include "app/MacSidebarItem.h"
#include "store/DataController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;
using Names = AppNotificationCenter;

namespace {

// A running main view with a recorder beside it on the same notification center. The members are
// built in the order written, which matters: `updates` needs `defaults`, and `view` needs
// `center`, `capture` and `updates`. A test posts a command with post(), then reads what the view
// posted in answer with followUps().
struct MainViewFixture {
    std::unique_ptr<UserDefaults> defaults = makeDefaults(QStringLiteral("main-view"));
    std::unique_ptr<UpdateService> updates = makeUpdateService(*defaults);
    AppNotificationCenter center;
    RecordingCapture capture;
    MacMainViewModel view{center, capture, *updates};
    PostRecorder recorder{center};
    // start() runs in the constructor body, after `recorder` exists, so a post made while the view
    // starts would be recorded too. A test that must act before start() cannot use this fixture.
    MainViewFixture() { view.start(); }

    // Posts a command with a clean slate: the clocks are reset and old posts dropped before the
    // command goes out. So `posts[0]` is the command itself, and `atMs` of a later post is its
    // distance from that command. The fixture can therefore take several commands in a row.
    void post(const char* name, const QVariantMap& info = {})
    {
        recorder.restartClock();
        sincePost.restart();
        recorder.posts.clear();
        center.post(QString::fromLatin1(name), info);
    }
    // The follow-ups (everything posted after the command itself): once `expected` of them came,
    // however late a loaded machine runs their timers, and not before `quietMs` from the command,
    // so that one more that comes within that time is there too.
    QList<Posted> followUps(qsizetype expected, int quietMs = 350)
    {
        // `posts` also holds the command, so `expected` follow-ups are in once the size is
        // `expected` + 1. With `expected` 1 this wait ends at two posts, or gives up after 10 s
        // and leaves the caller's size check to fail.
        if (expected > 0)
            waitUntil([&] { return recorder.posts.size() > expected; }, 10000);
        // One more is waited for until `quietMs` from the command.
        waitUntil([&] { return recorder.posts.size() > std::max<qsizetype>(expected, 0) + 1; },
                  std::max<int>(0, quietMs - int(sincePost.elapsed())));
        // Drops the command. A surplus follow-up stays in the list, so a caller comparing sizes
        // sees it.
        return recorder.posts.mid(1);
    }
    QElapsedTimer sincePost;
};

// The view keeps its selection as a plain int, where -1 stands for no section, so the tests
// compare ints.
int section(MacSidebarItem item)
{
    return int(item);
}

}  // namespace

// Search text takes precedence over the sidebar for the detail column, but it counts only after
// trimming: "  \n " is no search and emits nothing, while " budget\n" searches for "budget".
TEST(MacMainView, StartsOnTodayAndRoutesTheDetailColumn)
{
    MainViewFixture fixture;
    auto& view = fixture.view;
    EXPECT_EQ(view.selectedSidebar(), section(MacSidebarItem::today));
    EXPECT_EQ(view.detailKind(), MacMainViewModel::DetailKind::Section);
    EXPECT_EQ(view.detailTitle(), QStringLiteral("Today"));

    QSignalSpy detail(&view, &MacMainViewModel::detailChanged);
    view.setSearchText(QStringLiteral("  \n "));
    EXPECT_EQ(view.detailKind(), MacMainViewModel::DetailKind::Section);
    EXPECT_EQ(detail.count(), 0);
    view.setSearchText(QStringLiteral(" budget\n"));
    EXPECT_EQ(view.detailKind(), MacMainViewModel::DetailKind::SearchResults);
    EXPECT_EQ(view.searchQuery(), QStringLiteral("budget"));
    // Choosing a section during a search changes the selection underneath, but the results stay in
    // the detail column until the search text is cleared.
    view.setSelectedSidebar(section(MacSidebarItem::notes));
    EXPECT_EQ(view.detailKind(), MacMainViewModel::DetailKind::SearchResults);
    // Picking a result clears the search, otherwise the results would go on hiding the section it
    // leads to. The kind "contact" selects the Contacts section, and an empty identifier is enough
    // for that.
    view.selectSearchResult(QStringLiteral("contact"), QString());
    EXPECT_TRUE(view.searchText().isEmpty());
    EXPECT_EQ(view.detailTitle(), QStringLiteral("Contacts"));

    view.setSelectedSidebar(-1);
    EXPECT_EQ(view.detailKind(), MacMainViewModel::DetailKind::Placeholder);
}

// These commands end with the change of section. A follow-up post here would mean that the view
// also started an action nobody asked for.
TEST(MacMainView, SectionCommandsSwitchSectionsWithoutFollowUps)
{
    const struct {
        const char* name;
        MacSidebarItem section;
    } cases[] = {
        {Names::macNewMeeting, MacSidebarItem::meetings},     {Names::macNewChat, MacSidebarItem::chat},            {Names::macOpenActionItems, MacSidebarItem::actionItems},
        {Names::macOpenProjects, MacSidebarItem::projects},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts on Today again, so the selection can't be left over
        // from the case before.
        MainViewFixture fixture;
        fixture.post(c.name);
        EXPECT_EQ(fixture.view.selectedSidebar(), section(c.section));
        // With no follow-up expected, the whole 200 ms are waited out unless a stray post comes.
        EXPECT_TRUE(fixture.followUps(0, 200).isEmpty());
    }
}

// The action is posted a moment after the switch, so the page has time to appear and hear it. The
// test fixes the section at once, then exactly one follow-up with no user info.
TEST(MacMainView, QuickActionsFollowUpAfterAboutPointFifteenSeconds)
{
    const struct {
        const char* name;
        MacSidebarItem section;
        const char* followUp;
    } cases[] = {
        {Names::macStartQuickRecording, MacSidebarItem::meetings, Names::macPerformQuickRecording},
        {Names::macCreateQuickNote, MacSidebarItem::notes, Names::macPerformQuickNote},
        // New Note from another section: the Notes page it brings up makes the note once shown.
        {Names::macNewNote, MacSidebarItem::notes, Names::macPerformQuickNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainViewFixture fixture;
        fixture.post(c.name);
        EXPECT_EQ(fixture.view.selectedSidebar(), section(c.section));
        const auto followUps = fixture.followUps(1);
        ASSERT_EQ(followUps.size(), 1);
        EXPECT_EQ(followUps[0].name, QString::fromLatin1(c.followUp));
        EXPECT_TRUE(followUps[0].userInfo.isEmpty());
        // Only a lower bound, a little under the nominal 150 ms. An upper bound would fail on a
        // busy machine.
        EXPECT_GE(followUps[0].atMs, 140);
    }
}

// The counterpart of the New Note case above: the same command, but with Notes already selected.
// If the view posted its follow-up here as well, the page would be asked twice for one command and
// could make two notes.
TEST(MacMainView, NewNoteOnTheShownNotesPageIsLeftToThePage)
{
    MainViewFixture fixture;
    fixture.view.setSelectedSidebar(section(MacSidebarItem::notes));
    fixture.post(Names::macNewNote);
    EXPECT_EQ(fixture.view.selectedSidebar(), section(MacSidebarItem::notes));
    EXPECT_TRUE(fixture.followUps(0, 200).isEmpty());
}

// The view passes the meeting ID on as it got it, without checking its form: "not-a-uuid" arrives
// unchanged in the follow-up. Whoever handles that post has to cope with an ID that matches no
// meeting.
TEST(MacMainView, NavigateToMeetingOpensItAboutPointZeroFiveSecondsLater)
{
    MainViewFixture fixture;
    fixture.post(Names::macNavigateToMeeting, {{"meetingID", "not-a-uuid"}, {"autoStartRecording", true}});
    EXPECT_EQ(fixture.view.selectedSidebar(), section(MacSidebarItem::meetings));
    auto followUps = fixture.followUps(1);
    ASSERT_EQ(followUps.size(), 1);
    EXPECT_EQ(followUps[0].name, QString::fromLatin1(Names::macOpenMeetingByID));
    EXPECT_EQ(followUps[0].userInfo.value("meetingID").toString(), QStringLiteral("not-a-uuid"));
    EXPECT_EQ(followUps[0].userInfo.value("autoStartRecording"), QVariant(true));
    // A timer never runs early; how late it runs is the machine's, so only the earliest is checked.
    EXPECT_GE(followUps[0].atMs, 45);

    // `autoStartRecording` counts only as a real bool. The text "yes" would turn into true with
    // QVariant::toBool(), and a recording would start from a malformed request; here it has to
    // come out as false.
    fixture.post(Names::macNavigateToMeeting, {{"meetingID", "M2"}, {"autoStartRecording", "yes"}});
    followUps = fixture.followUps(1);
    ASSERT_EQ(followUps.size(), 1);
    EXPECT_EQ(followUps[0].userInfo.value("autoStartRecording"), QVariant(false));
}

// Navigation needs a non-empty string as ID. The number 42 is refused although QVariant could
// convert it to "42". Notes is selected first so that a wrong jump to Meetings would show, and 150
// ms is well past the usual delay of about 50 ms.
TEST(MacMainView, UnusableUserInfoChangesNothing)
{
    const QVariantMap infos[] = {{}, {{"meetingID", ""}}, {{"meetingID", 42}}};
    for (const auto& info : infos) {
        MainViewFixture fixture;
        fixture.view.setSelectedSidebar(section(MacSidebarItem::notes));
        fixture.post(Names::macNavigateToMeeting, info);
        EXPECT_EQ(fixture.view.selectedSidebar(), section(MacSidebarItem::notes));
        EXPECT_TRUE(fixture.followUps(0, 150).isEmpty());
    }
}

// Without an active recording the command has no effect at all, not even a change of section. With
// one, the view opens the meeting and afterwards asks for the stop, in that order, so that the
// meeting's page can be there to receive it.
TEST(MacMainView, StoppingTheActiveRecordingOpensItsMeetingThenAsksToStop)
{
    MainViewFixture fixture;
    fixture.post(Names::macStopActiveMeetingRecording);
    EXPECT_EQ(fixture.view.selectedSidebar(), section(MacSidebarItem::today));
    EXPECT_TRUE(fixture.followUps(0, 200).isEmpty());

    const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The recording is paused on purpose: a paused one still counts as active and can be stopped.
    fixture.capture.record(id, 12, /*paused*/ true);
    fixture.post(Names::macStopActiveMeetingRecording);
    EXPECT_EQ(fixture.view.selectedSidebar(), section(MacSidebarItem::meetings));
    const auto followUps = fixture.followUps(2);
    ASSERT_EQ(followUps.size(), 2);
    EXPECT_EQ(followUps[0].name, QString::fromLatin1(Names::macOpenMeetingByID));
    // `autoStartRecording` is sent explicitly as false: opening the meeting in order to stop must
    // not begin another recording.
    EXPECT_EQ(followUps[0].userInfo, (QVariantMap{{"meetingID", id}, {"autoStartRecording", false}}));
    EXPECT_EQ(followUps[1].name, QString::fromLatin1(Names::macStopCaptureForMeeting));
    EXPECT_EQ(followUps[1].userInfo, (QVariantMap{{"meetingID", id}}));
    // Each at its own delay from the command: a loaded machine may run the first one late, up to
    // the second one's time, never either one early.
    EXPECT_GE(followUps[0].atMs, MacMainViewModel::openMeetingDelayMs - 5);
    EXPECT_GE(followUps[1].atMs, MacMainViewModel::stopCaptureDelayMs - 10);
}

// A pick goes to the section of its kind, and for kinds that belong to a meeting its identifier is
// used as the meeting ID. A decision can be either: with "M3" it opens that meeting, with an empty
// identifier it falls back to the Decisions section.
TEST(MacMainView, SearchHitsNavigateByKind)
{
    const struct {
        const char* kind;
        const char* identifier;
        MacSidebarItem section;
        bool opensMeeting;
    } cases[] = {
        {"meeting", "M1", MacSidebarItem::meetings, true},     {"actionItem", "M2", MacSidebarItem::meetings, true},
        {"decision", "M3", MacSidebarItem::meetings, true},    {"decision", "", MacSidebarItem::decisions, false},
        {"project", "P", MacSidebarItem::projects, false},     {"note", "N", MacSidebarItem::notes, false},
        {"commitment", "C", MacSidebarItem::commitments, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.identifier);
        MainViewFixture fixture;
        fixture.view.setShowSemanticPalette(true);
        // handlePalettePick() is called directly, with no command posted, so here `posts[0]` is
        // already the view's own post and nothing has to be skipped.
        fixture.recorder.posts.clear();
        fixture.view.handlePalettePick(QString::fromLatin1(c.kind), QString::fromLatin1(c.identifier));
        EXPECT_FALSE(fixture.view.showSemanticPalette());
        EXPECT_EQ(fixture.view.selectedSidebar(), section(c.section));
        // Longer than the delay of about 50 ms before a meeting is opened, so a wrong post for a
        // kind without a meeting would be in by now. The wait below covers a slow machine in the
        // cases that do expect one.
        QTest::qWait(120);
        if (c.opensMeeting) {
            waitUntil([&] { return !fixture.recorder.posts.isEmpty(); }, 10000);
            ASSERT_EQ(fixture.recorder.posts.size(), 1);
            EXPECT_EQ(fixture.recorder.posts[0].userInfo,
                      (QVariantMap{{"meetingID", QString::fromLatin1(c.identifier)}, {"autoStartRecording", false}}));
        } else {
            EXPECT_TRUE(fixture.recorder.posts.isEmpty());
        }
    }
}

// awaitMainWindow() makes the center hold commands until a main view starts. Both are posted
// before the view exists and have to arrive in start(), as no event loop runs between it and the
// checks.
TEST(MacMainView, CoPilotCommandAsksForTheWindowAndCommandsQueuedWhileOpeningArrive)
{
    auto defaults = makeDefaults(QStringLiteral("queue"));
    auto updates = makeUpdateService(*defaults);
    AppNotificationCenter center;
    RecordingCapture capture;
    center.awaitMainWindow();
    center.post(QString::fromLatin1(Names::macOpenCopilotWindow));
    center.post(QString::fromLatin1(Names::macNewNote));
    MacMainViewModel view(center, capture, *updates);
    // The spy has to be connected before start(), because the held commands are delivered during
    // that call and a later spy would miss the signal.
    QSignalSpy copilot(&view, &MacMainViewModel::openCopilotWindowRequested);
    view.start();
    EXPECT_EQ(copilot.count(), 1);
    EXPECT_EQ(view.selectedSidebar(), section(MacSidebarItem::notes));
}

// Onboarding is asked about first, so terms accepted earlier don't skip it. After that the terms
// version decides: 1 or higher passes, while 0, -1 and no value lead to the Terms screen.
TEST(MacRootView, OnboardingThenTermsThenTheMainView)
{
    using Screen = MacRootViewModel::Screen;
    const struct {
        const char* name;
        QVariant onboarding;
        QVariant terms;
        Screen screen;
    } cases[] = {
        {"fresh start", {}, {}, Screen::Onboarding},
        {"terms accepted earlier, onboarding not done", false, qint64(1), Screen::Onboarding},
        {"onboarding done, no terms", true, {}, Screen::Terms},
        {"terms version 0", true, qint64(0), Screen::Terms},
        {"terms version -1", true, qint64(-1), Screen::Terms},
        {"terms version 1", true, qint64(1), Screen::Main},
        {"terms version 2", true, qint64(2), Screen::Main},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = makeDefaults(QString::fromLatin1(c.name));
        defaults->setValue(QStringLiteral("hasCompletedMacOnboarding"), c.onboarding);
        defaults->setValue(QStringLiteral("acceptedTermsVersion"), c.terms);
        MacRootViewModel gate(*defaults);
        EXPECT_EQ(gate.screen(), c.screen);
    }
}

TEST(MacRootView, FinishingOnboardingTurnsTheCloudMirrorOnAndResettingItReturns)
{
    auto defaults = makeDefaults(QStringLiteral("gate"));
    // Turned off beforehand, so that the true found below can only come from completeOnboarding().
    defaults->setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    MacRootViewModel gate(*defaults);
    QSignalSpy changes(&gate, &MacRootViewModel::screenChanged);
    gate.completeOnboarding();
    EXPECT_EQ(defaults->value(QString::fromLatin1(DataController::syncEnabledKey)), QVariant(true));
    EXPECT_EQ(gate.screen(), MacRootViewModel::Screen::Terms);
    gate.acceptTerms();
    EXPECT_EQ(gate.screen(), MacRootViewModel::Screen::Main);
    // Written straight to the defaults, not through the gate, which has to notice it by itself.
    // Onboarding comes back although the terms remain accepted.
    defaults->setValue(QStringLiteral("hasCompletedMacOnboarding"), false);
    EXPECT_EQ(gate.screen(), MacRootViewModel::Screen::Onboarding);
    // Onboarding to Terms, Terms to Main and Main to Onboarding: one signal for each change of
    // screen, however many keys were written for it.
    EXPECT_EQ(changes.count(), 3);
}

namespace {

// A delegate whose effects on the system are replaced by entries in `events`, so a test can "quit"
// and go on to check what happened and in which order. The callbacks hold `this`, so the fixture
// must stay where it was built. `delegate` is declared last and is therefore destroyed first,
// while the state its callbacks use still exists.
struct DelegateFixture {
    std::unique_ptr<UserDefaults> defaults = makeDefaults(QStringLiteral("delegate"));
    RecordingCapture capture;
    bool visibleMainWindow = false;
    bool trayAvailable = true;
    // Why changes cannot be saved at quit (none: all saved), and the user's answers to the
    // question the delegate then asks.
    std::optional<QString> unsaved;
    QList<std::function<void(bool)>> questions;
    QStringList events;
    std::unique_ptr<MacAppDelegate> delegate;
    DelegateFixture()
    {
        MacAppDelegate::Platform platform;
        platform.hasVisibleMainCapableWindow = [this] { return visibleMainWindow; };
        platform.closeMainCapableWindows = [this] {
            events << QStringLiteral("close windows");
            // The flag is cleared as real windows would vanish, so a later question about visible
            // windows gets a matching answer.
            visibleMainWindow = false;
        };
        platform.terminate = [this] { events << QStringLiteral("terminate"); };
        platform.exitProcess = [this](int status) { events << QStringLiteral("exit %1").arg(status); };
        platform.isSystemTrayAvailable = [this] { return trayAvailable; };
        platform.showMainWindow = [this] {
            events << QStringLiteral("show window");
            visibleMainWindow = true;
        };
        platform.saveUnsavedChanges = [this] { return unsaved; };
        platform.askToQuitWithUnsavedChanges = [this](const QString& reason, std::function<void(bool)> answer) {
            events << QStringLiteral("ask: ") + reason;
            // The answer is kept instead of being given at once, as with a real dialog: the test
            // decides when the user replies, and can look at the state in between.
            questions.append(std::move(answer));
        };
        delegate = std::make_unique<MacAppDelegate>(*defaults, capture, platform);
    }
};

}  // namespace

// Anything other than a stored bool false counts as on. The number 0 shows why the type matters:
// QVariant::toBool() would make it false and the application would quit unexpectedly. The
// fixture's tray is available, so the setting alone decides.
TEST(MacAppDelegate, KeepRunningUnlessTheSettingIsTheBoolFalse)
{
    const struct {
        const char* name;
        QVariant stored;
        bool keepRunning;
    } cases[] = {{"absent", {}, true}, {"true", true, true}, {"false", false, false}, {"text", QStringLiteral("no"), true}, {"number", qint64(0), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DelegateFixture fixture;
        fixture.defaults->setValue(QStringLiteral("macKeepRunningInBackground"), c.stored);
        EXPECT_EQ(fixture.delegate->keepRunningInBackground(), c.keepRunning);
        EXPECT_EQ(fixture.delegate->applicationShouldTerminateAfterLastWindowClosed(), !c.keepRunning);
    }
}

// Staying needs three things together: neither setting is the bool false, and a tray is available.
// The text "no" for the tray icon is not a bool, so it counts as on.
TEST(MacAppDelegate, ClosingTheLastWindowStaysInTheTrayOnlyWhileATrayIconLeadsBack)
{
    // The quit rule the General settings describe: closing keeps Tanvo in the tray while
    // "Close to tray" and "Show in tray" are on and the desktop shows tray icons; otherwise
    // closing quits. File ▸ Quit quits in every case.
    const struct {
        const char* name;
        QVariant keepRunning;
        QVariant trayIcon;
        bool trayAvailable;
        bool staysInTray;
    } cases[] = {
        {"defaults", {}, {}, true, true},
        {"both on", true, true, true, true},
        {"close to tray off", false, true, true, false},
        {"tray icon hidden", true, false, true, false},
        {"tray icon hidden, keep-running unset", {}, false, true, false},
        {"no tray on this desktop", true, true, false, false},
        {"tray icon setting not a Bool", true, QStringLiteral("no"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DelegateFixture fixture;
        fixture.trayAvailable = c.trayAvailable;
        fixture.defaults->setValue(QStringLiteral("macKeepRunningInBackground"), c.keepRunning);
        fixture.defaults->setValue(QStringLiteral("macMenuBarExtraEnabled"), c.trayIcon);
        EXPECT_EQ(fixture.delegate->keepRunningInBackground(), c.staysInTray);
        EXPECT_EQ(fixture.delegate->applicationShouldTerminateAfterLastWindowClosed(), !c.staysInTray);

        // The window closes: the tray takes over, or the process ends.
        fixture.visibleMainWindow = true;
        // The delegate must have seen a main window first, or a close changes nothing.
        // `visibleMainWindow` is then set to false before windowWillClose(), as the delegate asks
        // for it when deciding on the tray.
        fixture.delegate->windowDidBecomeMain();
        fixture.visibleMainWindow = false;
        fixture.delegate->windowWillClose(true);
        // The test plays the toolkit's part here: it asks for the end after the last window closed
        // if the delegate says so.
        if (fixture.delegate->applicationShouldTerminateAfterLastWindowClosed())
            fixture.delegate->requestTermination();
        // Neither the end nor the tray's policy comes after the other would have.
        QTest::qWait(400);
        // The fixed wait covers the tray's delay of about 0.3 s, so an unwanted switch would have
        // shown. This one gives a slow machine time for the wanted outcome.
        waitUntil([&] {
            return c.staysInTray ? fixture.delegate->activationPolicy() == MacAppDelegate::ActivationPolicy::accessory
                                 : fixture.events.contains(QStringLiteral("terminate"));
        }, 10000);
        EXPECT_EQ(fixture.events.contains(QStringLiteral("terminate")), !c.staysInTray);
        EXPECT_EQ(fixture.delegate->activationPolicy() == MacAppDelegate::ActivationPolicy::accessory, c.staysInTray);

        // From the tray, File ▸ Quit (and Ctrl+Q, the tray's Quit) ends the process.
        if (c.staysInTray) {
            fixture.events.clear();
            fixture.delegate->quitApplication();
            // value(0) gives an empty string when nothing was logged, so a missing event fails the
            // check instead of ending the test run.
            EXPECT_EQ(fixture.events.value(0), QStringLiteral("terminate"));
        }
    }
}

TEST(MacAppDelegate, WithoutASystemTrayClosingTheLastWindowOrQuittingEndsTheProcess)
{
    // GNOME's default: no tray to live on in, whatever the setting says.
    for (const QVariant& stored : {QVariant(), QVariant(true)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        DelegateFixture fixture;
        fixture.trayAvailable = false;
        fixture.defaults->setValue(QStringLiteral("macKeepRunningInBackground"), stored);
        EXPECT_FALSE(fixture.delegate->keepRunningInBackground());
        EXPECT_TRUE(fixture.delegate->applicationShouldTerminateAfterLastWindowClosed());

        fixture.delegate->windowDidBecomeMain();
        fixture.delegate->windowWillClose(true);
        QTest::qWait(400);
        // No window is visible, so the missing tray alone prevents the switch. As an accessory the
        // process would go on with neither a window nor an icon to reach it by.
        EXPECT_EQ(fixture.delegate->activationPolicy(), MacAppDelegate::ActivationPolicy::regular) << "no hidden process";

        fixture.visibleMainWindow = true;
        fixture.delegate->requestTermination();
        // The exact list shows that the visible window was not closed into the tray first, as an
        // ordinary quit does when a tray exists.
        EXPECT_EQ(fixture.events, (QStringList{"terminate"}));
    }
    // A tray that appears later (its host started after the application) brings the mode back.
    DelegateFixture fixture;
    fixture.trayAvailable = false;
    EXPECT_FALSE(fixture.delegate->keepRunningInBackground());
    fixture.trayAvailable = true;
    EXPECT_TRUE(fixture.delegate->keepRunningInBackground());
}

// Refusing the terms has to be a real quit. Were it handled like an ordinary one, the application
// would close its windows and live on in the tray with the terms unaccepted.
TEST(MacRootView, DecliningTheTermsQuitsEvenWhenTheApplicationWouldStayInTheTray)
{
    DelegateFixture fixture;
    fixture.visibleMainWindow = true;
    ASSERT_TRUE(fixture.delegate->keepRunningInBackground());
    MacRootViewModel gate(*fixture.defaults);
    fixture.defaults->setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
    ASSERT_EQ(gate.screen(), MacRootViewModel::Screen::Terms);
    gate.declineTerms();
    EXPECT_TRUE(fixture.delegate->userInitiatedQuit());
    EXPECT_EQ(fixture.events.value(0), QStringLiteral("terminate"));
    EXPECT_TRUE(waitUntil([&] { return fixture.events.contains(QStringLiteral("exit 0")); }));
    // "close windows" is the mark of the path into the tray, which must not be taken here.
    EXPECT_FALSE(fixture.events.contains(QStringLiteral("close windows")));
    // Nothing was recorded: the terms come back at the next start.
    EXPECT_FALSE(fixture.defaults->contains(QStringLiteral("acceptedTermsVersion")));
    EXPECT_EQ(MacRootViewModel(*fixture.defaults).screen(), MacRootViewModel::Screen::Terms);
}

// requestTermination() is the quit that keep-running may turn into hiding: windows close, the
// policy becomes accessory and "terminate" is never logged. quitApplication() ends the process
// under the same settings.
TEST(MacAppDelegate, AnOrdinaryQuitKeepsTheApplicationInTheTray)
{
    DelegateFixture fixture;
    fixture.visibleMainWindow = true;
    fixture.delegate->requestTermination();
    EXPECT_TRUE(waitUntil([&] { return fixture.delegate->activationPolicy() == MacAppDelegate::ActivationPolicy::accessory; }));
    EXPECT_EQ(fixture.events, (QStringList{"close windows"}));
    EXPECT_EQ(fixture.delegate->activationPolicy(), MacAppDelegate::ActivationPolicy::accessory);

    // Reopening has to restore the regular policy, otherwise the application would stay an
    // accessory after its window is back.
    fixture.delegate->applicationShouldHandleReopen();
    EXPECT_EQ(fixture.delegate->activationPolicy(), MacAppDelegate::ActivationPolicy::regular);
}

TEST(MacAppDelegate, ClosingTheLastMainWindowGoesToTheTrayAfterPointThreeSeconds)
{
    DelegateFixture fixture;
    // Before any window became main nothing changes.
    fixture.delegate->windowWillClose(true);
    QTest::qWait(400);
    EXPECT_EQ(fixture.delegate->activationPolicy(), MacAppDelegate::ActivationPolicy::regular);

    // From here a main window is known, but one is still visible when another closes, so the
    // application stays regular.
    fixture.delegate->windowDidBecomeMain();
    fixture.visibleMainWindow = true;
    fixture.delegate->windowWillClose(true);
    QTest::qWait(400);
    EXPECT_EQ(fixture.delegate->activationPolicy(), MacAppDelegate::ActivationPolicy::regular);

    fixture.visibleMainWindow = false;
    // Closing a window that can't become main, such as a panel, must not send the application to
    // the tray even though no main window is visible.
    fixture.delegate->windowWillClose(/*canBecomeMain*/ false);
    QTest::qWait(400);
    EXPECT_EQ(fixture.delegate->activationPolicy(), MacAppDelegate::ActivationPolicy::regular);
    QElapsedTimer sinceClose;
    // Started before the close, so the measured time can't come out shorter than the delay itself.
    sinceClose.start();
    fixture.delegate->windowWillClose(true);
    QTest::qWait(150);
    // Unless a loaded machine let the whole delay pass meanwhile.
    if (sinceClose.elapsed() < MacAppDelegate::accessoryCheckDelayMs - 50)
        EXPECT_EQ(fixture.delegate->activationPolicy(), MacAppDelegate::ActivationPolicy::regular);
    EXPECT_TRUE(waitUntil([&] { return fixture.delegate->activationPolicy() == MacAppDelegate::ActivationPolicy::accessory; }, 10000));
    EXPECT_GE(sinceClose.elapsed(), MacAppDelegate::accessoryCheckDelayMs - 10);
}

// Quitting becomes a sequence: the capture is told to stop and keep the recording, reports it
// saved, and only then does the process end. Ending first could lose the recording.
TEST(MacAppDelegate, QuittingDuringARecordingStopsAndKeepsItBeforeTheProcessEnds)
{
    DelegateFixture fixture;
    fixture.capture.record(QStringLiteral("M1"));
    // The context object for the connection. It is declared after `fixture` and so destroyed
    // before it, which cuts the connection while `events` still exists. Connecting after record()
    // keeps the start of the recording out of the log.
    QObject sink;
    QObject::connect(&fixture.capture, &MacCaptureControl::stateChanged, &sink,
                     [&] { fixture.events << QStringLiteral("capture changed"); });
    fixture.delegate->quitApplication();
    EXPECT_TRUE(fixture.delegate->userInitiatedQuit());
    EXPECT_TRUE(fixture.events.isEmpty()) << "nothing ends before the recording is kept";
    EXPECT_TRUE(waitUntil([&] { return fixture.events.contains(QStringLiteral("terminate")); }, 10000));
    EXPECT_EQ(fixture.capture.calls, (QStringList{"stopKeepingRecording", "saved"}));
    EXPECT_EQ(fixture.events, (QStringList{"capture changed", "terminate"}));
    EXPECT_TRUE(waitUntil([&] { return fixture.events.last() == QStringLiteral("exit 0"); }, 10000));
    EXPECT_EQ(fixture.events.last(), QStringLiteral("exit 0"));
}

// The same protection on the other way out: with keep-running off, requestTermination() ends the
// process itself and has to wait for the recording as well.
TEST(MacAppDelegate, WithKeepRunningOffAQuitDuringARecordingAlsoKeepsIt)
{
    DelegateFixture fixture;
    fixture.defaults->setValue(QStringLiteral("macKeepRunningInBackground"), false);
    fixture.capture.record(QStringLiteral("M1"));
    fixture.delegate->requestTermination();
    EXPECT_TRUE(waitUntil([&] { return fixture.events.contains(QStringLiteral("terminate")); }, 10000));
    EXPECT_EQ(fixture.capture.calls, (QStringList{"stopKeepingRecording", "saved"}));
    EXPECT_EQ(fixture.events, (QStringList{"terminate"}));
}

TEST(MacAppDelegate, AQuitWithChangesThatCannotBeSavedAsksFirst)
{
    // Keep Trying: nothing ends, and the next quit asks again; Quit Anyway ends the process.
    DelegateFixture fixture;
    // With a window visible, declining has nothing to bring back, so no "show window" follows the
    // question. The second fixture below leaves this false and does expect it.
    fixture.visibleMainWindow = true;
    fixture.unsaved = QStringLiteral("database or disk is full");
    fixture.delegate->quitApplication();
    EXPECT_EQ(fixture.events, (QStringList{"ask: database or disk is full"}));
    ASSERT_EQ(fixture.questions.size(), 1);
    // takeFirst() removes the question before answering it, so a size of 1 after the next quit
    // means that a new one was asked.
    fixture.questions.takeFirst()(false);
    QTest::qWait(50);
    EXPECT_EQ(fixture.events, (QStringList{"ask: database or disk is full"})) << "kept running";
    // A declined quit must not leave the application marked as quitting, or later closes could be
    // taken for part of it.
    EXPECT_FALSE(fixture.delegate->userInitiatedQuit());

    fixture.delegate->quitApplication();
    ASSERT_EQ(fixture.questions.size(), 1);
    fixture.questions.takeFirst()(true);
    EXPECT_EQ(fixture.events.mid(1), (QStringList{"ask: database or disk is full", "terminate"}));
    EXPECT_TRUE(waitUntil([&] { return fixture.events.contains(QStringLiteral("exit 0")); }));

    // Closing the last window with keep-running off: declining brings a window back; once the
    // changes are saved, the quit asks nothing.
    DelegateFixture closing;
    closing.defaults->setValue(QStringLiteral("macKeepRunningInBackground"), false);
    closing.unsaved = QStringLiteral("database or disk is full");
    closing.delegate->requestTermination();
    ASSERT_EQ(closing.questions.size(), 1);
    closing.questions.takeFirst()(false);
    EXPECT_EQ(closing.events.last(), QStringLiteral("show window"));
    // Saving is tried again at every quit, so once it succeeds the earlier failure no longer
    // matters and the process ends without a question.
    closing.unsaved.reset();
    closing.delegate->requestTermination();
    EXPECT_TRUE(closing.questions.isEmpty());
    EXPECT_EQ(closing.events.last(), QStringLiteral("terminate"));
}

TEST(MacAppDelegate, OnlyClipFilesReachTheViewerAndAnswersReachTheirService)
{
    DelegateFixture fixture;
    QSignalSpy clips(fixture.delegate.get(), &MacAppDelegate::clipFileRequested);
    // Four paths give three signals: the text file is dropped, the upper-case extension is
    // accepted, and the repeated path is reported again, not merged. The order is kept, so the
    // second signal carries "/tmp/B.MEETINGCLIP".
    fixture.delegate->openFiles({"/tmp/a.meetingclip", "/tmp/notes.txt", "/tmp/B.MEETINGCLIP", "/tmp/a.meetingclip"});
    ASSERT_EQ(clips.count(), 3);
    EXPECT_EQ(clips.at(1).at(0).toString(), QStringLiteral("/tmp/B.MEETINGCLIP"));

    QStringList answers;
    fixture.delegate->setNotificationResponseHandler(QStringLiteral("ParlwiseMac.CalendarMeetingReminder"),
                                                     [&](const QString& action, const QVariantMap& info) {
                                                         answers << action + QLatin1Char(':') + info.value("calendarEventID").toString();
                                                     });
    // The category picks the handler, and the result tells whether one is registered. The handler
    // itself runs later from the event loop, so the test must wait for `answers` before it
    // returns, as the handler writes to that local list.
    EXPECT_TRUE(fixture.delegate->didReceiveNotificationResponse(QStringLiteral("ParlwiseMac.CalendarMeetingReminder"),
                                                                 QStringLiteral("ParlwiseMac.StartRecording"), {{"calendarEventID", "E1"}}));
    EXPECT_TRUE(answers.isEmpty()) << "the handler runs after the callback returned";
    EXPECT_FALSE(fixture.delegate->didReceiveNotificationResponse(QStringLiteral("Other"), QStringLiteral("x"), {}));
    EXPECT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, (QStringList{"ParlwiseMac.StartRecording:E1"}));
}
