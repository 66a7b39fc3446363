// AVX-512 (with VNNI) versions of the quantized matrix-vector kernels (6 bits: see
// KernelsAvx512SixBit.cpp). This file alone is compiled for AVX-512; nothing here runs unless
// the CPU reports every extension it uses. The other kernels, and quantized layouts this file
// does not cover, are the AVX2 table's.
//
// 4-bit weights: the input is rounded once per group to int8 (step max|x| / 127, as the AVX2
// table rounds it, so both give the same integer sums), and `vpdpbusd` multiplies 64 unsigned
// weights with 64 inputs per instruction. A 64-byte load of weights is one block of 128 inputs,
// byte j holding input 2j in its low nibble and 2j + 1 in its high one; the prepared block holds
// the 64 even inputs, then the 64 odd ones, so the masked low nibbles pair with the first and
// the shifted high nibbles with the second. Each 32-bit lane of the sum then covers inputs
// 8l..8l+7, all in one group.
//
// 8-bit weights keep int16 inputs (step max|x| / 32767): a 64-byte load is 32 words whose bytes
// are inputs 2w and 2w+1, masking and shifting gives two vectors of 16-bit values, and
// `vpdpwssd` multiplies and sums them against an input stored in that same order.
//
// The group's scale (times the input's step) is applied per lane in float; the bias term (each
// group's bias times the input's plain group sum) once per row at the end, 16 groups per vector.

#include "ai/runtime/Kernels.h"
#include "ai/runtime/KernelsAttention.h"
#include "ai/runtime/KernelsDeltaRule.h"
#include "ai/runtime/KernelsAvx512Layout.h"
#include "ai/runtime/KernelsAvx512SixBit.h"
#include "ai/runtime/KernelsGemm.h"
#include "ai/runtime/KernelsPrefetch.h"
#include "ai/runtime/SimdAvx512.h"
#include "ai/runtime/TokenTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tanvo::runtime {

