// The Qwen 3.5 family end to end on tiny generated model folders: the engine's quantized,
// threaded, cached forward pass against the plain reference of TinyQwen35.h, incremental
// decoding against recomputation, generation (greedy determinism, end of sequence, stop texts,
// cancellation, UTF-8 streaming, context limit) and loading errors.

#include "FamilyTestSupport.h"
#include "TinyQwen35.h"

#include "ai/runtime/Engine.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/LanguageModel.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Qwen35Model.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/Utf8.h"
#include "ai/runtime/WeightStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tanvo::runtime;
using namespace tanvo::runtime::test;

namespace {

// Largest difference of the engine's logits from the reference's. The engine works in float
// with a different summation order (and the reference partly in double): with float weights
// they agree within 1e-5 on logits of magnitude ~1. Quantized weights give the same matrices to
// both, but the engine's SIMD quantized kernels also round their inputs to 8 bits, so there 1e-3
// means the same computation.
constexpr float logitTolerance = 1e-3f;
constexpr float floatLogitTolerance = 1e-5f;

float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

const std::vector<int> samplePrompt = {104, 101, 108, 108, 111, 32, 119, 111, 114, 108, 100, 33, 10, 65, 66, 67, 200, 13, 256, 260};

struct Fixture {
    std::filesystem::path folder;
    TinyQwenDims dims;
    TinyQwenWeights weights;
    ByteLevelVocabulary vocabulary;
};

Fixture makeModel(const std::string& name, const TinyQwenOptions& options = {}) {
    Fixture fixture;
    fixture.folder = temporaryFolder(name);
    TinyQwenWriter writer(fixture.dims, options);
    fixture.weights = writer.write(fixture.folder);
    fixture.vocabulary = writer.vocabulary;
    return fixture;
}

}  // namespace

