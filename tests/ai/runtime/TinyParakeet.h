/*
 * Constructing the writer does all the random work: it walks the network from the convolutional
 * front end to the joint output, draws each weight from one seeded generator and appends it to a
 * tensor list in stored form. A map keyed by tensor name receives the same weight after the
 * precision loss of storage, so a plain float forward and a loaded model start from equal numbers.
 * The config is derived from the same shape that sized the tensors. Saving only serialises the
 * finished list, so a tensor can be replaced between construction and saving.
 */
#pragma once

// Parakeet TDT model folders with seeded random weights in the hub's MLX layout (config.json
// with the model configuration and vocabulary, model.safetensors with MLX tensor names and
// convolution layouts), of any size: tiny ones for the tests, the real 0.6B shape for the
// benchmark. Floats are stored as f32 or bf16; with `quantizedBits` the linear layers (and the
// embedding) are stored as the hub's affine-quantized words. `reference()` holds the values the
// engine should see, for the plain reference forward of a test.

#include "ai/runtime/HalfFloat.h"
#include "ai/runtime/QuantizedFormat.h"
#include "ai/runtime/SafeTensors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tanvo::runtime::test {

// Both the tensors and the config are sized from these numbers, which keeps them in agreement.
// modelDim should be a multiple of heads, because the width per head is an integer quotient: 64 /
// 4 gives 16.
struct ParakeetShape {
    int melBins = 16;
    int channels = 8;  // subsampling convolution channels
    int modelDim = 64;
    int heads = 4;
    int layers = 2;
    int feedForwardFactor = 2;
    int convKernel = 5;
    int vocabulary = 30;
    int predictionHidden = 32;
    int predictionLayers = 1;
    int jointHidden = 32;
    std::vector<int> durations{0, 1, 2, 3, 4};
    // This and xScaling reach only the config; no tensor size depends on them.
    int maxSymbols = 10;
    bool xScaling = true;

    // The published parakeet-tdt-0.6b-v3.
    static ParakeetShape real() {
        // Fields not set here keep their defaults: durations 0 to 4, maxSymbols 10 and xScaling
        // true.
        ParakeetShape s;
        s.melBins = 128;
        s.channels = 256;
        s.modelDim = 1024;
        s.heads = 8;
        s.layers = 24;
        s.feedForwardFactor = 4;
        s.convKernel = 9;
        s.vocabulary = 8192;
        s.predictionHidden = 640;
        s.predictionLayers = 2;
        s.jointHidden = 640;
        return s;
    }
};

enum class FloatStorage { f32, bf16 };

class ParakeetFolderWriter {
public:
    // quantizedBits 0 leaves every linear layer in float. With keepReference false the effective
    // values are not collected, which spares a second copy of the weights at large shapes;
    // reference() is then empty and operator[] throws.
    ParakeetFolderWriter(unsigned seed, ParakeetShape shape, FloatStorage storage = FloatStorage::f32,
                         int quantizedBits = 0, int groupSize = 32, bool keepReference = true)
        : random_(seed), shape_(std::move(shape)), storage_(storage), bits_(quantizedBits), groupSize_(groupSize),
          keepReference_(keepReference) {
        build();
    }

    const std::map<std::string, std::vector<float>>& reference() const { return reference_; }
    const std::vector<float>& operator[](const std::string& name) const { return reference_.at(name); }
    const ParakeetShape& shape() const { return shape_; }
    // Gives one piece per id for a vocabulary of 1 or more. Ids 1, 4, 7 and so on take the
    // prefixed "w" form and the others "x"; the id inside the text keeps the pieces distinct.
    std::vector<std::string> pieces() const {
        std::vector<std::string> result{"<unk>"};
        for (int i = 1; i < shape_.vocabulary; ++i)
            result.push_back(i % 3 == 1 ? "\xE2\x96\x81w" + std::to_string(i) : "x" + std::to_string(i));
        return result;
    }

