#pragma once

#include "audio/DiarizationModel.h"
#include "audio/SerialGate.h"
#include "audio/SpeechResults.h"
#include "audio/speech/BatchRecognizer.h"
#include "audio/speech/ParakeetRecognizer.h"
#include "audio/speech/SlidingWindowRecognizer.h"
#include "audio/speech/SpeechModel.h"
#include "audio/speech/SpeakerDiarizer.h"
#include "audio/speech/StreamingRecognizer.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class DomainError;
class UserDefaults;

// The service's errors: DomainError of domain "VoxwellError" with the user-facing text.
namespace VoxwellError {
enum Code { processingFailedCode = 10, notInitializedCode, modelDownloadFailedCode, audioConversionFailedCode, sortformerNotReadyCode };
DomainError processingFailed(const QString& message);  // "Diarization failed: " + message
DomainError notInitialized();
DomainError modelDownloadFailed();
DomainError audioConversionFailed();
DomainError sortformerNotReady();
}  // namespace VoxwellError

// The application's gateway to the speech layer: prepares the batch recognizer (the Parakeet TDT
// v3 model, downloaded through the hub client on first use and run by our engine, or, when no
// model is downloaded and the hub cannot be reached, the installed pocketsphinx model) and the
// diarizers, publishes readiness and progress, makes the live recognizers, computes speaker
// embeddings, diarizes files and transcribes recordings offline. Lives on the main thread; decoding, diarization and embeddings
// run on workers. Preparations of one kind and batch transcriptions run one at a time: a
// second request waits for the first (and finds a finished preparation ready).
class VoxwellService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isASRReady READ isASRReady NOTIFY isASRReadyChanged)
    Q_PROPERTY(bool isASRDownloading READ isASRDownloading NOTIFY isASRDownloadingChanged)
    Q_PROPERTY(double asrDownloadProgress READ asrDownloadProgress NOTIFY asrDownloadProgressChanged)
    // Bytes of the Parakeet model are arriving from the hub right now (not merely a preparation
    // that may download: without a network nothing arrives and this stays false).
    Q_PROPERTY(bool isASRDownloadReceiving READ isASRDownloadReceiving NOTIFY isASRDownloadReceivingChanged)
    // The built-in pocketsphinx recognizer does the batch work: while it is prepared after the
    // Parakeet model could not be had, and while it serves in the model's place.
    Q_PROPERTY(bool isBuiltInASRServing READ isBuiltInASRServing NOTIFY isBuiltInASRServingChanged)
    Q_PROPERTY(bool isStreamingASRReady READ isStreamingASRReady NOTIFY isStreamingASRReadyChanged)
    Q_PROPERTY(bool isStreamingASRDownloading READ isStreamingASRDownloading NOTIFY isStreamingASRDownloadingChanged)
    Q_PROPERTY(double streamingASRDownloadProgress READ streamingASRDownloadProgress NOTIFY streamingASRDownloadProgressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(double processingTimeSec READ processingTimeSec NOTIFY processingTimeSecChanged)
    Q_PROPERTY(bool isSortformerReady READ isSortformerReady NOTIFY isSortformerReadyChanged)
    Q_PROPERTY(bool isSortformerDownloading READ isSortformerDownloading NOTIFY isSortformerDownloadingChanged)
    Q_PROPERTY(double sortformerDownloadProgress READ sortformerDownloadProgress NOTIFY sortformerDownloadProgressChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(QString transcribeStage READ transcribeStage NOTIFY transcribeStageChanged)

public:
    enum class AudioSource { microphone, system };

    explicit VoxwellService(QObject* parent = nullptr);
    static VoxwellService& shared();

    // Where the installed model lives (the Debian package's folder unless changed).
    void setModelFolder(const QString& folder);
    QString modelFolder() const { return m_modelFolder; }

    // The setting that names the hub repository of the batch model, and its default.
    static inline const QString asrRepositoryKey = QStringLiteral("parakeetModelRepository");
    static inline const QString defaultASRRepository = QStringLiteral("mlx-community/parakeet-tdt-0.6b-v3");
    // The settings the hub repository, the hub's address and the models folder are read from
    // (UserDefaults::standard() unless set).
    void setDefaults(UserDefaults* defaults) { m_defaults = defaults; }
    // After the Parakeet model could not be had, the fallback serves for this long before a
    // preparation tries the hub again.
    static constexpr std::chrono::minutes parakeetRetryInterval{10};

    bool isASRReady() const { return m_isASRReady; }
    bool isASRDownloading() const { return m_isASRDownloading; }
    double asrDownloadProgress() const { return m_asrDownloadProgress; }
    bool isASRDownloadReceiving() const { return m_isASRDownloadReceiving; }
    bool isBuiltInASRServing() const { return m_isBuiltInASRServing; }
    // The recognizer that transcribes recordings now, for names shown to the user: the one the
    // batch preparation settled on; before that, Parakeet when its model is installed (a complete
    // folder in the models folder or the hub's cache), else the built-in recognizer, which is what
    // a transcription uses until a download brings the model.
    DiarizationModels::Recognizer servingRecognizer() const;
    // The built-in recognizer's name in status lines.
    static inline const QString builtInRecognizerName = QStringLiteral("pocketsphinx en-us");
    bool isStreamingASRReady() const { return m_isStreamingASRReady; }
    bool isStreamingASRDownloading() const { return m_isStreamingASRDownloading; }
    double streamingASRDownloadProgress() const { return m_streamingASRDownloadProgress; }
    QString errorMessage() const { return m_errorMessage; }
    bool isReady() const { return m_isReady; }
    bool isDownloading() const { return m_isDownloading; }
    double downloadProgress() const { return m_downloadProgress; }
    const std::optional<DiarizationResult>& lastResult() const { return m_lastResult; }
    double processingTimeSec() const { return m_processingTimeSec; }
    bool isSortformerReady() const { return m_isSortformerReady; }
    bool isSortformerDownloading() const { return m_isSortformerDownloading; }
    double sortformerDownloadProgress() const { return m_sortformerDownloadProgress; }
    std::optional<DiarizationModel> loadedSortformerVariant() const { return m_loadedSortformerVariant; }
    bool isTranscribing() const { return m_isTranscribing; }
    QString transcribeStage() const { return m_transcribeStage; }
    // The batch recognizer (absent before prepareASR): Parakeet, or the pocketsphinx fallback.
    std::shared_ptr<const speech::OfflineRecognizer> asrManager() const { return m_asrManager; }
    // The Parakeet recognizer when the model is loaded.
    std::shared_ptr<const speech::ParakeetRecognizer> parakeetRecognizer() const { return m_parakeet; }
    // The pocketsphinx recognizer when it serves as the fallback.
    std::shared_ptr<const speech::BatchRecognizer> fallbackRecognizer() const { return m_fallback; }

    // The variant every streaming recognizer uses, as shown in logs.
    QString streamingVariantName() const;

    // The streaming model: locate and check it; throw DomainError when files are missing. The
    // batch model: the Parakeet folder (a complete one in the models folder or the hub's cache is
    // used as it is; otherwise it is downloaded), validated by loading it, else the fallback.
    QCoro::Task<void> prepareStreamingASR();
    QCoro::Task<void> prepareASR();

    // A new streaming end-of-utterance recognizer with its decoder loaded (prepares first), or
    // with its decoder loaded by the first audio (a channel that may stay silent, once another
    // recognizer has loaded the model).
    enum class DecoderLoading { now, onFirstAudio };
    QCoro::Task<std::shared_ptr<speech::StreamingRecognizer>> makeStreamingManager(DecoderLoading loading = DecoderLoading::now);
    // A new sliding-window recognizer on the batch model, started for `source` (prepares first).
    QCoro::Task<std::shared_ptr<speech::SlidingWindowRecognizer>> makeSlidingWindowManager(AudioSource source);

    // Makes the clustering diarizer ready (there is nothing to download: its background is built
    // in).
    QCoro::Task<void> prepareModels();
    // Makes the diarizer ready with the preset of `model`; channelBased and pyannote change nothing.
    QCoro::Task<void> prepareSortformer(DiarizationModel model);
    // The speaker embedding of 16 kHz mono samples (empty when the clip holds too little voice).
    QCoro::Task<std::vector<float>> extractSpeakerEmbedding(std::vector<float> samples);

    // A file's samples as 16 kHz mono, converted once and shared by the steps that need them.
    using ConvertedSamples = std::shared_ptr<const std::vector<float>>;

    // Who spoke when in an audio file: the clustering preset for pyannote, the end-to-end preset
    // of the value otherwise. Sets lastResult() and processingTimeSec() on success. `converted`:
    // the file's samples when the caller has them already (the file is then not read again).
    QCoro::Task<DiarizationResult> diarizeFile(QString path, DiarizationModel model, ConvertedSamples converted = {});
    QCoro::Task<DiarizationResult> diarizeWithPyannote(QString path, ConvertedSamples converted = {});
    QCoro::Task<DiarizationResult> diarizeWithSortformer(QString path, DiarizationModel model,
                                                         ConvertedSamples converted = {});

    // Batch recognition of one audio file for one source (the file is read and converted to
    // 16 kHz mono off the main thread). Throws notInitialized before prepareASR.
    QCoro::Task<speech::BatchRecognition> recognizeFile(QString path, AudioSource source);

    // One recording transcribed and diarized with `model` into "Speaker A", "Speaker B", ... turns.
    QCoro::Task<FileTranscriptionResult> transcribeFile(QString path, DiarizationModel model);
    // The microphone and system files recognized apart and woven by time as "You" and "Remote",
    // with the times of the turns.
    QCoro::Task<TimedTranscript> transcribeChannels(std::optional<QString> micPath, std::optional<QString> systemPath);
    // As transcribeChannels, with the system channel split into remote speakers and, given a
    // voice embedding, microphone turns of another voice removed.
    QCoro::Task<TimedTranscript> transcribeChannelsWithRemoteDiarization(std::optional<QString> micPath,
                                                                std::optional<QString> systemPath,
                                                                std::optional<std::vector<float>> voiceEmbedding);

    // Transcript of recognized text labelled from speaker segments ("Speaker A" for the speaker
    // who speaks first); the text unchanged when there are no segments.
    static QString formatDiarizedTranscript(const QString& text, const std::vector<speech::TokenTiming>& tokenTimings,
                                            std::vector<DiarizedSpeakerSegment> segments,
                                            QHash<QString, QString> labels, double duration);
    // The turns of formatDiarizedTranscript with their times (from the token times, else from
    // the words spread evenly over `duration`); empty when there are no segments or no words.
    static std::vector<ChannelTurn> diarizedTurns(const QString& text, const std::vector<speech::TokenTiming>& tokenTimings,
                                                  std::vector<DiarizedSpeakerSegment> segments,
                                                  QHash<QString, QString> labels, double duration);
    // Turns as "**speaker:** text" blocks separated by a blank line.
    static QString renderTurns(const std::vector<ChannelTurn>& turns);
    // The label of the speaker at `time` (segments sorted by start): the containing segment, else
    // the nearest edge (the earlier segment on ties), "Speaker A" when unknown.
    static QString speakerLabel(float time, const std::vector<DiarizedSpeakerSegment>& segments,
                                const QHash<QString, QString>& labels);
    // "Speaker A", "Speaker B", ... for the identifiers of `sortedSegments` in order of first start.
    static QHash<QString, QString> letterSpeakers(const std::vector<DiarizedSpeakerSegment>& sortedSegments,
                                                  QHash<QString, QString> labels = {});

    // Whether a channel file can be transcribed (opens, valid rate, at least `minimumSeconds`);
    // logs why not.
    static bool isUsableChannelFile(const QString& path, const QString& label, double minimumSeconds);
    // The same, giving the usable file's length in seconds.
    static std::optional<double> usableChannelSeconds(const QString& path, const QString& label, double minimumSeconds);
    static std::vector<ChannelTurn> makeChannelTurns(const std::optional<speech::BatchRecognition>& result,
                                                     const QString& speaker);
    static QString weaveChannelTranscripts(const std::optional<speech::BatchRecognition>& micResult,
                                           const std::optional<speech::BatchRecognition>& systemResult);
    static std::vector<ChannelTurn> removeMicEchoTurns(const std::vector<ChannelTurn>& turns);
    // Sorts by start (stable), merges consecutive turns of one speaker, removes echoes, renders.
    static QString mergeAndRender(std::vector<ChannelTurn> all);
    // The turns mergeAndRender renders, trimmed.
    static std::vector<ChannelTurn> mergeTurns(std::vector<ChannelTurn> all);
    static std::vector<ChannelTurn> weaveChannelTurns(const std::optional<speech::BatchRecognition>& micResult,
                                                      const std::optional<speech::BatchRecognition>& systemResult);
    static std::vector<ChannelTurn> makeRemoteTurns(const std::optional<speech::BatchRecognition>& systemResult,
                                                    const std::vector<DiarizedSpeakerSegment>& sortedSegments,
                                                    const QHash<QString, QString>& labels,
                                                    const std::vector<DiarizedSpeakerSegment>& segments);
    static QString remoteSpeakerLabel(float time, const std::vector<DiarizedSpeakerSegment>& sortedSegments,
                                      const QHash<QString, QString>& labels,
                                      const std::vector<DiarizedSpeakerSegment>& segments);
    QCoro::Task<std::vector<ChannelTurn>> weaveWithRemoteSpeakers(std::optional<speech::BatchRecognition> micResult,
                                                 std::optional<speech::BatchRecognition> systemResult,
                                                 std::vector<DiarizedSpeakerSegment> segments,
                                                 std::optional<QString> micPath,
                                                 std::optional<std::vector<float>> voiceEmbedding);
    QCoro::Task<std::vector<ChannelTurn>> verifiedMicTurns(std::optional<speech::BatchRecognition> micResult,
                                                           std::optional<QString> micPath,
                                                           std::optional<std::vector<float>> voiceEmbedding);

    static constexpr float voiceAcceptanceDistance = 0.67f;
    static constexpr std::size_t voiceMinimumSliceSamples = 9600;

    // Threads of the batch recognizer and the diarizer (0 = one per hardware thread).
    void setWorkerThreads(unsigned threads) { m_workerThreads = threads; }
    // How many batch decoders the pocketsphinx recognizer keeps and for how long (for a
    // recognizer made after the call).
    void setDecoderPoolLimits(const speech::DecoderPoolLimits& limits) { m_decoderPoolLimits = limits; }

    // The located models (absent before preparation).
    std::shared_ptr<const speech::SpeechModel> streamingModel() const { return m_streamingModel; }
    std::shared_ptr<const speech::SpeechModel> asrModels() const { return m_asrModels; }

signals:
    void isASRReadyChanged();
    void isASRDownloadingChanged();
    void asrDownloadProgressChanged();
    void isASRDownloadReceivingChanged();
    void isBuiltInASRServingChanged();
    void isStreamingASRReadyChanged();
    void isStreamingASRDownloadingChanged();
    void streamingASRDownloadProgressChanged();
    void errorMessageChanged();
    void isReadyChanged();
    void isDownloadingChanged();
    void downloadProgressChanged();
    void lastResultChanged();
    void processingTimeSecChanged();
    void isSortformerReadyChanged();
    void isSortformerDownloadingChanged();
    void sortformerDownloadProgressChanged();
    void loadedSortformerVariantChanged();
    void isTranscribingChanged();
    void transcribeStageChanged();

private:
    // Locates and checks the model folder, reporting progress as 0 ... `share` of the preparation.
    QCoro::Task<std::shared_ptr<const speech::SpeechModel>> locateModel(void (VoxwellService::*setProgress)(double),
                                                                        double share);
    std::function<void(double)> progressReporter(void (VoxwellService::*setProgress)(double), double from, double to);
    void setASRReady(bool value);
    void setASRDownloading(bool value);
    void setASRDownloadProgress(double value);
    void setASRDownloadReceiving(bool value);
    void setBuiltInASRServing(bool value);
    void setStreamingASRReady(bool value);
    void setStreamingASRDownloading(bool value);
    void setStreamingASRDownloadProgress(double value);
    void setErrorMessage(const QString& value);
    void setReady(bool value);
    void setDownloading(bool value);
    void setDownloadProgress(double value);
    void setProcessingTimeSec(double value);
    void setSortformerReady(bool value);
    void setSortformerDownloading(bool value);
    void setSortformerDownloadProgress(double value);
    void setTranscribing(bool value);
    void setTranscribeStage(const QString& value);
    void setLastResult(DiarizationResult result);
    QCoro::Task<void> beginTranscription();
    void endTranscription();
    // Releases, on a worker, the batch decoders that wait idle: once a transcription is over, and
    // while a live transcription's recognizer is alive (it holds decoders of its own for the whole
    // recording, and the batch ones are only needed once it is over).
    void releaseIdleBatchDecoders();
    bool isLiveTranscriptionRunning();
    QCoro::Task<void> prepareASRNow();
    bool isASRPrepared() const;
    // The folder of the Parakeet model, downloaded when none is complete; progress 0 ... `share`.
    QCoro::Task<QString> parakeetFolder(QString repository, double share);
    // A complete folder of `repository` already on disk, used without the hub: ours in the
    // models folder, or a snapshot in the hub's shared cache (only read).
    static std::optional<QString> installedParakeetFolder(const QString& modelsFolder, const QString& repository);
    QString asrRepository() const;
    QCoro::Task<void> prepareFallbackASR(double from);
    UserDefaults& defaults() const;
    QCoro::Task<void> prepareStreamingASRNow();
    QCoro::Task<void> prepareSortformerNow(DiarizationModel model);
    QCoro::Task<DiarizationResult> runDiarizer(QString path, speech::DiarizationOptions options, bool clustering,
                                               ConvertedSamples converted);
    // The threads recognition, diarization and the conversion of files to 16 kHz run on.
    unsigned workerThreadCount() const;
    // The file read and converted to 16 kHz mono on the workers.
    QCoro::Task<ConvertedSamples> convertToRecognizerRate(QString path);
    // Batch recognition of converted samples. Throws notInitialized before prepareASR.
    QCoro::Task<speech::BatchRecognition> recognizeSamples(ConvertedSamples samples);
    // Batch recognition of the recordings `feed` is handed, together. Throws notInitialized
    // before prepareASR.
    QCoro::Task<std::vector<speech::BatchRecognition>> recognizeFed(std::shared_ptr<speech::RecordingFeed> feed);
    // Makes the recognizer ready for about `speechSeconds` of speech (its decoders loaded).
    QCoro::Task<void> prepareRecognizerFor(double speechSeconds);
    // What recognizing the two channel files gave: a result for each usable one.
    struct ChannelRecognition {
        std::optional<speech::BatchRecognition> mic;
        std::optional<speech::BatchRecognition> system;
        bool systemUsable = false;
    };
    // `systemSamplesReady`, when given, is called on this thread with the system file's samples
    // as soon as they are converted, while the speech is still being decoded.
    QCoro::Task<ChannelRecognition> recognizeChannels(std::optional<QString> micPath, std::optional<QString> systemPath,
                                                      QString logPrefix,
                                                      std::function<void(ConvertedSamples)> systemSamplesReady = {});
    static QString plainChannelTexts(const std::optional<speech::BatchRecognition>& micResult,
                                     const std::optional<speech::BatchRecognition>& systemResult);
    // The rendered turns, or the channels' plain texts (without turns) when no turn has text.
    static TimedTranscript timedTranscript(std::vector<ChannelTurn> turns, const std::optional<speech::BatchRecognition>& micResult,
                                           const std::optional<speech::BatchRecognition>& systemResult);

    QString m_modelFolder;
    bool m_isASRReady = false;
    bool m_isASRDownloading = false;
    double m_asrDownloadProgress = 0;
    bool m_isASRDownloadReceiving = false;
    bool m_isBuiltInASRServing = false;
    // Whether the Parakeet model of the models folder and repository named was installed when
    // last looked for (`servingRecognizer` is read on every drawing of the names).
    struct InstalledParakeet {
        QString modelsFolder;
        QString repository;
        bool isInstalled = false;
    };
    mutable std::optional<InstalledParakeet> m_installedParakeet;
    bool m_isStreamingASRReady = false;
    bool m_isStreamingASRDownloading = false;
    double m_streamingASRDownloadProgress = 0;
    QString m_errorMessage;
    std::shared_ptr<const speech::SpeechModel> m_streamingModel;
    std::shared_ptr<const speech::SpeechModel> m_asrModels;
    std::optional<QString> m_streamingModelsLoadedVariant;
    bool m_isReady = false;
    bool m_isDownloading = false;
    double m_downloadProgress = 0;
    std::optional<DiarizationResult> m_lastResult;
    double m_processingTimeSec = 0;
    bool m_isSortformerReady = false;
    bool m_isSortformerDownloading = false;
    double m_sortformerDownloadProgress = 0;
    std::optional<DiarizationModel> m_loadedSortformerVariant;
    bool m_isTranscribing = false;
    QString m_transcribeStage;
    std::optional<speech::DiarizationOptions> m_diarizer;           // the clustering preset
    std::optional<speech::DiarizationOptions> m_sortformerDiarizer; // the end-to-end preset
    std::shared_ptr<const speech::OfflineRecognizer> m_asrManager;
    std::shared_ptr<const speech::ParakeetRecognizer> m_parakeet;
    std::shared_ptr<const speech::BatchRecognizer> m_fallback;
    // The live transcriptions' recognizers made here, while their owners keep them.
    std::vector<std::weak_ptr<speech::StreamingRecognizer>> m_liveRecognizers;
    std::optional<std::chrono::steady_clock::time_point> m_parakeetRetryAt;
    UserDefaults* m_defaults = nullptr;
    unsigned m_workerThreads = 0;
    speech::DecoderPoolLimits m_decoderPoolLimits;
    SerialGate m_asrGate;
    SerialGate m_streamingGate;
    SerialGate m_modelsGate;
    SerialGate m_sortformerGate;
    SerialGate m_transcriptionGate;
};

}  // namespace tanvo
