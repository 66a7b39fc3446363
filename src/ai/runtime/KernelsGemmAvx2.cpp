// AVX2 products of quantized weights with many inputs (prompt prefill), for CPUs without
// AVX-512 and for the layouts the AVX-512 kernels leave to this table. This file alone is
// compiled with -mavx2 -mfma -mf16c and runs only through the kernel tables.
//
// The inputs are prepared as for the AVX2 integer matrix-vector kernel: for 4-bit weights int8
// per group (step max|x| / 127, see KernelsAvx2FourBit.h), for 8- and 6-bit ones int16 (step
// max|x| / 32767), each 32-value 8-bit block stored in the order in which
// `_mm256_unpack{lo,hi}_epi8` unpacks its weights (6-bit blocks of 32 in input order), then one
// float step per group. 4-bit weights go eight rows at a time with the rows in the vector lanes
// (see `lanes` below). For 6 and 8 bits a tile of Rows x Tokens unpacks each block of a row once
// and multiplies it with every input of the tile (`_mm256_madd_epi16`). Either way a block's
// integer sum is turned to float and scaled by the row's scale times the input's step, and the
// bias terms (bias times the input's group sum) are added.

#include "ai/runtime/Kernels.h"
#include "ai/runtime/KernelsAvx2FourBit.h"
#include "ai/runtime/KernelsAvx2SixBit.h"
#include "ai/runtime/KernelsGemm.h"
#include "ai/runtime/TokenTiles.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tanvo::runtime {

namespace {

constexpr int maximumTileTokens = 4;

// The layouts of the AVX2 integer matrix-vector path.
bool covers(QuantizationScheme scheme, int columns) {
    if (!((scheme.bits == 4 && scheme.groupSize % 64 == 0) || (scheme.bits == 8 && scheme.groupSize % 32 == 0) ||
          (scheme.bits == 6 && scheme.groupSize % 32 == 0)))
        return false;
    return columns > 0 && columns % scheme.groupSize == 0;
}

inline float horizontalSum(__m256 v) {
    __m128 sum = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_movehdup_ps(sum));
    return _mm_cvtss_f32(sum);
}

// The biases of 8 consecutive (scale, bias) half pairs as floats.
inline __m256 eightBiases(const std::uint16_t* pairs) {
    const __m256i words = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs)), 16);
    // Packing gives halves 0-3, 0-3 | 4-7, 4-7; the even quarters hold them in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(words, words), 0x08);
    return _mm256_cvtph_ps(_mm256_castsi256_si128(packed));
}

// Inputs per block of a row of 6 or 8 bits: 32 (24 bytes at 6 bits, one 32-byte load at 8).
template <int Bits>
constexpr int blockValues() {
    return 32;
}

// Bytes of one block's prepared input: int16 values.
template <int Bits>
constexpr int blockInputBytes() {
    return 2 * blockValues<Bits>();
}

// One block of a row as 2 vectors of 16 int16 weights each.
template <int Bits>
inline void unpackBlock(const std::uint8_t* bytes, __m256i* out) {
    if constexpr (Bits == 6) {
        // In input order, as the prepared input keeps them.
        avx2::decodeSixBit32(bytes, out[0], out[1]);
    } else {
        const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i zero = _mm256_setzero_si256();
        out[0] = _mm256_unpacklo_epi8(packed, zero);
        out[1] = _mm256_unpackhi_epi8(packed, zero);
    }
}

template <int Bits>
inline __m256i blockSum(const __m256i* weights, const std::int8_t* x) {
    const auto* v = reinterpret_cast<const __m256i*>(x);
    return _mm256_add_epi32(_mm256_madd_epi16(weights[0], _mm256_loadu_si256(v)),
                            _mm256_madd_epi16(weights[1], _mm256_loadu_si256(v + 1)));
}

// A tile's inputs, copied together: per block, the inputs' values one after another; per
// group, the inputs' steps. So every load is at a fixed distance from one pointer, and inputs
// `columns` floats apart in the prepared buffer (often a multiple of 4 KiB) do not compete for
// the same cache sets.
struct TileInputs {
    const std::int8_t* values;  // block b of input t at (b * Tokens + t) * blockInputBytes
    const float* steps;          // group g of input t at g * Tokens + t
    const float* groupSums;      // the first input's group sums; then the next ones', `groups` apart
};

