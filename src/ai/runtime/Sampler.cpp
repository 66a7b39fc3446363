/*
 * Picks the next token from a row of logits. A chain copies the logits into a Candidates list,
 * lets its stages change or shorten that list in order, then draws from the softmax of what is
 * left; a temperature of zero or less instead takes the largest penalized logit straight from the
 * row. Stages share the list's state: whoever changes logits must clear the probabilities, and
 * sortedDescending may stay true only while the order holds. Sampling does not record the chosen
 * token, so the caller passes it to accept for the repetition penalty to see it.
 */
#include "ai/runtime/Sampler.h"

#include "ai/runtime/Engine.h"
#include "ai/runtime/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace tanvo::runtime {

// Resets every piece of state a former call left behind, so one list can be reused for many rows.
// Ids run 0, 1, 2 and so on, so at first a token's position equals its id.
void Candidates::assign(const float* values, int count) {
    ids.resize(std::size_t(count));
    std::iota(ids.begin(), ids.end(), 0);
    logits.assign(values, values + count);
    probabilities.clear();
    sortedDescending = false;
}

// Needs at least one candidate. Subtracting the maximum makes the largest exponent 0, so exp
// cannot overflow however large the logits are, and the shift cancels out in the division.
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

namespace {

// Lists at least this long are spread over the pool, in blocks of this many candidates (fixed,
// so that sums do not depend on the number of threads).
constexpr std::size_t parallelMinimum = 65536;
constexpr std::size_t parallelBlock = 8192;

}  // namespace

// Returns positions in the current list, not token ids, best first. The list itself is left
// unchanged.
std::vector<std::uint32_t> Candidates::bestPositions(std::size_t count) {
    const std::size_t n = ids.size();
    count = std::min(count, n);
    // Equal logits are ordered by id. As ids are distinct this leaves no ties, so the serial and
    // the block-wise path return the same positions.
    auto better = [&](std::uint32_t a, std::uint32_t b) {
        return logits[a] > logits[b] || (logits[a] == logits[b] && ids[a] < ids[b]);
    };
    std::vector<std::uint32_t> positions;
    // The block path pays off only when each block gives up a small share of itself: at most 8192
    // / 8 = 1024 positions. That limit also ensures that the first, full block alone supplies
    // enough candidates for the final sort.
    if (!pool || n < parallelMinimum || count * 8 > parallelBlock) {
        positions.resize(n);
        std::iota(positions.begin(), positions.end(), 0u);
        std::partial_sort(positions.begin(), positions.begin() + std::ptrdiff_t(count), positions.end(), better);
        positions.resize(count);
        return positions;
    }
    // The best of the whole list are among the best `count` of each block.
    const std::size_t blocks = (n + parallelBlock - 1) / parallelBlock;
    positions.resize(blocks * count);
    // The last block can be shorter than count, so each block records how many slots it filled.
    // With 65537 candidates and a count of 256, the ninth block fills just one.
    std::vector<std::size_t> found(blocks);
    pool->parallelFor(int(blocks), 1, [&](int first, int last) {
        std::vector<std::uint32_t> block;
        for (int b = first; b < last; ++b) {
            const std::size_t begin = std::size_t(b) * parallelBlock, end = std::min(n, begin + parallelBlock);
            block.resize(end - begin);
            std::iota(block.begin(), block.end(), std::uint32_t(begin));
            const std::size_t take = std::min(count, block.size());
            std::partial_sort(block.begin(), block.begin() + std::ptrdiff_t(take), block.end(), better);
            std::copy(block.begin(), block.begin() + std::ptrdiff_t(take), positions.begin() + std::ptrdiff_t(b * count));
            found[std::size_t(b)] = take;
        }
    });
    // Closes the gaps left by short blocks. The write index never passes the read index, so this
    // works in place.
    std::size_t kept = 0;
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t i = 0; i < found[b]; ++i) positions[kept++] = positions[b * count + i];
    positions.resize(kept);
    std::partial_sort(positions.begin(), positions.begin() + std::ptrdiff_t(count), positions.end(), better);
    positions.resize(count);
    return positions;
}

