#pragma once

#include "platform/WorkerPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <tuple>
#include <utility>

namespace tanvo::MemoryRelease {

// Hands the pages of freed heap memory back to the system. The C library keeps what the process
// frees in its heaps (one per thread that allocates, up to several per core) and gives back only
// what lies at a heap's end, so without this resident memory stays near its highest point long
// after the records, rows, views or decoders that needed it are gone. Walks every heap: call
// after a large release, never per allocation. Safe from any thread (another thread allocating
// meanwhile waits for the heap it uses). Returns whether any memory was handed back.
bool returnFreedMemory();

// Fixes the C library's thresholds for handing memory back; called once at start. By default they
// follow the largest block freed so far: once a block of tens of megabytes (a speech decoder's
// language model) has been freed, later blocks up to that size come from the heaps instead of
// mappings of their own, and a heap keeps up to twice that free at its end. Small blocks then
// settle in the space the decoders freed, and after a recording or two hundreds of megabytes stay
// resident that returnFreedMemory() no longer gets back. Fixed, a block of 4 MB or more is mapped
// and unmapped on its own, and a heap gives its free end back once it passes 4 MB.
void keepFreedMemoryReturnable();

// returnFreedMemory() on a worker thread once the main thread has had a moment to delete what
// it let go of (a section's page and its models go by deferred deletes): a burst of calls trims
// once. Call on the main thread; without an application object it trims at once.
void returnFreedMemorySoon();

// Destroys `values` on a worker thread, then hands the freed memory back to the system, instead
// of destroying them in the caller: a view model that lets go of thousands of list items when its
// page is left would hold the window for the frees. Give the last references to what is freed
// (lists of immutable items shared by count, futures holding results); nothing that lives on the
// caller's thread (no QObject). Returns at once.
template <typename... Values>
void releaseOnWorker(Values&&... values)
{
    (void)QtConcurrent::run(WorkerPool::shared(), [... kept = std::forward<Values>(values)]() mutable {
        // Destroyed here, in the worker, before the memory is trimmed.
        { [[maybe_unused]] const auto dying = std::make_tuple(std::move(kept)...); }
        returnFreedMemory();
    });
}

// Destroys `values` on a worker thread, without walking the heaps after: for a few blocks of
// megabytes (a streamed answer's texts), which the C library maps on their own and unmaps as they
// are freed (see keepFreedMemoryReturnable), and which are let go of too often to trim each time.
template <typename... Values>
void destroyOnWorker(Values&&... values)
{
    (void)QtConcurrent::run(WorkerPool::shared(), [... kept = std::forward<Values>(values)]() mutable {
        [[maybe_unused]] const auto dying = std::make_tuple(std::move(kept)...);
    });
}

}  // namespace tanvo::MemoryRelease
