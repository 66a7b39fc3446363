#pragma once

// A vector store over a fresh SQLite file: its own DataController (VectorDocument only, unless
// told), made the shared one for the test, and a service over it.

#include "models/VectorDocument.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "support/TestEnvironment.h"

#include <QHash>

#include <memory>

namespace tanvo::test {

// Hands out the vectors it was given, and none for any other text.
class TableEmbedding : public SentenceEmbedding {
public:
    QHash<QString, std::vector<double>> vectors;
    int dimension() const override { return 2; }
    std::optional<std::vector<double>> vector(QStringView text) const override
    {
        const auto found = vectors.constFind(text.toString());
        if (found == vectors.constEnd())
            return std::nullopt;
        return *found;
    }
};

struct VectorStore {
    explicit VectorStore(std::shared_ptr<const SentenceEmbedding> embedding = std::make_shared<SentenceEmbedder>(),
                         StoreSchema schema = StoreSchema{{&VectorDocument::schema()}})
        : folder(makeTemporaryFolder(QStringLiteral("vector"))),
          defaults(folder + QStringLiteral("/defaults.sqlite")),
          controller(folder + QStringLiteral("/Mosswick.store"), std::move(schema), defaults)
    {
        DataController::setSharedForTesting(&controller);
        service = std::make_unique<VectorDBService>(std::move(embedding));
    }
    ~VectorStore()
    {
        service.reset();
        DataController::setSharedForTesting(nullptr);
    }

    DataContext& context() { return controller.mainContext(); }
    QList<std::shared_ptr<VectorDocument>> stored() { return context().fetch<VectorDocument>(); }

    QString folder;
    UserDefaults defaults;
    DataController controller;
    std::unique_ptr<VectorDBService> service;
};

}  // namespace tanvo::test
