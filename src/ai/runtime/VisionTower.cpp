/*
 * Loads a vision transformer from a model folder and turns one image at a time into feature
 * vectors. The constructor checks the settings, stores them in s_ and loads every weight; the
 * const methods then only read that state. preprocess produces the patches that encode takes, and
 * encode calls merge for the final output and for the chosen intermediate blocks. Both walk the
 * patches merge block by merge block, so one index links a patch's pixels, position and rotary
 * angles, and merge can treat consecutive patches as one output token. A change to that order has
 * to be made in both loops.
 */
#include "ai/runtime/VisionTower.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace tanvo::runtime {

namespace {

// The exact GELU, x times the normal distribution function at x, with 0.70710678 standing for
// 1/sqrt(2). An input of 1 gives about 0.841. The mergers use it whatever s_.tanhGelu says; the
// blocks use it only when that flag is off.
float geluErf(float x) { return 0.5f * x * (1.0f + std::erf(x * 0.70710678f)); }

// Normalises one vector of n > 0 values to mean 0 and variance 1, then scales and shifts each
// entry. The sums run in double to limit rounding over wide vectors. For {1, 3} the mean is 2 and
// the variance 1, so the entries become about -1 and 1 before weight and bias.
void layerNorm(const float* x, const float* weight, const float* bias, int n, float* out) {
    double mean = 0, variance = 0;
    for (int i = 0; i < n; ++i) mean += x[i];
    mean /= n;
    for (int i = 0; i < n; ++i) variance += (x[i] - mean) * (x[i] - mean);
    // The variance divides by n, not n - 1. The 1e-6 keeps the root away from zero, so a constant
    // input comes out as the bias alone instead of dividing by zero.
    const float inverse = float(1.0 / std::sqrt(variance / n + 1e-6));
    for (int i = 0; i < n; ++i) out[i] = float(x[i] - mean) * inverse * weight[i] + bias[i];
}

// The cubic convolution kernel with a = -0.5: 1 at distance 0, 0 at distances 1 and 2, and 0
// beyond. Between 1 and 2 it is negative, for example -0.0625 at 1.5, which is why resized values
// can overshoot and need clamping.
double bicubic(double x) {
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
    return 0.0;
}

// Per output index: the first input index and the normalised weights of the inputs it reads.
struct ResampleTaps {
    // Both lists have one entry per output index; weights[o][k] belongs to input first[o] + k.
    std::vector<int> first;
    std::vector<std::vector<float>> weights;
};

// Works out the filter for one axis, so that a resize can reuse it for every row or column. Going
// from 4 inputs to 2, the scale is 2 and output 0 is centred at 1.0; it reads inputs 0 to 3 with
// weights of about 0.459, 0.459, 0.120 and -0.037.
ResampleTaps resampleTaps(int in, int out) {
    ResampleTaps taps;
    const double scale = double(in) / out;
    // When shrinking, the kernel is stretched by the scale so that every input contributes to some
    // output, which prevents aliasing. When enlarging it keeps its natural width of two inputs on
    // each side.
    const double filterScale = std::max(scale, 1.0);
    const double support = 2.0 * filterScale;
    for (int o = 0; o < out; ++o) {
        // Pixel centres lie at half positions, so output o maps to (o + 0.5) * scale in input
        // coordinates; the + 0.5 in the kernel argument below does the same for input i.
        const double centre = (o + 0.5) * scale;
        // The window is cut at the image edges, so the taps never index outside the input.
        const int lo = std::max(int(centre - support + 0.5), 0);
        const int hi = std::min(int(centre + support + 0.5), in);
        std::vector<float> w;
        double total = 0;
        for (int i = lo; i < hi; ++i) {
            const double value = bicubic((i - centre + 0.5) / filterScale);
            w.push_back(float(value));
            total += value;
        }
        // Dividing by the total makes the weights sum to 1, also where the edge cut some taps off;
        // a flat area therefore keeps its brightness.
        if (total != 0)
            for (auto& v : w) v = float(v / total);
        taps.first.push_back(lo);
        taps.weights.push_back(std::move(w));
    }
    return taps;
}

// Entries that are not integers are skipped, and a value that is not an array gives an empty list.
std::vector<int> intList(const nlohmann::json& value) {
    std::vector<int> list;
    if (value.is_array())
        for (const auto& v : value)
            if (v.is_number_integer()) list.push_back(v.get<int>());
    return list;
}

}  // namespace

