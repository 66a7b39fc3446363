/*
 * Turns log-mel features into encoder frames in two phases: the constructor reads and rearranges
 * the weights once, and forward() then runs them without changing them. forward() shrinks the
 * features in subsample(), drops the padded frames, builds one table of relative positions and
 * passes a single frame buffer through layer() for each Conformer layer. layer() in turn has
 * attention() and convolution() write into a separate buffer that it adds back to the frames.
 * Buffers live within one call, except for the per-thread scratch that attention jobs use. Those
 * jobs call BLAS from pool threads, so the constructor's setting of one OpenBLAS thread has to be
 * in force before forward() runs.
 */
#include "ai/runtime/ParakeetEncoder.h"

#include "ai/runtime/Activations.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace tanvo::runtime {

namespace parakeet {

// Mean and variance are summed in double, and the variance divides by n, so n must be above zero.
// A row {1, 3} has mean 2 and variance 1 and becomes about {-1, 1} before weight and bias. `out`
// may be the same buffer as `x`: a row's statistics are finished before its first write, and each
// output reads only the input at its own index. layer() relies on this for its closing norm.
void layerNorm(const float* x, int rows, int n, const float* weight, const float* bias, float* out) {
    for (int r = 0; r < rows; ++r) {
        const float* in = x + std::size_t(r) * n;
        float* o = out + std::size_t(r) * n;
        double mean = 0;
        for (int i = 0; i < n; ++i) mean += in[i];
        mean /= n;
        double variance = 0;
        for (int i = 0; i < n; ++i) variance += (in[i] - mean) * (in[i] - mean);
        variance /= n;
        const float inverse = float(1.0 / std::sqrt(variance + 1e-5));
        const float m = float(mean);
        for (int i = 0; i < n; ++i) o[i] = (in[i] - m) * inverse * weight[i] + bias[i];
    }
}

// There are three outcomes: a matrix the checkpoint already quantized is kept as it is, a float
// matrix is quantized here when precision.bits is above 0, and otherwise it stays in float.
WeightMatrix loadMatrix(WeightStore& weights, const std::string& module, int rows, int columns,
                        const ParakeetPrecision& precision, bool withBias, bool isConvolution) {
    WeightMatrix matrix;
    if (isConvolution) {
        // A 1x1 convolution is stored as rows x 1 x columns.
        matrix.rows = rows;
        matrix.columns = columns;
        matrix.dense = weights.floats(module + ".weight", {rows, 1, columns});
        if (withBias) matrix.bias = weights.floats(module + ".bias", {rows}, Requirement::optional);
    } else {
        matrix = weights.matrix(module, rows, columns, Requirement::required, withBias);
    }
    // Float weights were copied out; quantized words of the checkpoint are read in place.
    if (!matrix.isQuantized()) weights.releasePages(module + ".weight");
    const QuantizationScheme scheme{precision.bits, precision.groupSize};
    // A column count the scheme does not support is no error: the matrix simply stays dense, so
    // callers cannot assume that bits > 0 means quantized.
    if (!matrix.isQuantized() && precision.bits > 0 && isSupportedScheme(scheme, columns)) {
        matrix.quantized = quantizeMatrix(matrix.dense.data(), rows, columns, scheme);
        // Swapping with an empty temporary frees the float storage at once, where clear() would
        // keep the capacity and hold both forms of the matrix in memory.
        std::vector<float>().swap(matrix.dense);
    }
    return matrix;
}

}  // namespace parakeet

