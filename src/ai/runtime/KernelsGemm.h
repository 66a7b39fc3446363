#pragma once

// The matrix-matrix kernels of each instruction set, which the kernel tables of Kernels.h point
// at. Each lives in a file compiled for its instruction set.

#include "ai/runtime/QuantizedFormat.h"

#include <cstddef>
#include <cstdint>

namespace tanvo::runtime {

// The layouts of the AVX2 integer matrix-vector path (4-bit weights in groups of a multiple of
// 64, 6- and 8-bit ones in groups of a multiple of 32), on the AVX2 table's prepared input;
// other layouts go to the loop of dots.
bool gemmCoversAvx2(QuantizationScheme scheme, int columns);
void quantizedGemmAvx2(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                       const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                       std::size_t outStride);

// 4- and 8-bit layouts in whole 64-byte blocks on the AVX-512 table's prepared input (VNNI);
// the AVX2 ones otherwise (where the AVX-512 table prepares the input as the AVX2 one does).
bool gemmCoversAvx512(QuantizationScheme scheme, int columns);
void quantizedGemmAvx512(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                         const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                         std::size_t outStride);

// One table's `quantizedDot` for every row and input: right for every layout, and the
// fallback of the SIMD versions.
void quantizedGemmByDots(float (*quantizedDot)(const std::uint32_t*, const std::uint16_t*, const float*, const float*, int,
                                               QuantizationScheme),
                         const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                         const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                         std::size_t outStride);

}  // namespace tanvo::runtime
