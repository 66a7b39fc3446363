// The models folder: where it is, and moving models when it changes, over real folders.

#include "ScriptedRuntime.h"

#include "ai/ModelStorageLocation.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

using Kind = ModelStorageLocation::MigrationOutcome::Kind;

// Members are built in declaration order, so the folder has to stay above the settings file opened
// inside it. The location comes after the settings it refers to and is therefore destroyed before
// them.
struct LocationFixture {
    QString folder = makeTemporaryFolder(QStringLiteral("location"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    std::unique_ptr<ModelStorageLocation> location;
    int rescans = 0;

    ModelStorageLocation& make()
    {
        location = std::make_unique<ModelStorageLocation>(defaults);
        // The handler captures this, so the fixture must stay where it is once make() has run.
        // Calling make() again replaces the location but keeps the count.
        location->setLayoutChangedHandler([this] { ++rescans; });
        return *location;
    }
};

}  // namespace

TEST(ModelStorageLocation, DefaultAndCustomFolders)
{
    LocationFixture fixture;
    auto& location = fixture.make();
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Tanvo/Models");
    EXPECT_EQ(ModelStorageLocation::resolvedDirectory(fixture.defaults), expected);
    EXPECT_EQ(location.currentDirectory(), expected);
    EXPECT_FALSE(location.isUsingCustomDirectory());
    // An empty string stored under the custom path key reads as no choice at all, so the resolver
    // falls back to the default folder.
    fixture.defaults.setValue(ModelStorageLocation::customPathKey, QString());
    EXPECT_EQ(ModelStorageLocation::resolvedDirectory(fixture.defaults), expected);

    // The default's own path chosen explicitly still counts as a custom choice.
    EXPECT_EQ(location.changeLocation(expected, false).kind, Kind::nothingToMigrate);
    EXPECT_TRUE(location.isUsingCustomDirectory());
    // The handler runs for an accepted choice even though no model moved and the resolved path is
    // the same as before.
    EXPECT_EQ(fixture.rescans, 1);
    EXPECT_EQ(fixture.defaults.optionalString(ModelStorageLocation::customPathKey), expected);
}

TEST(ModelStorageLocation, ChangeMovesOnlyModelFolders)
{
    LocationFixture fixture;
    auto& location = fixture.make();
    const QString old = fixture.folder + QStringLiteral("/Old");
    // Migration is off while Old becomes the starting folder, so the move from Old to New is the
    // only one measured.
    location.changeLocation(old, false);
    // Old gets both layouts that count as models, org/name below models and the flat
    // models--org--name, next to a loose file and a folder of photos that have to stay behind.
    makeModelFolder(old + QStringLiteral("/models/org/one"));
    makeModelFolder(old + QStringLiteral("/models--org--two"));
    makeModelFolder(old, {QStringLiteral("notes.txt")});
    makeModelFolder(old + QStringLiteral("/photos"), {QStringLiteral("holiday.jpg")});
    const QString fresh = fixture.folder + QStringLiteral("/New");
    makeModelFolder(fresh + QStringLiteral("/models--org--two"));  // already there: never merged

    LogCapture capture;
    const auto outcome = location.changeLocation(fresh, true);
    ASSERT_EQ(outcome.kind, Kind::migrated);
    // Old holds two model folders, but New already has models--org--two, so one is skipped and 2 -
    // 1 = 1 is counted.
    EXPECT_EQ(outcome.itemCount, 1);
    EXPECT_GT(outcome.bytes, 0);
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral("/models/org/one/config.json")));
    // A skipped folder has to survive at its source, since it was not copied anywhere.
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/models--org--two/config.json")));
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/photos/holiday.jpg")));
    EXPECT_FALSE(QFileInfo::exists(fresh + QStringLiteral("/photos")));
    EXPECT_TRUE(capture.contains(QStringLiteral("ModelStorageLocation: destination already has models--org--two, skipping.")));
    EXPECT_TRUE(location.lastMigrationSummary()->startsWith(QStringLiteral("Moved 1 model folder (")));
    EXPECT_TRUE(location.lastMigrationSummary()->endsWith(QStringLiteral(") to the new location.")));

    // Into its own subfolder, or out to its parent: refused, nothing moves, the choice stays.
    const auto nested = location.changeLocation(fresh + QStringLiteral("/inner"), true);
    // The target New/inner lies inside the source New, so the move would have to carry the folder
    // into itself.
    EXPECT_EQ(nested.kind, Kind::failed);
    EXPECT_EQ(location.currentDirectory(), fresh);
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral("/models/org/one/config.json")));
    EXPECT_EQ(location.changeLocation(fixture.folder, true).kind, Kind::failed);
    EXPECT_EQ(location.currentDirectory(), fresh);

    // Back to the default, moving the models along.
    const auto reset = location.resetToDefault(true);
    EXPECT_EQ(reset.kind, Kind::migrated);
    EXPECT_FALSE(location.isUsingCustomDirectory());
    // New holds models/org/one, which was moved in, and models--org--two, which was there from the
    // start, hence 2. Going back to the default says Restored where a change of folder says Moved.
    EXPECT_TRUE(location.lastMigrationSummary()->startsWith(QStringLiteral("Restored 2 model folders (")));
    EXPECT_FALSE(QFileInfo::exists(fresh));  // emptied and removed
}