// Returns {height, width}, whereas resizeBicubic takes the width first. With factor 32, 1000 x 700
// becomes 992 x 704 when the budget allows it. A limit of 0 or less switches that side of the
// budget off.
std::pair<int, int> visionResizeTarget(int height, int width, int factor, long minPixels, long maxPixels) {
    // Rounds to the nearest multiple but never below one factor, so a tiny side still yields a
    // whole merge block.
    auto roundTo = [&](double v) { return std::max(factor, int(std::nearbyint(v / factor)) * factor); };
    int h = roundTo(height), w = roundTo(width);
    if (maxPixels > 0 && long(h) * w > maxPixels) {
        // beta is the shrink per side that would meet the budget exactly, taken from the original
        // size. Rounding down then keeps the area within it, unless a side is held at one factor.
        // With factor 32 and a maximum of 1000000, 1500 x 1000 gives beta 1.2247 and a result of
        // 1216 x 800.
        const double beta = std::sqrt(double(height) * width / double(maxPixels));
        h = std::max(factor, int(std::floor(height / beta / factor)) * factor);
        w = std::max(factor, int(std::floor(width / beta / factor)) * factor);
    } else if (minPixels > 0 && long(h) * w < minPixels) {
        // The mirror case rounds up so that the area reaches the minimum. With factor 32 and a
        // minimum of 65536, 100 x 50 gives beta 3.62 and a result of 384 x 192, or 73728 pixels.
        const double beta = std::sqrt(double(minPixels) / (double(height) * width));
        h = int(std::ceil(height * beta / factor)) * factor;
        w = int(std::ceil(width * beta / factor)) * factor;
    }
    return {h, w};
}

// Filters in two passes, first along the rows and then along the columns, which costs the sum of
// the two tap counts per pixel rather than their product. Pixels are interleaved RGB in both input
// and output.
std::vector<float> resizeBicubic(const RgbImage& image, int outWidth, int outHeight) {
    const int inW = image.width, inH = image.height;
    const auto horizontal = resampleTaps(inW, outWidth);
    const auto vertical = resampleTaps(inH, outHeight);
    // The intermediate image already has the output width but still the input height.
    std::vector<float> rows(std::size_t(inH) * outWidth * 3);
    for (int y = 0; y < inH; ++y)
        for (int x = 0; x < outWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                const auto& w = horizontal.weights[std::size_t(x)];
                for (std::size_t k = 0; k < w.size(); ++k)
                    sum += w[k] * image.pixels[(std::size_t(y) * inW + std::size_t(horizontal.first[std::size_t(x)]) + k) * 3 + c];
                // The first pass clamps but keeps fractions; only the second pass rounds to whole
                // levels, so the rounding error enters once.
                rows[(std::size_t(y) * outWidth + x) * 3 + c] = float(std::clamp(sum, 0.0, 255.0));
            }
    std::vector<float> out(std::size_t(outHeight) * outWidth * 3);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                const auto& w = vertical.weights[std::size_t(y)];
                for (std::size_t k = 0; k < w.size(); ++k)
                    sum += w[k] * rows[((std::size_t(vertical.first[std::size_t(y)]) + k) * outWidth + x) * 3 + c];
                out[(std::size_t(y) * outWidth + x) * 3 + c] = float(std::nearbyint(std::clamp(sum, 0.0, 255.0)));
            }
    return out;
}

