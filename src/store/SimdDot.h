#pragma once

// Double-precision dot products of embedding vectors. `dot` uses AVX2 with FMA when the processor
// has both (checked once at run time) and the plain loop otherwise; the `Scalar` versions are the
// portable path and the reference the vector versions are tested against. Results of the two
// differ only by the rounding of a different summation order.

#include <cstddef>

namespace tanvo::simd {

double dotScalar(const double* a, const double* b, std::size_t count);
// `b` in single precision, widened to double before multiplying.
double dotScalar(const double* a, const float* b, std::size_t count);

double dot(const double* a, const double* b, std::size_t count);
double dot(const double* a, const float* b, std::size_t count);

// Whether `dot` runs the AVX2/FMA version on this processor.
bool hasAvx2Fma();

}  // namespace tanvo::simd
