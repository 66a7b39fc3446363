// The Parakeet TDT model end to end on tiny generated folders in the hub's MLX layout, against a
// plain reference forward written here in doubles from NeMo's definitions (naive DFT, direct
// convolutions, Transformer-XL attention with NeMo's rel_shift done literally, LSTM, greedy TDT
// loop): the features, the encoder frames and the decoded tokens. Then the quantized paths, the
// errors a bad folder gives, and decoding that ends on a model that never moves on.

#include "TinyParakeet.h"
#include "TokenizerFixtures.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/ParakeetModel.h"
#include "ai/runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <random>

using namespace tanvo::runtime;
using namespace tanvo::runtime::test;

namespace {

using Matrix = std::vector<double>;  // row-major

// Builds 16 kHz audio whose spectrum changes over time: a tone of amplitude up to 0.3 whose pitch
// rises from 220 Hz (540 Hz after 2 s) under a 3 Hz loudness swell, a steady 1750 Hz tone, and
// seeded noise. The fixed seed gives the same samples on every call in a run.
std::vector<float> testAudio(double seconds, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000.0;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t);
        samples[i] = float(0.3 * envelope * std::sin(2 * M_PI * (220.0 + 80.0 * t) * t) +
                           0.1 * std::sin(2 * M_PI * 1750.0 * t)) + noise(random);
    }
    return samples;
}

// NeMo's preprocessor at inference, in doubles.
struct ReferenceFeatures {
    // `valid` counts whole hops of 160 samples and `frames` is always one more; the extra last row
    // of `values` is zero. 5920 samples give 37 valid frames and 38 rows.
    int frames = 0, valid = 0;
    Matrix values;  // frames x bins
};

// Goes from samples to normalised log-mel rows: pre-emphasis, windowed DFT power, triangular mel
// filters, log, then mean and deviation per bin. It needs at least two valid frames (320 samples),
// because the deviation divides by `valid - 1`.
ReferenceFeatures referenceFeatures(const std::vector<float>& samples, int bins) {
    const int nfft = 512, hop = 160, window = 400;
    // The scale is linear below 1000 Hz and logarithmic above, and both branches meet at 15: 1000
    // * 3 / 200 = 15. At 6400 Hz the log branch gives 15 + 27 = 42. `melToHz` is the exact
    // inverse, so both lambdas have to change together.
    auto hzToMel = [](double f) { return f < 1000 ? f * 3.0 / 200.0 : 15.0 + std::log(f / 1000.0) * 27.0 / std::log(6.4); };
    auto melToHz = [](double m) { return m < 15 ? m * 200.0 / 3.0 : 1000.0 * std::exp((m - 15.0) * std::log(6.4) / 27.0); };
    std::vector<double> melPoints(std::size_t(bins) + 2);
    // Places `bins + 2` points evenly in mel from 0 to 8000 Hz. Filter m rises from point m to m +
    // 1 and falls to m + 2, so neighbouring filters overlap and the two extra points close the
    // first and last triangles.
    for (int i = 0; i < bins + 2; ++i) melPoints[std::size_t(i)] = melToHz(hzToMel(8000.0) * i / (bins + 1));
    Matrix filters(std::size_t(bins) * 257);
    for (int m = 0; m < bins; ++m)
        for (int k = 0; k <= 256; ++k) {
            // DFT bin k of 512 at 16 kHz lies at k * 31.25 Hz, so bin 256 is exactly 8000 Hz.
            const double f = 8000.0 * k / 256.0;
            const double lo = melPoints[std::size_t(m)], mid = melPoints[std::size_t(m) + 1], hi = melPoints[std::size_t(m) + 2];
            double w = std::max(0.0, std::min((f - lo) / (mid - lo), (hi - f) / (hi - mid)));
            // The factor 2 / (hi - lo) gives each triangle unit area in Hz, so the wide filters at
            // high frequencies do not outweigh the narrow low ones.
            filters[std::size_t(m) * 257 + k] = float(w * 2.0 / (hi - lo));
        }
    const int count = int(samples.size());
    std::vector<double> padded(std::size_t(count) + nfft, 0.0);
    // Each sample loses 0.97 of the one before it; the first has no predecessor and stays as it
    // is. Writing at offset 256 leaves 256 zeros on either side, so frame t is centred on sample t
    // * 160 and the last frame still reads inside the buffer.
    for (int i = 0; i < count; ++i) padded[std::size_t(i) + 256] = samples[std::size_t(i)] - (i ? 0.97 * samples[std::size_t(i) - 1] : 0.0);
    ReferenceFeatures out;
    out.valid = count / hop;
    out.frames = out.valid + 1;
    out.values.assign(std::size_t(out.frames) * bins, 0.0);
    for (int t = 0; t < out.frames; ++t) {
        std::vector<double> power(257);
        for (int k = 0; k <= 256; ++k) {
            std::complex<double> sum = 0;
            for (int n = 0; n < window; ++n) {
                // Dividing by `window - 1` makes the Hann window symmetric, with zeros at both n =
                // 0 and n = 399. The periodic form would divide by 400 and shift every power value
                // slightly.
                const double w = 0.5 - 0.5 * std::cos(2 * M_PI * n / (window - 1));
                // Centres the 400-sample window in the 512-point frame: it starts at (512 - 400) /
                // 2 = 56 and the 56 points on either side count as zero.
                const int index = n + (nfft - window) / 2;
                sum += padded[std::size_t(t) * hop + index] * w * std::polar(1.0, -2 * M_PI * k * index / nfft);
            }
            power[std::size_t(k)] = std::norm(sum);
        }
        for (int m = 0; m < bins; ++m) {
            double e = 0;
            for (int k = 0; k <= 256; ++k) e += filters[std::size_t(m) * 257 + k] * power[std::size_t(k)];
            // The 2^-24 keeps the log finite for a silent bin: with e = 0 the result is about
            // -16.6 instead of minus infinity.
            out.values[std::size_t(t) * bins + m] = std::log(e + std::pow(2.0, -24));
        }
    }
    // Only valid frames enter the statistics; counting the extra last frame would shift the mean
    // and deviation of every row.
    for (int m = 0; m < bins; ++m) {
        double mean = 0, var = 0;
        for (int t = 0; t < out.valid; ++t) mean += out.values[std::size_t(t) * bins + m];
        mean /= out.valid;
        for (int t = 0; t < out.valid; ++t) var += std::pow(out.values[std::size_t(t) * bins + m] - mean, 2);
        // This is the sample deviation, divided by `valid - 1`, and the 1e-5 is added after the
        // square root. `layerNorm` below differs on both points: it divides by n and puts its
        // epsilon under the root.
        const double sd = std::sqrt(var / (out.valid - 1)) + 1e-5;
        for (int t = 0; t < out.frames; ++t)
            out.values[std::size_t(t) * bins + m] = t < out.valid ? (out.values[std::size_t(t) * bins + m] - mean) / sd : 0.0;
    }
    return out;
}

