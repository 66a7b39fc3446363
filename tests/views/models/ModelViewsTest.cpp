// The model management views: the row texts, the on-device and cloud rows as the runtime and the
// cloud client change, the model manager's choices (with a real download from a local model hub
// that the real engine then loads and answers from, and a cancelled one), the cloud model
// browser, the cloud settings tab with the key in the test keyring, and every view loaded from
// its QML offscreen with no warning, with screenshots.
#include "LocalHttpServer.h"
#include "OpenRouterTestSupport.h"
#include "ScriptedRuntime.h"
#include "support/AsyncTestSupport.h"
#include "views/ViewTestSupport.h"

#include "ai/EngineModelRuntime.h"
#include "ai/HubDownloader.h"
#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelStorageLocation.h"
#include "ai/ModelStorageService.h"
#include "ai/runtime/TinyQwen35.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "views/models/CloudModelListModel.h"
#include "views/models/LocalModelActions.h"
#include "views/models/LocalModelListModel.h"
#include "views/models/MacModelManagerViewModel.h"
#include "views/models/ModelRowText.h"
#include "views/models/OpenRouterModelBrowserModel.h"
#include "views/models/OpenRouterSettingsTabModel.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QFile>
#include <QQmlExtensionPlugin>
#include <QScopeGuard>
#include <QSignalSpy>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>

// Each macro references a plugin class, so a build that links the QML modules statically keeps
// them. Without the reference the linker can drop them, and the `import Tanvo.Views.Models` in the
// view tests would find no module.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The LL on the first factor makes the whole product 64-bit; in int arithmetic 64 * gib
// (68,719,476,736) would overflow. Memory sizes in these tests are binary, whereas the expected
// progress texts count in decimal MB and KB.
constexpr qint64 gib = 1024LL * 1024 * 1024;

// Builds a cloud model with just the parts a case needs. An argument left out stays std::nullopt,
// so the same helper covers models that publish no context length, price or description.
OpenRouterModel cloudModel(const QString& id, const QString& name, std::optional<qint64> context = std::nullopt,
                           std::optional<QString> prompt = std::nullopt, std::optional<QString> completion = std::nullopt,
                           std::optional<QString> description = std::nullopt)
{
    OpenRouterModel model;
    model.id = id;
    model.name = name;
    model.contextLength = context;
    model.description = description;
    // Pricing is present as soon as one of the two prices is given. An optional holding a null
    // QString counts as given: it yields a price that is there but cannot be read, which is a
    // different case from having no pricing at all.
    if (prompt || completion)
        model.pricing = OpenRouterPricing{prompt, completion, std::nullopt, std::nullopt};
    return model;
}

// The cloud service's model list as the local server answers it.
std::string modelListBody(const QList<OpenRouterModel>& models)
{
    // The reply has the form {"data": [model, …]}. Each entry is written by the model's own
    // toJson(), so the fields the client reads back are the ones the type itself defines.
    JsonValue data = JsonValue::array();
    for (const OpenRouterModel& model : models)
        data.push_back(model.toJson());
    JsonValue body = JsonValue::object();
    body["data"] = data;
    return body.dump();
}

// The model views over a scripted engine, a throwaway models folder and the cloud fixture.
struct ModelViewsFixture : CloudFixture {
    // Each fixture gets its own folder, so the downloads of one test cannot show up as downloaded
    // models in another.
    QString modelsFolder = makeTemporaryFolder(QStringLiteral("models"));
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    // These three stay null until start() builds them, so a test calls start() before it uses them
    // or asks for services().
    std::unique_ptr<MLXService> mlx;
    std::unique_ptr<ModelStorageService> storage;
    std::unique_ptr<ModelStorageLocation> location;
    // The model list route reads this through `this` at each request. A test can therefore fill it
    // before or after start(), and the next fetch gets whatever it holds then.
    QList<OpenRouterModel> listed;

    // Prepares everything a view model needs and returns it. The key is what the cloud client
    // starts with, and an empty one stands for a user who has set none. A null engine selects the
    // scripted runtime; tests that need real loading and generation pass their own.
    ModelServices start(const QString& key = QStringLiteral("sk-or-test"), std::shared_ptr<LocalModelRuntime> engine = {})
    {
        server.get("/api/v1/models", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(modelListBody(listed), "application/json");
        });
        // Written before any of the model services is built, so none of them is constructed while
        // the setting still points to another folder.
        defaults->setValue(ModelStorageLocation::customPathKey, modelsFolder);
        CloudFixture::start(key);
        mlx = std::make_unique<MLXService>(*defaults, *service, engine ? engine : runtime, MLXService::Options{16 * gib});
        storage = std::make_unique<ModelStorageService>(*defaults);
        location = std::make_unique<ModelStorageLocation>(*defaults);
        // The handler reaches storage through the fixture, so it must not run once storage is
        // gone. The destructor therefore resets location before storage.
        location->setLayoutChangedHandler([this] { storage->refreshDownloadedModels(); });
        return services();
    }
    // Hands out plain pointers and no ownership. They hold as long as the fixture does, which is
    // why the tests declare the fixture before the models and views built on it.
    ModelServices services() { return {mlx.get(), service.get(), storage.get(), location.get(), defaults.get()}; }

    QString download(const QString& id)
    {
        // Puts a model folder where a finished download would have left it, under models/ and the
        // configuration's name, without any transfer. The id must be in the catalogue, because the
        // lookup is dereferenced unchecked. No service is told, so a test that depends on an
        // already built storage service has to refresh it.
        return makeModelFolder(modelsFolder + QStringLiteral("/models/") + catalogueModel(id)->configuration.name);
    }
    void importCloudModels(const QList<OpenRouterModel>& models)
    {
        // The list is fetched before the import, so the service knows the models as available as
        // well as imported. A failing ASSERT returns from this helper only: the import is then
        // skipped, the failure is recorded, and the calling test carries on.
        listed = models;
        ASSERT_FALSE(runToEnd(service->fetchModels()));
        service->importModels(models);
    }
    ~ModelViewsFixture()
    {
        // Location goes first because its handler calls into storage. All three go before the base
        // fixture's settings and cloud client, to which they were given references.
        location.reset();
        storage.reset();
        mlx.reset();
    }
};

bool waitForLoadToEnd(MLXService& mlx)
{
    // Both conditions are needed, since a download is followed by a load and either can be the one
    // still running. The wait is also over at once if nothing has started yet, so a caller first
    // makes sure the work is under way. It gives false after 20 seconds.
    return waitUntil([&] { return !mlx.isLoading() && !mlx.downloadingModelID(); }, 20000);
}

}  // namespace

// --- Row texts --------------------------------------------------------------------------------

