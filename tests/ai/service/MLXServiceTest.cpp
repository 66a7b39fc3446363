// The model service over a scripted engine and a real cloud client against a local server:
// folder checks, loading, context trimming and limits, streamed generation with cancellation,
// and routing to the cloud model.

#include "support/AsyncTestSupport.h"
#include "OpenRouterTestSupport.h"
#include "ScriptedRuntime.h"

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Drives the model service with a scripted engine, temporary model folders and a local HTTP server
// in place of the cloud. Saved defaults and server routes are put in place before startModels
// builds the service, while model folders may appear later because the service finds them on disk
// when it is called. Most generation tests go through runStreaming, which waits for the coroutine
// and returns chunks, result and error as one value. What reached the engine is then read from the
// scripted runtime's shared state, and what was logged from a LogCapture opened before the call.
constexpr qint64 gib = 1024LL * 1024 * 1024;

// Adds a local model service to the cloud fixture. The runtime is shared with the service, so a
// test can script events and failures, or read what the engine was given, at any point between
// calls. The downloader captures this fixture's address, so a fixture has to stay where it was
// created.
struct ModelServiceFixture : CloudFixture {
    QString modelsFolder = makeTemporaryFolder(QStringLiteral("models"));
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    std::unique_ptr<MLXService> mlx;
    // Counts runs of the downloader given to the service. Folders made by download() do not count,
    // so zero means that the service worked from what was on disk.
    int downloads = 0;

    // Builds the service for a machine with the given memory, 16 GiB unless a test says otherwise.
    // The models folder is written to the defaults first, and start(key) has to come before the
    // constructor, which takes the cloud service by dereferencing it.
    MLXService& startModels(qint64 memory = 16 * gib, const QString& key = QString())
    {
        defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
        start(key);
        mlx = std::make_unique<MLXService>(*defaults, *service, runtime, MLXService::Options{memory});
        // Stands in for the hub: it reports half the progress, then creates a complete folder
        // where the service will look for it. The model is taken by value, so the coroutine owns
        // its copy.
        mlx->setModelDownloader([this](LMModel model, auto progress, CancellationToken) -> QCoro::Task<QString> {
            ++downloads;
            progress(0.5, 1, 2);
            co_return makeModelFolder(modelsFolder + QStringLiteral("/models/") + model.configuration.name);
        });
        return *mlx;
    }

    // Puts a model on disk without going through the service and returns its folder. The ID must
    // be in the catalogue, because the lookup gives a null pointer for an unknown one and the
    // result is dereferenced here.
    QString download(const QString& id)
    {
        return makeModelFolder(modelsFolder + QStringLiteral("/models/") + catalogueModel(id)->configuration.name);
    }

    // Ends the model service before the runtime, the cloud service and the defaults it was built
    // from.
    ~ModelServiceFixture() { mlx.reset(); }
};

// Builds messages m0, m1 and so on, with users at the odd positions. An even count therefore ends
// with a user and an odd one with an assistant: 10 messages end with user m9, while 9 end with
// assistant m8 and have their last user at m7. Without a leading system message, m0 is an
// assistant.
QList<QMap<QString, QString>> conversation(int count, bool leadingSystem)
{
    QList<QMap<QString, QString>> messages;
    for (int i = 0; i < count; ++i) {
        const QString role = i == 0 && leadingSystem ? QStringLiteral("system")
                             : i % 2 == 1          ? QStringLiteral("user")
                                                   : QStringLiteral("assistant");
        messages.append({{QStringLiteral("role"), role}, {QStringLiteral("content"), QStringLiteral("m%1").arg(i)}});
    }
    return messages;
}

// The result of one streamed run. A cancelled run and a failed one both leave completed false;
// only the error tells them apart. Chunks delivered before either end are kept.
struct StreamOutcome {
    bool completed = false;
    QStringList chunks;
    std::optional<DomainError> error;
};

// Collects each chunk before calling the extra callback, so a callback that cancels finds its own
// chunk already counted. The chunk list is held by reference and must outlive the coroutine.
QCoro::Task<bool> streaming(MLXService& mlx, QList<QMap<QString, QString>> messages, QStringList& chunks,
                            std::optional<GenerationSettings> settings, std::function<void(const QString&)> also)
{
    co_return co_await mlx.generateStreaming(messages, [&chunks, also](const QString& chunk) {
        chunks.append(chunk);
        if (also)
            also(chunk);
    }, settings);
}