TEST(Qwen35Model, MatchesTheReferenceForward) {
    struct Case {
        const char* name;
        TinyQwenOptions options;
        int threads;
        float tolerance;
    };
    TinyQwenOptions untied;
    untied.tiedEmbeddings = false;
    TinyQwenOptions training;
    training.trainingLayout = true;
    training.quantized = false;
    training.tiedEmbeddings = false;
    TinyQwenOptions flat;
    flat.flatConfig = true;
    const Case cases[] = {
        {"quantized, tied head, 4 threads", {}, 4, logitTolerance},
        {"flat config.json", flat, 4, logitTolerance},
        {"quantized, tied head, 1 thread", {}, 1, logitTolerance},
        {"quantized, untied head", untied, 3, logitTolerance},
        {"training layout: f32, norm offsets, [C,1,K] convolution", training, 2, floatLogitTolerance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fixture = makeModel("reference", c.options);
        LoadParams params;
        params.threadCount = c.threads;
        auto model = Model::load(fixture.folder.string(), params);
        auto expected = referenceForward(fixture.dims, fixture.weights, samplePrompt, c.options.tiedEmbeddings);
        EXPECT_LT(largestDifference(model->evaluate(samplePrompt), expected.back()), c.tolerance);
        std::vector<int> single = {samplePrompt[0]};
        EXPECT_LT(largestDifference(model->evaluate(single), expected.front()), c.tolerance);
    }
}

// The linear-attention L2 norm adds its epsilon to the sum of squares: with small queries and
// keys, an RMS norm's epsilon on their mean (key dimension x 1e-6 on the sum) gives logits the
// float model's tolerance tells apart.
TEST(Qwen35Model, LinearAttentionNormAddsItsEpsilonToTheSumOfSquares) {
    TinyQwenOptions training;
    training.trainingLayout = true;
    training.quantized = false;
    training.tiedEmbeddings = false;
    training.convolutionSpread = 0.003f;
    auto fixture = makeModel("epsilon", training);
    auto model = Model::load(fixture.folder.string());
    const auto logits = model->evaluate(samplePrompt);
    EXPECT_LT(largestDifference(logits, referenceForward(fixture.dims, fixture.weights, samplePrompt, false).back()),
              floatLogitTolerance);
    const double onTheMean = 1e-6 * fixture.dims.keyDim;
    EXPECT_GT(largestDifference(logits, referenceForward(fixture.dims, fixture.weights, samplePrompt, false, onTheMean).back()),
              10 * floatLogitTolerance);
}

// Groups of 32 keep the float paths for chunks of 3+ tokens; groups of 64 send the matrices
// the matrix-matrix kernels cover (wide enough for their blocks) through them.
class Qwen35Incremental : public ::testing::TestWithParam<int> {};

TEST_P(Qwen35Incremental, IncrementalDecodingEqualsRecomputing) {
    TinyQwenOptions options;
    options.groupSize = GetParam();
    auto fixture = makeModel("incremental" + std::to_string(GetParam()), options);
    ModelConfig config = ModelConfig::load((fixture.folder / "config.json").string());
    auto weights = WeightStore::open(fixture.folder.string());
    auto model = loadQwen35Model(config, *weights);
    ThreadPool pool(4);
    const int vocabulary = model->vocabularySize();
    const int count = int(samplePrompt.size());
    // All positions at once, no cache involved beyond the pass itself.
    auto whole = model->newState(64);
    std::vector<float> allLogits(std::size_t(count) * vocabulary);
    model->forward(samplePrompt.data(), count, *whole, allLogits.data(), true, pool);
    // Chunk sizes in turn: single tokens (the convolution's ring turns in place) between longer
    // chunks (which copy its history out and back) must leave the same state.
    const std::vector<std::vector<int>> patterns = {{1}, {3}, {7}, {1, 1, 2, 1, 1, 1, 3, 1}};
    // Steps of one or two tokens take the matrix-vector kernels, longer chunks the matrix-matrix
    // kernels or the float row path; all round the inputs of a layout alike (the table's
    // `gemmInputLevels`), so chunked and whole passes differ only where float differences of
    // chunked and step-wise attention (and of the kernels' summation orders) flip a rounding.
    // With groups of 64 every 4-bit matrix rounds its input, and a flip moves an input by a step,
    // max|x| / levels of its group; this small random model carries such a change into the
    // logits about a hundredfold (a flipped int16 value moves them by up to ~3e-3, a flipped
    // int8 one, 258 times coarser, by up to ~0.35). The tolerance is the float one plus that
    // gain times the step.
    const int levels = kernels().gemmInputLevels({4, GetParam()}, fixture.dims.nFf);  // the MLP down projection's
    const float floatTolerance = GetParam() == 32 ? 3e-3f : 6e-3f;
    constexpr float roundingGain = 100.0f;
    const float tolerance = floatTolerance + (levels > 0 ? roundingGain / float(levels) : 0.0f);
    for (const auto& pattern : patterns) {
        SCOPED_TRACE("chunks of " + std::to_string(pattern[0]) + (pattern.size() > 1 ? " and others" : ""));
        auto state = model->newState(64);
        std::vector<float> logits(static_cast<std::size_t>(vocabulary) * *std::max_element(pattern.begin(), pattern.end()));
        for (int begin = 0, step = 0; begin < count; begin += pattern[std::size_t(step++) % pattern.size()]) {
            int n = std::min(pattern[std::size_t(step) % pattern.size()], count - begin);
            model->forward(samplePrompt.data() + begin, n, *state, logits.data(), true, pool);
            for (int t = 0; t < n; ++t) {
                std::vector<float> got(logits.begin() + std::ptrdiff_t(t) * vocabulary, logits.begin() + std::ptrdiff_t(t + 1) * vocabulary);
                std::vector<float> want(allLogits.begin() + std::ptrdiff_t(begin + t) * vocabulary,
                                        allLogits.begin() + std::ptrdiff_t(begin + t + 1) * vocabulary);
                ASSERT_LT(largestDifference(got, want), tolerance)
                    << "position " << begin + t;
            }
        }
        EXPECT_EQ(state->position, count);
    }
    // A long context costs memory only for the positions used.
    auto roomy = model->newState(1 << 20);
    std::vector<float> last(static_cast<std::size_t>(vocabulary));
    model->forward(samplePrompt.data(), count, *roomy, last.data(), false, pool);
    EXPECT_LT(roomy->byteCount(), std::size_t(4) << 20);
}

INSTANTIATE_TEST_SUITE_P(GroupSizes, Qwen35Incremental, ::testing::Values(32, 64));

class Qwen35Generation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture_ = std::make_unique<Fixture>(makeModel("generation"));
        model_ = Model::load(fixture_->folder.string(), {});
    }
    static void TearDownTestSuite() {
        model_.reset();
        fixture_.reset();
    }
    static GenerationParams greedy(int maxTokens) {
        GenerationParams params;
        params.maxTokens = maxTokens;
        params.sampling.temperature = 0;
        return params;
    }
    static inline std::unique_ptr<Fixture> fixture_;
    static inline std::shared_ptr<Model> model_;
    Model& model() { return *model_; }
};

