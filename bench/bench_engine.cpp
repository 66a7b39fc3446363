// Speed of the inference engine on models with the real dimensions of Qwen 3.5 2B and of
// Gemma 4 E2B at 4 bits (random weights), against this machine's memory bandwidth.
//
// Prints: a STREAM-style triad bandwidth, prefill tokens/s, decode tokens/s with all cores, and
// decode as a fraction of the bandwidth bound (bandwidth / bytes of weights read per token).
// Beside each decode round: the share of a token spent outside the matrix products, by step
// (attention, the recurrent layers, per-layer inputs, norms and sums, sampling), each
// with the decoding thread's wait for the other threads at the end of its jobs; the products'
// share with their waits and their streaming rate against the 4-bit kernel's; one token's steps
// in milliseconds; and the thread pool's jobs, replicated chunks, worker sleeps and wake-ups
// per token.
// The model folder is written once to a memory-backed temporary folder (/dev/shm when it
// exists, else the system's temporary folder; --folder DIR writes it under DIR instead, on a
// machine whose shared memory is kept for other work), loaded through the engine's ordinary
// loader, and deleted at the end.
//
// The machine may be shared: decode runs in several rounds, each right after a triad of its own,
// and the share of the processors the run got during decode is printed, so the figures can be
// read as a range.
//
// Options: --model qwen3.5-2b|gemma4-e2b|all (both) or gemma3n-e2b, --layers N (fewer layers for a quick run),
// --prompt N (or N,M,...: a prefill of each length, one after another), --decode N, --threads N,
// --rounds N, --bits 4|6|8 (the weights' bit width), --folder DIR (where the model folder is written),
// --prefills N (the prompt is evaluated N times, each printed, then the best: for profiling);
// --model kernels runs only the single products of the models' layer shapes (one input and
// --prompt inputs) and prints their multiply-add rates.

#include "ai/runtime/Engine.h"
#include "ai/runtime/HalfFloat.h"
#include "ai/runtime/SafeTensors.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightMatrix.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tanvo::runtime;
namespace fs = std::filesystem;

namespace {

// Qwen 3.5 2B ("mlx-community/Qwen3.5-2B-4bit"), text model.
struct Dimensions {
    int hidden = 2048, layers = 24, intermediate = 6144, vocabulary = 248320;
    int heads = 8, kvHeads = 2, headDim = 256;
    int keyHeads = 16, valueHeads = 16, keyDim = 128, valueDim = 128, kernel = 4;
    int interval = 4, bits = 4, groupSize = 64;
    int convWidth() const { return 2 * keyHeads * keyDim + valueHeads * valueDim; }
};

struct TensorSpec {
    std::string name;
    DType dtype;
    std::vector<std::int64_t> shape;
    std::function<void(std::byte*, std::size_t)> fill;  // fills `bytes` bytes
    std::size_t bytes() const {
        std::size_t count = dtypeSize(dtype);
        for (auto d : shape) count *= std::size_t(d);
        return count;
    }
};

std::uint64_t nextRandom(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

void fillRandomWords(std::byte* out, std::size_t bytes, std::uint64_t seed) {
    std::uint64_t state = seed | 1;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t value = nextRandom(state);
        std::memcpy(out + i, &value, 8);
    }
    for (; i < bytes; ++i) out[i] = std::byte(nextRandom(state));
}

void fillBfloat16(std::byte* out, std::size_t bytes, float base, float spread, std::uint64_t seed) {
    std::uint64_t state = seed | 1;
    for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
        float u = float(nextRandom(state) % 10000) / 10000.0f - 0.5f;
        std::uint16_t v = floatToBfloat16(base + spread * u);
        std::memcpy(out + i, &v, 2);
    }
}

void fillFloat32(std::byte* out, std::size_t bytes, float base, float spread, std::uint64_t seed) {
    std::uint64_t state = seed | 1;
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        float v = base + spread * (float(nextRandom(state) % 10000) / 10000.0f - 0.5f);
        std::memcpy(out + i, &v, 4);
    }
}

// Tensors with seeded random contents: affine-quantized linear layers and bf16 vectors.
struct SpecBuilder {
    int bits, groupSize;
    std::vector<TensorSpec> specs;
    std::uint64_t seed = 1;

    void quantized(const std::string& module, int rows, int columns) {
        const int words = columns * bits / 32, groups = columns / groupSize;
        const float levels = float((1 << bits) - 1) / 2;
        const float scale = 0.3f / std::sqrt(float(columns)) / levels;
        std::uint64_t s = seed++;
        specs.push_back({module + ".weight", DType::u32, {rows, words}, [s](std::byte* o, std::size_t n) { fillRandomWords(o, n, s); }});
        specs.push_back({module + ".scales", DType::bf16, {rows, groups},
                         [scale, s](std::byte* o, std::size_t n) { fillBfloat16(o, n, scale, scale * 0.2f, s * 3); }});
        specs.push_back({module + ".biases", DType::bf16, {rows, groups},
                         [scale, levels, s](std::byte* o, std::size_t n) { fillBfloat16(o, n, -levels * scale, scale * 0.2f, s * 5); }});
    }
    void vector(const std::string& name, std::vector<std::int64_t> shape, float base, float spread) {
        std::uint64_t s = seed++;
        specs.push_back({name, DType::bf16, std::move(shape),
                         [base, spread, s](std::byte* o, std::size_t n) { fillBfloat16(o, n, base, spread, s); }});
    }
};

