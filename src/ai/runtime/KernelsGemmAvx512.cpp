// AVX-512 VNNI products of 4- and 8-bit weights with many inputs (prompt prefill). This file
// alone is compiled for AVX-512, and runs only through the AVX-512 table, which exists only on
// CPUs with every extension it uses.
//
// The inputs come prepared as for the matrix-vector kernels (see KernelsAvx512Layout.h): for
// 4-bit weights int8 per group (step max|x| / 127), so that `vpdpbusd` multiplies the unsigned
// weights with 64 inputs per instruction, twice what `vpdpwssd` does with int16 inputs: the
// products of a prompt are bound by these instructions. 8-bit weights, chosen where precision
// matters more, keep int16 inputs.
//
// 4-bit weights in groups of 64, the hub's usual layout, go through `rowsInLanes` below. Other
// layouts go a tile of Rows x Tokens at a time: each 64-byte block of a row is unpacked once and
// multiplied with every input of the tile; the tile's float sums stay in registers for the whole
// row. Each lane of a block's integer sum belongs to one group (8 inputs at 4 bits, 4 at 8 bits,
// as in the matrix-vector kernels), so it is turned to float and scaled by the row's scale times
// the input's step per lane; the bias term (bias times the input's group sum) ends the sums, 16
// groups per vector.

#include "ai/runtime/Kernels.h"
#include "ai/runtime/KernelsAvx512Layout.h"
#include "ai/runtime/KernelsGemm.h"
#include "ai/runtime/TokenTiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tanvo::runtime {