VisionTower::VisionTower(const ModelConfig& config, const std::string& folder, WeightStore& weights,
                         const std::string& modelName) {
    const auto& root = config.root();
    auto fail = [&](const std::string& what) { config.fail("\"vision_config\" " + what); };
    auto vision = root.find("vision_config");
    if (vision == root.end() || !vision->is_object()) fail("is missing");
    // A missing or null key takes the fallback, while a present value has to be a positive
    // integer. Required keys use the fallback 0, so a 0 found afterwards means that the key was
    // absent.
    auto integer = [&](const char* key, int fallback) {
        auto it = vision->find(key);
        if (it == vision->end() || it->is_null()) return fallback;
        if (!it->is_number_integer() || it->get<int>() <= 0) fail(std::string("has no positive integer \"") + key + "\"");
        return it->get<int>();
    };
    s_.depth = integer("depth", 0);
    s_.hidden = integer("hidden_size", 0);
    s_.intermediate = integer("intermediate_size", 0);
    s_.heads = integer("num_heads", 0);
    s_.inChannels = integer("in_channels", 3);
    s_.patch = integer("patch_size", 16);
    s_.temporalPatch = integer("temporal_patch_size", 2);
    s_.merge = integer("spatial_merge_size", 2);
    s_.outHidden = integer("out_hidden_size", 0);
    s_.positionEmbeddings = integer("num_position_embeddings", 0);
    if (!s_.depth || !s_.hidden || !s_.intermediate || !s_.heads || !s_.outHidden || !s_.positionEmbeddings)
        fail("lacks one of depth, hidden_size, intermediate_size, num_heads, out_hidden_size, num_position_embeddings");
    // The resize and the patch cutting read exactly three interleaved channels per pixel.
    if (s_.inChannels != 3)
        throw EngineError(EngineError::Kind::unsupported, "The " + modelName + " model in " + config.path() +
                                                              " has a vision tower for " + std::to_string(s_.inChannels) +
                                                              " colour channels, which the engine does not run");
    // Each head is split into a row half and a column half, and each half into pairs that are
    // rotated together, hence the division by 4. A hidden size of 1152 with 16 heads gives 72, so
    // 18 frequencies per axis.
    if (s_.hidden % s_.heads != 0 || (s_.hidden / s_.heads) % 4 != 0) fail("has a head size the 2D rotary cannot split");
    // The position table is a flattened square grid, for example 2304 entries for 48 x 48; encode
    // derives the same side again to interpolate in it.
    const int side = int(std::lround(std::sqrt(double(s_.positionEmbeddings))));
    if (side * side != s_.positionEmbeddings) fail("\"num_position_embeddings\" is not a square");
    if (auto act = vision->find("hidden_act"); act != vision->end() && act->is_string()) {
        const std::string name = act->get<std::string>();
        if (name != "gelu_pytorch_tanh" && name != "gelu")
            throw EngineError(EngineError::Kind::unsupported, "The " + modelName + " model in " + config.path() +
                                                                  " has a vision tower with the activation \"" + name +
                                                                  "\", which the engine does not run");
        s_.tanhGelu = name == "gelu_pytorch_tanh";
    }
    if (auto it = vision->find("deepstack_visual_indexes"); it != vision->end()) s_.deepstackLayers = intList(*it);
    // encode compares these indexes with block numbers, so one outside the tower would never match
    // and its feature would be missing.
    for (int index : s_.deepstackLayers)
        if (index < 0 || index >= s_.depth) fail("lists a deepstack layer outside the tower");
    // Pixel budget and normalisation of preprocessor_config.json.
    s_.minPixels = 65536;
    s_.maxPixels = 16777216;
    // The file is optional: without it the pixel limits set above and the default mean and
    // deviation stay in force.
    std::ifstream in(std::filesystem::path(folder) / "preprocessor_config.json", std::ios::binary);
    if (in) {
        // Parsing with exceptions off returns a discarded value for broken JSON, which the next
        // check turns into an error that names the file.
        auto pre = nlohmann::json::parse(in, nullptr, false);
        if (pre.is_discarded() || !pre.is_object())
            throw EngineError(EngineError::Kind::invalidModel,
                              "Invalid JSON file " + (std::filesystem::path(folder) / "preprocessor_config.json").string());
        auto number = [&](const nlohmann::json& object, const char* key, long& target) {
            if (auto it = object.find(key); it != object.end() && it->is_number()) target = it->get<long>();
        };
        number(pre, "min_pixels", s_.minPixels);
        number(pre, "max_pixels", s_.maxPixels);
        // Read after min_pixels and max_pixels, so these entries win when both are present.
        // Despite their key names they are used as pixel counts, not side lengths.
        if (auto size = pre.find("size"); size != pre.end() && size->is_object()) {
            number(*size, "shortest_edge", s_.minPixels);
            number(*size, "longest_edge", s_.maxPixels);
        }
        // The arrays decay to pointers in the pairs, so writing through target changes s_ itself.
        // An entry that is not a number leaves the default of its channel.
        for (auto [key, target] : {std::pair{"image_mean", s_.mean}, std::pair{"image_std", s_.stdDev}})
            if (auto it = pre.find(key); it != pre.end() && it->is_array() && it->size() == 3)
                for (int c = 0; c < 3; ++c)
                    if ((*it)[std::size_t(c)].is_number()) target[c] = (*it)[std::size_t(c)].get<float>();
    }
    // preprocess divides by these values.
    for (float v : s_.stdDev)
        if (v <= 0) config.fail("the image normalisation has a standard deviation that is not positive");

    // The same tower is stored under different names; the first prefix that holds the patch
    // embedding is used for every tensor below.
    std::string prefix;
    for (const char* candidate : {"vision_tower.", "model.visual.", "visual."})
        if (weights.contains(std::string(candidate) + "patch_embed.proj.weight")) {
            prefix = candidate;
            break;
        }
    if (prefix.empty())
        throw EngineError(EngineError::Kind::invalidModel, "Missing tensor \"vision_tower.patch_embed.proj.weight\" in the model weights");
    // The patch embedding: a convolution whose stride is its kernel, so one linear map per patch.
    const int C = s_.inChannels, T = s_.temporalPatch, P = s_.patch;
    const std::string convName = prefix + "patch_embed.proj.weight";
    const auto* conv = weights.find(convName);
    // Weights may be stored as [hidden, T, P, P, C] or [hidden, C, T, P, P]. When the second
    // dimension equals C as well, the channels-first reading is chosen.
    const bool channelsLast = conv && conv->shape.size() == 5 && conv->shape[4] == C && conv->shape[1] != C;
    auto convValues = channelsLast ? weights.floats(convName, {s_.hidden, T, P, P, C})
                                   : weights.floats(convName, {s_.hidden, C, T, P, P});
    patchEmbedding_.rows = s_.hidden;
    patchEmbedding_.columns = C * T * P * P;
    patchEmbedding_.dense.resize(convValues.size());
    for (int o = 0; o < s_.hidden; ++o)
        for (int c = 0; c < C; ++c)
            for (int t = 0; t < T; ++t)
                for (int y = 0; y < P; ++y)
                    for (int x = 0; x < P; ++x) {
                        const std::size_t to = std::size_t(o) * patchEmbedding_.columns + ((std::size_t(c) * T + t) * P + y) * P + x;
                        // Both layouts end up channels first, matching the order in which
                        // preprocess writes a patch; otherwise the product in encode would pair
                        // weights with the wrong pixels.
                        const std::size_t from = channelsLast ? (((std::size_t(o) * T + t) * P + y) * P + x) * C + c : to;
                        patchEmbedding_.dense[to] = convValues[from];
                    }
    patchEmbedding_.bias = weights.floats(prefix + "patch_embed.proj.bias", {s_.hidden});
    // An embedding table, which converted checkpoints may store quantized.
    const WeightMatrix table = weights.matrix(prefix + "pos_embed", s_.positionEmbeddings, s_.hidden);
    positionTable_.resize(std::size_t(s_.positionEmbeddings) * s_.hidden);
    // Unpacked once here because encode adds up to four rows of the table for every patch, using
    // plain float arithmetic.
    for (int row = 0; row < s_.positionEmbeddings; ++row) table.copyRow(row, positionTable_.data() + std::size_t(row) * s_.hidden);
    for (int i = 0; i < s_.depth; ++i) {
        const std::string p = prefix + "blocks." + std::to_string(i) + ".";
        Block block;
        block.norm1Weight = weights.floats(p + "norm1.weight", {s_.hidden});
        block.norm1Bias = weights.floats(p + "norm1.bias", {s_.hidden});
        block.norm2Weight = weights.floats(p + "norm2.weight", {s_.hidden});
        block.norm2Bias = weights.floats(p + "norm2.bias", {s_.hidden});
        // One matrix yields query, key and value together, so each output row holds them one after
        // another, each s_.hidden wide. encode relies on these offsets.
        block.qkv = weights.matrix(p + "attn.qkv", 3 * s_.hidden, s_.hidden, Requirement::required, true);
        block.projection = weights.matrix(p + "attn.proj", s_.hidden, s_.hidden, Requirement::required, true);
        block.fc1 = weights.matrix(p + "mlp.linear_fc1", s_.intermediate, s_.hidden, Requirement::required, true);
        block.fc2 = weights.matrix(p + "mlp.linear_fc2", s_.hidden, s_.intermediate, Requirement::required, true);
        blocks_.push_back(std::move(block));
    }
    merger_ = loadMerger(weights, prefix + "merger.", false);
    // Mergers are numbered by their place in the list, not by block: with the list {5, 11, 17},
    // block 11 uses merger 1.
    for (std::size_t k = 0; k < s_.deepstackLayers.size(); ++k)
        deepstackMergers_.push_back(loadMerger(weights, prefix + "deepstack_merger_list." + std::to_string(k) + ".", true));
}