// Positions {2, 0} on ids {7, 8, 9} leave {9, 7}: the new list takes the order of the positions.
// The caller must set sortedDescending to match.
void Candidates::keepOnly(const std::vector<std::uint32_t>& positions, std::size_t count) {
    // Entries are gathered into spare buffers because the positions refer to the old list, which
    // must stay intact until the last is read. Swapping keeps both allocations for the next call.
    count = std::min(count, positions.size());
    spareIds_.resize(count);
    spareLogits_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        spareIds_[i] = ids[positions[i]];
        spareLogits_[i] = logits[positions[i]];
    }
    ids.swap(spareIds_);
    logits.swap(spareLogits_);
    probabilities.clear();
}

// The maximum should be the largest logit in the list, which keeps each term at 1 or below.
double Candidates::exponentialSum(float maximum) const {
    const std::size_t n = logits.size();
    auto sumOf = [&](std::size_t begin, std::size_t end) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += std::exp(logits[i] - maximum);
        return sum;
    };
    if (!pool || n < parallelMinimum) return sumOf(0, n);
    const std::size_t blocks = (n + parallelBlock - 1) / parallelBlock;
    std::vector<double> partial(blocks);
    pool->parallelFor(int(blocks), 1, [&](int first, int last) {
        for (int b = first; b < last; ++b)
            partial[std::size_t(b)] = sumOf(std::size_t(b) * parallelBlock, std::min(n, std::size_t(b + 1) * parallelBlock));
    });
    // Partial sums are added in block order, not in the order the threads finish, because
    // floating-point addition depends on order.
    double sum = 0;
    for (double p : partial) sum += p;
    return sum;
}

void Candidates::truncate(std::size_t count) {
    if (count >= ids.size()) return;
    ids.resize(count);
    logits.resize(count);
    if (!probabilities.empty()) probabilities.resize(count);
}

void RepetitionPenaltySampler::apply(Candidates& candidates) {
    if (penalty_ == 1.0f || recent_.empty()) return;
    // The set makes a token that occurs several times in the window count once, so the penalty is
    // not compounded.
    std::unordered_set<int> seen(recent_.begin(), recent_.end());
    // Both branches lower the logit for a penalty above 1. With 1.25, a logit of 2.5 becomes 2.0
    // and -2.0 becomes -2.5; dividing the negative one would have raised it.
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
    // Lowering single logits can break a descending order, so later stages must not rely on it.
    candidates.sortedDescending = false;
    candidates.probabilities.clear();
}

namespace {

// The first id of [begin, end) with the largest logit, where the ids in `seen` (sorted, all within
// the range) count with their penalized logits: its value and id (id -1 when no value beats -inf).
struct Best {
    float value;
    int id;
};

// For the range [0, 10) with seen ids 3 and 7, it scans 0 to 2, weighs 3, scans 4 to 6, weighs 7,
// then scans 8 and 9. Ids are visited in ascending order and only a strictly larger value wins, so
// the lowest id wins a tie.
Best bestInRange(const float* logits, int begin, int end, const int* seen, const int* seenEnd, float penalty) {
    Best best{-std::numeric_limits<float>::infinity(), -1};
    // Runs of untouched ids between the seen ones, each seen id with its penalized logit. A run
    // goes by blocks: the maximum of a block with independent running maxima (a single running
    // best would make each step wait for the one before), then the first id holding it.
    auto scan = [&](int from, int to) {
        constexpr int block = 256, lanes = 8;
        int i = from;
        for (; i + block <= to; i += block) {
            float lane[lanes];
            for (int j = 0; j < lanes; ++j) lane[j] = -std::numeric_limits<float>::infinity();
            for (int j = 0; j < block; j += lanes)
                for (int l = 0; l < lanes; ++l) lane[l] = logits[i + j + l] > lane[l] ? logits[i + j + l] : lane[l];
            float blockBest = lane[0];
            for (int l = 1; l < lanes; ++l) blockBest = lane[l] > blockBest ? lane[l] : blockBest;
            // The search runs only when a block improves on the best so far. It finds an exact
            // match because blockBest was copied from this block.
            if (blockBest > best.value) best = {blockBest, int(std::find(logits + i, logits + i + block, blockBest) - logits)};
        }
        for (; i < to; ++i)
            if (logits[i] > best.value) best = {logits[i], i};
    };
    int next = begin;
    for (const int* token = seen; token != seenEnd; ++token) {
        scan(next, *token);
        const float logit = logits[*token];
        const float value = logit > 0 ? logit / penalty : logit * penalty;
        if (value > best.value) best = {value, *token};
        next = *token + 1;
    }
    scan(next, end);
    return best;
}

}  // namespace

