// Reading channel files at the recognizers' rate on several workers: the file is converted in
// pieces, and the samples must be those of one conversion of the whole file, wherever the piece
// edges fall.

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

// The first index where two sample lists differ, or their common length.
std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

}  // namespace

TEST(ChannelConversion, PiecesGiveTheSamplesOfAWholeConversion)
{
    constexpr std::size_t piece = AudioFiles::conversionPieceFrames;
    struct Case {
        const char* name;
        double fileRate;
        std::size_t channels;
        std::size_t frames;
        unsigned threads;
    };
    const Case cases[] = {
        {"shorter than a piece", 48000, 1, piece - 5, 8},
        {"one frame over a piece", 48000, 1, piece + 1, 8},
        {"exact multiple of the piece", 48000, 1, 3 * piece, 8},
        {"odd tail, stereo", 48000, 2, 3 * piece + 12347, 4},
        {"tail shorter than the overlap", 48000, 1, 2 * piece + 100, 3},
        {"more workers than pieces", 48000, 1, 2 * piece + 7, 15},
        {"two workers for many pieces", 48000, 2, 5 * piece + 2, 2},
        {"one worker", 48000, 1, 2 * piece + 31, 1},
        {"factor of six", 96000, 1, 2 * piece + 5, 4},
        {"no whole factor", 44100, 1, 2 * piece + 77, 4},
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
        ASSERT_EQ(read.size(), whole.size());
        EXPECT_EQ(firstDifference(read, whole), whole.size());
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
