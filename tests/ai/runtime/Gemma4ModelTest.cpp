// The Gemma 4 text tower on tiny generated folders: sliding-window and global layers with their
// own rotary tables, per-layer inputs, cache sharing, keys-as-values, soft-capped logits,
// against the plain reference of TinyGemma4.h; cached decoding against recomputation; the
// turn marker as end of sequence; configurations the engine cannot run.

#include "FamilyTestSupport.h"
#include "TinyGemma4.h"

#include "ai/runtime/EngineError.h"

using namespace tanvo::runtime;
using namespace tanvo::runtime::test;

namespace {

// Longer than the tiny sliding window, so the window matters.
const std::vector<int> prompt = {1, 260, 265, 100, 45, 271, 33, 7, 270, 259, 12, 200, 201, 88, 5, 3, 272, 150};

TinyGemma4Dims largeModelDims() {
    // The large models: global layers take their values from the key projection, no per-layer
    // inputs, no cache sharing.
    TinyGemma4Dims d;
    d.keysAsValues = true;
    d.perLayerDim = 0;
    d.sharedLayers = 0;
    d.doubleWide = false;
    return d;
}

}  // namespace

TEST(Gemma4Model, MatchesTheReferenceForward) {
    struct Case {
        const char* name;
        TinyGemma4Dims dims;
        TinyGemma4Options options;
        int threads;
    };
    TinyGemma4Options untied;
    untied.tiedEmbeddings = false;
    TinyGemma4Options dense;
    dense.quantized = false;
    const Case cases[] = {
        {"small model: per-layer inputs, shared caches, 4 threads", {}, {}, 4},
        {"small model, 1 thread, dense weights", {}, dense, 1},
        {"large model: keys as values, untied head", largeModelDims(), untied, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = temporaryFolder("gemma4-reference");
        auto weights = writeTinyGemma4(folder, c.dims, c.options);
        expectMatchesReference(folder, prompt, referenceGemma4(c.dims, weights, prompt, c.options.tiedEmbeddings), c.threads);
    }
}

TEST(Gemma4Model, IncrementalDecodingEqualsRecomputing) {
    for (const auto& dims : {TinyGemma4Dims{}, largeModelDims()}) {
        auto folder = temporaryFolder("gemma4-incremental");
        writeTinyGemma4(folder, dims);
        expectIncrementalEqualsWhole(folder, prompt);
    }
}

TEST(Gemma4Model, EndOfTurnEndsTheAnswer) {
    auto folder = temporaryFolder("gemma4-generation");
    writeTinyGemma4(folder, {});
    auto model = Model::load(folder.string());
    EXPECT_EQ(model->info().family, "gemma4");
    EXPECT_EQ(model->info().modelType, "gemma4_text");
    const auto& texts = model->info().eosTexts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "<end_of_turn>"), texts.end());
    const std::string rendered = model->applyChatTemplate({{"system", "Be brief."}, {"user", "hi there"}});
    EXPECT_EQ(rendered, "<bos><start_of_turn>user\nBe brief.\n\nhi there<end_of_turn>\n<start_of_turn>model\n");
    GenerationParams params;
    params.maxTokens = 12;
    params.sampling.temperature = 0;
    auto first = model->generate(rendered, params);
    auto second = model->generate(rendered, params);
    EXPECT_EQ(first.tokens, second.tokens);
    EXPECT_EQ(first.text.find("<end_of_turn>"), std::string::npos);
}

TEST(Gemma4Model, ConfigurationsTheEngineCannotRunFailNamingTheFeature) {
    struct Case {
        const char* key;
        nlohmann::json value;
        const char* feature;
    };
    const Case cases[] = {
        {"enable_moe_block", true, "mixture-of-experts"},
        {"hidden_activation", "silu", "activation \"silu\""},
        {"rope_parameters", {{"full_attention", {{"rope_type", "yarn"}}}}, "rotary scaling \"yarn\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto folder = temporaryFolder("gemma4-unsupported");
        writeTinyGemma4(folder, {});
        auto config = nlohmann::json::parse(std::ifstream(folder / "config.json"));
        config["text_config"][c.key] = c.value;
        std::ofstream(folder / "config.json") << config.dump();
        try {
            Model::load(folder.string());
            ADD_FAILURE() << "loaded";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineError::Kind::unsupported);
            EXPECT_NE(std::string(error.what()).find("Gemma 4"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.feature), std::string::npos) << error.what();
        }
    }
}
