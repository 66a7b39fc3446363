// Long jobs on the window's thread yield between their slices: several of them take turns, one
// slice per pass of the event loop, with what was queued during a slice (input above all)
// delivered before the next job's slice.
#include "platform/TimeSlice.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QStringList>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace tanvo;

namespace {

// A job of `slices` slices; each slice notes its name and queues an "input" that notes itself.
QCoro::Task<void> job(QString name, int slices, QStringList& log)
{
    for (int slice = 1; slice <= slices; ++slice) {
        log.append(name + QString::number(slice));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&log, name] { log.append(QStringLiteral("input after ") + name); }, Qt::QueuedConnection);
        TimeSlice turns;
        auto next = turns.next();
        co_await next;
    }
    log.append(name + QStringLiteral(" done"));
}

// Off the application's thread: two slices on the thread's own loop, then the loop ends.
QCoro::Task<void> threadJob(QStringList& log, QEventLoop& loop)
{
    for (int slice = 1; slice <= 2; ++slice) {
        log.append(QStringLiteral("slice %1 on %2").arg(slice).arg(QThread::currentThread() == QCoreApplication::instance()->thread()
                                                                         ? QStringLiteral("the application's thread")
                                                                         : QStringLiteral("its own")));
        TimeSlice turns;
        auto next = turns.next();
        co_await next;
    }
    log.append(QStringLiteral("done"));
    loop.quit();
}

}  // namespace

TEST(TimeSlice, JobsTakeTurnsWithTheQueuedInputBetweenThem)
{
    QStringList log;
    auto first = job(QStringLiteral("a"), 3, log);
    auto second = job(QStringLiteral("b"), 3, log);
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("a done")) && log.contains(QStringLiteral("b done")); }));
    // After the first slices (run as the jobs began), each slice comes after the input queued
    // in the slice before it, whichever job's it was: resumed together at one pass, the jobs'
    // slices ran back to back and the input waited for both.
    EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(),
              "a1, b1, input after a, a2, input after b, input after a, b2, input after b, a3, input after a, b3, input after b, "
              "a done, b done");
}

TEST(TimeSlice, AJobOnAThreadOfItsOwnTakesItsTurnsOnThatThreadsLoop)
{
    QStringList log;
    const std::unique_ptr<QThread> thread(QThread::create([&log] {
        QEventLoop loop;
        auto work = threadJob(log, loop);
        loop.exec();
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_EQ(log.join(QStringLiteral(", ")).toStdString(), "slice 1 on its own, slice 2 on its own, done");
}
