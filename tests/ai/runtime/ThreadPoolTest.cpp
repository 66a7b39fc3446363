// The kernels' thread pool: every index of a job is handed out exactly once, job after job, and
// replicated work is published once per chunk even while the thread that first took a chunk is
// held up (as when the system pauses a worker), without waiting for that thread. Inside a hot
// scope idle workers stay awake between jobs; once the last scope ends they sleep again.

#include "ai/runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>

using namespace tanvo::runtime;

namespace {

TEST(ThreadPool, EveryIndexRunsOnceInManyConsecutiveJobs) {
    ThreadPool pool(4);
    struct Case {
        int count;
        int grain;
    };
    // Below, at and above the grain (run on the caller alone or split), and many short jobs in
    // a row as a decode step issues them.
    const Case cases[] = {{1, 1}, {7, 8}, {8, 8}, {9, 8}, {100, 1}, {1000, 16}, {4099, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " grain " + std::to_string(c.grain));
        std::vector<std::atomic<int>> hits(std::size_t(c.count));
        for (int repeat = 0; repeat < 200; ++repeat)
            pool.parallelFor(c.count, c.grain, [&](int begin, int end) {
                ASSERT_LE(0, begin);
                ASSERT_LT(begin, end);
                ASSERT_LE(end, c.count);
                for (int i = begin; i < end; ++i) hits[std::size_t(i)].fetch_add(1);
            });
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[std::size_t(i)].load(), 200) << "index " << i;
    }
}

// Squares of the indices; the first chunk a worker (not the caller) computes blocks until the
// test releases it, as a worker the system has paused would.
class SquaresWork final : public ReplicableWork {
public:
    SquaresWork(int count, std::thread::id caller) : caller_(caller), results_(std::size_t(count), -1), published_(std::size_t(count)) {}

    std::size_t scratchFloats(int begin, int end) const override { return std::size_t(end - begin); }

    void compute(int begin, int end, float* scratch) const override {
        if (std::this_thread::get_id() != caller_ && !blocked_.exchange(true)) {
            heldChunk_ = begin;
            while (!released_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = begin; i < end; ++i) scratch[i - begin] = float(i) * float(i);
        // Slow enough that the workers wake and take chunks of their own.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    void publish(int begin, int end, const float* scratch) const override {
        for (int i = begin; i < end; ++i) {
            results_[std::size_t(i)] = scratch[i - begin];
            published_[std::size_t(i)].fetch_add(1);
        }
    }

    std::thread::id caller_;
    mutable std::vector<float> results_;
    mutable std::vector<std::atomic<int>> published_;
    mutable std::atomic<bool> blocked_{false};
    mutable std::atomic<bool> released_{false};
    mutable std::atomic<int> heldChunk_{-1};
};

TEST(ThreadPool, ReplicatedWorkFinishesWithoutAHeldWorker) {
    ThreadPool pool(4);
    const int count = 96;
    auto work = std::make_shared<SquaresWork>(count, std::this_thread::get_id());
    pool.parallelForReplicated(count, 1, work);
    // parallelForReplicated returned while a worker may still be held inside a chunk.
    const bool workerWasHeld = work->blocked_.load();
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(work->published_[std::size_t(i)].load(), 1) << "index " << i;
        ASSERT_EQ(work->results_[std::size_t(i)], float(i) * float(i)) << "index " << i;
    }
    work->released_ = true;
    pool.waitUntilIdle();
    // The held run finished after its chunk was published by a replica and published nothing.
    for (int i = 0; i < count; ++i) ASSERT_EQ(work->published_[std::size_t(i)].load(), 1) << "index " << i;
    if (!workerWasHeld) GTEST_SKIP() << "no worker took a chunk before the caller finished the job";
    EXPECT_GE(work->heldChunk_.load(), 0);
}

TEST(ThreadPool, ReplicatedWorkRunsAloneOnASingleThread) {
    ThreadPool pool(1);
    auto work = std::make_shared<SquaresWork>(10, std::this_thread::get_id());
    pool.parallelForReplicated(10, 1, work);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(work->results_[std::size_t(i)], float(i) * float(i));
}

// Polls until the condition holds or five seconds have passed.
bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs one job that every worker takes part in.
void runJob(ThreadPool& pool) {
    std::atomic<int> sum{0};
    pool.parallelFor(1000, 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) sum.fetch_add(i);
    });
    ASSERT_EQ(sum.load(), 999 * 1000 / 2);
}