namespace {

using namespace avx512;

// The int16 values of one 8-bit block, from input order to the order `blockSum` reads: input
// 2w+k goes to vector k, word w. A two-source word permutation gathers each output vector from
// the block's two input vectors.
inline void reorderEightBitBlock(std::int16_t* values) {
    static const auto indices = [] {
        struct Indices {
            __m512i of[2];
        } t;
        for (int k = 0; k < 2; ++k) {
            alignas(64) std::uint16_t index[32];
            for (int w = 0; w < 32; ++w) index[w] = std::uint16_t(2 * w + k);
            t.of[k] = _mm512_load_si512(index);
        }
        return t;
    }();
    const __m512i in0 = _mm512_loadu_si512(values), in1 = _mm512_loadu_si512(values + 32);
    for (int k = 0; k < 2; ++k) _mm512_storeu_si512(values + 32 * k, _mm512_permutex2var_epi16(in0, indices.of[k], in1));
}

// The largest magnitude of a group (a multiple of 16 values), and its plain sum.
inline float largestMagnitude(const float* group, int count) {
    __m512 largest = _mm512_setzero_ps();
    for (int i = 0; i < count; i += 16) largest = _mm512_max_ps(largest, _mm512_abs_ps(_mm512_loadu_ps(group + i)));
    return _mm512_reduce_max_ps(largest);
}

void prepareEightBit(const float* x, int columns, int groupSize, float* prepared, int begin, int end) {
    constexpr int block = 64, lane = 4;
    const int lanesPerGroup = groupSize / lane;
    auto* values = reinterpret_cast<std::int16_t*>(prepared);
    float* laneData = prepared + columns / 2;
    for (int g = begin / groupSize; g < end / groupSize; ++g) {
        const float* group = x + std::size_t(g) * groupSize;
        const float step = largestMagnitude(group, groupSize) / 32767.0f;
        const __m512 inverse = _mm512_set1_ps(step > 0 ? 1.0f / step : 0.0f);
        std::int16_t* out = values + std::size_t(g) * groupSize;
        // Rounded to nearest even, as lrintf does in the AVX2 path.
        for (int i = 0; i < groupSize; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm512_cvtepi32_epi16(_mm512_cvtps_epi32(_mm512_mul_ps(_mm512_loadu_ps(group + i), inverse))));
        // The group's lanes, counted over the whole input (16 per block).
        for (int l = g * lanesPerGroup; l < (g + 1) * lanesPerGroup; ++l) laneData[std::size_t(l / 16) * 32 + l % 16] = step;
    }
    for (int base = begin; base < end; base += block) reorderEightBitBlock(values + base);
}

// Whether 4-bit rows go through runs of four blocks (see `fourBitRows`): groups of 64 and a
// whole number of runs. The prepared input then also holds each run's steps in the order of
// the run's reduced sums.
inline bool usesFourBlockRuns(QuantizationScheme scheme, int columns) {
    return scheme.bits == 4 && scheme.groupSize == 64 && columns % (4 * valuesPerBlockOf<4>()) == 0;
}

// Lane i of a run's reduced sum (see `reduceRun`) covers inputs 128 * (i % 4) + 32 * (i / 4) of
// the run, 32 of them.
constexpr int runLaneFirstInput(int lane) { return 128 * (lane % 4) + 32 * (lane / 4); }

void prepareFourBit(const float* x, int columns, QuantizationScheme scheme, float* prepared, int begin, int end) {
    constexpr int block = 128;
    const int groupSize = scheme.groupSize;
    auto* values = reinterpret_cast<std::int8_t*>(prepared);
    float* laneData = prepared + columns / 2;
    thread_local std::vector<float> steps;
    steps.resize(std::size_t(columns / groupSize));
    for (int g = begin / groupSize; g < end / groupSize; ++g)
        steps[std::size_t(g)] = largestMagnitude(x + std::size_t(g) * groupSize, groupSize) / float(avx512FourBitInputLevels);
    const bool runs = usesFourBlockRuns(scheme, columns);
    alignas(64) static constexpr int evenIndex[16] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
    alignas(64) static constexpr int oddIndex[16] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31};
    const __m512i even = _mm512_load_si512(evenIndex), odd = _mm512_load_si512(oddIndex);
    for (int base = begin; base < end; base += block) {
        std::int8_t* out = values + base;
        // 32 inputs at a time, within one group: 16 even ones and 16 odd ones, rounded to nearest
        // even as the AVX2 path rounds them.
        for (int c = 0; c < block; c += 32) {
            const float step = steps[std::size_t((base + c) / groupSize)];
            const __m512 inverse = _mm512_set1_ps(step > 0 ? 1.0f / step : 0.0f);
            const __m512 a = _mm512_loadu_ps(x + base + c), b = _mm512_loadu_ps(x + base + c + 16);
            const auto round = [&](__m512i index) {
                return _mm512_cvtepi32_epi8(_mm512_cvtps_epi32(_mm512_mul_ps(_mm512_permutex2var_ps(a, index, b), inverse)));
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c / 2), round(even));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 64 + c / 2), round(odd));
        }
        float* data = laneData + std::size_t(base / block) * 32;
        for (int l = 0; l < 16; ++l) data[l] = steps[std::size_t((base + 8 * l) / groupSize)];
        if (runs && base % (4 * block) == 0)
            for (int l = 0; l < 16; ++l) data[16 + l] = steps[std::size_t((base + runLaneFirstInput(l)) / groupSize)];
    }
}

void prepareInputAvx512(const float* x, int columns, QuantizationScheme scheme, float* prepared, int begin, int end) {
    if (!coversScheme(scheme, columns)) {
        avx2Kernels()->prepareInput(x, columns, scheme, prepared, begin, end);
        return;
    }
    if (scheme.bits == 4) prepareFourBit(x, columns, scheme, prepared, begin, end);
    else prepareEightBit(x, columns, scheme.groupSize, prepared, begin, end);
}

// Bytes ahead of the current block that the kernels ask the cache for.
constexpr int prefetchDistance = 2048;

