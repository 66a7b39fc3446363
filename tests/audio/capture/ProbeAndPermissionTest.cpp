// The system audio probe, the process discovery and the relaunch watcher, against the test
// sound server and real child processes.

#include "CaptureTestSupport.h"

#include "audio/MacAudioProcessDiscovery.h"
#include "audio/MacScreenRecordingPermission.h"
#include "audio/TarvelStyleTapCapture.h"
#include "platform/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>

using namespace tanvo;

// The probe and discovery tests need a running PulseAudio server and assert that first; the
// probe's outcome is then steered by which output it can resolve. Discovery is polled, because a
// started process shows up only once the server lists its stream. The last two tests do not check
// for a server: one hands in fake launchers and counts their calls, the other runs the generated
// relaunch script in a real shell and times its stages.
TEST(SystemAudioProbe, HearsTheTestToneOnTheOutput)
{
    ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
    // Nothing below refers to this object, but it has to outlive the probe, which records from the
    // output.
    test::PulseTestDevices devices;
    const QString folder = test::privateTemporaryFolder(QStringLiteral("probe"));
    LogCapture log;
    auto [granted, message] = test::await(TarvelStyleTapCapture::probeSystemAudioPermission());
    EXPECT_TRUE(granted);
    EXPECT_EQ(message, QStringLiteral("The sound server asks no permission for audio capture. A test recording of the output "
                                      "captured audible sound."));
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ SystemAudioProbe: permission request: ")));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("tanvo-system-audio-permission-*")}, QDir::Files).isEmpty());
}

TEST(SystemAudioProbe, WithoutAnOutputTheProbeFails)
{
    ASSERT_TRUE(test::soundServerReachable());
    const QString folder = test::privateTemporaryFolder(QStringLiteral("probe"));
    // libpulse takes its default sink from this variable, so naming one that does not exist makes
    // resolving the output fail.
    qputenv("PULSE_SINK", "tanvo_no_such_output");
    auto [granted, message] = test::await(TarvelStyleTapCapture::probeSystemAudioPermission());
    // The environment belongs to the whole process; left set, the variable would also redirect
    // later tests.
    qunsetenv("PULSE_SINK");
    EXPECT_FALSE(granted);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The sound server asks no permission for audio capture. A test recording of the "
                                                  "output failed: Could not resolve default output device for per-app capture")))
        << message.toStdString();
    // No name pattern here: any ordinary file left in the folder fails the test.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(MacAudioProcessDiscovery, ListsPlayersAndRecorders)
{
    ASSERT_TRUE(test::soundServerReachable());
    test::PulseTestDevices devices;
    const QString speech = test::speechFile(QStringLiteral("One two three four five six seven eight nine ten."));
    auto player = test::startPlaying(speech, devices.speakersSink);
    QProcess recorder;
    // A sink's monitor is a source carrying whatever is played into that sink, so parec counts as
    // a recorder without real hardware, and its data is thrown away.
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=") + devices.microphoneSink + QStringLiteral(".monitor"),
                                             QStringLiteral("/dev/null")});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    const auto playerPid = int32_t(player->processId());
    const auto recorderPid = int32_t(recorder.processId());
    auto has = [](const std::vector<AudioProcess>& list, int32_t pid) {
        return std::any_of(list.begin(), list.end(), [&](const AudioProcess& p) { return p.pid == pid; });
    };
    // Once the sound server lists both streams, however long a loaded machine takes to open them.
    std::vector<AudioProcess> all;
    std::vector<AudioProcess> inputs;
    QElapsedTimer waited;
    waited.start();
    // Both lists are taken afresh in every round, and the loop ends when all three entries are
    // seen or 20 s have passed. A timeout does not fail by itself; the expectations below then
    // show which entry is missing.
    do {
        test::spin(50);
        all = MacAudioProcessDiscovery::audioProcesses(false);
        inputs = MacAudioProcessDiscovery::audioProcesses(true);
    } while (!(has(all, playerPid) && has(all, recorderPid) && has(inputs, recorderPid)) && waited.elapsed() < 20000);
    EXPECT_TRUE(has(all, playerPid));
    EXPECT_TRUE(has(all, recorderPid));
    EXPECT_TRUE(has(inputs, recorderPid));
    EXPECT_FALSE(has(inputs, playerPid)) << "playing is not recording";
    for (const auto& process : all) {
        // A process may have no bundleID at all, but one that is present must not be empty.
        if (process.bundleID) {
            EXPECT_FALSE(process.bundleID->isEmpty());
        }
    }
    // Looked up while the recorder is still running, which is why both processes are killed only
    // after these checks.
    EXPECT_TRUE(MacAudioProcessDiscovery::processObjectID(recorderPid));
    EXPECT_FALSE(MacAudioProcessDiscovery::processObjectID(999999));
    EXPECT_FALSE(MacAudioProcessDiscovery::processObjectIDs().empty());
    recorder.kill();
    recorder.waitForFinished();
    player->kill();
    player->waitForFinished();
}

