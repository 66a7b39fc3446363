#include "ai/runtime/Activations.h"

#include "ai/runtime/Kernels.h"

#include <cmath>

namespace tanvo::runtime {

namespace {

constexpr float geluScale = 0.7978845608f;  // sqrt(2 / pi)
constexpr float geluCubic = 0.044715f;

void geluMultiplyScalar(const float* gate, const float* up, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const float x = gate[i];
        const float t = -2.0f * geluScale * (x + geluCubic * x * x * x);
        // As the vector versions: past e^88 the result is 0 (also for x = -inf, which would give NaN).
        out[i] = (t > 88.0f ? 0.0f : x / (1.0f + std::exp(t))) * up[i];
    }
}

void softCapScalar(float* values, std::size_t n, float cap) {
    const float inverse = 1.0f / cap;
    for (std::size_t i = 0; i < n; ++i) values[i] = cap * std::tanh(values[i] * inverse);
}

// As the vector versions: below x = -88 the result is 0 (also for x = -inf, which would give NaN).
float siluScalar(float x) { return x < -88.0f ? 0.0f : x / (1.0f + std::exp(-x)); }

void siluMultiplyScalar(const float* gate, const float* up, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = siluScalar(gate[i]) * up[i];
}

void siluInPlaceScalar(float* values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) values[i] = siluScalar(values[i]);
}

const ActivationTable scalarTable{"scalar", geluMultiplyScalar, softCapScalar, siluMultiplyScalar, siluInPlaceScalar};

}  // namespace

// Defined in ActivationsAvx2.cpp and ActivationsAvx512.cpp, which alone are built for those sets.
const ActivationTable& avx2ActivationTable();
const ActivationTable& avx512ActivationTable();

const ActivationTable& scalarActivations() { return scalarTable; }

const ActivationTable* avx2Activations() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported ? &avx2ActivationTable() : nullptr;
}

const ActivationTable* avx512Activations() {
    static const bool supported = __builtin_cpu_supports("avx512f");
    return supported ? &avx512ActivationTable() : nullptr;
}

const ActivationTable& activations() {
    static const ActivationTable* chosen = [] {
        const KernelTable& k = kernels();
        if (&k == &scalarKernels()) return &scalarTable;
        if (&k == avx512Kernels())
            if (const ActivationTable* table = avx512Activations()) return table;
        const ActivationTable* avx2 = avx2Activations();
        return avx2 ? avx2 : &scalarTable;
    }();
    return *chosen;
}

}  // namespace tanvo::runtime