// The norm covers either one patch or the whole joined group, and its weights have the matching
// width: with hidden 1152 and merge 2 that is 1152 or 4608.
VisionTower::Merger VisionTower::loadMerger(WeightStore& weights, const std::string& prefix, bool normAfterShuffle) const {
    const int wide = s_.hidden * s_.merge * s_.merge;
    Merger merger;
    merger.normAfterShuffle = normAfterShuffle;
    const int normWidth = normAfterShuffle ? wide : s_.hidden;
    merger.normWeight = weights.floats(prefix + "norm.weight", {normWidth});
    merger.normBias = weights.floats(prefix + "norm.bias", {normWidth});
    merger.fc1 = weights.matrix(prefix + "linear_fc1", wide, wide, Requirement::required, true);
    merger.fc2 = weights.matrix(prefix + "linear_fc2", s_.outHidden, wide, Requirement::required, true);
    return merger;
}

std::size_t VisionTower::byteCount() const {
    std::size_t bytes = patchEmbedding_.byteCount() + positionTable_.size() * sizeof(float);
    for (const auto& b : blocks_) bytes += b.qkv.byteCount() + b.projection.byteCount() + b.fc1.byteCount() + b.fc2.byteCount();
    for (const auto* m : {&merger_}) bytes += m->fc1.byteCount() + m->fc2.byteCount();
    for (const auto& m : deepstackMergers_) bytes += m.fc1.byteCount() + m.fc2.byteCount();
    return bytes;
}