namespace {

using parakeet::layerNorm;
using parakeet::loadMatrix;

std::vector<float> readFloats(WeightStore& weights, const std::string& name, const std::vector<std::int64_t>& shape,
                              Requirement requirement = Requirement::required) {
    // The pages are released only after the values are in their own vector, which is what the
    // caller keeps.
    auto values = weights.floats(name, shape, requirement);
    weights.releasePages(name);
    return values;
}

// A per-channel kernel stored channels x taps, turned to taps x channels so that the inner loops
// run over channels.
std::vector<float> tapsMajor(const std::vector<float>& kernel, int channels, int taps) {
    // `kernel` must hold channels x taps values. With 2 channels and 3 taps, channel 1's tap 0
    // moves from index 3 to index 1, next to channel 0's tap 0. A 3x3 kernel counts as 9 taps,
    // numbered row * 3 + column.
    std::vector<float> out(kernel.size());
    for (int c = 0; c < channels; ++c)
        for (int t = 0; t < taps; ++t) out[std::size_t(t) * channels + c] = kernel[std::size_t(c) * taps + t];
    return out;
}

// Output size of a 3-wide, stride-2 convolution padded by 1 on each side.
int halved(int size) { return size >= 1 ? (size - 1) / 2 + 1 : 0; }

// Scratch buffers of one thread, kept between calls.
std::vector<float>& scratch(int slot, std::size_t size) {
    // Each thread has its own four buffers, so pool jobs need no lock. A buffer only grows and
    // keeps old contents, so the user must overwrite the part it asked for. Asking for the same
    // slot twice on one thread gives the same memory, hence a distinct slot for each buffer in use
    // at once.
    thread_local std::vector<float> buffers[4];
    auto& buffer = buffers[slot];
    if (buffer.size() < size) buffer.resize(size);
    return buffer;
}

}  // namespace

int ParakeetEncoder::outputFrames(const ParakeetConfig& config, int validFrames) {
    // Negative input counts as zero, and zero stays zero through the loop. Each stage rounds up,
    // as halved() does for the real convolutions: 100 frames become 50, 25, then 13 over three
    // stages. The two formulas must agree, or forward() would keep the wrong number of frames.
    int frames = std::max(0, validFrames);
    for (int i = 0; i < config.subsamplingStages(); ++i) frames = (frames + 1) / 2;
    return frames;
}

