// The selected on-device model loads by itself when the main view shows, but only when it is a
// downloaded catalogue model that is not yet in memory and whose last load finished; a failed
// load leaves one log line and never takes the application down.

#include "support/AsyncTestSupport.h"
#include "support/TestEnvironment.h"

#include "ai/EngineModelRuntime.h"
#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "ai/OpenRouterService.h"
#include "ai/runtime/TinyQwen35.h"
#include "app/MainWindowStartup.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QUuid>

#include <functional>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Settings key the tests write the selection under. It has to be the key autoLoadSelectedModel
// reads, or the tests that expect a load would see none.
const QString selectedKey = QStringLiteral("selectedModelID");
// Must name a catalogue entry: the tests dereference catalogueModel(modelID) without checking it.
const QString modelID = QStringLiteral("qwen3.5-2b-4bit");
const QString failurePrefix = QStringLiteral("MacApp: Failed to auto-load model: ");

// The engine behind a gate: a load waits until the test opens it, so the test sees the load
// running however fast the tiny model loads.
class GatedRuntime : public LocalModelRuntime {
public:
    std::shared_ptr<LoadedLocalModel> load(const QString& folder, bool isVisionModel, const QStringList& endTexts,
                                           const std::function<void(double)>& progress, const CancellationToken& cancel) override
    {
        // The semaphore starts with no permits, so this blocks the calling thread until open() has
        // run. One open() lets one load through. The load has to run off the test's thread, which
        // would otherwise never get as far as open().
        m_gate.acquire();
        return m_engine.load(folder, isVisionModel, endTexts, progress, cancel);
    }
    void setCacheLimit(qint64 bytes) override { m_engine.setCacheLimit(bytes); }
    void clearCache() override { m_engine.clearCache(); }
    void open() { m_gate.release(); }

private:
    EngineModelRuntime m_engine;
    QSemaphore m_gate;
};

