// The capture paths against the test sound server: Festival speech is played into this test's
// own "microphone" and "speakers" null sinks and recorded through the engine.

#include "CaptureTestSupport.h"

#include "audio/CaptureEngine.h"
#include "audio/AudioBuffers.h"
#include "audio/CoreAudioTapCapture.h"
#include "audio/TarvelStyleTapCapture.h"
#include "audio/pulse/PulseContext.h"
#include "platform/DomainError.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <atomic>

using namespace tanvo;

namespace {

// Each test gets a new fixture, with its own devices and paths. The two recordings do not exist
// until an engine or a tap creates them, which lets tests check that a failed start leaves no
// file.
class CaptureEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, but TearDown still runs;
        // resetting an empty pointer there does nothing.
        ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
        devices = std::make_unique<test::PulseTestDevices>();
        ASSERT_TRUE(devices->isReady());
        folder = test::privateTemporaryFolder(QStringLiteral("engine"));
        micPath = QDir(folder).filePath(QStringLiteral("mic_TEST.caf"));
        systemPath = QDir(folder).filePath(QStringLiteral("sys_TEST.caf"));
        // The standard settings are shared by the whole process, so values left by an earlier test
        // are dropped before an engine is made.
        UserDefaults::standard().clear();
    }
    // This runs after the test's body has ended, so engines and taps local to a test are gone
    // before the devices they recorded from.
    void TearDown() override { devices.reset(); }

    static QString remoteSpeech()
    {
        // The static is set on the first call and kept for the process, so the speech is made once
        // and later tests reuse the file.
        static const QString path = test::speechFile(QStringLiteral("Can everyone hear me? Let us review the launch plan."));
        return path;
    }
    static QString ownSpeech()
    {
        static const QString path = test::speechFile(QStringLiteral("Yes, I can hear you well."), QStringLiteral("kal"));
        return path;
    }

    std::unique_ptr<test::PulseTestDevices> devices;
    QString folder, micPath, systemPath;
};

}  // namespace

TEST_F(CaptureEngineTest, RecordsEachChannelIntoItsOwnFile)
{
    CaptureEngine engine(micPath, systemPath, CaptureEngine::MicMode::standard, false, true, 1.0f);
    // The counters are atomic because callbacks may arrive on capture threads. They are declared
    // after the engine and so destroyed before it: stop() has to finish before the test's body
    // ends.
    std::atomic<int> micLevels{0}, systemLevels{0}, systemBuffers{0};
    std::atomic<std::size_t> systemChannels{0};
    engine.setOnMicLevel([&](float) { ++micLevels; });
    engine.setOnSystemLevel([&](float) { ++systemLevels; });
    engine.startStandardMic();
    test::await(engine.startTarvelStyleSystemAudio());
    // Set after the tap runs: reaches its thread through the cached copy.
    engine.setOnSystemAudioBuffer([&](const speech::PcmBuffer& buffer) {
        systemChannels = buffer.channelCount();
        ++systemBuffers;
    });
    // The remote speech is started without waiting and goes on while the user's is played, so both
    // channels record at the same time.
    auto remote = test::startPlaying(remoteSpeech(), devices->speakersSink);
    test::play(ownSpeech(), devices->microphoneSink);
    remote->waitForFinished(30000);
    // Gives the last buffers still on their way time to reach the files before the engine stops.
    test::spin(300);
    auto data = test::await(engine.stop());
    ASSERT_TRUE(data);

    const auto mic = AudioFiles::readMonoSamples(micPath, 48000);
    const auto system = AudioFiles::readMonoSamples(systemPath, 48000);
    const auto micInfo = AudioFiles::info(micPath);
    const auto systemInfo = AudioFiles::info(systemPath);
    EXPECT_EQ(micInfo.channels, 1u);
    EXPECT_EQ(systemInfo.channels, 2u);
    EXPECT_GT(test::rms(mic), 0.01);
    EXPECT_GT(test::rms(system), 0.01);
    // The counts are low bounds, not exact numbers, as the number of buffers depends on how the
    // sound server cuts the audio.
    EXPECT_GT(micLevels.load(), 5);
    EXPECT_GT(systemLevels.load(), 20);
    EXPECT_GT(systemBuffers.load(), 20);
    EXPECT_EQ(systemChannels.load(), 2u);
    // The system speech is longer than the user's; the system file covers it.
    const double remoteSeconds = AudioFiles::info(remoteSpeech()).durationSeconds();
    // Up to 0.3 s may be missing. A system file that ended with the user's shorter speech would
    // fall below this bound.
    EXPECT_GT(systemInfo.durationSeconds(), remoteSeconds - 0.3);
}

