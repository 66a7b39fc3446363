// The voice enrolment recorder on the test sound server: speech played into the microphone's
// null sink (48 kHz stereo) comes back as 16 kHz mono samples of the right length and level; the
// meter's sampling stride; a second start; stop without start; and a missing microphone.

#include "audio/VoiceEnrollmentRecorder.h"
#include "audio/capture/CaptureTestSupport.h"
#include "audio/pulse/PulseContext.h"
#include "audio/speech/SynthesizedSpeech.h"
#include "platform/DomainError.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace tanvo;

namespace {

void spin(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(VoiceEnrollmentRecorder, LevelSamplesEveryKthFrameOfChannelZero)
{
    struct Case {
        const char* name;
        std::size_t frames;
        std::size_t stride;
    };
    // The frames the meter reads hold 0.1 and every other frame 0.9: a level of 0.4 shows
    // that exactly the expected frames were read.
    const Case cases[] = {{"1,000 frames: all", 1000, 1}, {"2,047 frames: all", 2047, 1},
                          {"2,048 frames: every 2nd", 2048, 2}, {"4,096 frames: every 4th", 4096, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> stereo(c.frames * 2, 0.9f);
        for (std::size_t frame = 0; frame < c.frames; frame += c.stride)
            stereo[frame * 2] = 0.1f;
        EXPECT_NEAR(VoiceEnrollmentRecorder::measureLevel(stereo.data(), c.frames, 2), 0.4f, 1e-5);
    }
    std::vector<float> square(4096);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 8) % 2 ? 1.0f : -1.0f;
    EXPECT_EQ(VoiceEnrollmentRecorder::measureLevel(square.data(), square.size(), 1), 1.0f);
    const std::vector<float> silence(512, 0.0f);
    EXPECT_EQ(VoiceEnrollmentRecorder::measureLevel(silence.data(), silence.size(), 1), 0.0f);
    EXPECT_EQ(VoiceEnrollmentRecorder::measureLevel(silence.data(), 0, 1), 0.0f);
}

TEST(VoiceEnrollmentRecorder, RecordsTheMicrophoneAsSixteenKilohertzMono)
{
    test::PulseTestDevices devices;
    ASSERT_TRUE(devices.isReady());
    VoiceEnrollmentRecorder recorder;
    EXPECT_TRUE(recorder.stop().empty());

    recorder.start();
    ASSERT_TRUE(recorder.isRecording());
    recorder.start();  // a second start changes nothing
    EXPECT_TRUE(recorder.isRecording());

    const std::vector<float> speech = test::synthesize(test::sltVoice, "My voice is my passport, please verify me.");
    const double seconds = double(speech.size()) / 16000.0;
    // Played into the microphone's sink at its 48 kHz stereo format.
    const std::vector<float> up = speech::resampleMono(speech, 16000, 48000);
    std::vector<float> stereo(up.size() * 2);
    for (std::size_t i = 0; i < up.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = up[i];
    float loudest = 0;
    QObject::connect(&recorder, &VoiceEnrollmentRecorder::inputLevelChanged, &recorder,
                     [&] { loudest = std::max(loudest, recorder.inputLevel()); });
    {
        pulse::PulseContext player("Tanvo test player");
        pulse::PlaybackStream::play(player, stereo, 48000, 2, devices.microphoneSink.toStdString());
    }
    spin(400);
    const std::vector<float> samples = recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.inputLevel(), 0.0f);
    EXPECT_GT(loudest, 0.05f);
    EXPECT_GE(recorder.capturedSeconds(), seconds * 0.9);
    // Every sample of the speech came through, at a third of the 48 kHz frame count.
    EXPECT_GE(double(samples.size()), seconds * 16000 * 0.95);
    EXPECT_LE(double(samples.size()), recorder.capturedSeconds() * 16000 * 1.1 + 8000);
    double energy = 0;
    for (float v : samples)
        energy += double(v) * v;
    EXPECT_GT(energy, 1.0);
    // stop again returns the same recording.
    EXPECT_EQ(recorder.stop().size(), samples.size());
}

TEST(VoiceEnrollmentRecorder, MissingMicrophoneFailsWithTheAccessText)
{
    qputenv("PULSE_SOURCE", "tanvo_no_such_source");
    VoiceEnrollmentRecorder recorder;
    std::optional<DomainError> failure;
    try {
        recorder.start();
    } catch (const DomainError& error) {
        failure = error;
    }
    qunsetenv("PULSE_SOURCE");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain(), QStringLiteral("VoiceEnrollmentRecorder"));
    EXPECT_EQ(failure->code(), 1);
    const QString text = QStringLiteral(
        "Microphone is not available. Check that a microphone is connected and selected in your sound settings, then try again.");
    EXPECT_EQ(failure->description(), text);
    EXPECT_EQ(recorder.lastError(), text);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(recorder.stop().empty());
}
