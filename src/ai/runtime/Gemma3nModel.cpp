/*
 * Loads the text weights of a Gemma 3n model and turns a run of token ids into logits. The
 * configuration is checked first, then the constructor reads the tensors and fills one `Layer` per
 * decoder layer; after that the model is only read. `forward` carries several parallel versions of
 * the hidden state, the streams: each layer predicts every stream from all of them, runs attention
 * and feed-forward on the first alone, and spreads the resulting change over all. At the end the
 * streams are merged into one state and multiplied by the embedding matrix. Position and attention
 * caches live in the `InferenceState`, so passing the same state again continues the sequence.
 */
#include "ai/runtime/Gemma3nModel.h"

#include "ai/runtime/Activations.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/GemmaBlocks.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <algorithm>
#include <cmath>

namespace tanvo::runtime {

namespace {

constexpr const char* modelName = "Gemma 3n";

// Inverse of the error function on (-1, 1): a first guess refined by Newton steps on std::erf.
double inverseErf(double y) {
    const double a = 0.147;
    // `y` must lie strictly between -1 and 1: at either end the logarithm would be taken of 0.
    const double t = 2.0 / (M_PI * a) + std::log(1.0 - y * y) / 2.0;
    // The guess uses only the square of `y`, so the sign has to be put back here. For `y` = 0 it
    // is already exactly 0.
    double x = std::copysign(std::sqrt(std::sqrt(t * t - std::log(1.0 - y * y) / a) - t), y);
    // The divisor is the slope of erf at `x`, 2/sqrt(pi) * exp(-x*x), which makes this a plain
    // Newton step.
    for (int i = 0; i < 4; ++i) x -= (std::erf(x) - y) / (2.0 / std::sqrt(M_PI) * std::exp(-x * x));
    return x;
}

// Sizes and switches from config.json. `readHyper` fills and checks them before any tensor is
// read, so the rest of the code uses them as tensor shapes and divisors without checking again.
struct Hyper {
    int nEmbd = 0, nLayer = 0, nVocab = 0, nContext = 0;
    int nHead = 0, nHeadKv = 0, headDim = 0;
    int slidingWindow = 0, perLayerDim = 0, perLayerVocab = 0;
    int streams = 0, activeStream = 0, laurelRank = 0;
    float coefficientClip = 0;  // 0 = none
    bool correctScale = false;
    float logitCap = 0, normEpsilon = 0;
};

// Weights of one decoder layer. The vectors are plain floats with one value per hidden unit, apart
// from the two coefficient tables, while the `WeightMatrix` members may be quantized.
struct Layer {
    GemmaAttention attention;
    std::vector<float> inputNorm, postAttentionNorm, preFeedForwardNorm, postFeedForwardNorm;
    WeightMatrix gate, up, down;
    int feedForwardWidth = 0;
    float sparsityCutoff = 0;  // standard deviations above the mean; used when `sparse`
    bool sparse = false;
    // Alternating updates.
    std::vector<float> correctOutputScale;  // [hidden]
    // The row is the stream being corrected and the column is the router output that the weight is
    // multiplied by.
    std::vector<float> correctionCoefficients;  // [streams][streams]
    // Row `q * streams + p` says how much of stream `p` goes into the prediction of stream `q`,
    // with one weight per router output.
    std::vector<float> predictionCoefficients;  // [streams * streams][streams]
    WeightMatrix modalityRouter;  // [streams][hidden]
    std::vector<float> routerNorm;
    // Learned augmented residual.
    WeightMatrix laurelLeft, laurelRight;
    std::vector<float> laurelNorm;
    GemmaPerLayerGate perLayerGate;
};

// Nothing in the object changes after construction. `forward` writes to the caller's state and
// logits and to thread-local scratch, so one model can serve several states.
class Gemma3nModel final : public LanguageModel {
public:
    Gemma3nModel(const ModelConfig& config, WeightStore& weights);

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
    // tanh(router(norm(x) / hidden)) for each of `count` rows: out [count][streams].
    void modalities(const Layer& layer, const float* x, int count, float* out, ThreadPool& pool) const;

