// Time to pick one token from the logits of a quarter-million-token vocabulary, per sampling
// setting: the decode loop does this once per token between steps, on the calling thread with
// the engine's pool kept hot (second argument 1) or on the calling thread alone (0).

#include "ai/runtime/Engine.h"
#include "ai/runtime/Sampler.h"
#include "ai/runtime/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace tanvo::runtime;

namespace {

constexpr int vocabulary = 248320;

// Logits shaped like a language model's: a broad mass around zero and a few strong candidates.
const std::vector<float>& logits() {
    static const std::vector<float> values = [] {
        std::mt19937 random(3);
        std::normal_distribution<float> normal(0.0f, 2.5f);
        std::vector<float> v(vocabulary);
        for (auto& x : v) x = normal(random);
        for (int i = 0; i < 20; ++i) v[std::size_t(random() % vocabulary)] = 18.0f + float(i) * 0.3f;
        return v;
    }();
    return values;
}

struct Setting {
    float temperature, topP;
    int topK;
    float minP, repetitionPenalty;
};

const Setting settings[] = {
    {0.0f, 1.0f, 0, 0.0f, 1.0f},    // greedy
    {0.0f, 1.0f, 0, 0.0f, 1.1f},    // greedy with a repetition penalty
    {0.7f, 0.9f, 0, 0.0f, 1.0f},    // the application's default
    {0.7f, 0.95f, 40, 0.0f, 1.1f},  // top-k then top-p
    {0.8f, 1.0f, 0, 0.05f, 1.0f},   // min-p alone
};

void sampleOnce(benchmark::State& state) {
    const Setting& s = settings[state.range(0)];
    SamplingParams params;
    params.temperature = s.temperature;
    params.topP = s.topP;
    params.topK = s.topK;
    params.minP = s.minP;
    params.repetitionPenalty = s.repetitionPenalty;
    params.seed = 9;
    SamplerChain chain(params);
    for (int i = 0; i < 64; ++i) chain.accept(i * 997 % vocabulary);
    const auto& values = logits();
    static ThreadPool pool;
    ThreadPool::HotScope hot(pool);
    ThreadPool* use = state.range(1) ? &pool : nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(chain.sample(values.data(), vocabulary, use));
}

}  // namespace

BENCHMARK(sampleOnce)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
