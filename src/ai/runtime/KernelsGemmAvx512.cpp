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
// A tile of Rows x Tokens unpacks each 64-byte block of a row once and multiplies it with every
// input of the tile; the tile's float sums stay in registers for the whole row. Each lane of a
// block's integer sum belongs to one group (8 inputs at 4 bits, 4 at 8 bits, as in the
// matrix-vector kernels), so it is turned to float and scaled by the row's scale times the
// input's step per lane; the bias term (bias times the input's group sum) starts the sums off,
// 16 groups per vector.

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
constexpr int maximumTileTokens = 16;
// Bytes of a tile's inputs that one pass over the rows reads: they stay in the L1 cache, beside
// the rows' weights and partial sums, while the rows go by. Wider inputs are multiplied a run of
// blocks at a time.
constexpr std::size_t passBytes = 40960;

// A tile's inputs are copied together unit by unit (a unit: one 64-byte block of weights, or a
// run of `Run` of them): per unit, the inputs' int8 values for the unit one after another, then
// their 16 lane steps each. So every load of a unit's inputs is at a fixed distance from one
// pointer, and inputs `columns` floats apart in the prepared buffer (often a multiple of 4 KiB)
// do not compete for the same cache sets.
// Whether a layout's inputs are prepared as int8 (else int16).
template <int Bits>
constexpr bool narrowsInputs() {
    return Bits == 4;
}

template <int Bits, int Run, int Tokens>
constexpr std::size_t tileUnitBytes() {
    constexpr int valueBytes = narrowsInputs<Bits>() ? 1 : 2;
    return std::size_t(Tokens) * (Run * valuesPerBlockOf<Bits>() * valueBytes + 64);  // values, then 16 floats each
}

// 4-bit weights in groups of 64 are multiplied four blocks (eight groups) at a time: the 32-bit
// lanes of the four blocks' vectors are shuffled so that each vector holds two lanes of each of
// the eight groups (lane l: group l / 2). The weights and the inputs go through the same
// shuffle, so each lane still pairs the same weights and inputs; the run's integer sum then has
// one vector per input instead of four, and the float work per multiply-add (conversion and
// scaling, bound on the same execution ports as `vpdpbusd`) drops to a quarter.
struct RunShuffle {
    __m512i pairEven, pairOdd, runEven, runOdd;
};

inline const RunShuffle& runShuffle() {
    static const RunShuffle shuffle = [] {
        alignas(64) int pe[16], po[16], re[16], ro[16];
        for (int l = 0; l < 16; ++l) {
            // Two blocks: lanes 0-3 and 8-11 of each (a quarter of each of its two groups).
            pe[l] = (l / 8) * 16 + (l % 8 / 4) * 8 + l % 4;
            po[l] = pe[l] + 4;
            // Two such pairs: lanes 0-1 of each group's four.
            re[l] = (l / 8) * 16 + (l % 8 / 2) * 4 + l % 2;
            ro[l] = re[l] + 2;
        }
        return RunShuffle{_mm512_load_si512(pe), _mm512_load_si512(po), _mm512_load_si512(re), _mm512_load_si512(ro)};
    }();
    return shuffle;
}

// v[b]: a vector of block b (lanes 0-7 its first group, 8-15 its second); out[k]: two lanes of
// each of the eight groups. Every lane of the input goes to exactly one lane of the output.
inline void shuffleFour(const __m512i* v, __m512i* out) {
    const RunShuffle& s = runShuffle();
    const __m512i q0 = _mm512_permutex2var_epi32(v[0], s.pairEven, v[1]), q1 = _mm512_permutex2var_epi32(v[0], s.pairOdd, v[1]);
    const __m512i q2 = _mm512_permutex2var_epi32(v[2], s.pairEven, v[3]), q3 = _mm512_permutex2var_epi32(v[2], s.pairOdd, v[3]);
    out[0] = _mm512_permutex2var_epi32(q0, s.runEven, q2);
    out[1] = _mm512_permutex2var_epi32(q0, s.runOdd, q2);
    out[2] = _mm512_permutex2var_epi32(q1, s.runEven, q3);
    out[3] = _mm512_permutex2var_epi32(q1, s.runOdd, q3);
}

// v[2b], v[2b + 1]: block b's even and odd inputs (or low and high nibbles): eight shuffled vectors.
inline void shuffleRun(const __m512i* v, __m512i* out) {
    const __m512i even[4] = {v[0], v[2], v[4], v[6]}, odd[4] = {v[1], v[3], v[5], v[7]};
    shuffleFour(even, out);
    shuffleFour(odd, out + 4);
}