// The bias term of `Rows` rows (each group's bias times the input's plain group sum), 16
// (scale, bias) pairs at a time read as words, the bias being each word's high half.
template <int Rows>
inline void addBiasTerms(const std::uint16_t* scaleBias, const float* groupSums, int groups, __m512* total) {
    for (int g = 0; g < groups; g += 16) {
        const __mmask16 mask = groups - g >= 16 ? __mmask16(0xffff) : __mmask16((1u << (groups - g)) - 1u);
        const __m512 sums = _mm512_maskz_loadu_ps(mask, groupSums + g);
        for (int r = 0; r < Rows; ++r) {
            const __m512i words = _mm512_maskz_loadu_epi32(mask, scaleBias + std::size_t(r) * 2 * groups + 2 * g);
            total[r] = _mm512_fmadd_ps(_mm512_cvtph_ps(_mm512_cvtepi32_epi16(_mm512_srli_epi32(words, 16))), sums, total[r]);
        }
    }
}

// `Rows` consecutive 8-bit rows against one int16 input; the input loads and lane data are shared.
template <int Rows>
void eightBitRows(const std::uint32_t* packed, const std::uint16_t* scaleBias, const float* prepared, const float* groupSums,
                  int columns, QuantizationScheme scheme, float* out) {
    const BlockShape& shape = cachedShape(scheme);
    const PreparedLayout input = layoutOf(prepared, columns);
    constexpr int block = 64;
    const int blocks = columns / block, groups = columns / scheme.groupSize;
    const std::size_t rowBytes = std::size_t(columns);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed);
    __m512 total[Rows];
    for (int r = 0; r < Rows; ++r) total[r] = _mm512_setzero_ps();
    const TileFetch fetch(rowBytes, Rows, prefetchDistance);
    for (int b = 0; b < blocks; ++b) {
        const std::int16_t* x = input.values + std::size_t(b) * block;
        const __m512 steps = _mm512_loadu_ps(input.laneData + std::size_t(b) * 32);
        const int firstGroup = b / shape.blocksPerGroup * shape.groupsPerBlock;
        for (int r = 0; r < Rows; ++r) {
            const std::uint8_t* row = bytes + std::size_t(r) * rowBytes;
            _mm_prefetch(reinterpret_cast<const char*>(fetch.at(row, std::size_t(b) * 64)), _MM_HINT_T0);
            __m512i unpacked[2];
            unpackBlock<8>(row + std::size_t(b) * 64, unpacked);
            const __m512i sum = unpackedBlockSum<8>(unpacked, x);
            const __m512 halves = _mm512_cvtph_ps(
                _mm256_maskz_loadu_epi16(shape.halvesMask, scaleBias + std::size_t(r) * 2 * groups + 2 * firstGroup));
            const __m512 scales = _mm512_mul_ps(_mm512_permutexvar_ps(shape.scaleIndex, halves), steps);
            total[r] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum), scales, total[r]);
        }
    }
    addBiasTerms<Rows>(scaleBias, groupSums, groups, total);
    for (int r = 0; r < Rows; ++r) out[r] = _mm512_reduce_add_ps(total[r]);
}

// The integer sum of one 64-byte block of 4-bit weights against its int8 even and odd inputs.
inline __m512i fourBitBlockSum(const std::uint8_t* weights, __m512i even, __m512i odd) {
    const __m512i packed = _mm512_loadu_si512(weights), nibble = _mm512_set1_epi8(0x0f);
    const __m512i low = _mm512_and_si512(packed, nibble), high = _mm512_and_si512(_mm512_srli_epi16(packed, 4), nibble);
    return _mm512_dpbusd_epi32(_mm512_dpbusd_epi32(_mm512_setzero_si512(), low, even), high, odd);
}

