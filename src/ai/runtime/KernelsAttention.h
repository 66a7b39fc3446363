#pragma once

// The attention of many query rows at once (a prompt's), over a vector type as ActivationsSimd.h
// describes it, for the kernel tables' `attentionRows`; KernelsAvx2.cpp and KernelsAvx512.cpp
// include it with their own vector.
//
// The rows lie in the lanes: the block of query rows is transposed once (value d of every row
// one after another), so that the scores of one key for `V::lanes` rows are one vector, a sum
// over d of a vector of queries times one value of the key, broadcast. Nothing is summed across
// lanes. The keys go by in blocks, with flash attention's online softmax: the running largest
// score and sum of each row are vectors over the rows too, and so is the output, kept
// transposed (value d of every row) until the last block, rescaled whenever a block raises a
// row's largest score. A block's keys and values are read once for all the rows, from the
// cache that the rows' products have just filled.

#include "ai/runtime/ActivationsSimd.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace tanvo::runtime::simd {


// e^x for x <= 0, 0 below -87 (where e^x is under 2e-38, beside the block's largest term 1),
// also for x = -inf (a position the row does not see).
template <class V>
inline typename V::Type expNonPositive(typename V::Type x) {
    const auto floor = V::broadcast(-87.0f);
    return V::select(V::lessThan(x, floor), V::broadcast(0.0f), expClamped<V>(V::max(x, floor)));
}

// Scores of `Keys` keys for `Rows` vectors of rows: st[k * rowStride + r * lanes + lane] =
// sum over d of qt[d * rowStride + r * lanes + lane] * key k [d].
template <class V, int Rows, int Keys>
inline void scoreTile(const float* qt, std::size_t rowStride, const float* keys, std::size_t keyStride, int headDim,
                      float* st) {
    using T = typename V::Type;
    T sums[Rows][Keys];
    for (int r = 0; r < Rows; ++r)
        for (int k = 0; k < Keys; ++k) sums[r][k] = V::broadcast(0.0f);
    for (int d = 0; d < headDim; ++d) {
        T q[Rows];
        for (int r = 0; r < Rows; ++r) q[r] = V::load(qt + std::size_t(d) * rowStride + std::size_t(r) * V::lanes);
        for (int k = 0; k < Keys; ++k) {
            const T key = V::broadcast(keys[std::size_t(k) * keyStride + std::size_t(d)]);
            for (int r = 0; r < Rows; ++r) sums[r][k] = V::fma(q[r], key, sums[r][k]);
        }
    }
    for (int k = 0; k < Keys; ++k)
        for (int r = 0; r < Rows; ++r) V::store(st + std::size_t(k) * rowStride + std::size_t(r) * V::lanes, sums[r][k]);
}

// The weighted values of `count` keys added to `Values` values of `Rows` vectors of rows:
// ot[d * rowStride + r * lanes + lane] += sum over keys k of pt[k * rowStride + r * lanes + lane]
// * value k [d], for d in [0, Values).
template <class V, int Rows, int Values>
inline void valueTile(const float* pt, std::size_t rowStride, const float* values, std::size_t valueStride, int count,
                      float* ot) {
    using T = typename V::Type;
    T sums[Rows][Values];
    for (int d = 0; d < Values; ++d)
        for (int r = 0; r < Rows; ++r) sums[r][d] = V::load(ot + std::size_t(d) * rowStride + std::size_t(r) * V::lanes);
    for (int k = 0; k < count; ++k) {
        T weights[Rows];
        for (int r = 0; r < Rows; ++r) weights[r] = V::load(pt + std::size_t(k) * rowStride + std::size_t(r) * V::lanes);
        for (int d = 0; d < Values; ++d) {
            const T value = V::broadcast(values[std::size_t(k) * valueStride + std::size_t(d)]);
            for (int r = 0; r < Rows; ++r) sums[r][d] = V::fma(weights[r], value, sums[r][d]);
        }
    }
    for (int d = 0; d < Values; ++d)
        for (int r = 0; r < Rows; ++r) V::store(ot + std::size_t(d) * rowStride + std::size_t(r) * V::lanes, sums[r][d]);
}

