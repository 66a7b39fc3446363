#pragma once

#include "audio/CaptureEngine.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/RecordingFiles.h"
#include "audio/SpeechRecognition.h"
#include "audio/SystemAudioPipeline.h"
#include "platform/DomainError.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tanvo {

// Records a meeting: the microphone and the system's output into two channel files in the
// recordings folder (with the recording's journal beside them, see RecordingFiles) through a
// CaptureEngine, a live transcript from a live transcriber (or the system speech
// recognizer), and observable state for the recording views. Lives on the main thread; every
// member is used there.
class MacAudioCaptureService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool isPreparingLiveTranscription READ isPreparingLiveTranscription NOTIFY isPreparingLiveTranscriptionChanged)
    Q_PROPERTY(QString liveTranscriptionPreparationStatus READ liveTranscriptionPreparationStatus NOTIFY liveTranscriptionPreparationStatusChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(float micLevel READ micLevel NOTIFY micLevelChanged)
    Q_PROPERTY(bool usingBuiltInSpeakers READ usingBuiltInSpeakers NOTIFY usingBuiltInSpeakersChanged)
    Q_PROPERTY(bool isMicActive READ isMicActive NOTIFY isMicActiveChanged)
    Q_PROPERTY(bool isMicAECActive READ isMicAECActive NOTIFY isMicAECActiveChanged)
    Q_PROPERTY(bool shouldRecommendLegacySystemAudioCapture READ shouldRecommendLegacySystemAudioCapture NOTIFY shouldRecommendLegacySystemAudioCaptureChanged)
    Q_PROPERTY(bool legacySystemAudioCaptureQueued READ legacySystemAudioCaptureQueued NOTIFY legacySystemAudioCaptureQueuedChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript NOTIFY liveTranscriptChanged)
    Q_PROPERTY(QString currentTranscript READ currentTranscript NOTIFY liveTranscriptChanged)
    Q_PROPERTY(bool isFinalizingTranscription READ isFinalizingTranscription WRITE setIsFinalizingTranscription NOTIFY isFinalizingTranscriptionChanged)
    Q_PROPERTY(QString finalizeStatus READ finalizeStatus WRITE setFinalizeStatus NOTIFY finalizeStatusChanged)
    Q_PROPERTY(QString lastMicURL READ lastMicURLText NOTIFY lastMicURLChanged)
    Q_PROPERTY(QString lastSystemURL READ lastSystemURLText NOTIFY lastSystemURLChanged)
    // The meeting whose recording wrote the channel files at lastMicURL / lastSystemURL.
    Q_PROPERTY(QString lastSessionMeetingID READ lastSessionMeetingIDText NOTIFY lastSessionMeetingIDChanged)
    // Why the running (or last) recording could not write its audio ("The disk is full"); empty
    // while every write succeeded.
    Q_PROPERTY(QString writeFailure READ writeFailure NOTIFY writeFailureChanged)

public:
    // The recording's end product.
    struct CaptureResult {
        QByteArray data;     // the merged M4A (or a single converted channel)
        double duration = 0;  // seconds recorded, pauses excluded
        QString transcript;
        std::optional<QString> micURL;
        std::optional<QString> systemURL;
        QString recordingID;  // the recording's journal (RecordingFiles)
    };

    // The service's errors; their descriptions are shown to the user.
    class CaptureError : public DomainError {
    public:
        enum Case { noDisplay, speechUnavailable };
        explicit CaptureError(Case value);
        Case value() const { return m_case; }
        bool operator==(const CaptureError& other) const { return m_case == other.m_case; }

    private:
        Case m_case;
    };

    using TranscriptCallback = std::function<void(const QString& transcript)>;

    explicit MacAudioCaptureService(QObject* parent = nullptr);
    ~MacAudioCaptureService() override;
    static MacAudioCaptureService& shared();

    // Starts a recording; returns at once when one is capturing or starting. Throws the
    // microphone's error, CaptureError::speechUnavailable, or DomainError("RecordingFiles") when
    // the recording's journal cannot be written (a full disk); a failed start leaves nothing
    // running and no file.
    QCoro::Task<void> startCapture(QString language, TranscriptCallback transcriptCallback);
    void pauseCapture();
    // Throws the engine's restart error or speechUnavailable; the recording then stays paused.
    void resumeCapture();
    // Absent when nothing was capturing or no audio came out.
    QCoro::Task<std::optional<CaptureResult>> stopCapture();

    void resetSession(const QUuid& meetingID);
    // Removes the channel files of the last recording, unless a recording is running (its files
    // are the running one's then).
    void deleteTemporaryRecordingFiles();
    // Removes exactly the result's channel files, and forgets them when they are the last ones.
    void deleteTemporaryRecordingFiles(const CaptureResult& result);
    // Forgets the last recording's channel files without removing them, so that no clean-up
    // removes them later (they are the only copy of a recording that could not be stored).
    void keepTemporaryRecordingFiles();
    void queueLegacySystemAudioCapture();

    bool isCapturing() const { return m_isCapturing; }
    bool isPaused() const { return m_isPaused; }
    bool isStarting() const { return m_isStarting; }
    bool isPreparingLiveTranscription() const { return m_isPreparingLiveTranscription; }
    const QString& liveTranscriptionPreparationStatus() const { return m_liveTranscriptionPreparationStatus; }
    double duration() const { return m_duration; }
    float micLevel() const { return m_micLevel; }
    bool usingBuiltInSpeakers() const { return m_usingBuiltInSpeakers; }
    bool isMicActive() const { return m_isMicActive; }
    bool isMicAECActive() const { return m_isMicAECActive; }
    bool shouldRecommendLegacySystemAudioCapture() const { return m_shouldRecommendLegacySystemAudioCapture; }
    bool legacySystemAudioCaptureQueued() const { return m_legacySystemAudioCaptureQueued; }
    const QString& liveTranscript() const { return m_liveTranscript; }
    QString currentTranscript() const;
    const std::optional<QUuid>& activeMeetingID() const { return m_activeMeetingID; }
    void setActiveMeetingID(std::optional<QUuid> id);
    bool isFinalizingTranscription() const { return m_isFinalizingTranscription; }
    void setIsFinalizingTranscription(bool value);
    const QString& finalizeStatus() const { return m_finalizeStatus; }
    void setFinalizeStatus(const QString& value);
    const std::optional<QString>& lastMicURL() const { return m_lastMicURL; }
    const std::optional<QString>& lastSystemURL() const { return m_lastSystemURL; }
    QString lastMicURLText() const { return m_lastMicURL.value_or(QString()); }
    QString lastSystemURLText() const { return m_lastSystemURL.value_or(QString()); }
    // The active meeting when the recording that wrote the last channel files started; absent
    // when there are no such files or nobody named a meeting.
    const std::optional<QUuid>& lastSessionMeetingID() const { return m_lastSessionMeetingID; }
    QString lastSessionMeetingIDText() const;
    quint64 captureGeneration() const { return m_captureGeneration; }
    // The journal of the running recording, or of the last one once it stopped.
    const std::optional<RecordingFiles::Journal>& recordingJournal() const { return m_recordingJournal; }
    const QString& writeFailure() const { return m_writeFailure; }
    const QString& accumulatedTranscript() const { return m_accumulatedTranscript; }
    const QString& currentSegmentText() const { return m_currentSegmentText; }
    const QString& recognitionLanguage() const { return m_recognitionLanguage; }
    CaptureEngine* engine() const { return m_engine.get(); }
    MacLiveParakeetTranscribing* liveParakeet() const { return m_liveParakeet.get(); }
    bool hasRecognitionTask() const { return bool(m_recognitionTask); }
    const RecognitionRequestPointer& recognitionRequest() const { return m_recognitionRequest; }

    static constexpr float modernSystemAudioSignalThreshold = 0.003f;
    static constexpr double modernSystemAudioWarningDelay = 15.0;
    static constexpr qint64 modernSystemAudioMinimumObservedBuffers = 40;

    // The system speech path (also used by pause, resume and restarts).
    void startSpeechRecognition(const QString& locale);
    void applyPartialRecognitionText(const QString& text);
    void commitFinalRecognitionText(const QString& text);
    void recoverFromRecognitionError();
    void restartSpeechRecognition();
    // The level observation of the system channel (runs for every system level report).
    void observeSystemAudioLevel(float level);
    void updateDuration();
    // A channel file of the running recording could not be written (`errorNumber` is errno):
    // the first one is published as writeFailure and recordingWriteFailed; the recording itself
    // goes on until its owner stops it.
    void handleWriteFailure(int errorNumber);

signals:
    void isCapturingChanged();
    void isPausedChanged();
    void isPreparingLiveTranscriptionChanged();
    void liveTranscriptionPreparationStatusChanged();
    void durationChanged();
    void micLevelChanged();
    void usingBuiltInSpeakersChanged();
    void isMicActiveChanged();
    void isMicAECActiveChanged();
    void shouldRecommendLegacySystemAudioCaptureChanged();
    void legacySystemAudioCaptureQueuedChanged();
    void liveTranscriptChanged();
    void activeMeetingIDChanged();
    void isFinalizingTranscriptionChanged();
    void finalizeStatusChanged();
    void lastMicURLChanged();
    void lastSystemURLChanged();
    void lastSessionMeetingIDChanged();
    void writeFailureChanged();
    // The first failed write of a recording, with writeFailure's text.
    void recordingWriteFailed(const QString& reason);
    void engineChanged();
    void liveParakeetChanged();

private:
    struct Receiver;
    template <typename T, typename Signal>
    void assign(T& field, const T& value, Signal signal);

    void startDurationTimer();
    void stopDurationTimer();
    void resetModernSystemAudioObservation();
    void commitSegmentInProgress();
    void applyLiveTranscriptUpdate(const QString& text);
    bool detectBuiltInSpeakers();
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> makeRecognitionRequest() const;
    void cancelRecognition();
    QCoro::Task<void> chooseLiveEngine(SystemAudioPipeline pipeline);
    void startMicrophone();
    void tearDownFailedStart();
    void forgetTemporaryRecordingFiles();
    LevelCallback postToMain(std::function<void(MacAudioCaptureService&, float)> work);

    bool m_isCapturing = false;
    bool m_isPaused = false;
    bool m_isPreparingLiveTranscription = false;
    QString m_liveTranscriptionPreparationStatus;
    double m_duration = 0;
    float m_micLevel = 0;
    bool m_usingBuiltInSpeakers = false;
    bool m_isMicActive = false;
    bool m_isMicAECActive = false;
    bool m_shouldRecommendLegacySystemAudioCapture = false;
    bool m_legacySystemAudioCaptureQueued = false;
    QString m_liveTranscript;
    std::optional<QUuid> m_activeMeetingID;
    bool m_isFinalizingTranscription = false;
    QString m_finalizeStatus;
    std::shared_ptr<CaptureEngine> m_engine;
    // One thread that prepares the live transcriber's buffers, in the order they were captured.
    std::shared_ptr<QThreadPool> m_bufferPreparation;
    quint64 m_captureGeneration = 0;
    QTimer* m_durationTimer = nullptr;
    std::optional<QDateTime> m_captureStartedAt;
    std::optional<QDateTime> m_pauseStartedAt;
    double m_totalPausedInterval = 0;
    std::optional<QString> m_lastMicURL;
    std::optional<QString> m_lastSystemURL;
    std::optional<QUuid> m_lastSessionMeetingID;
    std::optional<RecordingFiles::Journal> m_recordingJournal;
    QString m_writeFailure;
    std::unique_ptr<SystemSpeechRecognizer> m_speechRecognizer;
    RecognitionRequestPointer m_recognitionRequest;
    std::shared_ptr<SpeechRecognitionTask> m_recognitionTask;
    quint64 m_recognitionTaskGeneration = 0;
    TranscriptCallback m_transcriptCallback;
    QString m_accumulatedTranscript;
    QString m_currentSegmentText;
    QString m_recognitionLanguage = QStringLiteral("en-US");
    bool m_currentSessionUsesLegacySystemAudioCapture = false;
    bool m_modernSystemAudioHasMeaningfulSignal = false;
    std::optional<QDateTime> m_modernSystemAudioObservationStartedAt;
    qint64 m_modernSystemAudioObservedBuffers = 0;
    std::shared_ptr<MacLiveParakeetTranscribing> m_liveParakeet;

    bool m_isStarting = false;
    CaptureEngine::MicMode m_micMode = CaptureEngine::MicMode::standard;
    std::shared_ptr<Receiver> m_receiver;
};

}  // namespace tanvo