template <int Bits, int Tokens>
void gatherTile(const float* prepared, int columns, int groupSize, std::int8_t* values, float* steps) {
    constexpr int bytes = blockInputBytes<Bits>();
    const int blocks = columns / blockValues<Bits>(), groups = columns / groupSize;
    for (int t = 0; t < Tokens; ++t) {
        const auto* from = reinterpret_cast<const std::int8_t*>(prepared + std::size_t(t) * columns);
        for (int b = 0; b < blocks; ++b)
            for (int i = 0; i < bytes; i += 32)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + (std::size_t(b) * Tokens + t) * bytes + i),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + std::size_t(b) * bytes + i)));
        const float* fromSteps = prepared + std::size_t(t) * columns + columns / 2;
        for (int g = 0; g < groups; ++g) steps[std::size_t(g) * Tokens + t] = fromSteps[g];
    }
}

// Per group, the products of the rows' scales and the inputs' steps are made first, so that each
// block's integer sum takes one multiply-add; blocks and groups go in one loop, and the full 2 x 4
// tile keeps its eight sums in named registers (in an array the compiler stores them back to
// memory on every block).
template <int Bits, int Rows, int Tokens>
void multiplyTile(const std::uint8_t* rowBytes, const std::uint16_t* scaleBias, std::size_t bytesPerRow,
                  TileInputs in, int columns, int groupSize, float* out, std::size_t outStride) {
    constexpr int pairs = Rows * Tokens;
    constexpr bool fullTile = Rows == 2 && Tokens == 4;
    constexpr int inputBytes = blockInputBytes<Bits>();
    constexpr std::size_t blockBytes = std::size_t(blockValues<Bits>()) * Bits / 8;
    const int groups = columns / groupSize;
    const int blocksPerGroup = groupSize / blockValues<Bits>();
    const int blocks = columns / blockValues<Bits>();
    float totals[pairs] = {};
    // The bias terms: bias times the input's group sum, eight groups at a time.
    int g = 0;
    {
        __m256 bias[pairs];
        for (int p = 0; p < pairs; ++p) bias[p] = _mm256_setzero_ps();
        for (; g + 8 <= groups; g += 8)
            for (int r = 0; r < Rows; ++r) {
                const __m256 biases = eightBiases(scaleBias + std::size_t(r) * 2 * groups + 2 * g);
                for (int t = 0; t < Tokens; ++t)
                    bias[r * Tokens + t] = _mm256_fmadd_ps(biases, _mm256_loadu_ps(in.groupSums + std::size_t(t) * groups + g),
                                                           bias[r * Tokens + t]);
            }
        for (int p = 0; p < pairs; ++p) totals[p] = horizontalSum(bias[p]);
    }
    for (int r = 0; r < Rows; ++r)
        for (int t = 0; t < Tokens; ++t)
            for (int tail = g; tail < groups; ++tail)
                totals[r * Tokens + t] +=
                    _cvtsh_ss(scaleBias[std::size_t(r) * 2 * groups + 2 * tail + 1]) * in.groupSums[std::size_t(t) * groups + tail];
    alignas(32) float products[8];
    const auto groupProducts = [&](int group) {
        const float* steps = in.steps + std::size_t(group) * Tokens;
        if constexpr (fullTile) {
            const __m256 scales = _mm256_set_m128(_mm_set1_ps(_cvtsh_ss(scaleBias[std::size_t(2) * groups + 2 * group])),
                                                  _mm_set1_ps(_cvtsh_ss(scaleBias[2 * std::size_t(group)])));
            _mm256_store_ps(products, _mm256_mul_ps(scales, _mm256_broadcast_ps(reinterpret_cast<const __m128*>(steps))));
        } else {
            for (int r = 0; r < Rows; ++r) {
                const float scale = _cvtsh_ss(scaleBias[std::size_t(r) * 2 * groups + 2 * group]);
                for (int t = 0; t < Tokens; ++t) products[r * Tokens + t] = scale * steps[t];
            }
        }
    };
    // Counts the blocks down to the next group (no division per block).
    int group = 0, blocksLeft = 0;
    const auto nextBlock = [&] {
        if (blocksLeft == 0) {
            groupProducts(group++);
            blocksLeft = blocksPerGroup;
        }
        --blocksLeft;
    };
    const auto add = [&](__m256& total, __m256i sum, int pair) {
        total = _mm256_fmadd_ps(_mm256_cvtepi32_ps(sum), _mm256_broadcast_ss(products + pair), total);
    };
    __m256i weights[2];
    if constexpr (fullTile) {
        __m256 s00 = _mm256_setzero_ps(), s01 = s00, s02 = s00, s03 = s00, s10 = s00, s11 = s00, s12 = s00, s13 = s00;
        const std::uint8_t* second = rowBytes + bytesPerRow;
        for (int b = 0; b < blocks; ++b) {
            nextBlock();
            const std::int8_t* x = in.values + std::size_t(b) * Tokens * inputBytes;
            unpackBlock<Bits>(rowBytes + std::size_t(b) * blockBytes, weights);
            add(s00, blockSum<Bits>(weights, x), 0);
            add(s01, blockSum<Bits>(weights, x + inputBytes), 1);
            add(s02, blockSum<Bits>(weights, x + 2 * inputBytes), 2);
            add(s03, blockSum<Bits>(weights, x + 3 * inputBytes), 3);
            unpackBlock<Bits>(second + std::size_t(b) * blockBytes, weights);
            add(s10, blockSum<Bits>(weights, x), 4);
            add(s11, blockSum<Bits>(weights, x + inputBytes), 5);
            add(s12, blockSum<Bits>(weights, x + 2 * inputBytes), 6);
            add(s13, blockSum<Bits>(weights, x + 3 * inputBytes), 7);
        }
        const __m256 sums[pairs] = {s00, s01, s02, s03, s10, s11, s12, s13};
        for (int p = 0; p < pairs; ++p) totals[p] += horizontalSum(sums[p]);
    } else {
        __m256 sums[pairs];
        for (int p = 0; p < pairs; ++p) sums[p] = _mm256_setzero_ps();
        for (int b = 0; b < blocks; ++b) {
            nextBlock();
            const std::int8_t* x = in.values + std::size_t(b) * Tokens * inputBytes;
            for (int r = 0; r < Rows; ++r) {
                unpackBlock<Bits>(rowBytes + std::size_t(r) * bytesPerRow + std::size_t(b) * blockBytes, weights);
                for (int t = 0; t < Tokens; ++t) add(sums[r * Tokens + t], blockSum<Bits>(weights, x + t * inputBytes), r * Tokens + t);
            }
        }
        for (int p = 0; p < pairs; ++p) totals[p] += horizontalSum(sums[p]);
    }
    for (int r = 0; r < Rows; ++r)
        for (int t = 0; t < Tokens; ++t) out[std::size_t(t) * outStride + std::size_t(r)] = totals[r * Tokens + t];
}