TEST(ModelRowText, ProgressPercentAndDetailLine)
{
    // The fraction and the byte counts are independent inputs: the percentage comes from the
    // fraction alone, and the detail line from the counts, falling back on the fraction where they
    // give no usable pair.
    struct Case {
        double fraction;
        qint64 completed;
        qint64 total;
        const char* percent;
        const char* detail;
    };
    // The cases sit on the limits. A total of 1,000,000 is still shown in KB and 1,000,001 in MB,
    // while 1,000 is already KB and 999 is bytes. Values are rounded: 1,234,567,890 bytes become
    // 1235 MB, and 499 bytes of 1 KB become 0. With nothing completed, or 3 of 1, no count is
    // shown, and the fraction decides between "Starting…" at 0 and "Downloading…" above it.
    // Percentages round too: 0.125 gives 13% and 0.995 gives 100%.
    const Case cases[] = {
        {0.5, 1'234'567'890, 2'400'000'000, "50%", "1235 / 2400 MB"},
        // The units are bytes: a total under 1 MB is no count of files.
        {0.125, 7, 1'000'000, "13%", "0 / 1000 KB"},
        {0.5, 320'000, 640'000, "50%", "320 / 640 KB"},
        {0.5, 499, 1'000, "50%", "0 / 1 KB"},
        {0.5, 7, 999, "50%", "7 / 999 bytes"},
        {0.0, 7, 1'000'001, "0%", "0 / 1 MB"},
        {0.0, 0, 5, "0%", "Starting…"},
        {0.2, 0, 5, "20%", "Downloading…"},
        {0.2, 3, 1, "20%", "Downloading…"},
        {0.0, 9, 1, "0%", "Starting…"},
        {0.995, 1, 2, "100%", "1 / 2 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(ModelRowText::percentText(c.fraction), QString::fromUtf8(c.percent));
        EXPECT_EQ(ModelRowText::progressText(c.fraction, c.completed, c.total), QString::fromUtf8(c.detail));
    }
    // A fraction computed as 0/0 is not a number, and converting that to an integer is undefined
    // in C++, so it has to be caught before the rounding and shown as 0%.
    EXPECT_EQ(ModelRowText::percentText(std::nan("")), QStringLiteral("0%"));
}

TEST(ModelRowText, BadgesDeleteTextsAndMemoryWarning)
{
    // A copy, since the test goes on to change its type and id. The catalogue entry itself must
    // stay as it is for the other tests.
    LMModel vl = *catalogueModel(QStringLiteral("qwen3-vl-2b-4bit"));
    EXPECT_TRUE(ModelRowText::showsVisionBadge(vl));
    vl.type = ModelType::llm;
    EXPECT_TRUE(ModelRowText::showsVisionBadge(vl)) << "\"vl\" in the id is enough";
    // The type is already llm at this point, so the id alone decides, and the upper-case "VL" does
    // not count as "vl".
    vl.id = QStringLiteral("QWEN-VL-2B");
    EXPECT_FALSE(ModelRowText::showsVisionBadge(vl)) << "the test is case-sensitive";
    const LMModel& claude = *catalogueModel(QStringLiteral("qwen3.5-27b-claude-6bit"));
    EXPECT_FALSE(ModelRowText::showsVisionBadge(claude)) << "the vision badge of the list plays no part";
    EXPECT_TRUE(ModelRowText::showsRecommendedBadge(*catalogueModel(QStringLiteral("gemma4-e4b-4bit"))));
    EXPECT_EQ(ModelRowText::deleteHelp(true), QStringLiteral("Unload this model first"));
    EXPECT_EQ(ModelRowText::deleteHelp(false), QStringLiteral("Delete model from disk"));
    EXPECT_EQ(ModelRowText::deleteTitle(claude), QStringLiteral("Delete Qwen 3.5 27B (Claude-tuned)?"));
    EXPECT_EQ(ModelRowText::deleteMessage(claude), QStringLiteral("This will remove 38.0 GB from disk. You can re-download it later."));

    struct MemoryCase {
        qint64 bytes;
        const char* label;
        bool flagsLargeModels;
    };
    // The label divides by 2^30: 17,000,000,000 bytes are 15.83, shown as 15.8, and a whole number
    // is shown without decimals. One byte less than 32 GB still reads "32.0 GB RAM" yet counts as
    // too little, so the warning compares the bytes and not the rounded label. The 9B model is
    // flagged at none of these sizes.
    for (const MemoryCase& c : {MemoryCase{16 * gib, "16 GB RAM", true}, MemoryCase{17'000'000'000, "15.8 GB RAM", true},
                                MemoryCase{32 * gib - 1, "32.0 GB RAM", true}, MemoryCase{32 * gib, "32 GB RAM", false},
                                MemoryCase{64 * gib, "64 GB RAM", false}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ModelRowText::physicalMemoryLabel(c.bytes), QString::fromLatin1(c.label));
        EXPECT_EQ(ModelRowText::isNotRecommendedOnThisDevice(claude, c.bytes), c.flagsLargeModels);
        EXPECT_EQ(ModelRowText::isNotRecommendedOnThisDevice(*catalogueModel(QStringLiteral("gemma4-31b-4bit")), c.bytes), c.flagsLargeModels);
        EXPECT_FALSE(ModelRowText::isNotRecommendedOnThisDevice(*catalogueModel(QStringLiteral("qwen3.5-9b")), c.bytes));
    }
    EXPECT_EQ(ModelRowText::memoryWarning(claude, 16 * gib),
              QStringLiteral("Qwen 3.5 27B (Claude-tuned) is not recommended on this device (16 GB RAM). It requires 32 GB+ RAM and may "
                             "cause major performance issues."));
}

TEST(ModelRowText, CloudPrices)
{
    struct Case {
        std::optional<QString> prompt;
        std::optional<QString> completion;
        const char* label;
        const char* browserPrice;
    };
    // Prices arrive as text per token and are shown per million: 0.000003 × 1,000,000 = $3.00. The
    // whole text must be a number, so "abc", a leading blank and a trailing "x" all count as no
    // price, while "1e-6" is read as $1.00. "0" is a real price and shows $0.00. The label leaves
    // out an unreadable side together with the slash, and the browser's text looks at the prompt
    // price alone.
    const Case cases[] = {
        {QStringLiteral("0.000003"), QStringLiteral("0.000015"), "$3.00 in / $15.00 out", "$3.00/M"},
        {QStringLiteral("abc"), QStringLiteral("0.000015"), "$15.00 out", ""},
        {QStringLiteral("0"), std::nullopt, "$0.00 in", "$0.00/M"},
        {QStringLiteral(" 0.000003"), QStringLiteral("1e-6"), "$1.00 out", ""},
        {QStringLiteral("0.000003x"), QString(), "", ""},
        {std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const OpenRouterModel model = cloudModel(QStringLiteral("a/b"), QStringLiteral("B"), std::nullopt, c.prompt, c.completion);
        EXPECT_EQ(ModelRowText::priceLabel(model), QString::fromUtf8(c.label));
        EXPECT_EQ(ModelRowText::promptPriceText(model), QString::fromUtf8(c.browserPrice));
    }
}

// --- On-device rows -------------------------------------------------------------------------------

TEST(LocalModelRows, FollowTheRuntimeAndTheCloudDefault)
{
    ModelViewsFixture fixture;
    ModelServices services = fixture.start();
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    // The folder was put on disk behind the service's back after start() had built it, so it is
    // told to look again before the rows are created.
    fixture.storage->refreshDownloadedModels();
    LocalModelListModel rows(services, 16 * gib);
    // Checks the model's indexes, row counts and signals each time the model changes during the
    // test. In this mode a breach is written as a Qt warning and does not stop the run.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QString id = QStringLiteral("qwen3.5-2b-4bit");
    EXPECT_EQ(rows.count(), int(MLXService::availableModels().size()));
    EXPECT_EQ(rows.downloadedCount(), 1);
    EXPECT_TRUE(rows.value(id, QStringLiteral("isDownloaded")).toBool());
    EXPECT_FALSE(rows.value(QStringLiteral("gemma4-e4b-4bit"), QStringLiteral("isDownloaded")).toBool());
    // The identity is the model's id followed by the number of refreshes so far, so it starts at
    // 0. The refresh at the end of this test turns it into 1, which gives the row a new identity
    // although its model is the same.
    EXPECT_EQ(rows.value(id, QStringLiteral("identity")).toString(), QStringLiteral("qwen3.5-2b-4bit-0"));
    EXPECT_FALSE(rows.value(QStringLiteral("gemma4-31b-4bit"), QStringLiteral("memoryWarning")).toString().isEmpty());

    ASSERT_FALSE(runToEnd(fixture.mlx->load(*catalogueModel(id), false)));
    EXPECT_TRUE(rows.value(id, QStringLiteral("isLoaded")).toBool());
    EXPECT_TRUE(rows.value(id, QStringLiteral("isActive")).toBool());
    EXPECT_EQ(rows.value(id, QStringLiteral("deleteHelp")).toString(), QStringLiteral("Unload this model first"));
    // A cloud default makes no on-device row active, the loaded one included.
    fixture.service->setDefaultModelID(QStringLiteral("openai/gpt"));
    EXPECT_TRUE(rows.value(id, QStringLiteral("isLoaded")).toBool());
    EXPECT_FALSE(rows.value(id, QStringLiteral("isActive")).toBool());

    // The search keeps catalogue order and is not trimmed; sorting by size is stable.
    rows.setSearchText(QStringLiteral("GEMMA 4"));
    // The ids are spelled "gemma4" without a blank, so this match can only come from the displayed
    // name, and it ignores case.
    EXPECT_EQ(rows.modelIDs(), (QStringList{QStringLiteral("gemma4-e2b-4bit"), QStringLiteral("gemma4-e4b-8bit"),
                                            QStringLiteral("gemma4-e4b-4bit"), QStringLiteral("gemma4-31b-4bit")}));
    rows.setSearchText(QStringLiteral(" 27b"));
    EXPECT_EQ(rows.modelIDs(), QStringList{QStringLiteral("qwen3.5-27b-claude-6bit")});
    // The search is cleared first, because sorting works on the rows the search leaves and the
    // checks below need the whole catalogue.
    rows.setSearchText(QString());
    rows.setSortBySize(true);
    const QStringList bySize = rows.modelIDs();
    EXPECT_EQ(bySize.first(), QStringLiteral("qwen3.5-2b-4bit"));
    EXPECT_EQ(bySize.last(), QStringLiteral("qwen3.5-27b-claude-6bit"));
    EXPECT_LT(bySize.indexOf(QStringLiteral("gemma4-e2b-4bit")), bySize.indexOf(QStringLiteral("qwen3.5-4b-4bit")))
        << "equal sizes keep catalogue order";

    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    rows.refresh();
    // A refresh rebuilds the list in a single reset, unlike a download's progress, which is
    // reported as a change of one row.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rows.value(id, QStringLiteral("identity")).toString(), QStringLiteral("qwen3.5-2b-4bit-1"));
}

TEST(LocalModelRows, ADownloadUpdatesOnlyItsRowsProgress)
{
    ModelViewsFixture fixture;
    ModelServices services = fixture.start();
    // The fake downloader hands its progress callback out through this variable, so the test
    // decides when progress arrives and with which numbers. `release` then decides when the
    // download ends.
    std::function<void(double, qint64, qint64)> report;
    QString folder;
    bool release = false;
    // Stands in for the network: it publishes the callback, creates the finished folder, and then
    // suspends until the test lets go. The suspension returns control to the test while the
    // download still counts as running. The coroutine reaches its captures through the lambda
    // object, so that object and the captured locals have to outlive the download.
    fixture.mlx->setModelDownloader([&](LMModel model, auto progress, CancellationToken) -> QCoro::Task<QString> {
        report = progress;
        folder = fixture.download(model.id);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return folder;
    });
    LocalModelListModel rows(services, 16 * gib);
    LocalModelActions actions(services);
    const QString id = QStringLiteral("gemma4-e2b-4bit");
    actions.startDownload(id);
    // Calling an empty std::function throws, so the test waits until the downloader has really
    // been entered.
    ASSERT_TRUE(waitUntil([&] { return bool(report); }));
    // Created after the start, so that the signals the start itself caused are not among those
    // examined.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    report(0.5, 1'250'000'000, 2'500'000'000);
    // The report need not reach the rows within the call, so the test waits for the text to appear
    // before it reads the other roles.
    ASSERT_TRUE(waitUntil([&] { return rows.value(id, QStringLiteral("percentText")).toString() == QStringLiteral("50%"); }));
    EXPECT_TRUE(rows.value(id, QStringLiteral("isDownloading")).toBool());
    EXPECT_EQ(rows.value(id, QStringLiteral("progressText")).toString(), QStringLiteral("1250 / 2500 MB"));
    ASSERT_GE(changed.count(), 1);
    // The first two arguments of dataChanged are the top-left and bottom-right index of the
    // changed block. If they are equal, a single row was announced.
    const QModelIndex first = changed.last()[0].value<QModelIndex>();
    EXPECT_EQ(first, changed.last()[1].value<QModelIndex>()) << "one row, not the whole list";
    EXPECT_EQ(rows.data(first, LocalModelListModel::modelIDRole).toString(), id);
    release = true;
    ASSERT_TRUE(waitForLoadToEnd(*fixture.mlx));
    EXPECT_TRUE(rows.value(id, QStringLiteral("isDownloaded")).toBool());
    EXPECT_FALSE(rows.value(id, QStringLiteral("isDownloading")).toBool());
    // Once the download is over its progress is cleared, so the row falls back to 0% and does not
    // stay at the last value reported.
    EXPECT_EQ(rows.value(id, QStringLiteral("percentText")).toString(), QStringLiteral("0%"));
}

// --- The model manager -----------------------------------------------------------------------------

TEST(ModelManager, SubtitleSectionsAndSearch)
{
    ModelViewsFixture fixture;
    ModelServices services = fixture.start();
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    fixture.download(QStringLiteral("gemma4-e2b-4bit"));
    // There is no explicit refresh after the two folders were made: creating the manager is enough
    // for it to count them.
    MacModelManagerViewModel manager(services);
    EXPECT_EQ(manager.headerSubtitle(), QStringLiteral("2 downloaded"));
    EXPECT_FALSE(manager.showsCloudSection());
    EXPECT_TRUE(manager.showsLocalSection());

    // The second model's description contains "gemma" so that the search below can show that the
    // manager leaves descriptions out. The third has a name without its provider, so "mistral/"
    // can be found only in the id.
    fixture.importCloudModels({cloudModel(QStringLiteral("openai/gpt-4o"), QStringLiteral("OpenAI: GPT-4o"), 128000),
                               cloudModel(QStringLiteral("anthropic/claude"), QStringLiteral("Anthropic: Claude"), 200000, {}, {},
                                          QStringLiteral("gemma of a model")),
                               cloudModel(QStringLiteral("mistral/large"), QStringLiteral("Large"))});
    EXPECT_EQ(manager.headerSubtitle(), QStringLiteral("2 downloaded · 3 OpenRouter"));
    EXPECT_TRUE(manager.showsCloudSection());

    struct Case {
        const char* search;
        int cloudRows;
        bool local;
    };
    // "gemma" matches on-device names but no cloud row. " claude" finds nothing, although the full
    // name "Anthropic: Claude" contains it: the blank is not trimmed, and the provider prefix is
    // not part of the name searched. "ANTHROPIC" still matches, through the id and regardless of
    // case.
    for (const Case& c : {Case{"ANTHROPIC", 1, false}, Case{"gpt", 1, false}, Case{"gemma", 0, true}, Case{"mistral/", 1, false},
                          Case{"zzz", 0, false}, Case{" claude", 0, false}}) {
        SCOPED_TRACE(c.search);
        manager.setSearchText(QString::fromLatin1(c.search));
        EXPECT_EQ(manager.cloudModels()->count(), c.cloudRows);
        EXPECT_EQ(manager.showsLocalSection(), c.local);
        // The empty state belongs to the two sections together: it appears when neither has a
        // match, so one hit on either side keeps it away.
        EXPECT_EQ(manager.showsEmptyState(), c.cloudRows == 0 && !c.local);
        EXPECT_EQ(manager.headerSubtitle(), QStringLiteral("2 downloaded · 3 OpenRouter")) << "the search changes no count";
    }
}

TEST(ModelManager, ChoosingALocalOrACloudModelRecordsIt)
{
    ModelViewsFixture fixture;
    ModelServices services = fixture.start();
    fixture.importCloudModels({cloudModel(QStringLiteral("openai/gpt-4o"), QStringLiteral("GPT-4o")),
                               cloudModel(QStringLiteral("anthropic/claude"), QStringLiteral("Claude"))});
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    MacModelManagerViewModel manager(services);
    // One setting holds the last choice of either kind. A cloud model is stored with the prefix
    // "openrouter:" and an on-device model by its plain id, so the two cannot be confused when
    // read back.
    const QString key = LocalModelActions::selectedModelKey;

    manager.useCloudModel(QStringLiteral("anthropic/claude"));
    EXPECT_EQ(fixture.service->defaultModelID(), QStringLiteral("anthropic/claude"));
    EXPECT_EQ(fixture.defaults->optionalString(key), QStringLiteral("openrouter:anthropic/claude"));

    // A load records the on-device model once it loaded and sends generation back to it.
    ASSERT_TRUE(QCoro::waitFor(manager.actions()->load(QStringLiteral("qwen3.5-2b-4bit"))));
    EXPECT_EQ(fixture.defaults->optionalString(key), QStringLiteral("qwen3.5-2b-4bit"));
    EXPECT_EQ(fixture.service->defaultModelID(), QString());
    EXPECT_TRUE(manager.localModels()->value(QStringLiteral("qwen3.5-2b-4bit"), QStringLiteral("isActive")).toBool());

    // A failed load (not on disk) changes nothing and says why on standard output.
    manager.useCloudModel(QStringLiteral("openai/gpt-4o"));
    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(manager.actions()->load(QStringLiteral("gemma4-e4b-4bit"))));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Load failed for gemma4-e4b-4bit: DomainError — Model Gemma 4 E4B (4-bit) is not "
                                            "downloaded. Please download it first.")));
    EXPECT_EQ(fixture.defaults->optionalString(key), QStringLiteral("openrouter:openai/gpt-4o"));
    EXPECT_EQ(fixture.service->defaultModelID(), QStringLiteral("openai/gpt-4o"));

    // Removing the active cloud model moves the default on and leaves the recorded choice.
    manager.removeCloudModel(QStringLiteral("openai/gpt-4o"));
    EXPECT_EQ(fixture.service->defaultModelID(), QStringLiteral("anthropic/claude"));
    EXPECT_EQ(fixture.defaults->optionalString(key), QStringLiteral("openrouter:openai/gpt-4o"));

    // A finished download records nothing; delete rebuilds the rows.
    fixture.mlx->setModelDownloader([&](LMModel model, auto, CancellationToken) -> QCoro::Task<QString> {
        co_return fixture.download(model.id);
    });
    ASSERT_TRUE(QCoro::waitFor(manager.actions()->download(QStringLiteral("gemma4-e2b-4bit"))));
    EXPECT_EQ(fixture.defaults->optionalString(key), QStringLiteral("openrouter:openai/gpt-4o"));
    EXPECT_EQ(fixture.service->defaultModelID(), QStringLiteral("anthropic/claude"));
    // Taken right before the deletion, so the comparison below counts that one rebuild and none of
    // those caused by the earlier steps.
    const int tick = manager.localModels()->refreshTick();
    // A loaded model has to be unloaded before it can be deleted, as the row's help text says, so
    // nothing is left loaded here.
    fixture.mlx->unloadModel();
    EXPECT_TRUE(manager.actions()->deleteModel(QStringLiteral("qwen3.5-2b-4bit")));
    EXPECT_EQ(manager.localModels()->refreshTick(), tick + 1);
    EXPECT_FALSE(manager.localModels()->value(QStringLiteral("qwen3.5-2b-4bit"), QStringLiteral("isDownloaded")).toBool());
}

