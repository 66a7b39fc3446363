// AVX-512 (with VNNI) versions of the quantized matrix-vector kernels (6 bits: see
// KernelsAvx512SixBit.cpp). This file alone is compiled for AVX-512; nothing here runs unless
// the CPU reports every extension it uses. The other kernels, and quantized layouts this file
// does not cover, are the AVX2 table's.
//
// The input is requantized per group to int16 exactly as the AVX2 integer path does (step
// max|x| / 32767), so both give the same integer sums; the difference is how the weights are
// unpacked. A 64-byte load of 4-bit weights is 32 words whose four nibbles are inputs 4w..4w+3;
// masking and shifting the words gives four vectors of 16-bit values with no byte shuffles, and
// `vpdpwssd` multiplies and sums them against an input stored in that same order. At 8 bits a
// word holds inputs 2w and 2w+1. Each 32-bit lane of the sum then covers 8 (4-bit) or 4 (8-bit)
// consecutive inputs, so it belongs to one group, and the group's scale and bias are applied per
// lane in float.

#include "ai/runtime/Kernels.h"
#include "ai/runtime/KernelsAvx512Layout.h"
#include "ai/runtime/KernelsAvx512SixBit.h"
#include "ai/runtime/KernelsGemm.h"
#include "ai/runtime/KernelsPrefetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tanvo::runtime {

namespace {

using namespace avx512;

// The int16 values of one block, from input order to the order `blockSum` reads: at 4 bits input
// 4w+k goes to vector k, word w; at 8 bits input 2w+k likewise. Two-source word permutations
// gather each output vector from the block's input vectors.
template <int Bits>
inline void reorderBlock(std::int16_t* values) {
    constexpr int vectors = Bits == 4 ? 4 : 2;  // of 32 words
    static const auto indices = [] {
        struct Indices {
            __m512i of[vectors];
        } t;
        for (int k = 0; k < vectors; ++k) {
            alignas(64) std::uint16_t index[32];
            // Words 0-15 of output k come from the first two input vectors, 16-31 from the last
            // two (4 bits), or all 32 from the two (8 bits).
            for (int w = 0; w < 32; ++w) index[w] = std::uint16_t(vectors * (Bits == 4 ? w % 16 : w) + k);
            t.of[k] = _mm512_load_si512(index);
        }
        return t;
    }();
    __m512i in[vectors];
    for (int v = 0; v < vectors; ++v) in[v] = _mm512_loadu_si512(values + 32 * v);
    for (int k = 0; k < vectors; ++k) {
        __m512i out;
        if constexpr (Bits == 4)
            out = _mm512_mask_blend_epi16(0xffff0000u, _mm512_permutex2var_epi16(in[0], indices.of[k], in[1]),
                                          _mm512_permutex2var_epi16(in[2], indices.of[k], in[3]));
        else
            out = _mm512_permutex2var_epi16(in[0], indices.of[k], in[1]);
        _mm512_storeu_si512(values + 32 * k, out);
    }
}

template <int Bits>
void prepareCovered(const float* x, int columns, int groupSize, float* prepared, int begin, int end) {
    constexpr int block = Bits == 4 ? 128 : 64, lane = Bits == 4 ? 8 : 4;
    const int lanesPerGroup = groupSize / lane;
    auto* values = reinterpret_cast<std::int16_t*>(prepared);
    float* laneData = prepared + columns / 2;
    // Requantize each group in input order, and keep its step and plain sum.
    for (int g = begin / groupSize; g < end / groupSize; ++g) {
        const float* group = x + std::size_t(g) * groupSize;
        __m512 largest = _mm512_setzero_ps(), sum = _mm512_setzero_ps();
        for (int i = 0; i < groupSize; i += 16) {
            const __m512 v = _mm512_loadu_ps(group + i);
            largest = _mm512_max_ps(largest, _mm512_abs_ps(v));
            sum = _mm512_add_ps(sum, v);
        }
        const float step = _mm512_reduce_max_ps(largest) / 32767.0f;
        const __m512 inverse = _mm512_set1_ps(step > 0 ? 1.0f / step : 0.0f);
        std::int16_t* out = values + std::size_t(g) * groupSize;
        // Rounded to nearest even, as lrintf does in the AVX2 path.
        for (int i = 0; i < groupSize; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm512_cvtepi32_epi16(_mm512_cvtps_epi32(_mm512_mul_ps(_mm512_loadu_ps(group + i), inverse))));
        // The group's lanes, counted over the whole input (16 per block).
        const float share = _mm512_reduce_add_ps(sum) / float(lanesPerGroup);
        for (int l = g * lanesPerGroup; l < (g + 1) * lanesPerGroup; ++l) {
            float* data = laneData + std::size_t(l / 16) * 32;
            data[l % 16] = step;
            data[16 + l % 16] = share;
        }
    }
    for (int base = begin; base < end; base += block) reorderBlock<Bits>(values + base);
}

void prepareInputAvx512(const float* x, int columns, QuantizationScheme scheme, float* prepared, int begin, int end) {
    if (!coversScheme(scheme, columns)) {
        avx2Kernels()->prepareInput(x, columns, scheme, prepared, begin, end);
        return;
    }
    if (scheme.bits == 4) prepareCovered<4>(x, columns, scheme.groupSize, prepared, begin, end);
    else prepareCovered<8>(x, columns, scheme.groupSize, prepared, begin, end);
}

// The integer sum of one 64-byte block of weights against the prepared input.
template <int Bits>
inline __m512i blockSum(const std::uint8_t* weights, const std::int16_t* x) {
    __m512i unpacked[Bits == 4 ? 4 : 2];
    unpackBlock<Bits>(weights, unpacked);
    return unpackedBlockSum<Bits>(unpacked, x);
}

// Bytes ahead of the current block that the kernel asks the cache for.
constexpr int prefetchDistance = 2048;

// `Rows` quantized rows against one prepared input; the input loads and lane data are shared.
// The bias term (each group's bias times the input's plain group sum) is added once per row at
// the end, 16 groups per vector, rather than per block and lane.
template <int Bits, int Rows>
void dotRows(const std::uint32_t* const* rows, const std::uint16_t* const* scaleBias, const float* prepared,
             const float* groupSums, int columns, QuantizationScheme scheme, float* out) {
    const BlockShape& shape = cachedShape(scheme);
    const PreparedLayout input = layoutOf(prepared, columns);
    constexpr int block = Bits == 4 ? 128 : 64;
    const int blocks = columns / block;
    const std::size_t rowBytes = std::size_t(columns) * Bits / 8;
    __m512 total[Rows];
    for (int r = 0; r < Rows; ++r) total[r] = _mm512_setzero_ps();
    for (int b = 0; b < blocks; ++b) {
        const std::int16_t* x = input.values + std::size_t(b) * block;
        const __m512 steps = _mm512_loadu_ps(input.laneData + std::size_t(b) * 32);
        const int firstGroup = b / shape.blocksPerGroup * shape.groupsPerBlock;
        for (int r = 0; r < Rows; ++r) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(rows[r]);
            const auto* bytes = row + std::size_t(b) * 64;
            if (Rows == 2 && r == 0)
                _mm_prefetch(reinterpret_cast<const char*>(firstRowFetch(row, reinterpret_cast<const std::uint8_t*>(rows[1]),
                                                                         rowBytes, std::size_t(b) * 64, prefetchDistance)),
                             _MM_HINT_T0);
            else
                _mm_prefetch(reinterpret_cast<const char*>(bytes + prefetchDistance), _MM_HINT_T0);
            const __m512i sum = blockSum<Bits>(bytes, x);
            const __m512 halves = _mm512_cvtph_ps(_mm256_maskz_loadu_epi16(shape.halvesMask, scaleBias[r] + 2 * firstGroup));
            const __m512 scales = _mm512_mul_ps(_mm512_permutexvar_ps(shape.scaleIndex, halves), steps);
            total[r] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum), scales, total[r]);
        }
    }
    // 16 (scale, bias) pairs read as words, the bias being each word's high half.
    const int groups = columns / scheme.groupSize;
    for (int g = 0; g < groups; g += 16) {
        const __mmask16 mask = groups - g >= 16 ? __mmask16(0xffff) : __mmask16((1u << (groups - g)) - 1u);
        const __m512 sums = _mm512_maskz_loadu_ps(mask, groupSums + g);
        for (int r = 0; r < Rows; ++r) {
            const __m512i words = _mm512_maskz_loadu_epi32(mask, scaleBias[r] + 2 * g);
            total[r] = _mm512_fmadd_ps(_mm512_cvtph_ps(_mm512_cvtepi32_epi16(_mm512_srli_epi32(words, 16))), sums, total[r]);
        }
    }
    for (int r = 0; r < Rows; ++r) out[r] = _mm512_reduce_add_ps(total[r]);
}

