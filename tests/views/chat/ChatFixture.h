#pragma once

// The chat views over real parts: a throwaway application store (SQLite) that is also the shared
// one, the model service over a scripted engine (answers played back piece by piece) and a cloud
// client talking to a local HTTP server, a vector store with the built-in sentence embedder on
// that store, the meeting insight service, a document index, and an app notification centre of
// the test's own.

#include "OpenRouterTestSupport.h"
#include "ScriptedRuntime.h"
#include "support/AsyncTestSupport.h"

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "analysis/MeetingIntelligenceService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Json.h"
#include "store/DataController.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "views/chat/ChatServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace tanvo::test {

// The cloud service's streamed answer: one event per piece, then the end.
inline std::string cloudEvents(const QStringList& pieces)
{
    std::string body;
    for (const QString& piece : pieces)
        body += "data: " + Json::Value({{"choices", {{{"delta", {{"content", piece.toStdString()}}}}}}}).dump() + "\n\n";
    return body + "data: [DONE]\n\n";
}

inline GenerationEvent piece(const char* text)
{
    return QString::fromUtf8(text);
}

struct ChatFixture : CloudFixture {
    QString modelsFolder = makeTemporaryFolder(QStringLiteral("chat-models"));
    QString storePath = makeTemporaryFolder(QStringLiteral("chat-store")) + QStringLiteral("/Mosswick.store");
    std::unique_ptr<DataController> store;
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    std::unique_ptr<MLXService> mlx;
    std::unique_ptr<VectorDBService> vectors;
    std::unique_ptr<MeetingIntelligenceService> intelligence;
    std::unique_ptr<MacPDFIndexService> documents;
    AppNotificationCenter notifications;

    // Starts the cloud server (handlers registered beforehand) and every service; `key` null:
    // no cloud key.
    void startChat(const QString& key = QString())
    {
        defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
        defaults->setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        UserDefaults::setStandardForTesting(defaults.get());
        openStore();
        start(key);
        mlx = std::make_unique<MLXService>(*defaults, *service, runtime, MLXService::Options{qint64(16) * 1024 * 1024 * 1024});
        vectors = std::make_unique<VectorDBService>(std::make_shared<SentenceEmbedder>(), [this]() -> DataContext& { return context(); });
        intelligence = std::make_unique<MeetingIntelligenceService>(*mlx, *vectors);
        intelligence->setModelContext(&context());
        documents = std::make_unique<MacPDFIndexService>([this]() -> VectorDBService& { return *vectors; },
                                                         [this]() -> UserDefaults& { return *defaults; },
                                                         makeTemporaryFolder(QStringLiteral("chat-documents")));
    }

    // Opens (again) the store file; the shared data store is this one.
    void openStore()
    {
        DataController::setSharedForTesting(nullptr);
        store.reset();
        store = std::make_unique<DataController>(storePath, applicationStoreSchema(), *defaults);
        store->mainContext().setAutosaveEnabled(false);
        DataController::setSharedForTesting(store.get());
    }

    ~ChatFixture()
    {
        documents.reset();
        intelligence.reset();
        vectors.reset();
        mlx.reset();
        DataController::setSharedForTesting(nullptr);
        store.reset();
        UserDefaults::setStandardForTesting(nullptr);
    }

    DataContext& context() { return store->mainContext(); }

    ChatServices services()
    {
        return {&context(), defaults.get(), mlx.get(), service.get(), intelligence.get(), &notifications, documents.get(), vectors.get()};
    }

    // A catalogue model on disk (so a model is available), optionally loaded.
    void installModel(const QString& id, bool load)
    {
        makeModelFolder(modelsFolder + QStringLiteral("/models/") + catalogueModel(id)->configuration.name);
        if (load)
            EXPECT_FALSE(runToEnd(mlx->load(*catalogueModel(id), false)));
    }

    void script(QList<GenerationEvent> events)
    {
        QMutexLocker lock(&runtime->state->mutex);
        runtime->state->events = std::move(events);
    }

    template <typename T>
    std::shared_ptr<T> insert(std::shared_ptr<T> record)
    {
        context().insert(record);
        return record;
    }
    void save() { context().save(); }
};

}  // namespace tanvo::test
