#include "platform/WorkerPool.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace tanvo::WorkerPool {

QThreadPool* shared()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("Tanvo workers"));
        // One core is left to the window's thread: with a worker on every core, the start-up's
        // reads of a large store took turns with it on the processors, and a delivery of 35 ms
        // of work kept the window from answering for 150.
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return made;
    }();
    return pool;
}

bool waitForDone(int timeoutMs)
{
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    const auto left = [&] { return deadline.isForever() ? -1 : int(std::max<qint64>(0, deadline.remainingTime())); };
    if (!shared()->waitForDone(left()))
        return false;
    return QThreadPool::globalInstance()->waitForDone(left());
}

}  // namespace tanvo::WorkerPool
