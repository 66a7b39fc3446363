#pragma once

// The gated delta rule's step (`deltaRule` of the kernel tables) over a vector type as
// ActivationsSimd.h describes it; KernelsAvx2.cpp and KernelsAvx512.cpp include it with their
// own vector.
//
// The state comes in tiles of `deltaRuleTileRows` rows laid out by key value (element i of every
// row of the tile, then element i + 1), so that `V::lanes` rows of a tile are one vector: each
// row's dot products with the key and the query are vectors of rows times one key or query
// value, broadcast, and nothing is summed across lanes. The rows of a vector make two passes over
// their state: its dot with the key, then the update, its store and its dot with the query
// together.

#include "ai/runtime/Kernels.h"

#include <algorithm>
#include <cstddef>

namespace tanvo::runtime::simd {

// `count` <= V::lanes rows of a tile from `s` (element i of those rows at s + i * stride).
template <class V>
inline void deltaRuleVector(float* s, int count, std::size_t stride, int n, const float* key, const float* query,
                            const float* values, float beta, float decay, float* out) {
    using T = typename V::Type;
    const auto load = [&](const float* p) { return count == V::lanes ? V::load(p) : V::loadPartial(p, count); };
    const auto store = [&](float* p, T v) {
        if (count == V::lanes) V::store(p, v);
        else V::storePartial(p, v, count);
    };
    // Four running sums each: one would make every step wait for the one before.
    T keyDots[4] = {V::broadcast(0.0f), V::broadcast(0.0f), V::broadcast(0.0f), V::broadcast(0.0f)};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            keyDots[j] = V::fma(load(s + std::size_t(i + j) * stride), V::broadcast(key[i + j]), keyDots[j]);
    for (; i < n; ++i) keyDots[0] = V::fma(load(s + std::size_t(i) * stride), V::broadcast(key[i]), keyDots[0]);
    const T keyDot = V::mul(V::broadcast(decay), V::add(V::add(keyDots[0], keyDots[1]), V::add(keyDots[2], keyDots[3])));
    const T delta = V::mul(V::sub(load(values), keyDot), V::broadcast(beta));
    const T decays = V::broadcast(decay);
    T queryDots[4] = {V::broadcast(0.0f), V::broadcast(0.0f), V::broadcast(0.0f), V::broadcast(0.0f)};
    const auto update = [&](int i, T queryDot) {
        float* element = s + std::size_t(i) * stride;
        const T updated = V::fma(delta, V::broadcast(key[i]), V::mul(decays, load(element)));
        store(element, updated);
        return V::fma(updated, V::broadcast(query[i]), queryDot);
    };
    for (i = 0; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j) queryDots[j] = update(i + j, queryDots[j]);
    for (; i < n; ++i) queryDots[0] = update(i, queryDots[0]);
    store(out, V::add(V::add(queryDots[0], queryDots[1]), V::add(queryDots[2], queryDots[3])));
}

template <class V>
void deltaRule(float* state, int rows, int n, const float* key, const float* query, const float* values, float beta,
               float decay, float* out) {
    static_assert(deltaRuleTileRows % V::lanes == 0, "a vector of rows lies within one tile");
    for (int first = 0; first < rows; first += V::lanes)
        deltaRuleVector<V>(state + deltaRuleIndex(first, 0, n), std::min(V::lanes, rows - first), deltaRuleTileRows, n, key,
                           query, values + first, beta, decay, out + first);
}

}  // namespace tanvo::runtime::simd
