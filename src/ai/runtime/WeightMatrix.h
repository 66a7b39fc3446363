#pragma once

// A weight matrix of a linear layer or embedding: plain floats or affine-quantized words.

#include "ai/runtime/QuantizedFormat.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace tanvo::runtime {

class ThreadPool;

struct WeightMatrix {
    int rows = 0;     // output features
    int columns = 0;  // input features
    std::vector<float> dense;  // rows x columns when not quantized
    QuantizedMatrix quantized;
    std::vector<float> bias;   // optional, `rows` entries

    bool isQuantized() const { return quantized.packed != nullptr; }
    // Bytes a full pass over the matrix reads.
    std::size_t byteCount() const;
    // One row as floats (embedding lookup).
    void copyRow(int row, float* out) const;
};

// Work that makes a product's input (a norm, a residual sum): the products below run it before
// they read x. For a few inputs of quantized weights it runs on the calling thread inside the
// product's job, once the job is handed out, while the other threads fetch the start of their
// weights; for more inputs the calling thread runs it before the product. Inside the job a loop
// that the step hands to the pool runs on the calling thread alone (see ThreadPool::parallelFor)
// while the other threads wait: a step over many rows (a prompt's, before a product of its last
// row alone) belongs before the product, not in it.
using InputStep = std::function<void()>;

// y[t][r] = sum_c W[r][c] * x[t][c] (+ bias[r]) for `tokens` inputs of `columns` floats.
// For a few inputs the pool may still read the weights (never write y) for a moment after the
// call returns: free the weights only after the pool is destroyed or `waitUntilIdle` returned.
void matmul(const WeightMatrix& weights, const float* x, int tokens, float* y, ThreadPool& pool,
            const InputStep& before = {});

// Several products of the same input in one pass over the threads (the projections of one
// layer), which saves a hand-over to the workers per matrix.
struct MatmulTarget {
    const WeightMatrix* weights;
    float* y;
};
void matmul(const std::vector<MatmulTarget>& targets, const float* x, int tokens, ThreadPool& pool,
            const InputStep& before = {});

// The first half of a gated MLP: y[t][r] = activation(gate[r] . x[t]) * (up[r] . x[t]), with
// gate and up of the same shape, where activationMultiply(gate, up, out, n) writes
// out[i] = activation(gate[i]) * up[i] (an activation table's entry). For a few inputs each job
// computes matching rows of both and writes the gated values, so no separate pass over the
// products follows; the numbers are the same as those of the two products and the element-wise
// step.
using ActivationMultiply = void (*)(const float* gate, const float* up, float* out, std::size_t n);
void gatedMatmul(const WeightMatrix& gate, const WeightMatrix& up, ActivationMultiply activationMultiply, const float* x,
                 int tokens, float* y, ThreadPool& pool, const InputStep& before = {});

// y[t][r] = activation(weights[r] . x[t]) * factors[t * factorStride + r]: a product gated by
// values the caller has (a per-layer input), with `activationMultiply` as for `gatedMatmul`. For
// a few inputs of quantized weights each job gates the rows it computed.
void factoredMatmul(const WeightMatrix& weights, ActivationMultiply activationMultiply, const float* factors,
                    std::size_t factorStride, const float* x, int tokens, float* y, ThreadPool& pool,
                    const InputStep& before = {});

// y = second . (activation(first . x[t]) * factors[t * factorStride + r]): a factored product (as
// `factoredMatmul`) whose result is the input of a second product (a per-layer gate and its
// projection back). For a few inputs of quantized weights both run as one job: the threads that
// start it share the first product's rows out, wait for the last, then take the second's rows;
// the numbers are those of the two products one after the other.
void chainedMatmul(const WeightMatrix& first, ActivationMultiply activationMultiply, const float* factors,
                   std::size_t factorStride, const WeightMatrix& second, const float* x, int tokens, float* y,
                   ThreadPool& pool, const InputStep& before = {});

// y = finish(weights . x), where finish(values, n, parameter) changes values in place element by
// element (an activation table's `softCap`, as logits are capped). For a few inputs of quantized
// weights each job finishes the rows it computed while they are in its cache, so no separate pass
// over the products follows; the numbers are the same as those of the product and the step.
using ElementwiseStep = void (*)(float* values, std::size_t n, float parameter);
void finishedMatmul(const WeightMatrix& weights, ElementwiseStep finish, float parameter, const float* x, int tokens,
                    float* y, ThreadPool& pool, const InputStep& before = {});

}  // namespace tanvo::runtime