// The sums of four blocks (lanes 0-7 of each one group, 8-15 the next) folded into one vector:
// lane 4q + e holds block e's lanes 4q..4q+3, which lie in one group of 64. Six shuffles and
// three additions per four blocks, so that the float work (conversion, scaling), which competes
// with `vpdpbusd` for the same ports, runs once per four blocks instead of once per block.
inline __m512i reduceRun(const __m512i* sums) {
    const __m512i a = _mm512_add_epi32(_mm512_unpacklo_epi32(sums[0], sums[1]), _mm512_unpackhi_epi32(sums[0], sums[1]));
    const __m512i b = _mm512_add_epi32(_mm512_unpacklo_epi32(sums[2], sums[3]), _mm512_unpackhi_epi32(sums[2], sums[3]));
    return _mm512_add_epi32(_mm512_unpacklo_epi64(a, b), _mm512_unpackhi_epi64(a, b));
}

// `Rows` consecutive 4-bit rows against one int8 input, each input load shared by the rows. With
// groups of 64 and whole runs of four blocks, each run's sums are folded by `reduceRun` and
// scaled with the run's eight scales (16 halves, one load); otherwise each block's sum is scaled
// per lane as loaded.
template <int Rows, bool Runs>
void fourBitRows(const std::uint32_t* packed, const std::uint16_t* scaleBias, const float* prepared, const float* groupSums,
                 int columns, QuantizationScheme scheme, float* out) {
    constexpr int block = 128;
    const auto* values = reinterpret_cast<const std::int8_t*>(prepared);
    const float* laneData = prepared + columns / 2;
    const int blocks = columns / block, groups = columns / scheme.groupSize;
    const std::size_t rowBytes = std::size_t(columns) / 2;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed);
    __m512 total[Rows];
    for (int r = 0; r < Rows; ++r) total[r] = _mm512_setzero_ps();
    const TileFetch fetch(rowBytes, Rows, prefetchDistance);
    if constexpr (Runs) {
        // Lane i of a reduced sum lies in group 2 * (i % 4) + i / 8 of the run: its scale is that
        // group's even half.
        const __m512i scaleIndex = _mm512_set_epi32(14, 10, 6, 2, 14, 10, 6, 2, 12, 8, 4, 0, 12, 8, 4, 0);
        const TileFetch pairFetch(std::size_t(4) * groups, Rows, prefetchDistance / 8);  // groups of 64
        for (int u = 0; u < blocks / 4; ++u) {
            __m512i even[4], odd[4];
            for (int e = 0; e < 4; ++e) {
                even[e] = _mm512_loadu_si512(values + std::size_t(4 * u + e) * block);
                odd[e] = _mm512_loadu_si512(values + std::size_t(4 * u + e) * block + 64);
            }
            const __m512 steps = _mm512_loadu_ps(laneData + std::size_t(4 * u) * 32 + 16);
            for (int r = 0; r < Rows; ++r) {
                const std::uint8_t* row = bytes + std::size_t(r) * rowBytes;
                const std::uint16_t* pairs = scaleBias + std::size_t(r) * 2 * groups;
                _mm_prefetch(
                    reinterpret_cast<const char*>(pairFetch.at(reinterpret_cast<const std::uint8_t*>(pairs), std::size_t(32) * u)),
                    _MM_HINT_T0);
                __m512i sums[4];
                for (int e = 0; e < 4; ++e) {
                    const std::size_t offset = std::size_t(4 * u + e) * 64;
                    _mm_prefetch(reinterpret_cast<const char*>(fetch.at(row, offset)), _MM_HINT_T0);
                    sums[e] = fourBitBlockSum(row + offset, even[e], odd[e]);
                }
                const __m512 halves = _mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + 16 * u)));
                const __m512 scales = _mm512_mul_ps(_mm512_permutexvar_ps(scaleIndex, halves), steps);
                total[r] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(reduceRun(sums)), scales, total[r]);
            }
        }
    } else {
        const BlockShape& shape = cachedShape(scheme);
        for (int b = 0; b < blocks; ++b) {
            const __m512i even = _mm512_loadu_si512(values + std::size_t(b) * block);
            const __m512i odd = _mm512_loadu_si512(values + std::size_t(b) * block + 64);
            const __m512 steps = _mm512_loadu_ps(laneData + std::size_t(b) * 32);
            const int firstGroup = b / shape.blocksPerGroup * shape.groupsPerBlock;
            for (int r = 0; r < Rows; ++r) {
                const std::uint8_t* row = bytes + std::size_t(r) * rowBytes;
                const std::size_t offset = std::size_t(b) * 64;
                _mm_prefetch(reinterpret_cast<const char*>(fetch.at(row, offset)), _MM_HINT_T0);
                const __m512i sum = fourBitBlockSum(row + offset, even, odd);
                const __m512 halves = _mm512_cvtph_ps(
                    _mm256_maskz_loadu_epi16(shape.halvesMask, scaleBias + std::size_t(r) * 2 * groups + 2 * firstGroup));
                const __m512 scales = _mm512_mul_ps(_mm512_permutexvar_ps(shape.scaleIndex, halves), steps);
                total[r] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum), scales, total[r]);
            }
        }
    }
    addBiasTerms<Rows>(scaleBias, groupSums, groups, total);
    for (int r = 0; r < Rows; ++r) out[r] = _mm512_reduce_add_ps(total[r]);
}

