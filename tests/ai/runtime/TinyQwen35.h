/*
 * Builds a small hybrid model on disk and computes, in plain loops, the logits that the same
 * weights should give. The writer draws weights from one seeded generator, queues each in stored
 * form and records its effective value under a short key such as "layers.0.qkv"; write() then
 * saves the tensors, config and tokenizer and returns those values. referenceForward indexes that
 * map by the same keys, so a key or shape changed on one side must change on the other. Even
 * layers use a recurrent linear attention, odd ones a causal softmax attention.
 */
#pragma once

// A tiny Qwen 3.5 model folder with seeded random weights in the real file layout (config.json
// with "text_config" and "quantization", model.safetensors with packed quantized weights and
// bf16 scales, tokenizer.json, tokenizer_config.json with a chat template), plus a plain,
// unoptimised float forward pass over the same effective weights as the test oracle.

#include "QwenTemplate.h"
#include "TokenizerFixtures.h"

#include "ai/runtime/HalfFloat.h"
#include "ai/runtime/QuantizedFormat.h"
#include "ai/runtime/SafeTensors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

namespace tanvo::runtime::test {

// Layout, quantization and spread do not alter the order of the random draws, so folders that
// differ only in these options come from the same underlying sequence.
struct TinyQwenOptions {
    // When false, every matrix is stored as floats and the config has no quantization section.
    bool quantized = true;
    // When true no "head" matrix is written, and the forward pass must be called with `tied` true
    // so that it reuses the embedding.
    bool tiedEmbeddings = true;
    // Training-style checkpoint: "model." names, norm weights stored as offsets from 1, the
    // convolution as [channels, 1, kernel], f32 tensors, an "mtp." tensor.
    bool trainingLayout = false;
    bool withChatTemplate = true;
    // The text model's keys at the top level of config.json instead of under "text_config".
    bool flatConfig = false;
    // Columns per quantization group of every quantized matrix.
    int groupSize = 32;
    // Standard deviation of the linear-attention convolution's taps: small ones give small
    // queries and keys, whose normalisation then feels its epsilon.
    float convolutionSpread = 0.5f;
    unsigned seed = 1234;
};

// nHead must be a multiple of nHeadKv and valueHeads a multiple of keyHeads, because the forward
// pass maps heads by integer division. The attention width, 4 x 32 = 128, need not equal nEmbd;
// the output projection brings it back to 64.
struct TinyQwenDims {
    int nEmbd = 64, nLayer = 4, nFf = 128, nVocab = 320;
    int nHead = 4, nHeadKv = 2, headDim = 32, rotaryDim = 8;
    int keyHeads = 2, valueHeads = 4, keyDim = 32, valueDim = 32, kernel = 4;
    float theta = 10000.0f, epsilon = 1e-6f;
    // The config repeats this pattern as layer_types and as a fixed full_attention_interval of 2,
    // so a change here has to reach both.
    bool isLinear(int layer) const { return layer % 2 == 0; }  // full attention every 2nd layer
    int keyWidth() const { return keyHeads * keyDim; }
    int valueWidth() const { return valueHeads * valueDim; }
    // Queries, keys and values share one projection: 2 x 64 + 128 = 256 channels by default.
    int convWidth() const { return 2 * keyWidth() + valueWidth(); }
};

// The weights as the engine should see them after loading (dequantized, norms made absolute).
struct TinyQwenWeights {
    std::map<std::string, std::vector<float>> tensors;
    // An absent key throws std::out_of_range, so a mistyped name fails at once instead of reading
    // as an empty tensor.
    const std::vector<float>& operator[](const std::string& name) const { return tensors.at(name); }
};

class TinyQwenWriter {
public:
    TinyQwenWriter(const TinyQwenDims& dims, const TinyQwenOptions& options) : d_(dims), o_(options), random_(options.seed) {}

