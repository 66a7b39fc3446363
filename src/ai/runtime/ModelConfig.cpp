/*
 * Reads a model's JSON configuration and answers typed questions about it. load() parses the file
 * and fromJson() checks its shape and default quantization, keeping two views: the whole root and
 * the text model's section, which is the root itself when nothing is nested. Integers and doubles
 * are looked up in the text section alone, while the model type, flags and end tokens fall back to
 * the root. Bad values end in an EngineError that names the file.
 */
#include "ai/runtime/ModelConfig.h"

#include "ai/runtime/EngineError.h"

#include <fstream>
#include <sstream>

namespace tanvo::runtime {

// Throws and never returns; callers rely on this and use the value they checked straight after the
// call.
void ModelConfig::fail(const std::string& what) const {
    throw EngineError(EngineError::Kind::invalidModel, "Invalid model configuration " + path_ + ": " + what);
}

ModelConfig ModelConfig::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EngineError(EngineError::Kind::invalidModel, "Missing model configuration " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Parsing runs with exceptions off, so malformed text comes back as a discarded value and is
    // reported as an EngineError like the other failures.
    auto root = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (root.is_discarded())
        throw EngineError(EngineError::Kind::invalidModel, "Invalid model configuration " + path + ": not valid JSON");
    return fromJson(root, path);
}

ModelConfig ModelConfig::fromJson(const nlohmann::json& root, const std::string& path) {
    ModelConfig config;
    // Set before the first check, because fail() puts the path in its message.
    config.path_ = path;
    if (!root.is_object()) config.fail("not a JSON object");
    config.root_ = root;
    auto nested = root.find("text_config");
    config.text_ = (nested != root.end() && nested->is_object()) ? *nested : root;
    // Points into `root`, which outlives this call. The first of the two keys that holds an object
    // wins, and the other is then not read for the defaults.
    const nlohmann::json* quantization = nullptr;
    for (const char* key : {"quantization", "quantization_config"})
        if (auto it = root.find(key); it != root.end() && it->is_object()) {
            quantization = &*it;
            break;
        }
    if (quantization) {
        auto bits = quantization->find("bits");
        auto group = quantization->find("group_size");
        if (bits == quantization->end() || !bits->is_number_integer())
            config.fail("\"quantization\" has no integer \"bits\"");
        if (group == quantization->end() || !group->is_number_integer())
            config.fail("\"quantization\" has no integer \"group_size\"");
        // A missing or non-string mode passes as affine; a different named mode is reported as
        // unsupported rather than invalid.
        if (auto mode = quantization->find("mode"); mode != quantization->end() && mode->is_string() &&
                                                   mode->get<std::string>() != "affine")
            throw EngineError(EngineError::Kind::unsupported, "Unsupported quantization mode \"" +
                                                                  mode->get<std::string>() + "\" in " + path);
        config.defaultScheme_ = {bits->get<int>(), group->get<int>()};
        // A group that is a multiple of 32 values fills whole 32-bit words at any width: 32 values
        // of 3 bits take 3 words, 64 values of 4 bits take 8. Kernels can then start each group on
        // a word boundary.
        if (config.defaultScheme_.bits < 2 || config.defaultScheme_.bits > 8 || config.defaultScheme_.groupSize <= 0 ||
            config.defaultScheme_.groupSize % 32 != 0)
            throw EngineError(EngineError::Kind::unsupported,
                              "Unsupported quantization (" + std::to_string(config.defaultScheme_.bits) + " bits, group " +
                                  std::to_string(config.defaultScheme_.groupSize) + ") in " + path);
    }
    return config;
}

// The text section's type takes precedence over the root's; the result is empty when neither has a
// string.
std::string ModelConfig::modelType() const {
    for (const auto* level : {&text_, &root_})
        if (auto it = level->find("model_type"); it != level->end() && it->is_string()) return it->get<std::string>();
    return {};
}

int ModelConfig::requireInt(const std::string& key) const {
    auto it = text_.find(key);
    if (it == text_.end()) fail("missing \"" + key + "\"");
    if (!it->is_number_integer()) fail("\"" + key + "\" is not an integer");
    // Read as 64 bits so that a value too large for int is caught before narrowing. Negative
    // values are refused as well, so callers get 0 to 2,147,483,647.
    auto value = it->get<std::int64_t>();
    if (value < 0 || value > (1ll << 31) - 1) fail("\"" + key + "\" is out of range");
    return int(value);
}

// The fallback covers an absent or null key only. A value that is present must still pass
// requireInt, so a string or a negative number fails instead of being silently replaced.
int ModelConfig::intOr(const std::string& key, int fallback) const {
    auto it = text_.find(key);
    if (it == text_.end() || it->is_null()) return fallback;
    return requireInt(key);
}

double ModelConfig::doubleOr(const std::string& key, double fallback) const {
    auto it = text_.find(key);
    if (it == text_.end() || it->is_null()) return fallback;
    // Integers count as numbers here, so 10000 and 10000.0 are both accepted.
    if (!it->is_number()) fail("\"" + key + "\" is not a number");
    return it->get<double>();
}

// Unlike the numeric getters, this tries the root too. A null in the text section counts as
// absent, but an explicit false there is returned even when the root says true.
bool ModelConfig::boolOr(const std::string& key, bool fallback) const {
    for (const auto* level : {&text_, &root_}) {
        auto it = level->find(key);
        if (it == level->end() || it->is_null()) continue;
        if (!it->is_boolean()) fail("\"" + key + "\" is not true or false");
        return it->get<bool>();
    }
    return fallback;
}

// Accepts one id or a list, skipping list entries that are not integers. The root is consulted
// only when the text section yields no id, so the two levels are never merged.
std::vector<int> ModelConfig::eosTokenIds() const {
    std::vector<int> ids;
    for (const auto* level : {&text_, &root_}) {
        auto it = level->find("eos_token_id");
        if (it == level->end()) continue;
        if (it->is_number_integer()) ids.push_back(it->get<int>());
        if (it->is_array())
            for (const auto& id : *it)
                if (id.is_number_integer()) ids.push_back(id.get<int>());
        if (!ids.empty()) break;
    }
    return ids;
}

// An empty result means the module's weights are not quantized. Otherwise a module listed by its
// path inside the quantization section can override the default scheme.
std::optional<QuantizationScheme> ModelConfig::schemeFor(const std::string& modulePath) const {
    if (!isQuantized()) return std::nullopt;
    for (const char* key : {"quantization", "quantization_config"}) {
        auto it = root_.find(key);
        if (it == root_.end() || !it->is_object()) continue;
        auto entry = it->find(modulePath);
        // A module missing from the first section may still be listed in the second, so the search
        // goes on before settling for the default.
        if (entry == it->end()) continue;
        if (entry->is_boolean()) {
            // false leaves this module unquantized within a quantized model; true just confirms
            // the default.
            if (!entry->get<bool>()) return std::nullopt;
            return defaultScheme_;
        }
        if (entry->is_object()) {
            // Starts from the default so that an entry need name only what differs: {"bits": 8}
            // over a default of 4 bits and groups of 64 gives 8 bits and groups of 64.
            QuantizationScheme scheme = defaultScheme_;
            if (auto bits = entry->find("bits"); bits != entry->end() && bits->is_number_integer())
                scheme.bits = bits->get<int>();
            if (auto group = entry->find("group_size"); group != entry->end() && group->is_number_integer())
                scheme.groupSize = group->get<int>();
            return scheme;
        }
    }
    return defaultScheme_;
}

}  // namespace tanvo::runtime
