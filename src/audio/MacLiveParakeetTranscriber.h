#pragma once

#include "audio/LiveMicBleedSuppressor.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/MicVoiceVerifier.h"
#include "audio/speech/StreamingRecognizer.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tanvo {

class VoxwellService;

// When each channel last carried voice, in seconds of the transcriber's clock. Thread-safe.
class ChannelActivityTracker {
public:
    std::optional<double> lastMicVoicedAt() const;
    std::optional<double> lastSystemVoicedAt() const;
    void setLastMicVoicedAt(std::optional<double> value);
    void setLastSystemVoicedAt(std::optional<double> value);
    void clear();

private:
    mutable std::mutex lock;
    std::optional<double> m_lastMicVoicedAt;
    std::optional<double> m_lastSystemVoicedAt;
};

// The live transcriber of the "parakeet" engine: one streaming end-of-utterance recognizer per
// channel ("You" = microphone, "Remote" = system audio). Partial texts show as the last lines;
// final texts, pauses of 0.7 s and the remote side starting to speak commit them as lines in the
// order of commitment. Around the recognizers: a level gate on system audio, removal of system
// bleed from the microphone, hiding microphone partials that repeat the remote partial, and
// verification that microphone speech is the user's voice (stored profile or learned in the
// meeting). Every method but the two that prepare buffers runs on the main thread; recognition
// runs on the recognizers' workers.
class MacLiveParakeetTranscriber : public QObject, public MacLiveParakeetTranscribing {
    Q_OBJECT

public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    struct Options {
        Clock clock;  // the steady clock when empty
        // With false, `start` runs no timers: the owner drives the transcriber with
        // `processBufferedAudio` (the 80 ms step) and `watchdogTick` (the 150 ms step), e.g. to
        // feed recorded audio faster than real time on its own clock.
        bool drivesItself = true;
        // The enrolled voice; `UserVoiceProfile::shared()` when empty.
        std::function<std::optional<std::vector<float>>()> voiceProfile;
        VoxwellService* service = nullptr;  // `VoxwellService::shared()` when null
    };

    MacLiveParakeetTranscriber();
    explicit MacLiveParakeetTranscriber(Options options, QObject* parent = nullptr);
    ~MacLiveParakeetTranscriber() override;

    QCoro::Task<void> start() override;
    // Thread-safe (the bleed suppressor guards its state).
    LivePreparedBuffer prepareMicBuffer(const speech::PcmBuffer& buffer) override;
    void takeMicBuffer(LivePreparedBuffer prepared) override;
    void prepareSystemBuffer(const speech::PcmBuffer& buffer) override;
    void takeSystemBuffer(const speech::PcmBuffer& buffer) override;
    QCoro::Task<QString> stop() override;

    // One step of the processing loop: both recognizers decode what they hold.
    void processBufferedAudio();
    // Blocks until both recognizers have decoded everything appended so far; their handlers are
    // then queued on the main thread (for owners that drive the transcriber themselves).
    void waitForRecognizers();
    void watchdogTick();

    QString displayTranscript() const;
    const QString& committedTranscript() const { return m_committedTranscript; }
    bool isRunning() const { return m_isRunning; }
    bool hasPersistentVoiceProfile() const { return m_hasPersistentVoiceProfile; }
    bool isMicPartialSuppressedAsDuplicate() const { return suppressMicPartialAsDuplicate; }
    std::optional<float> liveMicDistance() const { return m_liveMicDistance; }
    std::size_t pendingMicFrameCount() const { return pendingMicFrames.size(); }
    // Commits and voice checks still running (awaiting an embedding).
    int pendingWorkCount() const { return m_pendingWork; }
    const MicVoiceVerifier& micVerifier() const { return *m_micVerifier; }

    // The recognizers' handlers (each call runs on the main thread); public so that tests can
    // drive the commit rules with chosen texts.
    void handleMicPartial(const QString& reportedText);
    void handleSystemPartial(const QString& reportedText);
    QCoro::Task<void> handleMicEndOfUtterance(QString reportedText);
    void handleSystemEndOfUtterance(const QString& reportedText);

