#pragma once

// A fixed set of worker threads for the kernels. `parallelFor` splits [0, count) into chunks
// that the workers and the calling thread take in turn, and returns when every chunk is done.
// Workers spin briefly between jobs (a decode step issues hundreds of short jobs) and then
// sleep.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tanvo::runtime {

class ThreadPool {
public:
    // 0 = one thread per core (the caller counts as one).
    explicit ThreadPool(int threadCount = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return int(workers_.size()) + 1; }

    // Calls body(begin, end) over [0, count) in chunks of at least `grain`. Not reentrant:
    // the body must not call parallelFor on the same pool.
    void parallelFor(int count, int grain, const std::function<void(int begin, int end)>& body);

    static int hardwareThreads();

private:
    void workerLoop(int index);
    void runChunks();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Job number in the high bits, the number of workers taking part in the low 16 bits, read
    // together so a worker never mixes the count of one job with another.
    std::atomic<std::uint64_t> job_{0};
    std::atomic<int> nextChunk_{0};
    std::atomic<int> doneChunks_{0};
    std::atomic<int> inJob_{0};
    std::atomic<bool> stopping_{false};
    const std::function<void(int, int)>* body_ = nullptr;
    int count_ = 0;
    int chunkSize_ = 1;
    int chunkCount_ = 0;
    std::mutex callMutex_;
};

}  // namespace tanvo::runtime
