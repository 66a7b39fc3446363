// A clean quit leaves the store and the settings each in its own file: a copy of the store file
// alone, opened read-only, holds every record saved before the quit (and the edit still pending).
// Quitting while background work runs ends the process within seconds all the same (the test
// runs itself as a child process that quits with such work on the pool).

#include "app/ApplicationExit.h"
#include "app/ApplicationServices.h"
#include "app/MacAppDelegate.h"
#include "models/Meeting.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace tanvo;
using namespace tanvo::test;

TEST(Quit, TheStoreFileAloneHoldsEverythingAfterACleanQuit)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("quit"));
    const QString storePath = folder + QStringLiteral("/Mosswick.store");
    const QString settingsPath = folder + QStringLiteral("/defaults.sqlite");
    auto defaults = std::make_unique<UserDefaults>(settingsPath);
    auto store = std::make_unique<DataController>(storePath, applicationStoreSchema(), *defaults);
    UserDefaults::installStandard(defaults.get());
    DataController::installShared(store.get());

    DataContext& context = store->mainContext();
    context.setAutosaveEnabled(false);
    for (int i = 0; i < 20; ++i)
        context.insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Saved %1").arg(i), std::nullopt, std::nullopt,
                                       MeetingStatus::completed, {}, {}, {}));
    context.save();
    // Still pending when the user quits.
    context.insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Pending"), std::nullopt, std::nullopt,
                                   MeetingStatus::scheduled, {}, {}, {}));
    defaults->setValue(QStringLiteral("hasCompletedMacOnboarding"), true);

    closeApplicationData();

    EXPECT_EQ(QFileInfo(storePath + QStringLiteral("-wal")).size(), 0) << "the log is folded in and emptied";
    EXPECT_EQ(QFileInfo(settingsPath + QStringLiteral("-wal")).size(), 0);
    // The backup: the store file alone, without its log, opened read-only.
    const QString copy = makeTemporaryFolder(QStringLiteral("backup")) + QStringLiteral("/Mosswick.store");
    ASSERT_TRUE(QFile::copy(storePath, copy));
    {
        SqliteDatabase backup(copy, SqliteDatabase::Mode::ReadOnly);
        auto count = backup.prepare(QStringLiteral("SELECT count(*) FROM ") + ModelContainer::tableName(Meeting::schema()));
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.columnInt(0), 21);
    }
    const QString settingsCopy = QFileInfo(copy).absolutePath() + QStringLiteral("/defaults.sqlite");
    ASSERT_TRUE(QFile::copy(settingsPath, settingsCopy));
    EXPECT_TRUE(UserDefaults(settingsCopy).boolValue(QStringLiteral("hasCompletedMacOnboarding")));

    DataController::installShared(nullptr);
    UserDefaults::installStandard(nullptr);
}

namespace {

// The child's part of the test below (run only there): work on the worker pool that never
// looks at any token and keeps a core busy, as a runaway reader would, then the application's
// own quit: the event loop ends and the process finishes as the application's does.
TEST(Quit, DISABLED_ChildQuitsWhileWorkRuns)
{
    std::atomic<bool> running = false;
    WorkerPool::shared()->start([&running] {
        running = true;
        for (volatile std::uint64_t spin = 0;; spin = spin + 1) {
        }
    });
    ASSERT_TRUE(waitUntil([&] { return running.load(); }, 10000));
    QTimer::singleShot(0, [] { MacAppDelegate::quitCurrentApplication(); });
    const int status = ApplicationExit::finish(QCoreApplication::exec(), std::chrono::milliseconds(1500));
    std::printf("returned %d from the quit\n", status);
}

}  // namespace

TEST(Quit, EndsWithinSecondsWhateverBackgroundWorkRuns)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Quit.DISABLED_ChildQuitsWhileWorkRuns"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(30000);
    const QByteArray output = child.readAll();
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the process keeps running after the quit\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Background work still running 1.5 s after quitting; ending without waiting for it"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("returned 0 from the quit")) << "the process ends inside the quit";
    EXPECT_LT(timer.elapsed(), 20000);
}
