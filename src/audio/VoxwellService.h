#pragma once

#include "audio/speech/SlidingWindowRecognizer.h"
#include "audio/speech/SpeechModel.h"
#include "audio/speech/StreamingRecognizer.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

// The application's gateway to the speech layer: prepares the installed recognition model (the
// files are located and checked, never downloaded), publishes readiness and progress, and makes
// the live recognizers. Lives on the main thread; model checks and decoder loading run on workers.
class VoxwellService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isASRReady READ isASRReady NOTIFY isASRReadyChanged)
    Q_PROPERTY(bool isASRDownloading READ isASRDownloading NOTIFY isASRDownloadingChanged)
    Q_PROPERTY(double asrDownloadProgress READ asrDownloadProgress NOTIFY asrDownloadProgressChanged)
    Q_PROPERTY(bool isStreamingASRReady READ isStreamingASRReady NOTIFY isStreamingASRReadyChanged)
    Q_PROPERTY(bool isStreamingASRDownloading READ isStreamingASRDownloading NOTIFY isStreamingASRDownloadingChanged)
    Q_PROPERTY(double streamingASRDownloadProgress READ streamingASRDownloadProgress NOTIFY streamingASRDownloadProgressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    enum class AudioSource { microphone, system };

    explicit VoxwellService(QObject* parent = nullptr);
    static VoxwellService& shared();

    // Where the installed model lives (the Debian package's folder unless changed).
    void setModelFolder(const QString& folder);
    QString modelFolder() const { return m_modelFolder; }

    bool isASRReady() const { return m_isASRReady; }
    bool isASRDownloading() const { return m_isASRDownloading; }
    double asrDownloadProgress() const { return m_asrDownloadProgress; }
    bool isStreamingASRReady() const { return m_isStreamingASRReady; }
    bool isStreamingASRDownloading() const { return m_isStreamingASRDownloading; }
    double streamingASRDownloadProgress() const { return m_streamingASRDownloadProgress; }
    QString errorMessage() const { return m_errorMessage; }

    // The variant every streaming recognizer uses, as shown in logs.
    QString streamingVariantName() const;

    // Locate and check the streaming (resp. batch) model; throw DomainError when files are missing.
    QCoro::Task<void> prepareStreamingASR();
    QCoro::Task<void> prepareASR();

    // A new streaming end-of-utterance recognizer with its decoder loaded (prepares first).
    QCoro::Task<std::shared_ptr<speech::StreamingRecognizer>> makeStreamingManager();
    // A new sliding-window recognizer on the batch model, started for `source` (prepares first).
    QCoro::Task<std::shared_ptr<speech::SlidingWindowRecognizer>> makeSlidingWindowManager(AudioSource source);

    // The located models (absent before preparation).
    std::shared_ptr<const speech::SpeechModel> streamingModel() const { return m_streamingModel; }
    std::shared_ptr<const speech::SpeechModel> asrModels() const { return m_asrModels; }

signals:
    void isASRReadyChanged();
    void isASRDownloadingChanged();
    void asrDownloadProgressChanged();
    void isStreamingASRReadyChanged();
    void isStreamingASRDownloadingChanged();
    void streamingASRDownloadProgressChanged();
    void errorMessageChanged();

private:
    QCoro::Task<std::shared_ptr<const speech::SpeechModel>> locateModel(void (VoxwellService::*setProgress)(double));
    void setASRReady(bool value);
    void setASRDownloading(bool value);
    void setASRDownloadProgress(double value);
    void setStreamingASRReady(bool value);
    void setStreamingASRDownloading(bool value);
    void setStreamingASRDownloadProgress(double value);
    void setErrorMessage(const QString& value);

    QString m_modelFolder;
    bool m_isASRReady = false;
    bool m_isASRDownloading = false;
    double m_asrDownloadProgress = 0;
    bool m_isStreamingASRReady = false;
    bool m_isStreamingASRDownloading = false;
    double m_streamingASRDownloadProgress = 0;
    QString m_errorMessage;
    std::shared_ptr<const speech::SpeechModel> m_streamingModel;
    std::shared_ptr<const speech::SpeechModel> m_asrModels;
    std::optional<QString> m_streamingModelsLoadedVariant;
};

}  // namespace tanvo
