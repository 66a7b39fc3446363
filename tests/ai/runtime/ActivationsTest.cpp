// The element-wise activations of every table this CPU runs against double-precision references
// (and against the std::tanh form of GELU the models used before), over ordinary values, large
// magnitudes, values near zero, special values and lengths that end inside a vector.

#include "ai/runtime/Activations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace tanvo::runtime;

namespace {

std::vector<const ActivationTable*> tables() {
    std::vector<const ActivationTable*> result{&scalarActivations()};
    if (const auto* t = avx2Activations()) result.push_back(t);
    if (const auto* t = avx512Activations()) result.push_back(t);
    return result;
}

double geluExponent(double x) { return -2.0 * std::sqrt(2.0 / M_PI) * (x + 0.044715 * x * x * x); }

double geluReference(double x) { return x / (1.0 + std::exp(geluExponent(x))); }

// The exponent e is computed in float, so its rounding (2.4e-7 |e|, relative) moves the result
// by that much, relative: far negative inputs (e up to 88) lose most.
double geluTolerance(float x, double reference) {
    return (1e-6 + 2.4e-7 * std::min(88.0, std::abs(geluExponent(x)))) * std::abs(reference) + 1e-30;
}

// A sweep over [-60, 60], then both signs of 1e-30 .. 1e30 by factors of about 1.2.
std::vector<float> sweep() {
    std::vector<float> values;
    for (float x = -60.0f; x <= 60.0f; x += 0.0137f) values.push_back(x);
    for (double m = 1e-30; m < 1e30; m *= 1.2) {
        values.push_back(float(m));
        values.push_back(float(-m));
    }
    values.push_back(0.0f);
    values.push_back(-0.0f);
    return values;
}

}  // namespace

// GELU of the gate times the up value, written over the gate: within 1e-6 relative, plus the
// exponent's rounding, plus 1e-30 absolute (for the results under 1e-36 that far negative inputs
// give) of the double reference, and within that plus 1.2e-7 |x| of 0.5 x (1 + std::tanh(u)) in
// float, whose 1 + tanh loses its low bits for negative x.
TEST(Activations, GeluMultiplyMatchesReference) {
    const std::vector<float> gate = sweep();
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
    std::vector<float> up(gate.size());
    for (auto& v : up) v = spread(generator);
    for (const ActivationTable* table : tables()) {
        std::vector<float> out = gate;
        table->geluMultiply(out.data(), up.data(), out.data(), out.size());
        for (std::size_t i = 0; i < gate.size(); ++i) {
            const float x = gate[i];
            const double reference = geluReference(x) * up[i];
            ASSERT_NEAR(out[i], reference, geluTolerance(x, reference)) << table->name << " x=" << x;
            const float u = 0.7978845608f * (x + 0.044715f * x * x * x);
            const float tanhForm = 0.5f * x * (1.0f + std::tanh(u)) * up[i];
            if (std::isfinite(tanhForm)) {
                ASSERT_NEAR(out[i], tanhForm, geluTolerance(x, reference) + 1.2e-7 * std::abs(x * up[i]))
                    << table->name << " x=" << x;
            }
        }
    }
}

TEST(Activations, GeluMultiplySpecialValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<float> gate{nan, inf, 0.0f, 3.0f, -3.0f, 1e-40f, 2.0f, -inf, -1e30f};
    const std::vector<float> up{1.0f, 1.0f, 5.0f, 0.0f, nan, 1.0f, inf, 1.0f, 1.0f};
    for (const ActivationTable* table : tables()) {
        std::vector<float> out(gate.size());
        table->geluMultiply(gate.data(), up.data(), out.data(), out.size());
        EXPECT_TRUE(std::isnan(out[0])) << table->name;
        EXPECT_EQ(out[1], inf) << table->name;
        EXPECT_EQ(out[2], 0.0f) << table->name;
        EXPECT_EQ(out[3], 0.0f) << table->name;
        EXPECT_TRUE(std::isnan(out[4])) << table->name;
        EXPECT_NEAR(out[5], 0.5e-40f, 1e-45f) << table->name;
        EXPECT_EQ(out[6], inf) << table->name;
        EXPECT_EQ(out[7], 0.0f) << table->name;
        EXPECT_EQ(out[8], 0.0f) << table->name;
    }
}

double siluReference(double x) { return x / (1.0 + std::exp(-x)); }

