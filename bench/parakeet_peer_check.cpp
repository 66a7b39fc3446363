// Tools for checking our Parakeet engine against an independent implementation that reads
// NeMo-named GGUF files (scripts/compare-parakeet-peer drives them):
//
//   parakeet_peer_check convert <model folder> <out.gguf> [--q8]
//       Writes the folder's weights (the hub's MLX layout, float weights) as GGUF with NeMo's
//       tensor names, shapes and model keys, plus the front end's window and mel filterbank.
//       With --q8 the encoder's and the joint projections' linear weights are stored as Q8_0.
//   parakeet_peer_check dump <model folder> <audio.wav> <out folder> [--bits 8|0]
//       Writes what our engine computes for the audio: mel.f32 (frames x bins), encoder.f32
//       (frames x d_model), tokens.txt (one "id frame duration" line per token) and shapes.txt.
//   parakeet_peer_check random <out folder> [--layers N]
//       Writes a model folder of the real 0.6B v3 shape with random weights (bf16), or with N
//       encoder layers instead of 24.
//   parakeet_peer_check compare <a.f32> <b.f32>
//       Prints the largest absolute difference of two float files and the largest magnitude.
//
// The GGUF written here is ours; no code of the other implementation is used.

#include "TinyParakeet.h"

#include "ai/runtime/HalfFloat.h"
#include "ai/runtime/ParakeetModel.h"
#include "ai/runtime/SafeTensors.h"
#include "ai/runtime/ThreadPool.h"
#include "audio/AudioFiles.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

using namespace tanvo;
using namespace tanvo::runtime;

namespace {

class GgufWriter {
public:
    void u32(const std::string& key, std::uint32_t v) { keyHeader(key, 4); put(v); }
    void i32(const std::string& key, std::int32_t v) { keyHeader(key, 5); put(v); }
    void f32(const std::string& key, float v) { keyHeader(key, 6); put(v); }
    void boolean(const std::string& key, bool v) { keyHeader(key, 7); put(std::uint8_t(v)); }
    void text(const std::string& key, const std::string& v) { keyHeader(key, 8); string(kv_, v); }
    void i32s(const std::string& key, const std::vector<int>& values) {
        keyHeader(key, 9);
        put(std::uint32_t(5));
        put(std::uint64_t(values.size()));
        for (int v : values) put(std::int32_t(v));
    }
    void texts(const std::string& key, const std::vector<std::string>& values) {
        keyHeader(key, 9);
        put(std::uint32_t(8));
        put(std::uint64_t(values.size()));
        for (const auto& v : values) string(kv_, v);
    }

    // `shape` in NumPy order (outermost first); type 0 = F32, 8 = Q8_0 (rows of the last axis).
    void tensor(const std::string& name, const std::vector<std::int64_t>& shape, const std::vector<float>& values,
                bool q8) {
        Tensor t{name, shape, q8 ? 8u : 0u, {}};
        if (!q8) {
            t.bytes.resize(values.size() * 4);
            std::memcpy(t.bytes.data(), values.data(), t.bytes.size());
        } else {
            for (std::size_t block = 0; block < values.size(); block += 32) {
                float top = 0;
                for (int i = 0; i < 32; ++i) top = std::max(top, std::abs(values[block + i]));
                const float d = top / 127.0f;
                const std::uint16_t half = floatToHalf(d);
                const float stored = halfToFloat(half);
                t.bytes.push_back(char(half & 0xff));
                t.bytes.push_back(char(half >> 8));
                for (int i = 0; i < 32; ++i)
                    t.bytes.push_back(char(std::int8_t(stored > 0 ? std::lround(values[block + i] / stored) : 0)));
            }
        }
        tensors_.push_back(std::move(t));
    }

