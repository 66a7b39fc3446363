/*
 * Turns positions into cosines and sines and rotates attention heads with them. The constructor
 * fixes the frequencies, and each overload of apply ends in the same pairwise rotation. One-off
 * calls work out the angles on the spot, while rotations fills a RotaryPositions once for many
 * heads to read by row.
 */
#include "ai/runtime/RotaryTable.h"

#include "ai/runtime/Ops.h"

#include <cmath>

namespace tanvo::runtime {

// With headDim 8, rotaryDim 4 and theta 10000, the default form pairs 0-2 and 1-3 at frequencies 1
// and 0.01; the proportional form pairs 0-4 and 1-5 at 1 and 0.1. Other entries stay unrotated.
RotaryTable::RotaryTable(int headDim, int rotaryDim, double theta, bool proportional) {
    const int pairs = rotaryDim / 2;
    half_ = proportional ? headDim / 2 : pairs;
    const double denominator = proportional ? headDim : rotaryDim;
    inverse_.resize(std::size_t(pairs));
    for (int i = 0; i < pairs; ++i) inverse_[std::size_t(i)] = float(std::pow(theta, -2.0 * i / denominator));
}

namespace {

// The cosine and sine of each pair's angle at `position`.
void anglesAt(const std::vector<float>& inverse, int position, float* cosines, float* sines) {
    for (std::size_t i = 0; i < inverse.size(); ++i) {
        const double angle = double(position) * inverse[i];
        cosines[i] = float(std::cos(angle));
        sines[i] = float(std::sin(angle));
    }
}

void rotate(float* head, int pairs, int half, const float* cosines, const float* sines) {
    for (int i = 0; i < pairs; ++i) {
        const float c = cosines[i], s = sines[i];
        // Both entries are read before either is written, since each result needs both old values.
        const float x1 = head[i], x2 = head[i + half];
        head[i] = x1 * c - x2 * s;
        head[i + half] = x1 * s + x2 * c;
    }
}

}  // namespace

// With a count of 1 only offset 0 is used, so headDim can be 0.
void RotaryTable::apply(float* head, int position) const { apply(head, 1, 0, position); }

void RotaryTable::apply(float* heads, int count, int headDim, int position) const {
    thread_local std::vector<float> cosines, sines;
    cosines.resize(inverse_.size());
    sines.resize(inverse_.size());
    anglesAt(inverse_, position, cosines.data(), sines.data());
    for (int h = 0; h < count; ++h) rotate(heads + std::size_t(h) * headDim, int(inverse_.size()), half_, cosines.data(), sines.data());
}

// Needs t in [0, positions.count) and positions filled by this table; neither is checked here.
void RotaryTable::apply(float* head, const RotaryPositions& positions, int t) const {
    rotate(head, int(inverse_.size()), half_, positions.cosinesAt(t), positions.sinesAt(t));
}

void RotaryTable::rotations(int first, int count, RotaryPositions& positions, ThreadPool& pool) const {
    // Keeps this table's address, so the table must not move or die while positions is in use.
    positions.table = this;
    positions.first = first;
    positions.count = count;
    positions.pairs = int(inverse_.size());
    positions.cosines.resize(std::size_t(count) * inverse_.size());
    positions.sines.resize(std::size_t(count) * inverse_.size());
    forEachRow(count, pool, [&](int begin, int end) {
        for (int t = begin; t < end; ++t)
            anglesAt(inverse_, first + t, positions.cosines.data() + std::size_t(t) * inverse_.size(),
                     positions.sines.data() + std::size_t(t) * inverse_.size());
    });
}

}  // namespace tanvo::runtime
