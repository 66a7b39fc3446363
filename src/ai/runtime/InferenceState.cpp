#include "ai/runtime/InferenceState.h"

#include <algorithm>

namespace tanvo::runtime {

void InferenceState::reset() {
    position = 0;
    for (auto& layer : recurrent) {
        std::fill(layer.convolution.begin(), layer.convolution.end(), 0.0f);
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