// Tensors are looked up by name, so the order of reading here need not match the file. The
// OpenBLAS thread count is a process-wide setting, so building an encoder also changes it for
// other users of the library.
ParakeetEncoder::ParakeetEncoder(const ParakeetConfig& config, WeightStore& weights, const ParakeetPrecision& precision)
    : config_(config) {
    // The pool's threads call SGEMM themselves.
    openblas_set_num_threads(1);
    const int d = config.modelDim, channels = config.subsamplingChannels, k = config.convKernel;
    // The heads are cut as slices of headDim columns at h * headDim, which cover a whole row only
    // if heads divides d: 1024 and 8 give slices of 128.
    const int heads = config.heads, headDim = d / heads;
    const std::string pre = "encoder.pre_encode.conv.";
    subsampling_.firstConvolution = tapsMajor(readFloats(weights, pre + "0.weight", {channels, 3, 3, 1}), channels, 9);
    subsampling_.firstConvolutionBias = readFloats(weights, pre + "0.bias", {channels});
    for (int stage = 1; stage < config.subsamplingStages(); ++stage) {
        SubsamplingWeights::Stage s;
        // The indices follow a sequence in which the activations take numbers but have no weights:
        // stage 1 reads 2 and 3, stage 2 reads 5 and 6, and 1 and 4 are skipped.
        const std::string depthwise = pre + std::to_string(3 * stage - 1), pointwise = pre + std::to_string(3 * stage);
        s.depthwise = tapsMajor(readFloats(weights, depthwise + ".weight", {channels, 3, 3, 1}), channels, 9);
        s.depthwiseBias = readFloats(weights, depthwise + ".bias", {channels});
        // This matrix is filled by hand instead of through loadMatrix, so it stays in float
        // whatever the precision asks for.
        s.pointwise.rows = s.pointwise.columns = channels;
        s.pointwise.dense = readFloats(weights, pointwise + ".weight", {channels, 1, 1, channels});
        s.pointwise.bias = readFloats(weights, pointwise + ".bias", {channels});
        subsampling_.stages.push_back(std::move(s));
    }
    // The column count has to equal channels times the width subsample() ends with. 128 bins
    // halved three times leave 16, so 256 channels give 4096 columns.
    subsampling_.output = loadMatrix(weights, "encoder.pre_encode.out", d, channels * config.subsampledMelBins(),
                                     precision, true);

    const bool bias = config.useBias;
    for (int i = 0; i < config.layers; ++i) {
        const std::string p = "encoder.layers." + std::to_string(i) + ".";
        ConformerLayerWeights w;
        auto norm = [&](const std::string& name, std::vector<float>& weight, std::vector<float>& shift) {
            weight = readFloats(weights, p + name + ".weight", {d});
            shift = readFloats(weights, p + name + ".bias", {d});
        };
        norm("norm_feed_forward1", w.feedForward1NormWeight, w.feedForward1NormBias);
        w.feedForward1Up = loadMatrix(weights, p + "feed_forward1.linear1", config.feedForwardDim, d, precision, bias);
        w.feedForward1Down = loadMatrix(weights, p + "feed_forward1.linear2", d, config.feedForwardDim, precision, bias);
        norm("norm_self_att", w.attentionNormWeight, w.attentionNormBias);
        w.query = loadMatrix(weights, p + "self_attn.linear_q", d, d, precision, bias);
        w.key = loadMatrix(weights, p + "self_attn.linear_k", d, d, precision, bias);
        w.value = loadMatrix(weights, p + "self_attn.linear_v", d, d, precision, bias);
        w.output = loadMatrix(weights, p + "self_attn.linear_out", d, d, precision, bias);
        // The position projection is read without a bias even when useBias is set.
        w.position = loadMatrix(weights, p + "self_attn.linear_pos", d, d, precision, false);
        w.positionBiasU = readFloats(weights, p + "self_attn.pos_bias_u", {heads, headDim});
        w.positionBiasV = readFloats(weights, p + "self_attn.pos_bias_v", {heads, headDim});
        norm("norm_conv", w.convolutionNormWeight, w.convolutionNormBias);
        // Twice d rows, because convolution() uses the first d outputs as values and the other d
        // as their gates.
        w.pointwise1 = loadMatrix(weights, p + "conv.pointwise_conv1", 2 * d, d, precision, bias, true);
        w.depthwise = tapsMajor(readFloats(weights, p + "conv.depthwise_conv.weight", {d, k, 1}), d, k);
        w.depthwiseBias = readFloats(weights, p + "conv.depthwise_conv.bias", {d}, Requirement::optional);
        // A missing bias becomes zeros so that convolution() can start every output row by copying
        // it, with no special case.
        if (w.depthwiseBias.empty()) w.depthwiseBias.assign(std::size_t(d), 0.0f);
        w.pointwise2 = loadMatrix(weights, p + "conv.pointwise_conv2", d, d, precision, bias, true);
        const auto gamma = readFloats(weights, p + "conv.batch_norm.weight", {d});
        const auto beta = readFloats(weights, p + "conv.batch_norm.bias", {d});
        const auto mean = readFloats(weights, p + "conv.batch_norm.running_mean", {d});
        const auto variance = readFloats(weights, p + "conv.batch_norm.running_var", {d});
        w.batchNormScale.resize(std::size_t(d));
        w.batchNormShift.resize(std::size_t(d));
        for (int c = 0; c < d; ++c) {
            // Written as a negated comparison so that NaN is rejected too; either value would
            // otherwise turn the scale below into NaN or an unusable number.
            if (!(variance[std::size_t(c)] >= 0))
                throw EngineError(EngineError::Kind::invalidModel, "Tensor \"" + p + "conv.batch_norm.running_var\" in " +
                                                                       weights.fileOf(p + "conv.batch_norm.running_var") +
                                                                       " holds a negative variance");
            // Batch norm with fixed statistics, (v - mean) / sqrt(variance + 1e-5) * gamma + beta,
            // is folded into v * scale + shift. With gamma 2, variance 4, mean 3 and beta 1, scale
            // is about 1 and shift about -2, so v = 5 gives 3 either way. The shift uses the
            // finished scale, so it must be computed second.
            w.batchNormScale[std::size_t(c)] = float(gamma[std::size_t(c)] / std::sqrt(double(variance[std::size_t(c)]) + 1e-5));
            w.batchNormShift[std::size_t(c)] = beta[std::size_t(c)] - mean[std::size_t(c)] * w.batchNormScale[std::size_t(c)];
        }
        norm("norm_feed_forward2", w.feedForward2NormWeight, w.feedForward2NormBias);
        w.feedForward2Up = loadMatrix(weights, p + "feed_forward2.linear1", config.feedForwardDim, d, precision, bias);
        w.feedForward2Down = loadMatrix(weights, p + "feed_forward2.linear2", d, config.feedForwardDim, precision, bias);
        norm("norm_out", w.outputNormWeight, w.outputNormBias);
        layers_.push_back(std::move(w));
    }
}