TEST_F(CaptureEngineTest, GainIsAppliedAndClamped)
{
    CaptureEngine engine(micPath, systemPath, CaptureEngine::MicMode::standard, false, false, 4.0f);
    std::atomic<float> peak{0};
    // Comparing and storing are two separate steps, which is enough while one thread delivers the
    // buffers; with several, a larger peak could be overwritten.
    engine.setOnMicAudioBuffer([&](const speech::PcmBuffer& buffer) {
        for (const auto& channel : buffer.channels)
            for (float sample : channel)
                if (std::fabs(sample) > peak.load())
                    peak = std::fabs(sample);
    });
    engine.startStandardMic();
    test::play(ownSpeech(), devices->microphoneSink);
    test::spin(200);
    test::await(engine.stop());
    EXPECT_LE(peak.load(), 1.0f);
    const auto raw = AudioFiles::readMonoSamples(ownSpeech(), 48000);
    const auto recorded = AudioFiles::readMonoSamples(micPath, 48000);
    // With a gain of 4 an unclipped recording would be about 4 times as loud. The bound is 2
    // because clamping flattens the loud samples, and any silence around the speech lowers the RMS
    // too.
    EXPECT_GT(test::rms(recorded), 2.0 * test::rms(raw));
}

TEST_F(CaptureEngineTest, PausedPathsWriteNothing)
{
    CaptureEngine engine(micPath, systemPath, CaptureEngine::MicMode::standard, false, false, 1.0f);
    std::atomic<int> micLevels{0};
    engine.setOnMicLevel([&](float) { ++micLevels; });
    engine.startStandardMic();
    test::await(engine.startModernSystemAudio());
    test::spin(1000);
    engine.pause();
    // Buffers already under way when pause() is called may still report a level; they are let
    // through before the count is taken.
    test::spin(200);
    const int levelsAtPause = micLevels.load();
    test::play(remoteSpeech(), devices->speakersSink);
    // Read before resume(), since levels start counting again from there and would hide whether
    // the pause held.
    const int levelsAfterPause = micLevels.load();
    engine.resume();
    test::spin(1000);
    test::await(engine.stop());
    EXPECT_EQ(levelsAfterPause, levelsAtPause);
    // About two seconds of unpaused audio, none of the speech played during the pause.
    const auto system = AudioFiles::readMonoSamples(systemPath, 48000);
    // The two unpaused waits make 1 + 1 = 2 s; the third second is room for starting and stopping.
    EXPECT_LT(double(system.size()) / 48000, 3.0);
    EXPECT_LT(test::rms(system), 0.002);
}

TEST_F(CaptureEngineTest, WithoutAMicrophoneTheStartFails)
{
    // PulseAudio clients take their default source from PULSE_SOURCE, so a name that no source has
    // stands for a machine without a microphone. It has to be set before the engine looks for its
    // input.
    qputenv("PULSE_SOURCE", "tanvo_no_such_source");
    CaptureEngine engine(micPath, systemPath, CaptureEngine::MicMode::standard, false, false, 1.0f);
    try {
        engine.startStandardMic();
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("CaptureEngine"));
        EXPECT_EQ(error.code(), 2);
        EXPECT_EQ(error.description(), QStringLiteral("No microphone input available"));
    }
    // A failed start must not leave an empty recording behind.
    EXPECT_FALSE(QFile::exists(micPath));
}

