// The Gemma 3n language tower on tiny generated folders: alternating updates, the augmented
// residual, per-layer inputs (with tokens past the per-layer vocabulary), sparse activations,
// sliding and global layers with shared caches, against the plain reference of TinyGemma3n.h;
// cached decoding against recomputation; generation ending at the turn marker.

#include "FamilyTestSupport.h"
#include "TinyGemma3n.h"

#include "ai/runtime/EngineError.h"

using namespace tanvo::runtime;
using namespace tanvo::runtime::test;

namespace {

// Longer than the sliding window, with ids past the per-layer vocabulary (280 and up).
const std::vector<int> prompt = {1, 260, 265, 100, 45, 271, 33, 7, 284, 259, 12, 200, 201, 88, 5, 3, 272, 150};

// The reference is written from the reference model's definition in double where it sums; the
// engine computes in float: on this tower they agree within 1e-5, quantized or not (the
// reference reads the quantized matrices as the engine's kernels do).
constexpr float referenceTolerance = 1e-5f;

}  // namespace

TEST(Gemma3nModel, MatchesTheReferenceForward) {
    struct Case {
        const char* name;
        bool quantized;
        int threads;
    };
    for (const auto& c : {Case{"4-bit, 4 threads", true, 4}, Case{"dense, 1 thread", false, 1}}) {
        SCOPED_TRACE(c.name);
        TinyGemma3nDims dims;
        auto folder = temporaryFolder("gemma3n-reference");
        auto weights = writeTinyGemma3n(folder, dims, c.quantized);
        expectMatchesReference(folder, prompt, referenceGemma3n(dims, weights, prompt), c.threads, referenceTolerance);
    }
}

// The reference model clamps only the correction coefficients at inference, and its sparsity
// cutoff takes the population standard deviation: an oracle that does otherwise is told apart,
// so the test above holds the engine to both.
TEST(Gemma3nModel, ClampsOnlyTheCorrectionCoefficientsAndTakesThePopulationDeviation) {
    TinyGemma3nDims dims;
    auto folder = temporaryFolder("gemma3n-choices");
    auto weights = writeTinyGemma3n(folder, dims, false);
    auto model = Model::load(folder.string());
    const auto logits = model->evaluate(prompt);
    EXPECT_LT(largestLogitDifference(logits, referenceGemma3n(dims, weights, prompt).back()), referenceTolerance);
    struct Case {
        const char* name;
        Gemma3nReferenceChoices choices;
    };
    const Case cases[] = {
        {"the prediction coefficients clamped too", {true, true, false}},
        {"no coefficient clamped", {false, false, false}},
        {"the sample standard deviation (over n - 1)", {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(largestLogitDifference(logits, referenceGemma3n(dims, weights, prompt, c.choices).back()), 10 * referenceTolerance);
    }
}

TEST(Gemma3nModel, IncrementalDecodingEqualsRecomputing) {
    auto folder = temporaryFolder("gemma3n-incremental");
    writeTinyGemma3n(folder, {});
    expectIncrementalEqualsWhole(folder, prompt);
}

TEST(Gemma3nModel, GeneratesUntilTheTurnEnds) {
    auto folder = temporaryFolder("gemma3n-generation");
    writeTinyGemma3n(folder, {});
    auto model = Model::load(folder.string());
    EXPECT_EQ(model->info().family, "gemma3n");
    const auto& ids = model->info().eosTokenIds;
    EXPECT_NE(std::find(ids.begin(), ids.end(), GemmaVocabulary{}.endOfTurn), ids.end());
    GenerationParams params;
    params.maxTokens = 10;
    params.sampling.temperature = 0;
    auto result = model->generate(model->applyChatTemplate({{"user", "hi there"}}), params);
    EXPECT_LE(result.tokens.size(), 10u);
    for (int id : result.tokens) EXPECT_NE(id, GemmaVocabulary{}.endOfTurn);
}

TEST(Gemma3nModel, MissingAlternatingUpdateWeightsNameTheTensor) {
    auto folder = temporaryFolder("gemma3n-broken");
    writeTinyGemma3n(folder, {});
    auto config = nlohmann::json::parse(std::ifstream(folder / "config.json"));
    config["text_config"]["altup_num_inputs"] = 5;  // one stream more than the weights hold
    std::ofstream(folder / "config.json") << config.dump();
    try {
        Model::load(folder.string());
        ADD_FAILURE() << "loaded";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::invalidModel);
        EXPECT_NE(std::string(error.what()).find("altup"), std::string::npos) << error.what();
    }
}
