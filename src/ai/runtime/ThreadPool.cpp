#include "ai/runtime/ThreadPool.h"

#include <algorithm>
#include <chrono>

#include <immintrin.h>

namespace tanvo::runtime {

// How a job is shared without a barrier: the caller publishes the job word, everyone takes
// chunks, and the caller returns as soon as every chunk is done, without waiting for workers
// that never woke (on a busy machine a descheduled worker would otherwise stall every job).
// A worker announces itself in `inJob_` before touching the job and re-checks the job word;
// the next job first closes the old one and waits until no announced worker is left, so no
// worker ever reads the fields of a job while they are rewritten.

int ThreadPool::hardwareThreads() {
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : int(count);
}

ThreadPool::ThreadPool(int threadCount) {
    int total = threadCount > 0 ? threadCount : hardwareThreads();
    for (int i = 1; i < total; ++i) workers_.emplace_back([this, i] { workerLoop(i - 1); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        job_.fetch_add(1 << 16);
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void ThreadPool::runChunks() {
    for (;;) {
        int chunk = nextChunk_.fetch_add(1);
        if (chunk >= chunkCount_) break;
        int begin = chunk * chunkSize_;
        int end = std::min(count_, begin + chunkSize_);
        (*body_)(begin, end);
        doneChunks_.fetch_add(1);
    }
}

void ThreadPool::workerLoop(int index) {
    std::uint64_t seen = 0;
    for (;;) {
        // Spin a little: the next job usually follows within microseconds.
        auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        std::uint64_t job;
        int spins = 0;
        while ((job = job_.load()) >> 16 == seen >> 16) {
            _mm_pause();
            // Yield now and then so a busy machine runs the thread that has work.
            if (++spins % 64 == 0) std::this_thread::yield();
            if (spins % 16 == 0 && std::chrono::steady_clock::now() > spinUntil) {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return job_.load() >> 16 != seen >> 16; });
                job = job_.load();
                break;
            }
        }
        seen = job;
        if (stopping_) return;
        if (index >= int(job & 0xffff)) continue;  // not needed for this job
        inJob_.fetch_add(1);
        if (job_.load() == job) runChunks();
        inJob_.fetch_sub(1);
    }
}

void ThreadPool::parallelFor(int count, int grain, const std::function<void(int, int)>& body) {
    if (count <= 0) return;
    grain = std::max(1, grain);
    if (workers_.empty() || count <= grain) {
        body(0, count);
        return;
    }
    std::lock_guard call(callMutex_);
    // About eight chunks per thread: a thread the system pauses holds back less of the job.
    int chunkSize = std::max(grain, (count + size() * 8 - 1) / (size() * 8));
    int chunkCount = (count + chunkSize - 1) / chunkSize;
    int participants = std::min(int(workers_.size()), chunkCount - 1);
    // Close the previous job and wait until no worker is inside it.
    std::uint64_t generation = (job_.load() >> 16) + 1;
    job_.store(generation << 16);
    for (int spins = 1; inJob_.load() != 0; ++spins) {
        _mm_pause();
        if (spins % 64 == 0) std::this_thread::yield();
    }
    {
        std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        chunkSize_ = chunkSize;
        chunkCount_ = chunkCount;
        nextChunk_.store(0);
        doneChunks_.store(0);
        job_.store(((generation + 1) << 16) | std::uint64_t(participants));
    }
    wake_.notify_all();
    runChunks();
    for (int spins = 1; doneChunks_.load() < chunkCount; ++spins) {
        _mm_pause();
        if (spins % 64 == 0) std::this_thread::yield();
    }
}

}  // namespace tanvo::runtime
