#include "ai/runtime/ThreadPool.h"

#include "ai/runtime/StepProfile.h"

#include <algorithm>
#include <chrono>

#include <immintrin.h>

namespace tanvo::runtime {

// How a job is shared: the caller publishes a Job object and bumps the generation; every thread
// takes chunks from the job's regions; the caller returns as soon as every chunk is done, without
// waiting for workers that never woke. A worker names the Job it reads in its hazard slot, and
// the caller neither frees nor fills in again a replaced Job that a slot names, so a worker that
// wakes late only finds its chunks taken, and nothing is rewritten under it. Replicated jobs
// also keep their work object alive for a duplicate chunk still running.

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle worker spins before it sleeps: the next job of a decode step usually
// follows within microseconds, and waking from a futex costs tens of them.
constexpr auto workerSpin = std::chrono::microseconds(50);
// Inside a hot scope: how often a spinning worker yields so that other runnable threads of a
// busy machine get the processor.
constexpr auto hotYieldEvery = std::chrono::microseconds(500);
// This many replicas within a window of jobs (a decode step issues about a hundred) keep the
// workers from spinning inside hot scopes for the jobs after; a single slow chunk now and then
// happens on a quiet machine too.
constexpr int contendedReplicas = 8;
constexpr std::uint64_t replicaWindowJobs = 256;
constexpr std::uint64_t contendedJobs = 512;
// How long the caller spins on chunks held by other threads before it starts yielding.
constexpr auto callerSpin = std::chrono::microseconds(500);
// A chunk in flight for less than this is never replicated.
constexpr std::int64_t minimumReplicationDelayNs = 5000;

std::int64_t nanosecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// The pool whose job the calling thread is taking part in (the caller of the job or a worker),
// else null. A loop that such a thread hands to the same pool runs on that thread alone: the
// pool's lock is held by the job's caller, and its workers are busy with the job, so handing it
// out would wait for ever.
thread_local const ThreadPool* jobPoolOfThread = nullptr;

class InsideJob {
public:
    explicit InsideJob(const ThreadPool* pool) : previous_(jobPoolOfThread) { jobPoolOfThread = pool; }
    ~InsideJob() { jobPoolOfThread = previous_; }
    InsideJob(const InsideJob&) = delete;
    InsideJob& operator=(const InsideJob&) = delete;

private:
    const ThreadPool* previous_;
};

// About eight chunks per thread: a thread the system pauses holds back less of the job, and
// the threads that finish first take over the rest of a region.
struct Sharing {
    int chunkSize, threads;
};

Sharing sharingOf(int count, int grain, int poolSize) {
    const int chunkSize = std::max(grain, (count + poolSize * 8 - 1) / (poolSize * 8));
    return {chunkSize, std::min(poolSize, (count + chunkSize - 1) / chunkSize)};
}

// The first index of region t of `threads` over [0, count) with `Order::stretches`.
int regionBegin(int count, int threads, int t) { return int(std::int64_t(count) * t / threads); }

}  // namespace