std::vector<TensorSpec> modelTensors(const Dimensions& d) {
    SpecBuilder b{d.bits, d.groupSize};
    std::uint64_t& seed = b.seed;
    std::vector<TensorSpec>& specs = b.specs;
    auto quantized = [&](const std::string& module, int rows, int columns) { b.quantized(module, rows, columns); };
    auto vector = [&](const std::string& name, std::vector<std::int64_t> shape, float base, float spread) {
        b.vector(name, std::move(shape), base, spread);
    };
    const std::string p = "language_model.model.";
    quantized(p + "embed_tokens", d.vocabulary, d.hidden);
    for (int i = 0; i < d.layers; ++i) {
        const std::string l = p + "layers." + std::to_string(i) + ".";
        vector(l + "input_layernorm.weight", {d.hidden}, 1.0f, 0.1f);
        vector(l + "post_attention_layernorm.weight", {d.hidden}, 1.0f, 0.1f);
        if ((i + 1) % d.interval != 0) {
            quantized(l + "linear_attn.in_proj_qkv", d.convWidth(), d.hidden);
            quantized(l + "linear_attn.in_proj_z", d.valueHeads * d.valueDim, d.hidden);
            quantized(l + "linear_attn.in_proj_b", d.valueHeads, d.hidden);
            quantized(l + "linear_attn.in_proj_a", d.valueHeads, d.hidden);
            quantized(l + "linear_attn.out_proj", d.hidden, d.valueHeads * d.valueDim);
            vector(l + "linear_attn.conv1d.weight", {d.convWidth(), d.kernel, 1}, 0.0f, 0.6f);
            std::uint64_t s = seed++;
            specs.push_back({l + "linear_attn.A_log", DType::f32, {d.valueHeads},
                             [s](std::byte* o, std::size_t n) { fillFloat32(o, n, 1.5f, 2.0f, s); }});
            vector(l + "linear_attn.dt_bias", {d.valueHeads}, 1.0f, 0.5f);
            vector(l + "linear_attn.norm.weight", {d.valueDim}, 1.0f, 0.1f);
        } else {
            quantized(l + "self_attn.q_proj", d.heads * d.headDim * 2, d.hidden);
            quantized(l + "self_attn.k_proj", d.kvHeads * d.headDim, d.hidden);
            quantized(l + "self_attn.v_proj", d.kvHeads * d.headDim, d.hidden);
            quantized(l + "self_attn.o_proj", d.hidden, d.heads * d.headDim);
            vector(l + "self_attn.q_norm.weight", {d.headDim}, 1.0f, 0.1f);
            vector(l + "self_attn.k_norm.weight", {d.headDim}, 1.0f, 0.1f);
        }
        quantized(l + "mlp.gate_proj", d.intermediate, d.hidden);
        quantized(l + "mlp.up_proj", d.intermediate, d.hidden);
        quantized(l + "mlp.down_proj", d.hidden, d.intermediate);
    }
    vector(p + "norm.weight", {d.hidden}, 1.0f, 0.1f);
    return specs;
}

// Bytes of a loaded rows x columns matrix of `bits`-bit weights: the packed words and one
// half-float scale and bias per group (as WeightMatrix::byteCount counts them).
double quantizedBytes(int rows, int columns, int bits, int groupSize) {
    return double(rows) * (double(columns) * bits / 8 + double(columns) / groupSize * 2 * sizeof(std::uint16_t));
}

// Gemma 4 E2B ("mlx-community/gemma-4-e2b-it-4bit"), text tower.
struct Gemma4Dimensions {
    int hidden = 1536, layers = 35, intermediate = 6144, vocabulary = 262144;
    int heads = 8, kvHeads = 1, headDim = 256, globalHeadDim = 512;
    int perLayer = 256, sharedLayers = 20, window = 512, pattern = 5;
    int bits = 4, groupSize = 64;
    bool sliding(int layer) const { return (layer + 1) % pattern != 0; }
    bool shared(int layer) const { return layer >= layers - sharedLayers; }
    // Bytes of the per-layer embedding table, of which a token reads one row.
    double perLayerTableBytes() const { return quantizedBytes(vocabulary, layers * perLayer, bits, groupSize); }
};

// The token embedding (the output head too) and the per-layer inputs' table, projection and norm.
void gemmaEmbeddings(SpecBuilder& b, const std::string& p, int vocabulary, int perLayerVocabulary, int hidden,
                     int layers, int perLayer) {
    b.quantized(p + "embed_tokens", vocabulary, hidden);
    b.quantized(p + "embed_tokens_per_layer", perLayerVocabulary, layers * perLayer);
    b.quantized(p + "per_layer_model_projection", layers * perLayer, hidden);
    b.vector(p + "per_layer_projection_norm.weight", {perLayer}, 1.0f, 0.1f);
}

std::vector<TensorSpec> gemma4Tensors(const Gemma4Dimensions& d) {
    SpecBuilder b{d.bits, d.groupSize};
    const std::string p = "language_model.model.";
    gemmaEmbeddings(b, p, d.vocabulary, d.vocabulary, d.hidden, d.layers, d.perLayer);
    for (int i = 0; i < d.layers; ++i) {
        const std::string l = p + "layers." + std::to_string(i) + ".";
        const int headDim = d.sliding(i) ? d.headDim : d.globalHeadDim;
        const int ff = d.intermediate * (d.shared(i) ? 2 : 1);
        b.quantized(l + "self_attn.q_proj", d.heads * headDim, d.hidden);
        b.quantized(l + "self_attn.o_proj", d.hidden, d.heads * headDim);
        b.vector(l + "self_attn.q_norm.weight", {headDim}, 1.0f, 0.1f);
        if (!d.shared(i)) {
            b.quantized(l + "self_attn.k_proj", d.kvHeads * headDim, d.hidden);
            b.quantized(l + "self_attn.v_proj", d.kvHeads * headDim, d.hidden);
            b.vector(l + "self_attn.k_norm.weight", {headDim}, 1.0f, 0.1f);
        }
        for (const char* norm : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm",
                                 "post_feedforward_layernorm", "post_per_layer_input_norm"})
            b.vector(l + norm + ".weight", {d.hidden}, 1.0f, 0.1f);
        b.quantized(l + "mlp.gate_proj", ff, d.hidden);
        b.quantized(l + "mlp.up_proj", ff, d.hidden);
        b.quantized(l + "mlp.down_proj", d.hidden, ff);
        b.quantized(l + "per_layer_input_gate", d.perLayer, d.hidden);
        b.quantized(l + "per_layer_projection", d.hidden, d.perLayer);
        b.vector(l + "layer_scalar", {1}, 1.0f, 0.0f);
    }
    b.vector(p + "norm.weight", {d.hidden}, 1.0f, 0.1f);
    return std::move(b.specs);
}

