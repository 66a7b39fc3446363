/*
 * Random weights are written to disk and also kept in memory under short keys, so the slow scalar
 * forward passes below can be compared with a runtime that loads the folder. writeTinyQwen3VL
 * comes first and returns the weight map that both references read. referenceVision turns an image
 * into merged visual tokens plus deepstack features, and referenceQwen3VL places those at the
 * marked token positions and yields logits. The short keys, the tensor shapes and the
 * TinyQwen3VLDims values link writer and references, so a change to one has to be made in the
 * others too.
 */
#pragma once

// A tiny Qwen3-VL folder in the real layout (config.json with "text_config" and "vision_config",
// preprocessor_config.json, 4-bit weights with a dense patch embedding in the channels-last
// layout, a byte-level tokenizer with the vision markers) and plain float references of the
// vision tower and of the decoder with multimodal positions and deepstack features.

#include "TinyModelWriter.h"
#include "TinyQwen35.h"
#include "TokenizerFixtures.h"

#include "ai/runtime/RgbImage.h"

#include <array>

namespace tanvo::runtime::test {

// The sizes depend on each other. The sections add up to headDim / 2 (6 + 5 + 5 = 16), positions
// is a perfect square (a 4 x 4 table), and vHidden / vHeads is a multiple of 4 because the vision
// rotation splits it into quarters. The marker ids stay below nVocab and clear of the end token,
// nVocab - 3 = 317. nHead * headDim is 128, not nEmbd, so the attention projections are not
// square.
struct TinyQwen3VLDims {
    // Text
    int nEmbd = 64, nLayer = 3, nFf = 128, nVocab = 320, nHead = 4, nHeadKv = 2, headDim = 32;
    std::array<int, 3> sections = {6, 5, 5};
    double theta = 5000000.0;
    float epsilon = 1e-6f;
    int visionStart = 312, visionEnd = 313, imagePad = 314;
    // Vision
    int vHidden = 32, vHeads = 2, vIntermediate = 64, vDepth = 3, patch = 4, temporal = 2, merge = 2, positions = 16;
    // Vision block indices whose output is tapped. The place in this list, not the block index,
    // picks the merger weights. Keep it ascending: referenceVision appends features in block
    // order, and the decoder reads them by list position.
    std::vector<int> deepstack = {0, 1};
};

// Writes weights, tokenizer, config and preprocessor files into the folder and returns the same
// weights by short key for the references. With withVision false the vision tensors and
// "vision_config" are both left out, while the marker tokens and their ids in the config remain.
inline TinyWeights writeTinyQwen3VL(const std::filesystem::path& folder, const TinyQwen3VLDims& d, bool withVision = true,
                                    unsigned seed = 3131) {
    using nlohmann::json;
    TinyModelWriter w(seed, true);
    const std::string p = "language_model.model.";
    // The embedding is also the output projection, as "tie_word_embeddings" says below, so no
    // separate head is written. The text tensors are made before the vision ones, so nothing drawn
    // for the tower can shift them.
    w.linear(p + "embed_tokens", "embed", d.nVocab, d.nEmbd);
    for (int i = 0; i < d.nLayer; ++i) {
        const std::string l = p + "layers." + std::to_string(i) + ".", r = "layers." + std::to_string(i) + ".";
        w.norm(l + "input_layernorm.weight", r + "input_norm", d.nEmbd);
        w.norm(l + "post_attention_layernorm.weight", r + "post_norm", d.nEmbd);
        w.linear(l + "self_attn.q_proj", r + "q", d.nHead * d.headDim, d.nEmbd);
        w.linear(l + "self_attn.k_proj", r + "k", d.nHeadKv * d.headDim, d.nEmbd);
        w.linear(l + "self_attn.v_proj", r + "v", d.nHeadKv * d.headDim, d.nEmbd);
        w.linear(l + "self_attn.o_proj", r + "o", d.nEmbd, d.nHead * d.headDim);
        // The query and key norms are headDim wide, not nHead * headDim: one weight vector is
        // shared by the heads of a layer.
        w.norm(l + "self_attn.q_norm.weight", r + "q_norm", d.headDim);
        w.norm(l + "self_attn.k_norm.weight", r + "k_norm", d.headDim);
        w.linear(l + "mlp.gate_proj", r + "gate", d.nFf, d.nEmbd);
        w.linear(l + "mlp.up_proj", r + "up", d.nFf, d.nEmbd);
        w.linear(l + "mlp.down_proj", r + "down", d.nEmbd, d.nFf);
    }
    w.norm(p + "norm.weight", "final_norm", d.nEmbd);
    // A merger sees merge x merge patches side by side, so its input is 32 * 2 * 2 = 128 wide.
    const int H = d.vHidden, wide = H * d.merge * d.merge;
    if (withVision) {
        const std::string v = "vision_tower.";
        // Channels-last convolution [hidden][temporal][patch][patch][channels].
        w.floats(v + "patch_embed.proj.weight", "patch_embed",
                 w.randomValues(std::size_t(H) * d.temporal * d.patch * d.patch * 3, 0.2f), {H, d.temporal, d.patch, d.patch, 3});
        w.floats(v + "patch_embed.proj.bias", "patch_bias", w.randomValues(std::size_t(H), 0.1f), {H});
        w.floats(v + "pos_embed.weight", "pos_embed", w.randomValues(std::size_t(d.positions) * H, 0.5f), {d.positions, H});
        // Stores scale and shift as key + "_weight" and key + "_bias", the names referenceVision
        // passes to referenceLayerNorm.
        auto layerNorm = [&](const std::string& name, const std::string& key, int n) {
            w.norm(name + ".weight", key + "_weight", n);
            w.floats(name + ".bias", key + "_bias", w.randomValues(std::size_t(n), 0.1f), {n});
        };
        // The bias has one value per output row and is stored under key + "_bias", which is where
        // referenceBiasedLinear looks for it.
        auto biased = [&](const std::string& module, const std::string& key, int rows, int columns) {
            w.linear(module, key, rows, columns);
            w.floats(module + ".bias", key + "_bias", w.randomValues(std::size_t(rows), 0.1f), {rows});
        };
        for (int b = 0; b < d.vDepth; ++b) {
            const std::string l = v + "blocks." + std::to_string(b) + ".", r = "vblocks." + std::to_string(b) + ".";
            layerNorm(l + "norm1", r + "norm1", H);
            layerNorm(l + "norm2", r + "norm2", H);
            // One matrix yields query, key and value together, in that order, each H wide.
            // referenceVision relies on these offsets: 0, H and 2 * H.
            biased(l + "attn.qkv", r + "qkv", 3 * H, H);
            biased(l + "attn.proj", r + "proj", H, H);
            biased(l + "mlp.linear_fc1", r + "fc1", d.vIntermediate, H);
            biased(l + "mlp.linear_fc2", r + "fc2", H, d.vIntermediate);
        }
        // postShuffle decides where the norm sits and so how wide it is: 128 when it runs after
        // the patches are joined, 32 when it runs on each patch before. The final merger uses the
        // second form, the deepstack mergers the first.
        auto merger = [&](const std::string& prefix, const std::string& key, bool postShuffle) {
            layerNorm(prefix + "norm", key + "norm", postShuffle ? wide : H);
            biased(prefix + "linear_fc1", key + "fc1", wide, wide);
            biased(prefix + "linear_fc2", key + "fc2", d.nEmbd, wide);
        };
        merger(v + "merger.", "merger.", false);
        for (std::size_t k = 0; k < d.deepstack.size(); ++k)
            merger(v + "deepstack_merger_list." + std::to_string(k) + ".", "deepstack" + std::to_string(k) + ".", true);
    }
    w.writeWeights(folder);
    writeByteLevelTokenizer(folder, d.nVocab, qwenChatTemplate());
    // The markers are patched into the file that writeByteLevelTokenizer has just produced, so
    // this has to follow that call. The temporary stream closes at the end of the statement,
    // before the same path is opened for writing.
    json tokenizer = json::parse(std::ifstream(folder / "tokenizer.json"));
    // std::pair deduces const char* for the names, which gives the entries one common type
    // although the literals differ in length; the braced list could not be iterated otherwise.
    for (auto [id, name] : {std::pair{d.visionStart, "<|vision_start|>"}, std::pair{d.visionEnd, "<|vision_end|>"},
                            std::pair{d.imagePad, "<|image_pad|>"}}) {
        // Drops the placeholder entry for this id, for example "<pad312>", so that the id does not
        // end up with two names in the vocabulary. Erasing a key that is not there does nothing.
        tokenizer["model"]["vocab"].erase("<pad" + std::to_string(id) + ">");
        tokenizer["model"]["vocab"][name] = id;
        tokenizer["added_tokens"].push_back({{"id", id}, {"content", name}, {"special", true}, {"single_word", false},
                                             {"lstrip", false}, {"rstrip", false}, {"normalized", false}});
    }
    std::ofstream(folder / "tokenizer.json") << tokenizer.dump(1);
    json text = {{"model_type", "qwen3_vl_text"}, {"hidden_size", d.nEmbd}, {"num_hidden_layers", d.nLayer},
                 {"intermediate_size", d.nFf}, {"vocab_size", d.nVocab}, {"num_attention_heads", d.nHead},
                 {"num_key_value_heads", d.nHeadKv}, {"head_dim", d.headDim}, {"rms_norm_eps", d.epsilon},
                 {"rope_theta", d.theta}, {"tie_word_embeddings", true}, {"max_position_embeddings", 4096},
                 {"rope_scaling", {{"rope_type", "default"}, {"mrope_interleaved", true}, {"mrope_section", d.sections}}}};
    json config = {{"model_type", "qwen3_vl"}, {"architectures", {"Qwen3VLForConditionalGeneration"}},
                   {"text_config", text}, {"tie_word_embeddings", true}, {"image_token_id", d.imagePad},
                   {"vision_start_token_id", d.visionStart}, {"vision_end_token_id", d.visionEnd},
                   {"eos_token_id", d.nVocab - 3}, {"quantization", w.quantizationJson()}};
    if (withVision)
        config["vision_config"] = {{"model_type", "qwen3_vl"}, {"depth", d.vDepth}, {"hidden_size", H},
                                   {"hidden_act", "gelu_pytorch_tanh"}, {"intermediate_size", d.vIntermediate},
                                   {"num_heads", d.vHeads}, {"in_channels", 3}, {"patch_size", d.patch},
                                   {"spatial_merge_size", d.merge}, {"temporal_patch_size", d.temporal},
                                   {"out_hidden_size", d.nEmbd}, {"num_position_embeddings", d.positions},
                                   {"deepstack_visual_indexes", d.deepstack}};
    std::ofstream(folder / "config.json") << config.dump(1);
    // Mean and deviation of 0.5 map a byte to the range -1 to 1. referenceVision has the same
    // normalisation written in as constants, so the two must change together.
    json preprocessor = {{"size", {{"shortest_edge", 64}, {"longest_edge", 4096}}}, {"patch_size", d.patch},
                         {"temporal_patch_size", d.temporal}, {"merge_size", d.merge},
                         {"image_mean", {0.5, 0.5, 0.5}}, {"image_std", {0.5, 0.5, 0.5}}};
    std::ofstream(folder / "preprocessor_config.json") << preprocessor.dump(1);
    return w.reference();
}

// A small image with smooth colour ramps and a pattern (deterministic).
inline RgbImage tinyTestImage(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The divisor is at least 1, so an image one pixel wide or high gives 0 instead of
            // dividing by zero. At width 8, x = 3 gives 765 / 7 = 109.
            image.pixels.push_back(std::uint8_t((x * 255) / std::max(1, width - 1)));
            image.pixels.push_back(std::uint8_t((y * 255) / std::max(1, height - 1)));
            // Blue alternates between 200 and 40 like a chessboard, so neighbouring pixels differ
            // and a swapped or shifted pixel order changes the patch values.
            image.pixels.push_back(std::uint8_t(((x ^ y) & 1) ? 200 : 40));
        }
    return image;
}