std::size_t ParakeetEncoder::byteCount() const {
    // The sum covers the WeightMatrix members; norms, position biases and depthwise kernels, held
    // as plain vectors, are not counted.
    std::size_t bytes = subsampling_.output.byteCount();
    for (const auto& s : subsampling_.stages) bytes += s.pointwise.byteCount();
    for (const auto& w : layers_)
        for (const WeightMatrix* m : {&w.feedForward1Up, &w.feedForward1Down, &w.query, &w.key, &w.value, &w.output,
                                      &w.position, &w.pointwise1, &w.pointwise2, &w.feedForward2Up, &w.feedForward2Down})
            bytes += m->byteCount();
    return bytes;
}

std::vector<float> ParakeetEncoder::subsample(const float* features, int frames, int& outFrames, ThreadPool& pool) const {
    const int channels = config_.subsamplingChannels;
    int height = halved(frames), width = halved(config_.melBins);
    // Image layout from here on: height (time) x width (frequency) x channels.
    std::vector<float> image(std::size_t(height) * width * channels);
    const int inWidth = config_.melBins;
    const auto& kernel = subsampling_.firstConvolution;
    // Each job writes only its own output rows of the image, so rows can run in parallel without
    // locking.
    pool.parallelFor(height, 1, [&](int begin, int end) {
        for (int h = begin; h < end; ++h)
            for (int w = 0; w < width; ++w) {
                float* out = image.data() + (std::size_t(h) * width + w) * channels;
                std::copy(subsampling_.firstConvolutionBias.begin(), subsampling_.firstConvolutionBias.end(), out);
                for (int kh = 0; kh < 3; ++kh) {
                    // Output h is centred on input row 2h, so h = 0 covers rows -1, 0 and 1.
                    // Skipping a row or column outside the input has the effect of zero padding.
                    // With 5 input rows the last output, h = 2, covers 3, 4 and 5 and skips 5.
                    const int y = 2 * h - 1 + kh;
                    if (y < 0 || y >= frames) continue;
                    for (int kw = 0; kw < 3; ++kw) {
                        const int x = 2 * w - 1 + kw;
                        if (x < 0 || x >= inWidth) continue;
                        // The input has a single channel, so one feature value is spread over all
                        // output channels, each with its own tap.
                        const float value = features[std::size_t(y) * inWidth + x];
                        const float* tap = kernel.data() + std::size_t(kh * 3 + kw) * channels;
                        for (int c = 0; c < channels; ++c) out[c] += value * tap[c];
                    }
                }
                for (int c = 0; c < channels; ++c) out[c] = std::max(0.0f, out[c]);
            }
    });
    for (const auto& stage : subsampling_.stages) {
        // The old sizes are kept because the loops below still index the previous image with them
        // while height and width already describe the new one.
        const int inHeight = height, inWidthNow = width;
        height = halved(inHeight);
        width = halved(inWidthNow);
        std::vector<float> depthwise(std::size_t(height) * width * channels);
        pool.parallelFor(height, 1, [&](int begin, int end) {
            for (int h = begin; h < end; ++h)
                for (int w = 0; w < width; ++w) {
                    float* out = depthwise.data() + (std::size_t(h) * width + w) * channels;
                    std::copy(stage.depthwiseBias.begin(), stage.depthwiseBias.end(), out);
                    for (int kh = 0; kh < 3; ++kh) {
                        const int y = 2 * h - 1 + kh;
                        if (y < 0 || y >= inHeight) continue;
                        for (int kw = 0; kw < 3; ++kw) {
                            const int x = 2 * w - 1 + kw;
                            if (x < 0 || x >= inWidthNow) continue;
                            const float* in = image.data() + (std::size_t(y) * inWidthNow + x) * channels;
                            const float* tap = stage.depthwise.data() + std::size_t(kh * 3 + kw) * channels;
                            for (int c = 0; c < channels; ++c) out[c] += in[c] * tap[c];
                        }
                    }
                }
        });
        // The previous image can be overwritten now that `depthwise` holds all that is needed from
        // it. No activation comes between the depthwise and pointwise steps; the ReLU follows the
        // pair.
        image.assign(depthwise.size(), 0.0f);
        matmul(stage.pointwise, depthwise.data(), height * width, image.data(), pool);
        for (float& value : image) value = std::max(0.0f, value);
    }
    // Channel-major flattening per frame, as NeMo's (batch, channels, time, frequency) view gives.
    const int flat = channels * width;
    std::vector<float> flattened(std::size_t(height) * flat);
    for (int h = 0; h < height; ++h)
        for (int w = 0; w < width; ++w)
            for (int c = 0; c < channels; ++c)
                flattened[std::size_t(h) * flat + std::size_t(c) * width + w] = image[(std::size_t(h) * width + w) * channels + c];
    outFrames = height;
    std::vector<float> projected(std::size_t(height) * config_.modelDim);
    matmul(subsampling_.output, flattened.data(), height, projected.data(), pool);
    return projected;
}