void writeGemma4Config(const fs::path& folder, const Gemma4Dimensions& d) {
    using nlohmann::json;
    json layerTypes = json::array();
    for (int i = 0; i < d.layers; ++i) layerTypes.push_back(d.sliding(i) ? "sliding_attention" : "full_attention");
    json text = {{"model_type", "gemma4_text"}, {"hidden_size", d.hidden}, {"num_hidden_layers", d.layers},
                 {"intermediate_size", d.intermediate}, {"vocab_size", d.vocabulary},
                 {"vocab_size_per_layer_input", d.vocabulary}, {"hidden_size_per_layer_input", d.perLayer},
                 {"num_attention_heads", d.heads}, {"num_key_value_heads", d.kvHeads}, {"head_dim", d.headDim},
                 {"global_head_dim", d.globalHeadDim}, {"num_kv_shared_layers", d.sharedLayers},
                 {"use_double_wide_mlp", true}, {"sliding_window", d.window}, {"layer_types", layerTypes},
                 {"final_logit_softcapping", 30.0}, {"max_position_embeddings", 131072}, {"tie_word_embeddings", true},
                 {"rope_parameters",
                  {{"full_attention", {{"partial_rotary_factor", 0.25}, {"rope_theta", 1000000.0}, {"rope_type", "proportional"}}},
                   {"sliding_attention", {{"rope_theta", 10000.0}, {"rope_type", "default"}}}}}};
    json config = {{"model_type", "gemma4"}, {"text_config", text},
                   {"quantization", {{"group_size", d.groupSize}, {"bits", d.bits}, {"mode", "affine"}}}};
    std::ofstream(folder / "config.json") << config.dump(1);
}

// Gemma 3n E2B ("mlx-community/gemma-3n-E2B-it-lm-4bit"), text tower: the Gemma shape that
// llama.cpp can run too (bench/compare-peer-models), with alternating-update streams, Laurel
// blocks, per-layer inputs, activation sparsity in its first layers and caches shared by its last.
struct Gemma3nDimensions {
    int hidden = 2048, layers = 30, intermediate = 8192, vocabulary = 262400, perLayerVocabulary = 262144;
    int heads = 8, kvHeads = 2, headDim = 256, perLayer = 256, sharedLayers = 10, sparseLayers = 10;
    int window = 512, pattern = 5, streams = 4, laurelRank = 64;
    int bits = 4, groupSize = 64;
    bool sliding(int layer) const { return (layer + 1) % pattern != 0; }
    bool shared(int layer) const { return layer >= layers - sharedLayers; }
    double perLayerTableBytes() const { return quantizedBytes(perLayerVocabulary, layers * perLayer, bits, groupSize); }
};

std::vector<TensorSpec> gemma3nTensors(const Gemma3nDimensions& d) {
    SpecBuilder b{d.bits, d.groupSize};
    const std::string p = "language_model.model.";
    gemmaEmbeddings(b, p, d.vocabulary, d.perLayerVocabulary, d.hidden, d.layers, d.perLayer);
    for (int s = 0; s + 1 < d.streams; ++s) {
        b.quantized(p + "altup_projections." + std::to_string(s), d.hidden, d.hidden);
        b.quantized(p + "altup_unembed_projections." + std::to_string(s), d.hidden, d.hidden);
    }
    for (int i = 0; i < d.layers; ++i) {
        const std::string l = p + "layers." + std::to_string(i) + ".";
        b.quantized(l + "self_attn.q_proj", d.heads * d.headDim, d.hidden);
        b.quantized(l + "self_attn.o_proj", d.hidden, d.heads * d.headDim);
        b.vector(l + "self_attn.q_norm.weight", {d.headDim}, 1.0f, 0.1f);
        if (!d.shared(i)) {
            b.quantized(l + "self_attn.k_proj", d.kvHeads * d.headDim, d.hidden);
            b.quantized(l + "self_attn.v_proj", d.kvHeads * d.headDim, d.hidden);
            b.vector(l + "self_attn.k_norm.weight", {d.headDim}, 1.0f, 0.1f);
        }
        for (const char* norm : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm",
                                 "post_feedforward_layernorm", "post_per_layer_input_norm", "altup.router_norm",
                                 "laurel.post_laurel_norm"})
            b.vector(l + norm + ".weight", {d.hidden}, 1.0f, 0.1f);
        b.quantized(l + "mlp.gate_proj", d.intermediate, d.hidden);
        b.quantized(l + "mlp.up_proj", d.intermediate, d.hidden);
        b.quantized(l + "mlp.down_proj", d.hidden, d.intermediate);
        b.vector(l + "altup.correct_output_scale", {d.hidden}, 1.0f, 0.1f);
        b.vector(l + "altup.correction_coefs.weight", {d.streams, d.streams}, 0.0f, 0.5f);
        b.vector(l + "altup.prediction_coefs.weight", {d.streams * d.streams, d.streams}, 0.0f, 0.5f);
        b.quantized(l + "altup.modality_router", d.streams, d.hidden);
        b.quantized(l + "laurel.linear_left", d.laurelRank, d.hidden);
        b.quantized(l + "laurel.linear_right", d.hidden, d.laurelRank);
        b.quantized(l + "per_layer_input_gate", d.perLayer, d.hidden);
        b.quantized(l + "per_layer_projection", d.hidden, d.perLayer);
    }
    b.vector(p + "norm.weight", {d.hidden}, 1.0f, 0.1f);
    return std::move(b.specs);
}

