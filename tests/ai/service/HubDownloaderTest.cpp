// Snapshot downloads from a local server that serves a generated model repository in the hub's
// address layout: complete folders, resumed files, size checks, unsafe listings, reuse of a
// complete local snapshot, and the pruning of stale shards and download leftovers. A hub that
// misbehaves (bodies and listings without end, redirects elsewhere) and a full disk are bounded:
// the server's count of what it could send shows that the download stopped early.

#include "support/AsyncTestSupport.h"
#include "LocalModelHub.h"
#include "OpenRouterTestSupport.h"
#include "ScriptedRuntime.h"

#include "ai/HubDownloader.h"
#include "ai/MLXService.h"
#include "ai/ModelStorageService.h"
#include "platform/DiskSpace.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Has to name the same repository as the hub in HubFixture; the tests also build folder paths and
// expected log lines from it.
const QString repository = QStringLiteral("tiny-org/tiny-model");

// Random content makes a shard that was joined at the wrong offset, or swapped with the other,
// differ from what the hub served. The bytes change with each call, so tests compare against the
// fixture's own copy.
std::string randomBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A small sharded model repository.
std::map<std::string, std::string> tinyRepository()
{
    // Six of the seven files match the downloader's patterns; README.md does not. The index names
    // both shards, which is what the completeness checks and the pruning go by.
    std::map<std::string, std::string> files;
    files["config.json"] = R"({"model_type":"qwen2","hidden_size":8,"num_hidden_layers":1})";
    files["tokenizer.json"] = R"({"model":{"type":"BPE","vocab":{"a":0}}})";
    files["tokenizer_config.json"] = R"({"chat_template":"{{ messages }}"})";
    files["model-00001-of-00002.safetensors"] = randomBytes(70000);
    files["model-00002-of-00002.safetensors"] = randomBytes(50000);
    files["model.safetensors.index.json"] =
        R"({"metadata":{},"weight_map":{"embed":"model-00001-of-00002.safetensors","head":"model-00002-of-00002.safetensors"}})";
    files["README.md"] = "# not wanted";
    return files;
}

