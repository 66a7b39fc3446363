// Each sampler stage alone on a few hand-made logits, on both sides of its threshold, and the
// chain's greedy and seeded draws.

#include "ai/runtime/Engine.h"
#include "ai/runtime/Sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace tanvo::runtime;

namespace {

// Logits whose probabilities are 0.5, 0.25, 0.15, 0.1.
std::vector<float> fourTokens() { return {std::log(0.5f), std::log(0.25f), std::log(0.15f), std::log(0.1f)}; }

Candidates candidatesOf(const std::vector<float>& logits) {
    Candidates candidates;
    candidates.assign(logits.data(), int(logits.size()));
    return candidates;
}

std::vector<int> sortedIds(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

TEST(Samplers, TopPKeepsTheSmallestSetReachingP) {
    struct Case {
        float p;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {0.45f, {0}}, {0.5f, {0}}, {0.55f, {0, 1}}, {0.74f, {0, 1}}, {0.76f, {0, 1, 2}}, {0.95f, {0, 1, 2, 3}}, {1.0f, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("p = " + std::to_string(c.p));
        auto candidates = candidatesOf(fourTokens());
        TopPSampler(c.p).apply(candidates);
        EXPECT_EQ(sortedIds(candidates.ids), c.kept);
    }
}

TEST(Samplers, MinPAndTopKCut) {
    struct Case {
        float minP;
        std::vector<int> kept;
    };
    // Relative to the best (0.5): 0.25 is 0.5 of it, 0.15 is 0.3, 0.1 is 0.2.
    const Case cases[] = {{0.19f, {0, 1, 2, 3}}, {0.21f, {0, 1, 2}}, {0.49f, {0, 1}}, {0.51f, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("min-p = " + std::to_string(c.minP));
        auto candidates = candidatesOf(fourTokens());
        MinPSampler(c.minP).apply(candidates);
        EXPECT_EQ(sortedIds(candidates.ids), c.kept);
    }
    auto candidates = candidatesOf(fourTokens());
    TopKSampler(2).apply(candidates);
    EXPECT_EQ(candidates.ids, (std::vector<int>{0, 1}));
}

TEST(Samplers, RepetitionPenaltyLowersSeenTokensOnBothSigns) {
    RepetitionPenaltySampler penalty(2.0f, 2);
    penalty.accept(3);  // falls out of the window of two
    penalty.accept(0);
    penalty.accept(1);
    auto candidates = candidatesOf({4.0f, -1.0f, 1.0f, 2.0f});
    penalty.apply(candidates);
    EXPECT_FLOAT_EQ(candidates.logits[0], 2.0f);   // positive: divided
    EXPECT_FLOAT_EQ(candidates.logits[1], -2.0f);  // negative: multiplied
    EXPECT_FLOAT_EQ(candidates.logits[2], 1.0f);
    EXPECT_FLOAT_EQ(candidates.logits[3], 2.0f);   // outside the window
    // Also after an earlier stage reordered the list.
    auto reordered = candidatesOf({4.0f, -1.0f, 1.0f, 2.0f});
    reordered.sortTop(4);
    penalty.apply(reordered);
    for (std::size_t i = 0; i < reordered.ids.size(); ++i)
        if (reordered.ids[i] == 0) EXPECT_FLOAT_EQ(reordered.logits[i], 2.0f);
}

TEST(Samplers, TemperatureSharpensOrFlattens) {
    auto cold = candidatesOf(fourTokens());
    TemperatureSampler(0.5f).apply(cold);
    cold.normalize();
    EXPECT_GT(cold.probabilities[0], 0.5f);
    auto hot = candidatesOf(fourTokens());
    TemperatureSampler(2.0f).apply(hot);
    hot.normalize();
    EXPECT_LT(hot.probabilities[0], 0.5f);
}

TEST(SamplerChain, GreedyAndSeededDraws) {
    SamplingParams greedy;
    greedy.temperature = 0;
    auto logits = fourTokens();
    SamplerChain chain(greedy);
    EXPECT_EQ(chain.sample(logits.data(), 4), 0);
    // Greedy still honours the repetition penalty.
    SamplingParams penalized = greedy;
    penalized.repetitionPenalty = 100.0f;
    SamplerChain repeating(penalized);
    std::vector<float> positive = {3.0f, 2.9f, 1.0f, 0.0f};
    repeating.accept(0);
    EXPECT_EQ(repeating.sample(positive.data(), 4), 1);
    // Seeded draws at temperature 1 follow the probabilities and repeat with the seed.
    SamplingParams sampled;
    sampled.temperature = 1.0f;
    sampled.topP = 1.0f;
    sampled.seed = 42;
    SamplerChain first(sampled), second(sampled);
    std::map<int, int> counts;
    for (int i = 0; i < 4000; ++i) {
        int a = first.sample(logits.data(), 4);
        EXPECT_EQ(a, second.sample(logits.data(), 4));
        ++counts[a];
    }
    EXPECT_NEAR(counts[0] / 4000.0, 0.5, 0.04);
    EXPECT_NEAR(counts[3] / 4000.0, 0.1, 0.03);
    // With top-p 0.55 only the two best tokens are ever drawn.
    sampled.topP = 0.55f;
    SamplerChain narrow(sampled);
    for (int i = 0; i < 500; ++i) EXPECT_LT(narrow.sample(logits.data(), 4), 2);
}