namespace {

using namespace avx512;

// The most inputs one tile multiplies; token counts below it are made of tiles of 4, 2 and 1.
constexpr int maximumTileTokens = 16;
// Bytes of a tile's inputs that one pass over the rows reads: they stay in the L1 cache, beside
// the rows' weights and partial sums, while the rows go by. Wider inputs are multiplied a run of
// blocks at a time.
constexpr std::size_t passBytes = 40960;

// A tile's inputs are copied together block by block (of 64 bytes of weights): per block, the
// inputs' values for the block one after another, then their 16 lane steps each. So every load of a unit's inputs is at a fixed distance from one
// pointer, and inputs `columns` floats apart in the prepared buffer (often a multiple of 4 KiB)
// do not compete for the same cache sets.
// Whether a layout's inputs are prepared as int8 (else int16).
template <int Bits>
constexpr bool narrowsInputs() {
    return Bits == 4;
}

template <int Bits, int Tokens>
constexpr std::size_t tileUnitBytes() {
    constexpr int valueBytes = narrowsInputs<Bits>() ? 1 : 2;
    return std::size_t(Tokens) * (valuesPerBlockOf<Bits>() * valueBytes + 64);  // values, then 16 floats each
}

template <int Bits, int Tokens>
void gatherTile(const float* prepared, int columns, std::int8_t* tile) {
    constexpr bool narrow = narrowsInputs<Bits>();
    constexpr int block = valuesPerBlockOf<Bits>(), perBlock = narrow ? (Bits == 4 ? 2 : 1) : 4;
    constexpr std::size_t chunk = tileUnitBytes<Bits, Tokens>(), unitValueBytes = chunk / Tokens - 64;
    const int units = columns / block;
    for (int t = 0; t < Tokens; ++t) {
        const PreparedLayout input = layoutOf(prepared + std::size_t(t) * columns, columns);
        for (int u = 0; u < units; ++u) {
            std::int8_t* values = tile + std::size_t(u) * chunk + std::size_t(t) * unitValueBytes;
            std::int8_t* steps = tile + std::size_t(u) * chunk + std::size_t(Tokens) * unitValueBytes + std::size_t(t) * 64;
            __m512i narrowed[perBlock];
            if constexpr (narrow) {
                // The even inputs, then the odd ones, as prepared.
                const std::int8_t* from = reinterpret_cast<const std::int8_t*>(input.values) + std::size_t(u) * block;
                narrowed[0] = _mm512_loadu_si512(from);
                narrowed[1] = _mm512_loadu_si512(from + 64);
            } else {
                // int16 values as prepared (a block of 8-bit weights covers 64 inputs: 128 bytes).
                for (int k = 0; k < block / 32; ++k)
                    narrowed[k] = _mm512_loadu_si512(input.values + std::size_t(u) * block + 32 * k);
            }
            for (int k = 0; k < int(unitValueBytes / 64); ++k) _mm512_storeu_si512(values + 64 * k, narrowed[k]);
            _mm512_storeu_ps(reinterpret_cast<float*>(steps), _mm512_loadu_ps(input.laneData + std::size_t(u) * 32));
        }
    }
}

// Where a row's products go once its last run of blocks is done.
struct RowResult {
    const std::uint16_t* scaleBias;  // the row's pairs
    const float* groupSums;          // the tile's first input's; the next ones' `groups` apart
    int groups;
    float* out;  // input t's product at out[t * stride]
    std::size_t stride;
};

// Units [first, end) of one row against a tile's inputs. The per-input lane sums start from
// `partial` (when not null and `first` is not the first unit) and go back there, or, with
// `result`, are finished: the bias term added, the lanes summed and stored.
template <int Bits, int Tokens>
void multiplyRow(const std::uint8_t* row, const std::uint16_t* scaleBias, const std::int8_t* tile, int first, int end,
                 const BlockShape& shape, int groups, __m512* partial, const RowResult* result) {
    constexpr int vectors = Bits == 4 ? 2 : 1;
    constexpr std::size_t chunk = tileUnitBytes<Bits, Tokens>(), unitValueBytes = chunk / Tokens - 64;
    __m512 total[Tokens];
#pragma GCC unroll 16
    // The first pass (from unit 0) starts the sums; later ones go on from what it left.
    for (int t = 0; t < Tokens; ++t) total[t] = partial && first > 0 ? partial[t] : _mm512_setzero_ps();
    const std::int8_t* x = tile + std::size_t(first) * chunk;
    const std::uint8_t* weights = row + std::size_t(first) * 64;
    int blockInGroup = first % shape.blocksPerGroup;
    const std::uint16_t* pairs = scaleBias + 2 * (first / shape.blocksPerGroup * shape.groupsPerBlock);
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    for (int u = first; u < end; ++u, x += chunk, weights += 64) {
        const auto* steps = reinterpret_cast<const float*>(x + Tokens * unitValueBytes);
        // The block's weights as unsigned bytes: at 4 bits its low nibbles, then its high ones.
        __m512i unpacked[vectors];
        const __m512i packed = _mm512_loadu_si512(weights);
        if constexpr (Bits == 4) {
            unpacked[0] = _mm512_and_si512(packed, nibble);
            unpacked[1] = _mm512_and_si512(_mm512_srli_epi16(packed, 4), nibble);
        } else {
            unpacked[0] = packed;  // unsigned bytes; int16 inputs take them as words below
        }
        const __m512 scales =
            _mm512_permutexvar_ps(shape.scaleIndex, _mm512_cvtph_ps(_mm256_maskz_loadu_epi16(shape.halvesMask, pairs)));
        if (++blockInGroup == shape.blocksPerGroup) {
            blockInGroup = 0;
            pairs += 2 * shape.groupsPerBlock;
        }
#pragma GCC unroll 16
        for (int t = 0; t < Tokens; ++t) {
            const std::int8_t* input = x + t * unitValueBytes;
            __m512i sum;
            if constexpr (narrowsInputs<Bits>()) {
                sum = _mm512_dpbusd_epi32(_mm512_dpbusd_epi32(_mm512_setzero_si512(), unpacked[0], _mm512_loadu_si512(input)),
                                          unpacked[1], _mm512_loadu_si512(input + 64));
            } else {
                // 8-bit weights against int16 inputs: the block's bytes as two vectors of words.
                const __m512i words[2] = {_mm512_and_si512(unpacked[0], _mm512_set1_epi16(0x00ff)),
                                          _mm512_srli_epi16(unpacked[0], 8)};
                sum = unpackedBlockSum<8>(words, reinterpret_cast<const std::int16_t*>(input));
            }
            total[t] = _mm512_fmadd_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(sum), _mm512_loadu_ps(steps + 16 * t)), scales, total[t]);
        }
    }
    if (!result) {
#pragma GCC unroll 16
        for (int t = 0; t < Tokens; ++t) partial[t] = total[t];
        return;
    }
    // Bias term: 16 (scale, bias) pairs read as words, the bias being each word's high half.
    for (int g = 0; g < groups; g += 16) {
        const __mmask16 mask = groups - g >= 16 ? __mmask16(0xffff) : __mmask16((1u << (groups - g)) - 1u);
        const __m512i words = _mm512_maskz_loadu_epi32(mask, result->scaleBias + 2 * g);
        const __m512 biases = _mm512_cvtph_ps(_mm512_cvtepi32_epi16(_mm512_srli_epi32(words, 16)));
#pragma GCC unroll 16
        for (int t = 0; t < Tokens; ++t)
            total[t] = _mm512_fmadd_ps(biases, _mm512_maskz_loadu_ps(mask, result->groupSums + std::size_t(t) * groups + g),
                                       total[t]);
    }
