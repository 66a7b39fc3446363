#pragma once

// The hub's affine group quantization: each row of a weight matrix is cut into groups of
// `groupSize` columns; a group stores unsigned `bits`-bit values q with one scale s and one
// bias b, and stands for w = s * q + b. The values of a row form one little-endian bit stream
// packed into 32-bit words (value j occupies bits j*bits .. j*bits+bits-1), so 4- and 8-bit
// values never straddle a word and 6-bit values pack 16 to three words.

#include <cstdint>
#include <vector>

namespace tanvo::runtime {

struct QuantizationScheme {
    int bits = 0;       // 4, 6 or 8 (2, 3 and 5 decode too)
    int groupSize = 0;  // 32, 64 or 128
};

constexpr int packedWordsPerGroup(int groupSize, int bits) { return groupSize * bits / 32; }

// The layouts the kernels rely on: whole words per group.
static_assert(packedWordsPerGroup(64, 4) == 8);
static_assert(packedWordsPerGroup(64, 6) == 12);
static_assert(packedWordsPerGroup(64, 8) == 16);
static_assert(packedWordsPerGroup(32, 4) == 4);
static_assert(packedWordsPerGroup(32, 6) == 6);
static_assert(packedWordsPerGroup(128, 8) == 32);

bool isSupportedScheme(const QuantizationScheme& scheme, int columns);

inline unsigned quantizedValue(const std::uint32_t* row, int index, int bits) {
    std::uint64_t bit = std::uint64_t(index) * unsigned(bits);
    std::uint64_t word = bit / 32;
    unsigned shift = unsigned(bit % 32);
    std::uint64_t pair = row[word];
    if (shift + unsigned(bits) > 32) pair |= std::uint64_t(row[word + 1]) << 32;
    return unsigned((pair >> shift) & ((1u << bits) - 1u));
}

// A quantized matrix as the kernels read it: `packed` rows of `columns * bits / 32` words, and
// per row `columns / groupSize` pairs (scale, bias) in `scaleBias` as IEEE half floats. Half
// precision keeps the checkpoints' bfloat16 scales exactly (within its range) and, against
// float pairs, cuts the bytes a matrix-vector product streams by a tenth at 4 bits.
struct QuantizedMatrix {
    int rows = 0;
    int columns = 0;
    QuantizationScheme scheme;
    const std::uint32_t* packed = nullptr;  // mapped file data or `ownedPacked`
    std::vector<std::uint32_t> ownedPacked;
    std::vector<std::uint16_t> scaleBias;
    int wordsPerRow() const { return columns * scheme.bits / 32; }
    int groupsPerRow() const { return columns / scheme.groupSize; }
    const std::uint32_t* row(int index) const { return packed + std::size_t(index) * wordsPerRow(); }
    const std::uint16_t* rowScaleBias(int index) const {
        return scaleBias.data() + std::size_t(index) * groupsPerRow() * 2;
    }
    // Scale and bias of group `pair` counted over the whole matrix (row * groupsPerRow() + group).
    float scale(std::size_t pair) const;
    float bias(std::size_t pair) const;
    // Stores a pair rounded to nearest half floats.
    void setScaleBias(std::size_t pair, float scale, float bias);
};

// Quantizes one row of `columns` floats: min/max per group, bias = min rounded down to a half
// float, scale = (max - bias) / (2^bits - 1) rounded up to a half float (so both are stored
// exactly and every value stays within half a step), values rounded to nearest. `packed` gets columns*bits/32 words, `scales` and
// `biases` columns/groupSize entries.
void quantizeRow(const float* values, int columns, const QuantizationScheme& scheme, std::uint32_t* packed,
                 float* scales, float* biases);
void dequantizeRow(const std::uint32_t* packed, const std::uint16_t* scaleBias, int columns,
                   const QuantizationScheme& scheme, float* out);

// Whole matrices (row-major, rows x columns), for tests and generated models.
QuantizedMatrix quantizeMatrix(const float* values, int rows, int columns, const QuantizationScheme& scheme);
std::vector<float> dequantizeMatrix(const QuantizedMatrix& matrix);

}  // namespace tanvo::runtime