// The tile sizes of each vector width: as many sums in registers as leave room for the loads
// (32 registers at 16 lanes, 16 at 8).
template <class V>
struct AttentionTiles {
    // Keys of one block: its scores for every row stay in the first level cache while the values
    // are weighted by them. At 8 lanes a block of 64 keys leaves room there for the values it
    // reads too; 128 keys filled the cache with scores alone (a sixth slower over long prompts).
    static constexpr int keyBlock = V::lanes == 16 ? 128 : 64;
    static constexpr int rows = V::lanes == 16 ? 4 : 2;  // vectors of rows
    static constexpr int keys = 6;
    static constexpr int values = V::lanes == 16 ? 4 : 4;
};

// `Function(rows, keys)` for the tiles that cover `vectors` vectors of rows and `count` of the
// other dimension: whole tiles, then the rest of each dimension one at a time.
template <class V, int Rows, int Other, class Whole, class RowRest, class OtherRest, class BothRest>
inline void forEachTile(int vectors, int count, Whole whole, RowRest rowRest, OtherRest otherRest, BothRest bothRest) {
    int r = 0;
    for (; r + Rows <= vectors; r += Rows) {
        int k = 0;
        for (; k + Other <= count; k += Other) whole(r, k);
        for (; k < count; ++k) otherRest(r, k);
    }
    for (; r < vectors; ++r) {
        int k = 0;
        for (; k + Other <= count; k += Other) rowRest(r, k);
        for (; k < count; ++k) bothRest(r, k);
    }
}

