#pragma once

// What a generation carries from one forward pass to the next: the key-value cache of every
// full-attention layer and the convolution window and recurrent state of every linear-attention
// layer, plus the number of positions already evaluated.

#include <cstddef>
#include <vector>

namespace tanvo::runtime {

struct AttentionCache {
    int width = 0;             // key-value heads x head size
    std::vector<float> keys;   // [positions][width], grown as positions are added
    std::vector<float> values;
    // Makes room for `positions` positions (doubling, up to `limit`), keeping what is stored.
    void reserve(int positions, int limit);
};

struct RecurrentCache {
    int convolutionWidth = 0;        // channels of the causal convolution
    int convolutionHistory = 0;      // kernel size - 1
    std::vector<float> convolution;  // [history][width], oldest first
    std::vector<float> state;        // [valueHeads][valueDim][keyDim]
};

class InferenceState {
public:
    int position = 0;       // positions evaluated so far
    int maxPositions = 0;   // capacity of the key-value caches
    // One entry per layer; a layer uses the one of its kind.
    std::vector<AttentionCache> attention;
    std::vector<RecurrentCache> recurrent;

    void reset();
    std::size_t byteCount() const;
};

}  // namespace tanvo::runtime