// Runs a streamed generation to its end and turns a thrown error into a field of the outcome.
StreamOutcome runStreaming(MLXService& mlx, QList<QMap<QString, QString>> messages,
                           std::optional<GenerationSettings> settings = std::nullopt,
                           std::function<void(const QString&)> also = {})
{
    StreamOutcome outcome;
    // The lambda is kept in a named variable because a coroutine lambda reads its captures from
    // the closure object, not from its own frame. A temporary closure would be gone once the
    // coroutine was suspended and resumed later.
    auto task = [&]() -> QCoro::Task<void> {
        outcome.completed = co_await streaming(mlx, messages, outcome.chunks, settings, also);
    };
    outcome.error = runToEnd(task());
    return outcome;
}

}  // namespace

// Checks the rule for a usable folder: config.json plus at least one recognised weight file. An
// index without its shards is enough, and names are matched with regard to case, so
// Model-00001.safetensors does not count.
TEST(ModelFolderChecks, CompleteModelDirectory)
{
    struct Case {
        const char* name;
        QStringList files;
        bool complete;
        // Start of the expected log line, to which the folder path is added; null where no line is
        // checked.
        const char* logged;
    } cases[] = {
        {"config and npz", {"config.json", "weights.npz"}, true, nullptr},
        {"config and shards", {"config.json", "model-00001-of-00002.safetensors"}, true, nullptr},
        {"config and index only", {"config.json", "model.safetensors.index.json"}, true, nullptr},
        {"shard name inside", {"config.json", "my-model-1.safetensors"}, true, nullptr},
        {"upper-case shard", {"config.json", "Model-00001.safetensors"}, false, "Model directory missing weight files: "},
        {"weights without config", {"model.safetensors"}, false, "Model directory exists but missing config.json: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = makeModelFolder(makeTemporaryFolder(QStringLiteral("check")), c.files);
        LogCapture capture;
        EXPECT_EQ(MLXService::isCompleteModelDirectory(folder), c.complete);
        if (c.logged) {
            EXPECT_TRUE(capture.contains(QString::fromUtf8(c.logged) + folder));
        }
    }
    // A fresh capture shows that a missing folder is refused silently, unlike one that exists but
    // is incomplete.
    LogCapture capture;
    EXPECT_FALSE(MLXService::isCompleteModelDirectory(QStringLiteral("/nonexistent/folder")));
    EXPECT_TRUE(capture.lines().isEmpty());
}

// Adds folders one at a time and asks again after each, so every answer depends on the folder just
// made.
TEST(ModelLoading, DownloadCheckFindsEveryLayout)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-4b-4bit"));
    EXPECT_FALSE(mlx.isModelDownloaded(model));
    // A weights-only folder never counts.
    makeModelFolder(fixture.modelsFolder + QStringLiteral("/models/mlx-community/Qwen3.5-4B-4bit"), {QStringLiteral("model.safetensors")});
    EXPECT_FALSE(mlx.isModelDownloaded(model));
    // Found by the search below "models", in the hub's naming.
    makeModelFolder(fixture.modelsFolder + QStringLiteral("/models/elsewhere/deep/mlx-community--Qwen3.5-4B-4bit"),
                    {QStringLiteral("config.json"), QStringLiteral("model-00001-of-00001.safetensors")});
    EXPECT_TRUE(mlx.isModelDownloaded(model));
    // The hub's cache layout directly in the models folder.
    const LMModel& other = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    makeModelFolder(fixture.modelsFolder + QStringLiteral("/models--mlx-community--Qwen3.5-2B-4bit"));
    EXPECT_TRUE(mlx.isModelDownloaded(other));
    EXPECT_TRUE(mlx.hasAvailableModel());
}

// Asking for a missing model with downloads forbidden must fail before the service lets go of the
// model it holds. Compare FailedSwitchClearsTheLoadedModel, where the failure comes from the
// engine and the old model is lost.
TEST(ModelLoading, NotDownloadedFailsAndKeepsTheModelInMemory)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    ASSERT_FALSE(runToEnd(mlx.load(*catalogueModel(QStringLiteral("qwen3.5-2b-4bit")), false)));
    EXPECT_EQ(mlx.loadedModelID(), QStringLiteral("qwen3.5-2b-4bit"));

    const auto error = runToEnd(mlx.load(*catalogueModel(QStringLiteral("gemma4-e4b-4bit")), false));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("MLXService"));
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(error->description(), QStringLiteral("Model Gemma 4 E4B (4-bit) is not downloaded. Please download it first."));
    // The failure goes to the caller alone: no message is left in the service's own error state.
    EXPECT_FALSE(mlx.errorMessage());
    EXPECT_FALSE(mlx.isLoading());
    EXPECT_EQ(mlx.loadedModelID(), QStringLiteral("qwen3.5-2b-4bit"));
    EXPECT_EQ(fixture.downloads, 0);
}