template <int Bits, int Tokens>
void multiplyTokenTile(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                       const float* groupSums, int columns, int groupSize, float* out, std::size_t outStride) {
    const int groups = columns / groupSize;
    const std::size_t bytesPerRow = std::size_t(columns) * Bits / 8;
    // In 32-byte lines, so that no load of the tile splits a cache line.
    struct alignas(32) Line {
        float values[8];
    };
    thread_local std::vector<Line> storage;
    const std::size_t valueLines =
        std::size_t(columns / blockValues<Bits>()) * Tokens * blockInputBytes<Bits>() / sizeof(Line);
    const std::size_t stepLines = (std::size_t(groups) * Tokens + 7) / 8;
    if (storage.size() < valueLines + stepLines) storage.resize(valueLines + stepLines);
    auto* values = reinterpret_cast<std::int8_t*>(storage.data());
    auto* steps = reinterpret_cast<float*>(storage.data() + valueLines);
    gatherTile<Bits, Tokens>(prepared, columns, groupSize, values, steps);
    const TileInputs in{values, steps, groupSums};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed);
    int r = 0;
    for (; r + 2 <= rows; r += 2)
        multiplyTile<Bits, 2, Tokens>(bytes + std::size_t(r) * bytesPerRow, scaleBias + std::size_t(r) * 2 * groups,
                                      bytesPerRow, in, columns, groupSize, out + r, outStride);
    if (r < rows)
        multiplyTile<Bits, 1, Tokens>(bytes + std::size_t(r) * bytesPerRow, scaleBias + std::size_t(r) * 2 * groups,
                                      bytesPerRow, in, columns, groupSize, out + r, outStride);
}