    static constexpr int tickIntervalMs = 80;
    static constexpr int watchdogIntervalMs = 150;
    static constexpr float micVoicedRMSThreshold = 0.015f;
    static constexpr float systemSilenceRMSThreshold = 0.008f;
    static constexpr double pauseCommitThreshold = 0.7;
    static constexpr double liveVerificationMinInterval = 0.35;
    static constexpr double liveVerificationFreshness = 1.2;
    static constexpr double systemActivityRecentWindow = 0.5;
    static constexpr std::size_t liveVerificationMinimumSamples = 9600;
    static constexpr std::size_t liveVerificationMaximumSamples = 40000;
    static constexpr double pendingMicMaxAge = 1.5;
    static constexpr std::size_t pendingMicMaxCount = 32;
    static constexpr std::size_t maxUtteranceSamples = 192000;

private:
    struct PendingMicFrame {
        speech::PcmBuffer buffer;
        double enqueuedAt = 0;
    };

    double now() const { return m_clock(); }
    // The prefix rule: the reported text without what was committed of it. When the committed
    // prefix was part of the utterance still going on (a pause or remote-start commit), a report
    // that revised it is matched to it word by word, so that only new words remain.
    QString usableText(const QString& reported, const QString& prefix, bool prefixIsPartOfUtterance) const;
    void appendCommittedLine(const QString& text, bool isSystem);
    QCoro::Task<void> commitMicUtterance(QString text, std::vector<float> samples);
    void startMicCommit(const QString& text, std::vector<float> samples);
    void commitMicPartialOnRemoteStart();
    void afterMicCommit();
    std::vector<float> takeUtteranceSamples();
    void notify();

    void updateMicDuplicateSuppression();
    void clearMicDuplicateSuppression();

    bool isRemoteActive() const;
    bool isLiveCheckFresh() const;
    bool micBufferPassesVoiceGate(bool voiced) const;
    bool micPartialHeldBack() const;
    void enqueuePendingMicFrame(speech::PcmBuffer buffer);
    void prunePendingMicFrames();
    void flushPendingMicFrames();
    void maybeStartLiveVerification();
    void applyLiveVerificationResult(std::optional<float> distance);
    void resetLiveVerification();

    void installHandlers(speech::StreamingRecognizer& recognizer, bool isSystem);

    Clock m_clock;
    bool m_drivesItself;
    std::function<std::optional<std::vector<float>>()> m_voiceProfile;
    VoxwellService* m_service;

    QString m_committedTranscript;
    QString partialMicText;
    QString partialSystemText;
    bool m_isRunning = false;
    std::shared_ptr<speech::StreamingRecognizer> micManager;
    std::shared_ptr<speech::StreamingRecognizer> systemManager;
    LiveMicBleedSuppressor bleedSuppressor;
    QString micCommittedPrefix;
    QString systemCommittedPrefix;
    // Whether the committed prefix is a partial of the open utterance (not a final text).
    bool micPrefixIsPartOfUtterance = false;
    bool systemPrefixIsPartOfUtterance = false;
    QString lastMicCumulativeText;
    QString lastSystemCumulativeText;
    bool suppressMicPartialAsDuplicate = false;
    QSet<QString> suppressedMicReferenceWords;
    QTimer processingTimer;
    ChannelActivityTracker activity;
    QTimer watchdogTimer;
    // Shared with the voice checks in flight, which may finish after the transcriber is gone.
    std::shared_ptr<MicVoiceVerifier> m_micVerifier = std::make_shared<MicVoiceVerifier>();
    std::vector<float> currentMicUtteranceSamples;
    bool m_hasPersistentVoiceProfile = false;
    std::optional<float> m_liveMicDistance;
    std::optional<double> liveMicVerifiedAt;
    bool liveMicVerificationInFlight = false;
    std::deque<PendingMicFrame> pendingMicFrames;
    int m_pendingWork = 0;
    bool m_isStarting = false;
};

}  // namespace tanvo
