/*
 * Gives code written over a vector type 16 floats at a time, as static wrappers of intrinsics.
 * Comparisons answer one bit per lane, which select takes, and partial loads and stores build the
 * same kind of mask from a count.
 */
#pragma once

// The 16-lane float vector of the AVX-512 code written over a vector type (ActivationsSimd.h,
// KernelsAttention.h). Only files compiled for AVX-512 include it; its functions have internal
// linkage, so that each of those files keeps the code its own flags compile.

#include "ai/runtime/Avx512Intrinsics.h"

namespace tanvo::runtime::simd {

namespace {

struct Avx512 {
    using Type = __m512;
    static constexpr int lanes = 16;
    static __m512 load(const float* p) { return _mm512_loadu_ps(p); }
    static void store(float* p, __m512 v) { _mm512_storeu_ps(p, v); }
    // Bits for the first `count` lanes, 0 to 16: 5 gives 0x1F, and 16 gives 0xFFFF since the shift
    // is done in 32 bits.
    static __mmask16 mask(int count) { return __mmask16((1u << count) - 1u); }
    // Lanes from `count` on become zero and their memory is not read, so the tail may end where
    // its array ends.
    static __m512 loadPartial(const float* p, int count) { return _mm512_maskz_loadu_ps(mask(count), p); }
    static void storePartial(float* p, __m512 v, int count) { _mm512_mask_storeu_ps(p, mask(count), v); }
    static __m512 broadcast(float v) { return _mm512_set1_ps(v); }
    static __m512 add(__m512 a, __m512 b) { return _mm512_add_ps(a, b); }
    static __m512 sub(__m512 a, __m512 b) { return _mm512_sub_ps(a, b); }
    static __m512 mul(__m512 a, __m512 b) { return _mm512_mul_ps(a, b); }
    static __m512 div(__m512 a, __m512 b) { return _mm512_div_ps(a, b); }
    static __m512 fma(__m512 a, __m512 b, __m512 c) { return _mm512_fmadd_ps(a, b, c); }
    static __m512 min(__m512 a, __m512 b) { return _mm512_min_ps(a, b); }
    static __m512 max(__m512 a, __m512 b) { return _mm512_max_ps(a, b); }
    static __m512 round(__m512 v) { return _mm512_roundscale_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static __m512 abs(__m512 v) { return _mm512_abs_ps(v); }
    static __m512 copySign(__m512 a, __m512 b) {
        const __m512i sign = _mm512_set1_epi32(int(0x80000000u));
        return _mm512_castsi512_ps(_mm512_or_si512(_mm512_andnot_si512(sign, _mm512_castps_si512(a)),
                                                   _mm512_and_si512(sign, _mm512_castps_si512(b))));
    }
    // A NaN on either side clears the lane's bit, so select then takes `no`.
    static __mmask16 lessThan(__m512 a, __m512 b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    static __m512 select(__mmask16 mask, __m512 yes, __m512 no) { return _mm512_mask_blend_ps(mask, no, yes); }
    // Computes v * 2^n by writing n + 127 into the exponent bits: n = 3 gives 130 << 23, which
    // reads as 8.0. This holds for whole n from -126 to 127; at -127 the factor is already 0.
    static __m512 scale2(__m512 v, __m512 n) {
        const __m512i exponent = _mm512_slli_epi32(_mm512_add_epi32(_mm512_cvtps_epi32(n), _mm512_set1_epi32(127)), 23);
        return _mm512_mul_ps(v, _mm512_castsi512_ps(exponent));
    }
};

}  // namespace

}  // namespace tanvo::runtime::simd
