#pragma once

// The AVX2 kernels' view of 4-bit weights (groups of a multiple of 64) and of their prepared
// input, shared by the matrix-vector kernels (KernelsAvx2.cpp) and the matrix-matrix ones
// (KernelsGemmAvx2.cpp). Only files compiled for AVX2 include it.
//
// The input is rounded once per group to int8 (step max|x| / 127). A 32-byte load of weights is
// one block of 64 inputs, byte j holding input 2j in its low nibble and 2j + 1 in its high one;
// the prepared block stores the 32 even inputs, then the 32 odd ones, so that the low nibbles
// and the even inputs (and the high nibbles and the odd inputs) pair byte for byte in
// `_mm256_maddubs_epi16` (unsigned weights 0-15 times signed inputs; a pair's sum is at most
// 2 * 15 * 127, far from the int16 limit). The prepared buffer holds the int8 values (`columns`
// bytes), then, from float `columns / 2` on, one float step per group.

#include "ai/runtime/QuantizedFormat.h"

#include <immintrin.h>

#include <cstdint>

namespace tanvo::runtime::avx2 {

// Inputs per block of 4-bit weights, and the largest int8 value an input is rounded to.
constexpr int fourBitBlockValues = 64;
constexpr int fourBitInputLevels = 127;

inline bool roundsInputToInt8(QuantizationScheme scheme) { return scheme.bits == 4 && scheme.groupSize % 64 == 0; }

// Position in the prepared block of input `i` of the block.
constexpr int fourBitInputOrder(int i) { return i % 2 ? 32 + i / 2 : i / 2; }

// One block of weights as unsigned bytes: the low nibbles (even inputs), then the high ones.
inline void unpackFourBit(const std::uint8_t* bytes, __m256i& low, __m256i& high) {
    const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i mask = _mm256_set1_epi8(0x0f);
    low = _mm256_and_si256(packed, mask);
    high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), mask);
}

// The integer products of one unpacked block with its prepared input, as 8 sums of 8 inputs.
inline __m256i fourBitSum(__m256i low, __m256i high, const std::int8_t* x) {
    const __m256i pairs = _mm256_add_epi16(
        _mm256_maddubs_epi16(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x))),
        _mm256_maddubs_epi16(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 32))));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

}  // namespace tanvo::runtime::avx2
