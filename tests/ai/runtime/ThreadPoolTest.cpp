// The kernels' thread pool: every index of a job is handed out exactly once, job after job, and
// replicated work is published once per chunk even while the threads that took a chunk are held
// up (as when the system pauses workers), without waiting for them. Inside a hot scope idle
// workers stay awake between jobs; once the last scope ends they sleep again. Held workers are
// made by work that blocks on them; every wait is on a condition, so a loaded machine only makes
// the tests slower.

#include "ai/runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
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
    for (const auto order : {ThreadPool::Order::stretches, ThreadPool::Order::interleaved})
        for (const auto& c : cases) {
            SCOPED_TRACE("count " + std::to_string(c.count) + " grain " + std::to_string(c.grain) +
                         (order == ThreadPool::Order::stretches ? ", stretches" : ", interleaved"));
            std::vector<std::atomic<int>> hits(std::size_t(c.count));
            for (int repeat = 0; repeat < 200; ++repeat)
                pool.parallelFor(
                    c.count, c.grain,
                    [&](int begin, int end) {
                        ASSERT_LE(0, begin);
                        ASSERT_LT(begin, end);
                        ASSERT_LE(end, c.count);
                        for (int i = begin; i < end; ++i) hits[std::size_t(i)].fetch_add(1);
                    },
                    order);
            for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[std::size_t(i)].load(), 200) << "index " << i;
        }
}

// Work that counts how often each index is published.
class CountedWork final : public ReplicableWork {
public:
    explicit CountedWork(int count) : published_(std::size_t(count)) {}
    std::size_t scratchFloats(int begin, int end) const override { return std::size_t(end - begin); }
    void compute(int begin, int end, float* scratch) const override {
        for (int i = begin; i < end; ++i) scratch[i - begin] = float(i);
    }
    void publish(int begin, int end, const float* scratch) const override {
        for (int i = begin; i < end; ++i) published_[std::size_t(i)].fetch_add(int(scratch[i - begin]) == i ? 1 : 100);
    }
    int publishedAt(int i) const { return published_[std::size_t(i)].load(); }

private:
    mutable std::vector<std::atomic<int>> published_;
};

// The pool uses a job object again once no worker reads it: a job after a larger one, a plain
// job after a replicated one and either order after the other each run every index of their own
// once, and nothing of the job before (a chunk left marked as published, a work object or a
// layout of the one before would show here); a finished job's work object is given up.
TEST(ThreadPool, AJobObjectUsedAgainRunsOnlyItsOwnJob) {
    ThreadPool pool(4);
    const int counts[] = {4099, 7, 100, 1000, 9, 64};
    std::weak_ptr<const CountedWork> firstWork;
    for (int round = 0; round < 300; ++round) {
        const int count = counts[round % std::size(counts)];
        SCOPED_TRACE("job " + std::to_string(round) + " of " + std::to_string(count));
        if (round % 3 == 0) {
            auto work = std::make_shared<const CountedWork>(count);
            if (round == 0) firstWork = work;
            pool.parallelForReplicated(count, 1, work);
            for (int i = 0; i < count; ++i) ASSERT_EQ(work->publishedAt(i), 1) << "index " << i;
        } else {
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
            const auto order = round % 3 == 1 ? ThreadPool::Order::stretches : ThreadPool::Order::interleaved;
            pool.parallelFor(
                count, 1,
                [&](int begin, int end) {
                    ASSERT_LE(end, count);
                    for (int i = begin; i < end; ++i) hits[std::size_t(i)].fetch_add(1);
                },
                order);
            for (int i = 0; i < count; ++i) ASSERT_EQ(hits[std::size_t(i)].load(), 1) << "index " << i;
        }
    }
    // The first job's object has been used again or freed by now, its work object with it,
    // unless a worker still reads it: more jobs let it go.
    const std::function<void(int, int)> nothing = [](int, int) {};
    for (int more = 0; more < 100000 && !firstWork.expired(); ++more) pool.parallelFor(64, 1, nothing);
    EXPECT_TRUE(firstWork.expired());
}