// The tokens run row by row over the mergedH x mergedW grid, and the same token index addresses
// embeddings and each deepstack entry. The featureRow argument of referenceQwen3VL holds these
// indices.
struct ReferenceVision {
    int mergedH = 0, mergedW = 0;
    std::vector<std::vector<float>> embeddings;               // [tokens][nEmbd]
    std::vector<std::vector<std::vector<float>>> deepstack;   // [layer][tokens][nEmbd]
};

// Normalises with the population variance (divided by n, not n - 1) and adds the epsilon inside
// the square root, which keeps a constant vector from dividing by zero. w and b need at least as
// many values as x.
inline std::vector<float> referenceLayerNorm(const std::vector<float>& x, const std::vector<float>& w, const std::vector<float>& b) {
    double mean = 0, variance = 0;
    for (float v : x) mean += v;
    mean /= double(x.size());
    for (float v : x) variance += (v - mean) * (v - mean);
    variance /= double(x.size());
    std::vector<float> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = float((x[i] - mean) / std::sqrt(variance + 1e-6) * w[i] + b[i]);
    return out;
}

// The column count is taken from x, so the length of the input has to match the width the matrix
// was written with.
inline std::vector<float> referenceBiasedLinear(const TinyWeights& w, const std::string& key, const std::vector<float>& x, int rows) {
    auto y = referenceLinear(w[key], x, rows, int(x.size()));
    for (int r = 0; r < rows; ++r) y[std::size_t(r)] += w[key + "_bias"][std::size_t(r)];
    return y;
}

