// AVX2/FMA versions of the activations of Activations.h. This file alone is compiled with -mavx2
// -mfma; nothing here runs unless the CPU reports both.

#include "ai/runtime/Activations.h"
#include "ai/runtime/ActivationsSimd.h"
#include "ai/runtime/SimdAvx2.h"


namespace tanvo::runtime {

namespace {

using simd::Avx2;

const ActivationTable table{"avx2", simd::geluMultiply<Avx2>, simd::softCap<Avx2>, simd::siluMultiply<Avx2>,
                            simd::siluInPlace<Avx2>};

}  // namespace

const ActivationTable& avx2ActivationTable() { return table; }

}  // namespace tanvo::runtime