TEST_F(CaptureEngineTest, ModernTapHearsThisProcessAndTarvelStyleDoesNot)
{
    // A tone played by this very process, and speech played by another (paplay).
    std::vector<float> tone(48000 * 2 * 2);
    // The tone holds 48000 × 2 seconds × 2 channels = 192000 interleaved values, so there are
    // 96000 frames and each writes the same value to left and right.
    for (std::size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    // Records one round: the tap runs first, then the optional speech of another process and this
    // process's own tone are played, and the tap stops once both are over. The result is the
    // recording mixed to mono.
    auto record = [&](bool excludesOwnProcess, bool withOtherClient) {
        // All rounds use the same path; without the removal, a round that wrote nothing could
        // return the samples of the one before.
        QFile::remove(systemPath);
        PulseTapCapture::Settings settings;
        settings.outputURL = systemPath;
        settings.excludesOwnProcess = excludesOwnProcess;
        settings.queueLabel = QStringLiteral("test.tap.io");
        PulseTapCapture capture(settings);
        capture.start();
        std::unique_ptr<QProcess> other;
        if (withOtherClient)
            other = test::startPlaying(remoteSpeech(), devices->speakersSink);
        // The tone goes through a connection of this process, separate from the tap's own, so
        // leaving out the process has to cover more than the tap's connection.
        pulse::PulseContext context("Tanvo test player");
        pulse::PlaybackStream::play(context, tone, 48000, 2, devices->speakersSink.toStdString());
        if (other)
            other->waitForFinished(30000);
        test::spin(300);
        capture.stop();
        return AudioFiles::readMonoSamples(systemPath, 48000);
    };
    const auto everything = record(false, false);
    // A sine of amplitude 0.3 has an RMS of 0.3 / √2, about 0.21; the bound of 0.1 allows for
    // silence before and after it.
    EXPECT_GT(test::rms(everything), 0.1) << "the monitor hears the own tone";
    const auto others = record(true, false);
    EXPECT_LT(test::rms(others), 0.001) << "the own process is left out";
    const auto mixed = record(true, true);
    // The previous round showed that the tone is left out with this setting, so the level here
    // comes from the other player's speech.
    EXPECT_GT(test::rms(mixed), 0.01) << "other clients are mixed in";
}

TEST_F(CaptureEngineTest, StopWithoutAnyPathGivesNothing)
{
    CaptureEngine engine(micPath, systemPath, CaptureEngine::MicMode::disabled, false, false, 1.0f);
    EXPECT_FALSE(test::await(engine.stop()));
}

TEST_F(CaptureEngineTest, FailedSystemStartKeepsTheMicrophoneRecording)
{
    // PULSE_SINK does for the output what PULSE_SOURCE does for the input: the default sink has a
    // name that does not exist, while the microphone is untouched.
    qputenv("PULSE_SINK", "tanvo_no_such_sink");
    CaptureEngine engine(micPath, systemPath, CaptureEngine::MicMode::standard, false, true, 1.0f);
    // The microphone is already recording when the system start fails, so the test covers an error
    // in a running engine.
    engine.startStandardMic();
    try {
        test::await(engine.startTarvelStyleSystemAudio());
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Could not resolve default output device for per-app capture (status 0)."));
    }
    EXPECT_FALSE(QFile::exists(systemPath));
    test::play(ownSpeech(), devices->microphoneSink);
    // stop() still has a result with only one path running, unlike the engine above on which
    // nothing was started.
    auto data = test::await(engine.stop());
    ASSERT_TRUE(data);
    EXPECT_GT(test::rms(AudioFiles::readMonoSamples(micPath, 48000)), 0.01);
}
