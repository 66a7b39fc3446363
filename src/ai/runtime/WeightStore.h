#pragma once

// The weights of a model folder: "model.safetensors", or the shards that
// "model.safetensors.index.json" lists (else every "model-*.safetensors"). A model family asks
// for each tensor by name, expected shape and whether it is required; every error names the
// tensor and its file.

#include "ai/runtime/SafeTensors.h"
#include "ai/runtime/WeightMatrix.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tanvo::runtime {

enum class Requirement { required, optional };

class WeightStore {
public:
    // Throws EngineError (invalidModel) when no weights file is found or one is malformed.
    static std::unique_ptr<WeightStore> open(const std::string& folder);

    const TensorView* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;
    // The file a tensor lives in (for messages).
    std::string fileOf(const std::string& name) const;

    // A float tensor (f32, f16 or bf16 on disk) of exactly `shape`, as f32. An optional tensor
    // that is absent answers an empty vector.
    std::vector<float> floats(const std::string& name, const std::vector<std::int64_t>& shape,
                              Requirement requirement = Requirement::required);
    // The weight of a linear layer or embedding `module` ("model.layers.0.mlp.up_proj"):
    // "<module>.weight" of rows x columns floats, or packed words with "<module>.scales" and
    // "<module>.biases" (bits and group size follow from their shapes). With `withBias`,
    // "<module>.bias" is read when present.
    WeightMatrix matrix(const std::string& module, int rows, int columns, Requirement requirement = Requirement::required,
                        bool withBias = false);

    // Called with the fraction of weight bytes processed; returning false cancels the load.
    void setProgress(std::function<bool(double)> progress) { progress_ = std::move(progress); }
    std::size_t totalBytes() const { return totalBytes_; }

private:
    void account(const TensorView& tensor, bool touchPages);
    [[noreturn]] void fail(const std::string& name, const std::string& what) const;

    std::vector<std::unique_ptr<SafeTensorsFile>> files_;
    std::map<std::string, std::pair<const SafeTensorsFile*, const TensorView*>> index_;
    std::function<bool(double)> progress_;
    std::size_t totalBytes_ = 0;
    std::size_t processedBytes_ = 0;
    volatile std::uint8_t pageSink_ = 0;
};

}  // namespace tanvo::runtime
