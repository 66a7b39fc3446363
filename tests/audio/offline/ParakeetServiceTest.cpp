// The speech service on the Parakeet model: a complete folder already in the models folder is
// used without the hub; a model is downloaded from a local hub server with its progress; a
// download cut short, sent without end or redirected elsewhere, or a checkpoint that fails
// validation is never used, and the pocketsphinx
// recognizer serves instead, saying so in the stage text and the log. The models are tiny ones in
// the real layout with random weights, so the words they give are no words: the tests check
// which recognizer ran and the shape of what it gave.

#include "AwaitValue.h"
#include "LocalModelHub.h"
#include "TinyParakeet.h"

#include "ai/HubDownloader.h"
#include "ai/ModelStorageLocation.h"
#include "audio/AudioFiles.h"
#include "audio/DiarizationModel.h"
#include "audio/VoxwellService.h"
#include "audio/speech/AudioConversion.h"
#include "audio/speech/SynthesizedSpeech.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tanvo;

namespace {

const QString repository = VoxwellService::defaultASRRepository;

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

struct ServiceFixture {
    QString folder = test::makeTemporaryFolder(QStringLiteral("parakeet-service"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    QString modelsFolder = folder + QStringLiteral("/Models");
    VoxwellService service;

    ServiceFixture()
    {
        defaults.setValue(ModelStorageLocation::customPathKey, modelsFolder);
        // Nothing listens there: any attempt to reach the hub fails at once.
        defaults.setValue(HubDownloader::baseAddressKey, QStringLiteral("http://127.0.0.1:9"));
        service.setDefaults(&defaults);
        service.setWorkerThreads(2);
    }

    QString modelFolder() const { return modelsFolder + QStringLiteral("/models/") + repository; }

    QString speechFile()
    {
        const QString path = folder + QStringLiteral("/meeting.caf");
        AudioFiles::writeMonoFile(path,
                                  test::join({test::silence(0.3), test::synthesize(test::sltVoice, "The numbers are ready."),
                                              test::silence(0.6), test::synthesize(test::kalVoice, "Then send them today."),
                                              test::silence(0.3)}),
                                  16000);
        return path;
    }
};

// The hub serving the default repository.
struct LocalHub : test::LocalModelHub {
    LocalHub() : test::LocalModelHub(repository.toStdString()) {}
    std::map<std::string, long long>& listedSize = sizeOverride;

    void start(UserDefaults& defaults)
    {
        test::LocalModelHub::start();
        defaults.setValue(HubDownloader::baseAddressKey, server.baseAddress());
    }
};

void serveTinyModel(LocalHub& hub, const QString& scratch)
{
    const std::filesystem::path folder = (scratch + QStringLiteral("/published")).toStdString();
    runtime::test::ParakeetFolderWriter(21, runtime::test::ParakeetShape()).write(folder);
    hub.files["config.json"] = fileBytes(folder / "config.json");
    hub.files["model.safetensors"] = fileBytes(folder / "model.safetensors");
    hub.files["README.md"] = "# not wanted";
}

}  // namespace

// Before anything has been transcribed (at every start) the recognizer named in the diarization
// modes is the one installed: the built-in one while no Parakeet model is on disk, Parakeet once a
// complete folder is in the models folder or the hub's cache. Then what a preparation settled on.
TEST(ParakeetService, TheRecognizerNamedBeforeAnyRunIsTheOneInstalled)
{
    using Recognizer = DiarizationModels::Recognizer;
    {
        ServiceFixture fixture;
        // A start of the application: a fresh service over the same settings and disk.
        const auto namedAtStart = [&] {
            VoxwellService started;
            started.setDefaults(&fixture.defaults);
            return started.servingRecognizer();
        };
        EXPECT_EQ(fixture.service.servingRecognizer(), Recognizer::builtIn) << "no model installed";
        EXPECT_EQ(DiarizationModels::displayName(DiarizationModel::channelPlusSortformer, fixture.service.servingRecognizer()),
                  QStringLiteral("PocketSphinx + Sortformer (You vs Multiple Remote)"));
        // A folder without weights is not a model.
        QDir().mkpath(fixture.modelFolder());
        QFile config(fixture.modelFolder() + QStringLiteral("/config.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("{}");
        config.close();
        EXPECT_EQ(namedAtStart(), Recognizer::builtIn);
        // The model written into the models folder: the next start names Parakeet.
        runtime::test::ParakeetFolderWriter(21, runtime::test::ParakeetShape()).write(fixture.modelFolder().toStdString());
        EXPECT_EQ(namedAtStart(), Recognizer::parakeet);
        EXPECT_EQ(DiarizationModels::displayName(DiarizationModel::channelPlusSortformer, Recognizer::parakeet),
                  QStringLiteral("Parakeet + Sortformer (You vs Multiple Remote)"));
        // Another models folder, chosen in the settings, holds none: the running service looks again.
        fixture.defaults.setValue(ModelStorageLocation::customPathKey, fixture.folder + QStringLiteral("/Elsewhere"));
        EXPECT_EQ(fixture.service.servingRecognizer(), Recognizer::builtIn);
        fixture.defaults.setValue(ModelStorageLocation::customPathKey, fixture.modelsFolder);
        EXPECT_EQ(fixture.service.servingRecognizer(), Recognizer::parakeet);
    }
    {
        // A complete snapshot in the hub's shared cache counts as installed too.
        ServiceFixture fixture;
        runtime::test::ParakeetFolderWriter(21, runtime::test::ParakeetShape())
            .write(HubDownloader::localSnapshotFolder(repository).toStdString());
        EXPECT_EQ(fixture.service.servingRecognizer(), Recognizer::parakeet);
        QDir(HubDownloader::localSnapshotFolder(repository)).removeRecursively();
    }
    {
        // What a preparation settled on wins: no model and no hub, the built-in one serves.
        ServiceFixture fixture;
        ASSERT_FALSE(test::runToEnd(fixture.service.prepareASR()));
        ASSERT_TRUE(fixture.service.isBuiltInASRServing());
        EXPECT_EQ(fixture.service.servingRecognizer(), Recognizer::builtIn);
    }
}

TEST(ParakeetService, AFolderAlreadyPresentIsUsedWithoutTheHub)
{
    ServiceFixture fixture;
    runtime::test::ParakeetFolderWriter(21, runtime::test::ParakeetShape()).write(fixture.modelFolder().toStdString());
    LogCapture log;
    ASSERT_FALSE(test::runToEnd(fixture.service.prepareASR()));
    EXPECT_TRUE(fixture.service.isASRReady());
    EXPECT_FALSE(fixture.service.isASRDownloading());
    EXPECT_EQ(fixture.service.asrDownloadProgress(), 1.0);
    ASSERT_TRUE(fixture.service.parakeetRecognizer());
    EXPECT_FALSE(fixture.service.fallbackRecognizer());
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Downloading Parakeet v3 ASR models if needed…")));
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Parakeet v3 ready")));
    EXPECT_FALSE(log.contains(QStringLiteral("📥")));
    // Ready: a second preparation does nothing.
    log.clear();
    ASSERT_FALSE(test::runToEnd(fixture.service.prepareASR()));
    EXPECT_TRUE(log.lines().isEmpty());

    QStringList stages;
    QObject::connect(&fixture.service, &VoxwellService::transcribeStageChanged, &fixture.service,
                     [&] { stages.append(fixture.service.transcribeStage()); });
    const QString file = fixture.speechFile();
    const auto result = test::awaitValue(fixture.service.transcribeFile(file, DiarizationModel::pyannote));
    ASSERT_TRUE(result);
    EXPECT_EQ(stages.mid(0, 2), (QStringList{"Preparing models", "Transcribing with Parakeet"}));
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Transcribing meeting.caf with Parakeet v3…")));
    const auto& recognition = result->recognition;
    ASSERT_FALSE(recognition.tokenTimings.empty());
    EXPECT_FALSE(recognition.text.empty());
    EXPECT_GT(recognition.confidence, 0.0f);
    EXPECT_LE(recognition.confidence, 1.0f);
    double last = 0;
    for (const auto& token : recognition.tokenTimings) {
        EXPECT_GE(token.startTime, last - 1e-9);
        EXPECT_GE(token.endTime, token.startTime);
        EXPECT_LE(token.endTime, recognition.duration + 1e-9);
        last = token.startTime;
    }

    // The live engine's sliding window runs on the same model.
    const auto window = test::awaitValue(fixture.service.makeSlidingWindowManager(VoxwellService::AudioSource::system));
    ASSERT_TRUE(window && *window);
    (*window)->streamAudio(speech::makeMonoBuffer(AudioFiles::readMonoSamples(file, 16000)));
    EXPECT_FALSE((*window)->finish().empty());
    (*window)->cleanup();
}

TEST(ParakeetService, DownloadsTheModelFromTheHubWithProgress)
{
    ServiceFixture fixture;
    LocalHub hub;
    serveTinyModel(hub, fixture.folder);
    hub.start(fixture.defaults);
    std::vector<double> progress;
    QObject::connect(&fixture.service, &VoxwellService::asrDownloadProgressChanged, &fixture.service,
                     [&] { progress.push_back(fixture.service.asrDownloadProgress()); });
    // Bytes arrive: the download shows as one while they do, and not after.
    std::vector<bool> receiving;
    QObject::connect(&fixture.service, &VoxwellService::isASRDownloadReceivingChanged, &fixture.service,
                     [&] { receiving.push_back(fixture.service.isASRDownloadReceiving()); });
    LogCapture log;
    ASSERT_FALSE(test::runToEnd(fixture.service.prepareASR()));
    EXPECT_EQ(receiving, (std::vector<bool>{true, false}));
    EXPECT_FALSE(fixture.service.isBuiltInASRServing());
    ASSERT_TRUE(fixture.service.parakeetRecognizer());
    EXPECT_TRUE(QFile::exists(fixture.modelFolder() + QStringLiteral("/model.safetensors")));
    EXPECT_FALSE(QFile::exists(fixture.modelFolder() + QStringLiteral("/README.md")));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_GE(std::count_if(progress.begin(), progress.end(), [](double p) { return p > 0 && p < 0.8; }), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Parakeet v3 ready")));
}

TEST(ParakeetService, AModelThatIsCutShortOrFailsValidationIsNeverUsed)
{
    struct Case {
        const char* name;
        // Breaks what the hub serves.
        std::function<void(LocalHub&)> breakIt;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"download cut short",
         [](LocalHub& hub) { hub.listedSize["model.safetensors"] = (long long)hub.files["model.safetensors"].size() + 4096; },
         QStringLiteral("the hub could not provide")},
        {"checkpoint that fails validation",
         [](LocalHub& hub) {
             auto& bytes = hub.files["model.safetensors"];
             bytes.resize(bytes.size() / 2);
         },
         QStringLiteral("failed validation")},
        // The download that starts by itself is bounded as every model download is.
        {"weights sent without end",
         [](LocalHub& hub) { hub.endlessBodies["model.safetensors"] = 256LL << 20; },
         QStringLiteral("model.safetensors is larger than listed")},
        {"weights redirected to another host",
         [](LocalHub& hub) { hub.redirects["model.safetensors"] = "http://127.0.0.2:9/model.safetensors"; },
         QStringLiteral("Refusing a redirect of model.safetensors to another host")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFixture fixture;
        LocalHub hub;
        serveTinyModel(hub, fixture.folder);
        c.breakIt(hub);
        hub.start(fixture.defaults);
        LogCapture log;
        ASSERT_FALSE(test::runToEnd(fixture.service.prepareASR()));
        // The fallback serves, and says why.
        EXPECT_FALSE(fixture.service.parakeetRecognizer());
        ASSERT_TRUE(fixture.service.fallbackRecognizer());
        EXPECT_TRUE(fixture.service.isASRReady());
        EXPECT_TRUE(fixture.service.isBuiltInASRServing());
        EXPECT_FALSE(fixture.service.isASRDownloadReceiving());
        const QStringList unavailable = log.lines().filter(QStringLiteral("⚠️ Voxwell: Parakeet v3 unavailable ("));
        ASSERT_EQ(unavailable.size(), 1);
        EXPECT_TRUE(unavailable.front().contains(c.reason)) << unavailable.front().toStdString();
        EXPECT_TRUE(unavailable.front().endsWith(QStringLiteral("); the pocketsphinx en-us recognizer serves")));
        EXPECT_LT(hub.bytesSent("model.safetensors"), 64LL << 20) << "the endless body was cut off early";

        QStringList stages;
        QObject::connect(&fixture.service, &VoxwellService::transcribeStageChanged, &fixture.service,
                         [&] { stages.append(fixture.service.transcribeStage()); });
        const auto result = test::awaitValue(fixture.service.transcribeFile(fixture.speechFile(), DiarizationModel::pyannote));
        ASSERT_TRUE(result);
        EXPECT_TRUE(stages.contains(QStringLiteral("Transcribing with pocketsphinx")));
        EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Transcribing meeting.caf with pocketsphinx en-us (Parakeet v3 unavailable)…")));
        EXPECT_NE(QString::fromStdString(result->recognition.text).toLower().indexOf(QStringLiteral("numbers")), -1)
            << result->recognition.text;

        // What the attempt left is not a model: a later service does not load it either.
        hub.server.stop();
        VoxwellService later;
        later.setDefaults(&fixture.defaults);
        later.setWorkerThreads(1);
        ASSERT_FALSE(test::runToEnd(later.prepareASR()));
        EXPECT_FALSE(later.parakeetRecognizer());
        EXPECT_TRUE(later.fallbackRecognizer());
    }
}
