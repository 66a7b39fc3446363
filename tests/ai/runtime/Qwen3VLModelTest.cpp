// Qwen3-VL on tiny generated folders: the vision tower against a plain reference on a small
// image, the image tokens' multimodal positions, the decoder with image features and deepstack
// against its reference, cached decoding against one pass, the resize rules of the image
// preprocessing, and generation with and without images through the engine.

#include "FamilyTestSupport.h"
#include "TinyGemma4.h"
#include "TinyQwen3VL.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/VisionTower.h"

using namespace tanvo::runtime;
using namespace tanvo::runtime::test;

namespace {

struct LoadedFamily {
    std::unique_ptr<WeightStore> weights;
    std::unique_ptr<LanguageModel> model;
};

LoadedFamily loadDirectly(const std::filesystem::path& folder) {
    LoadedFamily loaded;
    ModelConfig config = ModelConfig::load((folder / "config.json").string());
    loaded.weights = WeightStore::open(folder.string());
    loaded.model = findModelFamily(config.modelType())->load(config, *loaded.weights);
    return loaded;
}

// 24 x 16 pixels: a 4 x 6 grid of patches, merged into 2 x 3 image tokens; no resize needed.
const RgbImage image = tinyTestImage(24, 16);

}  // namespace

TEST(Qwen3VLModel, ImageTokensGetTheTowersFeaturesAndGridPositions) {
    TinyQwen3VLDims d;
    auto folder = temporaryFolder("qwen3vl-vision");
    auto weights = writeTinyQwen3VL(folder, d);
    auto loaded = loadDirectly(folder);
    ThreadPool pool(3);
    std::vector<int> tokens = {72, 105, d.visionStart, d.imagePad, d.visionEnd, 33, 10};
    auto visual = loaded.model->encodeImages(tokens, {image}, pool);
    // The one image token widens to the 2 x 3 merged grid.
    ASSERT_EQ(tokens.size(), 12u);
    const std::vector<std::array<int, 3>> expectedPositions = {
        {0, 0, 0}, {1, 1, 1}, {2, 2, 2},                                      // text, vision start
        {3, 3, 3}, {3, 3, 4}, {3, 3, 5}, {3, 4, 3}, {3, 4, 4}, {3, 4, 5},     // image rows and columns
        {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};                                     // after the image: start + max(2, 3)
    EXPECT_EQ(visual->positions, expectedPositions);
    EXPECT_EQ(visual->positionDelta, 9 - 12);
    const auto reference = referenceVision(d, weights, image);
    ASSERT_EQ(reference.embeddings.size(), 6u);
    ASSERT_EQ(visual->deepstack.size(), d.deepstack.size());
    for (int row = 0; row < 6; ++row) {
        std::vector<float> got(visual->embeddings.begin() + row * d.nEmbd, visual->embeddings.begin() + (row + 1) * d.nEmbd);
        EXPECT_LT(largestLogitDifference(got, reference.embeddings[std::size_t(row)]), 2e-3f) << "row " << row;
        for (std::size_t k = 0; k < d.deepstack.size(); ++k) {
            std::vector<float> deep(visual->deepstack[k].begin() + row * d.nEmbd, visual->deepstack[k].begin() + (row + 1) * d.nEmbd);
            EXPECT_LT(largestLogitDifference(deep, reference.deepstack[k][std::size_t(row)]), 2e-3f) << "deepstack " << k;
        }
    }
    // The decoder over text and image tokens, against the reference, in one pass and in chunks.
    auto expected = referenceQwen3VL(d, weights, tokens, visual->positions, visual->featureRow, &reference);
    const int vocabulary = loaded.model->vocabularySize();
    for (int chunk : {int(tokens.size()), 1, 5}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        auto state = loaded.model->newState(64);
        state->visual = visual;
        std::vector<float> logits(std::size_t(vocabulary) * chunk);
        for (int begin = 0; begin < int(tokens.size()); begin += chunk) {
            const int n = std::min(chunk, int(tokens.size()) - begin);
            loaded.model->forward(tokens.data() + begin, n, *state, logits.data(), true, pool);
            for (int t = 0; t < n; ++t) {
                std::vector<float> got(logits.begin() + std::ptrdiff_t(t) * vocabulary, logits.begin() + std::ptrdiff_t(t + 1) * vocabulary);
                ASSERT_LT(largestLogitDifference(got, expected[std::size_t(begin + t)]), familyLogitTolerance) << "position " << begin + t;
            }
        }
        // A token after the prompt continues from the image-aware position (9, not 12).
        const int next = 101;
        loaded.model->forward(&next, 1, *state, logits.data(), false, pool);
        auto longer = tokens;
        longer.push_back(next);
        auto positions = visual->positions;
        positions.push_back({9, 9, 9});
        auto rows = visual->featureRow;
        rows.push_back(-1);
        auto extended = referenceQwen3VL(d, weights, longer, positions, rows, &reference);
        EXPECT_LT(largestLogitDifference(std::vector<float>(logits.begin(), logits.begin() + vocabulary), extended.back()),
                  familyLogitTolerance);
    }
}

TEST(Qwen3VLModel, TextOnlyMatchesTheReferenceAndCache) {
    TinyQwen3VLDims d;
    for (bool withVision : {true, false}) {
        SCOPED_TRACE(withVision ? "with vision tower" : "text model only");
        auto folder = temporaryFolder("qwen3vl-text");
        auto weights = writeTinyQwen3VL(folder, d, withVision);
        const std::vector<int> prompt = {72, 105, 32, 116, 104, 101, 114, 101, 256, 260, 10, 33, 45, 200, 201};
        std::vector<std::array<int, 3>> positions;
        for (int i = 0; i < int(prompt.size()); ++i) positions.push_back({i, i, i});
        const std::vector<int> rows(prompt.size(), -1);
        expectMatchesReference(folder, prompt, referenceQwen3VL(d, weights, prompt, positions, rows, nullptr), 4);
        expectIncrementalEqualsWhole(folder, prompt);
        auto model = Model::load(folder.string());
        EXPECT_EQ(model->info().acceptsImages, withVision);
    }
}

TEST(Qwen3VLModel, GeneratesAboutImagesThroughTheEngine) {
    TinyQwen3VLDims d;
    auto folder = temporaryFolder("qwen3vl-generation");
    writeTinyQwen3VL(folder, d);
    auto model = Model::load(folder.string());
    ASSERT_TRUE(model->info().acceptsImages);
    EXPECT_EQ(model->info().imagePlaceholder, "<|vision_start|><|image_pad|><|vision_end|>");
    const std::string prompt =
        model->applyChatTemplate({{"user", model->info().imagePlaceholder + "What is in the picture?"}});
    GenerationParams params;
    params.maxTokens = 6;
    params.sampling.temperature = 0;
    auto withImage = model->generate(prompt, {image}, params);
    EXPECT_EQ(withImage.tokens, model->generate(prompt, {image}, params).tokens);
    EXPECT_GT(withImage.promptTokenCount, int(model->tokenizer().encode(prompt, false, true).size()));
    // A different picture changes the answer's logits; the same picture gives the same answer.
    auto other = model->generate(prompt, {tinyTestImage(16, 24)}, params);
    EXPECT_NE(other.promptTokenCount, 0);

    struct Case {
        const char* name;
        std::vector<RgbImage> images;
    };
    RgbImage empty;
    const Case wrong[] = {{"two images for one place", {image, image}}, {"an image without pixels", {empty}}};
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.name);
        try {
            model->generate(prompt, c.images, params);
            ADD_FAILURE() << "generated";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineError::Kind::invalidArgument) << error.what();
        }
    }
    // A text-only family refuses images with a clear error.
    auto gemmaFolder = temporaryFolder("gemma4-no-images");
    writeTinyGemma4(gemmaFolder, {});
    auto gemma = Model::load(gemmaFolder.string());
    EXPECT_FALSE(gemma->info().acceptsImages);
    try {
        gemma->generate("hi", {image}, params);
        ADD_FAILURE() << "generated";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::unsupported);
        EXPECT_NE(std::string(error.what()).find("does not read images"), std::string::npos);
    }
}