// One hub, one settings store and one destination folder per instance, so cases in a table do not
// see each other's files. The order of the members matters: `folder` is used by the paths after
// it, and the references are bound to parts of `hub`, which has to exist first.
struct HubFixture {
    QString folder = makeTemporaryFolder(QStringLiteral("hub"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    QString modelsFolder = folder + QStringLiteral("/Models");
    LocalModelHub hub{"tiny-org/tiny-model"};
    LocalHttpServer& server = hub.server;
    std::map<std::string, std::string>& files = hub.files;
    std::vector<std::string>& listedExtra = hub.listedExtra;
    std::map<std::string, long long>& sizeOverride = hub.sizeOverride;

    // Filled here and not in start(), so a test can change files, sizes and listing entries before
    // the server runs.
    HubFixture() { files = tinyRepository(); }

    // Arrange the hub first, then call this, then download(). A test that wants an unreachable hub
    // leaves it out and sets an address itself.
    void start()
    {
        hub.start();
        // The address is asked for once the server runs, and the downloader finds it through the
        // settings.
        defaults.setValue(HubDownloader::baseAddressKey, server.baseAddress());
    }

    // Runs one download to its end and returns its error, or nothing on success. Exceptions other
    // than DomainError pass through to the test. An `expectedBytes` of 0 sets no limit on the
    // total size.
    std::optional<DomainError> download(QString* result = nullptr, bool useLocal = false,
                                        HubDownloader::ProgressHandler progress = {}, CancellationToken cancel = {},
                                        qint64 expectedBytes = 0)
    {
        // Lives on this stack frame, which is enough because runToEnd returns only after the task
        // has finished.
        HubDownloader downloader(defaults, modelsFolder, useLocal);
        // The lambda is kept in a variable because a coroutine reaches its captures through the
        // closure object, which has to outlive every suspension.
        auto task = [&]() -> QCoro::Task<void> {
            QCoro::Task<QString> running = downloader.download(repository, std::nullopt, HubDownloader::modelFilePatterns(),
                                                               progress, cancel, expectedBytes);
            // A failed download throws here, so `result` keeps its earlier value.
            const QString folder = co_await std::move(running);
            if (result)
                *result = folder;
        };
        return runToEnd(task());
    }

    // A file that cannot be opened reads as empty, so a comparison with real content fails and
    // shows the name.
    QByteArray onDisk(const QString& snapshot, const std::string& name)
    {
        QFile file(snapshot + u'/' + QString::fromStdString(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QString snapshotFolder() const { return modelsFolder + QStringLiteral("/models/") + repository; }
    // Where the downloader keeps the received part of a file until it is whole. Tests place a file
    // here to set up a resume or a failing disk, and look here for what was kept.
    QString partialPath(const std::string& name) const
    {
        return snapshotFolder() + QStringLiteral("/.cache/huggingface/download/") + QString::fromStdString(name)
               + QStringLiteral(".incomplete");
    }

    // Counts downloads of files only; requests for the listing have no "/resolve/" in their path.
    std::vector<RecordedRequest> fileRequests()
    {
        std::vector<RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.path.find("/resolve/") != std::string::npos)
                found.push_back(request);
        }
        return found;
    }
};

}  // namespace

// Follows a plain download from the listing to the finished folder: contents, skipped files, both
// completeness checks and the log lines.
TEST(HubDownloader, DownloadsACompleteModelFolder)
{
    HubFixture fixture;
    fixture.start();
    QString snapshot;
    // Created before the download so that it sees the lines from the start.
    LogCapture capture;
    const auto error = fixture.download(&snapshot);
    ASSERT_FALSE(error) << error->description().toStdString();
    EXPECT_EQ(snapshot, fixture.modelsFolder + QStringLiteral("/models/") + repository);
    for (const auto& [name, content] : fixture.files) {
        SCOPED_TRACE(name);
        // Present on the hub but outside the requested patterns.
        if (name == "README.md")
            EXPECT_FALSE(QFile::exists(snapshot + QStringLiteral("/README.md")));
        else
            EXPECT_EQ(fixture.onDisk(snapshot, name), QByteArray::fromStdString(content));
    }
    EXPECT_TRUE(MLXService::isCompleteModelDirectory(snapshot));
    EXPECT_TRUE(HubDownloader::isCompleteSnapshot(snapshot));
    EXPECT_TRUE(capture.contains(QStringLiteral("📥 [HubDownloader] Resolving file list for tiny-org/tiny-model@main matching [\"*.safetensors\", \"*.json\", \"*.jinja\"]")));
    EXPECT_TRUE(capture.contains(QStringLiteral("📥 [HubDownloader] tiny-org/tiny-model 100% (")));
    EXPECT_TRUE(capture.contains(QStringLiteral("finished in ")));

    // A second run finds every file complete and fetches nothing.
    const size_t fetched = fixture.fileRequests().size();
    ASSERT_FALSE(fixture.download());
    EXPECT_EQ(fixture.fileRequests().size(), fetched);
}

// Entries of other shapes are passed over, whatever their fields hold: the files of the listing
// still come.
TEST(HubDownloader, ListingEntriesOfOtherShapesArePassedOver)
{
    HubFixture fixture;
    // The entries have a wrong type in one field, are folders, or are not objects at all. They
    // stand beside the regular entries, so a parser that gave up at the first odd one would lose
    // real files.
    fixture.hub.listedRaw = {
        Json::Value{{"type", 5}, {"path", "typed-as-number.json"}, {"size", 1}},
        Json::Value{{"type", "file"}, {"path", 7}, {"size", 1}},
        Json::Value{{"type", "file"}, {"path", Json::Value::object()}, {"size", 1}},
        // A folder whose nested object looks like a file entry is still a folder.
        Json::Value{{"type", "directory"}, {"path", "sub2"}, {"lfs", {{"type", "file"}, {"path", "x.json"}, {"size", 1}}}},
        Json::Value(42),
        Json::Value::array({"file", "a.json"}),
    };
    fixture.start();
    QString snapshot;
    const auto error = fixture.download(&snapshot);
    ASSERT_FALSE(error) << error->description().toStdString();
    EXPECT_EQ(fixture.onDisk(snapshot, "config.json"), QByteArray::fromStdString(fixture.files["config.json"]));
    // Seven files in the repository less README.md.
    EXPECT_EQ(fixture.fileRequests().size(), 6u) << "the repository's files and nothing else";
}

// The partial file holds the true first 30,000 of 70,000 bytes, so the finished shard matches only
// if the rest was appended at exactly that offset.
TEST(HubDownloader, ResumesAnInterruptedFile)
{
    HubFixture fixture;
    fixture.start();
    const std::string shard = "model-00001-of-00002.safetensors";
    const QString bookkeeping = fixture.modelsFolder + QStringLiteral("/models/") + repository + QStringLiteral("/.cache/huggingface/download");
    QDir().mkpath(bookkeeping);
    QFile partial(bookkeeping + QStringLiteral("/") + QString::fromStdString(shard) + QStringLiteral(".incomplete"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write(fixture.files[shard].data(), 30000);
    // Flushes the bytes to disk, because the downloader takes the offset from the file's size.
    partial.close();

    QString snapshot;
    ASSERT_FALSE(fixture.download(&snapshot));
    EXPECT_EQ(fixture.onDisk(snapshot, shard), QByteArray::fromStdString(fixture.files[shard]));
    // Ends up with the answer for the last request of this shard, so a later request from byte 0
    // would fail the check too.
    bool resumed = false;
    for (const auto& request : fixture.fileRequests()) {
        if (request.path.find(shard) != std::string::npos)
            resumed = request.header("Range") == "bytes=30000-";
    }
    EXPECT_TRUE(resumed);
    // The partial file must be gone once the shard is complete.
    EXPECT_FALSE(partial.exists());
}

// Each case spoils one thing in an otherwise good repository and expects a DomainError whose text
// names the reason. config.json really has 60 bytes, so listing it at 500 makes the body end
// early.
TEST(HubDownloader, FailuresAreReported)
{
    struct Case {
        const char* name;
        std::function<void(HubFixture&)> arrange;
        const char* fragment;
    } cases[] = {
        {"shorter than listed", [](HubFixture& f) { f.sizeOverride["config.json"] = 500; }, "expected 500"},
        {"path leaves the folder", [](HubFixture& f) { f.listedExtra.push_back("../../escape.json"); }, "unsafe file path"},
        {"absolute path", [](HubFixture& f) { f.listedExtra.push_back("/etc/evil.json"); }, "unsafe file path"},
        {"listed file missing", [](HubFixture& f) { f.listedExtra.push_back("missing.json"); }, "HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh hub and folder per case; the spoiling comes before the start.
        HubFixture fixture;
        c.arrange(fixture);
        fixture.start();
        LogCapture capture;
        const auto error = fixture.download();
        // Stops here when there is no error, since the lines below dereference it.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), QStringLiteral("HubDownloader"));
        EXPECT_TRUE(error->description().contains(QString::fromUtf8(c.fragment))) << error->description().toStdString();
        EXPECT_TRUE(capture.contains(QStringLiteral("❌ [HubDownloader] tiny-org/tiny-model failed: ")));
        EXPECT_FALSE(QFile::exists(fixture.folder + QStringLiteral("/escape.json")));
    }
    // This fixture's server is not started, so the connection itself fails and must be reported
    // like the other failures.
    HubFixture unreachable;
    unreachable.defaults.setValue(HubDownloader::baseAddressKey, QStringLiteral("http://127.0.0.1:1"));
    EXPECT_TRUE(unreachable.download());
}

// Runs against one local folder three times: with something to prune, with nothing left to prune,
// and with a shard missing.
TEST(HubDownloader, UsesACompleteLocalSnapshotAndPrunes)
{
    HubFixture fixture;
    // The folder comes from the downloader itself and lies apart from the fixture's own models
    // folder.
    const QString local = HubDownloader::localSnapshotFolder(repository);
    // The third shard is missing from the index written below, which makes it the orphan.
    makeModelFolder(local, {QStringLiteral("config.json"), QStringLiteral("model-00001-of-00002.safetensors"),
                            QStringLiteral("model-00002-of-00002.safetensors"), QStringLiteral("model-00003-of-00003.safetensors")});
    QFile index(local + QStringLiteral("/model.safetensors.index.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"({"weight_map":{"a":"model-00001-of-00002.safetensors","b":"model-00002-of-00002.safetensors"}})");
    index.close();
    const QString download = local + QStringLiteral("/.cache/huggingface/download");
    // Only the metadata whose file is gone counts as a leftover: gone.json has no file in the
    // snapshot, config.json does. The partial file and the unknown other.bin have to survive the
    // pruning.
    makeModelFolder(download, {QStringLiteral("config.json.metadata"), QStringLiteral("gone.json.metadata"),
                               QStringLiteral("config.json.abc.incomplete"), QStringLiteral("other.bin")});

    QString snapshot;
    LogCapture capture;
    // The server never starts: a complete local snapshot needs no hub.
    fixture.defaults.setValue(HubDownloader::baseAddressKey, QStringLiteral("http://127.0.0.1:1"));
    // With an address where no hub answers, success shows that the network was not needed.
    ASSERT_FALSE(fixture.download(&snapshot, true));
    EXPECT_EQ(snapshot, local);
    EXPECT_TRUE(capture.contains(QStringLiteral("using local snapshot (skipping network sync)")));
    EXPECT_FALSE(QFile::exists(local + QStringLiteral("/model-00003-of-00003.safetensors")));
    EXPECT_TRUE(QFile::exists(local + QStringLiteral("/model.safetensors.index.json")));
    EXPECT_TRUE(QFile::exists(local + QStringLiteral("/config.json")));
    EXPECT_TRUE(capture.contains(QStringLiteral("🧹 [HubDownloader] tiny-org/tiny-model: pruned 1 orphan shard(s), reclaimed ")));
    EXPECT_TRUE(QFile::exists(download + QStringLiteral("/config.json.metadata")));
    EXPECT_FALSE(QFile::exists(download + QStringLiteral("/gone.json.metadata")));
    EXPECT_TRUE(QFile::exists(download + QStringLiteral("/config.json.abc.incomplete")));
    EXPECT_TRUE(QFile::exists(download + QStringLiteral("/other.bin")));

    // Nothing left to prune: no cleaning line.
    capture.clear();
    ASSERT_FALSE(fixture.download(&snapshot, true));
    EXPECT_FALSE(capture.contains(QStringLiteral("🧹")));

    // A missing shard makes the snapshot incomplete, so the hub is asked.
    QFile::remove(local + QStringLiteral("/model-00002-of-00002.safetensors"));
    EXPECT_FALSE(HubDownloader::isCompleteSnapshot(local));
    // The error is the evidence here: the hub cannot be reached, so failing means the local folder
    // was no longer accepted.
    EXPECT_TRUE(fixture.download(&snapshot, true));
}

// Covers the path through the service: load() finds the model absent, calls the downloader it was
// given and hands the finished folder to the runtime.
TEST(HubDownloader, ModelServiceDownloadsThroughTheHub)
{
    HubFixture fixture;
    fixture.start();
    // The download has to land in this folder, which the last expectation checks through the path
    // the runtime received.
    fixture.defaults.setValue(QStringLiteral("modelStorageCustomPath"), fixture.modelsFolder);
    CloudFixture cloud;
    cloud.start(QString());
    auto runtime = std::make_shared<ScriptedRuntime>();
    MLXService mlx(fixture.defaults, *cloud.service, runtime, MLXService::Options{16LL << 30});
    mlx.setModelDownloader(HubDownloader::modelDownloader(fixture.defaults));
    // A catalogue entry is copied and given the test repository's name, so its other fields stay
    // valid.
    LMModel model = MLXService::availableModels().first();
    model.configuration.name = repository;
    EXPECT_FALSE(mlx.isModelDownloaded(model));
    ASSERT_FALSE(runToEnd(mlx.load(model, true)));
    EXPECT_TRUE(mlx.isModelDownloaded(model));
    // Compares the whole list, so loading a second time or from another folder would fail as well.
    EXPECT_EQ(runtime->state->loadedFolders, QStringList{fixture.modelsFolder + QStringLiteral("/models/") + repository});
}

// The checks run on both sides: the error tells why the download stopped, and the hub's count of
// sent bytes tells when. An error alone could also come after the whole 256 MiB had been received.
TEST(HubDownloader, WhatAHostileHubSendsIsBounded)
{
    constexpr long long endless = 256LL << 20;  // the server gives up after this much
    constexpr long long bounded = 64LL << 20;   // what may have left it before the client stopped
    // An empty `endlessPath` skips the byte count, for cases whose bodies are small.
    struct Case {
        const char* name;
        std::function<void(HubFixture&)> arrange;
        int code;
        const char* fragment;
        std::string endlessPath;  // the body the server would send without end, if any
    } cases[] = {
        {"endless body of a file listed at 1,000 bytes",
         [](HubFixture& f) {
             f.sizeOverride["config.json"] = 1000;
             f.hub.endlessBodies["config.json"] = endless;
         },
         HubDownloader::largerThanListedCode, "config.json is larger than listed (1000 bytes)", "config.json"},
        {"body announced longer than listed", [](HubFixture& f) { f.sizeOverride["config.json"] = 5; },
         HubDownloader::largerThanListedCode, "config.json is larger than listed (5 bytes)", ""},
        {"endless listing", [](HubFixture& f) { f.hub.endlessListingBytes = endless; }, 3,
         "The file listing of tiny-org/tiny-model is larger than 16 MB", "listing"},
        {"file listed without a size", [](HubFixture& f) { f.hub.listedWithoutSize.push_back("extra.json"); }, 3,
         "gives no size for extra.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture fixture;
        c.arrange(fixture);
        fixture.start();
        // Keeps the maximum over all reports, so one report above 1.0 fails the case even if later
        // ones are lower.
        double largestFraction = 0;
        const auto error = fixture.download(nullptr, false, [&](const HubDownloader::Progress& progress) {
            largestFraction = std::max(largestFraction, progress.fractionCompleted);
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_TRUE(error->description().contains(QString::fromUtf8(c.fragment))) << error->description().toStdString();
        EXPECT_LE(largestFraction, 1.0);
        // The limit is a quarter of what the server would send, which leaves room for data already
        // in buffers when the client stops.
        if (!c.endlessPath.empty())
            EXPECT_LT(fixture.hub.bytesSent(c.endlessPath), bounded);
        // Nothing of a file that came larger than listed is kept.
        EXPECT_FALSE(QFile::exists(fixture.snapshotFolder() + QStringLiteral("/config.json")));
        // A partial file left here would be taken as the start of a resume by the next attempt.
        EXPECT_FALSE(QFile::exists(fixture.partialPath("config.json")));
    }
}

// What a listing may ask for is bounded before any file is asked for: the number of files, their
// total against what the catalogue expects of the model, and the free space of the disk. A
// listing on either side of each bound; one that is accepted fails later, on the first file the
// hub does not serve (HTTP 404), or downloads.
TEST(HubDownloader, AListingThatAsksForTooMuchIsRefusedWithItsReason)
{
    // Counts what the downloader will count: the files that match its patterns. The contents
    // differ from those of the fixtures below, but the sizes are the same.
    qint64 tinyBytes = 0;
    int tinyMatching = 0;
    for (const auto& [path, content] : tinyRepository()) {
        if (!QString::fromStdString(path).endsWith(QStringLiteral(".md"))) {
            tinyBytes += qint64(content.size());
            ++tinyMatching;
        }
    }
    // Measured in a temporary folder like the ones the fixtures download into. An unknown value
    // becomes 0 and stops the test at the next line.
    const qint64 free = DiskSpace::availableBytes(makeTemporaryFolder(QStringLiteral("free"))).value_or(0);
    ASSERT_GT(free, 0);
    const int allowedFiles = int(HubDownloader::maximumSnapshotFiles);
    struct Case {
        const char* name;
        int generatedFiles;
        long long generatedFileSize;
        qint64 expectedBytes;
        int code;  // 0: downloaded
        QString fragment;
    };
    // With six real files, 994 generated ones reach the limit of 1000 and 995 pass it. The size
    // cases work the same way: a total of 100 bytes is refused at 49 expected (98 is less than
    // 100) and accepted at 50. Rounding up in the accepted case keeps this true for odd totals.
    // The disk case adds a trillion bytes, so space freed during the test cannot make it fit.
    const Case cases[] = {
        {"10,000 files", 10'000, 1, 0, 3, QStringLiteral("asks for more than 1000 files; no model has that many")},
        {"one file more than a model may have", allowedFiles - tinyMatching + 1, 1, 0, 3,
         QStringLiteral("asks for more than 1000 files")},
        {"as many files as a model may have", allowedFiles - tinyMatching, 1, 0, 404, QStringLiteral("HTTP 404")},
        {"more than twice the catalogue's size", 0, 1, tinyBytes / 2 - 1, 3,
         QStringLiteral("come to %1, more than twice the %2 expected of the model")
             .arg(formattedFileSize(tinyBytes), formattedFileSize(tinyBytes / 2 - 1))},
        {"twice the catalogue's size", 0, 1, (tinyBytes + 1) / 2, 0, QString()},
        {"more than the disk has free", 1, free + 1'000'000'000'000, 0, 5,
         QStringLiteral("Not enough free space for tiny-org/tiny-model: its files need ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture fixture;
        fixture.hub.generatedFiles = c.generatedFiles;
        fixture.hub.generatedFileSize = c.generatedFileSize;
        fixture.start();
        LogCapture capture;
        const auto error = fixture.download(nullptr, false, {}, {}, c.expectedBytes);
        // An accepted listing has no error to look into, so the case ends here.
        if (c.code == 0) {
            EXPECT_FALSE(error) << error->description().toStdString();
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_TRUE(error->description().contains(c.fragment)) << error->description().toStdString();
        // The log must carry the same text as the error.
        EXPECT_TRUE(capture.contains(QStringLiteral("❌ [HubDownloader] tiny-org/tiny-model failed: ") + error->description()));
        // The 404 case is the one that passes the listing checks and goes on to ask for files.
        if (c.code != 404)
            EXPECT_TRUE(fixture.fileRequests().empty()) << "nothing is asked for once the listing is refused";
    }
}

// Following is decided by host and port together. The table varies where config.json is redirected
// to and which hosts the settings name, and the two outside servers count their requests to show
// whether they were contacted.
TEST(HubDownloader, ARedirectLeavesTheHubsOriginOnlyForAHostAndPortTheSettingsName)
{
    // Another host on the loopback network, serving bytes that must not become the model's.
    LocalHttpServer elsewhere;
    // The body equals the hub's config.json, so size and content give no reason to fail. A refusal
    // can then come only from the address.
    elsewhere.get("/moved/config.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"model_type":"qwen2","hidden_size":8,"num_hidden_layers":1})", "application/json");
    });
    elsewhere.start("127.0.0.2");
    // Read after the start, since the address includes the server's port.
    const std::string otherAddress = elsewhere.baseAddress().toStdString() + "/moved/config.json";

    // Another port of the hub's own host: another server, whose bytes must not be taken either.
    LocalHttpServer otherPort;
    otherPort.get("/moved/config.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"model_type":"qwen2","hidden_size":8,"num_hidden_layers":1})", "application/json");
    });
    otherPort.start("127.0.0.1");
    // The form that lets a redirect through: host and port. The host alone is tried in the table
    // and is not enough.
    const QString namedWithPort = QStringLiteral("127.0.0.2:%1").arg(elsewhere.port());

    enum class Target { sameOrigin, otherHost, otherPort };
    struct Case {
        const char* name;
        std::optional<QStringList> allowedHosts;
        Target target;
        bool follows;
    } cases[] = {
        {"another host, default settings", std::nullopt, Target::otherHost, false},
        {"another host, not among those named", QStringList{QStringLiteral("hf.co"), QStringLiteral("127.0.0.20")}, Target::otherHost, false},
        {"another host named without its port", QStringList{QStringLiteral("127.0.0.2")}, Target::otherHost, false},
        {"another host named with its port", QStringList{namedWithPort}, Target::otherHost, true},
        {"the hub's own host", std::nullopt, Target::sameOrigin, true},
        {"the hub's own host on another port", std::nullopt, Target::otherPort, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HubFixture fixture;
        // The target of the redirect within the hub, with the same content so that the size still
        // matches the listing.
        fixture.files["moved-config.json"] = fixture.files["config.json"];
        fixture.start();
        // Set after the start because the address inside the hub is known only then.
        fixture.hub.redirects["config.json"] =
            c.target == Target::sameOrigin
                ? fixture.server.baseAddress().toStdString() + "/" + repository.toStdString() + "/resolve/main/moved-config.json"
            : c.target == Target::otherPort ? otherPort.baseAddress().toStdString() + "/moved/config.json"
                                            : otherAddress;
        if (c.allowedHosts)
            fixture.defaults.setValue(HubDownloader::redirectHostsKey, *c.allowedHosts);
        // The outside servers live through all cases and keep counting, so the comparison is with
        // the number before this download.
        const size_t askedElsewhere = elsewhere.requests().size();
        const size_t askedOtherPort = otherPort.requests().size();
        const auto error = fixture.download();
        if (c.follows) {
            ASSERT_FALSE(error) << error->description().toStdString();
            // A followed redirect must store the content under the name that was listed, not the
            // name it was redirected to.
            EXPECT_EQ(fixture.onDisk(fixture.snapshotFolder(), "config.json"),
                      QByteArray::fromStdString(c.target == Target::sameOrigin
                                                    ? fixture.files["config.json"]
                                                    : R"({"model_type":"qwen2","hidden_size":8,"num_hidden_layers":1})"));
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), HubDownloader::redirectRefusedCode);
        const QString refusedAddress = c.target == Target::otherPort ? otherPort.baseAddress() : elsewhere.baseAddress();
        // The message gives the refused address, port included, so the user can see what to name
        // in the settings.
        EXPECT_EQ(error->description(), QStringLiteral("Refusing a redirect of config.json to another host (%1)").arg(refusedAddress));
        EXPECT_EQ(elsewhere.requests().size(), askedElsewhere) << "the other host is never asked";
        EXPECT_EQ(otherPort.requests().size(), askedOtherPort) << "the other port is never asked";
        EXPECT_FALSE(QFile::exists(fixture.snapshotFolder() + QStringLiteral("/config.json")));
    }
}

// The listing and the body agree on 64 MiB, so no size check interferes and the failing write is
// what ends the download.
TEST(HubDownloader, AFullDiskEndsTheDownloadAtTheFirstFailedWrite)
{
    HubFixture fixture;
    const std::string shard = "model-00001-of-00002.safetensors";
    constexpr long long size = 64LL << 20;
    fixture.sizeOverride[shard] = size;
    fixture.hub.endlessBodies[shard] = size;
    fixture.start();
    // The shard's partial file is a device on which every write fails as on a full disk.
    QDir().mkpath(QFileInfo(fixture.partialPath(shard)).absolutePath());
    // /dev/full can be opened, but writing to it fails with "No space left on device", so the
    // failure comes with the first data and not at the opening.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), fixture.partialPath(shard)));

    const auto error = fixture.download();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 5);
    // A listing that needs more space than is free has code 5 as well, so the exact text is what
    // tells a failed write from a refusal up front.
    EXPECT_EQ(error->description(), QStringLiteral("Cannot write %1: No space left on device").arg(QString::fromStdString(shard)));
    EXPECT_LT(fixture.hub.bytesSent(shard), size / 4) << "the download ends at the first failed write, not after the file";
}

// The cancel comes from inside the progress handler, in the middle of a running transfer, and the
// time until download() returns is measured.
TEST(HubDownloader, ACancelEndsAnEndlessTransferAtOnce)
{
    HubFixture fixture;
    const std::string shard = "model-00001-of-00002.safetensors";
    // Listed far larger than what comes before the cancel, yet small enough for the disk.
    fixture.sizeOverride[shard] = 64LL << 20;
    // 1 GiB, far more than arrives before the cancel, so the transfer cannot end by itself first.
    fixture.hub.endlessBodies[shard] = 1LL << 30;
    fixture.start();
    // download() takes the token by value while the handler cancels this one, so copies have to
    // share one state.
    CancellationToken cancel;
    QElapsedTimer sinceCancel;
    const auto error = fixture.download(nullptr, false, [&](const HubDownloader::Progress& progress) {
        // Each piece costs the main thread some time, as the window's redraw of the progress
        // does: a server faster than that must not pile up data ahead of the cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Cancels once more than 8 MiB are reported. The second condition keeps later reports from
        // restarting the timer and hiding a slow stop.
        if (progress.completedUnits > (8 << 20) && !cancel.isCancelled()) {
            cancel.cancel();
            sinceCancel.start();
        }
    }, cancel);
    // The timer is valid only if the handler got as far as cancelling; otherwise the latency would
    // mean nothing.
    ASSERT_TRUE(sinceCancel.isValid());
    // Read before the other checks so that their time is not counted.
    const qint64 latencyMs = sinceCancel.elapsed();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), HubDownloader::cancelledCode);
    // Without a bound on what waits in memory, the cancel waits behind a second of data.
    EXPECT_LT(latencyMs, 300);
    // The part received stays for the next attempt to resume.
    EXPECT_GT(QFileInfo(fixture.partialPath(shard)).size(), 4 << 20);
}
