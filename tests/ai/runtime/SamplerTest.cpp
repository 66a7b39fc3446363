// Each sampler stage alone on a few hand-made logits, on both sides of its threshold, and the
// chain's greedy and seeded draws. Over a whole vocabulary: the greedy pick that reads the logits
// in place against the staged chain, and top-k/top-p spread over a pool against a plain sort.

#include "ai/runtime/Engine.h"
#include "ai/runtime/Sampler.h"
#include "ai/runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>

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
    reordered.keepOnly(reordered.bestPositions(4), 4);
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

namespace {

std::vector<float> randomLogits(int count, unsigned seed, float spread) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, spread);
    std::vector<float> logits(static_cast<std::size_t>(count));
    for (auto& v : logits) v = normal(random);
    return logits;
}

}  // namespace

// The greedy chain built from the parameters picks without copying the logits; it must pick
// what the penalty stage followed by a first-best scan picks.
TEST(SamplerChain, GreedyPickInPlaceMatchesThePenalizedList) {
    struct Case {
        const char* name;
        int count;
        float penalty;
        std::vector<std::pair<int, float>> set;  // logits to place
        std::vector<int> seen;
    };
    const Case cases[] = {
        {"best in a later block", 1000, 1.0f, {{700, 9.0f}}, {}},
        {"equal best values: the first id", 1000, 1.0f, {{900, 9.0f}, {300, 9.0f}, {301, 9.0f}}, {}},
        {"equal best in the tail after the blocks", 1030, 1.0f, {{1029, 9.0f}, {1025, 9.0f}}, {}},
        {"seen best penalized below the next", 1000, 2.0f, {{512, 9.0f}, {40, 6.0f}}, {512}},
        {"seen best still best", 1000, 1.2f, {{512, 9.0f}, {40, 6.0f}}, {512, 3}},
        {"seen id equal to an unseen best after penalty", 1000, 1.5f, {{10, 9.0f}, {600, 6.0f}}, {10}},
        {"seen id zero", 1000, 4.0f, {{0, 9.0f}, {999, 5.0f}}, {0, 0, 0}},
        {"raised by a penalty below one", 1000, 0.5f, {{77, 5.0f}, {78, 8.0f}}, {77}},
        {"negative logits and ids outside the vocabulary", 300, 3.0f, {{5, -0.1f}}, {5, -4, 300, 5000}},
        {"shorter than a block", 7, 2.0f, {{6, 3.0f}, {2, 3.0f}}, {2}},
        // A whole vocabulary, which the pool takes in blocks of 8192 ids.
        {"vocabulary: best in a late block", 100000, 1.0f, {{99999, 9.0f}}, {}},
        {"vocabulary: equal best on both sides of a block edge", 100000, 1.0f, {{8192, 9.0f}, {8191, 9.0f}, {50000, 9.0f}}, {}},
        {"vocabulary: seen best at a block edge penalized", 100000, 2.0f, {{16384, 9.0f}, {70000, 6.0f}}, {16384, 16383}},
        {"vocabulary: seen id zero", 100000, 4.0f, {{0, 9.0f}, {65535, 5.0f}}, {0}},
    };
    ThreadPool pool(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto logits = randomLogits(c.count, 17, 1.0f);
        if (c.count > 300)
            for (auto& v : logits) v = std::min(v, 4.0f);
        for (auto [id, value] : c.set) logits[std::size_t(id)] = value;
        SamplingParams params;
        params.temperature = 0;
        params.repetitionPenalty = c.penalty;
        params.repetitionContext = 8;
        SamplerChain inPlace(params);
        std::vector<std::unique_ptr<Sampler>> stages;
        stages.push_back(std::make_unique<RepetitionPenaltySampler>(c.penalty, 8));
        SamplerChain staged(std::move(stages), true, 1);
        for (int id : c.seen) {
            inPlace.accept(id);
            staged.accept(id);
        }
        const int expected = staged.sample(logits.data(), c.count);
        EXPECT_EQ(inPlace.sample(logits.data(), c.count), expected);
        EXPECT_EQ(inPlace.sample(logits.data(), c.count, &pool), expected);
    }
}

// Top-k and top-p over a vocabulary long enough to be shared out over a pool: the same
// candidates, in the same order, as a full sort and softmax, with or without the pool.
TEST(Samplers, TopKAndTopPOverAVocabularyMatchAFullSort) {
    ThreadPool pool(4);
    const int count = 100000;
    struct Case {
        const char* name;
        float spread;
        int topK;
        float topP;
    };
    const Case cases[] = {
        {"top-k", 2.0f, 40, 1.0f},
        {"top-p within the first head", 4.0f, 0, 0.9f},
        // Nearly flat: the head grows several times, to the whole list.
        {"top-p over most of the list", 0.05f, 0, 0.97f},
        {"top-k then top-p", 3.0f, 300, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto logits = randomLogits(count, 23, c.spread);
        // Equal logits across the blocks the pool works on: ties go to the lower id.
        for (int id : {99000, 12, 50000, 8191, 8192}) logits[std::size_t(id)] = 3.5f * c.spread;
        // The plain reference: everything sorted, softmax over all, cut where the mass is reached.
        std::vector<int> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return logits[std::size_t(a)] > logits[std::size_t(b)]; });
        if (c.topK > 0) order.resize(std::size_t(c.topK));
        if (c.topP < 1.0f) {
            double sum = 0;
            for (int id : order) sum += std::exp(double(logits[std::size_t(id)]) - logits[std::size_t(order[0])]);
            double mass = 0;
            std::size_t keep = 0;
            while (keep < order.size() && mass < c.topP)
                mass += std::exp(double(logits[std::size_t(order[keep++])]) - logits[std::size_t(order[0])]) / sum;
            order.resize(keep);
        }
        for (ThreadPool* use : {static_cast<ThreadPool*>(nullptr), &pool}) {
            SCOPED_TRACE(use ? "on the pool" : "on the caller");
            Candidates candidates;
            candidates.pool = use;
            candidates.assign(logits.data(), count);
            TopKSampler(c.topK).apply(candidates);
            TopPSampler(c.topP).apply(candidates);
            EXPECT_EQ(candidates.ids, order);
        }
    }
}
