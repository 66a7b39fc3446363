// What handing freed heap memory back to the system costs the other threads: the C library walks
// each heap with that heap's lock held, so a thread that allocates from (or frees into) the heap
// being walked waits for the walk. Measured over a heap of a few hundred megabytes freed in the
// middle (a block kept after every few freed ones, as records and rows leave it), walked on a
// worker while this thread allocates and frees blocks too large for its thread cache.
//
// Counters: trim_ms (the walk), longest_wait_ms (this thread's longest allocation or free
// meanwhile), freed_mb.
#include "platform/MemoryRelease.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t blockBytes = 4000;
constexpr std::size_t heldBytes = std::size_t(512) << 20;

double nowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Fills a heap with blocks written so that their pages are resident, then frees all but every
// eighth: the freed runs lie between blocks still in use, so only a walk gives them back.
std::vector<void*> fragmentedHeap(std::size_t& freedBytes)
{
    std::vector<void*> blocks(heldBytes / blockBytes);
    for (void*& block : blocks) {
        block = std::malloc(blockBytes);
        std::memset(block, 1, blockBytes);
    }
    std::vector<void*> kept;
    freedBytes = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % 8 == 0) {
            kept.push_back(blocks[i]);
        } else {
            std::free(blocks[i]);
            freedBytes += blockBytes;
        }
    }
    return kept;
}

// The walk on a worker, this thread allocating meanwhile; `heapOfWorker` has the freed blocks
// lie in a heap of another worker instead of this thread's.
void measure(benchmark::State& state, bool heapOfWorker)
{
    for (auto _ : state) {
        std::size_t freedBytes = 0;
        std::vector<void*> kept;
        if (heapOfWorker) {
            std::thread filler([&] { kept = fragmentedHeap(freedBytes); });
            filler.join();
        } else {
            kept = fragmentedHeap(freedBytes);
        }
        std::atomic<bool> walking {true};
        double trimMs = 0;
        std::thread worker([&] {
            const double start = nowMs();
            tanvo::MemoryRelease::returnFreedMemory();
            trimMs = nowMs() - start;
            walking = false;
        });
        double longestWaitMs = 0;
        std::size_t size = 2048;
        while (walking) {
            const double start = nowMs();
            void* block = std::malloc(size);
            static_cast<volatile char*>(block)[0] = 1;
            std::free(block);
            longestWaitMs = std::max(longestWaitMs, nowMs() - start);
            size = size >= 65536 ? 2048 : size * 2;
        }
        worker.join();
        for (void* block : kept)
            std::free(block);
        tanvo::MemoryRelease::returnFreedMemory();
        state.counters["trim_ms"] = trimMs;
        state.counters["longest_wait_ms"] = longestWaitMs;
        state.counters["freed_mb"] = double(freedBytes) / double(1 << 20);
    }
}

void WalkOfThisThreadsHeap(benchmark::State& state) { measure(state, false); }
void WalkOfAWorkersHeap(benchmark::State& state) { measure(state, true); }

}  // namespace

BENCHMARK(WalkOfThisThreadsHeap)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(WalkOfAWorkersHeap)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_MAIN();