void writeGemma3nConfig(const fs::path& folder, const Gemma3nDimensions& d) {
    using nlohmann::json;
    json layerTypes = json::array(), sparsity = json::array();
    for (int i = 0; i < d.layers; ++i) {
        layerTypes.push_back(d.sliding(i) ? "sliding_attention" : "full_attention");
        sparsity.push_back(i < d.sparseLayers ? 0.95 : 0.0);
    }
    json text = {{"model_type", "gemma3n_text"}, {"hidden_size", d.hidden}, {"num_hidden_layers", d.layers},
                 {"intermediate_size", std::vector<int>(std::size_t(d.layers), d.intermediate)},
                 {"vocab_size", d.vocabulary}, {"vocab_size_per_layer_input", d.perLayerVocabulary},
                 {"hidden_size_per_layer_input", d.perLayer}, {"num_attention_heads", d.heads},
                 {"num_key_value_heads", d.kvHeads}, {"head_dim", d.headDim}, {"num_kv_shared_layers", d.sharedLayers},
                 {"sliding_window", d.window}, {"layer_types", layerTypes}, {"rms_norm_eps", 1e-6},
                 {"final_logit_softcapping", 30.0}, {"hidden_activation", "gelu_pytorch_tanh"},
                 {"max_position_embeddings", 32768}, {"rope_theta", 1000000.0}, {"rope_local_base_freq", 10000.0},
                 {"rope_scaling", nullptr}, {"activation_sparsity_pattern", sparsity}, {"altup_num_inputs", d.streams},
                 {"altup_active_idx", 0}, {"altup_coef_clip", 120.0}, {"altup_correct_scale", true},
                 {"laurel_rank", d.laurelRank}};
    json config = {{"model_type", "gemma3n"}, {"text_config", text},
                   {"quantization", {{"group_size", d.groupSize}, {"bits", d.bits}, {"mode", "affine"}}}};
    std::ofstream(folder / "config.json") << config.dump(1);
}

// Streams the tensors to a safetensors file without holding them all in memory.
std::size_t writeModel(const fs::path& path, const std::vector<TensorSpec>& specs) {
    nlohmann::json header = nlohmann::json::object();
    std::size_t offset = 0;
    for (const auto& spec : specs) {
        header[spec.name] = {{"dtype", dtypeName(spec.dtype)}, {"shape", spec.shape}, {"data_offsets", {offset, offset + spec.bytes()}}};
        offset += spec.bytes();
    }
    std::string text = header.dump();
    while (text.size() % 8) text.push_back(' ');
    std::ofstream out(path, std::ios::binary);
    std::uint64_t length = text.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out.write(text.data(), std::streamsize(text.size()));
    std::vector<std::byte> buffer;
    for (const auto& spec : specs) {
        buffer.resize(spec.bytes());
        spec.fill(buffer.data(), buffer.size());
        out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
    }
    return offset;
}

void writeQwenConfig(const fs::path& folder, const Dimensions& d) {
    using nlohmann::json;
    json text = {{"model_type", "qwen3_5_text"},     {"hidden_size", d.hidden},
                 {"num_hidden_layers", d.layers},    {"intermediate_size", d.intermediate},
                 {"vocab_size", d.vocabulary},       {"max_position_embeddings", 262144},
                 {"num_attention_heads", d.heads},   {"num_key_value_heads", d.kvHeads},
                 {"head_dim", d.headDim},            {"rms_norm_eps", 1e-6},
                 {"linear_num_key_heads", d.keyHeads}, {"linear_num_value_heads", d.valueHeads},
                 {"linear_key_head_dim", d.keyDim},  {"linear_value_head_dim", d.valueDim},
                 {"linear_conv_kernel_dim", d.kernel}, {"full_attention_interval", d.interval},
                 {"tie_word_embeddings", true},
                 {"rope_parameters", {{"rope_type", "default"}, {"rope_theta", 10000000.0}, {"partial_rotary_factor", 0.25}}}};
    json config = {{"model_type", "qwen3_5"}, {"tie_word_embeddings", true}, {"text_config", text},
                   {"quantization", {{"group_size", d.groupSize}, {"bits", d.bits}, {"mode", "affine"}}}};
    std::ofstream(folder / "config.json") << config.dump(1);
}

