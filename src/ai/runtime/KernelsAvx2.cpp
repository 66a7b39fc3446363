// AVX2/FMA versions of the kernels of Kernels.h. This file alone is compiled with -mavx2 -mfma
// -mf16c; nothing here runs unless the CPU reports all three.

#include "ai/runtime/Kernels.h"
#include "ai/runtime/KernelsAttention.h"
#include "ai/runtime/KernelsDeltaRule.h"
#include "ai/runtime/KernelsAvx2FourBit.h"
#include "ai/runtime/KernelsAvx2SixBit.h"
#include "ai/runtime/KernelsGemm.h"
#include "ai/runtime/SimdAvx2.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tanvo::runtime {

namespace {

using avx2::decodeSixBit32;

// One half float to float (F16C, which every AVX2 processor has).
inline float half(std::uint16_t value) { return _cvtsh_ss(value); }

inline float horizontalSum(__m256 v) {
    __m128 low = _mm256_castps256_ps128(v);
    __m128 high = _mm256_extractf128_ps(v, 1);
    low = _mm_add_ps(low, high);
    __m128 shuffled = _mm_movehdup_ps(low);
    __m128 sums = _mm_add_ps(low, shuffled);
    shuffled = _mm_movehl_ps(shuffled, sums);
    sums = _mm_add_ss(sums, shuffled);
    return _mm_cvtss_f32(sums);
}

// The sum of first(i) * b[i..i+8) over the whole vectors of [0, n), in four running sums; `first`
// gives the 8 values of the first operand at i. Returns the sum and sets `end` to where the
// whole vectors end (the caller adds the rest).
template <class First>
float vectorDot(First first, const float* b, int n, int& end) {
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        s0 = _mm256_fmadd_ps(first(i), _mm256_loadu_ps(b + i), s0);
        s1 = _mm256_fmadd_ps(first(i + 8), _mm256_loadu_ps(b + i + 8), s1);
        s2 = _mm256_fmadd_ps(first(i + 16), _mm256_loadu_ps(b + i + 16), s2);
        s3 = _mm256_fmadd_ps(first(i + 24), _mm256_loadu_ps(b + i + 24), s3);
    }
    for (; i + 8 <= n; i += 8) s0 = _mm256_fmadd_ps(first(i), _mm256_loadu_ps(b + i), s0);
    end = i;
    return horizontalSum(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
}

float dotAvx2(const float* a, const float* b, int n) {
    int i;
    float sum = vectorDot([a](int j) { return _mm256_loadu_ps(a + j); }, b, n, i);
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void axpyAvx2(float a, const float* x, float* y, int n) {
    __m256 factor = _mm256_set1_ps(a);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(factor, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    for (; i < n; ++i) y[i] += a * x[i];
}

// Integer path: with 8-bit weights, or 6-bit ones in groups of a multiple of 32, the input is
// requantized per group to int16 (step max|x| / 32767, a relative error near 1e-5) so that the
// products run as 16-bit multiply-adds; the words of one 32-value (8-bit) block are unpacked in
// the order of `_mm256_unpack{lo,hi}_epi8`, and the input block is stored in that same order.
// The prepared buffer holds the int16 values (columns * 2 bytes) followed by one float step per
// group. 4-bit weights in groups of a multiple of 64 take int8 inputs instead
// (KernelsAvx2FourBit.h), rounded once per product.
bool usesIntegerPath(QuantizationScheme scheme) {
    return avx2::roundsInputToInt8(scheme) || (scheme.bits == 8 && scheme.groupSize % 32 == 0) ||
           (scheme.bits == 6 && scheme.groupSize % 32 == 0);
}

inline int eightBitOrder(int i) {
    int lane = i / 16, inLane = i % 16;
    return (inLane >= 8 ? 16 : 0) + lane * 8 + inLane % 8;
}

// The largest magnitude of `count` floats (a multiple of 8).
float largestMagnitude(const float* values, int count) {
    __m256 largest = _mm256_setzero_ps();
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    for (int i = 0; i < count; i += 8) largest = _mm256_max_ps(largest, _mm256_and_ps(_mm256_loadu_ps(values + i), magnitude));
    __m128 half = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
    half = _mm_max_ps(half, _mm_movehl_ps(half, half));
    half = _mm_max_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

// Rounds each group of inputs [begin, end) to whole steps of max|x| / levels (to nearest even, as
// lrintf does, eight at a time) and stores value i of each `block`-value block at order[i] of the
// block, as int8 or int16; the steps go to `steps`, one per group.
template <typename Value>
void roundGroups(const float* x, QuantizationScheme scheme, int begin, int end, int levels, int block,
                 const std::uint8_t* order, Value* values, float* steps) {
    for (int g = begin / scheme.groupSize; g < end / scheme.groupSize; ++g) {
        const float* group = x + g * scheme.groupSize;
        const float step = largestMagnitude(group, scheme.groupSize) / float(levels);
        steps[g] = step;
        const __m256 factor = _mm256_set1_ps(step > 0 ? 1.0f / step : 0.0f);
        Value* out = values + g * scheme.groupSize;
        alignas(32) std::int32_t rounded[64];
        for (int base = 0; base < scheme.groupSize; base += block) {
            for (int i = 0; i < block; i += 8)
                _mm256_store_si256(reinterpret_cast<__m256i*>(rounded + i),
                                   _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(group + base + i), factor)));
            for (int i = 0; i < block; ++i) out[base + order[std::size_t(i)]] = Value(rounded[i]);
        }
    }
}

void prepareInputAvx2(const float* x, int columns, QuantizationScheme scheme, float* prepared, int begin, int end) {
    if (avx2::roundsInputToInt8(scheme)) {
        static const auto order = [] {
            std::array<std::uint8_t, avx2::fourBitBlockValues> table{};
            for (int i = 0; i < avx2::fourBitBlockValues; ++i) table[std::size_t(i)] = std::uint8_t(avx2::fourBitInputOrder(i));
            return table;
        }();
        roundGroups(x, scheme, begin, end, avx2::fourBitInputLevels, avx2::fourBitBlockValues, order.data(),
                    reinterpret_cast<std::int8_t*>(prepared), prepared + columns / 2);
        return;
    }
    if (usesIntegerPath(scheme)) {
        // 6-bit values are decoded in their natural order, so their input keeps it too.
        static const auto orders = [] {
            std::array<std::array<std::uint8_t, 32>, 2> table{};
            for (int i = 0; i < 32; ++i) table[0][std::size_t(i)] = std::uint8_t(eightBitOrder(i));
            for (int i = 0; i < 32; ++i) table[1][std::size_t(i)] = std::uint8_t(i);
            return table;
        }();
        roundGroups(x, scheme, begin, end, 32767, 32, orders[scheme.bits == 8 ? 0 : 1].data(),
                    reinterpret_cast<std::int16_t*>(prepared), prepared + columns / 2);
        return;
    }
    if (scheme.bits != 4) {
        std::memcpy(prepared + begin, x + begin, sizeof(float) * std::size_t(end - begin));
        return;
    }
    // Float path for 4 bits in groups of 32: each run of 32 inputs is stored as its 16
    // even-indexed values then its 16 odd-indexed ones, matching the nibbles of 16 bytes.
    for (int base = begin; base < end; base += 32)
        for (int j = 0; j < 16; ++j) {
            prepared[base + j] = x[base + 2 * j];
            prepared[base + 16 + j] = x[base + 2 * j + 1];
        }
}

// Bytes ahead of the current group that the integer kernel asks the cache for.
constexpr int prefetchDistance = 2048;

// The lane sums of eight vectors of int32 as one vector: lane k holds the sum of v[k]'s lanes.
inline __m256i laneSums(const __m256i* v) {
    // [a0+a2, b0+b2, a1+a3, b1+b3] in each half.
    const auto pairs = [](__m256i a, __m256i b) {
        return _mm256_add_epi32(_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b));
    };
    // [a, b, c, d] in each half, each the sum of that half's four lanes.
    const auto quads = [](__m256i ab, __m256i cd) {
        return _mm256_add_epi32(_mm256_unpacklo_epi64(ab, cd), _mm256_unpackhi_epi64(ab, cd));
    };
    const __m256i low = quads(pairs(v[0], v[1]), pairs(v[2], v[3]));
    const __m256i high = quads(pairs(v[4], v[5]), pairs(v[6], v[7]));
    return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31));
}

