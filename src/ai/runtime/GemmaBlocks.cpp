/*
 * Supplies the parts shared by the Gemma models: reading the layer plan and rotary settings,
 * scratch memory, per-layer inputs, capped logits and attention with its key and value cache.
 * Structs are filled with sizes first, then loaded, then run. Several operations are split into a
 * product and a later norm or mix, so that a caller can pass pending work as the step before the
 * next product. Attention changes the cache in the state but leaves the position alone; the caller
 * advances it once all layers have read it.
 */
#include "ai/runtime/GemmaBlocks.h"

#include "ai/runtime/Activations.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/StepProfile.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tanvo::runtime {

// Throws unconditionally, so callers continue after it only when the feature is absent.
void failUnsupported(const std::string& modelName, const ModelConfig& config, const std::string& feature) {
    throw EngineError(EngineError::Kind::unsupported,
                      "The " + modelName + " model in " + config.path() + " uses " + feature + ", which the engine does not run");
}

// Decides each layer's kind and which layer's cache it reads. An explicit "layer_types" list wins;
// slidingPattern matters only without one.
GemmaLayerPlan readGemmaLayerPlan(const ModelConfig& config, int layerCount, int slidingPattern) {
    GemmaLayerPlan plan;
    plan.sliding.resize(std::size_t(layerCount));
    auto types = config.text().find("layer_types");
    if (types != config.text().end() && types->is_array()) {
        if (int(types->size()) != layerCount) config.fail("\"layer_types\" does not list every layer");
        for (int i = 0; i < layerCount; ++i) {
            const auto& type = (*types)[std::size_t(i)];
            if (!type.is_string()) config.fail("\"layer_types\" holds a value that is not text");
            const std::string text = type.get<std::string>();
            if (text != "sliding_attention" && text != "full_attention")
                config.fail("\"layer_types\" holds the unknown layer type \"" + text + "\"");
            plan.sliding[std::size_t(i)] = text == "sliding_attention";
        }
    } else {
        if (slidingPattern <= 0) config.fail("\"sliding_window_pattern\" must be positive");
        // Every slidingPattern-th layer is global: with 5, these are layers 4, 9, 14 and so on.
        for (int i = 0; i < layerCount; ++i) plan.sliding[std::size_t(i)] = (i + 1) % slidingPattern != 0;
    }
    const int shared = config.intOr("num_kv_shared_layers", 0);
    // At least one layer has to own a cache, otherwise the sharing layers would have no source.
    if (shared >= layerCount) config.fail("\"num_kv_shared_layers\" leaves no layer with its own cache");
    plan.firstSharedLayer = layerCount - shared;
    plan.cacheSource.resize(std::size_t(layerCount));
    for (int i = 0; i < layerCount; ++i) {
        plan.cacheSource[std::size_t(i)] = i;
        if (i < plan.firstSharedLayer) continue;
        // The last layer of the same kind that keeps its own cache.
        int source = -1;
        // Searches backwards from the last owner. With 10 layers, pattern 5 and 3 sharing, layers
        // 7 and 8 read the cache of layer 6, and layer 9, a global one, reads that of layer 4. A
        // source therefore precedes its readers and has run before them in each pass.
        for (int j = plan.firstSharedLayer - 1; j >= 0; --j)
            if (plan.sliding[std::size_t(j)] == plan.sliding[std::size_t(i)]) {
                source = j;
                break;
            }
        if (source < 0) config.fail("a layer that shares its cache has no earlier layer of its kind to share with");
        plan.cacheSource[std::size_t(i)] = source;
    }
    return plan;
}