float quantizedDotAvx512(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared,
                         const float* groupSums, int columns, QuantizationScheme scheme) {
    if (!coversScheme(scheme, columns)) {
        if (sixBitAvx512Covers(scheme, columns))
            return sixBitDotAvx512(row, scaleBias, prepared, groupSums, columns, scheme);
        return avx2Kernels()->quantizedDot(row, scaleBias, prepared, groupSums, columns, scheme);
    }
    float out;
    if (scheme.bits == 4) dotRows<4, 1>(&row, &scaleBias, prepared, groupSums, columns, scheme, &out);
    else dotRows<8, 1>(&row, &scaleBias, prepared, groupSums, columns, scheme, &out);
    return out;
}

void quantizedDotPairAvx512(const std::uint32_t* row0, const std::uint32_t* row1, const std::uint16_t* scaleBias0,
                            const std::uint16_t* scaleBias1, const float* prepared, const float* groupSums, int columns,
                            QuantizationScheme scheme, float* out) {
    if (!coversScheme(scheme, columns)) {
        if (sixBitAvx512Covers(scheme, columns))
            sixBitDotPairAvx512(row0, row1, scaleBias0, scaleBias1, prepared, groupSums, columns, scheme, out);
        else
            avx2Kernels()->quantizedDotPair(row0, row1, scaleBias0, scaleBias1, prepared, groupSums, columns, scheme, out);
        return;
    }
    const std::uint32_t* rows[2] = {row0, row1};
    const std::uint16_t* pairs[2] = {scaleBias0, scaleBias1};
    if (scheme.bits == 4) dotRows<4, 2>(rows, pairs, prepared, groupSums, columns, scheme, out);
    else dotRows<8, 2>(rows, pairs, prepared, groupSums, columns, scheme, out);
}

bool cpuHasAvx512Kernels() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni") && avx2Kernels() != nullptr;
}

}  // namespace

const KernelTable* avx512Kernels() {
    static const KernelTable* table = []() -> const KernelTable* {
        if (!cpuHasAvx512Kernels()) return nullptr;
        static KernelTable t = *avx2Kernels();
        t.name = "avx512";
        t.prepareInput = prepareInputAvx512;
        t.quantizedDot = quantizedDotAvx512;
        t.quantizedDotPair = quantizedDotPairAvx512;
        t.gemmCovers = gemmCoversAvx512;
        t.quantizedGemm = quantizedGemmAvx512;
        t.gemmInputLevels = gemmInputLevelsAvx512;
        return &t;
    }();
    return table;
}

}  // namespace tanvo::runtime
