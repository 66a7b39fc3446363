// Settings written in the background: off the caller's thread, in the order asked for, the
// latest value of a key stored when it was asked for again before its write began.

#include "platform/UserDefaults.h"
#include "platform/UserDefaultsWriter.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

using namespace tanvo;
using namespace tanvo::test;

TEST(UserDefaultsWriter, WritesOffTheCallersThreadInOrderAndTheLatestOfAKeyWins)
{
    UserDefaults defaults(makeTemporaryFolder(QStringLiteral("writer")) + QStringLiteral("/defaults.sqlite"));
    QThread* const caller = QThread::currentThread();
    std::atomic<bool> ranHere = false;
    std::atomic<int> madeOfKey = 0;
    {
        UserDefaultsWriter writer(defaults);
        // The first write waits until the later ones are asked for, so that they queue behind it.
        std::latch asked(1);
        writer.write(QStringLiteral("first"), [&] {
            asked.wait();
            ranHere = ranHere || QThread::currentThread() == caller;
            return QVariant(QStringLiteral("one"));
        });
        for (int i = 0; i < 50; ++i)
            writer.write(QStringLiteral("key"), [&, i] {
                ++madeOfKey;
                ranHere = ranHere || QThread::currentThread() == caller;
                return QVariant(qint64(i));
            });
        writer.write(QStringLiteral("gone"), [] { return QVariant(QStringLiteral("kept")); });
        writer.write(QStringLiteral("gone"), [] { return QVariant(); });
        EXPECT_TRUE(writer.isBusy());
        EXPECT_FALSE(defaults.contains(QStringLiteral("key")));
        asked.count_down();
        writer.flush();
        EXPECT_FALSE(writer.isBusy());
        EXPECT_EQ(defaults.value(QStringLiteral("first")).toString(), QStringLiteral("one"));
        EXPECT_EQ(defaults.integerValue(QStringLiteral("key")), 49);
        EXPECT_EQ(madeOfKey, 1);
        EXPECT_FALSE(defaults.contains(QStringLiteral("gone")));
        // A write asked for after a flush is stored by the time the writer goes.
        writer.write(QStringLiteral("key"), [] { return QVariant(qint64(100)); });
    }
    EXPECT_EQ(defaults.integerValue(QStringLiteral("key")), 100);
    EXPECT_FALSE(ranHere);
}
