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

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

QStringList answer(MLXService& mlx, const QString& question, std::optional<DomainError>& error)
{
    QStringList chunks;
    bool completed = false;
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
    cloud.defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
    OpenRouterService& openRouter = cloud.start(QString());
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const QString folder = modelsFolder + QStringLiteral("/models/") + model.configuration.name;
    runtime::test::TinyQwenWriter(runtime::test::TinyQwenDims{}, runtime::test::TinyQwenOptions{}).write(folder.toStdString());

    MLXService mlx(*cloud.defaults, openRouter, std::make_shared<EngineModelRuntime>());
    std::shared_ptr<LoadedLocalModel> loaded;
    auto load = [&]() -> QCoro::Task<void> { loaded = co_await mlx.load(model, false); };
    ASSERT_FALSE(runToEnd(load()));
    EXPECT_EQ(mlx.loadedModelID(), QStringLiteral("qwen3.5-2b-4bit"));

    std::optional<DomainError> error;
    const QStringList first = answer(mlx, QStringLiteral("Summarize the meeting."), error);
    ASSERT_FALSE(error) << error->description().toStdString();
    const QStringList second = answer(mlx, QStringLiteral("Summarize the meeting."), error);
    ASSERT_FALSE(error);
    EXPECT_EQ(first, second);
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
    ASSERT_TRUE(weights.open(QIODevice::ReadWrite));
    weights.resize(64);
    weights.close();

    MLXService mlx(*cloud.defaults, openRouter, std::make_shared<EngineModelRuntime>());
    auto load = [&]() -> QCoro::Task<void> { co_await mlx.load(model, false); };
    const auto error = runToEnd(load());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description().contains(QStringLiteral("safetensors"))) << error->description().toStdString();
    EXPECT_FALSE(mlx.loadedModelID());
}

TEST(LocalEngineThroughTheService, TinyGemmaFoldersLoadAndAnswer)
{
    struct Case {
        const char* modelID;
        std::function<void(const std::filesystem::path&)> write;
    };
    const Case cases[] = {
        {"gemma4-e2b-4bit", [](const std::filesystem::path& folder) { runtime::test::writeTinyGemma4(folder, {}); }},
        {"gemma4-31b-4bit",
         [](const std::filesystem::path& folder) {
             runtime::test::TinyGemma4Dims large;
             large.keysAsValues = true;
             large.perLayerDim = 0;
             large.sharedLayers = 0;
             runtime::test::writeTinyGemma4(folder, large);
         }},
        {"gemma3-e2b-4bit", [](const std::filesystem::path& folder) { runtime::test::writeTinyGemma3n(folder, {}); }},
    };
    for (const auto& c : cases) {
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
        EXPECT_EQ(first, answer(mlx, QStringLiteral("hi there"), error));
        EXPECT_FALSE(first.join(QString()).contains(QStringLiteral("<end_of_turn>")));
    }
}
