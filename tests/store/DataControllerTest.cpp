// Opening the application's store: the sync setting, the log lines, the account status texts,
// and stopping (never a substitute store) when the file cannot be opened.
#include "store/DataController.h"
#include "store/DataContext.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

struct Fixture {
    QString folder = test::makeTemporaryFolder(QStringLiteral("controller"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    QString storePath = folder + QStringLiteral("/Mosswick.store");
};

}  // namespace

TEST(DataControllerOpening, LocalOnlyWhenSyncIsOff)
{
    Fixture fixture;
    fixture.defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    LogCapture log;
    DataController controller(fixture.storePath, applicationStoreSchema(), fixture.defaults);
    EXPECT_EQ(log.lines(), (QStringList{"DataController: Configuring the local store (cloud sync off)",
                                        "DataController: Store opened successfully"}));
    EXPECT_EQ(controller.syncStatusMessage(), QStringLiteral("Local only (cloud sync off)"));
    EXPECT_FALSE(controller.syncEnabled());
    emit controller.accountChanged();
    QTest::qWait(20);
    EXPECT_EQ(controller.iCloudStatus(), 0);
    EXPECT_TRUE(controller.mainContext().isAutosaveEnabled());
}

TEST(DataControllerOpening, AbsentOrNonBooleanSettingMeansSyncWithNoAccount)
{
    for (const QVariant& stored : {QVariant(), QVariant(QStringLiteral("yes"))}) {
        Fixture fixture;
        fixture.defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), stored);
        LogCapture log;
        DataController controller(fixture.storePath, applicationStoreSchema(), fixture.defaults);
        EXPECT_TRUE(controller.syncEnabled());
        // A wrongly typed setting is reported by the settings store first.
        EXPECT_TRUE(log.lines().contains(QStringLiteral("DataController: Configuring the local store (cloud sync on, but no cloud account here)")))
            << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(controller.syncStatusMessage(), QStringLiteral("Checking cloud sync..."));
        QSignalSpy spy(&controller, &DataController::syncStatusMessageChanged);
        ASSERT_TRUE(spy.wait(20000));
        EXPECT_EQ(controller.iCloudStatus(), 3);
        EXPECT_FALSE(controller.iCloudAvailable());
        EXPECT_EQ(controller.syncStatusMessage(), QStringLiteral("Local only — no cloud account on this computer"));
    }
}

TEST(DataControllerStatus, EveryAccountStatusHasItsText)
{
    Fixture fixture;
    fixture.defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    DataController controller(fixture.storePath, applicationStoreSchema(), fixture.defaults);
    const struct {
        int raw;
        bool available;
        const char* text;
    } cases[] = {{0, false, "Could not determine the cloud account status"}, {1, true, "Cloud sync enabled"},
                 {2, false, "Cloud sync is restricted"},             {3, false, "Local only — no cloud account on this computer"},
                 {4, false, "Cloud sync temporarily unavailable"},   {5, false, "Unknown cloud account status"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        controller.applyAccountStatus(c.raw);
        EXPECT_EQ(controller.iCloudAvailable(), c.available);
        EXPECT_EQ(controller.syncStatusMessage(), QString::fromUtf8(c.text));
    }
    controller.applyAccountStatus(1);
    controller.applyAccountError(QStringLiteral("Network down"));
    EXPECT_EQ(controller.iCloudStatus(), 1);
    EXPECT_FALSE(controller.iCloudAvailable());
    EXPECT_EQ(controller.syncStatusMessage(), QStringLiteral("Cloud account error: Network down"));
}

TEST(DataControllerDeathTest, UnopenableStoreStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fixture fixture;
    // A folder where the store file should be cannot be opened as a database.
    QDir().mkpath(fixture.storePath);
    EXPECT_DEATH(DataController::openOrStop(fixture.storePath, applicationStoreSchema(), fixture.defaults),
                 "Failed to create ModelContainer: ");
}