// 4-bit weights, eight rows a tile with the rows in the lanes. A part's rows are first copied
// into tiles of eight (rows past the last read as zeros), block by block, their nibbles unpacked
// to bytes: 32-bit word j of each row's block of 64 weights side by side in one vector, row r in
// lane r, its low nibbles in one vector and its high ones in the next. Word j holds weights
// 8j .. 8j + 7: its low nibbles the even ones, which meet prepared inputs 4j .. 4j + 3 of the
// block's even half, its high nibbles the odd ones, which meet the same places of the odd half.
// So one broadcast of four prepared inputs multiplies eight rows, and the eight sums of a tile
// end in one vector, stored at once. The groups' scales and biases are turned to floats once, a
// vector of eight rows each. Then for each tile of inputs the tiles of rows run through the
// copied part, which stays in the core's cache, two tiles at a time: each broadcast of inputs
// serves sixteen rows, and each vector of weights, read once, every input of the tile. Eight
// products of a half block (eight weights and inputs per lane, each pair at most 2 * 15 * 127)
// add up in int16 without overflow: 8 * 3810 < 32767.
namespace lanes {

constexpr int tileRows = 8;
constexpr int maximumTileTokens = 4;
// Weights of a block (32 bytes a row); the prepared block holds its 32 even inputs, then its
// 32 odd ones (KernelsAvx2FourBit.h).
constexpr int blockInputs = avx2::fourBitBlockValues;
constexpr int oddHalf = blockInputs / 2;
// Words of a block of 64 weights in a tile of eight rows (eight words a row, each as two words
// of unpacked nibbles), and floats of a group's scales and biases.
constexpr int blockWords = 2 * 8 * tileRows;
constexpr int groupFloats = 2 * tileRows;

struct CopiedRows {
    // tile, block, word j, nibble n (0 low, 1 high), row r: (((tile * blocks + block) * 8 + j) * 2 + n) * 8 + r
    std::vector<std::uint32_t> words;
    std::vector<float> scaleBias;  // tile, group: the eight scales, then the eight biases
};

// The 8 x 8 words of eight rows (one vector each) as the 8 words j of all rows (one vector each).
inline void transposeWords(__m256 (&v)[8]) {
    __m256 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_ps(v[i], v[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(v[i], v[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_shuffle_ps(t[i], t[i + 2], 0x44);
        u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], 0xee);
        u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0x44);
        u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0xee);
    }
    for (int j = 0; j < 4; ++j) {
        v[j] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x20);
        v[j + 4] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x31);
    }
}

void copyRows(const std::uint8_t* bytes, const std::uint16_t* scaleBias, int rows, int columns, int groupSize,
              CopiedRows& copy) {
    const int blocks = columns / blockInputs, groups = columns / groupSize, tiles = (rows + tileRows - 1) / tileRows;
    const std::size_t bytesPerRow = std::size_t(columns) / 2;
    const __m256i mask = _mm256_set1_epi8(0x0f);
    copy.words.resize(std::size_t(tiles) * blocks * blockWords);
    copy.scaleBias.resize(std::size_t(tiles) * groups * groupFloats);
    for (int tile = 0; tile < tiles; ++tile) {
        const int first = tile * tileRows, count = std::min(tileRows, rows - first);
        std::uint32_t* words = copy.words.data() + std::size_t(tile) * blocks * blockWords;
        for (int b = 0; b < blocks; ++b) {
            __m256 v[8];
            for (int r = 0; r < 8; ++r)
                v[r] = r < count ? _mm256_loadu_ps(reinterpret_cast<const float*>(bytes + std::size_t(first + r) * bytesPerRow +
                                                                                  std::size_t(b) * blockInputs / 2))
                                 : _mm256_setzero_ps();
            transposeWords(v);
            for (int j = 0; j < 8; ++j) {
                const __m256i packed = _mm256_castps_si256(v[j]);
                auto* to = reinterpret_cast<__m256i*>(words + std::size_t(b) * blockWords + 2 * j * tileRows);
                _mm256_storeu_si256(to, _mm256_and_si256(packed, mask));
                _mm256_storeu_si256(to + 1, _mm256_and_si256(_mm256_srli_epi16(packed, 4), mask));
            }
        }
        float* pairs = copy.scaleBias.data() + std::size_t(tile) * groups * groupFloats;
        for (int r = 0; r < tileRows; ++r)
            for (int g = 0; g < groups; ++g) {
                float scale = 0, bias = 0;
                if (r < count) {
                    const std::uint16_t* halves = scaleBias + std::size_t(first + r) * 2 * groups + 2 * g;
                    scale = _cvtsh_ss(halves[0]);
                    bias = _cvtsh_ss(halves[1]);
                }
                pairs[g * groupFloats + r] = scale;
                pairs[g * groupFloats + tileRows + r] = bias;
            }
    }
}

