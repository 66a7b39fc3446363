/*
 * Grows caches and scratch buffers on demand and rewinds the state for a new sequence, keeping the
 * memory so that a later run reuses it.
 */
#include "ai/runtime/InferenceState.h"

#include <algorithm>

namespace tanvo::runtime {

void AttentionCache::reserve(int positions, int limit) {
    std::size_t needed = std::size_t(positions) * std::size_t(width);
    if (keys.size() >= needed) return;
    std::size_t grown = std::max(needed, std::min(keys.size() * 2, std::size_t(limit) * std::size_t(width)));
    // At least 256 rows, but no more than `limit` unless `needed` itself exceeds it: with a limit
    // of 100, asking for 10 gives 100.
    grown = std::max(grown, std::size_t(256) * std::size_t(width));
    grown = std::min(grown, std::max(needed, std::size_t(limit) * std::size_t(width)));
    keys.resize(grown);
    values.resize(grown);
}

float* Workspace::floats(std::size_t slot, std::size_t count) {
    // Growing the outer vector moves the inner ones without their heap storage, so pointers handed
    // out for other slots stay valid.
    if (buffers_.size() <= slot) buffers_.resize(slot + 1);
    auto& buffer = buffers_[slot];
    if (buffer.size() < count) buffer.resize(count);
    return buffer.data();
}

void InferenceState::reset() {
    position = 0;
    visual.reset();
    // Old key and value rows stay in place; the recurrent buffers below need zeros, since their
    // contents carry over between steps.
    for (auto& layer : attention) layer.base = 0;
    for (auto& layer : recurrent) {
        std::fill(layer.convolution.begin(), layer.convolution.end(), 0.0f);
        layer.convolutionFirst = 0;
        std::fill(layer.state.begin(), layer.state.end(), 0.0f);
    }
}

std::size_t InferenceState::byteCount() const {
    std::size_t bytes = 0;
    for (const auto& layer : attention) bytes += (layer.keys.size() + layer.values.size()) * sizeof(float);
    for (const auto& layer : recurrent) bytes += (layer.convolution.size() + layer.state.size()) * sizeof(float);
    return bytes;
}

}  // namespace tanvo::runtime