struct ThreadPool::Job {
    const std::function<void(int, int)>* body = nullptr;  // plain jobs
    std::shared_ptr<const ReplicableWork> work;           // replicated jobs
    // What the threads ask the caches for once they are done with this job (see
    // `ReplicableWork::fetchAhead`): the job's own work, or for a plain job the last replicated
    // job's, whose next product is still to come (an attention step between two products).
    std::shared_ptr<const ReplicableWork> fetchFrom;
    int count = 0;
    // Chunk c covers [bounds[c], bounds[c + 1]).
    std::unique_ptr<int[]> bounds;
    int chunkBegin(int chunk) const { return bounds[std::size_t(chunk)]; }
    int chunkEnd(int chunk) const { return bounds[std::size_t(chunk) + 1]; }
    int chunkCount = 0;
    int participants = 0;  // workers asked to take part (the caller comes on top)
    Clock::time_point start;
    // Thread t (the caller 0, worker w as w + 1) owns region t, the chunks first + k * stride for
    // k in [0, length), which it takes from the front. With `Order::stretches` a region is a run
    // of consecutive chunks: a thread then reads one stretch of each matrix from start to end, so
    // the kernels' and the processor's fetching ahead run on from one chunk into the next (chunks
    // handed out one at a time from a shared counter scatter a thread's chunks over a product,
    // and each starts over cold). With `Order::interleaved` region t holds chunks t, t + threads,
    // and so on. A thread whose region is done takes chunks of the other regions from their
    // backs, away from their owners' reading, one at a time. A region's front and back (indices
    // k, in the low and the high half) share one word, each region on a cache line of its own.
    struct alignas(64) Region {
        std::atomic<std::uint64_t> range{0};
    };
    std::unique_ptr<Region[]> regions;
    int regionStride = 1;
    int regionChunk(int region, int k) const {
        return regionStride == 1 ? regionFirst[std::size_t(region)] + k : region + k * regionStride;
    }
    std::unique_ptr<int[]> regionFirst;  // first chunk of each region (`Order::stretches`)
    // The job's own number (from 1), which its counters and flags carry: a value another job
    // wrote into a reused Job's arrays reads as zero, so the caller does not clear them before
    // every job (clearing wrote a hundred cache lines that the workers' caches held, and the
    // caller waited for each to come back to it before the workers could start).
    std::uint64_t serial = 0;
    // Each thread (0 = the caller, w + 1 = worker w) counts the chunks it published in a counter
    // of its own, each on a cache line of its own: with one counter that every thread added to at
    // every chunk while the caller read it, its line went from core to core at every chunk, a
    // hundred times a job at 15 threads. A counter holds serial << countBits | count, and only
    // its own thread writes it.
    static constexpr int countBits = 24;
    struct alignas(64) Counter {
        std::atomic<std::uint64_t> value{0};
    };
    std::unique_ptr<Counter[]> doneByThread;
    int doneBy(int thread) const {
        const std::uint64_t value = doneByThread[std::size_t(thread)].value.load(std::memory_order_acquire);
        return value >> countBits == serial ? int(value & ((std::uint64_t(1) << countBits) - 1)) : 0;
    }
    void addDone(int thread) const {
        auto& counter = doneByThread[std::size_t(thread)].value;
        const std::uint64_t value = counter.load(std::memory_order_relaxed);
        counter.store((value >> countBits == serial ? value : serial << countBits) + 1, std::memory_order_release);
    }
    // Chunks published so far (by the participants and the caller).
    int done() const {
        int sum = 0;
        for (int t = 0; t <= participants; ++t) sum += doneBy(t);
        return sum;
    }
    // Per chunk, each on a cache line of its own (threads finishing neighbouring chunks would
    // otherwise queue on one line): bit 0 = published (claimed by the first run to finish),
    // bit 1 = a replica was started; above them the serial of the job that set them.
    static constexpr std::uint8_t published = 1, replicated = 2;
    static constexpr int flagBits = 2;
    struct alignas(64) Flags {
        std::atomic<std::uint64_t> bits{0};
    };
    std::unique_ptr<Flags[]> flags;
    std::uint8_t flagsOf(int chunk) const {
        const std::uint64_t value = flags[std::size_t(chunk)].bits.load();
        return value >> flagBits == serial ? std::uint8_t(value & ((1u << flagBits) - 1)) : 0;
    }
    // Sets `bit` on `chunk` unless a flag of `blocking` is set; true when this call set it.
    bool claim(int chunk, std::uint8_t bit, std::uint8_t blocking) const {
        auto& bits = flags[std::size_t(chunk)].bits;
        for (std::uint64_t value = bits.load();;) {
            const std::uint64_t own = value >> flagBits == serial ? value : serial << flagBits;
            if ((own & blocking) != 0) return false;
            if (bits.compare_exchange_weak(value, own | bit)) return true;
        }
    }
    // Nanoseconds from `start` to when the last chunk was taken (0 = not yet).
    alignas(64) std::atomic<std::int64_t> exhaustedNs{0};

    // A job no worker reads any more is used again for a later one (see `freeRetiredJobs`),
    // keeping its arrays: a decode step issues a few hundred jobs, and allocating, clearing and
    // freeing each one's arrays took a good part of handing it out.
    std::size_t regionCapacity = 0, boundCapacity = 0, regionFirstCapacity = 0, flagCapacity = 0, doneCapacity = 0;
    template <class T>
    static void reserve(std::unique_ptr<T[]>& array, std::size_t& capacity, std::size_t count) {
        if (capacity >= count) return;
        array.reset(new T[count]);
        capacity = count;
    }
    // Back to the state of a new job, the arrays kept.
    void reset() {
        body = nullptr;
        work.reset();
        fetchFrom.reset();
        count = chunkCount = participants = 0;
        regionStride = 1;
        exhaustedNs.store(0, std::memory_order_relaxed);
    }
};

