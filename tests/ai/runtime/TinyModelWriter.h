#pragma once

// Building blocks for tiny model folders with seeded random weights in the hub's layout: float
// tensors stored as bf16, linear layers stored as packed 4-bit words with bf16 scales and
// biases (or dense), and the effective float values the engine should see, for a plain
// reference forward written in the test.

#include "ai/runtime/HalfFloat.h"
#include "ai/runtime/QuantizedFormat.h"
#include "ai/runtime/SafeTensors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tanvo::runtime::test {

struct TinyWeights {
    std::map<std::string, std::vector<float>> tensors;
    const std::vector<float>& operator[](const std::string& name) const { return tensors.at(name); }
    bool has(const std::string& name) const { return tensors.count(name) != 0; }
};

class TinyModelWriter {
public:
    explicit TinyModelWriter(unsigned seed, bool quantized) : random_(seed), quantized_(quantized) {}

    std::vector<float> randomValues(std::size_t count, float spread) {
        std::normal_distribution<float> normal(0.0f, spread);
        std::vector<float> values(count);
        for (auto& v : values) v = normal(random_);
        return values;
    }

    // A float tensor stored as bf16 under `name`; the reference keeps the rounded values as `key`.
    void floats(const std::string& name, const std::string& key, const std::vector<float>& values,
                const std::vector<std::int64_t>& shape) {
        std::vector<std::uint16_t> half(values.size());
        auto& reference = reference_.tensors[key];
        reference.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            half[i] = floatToBfloat16(values[i]);
            reference[i] = bfloat16ToFloat(half[i]);
        }
        tensors_.push_back({name, DType::bf16, shape, bytesOf(half.data(), half.size() * 2)});
    }

    // A norm weight around `centre`.
    void norm(const std::string& name, const std::string& key, int size, float centre = 1.0f) {
        auto values = randomValues(std::size_t(size), 0.1f);
        for (auto& v : values) v += centre;
        floats(name, key, values, {size});
    }

    // "<module>.weight" rows x columns: packed 4-bit (the folder's default scheme) unless dense.
    void linear(const std::string& module, const std::string& key, int rows, int columns, bool dense = false,
                float gain = 1.0f) {
        auto values = randomValues(std::size_t(rows) * columns, gain / std::sqrt(float(columns)));
        if (!quantized_ || dense) {
            floats(module + ".weight", key, values, {rows, columns});
            return;
        }
        QuantizationScheme scheme{4, 32};
        auto matrix = quantizeMatrix(values.data(), rows, columns, scheme);
        const int groups = matrix.groupsPerRow();
        std::vector<std::uint16_t> scales(std::size_t(rows) * groups), biases(scales.size());
        for (std::size_t i = 0; i < scales.size(); ++i) {
            scales[i] = floatToBfloat16(matrix.scale(i));
            biases[i] = floatToBfloat16(matrix.bias(i));
            matrix.setScaleBias(i, bfloat16ToFloat(scales[i]), bfloat16ToFloat(biases[i]));
        }
        reference_.tensors[key] = dequantizeMatrix(matrix);
        tensors_.push_back({module + ".weight", DType::u32, {rows, matrix.wordsPerRow()},
                            bytesOf(matrix.ownedPacked.data(), matrix.ownedPacked.size() * 4)});
        tensors_.push_back({module + ".scales", DType::bf16, {rows, groups}, bytesOf(scales.data(), scales.size() * 2)});
        tensors_.push_back({module + ".biases", DType::bf16, {rows, groups}, bytesOf(biases.data(), biases.size() * 2)});
    }

    void writeWeights(const std::filesystem::path& folder) const {
        std::filesystem::create_directories(folder);
        writeSafeTensors((folder / "model.safetensors").string(), tensors_);
    }

    nlohmann::json quantizationJson() const { return {{"group_size", 32}, {"bits", 4}, {"mode", "affine"}}; }
    bool quantized() const { return quantized_; }
    const TinyWeights& reference() const { return reference_; }

private:
    static std::vector<std::byte> bytesOf(const void* data, std::size_t size) {
        std::vector<std::byte> bytes(size);
        std::memcpy(bytes.data(), data, size);
        return bytes;
    }

    std::mt19937 random_;
    bool quantized_;
    std::vector<TensorData> tensors_;
    TinyWeights reference_;
};

// Reference rotary embedding of one head: pairs (i, i + half) for i < pairs, frequency
// theta^(-2i / denominator).
inline void referenceRotate(float* head, int half, int pairs, double denominator, double theta, int position) {
    for (int i = 0; i < pairs; ++i) {
        double angle = position * std::pow(theta, -2.0 * i / denominator);
        double x1 = head[i], x2 = head[i + half];
        head[i] = float(x1 * std::cos(angle) - x2 * std::sin(angle));
        head[i + half] = float(x1 * std::sin(angle) + x2 * std::cos(angle));
    }
}

inline double referenceGelu(double x) { return 0.5 * x * (1.0 + std::tanh(0.7978845608028654 * (x + 0.044715 * x * x * x))); }

}  // namespace tanvo::runtime::test
