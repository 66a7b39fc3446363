/*
 * Builds a small random model folder for an engine to load and computes, in plain loops, the
 * logits that engine should give for it. The writer stores each tensor under its checkpoint name
 * and returns the effective weights under short names; the forward pass looks them up by those
 * short names, so both functions must be given the same dims. The forward pass keeps several
 * parallel streams of hidden rows per token. In each layer it mixes them into predictions, runs
 * attention and feed-forward on stream 0, and spreads the resulting change over all the streams.
 * The last layers own no keys or values and read those of an earlier layer.
 */
#pragma once

// A tiny Gemma 3n language tower in the real layout ("model.language_model." names, config.json
// with "text_config", 4-bit weights) and a plain float forward pass as the test oracle.

#include "GemmaTemplate.h"
#include "TinyModelWriter.h"
#include "TinyQwen35.h"

namespace tanvo::runtime::test {

// The defaults are chosen so that special cases occur: fewer rows in the per-layer vocabulary than
// in the main one, feed-forward widths that differ by layer, sparsity on and off, and two layers
// that share caches. The heads together are 4 * 32 = 128 wide, twice nEmbd, so code that mixes up
// the two sizes does not fit.
struct TinyGemma3nDims {
    int nEmbd = 64, nLayer = 4, nVocab = 288, perLayerVocab = 280;
    int nHead = 4, nHeadKv = 2, headDim = 32, window = 6, perLayerDim = 32, sharedLayers = 2;
    int streams = 4, laurelRank = 32;
    // Indexed by layer number, as is sparsity below, so both need at least nLayer entries when
    // nLayer is raised.
    std::vector<int> ffWidths = {96, 128, 96, 128};
    // A positive entry turns the activation cutoff on in the forward pass, whose multiplier is
    // fixed for 0.95. Use 0.95 or 0 here, or the cutoff no longer matches the value written to the
    // config.
    std::vector<double> sparsity = {0.95, 0.95, 0.0, 0.0};
    float coefficientClip = 0.5f, slidingTheta = 10000.0f, globalTheta = 1000000.0f, logitCap = 8.0f, epsilon = 1e-6f;
    bool sliding(int layer) const { return layer % 2 == 0; }
    // The layer whose keys and values this layer reads. Layers before nLayer - sharedLayers return
    // themselves; later ones take the nearest owning layer of the same attention kind. With the
    // defaults layers 0 and 1 own caches, layer 2 (sliding) reads 0 and layer 3 (full) reads 1.
    // The kinds must match because keys are already rotated with the theta of their own kind.
    int cacheSource(int layer) const {
        if (layer < nLayer - sharedLayers) return layer;
        for (int j = nLayer - sharedLayers - 1; j >= 0; --j)
            if (sliding(j) == sliding(layer)) return j;
        // Reached when no owning layer has the same kind. The forward pass would then index an
        // empty cache, so the dims must leave at least one owner for each kind used by the shared
        // layers.
        return -1;
    }
};

// Writes weights, tokenizer and config into the folder and returns the reference weights. The
// linear calls take rows before columns, that is output size before input size, the order in which
// referenceLinear gets them later.
inline TinyWeights writeTinyGemma3n(const std::filesystem::path& folder, const TinyGemma3nDims& d, bool quantized = true,
                                    unsigned seed = 3303) {
    using nlohmann::json;
    TinyModelWriter w(seed, quantized);
    const std::string prefix = "model.language_model.";
    const int E = d.nEmbd, S = d.streams;
    w.linear(prefix + "embed_tokens", "embed", d.nVocab, E);
    w.linear(prefix + "embed_tokens_per_layer", "per_layer_embed", d.perLayerVocab, d.nLayer * d.perLayerDim);
    // The true argument keeps this matrix in floats even when the rest of the model is quantized;
    // the other calls that pass true do the same.
    w.linear(prefix + "per_layer_model_projection", "per_layer_projection", d.nLayer * d.perLayerDim, E, true, 8.0f);
    w.norm(prefix + "per_layer_projection_norm.weight", "per_layer_projection_norm", d.perLayerDim);
    // Stream 0 is the scaled embedding itself and needs no projection. The checkpoint counts these
    // matrices from 0 and the short names count by stream, so stream 1 is altup_projections.0 in
    // the file and altup_projection1 in the reference.
    for (int s = 1; s < S; ++s) {
        w.linear(prefix + "altup_projections." + std::to_string(s - 1), "altup_projection" + std::to_string(s), E, E);
        w.linear(prefix + "altup_unembed_projections." + std::to_string(s - 1), "altup_unembed" + std::to_string(s), E, E);
    }
    for (int i = 0; i < d.nLayer; ++i) {
        const std::string p = prefix + "layers." + std::to_string(i) + ".";
        const std::string r = "layers." + std::to_string(i) + ".";
        const int hd = d.headDim, kv = d.nHeadKv;
        w.linear(p + "self_attn.q_proj", r + "q", d.nHead * hd, E);
        w.linear(p + "self_attn.o_proj", r + "o", E, d.nHead * hd, true);
        w.norm(p + "self_attn.q_norm.weight", r + "q_norm", hd);
        // Layers that share a cache get no key or value tensors at all. With the defaults layers 2
        // and 3 have queries and an output projection but no k_proj, v_proj or k_norm.
        if (d.cacheSource(i) == i) {
            w.linear(p + "self_attn.k_proj", r + "k", kv * hd, E);
            w.linear(p + "self_attn.v_proj", r + "v", kv * hd, E);
            w.norm(p + "self_attn.k_norm.weight", r + "k_norm", hd);
        }
        for (const char* n : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm", "post_feedforward_layernorm"})
            w.norm(p + n + ".weight", r + n, E, 0.6f);
        const int ff = d.ffWidths[std::size_t(i)];
        w.linear(p + "mlp.gate_proj", r + "gate", ff, E);
        w.linear(p + "mlp.up_proj", r + "up", ff, E);
        w.linear(p + "mlp.down_proj", r + "down", E, ff);
        w.norm(p + "altup.correct_output_scale", r + "correct_output_scale", E);
        w.floats(p + "altup.correction_coefs.weight", r + "correction_coefs", w.randomValues(std::size_t(S * S), 0.5f), {S, S});
        // One row for each pair of target and source stream, one column for each router output: 16
        // rows by 4 columns with four streams. The forward pass depends on this flat order.
        w.floats(p + "altup.prediction_coefs.weight", r + "prediction_coefs", w.randomValues(std::size_t(S * S * S), 0.5f), {S * S, S});
        w.linear(p + "altup.modality_router", r + "modality_router", S, E, false, 16.0f);
        w.norm(p + "altup.router_norm.weight", r + "router_norm", E);
        w.linear(p + "laurel.linear_left", r + "laurel_left", d.laurelRank, E);
        w.linear(p + "laurel.linear_right", r + "laurel_right", E, d.laurelRank, true);
        w.norm(p + "laurel.post_laurel_norm.weight", r + "laurel_norm", E, 0.6f);
        w.linear(p + "per_layer_input_gate", r + "pl_gate", d.perLayerDim, E);
        w.linear(p + "per_layer_projection", r + "pl_projection", E, d.perLayerDim, true);
        w.norm(p + "post_per_layer_input_norm.weight", r + "pl_norm", E, 0.6f);
    }
    w.norm(prefix + "norm.weight", "final_norm", E);
    w.writeWeights(folder);
    auto ids = writeGemmaTokenizer(folder);
    json layerTypes = json::array();
    for (int i = 0; i < d.nLayer; ++i) layerTypes.push_back(d.sliding(i) ? "sliding_attention" : "full_attention");
    // The sizes and constants come from the same dims that the forward pass reads, so the engine
    // and the oracle work from equal settings. Note the two rotary bases: rope_theta belongs to
    // the full layers and rope_local_base_freq to the sliding ones.
    json text = {{"model_type", "gemma3n_text"},
                 {"hidden_size", E},
                 {"num_hidden_layers", d.nLayer},
                 {"intermediate_size", d.ffWidths},
                 {"vocab_size", d.nVocab},
                 {"vocab_size_per_layer_input", d.perLayerVocab},
                 {"hidden_size_per_layer_input", d.perLayerDim},
                 {"num_attention_heads", d.nHead},
                 {"num_key_value_heads", d.nHeadKv},
                 {"head_dim", d.headDim},
                 {"num_kv_shared_layers", d.sharedLayers},
                 {"sliding_window", d.window},
                 {"layer_types", layerTypes},
                 {"rms_norm_eps", d.epsilon},
                 {"final_logit_softcapping", d.logitCap},
                 {"hidden_activation", "gelu_pytorch_tanh"},
                 {"max_position_embeddings", 32768},
                 {"rope_theta", d.globalTheta},
                 {"rope_local_base_freq", d.slidingTheta},
                 {"rope_scaling", nullptr},
                 {"activation_sparsity_pattern", d.sparsity},
                 {"altup_num_inputs", S},
                 {"altup_active_idx", 0},
                 {"altup_coef_clip", d.coefficientClip},
                 {"altup_correct_scale", true},
                 {"altup_lr_multiplier", 1.0},
                 {"laurel_rank", d.laurelRank}};
    json config = {{"architectures", {"Gemma3nForConditionalGeneration"}},
                   {"model_type", "gemma3n"},
                   {"text_config", text},
                   {"eos_token_id", {ids.eos, ids.endOfTurn}}};
    // Left out for a float model, so that the config describes the weights as they were written.
    if (quantized) config["quantization"] = w.quantizationJson();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // function returns. A failed open is not reported here.
    std::ofstream(folder / "config.json") << config.dump(1);
    return w.reference();
}

// Root mean square, summed in double to limit rounding. For {3, 4} it is sqrt(25 / 2), about 3.54.
// The input must not be empty, since the sum is divided by its size.
inline double referenceRms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return std::sqrt(sum / double(x.size()));
}

// Where the oracle can be told to differ from the reference model, so that a test shows the
// engine would be caught doing so.
struct Gemma3nReferenceChoices {
    // The reference model clamps the correction coefficients' weights to the configured clip at
    // inference, and the prediction coefficients' only while training.
    bool clampPredictionCoefficients = false;
    bool clampCorrectionCoefficients = true;
    // The activation-sparsity cutoff is mean + multiplier x standard deviation, the population
    // one (over n); true takes the sample one (over n - 1).
    bool sampleDeviation = false;
};

// Returns one row of nVocab logits per token. The whole sequence goes through one layer before the
// next begins, and no state survives the call. Token ids must lie in 0 to nVocab - 1, because they
// index the embedding directly; an empty token list gives an empty result.
inline std::vector<std::vector<float>> referenceGemma3n(const TinyGemma3nDims& d, const TinyWeights& w,
                                                        const std::vector<int>& tokens,
                                                        const Gemma3nReferenceChoices& choices = {}) {
    using Row = std::vector<float>;
    const int T = int(tokens.size()), E = d.nEmbd, S = d.streams;
    // With the default clip of 0.5 a coefficient of 0.8 becomes 0.5 when clamping is on and stays
    // 0.8 when it is off.
    auto clamped = [&](float v, bool clamp) { return clamp ? std::clamp(v, -d.coefficientClip, d.coefficientClip) : v; };
    // streams[s][t]
    std::vector<std::vector<Row>> streams(static_cast<std::size_t>(S), std::vector<Row>(static_cast<std::size_t>(T)));
    // The braces still create T empty rows, because a size does not convert implicitly to a Row.
    // Each row then grows by push_back to nLayer * perLayerDim values.
    std::vector<Row> perLayer{std::size_t(T)};
    for (int t = 0; t < T; ++t) {
        const int token = tokens[std::size_t(t)];
        Row x(w["embed"].begin() + std::ptrdiff_t(token) * E, w["embed"].begin() + std::ptrdiff_t(token + 1) * E);
        // Embeddings are scaled by the square root of the hidden size, 8 for 64. The per-layer
        // projection and the other streams below start from this scaled row.
        for (auto& v : x) v *= std::sqrt(float(E));
        streams[0][std::size_t(t)] = x;
        const int width = d.nLayer * d.perLayerDim;
        // The per-layer table has fewer rows than the main vocabulary. With the defaults tokens
        // 280 to 287 have no row of their own and use row 0.
        const int own = token < d.perLayerVocab ? token : 0;
        auto projected = referenceLinear(w["per_layer_projection"], x, width, E);
        for (int l = 0; l < d.nLayer; ++l) {
            Row slice(projected.begin() + l * d.perLayerDim, projected.begin() + (l + 1) * d.perLayerDim);
            for (auto& v : slice) v /= std::sqrt(float(E));
            auto normed = referenceRmsNorm(slice.data(), w["per_layer_projection_norm"].data(), d.perLayerDim, d.epsilon);
            // Adds the projected context and the token's own per-layer embedding, then divides by
            // sqrt(2) to hold the size of a sum of two terms. A table row holds one slice per
            // layer: token 5, layer 2, j = 3 is at 5 * 128 + 2 * 32 + 3 = 707. Appending in layer
            // order lets each layer find its slice at layer * perLayerDim.
            for (int j = 0; j < d.perLayerDim; ++j)
                perLayer[std::size_t(t)].push_back(float(
                    (normed[std::size_t(j)] + w["per_layer_embed"][std::size_t(own) * width + l * d.perLayerDim + j] * std::sqrt(double(d.perLayerDim))) /
                    std::sqrt(2.0)));
        }
        for (int s = 1; s < S; ++s) {
            auto p = referenceLinear(w["altup_projection" + std::to_string(s)], x, E, E);
            // Gives each extra stream the same root mean square as stream 0 at this token, so the
            // random projection changes the direction of the row but not its size.
            const double scale = referenceRms(x) / referenceRms(p);
            for (auto& v : p) v = float(v * scale);
            streams[std::size_t(s)][std::size_t(t)] = p;
        }
    }
    // Keyed by owning layer, then by position. Entries stay for the whole call because the shared
    // layers read them later.
    std::map<int, std::vector<Row>> keys, values;
    for (int layer = 0; layer < d.nLayer; ++layer) {
        const std::string r = "layers." + std::to_string(layer) + ".";
        const int hd = d.headDim, kv = d.nHeadKv, source = d.cacheSource(layer), ff = d.ffWidths[std::size_t(layer)];
        const bool sliding = d.sliding(layer);
        const double theta = sliding ? d.slidingTheta : d.globalTheta;
        // Turns a row into S mixing factors between -1 and 1. It is used twice per layer: on
        // stream 0 for the predictions, and on the finished stream 0 result for the corrections.
        auto modalities = [&](const Row& x) {
            auto n = referenceRmsNorm(x.data(), w[r + "router_norm"].data(), E, d.epsilon);
            for (auto& v : n) v /= float(E);
            auto m = referenceLinear(w[r + "modality_router"], n, S, E);
            for (auto& v : m) v = std::tanh(v);
            return m;
        };
        // Kept apart from streams so that every prediction is mixed from the rows the previous
        // layer left, not from rows already changed in this layer.
        std::vector<std::vector<Row>> predictions(static_cast<std::size_t>(S), std::vector<Row>(static_cast<std::size_t>(T)));
        std::vector<Row> normed{std::size_t(T)};
        for (int t = 0; t < T; ++t) {
            auto m = modalities(streams[0][std::size_t(t)]);
            for (int q = 0; q < S; ++q) {
                // Starts from the stream's own row, so the coefficients describe a change to it;
                // with all of them zero the prediction equals the input.
                Row out = streams[std::size_t(q)][std::size_t(t)];
                for (int p = 0; p < S; ++p) {
                    double c = 0;
                    // The row is q * S + p and the column is j: q = 1, p = 2, j = 3 with four
                    // streams reads element 6 * 4 + 3 = 27.
                    for (int j = 0; j < S; ++j)
                        c += clamped(w[r + "prediction_coefs"][std::size_t(q * S + p) * S + j], choices.clampPredictionCoefficients) *
                             m[std::size_t(j)];
                    for (int i = 0; i < E; ++i) out[std::size_t(i)] += float(c * streams[std::size_t(p)][std::size_t(t)][std::size_t(i)]);
                }
                predictions[std::size_t(q)][std::size_t(t)] = out;
            }
            normed[std::size_t(t)] = referenceRmsNorm(predictions[0][std::size_t(t)].data(), w[r + "input_layernorm"].data(), E, d.epsilon);
            if (source == layer) {
                auto k = referenceLinear(w[r + "k"], normed[std::size_t(t)], kv * hd, E);
                auto v = referenceLinear(w[r + "v"], normed[std::size_t(t)], kv * hd, E);
                Row kn, vn;
                for (int head = 0; head < kv; ++head) {
                    auto nk = referenceRmsNorm(k.data() + head * hd, w[r + "k_norm"].data(), hd, d.epsilon);
                    // Keys are normalised before they are rotated, and queries below go through
                    // the same two steps, so position enters the scores through the rotation
                    // alone. Values are normalised without learned weights and are not rotated.
                    referenceRotate(nk.data(), hd / 2, hd / 2, hd, theta, t);
                    kn.insert(kn.end(), nk.begin(), nk.end());
                    auto nv = referenceRmsNorm(v.data() + head * hd, nullptr, hd, d.epsilon);
                    vn.insert(vn.end(), nv.begin(), nv.end());
                }
                keys[layer].push_back(kn);
                values[layer].push_back(vn);
            }
        }
        // For a shared layer this is the cache an earlier layer filled. It covers all T positions,
        // and the loop below limits what each token may see.
        const auto& K = keys[source];
        const auto& V = values[source];
        for (int t = 0; t < T; ++t) {
            const Row& h = normed[std::size_t(t)];
            // A low-rank side branch next to attention: the normalised row goes down to laurelRank
            // values and back up to E. It reads the same input as attention, not its output.
            auto laurel = referenceLinear(w[r + "laurel_right"], referenceLinear(w[r + "laurel_left"], h, d.laurelRank, E), E, d.laurelRank);
            laurel = referenceRmsNorm(laurel.data(), w[r + "laurel_norm"].data(), E, d.epsilon);
            auto q = referenceLinear(w[r + "q"], h, d.nHead * hd, E);
            Row attended(std::size_t(d.nHead) * hd);
            // The window counts the current token. With a window of 6, token 9 sees positions 4 to
            // 9; full layers start at 0.
            const int from = sliding ? std::max(0, t - d.window + 1) : 0;
            for (int head = 0; head < d.nHead; ++head) {
                auto qn = referenceRmsNorm(q.data() + head * hd, w[r + "q_norm"].data(), hd, d.epsilon);
                referenceRotate(qn.data(), hd / 2, hd / 2, hd, theta, t);
                // Several query heads share one key-value head. With 4 and 2, heads 0 and 1 use 0,
                // and heads 2 and 3 use 1. nHead must be a multiple of nHeadKv.
                const int kvHead = head / (d.nHead / kv);
                std::vector<double> scores;
                double maximum = -1e300;
                for (int p = from; p <= t; ++p) {
                    double s = 0;
                    // The plain dot product is the score; it is not divided by the square root of
                    // the head size.
                    for (int i = 0; i < hd; ++i) s += double(qn[std::size_t(i)]) * K[std::size_t(p)][std::size_t(kvHead * hd + i)];
                    scores.push_back(s);
                    maximum = std::max(maximum, s);
                }
                double sum = 0;
                // Subtracting the maximum keeps every exponent at or below zero, so exp cannot
                // overflow and the sum is at least 1. The scores are replaced by their
                // exponentials in the same step.
                for (auto& s : scores) sum += (s = std::exp(s - maximum));
                for (int i = 0; i < hd; ++i) {
                    double o = 0;
                    for (int p = from; p <= t; ++p) o += scores[std::size_t(p - from)] / sum * V[std::size_t(p)][std::size_t(kvHead * hd + i)];
                    attended[std::size_t(head * hd + i)] = float(o);
                }
            }
            auto attention = referenceLinear(w[r + "o"], attended, E, d.nHead * hd);
            attention = referenceRmsNorm(attention.data(), w[r + "post_attention_layernorm"].data(), E, d.epsilon);
            const Row& active = predictions[0][std::size_t(t)];
            Row activated(static_cast<std::size_t>(E));
            // The sum holds the prediction, the attention result, and the side branch together
            // with its own input h. Dividing by sqrt(2) follows the two paths, attention and side
            // branch, being joined.
            for (int i = 0; i < E; ++i)
                activated[std::size_t(i)] = float((active[std::size_t(i)] + attention[std::size_t(i)] + h[std::size_t(i)] + laurel[std::size_t(i)]) / std::sqrt(2.0));
            auto pre = referenceRmsNorm(activated.data(), w[r + "pre_feedforward_layernorm"].data(), E, d.epsilon);
            auto g = referenceLinear(w[r + "gate"], pre, ff, E);
            auto u = referenceLinear(w[r + "up"], pre, ff, E);
            if (d.sparsity[std::size_t(layer)] > 0) {
                double mean = 0, variance = 0;
                for (float v : g) mean += v;
                mean /= ff;
                for (float v : g) variance += (v - mean) * (v - mean);
                // erfinv(0.9) * sqrt(2): the 95th percentile of a normal distribution.
                const double cutoff = mean + std::sqrt(variance / (choices.sampleDeviation ? ff - 1 : ff)) * 1.6448536269514722;
                // Values at or below the cutoff become 0, and larger ones keep just the excess. A
                // zero stays zero through GELU, so those units add nothing to the down projection.
                for (auto& v : g) v = float(std::max(0.0, v - cutoff));
            }
            for (int i = 0; i < ff; ++i) g[std::size_t(i)] = float(referenceGelu(g[std::size_t(i)]) * u[std::size_t(i)]);
            auto down = referenceLinear(w[r + "down"], g, E, ff);
            down = referenceRmsNorm(down.data(), w[r + "post_feedforward_layernorm"].data(), E, d.epsilon);
            for (int i = 0; i < E; ++i) activated[std::size_t(i)] += down[std::size_t(i)];
            auto m = modalities(activated);
            for (int s = 0; s < S; ++s) {
                // Starting at 1 makes the learned coefficients an offset. When the router gives
                // zeros, each stream receives the full change, and stream 0 becomes exactly the
                // activated row, up to rounding.
                double c = 1.0;
                for (int j = 0; j < S; ++j)
                    c += clamped(w[r + "correction_coefs"][std::size_t(s * S + j)], choices.clampCorrectionCoefficients) * m[std::size_t(j)];
                Row out = predictions[std::size_t(s)][std::size_t(t)];
                // What is spread is the difference between the finished row and the stream 0
                // prediction, added to each stream's own prediction.
                for (int i = 0; i < E; ++i) out[std::size_t(i)] += float(c * (activated[std::size_t(i)] - active[std::size_t(i)]));
                streams[std::size_t(s)][std::size_t(t)] = out;
            }
            // A copy, so the output scale affects the per-layer gate and leaves stream 0 itself
            // unscaled.
            Row scaled = streams[0][std::size_t(t)];
            for (int i = 0; i < E; ++i) scaled[std::size_t(i)] *= w[r + "correct_output_scale"][std::size_t(i)];
            auto gate = referenceLinear(w[r + "pl_gate"], scaled, d.perLayerDim, E);
            for (int j = 0; j < d.perLayerDim; ++j)
                gate[std::size_t(j)] = float(referenceGelu(gate[std::size_t(j)]) * perLayer[std::size_t(t)][std::size_t(layer * d.perLayerDim + j)]);
            auto added = referenceLinear(w[r + "pl_projection"], gate, E, d.perLayerDim);
            added = referenceRmsNorm(added.data(), w[r + "pl_norm"].data(), E, d.epsilon);
            // Starts at 1 on purpose: the per-layer input goes to the other streams and reaches
            // stream 0 through the next layer's prediction mix.
            for (int s = 1; s < S; ++s)
                for (int i = 0; i < E; ++i) streams[std::size_t(s)][std::size_t(t)][std::size_t(i)] += added[std::size_t(i)];
        }
    }
    std::vector<Row> logits;
    for (int t = 0; t < T; ++t) {
        const Row& x0 = streams[0][std::size_t(t)];
        Row average = x0;
        // Each extra stream is projected back and brought to the size of stream 0, so that no
        // stream dominates the average.
        for (int s = 1; s < S; ++s) {
            auto p = referenceLinear(w["altup_unembed" + std::to_string(s)], streams[std::size_t(s)][std::size_t(t)], E, E);
            const double scale = referenceRms(x0) / referenceRms(p);
            for (int i = 0; i < E; ++i) average[std::size_t(i)] += float(p[std::size_t(i)] * scale);
        }
        for (auto& v : average) v /= float(S);
        auto normed = referenceRmsNorm(average.data(), w["final_norm"].data(), E, d.epsilon);
        // The embedding matrix also serves as the output projection; the writer stores no separate
        // head.
        auto row = referenceLinear(w["embed"], normed, d.nVocab, E);
        // Soft cap that keeps logits within the cap and leaves small ones nearly unchanged: with a
        // cap of 8, 16 becomes 8 * tanh(2), about 7.71.
        for (auto& v : row) v = float(d.logitCap * std::tanh(v / d.logitCap));
        logits.push_back(row);
    }
    return logits;
}

}  // namespace tanvo::runtime::test