TEST_F(Qwen35Generation, ReportsWhatTheFolderDeclares) {
    const auto& info = model().info();
    EXPECT_EQ(info.family, "qwen3_5");
    EXPECT_EQ(info.modelType, "qwen3_5_text");
    EXPECT_EQ(info.vocabularySize, fixture_->dims.nVocab);
    EXPECT_EQ(info.contextLength, 4096);
    EXPECT_EQ(info.quantizationBits, 4);
    EXPECT_EQ(info.quantizationGroupSize, 32);
    // config.json's id first, then generation_config.json's, without duplicates.
    EXPECT_EQ(info.eosTokenIds, (std::vector<int>{fixture_->vocabulary.endOfText, fixture_->vocabulary.imEnd}));
    EXPECT_EQ(info.eosTexts, (std::vector<std::string>{"<|endoftext|>", "<|im_end|>"}));
    EXPECT_GT(info.weightBytes, 0u);
}

TEST_F(Qwen35Generation, GreedyGenerationIsDeterministicAndFollowsTheReference) {
    auto first = model().generate(samplePrompt, greedy(12));
    auto second = model().generate(samplePrompt, greedy(12));
    EXPECT_EQ(first.tokens, second.tokens);
    EXPECT_EQ(first.text, second.text);
    ASSERT_FALSE(first.tokens.empty());
    // The first greedy token is the reference's most likely one.
    auto expected = referenceForward(fixture_->dims, fixture_->weights, samplePrompt, true).back();
    int best = int(std::max_element(expected.begin(), expected.end()) - expected.begin());
    if (best != fixture_->vocabulary.endOfText && best != fixture_->vocabulary.imEnd) {
        EXPECT_EQ(first.tokens[0], best);
    }
    EXPECT_EQ(first.promptTokenCount, int(samplePrompt.size()));
    // Seeded sampling repeats too.
    GenerationParams sampled;
    sampled.maxTokens = 10;
    sampled.sampling.temperature = 1.0f;
    sampled.sampling.seed = 99;
    EXPECT_EQ(model().generate(samplePrompt, sampled).tokens, model().generate(samplePrompt, sampled).tokens);
}

TEST_F(Qwen35Generation, TheStepProfileCoversEveryDecodedTokenAndChangesNoToken) {
    expectStepProfileOfEveryToken(model(), samplePrompt,
                                  {DecodeStep::products, DecodeStep::attention, DecodeStep::recurrence, DecodeStep::sampling});
}

