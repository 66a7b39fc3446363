// The Gemma 4 text tower on tiny generated folders: sliding-window and global layers with their
// own rotary tables, per-layer inputs, cache sharing, keys-as-values, soft-capped logits,
// against the plain reference of TinyGemma4.h; cached decoding against recomputation; the
// turn marker as end of sequence; configurations the engine cannot run.

#include "FamilyTestSupport.h"
#include "TinyGemma4.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/WeightStore.h"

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
    // Far longer than the window, so sliding layers drop rows while decoding.
    std::vector<int> longPrompt;
    for (int i = 0; i < 45; ++i) longPrompt.push_back(prompt[std::size_t(i) % prompt.size()] + i % 3);
    for (const auto& dims : {TinyGemma4Dims{}, largeModelDims()}) {
        auto folder = temporaryFolder("gemma4-incremental");
        writeTinyGemma4(folder, dims);
        expectIncrementalEqualsWhole(folder, longPrompt);
    }
}

TEST(Gemma4Model, SlidingLayersKeepOnlyTheirWindow) {
    TinyGemma4Dims d;
    auto folder = temporaryFolder("gemma4-window");
    writeTinyGemma4(folder, d);
    ModelConfig config = ModelConfig::load((folder / "config.json").string());
    auto weights = WeightStore::open(folder.string());
    auto model = findModelFamily(config.modelType())->load(config, *weights);
    ThreadPool pool(2);
    auto state = model->newState(4096);
    std::vector<float> logits(static_cast<std::size_t>(model->vocabularySize()));
    for (int i = 0; i < 300; ++i) {
        const int token = 3 + i % 250;
        model->forward(&token, 1, *state, logits.data(), false, pool);
    }
    // Layer 0 slides: at most twice its window plus one step of rows; layer 2 is global and keeps every position.
    const std::size_t slidingWidth = std::size_t(d.nHeadKv) * d.headDim;
    EXPECT_LE(state->attention[0].keys.size(), (2 * d.window + 1) * slidingWidth);
    EXPECT_GE(state->attention[2].keys.size(), 300u * std::size_t(d.layerKvHeads(2) * d.layerHeadDim(2)));
    EXPECT_LE(model->fixedStateBytes(), std::size_t(4) << 20);
}

// A prompt's last position alone goes through the output head, whose rows are shared out as a
// job of several chunks once the vocabulary is large enough; the work between the last layer and
// the head covers every position of the prompt. Prompts just past the rows the calling thread
// handles alone and of a whole prompt batch, at 4 threads, end and match the reference, and so
// do the decode steps after them, in which each layer's per-layer gate and its (packed)
// projection back are one job of several chunks (hidden and per-layer widths wide enough for
// that) whose threads meet between the two.
TEST(Gemma4Model, LongPromptsEndingInAHeadOfSeveralChunksMatchTheReference) {
    TinyGemma4Dims d;
    d.nVocab = 2048;  // the head's rows make several chunks of a job
    d.nEmbd = 512;
    d.perLayerDim = 256;
    TinyGemma4Options options;
    options.quantizedPerLayerProjection = true;
    auto folder = temporaryFolder("gemma4-long-prompt");
    const auto weights = writeTinyGemma4(folder, d, options);
    ModelConfig config = ModelConfig::load((folder / "config.json").string());
    auto store = WeightStore::open(folder.string());
    auto model = findModelFamily(config.modelType())->load(config, *store);
    ThreadPool pool(4);
    constexpr int decodeSteps = 2;
    for (const int length : {17, 512}) {
        SCOPED_TRACE("prompt of " + std::to_string(length));
        std::vector<int> tokens;
        for (int i = 0; i < length + decodeSteps; ++i) tokens.push_back((i * 37 + 11) % d.nVocab);
        const auto expected = referenceGemma4(d, weights, tokens);
        auto state = model->newState(1024);
        std::vector<float> logits(static_cast<std::size_t>(d.nVocab));
        model->forward(tokens.data(), length, *state, logits.data(), false, pool);
        EXPECT_LT(largestLogitDifference(logits, expected[std::size_t(length) - 1]), familyLogitTolerance);
        for (int step = 0; step < decodeSteps; ++step) {
            const int position = length + step;
            model->forward(tokens.data() + position, 1, *state, logits.data(), false, pool);
            EXPECT_LT(largestLogitDifference(logits, expected[std::size_t(position)]), familyLogitTolerance)
                << "decode step " << step;
        }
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

TEST(Gemma4Model, TheStepProfileCoversEveryDecodedTokenAndChangesNoToken) {
    auto folder = temporaryFolder("gemma4-profile");
    writeTinyGemma4(folder, {});
    auto model = Model::load(folder.string());
    expectStepProfileOfEveryToken(*model, prompt,
                                  {DecodeStep::products, DecodeStep::attention, DecodeStep::perLayerInputs,
                                   DecodeStep::sampling});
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
