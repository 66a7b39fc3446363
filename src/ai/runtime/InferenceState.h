#pragma once

// What a generation carries from one forward pass to the next: the key-value cache of every
// full-attention layer and the convolution window and recurrent state of every linear-attention
// layer, plus the number of positions already evaluated.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace tanvo::runtime {

struct AttentionCache {
    int width = 0;             // key-value heads x head size
    std::vector<float> keys;   // [positions][width], grown as positions are added
    // Position of the first stored row: sliding-window layers drop rows no query can see any more.
    int base = 0;
    std::vector<float> values;
    // Makes room for `positions` positions (doubling, up to `limit`), keeping what is stored.
    void reserve(int positions, int limit);
};

struct RecurrentCache {
    int convolutionWidth = 0;        // channels of the causal convolution
    int convolutionHistory = 0;      // kernel size - 1
    // A ring of history + 1 rows of `width`: the last `convolutionHistory` inputs, oldest first
    // from row `convolutionFirst` on, then one free row, so that a single new input is written
    // in place and nothing moves.
    std::vector<float> convolution;
    int convolutionFirst = 0;
    std::vector<float> state;        // per value head, its rows in the delta rule's tiles (Kernels.h)

    // Row `index` counted from the oldest input (index `convolutionHistory` is the free row).
    float* convolutionRow(int index) {
        return convolution.data() +
               std::size_t((convolutionFirst + index) % (convolutionHistory + 1)) * std::size_t(convolutionWidth);
    }
};

// What the images of a prompt bring to a vision-language model's forward pass, indexed by the
// prompt token's position.
struct VisualPrompt {
    std::vector<int> featureRow;                 // per prompt token: its row of `embeddings`, or -1 (text)
    std::vector<float> embeddings;               // [rows][hidden]: replace the image tokens' embeddings
    std::vector<std::vector<float>> deepstack;   // per early layer: [rows][hidden] added after that layer
    std::vector<std::array<int, 3>> positions;   // per prompt token: rotary position (time, height, width)
    int positionDelta = 0;                       // added to the positions of tokens after the prompt
};

// Buffers of a forward pass, kept from one pass to the next: a decode step would otherwise
// allocate the same few hundred kilobytes every token, and the system would fault the pages in
// again each time the allocator had returned them.
class Workspace {
public:
    // `count` floats of buffer `slot`, holding whatever an earlier pass left there. Growing one
    // buffer leaves the others where they are.
    float* floats(std::size_t slot, std::size_t count);

private:
    std::vector<std::vector<float>> buffers_;
};

class InferenceState {
public:
    int position = 0;       // positions evaluated so far
    int maxPositions = 0;   // capacity of the key-value caches
    // One entry per layer; a layer uses the one of its kind.
    std::vector<AttentionCache> attention;
    std::vector<RecurrentCache> recurrent;
    // The prompt's images, for the families that read them; null for text.
    std::shared_ptr<const VisualPrompt> visual;
    // Scratch of the forward pass; not part of what the state carries.
    Workspace workspace;

    void reset();
    std::size_t byteCount() const;
};

}  // namespace tanvo::runtime
