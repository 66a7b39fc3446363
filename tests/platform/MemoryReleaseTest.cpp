// Freed heap memory going back to the system: blocks freed in the middle of a heap (a block still
// in use after them) stay resident until MemoryRelease hands them back, on the heap of the main
// thread as on the heap a worker thread allocated from.
#include "platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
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

TEST(MemoryRelease, PackedCopiesAreEqualAndOwnTheirStorage)
{
    const QString text = QStringLiteral("Deliver the vendor contract");
    struct Case {
        const char* name;
        QString original;
    };
    const Case cases[] = {{"null", QString()}, {"empty", QStringLiteral("")}, {"text", text}, {"shared text", text}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = MemoryRelease::packed(c.original);
        EXPECT_EQ(copy, c.original);
        EXPECT_EQ(copy.isNull(), c.original.isNull());
        if (!c.original.isEmpty())
            EXPECT_NE(copy.constData(), c.original.constData());
    }
    const QStringList texts{text, QString(), QStringLiteral("Ada")};
    const QStringList copies = MemoryRelease::packed(texts);
    EXPECT_EQ(copies, texts);
    EXPECT_FALSE(copies.isSharedWith(texts));
    EXPECT_NE(copies[0].constData(), texts[0].constData());
}

// Small texts kept from a read, each made between two larger temporaries that are freed (as a
// decoded row's other fields are): one kept text on nearly every page holds the pages of all the
// temporaries resident, and no trim gets them back. Packed on a thread of its own and the
// originals freed, the pages go back.
TEST(MemoryRelease, TextsPackedOnAThreadOfTheirOwnLetThePagesOfTheirReadGo)
{
    SKIP_WITHOUT_THE_C_LIBRARY_HEAP();
    constexpr int rows = 20000;
    constexpr std::size_t temporaryBytes = 4000;
    const qint64 before = residentBytes();
    QStringList kept;
    std::promise<void> read;
    std::promise<void> packed;
    // The reading thread stays until the texts are packed: a thread that ended leaves its heap
    // to the next thread started, which would then pack into the gaps of that heap.
    std::thread reader([&] {
        std::vector<void*> temporaries;
        temporaries.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            kept.append(QStringLiteral("Deliver item %1 of the read").arg(row));
            void* temporary = std::malloc(temporaryBytes);
            std::memset(temporary, 1, temporaryBytes);
            temporaries.push_back(temporary);
        }
        for (void* temporary : temporaries)
            std::free(temporary);
        read.set_value();
        packed.get_future().wait();
    });
    read.get_future().wait();
    MemoryRelease::returnFreedMemory();
    const qint64 scattered = residentBytes() - before;
    // What the fault looks like: the temporaries' pages stay although they were freed.
    EXPECT_GT(scattered, qint64(rows) * qint64(temporaryBytes) / 2);

    QStringList copies;
    MemoryRelease::runOnThreadOfItsOwn([&] { copies = MemoryRelease::packed(kept); });
    kept = {};
    packed.set_value();
    reader.join();
    MemoryRelease::returnFreedMemory();
    EXPECT_EQ(copies.size(), rows);
    EXPECT_EQ(copies.back(), QStringLiteral("Deliver item %1 of the read").arg(rows - 1));
    EXPECT_LT(residentBytes() - before, scattered / 4);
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
