/*
 * Runs a decoder language model whose layers mix positions either by a gated delta-rule recurrence
 * with a short convolution or by gated attention over a key-value cache. The constructor turns the
 * configuration into checked sizes and loads each layer's tensors by name and shape. forward then
 * takes tokens through embedding, layers and output head, and leaves the caches in InferenceState
 * ready for the next call. Calls on one state must therefore follow the order of the text. Scratch
 * buffers come from the state's workspace, and norms and residual sums are handed to the matrix
 * products as steps that prepare their input.
 */
#include "ai/runtime/Qwen35Model.h"

#include "ai/runtime/Activations.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/StepProfile.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <algorithm>
#include <memory>
#include <cstring>

namespace tanvo::runtime {

namespace {

// Tensor names below the model prefix, in one place.
struct Names {
    // Names without ".weight" are read as matrices and the others as plain floats; a presence test
    // for a matrix has to add the suffix itself.
    static constexpr const char* embedding = "embed_tokens";
    static constexpr const char* finalNorm = "norm.weight";
    static constexpr const char* inputNorm = "input_layernorm.weight";
    static constexpr const char* postAttentionNorm = "post_attention_layernorm.weight";
    // Linear attention
    static constexpr const char* inProjectionQkv = "linear_attn.in_proj_qkv";
    static constexpr const char* inProjectionZ = "linear_attn.in_proj_z";
    static constexpr const char* inProjectionB = "linear_attn.in_proj_b";
    static constexpr const char* inProjectionA = "linear_attn.in_proj_a";
    static constexpr const char* convolution = "linear_attn.conv1d.weight";
    static constexpr const char* decayLog = "linear_attn.A_log";
    static constexpr const char* timeStepBias = "linear_attn.dt_bias";
    static constexpr const char* gatedNorm = "linear_attn.norm.weight";
    static constexpr const char* outProjection = "linear_attn.out_proj";
    // Full attention
    static constexpr const char* query = "self_attn.q_proj";
    static constexpr const char* key = "self_attn.k_proj";
    static constexpr const char* value = "self_attn.v_proj";
    static constexpr const char* output = "self_attn.o_proj";
    static constexpr const char* queryNorm = "self_attn.q_norm.weight";
    static constexpr const char* keyNorm = "self_attn.k_norm.weight";
    // MLP
    static constexpr const char* gate = "mlp.gate_proj";
    static constexpr const char* up = "mlp.up_proj";
    static constexpr const char* down = "mlp.down_proj";
};

// Buffers of a forward pass in the state's workspace. Every buffer is written in full before it
// is read; the attention layers of either kind reuse the same four.
enum class Slot { hidden, normed, mixed, feedForward, window, valueGate, beta, decay, mixedHeads, convolved };

// A view of workspace memory, with no ownership and no bounds check. The slot number is all that
// tells buffers apart, so two that are in use at the same time need different slots.
struct Buffer {
    Buffer(Workspace& workspace, Slot slot, std::size_t count) : values(workspace.floats(std::size_t(slot), count)), count(count) {}
    float* data() const { return values; }
    std::size_t size() const { return count; }
    float& operator[](std::size_t i) const { return values[i]; }
    float* values;
    std::size_t count;
};

// Where the text model's tensors live in the checkpoints of this family.
constexpr const char* modelPrefixes[] = {"language_model.model.", "model.language_model.", "model."};
constexpr const char* headNames[] = {"language_model.lm_head", "lm_head"};

// The sizes and switches of the model, filled and checked by readHyper. The widths derived below
// count floats per token.
struct Hyper {
    int nEmbd = 0, nLayer = 0, nFf = 0, nVocab = 0, nContext = 0;
    int nHead = 0, nHeadKv = 0, headDim = 0, rotaryDim = 0;
    float ropeTheta = 0, normEpsilon = 0;
    int linearKeyHeads = 0, linearValueHeads = 0, linearKeyDim = 0, linearValueDim = 0, convKernel = 0;
    int fullAttentionInterval = 4;
    bool tiedEmbeddings = false;
    std::vector<bool> isLinear;
    int keyWidth() const { return linearKeyHeads * linearKeyDim; }
    int valueWidth() const { return linearValueHeads * linearValueDim; }
    // One projection yields the queries, keys and values side by side, in that order. With 16 key
    // heads and 32 value heads of 128 each, that is 2048 + 2048 + 4096 = 8192 channels, the keys
    // starting at 2048 and the values at 4096.
    int convWidth() const { return 2 * keyWidth() + valueWidth(); }
};

struct LinearAttentionLayer {
    WeightMatrix qkv, z, b, a, out;
    // Kept by tap: the weights of all channels for one tap are consecutive, which lets the
    // convolution run over neighbouring channels.
    std::vector<float> convolution;  // [kernel][convWidth]
    std::vector<float> decay;        // -exp(A_log)
    std::vector<float> timeStepBias;
    std::vector<float> norm;
};

struct FullAttentionLayer {
    WeightMatrix query, key, value, output;
    std::vector<float> queryNorm, keyNorm;
};

// Only one of `linear` and `full` is filled, as Hyper::isLinear says for the layer's index; the
// other stays empty.
struct Layer {
    std::vector<float> inputNorm, postAttentionNorm;
    LinearAttentionLayer linear;
    FullAttentionLayer full;
    WeightMatrix gate, up, down;
};

// Holds what stays fixed after loading. Whatever depends on the text, meaning the caches, the
// position and the workspace, belongs to the InferenceState passed to forward, so a separate text
// needs its own state.
class Qwen35Model final : public LanguageModel {
public:
    Qwen35Model(const ModelConfig& config, WeightStore& weights);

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
    // `before` makes the input (see InputStep).
    void linearAttention(const Layer& layer, RecurrentCache& cache, Workspace& workspace, const float* input, int count,
                         float* out, ThreadPool& pool, const InputStep& before) const;
    void fullAttention(const Layer& layer, AttentionCache& cache, Workspace& workspace, int firstPosition, int maxPositions,
                       const float* input, int count, float* out, ThreadPool& pool, const InputStep& before) const;