// Builds the table for one kind of layer. Without "rope_parameters", or for keys missing in it,
// the fallback theta, the full head and the default type apply.
RotaryTable readGemmaRotary(const ModelConfig& config, const char* layerType, int headDim, double fallbackTheta,
                            const std::string& modelName) {
    double theta = fallbackTheta;
    double partial = 1.0;
    std::string type = "default";
    auto rope = config.text().find("rope_parameters");
    if (rope != config.text().end() && rope->is_object()) {
        auto entry = rope->find(layerType);
        const bool keyed = entry != rope->end() && entry->is_object();
        // The settings may be nested under the layer type or lie flat in the object; a flat object
        // serves both kinds.
        const nlohmann::json& settings = keyed ? *entry : *rope;
        // In the flat form one object describes both kinds, so the sliding layers look for their
        // own base frequency first and use the common one if it is absent.
        const char* thetaKey = !keyed && std::string(layerType) == "sliding_attention" && settings.contains("rope_local_base_freq")
                                   ? "rope_local_base_freq"
                                   : "rope_theta";
        if (auto it = settings.find(thetaKey); it != settings.end() && it->is_number()) theta = it->get<double>();
        if (auto it = settings.find("partial_rotary_factor"); it != settings.end() && it->is_number())
            partial = it->get<double>();
        if (auto it = settings.find("rope_type"); it != settings.end() && it->is_string()) type = it->get<std::string>();
    }
    // This separate block is not applied, so any type in it other than the default is refused
    // instead of being ignored.
    if (auto scaling = config.text().find("rope_scaling"); scaling != config.text().end() && scaling->is_object())
        if (auto it = scaling->find("rope_type"); it != scaling->end() && it->is_string() && it->get<std::string>() != "default")
            failUnsupported(modelName, config, "the rotary scaling \"" + it->get<std::string>() + "\"");
    if (type != "default" && type != "proportional")
        failUnsupported(modelName, config, "the rotary scaling \"" + type + "\"");
    if (theta <= 0) config.fail("\"rope_theta\" must be positive");
    // Truncates and then rounds down to an even number, as rotation works on pairs: a head of 256
    // with factor 0.25 gives 64, a head of 50 with factor 0.5 gives 25 and then 24.
    const int rotaryDim = int(headDim * partial) / 2 * 2;
    if (rotaryDim <= 0 || rotaryDim > headDim) config.fail("the rotary dimension does not fit the head size");
    return RotaryTable(headDim, rotaryDim, theta, type == "proportional");
}

// Returns the first candidate whose probe tensor exists, so the order of candidates is their
// priority. The list must not be empty, since the error message names its first entry.
std::string findTensorPrefix(const WeightStore& weights, const std::vector<std::string>& candidates,
                             const std::string& probe) {
    for (const auto& candidate : candidates)
        if (weights.contains(candidate + probe)) return candidate;
    throw EngineError(EngineError::Kind::invalidModel,
                      "Missing tensor \"" + candidates.front() + probe + "\" in the model weights");
}

// Cuts one vector into consecutive spans. Sizes 6, 6 and 4 need 16 floats and start at 0, 6 and
// 12. Contents are left over from earlier use, so callers write before they read.
ScratchRows::ScratchRows(std::vector<float>& store, std::initializer_list<std::size_t> sizes) : store_(store) {
    std::size_t total = 0;
    for (std::size_t size : sizes) total += size;
    // The store only grows here, which lets repeated calls reuse it. Growing may move the memory,
    // so a store must not back a second ScratchRows while spans of the first are in use.
    if (store_.size() < total) store_.resize(total);
    if (sizes.size() > maximumRows) throw std::logic_error("ScratchRows: too many rows");
    std::size_t offset = 0, index = 0;
    for (std::size_t size : sizes) {
        spans_[index++] = std::span<float>(store_.data() + offset, size);
        offset += size;
    }
}

ScratchRows::~ScratchRows() {
    // Swapping with an empty vector gives the memory back, which clear() would not do. One very
    // long prompt thus does not pin its buffers to the thread.
    if (store_.capacity() > keptFloats) std::vector<float>().swap(store_);
}

// The cap is applied as the finishing step of the product; a cap of 0 or less gives plain logits.
void cappedLogits(const WeightMatrix& head, const float* x, int rows, float cap, float* logits, ThreadPool& pool,
                  const InputStep& before) {
    if (cap > 0) finishedMatmul(head, activations().softCap, cap, x, rows, logits, pool, before);
    else matmul(head, x, rows, logits, pool, before);
}

