#include "ai/runtime/Ops.h"

#include "ai/runtime/Kernels.h"
#include "ai/runtime/SharedParts.h"
#include "ai/runtime/StepProfile.h"
#include "ai/runtime/ThreadPool.h"


#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace tanvo::runtime {

void forEachRow(int count, ThreadPool& pool, const std::function<void(int begin, int end)>& body) {
    // Rows per chunk: a row of a model's hidden state is a few kilobytes of work.
    constexpr int grain = 8;
    if (count <= 2 * grain) {
        if (count > 0) body(0, count);
        return;
    }
    pool.parallelFor(count, grain, body);
}

namespace {

void rotaryAngle(int i, int rotaryDim, int position, float theta, float& c, float& s) {
    double frequency = std::pow(double(theta), -2.0 * i / rotaryDim);
    double angle = double(position) * frequency;
    c = float(std::cos(angle));
    s = float(std::sin(angle));
}

void rotate(float* head, int half, int i, float c, float s) {
    float x1 = head[i], x2 = head[i + half];
    head[i] = x1 * c - x2 * s;
    head[i + half] = x1 * s + x2 * c;
}

}  // namespace

void applyRotary(float* head, int rotaryDim, int position, float theta) {
    const int half = rotaryDim / 2;
    for (int i = 0; i < half; ++i) {
        float c, s;
        rotaryAngle(i, rotaryDim, position, theta, c, s);
        rotate(head, half, i, c, s);
    }
}

void RotaryAngles::set(int rotaryDim, int position, float theta) {
    const int half = rotaryDim / 2;
    cos_.resize(std::size_t(half));
    sin_.resize(std::size_t(half));
    for (int i = 0; i < half; ++i) rotaryAngle(i, rotaryDim, position, theta, cos_[std::size_t(i)], sin_[std::size_t(i)]);
}

void RotaryAngles::apply(float* head) const {
    const int half = int(cos_.size());
    for (int i = 0; i < half; ++i) rotate(head, half, i, cos_[std::size_t(i)], sin_[std::size_t(i)]);
}

void softmax(float* values, int n) {
    float maximum = *std::max_element(values, values + n);
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        values[i] = std::exp(values[i] - maximum);
        sum += values[i];
    }
    for (int i = 0; i < n; ++i) values[i] /= sum;
}