// Gives the greedy choice without building a candidate list or changing the logits.
int RepetitionPenaltySampler::best(const float* logits, int count, ThreadPool* pool) const {
    std::vector<int> seen;
    if (penalty_ != 1.0f)
        for (int token : recent_)
            if (token >= 0 && token < count) seen.push_back(token);
    // bestInRange needs the seen ids ascending and without repeats: a repeat would start the next
    // scan one past the token and weigh it again.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    // A whole vocabulary is read from the caches of the threads that computed it: in blocks on
    // the pool, each block's first best, then the first best of the blocks in order (the same id
    // as one pass in order).
    const int blocks =
        pool && std::size_t(count) >= parallelMinimum ? int((std::size_t(count) + parallelBlock - 1) / parallelBlock) : 1;
    std::vector<Best> results(static_cast<std::size_t>(blocks));
    const auto run = [&](int block) {
        const int begin = int(std::size_t(block) * parallelBlock);
        const int end = block + 1 == blocks ? count : int(std::size_t(begin) + parallelBlock);
        const int* seenEnd = seen.data() + seen.size();
        // Cuts the sorted ids down to those in [begin, end), so each block handles its own
        // penalties and no id is handled twice.
        const int* first = std::lower_bound(static_cast<const int*>(seen.data()), seenEnd, begin);
        const int* last = std::lower_bound(first, seenEnd, end);
        results[std::size_t(block)] = bestInRange(logits, begin, end, first, last, penalty_);
    };
    if (blocks == 1) run(0);
    else pool->parallelFor(blocks, 1, [&](int begin, int end) {
            for (int block = begin; block < end; ++block) run(block);
        });
    // Starting from id 0 gives a valid token even when no logit beats minus infinity.
    Best best{-std::numeric_limits<float>::infinity(), 0};
    for (const Best& result : results)
        if (result.id >= 0 && result.value > best.value) best = result;
    return best.id;
}

// Keeps the latest window_ tokens. With a window of 3, accepting 1, 2, 3, 4 leaves 2, 3, 4.
void RepetitionPenaltySampler::accept(int token) {
    if (window_ <= 0) return;
    recent_.push_back(token);
    while (int(recent_.size()) > window_) recent_.pop_front();
}

// Dividing by a positive number keeps the order of the logits, so sortedDescending remains valid.
void TemperatureSampler::apply(Candidates& candidates) {
    if (temperature_ <= 0 || temperature_ == 1.0f) return;
    for (auto& logit : candidates.logits) logit /= temperature_;
    candidates.probabilities.clear();
}

// When k covers the whole list nothing is sorted, so the stage after this must look at
// sortedDescending and not assume an order.
void TopKSampler::apply(Candidates& candidates) {
    if (k_ <= 0 || std::size_t(k_) >= candidates.ids.size()) return;
    candidates.keepOnly(candidates.bestPositions(std::size_t(k_)), std::size_t(k_));
    candidates.sortedDescending = true;
}

