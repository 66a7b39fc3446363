#pragma once

// Work of one pool job that must be done before the job's own work: split into parts that the
// job's threads take as they come, each thread waiting until every part is done.

#include <immintrin.h>

#include <atomic>
#include <thread>

namespace tanvo::runtime {

// Spins until `done()`, yielding now and then: a thread the system paused may hold what is
// waited for. Each turn calls `idle()` first, work that the waiting thread may do meanwhile (it
// answers whether it did any; the turn pauses when it did not).
template <typename Done, typename Idle>
void spinUntil(Done&& done, Idle&& idle) {
    for (int spins = 1; !done(); ++spins) {
        if (!idle()) _mm_pause();
        if (spins % 1024 == 0) std::this_thread::yield();
    }
}

template <typename Done>
void spinUntil(Done&& done) {
    spinUntil(done, [] { return false; });
}

class SharedParts {
public:
    // Runs run(p) for each part of [0, total) no other thread took yet, then waits until every
    // part is done, calling idle() meanwhile (see spinUntil).
    template <typename Run, typename Idle>
    void takeAll(int total, Run&& run, Idle&& idle) {
        if (isDone(total)) return;
        for (int p; (p = next_.fetch_add(1, std::memory_order_relaxed)) < total;) {
            run(p);
            done_.fetch_add(1, std::memory_order_release);
        }
        spinUntil([&] { return isDone(total); }, idle);
    }
    template <typename Run>
    void takeAll(int total, Run&& run) {
        takeAll(total, run, [] { return false; });
    }
    bool isDone(int total) const { return done_.load(std::memory_order_acquire) == total; }

private:
    // Each on a cache line of its own: threads waiting on the one would otherwise slow down the
    // threads taking parts from the other.
    alignas(64) std::atomic<int> next_{0};
    alignas(64) std::atomic<int> done_{0};
};

}  // namespace tanvo::runtime
