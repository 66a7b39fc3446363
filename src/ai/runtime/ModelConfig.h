#pragma once

// config.json of a model folder, with the text model's keys found whether they sit at the top
// level or under "text_config", and the quantization settings with their per-layer overrides.

#include "ai/runtime/QuantizedFormat.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tanvo::runtime {

class ModelConfig {
public:
    // Throws EngineError (invalidModel) naming the file when it is missing or not a JSON object.
    static ModelConfig load(const std::string& path);
    static ModelConfig fromJson(const nlohmann::json& root, const std::string& path);

    const std::string& path() const { return path_; }
    const nlohmann::json& root() const { return root_; }
    const nlohmann::json& text() const { return text_; }
    std::string modelType() const;

    // Typed readers of the text model's keys; a key of the wrong type fails naming it.
    int requireInt(const std::string& key) const;
    int intOr(const std::string& key, int fallback) const;
    double doubleOr(const std::string& key, double fallback) const;
    bool boolOr(const std::string& key, bool fallback) const;
    // The ids under "eos_token_id" (a number or a list), at either level.
    std::vector<int> eosTokenIds() const;

    bool isQuantized() const { return defaultScheme_.bits != 0; }
    const QuantizationScheme& defaultScheme() const { return defaultScheme_; }
    // The scheme of one module ("model.layers.0.mlp.down_proj"): its override when the config
    // has one, else the default. An override of `false` answers nullopt (left unquantized).
    std::optional<QuantizationScheme> schemeFor(const std::string& modulePath) const;

    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string path_;
    nlohmann::json root_;
    nlohmann::json text_;
    QuantizationScheme defaultScheme_;
};

}  // namespace tanvo::runtime
