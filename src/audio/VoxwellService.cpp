/*
 * Prepares the speech recognizers and speaker diarizers on demand and runs recordings through
 * them. Preparations check whether the work is done, pass a gate that lets one run at a time, and
 * check again, since the run they waited for may have done it. Heavy work goes to other threads
 * with copies or shared pointers of what it needs, and its results are stored after the await.
 * File recognition prefers the Parakeet model and falls back to pocketsphinx, trying Parakeet
 * again after an interval. Diarizing a file prepares its own preset, whereas recognizing one needs
 * prepareASR() to have succeeded before.
 */
#include "audio/VoxwellService.h"

#include "ai/HubDownloader.h"
#include "ai/ModelFolders.h"
#include "ai/ModelStorageLocation.h"
#include "ai/runtime/ParakeetModel.h"
#include "audio/AudioFiles.h"
#include "audio/OffMainThread.h"
#include "audio/speech/AudioConversion.h"
#include "audio/speech/SpeakerEmbedding.h"
#include "audio/speech/SpeechError.h"
#include "platform/ApplicationShutdown.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <thread>

#include <qcoro/qcorofuture.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QFileInfo>
#include <QUuid>

namespace tanvo {
namespace {

// Errors of the speech layer leave the service in the same domain as its own, with their code
// carried over as a number, so callers handle a single error type.
DomainError toDomainError(const speech::SpeechError& error)
{
    return DomainError(QStringLiteral("VoxwellError"), int(error.code()), QString::fromStdString(error.what()));
}

void logVoxwell(const QString& message)
{
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"), message);
}

// The clustering preset (the batch diarizer's configuration): threshold 0.65, speech of at least
// 0.5 s, pauses of 0.3 s, any number of speakers.
speech::DiarizationOptions clusteringPreset(unsigned threads)
{
    speech::DiarizationOptions options;
    options.segmentation.minimumSpeechSeconds = 0.5;
    options.segmentation.minimumSilenceSeconds = 0.3;
    options.windowSeconds = 1.5;
    // Half the window length, so neighbouring windows overlap by 0.75 s.
    options.hopSeconds = 0.75;
    options.clustering.threshold = 0.65f;
    options.threads = threads;
    return options;
}

// An end-to-end preset on the same diarizer: at most four speakers, segment edges on the 80 ms
// frame grid, and embedding windows that follow the preset's latency (the low-latency presets
// decide on short windows, the high-context presets on longer ones).
speech::DiarizationOptions sortformerPreset(const SortformerConfig& config, unsigned threads)
{
    speech::DiarizationOptions options = clusteringPreset(threads);
    options.clustering.maximumClusters = SortformerConfig::maxSpeakers;
    options.frameSeconds = SortformerConfig::frameMilliseconds / 1000.0;
    const double latency = config.latencyFrames() * options.frameSeconds;
    // At 80 ms a frame, a latency of 13 frames is 1.04 s and is raised to a window of 1.5 s; one
    // of 40 frames is 3.2 s and is cut to 2.5 s.
    options.windowSeconds = std::clamp(latency, 1.5, 2.5);
    // The hop follows the chunk but is at most half a window and at least one frame. With a 1.5 s
    // window, chunks of 6 frames give 0.48 s and chunks of 20 frames, 1.6 s long, give 0.75 s.
    options.hopSeconds = std::max(options.frameSeconds, std::min(options.windowSeconds / 2,
                                                                 config.chunkFrames * options.frameSeconds));
    return options;
}

}  // namespace

namespace VoxwellError {
namespace {
DomainError make(int code, const QString& text)
{
    return DomainError(QStringLiteral("VoxwellError"), code, text);
}
}  // namespace
DomainError processingFailed(const QString& message)
{
    return make(processingFailedCode, QStringLiteral("Diarization failed: ") + message);
}
DomainError notInitialized()
{
    return make(notInitializedCode, QStringLiteral("Voxwell not initialized. Call prepareModels() first."));
}
DomainError modelDownloadFailed()
{
    return make(modelDownloadFailedCode, QStringLiteral("Failed to download speaker diarization models."));
}
DomainError audioConversionFailed()
{
    return make(audioConversionFailedCode, QStringLiteral("Failed to convert audio to required format."));
}
DomainError sortformerNotReady()
{
    return make(sortformerNotReadyCode, QStringLiteral("Sortformer model not downloaded. Please download it in Settings."));
}
}  // namespace VoxwellError

VoxwellService::VoxwellService(QObject* parent)
    : QObject(parent), m_modelFolder(QString::fromStdString(speech::defaultSpeechModelFolder()))
{
}

VoxwellService& VoxwellService::shared()
{
    // Created at the first call and never deleted, so no destructor of the service runs while the
    // process ends.
    static VoxwellService* instance = new VoxwellService();
    return *instance;
}

// Drops everything that came from the old folder: the streaming model, the pocketsphinx model and
// the recognizer built on it. Parakeet is found elsewhere, so when it is loaded it stays the
// active recognizer and file recognition remains ready; otherwise the next prepareASR() starts
// over.
void VoxwellService::setModelFolder(const QString& folder)
{
    if (folder == m_modelFolder)
        return;
    m_modelFolder = folder;
    // A new folder has to be checked again.
    m_streamingModel.reset();
    m_asrModels.reset();
    m_fallback.reset();
    setBuiltInASRServing(false);
    if (!m_parakeet)
        m_asrManager.reset();
    m_streamingModelsLoadedVariant.reset();
    setStreamingASRReady(false);
    if (!m_parakeet)
        setASRReady(false);
}

QString VoxwellService::streamingVariantName() const
{
    return QStringLiteral("pocketsphinx en-us (streaming)");
}

// Checks or fetches the pocketsphinx model on a worker and reports progress from 0 to `share`
// through the given setter. A speech error comes back as a value beside a null model and is thrown
// as a DomainError only after the await.
QCoro::Task<std::shared_ptr<const speech::SpeechModel>> VoxwellService::locateModel(
    void (VoxwellService::*setProgress)(double), double share)
{
    // Copied before the work starts, so the worker does not read a member that setModelFolder()
    // may change meanwhile.
    const std::string folder = m_modelFolder.toStdString();
    auto progress = progressReporter(setProgress, 0.0, share);
    auto future = QtConcurrent::run(WorkerPool::shared(), [folder, progress]() -> std::pair<std::shared_ptr<const speech::SpeechModel>, std::optional<speech::SpeechError>> {
        try {
            return {speech::prepareSpeechModel(folder, progress), std::nullopt};
        } catch (const speech::SpeechError& error) {
            return {nullptr, error};
        }
    });
    // Awaited on its own line: g++ 12 destroys temporaries of a co_await expression twice.
    auto result = co_await future;
    if (result.second)
        throw toDomainError(*result.second);
    co_return result.first;
}

std::function<void(double)> VoxwellService::progressReporter(void (VoxwellService::*setProgress)(double), double from,
                                                             double to)
{
    // Progress reports come from workers; each is carried back to the main thread (and dropped
    // if the service is gone by then), mapped onto [from, to] of the whole preparation.
    QPointer<VoxwellService> self(this);
    return [self, setProgress, from, to](double fraction) {
        // With a range of 0.8 to 1.0, a fraction of 0.5 becomes 0.9; a fraction outside 0 to 1 is
        // held at the nearer end of the range.
        const double value = from + (to - from) * std::clamp(fraction, 0.0, 1.0);
        QMetaObject::invokeMethod(
            self.data(),
            [self, setProgress, value] {
                if (self)
                    (self.data()->*setProgress)(value);
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<void> VoxwellService::prepareStreamingASR()
{
    // The check before the gate lets a prepared service return without waiting for anyone.
    if (m_isStreamingASRReady && m_streamingModelsLoadedVariant == streamingVariantName())
        co_return;
    auto entering = m_streamingGate.acquire();
    co_await entering;
    // A local of this coroutine, so the hold lasts until the preparation below has ended or
    // thrown.
    SerialGateHold hold(m_streamingGate);
    auto preparation = prepareStreamingASRNow();
    co_await preparation;
}

QCoro::Task<void> VoxwellService::prepareStreamingASRNow()
{
    // A preparation that ran while this one waited may have done the work.
    if (m_isStreamingASRReady && m_streamingModelsLoadedVariant == streamingVariantName())
        co_return;
    setStreamingASRDownloading(true);
    setStreamingASRDownloadProgress(0);
    setErrorMessage({});
    std::optional<DomainError> failure;
    try {
        auto location = locateModel(&VoxwellService::setStreamingASRDownloadProgress, 1.0);
        auto model = co_await location;
        // Stored only on success; a failed attempt leaves the previous model pointer alone.
        m_streamingModel = std::move(model);
    } catch (const DomainError& error) {
        failure = error;
    }
    // Thrown outside the handler: g++ 12 mishandles a rethrow inside a coroutine's catch block.
    if (failure) {
        setErrorMessage(failure->description());
        Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"),
                   QStringLiteral("Failed to prepare streaming ASR: ") + failure->description());
        // The busy flag is cleared on this path as well as on success, or the state would stay at
        // downloading after a failure.
        setStreamingASRDownloading(false);
        throw *failure;
    }
    setStreamingASRReady(true);
    m_streamingModelsLoadedVariant = streamingVariantName();
    setStreamingASRDownloadProgress(1.0);
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"),
               QStringLiteral("Streaming Parakeet ") + streamingVariantName() + QStringLiteral(" ready"));
    setStreamingASRDownloading(false);
}

// Decides whether prepareASR() has anything to do. With Parakeet loaded there is no fallback, so
// the answer stays true. With the fallback it turns false once the retry time has come, although
// m_asrManager still holds the fallback and can go on recognizing.
bool VoxwellService::isASRPrepared() const
{
    if (!m_isASRReady || !m_asrManager)
        return false;
    // The fallback serves until the next try of the hub is due.
    return !m_fallback || !m_parakeetRetryAt || std::chrono::steady_clock::now() < *m_parakeetRetryAt;
}

UserDefaults& VoxwellService::defaults() const
{
    // Settings given to this service take precedence over the application's standard ones.
    return m_defaults ? *m_defaults : UserDefaults::standard();
}

QCoro::Task<void> VoxwellService::prepareASR()
{
    if (isASRPrepared())
        co_return;
    auto entering = m_asrGate.acquire();
    co_await entering;
    SerialGateHold hold(m_asrGate);
    auto preparation = prepareASRNow();
    co_await preparation;
}

// Looks in the user's models folder first and in the hub's cache second. A cached snapshot counts
// only when it is complete, so an interrupted download is not taken for an installed model; an
// empty result means the model has to be downloaded.
std::optional<QString> VoxwellService::installedParakeetFolder(const QString& modelsFolder, const QString& repository)
{
    if (const auto local = ModelFolders::locateModel(modelsFolder, repository))
        return local;
    if (const QString cached = HubDownloader::localSnapshotFolder(repository); HubDownloader::isCompleteSnapshot(cached))
        return cached;
    return std::nullopt;
}

QString VoxwellService::asrRepository() const
{
    return defaults().optionalString(asrRepositoryKey).value_or(defaultASRRepository);
}

// Tells which recognizer serves, or would serve, without loading one. The built-in flag is tested
// first because prepareFallbackASR() raises it before its decoder is loaded, so the answer is
// already right during that load.
DiarizationModels::Recognizer VoxwellService::servingRecognizer() const
{
    using Recognizer = DiarizationModels::Recognizer;
    if (m_isBuiltInASRServing)
        return Recognizer::builtIn;
    if (m_parakeet)
        return Recognizer::parakeet;
    // Nothing has run yet: what is installed decides. Looked up again only when the models
    // folder or the repository setting changes, not at every drawing of a name.
    const QString modelsFolder = ModelStorageLocation::resolvedDirectory(defaults());
    const QString repository = asrRepository();
    // The remembered answer is tied to the folder and repository it was found for; a change of
    // either repeats the search on disk.
    if (!m_installedParakeet || m_installedParakeet->modelsFolder != modelsFolder || m_installedParakeet->repository != repository)
        m_installedParakeet = InstalledParakeet{modelsFolder, repository, installedParakeetFolder(modelsFolder, repository).has_value()};
    return m_installedParakeet->isInstalled ? Recognizer::parakeet : Recognizer::builtIn;
}

// Returns at once when the model is installed and downloads it otherwise. The repository is taken
// by value because the coroutine still needs it after it has been suspended.
QCoro::Task<QString> VoxwellService::parakeetFolder(QString repository, double share)
{
    const QString modelsFolder = ModelStorageLocation::resolvedDirectory(defaults());
    if (const auto installed = installedParakeetFolder(modelsFolder, repository))
        co_return *installed;
    // Held by this coroutine while it waits, so the downloader lives at least as long as its
    // download.
    auto downloader = std::make_shared<HubDownloader>(defaults(), modelsFolder, false);
    QPointer<VoxwellService> self(this);
    auto download = downloader->download(repository, std::nullopt, {QStringLiteral("*.safetensors"), QStringLiteral("*.json")},
                                         [self, share](const HubDownloader::Progress& progress) {
                                             if (!self)
                                                 return;
                                             // The download fills only its share of the bar: with
                                             // a share of 0.8, half a download shows as 0.4.
                                             self->setASRDownloadProgress(share * std::clamp(progress.fractionCompleted, 0.0, 1.0));
                                             // Raised once anything has arrived, which tells a
                                             // running transfer from one that is still waiting for
                                             // its first data.
                                             if (progress.fractionCompleted > 0 || progress.completedUnits > 0)
                                                 self->setASRDownloadReceiving(true);
                                         });
    const QString folder = co_await download;
    co_return folder;
}

// Tries Parakeet in two steps, finding or downloading its folder and then loading it, and turns to
// pocketsphinx when either fails. A Parakeet failure is therefore logged and not thrown; an error
// reaches the caller only when the fallback cannot be prepared either.
QCoro::Task<void> VoxwellService::prepareASRNow()
{
    if (isASRPrepared())
        co_return;
    setASRDownloading(true);
    setASRDownloadProgress(0);
    setErrorMessage({});
    Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"),
               QStringLiteral("Downloading Parakeet v3 ASR models if needed…"));
    const QString repository = asrRepository();
    const unsigned threads = workerThreadCount();
    // Finding or downloading takes the bar to 0.8 and loading fills the rest, so a load that is
    // half done shows 0.9.
    constexpr double downloadShare = 0.8;
    // Empty as long as nothing has gone wrong. Text from the first step skips the loading and ends
    // up in the log line about the fallback.
    QString reason;
    QString folder;
    try {
        auto locating = parakeetFolder(repository, downloadShare);
        folder = co_await locating;
    } catch (const DomainError& error) {
        reason = QStringLiteral("the hub could not provide ") + repository + QStringLiteral(": ") + error.description();
    }
    // Cleared whether or not the download succeeded, as no transfer is running from here on.
    setASRDownloadReceiving(false);
    std::shared_ptr<const speech::ParakeetRecognizer> parakeet;
    if (reason.isEmpty()) {
        setASRDownloadProgress(downloadShare);
        logVoxwell(QStringLiteral("Loading Parakeet v3 from ") + folder + QStringLiteral("…"));
        auto progress = progressReporter(&VoxwellService::setASRDownloadProgress, downloadShare, 1.0);
        const std::string path = folder.toStdString();
        // Loading checks every tensor's name, shape and bytes: a folder that a download left half
        // written, or that holds something else, fails here and is never used.
        auto loading = runOffMainThread([path, threads, progress]() -> std::pair<std::shared_ptr<const speech::ParakeetRecognizer>, QString> {
            try {
                runtime::ParakeetLoadOptions options;
                // Quitting stops the load: it would otherwise hold the ending process.
                options.progress = [progress](double fraction) {
                    progress(fraction);
                    // Returning false tells the loader to stop.
                    return !ApplicationShutdown::isRequested();
                };
                auto model = runtime::ParakeetModel::load(path, options);
                return {std::make_shared<const speech::ParakeetRecognizer>(std::move(model), threads), {}};
            } catch (const std::exception& error) {
                // A failed load becomes a null recognizer with its text, so the coroutine goes on
                // to the fallback instead of leaving by an exception.
                return {nullptr, QString::fromUtf8(error.what())};
            }
        });
        auto loaded = co_await loading;
        parakeet = std::move(loaded.first);
        if (!parakeet)
            reason = QStringLiteral("the model in ") + folder + QStringLiteral(" failed validation: ") + loaded.second;
    }
    if (parakeet) {
        // Both members share one recognizer: m_parakeet records that it is this model,
        // m_asrManager is what recognition calls. The copy has to come before the move on the next
        // line, which empties the local pointer.
        m_parakeet = parakeet;
        m_asrManager = std::move(parakeet);
        // Without a fallback and a retry time, isASRPrepared() stays true and the hub is not tried
        // again.
        m_fallback.reset();
        m_parakeetRetryAt.reset();
        setBuiltInASRServing(false);
        setASRReady(true);
        setASRDownloadProgress(1.0);
        Log::write(QStringLiteral("🎙️"), QStringLiteral("Voxwell"), QStringLiteral("Parakeet v3 ready"));
        setASRDownloading(false);
        co_return;
    }
    Log::write(QStringLiteral("⚠️"), QStringLiteral("Voxwell"),
               QStringLiteral("Parakeet v3 unavailable (") + reason + QStringLiteral("); the pocketsphinx en-us recognizer serves"));
    // Set before the fallback is prepared, so that isASRPrepared() accepts the fallback until
    // then. The steady clock keeps the interval right when the system time is changed.
    m_parakeetRetryAt = std::chrono::steady_clock::now() + parakeetRetryInterval;
    // A fallback from an earlier failure is still loaded and still the active recognizer, so a
    // failed retry just ends the progress display.
    if (m_fallback) {
        setASRDownloadProgress(1.0);
        setASRDownloading(false);
        co_return;
    }
    // The bar starts again from 0 for the fallback, whatever the attempt at Parakeet had reached.
    auto fallback = prepareFallbackASR(0.0);
    co_await fallback;
}

// Loads the pocketsphinx model and one decoder for it, moving the bar from `from` to 1. The
// members are assigned only after both succeeded, so a failure leaves no half-prepared recognizer
// behind.
QCoro::Task<void> VoxwellService::prepareFallbackASR(double from)
{
    // Raised before loading so that servingRecognizer() already names the built-in recognizer; the
    // failure path lowers it again.
    setBuiltInASRServing(true);
    std::optional<DomainError> failure;
    try {
        // Checking the files is quick; loading the decoders (about a second each) is the bulk.
        const double locatingShare = from + (1.0 - from) * 0.1;
        auto location = locateModel(&VoxwellService::setASRDownloadProgress, locatingShare);
        auto model = co_await location;
        const unsigned threads = workerThreadCount();
        const speech::DecoderPoolLimits limits = m_decoderPoolLimits;
        logVoxwell(QStringLiteral("Loading the recognition decoder (up to %1 while recordings are transcribed)…")
                       .arg(speech::decoderBound(limits, threads)));
        auto progress = progressReporter(&VoxwellService::setASRDownloadProgress, locatingShare, 1.0);
        // One decoder now, off the main thread, so that a model the engine refuses fails here;
        // transcriptions make more, as many as the threads and the memory allow (each holds about
        // 85 MB), and release them once they are done.
        auto creation = runOffMainThread([model, threads, progress, limits] {
            try {
                return std::make_shared<const speech::BatchRecognizer>(model, threads, progress, limits);
            } catch (const speech::SpeechError& error) {
                throw toDomainError(error);
            }
        });
        auto recognizer = co_await creation;
        m_asrModels = std::move(model);
        // Copied before the next line moves the pointer. This member marks the recognizer as the
        // fallback, which isASRPrepared() and releaseIdleBatchDecoders() rely on.
        m_fallback = recognizer;
        m_asrManager = std::move(recognizer);
        // Prepared while a recording is transcribed live: its checking decoder is not kept.
        if (isLiveTranscriptionRunning())
            releaseIdleBatchDecoders();
    } catch (const DomainError& error) {
        failure = error;
    }
    // The callers report a failed preparation in their own words: no log, no error message.
    if (failure) {
        setBuiltInASRServing(false);
        setASRDownloading(false);
        throw *failure;
    }
    setASRReady(true);
    setASRDownloadProgress(1.0);
    logVoxwell(QStringLiteral("pocketsphinx en-us ready"));
    setASRDownloading(false);
}

// Makes a recognizer for live audio, preparing the streaming model first if needed. The caller's
// pointer is what keeps the recognizer alive, since the service remembers it only weakly.
QCoro::Task<std::shared_ptr<speech::StreamingRecognizer>> VoxwellService::makeStreamingManager(DecoderLoading loading)
{
    auto pending3 = prepareStreamingASR();
    co_await pending3;
    // A shared copy keeps the model alive on the worker even if setModelFolder() drops the member
    // during the load.
    auto model = m_streamingModel;
    if (!model)
        throw DomainError(QStringLiteral("VoxwellError"), int(speech::SpeechError::Code::notInitialized),
                          QStringLiteral("Speech models are not initialized"));
    // Loading a decoder takes about a second: off the main thread.
    speech::StreamingRecognizerOptions options;
    // With this choice the decoder is not loaded here but when the first audio comes, so the
    // caller gets its recognizer sooner.
    options.loadsDecoderOnFirstAudio = loading == DecoderLoading::onFirstAudio;
    auto future = QtConcurrent::run(WorkerPool::shared(), [model, options]() -> std::pair<std::shared_ptr<speech::StreamingRecognizer>, std::optional<speech::SpeechError>> {
        try {
            return {std::make_shared<speech::StreamingRecognizer>(model, options), std::nullopt};
        } catch (const speech::SpeechError& error) {
            return {nullptr, error};
        }
    });
    // Awaited on its own line: g++ 12 destroys temporaries of a co_await expression twice.
    auto result = co_await future;
    if (result.second)
        throw toDomainError(*result.second);
    // Remembered so that isLiveTranscriptionRunning() can tell whether someone still holds one.
    // The batch decoders released next would otherwise occupy memory beside the live one.
    m_liveRecognizers.push_back(result.first);
    releaseIdleBatchDecoders();
    co_return result.first;
}

// Makes a recognizer that decodes audio in windows. It runs the batch preparation, so it may wait
// for a download, and its errors come from there or from building the recognizer. The source
// argument has no effect.
QCoro::Task<std::shared_ptr<speech::SlidingWindowRecognizer>> VoxwellService::makeSlidingWindowManager(AudioSource)
{
    auto pending4 = prepareASR();
    co_await pending4;
    // Windows are decoded by the Parakeet model when it is loaded, by pocketsphinx otherwise.
    auto parakeet = m_parakeet;
    auto model = m_asrModels;
    if (!parakeet && !model)
        throw VoxwellError::notInitialized();
    auto future = QtConcurrent::run(WorkerPool::shared(), [parakeet, model]() -> std::pair<std::shared_ptr<speech::SlidingWindowRecognizer>, std::optional<speech::SpeechError>> {
        try {
            if (parakeet)
                return {std::make_shared<speech::SlidingWindowRecognizer>(parakeet), std::nullopt};
            return {std::make_shared<speech::SlidingWindowRecognizer>(model), std::nullopt};
        } catch (const speech::SpeechError& error) {
            return {nullptr, error};
        }
    });
    // Awaited on its own line: g++ 12 destroys temporaries of a co_await expression twice.
    auto result = co_await future;
    if (result.second)
        throw toDomainError(*result.second);
    co_return result.first;
}

// Defines a setter that ignores an equal value and otherwise stores the new one before emitting,
// so slots read the new state and repeated progress values cause no signals. The parameter takes
// its type from the member, so changing the member's type needs no change here.
#define TANVO_SETTER(name, member, signal)                                                                  \
    void VoxwellService::name(decltype(member) value)                                                       \
    {                                                                                                       \
        if (member == value)                                                                                \
            return;                                                                                         \
        member = value;                                                                                     \
        emit signal();                                                                                      \
    }
TANVO_SETTER(setASRReady, m_isASRReady, isASRReadyChanged)
TANVO_SETTER(setASRDownloading, m_isASRDownloading, isASRDownloadingChanged)
TANVO_SETTER(setASRDownloadProgress, m_asrDownloadProgress, asrDownloadProgressChanged)
TANVO_SETTER(setASRDownloadReceiving, m_isASRDownloadReceiving, isASRDownloadReceivingChanged)
TANVO_SETTER(setBuiltInASRServing, m_isBuiltInASRServing, isBuiltInASRServingChanged)
TANVO_SETTER(setStreamingASRReady, m_isStreamingASRReady, isStreamingASRReadyChanged)
TANVO_SETTER(setStreamingASRDownloading, m_isStreamingASRDownloading, isStreamingASRDownloadingChanged)
TANVO_SETTER(setStreamingASRDownloadProgress, m_streamingASRDownloadProgress, streamingASRDownloadProgressChanged)
TANVO_SETTER(setReady, m_isReady, isReadyChanged)
TANVO_SETTER(setDownloading, m_isDownloading, isDownloadingChanged)
TANVO_SETTER(setDownloadProgress, m_downloadProgress, downloadProgressChanged)
TANVO_SETTER(setProcessingTimeSec, m_processingTimeSec, processingTimeSecChanged)
TANVO_SETTER(setSortformerReady, m_isSortformerReady, isSortformerReadyChanged)
TANVO_SETTER(setSortformerDownloading, m_isSortformerDownloading, isSortformerDownloadingChanged)
TANVO_SETTER(setSortformerDownloadProgress, m_sortformerDownloadProgress, sortformerDownloadProgressChanged)
TANVO_SETTER(setTranscribing, m_isTranscribing, isTranscribingChanged)
#undef TANVO_SETTER

void VoxwellService::setTranscribeStage(const QString& value)
{
    if (m_transcribeStage == value)
        return;
    m_transcribeStage = value;
    emit transcribeStageChanged();
}

void VoxwellService::setLastResult(DiarizationResult result)
{
    // A result notifies on every assignment.
    m_lastResult = std::move(result);
    emit lastResultChanged();
}

// Ends the visible state of a transcription first and frees its memory afterwards; the decoders
// are released on a worker, so the caller does not wait for that.
void VoxwellService::endTranscription()
{
    setTranscribing(false);
    setTranscribeStage({});
    // The decoders a recording's regions were decoded on are not kept for later (each holds about
    // 100 MB): the next transcription loads what it needs, a second or so beside its decoding.
    releaseIdleBatchDecoders();
    // The recording's samples, features, lattices and decoders are freed: their memory goes back.
    MemoryRelease::returnFreedMemorySoon();
}

// Removes the recognizers whose last owner has let go and reports whether one is left. A live
// transcription therefore counts as running for as long as somebody holds its recognizer, without
// having to report its end.
bool VoxwellService::isLiveTranscriptionRunning()
{
    std::erase_if(m_liveRecognizers, [](const std::weak_ptr<speech::StreamingRecognizer>& live) { return live.expired(); });
    return !m_liveRecognizers.empty();
}

void VoxwellService::releaseIdleBatchDecoders()
{
    // Only the pocketsphinx fallback is asked to release decoders; with Parakeet serving there is
    // no fallback and nothing happens. The local copy keeps the recognizer alive until the worker
    // is done, even if the service drops it.
    auto recognizer = m_fallback;
    if (!recognizer)
        return;
    // Freeing decoders takes a while: on a worker.
    WorkerPool::shared()->start([recognizer] { recognizer->releaseIdleDecoders(); });
}

// Configures the clustering diarizer. It follows the same steps as the other preparations, with
// the ready flag tested before and after the gate, but has no step that can report a failure.
QCoro::Task<void> VoxwellService::prepareModels()
{
    if (m_isReady) {
        logVoxwell(QStringLiteral("Models already ready"));
        co_return;
    }
    auto entering = m_modelsGate.acquire();
    co_await entering;
    SerialGateHold hold(m_modelsGate);
    if (m_isReady) {
        logVoxwell(QStringLiteral("Models already ready"));
        co_return;
    }
    setDownloading(true);
    setErrorMessage({});
    logVoxwell(QStringLiteral("Downloading models if needed..."));
    // The speaker background is built into the speech layer: the diarizer is ready once it is
    // configured.
    m_diarizer = clusteringPreset(m_workerThreads);
    setReady(true);
    setDownloading(false);
    setDownloadProgress(1.0);
    logVoxwell(QStringLiteral("Models ready!"));
}

QCoro::Task<void> VoxwellService::prepareSortformer(DiarizationModel model)
{
    // A model without a Sortformer configuration, such as the clustering one, is ignored without
    // an error.
    if (!DiarizationModels::sortformerConfig(model))
        co_return;
    auto entering = m_sortformerGate.acquire();
    co_await entering;
    SerialGateHold hold(m_sortformerGate);
    auto preparation = prepareSortformerNow(model);
    co_await preparation;
}

QCoro::Task<void> VoxwellService::prepareSortformerNow(DiarizationModel model)
{
    // Used without a check further down: prepareSortformer() lets only models with a configuration
    // through.
    const auto config = DiarizationModels::sortformerConfig(model);
    const QString name = DiarizationModels::displayName(model);
    // One preset is held at a time, so the ready flag alone is not enough. Going from one variant
    // to another and back configures the first one again.
    if (m_loadedSortformerVariant == model && m_isSortformerReady) {
        logVoxwell(QStringLiteral("Sortformer ") + name + QStringLiteral(" already ready"));
        co_return;
    }
    setSortformerDownloading(true);
    setSortformerDownloadProgress(0);
    setErrorMessage({});
    logVoxwell(QStringLiteral("Downloading Sortformer ") + name + QStringLiteral("..."));
    // Nothing is fetched: the preset configures the built-in diarizer and replaces the last one.
    m_sortformerDiarizer = sortformerPreset(*config, m_workerThreads);
    m_loadedSortformerVariant = model;
    emit loadedSortformerVariantChanged();
    setSortformerReady(true);
    setSortformerDownloading(false);
    setSortformerDownloadProgress(1.0);
    logVoxwell(QStringLiteral("Sortformer ") + name + QStringLiteral(" ready!"));
    co_return;
}

// Computes the voice's embedding on a worker, preparing the models at first use. When the speech
// layer finds none, the result is an empty vector rather than an error, and the caller has to test
// for it.
QCoro::Task<std::vector<float>> VoxwellService::extractSpeakerEmbedding(std::vector<float> samples)
{
    if (!m_isReady) {
        auto preparation = prepareModels();
        co_await preparation;
    }
    if (!m_diarizer)
        throw VoxwellError::notInitialized();
    auto work = runOffMainThread([samples = std::move(samples)] {
        return speech::speakerEmbedding(samples).value_or(std::vector<float>{});
    });
    auto embedding = co_await work;
    co_return embedding;
}

// Chooses between the clustering diarizer and the Sortformer presets. `converted` may hold the
// recording already at the recognizer's rate; when it is null the file is read and converted.
QCoro::Task<DiarizationResult> VoxwellService::diarizeFile(QString path, DiarizationModel model, ConvertedSamples converted)
{
    if (model == DiarizationModel::pyannote) {
        auto work = diarizeWithPyannote(path, std::move(converted));
        auto result = co_await work;
        co_return result;
    }
    auto work = diarizeWithSortformer(path, model, std::move(converted));
    auto result = co_await work;
    co_return result;
}

// The common part of both diarizers. `clustering` adds what only the clustering result carries: an
// embedding in each segment, the table of speakers and the timings. Without it those fields keep
// their defaults.
QCoro::Task<DiarizationResult> VoxwellService::runDiarizer(QString path, speech::DiarizationOptions options,
                                                          bool clustering, ConvertedSamples converted)
{
    const unsigned threads = workerThreadCount();
    auto work = runOffMainThread([path, options, clustering, threads, converted = std::move(converted)] {
        // Samples handed in are shared, not copied, so a recording already converted for
        // recognition is not read from disk a second time.
        const ConvertedSamples read = converted ? converted
                                                : std::make_shared<const std::vector<float>>(AudioFiles::readMonoSamples(
                                                      path, speech::recognizerSampleRate, threads));
        const std::vector<float>& samples = *read;
        if (clustering)
            logVoxwell(QStringLiteral("Converted audio - ") + QString::number(samples.size()) +
                       QStringLiteral(" samples (background thread)"));
        const speech::Diarization diarization = speech::diarizeSpeakers(samples, options);
        DiarizationResult result;
        std::vector<QString> speakerNames;
        // Names follow the order of the embeddings, starting at Speaker_0. A span's speaker number
        // indexes both lists, so it must be below the number of embeddings.
        for (std::size_t i = 0; i < diarization.speakerEmbeddings.size(); ++i)
            speakerNames.push_back(QStringLiteral("Speaker_") + QString::number(i));
        for (const auto& span : diarization.spans) {
            DiarizedSpeakerSegment segment;
            // Segments get a fresh identifier in each run, so diarizing the same file twice gives
            // different ones.
            segment.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            segment.speakerId = speakerNames[std::size_t(span.speaker)];
            if (clustering)
                segment.embedding = diarization.speakerEmbeddings[std::size_t(span.speaker)];
            segment.startTimeSeconds = float(span.start);
            segment.endTimeSeconds = float(span.end);
            segment.qualityScore = span.quality;
            result.segments.push_back(std::move(segment));
        }
        if (clustering) {
            QHash<QString, std::vector<float>> database;
            for (std::size_t i = 0; i < speakerNames.size(); ++i)
                database.insert(speakerNames[i], diarization.speakerEmbeddings[i]);
            result.speakerDatabase = std::move(database);
            result.timings = DiarizationTimings{diarization.segmentationSeconds, diarization.embeddingSeconds,
                                                diarization.clusteringSeconds};
        }
        return result;
    });
    auto result = co_await work;
    co_return result;
}

namespace {

// Writes the number of segments and the time taken, then a line for each segment. Times are
// rounded to tenths: 12.34 appears as 12.3s.
void logSegments(const QString& summary, const DiarizationResult& result, double seconds)
{
    logVoxwell(summary + QString::number(result.segments.size()) + QStringLiteral(" segments in ") +
               QString::asprintf("%.1f", seconds) + QStringLiteral("s"));
    for (const auto& segment : result.segments)
        Log::writeLine(QStringLiteral("🎙️   ") + segment.speakerId + QStringLiteral(": ") +
                       QString::asprintf("%.1f", double(segment.startTimeSeconds)) + QStringLiteral("s - ") +
                       QString::asprintf("%.1f", double(segment.endTimeSeconds)) + QStringLiteral("s"));
}

}  // namespace

QCoro::Task<DiarizationResult> VoxwellService::diarizeWithPyannote(QString path, ConvertedSamples converted)
{
    if (!m_isReady) {
        auto preparation = prepareModels();
        co_await preparation;
    }
    if (!m_diarizer)
        throw VoxwellError::notInitialized();
    logVoxwell(QStringLiteral("Processing audio file with pyannote: ") + QFileInfo(path).fileName());
    QElapsedTimer clock;
    // Started after the preparation, so the published time covers reading, converting and
    // diarizing but not the set-up of the models.
    clock.start();
    auto work = runDiarizer(path, *m_diarizer, true, std::move(converted));
    DiarizationResult result = co_await work;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    setProcessingTimeSec(seconds);
    // Stores a copy, since the result is also logged and returned below.
    setLastResult(result);
    logSegments(QStringLiteral("Found "), result, seconds);
    co_return result;
}

QCoro::Task<DiarizationResult> VoxwellService::diarizeWithSortformer(QString path, DiarizationModel model,
                                                                    ConvertedSamples converted)
{
    // Prepares again when a different variant is loaded, not only when none is.
    if (!(m_loadedSortformerVariant == model && m_isSortformerReady)) {
        auto preparation = prepareSortformer(model);
        co_await preparation;
    }
    if (!m_sortformerDiarizer)
        throw VoxwellError::notInitialized();
    logVoxwell(QStringLiteral("Processing audio file with ") + DiarizationModels::displayName(model) +
               QStringLiteral(": ") + QFileInfo(path).fileName());
    QElapsedTimer clock;
    clock.start();
    // The preset is passed by value, so switching to another variant during this run does not
    // alter it.
    auto work = runDiarizer(path, *m_sortformerDiarizer, false, std::move(converted));
    DiarizationResult result = co_await work;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    setProcessingTimeSec(seconds);
    setLastResult(result);
    logSegments(QStringLiteral("Sortformer found "), result, seconds);
    co_return result;
}

QCoro::Task<speech::BatchRecognition> VoxwellService::recognizeFile(QString path, AudioSource)
{
    // Tested before the conversion, so a missing preparation shows at once and not after a long
    // file has been read.
    if (!m_asrManager)
        throw VoxwellError::notInitialized();
    // Each file is decoded afresh, so no state of one source carries into the other.
    auto conversion = convertToRecognizerRate(path);
    ConvertedSamples samples = co_await conversion;
    auto recognition = recognizeSamples(std::move(samples));
    auto result = co_await recognition;
    co_return result;
}

// A channel file at capture's rate is converted on all the workers, not on one beside idle
// decoders.
QCoro::Task<VoxwellService::ConvertedSamples> VoxwellService::convertToRecognizerRate(QString path)
{
    const unsigned threads = workerThreadCount();
    auto work = runOffMainThread([path, threads]() -> ConvertedSamples {
        return std::make_shared<const std::vector<float>>(
            AudioFiles::readMonoSamples(path, speech::recognizerSampleRate, threads));
    });
    auto samples = co_await work;
    co_return samples;
}

// Wraps a single recording as a feed with one slot, so that single files and fed regions share the
// same path. Slot 0 is filled before the recognizer starts, so it has nothing to wait for, and the
// first result belongs to it.
QCoro::Task<speech::BatchRecognition> VoxwellService::recognizeSamples(ConvertedSamples samples)
{
    auto feed = std::make_shared<speech::RecordingFeed>(1);
    feed->provide(0, std::move(samples));
    auto work = recognizeFed(std::move(feed));
    auto results = co_await work;
    co_return std::move(results.front());
}

QCoro::Task<std::vector<speech::BatchRecognition>> VoxwellService::recognizeFed(std::shared_ptr<speech::RecordingFeed> feed)
{
    // A local copy, because the member can be replaced or cleared while the recognition is
    // running; the work then finishes on the recognizer it began with. The null test matters even
    // after recognizeFile() made its own, as the conversion in between gives other code time to
    // run.
    auto recognizer = m_asrManager;
    if (!recognizer)
        throw VoxwellError::notInitialized();
    auto work = runOffMainThread([recognizer, feed = std::move(feed)] {
        try {
            return recognizer->recognizeEach(*feed);
        } catch (const speech::SpeechError& error) {
            throw toDomainError(error);
        }
    });
    auto results = co_await work;
    co_return results;
}

// Lets the recognizer get ready for the given amount of speech on another thread before the work
// arrives. Without a recognizer it returns quietly; the recognition itself reports that case.
QCoro::Task<void> VoxwellService::prepareRecognizerFor(double speechSeconds)
{
    auto recognizer = m_asrManager;
    if (!recognizer)
        co_return;
    auto work = runOffMainThread([recognizer, speechSeconds] { recognizer->prepareForSpeech(speechSeconds); });
    co_await work;
}

unsigned VoxwellService::workerThreadCount() const
{
    // A setting of 0 means one thread for each hardware thread. The standard library may report 0
    // when it cannot tell, so the result is held at 1 or more.
    return m_workerThreads ? m_workerThreads : std::max(1u, std::thread::hardware_concurrency());
}

void VoxwellService::setErrorMessage(const QString& value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    emit errorMessageChanged();
}

}  // namespace tanvo