// Recomputes the network from the writer's own tensors, read by name. It holds references and
// copies nothing, so the writer must outlive it, and a tensor overwritten in the writer changes
// the results here too.
struct Reference {
    const ParakeetFolderWriter& w;
    const ParakeetShape& s;

    const std::vector<float>& t(const std::string& name) const { return w[name]; }

    // y = W x + b over rows of x.
    Matrix linear(const Matrix& x, int rows, const std::string& module, int out, int in, bool bias = true) const {
        const auto& weight = t(module + ".weight");
        Matrix y(std::size_t(rows) * out);
        for (int r = 0; r < rows; ++r)
            for (int o = 0; o < out; ++o) {
                double sum = bias ? t(module + ".bias")[std::size_t(o)] : 0.0;
                for (int i = 0; i < in; ++i) sum += weight[std::size_t(o) * in + i] * x[std::size_t(r) * in + i];
                y[std::size_t(r) * out + o] = sum;
            }
        return y;
    }

    // Normalises each row on its own over its n features, then applies the learned scale and
    // offset. No statistics cross frames, so a row's result does not depend on how many frames
    // there are.
    Matrix layerNorm(const Matrix& x, int rows, int n, const std::string& module) const {
        Matrix y(x.size());
        for (int r = 0; r < rows; ++r) {
            double mean = 0, var = 0;
            for (int i = 0; i < n; ++i) mean += x[std::size_t(r) * n + i];
            mean /= n;
            for (int i = 0; i < n; ++i) var += std::pow(x[std::size_t(r) * n + i] - mean, 2);
            var /= n;
            for (int i = 0; i < n; ++i)
                y[std::size_t(r) * n + i] = (x[std::size_t(r) * n + i] - mean) / std::sqrt(var + 1e-5) *
                                                t(module + ".weight")[std::size_t(i)] + t(module + ".bias")[std::size_t(i)];
        }
        return y;
    }

    static double silu(double x) { return x / (1 + std::exp(-x)); }
    static double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