namespace {

// A local model hub serving one repository from a folder: the listing, and each file (optionally
// sent slowly, so that a cancel finds the transfer running).
struct LocalHub {
    LocalHttpServer server;
    QString repository;
    QString folder;
    // Atomic, because the request handlers read both flags on the server's threads while the
    // test's thread sets them.
    std::atomic<bool> slow{false};
    std::atomic<bool> stop{false};

    LocalHub(QString repositoryName, QString sourceFolder) : repository(std::move(repositoryName)), folder(std::move(sourceFolder))
    {
        // Read from the member, since the parameter has already been moved from. The name contains
        // a slash, so it becomes two path segments in both routes.
        const std::string base = repository.toStdString();
        server.get("/api/models/" + base + "/tree/main", [this](const httplib::Request&, httplib::Response& response) {
            Json::Value listing = Json::Value::array();
            // The listing is made anew for each request and covers the files directly in the
            // folder, without subfolders. The sizes are those on disk, so they agree with what the
            // file route sends.
            QDirIterator it(folder, QDir::Files);
            while (it.hasNext()) {
                it.next();
                listing.push_back({{"type", "file"}, {"path", it.fileName().toStdString()}, {"size", it.fileInfo().size()}});
            }
            response.set_content(listing.dump(), "application/json");
        });
        server.get("/" + base + "/resolve/main/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
            // The captured group is the file's path within the repository. A name that is not in
            // the folder is answered with 404, as an unknown file on a hub would be.
            QFile file(folder + u'/' + QString::fromStdString(request.matches[1].str()));
            if (!file.open(QIODevice::ReadOnly)) {
                response.status = 404;
                return;
            }
            // Shared ownership, because the slow branch is called for data after this handler has
            // returned. The provider's own copy of the pointer keeps the bytes alive until the
            // transfer ends.
            const auto bytes = std::make_shared<std::string>(file.readAll().toStdString());
            if (!slow) {
                response.set_content(*bytes, "application/octet-stream");
                return;
            }
            // The full size is given up front, so the client can tell how much is still to come.
            // The server then calls the provider again and again with a growing offset until
            // everything is sent.
            response.set_content_provider(bytes->size(), "application/octet-stream",
                                          [this, bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                              // Returning false breaks the transfer off, so a slow
                                              // file does not have to run to its end when the hub
                                              // is torn down.
                                              if (stop)
                                                  return false;
                                              // At most 256 bytes go out every 20 ms, which is
                                              // 12,800 bytes a second at best. That leaves a test
                                              // time to see the transfer running and to cancel it.
                                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                              sink.write(bytes->data() + offset, std::min<size_t>(length, 256));
                                              return true;
                                          });
        });
        server.start();
    }
    ~LocalHub()
    {
        // The flag is set before the server is stopped: a handler that is still sending sees it at
        // its next chunk and gives up, so stopping need not wait for the rest of the file.
        stop = true;
        server.stop();
    }
};

