#pragma once

// The Qwen3-VL vision tower and its image preprocessing: an image is resized to a multiple of
// patch x merge pixels within the folder's pixel budget (bicubic, antialiased), normalised, cut
// into patches (each repeated over the temporal patch), embedded, given interpolated learned
// positions and 2D rotary positions, run through the transformer blocks, and merged 2x2 into the
// language model's width; chosen blocks also feed "deepstack" features to the first layers of
// the language model.

#include "ai/runtime/LanguageModel.h"
#include "ai/runtime/WeightMatrix.h"

#include <string>
#include <vector>

namespace tanvo::runtime {

class ModelConfig;
class ThreadPool;
class WeightStore;

struct VisionSettings {
    int depth = 0, hidden = 0, intermediate = 0, heads = 0, inChannels = 3;
    int patch = 16, temporalPatch = 2, merge = 2, outHidden = 0, positionEmbeddings = 0;
    bool tanhGelu = true;
    std::vector<int> deepstackLayers;
    // Preprocessing.
    long minPixels = 0, maxPixels = 0;
    float mean[3] = {0.5f, 0.5f, 0.5f}, stdDev[3] = {0.5f, 0.5f, 0.5f};
};

// Preprocessed pixels: `patches` [gridH * gridW][channels * temporal * patch * patch] in the
// merged-block order the tower reads.
struct VisionPatches {
    int gridH = 0, gridW = 0;
    std::vector<float> patches;
};

// What one image becomes: [tokens][outHidden] features and per deepstack layer the same.
struct VisionFeatures {
    int mergedH = 0, mergedW = 0;
    std::vector<float> embeddings;
    std::vector<std::vector<float>> deepstack;
    int tokens() const { return mergedH * mergedW; }
};

// Output size of the resize: multiples of `factor`, near the input's aspect, within the budget.
std::pair<int, int> visionResizeTarget(int height, int width, int factor, long minPixels, long maxPixels);

// Bicubic resize (a = -0.5) of 8-bit RGB with an antialiasing support when shrinking; floats 0..255 out.
std::vector<float> resizeBicubic(const RgbImage& image, int outWidth, int outHeight);

class VisionTower {
public:
    // Reads "vision_config" of config.json, preprocessor_config.json of `folder` when present, and
    // the tower's weights. Fails naming the model for a feature it does not run.
    VisionTower(const ModelConfig& config, const std::string& folder, WeightStore& weights, const std::string& modelName);

    const VisionSettings& settings() const { return s_; }
    std::size_t byteCount() const;
    VisionPatches preprocess(const RgbImage& image) const;
    VisionFeatures encode(const VisionPatches& patches, ThreadPool& pool) const;

private:
    struct Block {
        std::vector<float> norm1Weight, norm1Bias, norm2Weight, norm2Bias;
        WeightMatrix qkv, projection, fc1, fc2;
    };
    struct Merger {
        std::vector<float> normWeight, normBias;
        WeightMatrix fc1, fc2;
        bool normAfterShuffle = false;
    };
    Merger loadMerger(WeightStore& weights, const std::string& prefix, bool normAfterShuffle) const;
    void merge(const Merger& merger, const float* x, int patches, float* out, ThreadPool& pool) const;

    VisionSettings s_;
    WeightMatrix patchEmbedding_;        // [hidden][channels * temporal * patch * patch]
    std::vector<float> positionTable_;   // [positionEmbeddings][hidden], dequantized when stored packed
    std::vector<Block> blocks_;
    Merger merger_;
    std::vector<Merger> deepstackMergers_;
};

}  // namespace tanvo::runtime