    void write(const std::string& path) {
        std::string header;
        header += "GGUF";
        append(header, std::uint32_t(3));
        append(header, std::uint64_t(tensors_.size()));
        append(header, std::uint64_t(kvCount_));
        header += kv_;
        std::uint64_t offset = 0;
        for (const auto& t : tensors_) {
            string(header, t.name);
            append(header, std::uint32_t(t.shape.size()));
            for (auto it = t.shape.rbegin(); it != t.shape.rend(); ++it) append(header, std::uint64_t(*it));
            append(header, t.type);
            append(header, offset);
            offset += (t.bytes.size() + 31) / 32 * 32;
        }
        while (header.size() % 32) header.push_back('\0');
        std::ofstream out(path, std::ios::binary);
        out.write(header.data(), std::streamsize(header.size()));
        for (const auto& t : tensors_) {
            out.write(t.bytes.data(), std::streamsize(t.bytes.size()));
            for (std::size_t pad = t.bytes.size(); pad % 32; ++pad) out.put('\0');
        }
    }

private:
    struct Tensor {
        std::string name;
        std::vector<std::int64_t> shape;
        std::uint32_t type;
        std::string bytes;
    };
    template <typename T> static void append(std::string& out, T value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }
    template <typename T> void put(T value) { append(kv_, value); }
    static void string(std::string& out, const std::string& value) {
        append(out, std::uint64_t(value.size()));
        out += value;
    }
    void keyHeader(const std::string& key, std::uint32_t type) {
        string(kv_, key);
        put(type);
        ++kvCount_;
    }
    std::string kv_;
    std::size_t kvCount_ = 0;
    std::vector<Tensor> tensors_;
};

std::vector<float> floatsOf(const TensorView& view) {
    std::vector<float> values(std::size_t(view.elementCount()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (view.dtype == DType::f32) {
            std::memcpy(&values[i], view.data + 4 * i, 4);
        } else {
            std::uint16_t raw;
            std::memcpy(&raw, view.data + 2 * i, 2);
            values[i] = view.dtype == DType::bf16 ? bfloat16ToFloat(raw) : halfToFloat(raw);
        }
    }
    return values;
}

int convert(const std::string& folder, const std::string& output, bool q8) {
    const ParakeetConfig c = ParakeetConfig::load(folder);
    if (c.checkpointScheme.bits) {
        std::fprintf(stderr, "convert takes float weights; this checkpoint is quantized\n");
        return 1;
    }
    SafeTensorsFile file(folder + "/model.safetensors");
    GgufWriter g;
    g.text("general.name", folder);
    g.text("parakeet.arch", "tdt");
    g.u32("parakeet.encoder.feat_in", c.melBins);
    g.u32("parakeet.encoder.d_model", c.modelDim);
    g.u32("parakeet.encoder.n_layers", c.layers);
    g.u32("parakeet.encoder.n_heads", c.heads);
    g.u32("parakeet.encoder.ff_dim", c.feedForwardDim);
    g.u32("parakeet.encoder.conv_kernel", c.convKernel);
    g.text("parakeet.encoder.conv_norm_type", "batch_norm");
    g.u32("parakeet.encoder.subsampling_factor", c.subsamplingFactor);
    g.u32("parakeet.encoder.subsampling_conv_channels", c.subsamplingChannels);
    g.boolean("parakeet.encoder.xscaling", c.xScaling);
    g.u32("parakeet.encoder.pos_emb_max_len", 5000);
    g.u32("parakeet.preprocessor.sample_rate", c.sampleRate);
    g.u32("parakeet.preprocessor.n_mels", c.melBins);
    g.u32("parakeet.preprocessor.n_fft", c.fftSize);
    g.u32("parakeet.preprocessor.win_length", c.windowLength);
    g.u32("parakeet.preprocessor.hop_length", c.hopLength);
    g.f32("parakeet.preprocessor.preemph", c.preemphasis);
    g.f32("parakeet.preprocessor.mag_power", c.magnitudePower);
    g.text("parakeet.preprocessor.normalize", c.normalizePerFeature ? "per_feature" : "NA");
    g.f32("parakeet.preprocessor.log_zero_guard", c.logGuard);
    g.u32("parakeet.vocab_size", c.vocabularySize);
    g.u32("parakeet.blank_id", c.vocabularySize);
    g.texts("parakeet.tokenizer.pieces", c.vocabulary);
    g.u32("parakeet.decoder.pred_hidden", c.predictionHidden);
    g.u32("parakeet.decoder.pred_rnn_layers", c.predictionLayers);
    g.u32("parakeet.joint.joint_hidden", c.jointHidden);
    g.text("parakeet.joint.activation", "relu");
    g.u32("parakeet.decoding.max_symbols", c.maxSymbolsPerFrame);
    g.i32s("parakeet.tdt.durations", c.durations);

    // The front end's buffers as NeMo keeps them: the window (window length) and the filterbank
    // (1 x bins x spectrum bins).
    const LogMelFrontEnd frontEnd(c);
    const int left = (c.fftSize - c.windowLength) / 2;
    g.tensor("preprocessor.featurizer.window", {c.windowLength},
             std::vector<float>(frontEnd.window().begin() + left, frontEnd.window().begin() + left + c.windowLength), false);
    g.tensor("preprocessor.featurizer.fb", {1, c.melBins, c.fftSize / 2 + 1}, frontEnd.filterbank(), false);

    // MLX keeps convolutions channels-last; every convolution here has a single input channel or
    // a 1-wide kernel, so NeMo's shape holds the same bytes in the same order.
    const std::regex linear(R"(^encoder\.(pre_encode\.out|layers\.\d+\.(feed_forward[12]\.linear[12]|self_attn\.linear_(q|k|v|out|pos)))\.weight$|^joint\.(enc|pred)\.weight$)");
    const std::regex lstm(R"(^decoder\.prediction\.dec_rnn\.lstm\.(\d+)\.(Wx|Wh|bias)$)");
    for (const auto& [name, view] : file.tensors()) {
        std::vector<std::int64_t> shape = view.shape;
        std::string target = name;
        std::smatch match;
        const auto values = floatsOf(view);
        if (std::regex_match(name, match, lstm)) {
            const std::string layer = match[1], part = match[2];
            if (part == "Wx") target = "decoder.prediction.dec_rnn.lstm.weight_ih_l" + layer;
            if (part == "Wh") target = "decoder.prediction.dec_rnn.lstm.weight_hh_l" + layer;
            if (part == "bias") {
                // MLX folds PyTorch's two biases into one.
                g.tensor("decoder.prediction.dec_rnn.lstm.bias_ih_l" + layer, shape, values, false);
                g.tensor("decoder.prediction.dec_rnn.lstm.bias_hh_l" + layer, shape, std::vector<float>(values.size(), 0.0f), false);
                continue;
            }
        } else if (shape.size() == 4) {  // out x kh x kw x in  ->  out x in x kh x kw
            shape = {shape[0], shape[3], shape[1], shape[2]};
        } else if (shape.size() == 3) {  // out x k x in  ->  out x in x k
            shape = {shape[0], shape[2], shape[1]};
        }
        const bool quantize = q8 && std::regex_match(name, linear) && shape.back() % 32 == 0;
        g.tensor(target, shape, values, quantize);
    }
    g.write(output);
    std::printf("wrote %s (%zu tensors%s)\n", output.c_str(), file.tensors().size(), q8 ? ", Q8_0 linear weights" : "");
    return 0;
}

void writeFloats(const std::string& path, const float* values, std::size_t count) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values), std::streamsize(count * 4));
}

