/*
 * Runs a decoder-only transformer for inference. The constructor turns the configuration into
 * checked hyperparameters, a layer plan and two rotary tables, then loads each layer's weights
 * with shapes derived from them. Calls to forward on one state append tokens: each layer reads and
 * extends the key and value caches held in that state, while the model itself stays constant.
 * Inside forward, x holds the hidden rows and mixed the latest sublayer output, whose norm and
 * residual sum are deferred to a callback run by the next matrix product. The position advances
 * after the last layer, and then the head writes logits.
 */
#include "ai/runtime/Gemma4Model.h"

#include "ai/runtime/Activations.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/GemmaBlocks.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/StepProfile.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <algorithm>
#include <cmath>

namespace tanvo::runtime {

namespace {

constexpr const char* modelName = "Gemma 4";

// Plain values read from the configuration. readHyper checks them before use, so later code
// multiplies and divides by them without further tests. A perLayerDim of 0 switches off the
// per-layer inputs, and a logitCap of 0 leaves the logits uncapped.
struct Hyper {
    int nEmbd = 0, nLayer = 0, nFf = 0, nVocab = 0, nContext = 0;
    int nHead = 0, nHeadKv = 0, headDim = 0;
    int globalHeadDim = 0, globalKvHeads = 0;
    bool keysAsValues = false;
    int slidingWindow = 0;
    int perLayerDim = 0, perLayerVocab = 0;
    bool doubleWideMlp = false;
    float logitCap = 0, normEpsilon = 0;
    bool tiedEmbeddings = true;
};

// Weights of one layer. feedForwardWidth can differ between layers, so buffers shared by the
// layers have to fit the widest one. perLayerGate is loaded when perLayerDim is above 0, and
// scalar stays 1 when the weights hold no layer_scalar.
struct Layer {
    GemmaAttention attention;
    std::vector<float> inputNorm, postAttentionNorm, preFeedForwardNorm, postFeedForwardNorm;
    WeightMatrix gate, up, down;
    int feedForwardWidth = 0;
    GemmaPerLayerGate perLayerGate;
    float scalar = 1.0f;
};

class Gemma4Model final : public LanguageModel {
public:
    Gemma4Model(const ModelConfig& config, WeightStore& weights);