void writeByteTokenizer(const fs::path& folder) {
    using nlohmann::json;
    // A byte-level vocabulary: the 256 byte characters; the model's other ids decode to nothing.
    json vocab = json::object();
    int next = 0;
    for (int b = 0; b < 256; ++b) {
        bool printable = (b >= '!' && b <= '~') || (b >= 0xa1 && b <= 0xac) || (b >= 0xae && b <= 0xff);
        char32_t c = printable ? char32_t(b) : char32_t(256 + next++);
        std::string s;
        if (c < 0x80) s.push_back(char(c));
        else {
            s.push_back(char(0xc0 | (c >> 6)));
            s.push_back(char(0x80 | (c & 0x3f)));
        }
        vocab[s] = b;
    }
    json tokenizer = {{"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", json::array()}}},
                      {"pre_tokenizer", {{"type", "ByteLevel"}}},
                      {"decoder", {{"type", "ByteLevel"}}}};
    std::ofstream(folder / "tokenizer.json") << tokenizer.dump();
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// An anonymous mapping of `count` values, with or without the advice for transparent huge pages.
template <typename T>
class AnonymousArray {
public:
    AnonymousArray(std::size_t count, bool hugePages) : bytes_(count * sizeof(T)) {
        void* region = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) throw std::bad_alloc();
        ::madvise(region, bytes_, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        data_ = static_cast<T*>(region);
    }
    ~AnonymousArray() { ::munmap(data_, bytes_); }
    AnonymousArray(const AnonymousArray&) = delete;
    AnonymousArray& operator=(const AnonymousArray&) = delete;
    T* data() const { return data_; }

private:
    std::size_t bytes_;
    T* data_;
};

// Best triad a = b + s * c over `repeats` passes, on arrays of 4 KiB pages and on arrays advised
// for huge pages (the bound takes the better of the two, whichever pages the engine keeps its
// packed weights on). Counts 12 bytes per element, as STREAM does.
struct Triad {
    double smallPages = 0, hugePages = 0;
    double best() const { return std::max(smallPages, hugePages); }
};

Triad triadBandwidth(ThreadPool& pool, int repeats = 6) {
    const std::size_t n = std::size_t(64) << 20;  // 64 Mi floats per array: far beyond the caches
    Triad result;
    for (bool huge : {false, true}) {
        AnonymousArray<float> a(n, huge), b(n, huge), c(n, huge);
        pool.parallelFor(int(n / 4096), 1, [&](int begin, int end) {
            for (std::size_t i = std::size_t(begin) * 4096; i < std::size_t(end) * 4096; ++i) {
                a.data()[i] = 0.0f;
                b.data()[i] = 1.0f;
                c.data()[i] = 2.0f;
            }
        });
        double best = 0;
        for (int repeat = 0; repeat < repeats; ++repeat) {
            auto start = std::chrono::steady_clock::now();
            const float s = 3.0f;
            float *x = a.data(), *y = b.data(), *z = c.data();
            pool.parallelFor(int(n / 4096), 16, [&](int begin, int end) {
                for (std::size_t i = std::size_t(begin) * 4096; i < std::size_t(end) * 4096; ++i) x[i] = y[i] + s * z[i];
            });
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = std::max(best, 3.0 * double(n) * sizeof(float) / seconds);
        }
        (huge ? result.hugePages : result.smallPages) = best;
    }
    return result;
}

// Bytes per second the 4-bit matrix-vector product keeps up on `pool` (a matrix the size of the
// output head, far beyond the caches): the product runs again and again for a fifth of a second,
// and the rate is the median of the runs after the first quarter. A decode round streams for
// about a second; the best of five single runs took a shared machine's bursts and its first,
// slow runs (at 8 threads 148 and 220 GB/s before two rounds of the same speed).
double matrixVectorBandwidth(ThreadPool& pool, const Dimensions& d) {
    WeightMatrix w;
    w.rows = d.vocabulary;
    w.columns = d.hidden;
    auto& q = w.quantized;
    q.rows = w.rows;
    q.columns = w.columns;
    q.scheme = {d.bits, d.groupSize};
    // On 4 KiB pages, as the engine keeps a loaded model's packed words. Each run reads a copy
    // of its own: the pool hands each thread the same stretch of rows every run, and a matrix
    // read again would come partly from the caches, not from memory.
    constexpr int copies = 5;
    constexpr int minimumRuns = 8;
    constexpr double sustainedSeconds = 0.2;
    const std::size_t words = std::size_t(w.rows) * q.wordsPerRow();
    AnonymousArray<std::uint32_t> packed(words * copies, false);
    fillRandomWords(reinterpret_cast<std::byte*>(packed.data()), words * copies * 4, 77);
    q.scaleBias.assign(std::size_t(w.rows) * q.groupsPerRow() * 2, floatToHalf(0.001f));
    std::vector<float> x(static_cast<std::size_t>(w.columns), 0.5f), y(static_cast<std::size_t>(w.rows));
    std::vector<double> rates;
    const auto begin = std::chrono::steady_clock::now();
    for (int run = 0;; ++run) {
        if (run >= minimumRuns &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() >= sustainedSeconds)
            break;
        q.packed = packed.data() + std::size_t(run % copies) * words;
        const auto start = std::chrono::steady_clock::now();
        matmul(w, x.data(), 1, y.data(), pool);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(double(w.byteCount()) / seconds);
    }
    pool.waitUntilIdle();  // a duplicate run of a slow chunk may still read `w`
    rates.erase(rates.begin(), rates.begin() + std::ptrdiff_t(rates.size() / 4));
    std::nth_element(rates.begin(), rates.begin() + std::ptrdiff_t(rates.size() / 2), rates.end());
    return rates[rates.size() / 2];
}


// One matrix of `rows` x `columns` 4-bit weights times `tokens` inputs on `pool`, as the
// prompt's (many inputs) or a decode step's (one input) products run: the best of `repeats`
// runs, in multiply-adds per second and per thread, with the share of the processors the run got.
struct KernelRate {
    double macsPerSecond = 0, processorShare = 0;
};

