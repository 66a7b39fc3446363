#include "ai/runtime/Ops.h"

#include "ai/runtime/Kernels.h"
#include "ai/runtime/ThreadPool.h"

#include <algorithm>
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

void causalAttention(const float* queries, int queryCount, int firstPosition, const float* keys, const float* values,
                     int heads, int kvHeads, int headDim, float scale, float* out, ThreadPool& pool, int window,
                     const float* gates) {
    const int group = heads / kvHeads;
    const int kvWidth = kvHeads * headDim;
    const auto& k = kernels();
    pool.parallelFor(queryCount * heads, 1, [&](int begin, int end) {
        std::vector<float> scores;
        for (int job = begin; job < end; ++job) {
            const int t = job / heads, h = job % heads, kvHead = h / group;
            const int end = firstPosition + t + 1;
            const int first = window > 0 ? std::max(0, end - window) : 0;
            const int visible = end - first;
            const float* q = queries + (std::size_t(t) * heads + h) * headDim;
            const float* keyBase = keys + std::size_t(first) * kvWidth + kvHead * headDim;
            const float* valueBase = values + std::size_t(first) * kvWidth + kvHead * headDim;
            scores.resize(std::size_t(visible));
            for (int p = 0; p < visible; ++p)
                scores[std::size_t(p)] = k.dot(q, keyBase + std::size_t(p) * kvWidth, headDim) * scale;
            softmax(scores.data(), visible);
            float* o = out + (std::size_t(t) * heads + h) * headDim;
            std::fill(o, o + headDim, 0.0f);
            for (int p = 0; p < visible; ++p) k.axpy(scores[std::size_t(p)], valueBase + std::size_t(p) * kvWidth, o, headDim);
            if (gates) {
                const float* gate = gates + (std::size_t(t) * heads + h) * headDim;
                for (int i = 0; i < headDim; ++i) o[i] *= sigmoid(gate[i]);
            }
        }
    });
}

}  // namespace tanvo::runtime
