#pragma once

// A fixed set of worker threads for the kernels. `parallelFor` splits [0, count) into chunks
// and gives each thread (the workers and the calling thread) a stretch of consecutive chunks,
// which it runs in order; a thread done with its stretch takes the chunks left at the ends of
// the others'. It returns when every chunk is done. Idle workers spin briefly between jobs (a decode step issues about a hundred
// short jobs) and then sleep on a futex, so they do not take the processor from other work.
//
// On a busy machine the system pauses a worker now and then for milliseconds, and a job waits
// for the chunk it holds. `parallelForReplicated` runs work whose chunks compute into private
// storage and publish at the end: once no chunk is left to take, threads with nothing to do run
// again the chunks that have been in flight for long, and the first run to finish publishes.
//
// The caller of `parallelForReplicated` never waits on another thread once chunks are overdue:
// it computes every chunk still unpublished itself, including one that a worker is replicating
// (that worker may be paused as well), so the job ends however the system schedules the workers.
//
// A generation holds a `HotScope` for as long as it issues jobs: idle workers then keep spinning
// between jobs instead of going to sleep after a few tens of microseconds, since waking a
// sleeping worker costs more than most gaps between the jobs of a decode step. Outside any scope
// (and after a pause of `hotIdleLimit` inside one) workers sleep, so an idle application burns no
// processor.
// Nor do they spin for the next few hundred jobs after several chunks had to be replicated
// within a few hundred jobs: the system is pausing this pool's threads, so the machine has more
// work than processors, and a spinning worker would only take processor time from the threads
// that have work.
//
// Between jobs a worker asks the caches for the start of its part of the next one, as the last
// replicated job's work tells it (see `ReplicableWork::fetchAhead`): the gaps between the jobs of
// a decode step are otherwise time in which the memory stands idle.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tanvo::runtime {

// Work for `parallelForReplicated`. The same chunk may be computed by two threads at once;
// `compute` must write only to `scratch` (scratchFloats(begin, end) floats), and `publish`,
// called exactly once per chunk, stores the result. A late duplicate of `compute` may still run
// after the job returned: the object is kept alive by the pool for it, and everything it reads
// must be owned by it or outlive the pool's jobs (weights do: call `ThreadPool::waitUntilIdle`
// before freeing data that chunks read, or destroy the pool first).
class ReplicableWork {
public:
    virtual ~ReplicableWork() = default;
    virtual std::size_t scratchFloats(int begin, int end) const = 0;
    virtual void compute(int begin, int end, float* scratch) const = 0;
    virtual void publish(int begin, int end, const float* scratch) const = 0;
    // Once thread `thread` of a pool of `poolSize` has no chunk of this job left to run, it asks
    // the caches for what it is expected to read first in the next job (the weights of the
    // product that usually follows), a line at a time, and stops early once `stop()` answers
    // true (it is asked every few lines: the next job has come). Only addresses are asked for,
    // never read, so a wrong guess costs bandwidth, not results.
    virtual void fetchAhead(int /*thread*/, int /*poolSize*/, const std::function<bool()>& /*stop*/) const {}
};

