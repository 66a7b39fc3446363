/*
 * Runs chat models, either on a local engine or through a cloud service. A streaming request is
 * converted to messages and goes to the cloud when the configured default model is imported there,
 * otherwise to a downloaded catalogue model, which is loaded, given a trimmed conversation and run
 * on a worker. Loading and generation are coroutines that keep their state in the service's fields
 * and signal changes to it. Cancellation tokens stop the work, while a separate flag records that
 * the user asked for it. The service may be destroyed during a wait, so code that needs it
 * afterwards checks first.
 */
#include "ai/MLXService.h"

#include "ai/EngineModelRuntime.h"

#include "ai/HubDownloader.h"
#include "ai/ModelCatalogue.h"
#include "ai/ModelFolders.h"
#include "ai/ModelOutput.h"
#include "ai/ThinkBlockParser.h"
#include "ai/ModelStorageLocation.h"
#include "ai/OpenRouterService.h"
#include "platform/ApplicationShutdown.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <unistd.h>

#include <atomic>

namespace tanvo {
namespace {

const QString domain = QStringLiteral("MLXService");
constexpr double gib = 1024.0 * 1024.0 * 1024.0;
// Does not own the service. It is atomic because shared() may be read while another thread
// installs or destroys a service.
std::atomic<MLXService*> sharedInstance{nullptr};

void log(const QString& line)
{
    Log::writeLine(line);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Carries a failure out of the worker as a value. An exception leaving a QtConcurrent task arrives
// as QUnhandledException unless it derives from QException, which would lose the domain and code
// that load() reports.
struct LoadResult {
    std::shared_ptr<LoadedLocalModel> model;
    std::optional<DomainError> error;
};

struct GenerationResult {
    std::optional<DomainError> error;
};

// After guardedDownload returns, one of the two is set: the folder on success, the error after a
// DomainError.
struct FolderOutcome {
    std::optional<QString> folder;
    std::optional<DomainError> error;
};

// Runs a download and hands back its folder or its error (no co_await inside a try block in the
// caller, where g++ 12 mishandles the frame's locals).
QCoro::Task<FolderOutcome> guardedDownload(MLXService::ModelDownloader downloader, LMModel model,
                                           std::function<void(double, qint64, qint64)> report, CancellationToken cancel)
{
    // Just DomainError is turned into a value; an exception of another type passes through to
    // whoever awaits the task.
    FolderOutcome outcome;
    try {
        QCoro::Task<QString> downloading = downloader(model, report, cancel);
        outcome.folder = co_await std::move(downloading);
    } catch (const DomainError& error) {
        outcome.error = error;
    }
    co_return outcome;
}

}  // namespace

struct MLXService::Limits {
    qint64 maxTokens;
    int maxMessages;
};

MLXService::MLXService(UserDefaults& defaults, OpenRouterService& cloud, std::shared_ptr<LocalModelRuntime> runtime,
                       Options options, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_cloud(cloud), m_runtime(std::move(runtime)), m_options(options)
{
    if (m_runtime)
        m_runtime->setCacheLimit(baseCacheLimit);
    // Quitting while a model loads is no failure of that model. The load and a generation stop,
    // so that their workers do not hold the quitting process.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            // The mark left in the settings means "the process died while loading", so an orderly
            // quit takes it away; otherwise the next start would report this model as interrupted.
            if (m_isLoading)
                m_defaults.remove(loadInProgressKey);
            m_loadCancel.cancel();
            if (m_isGenerating)
                cancelGeneration();
        });
}

MLXService::~MLXService()
{
    // The pointer is cleared when it still names this object. If another service has been
    // installed since, the exchange fails and that one stays. The exchange needs a variable for
    // the expected value because it writes to it on failure.
    MLXService* self = this;
    sharedInstance.compare_exchange_strong(self, nullptr);
}

MLXService& MLXService::shared()
{
    if (MLXService* service = sharedInstance.load())
        return *service;
    // The application's service runs local models on the built-in engine.
    static MLXService* fallback = [] {
        auto* service = new MLXService(UserDefaults::standard(), OpenRouterService::shared(),
                                       std::make_shared<EngineModelRuntime>());
        service->setModelDownloader(HubDownloader::modelDownloader(UserDefaults::standard()));
        return service;
    }();
    return *fallback;
}

// The caller keeps ownership. Null takes the installed service away, after which shared() returns
// the fallback.
void MLXService::installShared(MLXService* service)
{
    sharedInstance.store(service);
}

const QList<LMModel>& MLXService::availableModels()
{
    return builtInModelCatalogue();
}

bool MLXService::isCompleteModelDirectory(const QString& folder)
{
    return ModelFolders::isCompleteModelDirectory(folder);
}

// The storage folder is resolved at each call and the disk is searched again, so a moved models
// folder or a deleted model is noticed without any cached state to refresh.
std::optional<QString> MLXService::modelDirectory(const LMModel& model) const
{
    return ModelFolders::locateModel(ModelStorageLocation::resolvedDirectory(m_defaults), model.configuration.name);
}

bool MLXService::isModelDownloaded(const LMModel& model) const
{
    return modelDirectory(model).has_value();
}

// A configured cloud service is not enough: the default model must also be among the imported
// ones. A default whose model was removed from the import list therefore falls back to local
// models.
bool MLXService::shouldRouteToOpenRouter() const
{
    if (!m_cloud.isConfigured())
        return false;
    const QString defaultID = m_cloud.defaultModelID();
    const QList<OpenRouterModel> imported = m_cloud.importedModels();
    return std::any_of(imported.begin(), imported.end(), [&](const OpenRouterModel& m) { return m.id == defaultID; });
}

// Follows the same preference as generateStreaming, cloud before local. Without a cloud route it
// names just a model that is loaded, not one that is merely on disk, and gives nothing for a
// loaded id the catalogue does not have.
std::optional<QString> MLXService::answeringModelName() const
{
    if (shouldRouteToOpenRouter()) {
        const QString defaultID = m_cloud.defaultModelID();
        for (const OpenRouterModel& model : m_cloud.importedModels()) {
            if (model.id == defaultID)
                return model.displayName();
        }
    }
    if (!m_loadedModelID)
        return std::nullopt;
    for (const LMModel& model : availableModels()) {
        if (model.id == *m_loadedModelID)
            return model.name;
    }
    return std::nullopt;
}

// Known for cloud models alone. The model's own length is preferred and its top provider's comes
// second; zero and negative lengths count as absent. A local model gives nothing.
std::optional<qint64> MLXService::answeringContextLength() const
{
    if (!shouldRouteToOpenRouter())
        return std::nullopt;
    const QString defaultID = m_cloud.defaultModelID();
    for (const OpenRouterModel& model : m_cloud.importedModels()) {
        if (model.id != defaultID)
            continue;
        if (model.contextLength && *model.contextLength > 0)
            return model.contextLength;
        if (model.topProvider && model.topProvider->contextLength && *model.topProvider->contextLength > 0)
            return model.topProvider->contextLength;
    }
    return std::nullopt;
}

bool MLXService::hasAvailableModel() const
{
    if (shouldRouteToOpenRouter())
        return true;
    const auto& catalogue = availableModels();
    return std::any_of(catalogue.begin(), catalogue.end(), [this](const LMModel& m) { return isModelDownloaded(m); });
}

void MLXService::setDownloadProgress(double fraction, qint64 completed, qint64 total)
{
    if (fraction == m_downloadFraction && completed == m_downloadCompleted && total == m_downloadTotal)
        return;
    m_downloadFraction = fraction;
    m_downloadCompleted = completed;
    m_downloadTotal = total;
    emit downloadProgressChanged();
}

// std::exchange stores the new value and returns the old one for the comparison, so listeners
// already read the new value when the signal arrives, and setting the same value again is silent.
// The other setters built this way keep the same rule.
void MLXService::setDownloadingModelID(const std::optional<QString>& id)
{
    if (std::exchange(m_downloadingModelID, id) != id)
        emit downloadingModelIDChanged();
}

void MLXService::setLoadedModelID(const std::optional<QString>& id)
{
    if (std::exchange(m_loadedModelID, id) != id)
        emit loadedModelIDChanged();
}

void MLXService::setLoading(bool value)
{
    if (std::exchange(m_isLoading, value) != value)
        emit isLoadingChanged();
}

// Clearing the message also clears the failed model, whatever id is passed. Both are compared
// before signalling, so the same text for a different model still counts as a change.
void MLXService::setErrorMessage(const std::optional<QString>& value, const std::optional<QString>& modelID)
{
    const std::optional<QString> failed = value ? modelID : std::nullopt;
    if (value == m_errorMessage && failed == m_failedModelID)
        return;
    m_errorMessage = value;
    m_failedModelID = failed;
    emit errorMessageChanged();
}

void MLXService::setGenerating(bool value)
{
    if (std::exchange(m_isGenerating, value) != value)
        emit isGeneratingChanged();
}

void MLXService::setGenerationCancelled(bool value)
{
    if (std::exchange(m_isGenerationCancelled, value) != value)
        emit isGenerationCancelledChanged();
}

// Gives the model held in memory when it is the one asked for, otherwise finds or downloads its
// folder and has a worker load it. Failures are thrown as DomainError; those after the old model
// is dropped are also put into the error message. A null result means the service was destroyed
// during a wait.
QCoro::Task<std::shared_ptr<LoadedLocalModel>> MLXService::load(LMModel model, bool allowDownload)
{
    log(QStringLiteral("ModelService.load called for model: ") + model.name + QStringLiteral(", allowDownload: ") + flag(allowDownload));
    setLoading(true);
    setErrorMessage(std::nullopt);
    bool succeeded = false;
    // The coroutine can outlive the service. The guard runs on each way out, by return or by
    // exception, and must not touch members once the service is gone. It reads `succeeded`, so a
    // path that returns a model has to set that first.
    QPointer<MLXService> self(this);
    const auto exit = qScopeGuard([&] {
        if (!self)
            return;
        setLoading(false);
        if (succeeded)
            log(QStringLiteral("ModelService.load completed for model: ") + model.name);
        else
            log(QStringLiteral("⚠️ ModelService.load EXITED WITHOUT SUCCESS for model: ") + model.name
                + QStringLiteral(" (errorMessage: ") + m_errorMessage.value_or(QStringLiteral("nil")) + u')');
    });

    // This early return leaves the progress, the downloading id and the cancel token alone,
    // because no work is started.
    if (m_currentModel && m_currentModelID == model.id) {
        log(QStringLiteral("Returning cached model container for: ") + model.name);
        setLoadedModelID(model.id);
        succeeded = true;
        co_return std::shared_ptr<LoadedLocalModel>(m_currentModel);  // a copy: the member stays
    }
    std::optional<QString> folder = modelDirectory(model);
    log(QStringLiteral("Model download check - isDownloaded: ") + flag(folder.has_value())
        + QStringLiteral(", allowDownload: ") + flag(allowDownload));
    // Thrown before the current model is dropped, so asking for a model that is not on disk leaves
    // the loaded one usable.
    if (!folder && !allowDownload)
        throw DomainError(domain, -1, QStringLiteral("Model %1 is not downloaded. Please download it first.").arg(model.name));

    // The old model is let go before the new one loads, so the service does not hold two sets of
    // weights at once. Clearing the engine cache comes after the reset, so that buffers freed by
    // it can be released too.
    m_currentModel.reset();
    m_currentModelID.reset();
    // Nothing is in memory any more, so nothing may be named loaded while this load runs.
    setLoadedModelID(std::nullopt);
    if (m_runtime) {
        m_runtime->clearCache();
        m_runtime->setCacheLimit(baseCacheLimit);
    }
    log(QStringLiteral("Loading model: ") + model.name);
    // A load that starts supersedes an earlier one's cancel button.
    m_loadCancel = CancellationToken();
    // A copy of its own, because a later load replaces m_loadCancel. This load must go on watching
    // the token it started with.
    const CancellationToken cancel = m_loadCancel;
    // Set for a model already on disk as well: cancelLoad does nothing without this id, and
    // progress reports are matched against it.
    setDownloadingModelID(model.id);
    setDownloadProgress(0, 0, 0);

    // Records the failure in the log and the fields but does not throw; each caller throws
    // afterwards. The order matters for the signals: the error is in place before the downloading
    // id disappears.
    const auto fail = [&](const DomainError& error) {
        log(QStringLiteral("❌ ModelService.load FAILED for ") + model.name + QStringLiteral(" [") + model.id
            + QStringLiteral("] — DomainError: ") + error.description());
        log(QStringLiteral("   localizedDescription: ") + error.description());
        log(QStringLiteral("   domain: ") + error.domain() + QStringLiteral(", code: ") + QString::number(error.code())
            + QStringLiteral(", userInfo: {}"));
        // A cancel is the user's own doing, not a fault of the model to show on its row.
        const bool cancelled = error.domain() == domain && error.code() == cancelledCode;
        setErrorMessage(error.description(), cancelled ? std::nullopt : std::optional<QString>(model.id));
        setDownloadProgress(0, 0, 0);
        setDownloadingModelID(std::nullopt);
    };
    // Progress reaches the fields only while this load is still the one running.
    const QString loadID = model.id;
    // The engine calls this from a worker, so the values are copied into a queued call and the
    // fields change on the service's own thread. The id is compared there, not here, because the
    // load may have ended while the call was waiting in the queue.
    const auto report = [self, loadID](double fraction, qint64 completed, qint64 total) {
        QMetaObject::invokeMethod(self.data(), [self, loadID, fraction, completed, total] {
            if (self && self->m_downloadingModelID == loadID)
                self->setDownloadProgress(fraction, completed, total);
        }, Qt::QueuedConnection);
    };

    std::optional<DomainError> failure;
    if (!folder) {
        if (!m_downloader) {
            failure = DomainError(domain, -3, QStringLiteral("Model downloads are not available"));
        } else {
            const FolderOutcome downloaded = co_await guardedDownload(m_downloader, model, report, cancel);
            // Returns before any member is used, since the service was destroyed during the
            // download.
            if (!self)
                co_return std::shared_ptr<LoadedLocalModel>();
            folder = downloaded.folder;
            failure = downloaded.error;
        }
    }
    // A cancel overrides whatever the download returned. The downloader reports it under its own
    // domain and code, while `fail` recognises a cancel by this service's domain and
    // cancelledCode; it also catches a cancel that came just as the download succeeded.
    if (cancel.isCancelled())
        failure = DomainError(domain, cancelledCode, QStringLiteral("Download cancelled"));
    if (!failure && !m_runtime)
        failure = DomainError(domain, -3, QStringLiteral("The on-device model engine is not available"));
    if (failure) {
        fail(*failure);
        throw *failure;
    }
    // The worker gets copies and a shared pointer to the engine instead of `this`, so it can
    // finish even if the service is destroyed meanwhile.
    const std::shared_ptr<LocalModelRuntime> runtime = m_runtime;
    const QString path = folder.value_or(QString());
    const bool vision = model.isVisionModel();
    const QStringList endTexts(model.configuration.extraEOSTokens.begin(), model.configuration.extraEOSTokens.end());
    // Every awaited value is a named local: g++ 12 mishandles temporaries inside co_await.
    const auto loadModel = [runtime, path, vision, endTexts, report, cancel] {
        LoadResult outcome;
        try {
            // While the engine reads the weights just the fraction is known; the zero unit counts
            // replace the byte counts of a preceding download.
            outcome.model = runtime->load(path, vision, endTexts, [&](double fraction) { report(fraction, 0, 0); }, cancel);
            // A null model without an exception is turned into an error, so a result with no error
            // has a model.
            if (!outcome.model)
                outcome.error = DomainError(domain, -3, QStringLiteral("The model could not be loaded"));
        } catch (const DomainError& error) {
            outcome.error = error;
        } catch (const std::exception& error) {
            outcome.error = DomainError(domain, -3, QString::fromUtf8(error.what()));
        }
        return outcome;
    };
    // A model that takes the process down while it loads is not loaded again at the next start.
    m_defaults.setValue(loadInProgressKey, model.id);
    QFuture<LoadResult> loading = QtConcurrent::run(WorkerPool::shared(), loadModel);
    const LoadResult result = co_await loading;
    if (!self)
        co_return std::shared_ptr<LoadedLocalModel>();
    m_defaults.remove(loadInProgressKey);
    // The token is checked even when a model came back: a cancel that arrives too late to stop the
    // engine still discards the result.
    if (result.error || cancel.isCancelled()) {
        const DomainError error = cancel.isCancelled() ? DomainError(domain, cancelledCode, QStringLiteral("Download cancelled"))
                                                       : *result.error;
        fail(error);
        throw error;
    }
    // The model and its id are set together, after the last check, because the shortcut at the top
    // of load() trusts the pair.
    m_currentModel = result.model;
    m_currentModelID = model.id;
    setLoadedModelID(model.id);
    setDownloadProgress(0, 0, 0);
    setDownloadingModelID(std::nullopt);
    log(QStringLiteral("Model loaded successfully: ") + model.name);
    succeeded = true;
    co_return std::shared_ptr<LoadedLocalModel>(m_currentModel);  // a copy: the member stays
}

// The id of a model whose load never returned, or nothing. During a running load it names that
// load's model, so it tells of an earlier process just before the first load starts.
std::optional<QString> MLXService::interruptedLoadModelID() const
{
    return m_defaults.optionalString(loadInProgressKey);
}

void MLXService::reportInterruptedLoad(const LMModel& model)
{
    log(QStringLiteral("⚠️ ModelService: ") + model.name
        + QStringLiteral(" was not loaded at start: its last load did not finish"));
    setErrorMessage(QStringLiteral("%1 was not loaded at start because Tanvo closed while loading it last time. "
                                   "Load it again to retry.").arg(model.name),
                    model.id);
}

// Sets the token and returns at once. The load notices it at its next check and does its own
// clean-up, so the downloading id stays set until then.
void MLXService::cancelLoad()
{
    if (!m_downloadingModelID)
        return;
    log(QStringLiteral("🛑 ModelService: Load cancel requested for ") + *m_downloadingModelID);
    m_loadCancel.cancel();
}

// Gives up the service's reference. A generation in progress holds its own, so the weights are
// freed when that ends. The counters start again from zero, with one signal for both and none when
// they already were zero.
void MLXService::unloadModel()
{
    m_currentModel.reset();
    m_currentModelID.reset();
    setLoadedModelID(std::nullopt);
    if (m_generationCounter != 0 || m_accumulatedPromptSize != 0) {
        m_generationCounter = 0;
        m_accumulatedPromptSize = 0;
        emit generationCountersChanged();
    }
    if (m_runtime)
        m_runtime->clearCache();
    log(QStringLiteral("🧹 Model unloaded and its cache cleared"));
}

// Pages times page size, each widened to 64 bits before multiplying: 2,097,152 pages of 4,096
// bytes are 8,589,934,592 bytes, or 8 GiB. The option replaces the measured value.
qint64 MLXService::physicalMemory() const
{
    if (m_options.physicalMemoryBytes)
        return *m_options.physicalMemoryBytes;
    return qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGE_SIZE));
}

