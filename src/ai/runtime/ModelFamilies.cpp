/*
 * Finds the loader for a model type by scanning one fixed table of families, and gives
 * LanguageModel its default refusal of images.
 */
#include "ai/runtime/LanguageModel.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/Gemma3nModel.h"
#include "ai/runtime/Gemma4Model.h"
#include "ai/runtime/Qwen35Model.h"
#include "ai/runtime/Qwen3VLModel.h"

namespace tanvo::runtime {

// Reached only by a model that does not override it: the call throws instead of returning an empty
// prompt.
std::shared_ptr<const VisualPrompt> LanguageModel::encodeImages(std::vector<int>&, const std::vector<RgbImage>&,
                                                                ThreadPool&) const {
    throw EngineError(EngineError::Kind::unsupported, "This model does not read images");
}

// Adding a family: one source file with its loader and forward pass, and one row here.
const std::vector<ModelFamily>& modelFamilies() {
    // Built once, on first use, and never changed, so the row pointers handed out by
    // findModelFamily stay valid.
    static const std::vector<ModelFamily> families = {
        {"qwen3_5", {"qwen3_5", "qwen3_5_text"}, loadQwen35Model},
        {"gemma4", {"gemma4", "gemma4_text"}, loadGemma4Model},
        {"gemma3n", {"gemma3n", "gemma3n_text"}, loadGemma3nModel},
        {"qwen3_vl", {"qwen3_vl", "qwen3_vl_text"}, loadQwen3VLModel},
    };
    return families;
}

// The match is exact and case-sensitive; null means that no row lists the type.
const ModelFamily* findModelFamily(const std::string& modelType) {
    for (const auto& family : modelFamilies())
        for (const auto& type : family.modelTypes)
            if (type == modelType) return &family;
    return nullptr;
}

}  // namespace tanvo::runtime