// Each thread starts at a stretch of the job of its own (a product's rows then stream to it as
// one run, the kernels' fetching ahead running on from one chunk into the next), not at the
// chunk next to another thread's. The first chunk of every thread waits until all the threads
// have begun one, so none takes another's stretch meanwhile.
TEST(ThreadPool, EachThreadStartsAtAStretchOfItsOwn) {
    ThreadPool pool(4);
    const int count = 4000;
    std::mutex mutex;
    std::condition_variable begun;
    std::map<std::thread::id, int> firstBegins;
    bool allBegun = false;
    pool.parallelFor(count, 1, [&](int begin, int) {
        std::unique_lock lock(mutex);
        if (firstBegins.count(std::this_thread::get_id()) != 0) return;
        firstBegins[std::this_thread::get_id()] = begin;
        if (int(firstBegins.size()) == pool.size()) {
            allBegun = true;
            begun.notify_all();
        }
        // A minute at most: on a loaded machine a woken worker may take long to run.
        begun.wait_for(lock, std::chrono::minutes(1), [&] { return allBegun; });
    });
    ASSERT_TRUE(allBegun) << "not every thread took part";
    std::vector<int> begins;
    for (const auto& [thread, begin] : firstBegins) begins.push_back(begin);
    std::sort(begins.begin(), begins.end());
    for (std::size_t i = 1; i < begins.size(); ++i)
        EXPECT_GE(begins[i] - begins[i - 1], count / pool.size() / 2) << "threads began at " << begins[i - 1] << " and " << begins[i];
    // The stretches the pool tells of (for fetching a thread's part ahead) are where the threads
    // began, the caller's first; they follow one another over the whole job.
    EXPECT_EQ(firstBegins[std::this_thread::get_id()], ThreadPool::stretchOf(count, 1, pool.size(), 0).begin);
    std::vector<int> stretchBegins;
    int end = 0;
    for (int t = 0; t < pool.size(); ++t) {
        const ThreadPool::Stretch stretch = ThreadPool::stretchOf(count, 1, pool.size(), t);
        EXPECT_EQ(stretch.begin, end) << "thread " << t;
        EXPECT_LT(stretch.begin, stretch.end) << "thread " << t;
        end = stretch.end;
        stretchBegins.push_back(stretch.begin);
    }
    EXPECT_EQ(end, count);
    EXPECT_EQ(stretchBegins, begins);
}

TEST(ThreadPool, StretchesOfSmallJobsLeaveThreadsOut) {
    struct Case {
        int count, grain, poolSize, thread;
        ThreadPool::Stretch expected;
    };
    const Case cases[] = {
        {1, 1, 4, 0, {0, 1}},   {1, 1, 4, 1, {0, 0}},    // one index: the caller alone
        {8, 8, 4, 0, {0, 8}},   {8, 8, 4, 3, {0, 0}},    // at the grain: not handed out
        {3, 1, 4, 2, {2, 3}},   {3, 1, 4, 3, {0, 0}},    // fewer indices than threads
        {100, 1, 1, 0, {0, 100}}, {100, 1, 4, 4, {0, 0}},  // no workers; past the pool
    };
    for (const Case& c : cases) {
        const ThreadPool::Stretch stretch = ThreadPool::stretchOf(c.count, c.grain, c.poolSize, c.thread);
        EXPECT_EQ(stretch.begin, c.expected.begin) << c.count << " of grain " << c.grain << ", thread " << c.thread;
        EXPECT_EQ(stretch.end, c.expected.end) << c.count << " of grain " << c.grain << ", thread " << c.thread;
    }
}

