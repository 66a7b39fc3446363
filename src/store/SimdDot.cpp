/*
 * Multiplies two vectors element by element and sums the products in double precision; the second
 * vector holds doubles or floats. On x86 each `dot` call asks `hasAvx2Fma` and picks the vector
 * kernel or the plain loop, while on other processors it goes straight to the plain loop. The
 * kernels take sixteen elements at a time, then four, then one, and fold their lanes with
 * `horizontalSum`. The only state kept is the cached answer about the processor.
 */
#include "store/SimdDot.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TANVO_HAS_X86_KERNELS 1
#endif

namespace tanvo::simd {

double dotScalar(const double* a, const double* b, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

double dotScalar(const double* a, const float* b, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += a[i] * double(b[i]);
    return sum;
}

#ifdef TANVO_HAS_X86_KERNELS
namespace {

// Adds the lanes by halves: for [1, 2, 3, 4], low [1, 2] plus high [3, 4] gives pair [4, 6], whose
// lanes add to 10. The target attribute allows AVX2 code in this function alone, so callers must
// have checked the processor first.
__attribute__((target("avx2,fma"))) double horizontalSum(__m256d v)
{
    const __m128d low = _mm256_castpd256_pd128(v);
    const __m128d high = _mm256_extractf128_pd(v, 1);
    const __m128d pair = _mm_add_pd(low, high);
    return _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair)));
}

// Four accumulators of four lanes hide the FMA latency; the tail runs the plain loop.
__attribute__((target("avx2,fma"))) double dotAvx2(const double* a, const double* b, std::size_t count)
{
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    std::size_t i = 0;
    // Written as i + 16 <= count because count - 16 would wrap for a shorter vector. Of 23
    // elements this loop takes 16, the next one 4 and the last one 3.
    for (; i + 16 <= count; i += 16) {
        s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i), s0);
        s1 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(b + i + 4), s1);
        s2 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 8), _mm256_loadu_pd(b + i + 8), s2);
        s3 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 12), _mm256_loadu_pd(b + i + 12), s3);
    }
    for (; i + 4 <= count; i += 4)
        s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i), s0);
    double sum = horizontalSum(_mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)));
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

__attribute__((target("avx2,fma"))) double dotAvx2(const double* a, const float* b, std::size_t count)
{
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // Eight floats widen to two registers of four doubles, so each load is split into halves
        // that line up with a's elements.
        const __m256 low = _mm256_loadu_ps(b + i);
        const __m256 high = _mm256_loadu_ps(b + i + 8);
        s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i), _mm256_cvtps_pd(_mm256_castps256_ps128(low)), s0);
        s1 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 4), _mm256_cvtps_pd(_mm256_extractf128_ps(low, 1)), s1);
        s2 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 8), _mm256_cvtps_pd(_mm256_castps256_ps128(high)), s2);
        s3 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 12), _mm256_cvtps_pd(_mm256_extractf128_ps(high, 1)), s3);
    }
    for (; i + 4 <= count; i += 4)
        s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i), _mm256_cvtps_pd(_mm_loadu_ps(b + i)), s0);
    double sum = horizontalSum(_mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)));
    for (; i < count; ++i)
        sum += a[i] * double(b[i]);
    return sum;
}

}  // namespace

bool hasAvx2Fma()
{
    // A static local is initialized once, even when several threads make the first call together.
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

double dot(const double* a, const double* b, std::size_t count)
{
    return hasAvx2Fma() ? dotAvx2(a, b, count) : dotScalar(a, b, count);
}

double dot(const double* a, const float* b, std::size_t count)
{
    return hasAvx2Fma() ? dotAvx2(a, b, count) : dotScalar(a, b, count);
}

#else

bool hasAvx2Fma()
{
    return false;
}

double dot(const double* a, const double* b, std::size_t count)
{
    return dotScalar(a, b, count);
}

double dot(const double* a, const float* b, std::size_t count)
{
    return dotScalar(a, b, count);
}

#endif

}  // namespace tanvo::simd