// Permission to download is not an order to do so: with the folder on disk, the downloader stays
// unused even though the first load allows it.
TEST(ModelLoading, PresentModelLoadsWithoutTheHubAndIsReused)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    const QString folder = fixture.download(QStringLiteral("gemma4-e4b-4bit"));
    const LMModel& model = *catalogueModel(QStringLiteral("gemma4-e4b-4bit"));
    std::shared_ptr<LoadedLocalModel> first;
    // Keeps the returned model in an outer variable, since runToEnd itself only reports an error.
    auto loadTask = [&]() -> QCoro::Task<void> { first = co_await mlx.load(model, true); };
    ASSERT_FALSE(runToEnd(loadTask()));
    EXPECT_EQ(fixture.downloads, 0);
    EXPECT_EQ(fixture.runtime->state->loadedFolders, QStringList{folder});
    EXPECT_EQ(mlx.loadedModelID(), QStringLiteral("gemma4-e4b-4bit"));
    EXPECT_FALSE(mlx.downloadingModelID());

    LogCapture capture;
    std::shared_ptr<LoadedLocalModel> second;
    auto again = [&]() -> QCoro::Task<void> { second = co_await mlx.load(model, false); };
    ASSERT_FALSE(runToEnd(again()));
    // The same pointer comes back, and the engine still has just one folder load on record.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(capture.contains(QStringLiteral("Returning cached model container for: Gemma 4 E4B (4-bit)")));
    EXPECT_EQ(fixture.runtime->state->loadedFolders.size(), 1);
}

// The counterpart of the test above: nothing is on disk, so the one permitted download has to
// create the folder that is then loaded.
TEST(ModelLoading, DownloadsWhenAllowedAndMissing)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    ASSERT_FALSE(runToEnd(mlx.load(*catalogueModel(QStringLiteral("qwen3-vl-2b-4bit")), true)));
    EXPECT_EQ(fixture.downloads, 1);
    EXPECT_EQ(mlx.loadedModelID(), QStringLiteral("qwen3-vl-2b-4bit"));
    // The downloader reported 0.5 and nothing higher, so zero here shows that the fraction is
    // reset after the load.
    EXPECT_EQ(mlx.modelDownloadFraction(), 0);
}

// Once the engine has failed on the new model, the service is left with no model at all rather
// than with the previous one, and it keeps the engine's text as its error message.
TEST(ModelLoading, FailedSwitchClearsTheLoadedModel)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    fixture.download(QStringLiteral("qwen3.5-4b-4bit"));
    ASSERT_FALSE(runToEnd(mlx.load(*catalogueModel(QStringLiteral("qwen3.5-2b-4bit")), false)));
    // Set only after the first load has succeeded, so that just the switch fails.
    fixture.runtime->state->loadFailure = DomainError(QStringLiteral("Engine"), 3, QStringLiteral("Tensor model.embed missing"));
    LogCapture capture;
    const auto error = runToEnd(mlx.load(*catalogueModel(QStringLiteral("qwen3.5-4b-4bit")), false));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Tensor model.embed missing"));
    EXPECT_FALSE(mlx.loadedModelID());
    EXPECT_FALSE(mlx.currentModelID());
    EXPECT_EQ(mlx.errorMessage(), QStringLiteral("Tensor model.embed missing"));
    EXPECT_FALSE(mlx.downloadingModelID());
    EXPECT_TRUE(capture.contains(QStringLiteral("⚠️ ModelService.load EXITED WITHOUT SUCCESS for model: Qwen 3.5 4B (4-bit) (errorMessage: Tensor model.embed missing)")));

    // Unloading has to work when nothing is loaded, as is the case after the failed switch.
    mlx.unloadModel();
    EXPECT_EQ(mlx.generationCounter(), 0);
}