    nlohmann::json config() const {
        const auto& s = shape_;
        nlohmann::json c;
        c["target"] = "nemo.collections.asr.models.rnnt_bpe_models.EncDecRNNTBPEModel";
        c["preprocessor"] = {{"sample_rate", 16000}, {"normalize", "per_feature"}, {"window_size", 0.025},
                             {"window_stride", 0.01}, {"window", "hann"}, {"features", s.melBins}, {"n_fft", 512},
                             {"log", true}, {"frame_splicing", 1}, {"dither", 1e-05}, {"pad_to", 0}, {"pad_value", 0.0}};
        c["encoder"] = {{"feat_in", s.melBins}, {"n_layers", s.layers}, {"d_model", s.modelDim},
                        {"subsampling", "dw_striding"}, {"subsampling_factor", 8},
                        {"subsampling_conv_channels", s.channels}, {"causal_downsampling", false},
                        {"ff_expansion_factor", s.feedForwardFactor}, {"self_attention_model", "rel_pos"},
                        {"n_heads", s.heads}, {"att_context_size", {-1, -1}}, {"xscaling", s.xScaling},
                        {"untie_biases", true}, {"pos_emb_max_len", 5000}, {"conv_kernel_size", s.convKernel},
                        {"conv_norm_type", "batch_norm"}};
        // vocab_size leaves out the blank, while the embedding and the joint output are built with
        // one extra row for it: 31 for 30 pieces.
        c["decoder"] = {{"blank_as_pad", true}, {"vocab_size", s.vocabulary},
                        {"prednet", {{"pred_hidden", s.predictionHidden}, {"pred_rnn_layers", s.predictionLayers}}}};
        c["joint"] = {{"num_classes", s.vocabulary}, {"vocabulary", pieces()},
                      {"jointnet", {{"joint_hidden", s.jointHidden}, {"activation", "relu"},
                                    {"encoder_hidden", s.modelDim}, {"pred_hidden", s.predictionHidden}}},
                      {"num_extra_outputs", s.durations.size()}};
        c["decoding"] = {{"model_type", "tdt"}, {"durations", s.durations}, {"greedy", {{"max_symbols", s.maxSymbols}}}};
        c["model_defaults"] = {{"tdt_durations", s.durations}};
        if (bits_) c["quantization"] = {{"group_size", groupSize_}, {"bits", bits_}};
        return c;
    }

    // Writes config.json and model.safetensors into `folder` (made when missing).
    void write(const std::filesystem::path& folder) const {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "config.json") << config().dump(1);
        writeSafeTensors((folder / "model.safetensors").string(), tensors_);
    }

    // Replaces a stored tensor's values (a test that breaks a model on purpose).
    void overwrite(const std::string& name, const std::vector<float>& values) {
        for (auto& tensor : tensors_)
            if (tensor.name == name) {
                // The stored shape is carried over, so `values` must hold as many numbers as that
                // shape implies.
                const auto shape = tensor.shape;
                tensor = makeFloats(name, values, shape);
            }
        if (keepReference_) reference_[name] = rounded(values);
    }