    // Call it once per writer: the tensor list and the generator's state carry on from call to
    // call, so a second run would queue every tensor again with new values. The `vocabulary`
    // member is filled only here.
    TinyQwenWeights write(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        const std::string prefix = o_.trainingLayout ? "model." : "language_model.model.";
        const std::string head = o_.trainingLayout ? "lm_head" : "language_model.lm_head";
        // The embedding takes 6 bits where the default is 4, so a loader has to honour the
        // per-module entry in the config.
        linear(prefix + "embed_tokens", "embed", d_.nVocab, d_.nEmbd, 1.0f, /*sixBits=*/true);
        for (int i = 0; i < d_.nLayer; ++i) {
            const std::string p = prefix + "layers." + std::to_string(i) + ".";
            const std::string r = "layers." + std::to_string(i) + ".";
            norm(p + "input_layernorm.weight", r + "input_norm", d_.nEmbd);
            norm(p + "post_attention_layernorm.weight", r + "post_norm", d_.nEmbd);
            if (d_.isLinear(i)) {
                linear(p + "linear_attn.in_proj_qkv", r + "qkv", d_.convWidth(), d_.nEmbd);
                linear(p + "linear_attn.in_proj_z", r + "z", d_.valueWidth(), d_.nEmbd);
                linear(p + "linear_attn.in_proj_b", r + "b", d_.valueHeads, d_.nEmbd);
                linear(p + "linear_attn.in_proj_a", r + "a", d_.valueHeads, d_.nEmbd);
                linear(p + "linear_attn.out_proj", r + "out", d_.nEmbd, d_.valueWidth());
                auto conv = randomValues(std::size_t(d_.convWidth()) * d_.kernel, o_.convolutionSpread);
                // Both shapes describe the same flat order, because the axis that moves has length
                // 1. Tap j of channel c sits at c * kernel + j in either layout, which is how the
                // forward pass reads it.
                std::vector<std::int64_t> shape = o_.trainingLayout ? std::vector<std::int64_t>{d_.convWidth(), 1, d_.kernel}
                                                                    : std::vector<std::int64_t>{d_.convWidth(), d_.kernel, 1};
                floats(p + "linear_attn.conv1d.weight", r + "conv", conv, shape);
                std::vector<float> decayLog(static_cast<std::size_t>(d_.valueHeads)), bias(static_cast<std::size_t>(d_.valueHeads));
                std::uniform_real_distribution<float> range(1.0f, 16.0f), around(-0.5f, 0.5f);
                // The logarithm is stored and the forward pass takes its exponential, so the
                // effective decay rates lie between 1 and 16.
                for (auto& v : decayLog) v = std::log(range(random_));
                // Gives biases between 0.5 and 1.5.
                for (auto& v : bias) v = 1.0f + around(random_);
                floats(p + "linear_attn.A_log", r + "A_log", decayLog, {d_.valueHeads});
                floats(p + "linear_attn.dt_bias", r + "dt_bias", bias, {d_.valueHeads});
                // The gated norm keeps its plain weight in every layout.
                auto gated = randomValues(std::size_t(d_.valueDim), 0.1f);
                for (auto& v : gated) v += 1.0f;
                floats(p + "linear_attn.norm.weight", r + "gated_norm", gated, {d_.valueDim});
            } else {
                // Twice the head width, as each head's query is followed by an output gate of
                // equal size: 4 x 32 x 2 = 256 rows.
                linear(p + "self_attn.q_proj", r + "q", d_.nHead * d_.headDim * 2, d_.nEmbd);
                linear(p + "self_attn.k_proj", r + "k", d_.nHeadKv * d_.headDim, d_.nEmbd);
                linear(p + "self_attn.v_proj", r + "v", d_.nHeadKv * d_.headDim, d_.nEmbd);
                // One dense matrix among the quantized ones, as mixed checkpoints have.
                linear(p + "self_attn.o_proj", r + "o", d_.nEmbd, d_.nHead * d_.headDim, 1.0f, false, /*dense=*/true);
                norm(p + "self_attn.q_norm.weight", r + "q_norm", d_.headDim);
                norm(p + "self_attn.k_norm.weight", r + "k_norm", d_.headDim);
            }
            linear(p + "mlp.gate_proj", r + "gate", d_.nFf, d_.nEmbd);
            linear(p + "mlp.up_proj", r + "up", d_.nFf, d_.nEmbd);
            // Layer 0 alone uses 8 bits here, which gives the config a second kind of per-module
            // override beside the 6-bit embedding.
            linear(p + "mlp.down_proj", r + "down", d_.nEmbd, d_.nFf, 1.0f, false, false, i == 0 ? 8 : 0);
        }
        norm(prefix + "norm.weight", "final_norm", d_.nEmbd);
        if (!o_.tiedEmbeddings) linear(head, "head", d_.nVocab, d_.nEmbd);
        // An extra tensor that the forward pass does not read. It is drawn after the other
        // weights, so it shifts none of them.
        if (o_.trainingLayout) floats("mtp.fc.weight", "mtp", randomValues(4, 1.0f), {4});
        writeSafeTensors((folder / "model.safetensors").string(), tensors_);
        // Has to follow the linear() calls, which collect the quantization overrides that the
        // config lists.
        writeConfig(folder);
        auto ids = writeByteLevelTokenizer(folder, d_.nVocab, o_.withChatTemplate ? qwenChatTemplate() : "");
        vocabulary = ids;
        nlohmann::json generation = {{"eos_token_id", {ids.imEnd, ids.endOfText}}, {"temperature", 0.6}};
        std::ofstream(folder / "generation_config.json") << generation.dump(1);
        return reference_;
    }

