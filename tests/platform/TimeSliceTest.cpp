// Long jobs on the window's thread yield between their slices: several of them take turns, one
// slice per pass of the event loop, with what was queued during a slice (input above all)
// delivered before the next job's slice.
#include "platform/TimeSlice.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    // The jobs' slices alternate, and from the second job's second slice on (the first slices
    // ran as the jobs began, the first job's turn queued before the second one's input) each
    // slice comes after the input queued in the slice before it, whichever job's it was: resumed
    // together at one pass, the jobs' slices ran back to back and the input waited for both.
    // (A slice may come later still, behind more input, when the machine held the loop.)
    QStringList slices;
    qsizetype inputsSeen[2] = {0, 0};
    qsizetype slicesSeen[2] = {0, 0};
    for (const QString& entry : std::as_const(log)) {
        if (entry.startsWith(QStringLiteral("input after "))) {
            ++inputsSeen[entry.endsWith(u'a') ? 0 : 1];
            continue;
        }
        if (entry.endsWith(QStringLiteral(" done")))
            continue;
        const int job = entry.startsWith(u'a') ? 0 : 1;
        if (slices.size() >= 3) {
            const int before = slices.last().startsWith(u'a') ? 0 : 1;
            EXPECT_EQ(inputsSeen[before], slicesSeen[before]) << entry.toStdString() << " came before the input of " << slices.last().toStdString()
                                                              << " in " << log.join(QStringLiteral(", ")).toStdString();
        }
        ++slicesSeen[job];
        slices.append(entry);
    }
    EXPECT_EQ(slices.join(QStringLiteral(", ")).toStdString(), "a1, b1, a2, b2, a3, b3");
}

// A turn whose pass of the loop was held by other work (a long delivery queued before it) waits
// for one more pass, so the input queued during that work is answered first.
TEST(TimeSlice, ATurnHeldUpByOtherWorkLetsTheInputQueuedMeanwhileGoFirst)
{
    QStringList log;
    // Queued before the job's turn, it holds the loop for longer than a slice and meanwhile
    // input arrives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&log] {
            log.append(QStringLiteral("long delivery"));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&log] { log.append(QStringLiteral("input")); }, Qt::QueuedConnection);
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 30) {
            }
        },
        Qt::QueuedConnection);
    auto work = job(QStringLiteral("a"), 2, log);
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("a done")); }));
    const qsizetype input = log.indexOf(QStringLiteral("input"));
    const qsizetype secondSlice = log.indexOf(QStringLiteral("a2"));
    ASSERT_GE(input, 0);
    EXPECT_GT(secondSlice, input) << log.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(input, log.indexOf(QStringLiteral("long delivery")));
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