private:
    std::vector<float> random(std::size_t count, float spread) {
        // The distribution is new on each call and only the generator's state carries over, so a
        // tensor's values depend on the seed and on every draw before it. Reordering the calls in
        // build() changes the weights.
        std::normal_distribution<float> normal(0.0f, spread);
        std::vector<float> values(count);
        for (auto& v : values) v = normal(random_);
        return values;
    }

    // Applies the same conversion as makeFloats and widens the result again, so the reference
    // carries the bf16 rounding error too.
    std::vector<float> rounded(const std::vector<float>& values) const {
        if (storage_ == FloatStorage::f32) return values;
        std::vector<float> out(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) out[i] = bfloat16ToFloat(floatToBfloat16(values[i]));
        return out;
    }

    TensorData makeFloats(const std::string& name, const std::vector<float>& values,
                          const std::vector<std::int64_t>& shape) const {
        TensorData tensor{name, storage_ == FloatStorage::f32 ? DType::f32 : DType::bf16, shape, {}};
        if (storage_ == FloatStorage::f32) {
            tensor.bytes.resize(values.size() * 4);
            std::memcpy(tensor.bytes.data(), values.data(), tensor.bytes.size());
        } else {
            tensor.bytes.resize(values.size() * 2);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const std::uint16_t half = floatToBfloat16(values[i]);
                std::memcpy(tensor.bytes.data() + 2 * i, &half, 2);
            }
        }
        return tensor;
    }

    void floats(const std::string& name, const std::vector<float>& values, const std::vector<std::int64_t>& shape) {
        tensors_.push_back(makeFloats(name, values, shape));
        if (keepReference_) reference_[name] = rounded(values);
    }

    void gaussian(const std::string& name, const std::vector<std::int64_t>& shape, float spread) {
        std::size_t count = 1;
        for (auto extent : shape) count *= std::size_t(extent);
        floats(name, random(count, spread), shape);
    }

    void around(const std::string& name, int size, float centre, float spread) {
        auto values = random(std::size_t(size), spread);
        for (auto& v : values) v += centre;
        floats(name, values, {size});
    }

    // A linear layer (or embedding) "<module>.weight" rows x columns, with its bias.
    void linear(const std::string& module, int rows, int columns, bool withBias = true, float gain = 1.0f) {
        // Drawn before the storage form is chosen, so one seed gives the same source values for
        // float and quantized folders. Dividing by sqrt(columns) keeps the output size steady as
        // width grows: 64 columns and gain 1 give a spread of 0.125.
        auto values = random(std::size_t(rows) * columns, gain / std::sqrt(float(columns)));
        const QuantizationScheme scheme{bits_, groupSize_};
        // A column count that the scheme does not support falls back to a float tensor, even when
        // bits_ is set.
        if (bits_ && isSupportedScheme(scheme, columns)) {
            auto matrix = quantizeMatrix(values.data(), rows, columns, scheme);
            const int groups = matrix.groupsPerRow();
            std::vector<float> scales(std::size_t(rows) * groups), biases(scales.size());
            // The rounded scales and biases go back into the matrix before it is dequantized
            // below; otherwise the reference would use more precise values than the file holds.
            for (std::size_t i = 0; i < scales.size(); ++i) {
                scales[i] = bfloat16ToFloat(floatToBfloat16(matrix.scale(i)));
                biases[i] = bfloat16ToFloat(floatToBfloat16(matrix.bias(i)));
                matrix.setScaleBias(i, scales[i], biases[i]);
            }
            TensorData words{module + ".weight", DType::u32, {rows, matrix.wordsPerRow()}, {}};
            words.bytes.resize(matrix.ownedPacked.size() * 4);
            std::memcpy(words.bytes.data(), matrix.ownedPacked.data(), words.bytes.size());
            tensors_.push_back(std::move(words));
            // makeFloats picks its format from storage_, so the member is switched to bf16 for
            // these two tensors and then restored for the layers that follow.
            const auto saved = storage_;
            storage_ = FloatStorage::bf16;
            tensors_.push_back(makeFloats(module + ".scales", scales, {rows, groups}));
            tensors_.push_back(makeFloats(module + ".biases", biases, {rows, groups}));
            storage_ = saved;
            if (keepReference_) reference_[module + ".weight"] = dequantizeMatrix(matrix);
        } else {
            floats(module + ".weight", values, {rows, columns});
        }
        if (withBias) gaussian(module + ".bias", {rows}, 0.05f);
    }

    void build() {
        const auto& s = shape_;
        const int c = s.channels, d = s.modelDim, headDim = d / s.heads, ff = d * s.feedForwardFactor;
        const std::string pre = "encoder.pre_encode.";
        // Each filter sees 3 x 3 x 1 = 9 inputs, hence the spread of 1/3, which is 1 / sqrt(9).
        gaussian(pre + "conv.0.weight", {c, 3, 3, 1}, 1.0f / 3.0f);
        gaussian(pre + "conv.0.bias", {c}, 0.05f);
        // Stage 1 fills indices 2 and 3, stage 2 fills 5 and 6; no tensors are written for 1 and
        // 4.
        for (int stage = 1; stage < 3; ++stage) {
            const std::string dw = pre + "conv." + std::to_string(3 * stage - 1), pw = pre + "conv." + std::to_string(3 * stage);
            gaussian(dw + ".weight", {c, 3, 3, 1}, 1.0f / 3.0f);
            gaussian(dw + ".bias", {c}, 0.05f);
            gaussian(pw + ".weight", {c, 1, 1, c}, 1.0f / std::sqrt(float(c)));
            gaussian(pw + ".bias", {c}, 0.05f);
        }
        // The channels and the remaining mel bins are flattened into one input: 8 channels x 2
        // bins gives 16 columns at the default shape.
        linear(pre + "out", d, c * bins());
        for (int i = 0; i < s.layers; ++i) {
            const std::string p = "encoder.layers." + std::to_string(i) + ".";
            auto norm = [&](const std::string& name) {
                around(p + name + ".weight", d, 1.0f, 0.1f);
                around(p + name + ".bias", d, 0.0f, 0.05f);
            };
            norm("norm_feed_forward1");
            linear(p + "feed_forward1.linear1", ff, d);
            linear(p + "feed_forward1.linear2", d, ff);
            norm("norm_self_att");
            for (const char* name : {"linear_q", "linear_k", "linear_v", "linear_out"}) linear(p + "self_attn." + name, d, d);
            linear(p + "self_attn.linear_pos", d, d, false);
            gaussian(p + "self_attn.pos_bias_u", {s.heads, headDim}, 0.1f);
            gaussian(p + "self_attn.pos_bias_v", {s.heads, headDim}, 0.1f);
            norm("norm_conv");
            gaussian(p + "conv.pointwise_conv1.weight", {2 * d, 1, d}, 1.0f / std::sqrt(float(d)));
            gaussian(p + "conv.pointwise_conv1.bias", {2 * d}, 0.05f);
            gaussian(p + "conv.depthwise_conv.weight", {d, s.convKernel, 1}, 1.0f / std::sqrt(float(s.convKernel)));
            gaussian(p + "conv.depthwise_conv.bias", {d}, 0.05f);
            around(p + "conv.batch_norm.weight", d, 1.0f, 0.1f);
            around(p + "conv.batch_norm.bias", d, 0.0f, 0.05f);
            around(p + "conv.batch_norm.running_mean", d, 0.0f, 0.1f);
            std::vector<float> variance(static_cast<std::size_t>(d));
            // A uniform range from 0.5 to 1.5 keeps each variance positive, which a normal draw
            // would not guarantee.
            std::uniform_real_distribution<float> uniform(0.5f, 1.5f);
            for (auto& v : variance) v = uniform(random_);
            floats(p + "conv.batch_norm.running_var", variance, {d});
            gaussian(p + "conv.pointwise_conv2.weight", {d, 1, d}, 1.0f / std::sqrt(float(d)));
            gaussian(p + "conv.pointwise_conv2.bias", {d}, 0.05f);
            norm("norm_feed_forward2");
            linear(p + "feed_forward2.linear1", ff, d);
            linear(p + "feed_forward2.linear2", d, ff);
            norm("norm_out");
        }
        const int h = s.predictionHidden;
        // The extra row is for the blank. The gain sqrt(h) cancels the division by sqrt(columns)
        // in linear(), so embedding entries have a spread of 1.
        linear("decoder.prediction.embed", s.vocabulary + 1, h, false, std::sqrt(float(h)));
        for (int layer = 0; layer < s.predictionLayers; ++layer) {
            const std::string p = "decoder.prediction.dec_rnn.lstm." + std::to_string(layer) + ".";
            // The four LSTM gate blocks are stacked along the rows, giving 128 x 32 for h = 32.
            // Each layer takes h inputs, since the embedding is also h wide.
            gaussian(p + "Wx", {4 * h, h}, 1.0f / std::sqrt(float(h)));
            gaussian(p + "Wh", {4 * h, h}, 1.0f / std::sqrt(float(h)));
            gaussian(p + "bias", {4 * h}, 0.1f);
        }
        linear("joint.enc", s.jointHidden, d);
        linear("joint.pred", s.jointHidden, h);
        // One output holds the token scores, the blank and the duration scores: 30 + 1 + 5 = 36
        // rows. The gain of 3 spreads the scores further apart.
        linear("joint.joint_net.2", s.vocabulary + 1 + int(s.durations.size()), s.jointHidden, true, 3.0f);
    }

    // Each of the three stride-2 steps halves the bins and rounds up, so 16 becomes 8, 4, then 2,
    // and 128 ends at 16. The result must match what the convolutions produce, as it sizes the
    // "out" layer.
    int bins() const {
        int b = shape_.melBins;
        for (int i = 0; i < 3; ++i) b = (b - 1) / 2 + 1;
        return b;
    }

    std::mt19937 random_;
    ParakeetShape shape_;
    FloatStorage storage_;
    int bits_, groupSize_;
    bool keepReference_;
    std::vector<TensorData> tensors_;
    std::map<std::string, std::vector<float>> reference_;
};

}  // namespace tanvo::runtime::test