// Takes the requested token and message counts and lowers them to what the machine's memory
// allows. The default of 1024 tokens applies when no settings are given and the stored value is
// zero or less; a count inside given settings is just capped. The message count comes from the
// stored setting in both cases and is at least 1.
MLXService::Limits MLXService::limitsFor(const std::optional<GenerationSettings>& settings) const
{
    qint64 maxTokens = settings ? settings->maxTokens : m_defaults.integerValue(maxGenerationTokensKey);
    if (!settings && maxTokens <= 0)
        maxTokens = 1024;
    qint64 maxMessages = m_defaults.integerValue(maxContextMessagesKey);
    if (maxMessages <= 0)
        maxMessages = 12;
    // The thresholds lie half a GiB above round sizes, so an 8 GiB machine falls under 8.5. With
    // 4096 tokens and 20 messages requested it gets 1024 and 6; at 32.5 GiB and above the caps are
    // 65536 and 64.
    const double memory = double(physicalMemory()) / gib;
    qint64 tokenCap = 65536;
    qint64 messageCap = 64;
    if (memory < 6.5) {
        log(QStringLiteral("⚠️ 6GB device detected - using conservative memory limits"));
        tokenCap = 512;
        messageCap = 4;
    } else if (memory < 8.5) {
        log(QStringLiteral("📱 8GB device detected"));
        tokenCap = 1024;
        messageCap = 6;
    } else if (memory < 16.5) {
        tokenCap = 8192;
        messageCap = 16;
    } else if (memory < 32.5) {
        tokenCap = 16384;
        messageCap = 32;
    }
    return {std::min(maxTokens, tokenCap), int(std::min(maxMessages, messageCap))};
}