KernelRate matmulRate(ThreadPool& pool, int rows, int columns, int tokens, int bits, int groupSize, int repeats) {
    WeightMatrix w;
    w.rows = rows;
    w.columns = columns;
    auto& q = w.quantized;
    q.rows = rows;
    q.columns = columns;
    q.scheme = {bits, groupSize};
    q.ownedPacked.resize(std::size_t(rows) * q.wordsPerRow());
    fillRandomWords(reinterpret_cast<std::byte*>(q.ownedPacked.data()), q.ownedPacked.size() * 4, 91);
    q.packed = q.ownedPacked.data();
    q.scaleBias.resize(std::size_t(rows) * q.groupsPerRow() * 2);
    for (std::size_t i = 0; i < q.scaleBias.size(); ++i) q.scaleBias[i] = floatToHalf(i % 2 ? -0.01f : 0.002f);
    std::vector<float> x(std::size_t(tokens) * columns), y(std::size_t(tokens) * rows);
    std::uint64_t state = 5;
    for (auto& v : x) v = float(nextRandom(state) % 2001) / 1000.0f - 1.0f;
    KernelRate best;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        const double processorBefore = processorSeconds();
        auto start = std::chrono::steady_clock::now();
        matmul(w, x.data(), tokens, y.data(), pool);
        pool.waitUntilIdle();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rate = double(rows) * columns * tokens / seconds;
        if (rate > best.macsPerSecond) best = {rate, (processorSeconds() - processorBefore) / seconds / pool.size()};
    }
    return best;
}

// The products of a layer of each model shape, one at a time: the per-core figure that
// compute-bound work (the prompt) and bandwidth-bound work (decode) come down to.
void runKernels(int threads, int tokens, int bits, int groupSize) {
    ThreadPool pool(threads);
    struct Shape {
        const char* name;
        int rows, columns;
    };
    const Shape shapes[] = {{"Qwen 3.5 2B MLP up (6144 x 2048)", 6144, 2048},
                            {"Qwen 3.5 2B MLP down (2048 x 6144)", 2048, 6144},
                            {"Gemma 4 E2B MLP up (6144 x 1536)", 6144, 1536},
                            {"Gemma 4 E2B wide MLP down (1536 x 12288)", 1536, 12288}};
    std::printf("threads: %d, %d-bit groups of %d\n", pool.size(), bits, groupSize);
    for (const Shape& shape : shapes)
        for (int t : {1, tokens}) {
            const KernelRate rate = matmulRate(pool, shape.rows, shape.columns, t, bits, groupSize, t == 1 ? 50 : 5);
            std::printf("%s x %d inputs: %.1f GMAC/s, %.1f GMAC/s per thread (processors held %.0f %%)\n", shape.name, t,
                        rate.macsPerSecond / 1e9, rate.macsPerSecond / 1e9 / pool.size(), 100.0 * rate.processorShare);
            // The same figures in the form bench/compare-peer reads.
            std::printf("rate %d %d %d %.6e %.3f\n", shape.rows, shape.columns, t, rate.macsPerSecond, rate.processorShare);
            std::fflush(stdout);
        }
}


// Where a decode round's time went: the share of a token outside the matrix products, by step,
// and the products' own streaming rate against the kernel's. The decoding thread's wait at the
// end of a job, until the other threads' chunks are done (the threads' meeting points), is shown
// within the step the job belongs to (when it comes to a twentieth of a percent or more).
void printStepProfile(int round, const DecodeStepTimes& steps, double kernelBytesPerSecond) {
    const double total = steps.total();
    if (total <= 0 || steps.tokens == 0) return;
    // A step's time with its jobs' waits.
    const auto withWaits = [&](DecodeStep step) { return steps.of(step) + steps.waitingIn[int(step)]; };
    const auto percent = [&](double seconds) { return 100.0 * seconds / total; };
    const double products = withWaits(DecodeStep::products);
    const double productWaits = steps.waitingIn[int(DecodeStep::products)];
    std::string outside, perToken;
    for (int s = 0; s < decodeStepKinds; ++s) {
        const auto step = DecodeStep(s);
        if (step == DecodeStep::waiting || steps.entries[s] == 0) continue;
        const double waits = steps.waitingIn[s];
        char part[160];
        if (step != DecodeStep::products) {
            if (percent(waits) >= 0.05)
                std::snprintf(part, sizeof part, "%s%s %.1f %% (waiting %.1f %%)", outside.empty() ? "" : ", ",
                              decodeStepName(step), percent(withWaits(step)), percent(waits));
            else
                std::snprintf(part, sizeof part, "%s%s %.1f %%", outside.empty() ? "" : ", ", decodeStepName(step),
                              percent(withWaits(step)));
            outside += part;
        }
        std::snprintf(part, sizeof part, "%s%s %.3f ms (%.0f)", perToken.empty() ? "" : ", ", decodeStepName(step),
                      1e3 * withWaits(step) / steps.tokens, double(steps.entries[s]) / steps.tokens);
        perToken += part;
    }
    std::printf("decode round %d steps: outside the products %.1f %% of a token (%s); products %.1f %% (waiting for "
                "the other threads %.1f %%), streaming %.1f GB/s (%.1f %% of the kernel's)\n",
                round, percent(total - products), outside.c_str(), percent(products), percent(productWaits),
                steps.productBytes / products / 1e9, 100.0 * steps.productBytes / products / kernelBytesPerSecond);
    // One token's steps in time (with their jobs' waits), with how often each began in a token.
    const double tokens = steps.tokens;
    std::printf("decode round %d one token: %.3f ms: %s; waiting for the other threads %.3f ms (%.0f jobs); pool: "
                "%.2f chunks run twice, %.2f worker sleeps, %.2f wake-ups\n",
                round, 1e3 * total / tokens, perToken.c_str(), 1e3 * steps.of(DecodeStep::waiting) / tokens,
                double(steps.jobs) / tokens, double(steps.replicatedChunks) / tokens, double(steps.workerSleeps) / tokens,
                double(steps.wakeCalls) / tokens);
}