// The scales and the biases of eight consecutive groups from their (scale, bias) half pairs.
inline void eightScalesAndBiases(const std::uint16_t* pairs, __m256& scales, __m256& biases) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs));
    // Each half's scales to its low 8 bytes and its biases to its high 8.
    const __m256i split = _mm256_shuffle_epi8(words, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0,
                                                                      1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
    // [scales 0-3, biases 0-3 | scales 4-7, biases 4-7] to [scales 0-7 | biases 0-7].
    const __m256i ordered = _mm256_permute4x64_epi64(split, 0xd8);
    scales = _mm256_cvtph_ps(_mm256_castsi256_si128(ordered));
    biases = _mm256_cvtph_ps(_mm256_extracti128_si256(ordered, 1));
}

// The integer sum of one group of a 4-bit row with its int8 input, as eight partial sums;
// `weights` and `x` move on past it. `Blocks` is the group's number of 64-value blocks (0 when
// only `blocks` says it), `parity` the block's place in the row modulo 2.
template <int Blocks>
inline __m256i fourBitGroupSum(const std::uint8_t*& weights, const std::int8_t*& x, int blocks, int parity) {
    __m256i sum = _mm256_setzero_si256();
    const int count = Blocks > 0 ? Blocks : blocks;
    for (int b = 0; b < count; ++b) {
        // One fetch a 64-byte line. Rows lie one after another, so fetching ahead runs on into
        // the next row, the one a caller's run of rows reads next.
        if ((b + parity) % 2 == 0) _mm_prefetch(reinterpret_cast<const char*>(weights + prefetchDistance), _MM_HINT_T0);
        __m256i low, high;
        avx2::unpackFourBit(weights, low, high);
        sum = _mm256_add_epi32(sum, avx2::fourBitSum(low, high, x));
        weights += avx2::fourBitBlockValues / 2;
        x += avx2::fourBitBlockValues;
    }
    return sum;
}

