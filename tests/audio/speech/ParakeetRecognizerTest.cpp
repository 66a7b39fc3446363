// Batch recognition on a Parakeet model (a tiny one in the real layout with random weights): a
// recording is decoded at its speech regions, each region as the same clip decoded alone would
// be, with the region's offset in its token times; long speech is cut into pieces no longer than
// the recognizer's limit; silence gives no text and no confidence; words gather their tokens.

#include "TinyParakeet.h"
#include "TokenizerFixtures.h"

#include "ai/runtime/ParakeetModel.h"
#include "audio/speech/ParakeetRecognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tanvo;
using namespace tanvo::speech;

namespace {

// A voiced stretch: a gliding tone with a syllable rhythm and a little noise.
std::vector<float> voiced(double seconds, unsigned seed)
{
    // The same seed gives the same noise on every call, so a failing comparison can be repeated.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<float> samples(std::size_t(seconds * 16000));
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000.0;
        // The pitch glides between 100 and 200 Hz, so the phase is summed sample by sample.
        // Computing it as pitch times t would give a wrong momentary frequency while the pitch
        // changes.
        phase += 2 * M_PI * (150.0 + 50.0 * std::sin(2 * M_PI * 0.5 * t)) / 16000.0;
        // The rhythm factor swings between 0.2 and 1.0 four times a second, so the tone dips
        // without ever stopping. The tone stays under 0.25 * 1.0 * 1.4 = 0.35 before the noise,
        // well inside the sample range.
        samples[i] = float(0.25 * (0.6 + 0.4 * std::sin(2 * M_PI * 4.0 * t)) * (std::sin(phase) + 0.4 * std::sin(3 * phase))) +
                     noise(random);
    }
    return samples;
}

std::vector<float> concatenate(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const ParakeetRecognizer& recognizer()
{
    // The folder is written and the model loaded once, at the first call, and every test shares
    // that instance.
    static const auto instance = [] {
        const auto folder = runtime::test::temporaryFolder("parakeet-recognizer");
        runtime::test::ParakeetFolderWriter(31, runtime::test::ParakeetShape()).write(folder);
        return std::make_unique<ParakeetRecognizer>(runtime::ParakeetModel::load(folder.string()), 2);
    }();
    return *instance;
}

}  // namespace

TEST(ParakeetRecognizer, EachRegionIsDecodedAsTheSameClipAloneWithItsOffset)
{
    const std::vector<float> silence(16000, 0.0f);
    const auto first = voiced(1.5, 1), second = voiced(2.0, 2);
    // Speech lies at 1.0 to 2.5 s and 4.5 to 6.5 s of a 7.5 s recording; the doubled silence keeps
    // the two stretches apart as separate regions.
    const auto recording = concatenate({silence, first, silence, silence, second, silence});
    const auto result = recognizer().recognize(recording);
    EXPECT_DOUBLE_EQ(result.duration, double(recording.size()) / 16000.0);
    ASSERT_FALSE(result.tokenTimings.empty());
    EXPECT_FALSE(result.text.empty());
    EXPECT_GT(result.confidence, 0.0f);
    EXPECT_LE(result.confidence, 1.0f);

    // The expected tokens are built by hand from the same region search, so this comparison holds
    // only while recognize() cuts the recording at these same regions.
    const auto regions = findSpeechRegions(recording);
    ASSERT_EQ(regions.size(), 2u);
    std::vector<TokenTiming> expected;
    for (const auto& region : regions) {
        // The bounds are cut down to whole samples, and the offset added below comes from the
        // sample index rather than from region.start, so it matches the audio really decoded:
        // begin 16000 gives 1.0 s.
        const auto begin = std::size_t(region.start * 16000), end = std::size_t(region.end * 16000);
        for (auto token : recognizer().decodeClip(recording.data() + begin, end - begin)) {
            token.startTime += double(begin) / 16000.0;
            token.endTime += double(begin) / 16000.0;
            expected.push_back(token);
        }
    }
    // The loop below indexes both lists by the same i, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(result.tokenTimings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.tokenTimings[i].tokenId, expected[i].tokenId) << i;
        EXPECT_DOUBLE_EQ(result.tokenTimings[i].startTime, expected[i].startTime) << i;
        EXPECT_DOUBLE_EQ(result.tokenTimings[i].endTime, expected[i].endTime) << i;
        const double start = result.tokenTimings[i].startTime;
        EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [&](const SpeechRegion& r) {
            return start >= r.start - 1e-9 && start <= r.end;
        })) << start;
    }
    // The same recording gives the same result again.
    EXPECT_EQ(recognizer().recognize(recording).text, result.text);
}