QCoro::Task<void> MLXService::generateInCloud(QList<LMMessage> messages, QString cloudModelID,
                                              std::optional<GenerationSettings> settings, EventHandler onEvent,
                                              CancellationToken cancel)
{
    // The handler refers to this frame's parameters, which stay alive because the stream is
    // awaited below. Refusing an event sets the token, which ends the request; pieces that still
    // arrive after that are dropped.
    OpenRouterService::ChunkHandler relay = [&](const QString& chunk) {
        if (cancel.isCancelled())
            return;
        if (!onEvent(GenerationEvent(chunk)))
            cancel.cancel();
    };
    QCoro::Task<void> streaming = m_cloud.streamChatCompletion(std::move(messages), cloudModelID, settings, relay, cancel);
    co_await std::move(streaming);
}

// Sends one conversation to the given model and passes the events to `onEvent`, whose false return
// stops it. The local path never downloads: a missing model is an error. A stop is not an error
// here, so the task then ends normally unless the engine itself reported one, and callers must
// remember for themselves that they stopped it.
QCoro::Task<void> MLXService::generate(QList<LMMessage> messages, LMModel model,
                                       std::optional<GenerationSettings> settings, EventHandler onEvent,
                                       CancellationToken stop)
{
    static const QString cloudPrefix = QStringLiteral("openrouter:");
    if (model.id.startsWith(cloudPrefix)) {
        // The rest of the id is the cloud model's name: "openrouter:org/name" asks for "org/name".
        // This path returns before the counters, memory limits and trimming, which concern the
        // local engine alone.
        const QString cloudModelID = model.id.mid(cloudPrefix.size());
        QCoro::Task<void> cloud = generateInCloud(std::move(messages), cloudModelID, settings, std::move(onEvent), stop);
        co_await std::move(cloud);
        co_return;
    }

    // Counts characters as a reader sees them, so an emoji made of several code points adds one.
    // The whole conversation is counted, before any trimming.
    qint64 promptSize = 0;
    for (const LMMessage& message : messages)
        promptSize += Text::graphemeCount(message.content);
    m_accumulatedPromptSize += promptSize;
    ++m_generationCounter;
    emit generationCountersChanged();
    log(QStringLiteral("📊 Generation %1 | Prompt: %2 chars | Accumulated: %3 chars")
            .arg(m_generationCounter).arg(promptSize).arg(m_accumulatedPromptSize));
    const qint64 memoryBytes = physicalMemory();
    if (m_runtime) {
        m_runtime->clearCache();
        // Above 7 GiB of memory the engine may keep twice the base cache: an 8 GiB machine gets
        // the double limit, a 6 GiB one the base. When load() has to load another model it puts
        // the base limit back.
        m_runtime->setCacheLimit(double(memoryBytes) / gib > 7.0 ? 2 * baseCacheLimit : baseCacheLimit);
    }
    // Milliseconds since the start of 2001 in UTC, so one second after that moment gives 1000.
    // Requests made at different milliseconds get different seeds, and repeating a prompt can give
    // another answer.
    const quint64 seed = quint64(Dates::now().toMSecsSinceEpoch() - QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());

    QPointer<MLXService> self(this);
    QCoro::Task<std::shared_ptr<LoadedLocalModel>> loading = load(model, false);
    // This local reference keeps the weights in memory for the whole generation, even if the model
    // is unloaded or replaced meanwhile.
    const std::shared_ptr<LoadedLocalModel> loaded = co_await std::move(loading);
    if (!self)
        co_return;

    const Limits limits = limitsFor(settings);
    log(QStringLiteral("📱 Device: ") + QString::asprintf("%.1f", double(memoryBytes) / gib) + QStringLiteral("GB RAM"));
    log(QStringLiteral("📝 Limits: maxTokens=%1, maxContext=%2").arg(limits.maxTokens).arg(limits.maxMessages));
    if (!settings)
        log(QStringLiteral("📝 Using default settings: maxTokens=%1").arg(limits.maxTokens));
    else
        log(QStringLiteral("📝 Using Model Configurator settings: maxTokens=%1, temp=%2, topP=%3")
                .arg(limits.maxTokens).arg(settings->temperature).arg(settings->topP));

    // Trimming keeps a leading system message (when the limit leaves room for it) and the most
    // recent messages, and never drops the last user message, whatever the limit.
    QList<LMMessage> kept = messages;
    if (limits.maxMessages < messages.size()) {
        // One place is set aside for the system message. With a limit of 4 and ten messages, the
        // first being the system's, the tail has 3 and starts at index 7: 0, 7, 8 and 9 are kept.
        // Without a leading system message just the tail remains.
        const bool keepSystem = messages.first().role == LMMessage::Role::system && limits.maxMessages >= 2;
        const qsizetype tailCount = std::max<qsizetype>(1, limits.maxMessages - 1);
        const qsizetype tailStart = messages.size() - tailCount;
        qsizetype lastUser = -1;
        for (qsizetype i = messages.size() - 1; i >= 0 && lastUser < 0; --i) {
            if (messages[i].role == LMMessage::Role::user)
                lastUser = i;
        }
        kept.clear();
        if (keepSystem)
            kept.append(messages.first());
        // Holds when the last user message lies before the tail. It then takes the place of the
        // tail's oldest message, so the count does not grow: with the last user message at 5 in
        // the example above, 0, 5, 8 and 9 are kept.
        if (lastUser >= (keepSystem ? 1 : 0) && lastUser < tailStart) {
            kept.append(messages[lastUser]);
            kept.append(messages.mid(tailStart + 1));
        } else {
            kept.append(messages.mid(tailStart));
        }
        log(QStringLiteral("Context trimmed from %1 to %2 messages (Limit: %3)")
                .arg(messages.size()).arg(kept.size()).arg(limits.maxMessages));
    }

    const bool vision = model.isVisionModel();
    log(QStringLiteral("🖼️ ModelService: model.isVisionModel = ") + flag(vision));
    log(QStringLiteral("🖼️ ModelService: Checking %1 messages for images").arg(kept.size()));
    // Index of the last user message within the trimmed list, not the original one. It stays -1
    // when there is none, and then no image is passed on.
    qsizetype target = -1;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const LMMessage& message = kept[i];
        QString preview = Text::graphemePrefix(message.content, 60);
        preview.replace(u'\n', u' ');
        log(QStringLiteral("🖼️ ModelService: [%1] %2: \"%3...\" (%4 images)")
                .arg(i).arg(LMMessage::roleText(message.role), preview).arg(message.images.size()));
        if (message.role == LMMessage::Role::user)
            target = i;
    }
    // Only the last user message's images reach a vision model; every other image is dropped.
    int imageCount = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        QList<QByteArray> images;
        if (vision && i == target) {
            if (!kept[i].images.isEmpty())
                log(QStringLiteral("🖼️ ModelService: Processing %1 images for last user message").arg(kept[i].images.size()));
            for (qsizetype n = 0; n < kept[i].images.size(); ++n) {
                const QByteArray& image = kept[i].images[n];
                log(QStringLiteral("🖼️ ModelService: Processing image %1: %2 bytes").arg(n).arg(image.size()));
                QBuffer buffer;
                buffer.setData(image);
                QImageReader reader(&buffer);
                // Asks the reader for the size without decoding the pixels. An image that cannot
                // be read, or whose size is unknown, is left out while the others continue;
                // accepted images go on as their original bytes.
                const QSize size = reader.size();
                if (!reader.canRead() || !size.isValid()) {
                    log(QStringLiteral("❌ ModelService: Failed to create any image from data %1").arg(n));
                    continue;
                }
                log(QStringLiteral("📷 Image %1 from data: %2x%3").arg(n).arg(size.width()).arg(size.height()));
                images.append(image);
            }
        }
        imageCount += int(images.size());
        // Written back for each message, so an empty list here is what removes the images of
        // earlier messages and those meant for a model without vision.
        kept[i].images = images;
    }
    if (vision) {
        if (imageCount > 0) {
            log(QStringLiteral("📷 Creating VLM input with %1 images embedded in chat messages").arg(imageCount));
            if (imageCount >= 3)
                log(QStringLiteral("⚠️ ModelService: Warning - %1 images may cause memory pressure").arg(imageCount));
        } else {
            log(QStringLiteral("⚠️ ModelService: Vision model but NO images - treating as text-only"));
        }
    }
    log(QStringLiteral("📷 Starting model generation..."));

    SamplingSettings sampling;
    sampling.maxTokens = limits.maxTokens;
    // The values pass through float on their way to a double field, so 0.7 reaches the engine as
    // about 0.69999999. Comparing them with the double constant 0.7 would fail.
    sampling.temperature = settings ? float(settings->temperature) : 0.7f;
    sampling.topP = settings ? float(settings->topP) : 0.9f;
    sampling.repetitionPenalty = settings ? float(settings->repetitionPenalty) : 1.0f;
    sampling.seed = seed;

    // The engine runs on a worker; each event is handed to the main thread and the worker waits
    // until it has been handled, so events arrive in order and a stop takes effect at once.
    const bool stopsAtEndOfTurn = model.family == ModelFamily::gemma;
    if (!stopsAtEndOfTurn)
        log(QStringLiteral("📷 Generation stream created successfully"));
    // Belongs to the thread running this coroutine, so calls queued to it run there. It and
    // `deliver` live in the coroutine's frame, which stays until the worker has finished; the
    // worker may therefore use both by pointer and reference.
    QObject context;
    const CancellationToken cancel = stop;
    const auto deliver = [&](const GenerationEvent& event) {
        if (cancel.isCancelled())
            return;
        if (stopsAtEndOfTurn) {
            if (const QString* text = std::get_if<QString>(&event)) {
                // For this family the marker ends the answer: "Hi<end_of_turn>x" hands on "Hi" and
                // stops, and a piece that begins with the marker hands on nothing.
                const qsizetype marker = text->indexOf(QStringLiteral("<end_of_turn>"));
                if (marker >= 0) {
                    if (marker > 0)
                        onEvent(GenerationEvent(text->left(marker)));
                    cancel.cancel();
                    return;
                }
            }
        }
        if (!onEvent(event))
            cancel.cancel();
    };
    log(QStringLiteral("📷 Preparing input for VLM..."));
    QObject* receiver = &context;
    const auto runGeneration = [loaded, kept, sampling, cancel, receiver, &deliver] {
        GenerationResult outcome;
        try {
            loaded->generate(kept, sampling, [&](const GenerationEvent& event) {
                // Once quitting has begun the main thread takes no more events: waiting for it
                // would hold the process.
                if (cancel.isCancelled() || ApplicationShutdown::isRequested())
                    return false;
                // A blocking queued call deadlocks when made from the receiver's own thread, so
                // the engine must call back from the worker. The wait also keeps `event` alive
                // while `deliver` reads it by reference.
                QMetaObject::invokeMethod(receiver, [&] { deliver(event); }, Qt::BlockingQueuedConnection);
                // Read after the delivery, because the handler may have set the token just now;
                // the engine then stops before producing another piece.
                return !cancel.isCancelled();
            }, cancel);
        } catch (const DomainError& error) {
            outcome.error = error;
        } catch (const std::exception& error) {
            outcome.error = DomainError(domain, -3, QString::fromUtf8(error.what()));
        }
        return outcome;
    };
    QFuture<GenerationResult> generating = QtConcurrent::run(WorkerPool::shared(), runGeneration);
    const GenerationResult result = co_await generating;
    // Thrown again on this side of the wait, where the caller can catch it. No member is used
    // after the wait, so the service need not exist any more.
    if (result.error)
        throw *result.error;
}

