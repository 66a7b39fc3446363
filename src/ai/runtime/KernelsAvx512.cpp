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

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tanvo::runtime {

namespace {

using namespace avx512;

void prepareInputAvx512(const float* x, int columns, QuantizationScheme scheme, float* prepared) {
    if (!coversScheme(scheme, columns)) {
        avx2Kernels()->prepareInput(x, columns, scheme, prepared);
        return;
    }
    const int block = valuesPerBlock(scheme.bits), lane = valuesPerLane(scheme.bits);
    const int groups = columns / scheme.groupSize;
    auto* values = reinterpret_cast<std::int16_t*>(prepared);
    float* laneData = prepared + columns / 2;
    // Requantize each group in input order, and keep its step and plain sum.
    for (int g = 0; g < groups; ++g) {
        const float* group = x + std::size_t(g) * scheme.groupSize;
        __m512 largest = _mm512_setzero_ps(), sum = _mm512_setzero_ps();
        for (int i = 0; i < scheme.groupSize; i += 16) {
            const __m512 v = _mm512_loadu_ps(group + i);
            largest = _mm512_max_ps(largest, _mm512_abs_ps(v));
            sum = _mm512_add_ps(sum, v);
        }
        const float step = _mm512_reduce_max_ps(largest) / 32767.0f;
        const __m512 inverse = _mm512_set1_ps(step > 0 ? 1.0f / step : 0.0f);
        std::int16_t* out = values + std::size_t(g) * scheme.groupSize;
        // Rounded to nearest even, as lrintf does in the AVX2 path.
        for (int i = 0; i < scheme.groupSize; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm512_cvtepi32_epi16(_mm512_cvtps_epi32(_mm512_mul_ps(_mm512_loadu_ps(group + i), inverse))));
        // The lanes of this group, in the blocks it lies in.
        const float share = _mm512_reduce_add_ps(sum) / float(scheme.groupSize / lane);
        for (int column = g * scheme.groupSize; column < (g + 1) * scheme.groupSize; column += lane) {
            float* data = laneData + std::size_t(column / block) * 32;
            const int l = (column % block) / lane;
            data[l] = step;
            data[16 + l] = share;
        }
    }
    // Reorder each block: 4 bits, input 4w+k to vector k, word w; 8 bits, input 2w+k likewise.
    static const auto positions = [] {
        struct Tables {
            std::uint8_t four[128], eight[64];
        } t{};
        for (int i = 0; i < 128; ++i) t.four[i] = std::uint8_t((i % 4) * 32 + i / 4);
        for (int i = 0; i < 64; ++i) t.eight[i] = std::uint8_t((i % 2) * 32 + i / 2);
        return t;
    }();
    const std::uint8_t* position = scheme.bits == 4 ? positions.four : positions.eight;
    std::int16_t natural[128];
    for (int base = 0; base < columns; base += block) {
        std::memcpy(natural, values + base, sizeof(std::int16_t) * std::size_t(block));
        for (int i = 0; i < block; ++i) values[base + position[i]] = natural[i];
    }
}

// The integer sum of one 64-byte block of weights against the prepared input.
template <int Bits>
inline __m512i blockSum(const std::uint8_t* weights, const std::int16_t* x) {
    __m512i unpacked[Bits == 4 ? 4 : 2];
    unpackBlock<Bits>(weights, unpacked);
    return unpackedBlockSum<Bits>(unpacked, x);
}

// Bytes ahead of the current block that the kernel asks the cache for.
constexpr int prefetchDistance = 1024;

// `Rows` quantized rows against one prepared input; the input loads and lane data are shared.
template <int Bits, int Rows>
void dotRows(const std::uint32_t* const* rows, const std::uint16_t* const* scaleBias, const float* prepared, int columns,
             QuantizationScheme scheme, float* out) {
    const BlockShape& shape = cachedShape(scheme);
    const PreparedLayout input = layoutOf(prepared, columns);
    constexpr int block = Bits == 4 ? 128 : 64;
    const int blocks = columns / block;
    __m512 total[Rows], biasTotal[Rows];
    for (int r = 0; r < Rows; ++r) total[r] = biasTotal[r] = _mm512_setzero_ps();
    for (int b = 0; b < blocks; ++b) {
        const std::int16_t* x = input.values + std::size_t(b) * block;
        const float* laneData = input.laneData + std::size_t(b) * 32;
        const __m512 steps = _mm512_loadu_ps(laneData), sums = _mm512_loadu_ps(laneData + 16);
        const int firstGroup = b / shape.blocksPerGroup * shape.groupsPerBlock;
        for (int r = 0; r < Rows; ++r) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(rows[r]) + std::size_t(b) * 64;
            _mm_prefetch(reinterpret_cast<const char*>(bytes + prefetchDistance), _MM_HINT_T0);
            const __m512i sum = blockSum<Bits>(bytes, x);
            const __m512 halves = _mm512_cvtph_ps(_mm256_maskz_loadu_epi16(shape.halvesMask, scaleBias[r] + 2 * firstGroup));
            const __m512 scales = _mm512_mul_ps(_mm512_permutexvar_ps(shape.scaleIndex, halves), steps);
            total[r] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum), scales, total[r]);
            // A group spanning several blocks adds its bias share once per block's lanes.
            biasTotal[r] = _mm512_fmadd_ps(_mm512_permutexvar_ps(shape.biasIndex, halves), sums, biasTotal[r]);
        }
    }
    for (int r = 0; r < Rows; ++r) out[r] = _mm512_reduce_add_ps(_mm512_add_ps(total[r], biasTotal[r]));
}

float quantizedDotAvx512(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared,
                         const float* groupSums, int columns, QuantizationScheme scheme) {
    if (!coversScheme(scheme, columns)) {
        if (sixBitAvx512Available() && sixBitAvx512Covers(scheme, columns))
            return sixBitDotAvx512(row, scaleBias, prepared, groupSums, columns, scheme);
        return avx2Kernels()->quantizedDot(row, scaleBias, prepared, groupSums, columns, scheme);
    }
    float out;
    if (scheme.bits == 4) dotRows<4, 1>(&row, &scaleBias, prepared, columns, scheme, &out);
    else dotRows<8, 1>(&row, &scaleBias, prepared, columns, scheme, &out);
    return out;
}

void quantizedDotPairAvx512(const std::uint32_t* row0, const std::uint32_t* row1, const std::uint16_t* scaleBias0,
                            const std::uint16_t* scaleBias1, const float* prepared, const float* groupSums, int columns,
                            QuantizationScheme scheme, float* out) {
    if (!coversScheme(scheme, columns)) {
        if (sixBitAvx512Available() && sixBitAvx512Covers(scheme, columns))
            sixBitDotPairAvx512(row0, row1, scaleBias0, scaleBias1, prepared, groupSums, columns, scheme, out);
        else
            avx2Kernels()->quantizedDotPair(row0, row1, scaleBias0, scaleBias1, prepared, groupSums, columns, scheme, out);
        return;
    }
    const std::uint32_t* rows[2] = {row0, row1};
    const std::uint16_t* pairs[2] = {scaleBias0, scaleBias1};
    if (scheme.bits == 4) dotRows<4, 2>(rows, pairs, prepared, columns, scheme, out);
    else dotRows<8, 2>(rows, pairs, prepared, columns, scheme, out);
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
        return &t;
    }();
    return table;
}

}  // namespace tanvo::runtime
