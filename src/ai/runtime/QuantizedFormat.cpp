#include "ai/runtime/QuantizedFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tanvo::runtime {

bool isSupportedScheme(const QuantizationScheme& scheme, int columns) {
    if (scheme.bits < 2 || scheme.bits > 8) return false;
    if (scheme.groupSize <= 0 || scheme.groupSize % 32 != 0) return false;
    if (columns <= 0 || columns % scheme.groupSize != 0) return false;
    return (scheme.groupSize * scheme.bits) % 32 == 0;
}

void quantizeRow(const float* values, int columns, const QuantizationScheme& scheme, std::uint32_t* packed,
                 float* scales, float* biases) {
    const int bits = scheme.bits;
    const unsigned maximum = (1u << bits) - 1u;
    std::memset(packed, 0, sizeof(std::uint32_t) * std::size_t(columns) * bits / 32);
    for (int group = 0; group < columns / scheme.groupSize; ++group) {
        const float* chunk = values + group * scheme.groupSize;
        float low = *std::min_element(chunk, chunk + scheme.groupSize);
        float high = *std::max_element(chunk, chunk + scheme.groupSize);
        float scale = (high - low) / float(maximum);
        if (scale == 0) scale = 1e-8f;
        scales[group] = scale;
        biases[group] = low;
        for (int i = 0; i < scheme.groupSize; ++i) {
            long q = std::lround((chunk[i] - low) / scale);
            unsigned value = unsigned(std::clamp(q, 0L, long(maximum)));
            std::uint64_t bit = std::uint64_t(group * scheme.groupSize + i) * unsigned(bits);
            std::uint64_t word = bit / 32;
            unsigned shift = unsigned(bit % 32);
            packed[word] |= std::uint32_t(std::uint64_t(value) << shift);
            if (shift + unsigned(bits) > 32) packed[word + 1] |= std::uint32_t(value >> (32 - shift));
        }
    }
}

void dequantizeRow(const std::uint32_t* packed, const float* scaleBias, int columns,
                   const QuantizationScheme& scheme, float* out) {
    for (int i = 0; i < columns; ++i) {
        int group = i / scheme.groupSize;
        out[i] = scaleBias[2 * group] * float(quantizedValue(packed, i, scheme.bits)) + scaleBias[2 * group + 1];
    }
}

QuantizedMatrix quantizeMatrix(const float* values, int rows, int columns, const QuantizationScheme& scheme) {
    QuantizedMatrix matrix;
    matrix.rows = rows;
    matrix.columns = columns;
    matrix.scheme = scheme;
    matrix.ownedPacked.assign(std::size_t(rows) * matrix.wordsPerRow(), 0);
    matrix.scaleBias.assign(std::size_t(rows) * matrix.groupsPerRow() * 2, 0);
    std::vector<float> scales(matrix.groupsPerRow()), biases(matrix.groupsPerRow());
    for (int r = 0; r < rows; ++r) {
        quantizeRow(values + std::size_t(r) * columns, columns, scheme,
                    matrix.ownedPacked.data() + std::size_t(r) * matrix.wordsPerRow(), scales.data(), biases.data());
        for (int g = 0; g < matrix.groupsPerRow(); ++g) {
            matrix.scaleBias[(std::size_t(r) * matrix.groupsPerRow() + g) * 2] = scales[g];
            matrix.scaleBias[(std::size_t(r) * matrix.groupsPerRow() + g) * 2 + 1] = biases[g];
        }
    }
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