inline __m256i broadcastFour(const std::int8_t* x) {
    std::int32_t word;
    std::memcpy(&word, x, sizeof word);
    return _mm256_set1_epi32(word);
}

// `Tiles` consecutive tiles of rows (of one or two) times `Tokens` inputs (prepared `columns`
// floats apart, their group sums `groups` apart); the products of row r of tile i into
// out[t * outStride + i * tileRows + r], for the last tile's first `lastRows` rows.
template <int Tokens, int Tiles>
void multiplyTiles(const std::uint32_t* words, std::size_t tileWords, const float* scaleBias, std::size_t tileFloats,
                   const float* prepared, const float* groupSums, int columns, int groupSize, float* out,
                   std::size_t outStride, int lastRows) {
    const int groups = columns / groupSize, blocksPerGroup = groupSize / blockInputs;
    const auto* values = reinterpret_cast<const std::int8_t*>(prepared);
    const std::size_t inputBytes = std::size_t(columns) * sizeof(float);
    const float* steps = prepared + columns / 2;  // group g of input t at steps[t * columns + g]
    const __m256i ones = _mm256_set1_epi16(1);
    __m256 totals[Tokens][Tiles];
    #pragma GCC unroll 8
    for (int t = 0; t < Tokens; ++t)
        #pragma GCC unroll 8
        for (int i = 0; i < Tiles; ++i) totals[t][i] = _mm256_setzero_ps();
    int b = 0;
    for (int g = 0; g < groups; ++g) {
        const float* pairs = scaleBias + std::size_t(g) * groupFloats;
        #pragma GCC unroll 8
        for (int t = 0; t < Tokens; ++t) {
            const __m256 sum = _mm256_broadcast_ss(groupSums + std::size_t(t) * groups + g);
            #pragma GCC unroll 8
            for (int i = 0; i < Tiles; ++i)
                totals[t][i] = _mm256_fmadd_ps(_mm256_loadu_ps(pairs + i * tileFloats + tileRows), sum, totals[t][i]);
        }
        for (const int end = b + blocksPerGroup; b < end; ++b) {
            const std::uint32_t* block = words + std::size_t(b) * blockWords;
            #pragma GCC unroll 8
            for (int half = 0; half < 2; ++half) {
                __m256i sums[Tokens][Tiles];
                #pragma GCC unroll 8
                for (int j = 0; j < 4; ++j) {
                    // Words 4 * half + j: four bytes of each half of the prepared block.
                    const int word = 4 * half + j;
                    __m256i low[Tiles], high[Tiles];
                    #pragma GCC unroll 8
                    for (int i = 0; i < Tiles; ++i) {
                        const auto* w = reinterpret_cast<const __m256i*>(block + i * tileWords + 2 * word * tileRows);
                        low[i] = _mm256_loadu_si256(w);
                        high[i] = _mm256_loadu_si256(w + 1);
                    }
                    #pragma GCC unroll 8
                    for (int t = 0; t < Tokens; ++t) {
                        const std::int8_t* x = values + std::size_t(t) * inputBytes + std::size_t(b) * blockInputs + 4 * word;
                        const __m256i even = broadcastFour(x), odd = broadcastFour(x + oddHalf);
                        #pragma GCC unroll 8
                        for (int i = 0; i < Tiles; ++i) {
                            const __m256i pair = _mm256_add_epi16(_mm256_maddubs_epi16(low[i], even),
                                                                  _mm256_maddubs_epi16(high[i], odd));
                            sums[t][i] = j == 0 ? pair : _mm256_add_epi16(sums[t][i], pair);
                            // Each sum is one chain of additions: reassociated, every product of
                            // the half block would be live at once and go to the stack.
                            __asm__("" : "+x"(sums[t][i]));
                        }
                    }
                }
                #pragma GCC unroll 8
                for (int t = 0; t < Tokens; ++t) {
                    const __m256 step = _mm256_broadcast_ss(steps + std::size_t(t) * columns + g);
                    #pragma GCC unroll 8
                    for (int i = 0; i < Tiles; ++i) {
                        const __m256 scale = _mm256_mul_ps(_mm256_loadu_ps(pairs + i * tileFloats), step);
                        totals[t][i] =
                            _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(sums[t][i], ones)), scale, totals[t][i]);
                    }
                }
            }
        }
    }
    const __m256i stored = _mm256_cmpgt_epi32(_mm256_set1_epi32(lastRows), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    #pragma GCC unroll 8
    for (int t = 0; t < Tokens; ++t)
        #pragma GCC unroll 8
        for (int i = 0; i < Tiles; ++i) {
            float* to = out + std::size_t(t) * outStride + std::size_t(i) * tileRows;
            if (i + 1 < Tiles || lastRows == tileRows) _mm256_storeu_ps(to, totals[t][i]);
            else _mm256_maskstore_ps(to, stored, totals[t][i]);
        }
}

