#pragma once

// 6-bit matrix-vector products for CPUs with AVX-512 VBMI and VNNI, used by the AVX-512 kernel
// table. They read the input as the AVX2 table's `prepareInput` lays it out for 6 bits.

#include "ai/runtime/QuantizedFormat.h"

#include <cstdint>

namespace tanvo::runtime {

// 6-bit weights in groups of a multiple of 32, on a CPU with the extensions these kernels use.
bool sixBitAvx512Covers(QuantizationScheme scheme, int columns);
float sixBitDotAvx512(const std::uint32_t* row, const std::uint16_t* scaleBias, const float* prepared,
                      const float* groupSums, int columns, QuantizationScheme scheme);
void sixBitDotPairAvx512(const std::uint32_t* row0, const std::uint32_t* row1, const std::uint16_t* scaleBias0,
                         const std::uint16_t* scaleBias1, const float* prepared, const float* groupSums, int columns,
                         QuantizationScheme scheme, float* out);

}  // namespace tanvo::runtime
