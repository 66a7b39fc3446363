#pragma once

// The engine's inner loops. Every kernel has a plain scalar version (the portable path and the
// test oracle); the AVX2/FMA versions sit beside it and are chosen at run time when the CPU has
// them. A kernel an instruction set lacks falls back to the scalar one.

#include "ai/runtime/QuantizedFormat.h"

#include <cstddef>
#include <cstdint>

namespace tanvo::runtime {

struct KernelTable {
    const char* name;
    float (*dot)(const float* a, const float* b, int n);
    // y += a * x
    void (*axpy)(float a, const float* x, float* y, int n);
    // Rearranges (and for some formats requantizes) an input vector into what `quantizedDot`
    // reads for `scheme` (a copy for the scalar kernels). `prepared` holds `columns` floats.
    // Only inputs [begin, end) are prepared, where begin and end are multiples of
    // `preparedPartColumns(scheme)` or end is `columns`: the parts of one input may be prepared
    // by several threads at once, and together they give the whole.
    void (*prepareInput)(const float* x, int columns, QuantizationScheme scheme, float* prepared, int begin, int end);
    // Sum over one quantized row of w_j * x_j, given the prepared input and the plain sum of x
    // over each group. `scaleBias` holds the row's (scale, bias) pairs as half floats.
    float (*quantizedDot)(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared,
                          const float* groupSums, int columns, QuantizationScheme scheme);
    // The same for `rows` consecutive rows of a quantized matrix at once (`packed` and
    // `scaleBias` point at the first one's), row r into out[r]: the kernels run through several
    // rows together so that each load of the input serves all of them. Each row gives what
    // `quantizedDot` gives up to float rounding.
    void (*quantizedDotRows)(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                             const float* groupSums, int columns, QuantizationScheme scheme, float* out);
    void (*dequantizeRow)(const std::uint32_t* row, const std::uint16_t* scaleBias, int columns,
                          QuantizationScheme scheme, float* out);
    // out = x / rms(x) * weight (weight may be null = 1).
    void (*rmsNorm)(const float* x, const float* weight, float epsilon, int n, float* out);
    // Whether `quantizedGemm` multiplies `scheme` with the packed words directly. Callers decode
    // rows of other layouts to floats instead (`quantizedGemm` still gives their products, one
    // `quantizedDot` at a time).
    bool (*gemmCovers)(QuantizationScheme scheme, int columns);
    // Many inputs at once: out[t * outStride + r] = the product of row r with input t, for `rows`
    // consecutive rows of a quantized matrix (`packed` and `scaleBias` point at the first one's)
    // and `tokens` inputs that `prepareInput` wrote `columns` floats apart, with their plain group
    // sums (columns / groupSize per input, one input after another). Each row and input give the
    // same number as `quantizedDot` up to float rounding.
    void (*quantizedGemm)(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                          const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                          std::size_t outStride);
    // The largest integer the quantized kernels (`quantizedDot`, `quantizedDotRows` and
    // `quantizedGemm`) round each input group of `scheme` to, its step being the group's max|x|
    // over it: 32767 where they multiply int16 inputs, 127 where `prepareInput` rounds the input
    // to int8 (4-bit weights on the AVX2 and AVX-512 tables, whose int8 products run about twice
    // as fast as int16 ones: the input is rounded once per product, as llama.cpp's 8-bit
    // activations are), 0 where the input stays in float (the scalar table: the exact reference).
    // Each input then moves by at most half a step.
    int (*gemmInputLevels)(QuantizationScheme scheme, int columns);
    // One step of the gated delta rule over `rows` rows of a recurrent state, `n` floats each, in
    // tiles of `deltaRuleTileRows` rows laid out by key value (see deltaRuleIndex), so that the
    // rows of a tile are consecutive floats: for row r with values s, s = decay * s, then
    // s += beta * (values[r] - s . key) * key, and out[r] = s . query. The last tile may be
    // partial; the floats of its missing rows are left as they are.
    void (*deltaRule)(float* state, int rows, int n, const float* key, const float* query, const float* values, float beta,
                      float decay, float* out);
    // Attention of `group` query heads (`headDim` floats each, one after another) over `count`
    // positions whose rows lie `stride` floats apart. Scores: scores[g * count + p] =
    // scale * (query g . key p). Values: out[g * headDim + i] += sum over p of
    // weights[g * count + p] * value p [i].
    // `valuesAhead` (may be null): value rows laid out as the keys, which the scores ask the cache
    // for, for the values pass that follows.
    void (*attentionScores)(const float* queries, int group, const float* keys, const float* valuesAhead, std::size_t stride,
                            int headDim, int count, float scale, float* scores);
    void (*attentionValues)(const float* weights, int group, const float* values, std::size_t stride, int headDim, int count,
                            float* out);
    // Attention of `rows` query rows (`headDim` floats each, one after another) over positions
    // [first, end), whose key and value rows lie `stride` floats apart (a prompt's queries: many
    // rows read each key and value). Row r weighs the positions of [first, end) it sees, those in
    // [visibleFirst[r], visibleEnd[r]), by the softmax of its scores s_p = scale * (query r . key
    // p): maxima[r] = its largest score (-inf when it sees none of these positions), sums[r] = the
    // sum over them of e^(s_p - maxima[r]), and out[r * headDim + i] = the sum over them of
    // e^(s_p - maxima[r]) * value p [i], not yet divided by the sum (zeros when it sees none), so
    // that the parts of a row's positions can be combined.
    void (*attentionRows)(const float* queries, int rows, const float* keys, const float* values, std::size_t stride,
                          int headDim, int first, int end, const int* visibleFirst, const int* visibleEnd, float scale,
                          float* out, float* maxima, float* sums);
};

// Rows of a tile of the delta rule's state, and where element i of row r lies in it (for rows of
// `n` elements): a tile's state is one stretch of memory, which stays in the first level cache
// while a run of rows goes through the tokens of a prompt.
constexpr int deltaRuleTileRows = 16;
constexpr std::size_t deltaRuleIndex(int r, int i, int n) {
    return std::size_t(r / deltaRuleTileRows) * deltaRuleTileRows * std::size_t(n) +
           std::size_t(i) * deltaRuleTileRows + std::size_t(r % deltaRuleTileRows);
}

// The inputs of the smallest part `prepareInput` prepares alone: whole groups and whole runs of
// blocks of every table's layout (runs of four 128-value blocks at most: 512 values).
constexpr int preparedPartColumns(QuantizationScheme scheme) {
    int part = scheme.groupSize > 0 ? scheme.groupSize : 1;
    while (part % 512 != 0) part += scheme.groupSize > 0 ? scheme.groupSize : 1;
    return part;
}

// The `gemmInputLevels` of a table that keeps its inputs in float.
inline int floatInputLevels(QuantizationScheme, int) { return 0; }

const KernelTable& scalarKernels();
// nullptr when the CPU lacks AVX2 or FMA.
const KernelTable* avx2Kernels();
// The AVX2 table with AVX-512 VNNI quantized products (4 and 8 bits); nullptr when the CPU
// lacks AVX-512 F/BW/VL/VNNI.
const KernelTable* avx512Kernels();
// The fastest table this CPU runs; TANVO_ENGINE_KERNELS=scalar or =avx2 in the environment
// forces that one (when the CPU has it).
const KernelTable& kernels();

}  // namespace tanvo::runtime