// The limit includes the system message: 4 over 10 messages keeps m0 and the last three. Without a
// system message the same limit gives m7 to m9, one fewer than the limit. When an assistant
// message comes last, as m8 does in a list of 9, it is dropped so that the context ends with user
// m7; with a limit of 1, even the system message gives way to that user.
TEST(ModelGeneration, TrimmingKeepsSystemAndLastUserMessage)
{
    struct Case {
        const char* name;
        int limit;
        int count;
        bool leadingSystem;
        QStringList expected;
        // Null means that the text is not checked, not that nothing was logged.
        const char* logged;
    } cases[] = {
        {"limit 4 over 10 with system", 4, 10, true, {"m0", "m7", "m8", "m9"}, "Context trimmed from 10 to 4 messages (Limit: 4)"},
        {"limit 4 over 10 without system", 4, 10, false, {"m7", "m8", "m9"}, nullptr},
        {"limit 1 last is assistant", 1, 9, true, {"m7"}, nullptr},
        {"limit 2 last is assistant", 2, 9, true, {"m0", "m7"}, nullptr},
        {"limit not smaller", 12, 5, true, {"m0", "m1", "m2", "m3", "m4"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelServiceFixture fixture;
        fixture.defaults->setValue(MLXService::maxContextMessagesKey, c.limit);
        auto& mlx = fixture.startModels(64 * gib);
        fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
        LogCapture capture;
        const StreamOutcome outcome = runStreaming(mlx, conversation(c.count, c.leadingSystem));
        ASSERT_FALSE(outcome.error) << outcome.error->description().toStdString();
        // Must stop the test on failure, since first() below needs a non-empty list.
        ASSERT_EQ(fixture.runtime->state->generatedMessages.size(), 1);
        QStringList seen;
        for (const LMMessage& message : fixture.runtime->state->generatedMessages.first())
            seen.append(message.content);
        EXPECT_EQ(seen, c.expected);
        if (c.logged) {
            EXPECT_TRUE(capture.contains(QString::fromUtf8(c.logged)));
        }
        // A limit that the conversation does not exceed must leave no trace of trimming in the
        // log.
        if (c.limit >= c.count) {
            EXPECT_FALSE(capture.contains(QStringLiteral("Context trimmed")));
        }
    }
}

// The saved token setting is capped by memory: a wish for 32000 becomes 512 at 6 GiB, 1024 at 8,
// 8192 at 16 and 16384 at 32, while 100000 at 64 GiB becomes 65536. With no setting the result is
// 1024 at both 16 and 32 GiB. Settings passed with the call, here 1800 tokens at 64 GiB, are used
// in place of the saved ones.
TEST(ModelGeneration, TokenLimitsFollowMemoryTiers)
{
    struct Case {
        qint64 memory;
        // Left empty, the key is not written at all, which tests the built-in default rather than
        // a stored value.
        std::optional<qint64> setting;
        std::optional<GenerationSettings> settings;
        qint64 expected;
    } cases[] = {
        {16 * gib, 32000, std::nullopt, 8192},
        {32 * gib, 32000, std::nullopt, 16384},
        {16 * gib, std::nullopt, std::nullopt, 1024},
        {32 * gib, std::nullopt, std::nullopt, 1024},
        {6 * gib, 32000, std::nullopt, 512},
        {8 * gib, 32000, std::nullopt, 1024},
        {64 * gib, 100000, std::nullopt, 65536},
        {64 * gib, std::nullopt, GenerationSettings{1800, 0.45, 0.92, 1.05}, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory / gib);
        ModelServiceFixture fixture;
        if (c.setting)
            fixture.defaults->setValue(MLXService::maxGenerationTokensKey, *c.setting);
        auto& mlx = fixture.startModels(c.memory);
        fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
        ASSERT_FALSE(runStreaming(mlx, conversation(2, true), c.settings).error);
        const SamplingSettings used = fixture.runtime->state->generatedSettings.first();
        EXPECT_EQ(used.maxTokens, c.expected);
        if (c.settings) {
            // The settings are written as doubles and compared here with float precision, as 0.45
            // has no exact form in either type.
            EXPECT_FLOAT_EQ(used.temperature, 0.45f);
            EXPECT_FLOAT_EQ(used.repetitionPenalty, 1.05f);
        } else {
            EXPECT_FLOAT_EQ(used.temperature, 0.7f);
            EXPECT_FLOAT_EQ(used.topP, 0.9f);
        }
    }
}

// Follows one service through refusals, an automatic choice of model and an explicit one. The
// steps build on each other, because downloaded folders and the loaded model remain from one call
// to the next.
TEST(ModelGeneration, StreamingChoosesTheModelAndReportsEvents)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    // Nothing on disk and no cloud: no model to answer.
    auto outcome = runStreaming(mlx, conversation(2, false));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), -2);
    EXPECT_EQ(outcome.error->description(), QStringLiteral("No models downloaded. Please download a Qwen VL model in Settings."));
    EXPECT_FALSE(mlx.isGenerating());

    // A message without content is discarded, which leaves none. There is still no model on disk,
    // so getting -1 instead of -2 shows that messages are checked before a model is chosen.
    outcome = runStreaming(mlx, {{{QStringLiteral("role"), QStringLiteral("user")}}});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), -1);
    EXPECT_EQ(outcome.error->description(), QStringLiteral("No valid messages provided"));

    // A downloaded text model earlier in the catalogue loses to the Qwen VL entry.
    fixture.download(QStringLiteral("gemma3-e2b-4bit"));
    fixture.download(QStringLiteral("qwen3-vl-2b-4bit"));
    // The completion sits between two texts to show that it neither reaches the caller as a chunk
    // nor ends the stream: the text after it still arrives.
    fixture.runtime->state->events = {QStringLiteral("<think>plan"), GenerationCompletion{3, 2}, QStringLiteral("</think>Answer")};
    LogCapture capture;
    // The capitalised role is accepted here, although LMMessage::roleFromText by itself matches
    // only the exact lower-case text.
    outcome = runStreaming(mlx, {{{QStringLiteral("role"), QStringLiteral("User")}, {QStringLiteral("content"), QStringLiteral("Hi")}}});
    ASSERT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.chunks, QStringList({QStringLiteral("<think>plan"), QStringLiteral("</think>Answer")}));
    EXPECT_EQ(mlx.loadedModelID(), QStringLiteral("qwen3-vl-2b-4bit"));
    EXPECT_EQ(fixture.runtime->state->generatedMessages.first().first().role, LMMessage::Role::user);
    EXPECT_TRUE(capture.contains(QStringLiteral("🔄 ModelService.generateStreaming: Non-chunk generation received")));
    EXPECT_TRUE(capture.contains(QStringLiteral("🔄 ModelService.generateStreaming: Stream complete. Total tokens: 2")));
    // The counter stands at 1 after two refused calls and one answered call, so the refusals did
    // not count.
    EXPECT_EQ(mlx.generationCounter(), 1);
    EXPECT_FALSE(mlx.isGenerating());

    // The loaded model is used as long as it is a catalogue entry.
    ASSERT_FALSE(runToEnd(mlx.load(*catalogueModel(QStringLiteral("gemma3-e2b-4bit")), false)));
    // The text is cut at the stop marker and the rest of the stream is dropped, yet this is a
    // normal end and not a cancellation. The marker works even though the catalogue lists no extra
    // end tokens for this model.
    fixture.runtime->state->events = {QStringLiteral("word<end_of_turn>tail"), QStringLiteral("never")};
    outcome = runStreaming(mlx, conversation(2, false));
    EXPECT_EQ(outcome.chunks, QStringList{QStringLiteral("word")});
    EXPECT_TRUE(outcome.completed);
}

