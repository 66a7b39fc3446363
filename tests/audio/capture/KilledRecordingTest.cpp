// A recording process that dies mid-recording leaves readable channel files: this test starts
// itself again as a child that records (the disabled "child" test below) and kills it.

#include "CaptureTestSupport.h"

#include "audio/CaptureEngine.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <thread>

using namespace tanvo;

// Runs only as the child process. PULSE_SINK and PULSE_SOURCE come with the environment of the
// parent, so the engine records from the parent's null sinks.
TEST(KilledRecording, DISABLED_ChildRecordsUntilKilled)
{
    const QString folder = qEnvironmentVariable("TANVO_RECORDING_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    CaptureEngine engine(QDir(folder).filePath(QStringLiteral("mic_KILL.caf")), QDir(folder).filePath(QStringLiteral("sys_KILL.caf")),
                         CaptureEngine::MicMode::standard, false, true, 1.0f);
    engine.startStandardMic();
    test::await(engine.startTarvelStyleSystemAudio());
    std::printf("recording\n");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for the word in vain.
    std::fflush(stdout);
    // Never returns, so the engine's destructor cannot tidy up the files before the kill.
    for (;;)
        test::spin(1000);
}

TEST(KilledRecording, LeavesReadableChannelFiles)
{
    ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
    test::PulseTestDevices devices;
    const QString folder = test::makeTemporaryFolder(QStringLiteral("killed"));
    const QString speech = test::speechFile(QStringLiteral("This recording will be cut short without warning."));

    QProcess child;
    // Taken after the devices were made, so it already holds their PULSE variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TANVO_RECORDING_FOLDER"), folder);
    child.setProcessEnvironment(environment);
    // The filter matches the disabled test alone, so the child does not start this test again.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=KilledRecording.DISABLED_*")});
    ASSERT_TRUE(child.waitForStarted(5000));
    // The match is case-sensitive: the test names gtest prints have a capital R and do not count.
    while (!child.readAllStandardOutput().contains("recording"))
        ASSERT_TRUE(child.waitForReadyRead(10000)) << "the child did not start recording";
    auto remote = test::startPlaying(speech, devices.speakersSink);
    test::play(speech, devices.microphoneSink);
    remote->waitForFinished(30000);
    test::spin(1500);
    ::kill(pid_t(child.processId()), SIGKILL);
    // Waits until the process is gone, so nothing writes to the files while they are read.
    child.waitForFinished(5000);

    // Both files open and hold all but at most the last second or so of the recording.
    const double spoken = AudioFiles::info(speech).durationSeconds();
    for (const QString& name : {QStringLiteral("mic_KILL.caf"), QStringLiteral("sys_KILL.caf")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(folder).filePath(name);
        ASSERT_TRUE(QFile::exists(path));
        const auto info = AudioFiles::info(path);
        // Speech of 3.0 seconds needs a file longer than 2.5.
        EXPECT_GT(info.durationSeconds(), spoken - 0.5);
        const auto samples = AudioFiles::readMonoSamples(path, info.sampleRate);
        // Length alone would also be met by a file of silence.
        EXPECT_GT(test::rms(samples), 0.005);
    }
}
