// The echo-cancelled microphone: what the speakers play comes back into the microphone; the
// canceller, fed with the output's monitor, removes most of it from the file.

#include "CaptureTestSupport.h"

#include "audio/CaptureEngine.h"
#include "audio/VPIOMicCapture.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <QDir>

#include <atomic>

using namespace tanvo;

TEST(VPIOMicCapture, CancelsTheEchoOfTheSpeakers)
{
    ASSERT_TRUE(test::soundServerReachable()) << "run under scripts/with-pulseaudio";
    test::PulseTestDevices devices;
    const QString folder = test::makeTemporaryFolder(QStringLiteral("aec"));
    const QString speech = test::speechFile(
        QStringLiteral("The remote side keeps talking about the roadmap, the budget, the hiring plan and the next release."));
    const QString cleanedPath = QDir(folder).filePath(QStringLiteral("mic_AEC.caf"));
    const QString rawPath = QDir(folder).filePath(QStringLiteral("mic_RAW.caf"));

    LogCapture log;
    VPIOMicCapture capture(cleanedPath, 24000);
    std::atomic<int> levels{0};
    std::atomic<float> boostedPeak{0};
    capture.setOnLevel([&](float) { ++levels; });
    capture.setOnAudioBuffer([&](const speech::PcmBuffer& buffer) {
        for (float sample : buffer.channels[0])
            if (std::fabs(sample) > boostedPeak.load())
                boostedPeak = std::fabs(sample);
    });
    capture.start();
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Echo-cancelled mic started — sampleRate=24000.0 channels=1")));
    // The same microphone without cancellation, for comparison.
    CaptureEngine plain(rawPath, QDir(folder).filePath(QStringLiteral("sys_RAW.caf")), CaptureEngine::MicMode::standard, false,
                        false, 1.0f);
    plain.startStandardMic();

    // The echo: the speakers' sound reaches the microphone at half loudness, as in a room, a
    // fixed time after it is played. One stream plays into both devices through a combined
    // output: two players started one after the other put the echo at a distance from the
    // speakers that a loaded machine stretches past what the canceller follows.
    test::runTool(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), devices.microphoneSink, QStringLiteral("52016")});
    const QString room = QStringLiteral("tanvo_test_room_") + QString::number(QCoreApplication::applicationPid());
    const QString roomModule = test::runTool(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-combine-sink"),
                                                                      QStringLiteral("sink_name=") + room,
                                                                      QStringLiteral("slaves=") + devices.microphoneSink + u',' + devices.speakersSink});
    ASSERT_FALSE(roomModule.isEmpty()) << "the combined output";
    test::play(speech, room);
    test::runTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), roomModule});
    test::spin(300);
    capture.stop();
    test::await(plain.stop());
    capture.stop();  // harmless a second time

    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Echo-cancelled mic first input buffer: 240 frames")));
    EXPECT_GT(levels.load(), 100);
    const auto cleaned = AudioFiles::readMonoSamples(cleanedPath, 24000);
    const auto raw = AudioFiles::readMonoSamples(rawPath, 24000);
    ASSERT_GT(raw.size(), 24000u * 2);
    ASSERT_GT(cleaned.size(), 24000u * 2);
    // Over the second half (the canceller has converged) most of the echo is gone.
    const double rawLevel = test::rms(raw, raw.size() / 2);
    const double cleanedLevel = test::rms(cleaned, cleaned.size() / 2);
    EXPECT_GT(rawLevel, 0.01);
    EXPECT_LT(cleanedLevel, rawLevel * 0.5) << "raw " << rawLevel << " cleaned " << cleanedLevel;
}

TEST(VPIOMicCapture, RejectsARateTheCancellerCannotTake)
{
    try {
        VPIOMicCapture capture(QStringLiteral("/tmp/unused.caf"), 22050);
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("VPIOMicCapture"));
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.description(), QStringLiteral("The echo canceller cannot take this sample rate"));
    }
    EXPECT_EQ(VPIOMicCapture::makeStatusError(-50, QStringLiteral("Enabling echo cancellation")).description(),
              QStringLiteral("Enabling echo cancellation failed (status -50)"));
}
