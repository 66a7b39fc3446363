#pragma once

// Element-wise and small per-head operations shared by the model families.

#include <cmath>

namespace tanvo::runtime {

class ThreadPool;

inline float silu(float x) { return x / (1.0f + std::exp(-x)); }
inline float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }
inline float softplus(float x) { return x > 20.0f ? x : std::log1p(std::exp(x)); }

// Rotary embedding on the first `rotaryDim` entries of one head, in the split-half layout
// (entry i pairs with entry i + rotaryDim/2), for position `position`.
void applyRotary(float* head, int rotaryDim, int position, float theta);

// Causal attention of `queryCount` new queries against `positionCount` cached positions.
// queries [queryCount][heads][headDim]; keys/values [positions][kvHeads][headDim]; the query at
// index t sees positions 0 .. firstPosition + t. out [queryCount][heads][headDim].
void causalAttention(const float* queries, int queryCount, int firstPosition, const float* keys, const float* values,
                     int heads, int kvHeads, int headDim, float scale, float* out, ThreadPool& pool);

// In place softmax over `n` values.
void softmax(float* values, int n);

}  // namespace tanvo::runtime