TEST_F(Qwen35Generation, CancellationStopsWithinOneToken) {
    std::atomic<bool> cancel{false};
    auto params = greedy(50);
    params.cancelFlag = &cancel;
    int pieces = 0;
    std::size_t tokensWhenCancelled = 0;
    auto result = model().generate(samplePrompt, params, [&](std::string_view) {
        if (++pieces == 3) cancel = true;
        return true;
    });
    tokensWhenCancelled = result.tokens.size();
    EXPECT_EQ(result.stopReason, StopReason::cancelled);
    EXPECT_EQ(pieces, 3);
    EXPECT_LE(tokensWhenCancelled, 3u + 3u);  // pieces can hold back partial characters
    // A callback that answers false stops at once.
    int calls = 0;
    auto stopped = model().generate(samplePrompt, greedy(50), [&](std::string_view) { return ++calls < 2; });
    EXPECT_EQ(stopped.stopReason, StopReason::cancelled);
    EXPECT_EQ(calls, 2);
    // A flag set before the call stops before any token.
    cancel = true;
    EXPECT_TRUE(model().generate(samplePrompt, params).tokens.empty());
}

TEST_F(Qwen35Generation, StreamedPiecesAreWholeUtf8) {
    GenerationParams params;
    params.maxTokens = 60;
    params.sampling.temperature = 1.5f;
    params.sampling.topP = 1.0f;
    params.sampling.seed = 7;
    std::string joined;
    auto result = model().generate(samplePrompt, params, [&](std::string_view piece) {
        EXPECT_EQ(sanitizeUtf8(piece), std::string(piece));
        EXPECT_FALSE(piece.empty());
        joined += piece;
        return true;
    });
    EXPECT_EQ(joined, result.text);
    EXPECT_EQ(result.text, model().tokenizer().decode(result.tokens));
}

TEST_F(Qwen35Generation, StopsAtStopTextsAndLimits) {
    auto free = model().generate(samplePrompt, greedy(8));
    ASSERT_EQ(free.stopReason, StopReason::maxTokens);
    ASSERT_EQ(free.tokens.size(), 8u);
    ASSERT_GE(free.text.size(), 2u);
    // A stop text taken from the middle of the free run: the text before it is delivered, it is not.
    std::string stop = free.text.substr(free.text.size() / 2, 1);
    auto params = greedy(8);
    params.extraStopTexts = {stop};
    auto stopped = model().generate(samplePrompt, params);
    EXPECT_EQ(stopped.stopReason, StopReason::stopText);
    EXPECT_EQ(stopped.text, free.text.substr(0, free.text.find(stop)));
    // A cache that holds three more positions than the prompt.
    auto bytesPerPosition = 2u * 2u * 2u * 32u * sizeof(float);  // 2 attention layers, K and V, 2 heads x 32
    // Per linear layer: the convolution's ring (three inputs and a free row of 256 channels) and
    // the recurrent state.
    std::size_t fixedBytes = 2u * (4u * 256u + 4u * 32u * 32u) * sizeof(float);
    model().setCacheLimitBytes(fixedBytes + bytesPerPosition * (samplePrompt.size() + 3));
    auto limited = model().generate(samplePrompt, greedy(20));
    model().setCacheLimitBytes(0);
    EXPECT_EQ(limited.stopReason, StopReason::contextFull);
    EXPECT_EQ(limited.tokens.size(), 4u);
    EXPECT_EQ(limited.tokens, std::vector<int>(free.tokens.begin(), free.tokens.begin() + 4));
}

TEST_F(Qwen35Generation, RendersTheFoldersChatTemplate) {
    ChatTemplateOptions options;
    options.extraContext["enable_thinking"] = false;
    std::string prompt = model().applyChatTemplate({{"system", "S"}, {"user", "hello"}}, options);
    EXPECT_EQ(prompt, "<|im_start|>system\nS<|im_end|>\n<|im_start|>user\nhello<|im_end|>\n<|im_start|>assistant\n"
                      "<think>\n\n</think>\n\n");
    auto tokens = model().tokenizer().encode(prompt);
    EXPECT_EQ(tokens.front(), fixture_->vocabulary.imStart);
    auto result = model().generate(prompt, greedy(3));
    EXPECT_EQ(result.promptTokenCount, int(tokens.size()));
}