namespace {

// A query head against a range of positions: the scores' largest value and the sum of their
// exponentials relative to it.
struct PartialAttention {
    float largest;
    float sum;
};

// `group` consecutive query heads of one key-value head against positions [first, end): for each,
// its PartialAttention and the output weighted by the exponentials (not yet divided by the sum).
// A key or value row is read once for all the heads. `scores` is scratch of group * (end - first)
// floats; `out` and `results` hold `group` heads' worth.
void attendGroup(const float* queries, int group, const float* keys, const float* values, int kvWidth, int headDim,
                 float scale, int first, int end, float* scores, float* out, PartialAttention* results) {
    const auto& k = kernels();
    const int count = end - first;
    k.attentionScores(queries, group, keys + std::size_t(first) * kvWidth, values + std::size_t(first) * kvWidth,
                      std::size_t(kvWidth), headDim, count, scale, scores);
    for (int g = 0; g < group; ++g) {
        float* row = scores + std::size_t(g) * count;
        const float largest = *std::max_element(row, row + count);
        float sum = 0;
        for (int p = 0; p < count; ++p) {
            row[p] = std::exp(row[p] - largest);
            sum += row[p];
        }
        results[g] = {largest, sum};
    }
    std::fill(out, out + std::size_t(group) * headDim, 0.0f);
    k.attentionValues(scores, group, values + std::size_t(first) * kvWidth, std::size_t(kvWidth), headDim, count, out);
}

void applyGate(float* o, const float* gate, int headDim) {
    for (int i = 0; i < headDim; ++i) o[i] *= sigmoid(gate[i]);
}

// Positions one job of the split path covers at least: below this a split costs more than it saves.
constexpr int minimumPositionsPerSegment = 16;

// From this many queries on (a prompt's), the queries that share a key-value head go in blocks
// through `attentionRows`, which reads each key and value once for a whole block.
constexpr int minimumBlockedQueries = 16;
// Query rows (query heads of one key-value head times queries) of a block: enough to share each
// key's reading widely, few enough for a prompt's batch to make a block for every thread.
constexpr int rowsPerBlock = 64;
// Positions one part of a block's positions covers at least, when the blocks are too few to
// keep the threads busy, and at most: the parts go out one after another for all blocks, so
// that the threads read the same stretch of the cache at the same time, which then comes from
// the shared cache rather than from memory.
constexpr int minimumPositionsPerBlockPart = 512;
constexpr int maximumPositionsPerBlockPart = 2048;

using VisibleRange = std::pair<int, int>;

void blockedAttention(const float* queries, int queryCount, const float* keys, const float* values, int heads, int kvHeads,
                      int headDim, float scale, float* out, ThreadPool& pool, const float* gates,
                      const std::function<VisibleRange(int)>& visibleRange) {
    const int group = heads / kvHeads, kvWidth = kvHeads * headDim;
    const int perBlock = std::max(1, rowsPerBlock / group);
    const int blocks = (queryCount + perBlock - 1) / perBlock;
    const int units = kvHeads * blocks;
    const int widest = visibleRange(queryCount - 1).second - visibleRange(0).first;
    const int partsToShare = units >= 2 * pool.size() ? 1 : (2 * pool.size() + units - 1) / units;
    const int parts = std::max(std::clamp(std::min(partsToShare, widest / minimumPositionsPerBlockPart), 1, 64),
                               (widest + maximumPositionsPerBlockPart - 1) / maximumPositionsPerBlockPart);
    const int jobs = units * parts;
    const std::size_t blockRows = std::size_t(perBlock) * group;
    // Parts of one unit's rows when its positions are split; the last part to finish combines
    // them. The calling thread keeps their storage from one call to the next (a long prompt's
    // parts run to megabytes a layer), and the workers use it through these references.
    thread_local std::vector<float> partOutputStorage, partMaximumStorage, partSumStorage;
    std::vector<float>&partOutputs = partOutputStorage, &partMaxima = partMaximumStorage, &partSums = partSumStorage;
    std::unique_ptr<std::atomic<int>[]> partsLeft;
    if (parts > 1) {
        partOutputs.resize(std::size_t(jobs) * blockRows * headDim);
        partMaxima.resize(std::size_t(jobs) * blockRows);
        partSums.resize(std::size_t(jobs) * blockRows);
        partsLeft.reset(new std::atomic<int>[std::size_t(units)]);
        for (int unit = 0; unit < units; ++unit) partsLeft[std::size_t(unit)].store(parts, std::memory_order_relaxed);
    }
    // Row r of a unit's block (query t0 + r / group, head kvHead * group + r % group), divided by
    // its sum, gated and stored.
    const auto finish = [&](int kvHead, int t0, int r, const float* o, float sum) {
        const int t = t0 + r / group, head = kvHead * group + r % group;
        float* target = out + (std::size_t(t) * heads + head) * headDim;
        for (int i = 0; i < headDim; ++i) target[i] = o[i] / sum;
        if (gates) applyGate(target, gates + (std::size_t(t) * heads + head) * headDim, headDim);
    };
    pool.parallelFor(jobs, 1, [&](int begin, int end) {
        thread_local std::vector<float> rowQueries, rowOutputs, rowMaxima, rowSums;
        thread_local std::vector<int> rowFirst, rowEnd;
        for (int job = begin; job < end; ++job) {
            // The blocks of the latest queries, which see the most positions, go first.
            const int unit = units - 1 - job % units, part = job / units;
            const int kvHead = unit % kvHeads, block = unit / kvHeads;
            const int t0 = block * perBlock, t1 = std::min(queryCount, t0 + perBlock);
            const int rows = (t1 - t0) * group;
            rowQueries.resize(std::size_t(rows) * headDim);
            rowFirst.resize(std::size_t(rows));
            rowEnd.resize(std::size_t(rows));
            for (int t = t0; t < t1; ++t) {
                std::copy_n(queries + (std::size_t(t) * heads + std::size_t(kvHead) * group) * headDim,
                            std::size_t(group) * headDim, rowQueries.data() + std::size_t(t - t0) * group * headDim);
                const auto [first, last] = visibleRange(t);
                std::fill_n(rowFirst.data() + std::size_t(t - t0) * group, group, first);
                std::fill_n(rowEnd.data() + std::size_t(t - t0) * group, group, last);
            }
            const int first = visibleRange(t0).first, last = visibleRange(t1 - 1).second;
            const int length = (last - first + parts - 1) / parts;
            const int from = std::min(last, first + part * length), to = std::min(last, from + length);
            float *o, *maxima, *sums;
            if (parts > 1) {
                const std::size_t slot = std::size_t(unit) * parts + part;
                o = partOutputs.data() + slot * blockRows * headDim;
                maxima = partMaxima.data() + slot * blockRows;
                sums = partSums.data() + slot * blockRows;
            } else {
                rowOutputs.resize(std::size_t(rows) * headDim);
                rowMaxima.resize(std::size_t(rows));
                rowSums.resize(std::size_t(rows));
                o = rowOutputs.data();
                maxima = rowMaxima.data();
                sums = rowSums.data();
            }
            kernels().attentionRows(rowQueries.data(), rows, keys + std::size_t(kvHead) * headDim,
                                    values + std::size_t(kvHead) * headDim, std::size_t(kvWidth), headDim, from, to,
                                    rowFirst.data(), rowEnd.data(), scale, o, maxima, sums);
            if (parts == 1) {
                for (int r = 0; r < rows; ++r) finish(kvHead, t0, r, o + std::size_t(r) * headDim, sums[r]);
                continue;
            }
            if (partsLeft[std::size_t(unit)].fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
            // The softmax of the whole from each part's largest score and sum.
            rowOutputs.resize(std::size_t(headDim));
            const std::size_t firstSlot = std::size_t(unit) * parts;
            for (int r = 0; r < rows; ++r) {
                float largest = -std::numeric_limits<float>::infinity();
                for (int s = 0; s < parts; ++s) largest = std::max(largest, partMaxima[(firstSlot + s) * blockRows + r]);
                std::fill(rowOutputs.begin(), rowOutputs.end(), 0.0f);
                float sum = 0;
                for (int s = 0; s < parts; ++s) {
                    const std::size_t slot = firstSlot + s;
                    if (partSums[slot * blockRows + r] == 0) continue;
                    const float factor = std::exp(partMaxima[slot * blockRows + r] - largest);
                    sum += partSums[slot * blockRows + r] * factor;
                    kernels().axpy(factor, partOutputs.data() + (slot * blockRows + r) * headDim, rowOutputs.data(), headDim);
                }
                finish(kvHead, t0, r, rowOutputs.data(), sum);
            }
        }
    }, ThreadPool::Order::interleaved);
}

// The input steps of one attention job, taken part by part by the threads that start the job;
// each thread waits until every part is done before it reads a query or key.
class SharedInputSteps {
public:
    explicit SharedInputSteps(const AttentionInputSteps* steps) : steps_(steps) {}

    void runOnce() {
        if (steps_) parts_.takeAll(steps_->parts, steps_->part);
    }

private:
    const AttentionInputSteps* steps_;
    SharedParts parts_;
};

}  // namespace

void causalAttention(const float* queries, int queryCount, int firstPosition, const float* keys, const float* values,
                     int heads, int kvHeads, int headDim, float scale, float* out, ThreadPool& pool, int window,
                     const float* gates, const AttentionInputSteps* inputSteps) {
    const ScopedStep step(DecodeStep::attention);
    if (inputSteps && inputSteps->parts <= 0) inputSteps = nullptr;
    const int group = heads / kvHeads;
    const int kvWidth = kvHeads * headDim;
    const auto visibleRange = [&](int t) {
        const int end = firstPosition + t + 1;
        return std::pair{window > 0 ? std::max(0, end - window) : 0, end};
    };
    if (queryCount >= minimumBlockedQueries) {
        if (inputSteps)
            pool.parallelFor(inputSteps->parts, 1, [&](int begin, int end) {
                for (int p = begin; p < end; ++p) inputSteps->part(p);
            });
        blockedAttention(queries, queryCount, keys, values, heads, kvHeads, headDim, scale, out, pool, gates, visibleRange);
        return;
    }
    // A decode step has a job per head only, fewer than the threads, and each job reads its
    // key-value head from memory on one thread: over a longer context the positions of each
    // key-value head are cut into segments. A job is one segment of one key-value head for all
    // the query heads that share it (the rows are read once for them), and the thread that
    // finishes a head's last segment combines the segments (the softmax of the whole from each
    // segment's largest score and sum).
    const auto [lastFirst, lastEnd] = visibleRange(queryCount - 1);
    const int widest = lastEnd - lastFirst;
    const int units = queryCount * kvHeads;
    const int wanted = (2 * pool.size() + units - 1) / units;
    const int segments = std::min(wanted, widest / minimumPositionsPerSegment);
    if (segments >= 2) {
        const int jobs = units * segments;
        // Every layer of a decode step comes here: the calling thread keeps the segments' storage
        // from one call to the next (allocating and clearing up to a hundred kilobytes a layer
        // took about a tenth of a decode step's attention), and the workers use it through these
        // pointers. Each job writes its own slots before any is read, so nothing needs clearing.
        thread_local std::vector<float> partialOutputStorage;
        thread_local std::vector<PartialAttention> partialStorage;
        thread_local std::unique_ptr<std::atomic<int>[]> segmentsLeftStorage;
        thread_local std::size_t segmentsLeftCapacity = 0;
        if (partialOutputStorage.size() < std::size_t(jobs) * group * headDim)
            partialOutputStorage.resize(std::size_t(jobs) * group * headDim);
        if (partialStorage.size() < std::size_t(jobs) * group) partialStorage.resize(std::size_t(jobs) * group);
        if (segmentsLeftCapacity < std::size_t(units)) {
            segmentsLeftStorage.reset(new std::atomic<int>[std::size_t(units)]);
            segmentsLeftCapacity = std::size_t(units);
        }
        float* const partialOutputs = partialOutputStorage.data();
        PartialAttention* const partials = partialStorage.data();
        std::atomic<int>* const segmentsLeft = segmentsLeftStorage.get();
        for (int unit = 0; unit < units; ++unit) segmentsLeft[std::size_t(unit)].store(segments, std::memory_order_relaxed);
        const auto combine = [&](int unit) {
            const int t = unit / kvHeads;
            for (int g = 0; g < group; ++g) {
                const int head = t * heads + unit % kvHeads * group + g;
                const auto partial = [&](int s) { return std::size_t(unit * segments + s) * group + g; };
                float largest = -std::numeric_limits<float>::infinity();
                for (int s = 0; s < segments; ++s) largest = std::max(largest, partials[partial(s)].largest);
                float* o = out + std::size_t(head) * headDim;
                std::fill(o, o + headDim, 0.0f);
                float sum = 0;
                for (int s = 0; s < segments; ++s) {
                    const PartialAttention& part = partials[partial(s)];
                    if (part.sum == 0) continue;
                    const float factor = std::exp(part.largest - largest);
                    sum += part.sum * factor;
                    kernels().axpy(factor, partialOutputs + partial(s) * headDim, o, headDim);
                }
                for (int i = 0; i < headDim; ++i) o[i] /= sum;
                if (gates) applyGate(o, gates + std::size_t(head) * headDim, headDim);
            }
        };
        SharedInputSteps shared(inputSteps);
        pool.parallelFor(jobs, 1, [&](int begin, int end) {
            shared.runOnce();
            thread_local std::vector<float> scores;
            // Jobs run segment by segment, each thread a run of them: the rows of all the
            // key-value heads of a position lie together, so a thread reads one stretch of the
            // cache.
            for (int job = begin; job < end; ++job) {
                const int unit = job % units, segment = job / units;
                const int t = unit / kvHeads, kvHead = unit % kvHeads;
                const auto [first, last] = visibleRange(t);
                const int length = (last - first + segments - 1) / segments;
                const int from = first + segment * length, to = std::min(last, from + length);
                const std::size_t part = std::size_t(unit * segments + segment) * group;
                float* o = partialOutputs + part * headDim;
                if (from >= to) {
                    for (int g = 0; g < group; ++g) partials[part + g] = {-std::numeric_limits<float>::infinity(), 0.0f};
                    std::fill(o, o + std::size_t(group) * headDim, 0.0f);
                } else {
                    if (scores.size() < std::size_t(group) * (to - from)) scores.resize(std::size_t(group) * (to - from));
                    attendGroup(queries + (std::size_t(t) * heads + kvHead * group) * headDim, group, keys + kvHead * headDim,
                                values + kvHead * headDim, kvWidth, headDim, scale, from, to, scores.data(), o,
                                partials + part);
                }
                if (segmentsLeft[std::size_t(unit)].fetch_sub(1, std::memory_order_acq_rel) == 1) combine(unit);
            }
        });
        return;
    }
    // Without segments: a job per key-value head and query when there are enough of them to go
    // round, else a job per query head.
    const int perJob = units >= pool.size() ? group : 1;
    SharedInputSteps shared(inputSteps);
    pool.parallelFor(queryCount * heads / perJob, 1, [&](int begin, int end) {
        shared.runOnce();
        thread_local std::vector<float> scores;
        thread_local std::vector<PartialAttention> results;
        results.resize(std::size_t(perJob));
        for (int job = begin; job < end; ++job) {
            const int firstHead = job * perJob, t = firstHead / heads, h = firstHead % heads, kvHead = h / group;
            const auto [first, last] = visibleRange(t);
            if (scores.size() < std::size_t(perJob) * (last - first)) scores.resize(std::size_t(perJob) * (last - first));
            float* o = out + std::size_t(firstHead) * headDim;
            attendGroup(queries + std::size_t(firstHead) * headDim, perJob, keys + kvHead * headDim, values + kvHead * headDim,
                        kvWidth, headDim, scale, first, last, scores.data(), o, results.data());
            for (int g = 0; g < perJob; ++g) {
                float* head = o + std::size_t(g) * headDim;
                for (int i = 0; i < headDim; ++i) head[i] /= results[g].sum;
                if (gates) applyGate(head, gates + (std::size_t(firstHead) + g) * headDim, headDim);
            }
        }
    });
}

}  // namespace tanvo::runtime
