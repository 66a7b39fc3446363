#pragma once

// The parts the Gemma text towers share: attention layers with query/key/value RMS norms and no
// score scaling, sliding-window and global layers with their own rotary tables, layers at the
// end of the stack that read the key-value cache of an earlier layer instead of keeping their
// own, and the tensor-name prefixes of their checkpoints.

#include "ai/runtime/InferenceState.h"
#include "ai/runtime/RotaryTable.h"
#include "ai/runtime/WeightMatrix.h"

#include <string>
#include <vector>

namespace tanvo::runtime {

class ModelConfig;
class ThreadPool;
class WeightStore;

// Which layers slide, and whose cache each layer reads.
struct GemmaLayerPlan {
    std::vector<bool> sliding;
    std::vector<int> cacheSource;  // the layer whose key-value cache a layer uses (itself when it keeps one)
    int firstSharedLayer = 0;      // layers from here on reuse an earlier layer's cache
    bool ownsCache(int layer) const { return cacheSource[std::size_t(layer)] == layer; }
};

// Reads "layer_types" (else every `pattern`-th layer global) and "num_kv_shared_layers".
GemmaLayerPlan readGemmaLayerPlan(const ModelConfig& config, int layerCount, int slidingPattern);

// The rotary settings of one layer type: "rope_parameters" keyed by layer type, with the
// fallbacks given. Fails naming the model for a scaling type the engine does not run.
RotaryTable readGemmaRotary(const ModelConfig& config, const char* layerType, int headDim, double fallbackTheta,
                            const std::string& modelName);

struct GemmaAttention {
    WeightMatrix query, key, value, output;
    std::vector<float> queryNorm, keyNorm;
    int heads = 0, kvHeads = 0, headDim = 0;
    int window = 0;                 // 0 = every earlier position
    const RotaryTable* rotary = nullptr;
    int cacheLayer = 0;             // the entry of InferenceState::attention to read
    bool ownsCache = true;          // false = only reads a cache another layer filled
    bool valuesFromKeys = false;    // values are the key projection before its norm
    float epsilon = 1e-6f;

    void load(WeightStore& weights, const std::string& prefix, int hiddenSize);
    std::size_t byteCount() const;
    // `count` positions after `state.position`; out [count][hiddenSize].
    void run(InferenceState& state, const float* input, int count, float* out, ThreadPool& pool) const;
};

// The first of `candidates` under which "<prefix><probe>" exists, else fails naming the probe.
std::string findTensorPrefix(const WeightStore& weights, const std::vector<std::string>& candidates,
                             const std::string& probe);

// Loading failure for a feature the engine does not run, naming the model.
[[noreturn]] void failUnsupported(const std::string& modelName, const ModelConfig& config, const std::string& feature);

}  // namespace tanvo::runtime
