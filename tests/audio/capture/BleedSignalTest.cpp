// The bleed routines on small synthetic signals: a varying "system" signal, copies of it
// delayed inside a "microphone", and the thresholds of the adaptive subtraction.

#include "audio/BleedSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tanvo;

namespace {

constexpr double rate = 48000;

// Speech-like: noise under a syllable envelope (about 4 per second), so frame energies vary.
std::vector<float> varyingSignal(std::size_t count, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        double t = double(i) / rate;
        double envelope = 0.05 + 0.25 * std::pow(std::max(0.0, std::sin(2 * M_PI * 4.3 * t + std::sin(t * 3))), 2);
        samples[i] = float(envelope * noise(generator) * 0.5);
    }
    return samples;
}

std::vector<float> delayed(const std::vector<float>& samples, std::size_t delay, float gain = 1.0f)
{
    std::vector<float> result(samples.size(), 0.0f);
    for (std::size_t i = delay; i < samples.size(); ++i)
        result[i] = samples[i - delay] * gain;
    return result;
}

double rms(const std::vector<float>& samples, std::size_t begin, std::size_t end)
{
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(end - begin));
}

}  // namespace

TEST(BleedSignal, FrameLengthFollowsTheRate)
{
    EXPECT_EQ(BleedSignal::frameLength(48000), 960u);
    EXPECT_EQ(BleedSignal::frameLength(44100), 882u);
    EXPECT_EQ(BleedSignal::frameLength(24000), 480u);
    EXPECT_EQ(BleedSignal::frameLength(10), 1u);
    EXPECT_TRUE(BleedSignal::frameRMS({}, 960).empty());
    EXPECT_TRUE(BleedSignal::frameRMS({1.0f}, 0).empty());
    auto frames = BleedSignal::frameRMS({1, 1, -1, 0.5f, 0.5f}, 3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FLOAT_EQ(frames[0], 1.0f);
    EXPECT_FLOAT_EQ(frames[1], 0.5f);
}

TEST(BleedSignal, FindsAndRemovesAHundredMillisecondDelayedCopy)
{
    const auto system = varyingSignal(std::size_t(rate * 4));
    const auto microphone = delayed(system, 4800);
    const long lag = BleedSignal::estimateBleedLag(microphone, system, rate);
    EXPECT_EQ(lag, 4800);
    const auto cleaned = BleedSignal::subtractBleed(microphone, system, -lag, rate);
    ASSERT_EQ(cleaned.size(), microphone.size());
    // Once the gain has settled (a few blocks), what is left is close to silence.
    const double before = rms(microphone, std::size_t(rate), microphone.size());
    const double after = rms(cleaned, std::size_t(rate), cleaned.size());
    EXPECT_LT(after, before * 0.05) << "before " << before << " after " << after;
}

TEST(BleedSignal, SilentSystemChannelLeavesTheMicrophoneAlone)
{
    const auto microphone = varyingSignal(std::size_t(rate), 3);
    const std::vector<float> system(microphone.size(), 0.001f);
    EXPECT_EQ(BleedSignal::estimateBleedLag(microphone, system, rate), 0);
    EXPECT_EQ(BleedSignal::subtractBleed(microphone, system, 0, rate), microphone);
    EXPECT_EQ(BleedSignal::estimateBleedLag({}, system, rate), 0);
    EXPECT_TRUE(BleedSignal::subtractBleed({}, system, 0, rate).empty());
}

TEST(BleedSignal, GainRulesOfTheSubtraction)
{
    // One block per case, long enough for the smoothing to show its first step only.
    struct Case {
        const char* name;
        float micScale;       // microphone = micScale × system (+ own signal when talkOver)
        bool talkOver;
        double largestFirstGain;  // g after the first block = 0.4 × target
        double smallestFirstGain;
    };
    const Case cases[] = {
        {"exact copy: target 1", 1.0f, false, 0.41, 0.39},
        // ratio 3: weight 1 - (3 - 1.4) / 2.5 = 0.36; projection 3 is limited to 1.1
        {"three times louder copy", 3.0f, false, 0.4 * 1.1 * 0.36 + 0.005, 0.4 * 1.1 * 0.36 - 0.005},
        {"opposite sign: correlation 0, nothing", -1.0f, false, 0.0, 0.0},
    };
    const auto system = varyingSignal(960, 11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> microphone(system.size());
        for (std::size_t i = 0; i < system.size(); ++i)
            microphone[i] = std::clamp(system[i] * c.micScale, -1.0f, 1.0f);
        const auto cleaned = BleedSignal::subtractBleed(microphone, system, 0, rate);
        // Recover the gain used: (m - cleaned) / s at a sample with a clear system value.
        std::size_t index = 0;
        for (std::size_t i = 0; i < system.size(); ++i)
            if (std::fabs(system[i]) > std::fabs(system[index]))
                index = i;
        const double gain = (microphone[index] - cleaned[index]) / system[index];
        EXPECT_LE(gain, c.largestFirstGain + 1e-6);
        EXPECT_GE(gain, c.smallestFirstGain - 1e-6);
    }
}

TEST(BleedSignal, TalkOverSubtractsAtMostAFifth)
{
    // The microphone is the system copy plus the user's own, much louder voice.
    const auto system = varyingSignal(std::size_t(rate), 5);
    const auto own = varyingSignal(std::size_t(rate), 99);
    std::vector<float> microphone(system.size());
    for (std::size_t i = 0; i < system.size(); ++i)
        microphone[i] = std::clamp(system[i] * 0.2f + own[i] * 3.0f, -1.0f, 1.0f);
    const auto cleaned = BleedSignal::subtractBleed(microphone, system, 0, rate);
    for (std::size_t i = 0; i < system.size(); ++i) {
        if (std::fabs(system[i]) < 0.05f)
            continue;
        const double gain = (microphone[i] - cleaned[i]) / system[i];
        ASSERT_LE(gain, 0.2 * 1.1 + 1e-3) << "sample " << i;
    }
}

TEST(BleedSignal, CleanedSamplesStayInRange)
{
    std::vector<float> system(9600), microphone(9600);
    for (std::size_t i = 0; i < system.size(); ++i) {
        system[i] = (i / 48) % 2 ? 0.9f : -0.9f;
        microphone[i] = (i / 48) % 2 ? -1.0f : 1.0f;  // subtracting makes it larger than 1
    }
    for (float sample : BleedSignal::subtractBleed(microphone, system, 0, rate)) {
        ASSERT_LE(sample, 1.0f);
        ASSERT_GE(sample, -1.0f);
    }
}

TEST(BleedSignal, TiesResolveToTheSmallerDelay)
{
    // A constant-energy system signal correlates equally at every lag.
    std::vector<float> system(std::size_t(rate), 0.0f);
    for (std::size_t i = 0; i < system.size(); ++i)
        system[i] = (i % 2) ? 0.1f : -0.1f;
    EXPECT_EQ(BleedSignal::estimateBleedLag(system, system, rate), 0);
}

TEST(BleedSignal, TrailingEstimateFindsTheDelayInALongerWindow)
{
    const auto system = varyingSignal(std::size_t(rate * 2), 21);
    const std::size_t delay = 3 * 960;
    // The microphone holds the last second, ending at the same moment, delayed by 3 frames.
    const auto shifted = delayed(system, delay);
    std::vector<float> microphone(shifted.end() - long(rate), shifted.end());
    EXPECT_EQ(BleedSignal::estimateTrailingBleedLag(microphone, system, rate), long(delay));
    // A system window shorter than the microphone gives 0.
    std::vector<float> shortSystem(system.begin(), system.begin() + 1000);
    EXPECT_EQ(BleedSignal::estimateTrailingBleedLag(microphone, shortSystem, rate), 0);
}