class ThreadPool {
public:
    // Inside a hot scope, how long an idle worker spins without a new job before it sleeps
    // anyway (the generation waits on something else, such as a slow consumer of its text).
    static constexpr std::chrono::microseconds defaultHotIdleLimit{20'000};

    // threadCount 0 = one thread per core (the caller counts as one).
    explicit ThreadPool(int threadCount = 0, std::chrono::microseconds hotIdleLimit = defaultHotIdleLimit);
    // Waits for every worker, including ones still finishing a duplicate chunk.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return int(workers_.size()) + 1; }

    // Keeps idle workers spinning while it lives. Scopes may nest and overlap, from any thread;
    // a scope may outlive its pool (it then does nothing).
    class HotScope {
    public:
        explicit HotScope(ThreadPool& pool);
        ~HotScope();
        HotScope(const HotScope&) = delete;
        HotScope& operator=(const HotScope&) = delete;

    private:
        std::shared_ptr<std::atomic<int>> holders_;
    };

    // Workers asleep on the futex at this moment (for diagnostics and tests).
    int sleepingWorkers() const { return sleepers_.load(); }

    // Counts since the pool began (for diagnostics: a benchmark reads them before and after).
    struct Statistics {
        std::uint64_t jobs = 0;              // jobs handed to the workers
        std::uint64_t replicatedChunks = 0;  // chunks run again because their first run was late
        std::uint64_t sleeps = 0;            // times a worker went to sleep between jobs
        std::uint64_t wakeCalls = 0;         // jobs that had to wake sleeping workers
    };
    Statistics statistics() const;

    // How the chunks are shared out. `stretches`: each thread runs a stretch of consecutive
    // chunks in order (the rows of a product stream to it as one run). `interleaved`: the
    // threads run the chunks by turns, in about the order of the indices, for jobs ordered as a
    // schedule (the longest first, or neighbouring indices reading the same memory at once).
    enum class Order { stretches, interleaved };

    // Calls body(begin, end) over [0, count) in chunks of at least `grain`. Called from inside a
    // job of this pool (by its body, on any of the job's threads), it runs body(0, count) on the
    // calling thread alone and hands nothing out.
    void parallelFor(int count, int grain, const std::function<void(int begin, int end)>& body,
                     Order order = Order::stretches);

    // The same for work whose chunks may run twice (see ReplicableWork); every chunk is
    // published once before this returns.
    void parallelForReplicated(int count, int grain, std::shared_ptr<const ReplicableWork> work);

    // Returns when no worker is inside a job any more (a duplicate chunk of an earlier job may
    // still be running after that job returned).
    void waitUntilIdle();

    static int hardwareThreads();

    // The indices [begin, end) of [0, count) that thread `thread` (0 = the caller, w + 1 =
    // worker w) of a pool of `poolSize` threads runs first, in order, in a job of `count` and
    // `grain` with `Order::stretches`; empty when the job leaves that thread out.
    struct Stretch {
        int begin = 0, end = 0;
    };
    static Stretch stretchOf(int count, int grain, int poolSize, int thread);

private:
    struct Job;
    void workerLoop(int index);
    void run(const std::shared_ptr<Job>& job, int count, int grain, Order order);
    // Runs the chunks of thread `thread`'s region (0 = the caller, w + 1 = worker w), then
    // chunks of the other regions that are still left, including those of threads that have not
    // come.
    static void takeChunks(Job& job, std::vector<float>& scratch, int thread);
    // Runs chunk `chunk` of a replicated job on thread `thread`, and publishes it unless another
    // run of it did so first.
    static void runReplicableChunk(const Job& job, int chunk, int thread, std::vector<float>& scratch);
    enum class Waiting { none, untilOverdue };
    void replicateSlowChunks(Job& job, std::vector<float>& scratch, int thread, Waiting waiting);

    std::vector<std::thread> workers_;
    std::chrono::steady_clock::duration hotIdleLimit_;
    // The counters that workers read or write at every job each sit on a cache line of their
    // own: a write to a line that idle workers spin on sends all of them to fetch it again.
    // Counts jobs; workers sleep on it.
    alignas(64) std::atomic<std::uint32_t> generation_{0};
    alignas(64) std::atomic<int> sleepers_{0};
    std::atomic<bool> stopping_{false};
    // How many hot scopes are alive; shared with the scopes so that one may end after the pool.
    std::shared_ptr<std::atomic<int>> hotHolders_ = std::make_shared<std::atomic<int>>(0);
    // Jobs started so far; until job `contendedUntilJob_` idle workers do not spin inside hot
    // scopes. Replicas started since job `replicaWindowStart_` (approximate: no lock).
    alignas(64) std::atomic<std::uint64_t> jobsStarted_{0};
    std::atomic<std::uint64_t> contendedUntilJob_{0};
    std::atomic<int> recentReplicas_{0};
    std::atomic<std::uint64_t> replicas_{0}, sleeps_{0}, wakeCalls_{0};
    std::atomic<std::uint64_t> replicaWindowStart_{0};
    void noteReplica();
    bool spinsHot() const;
    // The job workers take part in, published without a lock or a reference count: a worker
    // announces the job it reads in its own hazard slot (each on a cache line of its own, so the
    // workers that start a job together do not queue on one line), and the issuing thread frees
    // a replaced job only once no slot names it. A slot also tells `waitUntilIdle` that its
    // worker is inside a job.
    alignas(64) std::atomic<Job*> current_{nullptr};
    struct alignas(64) Hazard {
        std::atomic<Job*> job{nullptr};
    };
    std::unique_ptr<Hazard[]> hazards_;
    std::shared_ptr<Job> currentOwner_;         // issuing thread only
    // The last replicated job's work, whose next product the threads of plain jobs after it fetch
    // ahead (issuing thread only).
    std::shared_ptr<const ReplicableWork> lastReplicated_;
    std::vector<std::shared_ptr<Job>> retired_;  // replaced jobs a worker may still read
    std::vector<std::shared_ptr<Job>> spareJobs_;  // retired jobs no worker reads, to be used again
    static constexpr std::size_t maximumSpareJobs = 4;
    Job* enterCurrentJob(int worker);
    void publish(std::shared_ptr<Job> job);
    void freeRetiredJobs();
    std::shared_ptr<Job> newJob();
    alignas(64) std::mutex callMutex_;
};

}  // namespace tanvo::runtime