EncoderOutput ParakeetEncoder::forward(const float* features, int frames, int validFrames, ThreadPool& pool) const {
    EncoderOutput result;
    result.dim = config_.modelDim;
    const int length = outputFrames(config_, validFrames);
    // With no audio the result has its dim set, zero frames and no values. Leaving here also keeps
    // the position table below from getting a negative size.
    if (length <= 0 || frames <= 0) return result;
    int subsampled = 0;
    std::vector<float> x = subsample(features, frames, subsampled, pool);
    // Frames past the audio's length come from the front end's padding: NeMo masks them out of
    // every attention and convolution, which is the same as leaving them out.
    const int n = std::min(length, subsampled);
    const int d = config_.modelDim;
    x.resize(std::size_t(n) * d);
    if (config_.xScaling) {
        const float scale = std::sqrt(float(d));
        for (float& value : x) value *= scale;
    }
    // Relative positions n-1 ... -(n-1), sinusoidal in interleaved sine/cosine pairs.
    std::vector<float> positions(std::size_t(2 * n - 1) * d);
    // Row r stands for offset n - 1 - r, so n = 3 gives 2, 1, 0, -1, -2 and offset 0 sits in row n
    // - 1. attention() computes its row numbers from this order. The table is built once per call
    // and each layer projects it with its own matrix.
    for (int r = 0; r < 2 * n - 1; ++r) {
        const double position = double(n - 1 - r);
        for (int i = 0; i < d; i += 2) {
            const double angle = position * std::exp(-double(i) * std::log(10000.0) / d);
            positions[std::size_t(r) * d + i] = float(std::sin(angle));
            // The check keeps an odd d from writing its last cosine into the next row, or past the
            // end on the last one.
            if (i + 1 < d) positions[std::size_t(r) * d + i + 1] = float(std::cos(angle));
        }
    }
    for (const auto& w : layers_) layer(w, x, n, positions, pool);
    result.frames = n;
    result.values = std::move(x);
    return result;
}