    // NCHW convolution 3x3, stride 2, padding 1; `groups` = channels for the depthwise ones.
    Matrix conv(const Matrix& x, int inChannels, int height, int width, const std::string& module, int outChannels,
                bool depthwise, int& outHeight, int& outWidth) const {
        // Halves the size rounding up: 38 rows give 37 / 2 + 1 = 19, and 19 give 10. The encoder's
        // frame count has to follow the same formula.
        outHeight = (height - 1) / 2 + 1;
        outWidth = (width - 1) / 2 + 1;
        const auto& weight = t(module + ".weight");  // MLX: out x kh x kw x in/groups
        Matrix y(std::size_t(outChannels) * outHeight * outWidth);
        for (int o = 0; o < outChannels; ++o)
            for (int h = 0; h < outHeight; ++h)
                for (int v = 0; v < outWidth; ++v) {
                    double sum = t(module + ".bias")[std::size_t(o)];
                    for (int kh = 0; kh < 3; ++kh)
                        for (int kw = 0; kw < 3; ++kw) {
                            // Output row h reads input rows 2h - 1 to 2h + 1. At h = 0 the first
                            // is row -1, which the next line skips, and that equals padding with
                            // zeros.
                            const int yy = 2 * h - 1 + kh, xx = 2 * v - 1 + kw;
                            if (yy < 0 || yy >= height || xx < 0 || xx >= width) continue;
                            // A depthwise filter sees only its own channel, so its weight is 9
                            // numbers per output. The full convolution keeps the input channel as
                            // the fastest index of the weight, while the image x stores channel
                            // first, so the two index formulas differ.
                            if (depthwise)
                                sum += weight[std::size_t(o) * 9 + kh * 3 + kw] *
                                       x[(std::size_t(o) * height + yy) * width + xx];
                            else
                                for (int c = 0; c < inChannels; ++c)
                                    sum += weight[((std::size_t(o) * 3 + kh) * 3 + kw) * inChannels + c] *
                                           x[(std::size_t(c) * height + yy) * width + xx];
                        }
                    y[(std::size_t(o) * outHeight + h) * outWidth + v] = sum;
                }
        return y;
    }

    // Subsamples time and mel bins by about eight with three stride-2 convolutions, projects each
    // remaining time step to `modelDim`, drops padded steps, and runs the layers. The result has
    // one row of `modelDim` values per valid encoder frame.
    Matrix encoder(const ReferenceFeatures& features) const {
        const int c = s.channels, d = s.modelDim;
        // (1, T, F) as a one-channel image.
        int height = features.frames, width = s.melBins;
        Matrix x = features.values;
        int h2 = 0, w2 = 0;
        x = conv(x, 1, height, width, "encoder.pre_encode.conv.0", c, false, h2, w2);
        for (auto& v : x) v = std::max(0.0, v);
        height = h2, width = w2;
        // The names follow the module's numbering: stage 1 uses conv.2 (depthwise) and conv.3
        // (pointwise), stage 2 uses conv.5 and conv.6. The activation comes only after the
        // pointwise step, so nothing is clipped between the two.
        for (int stage = 1; stage < 3; ++stage) {
            x = conv(x, c, height, width, "encoder.pre_encode.conv." + std::to_string(3 * stage - 1), c, true, h2, w2);
            height = h2, width = w2;
            const auto& pw = t("encoder.pre_encode.conv." + std::to_string(3 * stage) + ".weight");
            // The pointwise step is written out here because x is stored channel first, whereas
            // `linear` expects the channels of one position side by side in a row.
            Matrix y(x.size());
            for (int o = 0; o < c; ++o)
                for (int p = 0; p < height * width; ++p) {
                    double sum = t("encoder.pre_encode.conv." + std::to_string(3 * stage) + ".bias")[std::size_t(o)];
                    for (int i = 0; i < c; ++i) sum += pw[std::size_t(o) * c + i] * x[std::size_t(i) * height * width + p];
                    y[std::size_t(o) * height * width + p] = std::max(0.0, sum);
                }
            x = y;
        }
        // (C, T', F') -> (T', C * F')
        Matrix flat(std::size_t(height) * c * width);
        // Each time step becomes one row with all mel positions of channel 0, then of channel 1,
        // and so on. The columns of the `pre_encode.out` weight are in that order; swapping the
        // two inner indices would keep the shape but mix up the inputs.
        for (int tt = 0; tt < height; ++tt)
            for (int ch = 0; ch < c; ++ch)
                for (int f = 0; f < width; ++f)
                    flat[std::size_t(tt) * c * width + std::size_t(ch) * width + f] = x[(std::size_t(ch) * height + tt) * width + f];
        Matrix e = linear(flat, height, "encoder.pre_encode.out", d, c * width);
        // Takes the valid count through the same three halvings as the image height. For 200 valid
        // frames that is 100, 50, 25, while the 201 rows become 101, 51, 26, so one row is
        // padding. For 37 valid frames both paths end at 5 and nothing is dropped.
        int length = features.valid;
        for (int i = 0; i < 3; ++i) length = int(std::floor((length - 1) / 2.0) + 1);
        const int n = length;
        // NeMo runs the padded frames masked; the valid ones are what the reference keeps.
        Matrix xs(e.begin(), e.begin() + std::ptrdiff_t(n) * d);
        for (auto& v : xs) v *= s.xScaling ? std::sqrt(double(d)) : 1.0;
        // One row for each distance between two frames, from n - 1 down to -(n - 1); for n = 3 the
        // rows stand for 2, 1, 0, -1, -2. The attention's shift relies on this descending order.
        // Sines fill the even columns and cosines the odd ones, so d must be even.
        Matrix pos(std::size_t(2 * n - 1) * d);
        for (int r = 0; r < 2 * n - 1; ++r)
            for (int i = 0; i < d / 2; ++i) {
                const double p = n - 1 - r, div = std::exp(2.0 * i * -(std::log(10000.0) / d));
                pos[std::size_t(r) * d + 2 * i] = std::sin(p * div);
                pos[std::size_t(r) * d + 2 * i + 1] = std::cos(p * div);
            }
        for (int l = 0; l < s.layers; ++l) xs = layer(xs, n, pos, "encoder.layers." + std::to_string(l) + ".");
        return xs;
    }