// The tower on an image whose size is already a multiple of patch x merge (no resize).
inline ReferenceVision referenceVision(const TinyQwen3VLDims& d, const TinyWeights& w, const RgbImage& image) {
    const int H = d.vHidden, P = d.patch, T = d.temporal, M = d.merge;
    // N counts the whole patch grid, while the loops below visit only full merge blocks. The two
    // agree only when gh and gw are multiples of M; otherwise later loops would index past the end
    // of x.
    const int gh = image.height / P, gw = image.width / P, N = gh * gw, hd = H / d.vHeads;
    // Rounding, rather than truncating, keeps a square root that lands just below a whole number
    // from losing a row of the table.
    const int side = int(std::lround(std::sqrt(double(d.positions))));
    // Patches are stored block by block, not row by row, so that M * M neighbours in x form one
    // merged token, which merge() depends on. With M = 2 the order starts (0,0), (0,1), (1,0),
    // (1,1), then (0,2). The grid position of each patch is kept in where, since its index no
    // longer gives it.
    std::vector<std::vector<float>> x;
    std::vector<std::array<int, 2>> where;
    for (int bh = 0; bh < gh / M; ++bh)
        for (int bw = 0; bw < gw / M; ++bw)
            for (int mh = 0; mh < M; ++mh)
                for (int mw = 0; mw < M; ++mw) {
                    const int row = bh * M + mh, col = bw * M + mw;
                    where.push_back({row, col});
                    // The static_cast matters: with std::size_t(H) in the parentheses the line
                    // would declare a function named out instead of a vector.
                    std::vector<float> out(static_cast<std::size_t>(H));
                    for (int o = 0; o < H; ++o) {
                        double sum = w["patch_bias"][std::size_t(o)];
                        for (int t = 0; t < T; ++t)
                            for (int y = 0; y < P; ++y)
                                for (int xx = 0; xx < P; ++xx)
                                    for (int c = 0; c < 3; ++c) {
                                        // The index does not use t: a still image is repeated for
                                        // each temporal slice, while the kernel below has separate
                                        // weights per slice.
                                        double pixel = image.pixels[((std::size_t(row) * P + y) * image.width + std::size_t(col) * P + xx) * 3 + c];
                                        double value = (pixel / 255.0 - 0.5) / 0.5;
                                        sum += value * w["patch_embed"][(((std::size_t(o) * T + t) * P + y) * P + xx) * 3 + c];
                                    }
                        out[std::size_t(o)] = float(sum);
                    }
                    // Stretches the patch grid over the position table so that the first and last
                    // patches hit the table's edges. With gh = 8 and side = 4, row 1 lands at 3 /
                    // 7 = 0.43 and row 7 at exactly 3. A grid one patch high or wide uses 0, which
                    // avoids dividing by zero.
                    double hPos = gh > 1 ? double(row) * (side - 1) / (gh - 1) : 0, wPos = gw > 1 ? double(col) * (side - 1) / (gw - 1) : 0;
                    // At the far edge h0 is already side - 1, so the upper neighbour is clamped to
                    // stay inside the table; its weight dh is 0 there.
                    int h0 = int(hPos), w0 = int(wPos), h1 = std::min(h0 + 1, side - 1), w1 = std::min(w0 + 1, side - 1);
                    double dh = hPos - h0, dw = wPos - w0;
                    for (int o = 0; o < H; ++o) {
                        auto table = [&](int r, int c) { return double(w["pos_embed"][std::size_t(r * side + c) * H + o]); };
                        out[std::size_t(o)] += float((1 - dh) * (1 - dw) * table(h0, w0) + (1 - dh) * dw * table(h0, w1) +
                                                     dh * (1 - dw) * table(h1, w0) + dh * dw * table(h1, w1));
                    }
                    x.push_back(out);
                }
    // Two-dimensional rotary embedding for one head, in place. Value i is paired with i + hd / 2.
    // With hd = 16, pairs 0 to 3 turn by the row and 4 to 7 by the column, both at the frequencies
    // 1, 0.1, 0.01 and 0.001.
    auto rotate = [&](float* v, int row, int col) {
        const int quarter = hd / 4;
        for (int i = 0; i < hd / 2; ++i) {
            double angle = (i < quarter ? row : col) * std::pow(10000.0, -2.0 * (i % quarter) / (hd / 2));
            double a = v[i], b = v[i + hd / 2];
            v[i] = float(a * std::cos(angle) - b * std::sin(angle));
            v[i + hd / 2] = float(a * std::sin(angle) + b * std::cos(angle));
        }
    };
    // The mergers use this exact form of GELU, whereas the block MLPs below go through
    // referenceGelu. The two are not interchangeable in a numeric comparison.
    auto geluErf = [](double v) { return 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))); };
    // Reads x by reference, so the result depends on when it is called: during the block loop it
    // sees the state after the current block, after the loop the final one. Each group of M * M
    // patches becomes one vector of nEmbd values.
    auto merge = [&](const std::string& key, bool postShuffle) {
        std::vector<std::vector<float>> out;
        for (int g = 0; g < N / (M * M); ++g) {
            std::vector<float> joined;
            for (int k = 0; k < M * M; ++k) {
                auto part = postShuffle ? x[std::size_t(g * M * M + k)]
                                        : referenceLayerNorm(x[std::size_t(g * M * M + k)], w[key + "norm_weight"], w[key + "norm_bias"]);
                joined.insert(joined.end(), part.begin(), part.end());
            }
            if (postShuffle) joined = referenceLayerNorm(joined, w[key + "norm_weight"], w[key + "norm_bias"]);
            auto hidden = referenceBiasedLinear(w, key + "fc1", joined, int(joined.size()));
            for (auto& v : hidden) v = float(geluErf(v));
            out.push_back(referenceBiasedLinear(w, key + "fc2", hidden, d.nEmbd));
        }
        return out;
    };
    ReferenceVision result;
    result.mergedH = gh / M;
    result.mergedW = gw / M;
    for (int b = 0; b < d.vDepth; ++b) {
        const std::string r = "vblocks." + std::to_string(b) + ".";
        // Queries, keys and values of all patches are computed before any patch is updated. The
        // next loop changes x in place, so computing them there would mix old and new states.
        std::vector<std::vector<float>> qkv;
        for (int p = 0; p < N; ++p) {
            auto projected = referenceBiasedLinear(w, r + "qkv", referenceLayerNorm(x[std::size_t(p)], w[r + "norm1_weight"], w[r + "norm1_bias"]), 3 * H);
            // Only parts 0 and 1, query and key, are rotated; the values stay as projected.
            for (int part = 0; part < 2; ++part)
                for (int head = 0; head < d.vHeads; ++head) rotate(projected.data() + part * H + head * hd, where[std::size_t(p)][0], where[std::size_t(p)][1]);
            qkv.push_back(projected);
        }
        for (int p = 0; p < N; ++p) {
            std::vector<float> attended(static_cast<std::size_t>(H));
            for (int head = 0; head < d.vHeads; ++head) {
                std::vector<double> scores;
                double maximum = -1e300;
                // No mask here: each patch attends to the whole image, unlike the decoder, which
                // stops at the current token.
                for (int j = 0; j < N; ++j) {
                    double s = 0;
                    for (int i = 0; i < hd; ++i) s += double(qkv[std::size_t(p)][std::size_t(head * hd + i)]) * qkv[std::size_t(j)][std::size_t(H + head * hd + i)];
                    scores.push_back(s / std::sqrt(double(hd)));
                    maximum = std::max(maximum, scores.back());
                }
                double sum = 0;
                // Softmax in one pass: each score is replaced by its exponential and added to the
                // sum. Subtracting the maximum first makes the largest term exactly 1, so the
                // exponentials cannot overflow and the sum is not zero.
                for (auto& s : scores) sum += (s = std::exp(s - maximum));
                for (int i = 0; i < hd; ++i) {
                    double o = 0;
                    for (int j = 0; j < N; ++j) o += scores[std::size_t(j)] / sum * qkv[std::size_t(j)][std::size_t(2 * H + head * hd + i)];
                    attended[std::size_t(head * hd + i)] = float(o);
                }
            }
            auto out = referenceBiasedLinear(w, r + "proj", attended, H);
            for (int i = 0; i < H; ++i) x[std::size_t(p)][std::size_t(i)] += out[std::size_t(i)];
            auto hidden = referenceBiasedLinear(w, r + "fc1", referenceLayerNorm(x[std::size_t(p)], w[r + "norm2_weight"], w[r + "norm2_bias"]), d.vIntermediate);
            for (auto& v : hidden) v = float(referenceGelu(v));
            auto down = referenceBiasedLinear(w, r + "fc2", hidden, H);
            for (int i = 0; i < H; ++i) x[std::size_t(p)][std::size_t(i)] += down[std::size_t(i)];
        }
        // Taps x right after block b is complete. k selects the merger weights, so with {0, 1}
        // block 0 goes through "deepstack0." and block 1 through "deepstack1.".
        for (std::size_t k = 0; k < d.deepstack.size(); ++k)
            if (d.deepstack[k] == b) result.deepstack.push_back(merge("deepstack" + std::to_string(k) + ".", true));
    }
    result.embeddings = merge("merger.", false);
    return result;
}

