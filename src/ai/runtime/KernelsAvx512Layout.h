#pragma once

// The AVX-512 kernels' view of 4- and 8-bit weights and of their prepared input, shared by the
// matrix-vector kernels (KernelsAvx512.cpp) and the matrix-matrix ones (KernelsGemmAvx512.cpp).
// Only files compiled for AVX-512 include it.
//
// A 64-byte load of 4-bit weights is 32 words whose nibble k is input 4w+k (at 8 bits, byte k of
// word w is input 2w+k); `unpackBlock` turns it into 4 (or 2) vectors of 32 int16 weights, and
// the prepared input stores each block in that same order. Each 32-bit lane of a `vpdpwssd` sum
// then covers 8 (4-bit) or 4 (8-bit) consecutive inputs of one group.

#include "ai/runtime/Avx512Intrinsics.h"
#include "ai/runtime/QuantizedFormat.h"

#include <algorithm>
#include <cstdint>

namespace tanvo::runtime::avx512 {

// Inputs one 64-byte load of weights covers.
inline int valuesPerBlock(int bits) { return bits == 4 ? 128 : 64; }
template <int Bits>
constexpr int valuesPerBlockOf() {
    return Bits == 4 ? 128 : 64;
}
// Inputs behind one 32-bit lane of a block's sum.
inline int valuesPerLane(int bits) { return bits == 4 ? 8 : 4; }

// The layouts the AVX2 table also multiplies in int16 (4 bits in groups of a multiple of 64,
// 8 bits in groups of a multiple of 32), so a model gives the same numbers on either table.
inline bool coversScheme(QuantizationScheme scheme, int columns) {
    if (scheme.groupSize <= 0) return false;
    if (!(scheme.bits == 4 && scheme.groupSize % 64 == 0) && !(scheme.bits == 8 && scheme.groupSize % 32 == 0))
        return false;
    return columns > 0 && columns % valuesPerBlock(scheme.bits) == 0 && columns % scheme.groupSize == 0;
}

// The prepared input: `columns` int16 values in block order, then per block 16 lane steps
// (the group's input step) and 16 lane sums (the group's plain input sum shared out over the
// group's lanes, for the bias term). That is columns / 2 + 32 * blocks floats, within `columns`.
struct PreparedLayout {
    const std::int16_t* values;
    const float* laneData;  // per block: 16 steps, then 16 sums
};

inline PreparedLayout layoutOf(const float* prepared, int columns) {
    return {reinterpret_cast<const std::int16_t*>(prepared), prepared + columns / 2};
}

// Where each lane of a block finds its group's scale and bias among the (scale, bias) halves
// loaded for the block.
struct BlockShape {
    int groupsPerBlock;      // groups that start in one block (at least 1)
    int blocksPerGroup;      // blocks one group spans (at least 1)
    __m512i scaleIndex;      // lane -> position of its scale in the block's halves
    __m512i biasIndex;
    __mmask16 halvesMask;    // the halves a block loads
};

inline BlockShape shapeOf(QuantizationScheme scheme) {
    const int block = valuesPerBlock(scheme.bits), lane = valuesPerLane(scheme.bits);
    BlockShape shape{};
    shape.groupsPerBlock = std::max(1, block / scheme.groupSize);
    shape.blocksPerGroup = std::max(1, scheme.groupSize / block);
    alignas(64) int scale[16], bias[16];
    for (int l = 0; l < 16; ++l) {
        const int group = (l * lane) / scheme.groupSize;  // within the block
        scale[l] = 2 * group;
        bias[l] = 2 * group + 1;
    }
    shape.scaleIndex = _mm512_load_si512(scale);
    shape.biasIndex = _mm512_load_si512(bias);
    shape.halvesMask = __mmask16((1u << (2 * shape.groupsPerBlock)) - 1u);
    return shape;
}

// The shapes of the usual group sizes, built once (a product asks for one per pair of rows).
inline const BlockShape& cachedShape(QuantizationScheme scheme) {
    static const auto shapes = [] {
        struct Shapes {
            BlockShape four[4], eight[4];  // groups of 32 << i
        } table{};
        for (int i = 0; i < 4; ++i) {
            table.four[i] = shapeOf({4, 32 << i});
            table.eight[i] = shapeOf({8, 32 << i});
        }
        return table;
    }();
    for (int i = 0; i < 4; ++i)
        if (scheme.groupSize == 32 << i) return scheme.bits == 4 ? shapes.four[i] : shapes.eight[i];
    thread_local BlockShape other;
    other = shapeOf(scheme);
    return other;
}

// The weights of one 64-byte block as Bits == 4 ? 4 : 2 vectors of 32 int16 values.
template <int Bits>
inline void unpackBlock(const std::uint8_t* weights, __m512i* out) {
    const __m512i packed = _mm512_loadu_si512(weights);
    if constexpr (Bits == 4) {
        const __m512i mask = _mm512_set1_epi16(0x000f);
        out[0] = _mm512_and_si512(packed, mask);
        out[1] = _mm512_and_si512(_mm512_srli_epi16(packed, 4), mask);
        out[2] = _mm512_and_si512(_mm512_srli_epi16(packed, 8), mask);
        out[3] = _mm512_srli_epi16(packed, 12);
    } else {
        out[0] = _mm512_and_si512(packed, _mm512_set1_epi16(0x00ff));
        out[1] = _mm512_srli_epi16(packed, 8);
    }
}

// The integer sum of one unpacked block against its prepared input.
template <int Bits>
inline __m512i unpackedBlockSum(const __m512i* weights, const std::int16_t* x) {
    __m512i sum = _mm512_dpwssd_epi32(_mm512_setzero_si512(), weights[0], _mm512_loadu_si512(x));
    sum = _mm512_dpwssd_epi32(sum, weights[1], _mm512_loadu_si512(x + 32));
    if constexpr (Bits == 4) {
        sum = _mm512_dpwssd_epi32(sum, weights[2], _mm512_loadu_si512(x + 64));
        sum = _mm512_dpwssd_epi32(sum, weights[3], _mm512_loadu_si512(x + 96));
    }
    return sum;
}

}  // namespace tanvo::runtime::avx512
