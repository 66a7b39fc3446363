#pragma once

// The body of the vectorized activations, written once over a small vector type and included by
// ActivationsAvx2.cpp (8 lanes) and ActivationsAvx512.cpp (16 lanes), each compiled for its own
// instruction set. `V` provides: load, store, loadPartial/storePartial (the first `count`
// lanes), broadcast, add, sub, mul, div, fma (a * b + c), min, max (NaN in `b` passes through),
// abs, copySign (magnitude of a, sign of b), lessThan blend (select) and scale2 (a * 2^n for
// whole n held in floats). Lanes of a partial load past `count` are zero.

#include <cstddef>

namespace tanvo::runtime::simd {

// e^x for x in [-87, 88] (the callers clamp): x = n ln2 + r, |r| <= ln2 / 2, then a degree 6
// polynomial for e^r (relative error about 2e-7).
template <class V>
inline typename V::Type expClamped(typename V::Type x) {
    using T = typename V::Type;
    const T n = V::round(V::mul(x, V::broadcast(1.44269504088896341f)));
    T r = V::fma(n, V::broadcast(-0.693359375f), x);
    r = V::fma(n, V::broadcast(2.12194440e-4f), r);
    T p = V::broadcast(1.9875691500e-4f);
    p = V::fma(p, r, V::broadcast(1.3981999507e-3f));
    p = V::fma(p, r, V::broadcast(8.3334519073e-3f));
    p = V::fma(p, r, V::broadcast(4.1665795894e-2f));
    p = V::fma(p, r, V::broadcast(1.6666665459e-1f));
    p = V::fma(p, r, V::broadcast(5.0000001201e-1f));
    p = V::fma(p, V::mul(r, r), V::add(r, V::broadcast(1.0f)));
    return V::scale2(p, n);
}

// gelu(x) = x / (1 + e^(-2u)), u = sqrt(2/pi) (x + 0.044715 x^3). An exponent above 88 (x below
// about -10, where the true result is under 1e-37 |x|) gives 0; NaN stays NaN.
template <class V>
inline typename V::Type gelu(typename V::Type x) {
    using T = typename V::Type;
    const T cube = V::mul(V::mul(x, x), x);
    const T u = V::mul(V::broadcast(0.7978845608f), V::fma(V::broadcast(0.044715f), cube, x));
    const T t = V::mul(V::broadcast(-2.0f), u);
    const T clamped = V::max(V::broadcast(-87.0f), V::min(V::broadcast(88.0f), t));
    const T value = V::div(x, V::add(V::broadcast(1.0f), expClamped<V>(clamped)));
    return V::select(V::lessThan(V::broadcast(88.0f), t), V::broadcast(0.0f), value);
}

// tanh(v): an odd polynomial below |v| = 0.625, else 1 - 2 / (e^(2|v|) + 1) with the sign of v.
template <class V>
inline typename V::Type tanh(typename V::Type v) {
    using T = typename V::Type;
    const T a = V::abs(v);
    const T z = V::mul(v, v);
    T p = V::broadcast(-5.70498872745e-3f);
    p = V::fma(p, z, V::broadcast(2.06390887954e-2f));
    p = V::fma(p, z, V::broadcast(-5.37397155531e-2f));
    p = V::fma(p, z, V::broadcast(1.33314422036e-1f));
    p = V::fma(p, z, V::broadcast(-3.33332819422e-1f));
    const T small = V::fma(V::mul(p, z), v, v);
    const T e = expClamped<V>(V::min(V::broadcast(88.0f), V::mul(V::broadcast(2.0f), a)));
    const T large = V::copySign(V::sub(V::broadcast(1.0f), V::div(V::broadcast(2.0f), V::add(e, V::broadcast(1.0f)))), v);
    return V::select(V::lessThan(a, V::broadcast(0.625f)), small, large);
}

// silu(x) = x / (1 + e^(-x)). Below x = -88 (where the true result is under 1e-36) it gives 0, as
// GELU does, also for x = -inf; NaN stays NaN.
template <class V>
inline typename V::Type silu(typename V::Type x) {
    using T = typename V::Type;
    const T t = V::sub(V::broadcast(0.0f), x);
    const T clamped = V::max(V::broadcast(-87.0f), V::min(V::broadcast(88.0f), t));
    const T value = V::div(x, V::add(V::broadcast(1.0f), expClamped<V>(clamped)));
    return V::select(V::lessThan(V::broadcast(88.0f), t), V::broadcast(0.0f), value);
}

// out[i] = f(a[i]) * b[i] (with `b` null: out[i] = f(a[i])) over whole and partial vectors.
template <class V, class F>
void mapMultiply(F f, const float* a, const float* b, float* out, std::size_t n) {
    const auto one = [&](typename V::Type x, const float* factor, int count) {
        const auto y = f(x);
        return factor ? V::mul(y, count == V::lanes ? V::load(factor) : V::loadPartial(factor, count)) : y;
    };
    std::size_t i = 0;
    for (; i + V::lanes <= n; i += V::lanes) V::store(out + i, one(V::load(a + i), b ? b + i : nullptr, V::lanes));
    if (i < n) {
        const int rest = int(n - i);
        V::storePartial(out + i, one(V::loadPartial(a + i, rest), b ? b + i : nullptr, rest), rest);
    }
}

template <class V>
void siluMultiply(const float* gate, const float* up, float* out, std::size_t n) {
    mapMultiply<V>(silu<V>, gate, up, out, n);
}

template <class V>
void siluInPlace(float* values, std::size_t n) {
    mapMultiply<V>(silu<V>, values, nullptr, values, n);
}

template <class V>
void geluMultiply(const float* gate, const float* up, float* out, std::size_t n) {
    mapMultiply<V>(gelu<V>, gate, up, out, n);
}

template <class V>
void softCap(float* values, std::size_t n, float cap) {
    const auto capped = [&](typename V::Type x) {
        return V::mul(V::broadcast(cap), tanh<V>(V::mul(x, V::broadcast(1.0f / cap))));
    };
    mapMultiply<V>(capped, values, nullptr, values, n);
}

}  // namespace tanvo::runtime::simd
