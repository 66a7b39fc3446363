#pragma once

// Element-wise activations over whole rows (the gated feed-forward layers), in versions for each
// instruction set like the kernels of Kernels.h. GELU is the tanh approximation written as
// x * sigmoid(2u) = x / (1 + exp(-2u)), u = sqrt(2/pi) (x + 0.044715 x^3): the same function as
// 0.5 x (1 + tanh(u)) without the cancellation of 1 + tanh(u) for negative x, so the result
// keeps its relative accuracy (a few units in the last place) over the whole float range.

#include <cstddef>

namespace tanvo::runtime {

struct ActivationTable {
    const char* name;
    // out[i] = gelu(gate[i]) * up[i]; `out` may be `gate` or `up`.
    void (*geluMultiply)(const float* gate, const float* up, float* out, std::size_t n);
    // values[i] = cap * tanh(values[i] / cap) (soft-capped logits), cap > 0.
    void (*softCap)(float* values, std::size_t n, float cap);
    // out[i] = silu(gate[i]) * up[i], silu(x) = x / (1 + e^(-x)); `out` may be `gate` or `up`.
    void (*siluMultiply)(const float* gate, const float* up, float* out, std::size_t n);
    // values[i] = silu(values[i]).
    void (*silu)(float* values, std::size_t n);
};

const ActivationTable& scalarActivations();
// nullptr when the CPU lacks AVX2 and FMA.
const ActivationTable* avx2Activations();
// nullptr when the CPU lacks AVX-512 F.
const ActivationTable* avx512Activations();
// The table matching the kernel table in use (so TANVO_ENGINE_KERNELS selects it as well).
const ActivationTable& activations();

}  // namespace tanvo::runtime