    // One Conformer block: half a feed-forward step, attention, convolution, the second half step,
    // then a final norm. x is taken by value and updated in place, each part normalising its own
    // input and adding its output back, so the order of the parts matters.
    Matrix layer(Matrix x, int n, const Matrix& pos, const std::string& p) const {
        const int d = s.modelDim, ff = d * s.feedForwardFactor, heads = s.heads, dk = d / heads;
        // Captures x by reference, so each call reads the current state and adds to it. Only half
        // of the output is added, because the block has two such steps around attention and
        // convolution.
        auto feedForward = [&](const std::string& norm, const std::string& module) {
            Matrix hdn = linear(layerNorm(x, n, d, p + norm), n, p + module + ".linear1", ff, d);
            for (auto& v : hdn) v = silu(v);
            Matrix out = linear(hdn, n, p + module + ".linear2", d, ff);
            for (std::size_t i = 0; i < x.size(); ++i) x[i] += 0.5 * out[i];
        };
        feedForward("norm_feed_forward1", "feed_forward1");
        // Attention, as NeMo's RelPositionMultiHeadAttention computes it.
        Matrix a = layerNorm(x, n, d, p + "norm_self_att");
        // The heads share these matrices: head h uses columns h * dk to h * dk + dk - 1 of the
        // query, key, value and position rows, and writes the same columns of `context`.
        Matrix q = linear(a, n, p + "self_attn.linear_q", d, d), k = linear(a, n, p + "self_attn.linear_k", d, d),
               v = linear(a, n, p + "self_attn.linear_v", d, d);
        Matrix pp = linear(pos, 2 * n - 1, p + "self_attn.linear_pos", d, d, false);
        Matrix context(std::size_t(n) * d, 0.0);
        for (int h = 0; h < heads; ++h) {
            const int pl = 2 * n - 1;
            // `bd` scores each query against every relative distance, and `ac` scores it against
            // every key. The learned bias v goes with distance and the bias u with content;
            // swapping them would keep all shapes valid.
            Matrix bd(std::size_t(n) * pl);
            Matrix ac(std::size_t(n) * n);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < pl; ++j) {
                    double sum = 0;
                    for (int c = 0; c < dk; ++c)
                        sum += (q[std::size_t(i) * d + h * dk + c] + t(p + "self_attn.pos_bias_v")[std::size_t(h * dk + c)]) *
                               pp[std::size_t(j) * d + h * dk + c];
                    bd[std::size_t(i) * pl + j] = sum;
                }
                for (int j = 0; j < n; ++j) {
                    double sum = 0;
                    for (int c = 0; c < dk; ++c)
                        sum += (q[std::size_t(i) * d + h * dk + c] + t(p + "self_attn.pos_bias_u")[std::size_t(h * dk + c)]) *
                               k[std::size_t(j) * d + h * dk + c];
                    ac[std::size_t(i) * n + j] = sum;
                }
            }
            // rel_shift: pad one zero column on the left, view as (pl + 1, n), drop the first
            // row, view as (n, pl), keep the first n columns.
            Matrix padded;
            for (int i = 0; i < n; ++i) {
                padded.push_back(0.0);
                for (int j = 0; j < pl; ++j) padded.push_back(bd[std::size_t(i) * pl + j]);
            }
            // After the shift, entry (i, j) is `bd[i][n - 1 + j - i]`, the row of `pos` for
            // distance i - j. With n = 3, i = 2, j = 0 it reads padded[3 + 10] = padded[13], which
            // is row 2, column 1 of the padded table: `bd[2][0]`, distance 2.
            Matrix shifted(padded.begin() + n, padded.end());
            for (int i = 0; i < n; ++i) {
                std::vector<double> scores(static_cast<std::size_t>(n));
                // Subtracting the largest score before `exp` makes the largest term 1, so the
                // softmax cannot overflow and `total` is at least 1. No mask is needed, since
                // padded frames were already cut off in `encoder`.
                double top = -1e300;
                for (int j = 0; j < n; ++j) {
                    scores[std::size_t(j)] = (ac[std::size_t(i) * n + j] + shifted[std::size_t(i) * pl + j]) / std::sqrt(double(dk));
                    top = std::max(top, scores[std::size_t(j)]);
                }
                double total = 0;
                for (auto& sc : scores) total += (sc = std::exp(sc - top));
                for (int j = 0; j < n; ++j)
                    for (int c = 0; c < dk; ++c)
                        context[std::size_t(i) * d + h * dk + c] += scores[std::size_t(j)] / total * v[std::size_t(j) * d + h * dk + c];
            }
        }
        Matrix attended = linear(context, n, p + "self_attn.linear_out", d, d);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += attended[i];
        // Convolution module.
        Matrix cv = linear(layerNorm(x, n, d, p + "norm_conv"), n, p + "conv.pointwise_conv1", 2 * d, d);
        // The first d columns are the signal and the last d its gate: each value is multiplied by
        // the sigmoid of the column d places further on.
        Matrix glu(std::size_t(n) * d);
        for (int tt = 0; tt < n; ++tt)
            for (int c = 0; c < d; ++c)
                glu[std::size_t(tt) * d + c] = cv[std::size_t(tt) * 2 * d + c] * sigmoid(cv[std::size_t(tt) * 2 * d + d + c]);
        Matrix dw(glu.size());
        // Pads equally on both sides, so with an odd kernel the output frame sits in the middle of
        // its inputs. A kernel of 3 gives pad 1 and reads frames tt - 1 to tt + 1; frames beyond
        // either end count as zero.
        const int kernel = s.convKernel, pad = (kernel - 1) / 2;
        for (int tt = 0; tt < n; ++tt)
            for (int c = 0; c < d; ++c) {
                double sum = t(p + "conv.depthwise_conv.bias")[std::size_t(c)];
                for (int j = 0; j < kernel; ++j) {
                    const int src = tt - pad + j;
                    if (src >= 0 && src < n) sum += t(p + "conv.depthwise_conv.weight")[std::size_t(c) * kernel + j] * glu[std::size_t(src) * d + c];
                }
                // Batch norm in inference form: it uses the stored running mean and variance
                // rather than statistics of this audio, so a frame's result does not depend on the
                // length of the clip.
                const double normed = (sum - t(p + "conv.batch_norm.running_mean")[std::size_t(c)]) /
                                          std::sqrt(t(p + "conv.batch_norm.running_var")[std::size_t(c)] + 1e-5) *
                                          t(p + "conv.batch_norm.weight")[std::size_t(c)] +
                                      t(p + "conv.batch_norm.bias")[std::size_t(c)];
                dw[std::size_t(tt) * d + c] = silu(normed);
            }
        Matrix conv2 = linear(dw, n, p + "conv.pointwise_conv2", d, d);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += conv2[i];
        feedForward("norm_feed_forward2", "feed_forward2");
        return layerNorm(x, n, d, p + "norm_out");
    }

    struct Token {
        // `frame` is the encoder frame on which the token was chosen, before the skip, and
        // `duration` is the skip in encoder frames, not an index into the list of durations.
        int id, frame, duration;
    };

    std::vector<Token> decode(const Matrix& enc, int frames) const {
        const int h = s.predictionHidden, j = s.jointHidden, v = s.vocabulary, layers = s.predictionLayers;
        std::vector<double> hid(std::size_t(layers) * h, 0.0), cel(hid.size(), 0.0);
        // Runs one step of the stacked LSTM and returns the top layer's output, updating the given
        // states in place. A negative token means that nothing has been emitted yet and gives an
        // all-zero input instead of an embedding.
        auto predict = [&](int token, std::vector<double>& hs, std::vector<double>& cs) {
            std::vector<double> x(std::size_t(h), 0.0);
            if (token >= 0)
                for (int i = 0; i < h; ++i) x[std::size_t(i)] = t("decoder.prediction.embed.weight")[std::size_t(token) * h + i];
            for (int l = 0; l < layers; ++l) {
                const std::string p = "decoder.prediction.dec_rnn.lstm." + std::to_string(l) + ".";
                // The four blocks of h values are the input gate, forget gate, candidate and
                // output gate, in that order. All of them are computed before the state changes,
                // because every gate reads the whole previous hidden vector of the layer.
                std::vector<double> gates(std::size_t(4 * h));
                for (int r = 0; r < 4 * h; ++r) {
                    double sum = t(p + "bias")[std::size_t(r)];
                    for (int i = 0; i < h; ++i)
                        sum += t(p + "Wx")[std::size_t(r) * h + i] * x[std::size_t(i)] +
                               t(p + "Wh")[std::size_t(r) * h + i] * hs[std::size_t(l) * h + i];
                    gates[std::size_t(r)] = sum;
                }
                for (int i = 0; i < h; ++i) {
                    const double ig = sigmoid(gates[std::size_t(i)]), fg = sigmoid(gates[std::size_t(h + i)]),
                                 gg = std::tanh(gates[std::size_t(2 * h + i)]), og = sigmoid(gates[std::size_t(3 * h + i)]);
                    cs[std::size_t(l) * h + i] = fg * cs[std::size_t(l) * h + i] + ig * gg;
                    hs[std::size_t(l) * h + i] = og * std::tanh(cs[std::size_t(l) * h + i]);
                    // The new hidden state becomes the input of the next layer, which is why the
                    // embedding and all layers share the width h.
                    x[std::size_t(i)] = hs[std::size_t(l) * h + i];
                }
            }
            return x;
        };
        Matrix encProjected = linear(enc, frames, "joint.enc", j, s.modelDim);
        std::vector<Token> tokens;
        int last = -1;
        int frame = 0;
        while (frame < frames) {
            int symbols = 0;
            bool stay = true;
            while (stay && symbols < s.maxSymbols) {
                // The step runs on copies, and they are kept only if a real token comes out. A
                // blank must leave the prediction state as it was, as if the step had not
                // happened.
                auto hs = hid, cs = cel;
                const auto g = predict(last, hs, cs);
                const Matrix pj = linear(Matrix(g.begin(), g.end()), 1, "joint.pred", j, h);
                Matrix z(static_cast<std::size_t>(j));
                for (int i = 0; i < j; ++i) z[std::size_t(i)] = std::max(0.0, encProjected[std::size_t(frame) * j + i] + pj[std::size_t(i)]);
                const int outputs = v + 1 + int(s.durations.size());
                const Matrix logits = linear(z, 1, "joint.joint_net.2", outputs, j);
                // The joint's outputs hold the vocabulary, then the blank at index v, then one
                // score per duration. The two choices are made separately, each within its own
                // range, so a blank also carries a duration.
                const int token = int(std::max_element(logits.begin(), logits.begin() + v + 1) - logits.begin());
                const int choice = int(std::max_element(logits.begin() + v + 1, logits.end()) - (logits.begin() + v + 1));
                const int skip = s.durations[std::size_t(choice)];
                if (token != v) {
                    tokens.push_back({token, frame, skip});
                    last = token;
                    hid = hs;
                    cel = cs;
                }
                ++symbols;
                frame += skip;
                stay = skip == 0;
            }
            // Guarantees progress: a model that keeps choosing duration 0 would otherwise stay on
            // this frame forever. A blank with duration 0 changes neither state nor frame, so it
            // repeats until this limit. Only the count is tested, so the extra step is added even
            // if the last symbol moved on.
            if (symbols == s.maxSymbols) ++frame;
        }
        return tokens;
    }
};

