#pragma once

// The AVX-512 kernels' view of 4- and 8-bit weights and of their prepared input, shared by the
// matrix-vector kernels (KernelsAvx512.cpp) and the matrix-matrix ones (KernelsGemmAvx512.cpp).
// Only files compiled for AVX-512 include it.
//
// A 64-byte load of 4-bit weights is one block of 128 inputs, byte j holding input 2j in its low
// nibble and 2j+1 in its high one; the prepared input holds each block's int8 values as the 64
// even inputs, then the 64 odd ones, for `vpdpbusd`. A 64-byte load of 8-bit weights is 32 words
// whose byte k is input 2w+k; `unpackBlock` turns it into 2 vectors of 32 int16 weights, and the
// prepared int16 input stores each block in that same order. Each 32-bit lane of a block's sum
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
// The largest int8 value a 4-bit layout's input is rounded to (as the AVX2 table rounds it).
constexpr int avx512FourBitInputLevels = 127;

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

// The prepared input: the values in block order (`columns` int8 values at 4 bits, int16 ones at
// 8 bits), then from float `columns / 2` on, per block, 16 lane steps (the step of each lane's
// group) and 16 more floats: at 4 bits, in the first block of each run of four that the
// matrix-vector kernel folds together (groups of 64), the run's steps in the order of its folded
// sums; unused otherwise. That is at most columns / 2 + 32 * blocks floats, within `columns`.
struct PreparedLayout {
    const std::int16_t* values;  // int8 values at 4 bits
    const float* laneData;       // per block: 16 lane steps, then 16 floats (see above)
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

// The weights of one 64-byte block of 8-bit weights as 2 vectors of 32 int16 values.
template <int Bits>
inline void unpackBlock(const std::uint8_t* weights, __m512i* out) {
    static_assert(Bits == 8, "4-bit blocks are multiplied as bytes");
    const __m512i packed = _mm512_loadu_si512(weights);
    out[0] = _mm512_and_si512(packed, _mm512_set1_epi16(0x00ff));
    out[1] = _mm512_srli_epi16(packed, 8);
}

// The integer sum of one unpacked 8-bit block against its prepared int16 input.
template <int Bits>
inline __m512i unpackedBlockSum(const __m512i* weights, const std::int16_t* x) {
    static_assert(Bits == 8, "4-bit blocks are multiplied as bytes");
    return _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(_mm512_setzero_si512(), weights[0], _mm512_loadu_si512(x)), weights[1],
                               _mm512_loadu_si512(x + 32));
}

}  // namespace tanvo::runtime::avx512