VisionPatches VisionTower::preprocess(const RgbImage& image) const {
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != std::size_t(image.width) * image.height * 3)
        throw EngineError(EngineError::Kind::invalidArgument, "The image has no pixels or a size that does not match them");
    // Both sides become multiples of this, so the patch grid divides evenly into merge blocks and
    // no patch is left over.
    const int factor = s_.patch * s_.merge;
    const auto [height, width] = visionResizeTarget(image.height, image.width, factor, s_.minPixels, s_.maxPixels);
    const auto pixels = resizeBicubic(image, width, height);
    VisionPatches out;
    out.gridH = height / s_.patch;
    out.gridW = width / s_.patch;
    const int C = s_.inChannels, T = s_.temporalPatch, P = s_.patch, M = s_.merge;
    const std::size_t patchSize = std::size_t(C) * T * P * P;
    out.patches.resize(std::size_t(out.gridH) * out.gridW * patchSize);
    std::size_t index = 0;
    // With merge 2 and a grid four patches wide, indexes 0 to 3 are the patches (0,0), (0,1),
    // (1,0) and (1,1), and index 4 is (0,2).
    for (int bh = 0; bh < out.gridH / M; ++bh)
        for (int bw = 0; bw < out.gridW / M; ++bw)
            for (int mh = 0; mh < M; ++mh)
                for (int mw = 0; mw < M; ++mw, ++index) {
                    const int row = bh * M + mh, col = bw * M + mw;
                    float* patch = out.patches.data() + index * patchSize;
                    for (int c = 0; c < C; ++c)
                        for (int t = 0; t < T; ++t)
                            for (int y = 0; y < P; ++y)
                                for (int x = 0; x < P; ++x) {
                                    // The pixel does not depend on t, so a still image fills every
                                    // temporal slice with the same values. With mean and deviation
                                    // 0.5, levels 0 and 255 become -1 and 1.
                                    const float v = pixels[((std::size_t(row) * P + y) * width + std::size_t(col) * P + x) * 3 + c];
                                    patch[((std::size_t(c) * T + t) * P + y) * P + x] = (v / 255.0f - s_.mean[c]) / s_.stdDev[c];
                                }
                }
    return out;
}