// Divides the largest absolute difference by the largest absolute reference value, so entries near
// zero do not inflate the result: a peak of 4 and a worst difference of 0.002 give 5e-4. The floor
// of 1e-6 avoids dividing by zero. The reference must hold at least `count` values.
double maxRelativeError(const Matrix& reference, const float* actual, std::size_t count) {
    double scale = 1e-6, worst = 0;
    for (std::size_t i = 0; i < count; ++i) scale = std::max(scale, std::abs(reference[i]));
    for (std::size_t i = 0; i < count; ++i) worst = std::max(worst, std::abs(reference[i] - actual[i]));
    return worst / scale;
}

// With `bits` at 0 the model loads without asking for quantization; otherwise the weights are
// quantized in groups of 32.
std::shared_ptr<const ParakeetModel> loadFolder(const std::filesystem::path& folder, int bits = 0) {
    ParakeetLoadOptions options;
    options.precision.bits = bits;
    options.precision.groupSize = 32;
    return ParakeetModel::load(folder.string(), options);
}

}  // namespace

TEST(ParakeetModel, MatchesThePlainReferenceForward) {
    ParakeetShape shape;
    const ParakeetFolderWriter writer(11, shape);
    const auto folder = temporaryFolder("parakeet-float");
    writer.write(folder);
    const auto model = loadFolder(folder);
    ThreadPool pool(3);
    const Reference reference{writer, writer.shape()};

    // The lengths give 37, 161 and 200 valid feature frames, and 5, 21 and 25 encoder frames. Only
    // the last one leaves a padded encoder row to cut, so it checks that the model drops it too.
    for (const double seconds : {0.37, 1.61, 2.0}) {
        SCOPED_TRACE(seconds);
        const auto audio = testAudio(seconds);
        const auto expected = referenceFeatures(audio, shape.melBins);
        const MelFeatures features = model->frontEnd().compute(audio.data(), audio.size(), &pool);
        // The sizes are asserted before the values, because the comparison runs over the model's
        // count and would read past the end of a shorter reference.
        ASSERT_EQ(features.frames, expected.frames);
        ASSERT_EQ(features.validFrames, expected.valid);
        EXPECT_LT(maxRelativeError(expected.values, features.values.data(), features.values.size()), 2e-4);

        const Matrix encoderExpected = reference.encoder(expected);
        // The model's encoder gets the model's own features while the reference gets its own, so
        // this tolerance covers the error of both stages and is wider than the one for features.
        const EncoderOutput encoded = model->encoder().forward(features.values.data(), features.frames,
                                                               features.validFrames, pool);
        ASSERT_EQ(std::size_t(encoded.frames) * encoded.dim, encoderExpected.size());
        EXPECT_EQ(encoded.frames, ParakeetEncoder::outputFrames(model->config(), expected.valid));
        EXPECT_LT(maxRelativeError(encoderExpected, encoded.values.data(), encoded.values.size()), 1e-3);

        const auto tokensExpected = reference.decode(encoderExpected, encoded.frames);
        const auto tokens = model->transducer().decodeGreedy(encoded, pool);
        ASSERT_EQ(tokens.size(), tokensExpected.size());
        // Two empty lists would also match, so this makes sure that the loop below really compares
        // something.
        ASSERT_FALSE(tokens.empty());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].id, tokensExpected[i].id) << i;
            EXPECT_EQ(tokens[i].frame, tokensExpected[i].frame) << i;
            EXPECT_EQ(tokens[i].duration, tokensExpected[i].duration) << i;
            // The reference computes no confidence, so only the range is checked here.
            EXPECT_GT(tokens[i].confidence, 0.0f);
            EXPECT_LE(tokens[i].confidence, 1.0f);
        }
        // The whole path in one call gives the same tokens.
        const auto direct = model->recognize(audio.data(), audio.size(), pool);
        ASSERT_EQ(direct.size(), tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(direct[i].id, tokens[i].id);
    }
}

