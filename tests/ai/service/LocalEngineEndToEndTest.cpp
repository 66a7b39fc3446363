// The model service over the real engine: a tiny generated Qwen 3.5 folder in the models
// folder loads through the service and answers a chat through the folder's own template,
// deterministically at temperature 0.

#include "support/AsyncTestSupport.h"
#include "OpenRouterTestSupport.h"

#include "ai/EngineModelRuntime.h"
#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "ai/runtime/TinyGemma3n.h"
#include "ai/runtime/TinyGemma4.h"
#include "ai/runtime/TinyQwen35.h"
#include "ai/runtime/TinyQwen3VL.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <functional>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Drives one streamed generation to its end and returns the chunks in arrival order. `error` is
// overwritten by every call, so a caller has to check it before asking again. A generation that
// ends in an error also fails the completion check here, because `completed` is set only once the
// await returns.
QStringList answer(MLXService& mlx, const QString& question, std::optional<DomainError>& error)
{
    QStringList chunks;
    bool completed = false;
    // The coroutine reaches its captures through this closure, so the closure is a named local
    // that outlives the run; a temporary could be gone before the coroutine finishes.
    auto task = [&]() -> QCoro::Task<void> {
        GenerationSettings settings;
        settings.maxTokens = 6;
        settings.temperature = 0.0;
        QList<QMap<QString, QString>> messages{{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), question}}};
        completed = co_await mlx.generateStreaming(messages, [&](const QString& chunk) { chunks.append(chunk); }, settings);
    };
    error = runToEnd(task());
    EXPECT_TRUE(completed);
    return chunks;
}

}  // namespace

TEST(LocalEngineThroughTheService, TinyQwenFolderLoadsAndAnswersDeterministically)
{
    CloudFixture cloud;
    const QString modelsFolder = makeTemporaryFolder(QStringLiteral("models"));
    // The service is built on these same defaults, so its model lookup lands in the temporary
    // folder. The weights then have to sit under "/models/" plus the configuration's name, which
    // is where the writer below puts them.
    cloud.defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
    OpenRouterService& openRouter = cloud.start(QString());
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const QString folder = modelsFolder + QStringLiteral("/models/") + model.configuration.name;
    runtime::test::TinyQwenWriter(runtime::test::TinyQwenDims{}, runtime::test::TinyQwenOptions{}).write(folder.toStdString());

    MLXService mlx(*cloud.defaults, openRouter, std::make_shared<EngineModelRuntime>());
    std::shared_ptr<LoadedLocalModel> loaded;
    auto load = [&]() -> QCoro::Task<void> { loaded = co_await mlx.load(model, false); };
    // An empty result means the load succeeded; a held error stops the test before any question is
    // asked.
    ASSERT_FALSE(runToEnd(load()));
    EXPECT_EQ(mlx.loadedModelID(), QStringLiteral("qwen3.5-2b-4bit"));

    std::optional<DomainError> error;
    const QStringList first = answer(mlx, QStringLiteral("Summarize the meeting."), error);
    ASSERT_FALSE(error) << error->description().toStdString();
    const QStringList second = answer(mlx, QStringLiteral("Summarize the meeting."), error);
    ASSERT_FALSE(error);
    EXPECT_EQ(first, second);
    // Only an upper bound holds: `answer()` asks for at most 6 tokens, and generation may end
    // sooner.
    EXPECT_LE(first.size(), 6);
}

TEST(LocalEngineThroughTheService, BrokenFolderFailsWithTheEnginesMessage)
{
    CloudFixture cloud;
    const QString modelsFolder = makeTemporaryFolder(QStringLiteral("models"));
    cloud.defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
    OpenRouterService& openRouter = cloud.start(QString());
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const QString folder = modelsFolder + QStringLiteral("/models/") + model.configuration.name;
    runtime::test::TinyQwenWriter(runtime::test::TinyQwenDims{}, runtime::test::TinyQwenOptions{}).write(folder.toStdString());
    QFile weights(folder + QStringLiteral("/model.safetensors"));
    // ReadWrite keeps the existing bytes. WriteOnly alone would truncate the file to nothing, and
    // the resize would then leave 64 zero bytes instead of the start of a real file.
    ASSERT_TRUE(weights.open(QIODevice::ReadWrite));
    // A safetensors file opens with an 8-byte header length, so 64 bytes leave just 56 of whatever
    // follows it.
    weights.resize(64);
    weights.close();

    MLXService mlx(*cloud.defaults, openRouter, std::make_shared<EngineModelRuntime>());
    auto load = [&]() -> QCoro::Task<void> { co_await mlx.load(model, false); };
    const auto error = runToEnd(load());
    ASSERT_TRUE(error);
    // Looking for the format's name ties the failure to the damaged weights; any other load error
    // would not satisfy the test.
    EXPECT_TRUE(error->description().contains(QStringLiteral("safetensors"))) << error->description().toStdString();
    EXPECT_FALSE(mlx.loadedModelID());
}

