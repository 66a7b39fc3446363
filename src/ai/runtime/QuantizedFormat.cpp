/*
 * Converts rows of floats to groups of packed small integers, each with a half-precision scale and
 * bias, and back. quantizeRow does the work for one row; quantizeMatrix runs it row by row and
 * stores the scales and biases as half floats. The dequantizing functions read the same bit layout
 * through quantizedValue. The scale and bias are rounded before the values are computed, so
 * encoding and decoding use the same numbers.
 */
#include "ai/runtime/QuantizedFormat.h"

#include "ai/runtime/HalfFloat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tanvo::runtime {

// Refuses partial groups: 100 columns do not divide into groups of 64. The other functions divide
// by groupSize without checking it.
bool isSupportedScheme(const QuantizationScheme& scheme, int columns) {
    if (scheme.bits < 2 || scheme.bits > 8) return false;
    if (scheme.groupSize <= 0 || scheme.groupSize % 32 != 0) return false;
    if (columns <= 0 || columns % scheme.groupSize != 0) return false;
    return (scheme.groupSize * scheme.bits) % 32 == 0;
}

namespace {

// The nearest half float at or above / at or below `value` (finite values in half range).
float halfAtOrAbove(float value) {
    std::uint16_t h = floatToHalf(value);
    const float rounded = halfToFloat(h);
    if (rounded >= value) return rounded;
    if (h == 0x8000u) return halfToFloat(0x0001u);
    // Half-float bit patterns grow with magnitude, so the next value up is one pattern higher for
    // positives and one lower for negatives.
    return halfToFloat(std::uint16_t((h & 0x8000u) ? h - 1 : h + 1));
}

float halfAtOrBelow(float value) { return -halfAtOrAbove(-value); }

}  // namespace

float QuantizedMatrix::scale(std::size_t pair) const { return halfToFloat(scaleBias[2 * pair]); }

float QuantizedMatrix::bias(std::size_t pair) const { return halfToFloat(scaleBias[2 * pair + 1]); }

void QuantizedMatrix::setScaleBias(std::size_t pair, float scaleValue, float biasValue) {
    scaleBias[2 * pair] = floatToHalf(scaleValue);
    scaleBias[2 * pair + 1] = floatToHalf(biasValue);
}

void quantizeRow(const float* values, int columns, const QuantizationScheme& scheme, std::uint32_t* packed,
                 float* scales, float* biases) {
    const int bits = scheme.bits;
    const unsigned maximum = (1u << bits) - 1u;
    // The packing below only ORs bits in, so old contents must be cleared first.
    std::memset(packed, 0, sizeof(std::uint32_t) * std::size_t(columns) * bits / 32);
    for (int group = 0; group < columns / scheme.groupSize; ++group) {
        const float* chunk = values + group * scheme.groupSize;
        float low = *std::min_element(chunk, chunk + scheme.groupSize);
        float high = *std::max_element(chunk, chunk + scheme.groupSize);
        low = halfAtOrBelow(low);
        // With 4 bits, low -1 and high 0.5, 1.5 / 15 = 0.1 rounds up to about 0.10004; the value 0
        // then becomes q = 10.
        float scale = halfAtOrAbove((high - low) / float(maximum));
        // A group of equal values that a half float holds exactly has no spread; the smallest
        // positive half avoids dividing by zero, and each q is 0.
        if (scale == 0) scale = halfToFloat(0x0001u);
        scales[group] = scale;
        biases[group] = low;
        for (int i = 0; i < scheme.groupSize; ++i) {
            long q = std::lround((chunk[i] - low) / scale);
            unsigned value = unsigned(std::clamp(q, 0L, long(maximum)));
            std::uint64_t bit = std::uint64_t(group * scheme.groupSize + i) * unsigned(bits);
            std::uint64_t word = bit / 32;
            unsigned shift = unsigned(bit % 32);
            packed[word] |= std::uint32_t(std::uint64_t(value) << shift);
            // At 6 bits, value 5 starts at bit 30: two bits go into this word and the other four
            // into the next.
            if (shift + unsigned(bits) > 32) packed[word + 1] |= std::uint32_t(value >> (32 - shift));
        }
    }
}

void dequantizeRow(const std::uint32_t* packed, const std::uint16_t* scaleBias, int columns,
                   const QuantizationScheme& scheme, float* out) {
    for (int group = 0; group < columns / scheme.groupSize; ++group) {
        const float scale = halfToFloat(scaleBias[2 * group]), bias = halfToFloat(scaleBias[2 * group + 1]);
        for (int i = group * scheme.groupSize; i < (group + 1) * scheme.groupSize; ++i)
            out[i] = scale * float(quantizedValue(packed, i, scheme.bits)) + bias;
    }
}

QuantizedMatrix quantizeMatrix(const float* values, int rows, int columns, const QuantizationScheme& scheme) {
    QuantizedMatrix matrix;
    matrix.rows = rows;
    matrix.columns = columns;
    matrix.scheme = scheme;
    // wordsPerRow and groupsPerRow are computed from the columns and scheme, which must therefore
    // be set before this.
    matrix.ownedPacked.assign(std::size_t(rows) * matrix.wordsPerRow(), 0);
    matrix.scaleBias.assign(std::size_t(rows) * matrix.groupsPerRow() * 2, 0);
    std::vector<float> scales(matrix.groupsPerRow()), biases(matrix.groupsPerRow());
    for (int r = 0; r < rows; ++r) {
        quantizeRow(values + std::size_t(r) * columns, columns, scheme,
                    matrix.ownedPacked.data() + std::size_t(r) * matrix.wordsPerRow(), scales.data(), biases.data());
        for (int g = 0; g < matrix.groupsPerRow(); ++g)
            matrix.setScaleBias(std::size_t(r) * matrix.groupsPerRow() + g, scales[g], biases[g]);
    }
    // Points into the matrix's own vector, whose storage stays in place when the matrix is moved.
    matrix.packed = matrix.ownedPacked.data();
    return matrix;
}

std::vector<float> dequantizeMatrix(const QuantizedMatrix& matrix) {
    std::vector<float> out(std::size_t(matrix.rows) * matrix.columns);
    for (int r = 0; r < matrix.rows; ++r)
        dequantizeRow(matrix.row(r), matrix.rowScaleBias(r), matrix.columns, matrix.scheme,
                      out.data() + std::size_t(r) * matrix.columns);
    return out;
}

}  // namespace tanvo::runtime