// Polls until the condition holds or a minute has passed: on a loaded machine a thread that
// was woken may take long to run.
bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Squares of the indices. Chunks computed on a worker (not the caller) block until the test
// releases them, as on a worker the system has paused; only the first `holdAtMost` of them
// block. `onCaller` runs before each chunk the caller computes (to let the test wait there for
// the workers), and a chunk the caller computes while a worker holds it is a replica.
class HeldWork final : public ReplicableWork {
public:
    HeldWork(int count, std::thread::id caller, int holdAtMost = std::numeric_limits<int>::max())
        : caller_(caller), holdAtMost_(holdAtMost), results_(std::size_t(count), -1), published_(std::size_t(count)) {}

    std::size_t scratchFloats(int begin, int end) const override { return std::size_t(end - begin); }

    void compute(int begin, int end, float* scratch) const override {
        if (std::this_thread::get_id() == caller_) {
            if (onCaller) onCaller(begin);
        } else if (holds_.fetch_add(1) < holdAtMost_) {
            {
                std::lock_guard lock(mutex_);
                heldBegins_.push_back(begin);
            }
            held_.fetch_add(1);
            while (!released_.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        for (int i = begin; i < end; ++i) scratch[i - begin] = float(i) * float(i);
    }

    void publish(int begin, int end, const float* scratch) const override {
        for (int i = begin; i < end; ++i) {
            results_[std::size_t(i)] = scratch[i - begin];
            published_[std::size_t(i)].fetch_add(1);
        }
    }

    bool isHeld(int begin) const {
        std::lock_guard lock(mutex_);
        return std::find(heldBegins_.begin(), heldBegins_.end(), begin) != heldBegins_.end();
    }

    // Every index published exactly once, with its square.
    void expectPublishedOnce() const {
        for (std::size_t i = 0; i < results_.size(); ++i) {
            ASSERT_EQ(published_[i].load(), 1) << "index " << i;
            ASSERT_EQ(results_[i], float(i) * float(i)) << "index " << i;
        }
    }

    std::function<void(int begin)> onCaller;
    std::thread::id caller_;
    int holdAtMost_;
    mutable std::vector<float> results_;
    mutable std::vector<std::atomic<int>> published_;
    mutable std::atomic<int> holds_{0};
    mutable std::atomic<int> held_{0};  // worker runs that blocked
    mutable std::atomic<bool> released_{false};
    mutable std::mutex mutex_;
    mutable std::vector<int> heldBegins_;
};

// Makes the caller's first chunk wait until `workers` workers hold a chunk of `work`.
void callerWaitsForHeldWorkers(HeldWork& work, int workers) {
    work.onCaller = [&work, workers, first = std::make_shared<std::atomic<bool>>(true)](int) {
        if (first->exchange(false)) {
            EXPECT_TRUE(eventually([&] { return work.held_.load() >= workers; }));
        }
    };
}

// Runs `job`; if it has not returned after two minutes, `rescue` lets the threads it waits on
// go, so that a pool waiting on a held thread fails the test instead of hanging it.
bool returnsUnrescued(const std::function<void()>& job, const std::function<void()>& rescue) {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false, rescued = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finishedChanged.wait_for(lock, std::chrono::minutes(2), [&] { return finished; })) return;
        rescued = true;
        lock.unlock();
        rescue();
    });
    job();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    finishedChanged.notify_one();
    watchdog.join();
    return !rescued;
}

// Work that notes which threads asked the caches for the next job's part, and holds them there
// until the next job comes (as a long fetch would), so that a worker which did not stop then
// would never take part in another job.
class FetchingWork final : public ReplicableWork {
public:
    std::size_t scratchFloats(int begin, int end) const override { return std::size_t(end - begin); }
    void compute(int, int, float*) const override {}
    void publish(int, int, const float*) const override {}
    void fetchAhead(int thread, int poolSize, const std::function<bool()>& stop) const override {
        {
            std::lock_guard lock(mutex);
            threads.insert(thread);
            poolSizes.insert(poolSize);
        }
        calls.fetch_add(1);
        while (!stop()) std::this_thread::yield();
        stopped.fetch_add(1);
    }
    mutable std::mutex mutex;
    mutable std::set<int> threads, poolSizes;
    mutable std::atomic<int> calls{0}, stopped{0};
};