TEST(ModelStorageLocation, LaunchMigrationLeavesTheSharedHubCache)
{
    LocationFixture fixture;
    auto& location = fixture.make();
    // The destination is a folder inside the fixture, so this migration does not write into the
    // default folder under Documents.
    location.changeLocation(fixture.folder + QStringLiteral("/Models"), false);
    const QString shared = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/huggingface");
    makeModelFolder(shared + QStringLiteral("/hub/models--org--shared"));
    const QString earlier = qEnvironmentVariable("HOME")
                            + QStringLiteral("/Library/Containers/com.zq.dremo.parlwise/Data/Library/Caches/huggingface");
    makeModelFolder(earlier + QStringLiteral("/models/org/mine"));

    const auto outcome = location.migrateLegacyModelsIfNeeded();
    ASSERT_EQ(outcome.kind, Kind::migrated);
    // Two model folders were made, but the one in the shared hub cache is neither moved nor
    // counted.
    EXPECT_EQ(outcome.itemCount, 1);
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("/hub/models--org--shared/config.json")));
    // The path below the old cache is kept: models/org/mine lands under the chosen Models folder,
    // which gives Models/models/org/mine.
    EXPECT_TRUE(QFileInfo::exists(fixture.folder + QStringLiteral("/Models/models/org/mine/config.json")));
    EXPECT_TRUE(location.lastMigrationSummary()->startsWith(QStringLiteral("Moved 1 model folder (")));
    EXPECT_TRUE(fixture.defaults.boolValue(ModelStorageLocation::migrationCompletedKey));
    // Once only.
    makeModelFolder(earlier + QStringLiteral("/models/org/later"));
    EXPECT_EQ(location.migrateLegacyModelsIfNeeded().kind, Kind::nothingToMigrate);
    EXPECT_TRUE(QFileInfo::exists(earlier + QStringLiteral("/models/org/later")));
    // Both trees lie outside the fixture's folder. Left behind, their models could turn up in
    // later tests that scan the same cache location.
    QDir(shared).removeRecursively();
    QDir(qEnvironmentVariable("HOME") + QStringLiteral("/Library")).removeRecursively();
}

TEST(ModelStorageLocation, FolderSizes)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("size"));
    // A missing folder measures 0 bytes instead of failing, so a caller needs no check beforehand.
    EXPECT_EQ(ModelStorageLocation::directorySize(folder + QStringLiteral("/missing")), 0);
    makeModelFolder(folder, {QStringLiteral(".hidden.bin")});
    // The folder does contain a file, but a name that starts with a dot keeps it out of the sum.
    EXPECT_EQ(ModelStorageLocation::directorySize(folder), 0);
    makeModelFolder(folder + QStringLiteral("/sub"), {QStringLiteral("model.safetensors")});
    // The counted file lies one level down, in sub, so the sum has to descend into subfolders.
    EXPECT_GT(ModelStorageLocation::directorySize(folder), 0);
}
