#pragma once

// Rotary position embedding with precomputed inverse frequencies, in the split-half layout:
// entry i of a head pairs with entry i + `half`, for the first `pairs` values of i.
//
// Two ways of choosing the frequencies appear in checkpoints:
// - default: the first `rotaryDim` entries rotate, frequency i = theta^(-2i / rotaryDim), and
//   entry i pairs with entry i + rotaryDim / 2;
// - proportional: frequencies are spaced over the whole head, theta^(-2i / headDim) for
//   i < rotaryDim / 2 and 0 beyond, and entry i pairs with entry i + headDim / 2.

#include <cstddef>
#include <string>
#include <vector>

namespace tanvo::runtime {

class RotaryTable;
class ThreadPool;

// The rotations of positions [first, first + count) under one table: the cosine and sine of
// every pair's angle at each position, worked out once for all the heads and layers that the
// table rotates at those positions (the angles cost more than the rotations).
struct RotaryPositions {
    const RotaryTable* table = nullptr;
    int first = 0, count = 0, pairs = 0;
    std::vector<float> cosines, sines;  // [count][pairs]
    bool covers(const RotaryTable& rotary, int from, int positions) const {
        return table == &rotary && first == from && count == positions;
    }
    const float* cosinesAt(int t) const { return cosines.data() + std::size_t(t) * pairs; }
    const float* sinesAt(int t) const { return sines.data() + std::size_t(t) * pairs; }
};

class RotaryTable {
public:
    RotaryTable() = default;
    RotaryTable(int headDim, int rotaryDim, double theta, bool proportional);

    // Rotates one head of `headDim` floats to `position`.
    void apply(float* head, int position) const;
    // Rotates `count` consecutive heads of the same position.
    void apply(float* heads, int count, int headDim, int position) const;
    // Rotates one head by the angles of `positions` at its t-th position (the same numbers as
    // apply(head, positions.first + t)).
    void apply(float* head, const RotaryPositions& positions, int t) const;
    // Fills `positions` for [first, first + count), over the pool's threads for many positions
    // (not from inside a pool job).
    void rotations(int first, int count, RotaryPositions& positions, ThreadPool& pool) const;

    int half() const { return half_; }
    const std::vector<float>& inverseFrequencies() const { return inverse_; }

private:
    int half_ = 0;
    std::vector<float> inverse_;  // one per rotated pair
};

}  // namespace tanvo::runtime
