// Hybrid search over a store of 100,000 passages of 512-dimension embeddings: 2,000 meetings of
// 48 chunks and four books of 1,000 passages. Prints the time to build and save the store, the
// first search (which loads the in-memory index) and the p50 / p95 / p99 of top-10 searches over
// all categories and within one category. Log lines are discarded while measuring.
#include "models/VectorDocument.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/SentenceEmbedder.h"
#include "store/SimdDot.h"
#include "store/VectorDBService.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace tanvo;
using Clock = std::chrono::steady_clock;

namespace {

const char* const vocabulary[] = {
    "budget", "review", "launch", "customer", "invoice", "contract", "design", "release", "security", "audit",
    "database", "server", "costs", "hiring", "candidate", "roadmap", "milestone", "deadline", "marketing", "sales",
    "forecast", "quarter", "revenue", "team", "meeting", "agenda", "decision", "risk", "owner", "follow",
    "schedule", "client", "project", "feedback", "prototype", "testing", "bug", "deploy", "migration", "cloud",
    "mobile", "website", "onboarding", "training", "support", "ticket", "priority", "estimate", "scope", "vendor",
    "the", "we", "will", "need", "to", "and", "for", "next", "week", "after", "before", "agreed", "discussed",
    "asked", "about", "with", "on", "by", "Friday", "Monday", "Anna", "Ben", "Carla", "David", "the", "a", "is",
    "plan", "update", "report", "numbers", "chart", "slides", "demo", "partner", "legal", "approval", "payment",
};

QString sentence(std::mt19937& random, int words)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(vocabulary) - 1);
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += u' ';
        text += QString::fromLatin1(vocabulary[pick(random)]);
    }
    return text + u'.';
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void printPercentiles(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) { return samples[std::min(samples.size() - 1, size_t(fraction * double(samples.size())))]; };
    std::printf("%-34s n=%zu  p50=%.3f ms  p95=%.3f ms  p99=%.3f ms  max=%.3f ms\n", name, samples.size(), at(0.50), at(0.95),
                at(0.99), samples.back());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.sqlite")));
    DataController controller(folder.filePath(QStringLiteral("Mosswick.store")), StoreSchema{{&VectorDocument::schema()}}, defaults);
    DataController::setSharedForTesting(&controller);
    Log::setSink([](const QString&) {});
    std::printf("AVX2/FMA dot product: %s\n", simd::hasAvx2Fma() ? "yes" : "no (scalar)");

    constexpr int meetings = 2000;
    constexpr int chunksPerMeeting = 48;
    constexpr int books = 4;
    constexpr int passagesPerBook = 1000;
    SentenceEmbedder embedder;
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> length(30, 60);

    auto start = Clock::now();
    DataContext& context = controller.mainContext();
    QString lastMeeting;
    for (int m = 0; m < meetings; ++m) {
        lastMeeting = QStringLiteral("meeting:") + uuidText(QUuid::createUuid());
        for (int c = 0; c < chunksPerMeeting; ++c) {
            const QString text = sentence(random, length(random));
            context.insert(std::make_shared<VectorDocument>(QUuid::createUuid(), text, *embedder.vector(text), lastMeeting));
        }
    }
    for (int b = 0; b < books; ++b) {
        for (int p = 0; p < passagesPerBook; ++p) {
            const QString text = QStringLiteral("[Chapter %1] ").arg(p / 50 + 1) + sentence(random, length(random));
            context.insert(std::make_shared<VectorDocument>(QUuid::createUuid(), text, *embedder.vector(text),
                                                            QStringLiteral("book:Book %1").arg(b)));
        }
    }
    const double embedMs = milliseconds(Clock::now() - start);
    start = Clock::now();
    context.save();
    const double saveMs = milliseconds(Clock::now() - start);
    std::printf("store: %d passages, embedded and inserted in %.0f ms, saved once in %.0f ms\n",
                meetings * chunksPerMeeting + books * passagesPerBook, embedMs, saveMs);

    start = Clock::now();
    size_t decoded = 0;
    {
        const auto records = context.fetch<VectorDocument>();
        const double fetchMs = milliseconds(Clock::now() - start);
        start = Clock::now();
        for (const auto& record : records)
            decoded += record->embeddingVector().size();
        std::printf("store fetch of every record: %.0f ms, decoding their embeddings: %.0f ms (%zu numbers)\n", fetchMs,
                    milliseconds(Clock::now() - start), decoded);
    }

    VectorDBService service(std::make_shared<SentenceEmbedder>());
    const QStringList queries{
        "When is the budget review?",         "who owns the security audit",   "database migration costs",
        "What did Anna say about the launch?", "customer invoice payment",      "hiring a new candidate for design",
        "roadmap milestone deadline",         "next week's marketing forecast", "legal approval for the partner contract",
        "bug in the mobile release",
    };
    start = Clock::now();
    service.hybridSearch(queries.front(), 10, std::nullopt, 0.0);
    std::printf("first search (loads the index of %d passages): %.0f ms\n", meetings * chunksPerMeeting + books * passagesPerBook,
                milliseconds(Clock::now() - start));

    std::vector<double> all, one;
    for (int round = 0; round < 50; ++round) {
        for (const QString& query : queries) {
            auto begin = Clock::now();
            const auto hits = service.hybridSearch(query, 10, std::nullopt, 0.0);
            all.push_back(milliseconds(Clock::now() - begin));
            begin = Clock::now();
            service.hybridSearch(query, 10, lastMeeting, 0.0);
            one.push_back(milliseconds(Clock::now() - begin));
            if (hits.size() != 10)
                std::printf("unexpected hit count %lld\n", static_cast<long long>(hits.size()));
        }
    }
    printPercentiles("top-10, all categories", all);
    printPercentiles("top-10, one meeting category", one);
    DataController::setSharedForTesting(nullptr);
    Log::setSink({});
    return 0;
}