// Consecutive covered rows in tiles of up to four (4 bits) or two (8 bits).
void coveredRows(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                 const float* groupSums, int columns, QuantizationScheme scheme, float* out) {
    const std::size_t words = std::size_t(columns) * unsigned(scheme.bits) / 32, pairs = 2 * std::size_t(columns / scheme.groupSize);
    const auto tile = [&]<int Rows>(int r) {
        const std::uint32_t* first = packed + std::size_t(r) * words;
        const std::uint16_t* firstPairs = scaleBias + std::size_t(r) * pairs;
        if (scheme.bits == 8) eightBitRows<Rows>(first, firstPairs, prepared, groupSums, columns, scheme, out + r);
        else if (usesFourBlockRuns(scheme, columns)) fourBitRows<Rows, true>(first, firstPairs, prepared, groupSums, columns, scheme, out + r);
        else fourBitRows<Rows, false>(first, firstPairs, prepared, groupSums, columns, scheme, out + r);
    };
    if (scheme.bits == 8) forEachTokenTile<2, 1>(rows, tile);
    else forEachTokenTile<4, 2, 1>(rows, tile);
}

float quantizedDotAvx512(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared,
                         const float* groupSums, int columns, QuantizationScheme scheme) {
    if (!coversScheme(scheme, columns)) {
        if (sixBitAvx512Covers(scheme, columns))
            return sixBitDotAvx512(row, scaleBias, prepared, groupSums, columns, scheme);
        return avx2Kernels()->quantizedDot(row, scaleBias, prepared, groupSums, columns, scheme);
    }
    float out;
    coveredRows(row, scaleBias, 1, prepared, groupSums, columns, scheme, &out);
    return out;
}

void quantizedDotRowsAvx512(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                            const float* groupSums, int columns, QuantizationScheme scheme, float* out) {
    if (coversScheme(scheme, columns)) {
        coveredRows(packed, scaleBias, rows, prepared, groupSums, columns, scheme, out);
    } else if (sixBitAvx512Covers(scheme, columns)) {
        const std::size_t words = std::size_t(columns) * 6 / 32, pairs = 2 * std::size_t(columns / scheme.groupSize);
        int r = 0;
        for (; r + 2 <= rows; r += 2)
            sixBitDotPairAvx512(packed + r * words, packed + (r + 1) * words, scaleBias + r * pairs, scaleBias + (r + 1) * pairs,
                                prepared, groupSums, columns, scheme, out + r);
        if (r < rows) out[r] = sixBitDotAvx512(packed + r * words, scaleBias + r * pairs, prepared, groupSums, columns, scheme);
    } else {
        avx2Kernels()->quantizedDotRows(packed, scaleBias, rows, prepared, groupSums, columns, scheme, out);
    }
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
        t.quantizedDotRows = quantizedDotRowsAvx512;
        t.gemmCovers = gemmCoversAvx512;
        t.quantizedGemm = quantizedGemmAvx512;
        t.attentionRows = simd::attentionRows<simd::Avx512>;
        t.deltaRule = simd::deltaRule<simd::Avx512>;
        return &t;
    }();
    return table;
}

}  // namespace tanvo::runtime