void ParakeetEncoder::layer(const ConformerLayerWeights& w, std::vector<float>& x, int n,
                            const std::vector<float>& positions, ThreadPool& pool) const {
    const int d = config_.modelDim, ff = config_.feedForwardDim;
    // These buffers are shared by all the steps below and not cleared in between, so each step has
    // to fill its whole output before it is read.
    std::vector<float> normed(x.size()), delta(x.size()), hidden(std::size_t(n) * ff);
    const auto& act = activations();
    auto feedForward = [&](const std::vector<float>& normWeight, const std::vector<float>& normBias,
                           const WeightMatrix& up, const WeightMatrix& down) {
        layerNorm(x.data(), n, d, normWeight.data(), normBias.data(), normed.data());
        matmul(up, normed.data(), n, hidden.data(), pool);
        act.silu(hidden.data(), hidden.size());
        matmul(down, hidden.data(), n, delta.data(), pool);
        // Each of the two feed-forward steps adds half its output to the frames, while attention
        // and convolution add theirs in full.
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += 0.5f * delta[i];
    };
    feedForward(w.feedForward1NormWeight, w.feedForward1NormBias, w.feedForward1Up, w.feedForward1Down);

    layerNorm(x.data(), n, d, w.attentionNormWeight.data(), w.attentionNormBias.data(), normed.data());
    attention(w, normed.data(), n, positions, delta.data(), pool);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += delta[i];

    layerNorm(x.data(), n, d, w.convolutionNormWeight.data(), w.convolutionNormBias.data(), normed.data());
    convolution(w, normed.data(), n, delta.data(), pool);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += delta[i];

    feedForward(w.feedForward2NormWeight, w.feedForward2NormBias, w.feedForward2Up, w.feedForward2Down);
    // Normalises in place, with no residual added, so the next layer starts from normalised
    // frames.
    layerNorm(x.data(), n, d, w.outputNormWeight.data(), w.outputNormBias.data(), x.data());
}

void ParakeetEncoder::attention(const ConformerLayerWeights& w, const float* normed, int n,
                                const std::vector<float>& positions, float* out, ThreadPool& pool) const {
    const int d = config_.modelDim, heads = config_.heads, headDim = d / heads;
    const int positionRows = 2 * n - 1;
    std::vector<float> q(std::size_t(n) * d), k(q.size()), v(q.size()), p(std::size_t(positionRows) * d),
        context(q.size());
    // Query, key and value come from the same input, so one call produces all three.
    matmul({{&w.query, q.data()}, {&w.key, k.data()}, {&w.value, v.data()}}, normed, n, pool);
    matmul(w.position, positions.data(), positionRows, p.data(), pool);
    const float scale = 1.0f / std::sqrt(float(headDim));
    // Jobs of one head and a block of queries each.
    constexpr int block = 64;
    // Rounds up, so the last block may be short: n = 150 gives blocks of 64, 64 and 22 queries.
    // With 8 heads that makes 24 jobs, and job 10 is head 3, block 1, starting at query 64.
    const int blocks = (n + block - 1) / block;
    pool.parallelFor(heads * blocks, 1, [&](int begin, int end) {
        for (int job = begin; job < end; ++job) {
            const int h = job / blocks, first = (job % blocks) * block, rows = std::min(block, n - first);
            // `rows` consecutive queries against n keys have only n + rows - 1 distinct offsets,
            // so the block needs just that many rows of the position table rather than all 2n - 1.
            const int band = n + rows - 1;
            auto& withU = scratch(0, std::size_t(rows) * headDim);
            auto& withV = scratch(1, std::size_t(rows) * headDim);
            auto& scores = scratch(2, std::size_t(rows) * n);
            auto& relative = scratch(3, std::size_t(rows) * band);
            for (int a = 0; a < rows; ++a)
                for (int c = 0; c < headDim; ++c) {
                    const float value = q[std::size_t(first + a) * d + h * headDim + c];
                    // The two biases are kept apart: u goes into the query compared with the keys,
                    // v into the query compared with the positions.
                    withU[std::size_t(a) * headDim + c] = value + w.positionBiasU[std::size_t(h) * headDim + c];
                    withV[std::size_t(a) * headDim + c] = value + w.positionBiasV[std::size_t(h) * headDim + c];
                }
            // Content scores, then the position scores of relative positions i - j: row
            // n - 1 - i + j of the position projections, a band of rows for this block.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, n, headDim, 1.0f, withU.data(), headDim,
                        k.data() + h * headDim, d, 0.0f, scores.data(), n);
            // The lowest row needed belongs to the block's last query and key 0. For n = 150,
            // first = 64 and rows = 64 it is row 22, and the band of 213 rows ends at 234.
            const int firstRow = n - (first + rows);
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, band, headDim, 1.0f, withV.data(), headDim,
                        p.data() + std::size_t(firstRow) * d + h * headDim, d, 0.0f, relative.data(), band);
            for (int a = 0; a < rows; ++a) {
                float* row = scores.data() + std::size_t(a) * n;
                // Each later query starts one row earlier in the band. In the same example query
                // 64 (a = 0) starts at 63, which is table row 85 = n - 1 - 64, and query 127
                // starts at 0. From there key j is simply j entries further on.
                const float* shifted = relative.data() + std::size_t(a) * band + (rows - 1 - a);
                // Both scores are added before scaling, so the softmax sees one combined score per
                // key. No mask is applied, as forward() has already removed the padded frames.
                for (int j = 0; j < n; ++j) row[j] = (row[j] + shifted[j]) * scale;
                softmax(row, n);
            }
            // Each job fills its own block of query rows and head columns in `context`, so jobs
            // never write the same element and the heads end up side by side for the output
            // projection.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, headDim, n, 1.0f, scores.data(), n,
                        v.data() + h * headDim, d, 0.0f, context.data() + std::size_t(first) * d + h * headDim, d);
        }
    });
    matmul(w.output, context.data(), n, out, pool);
}

