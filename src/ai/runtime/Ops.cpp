#include "ai/runtime/Ops.h"

#include "ai/runtime/Kernels.h"
#include "ai/runtime/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tanvo::runtime {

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

void softCapAll(float* values, std::size_t count, float cap, ThreadPool& pool) {
    constexpr std::size_t chunk = 8192;
    pool.parallelFor(int((count + chunk - 1) / chunk), 1, [&](int first, int last) {
        const std::size_t end = std::min(count, std::size_t(last) * chunk);
        for (std::size_t j = std::size_t(first) * chunk; j < end; ++j) values[j] = softCap(values[j], cap);
    });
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

// One query head against positions [first, end) of its key-value head: the scores' largest value,
// the sum of their exponentials relative to it, and the output weighted by those exponentials
// (not yet divided by the sum). `scores` is scratch of at least end - first floats.
struct PartialAttention {
    float largest;
    float sum;
};

PartialAttention attendRange(const float* q, const float* keys, const float* values, int kvWidth, int headDim, float scale,
                             int first, int end, float* scores, float* out) {
    const auto& k = kernels();
    const int count = end - first;
    float largest = -std::numeric_limits<float>::infinity();
    for (int p = 0; p < count; ++p) {
        scores[p] = k.dot(q, keys + std::size_t(first + p) * kvWidth, headDim) * scale;
        largest = std::max(largest, scores[p]);
    }
    float sum = 0;
    for (int p = 0; p < count; ++p) {
        scores[p] = std::exp(scores[p] - largest);
        sum += scores[p];
    }
    std::fill(out, out + headDim, 0.0f);
    for (int p = 0; p < count; ++p) k.axpy(scores[p], values + std::size_t(first + p) * kvWidth, out, headDim);
    return {largest, sum};
}

void applyGate(float* o, const float* gate, int headDim) {
    for (int i = 0; i < headDim; ++i) o[i] *= sigmoid(gate[i]);
}

// Positions one job of the split path covers at least: below this a split costs more than it saves.
constexpr int minimumPositionsPerSegment = 128;

}  // namespace

void causalAttention(const float* queries, int queryCount, int firstPosition, const float* keys, const float* values,
                     int heads, int kvHeads, int headDim, float scale, float* out, ThreadPool& pool, int window,
                     const float* gates) {
    const int group = heads / kvHeads;
    const int kvWidth = kvHeads * headDim;
    const auto visibleRange = [&](int t) {
        const int end = firstPosition + t + 1;
        return std::pair{window > 0 ? std::max(0, end - window) : 0, end};
    };
    // A decode step has a job per head only, fewer than the threads: over a long context each
    // head's positions are cut into segments computed apart and then combined (the softmax of
    // the whole from each segment's largest score and sum).
    const auto [lastFirst, lastEnd] = visibleRange(queryCount - 1);
    const int widest = lastEnd - lastFirst;
    const int wanted = (2 * pool.size() + queryCount * heads - 1) / (queryCount * heads);
    const int segments = std::min(wanted, widest / minimumPositionsPerSegment);
    if (segments >= 2) {
        const int jobs = queryCount * heads * segments;
        std::vector<float> partialOutputs(std::size_t(jobs) * headDim);
        std::vector<PartialAttention> partials(static_cast<std::size_t>(jobs));
        pool.parallelFor(jobs, 1, [&](int begin, int end) {
            thread_local std::vector<float> scores;
            // Jobs run segment by segment, so threads working at the same time read the same
            // stretch of keys and values (for the heads sharing a key-value head) from the cache.
            for (int job = begin; job < end; ++job) {
                const int head = job % (queryCount * heads), segment = job / (queryCount * heads);
                const int t = head / heads, h = head % heads;
                const auto [first, last] = visibleRange(t);
                const int length = (last - first + segments - 1) / segments;
                const int from = first + segment * length, to = std::min(last, from + length);
                const int part = head * segments + segment;
                float* o = partialOutputs.data() + std::size_t(part) * headDim;
                if (from >= to) {
                    partials[std::size_t(part)] = {-std::numeric_limits<float>::infinity(), 0.0f};
                    std::fill(o, o + headDim, 0.0f);
                    continue;
                }
                if (scores.size() < std::size_t(to - from)) scores.resize(std::size_t(to - from));
                const int kvHead = h / group;
                partials[std::size_t(part)] =
                    attendRange(queries + (std::size_t(t) * heads + h) * headDim, keys + kvHead * headDim,
                                values + kvHead * headDim, kvWidth, headDim, scale, from, to, scores.data(), o);
            }
        });
        for (int head = 0; head < queryCount * heads; ++head) {
            float largest = -std::numeric_limits<float>::infinity();
            for (int s = 0; s < segments; ++s) largest = std::max(largest, partials[std::size_t(head * segments + s)].largest);
            float* o = out + std::size_t(head) * headDim;
            std::fill(o, o + headDim, 0.0f);
            float sum = 0;
            for (int s = 0; s < segments; ++s) {
                const PartialAttention& part = partials[std::size_t(head * segments + s)];
                if (part.sum == 0) continue;
                const float factor = std::exp(part.largest - largest);
                sum += part.sum * factor;
                kernels().axpy(factor, partialOutputs.data() + std::size_t(head * segments + s) * headDim, o, headDim);
            }
            for (int i = 0; i < headDim; ++i) o[i] /= sum;
            if (gates) applyGate(o, gates + std::size_t(head) * headDim, headDim);
        }
        return;
    }
    pool.parallelFor(queryCount * heads, 1, [&](int begin, int end) {
        thread_local std::vector<float> scores;
        for (int job = begin; job < end; ++job) {
            const int t = job / heads, h = job % heads, kvHead = h / group;
            const auto [first, last] = visibleRange(t);
            if (scores.size() < std::size_t(last - first)) scores.resize(std::size_t(last - first));
            float* o = out + (std::size_t(t) * heads + h) * headDim;
            const PartialAttention whole =
                attendRange(queries + (std::size_t(t) * heads + h) * headDim, keys + kvHead * headDim,
                            values + kvHead * headDim, kvWidth, headDim, scale, first, last, scores.data(), o);
            for (int i = 0; i < headDim; ++i) o[i] /= whole.sum;
            if (gates) applyGate(o, gates + (std::size_t(t) * heads + h) * headDim, headDim);
        }
    });
}

}  // namespace tanvo::runtime
