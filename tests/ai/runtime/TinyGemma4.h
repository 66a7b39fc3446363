/*
 * Creates a small random checkpoint and, from the weights handed back by the writer, computes the
 * logits an engine should produce for it. Writer and forward pass take the same dims, whose
 * methods settle for each layer the attention kind, head size, feed-forward width and cache owner,
 * so the tensor shapes and the loops agree. Each token has a single hidden row that is updated in
 * place layer by layer, with an optional per-layer input added near the end of a layer. The last
 * layers compute queries but read keys and values kept by an earlier layer.
 */
#pragma once

// A tiny Gemma 4 model folder in the real layout (config.json with "text_config" and
// "quantization", model.safetensors, a SentencePiece tokenizer, the Gemma chat template) and a
// plain float forward pass over the same effective weights as the test oracle.

#include "GemmaTemplate.h"
#include "TinyModelWriter.h"
#include "TinyQwen35.h"

namespace tanvo::runtime::test {

// Full layers use larger heads than sliding ones, 64 against 32, so the four query heads are 256
// or 128 wide. Setting perLayerDim to 0 removes the per-layer inputs from both the weights and the
// forward pass.
struct TinyGemma4Dims {
    int nEmbd = 64, nLayer = 5, nFf = 96, nVocab = 288;
    int nHead = 4, nHeadKv = 2, headDim = 32, globalHeadDim = 64, globalKvHeads = 1;
    int window = 6, perLayerDim = 32, sharedLayers = 2;
    float globalPartial = 0.25f, slidingTheta = 10000.0f, globalTheta = 1000000.0f, logitCap = 8.0f, epsilon = 1e-6f;
    bool keysAsValues = false, doubleWide = true;
    // sliding, sliding, full, sliding, full: the last two read the caches of layers 1 and 2.
    bool sliding(int layer) const { return layer != 2 && layer != 4; }
    // Owning layers return themselves and shared layers the nearest owner of the same kind, which
    // ensures equal head size, head count and rotation.
    int cacheSource(int layer) const {
        if (layer < nLayer - sharedLayers) return layer;
        for (int j = nLayer - sharedLayers - 1; j >= 0; --j)
            if (sliding(j) == sliding(layer)) return j;
        // No owner of that kind exists. Raising sharedLayers to 3 would cause this: layer 2 is
        // full, while the remaining owners 0 and 1 are sliding. The forward pass cannot run with
        // such dims.
        return -1;
    }
    int layerHeadDim(int layer) const { return sliding(layer) ? headDim : globalHeadDim; }
    // globalKvHeads applies to full layers, and just when keysAsValues is set; otherwise they use
    // nHeadKv like the sliding layers, even though the config always carries both numbers.
    int layerKvHeads(int layer) const { return keysAsValues && !sliding(layer) ? globalKvHeads : nHeadKv; }
    // With doubleWide the layers that share a cache get twice the width: 96 for layers 0 to 2 and
    // 192 for layers 3 and 4. The config states the single width and the flag, so the reader has
    // to derive the rest.
    int ffWidth(int layer) const { return nFf * (doubleWide && sharedLayers > 0 && layer >= nLayer - sharedLayers ? 2 : 1); }
};

// Choices about how the weights are stored. When tiedEmbeddings is false, the forward pass must be
// called with tied = false as well, since it does not see these options.
struct TinyGemma4Options {
    bool quantized = true;
    bool tiedEmbeddings = true;
    // Each layer's per-layer projection back to the hidden size packed like the other matrices
    // (as a 4-bit checkpoint has it) rather than in floats.
    bool quantizedPerLayerProjection = false;
    unsigned seed = 4242;
};

// Writes the weights, tokenizer and both config files, and returns the effective weights under
// short names such as "layers.0.q".
inline TinyWeights writeTinyGemma4(const std::filesystem::path& folder, const TinyGemma4Dims& d,
                                   const TinyGemma4Options& o = {}) {
    using nlohmann::json;
    TinyModelWriter w(o.seed, o.quantized);
    const std::string prefix = "language_model.model.";
    w.linear(prefix + "embed_tokens", "embed", d.nVocab, d.nEmbd);
    // The per-layer tables exist just for a positive perLayerDim; the same test guards the tensors
    // in each layer and the matching steps of the forward pass.
    if (d.perLayerDim > 0) {
        w.linear(prefix + "embed_tokens_per_layer", "per_layer_embed", d.nVocab, d.nLayer * d.perLayerDim);
        w.linear(prefix + "per_layer_model_projection", "per_layer_projection", d.nLayer * d.perLayerDim, d.nEmbd, true, 8.0f);
        w.norm(prefix + "per_layer_projection_norm.weight", "per_layer_projection_norm", d.perLayerDim);
    }
    for (int i = 0; i < d.nLayer; ++i) {
        const std::string p = prefix + "layers." + std::to_string(i) + ".";
        const std::string r = "layers." + std::to_string(i) + ".";
        const int hd = d.layerHeadDim(i), kv = d.layerKvHeads(i);
        w.linear(p + "self_attn.q_proj", r + "q", d.nHead * hd, d.nEmbd);
        w.linear(p + "self_attn.o_proj", r + "o", d.nEmbd, d.nHead * hd, true);
        w.norm(p + "self_attn.q_norm.weight", r + "q_norm", hd);
        // A shared layer stores no key or value tensors, so a reader that expects them in every
        // layer fails on layers 3 and 4.
        if (d.cacheSource(i) == i) {
            w.linear(p + "self_attn.k_proj", r + "k", kv * hd, d.nEmbd);
            // With keysAsValues a full layer has no value matrix, because its values are taken
            // from the key projection. Sliding layers still get their own.
            if (!(d.keysAsValues && !d.sliding(i))) w.linear(p + "self_attn.v_proj", r + "v", kv * hd, d.nEmbd);
            w.norm(p + "self_attn.k_norm.weight", r + "k_norm", hd);
        }
        for (const char* n : {"input_layernorm", "post_attention_layernorm", "pre_feedforward_layernorm", "post_feedforward_layernorm"})
            w.norm(p + n + ".weight", r + n, d.nEmbd, 0.6f);
        w.linear(p + "mlp.gate_proj", r + "gate", d.ffWidth(i), d.nEmbd);
        w.linear(p + "mlp.up_proj", r + "up", d.ffWidth(i), d.nEmbd);
        w.linear(p + "mlp.down_proj", r + "down", d.nEmbd, d.ffWidth(i));
        if (d.perLayerDim > 0) {
            w.linear(p + "per_layer_input_gate", r + "pl_gate", d.perLayerDim, d.nEmbd);
            // The fifth argument keeps a matrix in floats, hence the negation of the option.
            w.linear(p + "per_layer_projection", r + "pl_projection", d.nEmbd, d.perLayerDim, !o.quantizedPerLayerProjection);
            w.norm(p + "post_per_layer_input_norm.weight", r + "pl_norm", d.nEmbd, 0.6f);
        }
        // A different factor for each layer, 0.5 for layer 0 up to 0.9 for layer 4, so using the
        // wrong layer's scalar changes the logits.
        w.floats(p + "layer_scalar", r + "scalar", {0.5f + 0.1f * float(i)}, {1});
    }
    w.norm(prefix + "norm.weight", "final_norm", d.nEmbd);
    // Without tying, the output matrix is a tensor of its own, outside the prefix used for the
    // rest.
    if (!o.tiedEmbeddings) w.linear("language_model.lm_head", "head", d.nVocab, d.nEmbd);
    w.writeWeights(folder);
    auto ids = writeGemmaTokenizer(folder);
    json layerTypes = json::array();
    for (int i = 0; i < d.nLayer; ++i) layerTypes.push_back(d.sliding(i) ? "sliding_attention" : "full_attention");
    // Layer kinds are listed one by one, while head sizes, widths and cache owners must be worked
    // out from the other fields. The two rotary setups are nested by attention kind, and the
    // partial factor is given for full attention alone.
    json text = {{"model_type", "gemma4_text"},
                 {"hidden_size", d.nEmbd},
                 {"num_hidden_layers", d.nLayer},
                 {"intermediate_size", d.nFf},
                 {"vocab_size", d.nVocab},
                 {"vocab_size_per_layer_input", d.nVocab},
                 {"hidden_size_per_layer_input", d.perLayerDim},
                 {"num_attention_heads", d.nHead},
                 {"num_key_value_heads", d.nHeadKv},
                 {"num_global_key_value_heads", d.globalKvHeads},
                 {"attention_k_eq_v", d.keysAsValues},
                 {"head_dim", d.headDim},
                 {"global_head_dim", d.globalHeadDim},
                 {"num_kv_shared_layers", d.sharedLayers},
                 {"use_double_wide_mlp", d.doubleWide},
                 {"sliding_window", d.window},
                 {"layer_types", layerTypes},
                 {"rms_norm_eps", d.epsilon},
                 {"final_logit_softcapping", d.logitCap},
                 {"hidden_activation", "gelu_pytorch_tanh"},
                 {"max_position_embeddings", 4096},
                 {"tie_word_embeddings", o.tiedEmbeddings},
                 {"enable_moe_block", false},
                 {"rope_parameters",
                  {{"full_attention", {{"partial_rotary_factor", d.globalPartial}, {"rope_theta", d.globalTheta}, {"rope_type", "proportional"}}},
                   {"sliding_attention", {{"rope_theta", d.slidingTheta}, {"rope_type", "default"}}}}}};
    json config = {{"architectures", {"Gemma4ForConditionalGeneration"}},
                   {"model_type", "gemma4"},
                   {"text_config", text},
                   {"eos_token_id", {ids.eos, ids.endOfTurn}},
                   {"tie_word_embeddings", o.tiedEmbeddings}};
    if (o.quantized) config["quantization"] = w.quantizationJson();
    std::ofstream(folder / "config.json") << config.dump(1);
    // Repeats the two end tokens of config.json, so a reader of either file stops at the same ids.
    std::ofstream(folder / "generation_config.json") << json{{"eos_token_id", {ids.eos, ids.endOfTurn}}}.dump(1);
    return w.reference();
}

// Logits of every position of `tokens`.
inline std::vector<std::vector<float>> referenceGemma4(const TinyGemma4Dims& d, const TinyWeights& w,
                                                       const std::vector<int>& tokens, bool tied = true) {
    // An empty token list leaves every loop over positions without work and returns no rows.
    // Otherwise each id must be below nVocab, since it indexes the embedding tables directly.
    const int T = int(tokens.size());
    const int E = d.nEmbd;
    // Creates T empty rows: a size does not convert implicitly to a vector, so the braces do not
    // make a one-element list.
    std::vector<std::vector<float>> x{std::size_t(T)};
    std::vector<std::vector<float>> perLayer{std::size_t(T)};
    for (int t = 0; t < T; ++t) {
        const int token = tokens[std::size_t(t)];
        x[std::size_t(t)].assign(w["embed"].begin() + std::ptrdiff_t(token) * E, w["embed"].begin() + std::ptrdiff_t(token + 1) * E);
        // Scales by sqrt(64) = 8 with the default size, before the per-layer projection reads the
        // row.
        for (auto& v : x[std::size_t(t)]) v *= std::sqrt(float(E));
        if (d.perLayerDim > 0) {
            const int width = d.nLayer * d.perLayerDim;
            auto projected = referenceLinear(w["per_layer_projection"], x[std::size_t(t)], width, E);
            for (int l = 0; l < d.nLayer; ++l) {
                std::vector<float> slice(projected.begin() + l * d.perLayerDim, projected.begin() + (l + 1) * d.perLayerDim);
                for (auto& v : slice) v /= std::sqrt(float(E));
                auto normed = referenceRmsNorm(slice.data(), w["per_layer_projection_norm"].data(), d.perLayerDim, d.epsilon);
                for (int j = 0; j < d.perLayerDim; ++j) {
                    // The per-layer table has as many rows as the vocabulary, so every token has
                    // its own. Within a row the slices follow layer order: token 3, layer 1, j = 0
                    // is at 3 * 160 + 32 = 512.
                    double own = w["per_layer_embed"][std::size_t(token) * width + l * d.perLayerDim + j] * std::sqrt(double(d.perLayerDim));
                    perLayer[std::size_t(t)].push_back(float((normed[std::size_t(j)] + own) / std::sqrt(2.0)));
                }
            }
        }
    }
    // Keys and values per layer that keeps a cache, [t][kvHeads * headDim].
    std::map<int, std::vector<std::vector<float>>> keys, values;
    for (int layer = 0; layer < d.nLayer; ++layer) {
        const std::string r = "layers." + std::to_string(layer) + ".";
        const int hd = d.layerHeadDim(layer), kv = d.layerKvHeads(layer), source = d.cacheSource(layer);
        const bool sliding = d.sliding(layer);
        // Keys and queries both go through this, so they stay comparable. Sliding layers rotate
        // all hd / 2 pairs. Full layers rotate a part: with hd = 64 and a factor of 0.25 that is
        // 16 / 2 = 8 pairs of 32, while the full head size is still passed as the dimension.
        auto rotate = [&](float* head, int position) {
            if (sliding) referenceRotate(head, hd / 2, hd / 2, hd, d.slidingTheta, position);
            else referenceRotate(head, hd / 2, int(hd * d.globalPartial) / 2, hd, d.globalTheta, position);
        };
        std::vector<std::vector<float>> h{std::size_t(T)};
        // Computed for all positions before any row is changed, so that keys and queries come from
        // the layer's input; the loop further down updates x in place.
        for (int t = 0; t < T; ++t) h[std::size_t(t)] = referenceRmsNorm(x[std::size_t(t)].data(), w[r + "input_layernorm"].data(), E, d.epsilon);
        if (source == layer) {
            for (int t = 0; t < T; ++t) {
                auto k = referenceLinear(w[r + "k"], h[std::size_t(t)], kv * hd, E);
                // When the keys serve as values, the copy is taken from the raw projection. It
                // then gets the weightless normalisation and no rotation, so the stored values
                // still differ from the stored keys.
                auto v = d.keysAsValues && !sliding ? k : referenceLinear(w[r + "v"], h[std::size_t(t)], kv * hd, E);
                std::vector<float> kn, vn;
                for (int head = 0; head < kv; ++head) {
                    auto nk = referenceRmsNorm(k.data() + head * hd, w[r + "k_norm"].data(), hd, d.epsilon);
                    rotate(nk.data(), t);
                    kn.insert(kn.end(), nk.begin(), nk.end());
                    auto nv = referenceRmsNorm(v.data() + head * hd, nullptr, hd, d.epsilon);
                    vn.insert(vn.end(), nv.begin(), nv.end());
                }
                keys[layer].push_back(kn);
                values[layer].push_back(vn);
            }
        }
        // A shared layer finds the cache already filled, because its owner has a lower number and
        // has run for all positions.
        const auto& K = keys[source];
        const auto& V = values[source];
        for (int t = 0; t < T; ++t) {
            auto q = referenceLinear(w[r + "q"], h[std::size_t(t)], d.nHead * hd, E);
            std::vector<float> attended(std::size_t(d.nHead) * hd);
            // A window of 6 includes the current token: token 7 reads positions 2 to 7, and tokens
            // 0 to 5 read from the start.
            const int from = sliding ? std::max(0, t - d.window + 1) : 0;
            for (int head = 0; head < d.nHead; ++head) {
                auto qn = referenceRmsNorm(q.data() + head * hd, w[r + "q_norm"].data(), hd, d.epsilon);
                rotate(qn.data(), t);
                // Four query heads over two key-value heads gives 0, 0, 1, 1; over a single one,
                // all four use 0. The division must come out even.
                const int kvHead = head / (d.nHead / kv);
                std::vector<double> scores;
                double maximum = -1e300;
                for (int p = from; p <= t; ++p) {
                    double s = 0;
                    // The raw dot product is used as the score, with no division by the square
                    // root of the head size.
                    for (int i = 0; i < hd; ++i) s += double(qn[std::size_t(i)]) * K[std::size_t(p)][std::size_t(kvHead * hd + i)];
                    scores.push_back(s);
                    maximum = std::max(maximum, s);
                }
                double sum = 0;
                // The largest score becomes exp(0) = 1, which rules out overflow and a zero sum.
                for (auto& s : scores) sum += (s = std::exp(s - maximum));
                for (int i = 0; i < hd; ++i) {
                    double o = 0;
                    for (int p = from; p <= t; ++p) o += scores[std::size_t(p - from)] / sum * V[std::size_t(p)][std::size_t(kvHead * hd + i)];
                    attended[std::size_t(head * hd + i)] = float(o);
                }
            }
            auto out = referenceLinear(w[r + "o"], attended, E, d.nHead * hd);
            auto normed = referenceRmsNorm(out.data(), w[r + "post_attention_layernorm"].data(), E, d.epsilon);
            auto& row = x[std::size_t(t)];
            // The attention output is normalised before it joins the residual row. The row is a
            // reference into x, so the feed-forward step below sees the sum.
            for (int i = 0; i < E; ++i) row[std::size_t(i)] += normed[std::size_t(i)];
            auto pre = referenceRmsNorm(row.data(), w[r + "pre_feedforward_layernorm"].data(), E, d.epsilon);
            auto g = referenceLinear(w[r + "gate"], pre, d.ffWidth(layer), E);
            auto u = referenceLinear(w[r + "up"], pre, d.ffWidth(layer), E);
            // Gated feed-forward: the activated gate scales the second projection element by
            // element, so g and u must have the same width.
            for (std::size_t i = 0; i < g.size(); ++i) g[i] = float(referenceGelu(g[i]) * u[i]);
            auto down = referenceLinear(w[r + "down"], g, E, d.ffWidth(layer));
            auto post = referenceRmsNorm(down.data(), w[r + "post_feedforward_layernorm"].data(), E, d.epsilon);
            for (int i = 0; i < E; ++i) row[std::size_t(i)] += post[std::size_t(i)];
            if (d.perLayerDim > 0) {
                // Reads the row after attention and feed-forward have been added. The gate is then
                // multiplied by this layer's slice of the per-layer input.
                auto gate = referenceLinear(w[r + "pl_gate"], row, d.perLayerDim, E);
                for (int j = 0; j < d.perLayerDim; ++j)
                    gate[std::size_t(j)] = float(referenceGelu(gate[std::size_t(j)]) * perLayer[std::size_t(t)][std::size_t(layer * d.perLayerDim + j)]);
                auto projected = referenceLinear(w[r + "pl_projection"], gate, E, d.perLayerDim);
                auto pn = referenceRmsNorm(projected.data(), w[r + "pl_norm"].data(), E, d.epsilon);
                for (int i = 0; i < E; ++i) row[std::size_t(i)] += pn[std::size_t(i)];
            }
            // Scales the whole row, including what earlier layers left in it, not just this
            // layer's additions. It therefore has to come last in the layer.
            for (auto& v : row) v *= w[r + "scalar"][0];
        }
    }
    std::vector<std::vector<float>> logits;
    for (int t = 0; t < T; ++t) {
        auto normed = referenceRmsNorm(x[std::size_t(t)].data(), w["final_norm"].data(), E, d.epsilon);
        // The "head" entry exists just when the writer ran with tiedEmbeddings off, so the flag
        // has to agree with that option.
        auto row = referenceLinear(tied ? w["embed"] : w["head"], normed, d.nVocab, E);
        // Bounds the logits smoothly and keeps their order: with a cap of 8, a raw value of 8
        // becomes 8 * tanh(1), about 6.09.
        for (auto& v : row) v = float(d.logitCap * std::tanh(v / d.logitCap));
        logits.push_back(row);
    }
    return logits;
}

}  // namespace tanvo::runtime::test
