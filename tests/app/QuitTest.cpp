// A clean quit leaves the store and the settings each in its own file: a copy of the store file
// alone, opened read-only, holds every record saved before the quit (and the edit still pending).

#include "app/ApplicationServices.h"
#include "models/Meeting.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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
