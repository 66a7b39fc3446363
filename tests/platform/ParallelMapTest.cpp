// The pool's work in which the caller takes part: every index exactly once whatever the count
// against the number of threads, results in input order, a throwing call passed on to the caller
// only once no call runs, and a call from inside every pool thread at once that still ends.
#include "platform/ParallelMap.h"
#include "platform/WorkerPool.h"
#include "support/FullThreadPool.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace tanvo;

TEST(ParallelMap, EveryIndexOnceAndResultsInOrder)
{
    const int threads = WorkerPool::shared()->maxThreadCount();
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(threads - 1), qsizetype(threads * 4 + 1), qsizetype(10'007)}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> calls(size_t(std::max<qsizetype>(count, 0)));
        Parallel::forEachIndex(count, [&](qsizetype index) { ++calls[size_t(index)]; });
        for (const auto& made : calls)
            EXPECT_EQ(made, 1);
        QList<int> input;
        for (int i = 0; i < count; ++i)
            input.append(i);
        const QList<QString> results = Parallel::mapped<QString>(input, [](int value) { return QString::number(value * 2); });
        ASSERT_EQ(results.size(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(results[i], QString::number(i * 2));
    }
}

TEST(ParallelMap, AThrowingCallReachesTheCallerOnceNoCallRuns)
{
    std::atomic<int> running = 0;
    std::atomic<int> runningAtEnd = -1;
    try {
        Parallel::forEachIndex(100'000, [&](qsizetype index) {
            ++running;
            if (index == 5000) {
                --running;
                throw std::runtime_error("bad element");
            }
            --running;
        });
        ADD_FAILURE() << "the exception did not come through";
    } catch (const std::runtime_error& error) {
        runningAtEnd = running.load();
        EXPECT_STREQ(error.what(), "bad element");
    }
    EXPECT_EQ(runningAtEnd, 0);
}

TEST(ParallelMap, EndsWhenEveryPoolThreadCallsAtOnce)
{
    constexpr int busy = 3;
    std::atomic<qint64> total = 0;
    EXPECT_TRUE(test::finishesOnAFullPool(busy, [&](int) {
        Parallel::forEachIndex(50'000, [&](qsizetype index) { total += index; });
    }));
    EXPECT_EQ(total, qint64(busy) * (50'000LL * 49'999 / 2));
}
