#pragma once

// Token samplers: small objects behind one interface, chained in the order the generation
// parameters give. Each stage narrows or reshapes the candidate list; the last one picks.

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace tanvo::runtime {

struct SamplingParams;
class ThreadPool;

// The candidates of one step: token ids with their logits, and after `normalize()` their
// probabilities. Stages may reorder and shrink the list.
struct Candidates {
    std::vector<int> ids;
    std::vector<float> logits;
    std::vector<float> probabilities;
    bool sortedDescending = false;
    // When set, passes over a long list (a whole vocabulary) are spread over the pool.
    ThreadPool* pool = nullptr;
    void assign(const float* values, int count);
    void normalize();  // softmax of the logits into `probabilities`
    void truncate(std::size_t count);
    // Positions of the best `count` candidates (highest logit first, equal logits by id), and
    // the list cut down to the candidates at `positions`, in that order.
    std::vector<std::uint32_t> bestPositions(std::size_t count);
    void keepOnly(const std::vector<std::uint32_t>& positions, std::size_t count);
    // Sum of exp(logit - maximum) over every candidate.
    double exponentialSum(float maximum) const;

private:
    // Reused by keepOnly: a quarter-million-token vocabulary would otherwise allocate several
    // megabytes per token.
    std::vector<int> spareIds_;
    std::vector<float> spareLogits_;
};

class Sampler {
public:
    virtual ~Sampler() = default;
    virtual void apply(Candidates& candidates) = 0;
    // Tells the stage which token was chosen (or which prompt token came before).
    virtual void accept(int token) { (void)token; }
    virtual void reset() {}
};

// Divides the logit of each token seen in the last `window` tokens by `penalty` when positive
// and multiplies it when negative.
class RepetitionPenaltySampler final : public Sampler {
public:
    RepetitionPenaltySampler(float penalty, int window) : penalty_(penalty), window_(window) {}
    void apply(Candidates& candidates) override;
    // The most likely token of `count` logits in id order after the penalty, as greedy picking
    // after apply() finds it (the first of equal ones), without copying the logits; `pool`, when
    // given, takes a large vocabulary.
    int best(const float* logits, int count, ThreadPool* pool = nullptr) const;
    void accept(int token) override;
    void reset() override { recent_.clear(); }

private:
    float penalty_;
    int window_;
    std::deque<int> recent_;
};

class TemperatureSampler final : public Sampler {
public:
    explicit TemperatureSampler(float temperature) : temperature_(temperature) {}
    void apply(Candidates& candidates) override;

private:
    float temperature_;
};

class TopKSampler final : public Sampler {
public:
    explicit TopKSampler(int k) : k_(k) {}
    void apply(Candidates& candidates) override;

private:
    int k_;
};

// Keeps the smallest set of most likely tokens whose probabilities reach `p`.
class TopPSampler final : public Sampler {
public:
    explicit TopPSampler(float p) : p_(p) {}
    void apply(Candidates& candidates) override;

private:
    float p_;
};

// Drops tokens less likely than `p` times the most likely one.
class MinPSampler final : public Sampler {
public:
    explicit MinPSampler(float p) : p_(p) {}
    void apply(Candidates& candidates) override;

private:
    float p_;
};

class SamplerChain {
public:
    // Builds the chain of the parameters: repetition penalty, then greedy at temperature 0,
    // else temperature, top-k, top-p, min-p and a seeded draw.
    explicit SamplerChain(const SamplingParams& params);
    SamplerChain(std::vector<std::unique_ptr<Sampler>> stages, bool greedy, std::uint64_t seed);
    // `pool`, when given, takes the passes over a large vocabulary.
    int sample(const float* logits, int count, ThreadPool* pool = nullptr);
    void accept(int token);
    void reset();

private:
    std::vector<std::unique_ptr<Sampler>> stages_;
    bool greedy_ = false;
    // Set when the chain is greedy with the repetition penalty as its only stage: then a pick
    // reads the logits where they are.
    const RepetitionPenaltySampler* greedyPenalty_ = nullptr;
    std::mt19937_64 random_;
    Candidates candidates_;
};

}  // namespace tanvo::runtime