// One 4-bit row against its int8 input. The groups go eight at a time: their integer sums are
// gathered into the lanes of one vector, so that turning them to float and weighing them by
// their scales, the input's steps and (for the bias term) the input's group sums takes a few
// vector operations for eight groups rather than several scalar ones for each.
template <int Blocks>
float fourBitRow(const std::uint32_t* packed, const std::uint16_t* scaleBias, const float* prepared, const float* groupSums,
                 int columns, QuantizationScheme scheme) {
    const auto* weights = reinterpret_cast<const std::uint8_t*>(packed);
    const auto* x = reinterpret_cast<const std::int8_t*>(prepared);
    const float* steps = prepared + columns / 2;
    const int groups = columns / scheme.groupSize, blocks = scheme.groupSize / avx2::fourBitBlockValues;
    __m256 total = _mm256_setzero_ps();
    const auto addGroups = [&](const __m256i* sums, const std::uint16_t* pairs, const float* groupSteps, const float* sumsOfX) {
        __m256 scales, biases;
        eightScalesAndBiases(pairs, scales, biases);
        const __m256 products = _mm256_cvtepi32_ps(laneSums(sums));
        total = _mm256_fmadd_ps(products, _mm256_mul_ps(scales, _mm256_loadu_ps(groupSteps)), total);
        total = _mm256_fmadd_ps(biases, _mm256_loadu_ps(sumsOfX), total);
    };
    int g = 0;
    for (; g + 8 <= groups; g += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(scaleBias + 2 * g) + prefetchDistance / 8, _MM_HINT_T0);
        __m256i sums[8];
        for (int k = 0; k < 8; ++k) sums[k] = fourBitGroupSum<Blocks>(weights, x, blocks, (k * blocks) % 2);
        addGroups(sums, scaleBias + 2 * g, steps + g, groupSums + g);
    }
    if (g < groups) {
        // The last groups, their pairs, steps and sums of x padded with zeros.
        __m256i sums[8];
        alignas(32) std::uint16_t pairs[16] = {};
        alignas(32) float groupSteps[8] = {}, sumsOfX[8] = {};
        for (int k = 0; k < 8; ++k) {
            if (g + k >= groups) {
                sums[k] = _mm256_setzero_si256();
                continue;
            }
            sums[k] = fourBitGroupSum<Blocks>(weights, x, blocks, (k * blocks) % 2);
            pairs[2 * k] = scaleBias[2 * (g + k)];
            pairs[2 * k + 1] = scaleBias[2 * (g + k) + 1];
            groupSteps[k] = steps[g + k];
            sumsOfX[k] = groupSums[g + k];
        }
        addGroups(sums, pairs, groupSteps, sumsOfX);
    }
    return horizontalSum(total);
}