TEST(ParakeetRecognizer, LongSpeechIsCutIntoBoundedPiecesAndSilenceGivesNothing)
{
    const auto speech = voiced(70.0, 3);
    // The search gets the recognizer's own limit, so that the regions checked here are bounded as
    // the recognizer bounds its pieces.
    const auto regions = findSpeechRegions(speech, [] {
        SegmentationOptions options;
        options.maximumRegionSeconds = ParakeetRecognizer::maximumRegionSeconds;
        return options;
    }());
    ASSERT_GE(regions.size(), 3u);
    for (const auto& region : regions)
        EXPECT_LE(region.duration(), ParakeetRecognizer::maximumRegionSeconds + 0.5);
    const auto result = recognizer().recognize(speech);
    ASSERT_FALSE(result.tokenTimings.empty());
    // A late start time shows that decoding went on past the first pieces and that their offsets
    // were added; times counted from each piece's own start would fall back at every cut and break
    // the order checked next.
    EXPECT_GT(result.tokenTimings.back().startTime, 40.0);
    for (std::size_t i = 1; i < result.tokenTimings.size(); ++i)
        EXPECT_GE(result.tokenTimings[i].startTime, result.tokenTimings[i - 1].startTime);
    EXPECT_LE(result.tokenTimings.back().endTime, result.duration);

    const auto quiet = recognizer().recognize(std::vector<float>(16000 * 3, 0.0f));
    EXPECT_TRUE(quiet.text.empty());
    EXPECT_TRUE(quiet.tokenTimings.empty());
    EXPECT_EQ(quiet.confidence, 0.0f);
    // Shorter than one encoder frame: no tokens, no failure.
    EXPECT_TRUE(recognizer().decodeClip(speech.data(), 100).empty());
}

TEST(ParakeetRecognizer, WordsGatherTheirTokens)
{
    const auto clip = voiced(2.5, 4);
    // Tokens and words come from two separate decodes of one clip, so comparing them also relies
    // on a decode being repeatable.
    const auto tokens = recognizer().decodeClip(clip.data(), clip.size());
    const auto words = recognizer().decodeClipWords(clip.data(), clip.size());
    ASSERT_FALSE(words.empty());
    std::string joined, fromTokens;
    for (const auto& word : words) {
        EXPECT_EQ(word.text.find(wordStartMark), std::string::npos);
        EXPECT_LE(word.startSeconds, word.endSeconds);
        joined += word.text;
    }
    for (const auto& token : tokens) {
        std::string piece = token.token;
        // Words are expected without the mark, so it is taken off each piece before joining. Only
        // a mark at the very front counts.
        if (piece.rfind(wordStartMark, 0) == 0)
            piece.erase(0, wordStartMark.size());
        fromTokens += piece;
    }
    EXPECT_EQ(joined, fromTokens);
    std::size_t starts = 0;
    // The first token opens a word even when it carries no mark, which random weights can well
    // produce. Pieces x, mark+y, z, mark+w count three starts, for the words x, yz and w.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        starts += (i == 0 || tokens[i].token.rfind(wordStartMark, 0) == 0) ? 1 : 0;
    EXPECT_EQ(words.size(), starts);
}