void multiply(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
              const float* groupSums, int tokens, int columns, int groupSize, float* out, std::size_t outStride) {
    thread_local CopiedRows copy;
    copyRows(reinterpret_cast<const std::uint8_t*>(packed), scaleBias, rows, columns, groupSize, copy);
    const int groups = columns / groupSize, blocks = columns / blockInputs, tiles = (rows + tileRows - 1) / tileRows;
    const std::size_t tileWords = std::size_t(blocks) * blockWords, tileFloats = std::size_t(groups) * groupFloats;
    forEachTokenTile<maximumTileTokens, 2, 1>(tokens, [&]<int Tokens>(int t) {
        const float* x = prepared + std::size_t(t) * columns;
        const float* sums = groupSums + std::size_t(t) * groups;
        float* y = out + std::size_t(t) * outStride;
        int tile = 0;
        for (; tile + 2 <= tiles; tile += 2)
            multiplyTiles<Tokens, 2>(copy.words.data() + tile * tileWords, tileWords, copy.scaleBias.data() + tile * tileFloats,
                                     tileFloats, x, sums, columns, groupSize, y + std::size_t(tile) * tileRows, outStride,
                                     std::min(tileRows, rows - (tile + 1) * tileRows));
        if (tile < tiles)
            multiplyTiles<Tokens, 1>(copy.words.data() + tile * tileWords, tileWords, copy.scaleBias.data() + tile * tileFloats,
                                     tileFloats, x, sums, columns, groupSize, y + std::size_t(tile) * tileRows, outStride,
                                     rows - tile * tileRows);
    });
}

}  // namespace lanes

template <int Bits>
void multiply(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
              const float* groupSums, int tokens, int columns, int groupSize, float* out, std::size_t outStride) {
    const int groups = columns / groupSize;
    forEachTokenTile<maximumTileTokens, 2, 1>(tokens, [&]<int Tokens>(int t) {
        multiplyTokenTile<Bits, Tokens>(packed, scaleBias, rows, prepared + std::size_t(t) * columns,
                                        groupSums + std::size_t(t) * groups, columns, groupSize, out + std::size_t(t) * outStride,
                                        outStride);
    });
}

}  // namespace

bool gemmCoversAvx2(QuantizationScheme scheme, int columns) { return covers(scheme, columns); }

void quantizedGemmAvx2(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                       const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                       std::size_t outStride) {
    if (!covers(scheme, columns)) {
        quantizedGemmByDots(avx2Kernels()->quantizedDot, packed, scaleBias, rows, prepared, groupSums, tokens, columns,
                            scheme, out, outStride);
        return;
    }
    if (scheme.bits == 4)
        lanes::multiply(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme.groupSize, out, outStride);
    else if (scheme.bits == 6)
        multiply<6>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme.groupSize, out, outStride);
    else
        multiply<8>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme.groupSize, out, outStride);
}

}  // namespace tanvo::runtime
