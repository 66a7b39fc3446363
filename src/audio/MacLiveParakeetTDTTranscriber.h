#pragma once

#include "audio/LiveMicBleedSuppressor.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/speech/SlidingWindowRecognizer.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tanvo {

class VoxwellService;

// The live transcriber of the "parakeetTdtV3" engine: one sliding-window recognizer per channel
// on the batch model (here the installed English model; no multilingual model exists on this
// platform). Confirmed updates become "You" / "Remote" lines, hypotheses show as the last lines.
// Microphone bleed is removed at the audio level; there is no pause rule and no voice check.
// Every method but the two that prepare buffers runs on the main thread.
class MacLiveParakeetTDTTranscriber : public QObject, public MacLiveParakeetTranscribing {
    Q_OBJECT

public:
    explicit MacLiveParakeetTDTTranscriber(VoxwellService* service = nullptr, QObject* parent = nullptr);
    ~MacLiveParakeetTDTTranscriber() override;

    QCoro::Task<void> start() override;
    // Thread-safe (the bleed suppressor guards its state).
    LivePreparedBuffer prepareMicBuffer(const speech::PcmBuffer& buffer) override;
    void takeMicBuffer(LivePreparedBuffer prepared) override;
    void prepareSystemBuffer(const speech::PcmBuffer& buffer) override;
    void takeSystemBuffer(const speech::PcmBuffer& buffer) override;
    QCoro::Task<QString> stop() override;

    // Applies one recognizer update (the update tasks call it on the main thread).
    void handleSlidingWindowUpdate(const speech::SlidingWindowUpdate& update, bool isSystem);
    // Blocks until both recognizers have decoded every complete chunk streamed so far.
    void waitForRecognizers();

    QString displayTranscript() const;
    const QString& committedTranscript() const { return m_committedTranscript; }
    bool isRunning() const { return m_isRunning; }

    static constexpr float systemSilenceRMSThreshold = 0.008f;

private:
    void appendCommittedLine(const QString& text, bool isSystem);
    void appendConfirmedText(const QString& text, bool isSystem);
    void notify();

    VoxwellService* m_service;
    QString m_committedTranscript;
    QString partialMicText;
    QString partialSystemText;
    bool m_isRunning = false;
    bool m_isStarting = false;
    std::shared_ptr<speech::SlidingWindowRecognizer> micManager;
    std::shared_ptr<speech::SlidingWindowRecognizer> systemManager;
    LiveMicBleedSuppressor bleedSuppressor;
    QString micCommittedConfirmed;
    QString systemCommittedConfirmed;
};

// Whether a text has a character that is neither punctuation nor white space.
bool hasMeaningfulContent(const QString& text);


}  // namespace tanvo
