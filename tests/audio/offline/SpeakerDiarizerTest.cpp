// The speech layer's diarizer and its pieces on real speech and on small made-up inputs: speech
// regions, agglomerative clustering (threshold, requested and maximum counts) and the speakers
// of two- and three-voice meetings against their script (diarization error rate).

#include "MeetingScripts.h"

#include "audio/speech/AgglomerativeClustering.h"
#include "audio/speech/SpeakerDiarizer.h"
#include "audio/speech/SpeechSegmentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace tanvo;
using namespace tanvo::speech;

namespace {

std::vector<float> tone(double seconds, float amplitude = 0.3f)
{
    std::vector<float> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * std::sin(2 * M_PI * 220.0 * double(i) / 16000.0);
    return samples;
}

std::vector<float> unit(std::initializer_list<float> values)
{
    return std::vector<float>(values);
}

std::vector<test::LabelledSpan> spansOf(const Diarization& diarization)
{
    std::vector<test::LabelledSpan> spans;
    for (const auto& span : diarization.spans)
        spans.push_back({std::to_string(span.speaker), span.start, span.end});
    return spans;
}

}  // namespace

TEST(SpeechSegmentation, FindsRegionsAndJoinsShortPauses)
{
    EXPECT_TRUE(findSpeechRegions({}).empty());
    EXPECT_TRUE(findSpeechRegions(test::silence(3)).empty());

    struct Case {
        const char* name;
        double pause;
        std::size_t regions;
    };
    const Case cases[] = {{"pause of 0.2 s stays inside", 0.2, 1}, {"pause of 0.6 s splits", 0.6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = test::join({test::silence(0.5), tone(1.0), test::silence(c.pause), tone(1.0), test::silence(0.5)});
        const auto regions = findSpeechRegions(samples);
        ASSERT_EQ(regions.size(), c.regions);
        EXPECT_NEAR(regions.front().start, 0.4, 0.05);
        EXPECT_NEAR(regions.back().end, 0.5 + 2.0 + c.pause + 0.1, 0.05);
    }
    // A click shorter than the minimum speech is not a region.
    EXPECT_TRUE(findSpeechRegions(test::join({test::silence(1), tone(0.1), test::silence(1)})).empty());
}

TEST(SpeechSegmentation, CutsLongRegionsWithoutOverlap)
{
    SegmentationOptions options;
    options.maximumRegionSeconds = 4.0;
    const auto regions = findSpeechRegions(test::join({tone(10.0), test::silence(0.5)}), options);
    ASSERT_GE(regions.size(), 3u);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_LE(regions[i].duration(), 4.0 + 0.2);
        if (i > 0)
            EXPECT_LE(regions[i - 1].end, regions[i].start + 1e-9);
    }
}

TEST(AgglomerativeClustering, StopsAtThresholdOrCount)
{
    // Two tight groups 90° apart and one stray vector between them.
    const std::vector<std::vector<float>> points = {
        unit({1, 0, 0}), unit({0.98f, 0.05f, 0}), unit({0, 1, 0}), unit({0.05f, 0.99f, 0}), unit({0.7f, 0.7f, 0.1f}),
    };
    struct Case {
        const char* name;
        ClusteringOptions options;
        std::vector<int> labels;
    };
    const Case cases[] = {
        {"threshold keeps the stray apart", {0.1f, 0, 0}, {0, 0, 1, 1, 2}},
        {"looser threshold joins it to a group", {0.4f, 0, 0}, {0, 0, 1, 1, 0}},
        {"requested two clusters", {0.0f, 2, 0}, {0, 0, 1, 1, 0}},
        {"requested one cluster", {0.0f, 1, 0}, {0, 0, 0, 0, 0}},
        {"maximum of two after a tight threshold", {0.01f, 0, 2}, {0, 0, 1, 1, 0}},
        {"requested more clusters than points keeps all", {0.9f, 9, 0}, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clusterEmbeddings(points, c.options), c.labels);
    }
    EXPECT_TRUE(clusterEmbeddings({}, {}).empty());
    EXPECT_EQ(clusterEmbeddings({unit({1, 0})}, {}), std::vector<int>{0});
    // A vector of the wrong length or without magnitude never joins others under the threshold.
    EXPECT_EQ(clusterEmbeddings({unit({1, 0}), unit({1, 0, 0}), unit({0, 0}), unit({1, 0.01f})}, {0.65f, 0, 0}),
              (std::vector<int>{0, 1, 2, 0}));
}

TEST(AgglomerativeClustering, AverageLinkageMatchesTheNaiveMerge)
{
    // Points on a circle: average linkage must merge the nearest neighbours first, so asking for
    // two clusters splits the arc into its two halves.
    std::vector<std::vector<float>> points;
    for (int i = 0; i < 40; ++i) {
        const double angle = (i < 20 ? 0.0 : 2.0) + 0.01 * i;
        points.push_back({float(std::cos(angle)), float(std::sin(angle))});
    }
    const auto labels = clusterEmbeddings(points, {0.0f, 2, 0});
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(labels[std::size_t(i)], i < 20 ? 0 : 1) << i;
}

TEST(SpeakerDiarizer, SilenceHasNoSpeakers)
{
    const auto diarization = diarizeSpeakers(test::silence(4));
    EXPECT_TRUE(diarization.spans.empty());
    EXPECT_TRUE(diarization.speakerEmbeddings.empty());
}

TEST(SpeakerDiarizer, TellsTheVoicesOfAMeetingApart)
{
    struct Case {
        const char* name;
        const std::vector<test::MeetingTurn>& script;
        std::size_t speakers;
    };
    const Case cases[] = {{"two voices", test::twoSpeakerScript(), 2}, {"three voices", test::threeSpeakerScript(), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto meeting = test::makeMeeting(c.script);
        DiarizationOptions options;
        options.clustering.threshold = 0.65f;
        const auto diarization = diarizeSpeakers(meeting.merged, options);
        EXPECT_EQ(diarization.speakerEmbeddings.size(), c.speakers);
        const double der = test::diarizationErrorRate(meeting.turns, spansOf(diarization));
        EXPECT_LT(der, 0.10);
        // Speakers are numbered by first appearance.
        ASSERT_FALSE(diarization.spans.empty());
        EXPECT_EQ(diarization.spans.front().speaker, 0);
    }
}

TEST(SpeakerDiarizer, HoldsOnVoicesItsBackgroundNeverHeard)
{
    // The clustering preset on voices outside the embedding's fit: one label per speaker, and no
    // speaker changes label part-way through a turn.
    const auto meeting = test::makeMeeting(test::unfamiliarVoicesScript());
    DiarizationOptions options;
    options.segmentation.minimumSpeechSeconds = 0.5;
    options.clustering.threshold = 0.65f;
    const auto diarization = diarizeSpeakers(meeting.merged, options);
    std::vector<test::ScriptedTurn> bySpeaker = meeting.turns;
    for (auto& turn : bySpeaker)
        turn.voice = turn.voice.substr(0, turn.voice.rfind('/'));  // the speed is no other speaker
    EXPECT_EQ(diarization.speakerEmbeddings.size(), 3u);
    EXPECT_LT(test::diarizationErrorRate(bySpeaker, spansOf(diarization)), 0.10);
    for (const auto& turn : meeting.turns) {
        SCOPED_TRACE(turn.text);
        std::set<int> labels;
        for (const auto& span : diarization.spans)
            if (std::min(turn.end, span.end) - std::max(turn.start, span.start) > 0.2)
                labels.insert(span.speaker);
        EXPECT_EQ(labels.size(), 1u);
    }
}
