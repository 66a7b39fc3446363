// Hybrid search over a store of 100,000 passages of 512-dimension embeddings: 2,000 meetings of
// 48 chunks and four books of 1,000 passages. Prints the time to build and save the store; the
// decoding of every stored "embeddingJSON" by the strict and by the quick reader; then, over
// several reopenings of the store as the application starts: the time from opening the store
// to the in-memory index being ready (built in the background), the longest stretch the main
// thread did not run its event loop meanwhile (a 1 ms timer measures it), how long a search
// issued at once waited, and the first search once the index is ready; last the p50 / p95 / p99
// of top-10 searches over all categories and within one category. Log lines are discarded while
// measuring.
#include "models/VectorDocument.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/SentenceEmbedder.h"
#include "store/SimdDot.h"
#include "store/VectorDBService.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <time.h>

using namespace tanvo;
using Clock = std::chrono::steady_clock;

namespace {

// A word listed twice is drawn twice as often: "the" appears on two rows, so it turns up about
// twice as often as "budget".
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

// Words are drawn independently of each other, so a text may repeat one. With `words` at 0 the
// result is a lone full stop.
QString sentence(std::mt19937& random, int words)
{
    // Both ends of the distribution are included, hence the size minus one; without it the last
    // index would read past the array.
    std::uniform_int_distribution<size_t> pick(0, std::size(vocabulary) - 1);
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += u' ';
        text += QString::fromLatin1(vocabulary[pick(random)]);
    }
    return text + u'.';
}

// Converts to a floating-point count, so fractions survive: 1,500,000 ns gives 1.5, where an
// integer duration_cast would give 1.
double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Takes the samples by value because sorting reorders them. At least one sample is needed: with
// none, `size() - 1` wraps around and `back()` has nothing to read.
void printPercentiles(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // Nearest rank without interpolation. With 500 samples p95 is index 475 and p99 index 495;
    // with the 5 samples of the openings p50 is index 2, while p95 and p99 are both index 4, the
    // same value as the maximum.
    const auto at = [&](double fraction) { return samples[std::min(samples.size() - 1, size_t(fraction * double(samples.size())))]; };
    std::printf("%-34s n=%zu  p50=%.3f ms  p95=%.3f ms  p99=%.3f ms  max=%.3f ms\n", name, samples.size(), at(0.50), at(0.95),
                at(0.99), samples.back());
}

// One opening of the store as the application starts: the index builds in the background
// while the main thread runs its event loop, and a search is issued at once.
struct Opening {
    // Milliseconds throughout. `readyMs` counts from the start of the open and so includes
    // `openMs`; `earlySearchMs` counts from the moment the search was issued, just after the index
    // load was started.
    double openMs = 0, readyMs = 0, longestStretchMs = 0, longestBusyMs = 0, earlySearchMs = 0, firstSearchMs = 0;
};

