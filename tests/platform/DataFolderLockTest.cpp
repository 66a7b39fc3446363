// The lock on the application's data: one holder at a time, in this process or another, and
// released when the holder ends, even by a kill.

#include "platform/DataFolderLock.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace tanvo;
using namespace tanvo::test;

TEST(DataFolderLock, OneHolderAtATimeAndFreedWhenTheHolderEnds)
{
    const QString path = makeTemporaryFolder(QStringLiteral("lock")) + QStringLiteral("/data/Tanvo.lock");
    {
        DataFolderLock first(path);
        ASSERT_TRUE(first.tryLock());
        EXPECT_TRUE(first.tryLock()) << "taking it again while held";
        DataFolderLock second(path);
        QString error;
        EXPECT_FALSE(second.tryLock(&error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Another Tanvo holds"))) << error.toStdString();
    }
    DataFolderLock afterwards(path);
    EXPECT_TRUE(afterwards.tryLock()) << "the first holder's end frees it";
}

TEST(DataFolderLock, AnotherProcessHoldsItUntilItIsKilled)
{
    const QString path = makeTemporaryFolder(QStringLiteral("lock")) + QStringLiteral("/Tanvo.lock");
    QProcess holder;
    // One process that takes the lock and then becomes the sleeper (exec), so killing it ends
    // the only holder; flock(1) with a command would leave the lock with its child.
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\" && flock -x 9 && exec sleep 600"), path});
    ASSERT_TRUE(holder.waitForStarted(10000));
    DataFolderLock lock(path);
    // flock takes the lock as it starts; until then this process may still get it.
    ASSERT_TRUE(waitUntil([&] {
        DataFolderLock probe(path);
        return !probe.tryLock();
    }, 10000));
    EXPECT_FALSE(lock.tryLock());
    holder.kill();
    holder.waitForFinished(10000);
    EXPECT_TRUE(waitUntil([&] { return lock.tryLock(); }, 10000));
}

// A second start whose first does not answer can end it: the lock table names the holder, which
// is asked to end (then killed), and the lock passes to the one that asked.
TEST(DataFolderLock, AHolderThatNoLongerAnswersCanBeEndedAndTheLockTaken)
{
    const QString path = makeTemporaryFolder(QStringLiteral("lock")) + QStringLiteral("/Tanvo.lock");
    struct Case {
        const char* name;
        bool ignoresTermination;  // as a process stuck in its end may
    } cases[] = {{"ends when asked", false}, {"must be killed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess holder;
        // A process that takes the lock itself and keeps it (perl is part of every Debian system).
        holder.start(QStringLiteral("perl"),
                     {QStringLiteral("-e"),
                      QStringLiteral("use Fcntl qw(:flock); %1 open(my $f, '>>', $ARGV[0]) or die; flock($f, LOCK_EX) or die; "
                                     "print \"locked\\n\"; $| = 1; sleep 600")
                          .arg(c.ignoresTermination ? QStringLiteral("$SIG{TERM} = 'IGNORE';") : QString()),
                      path});
        ASSERT_TRUE(holder.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return holder.readAllStandardOutput().contains("locked") || holder.state() != QProcess::Running; }, 10000));
        DataFolderLock lock(path);
        ASSERT_FALSE(lock.tryLock());
        EXPECT_EQ(lock.holderProcessId(), holder.processId());

        EXPECT_TRUE(lock.takeOverFromHolder(std::chrono::milliseconds(1000)));
        EXPECT_TRUE(lock.isLocked());
        EXPECT_TRUE(holder.waitForFinished(5000));
        EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit) << "ended by a signal";
        EXPECT_FALSE(lock.holderProcessId()) << "the lock table names no other holder";
    }
}