// Writes a model folder, loads it, and prints prefill and decode speed against the bound.
// `weightBytesRead` receives the loaded model's info and answers the weight bytes one decode step reads.
int runModel(const std::string& title, const std::function<std::size_t(const fs::path&)>& write,
             const std::function<double(const ModelInfo&)>& weightBytesRead, double bandwidth,
             const std::vector<int>& promptLengths, int decodeTokens, int threads, int rounds, int prefills,
             ThreadPool& pool, const Dimensions& kernelShape, const fs::path& folderBase) {
    const fs::path base = !folderBase.empty()        ? folderBase
                          : fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                                   : fs::temp_directory_path();
    fs::path folder = base / ("tanvo-bench-engine-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto start = std::chrono::steady_clock::now();
    writeByteTokenizer(folder);
    std::size_t fileBytes = write(folder);
    // On a file system backed by a disk, the files go to it now: their write-back would otherwise
    // run during the first decode rounds.
    for (const auto& entry : fs::directory_iterator(folder))
        if (const int descriptor = ::open(entry.path().c_str(), O_RDONLY); descriptor >= 0) {
            ::fsync(descriptor);
            ::close(descriptor);
        }
    std::printf("\nmodel: %s, %.2f GB on disk (written in %.1f s)\n", title.c_str(), double(fileBytes) / 1e9,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    int status = 0;
    try {
        LoadParams params;
        params.threadCount = threads;
        // Room for the prompt and the decode steps after it (at least the 4,096 positions a
        // short prompt's decode has always run with).
        const int longest = *std::max_element(promptLengths.begin(), promptLengths.end());
        params.contextLength = std::max(4096, longest + decodeTokens + 16);
        start = std::chrono::steady_clock::now();
        auto model = Model::load(folder.string(), params);
        std::printf("load: %.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const auto& info = model->info();
        std::mt19937 random(5);
        std::uniform_int_distribution<int> byte(0, 255);
        std::vector<int> tokens(static_cast<std::size_t>(longest));
        for (auto& t : tokens) t = byte(random);

        const std::vector<int> shortPrompt(tokens.begin(), tokens.begin() + std::min(16, longest));
        GenerationParams prefill;
        prefill.maxTokens = 0;
        model->generate(shortPrompt, prefill);  // warm up
        for (int length : promptLengths) {
            const std::vector<int> prompt(tokens.begin(), tokens.begin() + length);
            GenerationResult prefillResult;
            double prefillProcessor = 0;
            for (int run = 1; run <= prefills; ++run) {
                const double processorBefore = processorSeconds();
                auto result = model->generate(prompt, prefill);
                const double processor = processorSeconds() - processorBefore;
                if (prefills > 1) std::printf("prefill run %d: %.1f tokens/s\n", run, result.promptTokensPerSecond());
                if (run == 1 || result.prefillSeconds < prefillResult.prefillSeconds) {
                    prefillResult = result;
                    prefillProcessor = processor;
                }
            }
            std::printf("prefill: %d tokens in %.2f s = %.1f tokens/s\n", length, prefillResult.prefillSeconds,
                        prefillResult.promptTokensPerSecond());
            // The machine may be shared: the processor time the prefill took tells its cost apart
            // from how much of the machine it got.
            std::printf("prefill processors: %.1f s, %.1f tokens a processor second, processors held %.0f %% of %d\n",
                        prefillProcessor, length / prefillProcessor,
                        100.0 * prefillProcessor / prefillResult.prefillSeconds / pool.size(), pool.size());
        }

        GenerationParams decode;
        decode.maxTokens = decodeTokens;
        decode.sampling.temperature = 0;
        decode.profileSteps = true;
        const double bytesPerToken = weightBytesRead(info);
        std::printf("weights read per token: %.3f GB (packed words + half-float scale/bias pairs)\n", bytesPerToken / 1e9);
        std::vector<double> fractions;
        double bestSpeed = 0;
        for (int round = 1; round <= rounds; ++round) {
            const Triad roundTriad = triadBandwidth(pool, 3);
            const double roundBandwidth = roundTriad.best();
            const double roundKernel = matrixVectorBandwidth(pool, kernelShape);
            const double processorBefore = processorSeconds();
            auto decodeResult = model->generate(shortPrompt, decode);
            const double processorShare =
                (processorSeconds() - processorBefore) / (decodeResult.decodeSeconds + decodeResult.prefillSeconds) / pool.size();
            const double tokensPerSecond = decodeResult.tokensPerSecond();
            const double bound = roundBandwidth / bytesPerToken;
            fractions.push_back(tokensPerSecond / bound);
            bestSpeed = std::max(bestSpeed, tokensPerSecond);
            // Against the kernel's own streaming rate: what the per-token scheduling and the work
            // between products cost, apart from how busy the machine is.
            std::printf("decode round %d: %zu tokens in %.2f s = %.2f tokens/s; triad just before %.1f GB/s, bound %.2f "
                        "tokens/s; decode at %.1f %% of the bound (%.1f %% of the 4 KiB-page triad's), %.1f %% of the "
                        "kernel's %.1f GB/s; processors held %.0f %% of %d\n",
                        round, decodeResult.tokens.size(), decodeResult.decodeSeconds, tokensPerSecond,
                        roundBandwidth / 1e9, bound, 100.0 * tokensPerSecond / bound,
                        100.0 * tokensPerSecond * bytesPerToken / roundTriad.smallPages,
                        100.0 * tokensPerSecond * bytesPerToken / roundKernel, roundKernel / 1e9, 100.0 * processorShare,
                        pool.size());
            printStepProfile(round, decodeResult.decodeSteps, roundKernel);
        }
        const double bound = bandwidth / bytesPerToken;
        std::printf("decode: best %.2f tokens/s\n", bestSpeed);
        std::printf("bandwidth bound: %.2f tokens/s; best decode at %.1f %% of the bound (rounds against their own triad: "
                    "%.1f %% to %.1f %%)\n",
                    bound, 100.0 * bestSpeed / bound, 100.0 * *std::min_element(fractions.begin(), fractions.end()),
                    100.0 * *std::max_element(fractions.begin(), fractions.end()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        status = 1;
    }
    fs::remove_all(folder);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Dimensions d;
    Gemma4Dimensions g;
    std::vector<int> promptLengths = {512};
    int decodeTokens = 64, threads = 0, rounds = 3, prefills = 1;
    std::string which = "all";
    fs::path folderBase;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("bench_engine [--model qwen3.5-2b|gemma4-e2b|all|gemma3n-e2b|kernels] [--layers N] [--prompt N[,M...]]\n"
                        "             [--decode N] [--threads N] [--rounds N] [--bits 4|6|8] [--prefills N] [--folder DIR]\n"
                        "Defaults: both models, all layers, a 512-token prompt, 64 decode steps, one thread per core,\n"
                        "3 rounds, 4 bits; the model folder goes to /dev/shm when it exists, else the temporary folder.\n");
            return 0;
        }
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (option == "--layers") d.layers = g.layers = value;
        else if (option == "--prompt") {
            promptLengths.clear();
            for (const char* text = argv[i + 1]; *text;) {
                promptLengths.push_back(std::max(1, std::atoi(text)));
                while (*text && *text != ',') ++text;
                if (*text == ',') ++text;
            }
            if (promptLengths.empty()) promptLengths.push_back(512);
        }
        else if (option == "--decode") decodeTokens = value;
        else if (option == "--threads") threads = value;
        else if (option == "--rounds") rounds = std::max(1, value);
        else if (option == "--prefills") prefills = std::max(1, value);
        else if (option == "--bits") d.bits = g.bits = value;  // 4, 6 or 8
        else if (option == "--model") which = argv[i + 1];  // qwen3.5-2b, gemma4-e2b or all
        else if (option == "--folder") folderBase = argv[i + 1];
    }
    // With fewer layers, the layers that keep their own cache still include a global one.
    g.sharedLayers = std::clamp(g.layers - g.pattern, 0, g.sharedLayers);
    if (which == "kernels") {
        runKernels(threads, promptLengths.front(), d.bits, d.groupSize);
        return 0;
    }
    ThreadPool pool(threads);
    std::printf("threads: %d\n", pool.size());
    const Triad triad = triadBandwidth(pool);
    const double bandwidth = triad.best();
    std::printf("memory bandwidth (STREAM triad, best of 6): %.1f GB/s (4 KiB pages %.1f, huge pages %.1f)\n",
                bandwidth / 1e9, triad.smallPages / 1e9, triad.hugePages / 1e9);
    {
        ThreadPool single(1);
        std::printf("%d-bit matrix-vector kernel (kept up over 0.2 s): %.1f GB/s on 1 thread, %.1f GB/s on %d threads\n",
                    d.bits, matrixVectorBandwidth(single, d) / 1e9, matrixVectorBandwidth(pool, d) / 1e9, pool.size());
    }
    int status = 0;
    if (which == "all" || which == "qwen3.5-2b") {
        const std::string title = "Qwen 3.5 2B dimensions, " + std::to_string(d.layers) + " layers, " +
                                  std::to_string(d.bits) + "-bit groups of " + std::to_string(d.groupSize);
        // Every decode step reads each weight once (the tied embedding as the output head).
        status |= runModel(
            title,
            [&](const fs::path& folder) {
                writeQwenConfig(folder, d);
                return writeModel(folder / "model.safetensors", modelTensors(d));
            },
            [](const ModelInfo& info) { return double(info.weightBytes); }, bandwidth, promptLengths, decodeTokens, threads,
            rounds, prefills, pool, d, folderBase);
    }
    if (which == "all" || which == "gemma4-e2b") {
        const std::string title = "Gemma 4 E2B dimensions, " + std::to_string(g.layers) + " layers (" +
                                  std::to_string(g.sharedLayers) + " sharing caches), " + std::to_string(g.bits) +
                                  "-bit groups of " + std::to_string(g.groupSize);
        // Each weight once, except the per-layer embedding table, of which a token reads one row.
        status |= runModel(
            title,
            [&](const fs::path& folder) {
                writeGemma4Config(folder, g);
                return writeModel(folder / "model.safetensors", gemma4Tensors(g));
            },
            [&](const ModelInfo& info) { return double(info.weightBytes) - g.perLayerTableBytes() * (1.0 - 1.0 / g.vocabulary); },
            bandwidth, promptLengths, decodeTokens, threads, rounds, prefills, pool, d, folderBase);
    }
    if (which == "gemma3n-e2b") {
        Gemma3nDimensions n;  // all 30 layers: llama.cpp takes E2B's split of own and shared caches as fixed
        n.bits = d.bits;
        const std::string title = "Gemma 3n E2B dimensions, " + std::to_string(n.layers) + " layers (" +
                                  std::to_string(n.sharedLayers) + " sharing caches), " + std::to_string(n.bits) +
                                  "-bit groups of " + std::to_string(n.groupSize);
        status |= runModel(
            title,
            [&](const fs::path& folder) {
                writeGemma3nConfig(folder, n);
                return writeModel(folder / "model.safetensors", gemma3nTensors(n));
            },
            [&](const ModelInfo& info) {
                return double(info.weightBytes) - n.perLayerTableBytes() * (1.0 - 1.0 / n.perLayerVocabulary);
            },
            bandwidth, promptLengths, decodeTokens, threads, rounds, prefills, pool, d, folderBase);
    }
    return status;
}