#pragma GCC unroll 16
    for (int t = 0; t < Tokens; ++t) result->out[std::size_t(t) * result->stride] = _mm512_reduce_add_ps(total[t]);
}

// Every row against `Tokens` inputs: the inputs are gathered into a tile once, then each run
// of blocks that fits `passBytes` goes over all rows.
template <int Bits, int Tokens>
void multiplyTokenTile(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                       const float* groupSums, int columns, QuantizationScheme scheme, float* out, std::size_t outStride) {
    constexpr std::size_t chunk = tileUnitBytes<Bits, Tokens>();
    const BlockShape& shape = cachedShape(scheme);
    const int groups = columns / scheme.groupSize, units = columns / valuesPerBlockOf<Bits>();
    const std::size_t bytesPerRow = std::size_t(columns) * Bits / 8;
    const int passUnits = int(std::max<std::size_t>(1, passBytes / chunk));
    const bool onePass = passUnits >= units;

    // In 64-byte lines, so that no load of the tile splits a cache line.
    struct alignas(64) Line {
        float values[16];
    };
    thread_local std::vector<Line> storage;
    const std::size_t tileLines = chunk * std::size_t(units) / sizeof(Line);
    const std::size_t partialLines = onePass ? 0 : std::size_t(rows) * Tokens;
    if (storage.size() < tileLines + partialLines) storage.resize(tileLines + partialLines);
    auto* tile = reinterpret_cast<std::int8_t*>(storage.data());
    auto* partial = reinterpret_cast<__m512*>(storage.data() + tileLines);
    gatherTile<Bits, Tokens>(prepared, columns, tile);

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed);
    for (int first = 0; first < units; first += passUnits) {
        const int end = std::min(units, first + passUnits);
        for (int r = 0; r < rows; ++r) {
            const std::uint16_t* pairs = scaleBias + std::size_t(r) * 2 * groups;
            const RowResult result{pairs, groupSums, groups, out + r, outStride};
            multiplyRow<Bits, Tokens>(bytes + std::size_t(r) * bytesPerRow, pairs, tile, first, end, shape, groups,
                                      onePass ? nullptr : partial + std::size_t(r) * Tokens, end == units ? &result : nullptr);
        }
    }
}