// Joins each group of merge x merge patches into one vector of outHidden values. The patches of a
// group already lie next to each other, so joining them needs no copying, only a different row
// width. out must hold one such vector per group.
void VisionTower::merge(const Merger& merger, const float* x, int patches, float* out, ThreadPool& pool) const {
    const int wide = s_.hidden * s_.merge * s_.merge;
    const int groups = patches / (s_.merge * s_.merge);
    std::vector<float> normed(std::size_t(patches) * s_.hidden);
    if (merger.normAfterShuffle) {
        for (int g = 0; g < groups; ++g)
            layerNorm(x + std::size_t(g) * wide, merger.normWeight.data(), merger.normBias.data(), wide,
                      normed.data() + std::size_t(g) * wide);
    } else {
        for (int p = 0; p < patches; ++p)
            layerNorm(x + std::size_t(p) * s_.hidden, merger.normWeight.data(), merger.normBias.data(), s_.hidden,
                      normed.data() + std::size_t(p) * s_.hidden);
    }
    std::vector<float> hidden(std::size_t(groups) * wide);
    matmul(merger.fc1, normed.data(), groups, hidden.data(), pool);
    for (auto& v : hidden) v = geluErf(v);
    matmul(merger.fc2, hidden.data(), groups, out, pool);
}