// Logits of every position; `features[i]` is the visual row of token i or -1.
inline std::vector<std::vector<float>> referenceQwen3VL(const TinyQwen3VLDims& d, const TinyWeights& w, const std::vector<int>& tokens,
                                                        const std::vector<std::array<int, 3>>& positions,
                                                        const std::vector<int>& featureRow, const ReferenceVision* vision) {
    // positions and featureRow need an entry for each token. vision may be null only if no
    // featureRow entry is 0 or more, because the embedding lookup dereferences it without a check.
    const int T = int(tokens.size()), E = d.nEmbd, hd = d.headDim, half = hd / 2;
    // Says which of the three position numbers drives each rotary pair, interleaved rather than in
    // blocks. With sections {6, 5, 5}, pairs 1, 4, 7, 10, 13 take component 1 and pairs 2, 5, 8,
    // 11, 14 take component 2. The other six, including 15, keep component 0.
    std::vector<int> component(std::size_t(half), 0);
    for (int i = 0; i < half; ++i) {
        if (i % 3 == 1 && i < 3 * d.sections[1]) component[std::size_t(i)] = 1;
        else if (i % 3 == 2 && i < 3 * d.sections[2]) component[std::size_t(i)] = 2;
    }
    auto rotate = [&](float* v, const std::array<int, 3>& pos) {
        for (int i = 0; i < half; ++i) {
            // The frequency follows the pair's index over the whole half, not its place within a
            // section. A token whose three positions are equal therefore gets ordinary
            // one-dimensional rotary embedding.
            double angle = pos[std::size_t(component[std::size_t(i)])] * std::pow(d.theta, -2.0 * i / hd);
            double a = v[i], b = v[i + half];
            v[i] = float(a * std::cos(angle) - b * std::sin(angle));
            v[i + half] = float(a * std::sin(angle) + b * std::cos(angle));
        }
    };
    std::vector<std::vector<float>> x;
    for (int t = 0; t < T; ++t) {
        // An image position takes its visual row in place of the embedding, so the token id there
        // has no effect on the result.
        const int row = featureRow[std::size_t(t)];
        if (row >= 0) x.push_back(vision->embeddings[std::size_t(row)]);
        else x.emplace_back(w["embed"].begin() + std::ptrdiff_t(tokens[std::size_t(t)]) * E, w["embed"].begin() + std::ptrdiff_t(tokens[std::size_t(t)] + 1) * E);
    }
    for (int layer = 0; layer < d.nLayer; ++layer) {
        const std::string r = "layers." + std::to_string(layer) + ".";
        // As in the vision tower, the projections of all tokens are cached first, because the loop
        // after this one overwrites x token by token.
        std::vector<std::vector<float>> q, k, v;
        for (int t = 0; t < T; ++t) {
            auto h = referenceRmsNorm(x[std::size_t(t)].data(), w[r + "input_norm"].data(), E, d.epsilon);
            auto qq = referenceLinear(w[r + "q"], h, d.nHead * hd, E);
            auto kk = referenceLinear(w[r + "k"], h, d.nHeadKv * hd, E);
            for (int head = 0; head < d.nHead; ++head) {
                // Each head is normalised on its own and only then rotated.
                auto n = referenceRmsNorm(qq.data() + head * hd, w[r + "q_norm"].data(), hd, d.epsilon);
                rotate(n.data(), positions[std::size_t(t)]);
                std::copy(n.begin(), n.end(), qq.begin() + head * hd);
            }
            for (int head = 0; head < d.nHeadKv; ++head) {
                auto n = referenceRmsNorm(kk.data() + head * hd, w[r + "k_norm"].data(), hd, d.epsilon);
                rotate(n.data(), positions[std::size_t(t)]);
                std::copy(n.begin(), n.end(), kk.begin() + head * hd);
            }
            q.push_back(qq);
            k.push_back(kk);
            v.push_back(referenceLinear(w[r + "v"], h, d.nHeadKv * hd, E));
        }
        for (int t = 0; t < T; ++t) {
            std::vector<float> attended(std::size_t(d.nHead) * hd);
            for (int head = 0; head < d.nHead; ++head) {
                // Query heads share key and value heads in groups: with 4 and 2, heads 0 and 1 use
                // 0, and heads 2 and 3 use 1. nHead has to be a multiple of nHeadKv.
                const int kvHead = head / (d.nHead / d.nHeadKv);
                std::vector<double> scores;
                double maximum = -1e300;
                // Causal attention: token t sees itself and earlier tokens only, so there is at
                // least one score.
                for (int p = 0; p <= t; ++p) {
                    double s = 0;
                    for (int i = 0; i < hd; ++i) s += double(q[std::size_t(t)][std::size_t(head * hd + i)]) * k[std::size_t(p)][std::size_t(kvHead * hd + i)];
                    scores.push_back(s / std::sqrt(double(hd)));
                    maximum = std::max(maximum, scores.back());
                }
                double sum = 0;
                for (auto& s : scores) sum += (s = std::exp(s - maximum));
                for (int i = 0; i < hd; ++i) {
                    double o = 0;
                    for (int p = 0; p <= t; ++p) o += scores[std::size_t(p)] / sum * v[std::size_t(p)][std::size_t(kvHead * hd + i)];
                    attended[std::size_t(head * hd + i)] = float(o);
                }
            }
            auto out = referenceLinear(w[r + "o"], attended, E, d.nHead * hd);
            // A reference into x, so both residual additions land there and the second norm reads
            // the state that already includes attention.
            auto& row = x[std::size_t(t)];
            for (int i = 0; i < E; ++i) row[std::size_t(i)] += out[std::size_t(i)];
            auto normed = referenceRmsNorm(row.data(), w[r + "post_norm"].data(), E, d.epsilon);
            auto g = referenceLinear(w[r + "gate"], normed, d.nFf, E);
            auto u = referenceLinear(w[r + "up"], normed, d.nFf, E);
            for (int i = 0; i < d.nFf; ++i) g[std::size_t(i)] = float(referenceSilu(g[std::size_t(i)]) * u[std::size_t(i)]);
            auto down = referenceLinear(w[r + "down"], g, E, d.nFf);
            for (int i = 0; i < E; ++i) row[std::size_t(i)] += down[std::size_t(i)];
            // Deepstack features are added after the whole layer, and only at image positions.
            // Decoder layer n takes list entry n, whichever vision block it came from; with two
            // entries, layers 0 and 1 receive features and layer 2 does not.
            if (vision && std::size_t(layer) < vision->deepstack.size() && featureRow[std::size_t(t)] >= 0)
                for (int i = 0; i < E; ++i) row[std::size_t(i)] += vision->deepstack[std::size_t(layer)][std::size_t(featureRow[std::size_t(t)])][std::size_t(i)];
        }
    }
    std::vector<std::vector<float>> logits;
    for (int t = 0; t < T; ++t) {
        auto normed = referenceRmsNorm(x[std::size_t(t)].data(), w["final_norm"].data(), E, d.epsilon);
        // The embedding matrix serves again as output projection, giving nVocab scores per token.
        logits.push_back(referenceLinear(w["embed"], normed, d.nVocab, E));
    }
    return logits;
}

}  // namespace tanvo::runtime::test
