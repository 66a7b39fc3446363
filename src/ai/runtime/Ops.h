#pragma once

// Element-wise and small per-head operations shared by the model families.

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace tanvo::runtime {

class ThreadPool;

inline float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }
inline float softplus(float x) { return x > 20.0f ? x : std::log1p(std::exp(x)); }
// GELU with the tanh approximation.
inline float geluTanh(float x) { return 0.5f * x * (1.0f + std::tanh(0.7978845608f * (x + 0.044715f * x * x * x))); }
// Rotary embedding on the first `rotaryDim` entries of one head, in the split-half layout
// (entry i pairs with entry i + rotaryDim/2), for position `position`.
void applyRotary(float* head, int rotaryDim, int position, float theta);

// The rotation of `applyRotary` for one position, worked out once for all heads of a token.
class RotaryAngles {
public:
    void set(int rotaryDim, int position, float theta);
    void apply(float* head) const;

private:
    std::vector<float> cos_, sin_;
};

// Work on the new queries, keys and values that must be done before they are attended (their
// norms and rotations), in `parts` independent parts: part(p) for p in [0, parts). A part must
// not use the pool.
struct AttentionInputSteps {
    int parts = 0;
    std::function<void(int part)> part;
};

// Causal attention of `queryCount` new queries against `positionCount` cached positions.
// queries [queryCount][heads][headDim]; keys/values [positions][kvHeads][headDim]; the query at
// index t sees positions 0 .. firstPosition + t (only the last `window` of them when `window` > 0,
// for sliding-window layers). out [queryCount][heads][headDim]. With `gates` (laid out as out),
// each output value is multiplied by sigmoid of its gate inside the same job. With `inputSteps`,
// its parts run first: for a few queries inside the attention's job (the threads that start it
// share the parts out and wait for the last), so that a decode step hands out no job for them
// and leaves them to no single thread; for a prompt's many queries as a job of their own.
void causalAttention(const float* queries, int queryCount, int firstPosition, const float* keys, const float* values,
                     int heads, int kvHeads, int headDim, float scale, float* out, ThreadPool& pool, int window = 0,
                     const float* gates = nullptr, const AttentionInputSteps* inputSteps = nullptr);

// Calls body(begin, end) over the rows [0, count) of per-token work between the products (norms,
// rotations, residual sums): over the pool's threads for a prompt's many rows, on the calling
// thread alone for the few of a decode step, where handing the rows out costs more than they
// take. The body must not use the pool.
void forEachRow(int count, ThreadPool& pool, const std::function<void(int begin, int end)>& body);

// In place softmax over `n` values.
void softmax(float* values, int n);

}  // namespace tanvo::runtime
