#pragma once

// The parts the Gemma text towers share: attention layers with query/key/value RMS norms and no
// score scaling, sliding-window and global layers with their own rotary tables, layers at the
// end of the stack that read the key-value cache of an earlier layer instead of keeping their
// own, and the tensor-name prefixes of their checkpoints.

#include "ai/runtime/InferenceState.h"
#include "ai/runtime/RotaryTable.h"
#include "ai/runtime/WeightMatrix.h"

#include <array>
#include <initializer_list>
#include <span>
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
    // Cache bytes one more position costs (global layers keeping a cache), and bytes a sliding
    // layer's cache holds at most whatever the context (its window twice plus one prompt batch).
    std::size_t cacheBytesPerPosition() const;
    std::size_t cacheFixedBytes() const;
    // `count` positions after `state.position`; out [count][hiddenSize]. Products in `alongside`
    // (of the same input) run in the job of the query/key/value projections.
    // `before` makes the input (see InputStep); `rotations`, when it covers this call's
    // positions under `rotary`, gives their angles (else they are worked out here).
    void run(InferenceState& state, const float* input, int count, float* out, ThreadPool& pool,
             const std::vector<MatmulTarget>& alongside = {}, const InputStep& before = {},
             const RotaryPositions* rotations = nullptr) const;
};

// Per-layer inputs of the small Gemma models: every token has its own slice of input for each
// layer, the token's per-layer embedding mixed with a projection of its (scaled) embedding.
struct GemmaPerLayerInputs {
    WeightMatrix embedding;   // [vocabulary][layers * dim]
    WeightMatrix projection;  // [layers * dim][hidden]
    std::vector<float> norm;  // [dim]
    int layers = 0, dim = 0, vocabulary = 0, hidden = 0;
    float epsilon = 1e-6f;
    // Tokens past the per-layer vocabulary take the first row (else zeros).
    bool outOfRangeTakesFirstRow = false;

    bool enabled() const { return dim > 0; }
    void load(WeightStore& weights, const std::string& prefix);
    std::size_t byteCount() const { return embedding.byteCount() + projection.byteCount() + norm.size() * sizeof(float); }
    // `embedded` [count][hidden] (already scaled); out [count][layers * dim].
    void compute(const int* tokens, const float* embedded, int count, float* out, ThreadPool& pool) const;
    // The two halves of `compute`: the projection (after `before`, which may make `embedded`),
    // then its mix with the tokens' per-layer embeddings (on the calling thread for a few tokens).
    void project(const float* embedded, int count, float* out, ThreadPool& pool, const InputStep& before = {}) const;
    void mix(const int* tokens, int count, float* out, ThreadPool& pool) const;
};

// A layer's use of its per-layer input: out = norm(projection(gelu(gate(x)) * input)).
struct GemmaPerLayerGate {
    WeightMatrix gate, projection;
    std::vector<float> norm;
    int hidden = 0, dim = 0;
    float epsilon = 1e-6f;

    void load(WeightStore& weights, const std::string& prefix);
    std::size_t byteCount() const { return gate.byteCount() + projection.byteCount() + norm.size() * sizeof(float); }
    // x [count][hidden]; input: this layer's slice of token t at input + t * inputStride; out [count][hidden].
    void run(const float* x, const float* input, std::size_t inputStride, int count, float* out, ThreadPool& pool) const;
    // The two halves of `run`: the products (after `before`, which may make x), into out before
    // its norm; then the norm of out (on the calling thread for a few tokens).
    void project(const float* x, const float* input, std::size_t inputStride, int count, float* out, ThreadPool& pool,
                 const InputStep& before = {}) const;
    void normalize(float* out, int count, ThreadPool& pool) const;
};

// Working rows of one call, carved out of a buffer the calling thread keeps between calls (a
// thread_local vector at the call site), so that decoding a token neither allocates nor clears
// memory. The contents are not cleared. A buffer a long prompt grew past `keptFloats` is given
// back when the call ends. That covers one prompt batch's rows of a layer call (an attention's
// queries and outputs for 512 positions of 4096 values each), so that the layers of a batch do
// not allocate, fault in and clear their rows again one after another. Each call site needs its
// own buffer: the rows alias it.
class ScratchRows {
public:
    static constexpr std::size_t keptFloats = std::size_t(1) << 22;
    static constexpr std::size_t maximumRows = 8;

    ScratchRows(std::vector<float>& store, std::initializer_list<std::size_t> sizes);
    ~ScratchRows();
    ScratchRows(const ScratchRows&) = delete;
    ScratchRows& operator=(const ScratchRows&) = delete;

    std::span<float> operator[](std::size_t index) const { return spans_[index]; }

private:
    std::vector<float>& store_;
    std::array<std::span<float>, maximumRows> spans_;
};

// The logits of `rows` inputs through `head`, capped at `cap` when it is positive:
// cap * tanh(y / cap), within the product's jobs (see `finishedMatmul`).
void cappedLogits(const WeightMatrix& head, const float* x, int rows, float cap, float* logits, ThreadPool& pool,
                  const InputStep& before = {});

// The first of `candidates` under which "<prefix><probe>" exists, else fails naming the probe.
std::string findTensorPrefix(const WeightStore& weights, const std::vector<std::string>& candidates,
                             const std::string& probe);

// Loading failure for a feature the engine does not run, naming the model.
[[noreturn]] void failUnsupported(const std::string& modelName, const ModelConfig& config, const std::string& feature);

}  // namespace tanvo::runtime
