#pragma once

// Runs work on every thread of the global pool at once, the pool cut to `threads`: what a call
// that spreads over the pool meets when it is made from workers that fill it.

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <latch>

namespace tanvo::test {

// Starts `work(i)` for i in [0, threads) on the global pool cut to `threads` threads, all
// begun together, and answers whether every one returned within two minutes. The pool then
// gets its threads back, which lets work queued behind the busy ones go on, so the caller
// ends either way.
inline bool finishesOnAFullPool(int threads, const std::function<void(int)>& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int earlier = pool->maxThreadCount();
    pool->setMaxThreadCount(threads);
    std::latch together(threads);
    std::atomic<int> finished = 0;
    for (int i = 0; i < threads; ++i) {
        pool->start([&, i] {
            together.arrive_and_wait();
            work(i);
            ++finished;
        });
    }
    QElapsedTimer waited;
    waited.start();
    while (finished < threads && waited.elapsed() < 120'000)
        QThread::msleep(1);
    const bool allFinished = finished == threads;
    pool->setMaxThreadCount(earlier);
    pool->waitForDone();
    return allFinished;
}

}  // namespace tanvo::test