int ThreadPool::hardwareThreads() {
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : int(count);
}

ThreadPool::ThreadPool(int threadCount, std::chrono::microseconds hotIdleLimit)
    : hotIdleLimit_(std::chrono::duration_cast<Clock::duration>(hotIdleLimit)) {
    int total = threadCount > 0 ? threadCount : hardwareThreads();
    hazards_ = std::make_unique<Hazard[]>(std::size_t(std::max(1, total - 1)));
    for (int i = 1; i < total; ++i) workers_.emplace_back([this, i] { workerLoop(i - 1); });
}

ThreadPool::HotScope::HotScope(ThreadPool& pool) : holders_(pool.hotHolders_) { holders_->fetch_add(1); }

ThreadPool::HotScope::~HotScope() { holders_->fetch_sub(1); }

ThreadPool::Job* ThreadPool::enterCurrentJob(int worker) {
    Job* job = current_.load(std::memory_order_acquire);
    for (;;) {
        // The slot is written before the job is read again: a job still current after that
        // cannot have been freed, since the issuing thread checks the slots after replacing it.
        hazards_[std::size_t(worker)].job.store(job, std::memory_order_seq_cst);
        Job* again = current_.load(std::memory_order_seq_cst);
        if (again == job) return job;
        job = again;
    }
}

void ThreadPool::publish(std::shared_ptr<Job> job) {
    current_.store(job.get(), std::memory_order_seq_cst);
    if (currentOwner_) retired_.push_back(std::move(currentOwner_));
    currentOwner_ = std::move(job);
}

void ThreadPool::freeRetiredJobs() {
    // The replaced jobs no worker reads any more give up their work objects and wait to be used
    // again (a few of them; the rest are freed). A worker that read the address of one before it
    // was replaced finds, once its slot names it, either another current job (and reads again)
    // or this object as the current job again, filled in for that job: the slot is checked
    // against `current_` after it is written, as for any new job at a reused address.
    std::erase_if(retired_, [&](std::shared_ptr<Job>& old) {
        for (std::size_t w = 0; w < workers_.size(); ++w)
            if (hazards_[w].job.load(std::memory_order_seq_cst) == old.get()) return false;
        if (spareJobs_.size() < maximumSpareJobs) {
            old->reset();
            spareJobs_.push_back(std::move(old));
        }
        return true;
    });
}

std::shared_ptr<ThreadPool::Job> ThreadPool::newJob() {
    if (spareJobs_.empty()) return std::make_shared<Job>();
    auto job = std::move(spareJobs_.back());
    spareJobs_.pop_back();
    return job;
}

ThreadPool::~ThreadPool() {
    stopping_ = true;
    generation_.fetch_add(1);
    generation_.notify_all();
    for (auto& worker : workers_) worker.join();
}