// Once done with a replicated job, the workers ask for their part of the next one, and so they
// do after a plain job that follows it (an attention step between two products); the next job
// ends what they are doing, and every worker takes part in it and in the jobs after.
TEST(ThreadPool, WorkersFetchAheadUntilTheNextJobComes) {
    ThreadPool pool(4);
    const ThreadPool::HotScope hot(pool);
    const auto work = std::make_shared<const FetchingWork>();
    pool.parallelForReplicated(64, 1, work);
    ASSERT_TRUE(eventually([&] { return work->calls.load() == 3; })) << "not every worker asked for its part";
    {
        std::lock_guard lock(work->mutex);
        EXPECT_EQ(work->threads, (std::set<int>{1, 2, 3}));
        EXPECT_EQ(work->poolSizes, std::set<int>{4});
    }
    std::set<std::thread::id> ran;
    std::mutex gate;
    std::condition_variable allCame;
    // A plain job whose every thread waits for the others: it ends only if all four took part.
    const auto everyThreadTakesPart = [&] {
        ran.clear();
        pool.parallelFor(4, 1, [&](int, int) {
            std::unique_lock lock(gate);
            ran.insert(std::this_thread::get_id());
            allCame.notify_all();
            allCame.wait_for(lock, std::chrono::minutes(1), [&] { return ran.size() == 4; });
        });
        std::lock_guard lock(gate);
        return ran.size() == 4;
    };
    EXPECT_TRUE(everyThreadTakesPart());
    EXPECT_EQ(work->stopped.load(), 3);
    // After the plain job the workers go on with the replicated job's next part, and the next
    // job stops them again.
    EXPECT_TRUE(eventually([&] { return work->calls.load() == 6; }));
    EXPECT_TRUE(everyThreadTakesPart());
    EXPECT_EQ(work->stopped.load(), 6);
}

TEST(ThreadPool, ReplicatedWorkFinishesWithoutAHeldWorker) {
    ThreadPool pool(4);
    const int count = 96;
    auto work = std::make_shared<HeldWork>(count, std::this_thread::get_id(), 1);
    callerWaitsForHeldWorkers(*work, 1);
    ASSERT_TRUE(returnsUnrescued([&] { pool.parallelForReplicated(count, 1, work); }, [&] { work->released_ = true; }))
        << "the job waited for the held worker";
    // parallelForReplicated returned while the worker is still held inside its chunk.
    EXPECT_EQ(work->held_.load(), 1);
    work->expectPublishedOnce();
    work->released_ = true;
    pool.waitUntilIdle();
    // The held run finished after its chunk was published by a replica and published nothing.
    work->expectPublishedOnce();
}

// A worker that comes late to a job, when every chunk is taken and overdue, replicates a chunk
// that another worker holds; if the system pauses it too, the caller must not wait for either.
TEST(ThreadPool, ReplicatedWorkFinishesWhileAWorkerReplicaIsHeldToo) {
    ThreadPool pool(4);
    const auto caller = std::this_thread::get_id();
    // The first job leaves one worker (the late one) held after the job returned.
    auto first = std::make_shared<HeldWork>(64, caller, 1);
    callerWaitsForHeldWorkers(*first, 1);
    pool.parallelForReplicated(64, 1, first);
    ASSERT_EQ(first->held_.load(), 1);
    // In the second, the two other workers hold their chunks. When the caller replicates one,
    // the late worker is let go: it finds nothing left to take and replicates the other held
    // chunk, where it is held too.
    auto second = std::make_shared<HeldWork>(64, caller);
    second->onCaller = [&, waited = false, lateWorkerLetGo = false](int begin) mutable {
        if (!waited) {
            waited = true;
            EXPECT_TRUE(eventually([&] { return second->held_.load() >= 2; }));
        } else if (!lateWorkerLetGo && second->isHeld(begin)) {
            lateWorkerLetGo = true;
            first->released_ = true;
            EXPECT_TRUE(eventually([&] { return second->held_.load() >= 3; })) << "the late worker replicated nothing";
        }
    };
    EXPECT_TRUE(returnsUnrescued([&] { pool.parallelForReplicated(64, 1, second); },
                                 [&] {
                                     first->released_ = true;
                                     second->released_ = true;
                                 }))
        << "the caller waited for a held worker's replica";
    EXPECT_EQ(second->held_.load(), 3);
    second->expectPublishedOnce();
    first->released_ = true;
    second->released_ = true;
    pool.waitUntilIdle();
    first->expectPublishedOnce();
    second->expectPublishedOnce();
}

