#pragma once

#include "ai/GenerationSettings.h"
#include "ai/LMMessage.h"
#include "ai/LMModel.h"
#include "ai/LocalModelRuntime.h"
#include "ai/ThinkBlockParser.h"
#include "platform/CancellationToken.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class OpenRouterService;
class UserDefaults;

// The one service through which the application runs language models: the built-in catalogue,
// loading one on-device model (through the engine behind `LocalModelRuntime`), streamed
// generation with cancellation, and routing to the cloud model when the user chose one. Lives on
// the main thread; loading and generation run on worker threads and report back to it.
class MLXService : public QObject {
    Q_OBJECT
    Q_PROPERTY(double modelDownloadFraction READ modelDownloadFraction NOTIFY downloadProgressChanged)
    Q_PROPERTY(qint64 modelDownloadCompletedUnits READ modelDownloadCompletedUnits NOTIFY downloadProgressChanged)
    Q_PROPERTY(qint64 modelDownloadTotalUnits READ modelDownloadTotalUnits NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString downloadingModelID READ downloadingModelIDText NOTIFY downloadingModelIDChanged)
    Q_PROPERTY(QString loadedModelID READ loadedModelIDText NOTIFY loadedModelIDChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(bool isGenerationCancelled READ isGenerationCancelled NOTIFY isGenerationCancelledChanged)
    Q_PROPERTY(bool hasAvailableModel READ hasAvailableModel NOTIFY loadedModelIDChanged)

public:
    static inline const QString maxGenerationTokensKey = QStringLiteral("maxGenerationTokens");
    static inline const QString maxContextMessagesKey = QStringLiteral("maxContextMessages");
    static constexpr qint64 baseCacheLimit = 20 * 1024 * 1024;
    // The catalogue model whose load is under way. A load that ends (either way) removes it, so
    // when it is still there at start the process ended during that load (a crash or a kill).
    static inline const QString loadInProgressKey = QStringLiteral("mlx.loadInProgressModelID");

    // Brings a catalogue model into the models folder (reporting fraction, completed and total
    // units on the main thread) and answers its folder; throws DomainError, also when `cancel`
    // was set.
    using ModelDownloader = std::function<QCoro::Task<QString>(
        LMModel model, std::function<void(double fraction, qint64 completed, qint64 total)> progress,
        CancellationToken cancel)>;

    struct Options {
        // The machine's memory; read from the system when absent.
        std::optional<qint64> physicalMemoryBytes;
    };

    MLXService(UserDefaults& defaults, OpenRouterService& cloud, std::shared_ptr<LocalModelRuntime> runtime,
               Options options = {}, QObject* parent = nullptr);
    ~MLXService() override;

    // The application's instance: the one installed at start with its engine, else one without
    // an engine (cloud routing only).
    static MLXService& shared();
    static void installShared(MLXService* service);

    static const QList<LMModel>& availableModels();

    void setModelDownloader(ModelDownloader downloader) { m_downloader = std::move(downloader); }

    double modelDownloadFraction() const { return m_downloadFraction; }
    qint64 modelDownloadCompletedUnits() const { return m_downloadCompleted; }
    qint64 modelDownloadTotalUnits() const { return m_downloadTotal; }
    const std::optional<QString>& downloadingModelID() const { return m_downloadingModelID; }
    QString downloadingModelIDText() const { return m_downloadingModelID.value_or(QString()); }
    const std::optional<QString>& loadedModelID() const { return m_loadedModelID; }
    QString loadedModelIDText() const { return m_loadedModelID.value_or(QString()); }
    const std::optional<QString>& currentModelID() const { return m_currentModelID; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    // The catalogue model that `errorMessage` is about: the one whose last load (or download)
    // failed, not counting a cancel. None once a load starts. Changes with `errorMessage`.
    const std::optional<QString>& failedModelID() const { return m_failedModelID; }
    bool isGenerating() const { return m_isGenerating; }
    bool isGenerationCancelled() const { return m_isGenerationCancelled; }
    int generationCounter() const { return m_generationCounter; }
    qint64 accumulatedPromptSize() const { return m_accumulatedPromptSize; }

    // Cloud routing is configured, or some catalogue model is on disk.
    bool hasAvailableModel() const;
    // The cloud client has a key and its default model is one of the imported ones.
    bool shouldRouteToOpenRouter() const;
    // The name of the model that answers a request now, for status lines: the cloud model's
    // display name while requests go to the cloud, else the loaded catalogue model's name;
    // nothing when neither would answer.
    std::optional<QString> answeringModelName() const;
    // How many tokens the model that answers now reads at once, where its listing says so (the
    // cloud model's context length); nothing for an on-device model or an unlisted length.
    std::optional<qint64> answeringContextLength() const;

    // Loads a catalogue model, from the models folder when it is there (the hub is not asked),
    // else downloading it when `allowDownload`. Reuses the model already in memory. Throws
    // DomainError ("MLXService", -1, "Model <name> is not downloaded. Please download it
    // first.") or the download's or engine's error; a failed load leaves no model named loaded.
    QCoro::Task<std::shared_ptr<LoadedLocalModel>> load(LMModel model, bool allowDownload);
    void unloadModel();
    // The model whose last load never finished, because the process ended during it.
    std::optional<QString> interruptedLoadModelID() const;
    // The start leaves the interrupted model unloaded: says so in `errorMessage` until the user
    // loads a model, which is the only way it loads again.
    void reportInterruptedLoad(const LMModel& model);
    // Stops the running load (its download or the reading of its files); the load then fails
    // with ("MLXService", -4, "Download cancelled") and leaves no model loaded. Files already
    // downloaded stay, so a later download resumes. Nothing happens when no load runs.
    Q_INVOKABLE void cancelLoad();
    static constexpr int cancelledCode = -4;
    bool isModelDownloaded(const LMModel& model) const;
    std::optional<QString> modelDirectory(const LMModel& model) const;
    static bool isCompleteModelDirectory(const QString& folder);

    using EventHandler = std::function<bool(const GenerationEvent& event)>;
    // Runs one generation and hands its events to `onEvent` on the main thread, in order; a false
    // return stops it, and so does setting `stop` (at once, also while nothing arrives: a cloud
    // request is aborted, the engine stops at its next step). The generation sets `stop` itself
    // when it ends early. An id "openrouter:<cloud id>" goes to the cloud client. Throws the
    // load's, the engine's or the cloud client's error, also when the failure comes after the
    // answer began.
    QCoro::Task<void> generate(QList<LMMessage> messages, LMModel model, std::optional<GenerationSettings> settings,
                               EventHandler onEvent, CancellationToken stop = {});

    using ChunkHandler = std::function<void(const QString& chunk)>;
    // The streamed answer to a conversation of "role"/"content" maps, from the cloud model when
    // routed there, else from the loaded catalogue model (else the first downloaded Qwen VL
    // entry, else the first downloaded entry). True when the answer came to its end, false when
    // `cancelGeneration` stopped it. Throws ("MLXService", -1, "No valid messages provided"),
    // (-2, "No models downloaded. Please download a Qwen VL model in Settings.") or the
    // generation's error.
    QCoro::Task<bool> generateStreaming(QList<QMap<QString, QString>> messages, ChunkHandler onChunk,
                                        std::optional<GenerationSettings> settings = std::nullopt);
    // Stops every running `generateStreaming` at once, whether or not a piece is arriving.
    Q_INVOKABLE void cancelGeneration();

    enum class PublishedText { visible, visibleWithoutLaTeX };
    // The chunk handler of a report or digest service: feeds each piece to `parser`, then sets
    // the service's "streamingMarkdown" (the visible text, or that text through stripLaTeX),
    // "streamingThinking" and "streamingIsThinking" properties. Holds the service weakly: once
    // it is gone, pieces are dropped.
    static ChunkHandler publishingChunkHandler(QObject* service, std::shared_ptr<ThinkBlockParser> parser,
                                               PublishedText text = PublishedText::visible);

    // The settings saved for a model by `lookup` (the store's ModelSettings records), else
    // 1024 tokens, temperature 0.7, top-p 0.9, repetition penalty 1.0.
    using SavedSettingsLookup = std::function<std::optional<GenerationSettings>(const QString& modelID)>;
    static GenerationSettings savedGenerationSettings(const QString& modelID, const SavedSettingsLookup& lookup);

signals:
    void downloadProgressChanged();
    void downloadingModelIDChanged();
    void loadedModelIDChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void isGeneratingChanged();
    void isGenerationCancelledChanged();
    void generationCountersChanged();

private:
    struct Limits;
    Limits limitsFor(const std::optional<GenerationSettings>& settings) const;
    qint64 physicalMemory() const;
    void setDownloadProgress(double fraction, qint64 completed, qint64 total);
    void setDownloadingModelID(const std::optional<QString>& id);
    void setLoadedModelID(const std::optional<QString>& id);
    void setLoading(bool value);
    void setErrorMessage(const std::optional<QString>& value, const std::optional<QString>& modelID = std::nullopt);
    void setGenerating(bool value);
    void setGenerationCancelled(bool value);
    QCoro::Task<void> generateInCloud(QList<LMMessage> messages, QString cloudModelID,
                                      std::optional<GenerationSettings> settings, EventHandler onEvent,
                                      CancellationToken cancel);

    UserDefaults& m_defaults;
    OpenRouterService& m_cloud;
    std::shared_ptr<LocalModelRuntime> m_runtime;
    Options m_options;
    ModelDownloader m_downloader;

    double m_downloadFraction = 0;
    qint64 m_downloadCompleted = 0;
    qint64 m_downloadTotal = 0;
    std::optional<QString> m_downloadingModelID;
    std::optional<QString> m_loadedModelID;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_failedModelID;
    CancellationToken m_loadCancel;
    std::shared_ptr<LoadedLocalModel> m_currentModel;
    std::optional<QString> m_currentModelID;
    bool m_isGenerationCancelled = false;
    // The stop of each running `generateStreaming`.
    QList<CancellationToken> m_streamingStops;
    bool m_isGenerating = false;
    int m_generationCounter = 0;
    qint64 m_accumulatedPromptSize = 0;
};

}  // namespace tanvo