template <int Bits>
void multiply(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
              const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out, std::size_t outStride) {
    const int groups = columns / scheme.groupSize;
    forEachTokenTile<maximumTileTokens, 8, 4, 2, 1>(tokens, [&]<int Tokens>(int t) {
        multiplyTokenTile<Bits, Tokens>(packed, scaleBias, rows, prepared + std::size_t(t) * columns,
                                        groupSums + std::size_t(t) * groups, columns, scheme, out + std::size_t(t) * outStride,
                                        outStride);
    });
}

// 4-bit weights in groups of 64 (the hub's usual layout), with the rows in the lanes: a part's
// rows are first rearranged so that one vector holds the same 8 inputs' weights of 16 rows, and
// `vpdpbusd` multiplies it with those 8 inputs of one input (4 even ones broadcast to every lane
// against the low nibbles, the 4 odd ones against the high nibbles). A vector of weights then
// serves all the inputs of a tile, a broadcast input all the rows of a tile, and each lane's sum
// belongs to one row and one group, so the float work is one conversion and scaling per 64
// multiply-adds of 16 rows, and nothing is summed across lanes: about twice the rate of
// shuffling each row's groups into lanes, which loads as many input vectors as it multiplies.
namespace rowsInLanes {

constexpr int rowsPerVector = 16;
constexpr int wordsPerGroup = 8;  // of 8 inputs each: a group of 64
// The most inputs one tile multiplies (sums and totals of two vectors of rows each fill 24 of
// the 32 registers); fewer go in tiles of 4, 2 and 1.
constexpr int tileTokens = 6;

struct alignas(64) Vector {
    std::int32_t words[16];
};

// A part's rows as the tiles read them: per vector of 16 rows and group of 64 inputs, 8 vectors
// of weights (vector q: word q of the group of each row, zeros past the last row) and 32 floats,
// the 16 rows' scales then their biases.
struct Repacked {
    std::vector<Vector> weights;
    std::vector<float> scaleBias;
    int rowVectors = 0, groups = 0;
    const Vector* weightsOf(int rowVector) const { return weights.data() + std::size_t(rowVector) * groups * wordsPerGroup; }
    const float* scaleBiasOf(int rowVector) const { return scaleBias.data() + std::size_t(rowVector) * groups * 32; }
};

// 16 vectors of 16 words, rows in, columns out: out[c] word r = in[r] word c.
inline void transpose(__m512i* v) {
    __m512i t[16];
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_epi32(v[i], v[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(v[i], v[i + 1]);
    }
    __m512i u[16];  // u[4a + k], 128-bit lane l: rows 4a..4a+3 of column 4l + k
    for (int a = 0; a < 4; ++a) {
        u[4 * a] = _mm512_unpacklo_epi64(t[4 * a], t[4 * a + 2]);
        u[4 * a + 1] = _mm512_unpackhi_epi64(t[4 * a], t[4 * a + 2]);
        u[4 * a + 2] = _mm512_unpacklo_epi64(t[4 * a + 1], t[4 * a + 3]);
        u[4 * a + 3] = _mm512_unpackhi_epi64(t[4 * a + 1], t[4 * a + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        const __m512i evenLow = _mm512_shuffle_i32x4(u[k], u[4 + k], 0x88), oddLow = _mm512_shuffle_i32x4(u[k], u[4 + k], 0xdd);
        const __m512i evenHigh = _mm512_shuffle_i32x4(u[8 + k], u[12 + k], 0x88);
        const __m512i oddHigh = _mm512_shuffle_i32x4(u[8 + k], u[12 + k], 0xdd);
        v[k] = _mm512_shuffle_i32x4(evenLow, evenHigh, 0x88);
        v[8 + k] = _mm512_shuffle_i32x4(evenLow, evenHigh, 0xdd);
        v[4 + k] = _mm512_shuffle_i32x4(oddLow, oddHigh, 0x88);
        v[12 + k] = _mm512_shuffle_i32x4(oddLow, oddHigh, 0xdd);
    }
}

void repack(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, int columns, Repacked& out) {
    const int blocks = columns / 128, groups = columns / 64;
    const std::size_t wordsPerRow = std::size_t(columns) / 8;
    out.rowVectors = (rows + rowsPerVector - 1) / rowsPerVector;
    out.groups = groups;
    out.weights.resize(std::size_t(out.rowVectors) * groups * wordsPerGroup);
    out.scaleBias.resize(std::size_t(out.rowVectors) * groups * 32);
    for (int v = 0; v < out.rowVectors; ++v) {
        const int first = v * rowsPerVector, count = std::min(rowsPerVector, rows - first);
        Vector* weights = out.weights.data() + std::size_t(v) * groups * wordsPerGroup;
        for (int b = 0; b < blocks; ++b) {
            __m512i lines[16];
            for (int r = 0; r < 16; ++r)
                lines[r] = r < count ? _mm512_loadu_si512(packed + std::size_t(first + r) * wordsPerRow + std::size_t(b) * 16)
                                     : _mm512_setzero_si512();
            transpose(lines);
            // Words 0-7 of a block are its first group, 8-15 its second.
            for (int c = 0; c < 16; ++c) _mm512_store_si512(weights + std::size_t(b) * 16 + c, lines[c]);
        }
        float* pairs = out.scaleBias.data() + std::size_t(v) * groups * 32;
        for (int g = 0; g < groups; ++g)
            for (int r = 0; r < rowsPerVector; ++r) {
                const std::uint16_t* pair = scaleBias + (std::size_t(first + r) * groups + g) * 2;
                pairs[std::size_t(g) * 32 + r] = r < count ? _cvtsh_ss(pair[0]) : 0.0f;
                pairs[std::size_t(g) * 32 + 16 + r] = r < count ? _cvtsh_ss(pair[1]) : 0.0f;
            }
    }
}

// `RowVectors` vectors of rows (from `first`) times `Tokens` prepared inputs, each row's
// products of input t at out[t * outStride + row], the rows past `rows` not stored.
template <int RowVectors, int Tokens>
void tile(const Repacked& repacked, int first, int rows, const float* prepared, const float* groupSums, int columns,
          float* out, std::size_t outStride) {
    const int groups = repacked.groups;
    const Vector* weights[RowVectors];
    const float* pairs[RowVectors];
    for (int v = 0; v < RowVectors; ++v) {
        weights[v] = repacked.weightsOf(first + v);
        pairs[v] = repacked.scaleBiasOf(first + v);
    }
    const std::int8_t* values[Tokens];
    const float* steps[Tokens];
    for (int t = 0; t < Tokens; ++t) {
        const PreparedLayout input = layoutOf(prepared + std::size_t(t) * columns, columns);
        values[t] = reinterpret_cast<const std::int8_t*>(input.values);
        steps[t] = input.laneData;
    }
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    __m512 total[RowVectors][Tokens];
    for (int v = 0; v < RowVectors; ++v)
        for (int t = 0; t < Tokens; ++t) total[v][t] = _mm512_setzero_ps();
    for (int g = 0; g < groups; ++g) {
        // Group g is half g % 2 of block g / 2: its even inputs, then its odd ones 64 bytes on.
        const std::size_t inputs = std::size_t(g / 2) * 128 + std::size_t(g % 2) * 32;
        __m512i sum[RowVectors][Tokens];
        for (int v = 0; v < RowVectors; ++v)
            for (int t = 0; t < Tokens; ++t) sum[v][t] = _mm512_setzero_si512();
#pragma GCC unroll 8
        for (int q = 0; q < wordsPerGroup; ++q) {
            __m512i low[RowVectors], high[RowVectors];
            for (int v = 0; v < RowVectors; ++v) {
                const __m512i w = _mm512_load_si512(weights[v] + std::size_t(g) * wordsPerGroup + q);
                low[v] = _mm512_and_si512(w, nibble);
                high[v] = _mm512_and_si512(_mm512_srli_epi16(w, 4), nibble);
            }
#pragma GCC unroll 6
            for (int t = 0; t < Tokens; ++t) {
                std::int32_t even, odd;
                std::memcpy(&even, values[t] + inputs + 4 * q, 4);
                std::memcpy(&odd, values[t] + inputs + 64 + 4 * q, 4);
                const __m512i evens = _mm512_set1_epi32(even), odds = _mm512_set1_epi32(odd);
                for (int v = 0; v < RowVectors; ++v) {
                    sum[v][t] = _mm512_dpbusd_epi32(sum[v][t], low[v], evens);
                    sum[v][t] = _mm512_dpbusd_epi32(sum[v][t], high[v], odds);
                }
            }
        }
        // w = s q + b: the rows' scales times the input's step, and the biases times its group sum.
        for (int v = 0; v < RowVectors; ++v) {
            const __m512 scales = _mm512_loadu_ps(pairs[v] + std::size_t(g) * 32);
            const __m512 biases = _mm512_loadu_ps(pairs[v] + std::size_t(g) * 32 + 16);
#pragma GCC unroll 6
            for (int t = 0; t < Tokens; ++t) {
                const __m512 step = _mm512_set1_ps(steps[t][std::size_t(g / 2) * 32 + std::size_t(g % 2) * 8]);
                total[v][t] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum[v][t]), _mm512_mul_ps(scales, step), total[v][t]);
                total[v][t] = _mm512_fmadd_ps(biases, _mm512_set1_ps(groupSums[std::size_t(t) * groups + g]), total[v][t]);
            }
        }
    }
    for (int v = 0; v < RowVectors; ++v) {
        const int row = (first + v) * rowsPerVector, count = std::min(rowsPerVector, rows - row);
        const __mmask16 mask = count >= 16 ? __mmask16(0xffff) : __mmask16((1u << count) - 1u);
        for (int t = 0; t < Tokens; ++t) _mm512_mask_storeu_ps(out + std::size_t(t) * outStride + row, mask, total[v][t]);
    }
}

void multiply(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
              const float* groupSums, int tokens, int columns, float* out, std::size_t outStride) {
    thread_local Repacked repacked;
    repack(packed, scaleBias, rows, columns, repacked);
    const int groups = columns / 64;
    // A tile's inputs stay in the first level cache while the rows' weights go by.
    forEachTokenTile<tileTokens, 4, 2, 1>(tokens, [&]<int Tokens>(int t) {
        const float* x = prepared + std::size_t(t) * columns;
        const float* sums = groupSums + std::size_t(t) * groups;
        float* y = out + std::size_t(t) * outStride;
        int v = 0;
        for (; v + 2 <= repacked.rowVectors; v += 2) tile<2, Tokens>(repacked, v, rows, x, sums, columns, y, outStride);
        if (v < repacked.rowVectors) tile<1, Tokens>(repacked, v, rows, x, sums, columns, y, outStride);
    });
}

}  // namespace rowsInLanes

}  // namespace

// Layouts this file does not cover are prepared by the AVX2 table, and multiplied by its kernel.
bool gemmCoversAvx512(QuantizationScheme scheme, int columns) {
    return coversScheme(scheme, columns) || avx2Kernels()->gemmCovers(scheme, columns);
}

void quantizedGemmAvx512(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                         const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out,
                         std::size_t outStride) {
    if (!coversScheme(scheme, columns)) {
        avx2Kernels()->quantizedGemm(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
        return;
    }
    if (scheme.bits == 4 && scheme.groupSize == 64)
        rowsInLanes::multiply(packed, scaleBias, rows, prepared, groupSums, tokens, columns, out, outStride);
    else if (scheme.bits == 4)
        multiply<4>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
    else
        multiply<8>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
}

}  // namespace tanvo::runtime