// A tiny Qwen 3.5 folder served as the model's hub repository, which the fixture's runtime
// downloads from.
std::unique_ptr<LocalHub> serveTinyModel(ModelViewsFixture& fixture, const LMModel& model, bool slow)
{
    // Writes a complete but tiny model that the real engine can read, and offers it under the
    // catalogue model's repository name. The download then takes the path of a genuine one while
    // moving very little data.
    const QString source = makeTemporaryFolder(QStringLiteral("hub-source"));
    runtime::test::TinyQwenWriter(runtime::test::TinyQwenDims{}, runtime::test::TinyQwenOptions{}).write(source.toStdString());
    // The hub lives on the heap because its routes hold a pointer to it; handing over the
    // unique_ptr does not move the object. The caller keeps the result for as long as downloads
    // may run, since destroying it stops the server.
    auto hub = std::make_unique<LocalHub>(model.configuration.name, source);
    hub->slow = slow;
    // The hub's address has to be in the fixture's settings before a download begins, or the
    // downloader would turn to its usual address. The fixture must have been started, because the
    // downloader is installed in its model service.
    fixture.defaults->setValue(HubDownloader::baseAddressKey, hub->server.baseAddress());
    fixture.mlx->setModelDownloader(HubDownloader::modelDownloader(*fixture.defaults));
    return hub;
}

}  // namespace