// Keeps the shortest run of best candidates whose probabilities reach p_. With probabilities 0.5,
// 0.3, 0.15, 0.05 and p_ = 0.7 the mass goes 0.5, 0.8, so two are kept.
void TopPSampler::apply(Candidates& candidates) {
    if (p_ >= 1.0f || candidates.ids.empty()) return;
    // Find the best candidates of a growing head of the list until they hold the mass; the
    // whole list is rarely needed. The sum of the softmax runs over every candidate once.
    const std::size_t n = candidates.ids.size();
    std::vector<std::uint32_t> positions;
    double sum = 0;
    float maximum = 0;
    // The head grows 256, 4096, 65536 and so on, capped at n. Reaching n ends the loop even if
    // rounding leaves the mass just short of p_.
    for (std::size_t head = std::min<std::size_t>(256, n);; head = std::min(n, head * 16)) {
        if (candidates.sortedDescending) {
            positions.resize(head);
            std::iota(positions.begin(), positions.end(), 0u);
        } else {
            positions = candidates.bestPositions(head);
        }
        // Zero means not worked out yet: the best candidate alone adds exp(0) = 1 to the sum.
        // Larger heads begin with the same best candidate, so both values stay right for later
        // rounds.
        if (sum == 0) {
            maximum = candidates.logits[positions[0]];
            sum = candidates.exponentialSum(maximum);
        }
        double mass = 0;
        std::size_t keep = 0;
        for (; keep < head; ++keep) {
            mass += float(std::exp(candidates.logits[positions[keep]] - maximum) / sum);
            if (mass >= p_) {
                // The candidate that reaches the mass is itself kept, hence the increment before
                // leaving the loop.
                ++keep;
                break;
            }
        }
        if (mass >= p_ || head == n) {
            candidates.keepOnly(positions, std::max<std::size_t>(1, std::min(keep, head)));
            candidates.sortedDescending = true;
            return;
        }
    }
}

void MinPSampler::apply(Candidates& candidates) {
    if (p_ <= 0 || candidates.ids.empty()) return;
    float maximum = *std::max_element(candidates.logits.begin(), candidates.logits.end());
    // Compares in logit space, which needs no softmax: a probability of at least p_ times the
    // largest means a logit of at least maximum + log(p_). With p_ = 0.1 and a maximum of 5, the
    // cut is about 2.7.
    const float cut = maximum + std::log(p_);
    std::vector<int> ids;
    std::vector<float> logits;
    // Survivors keep their relative order, so a sorted list remains sorted.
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
    auto penalty = std::make_unique<RepetitionPenaltySampler>(params.repetitionPenalty, params.repetitionContext);
    greedy_ = params.temperature <= 0;
    // The raw pointer is taken before the move; the object stays where it is and lives as long as
    // stages_ holds it. It lets sample skip the candidate list.
    if (greedy_) greedyPenalty_ = penalty.get();
    stages_.push_back(std::move(penalty));
    // The order matters: top-k and top-p see logits already penalized and scaled, so the
    // temperature changes how many candidates top-p keeps.
    if (!greedy_) {
        stages_.push_back(std::make_unique<TemperatureSampler>(params.temperature));
        stages_.push_back(std::make_unique<TopKSampler>(params.topK));
        stages_.push_back(std::make_unique<TopPSampler>(params.topP));
        stages_.push_back(std::make_unique<MinPSampler>(params.minP));
    }
    // A seed of 0 asks for one from the clock, so only a nonzero seed gives repeatable draws.
    std::uint64_t seed = params.seed ? params.seed
                                     : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    random_.seed(seed);
}

SamplerChain::SamplerChain(std::vector<std::unique_ptr<Sampler>> stages, bool greedy, std::uint64_t seed)
    : stages_(std::move(stages)), greedy_(greedy), random_(seed) {}

int SamplerChain::sample(const float* logits, int count, ThreadPool* pool) {
    if (greedyPenalty_ && count > 0) return greedyPenalty_->best(logits, count, pool);
    // The pool must be set before the stages run, as the list uses it for its searches and sums.
    candidates_.pool = pool;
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
    // Walks the running sum until it passes the target. With probabilities 0.5, 0.3, 0.2 and a
    // target of 0.6, the sums 0.5 and 0.8 select the second. The strict comparison means a
    // candidate of probability 0 is not chosen here.
    for (std::size_t i = 0; i < candidates_.ids.size(); ++i) {
        sum += candidates_.probabilities[i];
        if (target < sum) return candidates_.ids[i];
    }
    // Rounding can leave the total slightly below 1 and the target above it; the last candidate
    // then takes the remainder.
    return candidates_.ids.back();
}

void SamplerChain::accept(int token) {
    for (auto& stage : stages_) stage->accept(token);
}

void SamplerChain::reset() {
    for (auto& stage : stages_) stage->reset();
}

}  // namespace tanvo::runtime