// The first five tokens are logged one by one, then only multiples of 50, so 120 tokens give seven
// lines. All 120 chunks still reach the caller.
TEST(ModelGeneration, ChunkLogLinesAreLimited)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    fixture.runtime->state->events.clear();
    for (int i = 1; i <= 120; ++i)
        fixture.runtime->state->events.append(QStringLiteral("t%1").arg(i));
    LogCapture capture;
    const auto outcome = runStreaming(mlx, conversation(2, false));
    ASSERT_EQ(outcome.chunks.size(), 120);
    QStringList tokenLines;
    for (const QString& line : capture.lines()) {
        // Takes the number between "Token " and the next colon. The closing line says "Total
        // tokens" in lower case and does not match.
        if (line.contains(QStringLiteral("generateStreaming: Token ")))
            tokenLines.append(line.section(QStringLiteral("Token "), 1).section(u':', 0, 0));
    }
    EXPECT_EQ(tokenLines, QStringList({"1", "2", "3", "4", "5", "50", "100"}));
    EXPECT_TRUE(capture.contains(QStringLiteral("Total tokens: 120")));
}

// Covers the two early ends in turn: a cancellation is a quiet result of false, whereas an engine
// failure is an error. Both keep the chunks already delivered and leave the service idle.
TEST(ModelGeneration, CancelStopsAndEngineFailureFails)
{
    ModelServiceFixture fixture;
    auto& mlx = fixture.startModels();
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    fixture.runtime->state->events.clear();
    for (int i = 0; i < 200; ++i)
        fixture.runtime->state->events.append(QStringLiteral("x"));
    mlx.cancelGeneration();  // before the call: no effect
    LogCapture capture;
    // Cancels from inside the third chunk's callback. The first five tokens are each logged before
    // their callback runs, so three token lines mean three chunks.
    auto outcome = runStreaming(mlx, conversation(2, false), std::nullopt, [&](const QString&) {
        if (mlx.generationCounter() > 0 && capture.lines().filter(QStringLiteral("Token ")).size() == 3)
            mlx.cancelGeneration();
    });
    ASSERT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.chunks.size(), 3);
    // The engine itself has to stop, not just the delivery. Of 200 scripted events fewer than 10
    // may be produced, which leaves room for some that were already under way when the cancel
    // arrived.
    EXPECT_LT(fixture.runtime->state->eventsProduced.load(), 10);
    EXPECT_TRUE(capture.contains(QStringLiteral("🛑 ModelService: Generation cancelled by user")));
    EXPECT_FALSE(capture.contains(QStringLiteral("Stream complete")));
    EXPECT_FALSE(mlx.isGenerating());
    // The flag stays set after the cancelled run, but it does not carry over: the next run below
    // delivers its chunk.
    EXPECT_TRUE(mlx.isGenerationCancelled());

    fixture.runtime->state->events = {QStringLiteral("partial")};
    fixture.runtime->state->generationFailureAfterEvents = DomainError(QStringLiteral("Engine"), 7, QStringLiteral("Out of memory"));
    outcome = runStreaming(mlx, conversation(2, false));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->description(), QStringLiteral("Out of memory"));
    EXPECT_EQ(outcome.chunks, QStringList{QStringLiteral("partial")});
    EXPECT_FALSE(mlx.isGenerating());
}