TEST(ParakeetModel, QuantizesFloatMatricesAtLoadAndKeepsAQuantizedCheckpoint) {
    ParakeetShape shape;
    const auto audio = testAudio(1.61);
    ThreadPool pool(2);

    // Float weights quantized to 8 bits at load: the encoder frames stay close to the float ones.
    const ParakeetFolderWriter floats(5, shape, FloatStorage::bf16);
    const auto floatFolder = temporaryFolder("parakeet-bf16");
    floats.write(floatFolder);
    const auto exact = loadFolder(floatFolder, 0), eightBit = loadFolder(floatFolder, 8);
    // Shows that the matrices really became smaller. If the 8-bit option were ignored, both models
    // would be the same and the closeness check below would pass without testing anything.
    EXPECT_LT(eightBit->byteCount(), exact->byteCount() / 2);
    const auto features = exact->frontEnd().compute(audio.data(), audio.size());
    const auto a = exact->encoder().forward(features.values.data(), features.frames, features.validFrames, pool);
    const auto b = eightBit->encoder().forward(features.values.data(), features.frames, features.validFrames, pool);
    // The yardstick here is the unquantized model's own output, not the forward in doubles, so the
    // error measures only what quantizing at load changes. Rounding to 8 bits is real loss, hence
    // a limit of 0.05.
    const Matrix reference(a.values.begin(), a.values.end());
    EXPECT_LT(maxRelativeError(reference, b.values.data(), b.values.size()), 0.05);

    // A checkpoint stored as the hub's 8-bit words loads as it is and runs exactly on them.
    const ParakeetFolderWriter quantized(5, shape, FloatStorage::bf16, 8, 32);
    const auto quantizedFolder = temporaryFolder("parakeet-q8");
    quantized.write(quantizedFolder);
    const auto model = loadFolder(quantizedFolder, 4);  // its own scheme wins over the load option
    const Reference referenceOfWords{quantized, quantized.shape()};
    const auto expected = referenceFeatures(audio, shape.melBins);
    const Matrix encoderExpected = referenceOfWords.encoder(expected);
    const auto encoded = model->encoder().forward(features.values.data(), features.frames, features.validFrames, pool);
    // The limit is as tight as in the float test, because the reference computes with the writer's
    // own values and no new rounding is expected. Quantizing again to the 4 bits requested above
    // would add error of its own.
    EXPECT_LT(maxRelativeError(encoderExpected, encoded.values.data(), encoded.values.size()), 1e-3);
    const auto tokens = model->transducer().decodeGreedy(encoded, pool);
    const auto tokensExpected = referenceOfWords.decode(encoderExpected, encoded.frames);
    ASSERT_EQ(tokens.size(), tokensExpected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].id, tokensExpected[i].id);
}