TEST(ModelManager, DownloadsFromTheHubThenTheEngineLoadsAndAnswers)
{
    ModelViewsFixture fixture;
    // There is no cloud key and the real engine is used: on-device downloads and answers must work
    // for a user who never set up the cloud.
    ModelServices services = fixture.start(QString(), std::make_shared<EngineModelRuntime>());
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const auto hub = serveTinyModel(fixture, model, false);

    MacModelManagerViewModel manager(services);
    EXPECT_FALSE(manager.localModels()->value(model.id, QStringLiteral("isDownloaded")).toBool());
    QSignalSpy finished(manager.actions(), &LocalModelActions::finished);
    manager.actions()->startDownload(model.id);
    // The second argument of the finished signal tells whether the download succeeded. The signal
    // comes after the engine has taken the model in, which is why the row can be checked as loaded
    // right afterwards.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    EXPECT_TRUE(finished[0][1].toBool());
    EXPECT_TRUE(QFileInfo::exists(fixture.modelsFolder + QStringLiteral("/models/") + model.configuration.name + QStringLiteral("/config.json")));
    EXPECT_TRUE(manager.localModels()->value(model.id, QStringLiteral("isDownloaded")).toBool());
    EXPECT_TRUE(manager.localModels()->value(model.id, QStringLiteral("isLoaded")).toBool());
    EXPECT_EQ(manager.headerSubtitle(), QStringLiteral("1 downloaded"));
    // A finished download records no choice.
    EXPECT_FALSE(fixture.defaults->contains(LocalModelActions::selectedModelKey));

    QStringList chunks;
    bool completed = false;
    // The lambda has a name because a coroutine reads its captures through the lambda object. A
    // temporary would be destroyed at the end of its statement, whereas this one lasts until the
    // test ends.
    auto ask = [&]() -> QCoro::Task<void> {
        GenerationSettings settings;
        // Six tokens keep the run short, and temperature 0 takes the most likely token each time
        // instead of a random one. The tiny model's words mean nothing, so the test asks only that
        // text arrived and that the answer ended normally.
        settings.maxTokens = 6;
        settings.temperature = 0.0;
        QList<QMap<QString, QString>> messages{{{QStringLiteral("role"), QStringLiteral("user")},
                                                {QStringLiteral("content"), QStringLiteral("Summarize the meeting.")}}};
        completed = co_await fixture.mlx->generateStreaming(messages, [&](const QString& chunk) { chunks.append(chunk); }, settings);
    };
    const auto error = runToEnd(ask());
    ASSERT_FALSE(error) << error->description().toStdString();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(chunks.isEmpty());
}

TEST(ModelManager, ACancelledDownloadStopsAndKeepsWhatArrived)
{
    ModelViewsFixture fixture;
    ModelServices services = fixture.start(QString(), std::make_shared<EngineModelRuntime>());
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const auto hub = serveTinyModel(fixture, model, true);

    MacModelManagerViewModel manager(services);
    QSignalSpy finished(manager.actions(), &LocalModelActions::finished);
    LogCapture log;
    manager.actions()->startDownload(model.id);
    // Waits until some data has been received. Cancelling earlier could hit a download that has
    // not sent a request yet, and then there would be no partial data to look for at the end.
    ASSERT_TRUE(waitUntil([&] { return fixture.mlx->modelDownloadCompletedUnits() > 0; }, 20000));
    EXPECT_TRUE(manager.localModels()->value(model.id, QStringLiteral("isDownloading")).toBool());
    manager.actions()->cancel();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 20000));
    // A cancelled download still reports that it finished, with false as the result, so whoever
    // waits for the signal is not left hanging.
    EXPECT_FALSE(finished[0][1].toBool());
    EXPECT_TRUE(log.contains(QStringLiteral("Download failed: Download cancelled")));
    EXPECT_FALSE(fixture.mlx->downloadingModelID());
    EXPECT_FALSE(fixture.mlx->loadedModelID());
    EXPECT_FALSE(manager.localModels()->value(model.id, QStringLiteral("isDownloaded")).toBool());
    EXPECT_FALSE(manager.localModels()->value(model.id, QStringLiteral("isDownloading")).toBool());
    // The part received stays for the next attempt to resume.
    qint64 partial = 0;
    // Partial files lie below .cache, and a folder whose name begins with a dot is skipped unless
    // hidden entries are asked for. Without that flag the sum could stay 0 although the data is
    // there.
    QDirIterator it(fixture.modelsFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        partial += it.fileInfo().size();
    }
    EXPECT_GT(partial, 0);
}

TEST(ModelManager, ADownloadThatFillsTheDiskSaysSoInItsRow)
{
    ModelViewsFixture fixture;
    ModelServices services = fixture.start(QString(), std::make_shared<EngineModelRuntime>());
    const LMModel& model = *catalogueModel(QStringLiteral("qwen3.5-2b-4bit"));
    const auto hub = serveTinyModel(fixture, model, false);
    // The weights' partial file is a device on which every write fails as on a full disk.
    const QString partial = fixture.modelsFolder + QStringLiteral("/models/") + model.configuration.name
                            + QStringLiteral("/.cache/huggingface/download/model.safetensors.incomplete");
    // The link can be created only in a folder that exists, and no download has run yet to make
    // it.
    QDir().mkpath(QFileInfo(partial).absolutePath());
    // Linux's /dev/full accepts being opened but fails each write with "no space left". A link
    // with the name of the partial file sends the downloader's writes there, so the error is the
    // genuine one without a disk being filled.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), partial));

    MacModelManagerViewModel manager(services);
    QSignalSpy finished(manager.actions(), &LocalModelActions::finished);
    manager.actions()->startDownload(model.id);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    EXPECT_FALSE(finished[0][1].toBool());
    const QString diskFull = QStringLiteral("Cannot write model.safetensors: No space left on device");
    EXPECT_EQ(manager.localModels()->value(model.id, QStringLiteral("failureText")).toString(), diskFull);
    EXPECT_FALSE(manager.localModels()->value(model.id, QStringLiteral("isDownloaded")).toBool());
    // Only that model's row says it.
    EXPECT_TRUE(manager.localModels()->value(QStringLiteral("gemma4-e4b-4bit"), QStringLiteral("failureText")).toString().isEmpty());

    // The row as the user sees it.
    MLXService::installShared(fixture.mlx.get());
    OpenRouterService::setSharedForTesting(fixture.service.get());
    UserDefaults::standard().setValue(ModelStorageLocation::customPathKey, fixture.modelsFolder);
    // Undoes the sharing on each way out, a failed ASSERT included. It is declared after the
    // fixture and so runs before it, which means no shared pointer is left to a destroyed service.
    const auto restore = qScopeGuard([] {
        MLXService::installShared(nullptr);
        OpenRouterService::setSharedForTesting(nullptr);
        UserDefaults::standard().remove(ModelStorageLocation::customPathKey);
    });
    {
        QmlFixture qml(620, 640);
        QQuickItem* view = qml.load("import QtQuick\nimport Tanvo.Views.Models", "MacModelManagerView {}");
        ASSERT_TRUE(view);
        qml.show();
        const QList<QQuickItem*> failures = visibleItems(view, QStringLiteral("downloadFailure"));
        // Every row of the catalogue can carry this text item, so the visible ones are counted:
        // one failure must show in one row.
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures[0]->property("text").toString(), diskFull);
        EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("model-manager-disk-full")));
        // The view is destroyed before the warnings are read, so that a binding which complains
        // while the view is taken down is caught too.
        delete view;
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    }

    // With room again, the next download starts afresh and the row no longer shows the failure.
    QFile::remove(partial);
    manager.actions()->startDownload(model.id);
    // Checked straight after the start, without waiting: the old failure disappears when the new
    // attempt begins, not when it succeeds.
    EXPECT_TRUE(manager.localModels()->value(model.id, QStringLiteral("failureText")).toString().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 60000));
    EXPECT_TRUE(finished[1][1].toBool());
    EXPECT_TRUE(manager.localModels()->value(model.id, QStringLiteral("failureText")).toString().isEmpty());
}