// A missing lookup function and one that throws both end in the defaults, so a broken settings
// store cannot stop a generation.
TEST(ModelGeneration, SavedSettingsOrDefaults)
{
    LogCapture capture;
    const GenerationSettings defaults = MLXService::savedGenerationSettings(QStringLiteral("m"), {});
    EXPECT_EQ(defaults.maxTokens, 1024);
    EXPECT_DOUBLE_EQ(defaults.temperature, 0.7);
    EXPECT_DOUBLE_EQ(defaults.topP, 0.9);
    EXPECT_DOUBLE_EQ(defaults.repetitionPenalty, 1.0);
    // Checked before the later calls, because the saved settings do write a log line to the same
    // capture.
    EXPECT_TRUE(capture.lines().isEmpty());
    const auto failing = [](const QString&) -> std::optional<GenerationSettings> { throw std::runtime_error("store"); };
    EXPECT_EQ(MLXService::savedGenerationSettings(QStringLiteral("m"), failing).maxTokens, 1024);
    const auto saved = [](const QString& id) -> std::optional<GenerationSettings> {
        if (id == u"m")
            return GenerationSettings{2048, 0.7, 0.8, 1.1};
        return std::nullopt;
    };
    EXPECT_EQ(MLXService::savedGenerationSettings(QStringLiteral("m"), saved).maxTokens, 2048);
    EXPECT_TRUE(capture.contains(QStringLiteral("📊 Using saved config for m: maxTokens=2048, temp=0.7")));
}

// --- cloud routing, end to end against the local server ------------------------------------

namespace {

// Answers each chat request with the same body: an event stream for status 200, JSON for an error.
// The handler copies body and status, as it runs long after this function has returned.
void routeToCloud(ModelServiceFixture& fixture, const std::string& body, int status = 200)
{
    fixture.server.post("/api/v1/chat/completions", [body, status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, status == 200 ? "text/event-stream" : "application/json");
    });
}

// Wraps each piece in the form of a streamed chat answer. The piece "Cloud " becomes data:
// {"choices":[{"delta":{"content":"Cloud "}}]} followed by the blank line that ends an event, and
// [DONE] closes the stream.
std::string events(const QStringList& pieces)
{
    std::string body;
    for (const QString& piece : pieces)
        body += "data: " + Json::Value({{"choices", {{{"delta", {{"content", piece.toStdString()}}}}}}}).dump() + "\n\n";
    return body + "data: [DONE]\n\n";
}

// Importing this one model is enough to route to it: the tests that call this set no default model
// ID, yet their requests go to the cloud.
void importDefault(OpenRouterService& service)
{
    service.importModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Anthropic: Claude")}});
}

}  // namespace

// A local model is loaded first, to show that a configured cloud default takes precedence over it.
// An imported model alone does not route when the default names another one.
TEST(CloudRouting, ConfiguredDefaultStreamsFromTheCloud)
{
    ModelServiceFixture fixture;
    const QList<OpenRouterModel> listed{{QStringLiteral("anthropic/claude"), QStringLiteral("Anthropic: Claude")}};
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey, encodeOpenRouterModels(listed));
    routeToCloud(fixture, events({QStringLiteral("Cloud "), QStringLiteral("answer")}));
    auto& mlx = fixture.startModels(16 * gib, QStringLiteral("sk-route"));
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    ASSERT_FALSE(runToEnd(mlx.load(*catalogueModel(QStringLiteral("qwen3.5-2b-4bit")), false)));

    // Imported but another default: stays local.
    fixture.service->importModels(listed);
    fixture.service->setDefaultModelID(QStringLiteral("other/model"));
    EXPECT_FALSE(mlx.shouldRouteToOpenRouter());
    fixture.service->setDefaultModelID(QStringLiteral("anthropic/claude"));
    EXPECT_TRUE(mlx.shouldRouteToOpenRouter());

    LogCapture capture;
    const auto outcome = runStreaming(mlx, conversation(3, true), GenerationSettings{350, 0.6, 0.92, 1.05});
    ASSERT_FALSE(outcome.error) << outcome.error->description().toStdString();
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.chunks, QStringList({QStringLiteral("Cloud "), QStringLiteral("answer")}));
    EXPECT_TRUE(capture.contains(QStringLiteral("☁️ ModelService.generateStreaming: Routing to OpenRouter default model anthropic/claude")));
    // The engine was given nothing, although it had a model ready.
    EXPECT_TRUE(fixture.runtime->state->generatedMessages.isEmpty());
    const Json::Value body = Json::Value::parse(fixture.server.requests().back().body);
    EXPECT_EQ(body["model"], "anthropic/claude");
    EXPECT_EQ(body["max_tokens"], 350);
    // All three messages go out, including the system message and the closing assistant message.
    EXPECT_EQ(body["messages"].size(), 3u);
    EXPECT_FALSE(mlx.isGenerating());
    // Cloud answers leave the counter alone; it moves only with local generations such as the one
    // in StreamingChoosesTheModelAndReportsEvents.
    EXPECT_EQ(mlx.generationCounter(), 0);
}