int dump(const std::string& folder, const std::string& wav, const std::string& outFolder, int bits) {
    ParakeetLoadOptions options;
    options.precision.bits = bits;
    const auto model = ParakeetModel::load(folder, options);
    const std::vector<float> samples = AudioFiles::readMonoSamples(QString::fromStdString(wav), 16000);
    ThreadPool pool;
    const auto features = model->frontEnd().compute(samples.data(), samples.size(), &pool);
    const auto encoded = model->encoder().forward(features.values.data(), features.frames, features.validFrames, pool);
    const auto tokens = model->transducer().decodeGreedy(encoded, pool);
    writeFloats(outFolder + "/mel.f32", features.values.data(), features.values.size());
    writeFloats(outFolder + "/encoder.f32", encoded.values.data(), encoded.values.size());
    std::ofstream(outFolder + "/shapes.txt") << "mel " << features.frames << " " << features.bins << "\nencoder "
                                              << encoded.frames << " " << encoded.dim << "\n";
    std::ofstream list(outFolder + "/tokens.txt");
    for (const auto& token : tokens) list << token.id << " " << token.frame << " " << token.duration << "\n";
    std::printf("%zu samples: %d mel frames, %d encoder frames, %zu tokens\n", samples.size(), features.frames,
                encoded.frames, tokens.size());
    return 0;
}

std::vector<float> readFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<float> values(std::size_t(in.tellg()) / 4);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * 4));
    return values;
}

int compare(const std::string& a, const std::string& b) {
    const auto x = readFloats(a), y = readFloats(b);
    if (x.size() != y.size()) {
        std::printf("sizes differ: %zu and %zu floats\n", x.size(), y.size());
        return 2;
    }
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        worst = std::max(worst, double(std::abs(x[i] - y[i])));
        scale = std::max(scale, double(std::abs(x[i])));
    }
    std::printf("%zu floats: largest difference %.3g, largest magnitude %.3g (relative %.3g)\n", x.size(), worst, scale,
                scale > 0 ? worst / scale : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "random") {
            auto shape = test::ParakeetShape::real();
            if (args.size() > 3 && args[2] == "--layers") shape.layers = std::stoi(args[3]);
            test::ParakeetFolderWriter(1, shape, test::FloatStorage::bf16, 0, 64, false).write(args[1]);
            return 0;
        }
        if (args.size() >= 3 && args[0] == "convert") return convert(args[1], args[2], args.size() > 3 && args[3] == "--q8");
        if (args.size() >= 4 && args[0] == "dump")
            return dump(args[1], args[2], args[3], args.size() > 5 && args[4] == "--bits" ? std::stoi(args[5]) : 0);
        if (args.size() == 3 && args[0] == "compare") return compare(args[1], args[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: parakeet_peer_check convert|dump|compare ...\n");
    return 2;
}