    Hyper hyper_;
    GemmaLayerPlan plan_;
    // The layers keep pointers to these two tables, so the model must stay at the address where it
    // was constructed.
    RotaryTable slidingRotary_, globalRotary_;
    WeightMatrix embedding_;
    GemmaPerLayerInputs perLayerInputs_;
    std::vector<WeightMatrix> streamProjections_, streamUnprojections_;  // streams - 1 each
    std::vector<float> finalNorm_;
    std::vector<Layer> layers_;
    std::size_t weightBytes_ = 0;
};

// Accepts a list with one width per layer or a single number, which is repeated: 16384 with 30
// layers gives 30 entries of 16384. Callers can therefore index the result by layer in both cases.
std::vector<int> feedForwardWidths(const ModelConfig& config, int layers) {
    auto it = config.text().find("intermediate_size");
    std::vector<int> widths;
    if (it != config.text().end() && it->is_array()) {
        if (int(it->size()) != layers) config.fail("\"intermediate_size\" does not list every layer");
        for (const auto& value : *it) {
            if (!value.is_number_integer() || value.get<int>() <= 0) config.fail("\"intermediate_size\" holds a value that is not a positive integer");
            widths.push_back(value.get<int>());
        }
        return widths;
    }
    const int width = config.requireInt("intermediate_size");
    if (width <= 0) config.fail("\"intermediate_size\" must be positive");
    return std::vector<int>(std::size_t(layers), width);
}

// Reads all values first and checks them afterwards. Missing optional keys take the defaults given
// here; a missing required key, an unusable value or an unsupported feature ends the load with an
// error.
Hyper readHyper(const ModelConfig& config) {
    Hyper h;
    h.nEmbd = config.requireInt("hidden_size");
    h.nLayer = config.requireInt("num_hidden_layers");
    h.nVocab = config.requireInt("vocab_size");
    h.nContext = config.intOr("max_position_embeddings", 32768);
    h.nHead = config.requireInt("num_attention_heads");
    h.nHeadKv = config.intOr("num_key_value_heads", h.nHead);
    h.headDim = config.intOr("head_dim", 256);
    h.slidingWindow = config.intOr("sliding_window", 512);
    h.perLayerDim = config.requireInt("hidden_size_per_layer_input");
    h.perLayerVocab = config.intOr("vocab_size_per_layer_input", h.nVocab);
    h.streams = config.intOr("altup_num_inputs", 4);
    h.activeStream = config.intOr("altup_active_idx", 0);
    h.laurelRank = config.requireInt("laurel_rank");
    h.coefficientClip = float(config.doubleOr("altup_coef_clip", 0.0));
    h.correctScale = config.boolOr("altup_correct_scale", true);
    h.logitCap = float(config.doubleOr("final_logit_softcapping", 0.0));
    h.normEpsilon = float(config.doubleOr("rms_norm_eps", 1e-6));
    // A missing key is accepted. Any other named activation is refused, because `forward` has just
    // the one GELU path and would give wrong numbers for it.
    if (auto it = config.text().find("hidden_activation"); it != config.text().end() && it->is_string() &&
                                                           it->get<std::string>() != "gelu_pytorch_tanh")
        failUnsupported(modelName, config, "the activation \"" + it->get<std::string>() + "\"");
    if (config.intOr("num_experts", 0) > 0) failUnsupported(modelName, config, "mixture-of-experts layers");
    auto positive = [&](int value, const char* key) {
        if (value <= 0) config.fail(std::string("\"") + key + "\" must be positive");
    };
    positive(h.nEmbd, "hidden_size");
    positive(h.nLayer, "num_hidden_layers");
    positive(h.nVocab, "vocab_size");
    positive(h.nHead, "num_attention_heads");
    positive(h.nHeadKv, "num_key_value_heads");
    positive(h.headDim, "head_dim");
    positive(h.slidingWindow, "sliding_window");
    positive(h.perLayerDim, "hidden_size_per_layer_input");
    positive(h.perLayerVocab, "vocab_size_per_layer_input");
    positive(h.streams, "altup_num_inputs");
    positive(h.laurelRank, "laurel_rank");
    // `forward` treats stream 0 as the active one throughout, both when it picks the layer input
    // and when it computes the correction.
    if (h.activeStream != 0) failUnsupported(modelName, config, "an active alternating-update stream other than the first");
    // Must come after the positive checks, since a key-value head count of 0 would make this a
    // division by zero.
    if (h.nHead % h.nHeadKv != 0) config.fail("\"num_attention_heads\" is not a multiple of \"num_key_value_heads\"");
    return h;
}

// `hyper_` is initialized from `readHyper` before the body runs, so every shape requested below is
// built from checked sizes.
Gemma3nModel::Gemma3nModel(const ModelConfig& config, WeightStore& weights) : hyper_(readHyper(config)) {
    const Hyper& h = hyper_;
    plan_ = readGemmaLayerPlan(config, h.nLayer, config.intOr("sliding_window_pattern", 5));
    // Sliding-window and full-attention layers rotate with different base frequencies (10000 and
    // 1000000 unless the configuration says otherwise), hence two tables.
    slidingRotary_ = readGemmaRotary(config, "sliding_attention", h.headDim, config.doubleOr("rope_local_base_freq", 10000.0), modelName);
    globalRotary_ = readGemmaRotary(config, "full_attention", h.headDim, config.doubleOr("rope_theta", 1000000.0), modelName);
    const auto widths = feedForwardWidths(config, h.nLayer);
    std::vector<double> sparsity(std::size_t(h.nLayer), 0.0);
    // Without a list every entry stays 0 and no layer thins out its gate values.
    if (auto it = config.text().find("activation_sparsity_pattern"); it != config.text().end() && it->is_array()) {
        if (int(it->size()) != h.nLayer) config.fail("\"activation_sparsity_pattern\" does not list every layer");
        for (int i = 0; i < h.nLayer; ++i) {
            const auto& value = (*it)[std::size_t(i)];
            // 1 is excluded because the cutoff computed from it would be infinite. 0 is allowed
            // and means the layer is not sparse.
            if (!value.is_number() || value.get<double>() < 0 || value.get<double>() >= 1)
                config.fail("\"activation_sparsity_pattern\" holds a value outside [0, 1)");
            sparsity[std::size_t(i)] = value.get<double>();
        }
    }
    // Folders nest the text model under different names. The embedding tensor serves as the probe,
    // and the prefix found applies to every tensor read below.
    const std::string prefix =
        findTensorPrefix(weights, {"model.language_model.", "language_model.model.", "model."}, "embed_tokens.weight");
    embedding_ = weights.matrix(prefix + "embed_tokens", h.nVocab, h.nEmbd);
    perLayerInputs_.layers = h.nLayer;
    perLayerInputs_.dim = h.perLayerDim;
    perLayerInputs_.vocabulary = h.perLayerVocab;
    perLayerInputs_.hidden = h.nEmbd;
    perLayerInputs_.epsilon = h.normEpsilon;
    // The per-layer vocabulary may be smaller than the main one, so `forward` can accept an id
    // that has no row in the per-layer table. This flag settles what such an id gets.
    perLayerInputs_.outOfRangeTakesFirstRow = true;
    perLayerInputs_.load(weights, prefix);
    // Stream 0 is the embedding itself and needs no projection, so tensor numbers run one behind
    // stream numbers: 4 streams load projections 0 to 2.
    for (int s = 1; s < h.streams; ++s) {
        streamProjections_.push_back(weights.matrix(prefix + "altup_projections." + std::to_string(s - 1), h.nEmbd, h.nEmbd));
        streamUnprojections_.push_back(
            weights.matrix(prefix + "altup_unembed_projections." + std::to_string(s - 1), h.nEmbd, h.nEmbd));
    }
    // The reference model clamps the correction coefficients' weights in place before every
    // correction (the prediction coefficients only while training): clamping them once here
    // gives the same numbers.
    auto clipped = [&](std::vector<float> values) {
        // A limit of 0 means no clipping. Without this test the clamp would turn every coefficient
        // into 0.
        if (h.coefficientClip > 0)
            for (auto& v : values) v = std::clamp(v, -h.coefficientClip, h.coefficientClip);
        return values;
    };
    for (int i = 0; i < h.nLayer; ++i) {
        const std::string p = prefix + "layers." + std::to_string(i) + ".";
        const bool sliding = plan_.sliding[std::size_t(i)];
        Layer layer;
        auto& a = layer.attention;
        a.heads = h.nHead;
        a.headDim = h.headDim;
        a.kvHeads = h.nHeadKv;
        // A window of 0 marks a layer that attends to the whole context.
        a.window = sliding ? h.slidingWindow : 0;
        a.rotary = sliding ? &slidingRotary_ : &globalRotary_;
        // A layer may work from the cache of another layer. `cacheLayer` names the layer whose
        // cache is used, and `ownsCache` tells whether that cache is its own.
        a.cacheLayer = plan_.cacheSource[std::size_t(i)];
        a.ownsCache = plan_.ownsCache(i);
        a.epsilon = h.normEpsilon;
        a.load(weights, p + "self_attn.", h.nEmbd);
        layer.inputNorm = weights.floats(p + "input_layernorm.weight", {h.nEmbd});
        layer.postAttentionNorm = weights.floats(p + "post_attention_layernorm.weight", {h.nEmbd});
        layer.preFeedForwardNorm = weights.floats(p + "pre_feedforward_layernorm.weight", {h.nEmbd});
        layer.postFeedForwardNorm = weights.floats(p + "post_feedforward_layernorm.weight", {h.nEmbd});
        layer.feedForwardWidth = widths[std::size_t(i)];
        layer.gate = weights.matrix(p + "mlp.gate_proj", layer.feedForwardWidth, h.nEmbd);
        layer.up = weights.matrix(p + "mlp.up_proj", layer.feedForwardWidth, h.nEmbd);
        layer.down = weights.matrix(p + "mlp.down_proj", h.nEmbd, layer.feedForwardWidth);
        // The test also protects the formula below: a sparsity of 0 would ask for the inverse
        // error function at -1, where it has no finite value.
        if (sparsity[std::size_t(i)] > 0) {
            layer.sparse = true;
            // This is the normal quantile of the sparsity. For 0.95 the argument is 0.9, its
            // inverse is about 1.163, and times sqrt(2) the cutoff is about 1.645 standard
            // deviations, which 95% of normally distributed values stay below.
            layer.sparsityCutoff = float(std::sqrt(2.0) * inverseErf(2.0 * sparsity[std::size_t(i)] - 1.0));
        }
        layer.correctOutputScale = weights.floats(p + "altup.correct_output_scale", {h.nEmbd});
        layer.correctionCoefficients = clipped(weights.floats(p + "altup.correction_coefs.weight", {h.streams, h.streams}));
        layer.predictionCoefficients = weights.floats(p + "altup.prediction_coefs.weight", {h.streams * h.streams, h.streams});
        layer.modalityRouter = weights.matrix(p + "altup.modality_router", h.streams, h.nEmbd);
        layer.routerNorm = weights.floats(p + "altup.router_norm.weight", {h.nEmbd});
        layer.laurelLeft = weights.matrix(p + "laurel.linear_left", h.laurelRank, h.nEmbd);
        layer.laurelRight = weights.matrix(p + "laurel.linear_right", h.nEmbd, h.laurelRank);
        layer.laurelNorm = weights.floats(p + "laurel.post_laurel_norm.weight", {h.nEmbd});
        layer.perLayerGate.hidden = h.nEmbd;
        layer.perLayerGate.dim = h.perLayerDim;
        layer.perLayerGate.epsilon = h.normEpsilon;
        layer.perLayerGate.load(weights, p);
        layers_.push_back(std::move(layer));
    }
    finalNorm_ = weights.floats(prefix + "norm.weight", {h.nEmbd});
    weightBytes_ = embedding_.byteCount() + perLayerInputs_.byteCount() + finalNorm_.size() * sizeof(float);
    for (std::size_t s = 0; s < streamProjections_.size(); ++s)
        weightBytes_ += streamProjections_[s].byteCount() + streamUnprojections_[s].byteCount();
    // The factor 7 counts the vectors of hidden size: four layer norms, the output scale, the
    // router norm and the laurel norm. With a hidden size of 2048 they take 57344 bytes per layer.
    // Adding another such vector to `Layer` means raising it.
    for (const auto& layer : layers_)
        weightBytes_ += layer.attention.byteCount() + layer.gate.byteCount() + layer.up.byteCount() + layer.down.byteCount() +
                        layer.modalityRouter.byteCount() + layer.laurelLeft.byteCount() + layer.laurelRight.byteCount() +
                        layer.perLayerGate.byteCount() + 7 * std::size_t(h.nEmbd) * sizeof(float);
}

// Summed layer by layer instead of multiplied by the layer count, because layers differ in window
// and in whether they own a cache.
std::size_t Gemma3nModel::bytesPerPosition() const {
    std::size_t bytes = 0;
    for (const auto& layer : layers_) bytes += layer.attention.cacheBytesPerPosition();
    return bytes;
}

std::size_t Gemma3nModel::fixedStateBytes() const {
    std::size_t bytes = 0;
    for (const auto& layer : layers_) bytes += layer.attention.cacheFixedBytes();
    return bytes;
}

std::unique_ptr<InferenceState> Gemma3nModel::newState(int maxPositions) const {
    auto state = std::make_unique<InferenceState>();
    state->maxPositions = maxPositions;
    // Every layer gets a slot, so that the layer number is also the index. Slots of layers without
    // a cache of their own keep their default width.
    state->attention.resize(std::size_t(hyper_.nLayer));
    for (int i = 0; i < hyper_.nLayer; ++i)
        if (plan_.ownsCache(i)) state->attention[std::size_t(i)].width = hyper_.nHeadKv * hyper_.headDim;
    return state;
}

void Gemma3nModel::modalities(const Layer& layer, const float* x, int count, float* out, ThreadPool& pool) const {
    const Hyper& h = hyper_;
    const auto& k = kernels();
    // This buffer is separate from the one in `forward`, whose scratch rows are still in use while
    // this method runs.
    thread_local std::vector<float> store;
    ScratchRows scratch(store, {std::size_t(count) * h.nEmbd});
    const std::span<float> normed = scratch[0];
    // Dividing by the hidden size turns the router's sum over all hidden units into a weighted
    // mean, so the tanh input does not grow with the width of the model.
    const float scale = 1.0f / float(h.nEmbd);
    for (int t = 0; t < count; ++t) {
        float* row = normed.data() + std::size_t(t) * h.nEmbd;
        k.rmsNorm(x + std::size_t(t) * h.nEmbd, layer.routerNorm.data(), h.normEpsilon, h.nEmbd, row);
        for (int j = 0; j < h.nEmbd; ++j) row[j] *= scale;
    }
    matmul(layer.modalityRouter, normed.data(), count, out, pool);
    for (int j = 0; j < count * h.streams; ++j) out[j] = std::tanh(out[j]);
}

// Root mean square of one row.
float rootMeanSquare(const float* x, int n) {
    // Summing in double keeps small squares from being lost when a long row also holds large
    // values.
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += double(x[i]) * x[i];
    return float(std::sqrt(sum / n));
}

void Gemma3nModel::forward(const int* tokens, int count, InferenceState& state, float* logits, bool allPositions,
                           ThreadPool& pool) const {
    const Hyper& h = hyper_;
    // An empty batch returns with the state and the logits untouched.
    if (count <= 0) return;
    // Checked before anything is written. With 4096 positions and 4000 in use, 96 more tokens pass
    // and 97 are refused.
    if (state.position + count > state.maxPositions)
        throw EngineError(EngineError::Kind::invalidArgument, "The context is full");
    const auto& k = kernels();
    const int E = h.nEmbd, S = h.streams;
    const std::size_t rows = std::size_t(count) * E;
    // Layers may differ in feed-forward width, so the shared buffers are sized for the widest one.
    int widest = 0;
    for (const auto& layer : layers_) widest = std::max(widest, layer.feedForwardWidth);
    const std::size_t perLayerWidth = std::size_t(h.nLayer) * h.perLayerDim;
    thread_local std::vector<float> store;
    ScratchRows scratch(store, {2 * std::size_t(S) * rows, std::size_t(count) * perLayerWidth, 5 * rows,
                                std::size_t(count) * (S + h.laurelRank), 2 * std::size_t(count) * widest});
    // stream(s) and prediction(s) hold [count][E].
    const std::span<float> streamRows = scratch[0], perLayer = scratch[1], hiddenRows = scratch[2],
                           smallRows = scratch[3], feedForwardRows = scratch[4];
    auto stream = [&](int s) { return streamRows.subspan(std::size_t(s) * rows, rows); };
    // Predictions sit behind all the streams in the same buffer: with 4 streams, `prediction(1)`
    // is block 5. They need their own space because every prediction reads all the old streams.
    auto prediction = [&](int s) { return streamRows.subspan(std::size_t(S + s) * rows, rows); };
    const std::span<float> first = stream(0);
    const float embedScale = std::sqrt(float(E));
    for (int t = 0; t < count; ++t) {
        // All ids are checked before the first layer runs, so a bad id throws while the caches and
        // the position are still as they were.
        if (tokens[t] < 0 || tokens[t] >= h.nVocab)
            throw EngineError(EngineError::Kind::invalidArgument,
                              "Token id " + std::to_string(tokens[t]) + " is outside the vocabulary");
        float* row = first.data() + std::size_t(t) * E;
        embedding_.copyRow(tokens[t], row);
        for (int j = 0; j < E; ++j) row[j] *= embedScale;
    }
    // Computed once for all layers, from the embedding after scaling.
    perLayerInputs_.compute(tokens, first.data(), count, perLayer.data(), pool);
    // The other streams start as projections of the embedding, scaled to its magnitude.
    auto matchMagnitude = [&](std::span<const float> target, std::span<float> stream) {
        // Each position is matched on its own. If the target row has a root mean square of 3 and
        // this row 1.5, the row is doubled.
        for (int t = 0; t < count; ++t) {
            const float want = rootMeanSquare(target.data() + std::size_t(t) * E, E);
            float* row = stream.data() + std::size_t(t) * E;
            // The floor on the mean square keeps a near-zero projection from being blown up.
            const float have = std::max(rootMeanSquare(row, E), std::sqrt(1e-5f));
            // A row of zeros stays zero: `have` is then the floor of about 0.0032, so there is no
            // division by zero.
            for (int j = 0; j < E; ++j) row[j] *= want / have;
        }
    };
    for (int s = 1; s < S; ++s) {
        matmul(streamProjections_[std::size_t(s - 1)], first.data(), count, stream(s).data(), pool);
        matchMagnitude(first, stream(s));
    }
    const std::span<float> routed = smallRows.first(std::size_t(count) * S),
                           rank = smallRows.subspan(std::size_t(count) * S);
    const std::span<float> normed = hiddenRows.subspan(0, rows), attention = hiddenRows.subspan(rows, rows),
                           laurel = hiddenRows.subspan(2 * rows, rows), mixed = hiddenRows.subspan(3 * rows, rows),
                           innovation = hiddenRows.subspan(4 * rows, rows);
    const std::span<float> gate = feedForwardRows.first(std::size_t(count) * widest),
                           up = feedForwardRows.subspan(std::size_t(count) * widest);
    // `in` and `out` are often the same rows, so the `rmsNorm` kernel has to work in place.
    auto normRows = [&](const float* in, const std::vector<float>& weight, float* out) {
        for (int t = 0; t < count; ++t)
            k.rmsNorm(in + std::size_t(t) * E, weight.data(), h.normEpsilon, E, out + std::size_t(t) * E);
    };
    const float halfRoot = 1.0f / std::sqrt(2.0f);
    for (int i = 0; i < h.nLayer; ++i) {
        const Layer& layer = layers_[std::size_t(i)];
        // Predict every stream from all of them.
        modalities(layer, first.data(), count, routed.data(), pool);
        for (int t = 0; t < count; ++t) {
            const float* m = routed.data() + std::size_t(t) * S;
            for (int q = 0; q < S; ++q) {
                float coefficient[16];
                for (int p = 0; p < S && p < 16; ++p) {
                    // With 4 streams, `q` = 1 and `p` = 2 use table row 6, that is entries 24 to
                    // 27, each multiplied by the matching router output.
                    double c = 0;
                    for (int j = 0; j < S; ++j)
                        c += double(layer.predictionCoefficients[std::size_t(q * S + p) * S + j]) * m[j];
                    coefficient[p] = float(c);
                }
                float* out = prediction(q).data() + std::size_t(t) * E;
                const float* own = stream(q).data() + std::size_t(t) * E;
                // The prediction starts from the stream itself, so the coefficients describe a
                // change: if all are 0, the stream passes through as it is.
                std::copy(own, own + E, out);
                for (int p = 0; p < S; ++p) k.axpy(coefficient[p], stream(p).data() + std::size_t(t) * E, out, E);
            }
        }
        const std::span<const float> active = prediction(0);
        normRows(active.data(), layer.inputNorm, normed.data());
        // Learned augmented residual beside attention; its first product shares the attention
        // projections' job (which stays one job only when every matrix in it is quantized).
        if (layer.laurelLeft.isQuantized()) {
            layer.attention.run(state, normed.data(), count, attention.data(), pool, {{&layer.laurelLeft, rank.data()}});
        } else {
            matmul(layer.laurelLeft, normed.data(), count, rank.data(), pool);
            layer.attention.run(state, normed.data(), count, attention.data(), pool);
        }
        matmul(layer.laurelRight, rank.data(), count, laurel.data(), pool);
        normRows(laurel.data(), layer.laurelNorm, laurel.data());
        // Adds back the input of the laurel branch. This has to happen before `normed` is reused
        // for the feed-forward input below.
        for (std::size_t j = 0; j < rows; ++j) laurel[j] += normed[j];
        normRows(attention.data(), layer.postAttentionNorm, attention.data());
        // A second name for `mixed`. The activated state is needed up to the correction step, so
        // nothing else may write to `mixed` until the per-layer gate does.
        const std::span<float> activated = mixed;
        for (std::size_t j = 0; j < rows; ++j) activated[j] = (active[j] + attention[j] + laurel[j]) * halfRoot;
        normRows(activated.data(), layer.preFeedForwardNorm, normed.data());
        // Rows are packed at this layer's own width, not at the widest one, so just the first `ff`
        // values of each buffer are in use.
        const std::size_t ff = std::size_t(count) * layer.feedForwardWidth;
        matmul({{&layer.gate, gate.data()}, {&layer.up, up.data()}}, normed.data(), count, pool);
        if (layer.sparse) {
            for (int t = 0; t < count; ++t) {
                float* g = gate.data() + std::size_t(t) * layer.feedForwardWidth;
                double sum = 0, squares = 0;
                for (int j = 0; j < layer.feedForwardWidth; ++j) sum += g[j];
                const double mean = sum / layer.feedForwardWidth;
                for (int j = 0; j < layer.feedForwardWidth; ++j) squares += (g[j] - mean) * (g[j] - mean);
                // The population standard deviation (over n), as the reference model takes it.
                const float cutoff = float(mean + std::sqrt(squares / layer.feedForwardWidth) * layer.sparsityCutoff);
                // The cutoff is subtracted as well as tested. With mean 0, deviation 1 and a
                // factor of 1.645, a value of 2 becomes 0.355 and a value of 1 becomes 0.
                for (int j = 0; j < layer.feedForwardWidth; ++j) g[j] = std::max(0.0f, g[j] - cutoff);
            }
        }
        activations().geluMultiply(gate.data(), up.data(), gate.data(), ff);
        // The attention output is already part of `activated`, so its buffer is free to take the
        // feed-forward output.
        matmul(layer.down, gate.data(), count, attention.data(), pool);
        normRows(attention.data(), layer.postFeedForwardNorm, attention.data());
        for (std::size_t j = 0; j < rows; ++j) activated[j] += attention[j];
        // Correct every stream by the innovation of the active one.
        modalities(layer, activated.data(), count, routed.data(), pool);
        for (int t = 0; t < count; ++t) {
            const float* m = routed.data() + std::size_t(t) * S;
            const float* a = activated.data() + std::size_t(t) * E;
            const float* predicted = prediction(0).data() + std::size_t(t) * E;
            // One row of `innovation` is enough, because it is used up before the next position
            // starts.
            for (int j = 0; j < E; ++j) innovation[std::size_t(j)] = a[j] - predicted[j];
            for (int s = 0; s < S; ++s) {
                // Starting at 1 makes zero coefficients pass on the whole change. For stream 0, a
                // prediction of 2 and an activated value of 5 give an innovation of 3 and a
                // corrected value of 5.
                double c = 1.0;
                for (int j = 0; j < S; ++j) c += double(layer.correctionCoefficients[std::size_t(s) * S + j]) * m[j];
                float* out = stream(s).data() + std::size_t(t) * E;
                const float* from = prediction(s).data() + std::size_t(t) * E;
                std::copy(from, from + E, out);
                k.axpy(float(c), innovation.data(), out, E);
            }
        }
        // The per-layer input joins every stream but the active one.
        std::copy(first.begin(), first.end(), normed.begin());
        if (h.correctScale)
            for (int t = 0; t < count; ++t)
                for (int j = 0; j < E; ++j) normed[std::size_t(t) * E + j] *= layer.correctOutputScale[std::size_t(j)];
        // The per-layer inputs hold all layers of one position side by side, so this layer starts
        // at `i * perLayerDim` and steps a full `perLayerWidth` per position. With 30 layers of
        // 256 values, layer 3 of position 2 begins at 2 * 7680 + 768 = 16128.
        layer.perLayerGate.run(normed.data(), perLayer.data() + std::size_t(i) * h.perLayerDim, perLayerWidth, count,
                               mixed.data(), pool);
        for (int s = 1; s < S; ++s)
            for (std::size_t j = 0; j < rows; ++j) stream(s)[j] += mixed[j];
    }
    // Moved once, after the last layer, so that every layer's attention starts from the same
    // position.
    state.position += count;
    // Back to one hidden state: unproject the other streams to the active one's magnitude, average.
    for (int s = 1; s < S; ++s) {
        // The product goes through `mixed` because a matrix product cannot overwrite the rows it
        // is still reading.
        matmul(streamUnprojections_[std::size_t(s - 1)], stream(s).data(), count, mixed.data(), pool);
        std::copy(mixed.begin(), mixed.end(), stream(s).begin());
        matchMagnitude(first, stream(s));
    }
    // For 8 tokens this is row 7 and one row of logits, or row 0 and eight rows when all positions
    // are wanted. The caller must size `logits` to match.
    const int firstRow = allPositions ? 0 : count - 1;
    const int outRows = count - firstRow;
    // The innovation buffer is free after the last layer, so one row of it holds the average.
    const std::span<float> average = innovation.first(std::size_t(E));
    for (int t = firstRow; t < count; ++t) {
        std::fill(average.begin(), average.end(), 0.0f);
        for (int s = 0; s < S; ++s)
            for (int j = 0; j < E; ++j) average[std::size_t(j)] += stream(s)[std::size_t(t) * E + j];
        for (auto& v : average) v /= float(S);
        k.rmsNorm(average.data(), finalNorm_.data(), h.normEpsilon, E, normed.data() + std::size_t(t - firstRow) * E);
    }
    // The embedding matrix also serves as the output matrix, which is why no separate output
    // weights are loaded.
    cappedLogits(embedding_, normed.data(), outRows, h.logitCap, logits, pool);
}

}  // namespace

// The class is local to this source, so callers get the model through the `LanguageModel`
// interface. Errors thrown while reading the configuration or the tensors pass through to them.
std::unique_ptr<LanguageModel> loadGemma3nModel(const ModelConfig& config, WeightStore& weights) {
    return std::make_unique<Gemma3nModel>(config, weights);
}

}  // namespace tanvo::runtime
