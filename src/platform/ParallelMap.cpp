#include "platform/ParallelMap.h"

#include "platform/WorkerPool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace tanvo::Parallel {

void forEachIndex(qsizetype count, const std::function<void(qsizetype)>& work)
{
    if (count <= 0)
        return;
    QThreadPool* pool = WorkerPool::shared();
    const qsizetype threads = std::max(1, pool->maxThreadCount());
    // A few pieces per thread, so a thread that drew slow elements does not hold up the others.
    const qsizetype pieceSize = std::max<qsizetype>(1, count / (threads * 4));
    const qsizetype pieces = (count + pieceSize - 1) / pieceSize;

    std::atomic<qsizetype> nextPiece = 0;
    std::atomic<bool> failed = false;
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&] {
        for (;;) {
            const qsizetype piece = nextPiece.fetch_add(1);
            if (piece >= pieces || failed.load())
                return;
            try {
                const qsizetype end = std::min(count, (piece + 1) * pieceSize);
                for (qsizetype index = piece * pieceSize; index < end; ++index)
                    work(index);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };

    QSemaphore finished;
    qsizetype helpers = 0;
    // tryStart takes a thread only when one is free at once: a helper that starts runs now, so
    // waiting for it below cannot wait on the pool itself.
    for (qsizetype i = 1; i < std::min(pieces, threads); ++i) {
        if (!pool->tryStart([&] {
                run();
                finished.release();
            }))
            break;
        ++helpers;
    }
    run();
    finished.acquire(int(helpers));
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace tanvo::Parallel
