/*
 * Computes the engine's dot products, quantized products, normalisation, delta-rule updates and
 * attention in plain loops, and picks the kernel table used at run time. The quantized products
 * come down to quantizedDotScalar, called for one row and one input at a time by
 * quantizedGemmByDots, which takes the dot as a pointer and so works with another one too. The
 * loops keep no state between calls: results go to the caller's buffers. They are reached through
 * scalarTable, which kernels() returns when it is asked for by name or when no vector table is
 * available.
 */
#include "ai/runtime/Kernels.h"

#include "ai/runtime/HalfFloat.h"
#include "ai/runtime/KernelsGemm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace tanvo::runtime {

namespace {

// Adds the products strictly from first to last, so the rounding depends on that order; a length
// of zero gives 0.
float dotScalar(const float* a, const float* b, int n) {
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void axpyScalar(float a, const float* x, float* y, int n) {
    for (int i = 0; i < n; ++i) y[i] += a * x[i];
}

// The scalar kernels read inputs as plain floats, so preparing is a copy. The range lands at the
// same offsets it came from, so separate ranges can be prepared in separate calls. `end` must not
// be less than `begin`, as the difference becomes an unsigned size.
void prepareInputScalar(const float* x, int, QuantizationScheme, float* prepared, int begin, int end) {
    std::memcpy(prepared + begin, x + begin, sizeof(float) * std::size_t(end - begin));
}

// A weight stands for scale * q + bias, so a group's dot product splits into scale * sum(q * x) +
// bias * sum(x). The second sum does not depend on the row, which is why it comes in ready-made as
// groupSums[g]. With q = {1, 3}, x = {2, 1}, scale 0.5 and bias -1 that is 0.5 * 5 - 1 * 3 = -0.5.
float quantizedDotScalar(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* x, const float* groupSums,
                         int columns, QuantizationScheme scheme) {
    float total = 0;
    const int groups = columns / scheme.groupSize;
    for (int g = 0; g < groups; ++g) {
        float sum = 0;
        const int first = g * scheme.groupSize;
        if (scheme.bits == 4 || scheme.bits == 8) {
            // These widths divide 32, so no value crosses a word and shifts with one mask are
            // enough: at 4 bits a word holds 8 values, lowest bits first, and a group of 64 takes
            // 8 words. The group must begin on a word boundary.
            const int perWord = 32 / scheme.bits;
            const std::uint32_t mask = (1u << scheme.bits) - 1u;
            const std::uint32_t* words = row + first / perWord;
            for (int w = 0; w < scheme.groupSize / perWord; ++w) {
                std::uint32_t word = words[w];
                for (int k = 0; k < perWord; ++k)
                    sum += float((word >> (k * scheme.bits)) & mask) * x[first + w * perWord + k];
            }
        } else {
            // At other widths a value can straddle two words (at 3 bits, value 10 takes bits 30 to
            // 32), so each one is fetched by its index, counted from the start of the row and not
            // of the group.
            for (int i = 0; i < scheme.groupSize; ++i)
                sum += float(quantizedValue(row, first + i, scheme.bits)) * x[first + i];
        }
        total += halfToFloat(scaleBias[2 * g]) * sum + halfToFloat(scaleBias[2 * g + 1]) * groupSums[g];
    }
    return total;
}

void quantizedDotRowsScalar(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* x,
                            const float* groupSums, int columns, QuantizationScheme scheme, float* out) {
    // One input only, so the output stride of 1 is never multiplied by anything but zero and the
    // results lie one after another by row.
    quantizedGemmByDots(quantizedDotScalar, packed, scaleBias, rows, x, groupSums, 1, columns, scheme, out, 1);
}

void dequantizeRowScalar(const std::uint32_t* row, const std::uint16_t* scaleBias, int columns, QuantizationScheme scheme,
                         float* out) {
    dequantizeRow(row, scaleBias, columns, scheme, out);
}

// Divides x by its root mean square and applies the optional weights. For x = {3, 4} and a
// negligible epsilon the mean square is 12.5, the inverse about 0.283 and the result about {0.85,
// 1.13}.
void rmsNormScalar(const float* x, const float* weight, float epsilon, int n, float* out) {
    double squares = 0;
    for (int i = 0; i < n; ++i) squares += double(x[i]) * x[i];
    // The squares are summed in double to limit rounding over long rows. Epsilon goes inside the
    // root, so with a positive epsilon an all-zero row gives zeros instead of dividing by zero.
    float inverse = 1.0f / std::sqrt(float(squares / n) + epsilon);
    for (int i = 0; i < n; ++i) out[i] = x[i] * inverse * (weight ? weight[i] : 1.0f);
}

// The scalar table multiplies many inputs by decoding rows to floats (see WeightMatrix.cpp).
bool gemmCoversScalar(QuantizationScheme, int) { return false; }

void quantizedGemmScalar(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                         const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                         std::size_t outStride) {
    quantizedGemmByDots(quantizedDotScalar, packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out,
                        outStride);
}

// Each row of the state is decayed, corrected towards its value along the key, then read with the
// query. For n = 1, state 2, decay 0.5, key 1, value 3 and beta 0.1: keyDot is 1, delta 0.2, the
// new state 1.2, and a query of 2 gives 2.4.
void deltaRuleScalar(float* state, int rows, int n, const float* key, const float* query, const float* values, float beta,
                     float decay, float* out) {
    for (int r = 0; r < rows; ++r) {
        // Elements are reached through deltaRuleIndex alone, so the loops below hold no assumption
        // about how the state is laid out.
        const auto element = [&](int i) -> float& { return state[deltaRuleIndex(r, i, n)]; };
        float keyDot = 0;
        for (int i = 0; i < n; ++i) keyDot += decay * element(i) * key[i];
        // The error needs the whole dot product over the old, decayed row, so this pass must
        // finish before the next one changes any element.
        const float delta = (values[r] - keyDot) * beta;
        float queryDot = 0;
        for (int i = 0; i < n; ++i) {
            element(i) = element(i) * decay + delta * key[i];
            // Reads the element just written: the output reflects the state after this update.
            queryDot += element(i) * query[i];
        }
        out[r] = queryDot;
    }
}

// Scores are stored query by query, `count` to each, which is the layout attentionValuesScalar
// reads its weights in. `stride` is the distance in floats between the keys of neighbouring
// positions.
void attentionScoresScalar(const float* queries, int group, const float* keys, const float*, std::size_t stride,
                           int headDim, int count, float scale, float* scores) {
    for (int p = 0; p < count; ++p)
        for (int g = 0; g < group; ++g)
            scores[std::size_t(g) * count + p] =
                dotScalar(queries + std::size_t(g) * headDim, keys + std::size_t(p) * stride, headDim) * scale;
}

// Adds to `out` without clearing it, so the caller sets its starting contents and can build a sum
// over several calls.
void attentionValuesScalar(const float* weights, int group, const float* values, std::size_t stride, int headDim, int count,
                           float* out) {
    for (int p = 0; p < count; ++p)
        for (int g = 0; g < group; ++g)
            axpyScalar(weights[std::size_t(g) * count + p], values + std::size_t(p) * stride, out + std::size_t(g) * headDim,
                       headDim);
}

// Attends over the positions that lie both in [first, end) and in the row's visible range. The
// output is left undivided: `out` holds the sum of exp(score - maximum) * value, and dividing by
// sums[r] gives the softmax average over this range. Scores 2 and 1 give weights 1 and 0.368 and a
// sum of 1.368.
void attentionRowsScalar(const float* queries, int rows, const float* keys, const float* values, std::size_t stride,
                         int headDim, int first, int end, const int* visibleFirst, const int* visibleEnd, float scale,
                         float* out, float* maxima, float* sums) {
    std::vector<float> scores;
    for (int r = 0; r < rows; ++r) {
        const int from = std::max(first, visibleFirst[r]), to = std::min(end, visibleEnd[r]);
        float* o = out + std::size_t(r) * headDim;
        std::fill(o, o + headDim, 0.0f);
        // A row with no visible position keeps these values: zero output, zero sum and a maximum
        // below every finite score.
        maxima[r] = -std::numeric_limits<float>::infinity();
        sums[r] = 0.0f;
        if (from >= to) continue;
        // Sized to exactly this row's positions, so max_element cannot pick up scores left by an
        // earlier row.
        scores.resize(std::size_t(to - from));
        for (int p = from; p < to; ++p)
            scores[std::size_t(p - from)] =
                dotScalar(queries + std::size_t(r) * headDim, keys + std::size_t(p) * stride, headDim) * scale;
        maxima[r] = *std::max_element(scores.begin(), scores.end());
        for (int p = from; p < to; ++p) {
            // Subtracting the row's maximum keeps finite scores' exponents at or below zero, so
            // exp cannot overflow however large the scores are.
            const float weight = std::exp(scores[std::size_t(p - from)] - maxima[r]);
            sums[r] += weight;
            axpyScalar(weight, values + std::size_t(p) * stride, o, headDim);
        }
    }
}

// The entries are matched to KernelTable's fields by position, so their order has to follow the
// declaration.
const KernelTable scalarTable = {
    "scalar", dotScalar, axpyScalar, prepareInputScalar, quantizedDotScalar, quantizedDotRowsScalar,
    dequantizeRowScalar, rmsNormScalar, gemmCoversScalar, quantizedGemmScalar, floatInputLevels, deltaRuleScalar,
    attentionScoresScalar, attentionValuesScalar, attentionRowsScalar,
};

}  // namespace

void quantizedGemmByDots(float (*quantizedDot)(const std::uint32_t*, const std::uint16_t*, const float*, const float*, int,
                                               QuantizationScheme),
                         const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                         const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                         std::size_t outStride) {
    // Sizes of one row in the packed arrays. 1,536 columns at 4 bits in groups of 64 take 192
    // words and 24 groups, hence 48 half floats of scale and bias, which is why the pairs advance
    // by 2 * groups.
    const std::size_t words = std::size_t(columns) * unsigned(scheme.bits) / 32;
    const std::size_t groups = std::size_t(columns / scheme.groupSize);
    for (int t = 0; t < tokens; ++t)
        for (int r = 0; r < rows; ++r)
            out[std::size_t(t) * outStride + std::size_t(r)] =
                quantizedDot(packed + std::size_t(r) * words, scaleBias + std::size_t(r) * 2 * groups,
                             prepared + std::size_t(t) * columns, groupSums + std::size_t(t) * groups, columns, scheme);
}

const KernelTable& scalarKernels() { return scalarTable; }

// The choice is made on the first call and kept, so a later change to the environment variable has
// no effect.
const KernelTable& kernels() {
    static const KernelTable* chosen = [] {
        const char* forced = std::getenv("TANVO_ENGINE_KERNELS");
        if (forced && std::strcmp(forced, "scalar") == 0) return &scalarTable;
        const KernelTable* avx2 = avx2Kernels();
        // Asking for "avx2" stops here even where AVX-512 is available, and falls back to scalar
        // without AVX2. Any other value, like an unset variable, goes on to the widest table
        // available.
        if (forced && std::strcmp(forced, "avx2") == 0) return avx2 ? avx2 : &scalarTable;
        if (const KernelTable* avx512 = avx512Kernels()) return avx512;
        return avx2 ? avx2 : &scalarTable;
    }();
    return *chosen;
}

}  // namespace tanvo::runtime
