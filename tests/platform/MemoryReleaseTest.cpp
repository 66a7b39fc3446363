// Freed heap memory going back to the system: blocks freed in the middle of a heap (a block still
// in use after them) stay resident until MemoryRelease hands them back, on the heap of the main
// thread as on the heap a worker thread allocated from.
#include "platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tanvo {
namespace {

constexpr qint64 megabyte = 1 << 20;
constexpr qint64 freedBytes = 96 * megabyte;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Many small blocks, as records and rows are, written so that their pages are resident, then
// freed; one block after them stays in use, so the heap cannot simply shrink at its end. The
// block kept is returned (the caller frees it).
void* allocateAndFreeBeforeAKeptBlock()
{
    constexpr std::size_t blockBytes = 4000;
    std::vector<void*> blocks;
    blocks.reserve(std::size_t(freedBytes) / blockBytes);
    for (std::size_t i = 0; i < std::size_t(freedBytes) / blockBytes; ++i) {
        void* block = std::malloc(blockBytes);
        std::memset(block, 1, blockBytes);
        blocks.push_back(block);
    }
    void* kept = std::malloc(blockBytes);
    std::memset(kept, 1, blockBytes);
    for (void* block : blocks)
        std::free(block);
    return kept;
}

struct HeapCase {
    const char* name;
    // Runs the allocation on the thread whose heap it is.
    std::function<void*()> allocate;
};

TEST(MemoryRelease, FreedBlocksGoBackFromTheHeapOfEveryThread)
{
    const HeapCase cases[] = {
        {"main thread", [] { return allocateAndFreeBeforeAKeptBlock(); }},
        {"worker thread",
         [] {
             void* kept = nullptr;
             std::thread worker([&kept] { kept = allocateAndFreeBeforeAKeptBlock(); });
             worker.join();
             return kept;
         }},
    };
    for (const HeapCase& heap : cases) {
        SCOPED_TRACE(heap.name);
        const qint64 before = residentBytes();
        void* kept = heap.allocate();
        const qint64 freedButKept = residentBytes();
        // What the C library does by itself: the freed blocks stay with the process.
        EXPECT_GT(freedButKept - before, freedBytes / 2);
        MemoryRelease::returnFreedMemory();
        EXPECT_LT(residentBytes() - before, freedBytes / 4);
        std::free(kept);
    }
}

TEST(MemoryRelease, SoonHandsFreedMemoryBackOnceTheEventLoopRuns)
{
    const qint64 before = residentBytes();
    void* kept = allocateAndFreeBeforeAKeptBlock();
    ASSERT_GT(residentBytes() - before, freedBytes / 2);
    // A burst of calls, as a section and everything it built going away makes.
    for (int i = 0; i < 5; ++i)
        MemoryRelease::returnFreedMemorySoon();
    QElapsedTimer waited;
    waited.start();
    while (residentBytes() - before >= freedBytes / 4 && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_LT(residentBytes() - before, freedBytes / 4);
    std::free(kept);
}

}  // namespace
}  // namespace tanvo