// Processor time of the calling thread.
double threadMilliseconds()
{
    // This clock stands still while the thread sleeps or waits for a processor. 2 s and
    // 500,000,000 ns come out as 2500 ms; only differences between two readings on the same thread
    // mean anything.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A QCoro task starts at once and runs up to its first wait, so the search counts as issued when
// this is called. Everything but `issued` is a reference into the caller, which must therefore
// stay alive until `waitedMs` is written.
QCoro::Task<void> searchWhenReady(VectorDBService& service, const QString& query, Clock::time_point issued, double& waitedMs)
{
    co_await service.indexReady();
    service.hybridSearch(query, 10, std::nullopt, 0.0);
    waitedMs = milliseconds(Clock::now() - issued);
}

// Each call has a controller and a service of its own, so nothing held by them carries over to the
// next round. The order matters: open, take the baselines, start the load, issue the early search,
// then run the event loop until the index is ready and that search has answered.
Opening openAndSearch(const QString& path, UserDefaults& defaults, const QString& query)
{
    Opening opening;
    const auto opened = Clock::now();
    DataController controller(path, StoreSchema{{&VectorDocument::schema()}}, defaults);
    // Set before the service is made and cleared again before returning, because the controller is
    // a local and the shared pointer would otherwise outlive it.
    DataController::setSharedForTesting(&controller);
    VectorDBService service(std::make_shared<SentenceEmbedder>());
    opening.openMs = milliseconds(Clock::now() - opened);
    // The main thread's heartbeat: the longest gap between two ticks (from here on) is the
    // longest stretch in which it could not have answered the user; the processor time the
    // thread used in that gap tells its own work from a busy machine's scheduling.
    auto lastTick = Clock::now();
    // Both baselines are read before the load is started, so work that startIndexLoad() does on
    // this thread itself falls into the first measured gap.
    double lastBusy = threadMilliseconds();
    double longest = 0, longestBusy = 0;
    service.startIndexLoad();
    // Negative means "not answered yet"; the coroutine overwrites it with an elapsed time, which
    // cannot be negative, and the wait further down tests for that.
    double earlyMs = -1;
    auto early = searchWhenReady(service, query, Clock::now(), earlyMs);
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    // The lambda writes to locals by reference. The timer is declared after them and is thus
    // destroyed before them, and it ticks only while this thread runs events. Ticks at 10 ms and
    // 52 ms record a stretch of 42 ms.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double busy = threadMilliseconds();
        longest = std::max(longest, milliseconds(now - lastTick));
        longestBusy = std::max(longestBusy, busy - lastBusy);
        lastTick = now;
        lastBusy = busy;
    });
    heartbeat.start();
    QEventLoop loop;
    // Connected before the readiness test, so a load that finishes once the loop runs ends it. If
    // the index is ready already, the loop is skipped, since no further signal may come to end it.
    QObject::connect(&service, &VectorDBService::indexLoadFinished, &loop, &QEventLoop::quit);
    if (!service.isIndexReady())
        loop.exec();
    opening.readyMs = milliseconds(Clock::now() - opened);
    // The early search may resume only on a later turn of the event loop. Each pass sleeps until
    // an event arrives, and the heartbeat, still running, keeps supplying them; stop it only after
    // this loop.
    while (earlyMs < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    heartbeat.stop();
    // The gap since the last tick is still open and has to be counted too; it is the whole
    // measurement if the timer never fired.
    opening.longestStretchMs = std::max(longest, milliseconds(Clock::now() - lastTick));
    opening.longestBusyMs = std::max(longestBusy, threadMilliseconds() - lastBusy);
    opening.earlySearchMs = earlyMs;
    const auto begin = Clock::now();
    // The same query and limits as the early search, now timed without the wait for the index.
    service.hybridSearch(query, 10, std::nullopt, 0.0);
    opening.firstSearchMs = milliseconds(Clock::now() - begin);
    DataController::setSharedForTesting(nullptr);
    return opening;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The store and the settings live in this folder, which is deleted with the object. It is
    // declared first so that it goes last, after everything that has files open in it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Mosswick.store"));
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.sqlite")));
    Log::setSink([](const QString&) {});
    std::printf("AVX2/FMA dot product: %s\n", simd::hasAvx2Fma() ? "yes" : "no (scalar)");

    constexpr int meetings = 2000;
    constexpr int chunksPerMeeting = 48;
    constexpr int books = 4;
    constexpr int passagesPerBook = 1000;
    // 2,000 × 48 + 4 × 1,000 = 100,000.
    constexpr int passages = meetings * chunksPerMeeting + books * passagesPerBook;
    SentenceEmbedder embedder;
    // A fixed seed gives the same texts on every run with the same standard library; the UUIDs
    // still differ.
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> length(30, 60);
    // Outlives the block on purpose: it ends up holding the last meeting's category, which the
    // one-category searches at the end filter by.
    QString lastMeeting;
    {
        // This controller is closed at the end of the block, so the later rounds open a finished
        // store with no other controller on it.
        DataController controller(path, StoreSchema{{&VectorDocument::schema()}}, defaults);
        auto start = Clock::now();
        DataContext& context = controller.mainContext();
        for (int m = 0; m < meetings; ++m) {
            lastMeeting = QStringLiteral("meeting:") + uuidText(QUuid::createUuid());
            for (int c = 0; c < chunksPerMeeting; ++c) {
                const QString text = sentence(random, length(random));
                context.insert(std::make_shared<VectorDocument>(QUuid::createUuid(), text, *embedder.vector(text), lastMeeting));
            }
        }
        for (int b = 0; b < books; ++b) {
            for (int p = 0; p < passagesPerBook; ++p) {
                // Fifty passages to a chapter: passages 0 to 49 are chapter 1, passage 999 is
                // chapter 20.
                const QString text = QStringLiteral("[Chapter %1] ").arg(p / 50 + 1) + sentence(random, length(random));
                context.insert(std::make_shared<VectorDocument>(QUuid::createUuid(), text, *embedder.vector(text),
                                                                QStringLiteral("book:Book %1").arg(b)));
            }
        }
        // Includes making up the random texts as well as embedding and inserting them.
        const double embedMs = milliseconds(Clock::now() - start);
        start = Clock::now();
        context.save();
        std::printf("store: %d passages, embedded and inserted in %.0f ms, saved once in %.0f ms\n", passages, embedMs,
                    milliseconds(Clock::now() - start));

        start = Clock::now();
        std::vector<std::string> texts;
        {
            // The time is taken before the copying into `texts` begins. The inner block then lets
            // go of the fetched records, so the decoding below works on plain strings alone.
            const auto records = context.fetch<VectorDocument>();
            const double fetchMs = milliseconds(Clock::now() - start);
            for (const auto& record : records)
                texts.push_back(record->embeddingJSON().toStdString());
            std::printf("store fetch of every record through the data context: %.0f ms\n", fetchMs);
        }
        // Counts decoded numbers for the time per number: 100,000 embeddings of 512 make
        // 51,200,000, so 512 ms would print as 10.0 ns a number.
        size_t numbers = 0;
        start = Clock::now();
        for (const std::string& text : texts)
            numbers += decodeEmbeddingJSONStrictly(text)->size();
        const double strictMs = milliseconds(Clock::now() - start);
        std::vector<double> values;
        // A text the quick reader declines adds nothing, so the printed percentage is the share of
        // the numbers it could handle. `values` is reused from text to text.
        size_t quick = 0;
        start = Clock::now();
        for (const std::string& text : texts)
            quick += decodeCompactEmbeddingJSON(text, values) ? values.size() : 0;
        const double quickMs = milliseconds(Clock::now() - start);
        std::printf("decoding every embedding on one thread (%zu numbers): strict reader %.0f ms (%.1f ns a number), "
                    "quick reader %.0f ms (%.1f ns a number, %.2f %% of the numbers)\n",
                    numbers, strictMs, strictMs * 1e6 / double(numbers), quickMs, quickMs * 1e6 / double(numbers),
                    100.0 * double(quick) / double(numbers));
    }

    const QString query = QStringLiteral("When is the budget review?");
    std::vector<double> ready, stretch, busy, early, first;
    for (int round = 0; round < 5; ++round) {
        const Opening opening = openAndSearch(path, defaults, query);
        std::printf("opening %d: store opened in %.0f ms, index of %d passages ready %.0f ms after the open, longest "
                    "main-thread stretch %.1f ms (of which the thread's own work %.1f ms), a search issued at once "
                    "answered after %.0f ms, first search once ready %.2f ms\n",
                    round + 1, opening.openMs, passages, opening.readyMs, opening.longestStretchMs, opening.longestBusyMs,
                    opening.earlySearchMs, opening.firstSearchMs);
        ready.push_back(opening.readyMs);
        stretch.push_back(opening.longestStretchMs);
        busy.push_back(opening.longestBusyMs);
        early.push_back(opening.earlySearchMs);
        first.push_back(opening.firstSearchMs);
    }
    printPercentiles("store open to index ready", ready);
    printPercentiles("longest main-thread stretch", stretch);
    printPercentiles("  of it the main thread's own work", busy);
    printPercentiles("search issued during the build", early);
    printPercentiles("first search once ready", first);

    DataController controller(path, StoreSchema{{&VectorDocument::schema()}}, defaults);
    DataController::setSharedForTesting(&controller);
    VectorDBService service(std::make_shared<SentenceEmbedder>());
    const QStringList queries{
        "When is the budget review?",         "who owns the security audit",   "database migration costs",
        "What did Anna say about the launch?", "customer invoice payment",      "hiring a new candidate for design",
        "roadmap milestone deadline",         "next week's marketing forecast", "legal approval for the partner contract",
        "bug in the mobile release",
    };
    // An untimed search first: startIndexLoad() is not called on this service, so whatever a first
    // search has to prepare stays out of the samples.
    service.hybridSearch(queries.front(), 10, std::nullopt, 0.0);
    // 50 rounds of 10 queries give 500 samples in each list. The two kinds alternate, so a passing
    // slowdown of the machine touches both.
    std::vector<double> all, one;
    for (int round = 0; round < 50; ++round) {
        for (const QString& query : queries) {
            auto begin = Clock::now();
            const auto hits = service.hybridSearch(query, 10, std::nullopt, 0.0);
            all.push_back(milliseconds(Clock::now() - begin));
            begin = Clock::now();
            service.hybridSearch(query, 10, lastMeeting, 0.0);
            one.push_back(milliseconds(Clock::now() - begin));
            // Only the search over all categories is checked. A different count is printed and the
            // run goes on, but its timings then describe a different amount of work.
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
