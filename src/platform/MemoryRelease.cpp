#include "platform/MemoryRelease.h"

#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

namespace tanvo::MemoryRelease {

namespace {

// Long enough for deferred deletes and the JavaScript engine's collection of a page left behind.
constexpr int settleMs = 1000;

}  // namespace

bool returnFreedMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator owns the heap: the C library's heaps were never set up, and
    // walking them faults.
    return false;
#else
    return ::malloc_trim(0) != 0;
#endif
}

void keepFreedMemoryReturnable()
{
    constexpr int thresholdBytes = 4 << 20;
    ::mallopt(M_MMAP_THRESHOLD, thresholdBytes);
    ::mallopt(M_TRIM_THRESHOLD, thresholdBytes);
}

void returnFreedMemorySoon()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        returnFreedMemory();
        return;
    }
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setInterval(settleMs);
        // Walking heaps of a gigabyte takes tens of milliseconds: not on the main thread.
        QObject::connect(timer, &QTimer::timeout, [] { WorkerPool::shared()->start([] { returnFreedMemory(); }); });
    }
    timer->start();
}

}  // namespace tanvo::MemoryRelease