// A gap between jobs a few times longer than the spin of an idle worker outside any scope,
// well within the one inside a scope.
void idleGap() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

TEST(ThreadPool, WorkersStayAwakeInsideAHotScopeAndSleepAfterIt) {
    ThreadPool pool(4);
    const int workers = pool.size() - 1;
    runJob(pool);
    ASSERT_TRUE(eventually([&] { return pool.sleepingWorkers() == workers; })) << "idle workers never slept";
    {
        ThreadPool::HotScope hot(pool);
        // On a loaded machine a woken worker may take a while to run at all.
        runJob(pool);
        ASSERT_TRUE(eventually([&] { return pool.sleepingWorkers() == 0; }));
        for (int step = 0; step < 20; ++step) {
            runJob(pool);
            idleGap();
            EXPECT_EQ(pool.sleepingWorkers(), 0) << "step " << step;
        }
    }
    EXPECT_TRUE(eventually([&] { return pool.sleepingWorkers() == workers; })) << "workers kept spinning after the scope";
    runJob(pool);  // and the sleeping workers still wake for work
}

TEST(ThreadPool, OverlappingHotScopesKeepWorkersAwakeUntilTheLastEnds) {
    ThreadPool pool(3);
    const int workers = pool.size() - 1;
    auto first = std::make_unique<ThreadPool::HotScope>(pool);
    std::unique_ptr<ThreadPool::HotScope> second;
    std::thread([&] { second = std::make_unique<ThreadPool::HotScope>(pool); }).join();
    {
        ThreadPool::HotScope nested(pool);
        runJob(pool);
    }
    first.reset();
    runJob(pool);
    ASSERT_TRUE(eventually([&] { return pool.sleepingWorkers() == 0; }));
    idleGap();
    EXPECT_EQ(pool.sleepingWorkers(), 0) << "a scope still lives";
    std::thread([&] { second.reset(); }).join();
    EXPECT_TRUE(eventually([&] { return pool.sleepingWorkers() == workers; }));
}

// Work whose chunks block on every worker until the test releases them, as when the system
// pauses all of them: the caller computes the rest and replicates the held chunks.
class HeldByWorkers final : public ReplicableWork {
public:
    explicit HeldByWorkers(std::thread::id caller) : caller_(caller) {}
    std::size_t scratchFloats(int begin, int end) const override { return std::size_t(end - begin); }
    void compute(int begin, int end, float* scratch) const override {
        if (std::this_thread::get_id() != caller_) {
            held_.fetch_add(1);
            while (!released_.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        for (int i = begin; i < end; ++i) scratch[i - begin] = float(i);
    }
    void publish(int, int, const float*) const override {}

    std::thread::id caller_;
    mutable std::atomic<int> held_{0};
    mutable std::atomic<bool> released_{false};
};

// Many replicated chunks within a few jobs mean the system is pausing the pool's threads: for a
// while idle workers then sleep between jobs even inside a hot scope.
TEST(ThreadPool, ManyReplicatedChunksStopHotSpinningForAWhile) {
    ThreadPool pool(4);
    ThreadPool::HotScope hot(pool);
    int held = 0;
    for (int job = 0; job < 20 && held < 8; ++job) {
        auto work = std::make_shared<HeldByWorkers>(std::this_thread::get_id());
        pool.parallelForReplicated(64, 1, work);
        work->released_ = true;
        pool.waitUntilIdle();
        held += work->held_.load();
    }
    if (held < 8) GTEST_SKIP() << "the workers rarely took a chunk before the caller finished";
    // Gaps far shorter than a hot worker spins: without the pause they would never sleep.
    int mostAsleep = 0;
    for (int step = 0; step < 10; ++step) {
        runJob(pool);
        idleGap();
        mostAsleep = std::max(mostAsleep, pool.sleepingWorkers());
    }
    EXPECT_GT(mostAsleep, 0);
}

TEST(ThreadPool, PoolDestroyedWhileHotStopsItsSpinningWorkers) {
    auto pool = std::make_unique<ThreadPool>(4);
    auto hot = std::make_unique<ThreadPool::HotScope>(*pool);
    for (int i = 0; i < 5; ++i) runJob(*pool);
    pool.reset();  // joins workers that are spinning, not sleeping
    hot.reset();   // a scope that outlived its pool ends harmlessly
    SUCCEED();
}

}  // namespace