// The message inside the server's JSON error becomes the description of the error, and the service
// does not fall back to a local model or keep its busy state.
TEST(CloudRouting, CloudFailureReachesTheCaller)
{
    ModelServiceFixture fixture;
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey,
                               encodeOpenRouterModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")}}));
    routeToCloud(fixture, R"({"error":{"message":"Invalid key"}})", 401);
    auto& mlx = fixture.startModels(16 * gib, QStringLiteral("sk-bad"));
    importDefault(*fixture.service);
    const auto outcome = runStreaming(mlx, conversation(2, false));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->description(), QStringLiteral("Invalid key"));
    EXPECT_TRUE(outcome.chunks.isEmpty());
    EXPECT_FALSE(mlx.isGenerating());
}

// The server hands over all 50 pieces as one body, so later pieces may have arrived by the time
// the second one cancels. They must still not be delivered, and both services must be idle
// afterwards.
TEST(CloudRouting, CancelStopsTheCloudAnswer)
{
    ModelServiceFixture fixture;
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey,
                               encodeOpenRouterModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")}}));
    QStringList pieces;
    for (int i = 0; i < 50; ++i)
        pieces.append(QStringLiteral("p%1 ").arg(i));
    routeToCloud(fixture, events(pieces));
    auto& mlx = fixture.startModels(16 * gib, QStringLiteral("sk"));
    importDefault(*fixture.service);
    LogCapture capture;
    int seen = 0;
    const auto outcome = runStreaming(mlx, conversation(2, false), std::nullopt, [&](const QString&) {
        if (++seen == 2)
            mlx.cancelGeneration();
    });
    ASSERT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.chunks.size(), 2);
    EXPECT_TRUE(capture.contains(QStringLiteral("🛑 ModelService: OpenRouter generation cancelled by user")));
    EXPECT_FALSE(mlx.isGenerating());
    EXPECT_FALSE(fixture.service->isGenerating());
}

// A cancel that is only looked at when a chunk arrives would never take effect here, since no
// chunk comes. The stop has to interrupt the waiting transfer itself.
TEST(CloudRouting, StopEndsARequestThatSendsNothing)
{
    // The server answers with its headers and then stays silent, far longer than the test runs.
    ModelServiceFixture fixture;
    fixture.chatTimeout = std::chrono::seconds(60);
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey,
                               encodeOpenRouterModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")}}));
    // Both flags are shared and atomic because the handler uses them on a server thread, which may
    // still be running when the test's own variables go away.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto requested = std::make_shared<std::atomic<bool>>(false);
    fixture.server.post("/api/v1/chat/completions", [release, requested](const httplib::Request&, httplib::Response& response) {
        *requested = true;
        // Waits in steps of 10 ms for the release, at most 3000 times or about 30 seconds, so that
        // the server thread ends even if the flag is not set. Returning false ends the answer
        // without any content.
        response.set_chunked_content_provider("text/event-stream", [release](size_t, httplib::DataSink&) {
            for (int i = 0; i < 3000 && !*release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return false;
        });
    });
    auto& mlx = fixture.startModels(16 * gib, QStringLiteral("sk"));
    importDefault(*fixture.service);
    // The stop comes once the server has the request, however long a loaded machine takes to send it.
    QTimer stopper;
    stopper.setInterval(20);
    // Runs on the test's event loop while runStreaming waits, so the cancel comes from the test's
    // thread and not from the server's. The timer stops itself first, which makes the cancel
    // happen once.
    QObject::connect(&stopper, &QTimer::timeout, &mlx, [&] {
        if (!*requested)
            return;
        stopper.stop();
        mlx.cancelGeneration();
    });
    stopper.start();
    // Without the stop reaching the transfer, the idle limit would end it with "The request
    // timed out." a minute later.
    const auto outcome = runStreaming(mlx, conversation(2, false));
    *release = true;
    ASSERT_FALSE(outcome.error) << outcome.error->description().toStdString();
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.chunks.isEmpty());
    // A stop requested by the user is not recorded as a failure of the cloud service.
    EXPECT_FALSE(fixture.service->lastError());
    EXPECT_FALSE(mlx.isGenerating());
    EXPECT_FALSE(fixture.service->isGenerating());
}

