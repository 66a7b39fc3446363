// A clean quit leaves the store and the settings each in its own file: a copy of the store file
// alone, opened read-only, holds every record saved before the quit (and the edit still pending).
// Quitting while background work runs ends the process within seconds all the same (the test
// runs itself as a child process that quits with such work on the pool). A quit that finds an
// edit undone by a failed save asks first.

#include "app/ApplicationExit.h"
#include "app/ApplicationServices.h"
#include "app/CaptureControl.h"
#include "app/MacAppDelegate.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "support/TestEnvironment.h"
#include "views/actionitems/MacActionItemRowViewModel.h"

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
#include <functional>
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

// A task completed on a full disk, and Quit at once: the quit's save waits for the task's write
// on the store's writer thread, whose failure undoes the completion. The quit asks, telling in
// the row's own words what was undone, instead of ending as if all were saved; kept running, the
// row says the same and the task is open, in the store too. The writer thread's connection is
// refused by a trigger, with the reason a full disk gives (a completion fits the pages its
// meeting has, which a page limit would let through).
TEST(Quit, ATaskUndoneWhileTheQuitWaitsForItsWriteIsAskedAbout)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("quit-undone"));
    auto defaults = std::make_unique<UserDefaults>(folder + QStringLiteral("/defaults.sqlite"));
    auto store = std::make_unique<DataController>(folder + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), *defaults);
    UserDefaults::installStandard(defaults.get());
    DataController::installShared(store.get());
    DataContext& context = store->mainContext();
    const ActionItem deck = ActionItem::make(QStringLiteral("Send the deck"));
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Design sync"), std::nullopt, std::nullopt,
                                   MeetingStatus::completed, {}, {}, {});
    meeting->setActionItems({deck});
    context.insert(meeting);
    context.save();
    {
        MacActionItemRowViewModel row;
        row.setMeetingID(uuidText(meeting->id()));
        row.setItemID(uuidText(deck.id));
        ASSERT_TRUE(row.exists());

        MacCaptureControl capture;
        QStringList events;
        std::function<void(bool)> answer;
        MacAppDelegate::Platform platform;
        platform.terminate = [&] { events << QStringLiteral("terminate"); };
        platform.saveUnsavedChanges = [&] { return store->saveRemainingChanges(); };
        platform.askToQuitWithUnsavedChanges = [&](const QString& reason, std::function<void(bool)> reply) {
            events << QStringLiteral("ask: ") + reason;
            answer = std::move(reply);
        };
        MacAppDelegate delegate(*defaults, capture, platform);

        store->container().database().execute(
            QStringLiteral("CREATE TRIGGER full_disk BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                .arg(ModelContainer::tableName(Meeting::schema())));
        row.toggleCompletion();
        ASSERT_TRUE(context.isSavingInBackground()) << "the completion is being written";
        delegate.quitApplication();
        const QString undone = QStringLiteral("Couldn't save the action item: the disk is full. The change was undone.");
        EXPECT_EQ(events, QStringList{QStringLiteral("ask: ") + undone});
        ASSERT_TRUE(answer);
        answer(false);
        EXPECT_EQ(events.size(), 1) << "kept running";
        EXPECT_EQ(row.errorMessage(), undone);
        EXPECT_FALSE(row.isCompleted());

        store->container().database().execute(QStringLiteral("DROP TRIGGER full_disk"));
        DataContext reader(store->container());
        const auto stored = reader.fetch<Meeting>();
        ASSERT_EQ(stored.size(), 1);
        ASSERT_EQ(stored.front()->actionItems().size(), 1);
        EXPECT_FALSE(stored.front()->actionItems().front().isCompleted);
    }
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