TEST(ThreadPool, ReplicatedWorkRunsAloneOnASingleThread) {
    ThreadPool pool(1);
    auto work = std::make_shared<HeldWork>(10, std::this_thread::get_id());
    pool.parallelForReplicated(10, 1, work);
    work->expectPublishedOnce();
}

// Whether every thread of `pool` began a chunk of a job of `count` chunks: each thread's first
// chunk waits for the others (a minute at most: on a loaded machine a woken worker may take long
// to run), then runs `body`, as every later chunk does.
bool everyThreadTakesPart(ThreadPool& pool, int count, const std::function<void(int begin, int end)>& body) {
    std::mutex mutex;
    std::condition_variable begun;
    std::set<std::thread::id> threads;
    bool allBegun = false;
    pool.parallelFor(count, 1, [&](int begin, int end) {
        {
            std::unique_lock lock(mutex);
            if (threads.insert(std::this_thread::get_id()).second) {
                if (int(threads.size()) == pool.size()) {
                    allBegun = true;
                    begun.notify_all();
                }
                begun.wait_for(lock, std::chrono::minutes(1), [&] { return allBegun; });
            }
        }
        body(begin, end);
    });
    return allBegun;
}

// A job's body, on the caller and on every worker, that hands loops of its own to the same pool
// gets them run whole on its own thread, and the job ends: the pool's lock is held by the job's
// caller and its workers are in the job, so handing the loops out would wait for ever. A loop
// handed to another pool from inside a job is shared out over that pool's threads as usual.
TEST(ThreadPool, ALoopHandedToThePoolFromInsideItsJobRunsOnTheCallingThread) {
    ThreadPool pool(4), other(3);
    std::atomic<int> nestedLoops{0}, wrong{0};
    ASSERT_TRUE(everyThreadTakesPart(pool, 64, [&](int begin, int end) {
        const auto self = std::this_thread::get_id();
        for (int i = begin; i < end; ++i) {
            std::atomic<int> covered{0};
            pool.parallelFor(100, 1, [&](int innerBegin, int innerEnd) {
                if (std::this_thread::get_id() != self || innerBegin != 0 || innerEnd != 100) wrong.fetch_add(1);
                covered.fetch_add(innerEnd - innerBegin);
            });
            auto work = std::make_shared<CountedWork>(100);
            pool.parallelForReplicated(100, 1, work);
            for (int k = 0; k < 100; ++k)
                if (work->publishedAt(k) != 1) wrong.fetch_add(1);
            if (covered.load() != 100) wrong.fetch_add(1);
            nestedLoops.fetch_add(1);
        }
    }));
    EXPECT_EQ(nestedLoops.load(), 64);
    EXPECT_EQ(wrong.load(), 0);
    // From inside a job of `pool`, `other` still shares its job out over all its threads.
    bool otherShared = false;
    pool.parallelFor(2, 1, [&](int begin, int) {
        if (begin == 0) otherShared = everyThreadTakesPart(other, 64, [](int, int) {});
    });
    EXPECT_TRUE(otherShared);
}

// Runs one job that every worker takes part in.
void runJob(ThreadPool& pool) {
    std::atomic<int> sum{0};
    pool.parallelFor(1000, 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) sum.fetch_add(i);
    });
    ASSERT_EQ(sum.load(), 999 * 1000 / 2);
}

// Issues jobs until every worker is awake at once: each job wakes the ones asleep.
bool wakeEveryWorker(ThreadPool& pool) {
    return eventually([&] {
        runJob(pool);
        return pool.sleepingWorkers() == 0;
    });
}