// One embedding row or projected row holds the slices of all layers side by side, layers * dim
// values, while the norm of dim values is shared by all the slices. The size fields have to be set
// before this call.
void GemmaPerLayerInputs::load(WeightStore& weights, const std::string& prefix) {
    embedding = weights.matrix(prefix + "embed_tokens_per_layer", vocabulary, layers * dim);
    projection = weights.matrix(prefix + "per_layer_model_projection", layers * dim, hidden);
    norm = weights.floats(prefix + "per_layer_projection_norm.weight", {dim});
}

// Both halves in the order they need: mix reads what project left in out. Callers that want to
// defer the second half call them separately.
void GemmaPerLayerInputs::compute(const int* tokens, const float* embedded, int count, float* out, ThreadPool& pool) const {
    project(embedded, count, out, pool);
    mix(tokens, count, out, pool);
}

void GemmaPerLayerInputs::project(const float* embedded, int count, float* out, ThreadPool& pool,
                                  const InputStep& before) const {
    const ScopedStep step(DecodeStep::perLayerInputs);
    matmul(projection, embedded, count, out, pool, before);
}

// Turns each projected row in out into the final per-layer input, in place, by normalizing every
// layer's slice and blending in the token's own embedding.
void GemmaPerLayerInputs::mix(const int* tokens, int count, float* out, ThreadPool& pool) const {
    const ScopedStep step(DecodeStep::perLayerInputs);
    const auto& k = kernels();
    const std::size_t width = std::size_t(layers) * dim;
    const float projectionScale = 1.0f / std::sqrt(float(hidden));
    const float tokenScale = std::sqrt(float(dim));
    const float mix = 1.0f / std::sqrt(2.0f);
    forEachRow(count, pool, [&](int begin, int end) {
        // Each thread's own row of the token's per-layer embedding.
        thread_local std::vector<float> store;
        ScratchRows scratch(store, {width});
        const std::span<float> own = scratch[0];
        for (int t = begin; t < end; ++t) {
            float* row = out + std::size_t(t) * width;
            // The per-layer vocabulary can be smaller than the main one. Ids beyond it take row 0
            // or zeros, depending on the flag; with zeros only the projected part remains.
            // Negative ids are not handled here and have to be rejected by the caller.
            if (tokens[t] < vocabulary) embedding.copyRow(tokens[t], own.data());
            else if (outOfRangeTakesFirstRow) embedding.copyRow(0, own.data());
            else std::fill(own.begin(), own.end(), 0.0f);
            for (int l = 0; l < layers; ++l) {
                float* slice = row + std::size_t(l) * dim;
                for (int j = 0; j < dim; ++j) slice[j] *= projectionScale;
                k.rmsNorm(slice, norm.data(), epsilon, dim, slice);
                const float* token = own.data() + std::size_t(l) * dim;
                // A normalized value of 1.0 and a token value of 0.05 with dim 256 give (1.0 +
                // 0.05 * 16) * 0.7071, about 1.27.
                for (int j = 0; j < dim; ++j) slice[j] = (slice[j] + token[j] * tokenScale) * mix;
            }
        }
    });
}

void GemmaPerLayerGate::load(WeightStore& weights, const std::string& prefix) {
    gate = weights.matrix(prefix + "per_layer_input_gate", dim, hidden);
    projection = weights.matrix(prefix + "per_layer_projection", hidden, dim);
    norm = weights.floats(prefix + "post_per_layer_input_norm.weight", {hidden});
}

void GemmaPerLayerGate::run(const float* x, const float* input, std::size_t inputStride, int count, float* out,
                            ThreadPool& pool) const {
    project(x, input, inputStride, count, out, pool);
    normalize(out, count, pool);
}

// Gates x down to dim values, combines them with the layer's slice of the per-layer input and
// projects back to the hidden size. The result still needs normalize before it is added to x.
void GemmaPerLayerGate::project(const float* x, const float* input, std::size_t inputStride, int count, float* out,
                                ThreadPool& pool, const InputStep& before) const {
    const ScopedStep step(DecodeStep::perLayerInputs);
    chainedMatmul(gate, activations().geluMultiply, input, inputStride, projection, x, count, out, pool, before);
}

