#pragma once

// Rotary position embedding with precomputed inverse frequencies, in the split-half layout:
// entry i of a head pairs with entry i + `half`, for the first `pairs` values of i.
//
// Two ways of choosing the frequencies appear in checkpoints:
// - default: the first `rotaryDim` entries rotate, frequency i = theta^(-2i / rotaryDim), and
//   entry i pairs with entry i + rotaryDim / 2;
// - proportional: frequencies are spaced over the whole head, theta^(-2i / headDim) for
//   i < rotaryDim / 2 and 0 beyond, and entry i pairs with entry i + headDim / 2.

#include <string>
#include <vector>

namespace tanvo::runtime {

class RotaryTable {
public:
    RotaryTable() = default;
    RotaryTable(int headDim, int rotaryDim, double theta, bool proportional);

    // Rotates one head of `headDim` floats to `position`.
    void apply(float* head, int position) const;
    // Rotates `count` consecutive heads of the same position.
    void apply(float* heads, int count, int headDim, int position) const;

    int half() const { return half_; }
    const std::vector<float>& inverseFrequencies() const { return inverse_; }

private:
    int half_ = 0;
    std::vector<float> inverse_;  // one per rotated pair
};

}  // namespace tanvo::runtime