float fourBitRowDot(const std::uint32_t* packed, const std::uint16_t* scaleBias, const float* prepared, const float* groupSums,
                    int columns, QuantizationScheme scheme) {
    switch (scheme.groupSize) {
    case 64: return fourBitRow<1>(packed, scaleBias, prepared, groupSums, columns, scheme);
    case 128: return fourBitRow<2>(packed, scaleBias, prepared, groupSums, columns, scheme);
    default: return fourBitRow<0>(packed, scaleBias, prepared, groupSums, columns, scheme);
    }
}

// 8- and 6-bit rows against int16 inputs.
float quantizedDotInteger(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared, const float* groupSums,
                          int columns, QuantizationScheme scheme) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    const auto* values = reinterpret_cast<const std::int16_t*>(prepared);
    const float* steps = prepared + columns / 2;
    const int groups = columns / scheme.groupSize;
    const __m256i zero = _mm256_setzero_si256();
    __m256 total = _mm256_setzero_ps();
    float biasTotal = 0;
    for (int g = 0; g < groups; ++g) {
        __m256i sum0 = _mm256_setzero_si256(), sum1 = _mm256_setzero_si256();
        const int first = g * scheme.groupSize;
        const std::int16_t* xv = values + first;
        // Rows lie one after another, so fetching ahead runs into the next row as well.
        _mm_prefetch(reinterpret_cast<const char*>(bytes + first * scheme.bits / 8 + prefetchDistance), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(scaleBias + 2 * g) + prefetchDistance / 4, _MM_HINT_T0);
        if (scheme.bits == 6) {
            // Four values in every three bytes: decode 32 at a time to int16, then multiply-add.
            for (int c = 0; c < scheme.groupSize; c += 32) {
                __m256i low, high;
                decodeSixBit32(bytes + (first + c) * 6 / 8, low, high);
                const std::int16_t* xb = xv + c;
                sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xb))));
                sum1 = _mm256_add_epi32(sum1,
                                        _mm256_madd_epi16(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xb + 16))));
            }
        } else {
            for (int c = 0; c < scheme.groupSize; c += 32) {
                __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + first + c));
                const std::int16_t* xb = xv + c;
                sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(_mm256_unpacklo_epi8(packed, zero),
                                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xb))));
                sum1 = _mm256_add_epi32(sum1, _mm256_madd_epi16(_mm256_unpackhi_epi8(packed, zero),
                                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xb + 16))));
            }
        }
        __m256 partial = _mm256_cvtepi32_ps(_mm256_add_epi32(sum0, sum1));
        total = _mm256_fmadd_ps(_mm256_set1_ps(half(scaleBias[2 * g]) * steps[g]), partial, total);
        biasTotal += half(scaleBias[2 * g + 1]) * groupSums[g];
    }
    return horizontalSum(total) + biasTotal;
}

inline __m256 bytesToFloats(__m128i bytes) { return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)); }