TEST(Qwen35Loading, StopsAtTheEndOfSequenceToken) {
    auto fixture = makeModel("eos");
    auto model = Model::load(fixture.folder.string());
    auto logits = model->evaluate(samplePrompt);
    int first = int(std::max_element(logits.begin(), logits.end()) - logits.begin());
    // Declare the first greedy token an end of sequence: generation ends before delivering it.
    nlohmann::json generation = {{"eos_token_id", first}};
    std::ofstream(fixture.folder / "generation_config.json") << generation.dump();
    model = Model::load(fixture.folder.string());
    GenerationParams params;
    params.sampling.temperature = 0;
    auto result = model->generate(samplePrompt, params);
    EXPECT_EQ(result.stopReason, StopReason::endOfSequence);
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_TRUE(result.text.empty());
}

TEST(Qwen35Loading, ReportsProgressAndCanBeCancelled) {
    auto fixture = makeModel("progress");
    std::vector<double> fractions;
    LoadParams params;
    params.progress = [&](double fraction) {
        fractions.push_back(fraction);
        return true;
    };
    Model::load(fixture.folder.string(), params);
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    int calls = 0;
    params.progress = [&](double) { return ++calls < 3; };
    try {
        Model::load(fixture.folder.string(), params);
        FAIL() << "no error";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::cancelled);
    }
}

