// Signal routines: conversion to 16 kHz mono and the level test.

#include "audio/speech/AudioConversion.h"
#include "audio/speech/AudioLevel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tanvo::speech;

namespace {

// The phase is worked out from the sample index each time, so rounding errors don't build up over
// a long tone. The peak is `amplitude`.
std::vector<float> tone(double frequency, double rate, std::size_t count, float amplitude = 0.5f)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = amplitude * float(std::sin(2 * M_PI * frequency * double(i) / rate));
    return samples;
}

double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * s;
    // An empty vector yields 0 instead of dividing by zero.
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

}  // namespace

TEST(AudioConversion, StereoCaptureBuffersBecomeOneContinuousMonoStream)
{
    // 1 s of a 440 Hz tone at 48 kHz in 4096-frame stereo buffers, one channel silent.
    const auto source = tone(440, 48000, 48000);
    // One resampler must serve the whole stream: it is fed buffer by buffer, and its remaining
    // output is collected once at the end.
    MonoResampler resampler;
    std::vector<float> output;
    for (std::size_t offset = 0; offset < source.size(); offset += 4096) {
        PcmBuffer buffer;
        buffer.sampleRate = 48000;
        // 48000 is not a multiple of 4096: eleven full buffers cover 45056 frames and the last
        // holds 2944, so the end is clamped.
        const auto end = std::min(source.size(), offset + 4096);
        buffer.channels = {std::vector<float>(source.begin() + std::ptrdiff_t(offset), source.begin() + std::ptrdiff_t(end)),
                           std::vector<float>(end - offset, 0.0f)};
        const auto converted = resampler.process(buffer);
        output.insert(output.end(), converted.begin(), converted.end());
    }
    // Must follow the last buffer; the tail belongs at the end of the stream.
    const auto tail = resampler.flush();
    output.insert(output.end(), tail.begin(), tail.end());
    // 48000 frames at a third of the rate make 16000; the tolerance of 40 samples is 2.5 ms.
    EXPECT_NEAR(double(output.size()), 16000.0, 40.0);
    // Half the amplitude (the mean of a tone and silence), no clicks at buffer joins.
    const std::vector<float> middle(output.begin() + 1000, output.end() - 1000);
    EXPECT_NEAR(rms(middle), 0.25 / std::sqrt(2.0), 0.01);
    double largestStep = 0;
    // Starts at 1001 so that `i - 1` stays within the trimmed range. Adding 1000 to `i`, not
    // subtracting it from the size, avoids unsigned wrap-around on short output.
    for (std::size_t i = 1001; i + 1000 < output.size(); ++i)
        largestStep = std::max(largestStep, double(std::abs(output[i] - output[i - 1])));
    // A sine's steepest step is about amplitude * 2 * pi * frequency / rate, here 0.043; with the
    // 20% margin the limit is 0.052. A jump at a join would exceed it.
    EXPECT_LT(largestStep, 0.25 * 2 * M_PI * 440 / 16000 * 1.2);

    // Mono at 16 kHz passes unchanged; an empty or rate-less buffer gives nothing.
    const auto same = makeMonoBuffer({0.1f, 0.2f, 0.3f});
    // Exact equality, on the resampler already used for 48 kHz and flushed.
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
    // The channels' mean is 0.0105, below the 0.015 threshold, so averaging them would fail this
    // case.
    PcmBuffer louderSecondChannel = constant(0.001f, 1024, 2);
    std::fill(louderSecondChannel.channels[1].begin(), louderSecondChannel.channels[1].end(), 0.02f);
    // Above 2,048 frames only every k-th sample is read: loud samples between them go unseen.
    PcmBuffer strided = constant(0.0f, 8192, 1);
    // 8192 / 2048 gives a step of 4, so indices 0, 4, 8... stay silent and the rest are loud.
    // Changing the step or its starting index breaks this case.
    for (std::size_t i = 0; i < 8192; ++i)
        if (i % 4 != 0)
            strided.channels[0][i] = 0.9f;
    // The comparison is strict: a level equal to the threshold is not below it.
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
