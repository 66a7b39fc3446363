#pragma once

// The interface every model family implements, and the table that maps a config.json
// "model_type" to its family.

#include "ai/runtime/InferenceState.h"
#include "ai/runtime/RgbImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tanvo::runtime {

class ModelConfig;
class ThreadPool;
class WeightStore;

class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    virtual int vocabularySize() const = 0;
    virtual int contextLength() const = 0;
    virtual int layerCount() const = 0;
    virtual int hiddenSize() const = 0;
    virtual std::size_t weightBytes() const = 0;
    // Cache bytes one more position costs, and bytes every state costs whatever its length.
    virtual std::size_t bytesPerPosition() const = 0;
    virtual std::size_t fixedStateBytes() const = 0;
    virtual std::unique_ptr<InferenceState> newState(int maxPositions) const = 0;
    // Evaluates `count` tokens after the state's positions and advances it. `logits` receives
    // vocabularySize() floats for the last token, or for every token when `allPositions`.
    virtual void forward(const int* tokens, int count, InferenceState& state, float* logits, bool allPositions,
                         ThreadPool& pool) const = 0;

    // Vision-language families: whether the folder has a vision tower, the text a prompt carries
    // in place of each image, and the encoding of a prompt's images. `tokens` holds one image
    // token per image, which the encoding widens to the image's feature count.
    virtual bool acceptsImages() const { return false; }
    virtual std::string imagePlaceholder() const { return {}; }
    virtual std::shared_ptr<const VisualPrompt> encodeImages(std::vector<int>& tokens, const std::vector<RgbImage>& images,
                                                             ThreadPool& pool) const;
};

struct ModelFamily {
    const char* name;                       // the engine's family name
    std::vector<std::string> modelTypes;    // config.json "model_type" values it reads
    std::function<std::unique_ptr<LanguageModel>(const ModelConfig&, WeightStore&)> load;
};

// nullptr when no family reads the type.
const ModelFamily* findModelFamily(const std::string& modelType);
const std::vector<ModelFamily>& modelFamilies();

}  // namespace tanvo::runtime