    ByteLevelVocabulary vocabulary;

private:
    std::vector<float> randomValues(std::size_t count, float spread) {
        std::normal_distribution<float> normal(0.0f, spread);
        std::vector<float> values(count);
        for (auto& v : values) v = normal(random_);
        return values;
    }

    static std::vector<std::byte> bytesOf(const void* data, std::size_t size) {
        std::vector<std::byte> bytes(size);
        std::memcpy(bytes.data(), data, size);
        return bytes;
    }

    // Queues the tensor and records its effective value: unchanged for f32 storage, rounded for
    // bf16. Callers that need another effective value, as norm() does, must replace the entry
    // afterwards.
    void floats(const std::string& name, const std::string& key, const std::vector<float>& values,
                const std::vector<std::int64_t>& shape) {
        reference_.tensors[key] = values;
        if (o_.trainingLayout) {
            tensors_.push_back({name, DType::f32, shape, bytesOf(values.data(), values.size() * 4)});
            return;
        }
        // bf16 on disk; the reference uses the rounded values.
        std::vector<std::uint16_t> half(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            half[i] = floatToBfloat16(values[i]);
            reference_.tensors[key][i] = bfloat16ToFloat(half[i]);
        }
        tensors_.push_back({name, DType::bf16, shape, bytesOf(half.data(), half.size() * 2)});
    }

    void norm(const std::string& name, const std::string& key, int size) {
        auto values = randomValues(std::size_t(size), 0.1f);
        for (auto& v : values) v += 1.0f;
        if (!o_.trainingLayout) {
            floats(name, key, values, {size});
            return;
        }
        std::vector<float> offsets(values.size());
        // A weight of 1.05 is stored as about 0.05 in this layout, and the engine is expected to
        // add the 1 back.
        for (std::size_t i = 0; i < values.size(); ++i) offsets[i] = values[i] - 1.0f;
        floats(name, key, offsets, {size});
        // floats() recorded the offsets, so they are replaced by absolute weights. Adding 1 to the
        // stored offset, instead of copying `values`, repeats the rounding that a loader's own
        // addition has.
        for (std::size_t i = 0; i < values.size(); ++i) reference_.tensors[key][i] = offsets[i] + 1.0f;
    }