namespace {

// Asks for the cache line at `address` for writing: an atomic operation on it later finds it in
// this core's cache, instead of waiting for the core that wrote it last (a chunk's flags were
// last written by whichever thread ran that chunk in an earlier job). PREFETCHW is a no-op on
// processors without it.
inline void prefetchForWrite(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

}  // namespace

void ThreadPool::runReplicableChunk(const Job& job, int chunk, int thread, std::vector<float>& scratch) {
    const int begin = job.chunkBegin(chunk), end = job.chunkEnd(chunk);
    scratch.resize(job.work->scratchFloats(begin, end));
    job.work->compute(begin, end, scratch.data());
    if (job.claim(chunk, Job::published, Job::published)) {
        job.work->publish(begin, end, scratch.data());
        job.addDone(thread);
    }
}

void ThreadPool::takeChunks(Job& job, std::vector<float>& scratch, int thread) {
    const auto runChunk = [&](int chunk) {
        if (job.work) {
            runReplicableChunk(job, chunk, thread, scratch);
        } else {
            (*job.body)(job.chunkBegin(chunk), job.chunkEnd(chunk));
            job.addDone(thread);
        }
    };
    constexpr std::uint64_t backStep = std::uint64_t(1) << 32;
    const auto front = [](std::uint64_t range) { return int(std::uint32_t(range)); };
    const auto back = [](std::uint64_t range) { return int(range >> 32); };
    // The own region from its front. Taking the last chunk leaves the front past the back, which
    // reads as empty as well.
    for (auto& own = job.regions[std::size_t(thread)].range;;) {
        const std::uint64_t range = own.fetch_add(1);
        if (front(range) >= back(range)) break;
        // The flags of the region's next chunk are on the way while this one runs.
        if (job.work && front(range) + 1 < back(range))
            prefetchForWrite(&job.flags[std::size_t(job.regionChunk(thread, front(range) + 1))].bits);
        runChunk(job.regionChunk(thread, front(range)));
    }
    // The other regions from their backs, the next thread's first.
    const int threads = job.participants + 1;
    for (int i = 1; i < threads; ++i) {
        const int region = (thread + i) % threads;
        auto& other = job.regions[std::size_t(region)].range;
        for (std::uint64_t range = other.load(); front(range) < back(range);) {
            if (!other.compare_exchange_weak(range, range - backStep)) continue;
            runChunk(job.regionChunk(region, back(range) - 1));
            range = other.load();
        }
    }
    std::int64_t expected = 0;
    job.exhaustedNs.compare_exchange_strong(expected, std::max<std::int64_t>(1, nanosecondsSince(job.start)));
}

// Runs again the chunks that other threads have held for much longer than a chunk takes. Only
// the caller waits for chunks to become overdue: a spinning worker would take a processor that a
// paused thread of this pool may need. A worker replicates chunks that nobody replicates yet;
// the caller does so too, then computes every chunk still unpublished, replicated by a worker or
// not, so that it never waits on a thread the system may have paused.
void ThreadPool::replicateSlowChunks(Job& job, std::vector<float>& scratch, int thread, Waiting waiting) {
    if (!job.work) return;
    const std::int64_t exhausted = job.exhaustedNs.load();
    // Each thread ran about chunkCount / threads chunks until the counter ran out.
    const std::int64_t perChunk = exhausted * (job.participants + 1) / std::max(1, job.chunkCount);
    const std::int64_t overdueAfter = std::max(minimumReplicationDelayNs, 2 * perChunk);
    const std::int64_t replicateAfter = exhausted + overdueAfter;
    if (waiting == Waiting::none && nanosecondsSince(job.start) < replicateAfter) return;
    const auto spinUntil = [&](std::int64_t deadlineNs) {
        for (int spins = 1; job.done() < job.chunkCount; ++spins) {
            _mm_pause();
            if (spins % 16 == 0 && nanosecondsSince(job.start) >= deadlineNs) return;
        }
    };
    const auto replicate = [&](int chunk) {
        noteReplica();
        runReplicableChunk(job, chunk, thread, scratch);
    };
    spinUntil(replicateAfter);
    for (bool started = true; started && job.done() < job.chunkCount;) {
        started = false;
        for (int chunk = 0; chunk < job.chunkCount && !started; ++chunk) {
            constexpr std::uint8_t publishedOrReplicated = Job::published | Job::replicated;
            if (job.flagsOf(chunk) != 0 || !job.claim(chunk, Job::replicated, publishedOrReplicated)) continue;
            replicate(chunk);
            started = true;
        }
    }
    if (waiting == Waiting::none) return;
    // What is left has a replica on a worker: give it the time a chunk takes, then run it here.
    spinUntil(nanosecondsSince(job.start) + overdueAfter);
    for (int chunk = 0; chunk < job.chunkCount && job.done() < job.chunkCount; ++chunk)
        if ((job.flagsOf(chunk) & Job::published) == 0) replicate(chunk);
}

ThreadPool::Statistics ThreadPool::statistics() const {
    return {jobsStarted_.load(std::memory_order_relaxed), replicas_.load(std::memory_order_relaxed),
            sleeps_.load(std::memory_order_relaxed), wakeCalls_.load(std::memory_order_relaxed)};
}

void ThreadPool::noteReplica() {
    replicas_.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t job = jobsStarted_.load(std::memory_order_relaxed);
    if (job - replicaWindowStart_.load(std::memory_order_relaxed) > replicaWindowJobs) {
        replicaWindowStart_.store(job, std::memory_order_relaxed);
        recentReplicas_.store(0, std::memory_order_relaxed);
    }
    if (recentReplicas_.fetch_add(1, std::memory_order_relaxed) + 1 >= contendedReplicas)
        contendedUntilJob_.store(job + contendedJobs, std::memory_order_relaxed);
}

bool ThreadPool::spinsHot() const {
    return hotHolders_->load(std::memory_order_relaxed) > 0 &&
           jobsStarted_.load(std::memory_order_relaxed) >= contendedUntilJob_.load(std::memory_order_relaxed);
}

void ThreadPool::workerLoop(int index) {
    std::uint32_t seen = 0;
    std::vector<float> scratch;
    for (;;) {
        const auto idleSince = Clock::now();
        auto yieldAt = idleSince + hotYieldEvery;
        for (int spins = 1; generation_.load() == seen; ++spins) {
            _mm_pause();
            if (spins % 32 != 0) continue;
            const auto now = Clock::now();
            const bool hot = spinsHot();
            if (now - idleSince > (hot ? hotIdleLimit_ : std::chrono::duration_cast<Clock::duration>(workerSpin))) {
                sleeps_.fetch_add(1, std::memory_order_relaxed);
                sleepers_.fetch_add(1);
                generation_.wait(seen);
                sleepers_.fetch_sub(1);
            } else if (hot && now > yieldAt) {
                std::this_thread::yield();
                yieldAt = now + hotYieldEvery;
            }
        }
        seen = generation_.load();
        if (stopping_) return;
        Job* job = enterCurrentJob(index);
        if (job && index < job->participants) {
            const InsideJob inside(this);
            takeChunks(*job, scratch, index + 1);
            replicateSlowChunks(*job, scratch, index + 1, Waiting::none);
        }
        // Until the next job comes, the start of this worker's part of it on the way to its cache.
        if (job && job->fetchFrom)
            job->fetchFrom->fetchAhead(index + 1, size(),
                                       [&] { return generation_.load(std::memory_order_relaxed) != seen; });
        hazards_[std::size_t(index)].job.store(nullptr, std::memory_order_release);
    }
}

void ThreadPool::run(const std::shared_ptr<Job>& job, int count, int grain, Order order) {
    job->count = count;
    const auto [chunkSize, threads] = sharingOf(count, grain, size());
    const int smallChunkSize = std::max(grain, chunkSize / 4);
    // The last stretch of [begin, end), about one big chunk a thread, goes in quarter chunks (at
    // least `grain`), so that the threads finish together: chunks [0, big) are big, the rest small.
    const auto bigChunks = [&](int begin, int end, int tail) { return (end - begin - std::min(end - begin, tail)) / chunkSize; };
    const auto chunksOf = [&](int begin, int end, int tail) {
        const int big = bigChunks(begin, end, tail), rest = end - begin - big * chunkSize;
        return big + (rest + smallChunkSize - 1) / smallChunkSize;
    };
    // Writes the bounds of the chunks of [begin, end) from chunk `chunk` on; answers the next.
    const auto layOut = [&](int begin, int end, int tail, int chunk) {
        const int first = chunk, big = bigChunks(begin, end, tail);
        for (int at = begin; at < end; ++chunk) {
            job->bounds[std::size_t(chunk)] = at;
            at = std::min(end, at + (chunk - first < big ? chunkSize : smallChunkSize));
        }
        return chunk;
    };
    const auto setRegion = [&](int t, int length) {
        job->regions[std::size_t(t)].range.store(std::uint64_t(length) << 32, std::memory_order_relaxed);
    };
    Job::reserve(job->regions, job->regionCapacity, std::size_t(threads));
    if (order == Order::interleaved) {
        // One run of chunks over the whole job, dealt out by turns.
        const int tail = std::min(count, threads * chunkSize);
        job->chunkCount = chunksOf(0, count, tail);
        Job::reserve(job->bounds, job->boundCapacity, std::size_t(job->chunkCount) + 1);
        layOut(0, count, tail, 0);
        job->regionStride = threads;
        for (int t = 0; t < threads; ++t) setRegion(t, (job->chunkCount - t + threads - 1) / threads);
    } else {
        // A region of about count / threads consecutive indices a thread.
        const auto begins = [&](int t) { return regionBegin(count, threads, t); };
        int chunks = 0;
        for (int t = 0; t < threads; ++t) chunks += chunksOf(begins(t), begins(t + 1), chunkSize);
        job->chunkCount = chunks;
        Job::reserve(job->bounds, job->boundCapacity, std::size_t(chunks) + 1);
        Job::reserve(job->regionFirst, job->regionFirstCapacity, std::size_t(threads));
        for (int t = 0, chunk = 0; t < threads; ++t) {
            job->regionFirst[std::size_t(t)] = chunk;
            const int next = layOut(begins(t), begins(t + 1), chunkSize, chunk);
            setRegion(t, next - chunk);
            chunk = next;
        }
    }
    job->bounds[std::size_t(job->chunkCount)] = count;
    job->participants = threads - 1;
    Job::reserve(job->doneByThread, job->doneCapacity, std::size_t(threads));
    Job::reserve(job->flags, job->flagCapacity, std::size_t(job->chunkCount));
    // Only this thread, holding the call lock, counts the jobs: a plain store, not a locked
    // addition that would wait here for the writes above to reach the workers' caches.
    job->serial = jobsStarted_.load(std::memory_order_relaxed) + 1;
    jobsStarted_.store(job->serial, std::memory_order_relaxed);
    job->start = Clock::now();
    publish(job);
    generation_.fetch_add(1);
    if (sleepers_.load() > 0) {
        wakeCalls_.fetch_add(1, std::memory_order_relaxed);
        generation_.notify_all();
    }
    thread_local std::vector<float> scratch;
    const InsideJob inside(this);
    takeChunks(*job, scratch, 0);
    // From here on the calling thread waits for the other threads (or runs their late chunks).
    const ScopedStep waiting(DecodeStep::waiting);
    // Not before the workers start: it reads the slot of every worker, which each one writes.
    freeRetiredJobs();
    replicateSlowChunks(*job, scratch, 0, Waiting::untilOverdue);
    const auto spinUntil = Clock::now() + callerSpin;
    for (int spins = 1; job->done() < job->chunkCount; ++spins) {
        _mm_pause();
        // A chunk held this long belongs to a thread the system paused: let it run.
        if (spins % 32 == 0 && Clock::now() > spinUntil) std::this_thread::yield();
    }
}

ThreadPool::Stretch ThreadPool::stretchOf(int count, int grain, int poolSize, int thread) {
    if (count <= 0 || poolSize <= 1) return thread == 0 ? Stretch{0, std::max(0, count)} : Stretch{};
    grain = std::max(1, grain);
    if (count <= grain) return thread == 0 ? Stretch{0, count} : Stretch{};
    const Sharing sharing = sharingOf(count, grain, poolSize);
    if (thread < 0 || thread >= sharing.threads) return {};
    return {regionBegin(count, sharing.threads, thread), regionBegin(count, sharing.threads, thread + 1)};
}

void ThreadPool::parallelFor(int count, int grain, const std::function<void(int, int)>& body, Order order) {
    if (count <= 0) return;
    grain = std::max(1, grain);
    if (workers_.empty() || count <= grain || jobPoolOfThread == this) {
        body(0, count);
        return;
    }
    std::lock_guard call(callMutex_);
    auto job = newJob();
    job->body = &body;
    job->fetchFrom = lastReplicated_;
    run(job, count, grain, order);
}

void ThreadPool::parallelForReplicated(int count, int grain, std::shared_ptr<const ReplicableWork> work) {
    if (count <= 0) return;
    grain = std::max(1, grain);
    if (workers_.empty() || count <= grain || jobPoolOfThread == this) {
        std::vector<float> scratch(work->scratchFloats(0, count));
        work->compute(0, count, scratch.data());
        work->publish(0, count, scratch.data());
        return;
    }
    std::lock_guard call(callMutex_);
    auto job = newJob();
    job->fetchFrom = lastReplicated_ = work;
    job->work = std::move(work);
    run(job, count, grain, Order::stretches);
}

void ThreadPool::waitUntilIdle() {
    for (std::size_t w = 0; w < workers_.size(); ++w)
        for (int spins = 1; hazards_[w].job.load(std::memory_order_acquire) != nullptr; ++spins) {
            _mm_pause();
            if (spins % 64 == 0) std::this_thread::yield();
        }
}

}  // namespace tanvo::runtime