// A gap between jobs a few times longer than the spin of an idle worker outside any scope.
void idleGap() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

// Inside a hot scope, idle workers of these pools never sleep for want of jobs within a test, so
// what a test sees does not depend on how long the machine keeps the test from running.
constexpr std::chrono::microseconds longerThanAnyTest = std::chrono::minutes(10);

TEST(ThreadPool, WorkersStayAwakeInsideAHotScopeAndSleepAfterIt) {
    ThreadPool pool(4, longerThanAnyTest);
    const int workers = pool.size() - 1;
    runJob(pool);
    ASSERT_TRUE(eventually([&] { return pool.sleepingWorkers() == workers; })) << "idle workers never slept";
    {
        ThreadPool::HotScope hot(pool);
        ASSERT_TRUE(wakeEveryWorker(pool));
        for (int step = 0; step < 20; ++step) {
            runJob(pool);
            idleGap();
            EXPECT_EQ(pool.sleepingWorkers(), 0) << "step " << step;
        }
    }
    EXPECT_TRUE(eventually([&] { return pool.sleepingWorkers() == workers; })) << "workers kept spinning after the scope";
    runJob(pool);  // and the sleeping workers still wake for work
}

TEST(ThreadPool, WorkersInsideAHotScopeSleepAfterALongPause) {
    ThreadPool pool(4, std::chrono::milliseconds(20));
    const int workers = pool.size() - 1;
    ThreadPool::HotScope hot(pool);
    ASSERT_TRUE(wakeEveryWorker(pool));
    EXPECT_TRUE(eventually([&] { return pool.sleepingWorkers() == workers; })) << "workers spun on without jobs";
    runJob(pool);
}

TEST(ThreadPool, OverlappingHotScopesKeepWorkersAwakeUntilTheLastEnds) {
    ThreadPool pool(3, longerThanAnyTest);
    const int workers = pool.size() - 1;
    auto first = std::make_unique<ThreadPool::HotScope>(pool);
    std::unique_ptr<ThreadPool::HotScope> second;
    std::thread([&] { second = std::make_unique<ThreadPool::HotScope>(pool); }).join();
    {
        ThreadPool::HotScope nested(pool);
        runJob(pool);
    }
    first.reset();
    ASSERT_TRUE(wakeEveryWorker(pool));
    idleGap();
    EXPECT_EQ(pool.sleepingWorkers(), 0) << "a scope still lives";
    std::thread([&] { second.reset(); }).join();
    EXPECT_TRUE(eventually([&] { return pool.sleepingWorkers() == workers; }));
}

// Many replicated chunks within a few jobs mean the system is pausing the pool's threads: for a
// while idle workers then sleep between jobs even inside a hot scope.
TEST(ThreadPool, ManyReplicatedChunksStopHotSpinningForAWhile) {
    ThreadPool pool(4, longerThanAnyTest);
    ThreadPool::HotScope hot(pool);
    ASSERT_TRUE(wakeEveryWorker(pool));
    // Jobs where a worker holds a chunk until the job has returned: the caller replicates it.
    for (int job = 0; job < 8; ++job) {
        auto work = std::make_shared<HeldWork>(64, std::this_thread::get_id());
        callerWaitsForHeldWorkers(*work, 1);
        pool.parallelForReplicated(64, 1, work);
        work->expectPublishedOnce();
        work->released_ = true;
        pool.waitUntilIdle();
        ASSERT_GE(work->held_.load(), 1);
    }
    runJob(pool);
    EXPECT_TRUE(eventually([&] { return pool.sleepingWorkers() > 0; })) << "workers spun on while paused";
    // Some hundreds of jobs without a replica later, they spin between jobs again.
    for (int job = 0; job < 600; ++job) runJob(pool);
    ASSERT_TRUE(wakeEveryWorker(pool));
    idleGap();
    EXPECT_EQ(pool.sleepingWorkers(), 0);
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
