// Buffer operations of the capture paths and the channel file writer.

#include "audio/AudioBuffers.h"
#include "audio/AudioFiles.h"
#include "audio/ChannelFile.h"
#include "platform/DomainError.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace tanvo;

namespace {
// Makes a buffer with one vector per channel, all at one rate. Nothing checks that the channels
// are equally long, so tests must pass equal lengths unless they mean otherwise.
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
    // A false result means that no new buffer was made: at unity gain, and also when there are no
    // channels to amplify.
    EXPECT_FALSE(AudioBuffers::applyGain(buffer({{0.3f}}), 1.0f));
    EXPECT_FALSE(AudioBuffers::applyGain(buffer({}), 4.0f));
    auto gained = AudioBuffers::applyGain(buffer({{0.3f, -0.3f, 0.1f}, {0.2f, 0.0f, -0.05f}}), 4.0f);
    ASSERT_TRUE(gained);
    // 0.3 × 4 = 1.2 is limited to 1, while 0.1 × 4 = 0.4 passes. Exact comparison holds because
    // multiplying by 4, a power of two, does not round the floats; a gain such as 3 might need a
    // tolerance.
    EXPECT_EQ(gained->channels[0], (std::vector<float>{1.0f, -1.0f, 0.4f}));
    EXPECT_EQ(gained->channels[1], (std::vector<float>{0.8f, 0.0f, -0.2f}));
}

TEST(AudioBuffers, LevelsOfEmptyAndFullBuffers)
{
    // Two kinds of empty are covered: no channel at all, and channels without frames. A plain
    // division by the number of frames would be 0 / 0 for the latter, which is NaN.
    EXPECT_EQ(AudioBuffers::meanAbsoluteLevel(buffer({})), 0.0f);
    EXPECT_EQ(AudioBuffers::meanAbsoluteLevel(buffer({{}})), 0.0f);
    EXPECT_FALSE(std::isnan(AudioBuffers::rmsLevel(buffer({{}, {}}))));
    EXPECT_EQ(AudioBuffers::rmsLevel(buffer({{}, {}})), 0.0f);
    // Samples of ±1 all have the square 1, so the RMS is 1 even though the plain mean is 0.
    std::vector<float> square(2048);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(AudioBuffers::rmsLevel(buffer({square, square})), 1.0f);
    // The mean level looks at the first 1024 frames of the first channel only.
    std::vector<float> half(2048, 0.0f);
    // Averaging all 2048 frames of this channel would give 0.25, and taking in the first 1024
    // frames of the second channel would give 0.75; only the intended range gives 0.5.
    std::fill(half.begin(), half.begin() + 1024, 0.5f);
    EXPECT_FLOAT_EQ(AudioBuffers::meanAbsoluteLevel(buffer({half, square})), 0.5f);
}

TEST(AudioBuffers, DownmixAveragesAndInterleaveZeroFills)
{
    std::vector<float> mono;
    // Per frame: (1.0 + 0.0) / 2 = 0.5 and (0.5 - 0.5) / 2 = 0.
    AudioBuffers::downmixToMono(buffer({{1.0f, 0.5f}, {0.0f, -0.5f}}), mono);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.0f}));
    std::vector<float> out;
    // One channel is written out as two: the slot of the absent channel gets 0 in each frame, not
    // a copy of the first.
    AudioBuffers::interleave(buffer({{0.1f, 0.2f}}), 2, out);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.0f, 0.2f, 0.0f}));
}