float quantizedDotAvx2(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared,
                       const float* groupSums, int columns, QuantizationScheme scheme) {
    if (avx2::roundsInputToInt8(scheme)) return fourBitRowDot(row, scaleBias, prepared, groupSums, columns, scheme);
    if (usesIntegerPath(scheme)) return quantizedDotInteger(row, scaleBias, prepared, groupSums, columns, scheme);
    if (scheme.bits != 4 && scheme.bits != 8)
        return scalarKernels().quantizedDot(row, scaleBias, prepared, groupSums, columns, scheme);
    const int groups = columns / scheme.groupSize;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    __m256 total = _mm256_setzero_ps();
    float biasTotal = 0;
    if (scheme.bits == 4) {
        const __m128i lowMask = _mm_set1_epi8(0x0f);
        for (int g = 0; g < groups; ++g) {
            __m256 p0 = _mm256_setzero_ps(), p1 = _mm256_setzero_ps();
            const int first = g * scheme.groupSize;
            for (int c = 0; c < scheme.groupSize; c += 32) {
                __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + (first + c) / 2));
                __m128i low = _mm_and_si128(packed, lowMask);
                __m128i high = _mm_and_si128(_mm_srli_epi16(packed, 4), lowMask);
                const float* xp = prepared + first + c;
                p0 = _mm256_fmadd_ps(bytesToFloats(low), _mm256_loadu_ps(xp), p0);
                p1 = _mm256_fmadd_ps(bytesToFloats(_mm_srli_si128(low, 8)), _mm256_loadu_ps(xp + 8), p1);
                p0 = _mm256_fmadd_ps(bytesToFloats(high), _mm256_loadu_ps(xp + 16), p0);
                p1 = _mm256_fmadd_ps(bytesToFloats(_mm_srli_si128(high, 8)), _mm256_loadu_ps(xp + 24), p1);
            }
            total = _mm256_fmadd_ps(_mm256_set1_ps(half(scaleBias[2 * g])), _mm256_add_ps(p0, p1), total);
            biasTotal += half(scaleBias[2 * g + 1]) * groupSums[g];
        }
    } else {
        for (int g = 0; g < groups; ++g) {
            __m256 p0 = _mm256_setzero_ps(), p1 = _mm256_setzero_ps();
            const int first = g * scheme.groupSize;
            for (int c = 0; c < scheme.groupSize; c += 16) {
                __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + first + c));
                p0 = _mm256_fmadd_ps(bytesToFloats(packed), _mm256_loadu_ps(prepared + first + c), p0);
                p1 = _mm256_fmadd_ps(bytesToFloats(_mm_srli_si128(packed, 8)), _mm256_loadu_ps(prepared + first + c + 8), p1);
            }
            total = _mm256_fmadd_ps(_mm256_set1_ps(half(scaleBias[2 * g])), _mm256_add_ps(p0, p1), total);
            biasTotal += half(scaleBias[2 * g + 1]) * groupSums[g];
        }
    }
    return horizontalSum(total) + biasTotal;
}

void quantizedDotRowsAvx2(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                          const float* groupSums, int columns, QuantizationScheme scheme, float* out) {
    const std::size_t words = std::size_t(columns) * unsigned(scheme.bits) / 32, pairs = 2 * std::size_t(columns / scheme.groupSize);
    // One row after another: the rows lie one after another in memory, so the weights stream as
    // one run that the kernel's fetching ahead keeps in flight.
    for (int r = 0; r < rows; ++r)
        out[r] = quantizedDotAvx2(packed + r * words, scaleBias + r * pairs, prepared, groupSums, columns, scheme);
}