TEST(LocalEngineThroughTheService, TinyGemmaFoldersLoadAndAnswer)
{
    // Pairs a catalogue ID with the function that writes a matching tiny folder, so one loop body
    // can serve different model families.
    struct Case {
        const char* modelID;
        std::function<void(const std::filesystem::path&)> write;
    };
    const Case cases[] = {
        {"gemma4-e2b-4bit", [](const std::filesystem::path& folder) { runtime::test::writeTinyGemma4(folder, {}); }},
        {"gemma4-31b-4bit",
         [](const std::filesystem::path& folder) {
             // Same writer as the first case with three dimensions changed, so the two Gemma 4
             // entries load from differently shaped folders.
             runtime::test::TinyGemma4Dims large;
             large.keysAsValues = true;
             large.perLayerDim = 0;
             large.sharedLayers = 0;
             runtime::test::writeTinyGemma4(folder, large);
         }},
        {"gemma3-e2b-4bit", [](const std::filesystem::path& folder) { runtime::test::writeTinyGemma3n(folder, {}); }},
    };
    for (const auto& c : cases) {
        // Adds the model ID to any failure message of this pass. A failed ASSERT leaves the whole
        // test, so the cases after it do not run.
        SCOPED_TRACE(c.modelID);
        CloudFixture cloud;
        const QString modelsFolder = makeTemporaryFolder(QStringLiteral("models"));
        cloud.defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
        OpenRouterService& openRouter = cloud.start(QString());
        const LMModel& model = *catalogueModel(QString::fromLatin1(c.modelID));
        c.write((modelsFolder + QStringLiteral("/models/") + model.configuration.name).toStdString());

        MLXService mlx(*cloud.defaults, openRouter, std::make_shared<EngineModelRuntime>());
        auto load = [&]() -> QCoro::Task<void> { co_await mlx.load(model, false); };
        const auto loadError = runToEnd(load());
        ASSERT_FALSE(loadError) << loadError->description().toStdString();
        EXPECT_EQ(mlx.loadedModelID(), QString::fromLatin1(c.modelID));
        std::optional<DomainError> error;
        const QStringList first = answer(mlx, QStringLiteral("hi there"), error);
        ASSERT_FALSE(error) << error->description().toStdString();
        // The second answer's `error` is not looked at here; a failure would still show through
        // the completion check in `answer()`.
        EXPECT_EQ(first, answer(mlx, QStringLiteral("hi there"), error));
        // The chunks are joined first because the marker could be split across two of them.
        EXPECT_FALSE(first.join(QString()).contains(QStringLiteral("<end_of_turn>")));
    }
}

// Works on the engine directly, without the service, because the evidence is the prompt token
// count that the completion event reports.
TEST(LocalEngineThroughTheService, ImagesOfAMessageReachTheVisionTower)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("qwen3-vl"));
    runtime::test::writeTinyQwen3VL(folder.toStdString(), runtime::test::TinyQwen3VLDims{});
    EngineModelRuntime engine;
    auto loaded = engine.load(folder, true, {}, {}, CancellationToken());
    auto png = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        // Gives the picture gradients plus a checkerboard in blue: pixel (1, 0) is (10, 0, 200)
        // and pixel (23, 15) is (230, 225, 30). At 24 x 16 no channel passes 255.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) % 2 ? 200 : 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    // Appends the generated text to `*text` and returns the prompt's token count, which stays 0 if
    // no completion event arrives.
    auto run = [&](const QList<QByteArray>& images, QString* text) {
        SamplingSettings settings;
        settings.maxTokens = 4;
        settings.temperature = 0;
        qint64 promptTokens = 0;
        QList<LMMessage> messages{LMMessage(LMMessage::Role::user, QStringLiteral("What is shown?"), images)};
        loaded->generate(messages, settings, [&](const GenerationEvent& event) {
            if (const auto* chunk = std::get_if<QString>(&event)) *text += *chunk;
            if (const auto* done = std::get_if<GenerationCompletion>(&event)) promptTokens = done->promptTokens;
            return true;
        }, CancellationToken());
        return promptTokens;
    };
    QString textOnly, withImage, again;
    // The baseline asks the same question without a picture, so the template's and the question's
    // own tokens cancel out in the comparisons below.
    const qint64 plain = run({}, &textOnly);
    // A 24 x 16 picture becomes 6 image tokens besides the two vision markers.
    EXPECT_EQ(run({png(24, 16)}, &withImage), plain + 8);
    EXPECT_EQ(run({png(24, 16)}, &again), plain + 8);
    EXPECT_EQ(withImage, again);
    // The engine's error arrives as a plain exception here, with no coroutine to collect it. This
    // has to stay after the comparison above, since the call reuses `again`.
    try {
        run({QByteArray("not an image")}, &again);
        ADD_FAILURE() << "an undecodable image was accepted";
    } catch (const DomainError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("could not be read"))) << error.description().toStdString();
    }
}