TEST(ParakeetModel, ABadFolderFailsNamingWhatIsWrong) {
    ParakeetShape shape;
    // `breakIt` receives a complete, loadable folder and damages one thing in it; `message` is a
    // piece of text that the resulting error must contain.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> breakIt;
        std::string message;
    };
    // Writes the folder's configuration again with `edit` applied.
    const auto editedConfig = [shape](std::function<void(nlohmann::json&)> edit) {
        return [shape, edit](const std::filesystem::path& folder) {
            auto config = ParakeetFolderWriter(3, shape).config();
            edit(config);
            std::ofstream(folder / "config.json") << config.dump();
        };
    };
    const std::vector<Case> cases = {
        {"missing tensor",
         [](const std::filesystem::path& folder) {
             std::filesystem::remove(folder / "model.safetensors");
             ParakeetShape other;
             // Only the weights file is moved back, so the folder's configuration still asks for
             // the full number of layers and layer 1 is the first one without tensors.
             other.layers = 1;  // a folder whose weights stop after layer 0
             ParakeetFolderWriter(3, other).write(folder / "short");
             std::filesystem::rename(folder / "short" / "model.safetensors", folder / "model.safetensors");
         },
         "encoder.layers.1."},
        {"wrong shape",
         [](const std::filesystem::path& folder) {
             ParakeetShape other;
             // All tensor names are present here, but the depthwise kernel is 3 wide instead of
             // the width the configuration gives, so checking names alone would not find the
             // error.
             other.convKernel = 3;
             ParakeetFolderWriter(3, other).write(folder / "other");
             std::filesystem::rename(folder / "other" / "model.safetensors", folder / "model.safetensors");
         },
         "conv.depthwise_conv.weight"},
        {"download cut short",
         [](const std::filesystem::path& folder) {
             const auto path = folder / "model.safetensors";
             // The safetensors header is at the start of the file, so after the cut it may still
             // describe tensors whose bytes are gone.
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         },
         "model.safetensors"},
        {"no weights", [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "model.safetensors"); },
         "No weights"},
        {"no vocabulary", editedConfig([](nlohmann::json& config) { config["joint"].erase("vocabulary"); }), "joint.vocabulary"},
        {"not a transducer", editedConfig([](nlohmann::json& config) { config["decoding"]["model_type"] = "rnnt"; }), "only TDT"},
        // Front ends that would take gigabytes to build are refused before anything is built.
        {"an absurd FFT and feature count",
         editedConfig([](nlohmann::json& config) {
             // A size of 65536 has 32769 frequency bins, and the features are set to the same
             // number, so the values agree with each other and only the limit can refuse them. A
             // full filter table would hold 32769 * 32769 floats, about 4.3 GB.
             config["preprocessor"]["n_fft"] = 65536;
             config["preprocessor"]["features"] = 32769;
             config["encoder"]["feat_in"] = 32769;
         }),
         "\"preprocessor.n_fft\" is 65536, more than the 8192 a speech model uses"},
        {"features beyond any speech model's",
         editedConfig([](nlohmann::json& config) {
             // 8192 is exactly the largest size allowed and gives 4097 bins, enough for 4000
             // features, so loading gets past the FFT check and must stop at the feature count.
             config["preprocessor"]["n_fft"] = 8192;
             config["preprocessor"]["features"] = 4000;
             config["encoder"]["feat_in"] = 4000;
         }),
         "\"preprocessor.features\" is 4000, more than the 512 a speech model uses"},
        {"a sample rate of no audio", editedConfig([](nlohmann::json& config) { config["preprocessor"]["sample_rate"] = 5000000; }),
         "\"preprocessor.sample_rate\" must be from 8000 to 96000 Hz"},
        {"features the weights were not made for",
         editedConfig([](nlohmann::json& config) {
             // Every limit is respected and the encoder input agrees, so only the weights can
             // reveal the mismatch. Three halvings take 256 bins to 128, 64 and 32, and
             // `pre_encode.out` would need 32 inputs per channel.
             config["preprocessor"]["n_fft"] = 1024;
             config["preprocessor"]["features"] = 256;
             config["encoder"]["feat_in"] = 256;
         }),
         "encoder.pre_encode.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder named after it, so damage done by one case cannot reach the
        // next.
        const auto folder = temporaryFolder(std::string("parakeet-bad-") + c.name);
        ParakeetFolderWriter(3, shape).write(folder);
        c.breakIt(folder);
        try {
            // Loading has to throw; if it returns, the next line records the failure. Only
            // `EngineError` is caught, so an exception of another type also fails the test.
            loadFolder(folder);
            ADD_FAILURE() << "loaded";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ParakeetModel, DecodingEndsWhenTheModelNeverMovesOn) {
    ParakeetShape shape;
    ParakeetFolderWriter writer(9, shape);
    // The joint always answers token 1 with duration 0.
    std::vector<float> bias(std::size_t(shape.vocabulary + 1 + int(shape.durations.size())), 0.0f);
    // 1e4 is meant to outweigh whatever the random weights add, so the choice is the same on every
    // frame and in every prediction state.
    bias[1] = 1e4f;
    bias[std::size_t(shape.vocabulary + 1)] = 1e4f;
    // The change must come before `write`, since the model sees only what is in the folder.
    writer.overwrite("joint.joint_net.2.bias", bias);
    const auto folder = temporaryFolder("parakeet-stuck");
    writer.write(folder);
    const auto model = loadFolder(folder);
    ThreadPool pool(2);
    const auto audio = testAudio(2.0);
    const auto tokens = model->recognize(audio.data(), audio.size(), pool);
    // 32000 samples give 200 valid feature frames and so 25 encoder frames, which makes the
    // expected total 25 times the symbol limit.
    const int frames = ParakeetEncoder::outputFrames(model->config(), int(audio.size() / 160));
    // Each frame gives at most the model's limit of symbols, then time moves on by one frame.
    EXPECT_EQ(int(tokens.size()), frames * shape.maxSymbols);
    // The last token has to come from the last frame (24 here), which shows that decoding went
    // through the whole clip and did not merely stop at some total.
    EXPECT_EQ(tokens.back().frame, frames - 1);
}