// Gives true when the answer came to its end and false when the user stopped it; failures are
// thrown. Messages go to the cloud or to a local model, and just the answer's text reaches
// `onChunk`.
QCoro::Task<bool> MLXService::generateStreaming(QList<QMap<QString, QString>> messageList, ChunkHandler onChunk,
                                                std::optional<GenerationSettings> settings)
{
    setGenerationCancelled(false);
    setGenerating(true);
    QPointer<MLXService> self(this);
    // `cancelGeneration` sets it, so a request that sends nothing (a stalled server, a long
    // prompt) ends at once instead of at its next piece.
    const CancellationToken stop;
    m_streamingStops.append(stop);
    // Runs on each exit, exceptions included. It holds its own copy of the token and removes the
    // entry with the same flag, so the tokens of other requests stay in the list.
    const auto finish = qScopeGuard([self, stop] {
        if (!self)
            return;
        self->m_streamingStops.removeIf([&](const CancellationToken& token) { return token.flag() == stop.flag(); });
        self->setGenerating(false);
    });

    QList<LMMessage> messages;
    for (const auto& map : messageList) {
        // An entry without a role or a content is skipped, and a role that is neither "system" nor
        // "assistant" counts as the user's. An empty content is kept.
        if (!map.contains(QStringLiteral("role")) || !map.contains(QStringLiteral("content")))
            continue;
        const QString role = map.value(QStringLiteral("role"));
        const LMMessage::Role converted = role == u"system"      ? LMMessage::Role::system
                                          : role == u"assistant" ? LMMessage::Role::assistant
                                                                 : LMMessage::Role::user;
        messages.append(LMMessage(converted, map.value(QStringLiteral("content"))));
    }
    if (messages.isEmpty())
        throw DomainError(domain, -1, QStringLiteral("No valid messages provided"));

    if (shouldRouteToOpenRouter()) {
        const QString cloudModel = m_cloud.defaultModelID();
        log(QStringLiteral("☁️ ModelService.generateStreaming: Routing to OpenRouter default model ") + cloudModel);
        bool cancelled = false;
        const EventHandler relay = [&](const GenerationEvent& event) {
            if (!self || self->m_isGenerationCancelled) {
                log(QStringLiteral("🛑 ModelService: OpenRouter generation cancelled by user"));
                cancelled = true;
                return false;
            }
            // generateInCloud wraps nothing but text, so std::get cannot throw here; the local
            // handler further down has to test the type.
            onChunk(std::get<QString>(event));
            return true;
        };
        QCoro::Task<void> cloud = generateInCloud(messages, cloudModel, settings, relay, stop);
        co_await std::move(cloud);
        if (!cancelled && self && self->m_isGenerationCancelled) {
            // Stopped while no piece was arriving.
            log(QStringLiteral("🛑 ModelService: OpenRouter generation cancelled by user"));
            cancelled = true;
        }
        co_return !cancelled;
    }

    // The choice goes from the loaded model to a downloaded one whose id contains both "qwen" and
    // "vl", and then to the first downloaded model in catalogue order. Each step runs just when
    // the one before found nothing. The pointer refers into the catalogue, and generate() receives
    // a copy.
    const LMModel* chosen = nullptr;
    if (m_loadedModelID)
        chosen = catalogueModel(*m_loadedModelID);
    const auto& catalogue = availableModels();
    if (!chosen) {
        for (const LMModel& model : catalogue) {
            if (model.id.contains(QStringLiteral("qwen")) && model.id.contains(QStringLiteral("vl")) && isModelDownloaded(model)) {
                chosen = &model;
                break;
            }
        }
    }
    if (!chosen) {
        for (const LMModel& model : catalogue) {
            if (isModelDownloaded(model)) {
                chosen = &model;
                break;
            }
        }
    }
    if (!chosen)
        throw DomainError(domain, -2, QStringLiteral("No models downloaded. Please download a Qwen VL model in Settings."));

    log(QStringLiteral("🔄 ModelService.generateStreaming: Calling generate()..."));
    log(QStringLiteral("🔄 ModelService.generateStreaming: Got stream, starting iteration..."));
    QString response;
    int chunkCount = 0;
    bool cancelled = false;
    const EventHandler handle = [&](const GenerationEvent& event) {
        if (!self || self->m_isGenerationCancelled) {
            log(QStringLiteral("🛑 ModelService: Generation cancelled by user"));
            cancelled = true;
            return false;
        }
        const QString* text = std::get_if<QString>(&event);
        // Completion records and tool calls are logged and otherwise passed over; returning true
        // lets the generation go on.
        if (!text) {
            log(QStringLiteral("🔄 ModelService.generateStreaming: Non-chunk generation received"));
            return true;
        }
        ++chunkCount;
        response += *text;
        // Logs the first five pieces and then each fiftieth: 1 to 5, 50, 100 and so on.
        if (chunkCount < 6 || chunkCount % 50 == 0)
            log(QStringLiteral("🔄 ModelService.generateStreaming: Token %1: '%2'").arg(chunkCount).arg(*text));
        onChunk(*text);
        return true;
    };
    QCoro::Task<void> generation = generate(messages, *chosen, settings, handle, stop);
    co_await std::move(generation);
    // Once the token is set, generate() calls the handler no more, so a stop usually goes unseen
    // by it. The flag tells here whether the stream ended by itself or was stopped.
    if (!cancelled && self && self->m_isGenerationCancelled) {
        log(QStringLiteral("🛑 ModelService: Generation cancelled by user"));
        cancelled = true;
    }
    if (cancelled)
        co_return false;
    log(QStringLiteral("🔄 ModelService.generateStreaming: Stream complete. Total tokens: %1").arg(chunkCount));
    log(QStringLiteral("🔄 ModelService.generateStreaming: Total response: %1 chars").arg(Text::graphemeCount(response)));
    co_return true;
}

