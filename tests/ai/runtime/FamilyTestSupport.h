#pragma once

// Checks every model family's tests share: the engine's logits against a family's reference
// forward, incremental decoding with the cache against one pass over the whole sequence, and
// the decode step profile.

#include "ai/runtime/Engine.h"
#include "ai/runtime/LanguageModel.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace tanvo::runtime::test {

// The engine works in float with its own summation order (the reference partly in double), and
// steps of one or two tokens requantize their input for the quantized kernels.
constexpr float familyLogitTolerance = 3e-3f;

inline float largestLogitDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// The model in `folder` evaluated through the engine's public surface matches `expected` (the
// reference's logits of every position of `tokens`) at the last position and after one token.
inline void expectMatchesReference(const std::filesystem::path& folder, const std::vector<int>& tokens,
                                   const std::vector<std::vector<float>>& expected, int threads,
                                   float tolerance = familyLogitTolerance) {
    LoadParams params;
    params.threadCount = threads;
    auto model = Model::load(folder.string(), params);
    EXPECT_LT(largestLogitDifference(model->evaluate(tokens), expected.back()), tolerance);
    EXPECT_LT(largestLogitDifference(model->evaluate({tokens.front()}), expected.front()), tolerance);
}

// Feeding `tokens` in chunks of 1, 3 and 7 through the cache gives the logits of one pass.
inline void expectIncrementalEqualsWhole(const std::filesystem::path& folder, const std::vector<int>& tokens) {
    ModelConfig config = ModelConfig::load((folder / "config.json").string());
    auto weights = WeightStore::open(folder.string());
    const ModelFamily* family = findModelFamily(config.modelType());
    ASSERT_NE(family, nullptr);
    auto model = family->load(config, *weights);
    ThreadPool pool(4);
    const int vocabulary = model->vocabularySize();
    const int count = int(tokens.size());
    auto whole = model->newState(64);
    std::vector<float> all(std::size_t(count) * vocabulary);
    model->forward(tokens.data(), count, *whole, all.data(), true, pool);
    for (int chunk : {1, 3, 7}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        auto state = model->newState(64);
        std::vector<float> logits(std::size_t(vocabulary) * chunk);
        for (int begin = 0; begin < count; begin += chunk) {
            const int n = std::min(chunk, count - begin);
            model->forward(tokens.data() + begin, n, *state, logits.data(), true, pool);
            for (int t = 0; t < n; ++t) {
                std::vector<float> got(logits.begin() + std::ptrdiff_t(t) * vocabulary, logits.begin() + std::ptrdiff_t(t + 1) * vocabulary);
                std::vector<float> want(all.begin() + std::ptrdiff_t(begin + t) * vocabulary, all.begin() + std::ptrdiff_t(begin + t + 1) * vocabulary);
                ASSERT_LT(largestLogitDifference(got, want), familyLogitTolerance) << "position " << begin + t;
            }
        }
        EXPECT_EQ(state->position, count);
    }
}

// A greedy generation with its decode steps profiled gives the tokens of one without, and the
// profile accounts for every decode step: each forward pass of the decode is counted, the
// products read weights, each step in `expectedSteps` began at least once a token, and the
// waits at the ends of jobs are charged to the steps of the jobs.
inline void expectStepProfileOfEveryToken(Model& model, const std::vector<int>& prompt,
                                          const std::vector<DecodeStep>& expectedSteps) {
    GenerationParams params;
    params.maxTokens = 8;
    params.sampling.temperature = 0;
    const GenerationResult plain = model.generate(prompt, params);
    for (double seconds : plain.decodeSteps.seconds) EXPECT_EQ(seconds, 0.0);
    EXPECT_EQ(plain.decodeSteps.tokens, 0);
    params.profileSteps = true;
    const GenerationResult profiled = model.generate(prompt, params);
    EXPECT_EQ(profiled.tokens, plain.tokens);
    EXPECT_EQ(profiled.text, plain.text);
    ASSERT_GT(profiled.tokens.size(), 1u);
    // The first token comes from the prompt's logits; a forward pass follows every token but
    // the one that reached the limit.
    const int forwards = int(profiled.tokens.size()) - (profiled.stopReason == StopReason::maxTokens ? 1 : 0);
    const DecodeStepTimes& steps = profiled.decodeSteps;
    EXPECT_EQ(steps.tokens, forwards);
    EXPECT_GT(steps.productBytes, 0.0);
    EXPECT_GT(steps.of(DecodeStep::products), 0.0);
    EXPECT_LE(steps.total(), profiled.decodeSeconds);
    for (DecodeStep step : expectedSteps) {
        SCOPED_TRACE(decodeStepName(step));
        EXPECT_GE(steps.entries[int(step)], std::uint64_t(forwards));
    }
    EXPECT_GE(steps.jobs, std::uint64_t(forwards));
    // Every job ends in a wait for the other threads, split over the steps the jobs belong to.
    EXPECT_EQ(steps.entries[int(DecodeStep::waiting)], steps.jobs);
    EXPECT_GT(steps.of(DecodeStep::waiting), 0.0);
    double waits = 0;
    for (double seconds : steps.waitingIn) waits += seconds;
    EXPECT_NEAR(waits, steps.of(DecodeStep::waiting), 1e-9);
    EXPECT_EQ(steps.waitingIn[int(DecodeStep::waiting)], 0.0);
}

}  // namespace tanvo::runtime::test