// --- The cloud model browser ------------------------------------------------------------------------

TEST(CloudModelBrowser, ProvidersSearchFilterAndSorts)
{
    // The entries are chosen for their edges: a name with a provider prefix, an id with no slash,
    // an id of slashes alone, a missing context length beside one of 0, a price with a leading
    // blank, and a price of 0.
    const QList<OpenRouterModel> models{
        cloudModel(QStringLiteral("openai/gpt"), QStringLiteral("alpha"), 128000, QStringLiteral("0.000003")),
        cloudModel(QStringLiteral("anthropic/claude"), QStringLiteral("Zeta"), 200000, QStringLiteral("0.000001")),
        cloudModel(QStringLiteral("Meta/llama"), QStringLiteral("Meta: Llama"), std::nullopt, QStringLiteral(" 0.1")),
        cloudModel(QStringLiteral("solo"), QStringLiteral("Solo"), 0, std::nullopt, std::nullopt, QStringLiteral("A VISION of models")),
        cloudModel(QStringLiteral("//"), QStringLiteral("Slashes"), 1048576, QStringLiteral("0")),
    };
    OpenRouterModelBrowserModel browser(models, {QStringLiteral("solo")}, {});
    // The provider is the part of the id before the slash. "solo" has no slash and stands for
    // itself, and "//" has nothing before it and becomes "Unknown". "All" is put in front, and the
    // rest follow in code-point order, with capitals before small letters.
    EXPECT_EQ(browser.providers(), (QStringList{QStringLiteral("All"), QStringLiteral("Meta"), QStringLiteral("Unknown"),
                                                QStringLiteral("anthropic"), QStringLiteral("openai"), QStringLiteral("solo")}));
    EXPECT_EQ(browser.visibleIDs(), (QStringList{QStringLiteral("Meta/llama"), QStringLiteral("//"), QStringLiteral("solo"),
                                                 QStringLiteral("anthropic/claude"), QStringLiteral("openai/gpt")}))
        << "names in code-point order: upper case first";
    browser.setSortOption(OpenRouterModelBrowserModel::SortOption::contextLength);
    EXPECT_EQ(browser.visibleIDs(), (QStringList{QStringLiteral("//"), QStringLiteral("anthropic/claude"), QStringLiteral("openai/gpt"),
                                                 QStringLiteral("Meta/llama"), QStringLiteral("solo")}))
        << "missing lengths count as 0 and keep their order";
    browser.setSortOptionText(QStringLiteral("Price"));
    // The order is by number: 0, then 0.000001, then 0.000003. The price " 0.1" is unreadable
    // because of its blank, so that model joins the one without a price, and the two keep their
    // order from the list.
    EXPECT_EQ(browser.visibleIDs(), (QStringList{QStringLiteral("//"), QStringLiteral("anthropic/claude"), QStringLiteral("openai/gpt"),
                                                 QStringLiteral("Meta/llama"), QStringLiteral("solo")}))
        << "unreadable and missing prices come last";
    browser.setSortOptionText(QStringLiteral("price"));
    EXPECT_EQ(browser.sortOption(), OpenRouterModelBrowserModel::SortOption::promptPrice) << "an unknown option changes nothing";
    EXPECT_FALSE(OpenRouterModelBrowserModel::sortOptionFromRawText(QStringLiteral("Context ")));

    browser.setSearchText(QStringLiteral("VISION"));
    EXPECT_EQ(browser.visibleIDs(), QStringList{QStringLiteral("solo")}) << "the description is searched";
    browser.setSearchText(QStringLiteral("l"));
    // The search for "l" stays in force, and a model must pass both the search and the provider
    // filter to be shown.
    browser.setFilterProvider(QStringLiteral("Meta"));
    EXPECT_EQ(browser.visibleIDs(), QStringList{QStringLiteral("Meta/llama")});
    browser.setFilterProvider(QStringLiteral("meta"));
    EXPECT_TRUE(browser.visibleIDs().isEmpty()) << "providers match exactly";
}