// SiLU of the gate times the up value, and SiLU in place: within 1e-6 relative (the exponential's
// error reaches the result damped by e / (1 + e)) plus 1e-30 absolute (below x = -88 the result
// is 0 where the reference is under 1e-36) of the double reference.
TEST(Activations, SiluMatchesReference) {
    const std::vector<float> gate = sweep();
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
    std::vector<float> up(gate.size());
    for (auto& v : up) v = spread(generator);
    for (const ActivationTable* table : tables()) {
        std::vector<float> product(gate.size()), inPlace = gate;
        table->siluMultiply(gate.data(), up.data(), product.data(), gate.size());
        table->silu(inPlace.data(), inPlace.size());
        for (std::size_t i = 0; i < gate.size(); ++i) {
            const double reference = siluReference(gate[i]);
            ASSERT_NEAR(inPlace[i], reference, 1e-6 * std::abs(reference) + 1e-30) << table->name << " x=" << gate[i];
            ASSERT_NEAR(product[i], reference * up[i], 1e-6 * std::abs(reference * up[i]) + 1e-30)
                << table->name << " x=" << gate[i];
        }
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        float special[] = {nan, inf, -inf, 0.0f, -1e30f, 1e-40f};
        table->silu(special, 6);
        EXPECT_TRUE(std::isnan(special[0])) << table->name;
        EXPECT_EQ(special[1], inf) << table->name;
        EXPECT_EQ(special[2], 0.0f) << table->name;
        EXPECT_EQ(special[3], 0.0f) << table->name;
        EXPECT_EQ(special[4], 0.0f) << table->name;
        EXPECT_NEAR(special[5], 0.5e-40f, 1e-45f) << table->name;
    }
}

// Soft-capped logits: cap tanh(x / cap) within 2e-7 cap (absolute) and 1e-6 relative of the
// double reference, for a cap below, at and above the usual one.
TEST(Activations, SoftCapMatchesReference) {
    const std::vector<float> values = sweep();
    for (const float cap : {1.0f, 30.0f, 50.0f})
        for (const ActivationTable* table : tables()) {
            std::vector<float> out = values;
            table->softCap(out.data(), out.size(), cap);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const double reference = cap * std::tanh(double(values[i]) / cap);
                ASSERT_NEAR(out[i], reference, std::min(2e-7 * cap, 1e-6 * std::abs(reference)) + 1e-37)
                    << table->name << " cap=" << cap << " x=" << values[i];
            }
            float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
            table->softCap(special, 3, cap);
            EXPECT_TRUE(std::isnan(special[0])) << table->name;
            EXPECT_EQ(special[1], cap) << table->name;
            EXPECT_EQ(special[2], -cap) << table->name;
        }
}

// Every length up to a few vectors: each value in range is done and nothing past the end is
// written (the partial last vector).
TEST(Activations, LengthsEndingInsideAVector) {
    constexpr float guard = 12345.0f;
    for (const ActivationTable* table : tables())
        for (std::size_t n = 0; n <= 40; ++n) {
            std::vector<float> gate(n + 1, guard), up(n + 1, 1.0f), capped(n + 1, guard), silu(n + 1, guard);
            for (std::size_t i = 0; i < n; ++i) gate[i] = capped[i] = silu[i] = float(i) * 0.25f - 4.0f;
            std::vector<float> out(n + 1, guard), siluOut(n + 1, guard);
            table->geluMultiply(gate.data(), up.data(), out.data(), n);
            table->softCap(capped.data(), n, 30.0f);
            table->silu(silu.data(), n);
            table->siluMultiply(gate.data(), up.data(), siluOut.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_NEAR(silu[i], siluReference(gate[i]), 1e-6) << table->name << " n=" << n << " i=" << i;
                ASSERT_NEAR(siluOut[i], siluReference(gate[i]), 1e-6) << table->name << " n=" << n << " i=" << i;
                ASSERT_NEAR(out[i], geluReference(gate[i]), geluTolerance(gate[i], geluReference(gate[i])))
                    << table->name << " n=" << n << " i=" << i;
                ASSERT_NEAR(capped[i], 30.0 * std::tanh(double(gate[i]) / 30.0), 6e-6) << table->name << " n=" << n;
            }
            EXPECT_EQ(out[n], guard) << table->name << " n=" << n;
            EXPECT_EQ(capped[n], guard) << table->name << " n=" << n;
            EXPECT_EQ(silu[n], guard) << table->name << " n=" << n;
            EXPECT_EQ(siluOut[n], guard) << table->name << " n=" << n;
        }
}
