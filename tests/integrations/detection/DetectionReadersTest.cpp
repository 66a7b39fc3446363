// The three readers against the real system: a child process under a conferencing name in
// /proc, windows on a private Xvfb display (with and without a window manager's client list) and
// a recording client on the test run's sound server.

#include "DetectionTestSupport.h"

#include "integrations/detection/DetectionReaders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tanvo;
using namespace tanvo::test;

// Checks three readers of live system state against real processes, X windows and sound streams
// instead of mocks. Each test starts its own fixture, reads through the reader, finds its entry by
// process id or title, and compares fields. Process and window results are also passed to
// ConferencingApps, so the readers' output is tested as its input. Fixtures clean up in their
// destructors, and tests skip when Xvfb, parec or a sound server is missing.
TEST(RunningApplications, ListsAChildUnderTheNameItWasStartedAs)
{
    NamedProcess zoom(QStringLiteral("zoom"));
    ASSERT_GT(zoom.pid(), 0);
    const auto applications = RunningApplications::list();
    const auto found = std::find_if(applications.begin(), applications.end(),
                                    [&](const RunningApplication& application) { return application.processIdentifier == zoom.pid(); });
    ASSERT_NE(found, applications.end());
    EXPECT_EQ(found->localizedName, QStringLiteral("zoom"));
    // The child is started through a symlink called zoom that points to /bin/sleep, so its two
    // names differ: one follows the link used to start it, the other the resolved program.
    EXPECT_EQ(found->bundleIdentifier, QStringLiteral("sleep"));  // the executable behind the link
    EXPECT_EQ(ConferencingApps::conferencingAppName(*found), QStringLiteral("Zoom"));
    EXPECT_EQ(RunningApplications::read(zoom.pid())->localizedName, QStringLiteral("zoom"));
}

TEST(RunningApplications, MissingProcessesAreSkipped)
{
    // The id is 2147483632, far above the highest process id Linux hands out, so no running
    // process can match it.
    EXPECT_FALSE(RunningApplications::read(0x7ffffff0).has_value());
    const QString fakeRoot = makeTemporaryFolder(QStringLiteral("fake-proc"));
    // The only entry has a non-numeric name, as /proc/self does, so the listing must pass over it
    // and come back empty.
    QDir(fakeRoot).mkpath(QStringLiteral("self"));
    EXPECT_TRUE(RunningApplications::list(fakeRoot).empty());
}

TEST(WindowListReader, ReadsWindowsOfAnXServer)
{
    XvfbServer server;
    if (!server.isReady())
        GTEST_SKIP() << "Xvfb is not available";
    NamedProcess zoom(QStringLiteral("zoom"));
    server.addWindow(QStringLiteral("Zoom Meeting"), QStringLiteral("zoom"), zoom.pid(), 10, 20, 800, 600);
    server.addWindow(QStringLiteral("Hidden"), QStringLiteral("zoom"), zoom.pid(), 0, 0, 100, 100, false);
    const xcb_window_t dock = server.addWindow(QStringLiteral("Panel"), QStringLiteral("panel"), std::nullopt, 0, 0, 1280, 30);
    server.setWindowType(dock, server.ewmh()._NET_WM_WINDOW_TYPE_DOCK);

    // The order matters: the published list stays on the root window, so the pass without it has
    // to run first.
    for (const bool withWindowManagerList : {false, true}) {
        SCOPED_TRACE(withWindowManagerList ? "client list" : "root children");
        if (withWindowManagerList)
            server.publishClientList();
        WindowListReader reader;
        const auto windows = reader.read();
        ASSERT_TRUE(windows.has_value());
        // Three windows were added and one was never mapped, leaving two. The published list holds
        // all three, so the second pass also proves that unmapped entries are dropped.
        ASSERT_EQ(windows->size(), 2u);  // the unmapped window is not on screen
        const auto meeting = std::find_if(windows->begin(), windows->end(),
                                          [](const WindowInfo& window) { return window.name == QStringLiteral("Zoom Meeting"); });
        ASSERT_NE(meeting, windows->end());
        EXPECT_EQ(meeting->ownerPID, zoom.pid());
        EXPECT_EQ(meeting->ownerName, QStringLiteral("zoom"));
        EXPECT_EQ(meeting->layer, 0);
        EXPECT_EQ(meeting->bounds, QRectF(10, 20, 800, 600));
        const auto panel = std::find_if(windows->begin(), windows->end(),
                                        [](const WindowInfo& window) { return window.name == QStringLiteral("Panel"); });
        ASSERT_NE(panel, windows->end());
        EXPECT_NE(panel->layer, 0);
        // Panel was given no process id, so only the meeting title can belong to this application.
        EXPECT_EQ(ConferencingApps::windowTitles({zoom.pid(), QStringLiteral("sleep"), QStringLiteral("zoom")}, *windows),
                  QStringList{QStringLiteral("Zoom Meeting")});
    }
}

TEST(WindowListReader, FailsWithoutADisplay)
{
    const QByteArray previous = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4093");
    WindowListReader reader;
    // EXPECT lets the test carry on after a failure, so DISPLAY is still restored below.
    EXPECT_FALSE(reader.read().has_value());
    qunsetenv("DISPLAY");
    EXPECT_FALSE(reader.read().has_value());
    if (!previous.isEmpty())
        qputenv("DISPLAY", previous);
}

TEST(AudioActivity, SeesARecordingClientWithItsIdentifier)
{
    RecordingClient recorder(QStringLiteral("zoom"), QStringLiteral("us.zoom.xos"));
    if (!recorder.isRunning())
        GTEST_SKIP() << "parec is not available";
    std::vector<AudioProcess> processes;
    // The stream may appear some time after the process starts, so this polls for about five
    // seconds. The last snapshot stays in processes for the checks below.
    const bool seen = waitUntil([&] {
        processes = MacAudioProcessDiscovery::activeAudioProcesses();
        return std::any_of(processes.begin(), processes.end(), [&](const AudioProcess& process) { return process.pid == recorder.pid(); });
    });
    // An empty snapshot counts as no server. If other clients were listed but not this one, the
    // test goes on and fails.
    if (!seen && processes.empty())
        GTEST_SKIP() << "no sound server";
    ASSERT_TRUE(seen);
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const AudioProcess& process) { return process.pid == recorder.pid(); });
    EXPECT_EQ(found->bundleID, QStringLiteral("us.zoom.xos"));
}