    Hyper hyper_;
    WeightMatrix embedding_;
    WeightMatrix head_;  // empty when tied to the embedding
    std::vector<float> finalNorm_;
    std::vector<Layer> layers_;
    std::size_t weightBytes_ = 0;
};

// Reads the sizes, fills in defaults for optional keys and refuses what the layers below cannot
// run. The constructor calls it in its initializer list, before any tensor is asked for, so the
// shapes it requests rest on checked numbers.
Hyper readHyper(const ModelConfig& config) {
    Hyper h;
    h.nEmbd = config.requireInt("hidden_size");
    h.nLayer = config.requireInt("num_hidden_layers");
    h.nFf = config.requireInt("intermediate_size");
    h.nVocab = config.requireInt("vocab_size");
    h.nContext = config.intOr("max_position_embeddings", 32768);
    h.nHead = config.requireInt("num_attention_heads");
    h.nHeadKv = config.intOr("num_key_value_heads", h.nHead);
    // The zero test matters because this division comes before the check that the head count is
    // positive.
    h.headDim = config.intOr("head_dim", h.nHead ? h.nEmbd / h.nHead : 0);
    h.normEpsilon = float(config.doubleOr("rms_norm_eps", 1e-6));
    h.linearKeyHeads = config.requireInt("linear_num_key_heads");
    h.linearValueHeads = config.requireInt("linear_num_value_heads");
    h.linearKeyDim = config.requireInt("linear_key_head_dim");
    h.linearValueDim = config.requireInt("linear_value_head_dim");
    h.convKernel = config.intOr("linear_conv_kernel_dim", 4);
    h.fullAttentionInterval = config.intOr("full_attention_interval", 4);
    h.tiedEmbeddings = config.boolOr("tie_word_embeddings", false);
    double partial = config.doubleOr("partial_rotary_factor", 0.25);
    double theta = config.doubleOr("rope_theta", 10000000.0);
    // Values in the nested object win over the flat keys read above. A rotary type other than
    // "default" is refused, since the angles are computed from theta and position alone.
    if (auto rope = config.text().find("rope_parameters"); rope != config.text().end() && rope->is_object()) {
        if (auto it = rope->find("rope_theta"); it != rope->end() && it->is_number()) theta = it->get<double>();
        if (auto it = rope->find("partial_rotary_factor"); it != rope->end() && it->is_number()) partial = it->get<double>();
        if (auto it = rope->find("rope_type"); it != rope->end() && it->is_string() && it->get<std::string>() != "default")
            throw EngineError(EngineError::Kind::unsupported, "Unsupported rotary scaling \"" + it->get<std::string>() +
                                                                  "\" in " + config.path());
    }
    h.ropeTheta = float(theta);
    // Rounded down to an even number because rotation works on pairs: a head of 256 with 0.25
    // gives 64, and one of 30 gives 7.5, cut to 7 and then to 6.
    h.rotaryDim = int(h.headDim * partial) / 2 * 2;
    if (config.intOr("num_experts", 0) > 0)
        throw EngineError(EngineError::Kind::unsupported,
                          "The model in " + config.path() + " uses mixture-of-experts layers, which the engine does not run");
    // These tests come before the divisibility tests, which use the head counts as divisors.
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
    positive(h.linearKeyHeads, "linear_num_key_heads");
    positive(h.linearValueHeads, "linear_num_value_heads");
    positive(h.linearKeyDim, "linear_key_head_dim");
    positive(h.linearValueDim, "linear_value_head_dim");
    positive(h.convKernel, "linear_conv_kernel_dim");
    positive(h.fullAttentionInterval, "full_attention_interval");
    if (h.nHead % h.nHeadKv != 0) config.fail("\"num_attention_heads\" is not a multiple of \"num_key_value_heads\"");
    // Each key head serves a whole number of value heads; linearAttention finds the key head by
    // dividing by this ratio.
    if (h.linearValueHeads % h.linearKeyHeads != 0)
        config.fail("\"linear_num_value_heads\" is not a multiple of \"linear_num_key_heads\"");
    if (h.rotaryDim <= 0 || h.rotaryDim > h.headDim) config.fail("the rotary dimension does not fit the head size");
    h.isLinear.resize(std::size_t(h.nLayer));
    auto types = config.text().find("layer_types");
    if (types != config.text().end() && types->is_array()) {
        // The list is indexed by layer below, so its length must match exactly. When it is
        // present, the interval plays no part.
        if (int(types->size()) != h.nLayer) config.fail("\"layer_types\" does not list every layer");
        for (int i = 0; i < h.nLayer; ++i) {
            const auto& type = (*types)[std::size_t(i)];
            if (!type.is_string()) config.fail("\"layer_types\" holds a value that is not text");
            std::string text = type.get<std::string>();
            if (text != "linear_attention" && text != "full_attention")
                config.fail("\"layer_types\" holds the unknown layer type \"" + text + "\"");
            h.isLinear[std::size_t(i)] = text == "linear_attention";
        }
    } else {
        // With an interval of 4, layers 0, 1 and 2 are linear and layer 3 is full attention, then
        // the pattern repeats.
        for (int i = 0; i < h.nLayer; ++i) h.isLinear[std::size_t(i)] = (i + 1) % h.fullAttentionInterval != 0;
    }
    return h;
}

// Loads each tensor with the shape that the configuration implies, layer by layer. The prefix and
// the storage convention of the norms have to be settled first, since the reads that follow depend
// on both.
Qwen35Model::Qwen35Model(const ModelConfig& config, WeightStore& weights) : hyper_(readHyper(config)) {
    const Hyper& h = hyper_;
    // The first prefix under which an embedding exists is used for the layers and the final norm
    // too. The output head has its own list of names, which include their prefix.
    std::string prefix;
    for (const char* candidate : modelPrefixes)
        if (weights.contains(std::string(candidate) + Names::embedding + ".weight")) {
            prefix = candidate;
            break;
        }
    if (prefix.empty())
        throw EngineError(EngineError::Kind::invalidModel,
                          "Missing tensor \"model.embed_tokens.weight\" (or \"language_model.model.embed_tokens.weight\") "
                          "in the model weights");
    // Checkpoints straight from training keep RMS norm weights as offsets from 1 and the
    // convolution as [channels, 1, kernel]; converted ones store the norm weights themselves.
    bool normsAreOffsets = false;
    // Either sign is enough: a tensor name containing "mtp.", or a three-dimensional convolution
    // whose last dimension is not 1. The finding holds for the whole checkpoint.
    for (const auto& name : weights.names()) {
        if (name.find("mtp.") != std::string::npos) normsAreOffsets = true;
        if (name.find(Names::convolution) != std::string::npos) {
            const auto* view = weights.find(name);
            if (view && view->shape.size() == 3 && view->shape[2] != 1) normsAreOffsets = true;
        }
    }
    // Brings both conventions to the multiplier that the RMS norm applies: a stored 0.02 in an
    // offset checkpoint becomes 1.02, while a converted one already holds 1.02.
    auto norm = [&](const std::string& name, int size, bool offset) {
        auto values = weights.floats(prefix + name, {size});
        if (offset && normsAreOffsets)
            for (auto& v : values) v += 1.0f;
        return values;
    };
    embedding_ = weights.matrix(prefix + Names::embedding, h.nVocab, h.nEmbd);
    for (int i = 0; i < h.nLayer; ++i) {
        const std::string p = "layers." + std::to_string(i) + ".";
        const std::string full = prefix + p;
        Layer layer;
        layer.inputNorm = norm(p + Names::inputNorm, h.nEmbd, true);
        layer.postAttentionNorm = norm(p + Names::postAttentionNorm, h.nEmbd, true);
        if (h.isLinear[std::size_t(i)]) {
            auto& l = layer.linear;
            l.qkv = weights.matrix(full + Names::inProjectionQkv, h.convWidth(), h.nEmbd);
            l.z = weights.matrix(full + Names::inProjectionZ, h.valueWidth(), h.nEmbd);
            l.b = weights.matrix(full + Names::inProjectionB, h.linearValueHeads, h.nEmbd);
            l.a = weights.matrix(full + Names::inProjectionA, h.linearValueHeads, h.nEmbd);
            l.out = weights.matrix(full + Names::outProjection, h.nEmbd, h.valueWidth());
            const std::string convName = full + Names::convolution;
            const auto* conv = weights.find(convName);
            std::vector<std::int64_t> shape = {h.convWidth(), h.convKernel, 1};
            // The shape to ask for follows the stored one. If the tensor is absent or has another
            // form, the converted layout above is requested.
            if (conv && conv->shape.size() == 3 && conv->shape[1] == 1) shape = {h.convWidth(), 1, h.convKernel};
            // Both layouts hold the kernel of each channel contiguously; the layer keeps it by tap,
            // so that a tap runs over consecutive channels.
            const auto byChannel = weights.floats(convName, shape);
            // A transposition: with 4 taps and 8192 channels, tap 2 of channel 5 moves from index
            // 5 * 4 + 2 = 22 to 2 * 8192 + 5 = 16389.
            l.convolution.resize(byChannel.size());
            for (int c = 0; c < h.convWidth(); ++c)
                for (int j = 0; j < h.convKernel; ++j)
                    l.convolution[std::size_t(j) * h.convWidth() + c] = byChannel[std::size_t(c) * h.convKernel + j];
            auto decayLog = weights.floats(full + Names::decayLog, {h.linearValueHeads});
            l.decay.resize(decayLog.size());
            // Computed once here because it does not depend on the token. It is never positive,
            // which keeps the decay factor in linearAttention at or below 1.
            for (std::size_t k = 0; k < decayLog.size(); ++k) l.decay[k] = -std::exp(decayLog[k]);
            l.timeStepBias = weights.floats(full + Names::timeStepBias, {h.linearValueHeads});
            // Read as stored: this norm does not go through the offset correction.
            l.norm = weights.floats(full + Names::gatedNorm, {h.linearValueDim});
        } else {
            auto& f = layer.full;
            // Twice the heads' width, because each head's query is followed by a gate of the same
            // size. The output projection below takes the width once, the gate having been
            // multiplied in by then.
            f.query = weights.matrix(full + Names::query, h.nHead * h.headDim * 2, h.nEmbd, Requirement::required, true);
            f.key = weights.matrix(full + Names::key, h.nHeadKv * h.headDim, h.nEmbd, Requirement::required, true);
            f.value = weights.matrix(full + Names::value, h.nHeadKv * h.headDim, h.nEmbd, Requirement::required, true);
            f.output = weights.matrix(full + Names::output, h.nEmbd, h.nHead * h.headDim);
            f.queryNorm = norm(p + Names::queryNorm, h.headDim, true);
            f.keyNorm = norm(p + Names::keyNorm, h.headDim, true);
        }
        layer.gate = weights.matrix(full + Names::gate, h.nFf, h.nEmbd);
        layer.up = weights.matrix(full + Names::up, h.nFf, h.nEmbd);
        layer.down = weights.matrix(full + Names::down, h.nEmbd, h.nFf);
        layers_.push_back(std::move(layer));
    }
    finalNorm_ = norm(Names::finalNorm, h.nEmbd, true);
    if (!h.tiedEmbeddings) {
        for (const char* name : headNames)
            if (weights.contains(std::string(name) + ".weight")) {
                head_ = weights.matrix(name, h.nVocab, h.nEmbd);
                break;
            }
        // A matrix still without rows means that neither name was found. With tied embeddings the
        // search is skipped and forward uses the embedding as the head.
        if (head_.rows == 0)
            throw EngineError(EngineError::Kind::invalidModel,
                              "Missing tensor \"lm_head.weight\" in the model weights (the embeddings are not tied)");
    }
    weightBytes_ = embedding_.byteCount() + head_.byteCount() + finalNorm_.size() * 4;
    for (const auto& layer : layers_) {
        for (const auto* m : {&layer.linear.qkv, &layer.linear.z, &layer.linear.b, &layer.linear.a, &layer.linear.out,
                              &layer.full.query, &layer.full.key, &layer.full.value, &layer.full.output, &layer.gate,
                              &layer.up, &layer.down})
            weightBytes_ += m->byteCount();
        weightBytes_ += (layer.inputNorm.size() + layer.postAttentionNorm.size() + layer.linear.convolution.size()) * 4;
    }
}

// Only full attention layers grow with the text, by one key and one value row each. Eight such
// layers with 2 key-value heads of 256 take 8 * 2 * 2 * 256 * 4 = 32768 bytes per position.
std::size_t Qwen35Model::bytesPerPosition() const {
    std::size_t fullLayers = std::count(hyper_.isLinear.begin(), hyper_.isLinear.end(), false);
    return fullLayers * 2 * std::size_t(hyper_.nHeadKv) * hyper_.headDim * sizeof(float);
}

// Floats of one value head's recurrent state: its rows in whole tiles of the delta rule.
std::size_t headStateFloats(const Hyper& h) {
    // Rounded up to whole tiles: if a tile had 4 rows, a head of 10 rows would take 3 tiles, that
    // is 12 rows. newState and linearAttention both use this size, so they agree on where each
    // head starts.
    const int tiles = (h.linearValueDim + deltaRuleTileRows - 1) / deltaRuleTileRows;
    return std::size_t(tiles) * deltaRuleTileRows * h.linearKeyDim;
}

std::size_t Qwen35Model::fixedStateBytes() const {
    std::size_t linearLayers = std::count(hyper_.isLinear.begin(), hyper_.isLinear.end(), true);
    // convKernel rows are the history of convKernel - 1 plus the free row, the same as newState
    // allocates.
    std::size_t perLayer = std::size_t(hyper_.convKernel) * hyper_.convWidth() +
                           std::size_t(hyper_.linearValueHeads) * headStateFloats(hyper_);
    return linearLayers * perLayer * sizeof(float);
}

std::unique_ptr<InferenceState> Qwen35Model::newState(int maxPositions) const {
    auto state = std::make_unique<InferenceState>();
    state->maxPositions = maxPositions;
    // Both lists get an entry for each layer, so a layer's index finds its cache directly; the
    // entry of the kind it does not use stays as constructed.
    state->attention.resize(std::size_t(hyper_.nLayer));
    state->recurrent.resize(std::size_t(hyper_.nLayer));
    for (int i = 0; i < hyper_.nLayer; ++i) {
        if (hyper_.isLinear[std::size_t(i)]) {
            auto& r = state->recurrent[std::size_t(i)];
            r.convolutionWidth = hyper_.convWidth();
            r.convolutionHistory = hyper_.convKernel - 1;
            // Zero rows stand for the inputs before the first token, so the convolution needs no
            // special case at the start of a text. The extra row is where the projection of a
            // single new token is written.
            r.convolution.assign(std::size_t(r.convolutionHistory + 1) * r.convolutionWidth, 0.0f);
            r.state.assign(std::size_t(hyper_.linearValueHeads) * headStateFloats(hyper_), 0.0f);
        } else {
            // The key-value cache grows with the positions actually used.
            state->attention[std::size_t(i)].width = hyper_.nHeadKv * hyper_.headDim;
        }
    }
    return state;
}

// Projects the input to queries, keys, values and gates, convolves the first three over recent
// tokens, runs the recurrence that updates each value head's state, then norms, gates and projects
// the result. It advances both the recurrent state and the convolution history, so each token must
// pass through exactly once and in order.
void Qwen35Model::linearAttention(const Layer& layer, RecurrentCache& cache, Workspace& workspace, const float* input,
                                  int count, float* out, ThreadPool& pool, const InputStep& before) const {
    const ScopedStep step(DecodeStep::recurrence);
    const Hyper& h = hyper_;
    const auto& l = layer.linear;
    const auto& k = kernels();
    const int width = h.convWidth(), history = h.convKernel - 1;
    // The convolution reads [history rows | new rows], and the projection writes the new rows in
    // place: for one token the free row of the cache's ring, for more a window that starts with
    // a copy of the history.
    std::vector<const float*> rows(std::size_t(history + count));
    // Where the projection writes the new rows. Either way `rows` lists the history from oldest to
    // newest and then the new tokens, so the code after this need not know which storage is used.
    float* fresh;
    if (count == 1) {
        for (int j = 0; j <= history; ++j) rows[std::size_t(j)] = cache.convolutionRow(j);
        fresh = cache.convolutionRow(history);
    } else {
        Buffer window(workspace, Slot::window, std::size_t(history + count) * width);
        for (int j = 0; j < history; ++j)
            std::memcpy(window.data() + std::size_t(j) * width, cache.convolutionRow(j), sizeof(float) * std::size_t(width));
        for (int j = 0; j < history + count; ++j) rows[std::size_t(j)] = window.data() + std::size_t(j) * width;
        fresh = window.data() + std::size_t(history) * width;
    }
    Buffer z(workspace, Slot::valueGate, std::size_t(count) * h.valueWidth());
    Buffer b(workspace, Slot::beta, std::size_t(count) * h.linearValueHeads);
    Buffer a(workspace, Slot::decay, std::size_t(count) * h.linearValueHeads);
    // The four projections share one input, which `before` fills, so `input` is not ready until
    // this call. The result in `fresh` is also what later calls keep as history, which is why the
    // convolution writes elsewhere and leaves it unchanged.
    matmul({{&l.qkv, fresh}, {&l.z, z.data()}, {&l.b, b.data()}, {&l.a, a.data()}}, input, count, pool, before);
    const auto& activation = activations();
    // With 32 value heads and 16 key heads the ratio is 2, so value heads 6 and 7 both read key
    // head 3.
    const int ratio = h.linearValueHeads / h.linearKeyHeads;
    const int dk = h.linearKeyDim, dv = h.linearValueDim;
    const float keyScale = 1.0f / std::sqrt(float(dk));
    // Queries and keys go to unit length, x / sqrt(sum(x^2) + 1e-6), as the reference model's L2
    // normalisation does: the RMS norm with epsilon 1e-6 / dk gives sqrt(dk) times that, which
    // the key scale 1 / sqrt(dk) applied below takes back.
    const float unitLengthEpsilon = 1e-6f / float(dk);
    // The causal depthwise convolution of channels [first, first + n) of token t, then SiLU.
    const auto convolve = [&](int t, int first, int n, float* out) {
        // With 4 taps, token 0 reads rows 0 to 3: three rows of history and its own row, which
        // meets the last tap. No later token is read.
        std::fill(out, out + n, 0.0f);
        for (int j = 0; j < h.convKernel; ++j) {
            const float* tap = l.convolution.data() + std::size_t(j) * width + first;
            const float* row = rows[std::size_t(t + j)] + first;
            for (int c = 0; c < n; ++c) out[c] += tap[c] * row[c];
        }
        activation.silu(out, std::size_t(n));
    };
    // A query or key head to unit length, then times `factor`.
    const auto toUnitLength = [&](float* x, float factor) {
        k.rmsNorm(x, nullptr, unitLengthEpsilon, dk, x);
        for (int i = 0; i < dk; ++i) x[i] *= factor;
    };
    // The queries take the key scale twice, the keys once.
    const float queryFactor = keyScale * keyScale;
    const auto beta = [&](int t, int head) { return sigmoid(b[std::size_t(t) * h.linearValueHeads + head]); };
    // The share of the old state that is kept, between 0 and 1. With A_log = 0 and a projection
    // plus bias of 0, softplus gives 0.693 and exp(-0.693) is 0.5.
    const auto decay = [&](int t, int head) {
        return std::exp(l.decay[head] * softplus(a[std::size_t(t) * h.linearValueHeads + head] + l.timeStepBias[head]));
    };
    // The gated norm of one head's output.
    const auto gatedNorm = [&](float* o, const float* gate) {
        // The RMS is taken over all dv values of the head, so every run of that head must have
        // written its rows before this is called. The gate passes through SiLU and multiplies the
        // normed output.
        k.rmsNorm(o, l.norm.data(), h.normEpsilon, dv, o);
        activation.siluMultiply(gate, o, o, std::size_t(dv));
    };
    // Delta-rule recurrence per value head. Each row of a head's state evolves on its own (it
    // reads the head's key and query, never another row), so a job is a run of rows of one head
    // through every token: with as many heads as threads or fewer, whole heads would leave
    // threads idle or one thread with two heads. A run of a few dozen rows keeps its state in
    // the first level cache from one token to the next.
    const int tiles = (dv + deltaRuleTileRows - 1) / deltaRuleTileRows;
    // Asks for at least four jobs a thread: 12 threads and 32 heads need 48 jobs, so 2 runs a
    // head. Longer inputs also ask for runs of about 32 rows, which makes 4 for a head of 128.
    const int wantedRuns = std::max((4 * pool.size() + h.linearValueHeads - 1) / h.linearValueHeads, count > 2 ? dv / 32 : 1);
    const int runsPerHead = std::clamp(wantedRuns, 1, tiles);
    // Runs are whole tiles, so two jobs never write to the same tile. Five tiles in 4 runs give 2
    // tiles a run: the runs get 2, 2 and 1, and the fourth starts past the end.
    const int runRows = (tiles + runsPerHead - 1) / runsPerHead * deltaRuleTileRows;
    Buffer y(workspace, Slot::mixedHeads, std::size_t(count) * h.valueWidth());
    // Calls run(head, keyHead, firstRow, lastRow, state) for every run of rows, in a job.
    const auto forEachRun = [&](const auto& run) {
        pool.parallelFor(h.linearValueHeads * runsPerHead, 1, [&](int begin, int end) {
            for (int index = begin; index < end; ++index) {
                const int head = index / runsPerHead;
                const int firstRow = (index % runsPerHead) * runRows, lastRow = std::min(dv, firstRow + runRows);
                // Skips the runs that rounding up has left without rows.
                if (firstRow >= lastRow) continue;
                run(head, head / ratio, firstRow, lastRow,
                    cache.state.data() + std::size_t(head) * headStateFloats(h) + deltaRuleIndex(firstRow, 0, dk));
            }
        });
    };
    // Output and gate share one layout, token first and then head, so a run writes only its own
    // rows of its own head and needs no lock.
    const auto output = [&](int t, int head) { return y.data() + std::size_t(t) * h.valueWidth() + head * dv; };
    const auto valueGate = [&](int t, int head) { return z.data() + std::size_t(t) * h.valueWidth() + head * dv; };
    // Two tokens also come this way although their rows lie in the window; `convolve` reads
    // through `rows` and works with either storage.
    if (count <= 2) {
        // A decode step: the convolution of a few thousand channels on one thread would hold up
        // every thread, so each run convolves the channels it reads (the query and key of its
        // key head, the values of its rows) itself, in the recurrence's job, and a run holding
        // a whole head also takes its gated norm.
        forEachRun([&](int head, int keyHead, int firstRow, int lastRow, float* state) {
            // Each worker keeps its own scratch from one job to the next. The size is set on each
            // use because layers and models may differ, and the pointers are taken only after
            // that.
            thread_local std::vector<float> local;
            local.resize(std::size_t(2 * dk + runRows));
            float *query = local.data(), *key = query + dk, *values = key + dk;
            // Tokens go in order within a run, because the state left by one is the input of the
            // next.
            for (int t = 0; t < count; ++t) {
                // Runs that share a key head each repeat this work into their own scratch; the
                // rows they read are not written during the job.
                convolve(t, keyHead * dk, dk, query);
                convolve(t, h.keyWidth() + keyHead * dk, dk, key);
                convolve(t, 2 * h.keyWidth() + head * dv + firstRow, lastRow - firstRow, values);
                toUnitLength(query, queryFactor);
                toUnitLength(key, keyScale);
                k.deltaRule(state, lastRow - firstRow, dk, key, query, values, beta(t, head), decay(t, head),
                            output(t, head) + firstRow);
            }
            // With a single run the head's output is complete here. With several, other threads
            // may still be writing parts of it, so the norm waits until the job is over.
            if (runsPerHead == 1)
                for (int t = 0; t < count; ++t) gatedNorm(output(t, head), valueGate(t, head));
        });
        if (runsPerHead > 1)
            for (int t = 0; t < count; ++t)
                for (int head = 0; head < h.linearValueHeads; ++head) gatedNorm(output(t, head), valueGate(t, head));
    } else {
        // Per token: the convolution of every channel; queries and keys to unit length; the
        // gates' beta and decay in place of their projections.
        Buffer convolved(workspace, Slot::convolved, std::size_t(count) * width);
        // Tokens can be handled in any order here: a convolution reads only the projected rows,
        // which are all present, and writes its own row of `convolved`.
        forEachRow(count, pool, [&](int begin, int end) {
            for (int t = begin; t < end; ++t) {
                float* out = convolved.data() + std::size_t(t) * width;
                convolve(t, 0, width, out);
                for (int head = 0; head < h.linearKeyHeads; ++head) {
                    toUnitLength(out + head * dk, queryFactor);
                    toUnitLength(out + h.keyWidth() + head * dk, keyScale);
                }
                for (int head = 0; head < h.linearValueHeads; ++head) {
                    // The results replace the raw projections, so each entry must be converted
                    // just once. After this loop the recurrence reads `b` and `a` directly;
                    // calling beta or decay again would apply the functions twice.
                    const float betaValue = beta(t, head), decayValue = decay(t, head);
                    b[std::size_t(t) * h.linearValueHeads + head] = betaValue;
                    a[std::size_t(t) * h.linearValueHeads + head] = decayValue;
                }
            }
        });
        // Starts only after the job above has finished, since one run passes through every token
        // and needs all the convolved rows.
        forEachRun([&](int head, int keyHead, int firstRow, int lastRow, float* state) {
            for (int t = 0; t < count; ++t) {
                const float* c = convolved.data() + std::size_t(t) * width;
                const std::size_t gateIndex = std::size_t(t) * h.linearValueHeads + head;
                k.deltaRule(state, lastRow - firstRow, dk, c + h.keyWidth() + keyHead * dk, c + keyHead * dk,
                            c + 2 * h.keyWidth() + head * dv + firstRow, b[gateIndex], a[gateIndex],
                            output(t, head) + firstRow);
            }
        });
        // A separate job because the runs of one head end at different times, and the norm needs
        // them all.
        forEachRow(count, pool, [&](int begin, int end) {
            for (int t = begin; t < end; ++t)
                for (int head = 0; head < h.linearValueHeads; ++head) gatedNorm(output(t, head), valueGate(t, head));
        });
    }
    // The newest `history` inputs stay: the oldest row becomes the free one.
    if (count == 1) {
        // Moves the start of the ring on by one row without copying: the token just written
        // becomes the newest history, and the oldest row will receive the next token.
        cache.convolutionFirst = (cache.convolutionFirst + 1) % (history + 1);
    } else {
        // Set before the copy because convolutionRow counts from it. The last `history` entries of
        // `rows` are copied; they lie in the window and not in the cache, so nothing is
        // overwritten before it is read.
        cache.convolutionFirst = 0;
        for (int j = 0; j < history; ++j)
            std::memcpy(cache.convolutionRow(j), rows[std::size_t(count + j)], sizeof(float) * std::size_t(width));
    }
    matmul(l.out, y.data(), count, out, pool);
}

// Projects new queries, gates, keys and values, appends the keys and values to the cache and
// attends over everything cached so far. The norms and rotations of the new rows do not run here
// but as parts handed to causalAttention.
void Qwen35Model::fullAttention(const Layer& layer, AttentionCache& cache, Workspace& workspace, int firstPosition,
                                int maxPositions, const float* input, int count, float* out, ThreadPool& pool,
                                const InputStep& before) const {
    const ScopedStep step(DecodeStep::attention);
    const Hyper& h = hyper_;
    const auto& f = layer.full;
    const auto& k = kernels();
    const int queryWidth = h.nHead * h.headDim, kvWidth = h.nHeadKv * h.headDim;
    // Must come before the pointers below are taken, since growing the cache may move its storage.
    cache.reserve(firstPosition + count, maxPositions);
    Buffer projected(workspace, Slot::window, std::size_t(count) * queryWidth * 2);
    float* keys = cache.keys.data() + std::size_t(firstPosition) * kvWidth;
    float* values = cache.values.data() + std::size_t(firstPosition) * kvWidth;
    // Keys and values go straight into their place in the cache. The keys there are still raw
    // after this and are normed and rotated in place later; the values stay as projected.
    matmul({{&f.query, projected.data()}, {&f.key, keys}, {&f.value, values}}, input, count, pool, before);
    Buffer queries(workspace, Slot::valueGate, std::size_t(count) * queryWidth);
    Buffer gates(workspace, Slot::beta, std::size_t(count) * queryWidth);
    // Each position's rotation once for all its heads and for the other attention layers of the
    // same positions (the angles depend on nothing else); then the norms and rotations of the
    // new rows, a head of one position a part (the keys' heads after the queries'), inside the
    // attention's job.
    thread_local struct {
        int rotaryDim = -1, first = -1, count = -1;
        float theta = 0;
        std::vector<RotaryAngles> ofPosition;
    } cached;
    auto& rotations = cached;  // the workers must see this thread's, not their own
    // The first attention layer of a call fills the table and the later ones find it ready.
    // Dimension and theta are part of the test because the thread may serve another model between
    // calls.
    if (rotations.rotaryDim != h.rotaryDim || rotations.theta != h.ropeTheta || rotations.first != firstPosition ||
        rotations.count != count) {
        // Never shrinks, so a shorter call leaves old entries behind; only the first `count` are
        // valid.
        if (rotations.ofPosition.size() < std::size_t(count)) rotations.ofPosition.resize(std::size_t(count));
        forEachRow(count, pool, [&](int begin, int end) {
            for (int t = begin; t < end; ++t) rotations.ofPosition[std::size_t(t)].set(h.rotaryDim, firstPosition + t, h.ropeTheta);
        });
        rotations.rotaryDim = h.rotaryDim;
        rotations.theta = h.ropeTheta;
        rotations.first = firstPosition;
        rotations.count = count;
    }
    const std::vector<RotaryAngles>& angles = rotations.ofPosition;
    const int headsPerPosition = h.nHead + h.nHeadKv;
    const AttentionInputSteps inputSteps{count * headsPerPosition, [&](int part) {
        // With 8 query heads and 2 key heads a position has 10 parts: part 23 is query head 3 of
        // position 2, and part 29 is key head 1 of the same position.
        const int t = part / headsPerPosition, head = part % headsPerPosition;
        const RotaryAngles& rotary = angles[std::size_t(t)];
        if (head < h.nHead) {
            // Each head's projection is [query | gate].
            const float* source = projected.data() + (std::size_t(t) * h.nHead + head) * h.headDim * 2;
            // The norm reads from the projection and writes into the packed queries, without the
            // gates in between, and the rotation must follow the norm.
            float* q = queries.data() + (std::size_t(t) * h.nHead + head) * h.headDim;
            k.rmsNorm(source, f.queryNorm.data(), h.normEpsilon, h.headDim, q);
            rotary.apply(q);
            std::memcpy(gates.data() + (std::size_t(t) * h.nHead + head) * h.headDim, source + h.headDim,
                        sizeof(float) * h.headDim);
            return;
        }
        // Done in place in the cache, so it has to happen exactly once for each key. Keys of
        // earlier positions were finished in the calls that added them.
        float* key = keys + std::size_t(t) * kvWidth + (head - h.nHead) * h.headDim;
        k.rmsNorm(key, f.keyNorm.data(), h.normEpsilon, h.headDim, key);
        rotary.apply(key);
    }};
    Buffer attended(workspace, Slot::mixedHeads, std::size_t(count) * queryWidth);
    // The new queries start at firstPosition, while the keys and values are passed from the start
    // of the cache. The queries and gates given here are filled by inputSteps and hold nothing
    // usable before that.
    causalAttention(queries.data(), count, firstPosition, cache.keys.data(), cache.values.data(), h.nHead, h.nHeadKv,
                    h.headDim, 1.0f / std::sqrt(float(h.headDim)), attended.data(), pool, 0, gates.data(), &inputSteps);
    matmul(f.output, attended.data(), count, out, pool);
}

// Runs `count` tokens that continue the text held in `state`. `logits` must have room for one row
// of nVocab floats, or for `count` rows with allPositions. The residual stream is `x`; each
// sublayer reads `normed` and writes `mixed`, which is added to `x` only when the next norm is
// due.
void Qwen35Model::forward(const int* tokens, int count, InferenceState& state, float* logits, bool allPositions,
                          ThreadPool& pool) const {
    const Hyper& h = hyper_;
    if (count <= 0) return;
    // Tested before anything is changed, so a call that does not fit leaves the state as it was.
    if (state.position + count > state.maxPositions)
        throw EngineError(EngineError::Kind::invalidArgument, "The context is full");
    const auto& k = kernels();
    Workspace& workspace = state.workspace;
    Buffer x(workspace, Slot::hidden, std::size_t(count) * h.nEmbd), normed(workspace, Slot::normed, x.size()),
        mixed(workspace, Slot::mixed, x.size());
    // Every token is checked here, before the first layer runs, so an invalid id cannot leave the
    // caches partly advanced.
    for (int t = 0; t < count; ++t) {
        if (tokens[t] < 0 || tokens[t] >= h.nVocab)
            throw EngineError(EngineError::Kind::invalidArgument, "Token id " + std::to_string(tokens[t]) +
                                                                      " is outside the vocabulary");
        embedding_.copyRow(tokens[t], x.data() + std::size_t(t) * h.nEmbd);
    }
    Buffer gate(workspace, Slot::feedForward, std::size_t(count) * h.nFf);
    const std::size_t width = std::size_t(h.nEmbd);
    // normed = norm(x += mixed) when `add`, else norm(x), row by row.
    auto normRows = [&](const std::vector<float>& weight, bool add) {
        forEachRow(count, pool, [&](int begin, int end) {
            if (add)
                for (std::size_t j = std::size_t(begin) * width; j < std::size_t(end) * width; ++j) x[j] += mixed[j];
            for (int t = begin; t < end; ++t)
                k.rmsNorm(x.data() + std::size_t(t) * width, weight.data(), h.normEpsilon, h.nEmbd,
                          normed.data() + std::size_t(t) * width);
        });
    };
    // The norms and residual sums that make a product's input go into the job of the product
    // (see InputStep).
    for (int i = 0; i < h.nLayer; ++i) {
        const Layer& layer = layers_[std::size_t(i)];
        // The previous layer's MLP output joins the residual stream here.
        const InputStep beforeMixer = [&] { normRows(layer.inputNorm, i > 0); };
        // Both kinds read `normed` and write `mixed`, and both pass on beforeMixer, which fills
        // `normed`. For layer 0 it adds nothing, because `mixed` has not been written yet.
        if (h.isLinear[std::size_t(i)])
            linearAttention(layer, state.recurrent[std::size_t(i)], workspace, normed.data(), count, mixed.data(), pool,
                            beforeMixer);
        else
            fullAttention(layer, state.attention[std::size_t(i)], workspace, state.position, state.maxPositions,
                          normed.data(), count, mixed.data(), pool, beforeMixer);
        const InputStep beforeFeedForward = [&] { normRows(layer.postAttentionNorm, true); };
        // The feed-forward block: SiLU of the gate projection times the up projection, nFf wide,
        // brought back to nEmbd by `down`. Its input step first adds the mixer's output to `x`.
        gatedMatmul(layer.gate, layer.up, activations().siluMultiply, normed.data(), count, gate.data(), pool,
                    beforeFeedForward);
        matmul(layer.down, gate.data(), count, mixed.data(), pool);
    }
    // Only now, because the attention layers use the old position as the place of the first new
    // row.
    state.position += count;
    // For a prompt of 10 tokens without allPositions, first is 9 and rows is 1, so the head runs
    // for the last token only.
    const int first = allPositions ? 0 : count - 1;
    const int rows = count - first;
    // Adds the last layer's MLP output, which no further layer picks up, then applies the final
    // norm. The rows wanted are packed from the start of `normed`, hence t - first.
    const InputStep beforeHead = [&] {
        forEachRow(count, pool, [&](int begin, int end) {
            for (std::size_t j = std::size_t(begin) * width; j < std::size_t(end) * width; ++j) x[j] += mixed[j];
        });
        for (int t = first; t < count; ++t)
            k.rmsNorm(x.data() + std::size_t(t) * h.nEmbd, finalNorm_.data(), h.normEpsilon, h.nEmbd,
                      normed.data() + std::size_t(t - first) * h.nEmbd);
    };
    const WeightMatrix& head = h.tiedEmbeddings ? embedding_ : head_;
    // The step covers every row of the call: a prompt's rows go over the pool before the head,
    // whose job (for the last position alone) would run them on the calling thread.
    if (rows == count) {
        // Also taken for a single token, where the last position is the whole call.
        matmul(head, normed.data(), rows, logits, pool, beforeHead);
    } else {
        {
            const ScopedStep step(DecodeStep::norms);
            // Run by hand here, so the product below gets no input step; passing it as well would
            // add `mixed` twice.
            beforeHead();
        }
        matmul(head, normed.data(), rows, logits, pool);
    }
}

}  // namespace

// The class is local to this file, so this is how other code obtains the model. A configuration or
// tensor that does not fit ends in an exception and not in a partly loaded model.
std::unique_ptr<LanguageModel> loadQwen35Model(const ModelConfig& config, WeightStore& weights) {
    return std::make_unique<Qwen35Model>(config, weights);
}

}  // namespace tanvo::runtime