void GemmaPerLayerGate::normalize(float* out, int count, ThreadPool& pool) const {
    const ScopedStep step(DecodeStep::perLayerInputs);
    const auto& k = kernels();
    forEachRow(count, pool, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            float* row = out + std::size_t(t) * hidden;
            k.rmsNorm(row, norm.data(), epsilon, hidden, row);
        }
    });
}

// Shapes follow from the head fields, so those and the two flags have to be set first.
void GemmaAttention::load(WeightStore& weights, const std::string& prefix, int hiddenSize) {
    query = weights.matrix(prefix + "q_proj", heads * headDim, hiddenSize);
    output = weights.matrix(prefix + "o_proj", hiddenSize, heads * headDim);
    queryNorm = weights.floats(prefix + "q_norm.weight", {headDim});
    // A layer that borrows its cache computes only queries. Its key and value matrices stay empty
    // and add nothing to byteCount.
    if (!ownsCache) return;
    key = weights.matrix(prefix + "k_proj", kvHeads * headDim, hiddenSize);
    if (!valuesFromKeys) value = weights.matrix(prefix + "v_proj", kvHeads * headDim, hiddenSize);
    keyNorm = weights.floats(prefix + "k_norm.weight", {headDim});
}

std::size_t GemmaAttention::byteCount() const {
    return query.byteCount() + key.byteCount() + value.byteCount() + output.byteCount() +
           (queryNorm.size() + keyNorm.size()) * sizeof(float);
}

// Counts keys and values, hence the factor 2; values are stored even when they are copied from the
// keys. With 4 key-value heads of 128 floats a position takes 4096 bytes.
std::size_t GemmaAttention::cacheBytesPerPosition() const {
    return ownsCache && window == 0 ? 2 * std::size_t(kvHeads) * headDim * sizeof(float) : 0;
}

std::size_t GemmaAttention::cacheFixedBytes() const {
    constexpr std::size_t promptBatch = 512;
    // Mirrors the growth rule in run for a batch of promptBatch rows: a window of 512 gives 2 *
    // 512 + 512 = 1536 rows for keys and as many for values.
    return ownsCache && window > 0 ? 2 * (2 * std::size_t(window) + promptBatch) * kvHeads * headDim * sizeof(float) : 0;
}