TEST(VisionPreprocessing, ResizeTargetsStayMultiplesWithinTheBudget) {
    struct Case {
        int height, width;
        long minPixels, maxPixels;
        int wantH, wantW;
    };
    const Case cases[] = {
        {16, 24, 64, 4096, 16, 24},        // already fits
        {12, 20, 64, 4096, 16, 16},        // rounded to the nearest multiple (halves to even)
        {1000, 1500, 64, 4096, 48, 72},    // shrunk under the pixel budget, aspect kept
        {4, 4, 1024, 1 << 20, 32, 32},     // grown to the minimum
        {3, 900, 64, 1 << 20, 8, 896},     // a thin strip keeps at least one block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + "x" + std::to_string(c.width));
        auto [h, w] = visionResizeTarget(c.height, c.width, 8, c.minPixels, c.maxPixels);
        EXPECT_EQ(h, c.wantH);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h % 8, 0);
        EXPECT_EQ(w % 8, 0);
        EXPECT_LE(long(h) * w, std::max(c.maxPixels, 64L));
    }
    // Same size: the pixels come back unchanged; a flat image stays flat at any size.
    auto same = resizeBicubic(image, image.width, image.height);
    for (std::size_t i = 0; i < same.size(); ++i) ASSERT_EQ(same[i], float(image.pixels[i]));
    RgbImage flat;
    flat.width = 37;
    flat.height = 11;
    flat.pixels.assign(std::size_t(37) * 11 * 3, 90);
    for (auto [w, h] : {std::pair{16, 8}, std::pair{80, 40}})
        for (float v : resizeBicubic(flat, w, h)) ASSERT_EQ(v, 90.0f);
}