// Member order matters: defaults needs folder, and cloud needs defaults and keychain. The service
// comes last, so it is destroyed before the settings and cloud service it was built with.
struct StartupFixture {
    QString folder = makeTemporaryFolder(QStringLiteral("startup"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    // A random service name keeps one fixture's keychain entries apart from another's and from
    // real ones.
    Keychain keychain{QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    OpenRouterService cloud{defaults, keychain};
    std::unique_ptr<MLXService> mlx;

    explicit StartupFixture(std::shared_ptr<LocalModelRuntime> runtime = std::make_shared<EngineModelRuntime>())
    {
        // Stored before the service is built, so the service never sees settings without the
        // temporary folder.
        defaults.setValue(ModelStorageLocation::customPathKey, folder);
        mlx = std::make_unique<MLXService>(defaults, cloud, std::move(runtime));
    }

    QString modelFolder() const
    {
        return folder + QStringLiteral("/models/") + catalogueModel(modelID)->configuration.name;
    }

    // Puts a tiny model where modelFolder() points, which is what makes the selection count as
    // downloaded. Call it before autoLoad().
    void writeModel() const
    {
        runtime::test::TinyQwenWriter(runtime::test::TinyQwenDims{}, runtime::test::TinyQwenOptions{})
            .write(modelFolder().toStdString());
    }

    bool autoLoad()
    {
        bool loaded = false;
        // The lambda is a named local because a coroutine reads its captures through the lambda
        // object, which must live until the task ends; runToEnd finishes before either goes away.
        // If the task ends early, loaded stays false.
        auto run = [&]() -> QCoro::Task<void> { loaded = co_await autoLoadSelectedModel(*mlx, defaults); };
        EXPECT_FALSE(runToEnd(run()));
        return loaded;
    }
};

// Keeps the captured lines that begin with the failure prefix, in log order, so other logging
// during a load doesn't affect the count.
QStringList failureLines(const LogCapture& capture)
{
    QStringList lines;
    for (const QString& line : capture.lines()) {
        if (line.startsWith(failurePrefix))
            lines.append(line);
    }
    return lines;
}

}  // namespace

TEST(ModelAutoLoad, NothingLoadsWithoutADownloadedCatalogueSelection)
{
    struct Case {
        const char* name;
        // No value leaves the key unset, while an empty string is stored as a value; the two are
        // separate cases.
        std::optional<QString> selected;
    };
    const Case cases[] = {
        {"no selection", std::nullopt},
        {"empty selection", QString()},
        {"a cloud model", QStringLiteral("openai/gpt-4o-mini")},
        {"identifiers are compared exactly", modelID.toUpper()},
        {"a catalogue model that is not downloaded", modelID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture fixture;
        if (c.selected)
            fixture.defaults.setValue(selectedKey, *c.selected);
        LogCapture capture;
        EXPECT_FALSE(fixture.autoLoad());
        EXPECT_FALSE(fixture.mlx->loadedModelID());
        EXPECT_TRUE(failureLines(capture).isEmpty());
        // No case here calls writeModel(), so a folder at this path could only come from the
        // auto-load itself.
        EXPECT_FALSE(QFile::exists(fixture.modelFolder())) << "nothing is downloaded";
    }
}

TEST(ModelAutoLoad, DownloadedSelectionLoadsOnceAndIsNotLoadedAgain)
{
    StartupFixture fixture;
    fixture.writeModel();
    fixture.defaults.setValue(selectedKey, modelID);

    EXPECT_TRUE(fixture.autoLoad());
    // Checked again after the second call, so that its false means "already loaded" and not
    // "unloaded".
    EXPECT_EQ(fixture.mlx->loadedModelID(), modelID);
    EXPECT_FALSE(fixture.autoLoad()) << "a model already in memory is not loaded again";
    EXPECT_EQ(fixture.mlx->loadedModelID(), modelID);
}

TEST(ModelAutoLoad, FailedLoadWritesOneLineAndReportsNoLoad)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> damage;
        QString inLine;
    };
    const Case cases[] = {
        {"truncated weights",
         [](const QString& folder) {
             QFile weights(folder + QStringLiteral("/model.safetensors"));
             // ReadWrite keeps the existing bytes, where WriteOnly alone would empty the file.
             // Cutting to 64 leaves the format's 8-byte header length and at most 56 bytes of the
             // header it announces.
             ASSERT_TRUE(weights.open(QIODevice::ReadWrite));
             weights.resize(64);
         },
         QStringLiteral("model.safetensors")},
        // An added token with id -1 once corrupted the heap during the load.
        {"an added token with id -1",
         [](const QString& folder) {
             QFile tokenizer(folder + QStringLiteral("/tokenizer.json"));
             ASSERT_TRUE(tokenizer.open(QIODevice::ReadOnly));
             QJsonObject root = QJsonDocument::fromJson(tokenizer.readAll()).object();
             // Closed because the same QFile is opened again below for writing.
             tokenizer.close();
             QJsonArray added = root.value(QStringLiteral("added_tokens")).toArray();
             ASSERT_FALSE(added.isEmpty());
             QJsonObject first = added.first().toObject();
             first.insert(QStringLiteral("id"), -1);
             // Qt's JSON objects and arrays are values, so first is a copy: the changed token has
             // to go back into the array, and the array back into root, before the file is
             // written.
             added.replace(0, first);
             root.insert(QStringLiteral("added_tokens"), added);
             ASSERT_TRUE(tokenizer.open(QIODevice::WriteOnly | QIODevice::Truncate));
             tokenizer.write(QJsonDocument(root).toJson());
         },
         QStringLiteral("tokenizer.json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFixture fixture;
        fixture.writeModel();
        // The damage needs the files written above and must be done before autoLoad() reads them.
        c.damage(fixture.modelFolder());
        fixture.defaults.setValue(selectedKey, modelID);

        LogCapture capture;
        EXPECT_FALSE(fixture.autoLoad());
        EXPECT_FALSE(fixture.mlx->loadedModelID());
        const QStringList lines = failureLines(capture);
        // Stops the test here on a wrong count, since first() below needs a non-empty list.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(c.inLine)) << "the line carries the error: " << lines.first().toStdString();
        EXPECT_FALSE(fixture.defaults.contains(MLXService::loadInProgressKey)) << "a load that failed did finish";
    }
}

TEST(ModelAutoLoad, LoadThatNeverFinishedIsLeftToTheUser)
{
    // The test keeps its own pointer to the runtime so it can open the gate after the fixture has
    // taken it.
    const auto gated = std::make_shared<GatedRuntime>();
    StartupFixture fixture(gated);
    fixture.writeModel();
    fixture.defaults.setValue(selectedKey, modelID);

    // While a load runs, the settings say which model it is.
    auto loading = fixture.mlx->load(*catalogueModel(modelID), false);
    // The gate is still closed, so the load can't have finished. No event loop has run since
    // load() returned, so the mark must already be set by then.
    EXPECT_EQ(fixture.defaults.optionalString(MLXService::loadInProgressKey), modelID);
    // Must come before runToEnd, which would otherwise wait on a load that is held at the gate.
    gated->open();
    EXPECT_FALSE(runToEnd(std::move(loading)));
    EXPECT_FALSE(fixture.defaults.contains(MLXService::loadInProgressKey));

    // A process that ended during the load leaves the mark behind; the next start skips the
    // model and says why.
    StartupFixture next;
    next.writeModel();
    next.defaults.setValue(selectedKey, modelID);
    // Writing the mark by hand stands for the process that ended mid-load.
    next.defaults.setValue(MLXService::loadInProgressKey, modelID);
    LogCapture capture;
    EXPECT_FALSE(next.autoLoad());
    EXPECT_FALSE(next.mlx->loadedModelID());
    // Skipping is not a failed load: it writes no failure line, and the reason goes into the
    // service's error text, with the model's name.
    EXPECT_TRUE(failureLines(capture).isEmpty());
    EXPECT_TRUE(next.mlx->errorMessageText().contains(catalogueModel(modelID)->name));
    // The first skip must leave the mark in place, or this second call would load the model.
    EXPECT_FALSE(next.autoLoad()) << "every start leaves it to the user";

    // The user loads it, which clears the mark, and the start after that loads it again.
    EXPECT_FALSE(runToEnd(next.mlx->load(*catalogueModel(modelID), false)));
    EXPECT_TRUE(next.mlx->errorMessageText().isEmpty());
    EXPECT_FALSE(next.defaults.contains(MLXService::loadInProgressKey));
    // Without this the model would still be in memory, and autoLoad() would return false for that
    // reason.
    next.mlx->unloadModel();
    EXPECT_TRUE(next.autoLoad());
}
