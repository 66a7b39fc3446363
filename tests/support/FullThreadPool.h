#pragma once

// Runs work on every thread of the global pool at once, the pool cut to `threads`: what a call
// that spreads over the pool meets when it is made from workers that fill it.

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>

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

// Keeps every thread of the global pool busy from its making until release() (or its end): work
// handed to the pool meanwhile waits in its queue. A test that asks whether a call hands its
// work to a worker asks it with the pool held, so that the answer cannot depend on how fast a
// worker of a loaded machine is done: work done on the calling thread is done at once, work
// handed over is not done before the release.
class HeldThreadPool {
public:
    HeldThreadPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        m_holding = threads;
        std::latch started(threads);
        for (int i = 0; i < threads; ++i) {
            pool->start([this, &started] {
                started.count_down();
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [this] { return m_isReleased; });
                --m_holding;
                m_released.notify_all();
            });
        }
        started.wait();
    }
    // Once every holding task has let go of this object.
    ~HeldThreadPool()
    {
        release();
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_holding == 0; });
    }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_isReleased = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
    int m_holding = 0;
};

}  // namespace tanvo::test