TEST(Qwen35Loading, BrokenFoldersGiveClearErrors) {
    using nlohmann::json;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> breakFolder;
        const char* expected;
    };
    auto editConfig = [](std::function<void(json&)> edit) {
        return [edit](const std::filesystem::path& folder) {
            std::ifstream in(folder / "config.json");
            json config = json::parse(in);
            edit(config);
            std::ofstream(folder / "config.json") << config.dump();
        };
    };
    auto editWeights = [](std::function<void(std::vector<TensorData>&)> edit) {
        return [edit](const std::filesystem::path& folder) {
            SafeTensorsFile file((folder / "model.safetensors").string());
            std::vector<TensorData> tensors;
            for (const auto& [name, view] : file.tensors()) {
                TensorData data{name, view.dtype, view.shape, std::vector<std::byte>(view.data, view.data + view.byteCount)};
                tensors.push_back(std::move(data));
            }
            edit(tensors);
            writeSafeTensors((folder / "model.safetensors").string(), tensors);
        };
    };
    const Case cases[] = {
        {"missing config", [](const auto& folder) { std::filesystem::remove(folder / "config.json"); }, "config.json"},
        {"config not JSON", [](const auto& folder) { std::ofstream(folder / "config.json") << "{"; }, "not valid JSON"},
        {"unknown architecture", editConfig([](json& c) { c["text_config"]["model_type"] = "mamba9"; }), "\"mamba9\""},
        {"missing key", editConfig([](json& c) { c["text_config"].erase("hidden_size"); }), "\"hidden_size\""},
        {"wrong type", editConfig([](json& c) { c["text_config"]["num_attention_heads"] = "four"; }), "not an integer"},
        {"bad layer type", editConfig([](json& c) { c["text_config"]["layer_types"][1] = "sliding"; }), "sliding"},
        {"experts", editConfig([](json& c) { c["text_config"]["num_experts"] = 8; }), "mixture-of-experts"},
        {"odd quantization", editConfig([](json& c) { c["quantization"]["bits"] = 12; }), "Unsupported quantization"},
        {"missing tensor",
         editWeights([](auto& t) {
             std::erase_if(t, [](const TensorData& d) { return d.name == "language_model.model.layers.1.self_attn.k_norm.weight"; });
         }),
         "language_model.model.layers.1.self_attn.k_norm.weight"},
        {"wrong shape",
         editWeights([](auto& t) {
             for (auto& d : t)
                 if (d.name == "language_model.model.norm.weight") {
                     d.shape = {32};
                     d.bytes.resize(64);
                 }
         }),
         "language_model.model.norm.weight"},
        {"scales without biases",
         editWeights([](auto& t) {
             std::erase_if(t, [](const TensorData& d) { return d.name == "language_model.model.layers.0.mlp.up_proj.biases"; });
         }),
         "language_model.model.layers.0.mlp.up_proj"},
        {"truncated weights",
         [](const auto& folder) { std::filesystem::resize_file(folder / "model.safetensors", std::filesystem::file_size(folder / "model.safetensors") - 100); },
         "truncated"},
        {"no weights", [](const auto& folder) { std::filesystem::remove(folder / "model.safetensors"); }, "No weights"},
        {"missing tokenizer", [](const auto& folder) { std::filesystem::remove(folder / "tokenizer.json"); }, "tokenizer.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fixture = makeModel("broken");
        c.breakFolder(fixture.folder);
        try {
            Model::load(fixture.folder.string());
            ADD_FAILURE() << "no error";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
}

TEST(Qwen35Loading, ShardedWeightsLoadLikeOneFile) {
    auto fixture = makeModel("sharded");
    auto whole = Model::load(fixture.folder.string())->evaluate(samplePrompt);
    // Split the weights into two shards listed by an index, as larger repositories ship them.
    std::vector<TensorData> first, second;
    nlohmann::json map = nlohmann::json::object();
    {
        SafeTensorsFile file((fixture.folder / "model.safetensors").string());
        std::size_t index = 0;
        for (const auto& [name, view] : file.tensors()) {
            TensorData data{name, view.dtype, view.shape, std::vector<std::byte>(view.data, view.data + view.byteCount)};
            bool toFirst = index++ % 2 == 0;
            map[name] = toFirst ? "model-00001-of-00002.safetensors" : "model-00002-of-00002.safetensors";
            (toFirst ? first : second).push_back(std::move(data));
        }
    }
    std::filesystem::remove(fixture.folder / "model.safetensors");
    writeSafeTensors((fixture.folder / "model-00001-of-00002.safetensors").string(), first);
    writeSafeTensors((fixture.folder / "model-00002-of-00002.safetensors").string(), second);
    std::ofstream(fixture.folder / "model.safetensors.index.json") << nlohmann::json{{"weight_map", map}}.dump();
    EXPECT_EQ(Model::load(fixture.folder.string())->evaluate(samplePrompt), whole);
    // An index naming a shard outside the folder is refused before anything is opened.
    map["language_model.model.norm.weight"] = "../elsewhere.safetensors";
    std::ofstream(fixture.folder / "model.safetensors.index.json") << nlohmann::json{{"weight_map", map}}.dump();
    try {
        Model::load(fixture.folder.string());
        FAIL() << "no error";
    } catch (const EngineError& error) {
        EXPECT_NE(std::string(error.what()).find("leaves the model folder"), std::string::npos) << error.what();
    }
    // A listed shard that is missing is named.
    map["language_model.model.norm.weight"] = "model-00003-of-00002.safetensors";
    std::ofstream(fixture.folder / "model.safetensors.index.json") << nlohmann::json{{"weight_map", map}}.dump();
    try {
        Model::load(fixture.folder.string());
        FAIL() << "no error";
    } catch (const EngineError& error) {
        EXPECT_NE(std::string(error.what()).find("model-00003-of-00002.safetensors"), std::string::npos) << error.what();
    }
}

TEST(Qwen35Loading, FolderWithoutChatTemplateSaysSo) {
    TinyQwenOptions options;
    options.withChatTemplate = false;
    auto fixture = makeModel("no-template", options);
    auto model = Model::load(fixture.folder.string());
    try {
        model->applyChatTemplate({{"user", "x"}});
        FAIL() << "no error";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::missingChatTemplate);
    }
    // chat_template.jinja beside the other files is used when present.
    std::ofstream(fixture.folder / "chat_template.jinja") << "{% for m in messages %}[{{ m.role }}:{{ m.content }}]{% endfor %}";
    model = Model::load(fixture.folder.string());
    EXPECT_EQ(model->applyChatTemplate({{"user", "x"}}), "[user:x]");
}
