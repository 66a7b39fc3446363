#include "ai/runtime/ThreadPool.h"

#include <algorithm>
#include <chrono>

#include <immintrin.h>

namespace tanvo::runtime {

int ThreadPool::hardwareThreads() {
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : int(count);
}

ThreadPool::ThreadPool(int threadCount) {
    int total = threadCount > 0 ? threadCount : hardwareThreads();
    for (int i = 1; i < total; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        generation_.fetch_add(1);
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void ThreadPool::runChunks() {
    for (;;) {
        int chunk = nextChunk_.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunkCount_) break;
        int begin = chunk * chunkSize_;
        int end = std::min(count_, begin + chunkSize_);
        (*body_)(begin, end);
    }
}

void ThreadPool::workerLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        // Spin a little: the next job usually follows within microseconds.
        auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (generation_.load(std::memory_order_acquire) == seen) {
            _mm_pause();
            if (std::chrono::steady_clock::now() > spinUntil) {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return generation_.load() != seen; });
                break;
            }
        }
        seen = generation_.load(std::memory_order_acquire);
        if (stopping_) return;
        runChunks();
        finishedWorkers_.fetch_add(1, std::memory_order_acq_rel);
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
    // About four chunks per thread balances uneven cores without much overhead.
    int chunkSize = std::max(grain, (count + size() * 4 - 1) / (size() * 4));
    {
        std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        chunkSize_ = chunkSize;
        chunkCount_ = (count + chunkSize - 1) / chunkSize;
        nextChunk_.store(0, std::memory_order_relaxed);
        finishedWorkers_.store(0, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }
    wake_.notify_all();
    runChunks();
    while (finishedWorkers_.load(std::memory_order_acquire) < int(workers_.size())) _mm_pause();
}

}  // namespace tanvo::runtime