    void linear(const std::string& module, const std::string& key, int rows, int columns, float gain = 1.0f,
                bool sixBits = false, bool dense = false, int overrideBits = 0) {
        // Drawn before the branch, so dense and quantized storage consume the generator equally.
        // The division by sqrt(columns) keeps output sizes comparable across widths.
        auto values = randomValues(std::size_t(rows) * columns, gain / std::sqrt(float(columns)));
        if (!o_.quantized || dense) {
            floats(module + ".weight", key, values, {rows, columns});
            return;
        }
        // A nonzero overrideBits wins over sixBits; with neither, the width is 4.
        QuantizationScheme scheme{overrideBits ? overrideBits : sixBits ? 6 : 4, o_.groupSize};
        // Only widths that differ from the config's global 4 bits need an entry. The key is the
        // full module name, prefix included.
        if (scheme.bits != 4) overrides_[module] = scheme;
        auto matrix = quantizeMatrix(values.data(), rows, columns, scheme);
        const int groups = matrix.groupsPerRow();
        std::vector<std::uint16_t> scales(std::size_t(rows) * groups), biases(scales.size());
        for (std::size_t i = 0; i < scales.size(); ++i) {
            scales[i] = floatToBfloat16(matrix.scale(i));
            biases[i] = floatToBfloat16(matrix.bias(i));
            // The matrix takes over the rounded scales and biases before dequantizeMatrix runs, so
            // the reference equals what can be rebuilt from the file.
            matrix.setScaleBias(i, bfloat16ToFloat(scales[i]), bfloat16ToFloat(biases[i]));
        }
        reference_.tensors[key] = dequantizeMatrix(matrix);
        tensors_.push_back({module + ".weight", DType::u32, {rows, matrix.wordsPerRow()},
                            bytesOf(matrix.ownedPacked.data(), matrix.ownedPacked.size() * 4)});
        tensors_.push_back({module + ".scales", DType::bf16, {rows, groups}, bytesOf(scales.data(), scales.size() * 2)});
        tensors_.push_back({module + ".biases", DType::bf16, {rows, groups}, bytesOf(biases.data(), biases.size() * 2)});
    }

    void writeConfig(const std::filesystem::path& folder) {
        using nlohmann::json;
        json layerTypes = json::array();
        for (int i = 0; i < d_.nLayer; ++i) layerTypes.push_back(d_.isLinear(i) ? "linear_attention" : "full_attention");
        json text = {{"model_type", "qwen3_5_text"},
                     {"hidden_size", d_.nEmbd},
                     {"num_hidden_layers", d_.nLayer},
                     {"intermediate_size", d_.nFf},
                     {"vocab_size", d_.nVocab},
                     {"max_position_embeddings", 4096},
                     {"num_attention_heads", d_.nHead},
                     {"num_key_value_heads", d_.nHeadKv},
                     {"head_dim", d_.headDim},
                     {"rms_norm_eps", d_.epsilon},
                     {"linear_num_key_heads", d_.keyHeads},
                     {"linear_num_value_heads", d_.valueHeads},
                     {"linear_key_head_dim", d_.keyDim},
                     {"linear_value_head_dim", d_.valueDim},
                     {"linear_conv_kernel_dim", d_.kernel},
                     {"full_attention_interval", 2},
                     {"layer_types", layerTypes},
                     {"tie_word_embeddings", o_.tiedEmbeddings},
                     {"eos_token_id", vocabularyEnd()},
                     {"rope_parameters",
                      {{"rope_type", "default"},
                       {"rope_theta", d_.theta},
                       {"partial_rotary_factor", double(d_.rotaryDim) / d_.headDim},
                       {"mrope_section", {2, 1, 1}}}}};
        json config = {{"architectures", {"Qwen3_5ForConditionalGeneration"}},
                       {"model_type", "qwen3_5"},
                       {"tie_word_embeddings", o_.tiedEmbeddings},
                       {"text_config", text},
                       {"vision_config", {{"depth", 2}}}};
        // Replaces the whole object, so the architectures and vision_config entries disappear and
        // model_type becomes the text model's. The quantization section is added after this and is
        // therefore at the top level in both forms.
        if (o_.flatConfig) config = text;
        if (o_.quantized) {
            json quantization = {{"group_size", o_.groupSize}, {"bits", 4}, {"mode", "affine"}};
            // With the default options this adds two entries: the embedding at 6 bits and layer
            // 0's down_proj at 8.
            for (const auto& [module, scheme] : overrides_)
                quantization[module] = {{"group_size", scheme.groupSize}, {"bits", scheme.bits}};
            config["quantization"] = quantization;
            config["quantization_config"] = quantization;
        }
        std::ofstream(folder / "config.json") << config.dump(1);
    }

