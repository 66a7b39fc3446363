// 6-bit matrix-vector products with AVX-512 VBMI and VNNI. This file alone is compiled for
// those extensions; `sixBitAvx512Covers` tells whether the CPU has them and the layout fits.
//
// Sixteen 6-bit values fill three words, so no value lies at a fixed byte. One 48-byte load
// holds 64 values; a byte permutation (`vpermb`) gives each 16-bit lane the two bytes its value
// starts in, a per-lane shift (`vpsrlvw`) and a mask leave the value, and `vpdpwssd` multiplies
// 32 of them at a time with the input, requantized to int16 in its natural order by the AVX2
// table's `prepareInput` (values, then one float step per group).

#include "ai/runtime/KernelsAvx512SixBit.h"
#include "ai/runtime/Avx512Intrinsics.h"

namespace tanvo::runtime {

namespace {

// For the 32 values of each half of a 64-value run: which loaded bytes go to each 16-bit lane,
// and how far the lane is shifted down.
struct SixBitShape {
    __m512i lowHalf, highHalf;  // byte permutations
    __m512i shifts;
};

const SixBitShape& sixBitShape() {
    static const SixBitShape shape = [] {
        alignas(64) std::uint8_t low[64], high[64];
        alignas(64) std::uint16_t shift[32];
        for (int w = 0; w < 32; ++w) {
            for (int half = 0; half < 2; ++half) {
                const int bit = 6 * (w + 32 * half);
                auto* table = half ? high : low;
                table[2 * w] = std::uint8_t(bit / 8);
                // The last value ends in its first byte; its second byte is never needed, and
                // index 63 is past the 48 loaded bytes (zero), so nothing outside the run is read.
                table[2 * w + 1] = std::uint8_t(bit / 8 + 1 < 48 ? bit / 8 + 1 : 63);
            }
            shift[w] = std::uint16_t((6 * w) % 8);  // the same for both halves (192 bits apart)
        }
        SixBitShape s;
        s.lowHalf = _mm512_load_si512(low);
        s.highHalf = _mm512_load_si512(high);
        s.shifts = _mm512_load_si512(shift);
        return s;
    }();
    return shape;
}

constexpr __mmask64 runMask = (__mmask64(1) << 48) - 1;  // the 48 bytes of 64 values

template <int Rows>
void sixBitRows(const std::uint32_t* const* rows, const std::uint16_t* const* scaleBias, const float* prepared,
                const float* groupSums, int columns, QuantizationScheme scheme, float* out) {
    const SixBitShape& shape = sixBitShape();
    const auto* values = reinterpret_cast<const std::int16_t*>(prepared);
    const float* steps = prepared + columns / 2;
    const __m512i mask = _mm512_set1_epi16(0x3f);
    const int groups = columns / scheme.groupSize;
    __m512 total[Rows];
    float biasTotal[Rows];
    for (int r = 0; r < Rows; ++r) {
        total[r] = _mm512_setzero_ps();
        biasTotal[r] = 0;
    }
    for (int g = 0; g < groups; ++g) {
        const int first = g * scheme.groupSize;
        __m512i sum[Rows];
        for (int r = 0; r < Rows; ++r) sum[r] = _mm512_setzero_si512();
        // Runs of 64 values, then a last run of 32 for groups of an odd multiple of 32.
        int c = 0;
        for (; c + 64 <= scheme.groupSize; c += 64) {
            const __m512i x0 = _mm512_loadu_si512(values + first + c);
            const __m512i x1 = _mm512_loadu_si512(values + first + c + 32);
            for (int r = 0; r < Rows; ++r) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(rows[r]) + std::size_t(first + c) * 6 / 8;
                _mm_prefetch(reinterpret_cast<const char*>(bytes + 1024), _MM_HINT_T0);
                const __m512i packed = _mm512_maskz_loadu_epi8(runMask, bytes);
                const __m512i low = _mm512_and_si512(
                    _mm512_srlv_epi16(_mm512_permutexvar_epi8(shape.lowHalf, packed), shape.shifts), mask);
                const __m512i high = _mm512_and_si512(
                    _mm512_srlv_epi16(_mm512_permutexvar_epi8(shape.highHalf, packed), shape.shifts), mask);
                sum[r] = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(sum[r], low, x0), high, x1);
            }
        }
        if (c < scheme.groupSize) {
            const __m512i x0 = _mm512_loadu_si512(values + first + c);
            for (int r = 0; r < Rows; ++r) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(rows[r]) + std::size_t(first + c) * 6 / 8;
                const __m512i packed = _mm512_maskz_loadu_epi8((__mmask64(1) << 24) - 1, bytes);
                const __m512i low = _mm512_and_si512(
                    _mm512_srlv_epi16(_mm512_permutexvar_epi8(shape.lowHalf, packed), shape.shifts), mask);
                sum[r] = _mm512_dpwssd_epi32(sum[r], low, x0);
            }
        }
        for (int r = 0; r < Rows; ++r) {
            const float scale = _cvtsh_ss(scaleBias[r][2 * g]) * steps[g];
            total[r] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum[r]), _mm512_set1_ps(scale), total[r]);
            biasTotal[r] += _cvtsh_ss(scaleBias[r][2 * g + 1]) * groupSums[g];
        }
    }
    for (int r = 0; r < Rows; ++r) out[r] = _mm512_reduce_add_ps(total[r]) + biasTotal[r];
}

}  // namespace

bool sixBitAvx512Covers(QuantizationScheme scheme, int columns) {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni") &&
                                  __builtin_cpu_supports("f16c");
    return available && scheme.bits == 6 && scheme.groupSize > 0 && scheme.groupSize % 32 == 0 &&
           columns % scheme.groupSize == 0;
}

float sixBitDotAvx512(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared,
                      const float* groupSums, int columns, QuantizationScheme scheme) {
    float out;
    sixBitRows<1>(&row, &scaleBias, prepared, groupSums, columns, scheme, &out);
    return out;
}

void sixBitDotPairAvx512(const std::uint32_t* row0, const std::uint32_t* row1, const std::uint16_t* scaleBias0,
                         const std::uint16_t* scaleBias1, const float* prepared, const float* groupSums, int columns,
                         QuantizationScheme scheme, float* out) {
    const std::uint32_t* rows[2] = {row0, row1};
    const std::uint16_t* pairs[2] = {scaleBias0, scaleBias1};
    sixBitRows<2>(rows, pairs, prepared, groupSums, columns, scheme, out);
}

}  // namespace tanvo::runtime