void dequantizeRowAvx2(const std::uint32_t* row, const std::uint16_t* scaleBias, int columns, QuantizationScheme scheme,
                       float* out) {
    if (scheme.bits == 6 && scheme.groupSize % 32 == 0) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
        for (int g = 0; g < columns / scheme.groupSize; ++g) {
            const __m256 scale = _mm256_set1_ps(half(scaleBias[2 * g]));
            const __m256 bias = _mm256_set1_ps(half(scaleBias[2 * g + 1]));
            for (int c = g * scheme.groupSize; c < (g + 1) * scheme.groupSize; c += 32) {
                __m256i low, high;
                decodeSixBit32(bytes + c * 6 / 8, low, high);
                const __m256i parts[4] = {
                    _mm256_cvtepi16_epi32(_mm256_castsi256_si128(low)), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(low, 1)),
                    _mm256_cvtepi16_epi32(_mm256_castsi256_si128(high)), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(high, 1))};
                for (int p = 0; p < 4; ++p)
                    _mm256_storeu_ps(out + c + 8 * p, _mm256_fmadd_ps(scale, _mm256_cvtepi32_ps(parts[p]), bias));
            }
        }
        return;
    }
    if (scheme.bits != 4 && scheme.bits != 8) {
        scalarKernels().dequantizeRow(row, scaleBias, columns, scheme, out);
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    const int groups = columns / scheme.groupSize;
    for (int g = 0; g < groups; ++g) {
        const __m256 scale = _mm256_set1_ps(half(scaleBias[2 * g]));
        const __m256 bias = _mm256_set1_ps(half(scaleBias[2 * g + 1]));
        const int first = g * scheme.groupSize;
        if (scheme.bits == 4) {
            const __m128i lowMask = _mm_set1_epi8(0x0f);
            for (int c = 0; c < scheme.groupSize; c += 32) {
                __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + (first + c) / 2));
                __m128i low = _mm_and_si128(packed, lowMask);
                __m128i high = _mm_and_si128(_mm_srli_epi16(packed, 4), lowMask);
                __m128i first16 = _mm_unpacklo_epi8(low, high);
                __m128i second16 = _mm_unpackhi_epi8(low, high);
                float* o = out + first + c;
                _mm256_storeu_ps(o, _mm256_fmadd_ps(scale, bytesToFloats(first16), bias));
                _mm256_storeu_ps(o + 8, _mm256_fmadd_ps(scale, bytesToFloats(_mm_srli_si128(first16, 8)), bias));
                _mm256_storeu_ps(o + 16, _mm256_fmadd_ps(scale, bytesToFloats(second16), bias));
                _mm256_storeu_ps(o + 24, _mm256_fmadd_ps(scale, bytesToFloats(_mm_srli_si128(second16, 8)), bias));
            }
        } else {
            for (int c = 0; c < scheme.groupSize; c += 8) {
                __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + first + c));
                _mm256_storeu_ps(out + first + c, _mm256_fmadd_ps(scale, bytesToFloats(packed), bias));
            }
        }
    }
}

void rmsNormAvx2(const float* x, const float* weight, float epsilon, int n, float* out) {
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256 a = _mm256_loadu_ps(x + i), b = _mm256_loadu_ps(x + i + 8);
        s0 = _mm256_fmadd_ps(a, a, s0);
        s1 = _mm256_fmadd_ps(b, b, s1);
    }
    float squares = horizontalSum(_mm256_add_ps(s0, s1));
    for (; i < n; ++i) squares += x[i] * x[i];
    const float inverse = 1.0f / std::sqrt(squares / float(n) + epsilon);
    const __m256 factor = _mm256_set1_ps(inverse);
    i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 v = _mm256_mul_ps(_mm256_loadu_ps(x + i), factor);
        if (weight) v = _mm256_mul_ps(v, _mm256_loadu_ps(weight + i));
        _mm256_storeu_ps(out + i, v);
    }
    for (; i < n; ++i) out[i] = x[i] * inverse * (weight ? weight[i] : 1.0f);
}

// Four query heads at a time against each key row, which is loaded once for them; a last one to
// three heads go one at a time. The rows come from memory (a layer's cache is evicted by the
// weights streamed since the last token): the key rows a few positions ahead, and the value rows
// of this one, are asked for while this one is worked on.
void attentionScoresAvx2(const float* queries, int group, const float* keys, const float* valuesAhead, std::size_t stride,
                         int headDim, int count, float scale, float* scores) {
    constexpr int ahead = 4;
    const int vectorEnd = headDim / 8 * 8;
    for (int p = 0; p < count; ++p) {
        const float* key = keys + std::size_t(p) * stride;
        for (int i = 0; i < headDim; i += 16) {
            if (p + ahead < count) _mm_prefetch(reinterpret_cast<const char*>(key + ahead * stride + i), _MM_HINT_T0);
            if (valuesAhead) _mm_prefetch(reinterpret_cast<const char*>(valuesAhead + std::size_t(p) * stride + i), _MM_HINT_T1);
        }
        int g = 0;
        for (; g + 4 <= group; g += 4) {
            const float* q = queries + std::size_t(g) * headDim;
            __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
            for (int i = 0; i < vectorEnd; i += 8) {
                const __m256 k = _mm256_loadu_ps(key + i);
                a0 = _mm256_fmadd_ps(_mm256_loadu_ps(q + i), k, a0);
                a1 = _mm256_fmadd_ps(_mm256_loadu_ps(q + headDim + i), k, a1);
                a2 = _mm256_fmadd_ps(_mm256_loadu_ps(q + 2 * headDim + i), k, a2);
                a3 = _mm256_fmadd_ps(_mm256_loadu_ps(q + 3 * headDim + i), k, a3);
            }
            float sums[4] = {horizontalSum(a0), horizontalSum(a1), horizontalSum(a2), horizontalSum(a3)};
            for (int i = vectorEnd; i < headDim; ++i)
                for (int j = 0; j < 4; ++j) sums[j] += q[std::size_t(j) * headDim + i] * key[i];
            for (int j = 0; j < 4; ++j) scores[std::size_t(g + j) * count + p] = sums[j] * scale;
        }
        for (; g < group; ++g) scores[std::size_t(g) * count + p] = dotAvx2(queries + std::size_t(g) * headDim, key, headDim) * scale;
    }
}

