// Opening the application's store: the sync setting, the log lines, the account status texts,
// and stopping (never a substitute store) when the file cannot be opened; what the quit's save
// has to tell.
#include "store/DataController.h"
#include "store/DataContext.h"

#include "models/Meeting.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/FullStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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

// The quit's save first waits for the writes still running on the store's writer thread. On a
// full disk such a write fails, and its maker may undo the edit it wrote (a completed task):
// that change is lost unless the quit says so, in the words the maker gave the undo, with why
// the rest could not be saved when it could not. Each row writes the notes of "Planning" on the
// writer thread, with or without an undo when that fails and with or without a change of
// "Budget" still pending, and asks what the quit has to tell at once, while that write runs.
TEST(DataControllerQuit, AnEditUndoneWhileTheQuitWaitsForItsWriteIsNamedAsUnsaved)
{
    const QString undoneText = QStringLiteral("Couldn't save the notes: the disk is full. The change was undone.");
    const QString pasted = QStringLiteral("Figures from finance. ").repeated(4000);
    const struct {
        const char* name;
        bool isFull;
        bool undoesOnFailure;
        bool budgetPending;
        std::optional<QString> told;
    } cases[] = {
        {"the write fails and its edit is undone", true, true, false, undoneText},
        {"the write fails, its edit is undone and another change waits", true, true, true,
         undoneText + QStringLiteral("\nThe other changes could not be saved either: the disk is full.")},
        {"the write fails and its edit stays pending", true, false, false, QStringLiteral("the disk is full")},
        {"the write succeeds", false, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        fixture.defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        DataController controller(fixture.storePath, applicationStoreSchema(), fixture.defaults);
        DataContext& context = controller.mainContext();
        context.setAutosaveEnabled(false);
        const auto meeting = [](const QString& title) {
            return Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
        };
        auto planning = meeting(QStringLiteral("Planning"));
        auto budget = meeting(QStringLiteral("Budget"));
        context.insert(planning);
        context.insert(budget);
        context.save();
        std::optional<test::FullStore> full;
        if (c.isFull)
            full.emplace(controller.container());

        auto edit = std::make_shared<DataContext::UndoableEdit>(context);
        planning->setNotes(pasted);
        edit->close();
        if (c.budgetPending)
            budget->setNotes(pasted);
        bool writeEnded = false;
        context.saveInBackground([&, edit, undoes = c.undoesOnFailure](const QString& failure) {
            writeEnded = true;
            if (!failure.isEmpty() && undoes)
                edit->undo(undoneText);
        });
        ASSERT_TRUE(context.isSavingInBackground());
        const std::optional<QString> told = controller.saveRemainingChanges();
        EXPECT_TRUE(writeEnded);
        EXPECT_EQ(told, c.told);
        if (c.isFull && c.undoesOnFailure) {
            EXPECT_TRUE(planning->notes().isEmpty()) << "undone";
        }
    }
}
