/*
 * Builds and runs a decoder-only language model that can also take images. The loader reads and
 * checks the hyperparameters, then maps the weights; the model object holds these, while what
 * changes from call to call lives in an InferenceState made by newState. For a prompt with images,
 * encodeImages runs first: it widens the token list and returns a VisualPrompt, which forward
 * reads through state.visual. Forward appends tokens at state.position, fills the key/value caches
 * and writes logits. The widened tokens and the VisualPrompt must stay paired, because forward
 * looks up positions and feature rows by absolute token index.
 */
#include "ai/runtime/Qwen3VLModel.h"

#include "ai/runtime/Activations.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/GemmaBlocks.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/VisionTower.h"
#include "ai/runtime/WeightStore.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace tanvo::runtime {

namespace {

constexpr const char* modelName = "Qwen3-VL";

// Sizes and rotary tables read once from the configuration. The two vectors both have headDim / 2
// entries and are indexed together in rotate.
struct Hyper {
    int nEmbd = 0, nLayer = 0, nFf = 0, nVocab = 0, nContext = 0;
    int nHead = 0, nHeadKv = 0, headDim = 0;
    float normEpsilon = 0;
    bool tiedEmbeddings = false;
    // Stays -1 when the configuration has no such id; the constructor accepts that only for a
    // model without a vision tower.
    int imageToken = -1;
    // Which position component (0 time, 1 height, 2 width) drives each rotary frequency.
    std::vector<int> frequencyComponent;
    std::vector<double> inverseFrequency;
};

// Weights of one decoder block. Matrices are shaped output size by input size, and queryNorm and
// keyNorm are headDim long because one set of weights is shared by all heads.
struct Layer {
    std::vector<float> inputNorm, postAttentionNorm, queryNorm, keyNorm;
    WeightMatrix query, key, value, output, gate, up, down;
};

class Qwen3VLModel final : public LanguageModel {
public:
    Qwen3VLModel(const ModelConfig& config, WeightStore& weights);

    int vocabularySize() const override { return hyper_.nVocab; }
    int contextLength() const override { return hyper_.nContext; }
    int layerCount() const override { return hyper_.nLayer; }
    int hiddenSize() const override { return hyper_.nEmbd; }
    std::size_t weightBytes() const override { return weightBytes_; }
    // Each layer caches one key and one value vector per position, hence the factor 2. With 36
    // layers, 8 key/value heads and headDim 128 this is 36 * 2 * 8 * 128 * 4 = 294912 bytes. The
    // leading cast keeps the whole product in size_t.
    std::size_t bytesPerPosition() const override {
        return std::size_t(hyper_.nLayer) * 2 * hyper_.nHeadKv * hyper_.headDim * sizeof(float);
    }
    std::size_t fixedStateBytes() const override { return 0; }
    std::unique_ptr<InferenceState> newState(int maxPositions) const override;
    void forward(const int* tokens, int count, InferenceState& state, float* logits, bool allPositions,
                 ThreadPool& pool) const override;
    bool acceptsImages() const override { return vision_.has_value(); }
    std::string imagePlaceholder() const override { return imagePlaceholder_; }
    std::shared_ptr<const VisualPrompt> encodeImages(std::vector<int>& tokens, const std::vector<RgbImage>& images,
                                                     ThreadPool& pool) const override;

    void setPlaceholder(std::string text) { imagePlaceholder_ = std::move(text); }

private:
    void rotate(float* head, const std::array<int, 3>& position) const;

