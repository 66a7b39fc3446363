// The worker pool beside Qt's own: a frame painted while every worker is busy (the start-up's
// scans of a large store) is not held by them. Qt's raster engine splits a large gradient fill
// over the global pool and waits for the pieces; were the workers that pool, the fill would wait
// for one of them to end.
#include "platform/WorkerPool.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>

using namespace tanvo;

TEST(WorkerPool, APaintingIsNotHeldByBusyWorkers)
{
    QThreadPool* pool = WorkerPool::shared();
    const int threads = pool->maxThreadCount();
    std::counting_semaphore<> release(0);
    std::atomic<int> running = 0;
    std::atomic<bool> gaveUp = false;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            ++running;
            // A worker held beyond this lets a painting queued behind it end, so a failure
            // shows as a late painting instead of a hung test.
            if (!release.try_acquire_for(std::chrono::seconds(60)))
                gaveUp = true;
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return running.load() == threads; }, 30000));

    QImage frame(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    QLinearGradient gradient(0, 0, 1600, 1000);
    gradient.setColorAt(0, QColor(10, 20, 200, 128));
    gradient.setColorAt(1, QColor(200, 20, 10, 128));
    {
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), gradient);
    }
    EXPECT_FALSE(gaveUp.load());
    EXPECT_NE(frame.pixel(0, 0), frame.pixel(1599, 999));

    release.release(threads);
    EXPECT_TRUE(WorkerPool::waitForDone());
}

TEST(WorkerPool, WaitForDoneAnswersWhetherTheWorkEndedInTime)
{
    std::binary_semaphore release(0);
    WorkerPool::shared()->start([&] { release.acquire(); });
    EXPECT_FALSE(WorkerPool::waitForDone(50));
    release.release();
    EXPECT_TRUE(WorkerPool::waitForDone());
}
