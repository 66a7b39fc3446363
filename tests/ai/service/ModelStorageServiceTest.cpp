// The inventory of downloaded models over real folders: layouts, catalogue matching, duplicates,
// stray files, and deletion by catalogue identifier.

#include "ScriptedRuntime.h"

#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The constructor body runs once all members exist, so the custom path is in the settings before a
// test builds a service on them. The Models folder is only named here, not created, which lets a
// test begin with a missing one.
struct StorageFixture {
    QString folder = makeTemporaryFolder(QStringLiteral("storage"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    QString models = folder + QStringLiteral("/Models");
    StorageFixture() { defaults.setValue(ModelStorageLocation::customPathKey, models); }
};

// Keeps the order and any repeats of the service's list, so a size check on the result also shows
// whether duplicates were dropped.
QStringList ids(const ModelStorageService& service)
{
    QStringList result;
    for (const DownloadedModel& model : service.downloadedModels())
        result.append(model.id);
    return result;
}

}  // namespace

TEST(ModelStorageService, ScansLayoutsAndMatchesTheCatalogue)
{
    StorageFixture fixture;
    // The folders cover three layouts: org/name below models, models--org--name below hub, and a
    // bare folder directly in the base, which has no organisation in its id.
    makeModelFolder(fixture.models + QStringLiteral("/models/some-org/custom-model"), {QStringLiteral("config.json")});
    makeModelFolder(fixture.models + QStringLiteral("/hub/models--mlx-community--gemma-4-e4b-it-4bit"), {QStringLiteral("model.bin")});
    makeModelFolder(fixture.models + QStringLiteral("/tokenizer-only"), {QStringLiteral("tokenizer.json")});
    // A stray file before the model folders in a base folder does not end its scan.
    makeModelFolder(fixture.models, {QStringLiteral("aaa-notes.txt")});
    // A second copy of a catalogue model.
    makeModelFolder(fixture.models + QStringLiteral("/models/mlx-community/gemma-4-e4b-it-4bit"), {QStringLiteral("config.json")});

    LogCapture capture;
    ModelStorageService service(fixture.defaults);
    const QStringList found = ids(service);
    // Four model folders were made, but the hub copy and the models copy of gemma-4-e4b-it-4bit
    // share one catalogue entry, so 4 - 1 = 3 are listed.
    EXPECT_EQ(found.size(), 3);
    EXPECT_TRUE(found.contains(QStringLiteral("some-org/custom-model")));
    // A folder that matches the catalogue is listed under the catalogue's identifier, here
    // gemma4-e4b-4bit for mlx-community/gemma-4-e4b-it-4bit. The other two keep the id made from
    // their path.
    EXPECT_TRUE(found.contains(QStringLiteral("gemma4-e4b-4bit")));
    EXPECT_TRUE(found.contains(QStringLiteral("tokenizer-only")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Skipping duplicate model: gemma4-e4b-4bit")));
    for (const DownloadedModel& model : service.downloadedModels()) {
        EXPECT_FALSE(model.isActive);
        if (model.id == u"gemma4-e4b-4bit") {
            EXPECT_EQ(model.name, QStringLiteral("Gemma 4 E4B (4-bit)"));
            EXPECT_EQ(model.family, ModelFamily::gemma);
            EXPECT_EQ(model.imageName, QStringLiteral("gemma"));
        } else if (model.id == u"some-org/custom-model") {
            // Without a catalogue entry the id doubles as the name, the family falls back to other
            // and no image is set.
            EXPECT_EQ(model.name, model.id);
            EXPECT_EQ(model.family, ModelFamily::other);
            EXPECT_FALSE(model.imageName);
            EXPECT_EQ(model.size, 2);  // "{}"
        }
    }
    qint64 total = 0;
    for (const DownloadedModel& model : service.downloadedModels())
        total += model.size;
    // The total covers listed models only, so the copy skipped as a duplicate adds nothing to it.
    EXPECT_EQ(service.totalStorageUsed(), total);
    // The folder name loses its models prefix and the remaining double dash parts organisation and
    // name, so models--org--name becomes org/name.
    EXPECT_EQ(ModelStorageService::modelIDForFolder(QStringLiteral("/a/b/hub/models--org--name"), QStringLiteral("/a/b/hub")),
              QStringLiteral("org/name"));
}

TEST(ModelStorageService, EmptyWhenNothingExists)
{
    StorageFixture fixture;
    LogCapture capture;
    ModelStorageService service(fixture.defaults);
    // The fixture names a Models folder that does not exist. The scan treats it as empty and still
    // logs its count.
    EXPECT_TRUE(service.downloadedModels().isEmpty());
    EXPECT_EQ(service.totalStorageUsed(), 0);
    EXPECT_TRUE(capture.contains(QStringLiteral("Total models found: 0")));
}

TEST(ModelStorageService, DeletesByCatalogueIdentifier)
{
    StorageFixture fixture;
    // The lookup result is dereferenced at once, so this test depends on the identifier staying in
    // the catalogue.
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-4b-4bit"));
    makeModelFolder(fixture.models + QStringLiteral("/models/mlx-community/Qwen3.5-4B-4bit"));
    makeModelFolder(fixture.models + QStringLiteral("/hub/models--mlx-community--Qwen3.5-4B-4bit"));
    ModelStorageService service(fixture.defaults);
    ASSERT_TRUE(ids(service).contains(QStringLiteral("qwen3.5-4b-4bit")));
    // One call has to remove both the nested copy and the flat hub copy. If one survived, the next
    // scan would list the model again.
    EXPECT_TRUE(service.deleteModel(model));
    EXPECT_FALSE(QFileInfo::exists(fixture.models + QStringLiteral("/models/mlx-community/Qwen3.5-4B-4bit")));
    EXPECT_FALSE(QFileInfo::exists(fixture.models + QStringLiteral("/hub/models--mlx-community--Qwen3.5-4B-4bit")));
    // No rescan is asked for in between, so deleteModel has to refresh the list itself.
    EXPECT_FALSE(ids(service).contains(QStringLiteral("qwen3.5-4b-4bit")));
    // Nothing left: the caller hears of it.
    LogCapture capture;
    EXPECT_FALSE(service.deleteModel(model));
    EXPECT_TRUE(capture.contains(QStringLiteral("No model directory found for: mlx-community/Qwen3.5-4B-4bit")));
}

TEST(ModelStorageService, NeverDeletesFromTheSharedHubCache)
{
    StorageFixture fixture;
    const QString shared = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/huggingface/models/mlx-community/Qwen3.5-2B-4bit");
    makeModelFolder(shared);
    ModelStorageService service(fixture.defaults);
    // The refusal below proves something only if the model was found in the shared cache first,
    // hence the ASSERT.
    ASSERT_TRUE(ids(service).contains(QStringLiteral("qwen3.5-2b-4bit")));
    EXPECT_FALSE(service.deleteModel(*catalogueModel(QStringLiteral("qwen3.5-2b-4bit"))));
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("/config.json")));
    // The shared cache lies outside the fixture's folder, and a leftover model would break the
    // test that expects an empty inventory.
    QDir(shared).removeRecursively();
}

TEST(ModelStorageService, FileSizesReadAsFileSizes)
{
    // Units step by 1000, not 1024. Kilobytes are rounded to whole numbers, so 1500 / 1000 = 1.5
    // reads as 2 KB, while megabytes and gigabytes keep one decimal, so 1234567 reads as 1.2 MB.
    // Zero has a wording of its own.
    EXPECT_EQ(formattedFileSize(0), QStringLiteral("Zero KB"));
    EXPECT_EQ(formattedFileSize(512), QStringLiteral("512 bytes"));
    EXPECT_EQ(formattedFileSize(1500), QStringLiteral("2 KB"));
    EXPECT_EQ(formattedFileSize(1'234'567), QStringLiteral("1.2 MB"));
    EXPECT_EQ(formattedFileSize(38'000'000'000), QStringLiteral("38.0 GB"));
}