// The output of four heads, 16 values of each at a time, in eight running sums, over tiles of
// positions whose value rows stay in the first level cache while the tile is run through once
// per 16 values.
void attentionValuesAvx2(const float* weights, int group, const float* values, std::size_t stride, int headDim, int count,
                         float* out) {
    constexpr int tile = 16;
    const int wideEnd = headDim / 16 * 16;
    for (int first = 0; first < count; first += tile) {
        const int last = std::min(count, first + tile);
        int g = 0;
        for (; g + 4 <= group; g += 4) {
            const float* w = weights + std::size_t(g) * count;
            float* o = out + std::size_t(g) * headDim;
            for (int i = 0; i < wideEnd; i += 16) {
                __m256 a[4][2];
                for (int j = 0; j < 4; ++j) {
                    a[j][0] = _mm256_loadu_ps(o + std::size_t(j) * headDim + i);
                    a[j][1] = _mm256_loadu_ps(o + std::size_t(j) * headDim + i + 8);
                }
                for (int p = first; p < last; ++p) {
                    const float* v = values + std::size_t(p) * stride + i;
                    const __m256 v0 = _mm256_loadu_ps(v), v1 = _mm256_loadu_ps(v + 8);
                    for (int j = 0; j < 4; ++j) {
                        const __m256 factor = _mm256_broadcast_ss(w + std::size_t(j) * count + p);
                        a[j][0] = _mm256_fmadd_ps(factor, v0, a[j][0]);
                        a[j][1] = _mm256_fmadd_ps(factor, v1, a[j][1]);
                    }
                }
                for (int j = 0; j < 4; ++j) {
                    _mm256_storeu_ps(o + std::size_t(j) * headDim + i, a[j][0]);
                    _mm256_storeu_ps(o + std::size_t(j) * headDim + i + 8, a[j][1]);
                }
            }
            for (int i = wideEnd; i < headDim; ++i)
                for (int j = 0; j < 4; ++j)
                    for (int p = first; p < last; ++p)
                        o[std::size_t(j) * headDim + i] += w[std::size_t(j) * count + p] * values[std::size_t(p) * stride + i];
        }
        for (; g < group; ++g)
            for (int p = first; p < last; ++p)
                axpyAvx2(weights[std::size_t(g) * count + p], values + std::size_t(p) * stride, out + std::size_t(g) * headDim,
                         headDim);
    }
}

int inputLevelsAvx2(QuantizationScheme scheme, int) {
    if (avx2::roundsInputToInt8(scheme)) return avx2::fourBitInputLevels;
    return usesIntegerPath(scheme) ? 32767 : 0;
}

const KernelTable avx2Table = {
    "avx2", dotAvx2, axpyAvx2, prepareInputAvx2, quantizedDotAvx2, quantizedDotRowsAvx2, dequantizeRowAvx2, rmsNormAvx2,
    gemmCoversAvx2, quantizedGemmAvx2, inputLevelsAvx2, simd::deltaRule<simd::Avx2>, attentionScoresAvx2, attentionValuesAvx2,
    simd::attentionRows<simd::Avx2>,
};

}  // namespace

const KernelTable* avx2Kernels() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                                  __builtin_cpu_supports("f16c");
    return supported ? &avx2Table : nullptr;
}

}  // namespace tanvo::runtime
