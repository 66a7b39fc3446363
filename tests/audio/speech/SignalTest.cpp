// Signal routines: conversion to 16 kHz mono, the level test and bleed removal.

#include "audio/speech/AudioConversion.h"
#include "audio/speech/AudioLevel.h"
#include "audio/speech/BleedSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tanvo::speech;

namespace {

std::vector<float> tone(double frequency, double rate, std::size_t count, float amplitude = 0.5f)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = amplitude * float(std::sin(2 * M_PI * frequency * double(i) / rate));
    return samples;
}

// Speech-like noise: bursts of filtered noise with pauses, so envelopes have structure.
std::vector<float> bursts(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> samples(count);
    float previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const bool on = (i / 2400) % 3 != 2;
        previous = 0.7f * previous + 0.3f * noise(generator);
        samples[i] = on ? previous * float(1.0 + 0.5 * std::sin(double(i) / 700.0)) : 0.0f;
    }
    return samples;
}

double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

}  // namespace

TEST(AudioConversion, StereoCaptureBuffersBecomeOneContinuousMonoStream)
{
    // 1 s of a 440 Hz tone at 48 kHz in 4096-frame stereo buffers, one channel silent.
    const auto source = tone(440, 48000, 48000);
    MonoResampler resampler;
    std::vector<float> output;
    for (std::size_t offset = 0; offset < source.size(); offset += 4096) {
        PcmBuffer buffer;
        buffer.sampleRate = 48000;
        const auto end = std::min(source.size(), offset + 4096);
        buffer.channels = {std::vector<float>(source.begin() + std::ptrdiff_t(offset), source.begin() + std::ptrdiff_t(end)),
                           std::vector<float>(end - offset, 0.0f)};
        const auto converted = resampler.process(buffer);
        output.insert(output.end(), converted.begin(), converted.end());
    }
    const auto tail = resampler.flush();
    output.insert(output.end(), tail.begin(), tail.end());
    EXPECT_NEAR(double(output.size()), 16000.0, 40.0);
    // Half the amplitude (the mean of a tone and silence), no clicks at buffer joins.
    const std::vector<float> middle(output.begin() + 1000, output.end() - 1000);
    EXPECT_NEAR(rms(middle), 0.25 / std::sqrt(2.0), 0.01);
    double largestStep = 0;
    for (std::size_t i = 1001; i + 1000 < output.size(); ++i)
        largestStep = std::max(largestStep, double(std::abs(output[i] - output[i - 1])));
    EXPECT_LT(largestStep, 0.25 * 2 * M_PI * 440 / 16000 * 1.2);

    // Mono at 16 kHz passes unchanged; an empty or rate-less buffer gives nothing.
    const auto same = makeMonoBuffer({0.1f, 0.2f, 0.3f});
    EXPECT_EQ(resampler.process(same), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    PcmBuffer broken;
    broken.sampleRate = 0;
    broken.channels = {{0.5f, 0.5f}};
    EXPECT_TRUE(resampler.process(broken).empty());
    EXPECT_TRUE(resampler.process(PcmBuffer{}).empty());
}

TEST(AudioLevel, QuietAndLoudAroundTheThreshold)
{
    struct Case {
        const char* name;
        PcmBuffer buffer;
        float threshold;
        bool below;
    };
    auto constant = [](float value, std::size_t frames, std::size_t channels) {
        PcmBuffer buffer;
        buffer.channels.assign(channels, std::vector<float>(frames, value));
        return buffer;
    };
    PcmBuffer louderSecondChannel = constant(0.001f, 1024, 2);
    std::fill(louderSecondChannel.channels[1].begin(), louderSecondChannel.channels[1].end(), 0.02f);
    // Above 2,048 frames only every k-th sample is read: loud samples between them go unseen.
    PcmBuffer strided = constant(0.0f, 8192, 1);
    for (std::size_t i = 0; i < 8192; ++i)
        if (i % 4 != 0)
            strided.channels[0][i] = 0.9f;
    const Case cases[] = {
        {"no frames", PcmBuffer{}, 0.015f, true},
        {"just below", constant(0.0149f, 512, 1), 0.015f, true},
        {"at the threshold", constant(0.015f, 512, 1), 0.015f, false},
        {"loudest channel decides", louderSecondChannel, 0.015f, false},
        {"strided read", strided, 0.008f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isBelowLevel(c.buffer, c.threshold), c.below);
    }
}

TEST(BleedSignal, FindsTheDelayAndRemovesTheLoudspeakerFromTheMicrophone)
{
    // The microphone hears the system signal 60 ms (3 frames) late at 0.6 of its level.
    const std::size_t delay = 960;
    const auto system = bursts(32000, 7);
    std::vector<float> microphone(16000);
    const std::size_t micStart = system.size() - microphone.size();
    for (std::size_t i = 0; i < microphone.size(); ++i)
        microphone[i] = 0.6f * system[micStart + i - delay];
    EXPECT_EQ(estimateTrailingBleedLag(microphone, system, 16000), std::int64_t(delay));

    const auto offset = std::int64_t(system.size()) - std::int64_t(microphone.size()) - std::int64_t(delay);
    const auto cleaned = subtractBleed(microphone, system, offset, 16000);
    ASSERT_EQ(cleaned.size(), microphone.size());
    // After the gain has settled the bleed is down by more than 20 dB.
    const std::vector<float> settled(cleaned.begin() + 3200, cleaned.end());
    const std::vector<float> before(microphone.begin() + 3200, microphone.end());
    EXPECT_LT(rms(settled), rms(before) * 0.1);

    // The user's own voice (unrelated to the system) is left alone.
    const auto voice = bursts(16000, 99);
    const auto kept = subtractBleed(voice, system, offset, 16000);
    EXPECT_GT(rms(kept), rms(voice) * 0.9);
    // No system signal: nothing changes.
    EXPECT_EQ(subtractBleed(voice, std::vector<float>(32000, 0.0f), offset, 16000), voice);
}

TEST(BleedSignal, EdgeCasesNeverFail)
{
    EXPECT_EQ(estimateTrailingBleedLag({}, {0.1f}, 16000), 0);
    EXPECT_EQ(estimateBleedLag({0.1f}, {}, 16000), 0);
    // A system window shorter than the microphone window gives no delay.
    EXPECT_EQ(estimateTrailingBleedLag(bursts(16000, 1), bursts(8000, 1), 16000), 0);
    EXPECT_TRUE(subtractBleed({}, {0.5f}, 0, 16000).empty());
    EXPECT_TRUE(frameRMS({0.5f}, 0).empty());
    EXPECT_EQ(frameRMS({1.0f, 1.0f, 0.0f}, 2), (std::vector<float>{1.0f, 0.0f}));
    // The offline estimate finds a delay with both signals starting together.
    const auto system = bursts(32000, 3);
    std::vector<float> microphone(32000, 0.0f);
    for (std::size_t i = 640; i < microphone.size(); ++i)
        microphone[i] = 0.5f * system[i - 640];
    EXPECT_EQ(estimateBleedLag(microphone, system, 16000), 640);
}