TEST(ChannelFile, MonoFileReceivesTheMixOfAStereoBuffer)
{
    const QString path = QDir(test::makeTemporaryFolder(QStringLiteral("channel"))).filePath(QStringLiteral("mic.caf"));
    {
        // The inner block destroys the writer before the file is opened for reading; the tests
        // below do the same.
        ChannelFile file(path, 48000, 1);
        std::vector<float> left(4800, 0.4f), right(4800, 0.0f);
        EXPECT_TRUE(file.write(buffer({left, right})));
    }
    const auto info = AudioFiles::info(path);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(info.frames, 4800u);
    const auto samples = AudioFiles::readMonoSamples(path, 48000);
    ASSERT_EQ(samples.size(), 4800u);
    // The file holds the mean of both sides, (0.4 + 0) / 2 = 0.2, and not just the left channel.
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

// A channel file is read a block at a time; the samples must be those of mixing and converting
// the whole file at once, whatever the length (several blocks, a whole number of blocks, less
// than one) and whether the rate changes.
TEST(ChannelFile, ReadingInBlocksGivesTheSamplesOfTheWholeFile)
{
    struct Case {
        double fileRate;
        std::size_t channels;
        std::size_t frames;
        double readRate;
    };
    // The lengths lie around multiples of 65536: three and a rest of 123, exactly two, one and a
    // rest, and fewer than one. The fourth case keeps its rate, so mixing is tested there without
    // conversion.
    const Case cases[] = {
        {48000, 2, 3 * 65536 + 123, 16000},
        {48000, 2, 2 * 65536, 16000},
        {44100, 1, 70000, 16000},
        {16000, 2, 65536 + 7, 16000},
        {48000, 1, 1000, 16000},
    };
    const QDir folder(test::makeTemporaryFolder(QStringLiteral("blocks")));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileRate << " Hz, " << c.channels << " channels, " << c.frames << " frames");
        std::vector<std::vector<float>> channels(c.channels, std::vector<float>(c.frames));
        // A fixed start value and unsigned arithmetic, which wraps by definition, give the same
        // samples on every run.
        std::uint32_t noise = 12345;
        for (std::size_t i = 0; i < c.frames; ++i) {
            for (std::size_t k = 0; k < c.channels; ++k) {
                noise = noise * 1664525u + 1013904223u;
                // The pitch differs per channel (steps of 0.01 and 0.03) and climbs slowly with i,
                // so samples taken from the wrong block or channel do not match by chance.
                const double tone = std::sin(double(i) * (0.01 + 0.02 * double(k)) + double(i) * double(i) * 1e-9);
                // The shift leaves 24 bits, so the quotient lies in [0, 1) and the noise within
                // ±0.1. With the tone's 0.6 the sum stays below 0.7 in size, clear of any limit at
                // 1.
                channels[k][i] = float(0.6 * tone + 0.2 * (double(noise >> 8) / double(1 << 24) - 0.5));
            }
        }
        const QString path = folder.filePath(QStringLiteral("channel-%1-%2-%3.caf").arg(c.fileRate).arg(c.channels).arg(c.frames));
        {
            ChannelFile file(path, c.fileRate, c.channels);
            ASSERT_TRUE(file.write(buffer(channels, c.fileRate)));
        }
        std::vector<float> mono(c.frames);
        // The mix is summed in float, in channel order, and then multiplied by the reciprocal.
        // Another order or a double sum could round differently and break the exact comparison
        // below.
        const float scale = 1.0f / float(c.channels);
        for (std::size_t i = 0; i < c.frames; ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < c.channels; ++k)
                sum += channels[k][i];
            mono[i] = sum * scale;
        }
        const std::vector<float> whole = AudioFiles::resample(mono, c.fileRate, c.readRate);
        const std::vector<float> read = AudioFiles::readMonoSamples(path, c.readRate);
        ASSERT_EQ(read.size(), whole.size());
        // No tolerance is allowed: a resampler that lost its state between two blocks would
        // already differ near the boundary. The sizes are compared first, so a lost or extra tail
        // is reported as such.
        EXPECT_TRUE(read == whole);
    }
}

TEST(ChannelFile, UnwritableLocationNamesThePath)
{
    try {
        ChannelFile file(QStringLiteral("/nonexistent-folder/mic.caf"), 48000, 1);
        // FAIL returns from the test and does not throw, so the handler below sees only errors of
        // the constructor.
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("/nonexistent-folder/mic.caf")));
    }
}