void ParakeetEncoder::convolution(const ConformerLayerWeights& w, const float* normed, int n, float* out,
                                  ThreadPool& pool) const {
    // For an odd kernel this centres the window on frame t: 9 taps reach 4 frames back and 4
    // ahead, so the output depends on later frames as well.
    const int d = config_.modelDim, kernel = config_.convKernel, pad = (kernel - 1) / 2;
    std::vector<float> doubled(std::size_t(n) * 2 * d), gated(std::size_t(n) * d), mixed(gated.size());
    matmul(w.pointwise1, normed, n, doubled.data(), pool);
    for (int t = 0; t < n; ++t) {
        const float* in = doubled.data() + std::size_t(t) * 2 * d;
        float* g = gated.data() + std::size_t(t) * d;
        // The gate for channel c lies d places after its value and scales it by a factor between 0
        // and 1.
        for (int c = 0; c < d; ++c) g[c] = in[c] * sigmoid(in[d + c]);
    }
    pool.parallelFor(n, 8, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            float* o = mixed.data() + std::size_t(t) * d;
            std::copy(w.depthwiseBias.begin(), w.depthwiseBias.end(), o);
            for (int j = 0; j < kernel; ++j) {
                const int source = t - pad + j;
                // Neighbours outside the n frames count as zero: at t = 0 with 9 taps, the first
                // four are skipped.
                if (source < 0 || source >= n) continue;
                const float* in = gated.data() + std::size_t(source) * d;
                const float* tap = w.depthwise.data() + std::size_t(j) * d;
                for (int c = 0; c < d; ++c) o[c] += in[c] * tap[c];
            }
            // Applies the scale and shift folded in the constructor; it has to come after all taps
            // are summed and before the activation.
            for (int c = 0; c < d; ++c) o[c] = o[c] * w.batchNormScale[std::size_t(c)] + w.batchNormShift[std::size_t(c)];
            activations().silu(o, std::size_t(d));
        }
    });
    matmul(w.pointwise2, mixed.data(), n, out, pool);
}

}  // namespace tanvo::runtime
