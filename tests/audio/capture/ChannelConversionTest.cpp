// Reading channel files at the recognizers' rate on several workers: the file is converted in
// pieces, and the samples must be those of one conversion of the whole file, wherever the piece
// edges fall.

#include "audio/AudioFiles.h"
#include "audio/ChannelFile.h"
#include "platform/DomainError.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace tanvo;

namespace {

// A sweep with noise on each channel, different per channel: every sample differs from its
// neighbours, so a piece shifted by one frame or joined with a seam shows.
std::vector<std::vector<float>> signal(std::size_t channels, std::size_t frames)
{
    std::vector<std::vector<float>> result(channels, std::vector<float>(frames));
    std::uint32_t noise = 2024;
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t k = 0; k < channels; ++k) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = std::sin(double(i) * (0.013 + 0.017 * double(k)) + double(i) * double(i) * 2e-10);
            result[k][i] = float(0.5 * tone + 0.3 * (double(noise >> 8) / double(1 << 24) - 0.5));
        }
    }
    return result;
}

std::vector<float> mixedDown(const std::vector<std::vector<float>>& channels)
{
    std::vector<float> mono(channels.front().size());
    const float scale = 1.0f / float(channels.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (const auto& channel : channels)
            sum += channel[i];
        mono[i] = sum * scale;
    }
    return mono;
}

// The first index where two sample lists differ by more than `tolerance`, or their common length.
std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && std::abs(a[i] - b[i]) <= tolerance)
        ++i;
    return i;
}

}  // namespace

TEST(ChannelConversion, PiecesGiveTheSamplesOfAWholeConversion)
{
    constexpr std::size_t piece = AudioFiles::conversionPieceFrames;
    // A whole factor gives the very samples; other ratios differ by the rounding of the
    // converter's position only: in the values far below what a 24-bit sample resolves, in the
    // length by the one sample at most that falls on the very end of a file ending on a step.
    constexpr float identical = 0.0f;
    constexpr float rounding = 2e-6f;
    struct Case {
        const char* name;
        double fileRate;
        std::size_t channels;
        std::size_t frames;
        unsigned threads;
        float tolerance;
    };
    const Case cases[] = {
        {"shorter than a piece", 48000, 1, piece - 5, 8, identical},
        {"one frame over a piece", 48000, 1, piece + 1, 8, identical},
        {"exact multiple of the piece", 48000, 1, 3 * piece, 8, identical},
        {"odd tail, stereo", 48000, 2, 3 * piece + 12347, 4, identical},
        {"tail shorter than the overlap", 48000, 1, 2 * piece + 100, 3, identical},
        {"more workers than pieces", 48000, 1, 2 * piece + 7, 15, identical},
        {"two workers for many pieces", 48000, 2, 5 * piece + 2, 2, identical},
        {"one worker", 48000, 1, 2 * piece + 31, 1, identical},
        {"factor of six", 96000, 1, 2 * piece + 5, 4, identical},
        {"no whole factor, odd tail", 44100, 2, 3 * piece + 777, 4, rounding},
        {"no whole factor, exact multiple of the steps", 44100, 1, 441 * 1200, 6, rounding},
        {"up from a lower rate", 22050, 1, 2 * piece + 19, 4, rounding},
    };
    const QDir folder(test::makeTemporaryFolder(QStringLiteral("conversion")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto channels = signal(c.channels, c.frames);
        const QString path = folder.filePath(QStringLiteral("%1.caf").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        {
            ChannelFile file(path, c.fileRate, c.channels);
            speech::PcmBuffer buffer;
            buffer.sampleRate = c.fileRate;
            buffer.channels = channels;
            ASSERT_TRUE(file.write(buffer));
        }
        const std::vector<float> whole = AudioFiles::resample(mixedDown(channels), c.fileRate, 16000);
        const std::vector<float> read = AudioFiles::readMonoSamples(path, 16000, c.threads);
        if (c.tolerance == identical)
            ASSERT_EQ(read.size(), whole.size());
        else
            ASSERT_LE(std::max(read.size(), whole.size()) - std::min(read.size(), whole.size()), 1u);
        EXPECT_EQ(firstDifference(read, whole, c.tolerance), std::min(read.size(), whole.size()));
    }
}

TEST(ChannelConversion, FilesThatNeedNoConversionOrCannotBeReadAreAsInOrder)
{
    const QDir folder(test::makeTemporaryFolder(QStringLiteral("plain")));
    const auto channels = signal(2, 2 * AudioFiles::conversionPieceFrames + 9);
    const QString path = folder.filePath(QStringLiteral("wide.caf"));
    {
        ChannelFile file(path, 16000, 2);
        speech::PcmBuffer buffer;
        buffer.sampleRate = 16000;
        buffer.channels = channels;
        ASSERT_TRUE(file.write(buffer));
    }
    EXPECT_EQ(AudioFiles::readMonoSamples(path, 16000, 8), mixedDown(channels));
    EXPECT_THROW(AudioFiles::readMonoSamples(folder.filePath(QStringLiteral("missing.caf")), 16000, 8), DomainError);
}