TEST(MacScreenRecordingPermission, SettingsPaneOrItsText)
{
    std::vector<QString> tried;
    auto failing = [&](const QString& program, const QStringList&) {
        tried.push_back(program);
        return false;
    };
    auto text = MacScreenRecordingPermission::openPrivacySettings(failing);
    // A returned text means that nothing could be opened and the user has to be told where to
    // look; an empty optional means a pane did open.
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, MacScreenRecordingPermission::privacySettingsText());
    EXPECT_EQ(tried.size(), MacScreenRecordingPermission::soundSettingsApplications().size());
    int calls = 0;
    auto opening = [&](const QString&, const QStringList&) {
        ++calls;
        return true;
    };
    // With an empty list the launcher would have nothing to open and calls would stay 0, so this
    // half applies only where there are candidates.
    if (!MacScreenRecordingPermission::soundSettingsApplications().empty()) {
        EXPECT_FALSE(MacScreenRecordingPermission::openPrivacySettings(opening));
        EXPECT_EQ(calls, 1) << "the first pane that opens ends the search";
    }
}

TEST(MacScreenRecordingPermission, WatcherEndsTheOldProcessAndStartsTheNewOne)
{
    // The "application" ignores TERM; the watcher has to KILL it and then start it again.
    const QString folder = test::makeTemporaryFolder(QStringLiteral("relaunch"));
    const QString marker = QDir(folder).filePath(QStringLiteral("started"));
    // The apostrophe is deliberate: it would end a single-quoted shell word early if the script
    // did not escape it.
    const QString executable = QDir(folder).filePath(QStringLiteral("Tanvo's app"));
    QFile file(executable);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    // Closed before it is run, since Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess old;
    old.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while true; do sleep 0.05; done")});
    ASSERT_TRUE(old.waitForStarted());
    const QString script = MacScreenRecordingPermission::relaunchScript(old.processId(), executable);
    EXPECT_TRUE(script.endsWith(QStringLiteral("'")));
    // In the script this reads '\'' : close the quote, add an escaped apostrophe, open the quote
    // again.
    EXPECT_TRUE(script.contains(QStringLiteral("Tanvo'\\''s app")));
    QElapsedTimer timer;
    timer.start();
    QProcess watcher;
    watcher.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    // Waiting also reaps the killed child; until then its process ID would still exist, even
    // though it no longer runs.
    ASSERT_TRUE(old.waitForFinished(5000));
    const qint64 killedAfter = timer.elapsed();
    // The old process gets at least one second to react to TERM before KILL. The upper bound
    // leaves room for a slow machine.
    EXPECT_GE(killedAfter, 1000);
    EXPECT_LT(killedAfter, 3000);
    // Right after the kill the new instance must not have started yet, so the two never overlap.
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_TRUE(watcher.waitForFinished(8000));
    EXPECT_TRUE(QFile::exists(marker)) << "the new instance started";
    // Measured up to the watcher's own end, this requires nearly two more seconds after the old
    // process is gone.
    EXPECT_GE(timer.elapsed() - killedAfter, 1900);
}
