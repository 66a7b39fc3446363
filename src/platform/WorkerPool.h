#pragma once

class QThreadPool;

namespace tanvo::WorkerPool {

// The pool the application's own background work runs on (reads of the store, decoding,
// indexing, file work), instead of QThreadPool::globalInstance(). Qt's raster painting splits
// every large fill, image conversion and smooth scaling of a frame over the global pool and
// waits for the pieces on the main thread: while the start-up's scans of the store filled the
// global pool, each frame waited for one of them to end (most of a second at 50,000 meetings).
// The global pool is left to Qt, so a frame's pieces find a thread at once.
// One thread fewer than the machine has cores (at least one), so that the main thread is not
// made to take turns with busy workers; created on first use, never destroyed.
QThreadPool* shared();

// Waits up to `timeoutMs` (-1: without end) for the work of `shared()` and then of the global
// pool to end; answers whether both are idle.
bool waitForDone(int timeoutMs = -1);

}  // namespace tanvo::WorkerPool
