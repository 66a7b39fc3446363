// AVX-512 VNNI products of 4- and 8-bit weights with many inputs (prompt prefill). This file
// alone is compiled for AVX-512, and runs only through the AVX-512 table, which exists only on
// CPUs with every extension it uses.
//
// The inputs are prepared exactly as for the matrix-vector kernels (int16 per group, in block
// order; see KernelsAvx512Layout.h), so a row gives the same integer sums against an input here
// as there. A tile of Rows x Tokens unpacks each 64-byte block of a row once and multiplies it
// with every input of the tile; the tile's Rows * Tokens float sums stay in registers for the
// whole row. Each lane of a block's integer sum belongs to one group, so it is turned to float
// and scaled by the row's scale times the input's step per lane; the bias term (bias times the
// input's group sum) starts the sums off, 16 groups per vector.

#include "ai/runtime/Kernels.h"
#include "ai/runtime/KernelsAvx512Layout.h"
#include "ai/runtime/KernelsGemm.h"
#include "ai/runtime/TokenTiles.h"

#include <algorithm>
#include <vector>

namespace tanvo::runtime {

namespace {

using namespace avx512;

// The most inputs one tile multiplies; token counts below it are made of tiles of 4, 2 and 1.
constexpr int maximumTileTokens = 8;
// Bytes of a tile's inputs that one pass over the rows reads: they stay in the L1 cache, beside
// the rows' weights and partial sums, while the rows go by. Wider inputs are multiplied a run of
// blocks at a time.
constexpr std::size_t passBytes = 16384;

// A tile's inputs are copied together block by block: per 64-byte block of weights, the inputs'
// int16 values for the block one after another, then their 16 lane steps each. So every load of
// a block's inputs is at a fixed distance from one pointer, and inputs `columns` floats apart
// in the prepared buffer (often a multiple of 4 KiB) do not compete for the same cache sets.
template <int Bits, int Tokens>
constexpr std::size_t tileBlockValues() {
    return std::size_t(Tokens) * (valuesPerBlockOf<Bits>() + 32);  // int16 values, then 16 floats each
}

template <int Bits, int Tokens>
void gatherTile(const float* prepared, int columns, std::int16_t* tile) {
    constexpr int block = valuesPerBlockOf<Bits>();
    constexpr std::size_t chunk = tileBlockValues<Bits, Tokens>();
    const int blocks = columns / block;
    for (int t = 0; t < Tokens; ++t) {
        const PreparedLayout input = layoutOf(prepared + std::size_t(t) * columns, columns);
        std::int16_t* values = tile + std::size_t(t) * block;
        auto* steps = reinterpret_cast<float*>(tile + std::size_t(Tokens) * block) + std::size_t(t) * 16;
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < block; i += 32)
                _mm512_storeu_si512(values + std::size_t(b) * chunk + i,
                                    _mm512_loadu_si512(input.values + std::size_t(b) * block + i));
            _mm512_storeu_ps(steps + std::size_t(b) * chunk / 2, _mm512_loadu_ps(input.laneData + std::size_t(b) * 32));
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

// Blocks [first, end) of one row against a tile's inputs. The per-input lane sums start from
// `partial` (when not null) and go back there, or, with `result`, are finished: the bias term
// added, the lanes summed and stored.
template <int Bits, int Tokens>
void multiplyRow(const std::uint8_t* row, const std::uint16_t* scaleBias, const std::int16_t* tile, int first, int end,
                 const BlockShape& shape, int groups, __m512* partial, const RowResult* result) {
    constexpr int block = valuesPerBlockOf<Bits>();
    constexpr std::size_t chunk = tileBlockValues<Bits, Tokens>();
    __m512 total[Tokens];
#pragma GCC unroll 8
    for (int t = 0; t < Tokens; ++t) total[t] = partial ? partial[t] : _mm512_setzero_ps();
    const std::int16_t* x = tile + std::size_t(first) * chunk;
    const std::uint8_t* weights = row + std::size_t(first) * 64;
    int blockInGroup = first % shape.blocksPerGroup;
    const std::uint16_t* pairs = scaleBias + 2 * (first / shape.blocksPerGroup * shape.groupsPerBlock);
    for (int b = first; b < end; ++b, x += chunk, weights += 64) {
        const auto* steps = reinterpret_cast<const float*>(x + Tokens * block);
        __m512i unpacked[Bits == 4 ? 4 : 2];
        unpackBlock<Bits>(weights, unpacked);
        const __m512 scales =
            _mm512_permutexvar_ps(shape.scaleIndex, _mm512_cvtph_ps(_mm256_maskz_loadu_epi16(shape.halvesMask, pairs)));
#pragma GCC unroll 8
        for (int t = 0; t < Tokens; ++t) {
            const __m512i sum = unpackedBlockSum<Bits>(unpacked, x + t * block);
            total[t] = _mm512_fmadd_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(sum), _mm512_loadu_ps(steps + 16 * t)), scales, total[t]);
        }
        if (++blockInGroup == shape.blocksPerGroup) {
            blockInGroup = 0;
            pairs += 2 * shape.groupsPerBlock;
        }
    }
    if (!result) {
#pragma GCC unroll 8
        for (int t = 0; t < Tokens; ++t) partial[t] = total[t];
        return;
    }
    // Bias term: 16 (scale, bias) pairs read as words, the bias being each word's high half.
    for (int g = 0; g < groups; g += 16) {
        const __mmask16 mask = groups - g >= 16 ? __mmask16(0xffff) : __mmask16((1u << (groups - g)) - 1u);
        const __m512i words = _mm512_maskz_loadu_epi32(mask, result->scaleBias + 2 * g);
        const __m512 biases = _mm512_cvtph_ps(_mm512_cvtepi32_epi16(_mm512_srli_epi32(words, 16)));
#pragma GCC unroll 8
        for (int t = 0; t < Tokens; ++t)
            total[t] = _mm512_fmadd_ps(biases, _mm512_maskz_loadu_ps(mask, result->groupSums + std::size_t(t) * groups + g),
                                       total[t]);
    }
#pragma GCC unroll 8
    for (int t = 0; t < Tokens; ++t) result->out[std::size_t(t) * result->stride] = _mm512_reduce_add_ps(total[t]);
}

// Every row against `Tokens` inputs: the inputs are gathered into a tile once, then each run
// of blocks that fits `passBytes` goes over all rows.
template <int Bits, int Tokens>
void multiplyTokenTile(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                       const float* groupSums, int columns, QuantizationScheme scheme, float* out, std::size_t outStride) {
    constexpr int block = valuesPerBlockOf<Bits>();
    constexpr std::size_t chunk = tileBlockValues<Bits, Tokens>();
    const BlockShape& shape = cachedShape(scheme);
    const int groups = columns / scheme.groupSize, blocks = columns / block;
    const std::size_t bytesPerRow = std::size_t(columns) * Bits / 8;
    const int passBlocks = int(std::max<std::size_t>(1, passBytes / (chunk * sizeof(std::int16_t))));
    const bool onePass = passBlocks >= blocks;

    // In 64-byte lines, so that no load of the tile splits a cache line.
    struct alignas(64) Line {
        float values[16];
    };
    thread_local std::vector<Line> storage;
    const std::size_t tileLines = chunk * std::size_t(blocks) * sizeof(std::int16_t) / sizeof(Line);
    const std::size_t partialLines = onePass ? 0 : std::size_t(rows) * Tokens;
    if (storage.size() < tileLines + partialLines) storage.resize(tileLines + partialLines);
    auto* tile = reinterpret_cast<std::int16_t*>(storage.data());
    auto* partial = reinterpret_cast<__m512*>(storage.data() + tileLines);
    gatherTile<Bits, Tokens>(prepared, columns, tile);
    for (std::size_t i = 0; i < partialLines; ++i) partial[i] = _mm512_setzero_ps();

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed);
    for (int first = 0; first < blocks; first += passBlocks) {
        const int end = std::min(blocks, first + passBlocks);
        for (int r = 0; r < rows; ++r) {
            const std::uint16_t* pairs = scaleBias + std::size_t(r) * 2 * groups;
            const RowResult result{pairs, groupSums, groups, out + r, outStride};
            multiplyRow<Bits, Tokens>(bytes + std::size_t(r) * bytesPerRow, pairs, tile, first, end, shape, groups,
                                      onePass ? nullptr : partial + std::size_t(r) * Tokens, end == blocks ? &result : nullptr);
        }
    }
}

template <int Bits>
void multiply(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
              const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out, std::size_t outStride) {
    const int groups = columns / scheme.groupSize;
    forEachTokenTile<maximumTileTokens, 4, 2, 1>(tokens, [&]<int Tokens>(int t) {
        multiplyTokenTile<Bits, Tokens>(packed, scaleBias, rows, prepared + std::size_t(t) * columns,
                                        groupSums + std::size_t(t) * groups, columns, scheme, out + std::size_t(t) * outStride,
                                        outStride);
    });
}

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
    if (scheme.bits == 4) multiply<4>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
    else multiply<8>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
}

}  // namespace tanvo::runtime