template <class V>
void attentionRows(const float* queries, int rows, const float* keys, const float* values, std::size_t stride,
                   int headDim, int first, int end, const int* visibleFirst, const int* visibleEnd, float scale,
                   float* out, float* maxima, float* sums) {
    using T = typename V::Type;
    using Tiles = AttentionTiles<V>;
    constexpr int lanes = V::lanes;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const int vectors = (rows + lanes - 1) / lanes;
    const std::size_t rowStride = std::size_t(vectors) * lanes;
    thread_local std::vector<float> scratch;
    const std::size_t transposed = std::size_t(headDim) * rowStride;
    scratch.resize(2 * transposed + std::size_t(Tiles::keyBlock) * rowStride + 4 * rowStride);
    float* qt = scratch.data();
    float* ot = qt + transposed;
    float* st = ot + transposed;
    float* largest = st + std::size_t(Tiles::keyBlock) * rowStride;
    float* total = largest + rowStride;
    float* low = total + rowStride;
    float* high = low + rowStride;

    // The padding rows see nothing and only ever add zeros.
    int lowest = end, highest = first;  // the positions every row sees
    for (std::size_t r = 0; r < rowStride; ++r) {
        const bool real = r < std::size_t(rows);
        low[r] = real ? float(visibleFirst[r]) : 0.0f;
        high[r] = real ? float(visibleEnd[r]) : 0.0f;
        largest[r] = -infinity;
        total[r] = 0.0f;
        if (real) {
            lowest = std::min(lowest, std::max(first, visibleEnd[r]));
            highest = std::max(highest, std::min(end, visibleFirst[r]));
        }
        for (int d = 0; d < headDim; ++d) {
            qt[std::size_t(d) * rowStride + r] = real ? queries[r * std::size_t(headDim) + d] * scale : 0.0f;
            ot[std::size_t(d) * rowStride + r] = 0.0f;
        }
    }

    for (int blockFirst = first; blockFirst < end; blockFirst += Tiles::keyBlock) {
        const int count = std::min(Tiles::keyBlock, end - blockFirst);
        const float* blockKeys = keys + std::size_t(blockFirst) * stride;
        const float* blockValues = values + std::size_t(blockFirst) * stride;
        forEachTile<V, Tiles::rows, Tiles::keys>(
            vectors, count,
            [&](int r, int k) {
                scoreTile<V, Tiles::rows, Tiles::keys>(qt + r * lanes, rowStride, blockKeys + k * stride, stride, headDim,
                                                        st + k * rowStride + r * lanes);
            },
            [&](int r, int k) {
                scoreTile<V, 1, Tiles::keys>(qt + r * lanes, rowStride, blockKeys + k * stride, stride, headDim,
                                             st + k * rowStride + r * lanes);
            },
            [&](int r, int k) {
                scoreTile<V, Tiles::rows, 1>(qt + r * lanes, rowStride, blockKeys + k * stride, stride, headDim,
                                             st + k * rowStride + r * lanes);
            },
            [&](int r, int k) {
                scoreTile<V, 1, 1>(qt + r * lanes, rowStride, blockKeys + k * stride, stride, headDim,
                                   st + k * rowStride + r * lanes);
            });
        // Only the blocks at the edges of what the rows see need their scores masked.
        const bool allVisible = blockFirst >= highest && blockFirst + count <= lowest;
        for (int r = 0; r < vectors; ++r) {
            float* scores = st + r * lanes;
            const T from = V::load(low + r * lanes), to = V::load(high + r * lanes);
            T blockLargest = V::broadcast(-infinity);
            for (int k = 0; k < count; ++k) {
                T s = V::load(scores + std::size_t(k) * rowStride);
                if (!allVisible) {
                    const T position = V::broadcast(float(blockFirst + k));
                    s = V::select(V::lessThan(position, from), V::broadcast(-infinity),
                                  V::select(V::lessThan(position, to), s, V::broadcast(-infinity)));
                    V::store(scores + std::size_t(k) * rowStride, s);
                }
                blockLargest = V::max(blockLargest, s);
            }
            const T before = V::load(largest + r * lanes);
            const T after = V::max(before, blockLargest);
            // A row that has seen no position yet has nothing to rescale and weighs its masked
            // scores as zeros.
            const T shift = V::select(V::lessThan(after, V::broadcast(-std::numeric_limits<float>::max())),
                                      V::broadcast(0.0f), after);
            const T factor = expNonPositive<V>(V::sub(before, shift));
            T sum = V::mul(V::load(total + r * lanes), factor);
            for (int k = 0; k < count; ++k) {
                const T weight = expNonPositive<V>(V::sub(V::load(scores + std::size_t(k) * rowStride), shift));
                V::store(scores + std::size_t(k) * rowStride, weight);
                sum = V::add(sum, weight);
            }
            V::store(total + r * lanes, sum);
            V::store(largest + r * lanes, after);
            if (blockFirst > first)
                for (int d = 0; d < headDim; ++d) {
                    float* o = ot + std::size_t(d) * rowStride + r * lanes;
                    V::store(o, V::mul(V::load(o), factor));
                }
        }
        forEachTile<V, Tiles::rows, Tiles::values>(
            vectors, headDim,
            [&](int r, int d) {
                valueTile<V, Tiles::rows, Tiles::values>(st + r * lanes, rowStride, blockValues + d, stride, count,
                                                         ot + d * rowStride + r * lanes);
            },
            [&](int r, int d) {
                valueTile<V, 1, Tiles::values>(st + r * lanes, rowStride, blockValues + d, stride, count,
                                               ot + d * rowStride + r * lanes);
            },
            [&](int r, int d) {
                valueTile<V, Tiles::rows, 1>(st + r * lanes, rowStride, blockValues + d, stride, count,
                                             ot + d * rowStride + r * lanes);
            },
            [&](int r, int d) {
                valueTile<V, 1, 1>(st + r * lanes, rowStride, blockValues + d, stride, count, ot + d * rowStride + r * lanes);
            });
    }

    for (int r = 0; r < rows; ++r) {
        maxima[r] = largest[r];
        sums[r] = total[r];
        for (int d = 0; d < headDim; ++d) out[std::size_t(r) * headDim + d] = ot[std::size_t(d) * rowStride + r];
    }
}

}  // namespace tanvo::runtime::simd
