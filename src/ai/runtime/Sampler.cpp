#include "ai/runtime/Sampler.h"

#include "ai/runtime/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace tanvo::runtime {

void Candidates::assign(const float* values, int count) {
    ids.resize(std::size_t(count));
    std::iota(ids.begin(), ids.end(), 0);
    logits.assign(values, values + count);
    probabilities.clear();
    sortedDescending = false;
}

void Candidates::sortTop(std::size_t count) {
    count = std::min(count, ids.size());
    std::vector<std::size_t> order(ids.size());
    std::iota(order.begin(), order.end(), 0);
    auto better = [&](std::size_t a, std::size_t b) {
        return logits[a] > logits[b] || (logits[a] == logits[b] && ids[a] < ids[b]);
    };
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(count), order.end(), better);
    std::vector<int> newIds(ids.size());
    std::vector<float> newLogits(ids.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newIds[i] = ids[order[i]];
        newLogits[i] = logits[order[i]];
    }
    ids.swap(newIds);
    logits.swap(newLogits);
    probabilities.clear();
    sortedDescending = count == ids.size();
}

void Candidates::normalize() {
    float maximum = *std::max_element(logits.begin(), logits.end());
    probabilities.resize(logits.size());
    double sum = 0;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        probabilities[i] = std::exp(logits[i] - maximum);
        sum += probabilities[i];
    }
    for (auto& p : probabilities) p = float(p / sum);
}

void Candidates::truncate(std::size_t count) {
    if (count >= ids.size()) return;
    ids.resize(count);
    logits.resize(count);
    if (!probabilities.empty()) probabilities.resize(count);
}

void RepetitionPenaltySampler::apply(Candidates& candidates) {
    if (penalty_ == 1.0f || recent_.empty()) return;
    std::unordered_set<int> seen(recent_.begin(), recent_.end());
    auto penalize = [&](float& logit) { logit = logit > 0 ? logit / penalty_ : logit * penalty_; };
    for (int token : seen) {
        // The full vocabulary is listed in id order before any stage reorders it.
        if (token >= 0 && std::size_t(token) < candidates.ids.size() && candidates.ids[std::size_t(token)] == token) {
            penalize(candidates.logits[std::size_t(token)]);
            continue;
        }
        for (std::size_t i = 0; i < candidates.ids.size(); ++i)
            if (candidates.ids[i] == token) penalize(candidates.logits[i]);
    }
    candidates.sortedDescending = false;
    candidates.probabilities.clear();
}

void RepetitionPenaltySampler::accept(int token) {
    if (window_ <= 0) return;
    recent_.push_back(token);
    while (int(recent_.size()) > window_) recent_.pop_front();
}

void TemperatureSampler::apply(Candidates& candidates) {
    if (temperature_ <= 0 || temperature_ == 1.0f) return;
    for (auto& logit : candidates.logits) logit /= temperature_;
    candidates.probabilities.clear();
}

void TopKSampler::apply(Candidates& candidates) {
    if (k_ <= 0 || std::size_t(k_) >= candidates.ids.size()) return;
    candidates.sortTop(std::size_t(k_));
    candidates.truncate(std::size_t(k_));
    candidates.sortedDescending = true;
}

void TopPSampler::apply(Candidates& candidates) {
    if (p_ >= 1.0f || candidates.ids.empty()) return;
    // Sort a growing head of the list until it holds the mass; the full sort is rarely needed.
    std::size_t head = std::min<std::size_t>(256, candidates.ids.size());
    for (;;) {
        if (!candidates.sortedDescending) candidates.sortTop(head);
        candidates.normalize();
        double mass = 0;
        std::size_t keep = 0;
        for (; keep < head; ++keep) {
            mass += candidates.probabilities[keep];
            if (mass >= p_) {
                ++keep;
                break;
            }
        }
        if (mass >= p_ || head == candidates.ids.size()) {
            candidates.truncate(std::max<std::size_t>(1, std::min(keep, head)));
            candidates.sortedDescending = true;
            return;
        }
        head = std::min(candidates.ids.size(), head * 16);
        candidates.sortedDescending = false;
    }
}

void MinPSampler::apply(Candidates& candidates) {
    if (p_ <= 0 || candidates.ids.empty()) return;
    float maximum = *std::max_element(candidates.logits.begin(), candidates.logits.end());
    const float cut = maximum + std::log(p_);
    std::vector<int> ids;
    std::vector<float> logits;
    for (std::size_t i = 0; i < candidates.ids.size(); ++i)
        if (candidates.logits[i] >= cut) {
            ids.push_back(candidates.ids[i]);
            logits.push_back(candidates.logits[i]);
        }
    candidates.ids.swap(ids);
    candidates.logits.swap(logits);
    candidates.probabilities.clear();
}

SamplerChain::SamplerChain(const SamplingParams& params) {
    stages_.push_back(std::make_unique<RepetitionPenaltySampler>(params.repetitionPenalty, params.repetitionContext));
    greedy_ = params.temperature <= 0;
    if (!greedy_) {
        stages_.push_back(std::make_unique<TemperatureSampler>(params.temperature));
        stages_.push_back(std::make_unique<TopKSampler>(params.topK));
        stages_.push_back(std::make_unique<TopPSampler>(params.topP));
        stages_.push_back(std::make_unique<MinPSampler>(params.minP));
    }
    std::uint64_t seed = params.seed ? params.seed
                                     : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    random_.seed(seed);
}

SamplerChain::SamplerChain(std::vector<std::unique_ptr<Sampler>> stages, bool greedy, std::uint64_t seed)
    : stages_(std::move(stages)), greedy_(greedy), random_(seed) {}

int SamplerChain::sample(const float* logits, int count) {
    candidates_.assign(logits, count);
    for (auto& stage : stages_) stage->apply(candidates_);
    if (greedy_) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < candidates_.ids.size(); ++i)
            if (candidates_.logits[i] > candidates_.logits[best]) best = i;
        return candidates_.ids[best];
    }
    candidates_.normalize();  // over the candidates left, so their probabilities sum to 1
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    double target = uniform(random_);
    double sum = 0;
    for (std::size_t i = 0; i < candidates_.ids.size(); ++i) {
        sum += candidates_.probabilities[i];
        if (target < sum) return candidates_.ids[i];
    }
    return candidates_.ids.back();
}

void SamplerChain::accept(int token) {
    for (auto& stage : stages_) stage->accept(token);
}

void SamplerChain::reset() {
    for (auto& stage : stages_) stage->reset();
}

}  // namespace tanvo::runtime
