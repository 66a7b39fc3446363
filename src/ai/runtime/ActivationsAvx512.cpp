// AVX-512 versions of the activations of Activations.h. This file alone is compiled with
// -mavx512f; nothing here runs unless the CPU reports it.

#include "ai/runtime/Activations.h"
#include "ai/runtime/ActivationsSimd.h"
#include "ai/runtime/SimdAvx512.h"

namespace tanvo::runtime {

namespace {

using simd::Avx512;

const ActivationTable table{"avx512", simd::geluMultiply<Avx512>, simd::softCap<Avx512>, simd::siluMultiply<Avx512>,
                            simd::siluInPlace<Avx512>};

}  // namespace

const ActivationTable& avx512ActivationTable() { return table; }

}  // namespace tanvo::runtime
