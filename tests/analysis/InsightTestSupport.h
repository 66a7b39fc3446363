#pragma once

// The meeting insight service over the scripted model of `AnalysisTestSupport.h`, a real vector
// store on the same SQLite file (embedding that can be made to fail from a given call on), and
// the shared project and client services pointed at that store.

#include "AnalysisTestSupport.h"
#include "analysis/MeetingIntelligenceService.h"
#include "store/ClientService.h"
#include "store/ProjectService.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"

#include <atomic>

namespace tanvo::test {

// The built-in embedder, failing every call from number `failFromCall` on (0: never).
class CountingEmbedding : public SentenceEmbedding {
public:
    mutable std::atomic<int> calls{0};
    std::atomic<int> failFromCall{0};
    int dimension() const override { return m_embedder.dimension(); }
    std::optional<std::vector<double>> vector(QStringView text) const override
    {
        const int call = ++calls;
        if (failFromCall > 0 && call >= failFromCall)
            return std::nullopt;
        return m_embedder.vector(text);
    }

private:
    SentenceEmbedder m_embedder;
};

template <typename T>
T awaitValue(QCoro::Task<T> task)
{
    std::optional<T> value;
    auto run = [](QCoro::Task<T> inner, std::optional<T>& out) -> QCoro::Task<void> { out = co_await std::move(inner); };
    const auto failure = runToEnd(run(std::move(task), value));
    if (failure)
        throw *failure;
    return std::move(*value);
}

struct InsightFixture : ModelFixture {
    std::shared_ptr<CountingEmbedding> embedding = std::make_shared<CountingEmbedding>();
    std::unique_ptr<VectorDBService> vectorDB;
    std::unique_ptr<MeetingIntelligenceService> service;

    explicit InsightFixture(bool withLocalModel = true) : ModelFixture(withLocalModel)
    {
        vectorDB = std::make_unique<VectorDBService>(embedding, [this]() -> DataContext& { return context(); });
        service = std::make_unique<MeetingIntelligenceService>(*mlx, *vectorDB);
        service->setModelContext(&context());
        ProjectService::shared().setModelContext(&context());
        ClientService::shared().setModelContext(&context());
    }
    ~InsightFixture()
    {
        ProjectService::shared().setModelContext(nullptr);
        ClientService::shared().setModelContext(nullptr);
        service.reset();
        vectorDB.reset();
    }

    QList<std::shared_ptr<VectorDocument>> documents(const Meeting& meeting)
    {
        FetchDescriptor descriptor;
        descriptor.whereEqual(QStringLiteral("category"), meeting.vectorSourceID());
        return context().fetch<VectorDocument>(descriptor);
    }
};

}  // namespace tanvo::test
