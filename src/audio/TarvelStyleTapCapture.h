#pragma once

#include "audio/PulseTapCapture.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <mutex>
#include <utility>

namespace tanvo {

// What the sound system says about capturing system audio. Linux has no permission database
// for audio, so the request is reported as unavailable and the test recording decides.
enum class SystemAudioTCCRequestResult { apiUnavailable, alreadyAuthorized, deniedBeforePrompt, granted, denied };
QString systemAudioTCCRequestResultText(SystemAudioTCCRequestResult result);

// The highest block level the probe's recording heard.
struct SystemAudioProbeLevelTracker {
    std::mutex lock;
    float peakLevel = 0.0f;
};

// System audio without this process's own sound: a mix of the per-stream monitors of every
// client playing on the default output except this process (when `excludesOwnProcessFromTap`).
class TarvelStyleTapCapture {
public:
    TarvelStyleTapCapture(QString outputURL, bool usesPrivateTap, QString tapName, bool excludesOwnProcessFromTap);

    void setRecognitionRequest(RecognitionRequestPointer request) { m_capture.setRecognitionRequest(std::move(request)); }
    void setOnAudioBuffer(BufferCallback callback) { m_capture.setOnAudioBuffer(std::move(callback)); }
    void setOnLevel(LevelCallback callback) { m_capture.setOnLevel(std::move(callback)); }
    void setOnWriteFailure(WriteFailureCallback callback) { m_capture.setOnWriteFailure(std::move(callback)); }

    QCoro::Task<void> start();
    QCoro::Task<void> stop();
    void pause() { m_capture.setPaused(true); }
    void resume() { m_capture.setPaused(false); }
    bool isPaused() const { return m_capture.isPaused(); }

    const QString& tapName() const { return m_tapName; }
    bool usesPrivateTap() const { return m_usesPrivateTap; }
    bool excludesOwnProcessFromTap() const { return m_excludesOwnProcessFromTap; }
    PulseTapCapture& capture() { return m_capture; }

    // Records the system output for 1.8 s while a short test tone plays and reports whether
    // anything audible came through, with a sentence for the user. Never throws.
    static QCoro::Task<std::pair<bool, QString>> probeSystemAudioPermission();

    // The tone the probe plays (tests use it to check what the probe hears).
    static std::vector<float> probeTone(uint32_t sampleRate);

private:
    bool m_usesPrivateTap;
    QString m_tapName;
    bool m_excludesOwnProcessFromTap;
    PulseTapCapture m_capture;
};

}  // namespace tanvo