TEST(CloudModelBrowser, ImportsTheNewTicksInListOrderOnce)
{
    const QList<OpenRouterModel> models{cloudModel(QStringLiteral("a/one"), QStringLiteral("One")),
                                        cloudModel(QStringLiteral("b/two"), QStringLiteral("Two")),
                                        cloudModel(QStringLiteral("c/three"), QStringLiteral("Three"))};
    QList<QList<OpenRouterModel>> imports;
    // The second argument names the models that are already imported, and the callback receives
    // the chosen ones. It appends to a list, so a second call would show up as a second entry.
    OpenRouterModelBrowserModel browser(models, {QStringLiteral("b/two")}, [&](const QList<OpenRouterModel>& chosen) { imports.append(chosen); });
    QSignalSpy closing(&browser, &OpenRouterModelBrowserModel::closeRequested);
    browser.toggleSelection(QStringLiteral("b/two"));
    EXPECT_EQ(browser.newSelectionCount(), 0) << "an imported model can be ticked but is not new";
    EXPECT_EQ(browser.footerText(), QStringLiteral("0 new models selected"));
    // Ticked in the reverse of the list's order on purpose, so that the result below shows that
    // the import follows the list and not the ticking.
    browser.toggleSelection(QStringLiteral("c/three"));
    browser.toggleSelection(QStringLiteral("a/one"));
    browser.setSearchText(QStringLiteral("three"));  // hides "one", which is still imported
    EXPECT_EQ(browser.newSelectionCount(), 2);
    // Cancelling asks for the window to close and hands nothing over. The ticks survive it, so the
    // import that follows still finds both models, and the two close requests counted at the end
    // are one from each call.
    browser.cancel();
    EXPECT_TRUE(imports.isEmpty());
    browser.importSelected();
    ASSERT_EQ(imports.size(), 1);
    QStringList ids;
    for (const OpenRouterModel& model : imports[0])
        ids.append(model.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a/one"), QStringLiteral("c/three")}));
    EXPECT_EQ(closing.count(), 2);
}

// --- The cloud settings tab -------------------------------------------------------------------------

TEST(OpenRouterSettings, TheKeyGoesToTheKeyringOnlyAndIsNeverShownAgain)
{
    ModelViewsFixture fixture;
    fixture.start(QString());
    OpenRouterSettingsTabModel tab(*fixture.service);
    EXPECT_FALSE(tab.canFetch());
    EXPECT_FALSE(tab.showsPrefixWarning());
    EXPECT_EQ(tab.statusText(), QStringLiteral("Not connected"));

    const QString secret = QStringLiteral("sk-or-v1-0123456789abcdef");
    LogCapture log;
    // Blanks are a draft that lacks the prefix, so the warning appears, but they are no key to
    // fetch with. The two checks are separate.
    tab.setKeyDraft(QStringLiteral("   "));
    EXPECT_TRUE(tab.showsPrefixWarning());
    EXPECT_FALSE(tab.canFetch()) << "blanks only";
    tab.setKeyDraft(secret);
    EXPECT_FALSE(tab.showsPrefixWarning());
    EXPECT_TRUE(tab.canFetch());
    // Stored after a pause in typing.
    ASSERT_TRUE(waitUntil([&] { return fixture.service->apiKey() == secret; }));
    // The service having the key does not yet show that the keyring has it. The test waits for the
    // storing to settle and then reads the keyring directly.
    ASSERT_TRUE(keySettled(*fixture.service));
    EXPECT_EQ(storedKey(fixture.keychain), secret);
    EXPECT_FALSE(fixture.defaults->contains(OpenRouterService::apiKeyAccount)) << "never in the settings file";

    // Leaving the field empties it: the eye can never reveal the saved key.
    tab.setApiKeyVisible(true);
    // The key was made visible just before, so the checks below show that leaving the field both
    // empties the draft and switches the display back to hidden.
    tab.finishKeyEditing();
    EXPECT_TRUE(tab.keyDraft().isEmpty());
    EXPECT_FALSE(tab.apiKeyVisible());
    EXPECT_TRUE(tab.hasStoredKey());
    EXPECT_TRUE(tab.showsRemoveKey());
    EXPECT_EQ(tab.keyPlaceholder(), QStringLiteral("Saved in the keyring — type a new key to replace it"));

    // A new tab over a new client (as after a restart) reads the key back from the keyring and
    // still shows none of it.
    OpenRouterService restarted(*fixture.defaults, fixture.keychain, fixture.options());
    ASSERT_TRUE(keySettled(restarted));
    EXPECT_EQ(restarted.apiKey(), secret);
    OpenRouterSettingsTabModel reopened(restarted);
    EXPECT_TRUE(reopened.keyDraft().isEmpty());
    EXPECT_TRUE(reopened.hasStoredKey());
    EXPECT_TRUE(reopened.canFetch());

    // A key that does not begin with the prefix warns; removing the key deletes it.
    reopened.setKeyDraft(QStringLiteral(" sk-or-typo"));
    EXPECT_TRUE(reopened.showsPrefixWarning());
    reopened.removeKey();
    // The client counts as unconfigured at once, while the keyring entry is checked only after the
    // removal has settled.
    EXPECT_FALSE(restarted.isConfigured());
    ASSERT_TRUE(keySettled(restarted));
    EXPECT_FALSE(storedKey(fixture.keychain));
    // Looks for the tail of the key without its prefix, so a shortened or reformatted key in a log
    // line is found as well as the whole one.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("0123456789abcdef"))) << "the key reached a log line: " << line.toStdString();
}

TEST(OpenRouterSettings, FetchImportDefaultAndRemoval)
{
    ModelViewsFixture fixture;
    fixture.listed = {cloudModel(QStringLiteral("openai/gpt-4o"), QStringLiteral("OpenAI: GPT-4o"), 128000),
                      cloudModel(QStringLiteral("anthropic/claude"), QStringLiteral("Claude"))};
    fixture.start();
    OpenRouterSettingsTabModel tab(*fixture.service);
    EXPECT_FALSE(tab.showsBrowseButton());
    QCoro::waitFor(tab.fetchModels());
    EXPECT_TRUE(tab.isConnected());
    EXPECT_EQ(tab.statusText(), QStringLiteral("Connected - 2 models available"));
    EXPECT_TRUE(tab.showsBrowseButton());
    EXPECT_EQ(tab.availableCountText(), QStringLiteral("2 available"));
    EXPECT_FALSE(tab.showsImportedSections());

    // The import goes straight to the service and not through the tab, so the checks after it also
    // show that the tab follows changes made elsewhere.
    fixture.service->importModels({fixture.listed[0], fixture.listed[1]});
    EXPECT_TRUE(tab.showsImportedSections());
    // Index 0 stands for no default, and the imported models follow by displayed name: "Claude" is
    // 1 and "GPT-4o" is 2. The OpenAI model was first in the import, so it is the default at index
    // 2.
    EXPECT_EQ(tab.defaultIndex(), 2) << "the first imported model became the default; the list is by name";
    EXPECT_EQ(tab.defaultDetailName(), QStringLiteral("GPT-4o"));
    EXPECT_EQ(tab.defaultDetailLine(), QStringLiteral("openai - 128K context"));
    tab.chooseDefault(0);
    EXPECT_EQ(fixture.service->defaultModelID(), QString());
    EXPECT_FALSE(tab.hasDefaultDetail());
    EXPECT_EQ(tab.defaultDetailLine(), QStringLiteral("Choose the cloud model Tanvo should use by default when OpenRouter is selected."));
    tab.chooseDefault(1);
    EXPECT_EQ(fixture.service->defaultModelID(), QStringLiteral("anthropic/claude"));
    EXPECT_EQ(tab.defaultDetailLine(), QStringLiteral("anthropic - N/A context"));
    // The row leaves a missing context length empty, whereas the detail line above spells it out
    // as "N/A".
    EXPECT_EQ(tab.importedModels()->data(tab.importedModels()->index(0), CloudModelListModel::contextShortTextRole).toString(), QString());

    tab.requestRemove(QStringLiteral("anthropic/claude"));
    EXPECT_TRUE(tab.showRemoveConfirm());
    // Cancelling forgets the recorded model, so a new request is needed before a confirmation
    // removes anything.
    tab.cancelRemove();
    EXPECT_EQ(fixture.service->importedModels().size(), 2);
    tab.requestRemove(QStringLiteral("anthropic/claude"));
    tab.confirmRemove();
    EXPECT_FALSE(tab.showRemoveConfirm());
    EXPECT_EQ(fixture.service->defaultModelID(), QStringLiteral("openai/gpt-4o"));
    tab.confirmRemove();  // nothing recorded: nothing happens
    EXPECT_EQ(fixture.service->importedModels().size(), 1);

    // A failed fetch keeps the list and says why.
    fixture.service->setApiKey(QStringLiteral("sk-or-x"));
    // A loopback port on which nothing normally listens refuses the connection at once, so the
    // fetch fails quickly and without leaving the machine.
    fixture.defaults->setValue(OpenRouterService::baseAddressKey, QStringLiteral("http://127.0.0.1:1"));
    QCoro::waitFor(tab.fetchModels());
    EXPECT_EQ(tab.statusText(), QStringLiteral("Not connected"));
    EXPECT_FALSE(tab.errorText().isEmpty());
    EXPECT_TRUE(tab.showsImportedSections());
    EXPECT_TRUE(tab.addressProblemText().isEmpty());

    // An address the key may not travel to in the clear is named before any fetch, and after
    // one only in the error line.
    fixture.defaults->setValue(OpenRouterService::baseAddressKey, QStringLiteral("http://models.example.com"));
    // The setting was changed directly, with no word to the tab, so the text is worked out from
    // the current address. Once a fetch has failed for the same reason the error line carries it,
    // and this text empties so that it is not shown twice.
    EXPECT_TRUE(tab.addressProblemText().startsWith(QStringLiteral("Plain http is accepted only for this computer")));
    EXPECT_TRUE(tab.addressProblemText().endsWith(QStringLiteral("use https for http://models.example.com.")));
    QCoro::waitFor(tab.fetchModels());
    EXPECT_TRUE(tab.errorText().startsWith(QStringLiteral("Plain http is accepted only for this computer")));
    EXPECT_TRUE(tab.addressProblemText().isEmpty());
}

TEST(OpenRouterSettings, StatusCountsModelsAndEndsWithTheKey)
{
    ModelViewsFixture fixture;
    fixture.listed = {cloudModel(QStringLiteral("openai/gpt-4o"), QStringLiteral("OpenAI: GPT-4o"), 128000)};
    fixture.start();
    OpenRouterSettingsTabModel tab(*fixture.service);
    QCoro::waitFor(tab.fetchModels());
    ASSERT_TRUE(tab.isConnected());
    EXPECT_EQ(tab.statusText(), QStringLiteral("Connected - 1 model available"));
    // Created after the fetch, so the signals it counts come from removing the key.
    QSignalSpy status(&tab, &OpenRouterSettingsTabModel::fetchStateChanged);

    // Remove Key leaves nothing to connect with: the status says so at once, and browsing the
    // list that needs the key is gone; the cached list and imports stay for the next key.
    tab.removeKey();
    EXPECT_FALSE(tab.isConnected());
    EXPECT_FALSE(fixture.service->isConnected());
    EXPECT_EQ(tab.statusText(), QStringLiteral("Not connected"));
    EXPECT_FALSE(tab.showsBrowseButton());
    EXPECT_FALSE(tab.canFetch());
    EXPECT_GE(status.count(), 1);
    EXPECT_EQ(fixture.service->availableModels().size(), 1);
}

// --- The views -------------------------------------------------------------------------------------

TEST(ModelViews, LoadOffscreenWithoutWarningsAndShowTheirStates)
{
    ModelViewsFixture fixture;
    // The three entries differ on purpose: two have prices and will be imported, and the third has
    // neither price nor import. The manager must therefore count 2 cloud models while the settings
    // tab and the browser show 3.
    fixture.listed = {cloudModel(QStringLiteral("openai/gpt-4o"), QStringLiteral("OpenAI: GPT-4o"), 128000, QStringLiteral("0.0000025"),
                                 QStringLiteral("0.00001")),
                      cloudModel(QStringLiteral("anthropic/claude-3.5-sonnet"), QStringLiteral("Anthropic: Claude 3.5 Sonnet"), 200000,
                                 QStringLiteral("0.000003"), QStringLiteral("0.000015")),
                      cloudModel(QStringLiteral("qwen/qwen-2-vl-72b"), QStringLiteral("Qwen2-VL 72B Instruct"), 32768)};
    fixture.start();
    ASSERT_FALSE(runToEnd(fixture.service->fetchModels()));
    fixture.service->importModels({fixture.listed[0], fixture.listed[1]});
    fixture.download(QStringLiteral("qwen3.5-2b-4bit"));
    fixture.download(QStringLiteral("gemma4-e4b-4bit"));
    fixture.storage->refreshDownloadedModels();
    MLXService::installShared(fixture.mlx.get());
    OpenRouterService::setSharedForTesting(fixture.service.get());
    const auto restore = qScopeGuard([] {
        MLXService::installShared(nullptr);
        OpenRouterService::setSharedForTesting(nullptr);
    });
    // The shared models folder services read the standard settings; point them at this folder.
    UserDefaults::standard().setValue(ModelStorageLocation::customPathKey, fixture.modelsFolder);
    // The shared storage service is a different object from the fixture's, so it has to look at
    // the folder again once the setting points there.
    ModelStorageService::shared().refreshDownloadedModels();
    ASSERT_FALSE(runToEnd(fixture.mlx->load(*catalogueModel(QStringLiteral("gemma4-e4b-4bit")), false)));
    // Importing made the first cloud model the default, and a cloud default keeps on-device rows
    // from being active. Clearing it is what gives the loaded model the single active badge
    // counted below.
    fixture.service->setDefaultModelID(QString());

    QmlFixture qml(620, 640);
    QQuickItem* manager = qml.load("import QtQuick\nimport Tanvo.Views.Models", "MacModelManagerView {}");
    ASSERT_TRUE(manager);
    qml.show();
    EXPECT_EQ(findItem(manager, QStringLiteral("managerSubtitle"))->property("text").toString(), QStringLiteral("2 downloaded · 2 OpenRouter"));
    EXPECT_EQ(findItems(manager, QStringLiteral("cloudModelRow")).size(), 2);
    EXPECT_EQ(findItems(manager, QStringLiteral("modelRow")).size(), int(MLXService::availableModels().size()));
    EXPECT_EQ(visibleItems(manager, QStringLiteral("activeBadge")).size(), 1);
    // Each row offers the download except the two whose folders were created above.
    EXPECT_EQ(visibleItems(manager, QStringLiteral("downloadButton")).size(), int(MLXService::availableModels().size()) - 2);
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("model-manager")));
    QQuickItem* search = findItem(manager, QStringLiteral("searchInput"));
    // Sets the text on the input item itself, so the change travels through the view's own
    // bindings to the search, as typing would.
    search->setProperty("text", QStringLiteral("no such model"));
    EXPECT_TRUE(waitUntil([&] { return findItem(manager, QStringLiteral("noModelsFound"))->isVisible(); }, 10000));
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("model-manager-empty-search")));
    // Removed before the settings tab is loaded, so the two views do not share the window and the
    // next screenshot shows the tab alone.
    delete manager;

    QQuickItem* tab = qml.load("import QtQuick\nimport Tanvo.Views.Models", "OpenRouterSettingsTab {}");
    ASSERT_TRUE(tab);
    // The result of this wait is not checked, because the expectations below test the same
    // conditions one by one and print the actual value of the one that failed.
    waitUntil([&] {
        return findItem(tab, QStringLiteral("connectionStatus"))->property("text").toString() == QStringLiteral("Connected - 3 models available")
               && findItems(tab, QStringLiteral("importedModelRow")).size() == 2;
    }, 10000);
    EXPECT_EQ(findItem(tab, QStringLiteral("connectionStatus"))->property("text").toString(), QStringLiteral("Connected - 3 models available"));
    EXPECT_TRUE(findItem(tab, QStringLiteral("apiKeyField"))->property("text").toString().isEmpty()) << "the stored key is never put back";
    EXPECT_EQ(findItems(tab, QStringLiteral("importedModelRow")).size(), 2);
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("openrouter-settings-tab")));
    // Emits the button's clicked signal directly, so the test depends on neither the button's
    // position nor the window having focus.
    QMetaObject::invokeMethod(findItem(tab, QStringLiteral("browseButton")), "clicked");
    QQuickItem* browser = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The search starts at the window's content and not at the tab, and it yields null until
        // the browser is open, so the pointer is tested before its count is read. The count of 3
        // includes the two models that are already imported.
        browser = findItem(qml.window.contentItem(), QStringLiteral("browserList"));
        return browser && browser->property("count").toInt() == 3;
    }, 10000));
    EXPECT_EQ(browser->property("count").toInt(), 3);
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("openrouter-model-browser")));
    delete tab;
    // Read at the very end, after both views are gone, so it covers loading, use and destruction
    // of every view in this test.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    UserDefaults::standard().remove(ModelStorageLocation::customPathKey);
}