// Makes a handler that feeds each piece to the shared parser and publishes the parser's state
// through properties found by name, so the service can be any QObject that has them. The handler
// holds the service weakly and does nothing once it is gone.
MLXService::ChunkHandler MLXService::publishingChunkHandler(QObject* service, std::shared_ptr<ThinkBlockParser> parser,
                                                           PublishedText text)
{
    QPointer<QObject> weak(service);
    return [weak, parser, text](const QString& piece) {
        if (!weak)
            return;
        parser->feed(piece);
        // The property is replaced, not appended to, and LaTeX is stripped from the parser's text
        // instead of from the single piece, since a formula may be spread over several pieces.
        weak->setProperty("streamingMarkdown",
                          text == PublishedText::visibleWithoutLaTeX ? stripLaTeX(parser->visible) : parser->visible);
        weak->setProperty("streamingThinking", parser->thinking);
        weak->setProperty("streamingIsThinking", parser->isInsideThinkBlock);
    };
}

void MLXService::cancelGeneration()
{
    // The flag comes before the tokens: a request that ends because of its token reads the flag to
    // report a stop instead of a complete answer. It stays set until the next generateStreaming
    // clears it. Requests made directly through generate() have their own tokens and are not
    // reached from here.
    setGenerationCancelled(true);
    for (const CancellationToken& stop : std::as_const(m_streamingStops))
        stop.cancel();
    log(QStringLiteral("🛑 ModelService: Cancel requested"));
}

GenerationSettings MLXService::savedGenerationSettings(const QString& modelID, const SavedSettingsLookup& lookup)
{
    std::optional<GenerationSettings> saved;
    if (lookup) {
        try {
            saved = lookup(modelID);
        } catch (...) {
            saved.reset();  // a store error means the defaults
        }
    }
    // The same sampling values generate() uses without settings. An empty lookup, an unknown model
    // and a store error all end here; the stored token setting that limitsFor reads is not
    // consulted.
    if (!saved)
        return {1024, 0.7, 0.9, 1.0};
    log(QStringLiteral("📊 Using saved config for ") + modelID + QStringLiteral(": maxTokens=") + QString::number(saved->maxTokens)
        + QStringLiteral(", temp=") + QString::number(saved->temperature, 'g', QLocale::FloatingPointShortest));
    return *saved;
}

}  // namespace tanvo
