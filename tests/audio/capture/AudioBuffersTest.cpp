// Buffer operations of the capture paths and the channel file writer.

#include "audio/AudioBuffers.h"
#include "audio/AudioFiles.h"
#include "audio/ChannelFile.h"
#include "platform/DomainError.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tanvo;

namespace {
speech::PcmBuffer buffer(std::vector<std::vector<float>> channels, double rate = 48000)
{
    speech::PcmBuffer result;
    result.sampleRate = rate;
    result.channels = std::move(channels);
    return result;
}
}  // namespace

TEST(AudioBuffers, GainClampsAndUnityGainIsNoCopy)
{
    EXPECT_FALSE(AudioBuffers::applyGain(buffer({{0.3f}}), 1.0f));
    EXPECT_FALSE(AudioBuffers::applyGain(buffer({}), 4.0f));
    auto gained = AudioBuffers::applyGain(buffer({{0.3f, -0.3f, 0.1f}, {0.2f, 0.0f, -0.05f}}), 4.0f);
    ASSERT_TRUE(gained);
    EXPECT_EQ(gained->channels[0], (std::vector<float>{1.0f, -1.0f, 0.4f}));
    EXPECT_EQ(gained->channels[1], (std::vector<float>{0.8f, 0.0f, -0.2f}));
}

TEST(AudioBuffers, LevelsOfEmptyAndFullBuffers)
{
    EXPECT_EQ(AudioBuffers::meanAbsoluteLevel(buffer({})), 0.0f);
    EXPECT_EQ(AudioBuffers::meanAbsoluteLevel(buffer({{}})), 0.0f);
    EXPECT_FALSE(std::isnan(AudioBuffers::rmsLevel(buffer({{}, {}}))));
    EXPECT_EQ(AudioBuffers::rmsLevel(buffer({{}, {}})), 0.0f);
    std::vector<float> square(2048);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(AudioBuffers::rmsLevel(buffer({square, square})), 1.0f);
    // The mean level looks at the first 1024 frames of the first channel only.
    std::vector<float> half(2048, 0.0f);
    std::fill(half.begin(), half.begin() + 1024, 0.5f);
    EXPECT_FLOAT_EQ(AudioBuffers::meanAbsoluteLevel(buffer({half, square})), 0.5f);
}

TEST(AudioBuffers, DownmixAveragesAndInterleaveZeroFills)
{
    std::vector<float> mono;
    AudioBuffers::downmixToMono(buffer({{1.0f, 0.5f}, {0.0f, -0.5f}}), mono);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.0f}));
    std::vector<float> out;
    AudioBuffers::interleave(buffer({{0.1f, 0.2f}}), 2, out);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.0f, 0.2f, 0.0f}));
}

TEST(ChannelFile, MonoFileReceivesTheMixOfAStereoBuffer)
{
    const QString path = QDir(test::makeTemporaryFolder(QStringLiteral("channel"))).filePath(QStringLiteral("mic.caf"));
    {
        ChannelFile file(path, 48000, 1);
        std::vector<float> left(4800, 0.4f), right(4800, 0.0f);
        EXPECT_TRUE(file.write(buffer({left, right})));
    }
    const auto info = AudioFiles::info(path);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(info.frames, 4800u);
    const auto samples = AudioFiles::readMonoSamples(path, 48000);
    ASSERT_EQ(samples.size(), 4800u);
    EXPECT_FLOAT_EQ(samples[100], 0.2f);
}

TEST(ChannelFile, MissingChannelsOfAStereoFileAreSilence)
{
    const QString path = QDir(test::makeTemporaryFolder(QStringLiteral("channel"))).filePath(QStringLiteral("sys.caf"));
    {
        ChannelFile file(path, 48000, 2);
        EXPECT_TRUE(file.write(buffer({std::vector<float>(480, 0.5f)})));
    }
    // Mono mean of (0.5, 0) per frame.
    const auto samples = AudioFiles::readMonoSamples(path, 48000);
    ASSERT_EQ(samples.size(), 480u);
    EXPECT_FLOAT_EQ(samples[0], 0.25f);
}

TEST(ChannelFile, UnwritableLocationNamesThePath)
{
    try {
        ChannelFile file(QStringLiteral("/nonexistent-folder/mic.caf"), 48000, 1);
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("/nonexistent-folder/mic.caf")));
    }
}