    int vocabularySize() const override { return hyper_.nVocab; }
    int contextLength() const override { return hyper_.nContext; }
    int layerCount() const override { return hyper_.nLayer; }
    int hiddenSize() const override { return hyper_.nEmbd; }
    std::size_t weightBytes() const override { return weightBytes_; }
    std::size_t bytesPerPosition() const override;
    std::size_t fixedStateBytes() const override;
    std::unique_ptr<InferenceState> newState(int maxPositions) const override;
    void forward(const int* tokens, int count, InferenceState& state, float* logits, bool allPositions,
                 ThreadPool& pool) const override;

private:
    Hyper hyper_;
    GemmaLayerPlan plan_;
    // Each layer's attention holds a pointer to one of these two members, so the model has to stay
    // at the address where it was built.
    RotaryTable slidingRotary_, globalRotary_;
    // head_ keeps zero rows when no separate output matrix is loaded; forward then multiplies by
    // embedding_ instead.
    WeightMatrix embedding_, head_;
    GemmaPerLayerInputs perLayerInputs_;
    std::vector<float> finalNorm_;
    std::vector<Layer> layers_;
    std::size_t weightBytes_ = 0;
};

// Reads the values first, then refuses features the engine does not run, then checks ranges.
// Optional keys fall back to another value already read where one fits, which is why nHead is read
// before nHeadKv and headDim before globalHeadDim.
Hyper readHyper(const ModelConfig& config) {
    Hyper h;
    h.nEmbd = config.requireInt("hidden_size");
    h.nLayer = config.requireInt("num_hidden_layers");
    h.nFf = config.requireInt("intermediate_size");
    h.nVocab = config.requireInt("vocab_size");
    h.nContext = config.intOr("max_position_embeddings", 131072);
    h.nHead = config.requireInt("num_attention_heads");
    h.nHeadKv = config.intOr("num_key_value_heads", h.nHead);
    h.headDim = config.intOr("head_dim", 256);
    h.globalHeadDim = config.intOr("global_head_dim", h.headDim);
    // An explicit 0 in the configuration means the same as a missing key: global layers use the
    // common head size.
    if (h.globalHeadDim == 0) h.globalHeadDim = h.headDim;
    h.keysAsValues = config.boolOr("attention_k_eq_v", false);
    // The separate count for global layers is consulted only with keys-as-values; otherwise both
    // kinds of layer share nHeadKv.
    h.globalKvHeads = h.keysAsValues ? config.intOr("num_global_key_value_heads", h.nHeadKv) : h.nHeadKv;
    h.slidingWindow = config.intOr("sliding_window", 512);
    h.perLayerDim = config.intOr("hidden_size_per_layer_input", 0);
    h.perLayerVocab = config.intOr("vocab_size_per_layer_input", h.nVocab);
    h.doubleWideMlp = config.boolOr("use_double_wide_mlp", false);
    h.logitCap = float(config.doubleOr("final_logit_softcapping", 0.0));
    h.normEpsilon = float(config.doubleOr("rms_norm_eps", 1e-6));
    h.tiedEmbeddings = config.boolOr("tie_word_embeddings", true);
    if (config.boolOr("enable_moe_block", false) || config.intOr("num_experts", 0) > 0)
        failUnsupported(modelName, config, "mixture-of-experts layers");
    // The key may be present with a null value, which passes; only a number counts as a request
    // for capping.
    if (auto it = config.text().find("attn_logit_softcapping"); it != config.text().end() && it->is_number())
        failUnsupported(modelName, config, "soft-capped attention scores");
    if (auto it = config.text().find("hidden_activation"); it != config.text().end() && it->is_string() &&
                                                           it->get<std::string>() != "gelu_pytorch_tanh")
        failUnsupported(modelName, config, "the activation \"" + it->get<std::string>() + "\"");
    auto positive = [&](int value, const char* key) {
        if (value <= 0) config.fail(std::string("\"") + key + "\" must be positive");
    };
    positive(h.nEmbd, "hidden_size");
    positive(h.nLayer, "num_hidden_layers");
    positive(h.nFf, "intermediate_size");
    positive(h.nVocab, "vocab_size");
    positive(h.nHead, "num_attention_heads");
    positive(h.nHeadKv, "num_key_value_heads");
    positive(h.headDim, "head_dim");
    positive(h.globalKvHeads, "num_global_key_value_heads");
    positive(h.slidingWindow, "sliding_window");
    // Comes after the positive checks, which report a zero count before it can become a divisor
    // here. With 8 heads, 2 key-value heads pass and 3 do not.
    if (h.nHead % h.nHeadKv != 0 || h.nHead % h.globalKvHeads != 0)
        config.fail("\"num_attention_heads\" is not a multiple of the key-value heads");
    if (h.perLayerDim < 0 || h.perLayerVocab <= 0) config.fail("\"hidden_size_per_layer_input\" is out of range");
    return h;
}

// The plan and the rotary tables come first, because each layer takes its kind, cache source and
// table from them. The attention fields are filled before its load call, which computes tensor
// shapes from them.
Gemma4Model::Gemma4Model(const ModelConfig& config, WeightStore& weights) : hyper_(readHyper(config)) {
    const Hyper& h = hyper_;
    plan_ = readGemmaLayerPlan(config, h.nLayer, config.intOr("sliding_window_pattern", 5));
    slidingRotary_ = readGemmaRotary(config, "sliding_attention", h.headDim, 10000.0, modelName);
    globalRotary_ = readGemmaRotary(config, "full_attention", h.globalHeadDim, 1000000.0, modelName);
    // Checkpoints nest the text tower differently, so the prefix is found by probing for the
    // embedding tensor and then reused for the layer, norm and per-layer input names.
    const std::string prefix =
        findTensorPrefix(weights, {"language_model.model.", "model.language_model.", "model."}, "embed_tokens.weight");
    embedding_ = weights.matrix(prefix + "embed_tokens", h.nVocab, h.nEmbd);
    perLayerInputs_.layers = h.nLayer;
    perLayerInputs_.dim = h.perLayerDim;
    perLayerInputs_.vocabulary = h.perLayerVocab;
    perLayerInputs_.hidden = h.nEmbd;
    perLayerInputs_.epsilon = h.normEpsilon;
    if (perLayerInputs_.enabled()) perLayerInputs_.load(weights, prefix);
    for (int i = 0; i < h.nLayer; ++i) {
        const std::string p = prefix + "layers." + std::to_string(i) + ".";
        const bool sliding = plan_.sliding[std::size_t(i)];
        Layer layer;
        auto& a = layer.attention;
        a.heads = h.nHead;
        a.headDim = sliding ? h.headDim : h.globalHeadDim;
        // Sliding layers keep their own value projection even when the configuration asks for keys
        // as values.
        a.valuesFromKeys = h.keysAsValues && !sliding;
        a.kvHeads = a.valuesFromKeys ? h.globalKvHeads : h.nHeadKv;
        // A window of 0 marks a global layer; the attention code picks its cache policy by this
        // value.
        a.window = sliding ? h.slidingWindow : 0;
        a.rotary = sliding ? &slidingRotary_ : &globalRotary_;
        // For a layer that shares its cache this is an earlier layer of the same kind, so head
        // size and key-value head count agree with the rows stored there.
        a.cacheLayer = plan_.cacheSource[std::size_t(i)];
        a.ownsCache = plan_.ownsCache(i);
        a.epsilon = h.normEpsilon;
        a.load(weights, p + "self_attn.", h.nEmbd);
        layer.inputNorm = weights.floats(p + "input_layernorm.weight", {h.nEmbd});
        layer.postAttentionNorm = weights.floats(p + "post_attention_layernorm.weight", {h.nEmbd});
        layer.preFeedForwardNorm = weights.floats(p + "pre_feedforward_layernorm.weight", {h.nEmbd});
        layer.postFeedForwardNorm = weights.floats(p + "post_feedforward_layernorm.weight", {h.nEmbd});
        // Only layers that borrow a cache get the doubled width. With 10 layers of which 3 share,
        // layers 7 to 9 use 2 * nFf and layers 0 to 6 use nFf.
        layer.feedForwardWidth = h.nFf * (h.doubleWideMlp && i >= plan_.firstSharedLayer && plan_.firstSharedLayer < h.nLayer ? 2 : 1);
        layer.gate = weights.matrix(p + "mlp.gate_proj", layer.feedForwardWidth, h.nEmbd);
        layer.up = weights.matrix(p + "mlp.up_proj", layer.feedForwardWidth, h.nEmbd);
        layer.down = weights.matrix(p + "mlp.down_proj", h.nEmbd, layer.feedForwardWidth);
        layer.perLayerGate.hidden = h.nEmbd;
        layer.perLayerGate.dim = h.perLayerDim;
        layer.perLayerGate.epsilon = h.normEpsilon;
        if (h.perLayerDim > 0) layer.perLayerGate.load(weights, p);
        // The tensor is optional: an empty result leaves the scalar at 1, which addRows treats as
        // no scaling.
        auto scalar = weights.floats(p + "layer_scalar", {1}, Requirement::optional);
        if (!scalar.empty()) layer.scalar = scalar[0];
        layers_.push_back(std::move(layer));
    }
    finalNorm_ = weights.floats(prefix + "norm.weight", {h.nEmbd});
    // A head found in the weights is used even when the configuration calls the embeddings tied.
    // Without one, tied embeddings are enough, while untied ones make loading fail.
    if (!h.tiedEmbeddings || weights.contains("lm_head.weight") || weights.contains("language_model.lm_head.weight")) {
        for (const char* name : {"language_model.lm_head", "lm_head"})
            if (weights.contains(std::string(name) + ".weight")) {
                head_ = weights.matrix(name, h.nVocab, h.nEmbd);
                break;
            }
        if (head_.rows == 0 && !h.tiedEmbeddings)
            throw EngineError(EngineError::Kind::invalidModel,
                              "Missing tensor \"lm_head.weight\" in the model weights (the embeddings are not tied)");
    }
    // Counts the weights once at load time. The factor 4 below stands for the four norm vectors of
    // nEmbd floats in each layer.
    weightBytes_ = embedding_.byteCount() + head_.byteCount() + perLayerInputs_.byteCount() + finalNorm_.size() * sizeof(float);
    for (const auto& layer : layers_)
        weightBytes_ += layer.attention.byteCount() + layer.gate.byteCount() + layer.up.byteCount() + layer.down.byteCount() +
                        layer.perLayerGate.byteCount() +
                        4 * std::size_t(h.nEmbd) * sizeof(float);
}

// Only global layers that own a cache contribute, since their storage grows with the context.
std::size_t Gemma4Model::bytesPerPosition() const {
    std::size_t bytes = 0;
    for (const auto& layer : layers_) bytes += layer.attention.cacheBytesPerPosition();
    return bytes;
}

// The counterpart for sliding layers, whose buffers are bounded by the window instead of the
// context length.
std::size_t Gemma4Model::fixedStateBytes() const {
    std::size_t bytes = 0;
    for (const auto& layer : layers_) bytes += layer.attention.cacheFixedBytes();
    return bytes;
}

// Creates one cache slot per layer so that slots can be indexed by layer number. Slots of sharing
// layers get no width, because those layers use the slot of their source.
std::unique_ptr<InferenceState> Gemma4Model::newState(int maxPositions) const {
    auto state = std::make_unique<InferenceState>();
    state->maxPositions = maxPositions;
    state->attention.resize(std::size_t(hyper_.nLayer));
    for (int i = 0; i < hyper_.nLayer; ++i)
        if (plan_.ownsCache(i)) {
            const auto& a = layers_[std::size_t(i)].attention;
            state->attention[std::size_t(i)].width = a.kvHeads * a.headDim;
        }
    return state;
}

// Appends count tokens at state.position and writes logits for all of them or for the last one.
// The callbacks capture locals by reference and are consumed within the call they are passed to,
// so the order of the products fixes the order of the deferred work.
void Gemma4Model::forward(const int* tokens, int count, InferenceState& state, float* logits, bool allPositions,
                          ThreadPool& pool) const {
    const Hyper& h = hyper_;
    if (count <= 0) return;
    // Exactly filling the state is allowed: position 6 plus 2 tokens fits 8 positions, plus 3
    // throws before any cache is touched.
    if (state.position + count > state.maxPositions)
        throw EngineError(EngineError::Kind::invalidArgument, "The context is full");
    const auto& k = kernels();
    const std::size_t width = std::size_t(h.nEmbd);
    const std::size_t perLayerWidth = std::size_t(h.nLayer) * h.perLayerDim;
    int widest = 0;
    // The gate buffer serves all layers, so it is sized for the widest feed-forward block.
    for (const auto& layer : layers_) widest = std::max(widest, layer.feedForwardWidth);
    const std::size_t rows = std::size_t(count) * width, ffRows = std::size_t(count) * widest;
    thread_local std::vector<float> store;
    ScratchRows scratch(store, {rows, rows, rows, std::size_t(count) * perLayerWidth, ffRows});
    // Pool threads reach these buffers through the spans. Naming the thread_local store inside a
    // job would give each worker its own vector instead.
    const std::span<float> x = scratch[0], normed = scratch[1], mixed = scratch[2], perLayer = scratch[3],
                           gate = scratch[4];
    // All ids are checked before the first embedding row is copied, so a bad id late in the batch
    // leaves the caches and the position unchanged.
    for (int t = 0; t < count; ++t)
        if (tokens[t] < 0 || tokens[t] >= h.nVocab)
            throw EngineError(EngineError::Kind::invalidArgument,
                              "Token id " + std::to_string(tokens[t]) + " is outside the vocabulary");
    // Embeddings are scaled by the square root of the hidden size, for example by 48 for 2304.
    const float embedScale = std::sqrt(float(h.nEmbd));
    auto embed = [&] {
        for (int t = 0; t < count; ++t) {
            float* row = x.data() + std::size_t(t) * width;
            embedding_.copyRow(tokens[t], row);
            for (std::size_t j = 0; j < width; ++j) row[j] *= embedScale;
        }
    };
    // Callers also pass the same buffer as input and output, so each row is normalized in place
    // there.
    auto normRows = [&](const float* in, const std::vector<float>& weight, float* out) {
        forEachRow(count, pool, [&](int begin, int end) {
            for (int t = begin; t < end; ++t)
                k.rmsNorm(in + std::size_t(t) * width, weight.data(), h.normEpsilon, h.nEmbd, out + std::size_t(t) * width);
        });
    };
    // x += mixed, row by row (and then x *= scale when the layer has one).
    auto addRows = [&](float scale) {
        forEachRow(count, pool, [&](int begin, int end) {
            for (std::size_t j = std::size_t(begin) * width; j < std::size_t(end) * width; ++j) {
                x[j] += mixed[j];
                // The scale applies to the whole sum, not to the added part alone: x = 2, mixed =
                // 1 and scale 0.5 give 1.5.
                if (scale != 1.0f) x[j] *= scale;
            }
        });
    };
    // The work between two products goes into the job of the product it makes the input of (see
    // InputStep): a layer's last norm and residual sum into the next layer's first product.
    // Per-layer inputs: the token's own per-layer embedding plus a projection of its embedding.
    const bool perLayerInputs = h.perLayerDim > 0;
    // x is still unfilled when its pointer is passed; embed fills it as the step before the
    // projection reads it. The projection therefore sees the scaled embeddings.
    if (perLayerInputs) perLayerInputs_.project(x.data(), count, perLayer.data(), pool, embed);
    else embed();
    // Finishes layer i from what it left in mixed: the per-layer gate's output when those inputs
    // are on, otherwise the feed-forward output. It has to run before mixed is overwritten by the
    // next attention.
    auto endOfLayer = [&](int i) {
        const Layer& layer = layers_[std::size_t(i)];
        if (perLayerInputs) layer.perLayerGate.normalize(mixed.data(), count, pool);
        else normRows(mixed.data(), layer.postFeedForwardNorm, mixed.data());
        addRows(layer.scalar);
    };
    // The rotations of this call's positions, for every layer of each kind.
    thread_local RotaryPositions slidingRotations, globalRotations;
    {
        const ScopedStep step(DecodeStep::attention);
        slidingRotary_.rotations(state.position, count, slidingRotations, pool);
        globalRotary_.rotations(state.position, count, globalRotations, pool);
    }
    for (int i = 0; i < h.nLayer; ++i) {
        const Layer& layer = layers_[std::size_t(i)];
        // Comparing the table's address tells the layer's kind, so rotations computed once per
        // call serve all layers of that kind.
        const RotaryPositions& rotations = layer.attention.rotary == &slidingRotary_ ? slidingRotations : globalRotations;
        const InputStep beforeAttention = [&] {
            // Runs once per call, after project has filled perLayer and before the first gate
            // reads it. It scales in place, so a second pass would change the values.
            if (i == 0 && perLayerInputs) perLayerInputs_.mix(tokens, count, perLayer.data(), pool);
            if (i > 0) endOfLayer(i - 1);
            normRows(x.data(), layer.inputNorm, normed.data());
        };
        layer.attention.run(state, normed.data(), count, mixed.data(), pool, {}, beforeAttention, &rotations);
        // Adds the normalized attention output to x before the feed-forward input is derived from
        // it. Reading mixed here is what frees it for the down projection.
        const InputStep beforeFeedForward = [&] {
            normRows(mixed.data(), layer.postAttentionNorm, mixed.data());
            addRows(1.0f);
            normRows(x.data(), layer.preFeedForwardNorm, normed.data());
        };
        gatedMatmul(layer.gate, layer.up, activations().geluMultiply, normed.data(), count, gate.data(), pool,
                    beforeFeedForward);
        matmul(layer.down, gate.data(), count, mixed.data(), pool);
        if (perLayerInputs) {
            // The per-layer gate takes x with the feed-forward result already added, so that
            // residual cannot wait for endOfLayer here.
            const InputStep beforePerLayerGate = [&] {
                normRows(mixed.data(), layer.postFeedForwardNorm, mixed.data());
                addRows(1.0f);
            };
            // Points at layer i's slice in the first token's row, and the stride leads to the same
            // slice for the next token. With 30 layers of 256 values the stride is 7680 and layer
            // 2 starts at 512.
            layer.perLayerGate.project(x.data(), perLayer.data() + std::size_t(i) * h.perLayerDim, perLayerWidth, count,
                                       mixed.data(), pool, beforePerLayerGate);
        }
    }
    // Has to wait until every layer has run, because each attention takes the position of its
    // first new row from the state.
    state.position += count;
    // For 5 tokens without allPositions, first is 4 and outRows is 1, so logits receives a single
    // row.
    const int first = allPositions ? 0 : count - 1;
    const int outRows = count - first;
    const InputStep beforeHead = [&] {
        // The last layer has no successor to finish it, so its pending norm, sum and scalar are
        // done here before the final norm. The output rows are packed from row 0 of normed.
        endOfLayer(h.nLayer - 1);
        for (int t = first; t < count; ++t)
            k.rmsNorm(x.data() + std::size_t(t) * width, finalNorm_.data(), h.normEpsilon, h.nEmbd,
                      normed.data() + std::size_t(t - first) * width);
    };
    // The step covers every row of the call: a prompt's rows go over the pool before the head,
    // whose job (for the last position alone) would run them on the calling thread.
    if (outRows == count) {
        // Also taken for a single token, where the last row is the whole call.
        cappedLogits(head_.rows ? head_ : embedding_, normed.data(), outRows, h.logitCap, logits, pool, beforeHead);
    } else {
        {
            const ScopedStep step(DecodeStep::norms);
            beforeHead();
        }
        cappedLogits(head_.rows ? head_ : embedding_, normed.data(), outRows, h.logitCap, logits, pool);
    }
}

}  // namespace

std::unique_ptr<LanguageModel> loadGemma4Model(const ModelConfig& config, WeightStore& weights) {
    return std::make_unique<Gemma4Model>(config, weights);
}

}  // namespace tanvo::runtime
