#include "ai/runtime/WeightMatrix.h"

#include "ai/runtime/Kernels.h"
#include "ai/runtime/ThreadPool.h"

#include <algorithm>
#include <cstring>

namespace tanvo::runtime {

std::size_t WeightMatrix::byteCount() const {
    if (isQuantized())
        return std::size_t(rows) * quantized.wordsPerRow() * 4 + quantized.scaleBias.size() * sizeof(float);
    return dense.size() * sizeof(float);
}

void WeightMatrix::copyRow(int row, float* out) const {
    if (isQuantized())
        kernels().dequantizeRow(quantized.row(row), quantized.rowScaleBias(row), columns, quantized.scheme, out);
    else
        std::memcpy(out, dense.data() + std::size_t(row) * columns, sizeof(float) * std::size_t(columns));
}

namespace {

// Rows per chunk of work so that a chunk covers at least this many weights: smaller jobs cost
// more to hand to a thread than to run.
constexpr int minimumWeightsPerChunk = 32768;

int rowGrain(const WeightMatrix& w, int tokens, int minimum) {
    return std::max(minimum, minimumWeightsPerChunk / std::max(1, w.columns * tokens));
}

// Inputs at or below this count go through the matrix-vector kernel once per input; above it
// each row is decoded once and multiplied with every input.
constexpr int vectorPathMaximumTokens = 2;

void quantizedVectorPath(const WeightMatrix& w, const float* x, int tokens, float* y, ThreadPool& pool) {
    const auto& k = kernels();
    const auto& q = w.quantized;
    const int groups = q.groupsPerRow();
    std::vector<float> prepared(std::size_t(tokens) * w.columns);
    std::vector<float> groupSums(std::size_t(tokens) * groups);
    for (int t = 0; t < tokens; ++t) {
        const float* input = x + std::size_t(t) * w.columns;
        k.prepareInput(input, w.columns, q.scheme, prepared.data() + std::size_t(t) * w.columns);
        for (int g = 0; g < groups; ++g) {
            float sum = 0;
            for (int i = 0; i < q.scheme.groupSize; ++i) sum += input[g * q.scheme.groupSize + i];
            groupSums[std::size_t(t) * groups + g] = sum;
        }
    }
    pool.parallelFor(w.rows, rowGrain(w, tokens, 16), [&](int begin, int end) {
        for (int r = begin; r < end; ++r)
            for (int t = 0; t < tokens; ++t) {
                float value = k.quantizedDot(q.row(r), q.rowScaleBias(r), prepared.data() + std::size_t(t) * w.columns,
                                             groupSums.data() + std::size_t(t) * groups, w.columns, q.scheme);
                y[std::size_t(t) * w.rows + r] = value + (w.bias.empty() ? 0.0f : w.bias[r]);
            }
    });
}

void rowDecodePath(const WeightMatrix& w, const float* x, int tokens, float* y, ThreadPool& pool) {
    const auto& k = kernels();
    pool.parallelFor(w.rows, rowGrain(w, tokens, 4), [&](int begin, int end) {
        thread_local std::vector<float> rowBuffer;
        if (int(rowBuffer.size()) < w.columns) rowBuffer.resize(w.columns);
        for (int r = begin; r < end; ++r) {
            const float* row;
            if (w.isQuantized()) {
                k.dequantizeRow(w.quantized.row(r), w.quantized.rowScaleBias(r), w.columns, w.quantized.scheme,
                                rowBuffer.data());
                row = rowBuffer.data();
            } else {
                row = w.dense.data() + std::size_t(r) * w.columns;
            }
            const float bias = w.bias.empty() ? 0.0f : w.bias[r];
            for (int t = 0; t < tokens; ++t)
                y[std::size_t(t) * w.rows + r] = k.dot(row, x + std::size_t(t) * w.columns, w.columns) + bias;
        }
    });
}

}  // namespace

void matmul(const WeightMatrix& weights, const float* x, int tokens, float* y, ThreadPool& pool) {
    if (tokens <= 0) return;
    if (weights.isQuantized() && tokens <= vectorPathMaximumTokens)
        quantizedVectorPath(weights, x, tokens, y, pool);
    else
        rowDecodePath(weights, x, tokens, y, pool);
}

}  // namespace tanvo::runtime