VisionFeatures VisionTower::encode(const VisionPatches& input, ThreadPool& pool) const {
    const int N = input.gridH * input.gridW, H = s_.hidden, M = s_.merge;
    const int heads = s_.heads, headDim = H / heads;
    const auto& k = kernels();
    std::vector<float> x(std::size_t(N) * H);
    matmul(patchEmbedding_, input.patches.data(), N, x.data(), pool);
    // Learned positions, bilinearly interpolated from the square table; and 2D rotary angles.
    const int side = int(std::lround(std::sqrt(double(s_.positionEmbeddings))));
    // Stretches the patch grid over the table so that the first and last patches hit its edges:
    // for a side of 48 and three patches the positions are 0, 23.5 and 47. A single patch takes
    // position 0, which avoids dividing by zero.
    auto spaced = [&](int i, int n) { return n > 1 ? double(i) * (side - 1) / (n - 1) : 0.0; };
    const int quarter = headDim / 4;
    std::vector<double> inverse(static_cast<std::size_t>(quarter));
    for (int i = 0; i < quarter; ++i) inverse[std::size_t(i)] = std::pow(10000.0, -2.0 * i / (headDim / 2));
    std::vector<float> cosines(std::size_t(N) * headDim / 2), sines(cosines.size());
    int index = 0;
    for (int bh = 0; bh < input.gridH / M; ++bh)
        for (int bw = 0; bw < input.gridW / M; ++bw)
            for (int mh = 0; mh < M; ++mh)
                for (int mw = 0; mw < M; ++mw, ++index) {
                    const int row = bh * M + mh, col = bw * M + mw;
                    const double h = spaced(row, input.gridH), w = spaced(col, input.gridW);
                    // At the last patch h0 is already side - 1, so without the limit h1 and w1
                    // would point past the table; their weight is 0 there.
                    const int h0 = int(h), w0 = int(w), h1 = std::min(h0 + 1, side - 1), w1 = std::min(w0 + 1, side - 1);
                    const double dh = h - h0, dw = w - w0;
                    float* out = x.data() + std::size_t(index) * H;
                    const std::pair<int, double> corners[4] = {{h0 * side + w0, (1 - dh) * (1 - dw)},
                                                               {h0 * side + w1, (1 - dh) * dw},
                                                               {h1 * side + w0, dh * (1 - dw)},
                                                               {h1 * side + w1, dh * dw}};
                    for (const auto& [entry, weight] : corners)
                        k.axpy(float(weight), positionTable_.data() + std::size_t(entry) * H, out, H);
                    for (int i = 0; i < headDim / 2; ++i) {
                        // The first quarter of the angles encodes the row and the second the
                        // column, both with the same frequencies.
                        const double angle = (i < quarter ? row : col) * inverse[std::size_t(i % quarter)];
                        cosines[std::size_t(index) * headDim / 2 + i] = float(std::cos(angle));
                        sines[std::size_t(index) * headDim / 2 + i] = float(std::sin(angle));
                    }
                }
    VisionFeatures features;
    features.mergedH = input.gridH / M;
    features.mergedW = input.gridW / M;
    const int tokens = features.tokens();
    std::vector<float> normed(x.size()), qkv(std::size_t(N) * 3 * H), attended(x.size()), mixed(x.size());
    std::vector<float> hidden(std::size_t(N) * s_.intermediate);
    const float scale = 1.0f / std::sqrt(float(headDim));
    for (int b = 0; b < s_.depth; ++b) {
        const Block& block = blocks_[std::size_t(b)];
        for (int p = 0; p < N; ++p)
            layerNorm(x.data() + std::size_t(p) * H, block.norm1Weight.data(), block.norm1Bias.data(), H,
                      normed.data() + std::size_t(p) * H);
        matmul(block.qkv, normed.data(), N, qkv.data(), pool);
        // Rotate queries and keys: entry i pairs with entry i + headDim / 2.
        for (int p = 0; p < N; ++p)
            for (int part = 0; part < 2; ++part)
                for (int head = 0; head < heads; ++head) {
                    // Only parts 0 and 1, queries and keys, are rotated. Their dot product then
                    // depends on the distance between two patches; the values stay as they are.
                    float* v = qkv.data() + std::size_t(p) * 3 * H + std::size_t(part) * H + std::size_t(head) * headDim;
                    const float* c = cosines.data() + std::size_t(p) * headDim / 2;
                    const float* s = sines.data() + std::size_t(p) * headDim / 2;
                    for (int i = 0; i < headDim / 2; ++i) {
                        const float a = v[i], bValue = v[i + headDim / 2];
                        v[i] = a * c[i] - bValue * s[i];
                        v[i + headDim / 2] = a * s[i] + bValue * c[i];
                    }
                }
        // Every patch attends to every patch of its image.
        pool.parallelFor(N * heads, 1, [&](int begin, int end) {
            std::vector<float> scores(static_cast<std::size_t>(N));
            for (int job = begin; job < end; ++job) {
                // Each job is one head of one patch and writes only its own slice of attended, so
                // the threads need no lock. With 16 heads, job 35 is patch 2, head 3.
                const int p = job / heads, head = job % heads;
                const float* q = qkv.data() + std::size_t(p) * 3 * H + std::size_t(head) * headDim;
                for (int j = 0; j < N; ++j)
                    scores[std::size_t(j)] = k.dot(q, qkv.data() + std::size_t(j) * 3 * H + H + std::size_t(head) * headDim, headDim) * scale;
                softmax(scores.data(), N);
                float* o = attended.data() + std::size_t(p) * H + std::size_t(head) * headDim;
                // axpy adds to its target, which still holds the previous block's result.
                std::fill(o, o + headDim, 0.0f);
                for (int j = 0; j < N; ++j)
                    k.axpy(scores[std::size_t(j)], qkv.data() + std::size_t(j) * 3 * H + 2 * H + std::size_t(head) * headDim, o, headDim);
            }
        });
        matmul(block.projection, attended.data(), N, mixed.data(), pool);
        // The attention result is added to x before the second norm reads it, so the feed-forward
        // part sees the updated patches.
        for (std::size_t j = 0; j < x.size(); ++j) x[j] += mixed[j];
        for (int p = 0; p < N; ++p)
            layerNorm(x.data() + std::size_t(p) * H, block.norm2Weight.data(), block.norm2Bias.data(), H,
                      normed.data() + std::size_t(p) * H);
        matmul(block.fc1, normed.data(), N, hidden.data(), pool);
        for (auto& v : hidden) v = s_.tanhGelu ? geluTanh(v) : geluErf(v);
        matmul(block.fc2, hidden.data(), N, mixed.data(), pool);
        for (std::size_t j = 0; j < x.size(); ++j) x[j] += mixed[j];
        // Taken after both additions, so the feature reflects the complete block; merge does not
        // change x, and the next block continues from the same values.
        auto deep = std::find(s_.deepstackLayers.begin(), s_.deepstackLayers.end(), b);
        if (deep != s_.deepstackLayers.end()) {
            std::vector<float> feature(std::size_t(tokens) * s_.outHidden);
            merge(deepstackMergers_[std::size_t(deep - s_.deepstackLayers.begin())], x.data(), N, feature.data(), pool);
            features.deepstack.push_back(std::move(feature));
        }
    }
    features.embeddings.resize(std::size_t(tokens) * s_.outHidden);
    merge(merger_, x.data(), N, features.embeddings.data(), pool);
    return features;
}

}  // namespace tanvo::runtime