    Hyper hyper_;
    // head_ keeps zero rows when the embeddings are tied, and forward then uses embedding_ as the
    // output projection.
    WeightMatrix embedding_, head_;
    std::vector<float> finalNorm_;
    std::vector<Layer> layers_;
    std::optional<VisionTower> vision_;
    std::string imagePlaceholder_;
    std::size_t weightBytes_ = 0;
};

// Looks at the top level of the configuration before the text section, so the top-level value wins
// if both have the key. A missing or non-integer entry gives -1.
int tokenId(const ModelConfig& config, const char* key) {
    for (const auto* level : {&config.root(), &config.text()})
        if (auto it = level->find(key); it != level->end() && it->is_number_integer()) return it->get<int>();
    return -1;
}

Hyper readHyper(const ModelConfig& config) {
    Hyper h;
    h.nEmbd = config.requireInt("hidden_size");
    h.nLayer = config.requireInt("num_hidden_layers");
    h.nFf = config.requireInt("intermediate_size");
    h.nVocab = config.requireInt("vocab_size");
    h.nContext = config.intOr("max_position_embeddings", 262144);
    h.nHead = config.requireInt("num_attention_heads");
    h.nHeadKv = config.intOr("num_key_value_heads", h.nHead);
    // The division is guarded because nHead is not validated until further down; a zero head count
    // then reaches the "must be positive" error instead of dividing by zero.
    h.headDim = config.intOr("head_dim", h.nHead ? h.nEmbd / h.nHead : 0);
    h.normEpsilon = float(config.doubleOr("rms_norm_eps", 1e-6));
    h.tiedEmbeddings = config.boolOr("tie_word_embeddings", false);
    h.imageToken = tokenId(config, "image_token_id");
    if (config.intOr("num_experts", 0) > 0) failUnsupported(modelName, config, "mixture-of-experts layers");
    // These checks must come before the modulo tests below, which would divide by a zero nHeadKv.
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
    if (h.nHead % h.nHeadKv != 0) config.fail("\"num_attention_heads\" is not a multiple of \"num_key_value_heads\"");
    // rotate pairs element i with element i + headDim / 2, so an odd size would leave one element
    // without a partner.
    if (h.headDim % 2 != 0) config.fail("\"head_dim\" must be even");
    // Rotary settings: "rope_scaling" (or "rope_parameters") with the multimodal sections.
    double theta = config.doubleOr("rope_theta", 5000000.0);
    // Without "mrope_section" every frequency belongs to the time component, which amounts to
    // ordinary one-dimensional rotary positions.
    std::vector<int> sections = {h.headDim / 2, 0, 0};
    bool interleaved = true;
    // Both objects are read if present, and values in "rope_parameters" override those in
    // "rope_scaling". A "rope_theta" in either one overrides the value taken above.
    for (const char* key : {"rope_scaling", "rope_parameters"}) {
        auto it = config.text().find(key);
        if (it == config.text().end() || !it->is_object()) continue;
        if (auto t = it->find("rope_theta"); t != it->end() && t->is_number()) theta = t->get<double>();
        if (auto type = it->find("rope_type"); type != it->end() && type->is_string() &&
                                               type->get<std::string>() != "default" && type->get<std::string>() != "mrope")
            failUnsupported(modelName, config, "the rotary scaling \"" + type->get<std::string>() + "\"");
        if (auto s = it->find("mrope_section"); s != it->end() && s->is_array() && s->size() == 3) {
            for (int i = 0; i < 3; ++i) sections[std::size_t(i)] = (*s)[std::size_t(i)].get<int>();
            if (sections[0] + sections[1] + sections[2] != h.headDim / 2)
                config.fail("\"mrope_section\" does not add up to half the head size");
        }
        if (auto flag = it->find("mrope_interleaved"); flag != it->end() && flag->is_boolean())
            interleaved = flag->get<bool>();
    }
    if (theta <= 0) config.fail("\"rope_theta\" must be positive");
    const int half = h.headDim / 2;
    h.inverseFrequency.resize(std::size_t(half));
    h.frequencyComponent.assign(std::size_t(half), 0);
    for (int i = 0; i < half; ++i) {
        // Falls from 1 at i = 0 towards 1 / theta, so low indices turn quickly with position and
        // high indices slowly.
        h.inverseFrequency[std::size_t(i)] = std::pow(theta, -2.0 * i / h.headDim);
        // With headDim 128 and sections 24, 20, 20, the limit 3 * 20 = 60 gives height i = 1, 4,
        // ..., 58 and width i = 2, 5, ..., 59, 20 each. The other 24 indices, including 60 to 63,
        // keep the time component set by assign.
        if (interleaved) {
            // Frequencies cycle time, height, width while each section lasts.
            if (i % 3 == 1 && i < 3 * sections[1]) h.frequencyComponent[std::size_t(i)] = 1;
            else if (i % 3 == 2 && i < 3 * sections[2]) h.frequencyComponent[std::size_t(i)] = 2;
        } else {
            h.frequencyComponent[std::size_t(i)] = i < sections[0] ? 0 : i < sections[0] + sections[1] ? 1 : 2;
        }
    }
    return h;
}

Qwen3VLModel::Qwen3VLModel(const ModelConfig& config, WeightStore& weights) : hyper_(readHyper(config)) {
    const Hyper& h = hyper_;
    // Checkpoints nest the text model under different names; the prefix is picked by where
    // "embed_tokens.weight" is found and then applies to all layer tensors and the final norm.
    const std::string prefix =
        findTensorPrefix(weights, {"language_model.model.", "model.language_model.", "model."}, "embed_tokens.weight");
    embedding_ = weights.matrix(prefix + "embed_tokens", h.nVocab, h.nEmbd);
    for (int i = 0; i < h.nLayer; ++i) {
        const std::string p = prefix + "layers." + std::to_string(i) + ".";
        Layer layer;
        layer.inputNorm = weights.floats(p + "input_layernorm.weight", {h.nEmbd});
        layer.postAttentionNorm = weights.floats(p + "post_attention_layernorm.weight", {h.nEmbd});
        layer.query = weights.matrix(p + "self_attn.q_proj", h.nHead * h.headDim, h.nEmbd);
        layer.key = weights.matrix(p + "self_attn.k_proj", h.nHeadKv * h.headDim, h.nEmbd);
        layer.value = weights.matrix(p + "self_attn.v_proj", h.nHeadKv * h.headDim, h.nEmbd);
        layer.output = weights.matrix(p + "self_attn.o_proj", h.nEmbd, h.nHead * h.headDim);
        layer.queryNorm = weights.floats(p + "self_attn.q_norm.weight", {h.headDim});
        layer.keyNorm = weights.floats(p + "self_attn.k_norm.weight", {h.headDim});
        layer.gate = weights.matrix(p + "mlp.gate_proj", h.nFf, h.nEmbd);
        layer.up = weights.matrix(p + "mlp.up_proj", h.nFf, h.nEmbd);
        layer.down = weights.matrix(p + "mlp.down_proj", h.nEmbd, h.nFf);
        layers_.push_back(std::move(layer));
    }
    finalNorm_ = weights.floats(prefix + "norm.weight", {h.nEmbd});
    // The output matrix sits outside the text prefix, so its two possible names are tried in turn.
    // If neither exists, head_.rows is still 0 and loading stops, rather than letting forward
    // silently fall back to the embeddings.
    if (!h.tiedEmbeddings) {
        for (const char* name : {"language_model.lm_head", "lm_head"})
            if (weights.contains(std::string(name) + ".weight")) {
                head_ = weights.matrix(name, h.nVocab, h.nEmbd);
                break;
            }
        if (head_.rows == 0)
            throw EngineError(EngineError::Kind::invalidModel,
                              "Missing tensor \"lm_head.weight\" in the model weights (the embeddings are not tied)");
    }
    if (config.root().contains("vision_config")) {
        const std::string folder = std::filesystem::path(config.path()).parent_path().string();
        vision_.emplace(config, folder, weights, modelName);
        // forward copies image features directly into rows of nEmbd floats, with no projection in
        // between, so the widths must be equal.
        if (vision_->settings().outHidden != h.nEmbd)
            config.fail("the vision tower's \"out_hidden_size\" differs from the language model's \"hidden_size\"");
        if (h.imageToken < 0 || h.imageToken >= h.nVocab) config.fail("\"image_token_id\" is missing or outside the vocabulary");
        // forward adds deepstack entry i after layer i, so entries beyond the last layer would
        // have nowhere to go.
        if (int(vision_->settings().deepstackLayers.size()) > h.nLayer)
            config.fail("the vision tower has more deepstack layers than the language model");
    }
    weightBytes_ = embedding_.byteCount() + head_.byteCount() + finalNorm_.size() * sizeof(float) +
                   (vision_ ? vision_->byteCount() : 0);
    for (const auto& l : layers_)
        for (const auto* m : {&l.query, &l.key, &l.value, &l.output, &l.gate, &l.up, &l.down}) weightBytes_ += m->byteCount();
}

// Makes one cache per layer without reserving positions here; forward calls reserve as tokens
// arrive. The width must equal the kvWidth that forward uses for its offsets into the cache.
std::unique_ptr<InferenceState> Qwen3VLModel::newState(int maxPositions) const {
    auto state = std::make_unique<InferenceState>();
    state->maxPositions = maxPositions;
    state->attention.resize(std::size_t(hyper_.nLayer));
    for (auto& cache : state->attention) cache.width = hyper_.nHeadKv * hyper_.headDim;
    return state;
}

// Rotates one head vector in place, treating (head[i], head[i + half]) as a point in a plane. Each
// pair takes its angle from one of the three position components, so text tokens, whose components
// are equal, get plain one-dimensional rotation. The length of the vector does not change.
void Qwen3VLModel::rotate(float* head, const std::array<int, 3>& position) const {
    const int half = hyper_.headDim / 2;
    for (int i = 0; i < half; ++i) {
        const double angle = position[std::size_t(hyper_.frequencyComponent[std::size_t(i)])] * hyper_.inverseFrequency[std::size_t(i)];
        const float c = float(std::cos(angle)), s = float(std::sin(angle));
        const float x1 = head[i], x2 = head[i + half];
        head[i] = x1 * c - x2 * s;
        head[i + half] = x1 * s + x2 * c;
    }
}

// Replaces each image token with one token per merged patch and records, for every resulting
// token, its feature row (-1 for text) and its three position components. The caller's token list
// is overwritten only at the end, so it is unchanged if a check or the encoding throws.
std::shared_ptr<const VisualPrompt> Qwen3VLModel::encodeImages(std::vector<int>& tokens, const std::vector<RgbImage>& images,
                                                               ThreadPool& pool) const {
    if (!vision_) return LanguageModel::encodeImages(tokens, images, pool);
    const Hyper& h = hyper_;
    // Images are matched to markers by order alone, so the counts must agree; this also keeps
    // imageIndex within features in the loop below.
    const auto markers = std::count(tokens.begin(), tokens.end(), h.imageToken);
    if (std::size_t(markers) != images.size())
        throw EngineError(EngineError::Kind::invalidArgument, "The prompt has " + std::to_string(markers) +
                                                                  " image places for " + std::to_string(images.size()) +
                                                                  " images");
    auto visual = std::make_shared<VisualPrompt>();
    std::vector<VisionFeatures> features;
    for (const auto& image : images) features.push_back(vision_->encode(vision_->preprocess(image), pool));
    const std::size_t deepstackCount = vision_->settings().deepstackLayers.size();
    visual->deepstack.resize(deepstackCount);
    std::vector<int> widened;
    // next is the next free rotary position, while row counts feature rows across all images. They
    // advance at different rates once an image has been placed.
    int next = 0, row = 0;
    std::size_t imageIndex = 0;
    for (int token : tokens) {
        if (token != h.imageToken) {
            widened.push_back(token);
            visual->featureRow.push_back(-1);
            visual->positions.push_back({next, next, next});
            ++next;
            continue;
        }
        const auto& f = features[imageIndex++];
        for (int r = 0; r < f.mergedH; ++r)
            for (int c = 0; c < f.mergedW; ++c) {
                widened.push_back(h.imageToken);
                visual->featureRow.push_back(row++);
                // Time stays fixed across an image while height and width follow the grid. For a 2
                // by 3 grid at next = 5 the positions run (5,5,5), (5,5,6), (5,5,7), (5,6,5),
                // (5,6,6), (5,6,7).
                visual->positions.push_back({next, next + r, next + c});
            }
        visual->embeddings.insert(visual->embeddings.end(), f.embeddings.begin(), f.embeddings.end());
        // Deepstack features are appended in the same image order as the embeddings, so one row
        // number is valid in both.
        for (std::size_t k = 0; k < deepstackCount; ++k)
            visual->deepstack[k].insert(visual->deepstack[k].end(), f.deepstack[k].begin(), f.deepstack[k].end());
        // Moves past the largest component used, so following text does not share a position with
        // the image. In the 2 by 3 example the next text token gets 8, although six tokens were
        // added.
        next += std::max(f.mergedH, f.mergedW);
    }
    // Lets forward number tokens generated after the prompt. Three text tokens, a 4 by 6 image and
    // two more text tokens give next = 3 + 6 + 2 = 11 for 29 tokens, so the delta is -18 and token
    // index 29 gets position 11.
    visual->positionDelta = next - int(widened.size());
    tokens = std::move(widened);
    return visual;
}

// Runs count tokens that follow those already in the state. Logits must have room for count rows
// of nVocab floats when allPositions is set, otherwise for one row, that of the last token. A
// count of zero or less returns without touching logits or state.
void Qwen3VLModel::forward(const int* tokens, int count, InferenceState& state, float* logits, bool allPositions,
                           ThreadPool& pool) const {
    const Hyper& h = hyper_;
    if (count <= 0) return;
    if (state.position + count > state.maxPositions)
        throw EngineError(EngineError::Kind::invalidArgument, "The context is full");
    const auto& k = kernels();
    const VisualPrompt* visual = state.visual.get();
    const std::size_t E = std::size_t(h.nEmbd);
    std::vector<float> x(std::size_t(count) * E), normed(x.size()), mixed(x.size());
    std::vector<int> rows(std::size_t(count), -1);
    std::vector<std::array<int, 3>> positions(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t) {
        if (tokens[t] < 0 || tokens[t] >= h.nVocab)
            throw EngineError(EngineError::Kind::invalidArgument,
                              "Token id " + std::to_string(tokens[t]) + " is outside the vocabulary");
        // The index is absolute rather than relative to this call, so a prompt with images can be
        // fed in several chunks and still find its own rows.
        const std::size_t at = std::size_t(state.position + t);
        if (visual && at < visual->positions.size()) {
            positions[std::size_t(t)] = visual->positions[at];
            rows[std::size_t(t)] = visual->featureRow[at];
        } else {
            const int p = int(at) + (visual ? visual->positionDelta : 0);
            positions[std::size_t(t)] = {p, p, p};
        }
        float* row = x.data() + std::size_t(t) * E;
        if (rows[std::size_t(t)] >= 0)
            std::copy_n(visual->embeddings.data() + std::size_t(rows[std::size_t(t)]) * E, E, row);
        else
            embedding_.copyRow(tokens[t], row);
    }
    const int queryWidth = h.nHead * h.headDim, kvWidth = h.nHeadKv * h.headDim;
    std::vector<float> queries(std::size_t(count) * queryWidth), attended(queries.size());
    std::vector<float> gate(std::size_t(count) * h.nFf);
    auto normRows = [&](const float* in, const std::vector<float>& weight, float* out) {
        for (int t = 0; t < count; ++t) k.rmsNorm(in + std::size_t(t) * E, weight.data(), h.normEpsilon, h.nEmbd, out + std::size_t(t) * E);
    };
    for (int i = 0; i < h.nLayer; ++i) {
        const Layer& layer = layers_[std::size_t(i)];
        AttentionCache& cache = state.attention[std::size_t(i)];
        // Must precede taking the keys and values pointers below, since growing the cache may move
        // its storage.
        cache.reserve(state.position + count, state.maxPositions);
        normRows(x.data(), layer.inputNorm, normed.data());
        float* keys = cache.keys.data() + std::size_t(state.position) * kvWidth;
        float* values = cache.values.data() + std::size_t(state.position) * kvWidth;
        // Keys and values are written straight into the cache behind the earlier positions, with
        // no copy afterwards.
        matmul({{&layer.query, queries.data()}, {&layer.key, keys}, {&layer.value, values}}, normed.data(), count, pool);
        for (int t = 0; t < count; ++t) {
            for (int head = 0; head < h.nHead; ++head) {
                float* q = queries.data() + std::size_t(t) * queryWidth + std::size_t(head) * h.headDim;
                k.rmsNorm(q, layer.queryNorm.data(), h.normEpsilon, h.headDim, q);
                rotate(q, positions[std::size_t(t)]);
            }
            for (int head = 0; head < h.nHeadKv; ++head) {
                float* key = keys + std::size_t(t) * kvWidth + std::size_t(head) * h.headDim;
                // Normalizing and rotating happen in place, so the cache holds finished keys and
                // later calls need not process them again. The norm comes before the rotation, as
                // it does for queries.
                k.rmsNorm(key, layer.keyNorm.data(), h.normEpsilon, h.headDim, key);
                rotate(key, positions[std::size_t(t)]);
            }
        }
        // Receives the caches from their first position, so the new queries can attend to earlier
        // tokens as well as to this batch. Queries are grouped over fewer key/value heads when
        // nHead is a multiple of nHeadKv.
        causalAttention(queries.data(), count, state.position, cache.keys.data(), cache.values.data(), h.nHead, h.nHeadKv,
                        h.headDim, 1.0f / std::sqrt(float(h.headDim)), attended.data(), pool);
        matmul(layer.output, attended.data(), count, mixed.data(), pool);
        for (std::size_t j = 0; j < x.size(); ++j) x[j] += mixed[j];
        normRows(x.data(), layer.postAttentionNorm, normed.data());
        gatedMatmul(layer.gate, layer.up, activations().siluMultiply, normed.data(), count, gate.data(), pool);
        matmul(layer.down, gate.data(), count, mixed.data(), pool);
        for (std::size_t j = 0; j < x.size(); ++j) x[j] += mixed[j];
        // Image features of the tower's chosen blocks join the first layers' hidden states.
        if (visual && std::size_t(i) < visual->deepstack.size())
            for (int t = 0; t < count; ++t)
                if (rows[std::size_t(t)] >= 0)
                    k.axpy(1.0f, visual->deepstack[std::size_t(i)].data() + std::size_t(rows[std::size_t(t)]) * E,
                           x.data() + std::size_t(t) * E, h.nEmbd);
    }
    // Advanced only after all layers have run, because every layer uses the old value to find its
    // place in the cache.
    state.position += count;
    const int first = allPositions ? 0 : count - 1;
    // Output rows are packed from the start of normed, so with allPositions off the last token's
    // row lands at index 0 and the matmul below handles a single row.
    for (int t = first; t < count; ++t)
        k.rmsNorm(x.data() + std::size_t(t) * E, finalNorm_.data(), h.normEpsilon, h.nEmbd, normed.data() + std::size_t(t - first) * E);
    matmul(head_.rows ? head_ : embedding_, normed.data(), count - first, logits, pool);
}

}  // namespace

// The placeholder is set whether or not a vision tower was loaded, so acceptsImages is what tells
// callers if images can be used.
std::unique_ptr<LanguageModel> loadQwen3VLModel(const ModelConfig& config, WeightStore& weights) {
    auto model = std::make_unique<Qwen3VLModel>(config, weights);
    model->setPlaceholder("<|vision_start|><|image_pad|><|vision_end|>");
    return model;
}

}  // namespace tanvo::runtime