template <int Bits, int Run, int Tokens>
void gatherTile(const float* prepared, int columns, std::int8_t* tile) {
    constexpr bool narrow = narrowsInputs<Bits>();
    constexpr int block = valuesPerBlockOf<Bits>(), perBlock = narrow ? (Bits == 4 ? 2 : 1) : 4;
    constexpr std::size_t chunk = tileUnitBytes<Bits, Run, Tokens>(), unitValueBytes = chunk / Tokens - 64;
    const int units = columns / (block * Run);
    for (int t = 0; t < Tokens; ++t) {
        const PreparedLayout input = layoutOf(prepared + std::size_t(t) * columns, columns);
        for (int u = 0; u < units; ++u) {
            std::int8_t* values = tile + std::size_t(u) * chunk + std::size_t(t) * unitValueBytes;
            std::int8_t* steps = tile + std::size_t(u) * chunk + std::size_t(Tokens) * unitValueBytes + std::size_t(t) * 64;
            __m512i narrowed[Run * perBlock], laneSteps[Run];
            for (int b = 0; b < Run; ++b) {
                const std::size_t index = std::size_t(u) * Run + b;
                if constexpr (narrow) {
                    // The even inputs, then the odd ones, as prepared.
                    const std::int8_t* from = reinterpret_cast<const std::int8_t*>(input.values) + index * block;
                    narrowed[b * perBlock] = _mm512_loadu_si512(from);
                    narrowed[b * perBlock + 1] = _mm512_loadu_si512(from + 64);
                } else {
                    // int16 values as prepared (a block of 8-bit weights covers 64 inputs: 128 bytes).
                    for (int k = 0; k < block / 32; ++k)
                        narrowed[b * perBlock + k] = _mm512_loadu_si512(input.values + index * block + 32 * k);
                }
                laneSteps[b] = _mm512_castps_si512(_mm512_loadu_ps(input.laneData + index * 32));
            }
            if constexpr (Run == 4) {
                __m512i shuffled[8], stepShuffled[4];
                shuffleRun(narrowed, shuffled);
                shuffleFour(laneSteps, stepShuffled);  // every lane of a group holds its step: any output will do
                for (int k = 0; k < 8; ++k) _mm512_storeu_si512(values + 64 * k, shuffled[k]);
                _mm512_storeu_si512(steps, stepShuffled[0]);
            } else {
                for (int k = 0; k < int(unitValueBytes / 64); ++k) _mm512_storeu_si512(values + 64 * k, narrowed[k]);
                _mm512_storeu_si512(steps, laneSteps[0]);
            }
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
template <int Bits, int Run, int Tokens>
void multiplyRow(const std::uint8_t* row, const std::uint16_t* scaleBias, const std::int8_t* tile, int first, int end,
                 const BlockShape& shape, int groups, __m512* partial, const RowResult* result) {
    constexpr int vectors = (Bits == 4 ? 2 : 1) * Run;
    constexpr std::size_t chunk = tileUnitBytes<Bits, Run, Tokens>(), unitValueBytes = chunk / Tokens - 64;
    __m512 total[Tokens];
#pragma GCC unroll 16
    // The first pass (from unit 0) starts the sums; later ones go on from what it left.
    for (int t = 0; t < Tokens; ++t) total[t] = partial && first > 0 ? partial[t] : _mm512_setzero_ps();
    const std::int8_t* x = tile + std::size_t(first) * chunk;
    const std::uint8_t* weights = row + std::size_t(first) * 64 * Run;
    int blockInGroup = first % shape.blocksPerGroup;
    const std::uint16_t* pairs = scaleBias + 2 * (first / shape.blocksPerGroup * shape.groupsPerBlock) * Run;
    const __m512i nibble = _mm512_set1_epi8(0x0f);
    // A run's eight groups: lane l takes group l / 2's scale, the even halves of the 16 loaded.
    const __m512i runScaleIndex = _mm512_set_epi32(14, 14, 12, 12, 10, 10, 8, 8, 6, 6, 4, 4, 2, 2, 0, 0);
    for (int u = first; u < end; ++u, x += chunk, weights += 64 * Run) {
        const auto* steps = reinterpret_cast<const float*>(x + Tokens * unitValueBytes);
        // The unit's weights as unsigned bytes: per block at 4 bits its low nibbles, then its
        // high ones.
        __m512i unpacked[vectors];
        for (int b = 0; b < Run; ++b) {
            const __m512i packed = _mm512_loadu_si512(weights + 64 * b);
            if constexpr (Bits == 4) {
                unpacked[2 * b] = _mm512_and_si512(packed, nibble);
                unpacked[2 * b + 1] = _mm512_and_si512(_mm512_srli_epi16(packed, 4), nibble);
            } else {
                unpacked[b] = packed;  // unsigned bytes; int16 inputs take them as words below
            }
        }
        __m512 scales;
        if constexpr (Run == 4) {
            __m512i shuffled[8];
            shuffleRun(unpacked, shuffled);
            for (int k = 0; k < 8; ++k) unpacked[k] = shuffled[k];
            scales = _mm512_permutexvar_ps(runScaleIndex, _mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs))));
            pairs += 16;
        } else {
            scales = _mm512_permutexvar_ps(shape.scaleIndex, _mm512_cvtph_ps(_mm256_maskz_loadu_epi16(shape.halvesMask, pairs)));
            if (++blockInGroup == shape.blocksPerGroup) {
                blockInGroup = 0;
                pairs += 2 * shape.groupsPerBlock;
            }
        }
#pragma GCC unroll 16
        for (int t = 0; t < Tokens; ++t) {
            const std::int8_t* input = x + t * unitValueBytes;
            __m512i sum;
            if constexpr (narrowsInputs<Bits>()) {
                if constexpr (vectors >= 4) {
                    // Two sums of every other vector: one chain of `vectors` dependent
                    // instructions per input would leave the tile bound by their latency.
                    __m512i even = _mm512_dpbusd_epi32(_mm512_setzero_si512(), unpacked[0], _mm512_loadu_si512(input));
                    __m512i odd = _mm512_dpbusd_epi32(_mm512_setzero_si512(), unpacked[1], _mm512_loadu_si512(input + 64));
#pragma GCC unroll 8
                    for (int k = 2; k < vectors; k += 2) {
                        even = _mm512_dpbusd_epi32(even, unpacked[k], _mm512_loadu_si512(input + 64 * k));
                        odd = _mm512_dpbusd_epi32(odd, unpacked[k + 1], _mm512_loadu_si512(input + 64 * (k + 1)));
                    }
                    sum = _mm512_add_epi32(even, odd);
                } else {
                    sum = _mm512_dpbusd_epi32(_mm512_setzero_si512(), unpacked[0], _mm512_loadu_si512(input));
#pragma GCC unroll 8
                    for (int k = 1; k < vectors; ++k) sum = _mm512_dpbusd_epi32(sum, unpacked[k], _mm512_loadu_si512(input + 64 * k));
                }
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
// of units that fits `passBytes` goes over all rows.
template <int Bits, int Run, int Tokens>
void multiplyTokenTile(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
                       const float* groupSums, int columns, QuantizationScheme scheme, float* out, std::size_t outStride) {
    constexpr std::size_t chunk = tileUnitBytes<Bits, Run, Tokens>();
    const BlockShape& shape = cachedShape(scheme);
    const int groups = columns / scheme.groupSize, units = columns / (valuesPerBlockOf<Bits>() * Run);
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
    gatherTile<Bits, Run, Tokens>(prepared, columns, tile);

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed);
    for (int first = 0; first < units; first += passUnits) {
        const int end = std::min(units, first + passUnits);
        for (int r = 0; r < rows; ++r) {
            const std::uint16_t* pairs = scaleBias + std::size_t(r) * 2 * groups;
            const RowResult result{pairs, groupSums, groups, out + r, outStride};
            multiplyRow<Bits, Run, Tokens>(bytes + std::size_t(r) * bytesPerRow, pairs, tile, first, end, shape, groups,
                                           onePass ? nullptr : partial + std::size_t(r) * Tokens,
                                           end == units ? &result : nullptr);
        }
    }
}

template <int Bits, int Run>
void multiply(const std::uint32_t* packed, const std::uint16_t* scaleBias, int rows, const float* prepared,
              const float* groupSums, int tokens, int columns, QuantizationScheme scheme, float* out, std::size_t outStride) {
    const int groups = columns / scheme.groupSize;
    forEachTokenTile<maximumTileTokens, 8, 4, 2, 1>(tokens, [&]<int Tokens>(int t) {
        multiplyTokenTile<Bits, Run, Tokens>(packed, scaleBias, rows, prepared + std::size_t(t) * columns,
                                             groupSums + std::size_t(t) * groups, columns, scheme,
                                             out + std::size_t(t) * outStride, outStride);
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
    // Runs of four blocks where the groups are 64 inputs and the row a whole number of runs.
    if (scheme.bits == 4 && scheme.groupSize == 64 && columns % (4 * valuesPerBlockOf<4>()) == 0)
        multiply<4, 4>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
    else if (scheme.bits == 4)
        multiply<4, 1>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
    else
        multiply<8, 1>(packed, scaleBias, rows, prepared, groupSums, tokens, columns, scheme, out, outStride);
}

}  // namespace tanvo::runtime