// Makes room in the cache, projects queries and the new keys and values in one job, then
// normalizes, rotates and attends. The pointers into the cache are taken after the resizing, which
// may move its memory. Rotations passed by the caller are used if they cover these positions.
void GemmaAttention::run(InferenceState& state, const float* input, int count, float* out, ThreadPool& pool,
                         const std::vector<MatmulTarget>& alongside, const InputStep& before,
                         const RotaryPositions* rotations) const {
    const ScopedStep step(DecodeStep::attention);
    const auto& k = kernels();
    const int first = state.position;
    const int queryWidth = heads * headDim, kvWidth = kvHeads * headDim;
    // For a sharing layer this is the source layer's cache, which already holds this call's rows
    // because the source ran earlier.
    AttentionCache& cache = state.attention[std::size_t(cacheLayer)];
    thread_local std::vector<float> store;
    ScratchRows scratch(store, {std::size_t(count) * queryWidth, std::size_t(count) * queryWidth});
    const std::span<float> queries = scratch[0], attended = scratch[1];
    // The query/key/value projections of the input, with the caller's products of it.
    thread_local std::vector<MatmulTarget> targets;
    // Replaces the targets of the previous call while keeping the vector's capacity.
    targets.assign(alongside.begin(), alongside.end());
    targets.push_back({&query, queries.data()});
    if (ownsCache) {
        if (window > 0) {
            // A sliding layer keeps only the rows a query can still see: when the buffer is full,
            // the last window - 1 rows move to its start.
            int kept = first - cache.base;
            const std::size_t allocated = cache.keys.size() / std::size_t(kvWidth);
            // Rows move only when the new ones do not fit, so most single-token steps copy
            // nothing. With window 4, 10 rows allocated, 9 kept and 3 new, the last 3 rows move to
            // the start, base grows by 6 and the new rows go to rows 3 to 5.
            if (std::size_t(kept + count) > allocated && kept > window - 1) {
                const int shift = kept - (window - 1);
                const std::size_t moved = std::size_t(window - 1) * kvWidth;
                std::memmove(cache.keys.data(), cache.keys.data() + std::size_t(shift) * kvWidth, moved * sizeof(float));
                std::memmove(cache.values.data(), cache.values.data() + std::size_t(shift) * kvWidth, moved * sizeof(float));
                // base is the position stored in row 0, so it has to grow by exactly the rows
                // dropped for first - base to stay a valid row index.
                cache.base += shift;
                kept = window - 1;
            }
            const std::size_t needed = std::size_t(kept + count);
            if (needed > allocated) {
                // Allocates about two windows plus the batch, so that roughly a window of further
                // tokens fits before the next move. The resize keeps the rows already stored.
                const std::size_t rows = std::max(needed, std::size_t(2 * window + count));
                cache.keys.resize(rows * kvWidth);
                cache.values.resize(rows * kvWidth);
            }
        } else {
            // Global layers drop nothing, so the cache has to hold all positions up to the end of
            // this batch.
            cache.reserve(first + count, state.maxPositions);
        }
    }
    const int stored = first - cache.base;  // row of the first new position
    // The projections write straight into the cache rows after the stored ones. A sharing layer
    // gets null pointers here, which are not dereferenced because it has no key heads to process.
    float* keys = ownsCache ? cache.keys.data() + std::size_t(stored) * kvWidth : nullptr;
    float* values = ownsCache ? cache.values.data() + std::size_t(stored) * kvWidth : nullptr;
    if (ownsCache) {
        targets.push_back({&key, keys});
        if (!valuesFromKeys) targets.push_back({&value, values});
    }
    // Falls back to computing the rotations here when none were passed or they belong to other
    // positions.
    if (!rotations || !rotations->covers(*rotary, first, count)) {
        thread_local RotaryPositions own;
        rotary->rotations(first, count, own, pool);
        rotations = &own;
    }
    // The step in before runs as part of this call and may be what fills input, so nothing above
    // reads the input's values.
    matmul(targets, input, count, pool, before);
    // The norms and rotations of the new rows, a head of one position a part (the keys' heads
    // after the queries'), inside the attention's job.
    const int keyHeads = ownsCache ? kvHeads : 0;
    const AttentionInputSteps inputSteps{count * (heads + keyHeads), [&](int part) {
        // With 8 query heads and 2 key heads a position has 10 parts: part 23 is query head 3 of
        // position 2, and part 28 is its key head 0.
        const int t = part / (heads + keyHeads), head = part % (heads + keyHeads);
        if (head < heads) {
            float* q = queries.data() + std::size_t(t) * queryWidth + std::size_t(head) * headDim;
            k.rmsNorm(q, queryNorm.data(), epsilon, headDim, q);
            rotary->apply(q, *rotations, t);
            return;
        }
        const std::size_t offset = std::size_t(t) * kvWidth + std::size_t(head - heads) * headDim;
        float* key = keys + offset;
        float* value = values + offset;
        // The copy has to precede the next two lines: values come from the raw projection, without
        // the key's learned norm or its rotation.
        if (valuesFromKeys) std::copy(key, key + headDim, value);
        k.rmsNorm(key, keyNorm.data(), epsilon, headDim, key);
        rotary->apply(key, *rotations, t);
        // Values are normalized without a weight vector and are not rotated.
        k.rmsNorm(value, nullptr, epsilon, headDim, value);
    }};
    // Uses the row index in the buffer instead of the absolute position. Distances between rows
    // equal distances between positions, so the window still holds after rows have moved, while
    // the rotations above used absolute positions.
    causalAttention(queries.data(), count, stored, cache.keys.data(), cache.values.data(), heads, kvHeads, headDim, 1.0f,
                    attended.data(), pool, window, nullptr, &inputSteps);
    matmul(output, attended.data(), count, out, pool);
}

}  // namespace tanvo::runtime