#include <QBuffer>
#include <QImage>

namespace {

// Encodes a plain image in memory, so the bytes really decode and the given size can be found
// again in the log.
QByteArray pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// In the first case the older 2x2 image is left out, the 4x3 one is sent and the undecodable bytes
// are dropped, which makes one image. In the second, the last user message has none, and the older
// image is not used in its place. In the third, a text model gets the words alone, without the
// warning meant for vision models.
TEST(ModelGeneration, OnlyTheLastUserMessagesImagesReachAVisionModel)
{
    struct Case {
        const char* model;
        QList<LMMessage> messages;
        int imagesSent;
        const char* logged;
        const char* notLogged;
    } cases[] = {
        {"qwen3-vl-2b-4bit",
         {{LMMessage::Role::user, QStringLiteral("old"), {pngImage(2, 2)}},
          {LMMessage::Role::assistant, QStringLiteral("ok")},
          {LMMessage::Role::user, QStringLiteral("new"), {pngImage(4, 3), QByteArray("not an image")}}},
         1, "📷 Image 0 from data: 4x3", nullptr},
        {"qwen3-vl-2b-4bit",
         {{LMMessage::Role::user, QStringLiteral("old"), {pngImage(2, 2)}}, {LMMessage::Role::user, QStringLiteral("new")}},
         0, "⚠️ ModelService: Vision model but NO images - treating as text-only", nullptr},
        {"qwen3.5-2b-4bit", {{LMMessage::Role::user, QStringLiteral("new"), {pngImage(2, 2)}}}, 0,
         "🖼️ ModelService: [0] user: \"new...\" (1 images)", "Vision model but NO images"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ModelServiceFixture fixture;
        auto& mlx = fixture.startModels();
        fixture.download(QString::fromLatin1(c.model));
        LogCapture capture;
        // No load comes before this: generate() loads the given model from its folder. Returning
        // true from the callback asks for more events.
        const auto error = runToEnd(mlx.generate(c.messages, *catalogueModel(QString::fromLatin1(c.model)), std::nullopt,
                                                 [](const GenerationEvent&) { return true; }));
        ASSERT_FALSE(error) << error->description().toStdString();
        // Adds up the images of all messages, so one left on an older message would be noticed
        // too.
        int sent = 0;
        for (const LMMessage& message : fixture.runtime->state->generatedMessages.first())
            sent += int(message.images.size());
        EXPECT_EQ(sent, c.imagesSent);
        EXPECT_TRUE(capture.contains(QString::fromUtf8(c.logged)));
        if (c.notLogged) {
            EXPECT_FALSE(capture.contains(QString::fromUtf8(c.notLogged)));
        }
        if (std::string(c.model) == "qwen3-vl-2b-4bit" && c.imagesSent == 1) {
            // The index counts within the message's own images, so 1 is the undecodable second
            // entry.
            EXPECT_TRUE(capture.contains(QStringLiteral("❌ ModelService: Failed to create any image from data 1")));
        }
    }
}

// The prefix of the ID alone selects the cloud: no model is imported and no default is set. The
// prefix is removed before sending, so the server sees mistral/small.
TEST(ModelGeneration, CloudIdentifierNeverTouchesTheLocalState)
{
    ModelServiceFixture fixture;
    fixture.server.post("/api/v1/chat/completions", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("data: {\"choices\":[{\"delta\":{\"content\":\"hi\"}}]}\n\ndata: [DONE]\n\n", "text/event-stream");
    });
    auto& mlx = fixture.startModels(16 * gib, QStringLiteral("sk"));
    LMModel cloud;
    cloud.id = QStringLiteral("openrouter:mistral/small");
    QStringList chunks;
    ASSERT_FALSE(runToEnd(mlx.generate({{LMMessage::Role::user, QStringLiteral("q")}}, cloud, std::nullopt,
                                       [&](const GenerationEvent& event) {
                                           // Throws if the event is not text, so the test also
                                           // requires that the cloud sends no completion event to
                                           // the caller.
                                           chunks.append(std::get<QString>(event));
                                           return true;
                                       })));
    EXPECT_EQ(chunks, QStringList{QStringLiteral("hi")});
    EXPECT_EQ(mlx.generationCounter(), 0);
    EXPECT_FALSE(mlx.loadedModelID());
    EXPECT_EQ(Json::Value::parse(fixture.server.requests().back().body)["model"], "mistral/small");
}
