// Calibration of the speaker embedding against the voice-check thresholds: clips of one voice
// must lie within 0.58 of each other (close enough to refine a learned reference), clips of
// different voices beyond 0.72 (rejected even in the lenient learned mode). The sentences differ
// from those the embedding's background was learned on. To add a voice, add it to `voices` and,
// when it is distinct from all others, to the different-voice pairs.

#include "SynthesizedSpeech.h"

#include "audio/speech/SpeakerEmbedding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace tanvo;
using namespace tanvo::speech;

namespace {

const std::vector<std::string> sentences = {
    "Good morning everyone, thanks for joining the call today.",
    "The server migration went well and nobody noticed any downtime.",
    "I will follow up with the vendor about the contract renewal.",
};

const std::vector<std::string> voices = {
    test::sltVoice, test::kalVoice, test::kedVoice, "espeak:en-us+f4", "espeak:en-us+m7", "espeak:en-us+klatt2",
};

const std::vector<float>& embeddingOf(const std::string& voice, const std::string& sentence)
{
    static std::map<std::pair<std::string, std::string>, std::vector<float>> cache;
    auto& slot = cache[{voice, sentence}];
    if (slot.empty()) {
        const auto embedding = speakerEmbedding(test::synthesize(voice, sentence));
        EXPECT_TRUE(embedding.has_value()) << voice;
        if (embedding)
            slot = *embedding;
    }
    return slot;
}

}  // namespace

TEST(SpeakerEmbedding, ClipsOfOneVoiceAreCloseEnoughToRefineTheReference)
{
    for (const auto& voice : voices) {
        SCOPED_TRACE(voice);
        for (std::size_t i = 0; i < sentences.size(); ++i)
            for (std::size_t j = i + 1; j < sentences.size(); ++j)
                EXPECT_LE(cosineDistance(embeddingOf(voice, sentences[i]), embeddingOf(voice, sentences[j])), 0.58f);
    }
}

TEST(SpeakerEmbedding, DifferentVoicesAreBeyondTheLearnedModeLimit)
{
    // Pairs of clearly different voices. kal and ked (two diphone voices of one family) and the
    // espeak-ng variants of one base voice are too alike for this embedding and are not listed.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {test::sltVoice, test::kalVoice},       {test::sltVoice, test::kedVoice},
        {test::sltVoice, "espeak:en-us+m7"},    {test::sltVoice, "espeak:en-us+f4"},
        {test::kalVoice, "espeak:en-us+f4"},    {test::kalVoice, "espeak:en-us+m7"},
        {test::kedVoice, "espeak:en-us+f4"},    {test::kedVoice, "espeak:en-us+m7"},
        {"espeak:en-us+f4", "espeak:en-us+klatt2"}, {"espeak:en-us+m7", "espeak:en-us+klatt2"},
        {test::sltVoice, "espeak:en-us+klatt2"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first + " vs " + second);
        for (const auto& a : sentences)
            for (const auto& b : sentences)
                EXPECT_GT(cosineDistance(embeddingOf(first, a), embeddingOf(second, b)), 0.72f);
    }
}

TEST(SpeakerEmbedding, AveragedReferenceStaysCloseToItsVoice)
{
    // A reference refined with a second clip (mean, scaled to unit length) still accepts a third.
    const auto& a = embeddingOf(test::sltVoice, sentences[0]);
    const auto& b = embeddingOf(test::sltVoice, sentences[1]);
    std::vector<float> mean(a.size());
    double length = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        mean[i] = (a[i] + b[i]) / 2;
        length += double(mean[i]) * mean[i];
    }
    for (auto& value : mean)
        value = float(value / std::sqrt(length));
    EXPECT_LE(cosineDistance(mean, embeddingOf(test::sltVoice, sentences[2])), 0.58f);
    EXPECT_GT(cosineDistance(mean, embeddingOf(test::kalVoice, sentences[2])), 0.72f);
}

TEST(SpeakerEmbedding, RejectsClipsWithoutVoiceAndMismatchedVectors)
{
    EXPECT_FALSE(speakerEmbedding({}).has_value());
    EXPECT_FALSE(speakerEmbedding(test::silence(2.0)).has_value());
    EXPECT_FALSE(speakerEmbedding(std::vector<float>(3000, 0.2f)).has_value());  // under 0.3 s

    const std::vector<float> unit = {1, 0, 0};
    EXPECT_FLOAT_EQ(cosineDistance(unit, unit), 0.0f);
    EXPECT_FLOAT_EQ(cosineDistance(unit, {-1, 0, 0}), 2.0f);
    EXPECT_TRUE(std::isnan(cosineDistance(unit, {1, 0})));
    EXPECT_TRUE(std::isnan(cosineDistance(unit, {0, 0, 0})));
    EXPECT_TRUE(std::isnan(cosineDistance({}, {})));
    EXPECT_EQ(embeddingOf(test::sltVoice, sentences[0]).size(), speakerEmbeddingDimension());
}