    // The "<|endoftext|>" id of the tokenizer written afterwards: the first added token.
    int vocabularyEnd() const { return d_.nVocab - 5; }

    TinyQwenDims d_;
    TinyQwenOptions o_;
    std::mt19937 random_;
    std::vector<TensorData> tensors_;
    TinyQwenWeights reference_;
    std::map<std::string, QuantizationScheme> overrides_;
};

// ---------------------------------------------------------------------------------------------
// The oracle: the architecture written out plainly over whole sequences, no cache, no threads.

inline std::vector<float> referenceRmsNorm(const float* x, const float* weight, int n, float epsilon) {
    double squares = 0;
    for (int i = 0; i < n; ++i) squares += double(x[i]) * x[i];
    double inverse = 1.0 / std::sqrt(squares / n + epsilon);
    std::vector<float> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[std::size_t(i)] = float(x[i] * inverse * (weight ? weight[i] : 1.0f));
    return out;
}

// The reference model's L2 normalisation of linear-attention queries and keys:
// x / sqrt(sum(x^2) + epsilon).
inline std::vector<double> referenceL2Norm(const float* x, int n, double epsilon) {
    // Epsilon matters once the sum of squares is of its size: with both at 1e-6 the result has
    // length sqrt(0.5), about 0.707, instead of 1.
    double squares = 0;
    for (int i = 0; i < n; ++i) squares += double(x[i]) * x[i];
    const double inverse = 1.0 / std::sqrt(squares + epsilon);
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[std::size_t(i)] = x[i] * inverse;
    return out;
}

// Multiplies a row-major rows x columns matrix by x, without a bias. Sizes are not checked, so x
// needs at least `columns` values.
inline std::vector<float> referenceLinear(const std::vector<float>& w, const std::vector<float>& x, int rows, int columns) {
    std::vector<float> y(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        double sum = 0;
        for (int c = 0; c < columns; ++c) sum += double(w[std::size_t(r) * columns + c]) * x[std::size_t(c)];
        y[std::size_t(r)] = float(sum);
    }
    return y;
}

// For a very negative x the exponential overflows to infinity and the quotient becomes -0, so
// large finite inputs do not give NaN.
inline double referenceSilu(double x) { return x / (1.0 + std::exp(-x)); }
inline double referenceSigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Logits of every position of `tokens`. `l2Epsilon` is what the linear-attention L2 norm adds
// to the sum of squares (the reference model's 1e-6; tests pass others to show it matters).
inline std::vector<std::vector<float>> referenceForward(const TinyQwenDims& d, const TinyQwenWeights& w,
                                                        const std::vector<int>& tokens, bool tied, double l2Epsilon = 1e-6) {
    // An empty token list gives empty logits. Each token must lie in 0 to nVocab - 1, as it
    // selects a row of the embedding without a range check.
    const int T = int(tokens.size());
    std::vector<std::vector<float>> x(static_cast<std::size_t>(T));
    for (int t = 0; t < T; ++t)
        x[std::size_t(t)].assign(w["embed"].begin() + std::ptrdiff_t(tokens[std::size_t(t)]) * d.nEmbd,
                                 w["embed"].begin() + std::ptrdiff_t(tokens[std::size_t(t)] + 1) * d.nEmbd);
    for (int layer = 0; layer < d.nLayer; ++layer) {
        const std::string r = "layers." + std::to_string(layer) + ".";
        std::vector<std::vector<float>> h(static_cast<std::size_t>(T)), mixed(static_cast<std::size_t>(T));
        // Only the mixer's input is normalised; x itself stays as it is, because the mixer's
        // output is added to it further down.
        for (int t = 0; t < T; ++t) h[std::size_t(t)] = referenceRmsNorm(x[std::size_t(t)].data(), w[r + "input_norm"].data(), d.nEmbd, d.epsilon);
        if (d.isLinear(layer)) {
            std::vector<std::vector<float>> qkv(static_cast<std::size_t>(T)), z(static_cast<std::size_t>(T)), b(static_cast<std::size_t>(T)), a(static_cast<std::size_t>(T));
            for (int t = 0; t < T; ++t) {
                qkv[std::size_t(t)] = referenceLinear(w[r + "qkv"], h[std::size_t(t)], d.convWidth(), d.nEmbd);
                z[std::size_t(t)] = referenceLinear(w[r + "z"], h[std::size_t(t)], d.valueWidth(), d.nEmbd);
                b[std::size_t(t)] = referenceLinear(w[r + "b"], h[std::size_t(t)], d.valueHeads, d.nEmbd);
                a[std::size_t(t)] = referenceLinear(w[r + "a"], h[std::size_t(t)], d.valueHeads, d.nEmbd);
            }
            // conv over time with zero history: out[t][c] = sum_j w[c][j] * in[t - (K-1) + j][c]
            std::vector<std::vector<float>> conv(std::size_t(T), std::vector<float>(std::size_t(d.convWidth())));
            for (int t = 0; t < T; ++t)
                for (int c = 0; c < d.convWidth(); ++c) {
                    double sum = 0;
                    for (int j = 0; j < d.kernel; ++j) {
                        // With kernel 4 and t = 1 the sources are -2, -1, 0 and 1, so only taps 2
                        // and 3 contribute. No source lies after t, which keeps the layer causal.
                        int source = t - (d.kernel - 1) + j;
                        if (source >= 0) sum += w[r + "conv"][std::size_t(c) * d.kernel + j] * qkv[std::size_t(source)][std::size_t(c)];
                    }
                    conv[std::size_t(t)][std::size_t(c)] = float(referenceSilu(sum));
                }
            // One valueDim x keyDim matrix per value head, starting at zero and carried from
            // position to position. The loop over t must therefore run in order.
            std::vector<std::vector<double>> state(std::size_t(d.valueHeads),
                                                   std::vector<double>(std::size_t(d.valueDim) * d.keyDim, 0.0));
            for (int t = 0; t < T; ++t) {
                std::vector<float> y(static_cast<std::size_t>(d.valueWidth()));
                for (int head = 0; head < d.valueHeads; ++head) {
                    // Value heads share key heads in runs: with 4 and 2, heads 0 and 1 use key
                    // head 0, heads 2 and 3 use key head 1.
                    int keyHead = head / (d.valueHeads / d.keyHeads);
                    // Each convolved row holds queries, then keys, then values: 0 to 63, 64 to 127
                    // and 128 to 255 by default. Value head 3 thus reads its query from 32, its
                    // key from 96 and its values from 224.
                    auto q = referenceL2Norm(conv[std::size_t(t)].data() + keyHead * d.keyDim, d.keyDim, l2Epsilon);
                    auto k = referenceL2Norm(conv[std::size_t(t)].data() + d.keyWidth() + keyHead * d.keyDim, d.keyDim, l2Epsilon);
                    // The queries' scale, 1 / sqrt(key dimension).
                    for (auto& v : q) v /= std::sqrt(double(d.keyDim));
                    const float* v = conv[std::size_t(t)].data() + 2 * d.keyWidth() + head * d.valueDim;
                    double beta = referenceSigmoid(b[std::size_t(t)][std::size_t(head)]);
                    double softplus = std::log1p(std::exp(double(a[std::size_t(t)][std::size_t(head)]) + w[r + "dt_bias"][std::size_t(head)]));
                    // The fraction of the state that survives this step, between 0 and 1. With
                    // A_log = 0 and a + dt_bias = 0, softplus is ln 2, about 0.693, and g is 0.5;
                    // a larger A_log forgets faster.
                    double g = std::exp(-std::exp(double(w[r + "A_log"][std::size_t(head)])) * softplus);
                    auto& S = state[std::size_t(head)];
                    std::vector<double> out(static_cast<std::size_t>(d.valueDim));
                    for (int row = 0; row < d.valueDim; ++row) {
                        double memory = 0;
                        for (int i = 0; i < d.keyDim; ++i) {
                            // Decay comes first, so `memory` is what the already faded state
                            // recalls for this key. The whole row must be summed before delta can
                            // be formed.
                            S[std::size_t(row) * d.keyDim + i] *= g;
                            memory += S[std::size_t(row) * d.keyDim + i] * k[std::size_t(i)];
                        }
                        // Writes only the difference between the new value and what is recalled,
                        // scaled by beta. With beta 1 and a key of unit length, the row recalls
                        // v[row] exactly after the update.
                        double delta = (v[row] - memory) * beta;
                        double o = 0;
                        for (int i = 0; i < d.keyDim; ++i) {
                            S[std::size_t(row) * d.keyDim + i] += k[std::size_t(i)] * delta;
                            // The output reads the state after this position's own write, so a
                            // token sees its own value.
                            o += S[std::size_t(row) * d.keyDim + i] * q[std::size_t(i)];
                        }
                        out[std::size_t(row)] = o;
                    }
                    std::vector<float> outFloat(out.begin(), out.end());
                    auto normed = referenceRmsNorm(outFloat.data(), w[r + "gated_norm"].data(), d.valueDim, d.epsilon);
                    // The norm runs per head, and the SiLU of z then gates each element, so z
                    // needs one value for every output channel.
                    for (int row = 0; row < d.valueDim; ++row)
                        y[std::size_t(head * d.valueDim + row)] =
                            float(normed[std::size_t(row)] * referenceSilu(z[std::size_t(t)][std::size_t(head * d.valueDim + row)]));
                }
                mixed[std::size_t(t)] = referenceLinear(w[r + "out"], y, d.nEmbd, d.valueWidth());
            }
        } else {
            std::vector<std::vector<float>> q(static_cast<std::size_t>(T)), gate(static_cast<std::size_t>(T)), k(static_cast<std::size_t>(T)), v(static_cast<std::size_t>(T));
            // Rotates only the first rotaryDim entries of a head, pairing i with i + 4 by default.
            // The frequencies for i = 0 to 3 are 1, 0.1, 0.01 and 0.001 at theta 10000. Position 0
            // changes nothing.
            auto rotate = [&](float* head, int position) {
                int half = d.rotaryDim / 2;
                for (int i = 0; i < half; ++i) {
                    double angle = position * std::pow(double(d.theta), -2.0 * i / d.rotaryDim);
                    double x1 = head[i], x2 = head[i + half];
                    head[i] = float(x1 * std::cos(angle) - x2 * std::sin(angle));
                    head[i + half] = float(x1 * std::sin(angle) + x2 * std::cos(angle));
                }
            };
            for (int t = 0; t < T; ++t) {
                auto projected = referenceLinear(w[r + "q"], h[std::size_t(t)], d.nHead * d.headDim * 2, d.nEmbd);
                for (int head = 0; head < d.nHead; ++head) {
                    // Each head's slice is 64 wide: the query in the first 32, the gate in the
                    // last 32. Only the query is normalised and rotated, in that order.
                    auto normed = referenceRmsNorm(projected.data() + head * d.headDim * 2, w[r + "q_norm"].data(), d.headDim, d.epsilon);
                    rotate(normed.data(), t);
                    q[std::size_t(t)].insert(q[std::size_t(t)].end(), normed.begin(), normed.end());
                    gate[std::size_t(t)].insert(gate[std::size_t(t)].end(), projected.begin() + head * d.headDim * 2 + d.headDim,
                                                projected.begin() + (head + 1) * d.headDim * 2);
                }
                auto keys = referenceLinear(w[r + "k"], h[std::size_t(t)], d.nHeadKv * d.headDim, d.nEmbd);
                for (int head = 0; head < d.nHeadKv; ++head) {
                    auto normed = referenceRmsNorm(keys.data() + head * d.headDim, w[r + "k_norm"].data(), d.headDim, d.epsilon);
                    rotate(normed.data(), t);
                    k[std::size_t(t)].insert(k[std::size_t(t)].end(), normed.begin(), normed.end());
                }
                // Values are neither normalised nor rotated; position enters through the queries
                // and keys alone.
                v[std::size_t(t)] = referenceLinear(w[r + "v"], h[std::size_t(t)], d.nHeadKv * d.headDim, d.nEmbd);
            }
            for (int t = 0; t < T; ++t) {
                std::vector<float> attended(static_cast<std::size_t>(d.nHead * d.headDim));
                for (int head = 0; head < d.nHead; ++head) {
                    int kvHead = head / (d.nHead / d.nHeadKv);
                    std::vector<double> scores(static_cast<std::size_t>(t + 1));
                    double maximum = -1e300;
                    // Stopping at t makes the attention causal: no later position can affect these
                    // scores.
                    for (int p = 0; p <= t; ++p) {
                        double s = 0;
                        for (int i = 0; i < d.headDim; ++i)
                            s += double(q[std::size_t(t)][std::size_t(head * d.headDim + i)]) * k[std::size_t(p)][std::size_t(kvHead * d.headDim + i)];
                        scores[std::size_t(p)] = s / std::sqrt(double(d.headDim));
                        maximum = std::max(maximum, scores[std::size_t(p)]);
                    }
                    double sum = 0;
                    // Subtracting the maximum makes the largest term exactly 1, so the
                    // exponentials cannot overflow and the sum is at least 1. The scores are
                    // replaced in place by unnormalised weights and divided by the sum below.
                    for (auto& s : scores) sum += (s = std::exp(s - maximum));
                    for (int i = 0; i < d.headDim; ++i) {
                        double o = 0;
                        for (int p = 0; p <= t; ++p) o += scores[std::size_t(p)] / sum * v[std::size_t(p)][std::size_t(kvHead * d.headDim + i)];
                        // The sigmoid gate comes from the query projection at position t and
                        // scales each channel before the heads are mixed by "o".
                        attended[std::size_t(head * d.headDim + i)] = float(o * referenceSigmoid(gate[std::size_t(t)][std::size_t(head * d.headDim + i)]));
                    }
                }
                mixed[std::size_t(t)] = referenceLinear(w[r + "o"], attended, d.nEmbd, d.nHead * d.headDim);
            }
        }
        // Runs after the mixer has finished every position. The first addition must precede
        // post_norm, since the feed-forward part takes the updated x as input and then adds its
        // own output to it.
        for (int t = 0; t < T; ++t) {
            for (int i = 0; i < d.nEmbd; ++i) x[std::size_t(t)][std::size_t(i)] += mixed[std::size_t(t)][std::size_t(i)];
            auto normed = referenceRmsNorm(x[std::size_t(t)].data(), w[r + "post_norm"].data(), d.nEmbd, d.epsilon);
            auto g = referenceLinear(w[r + "gate"], normed, d.nFf, d.nEmbd);
            auto u = referenceLinear(w[r + "up"], normed, d.nFf, d.nEmbd);
            // The SiLU applies to the gate branch only; the "up" branch multiplies it unchanged
            // before "down" returns to nEmbd.
            for (int i = 0; i < d.nFf; ++i) g[std::size_t(i)] = float(referenceSilu(g[std::size_t(i)]) * u[std::size_t(i)]);
            auto down = referenceLinear(w[r + "down"], g, d.nEmbd, d.nFf);
            for (int i = 0; i < d.nEmbd; ++i) x[std::size_t(t)][std::size_t(i)] += down[std::size_t(i)];
        }
    }
    std::vector<std::vector<float>> logits;
    for (int t = 0; t < T; ++t) {
        auto normed = referenceRmsNorm(x[std::size_t(t)].data(), w["final_norm"].data(), d.nEmbd, d.epsilon);
        // Both matrices are nVocab x nEmbd, so the tied case scores each token by the dot product
        // with its own embedding row.
        logits.push_back(referenceLinear(tied ? w["embed"] : w["head"], normed, d.nVocab, d.nEmbd));
    }
    return logits;
}

}  // namespace tanvo::runtime::test
