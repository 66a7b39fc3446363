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
#include <future>
#include <memory>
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

// AddressSanitizer replaces the C library's heap with its own, which keeps freed blocks in
// quarantine: what these tests measure, the C library's heap handing pages back, is not there.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITHOUT_THE_C_LIBRARY_HEAP() GTEST_SKIP() << "the heap is AddressSanitizer's own"
#else
#define SKIP_WITHOUT_THE_C_LIBRARY_HEAP() (void)0
#endif

TEST(MemoryRelease, FreedBlocksGoBackFromTheHeapOfEveryThread)
{
    SKIP_WITHOUT_THE_C_LIBRARY_HEAP();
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
    SKIP_WITHOUT_THE_C_LIBRARY_HEAP();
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

// Notes the thread that destroys it, once it holds something (a moved-from one notes nothing).
struct DestroyedOn {
    std::shared_ptr<std::promise<std::thread::id>> noted;
    DestroyedOn() = default;
    DestroyedOn(DestroyedOn&&) = default;
    DestroyedOn& operator=(DestroyedOn&&) = default;
    ~DestroyedOn()
    {
        if (noted)
            noted->set_value(std::this_thread::get_id());
    }
};

TEST(MemoryRelease, ReleaseOnWorkerDestroysTheValuesOnAnotherThread)
{
    DestroyedOn first;
    first.noted = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> firstThread = first.noted->get_future();
    auto shared = std::make_shared<DestroyedOn>();
    shared->noted = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> sharedThread = shared->noted->get_future();
    std::weak_ptr<DestroyedOn> watched = shared;

    MemoryRelease::releaseOnWorker(std::move(first), std::exchange(shared, {}));
    for (std::future<std::thread::id>* destroyed : {&firstThread, &sharedThread}) {
        ASSERT_EQ(destroyed->wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_NE(destroyed->get(), std::this_thread::get_id());
    }
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace tanvo
