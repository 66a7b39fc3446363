#pragma once

#include "audio/PulseTapCapture.h"

#include <qcoro/qcorotask.h>

namespace tanvo {

// System audio: everything the default output plays, this application's own sound included
// (the default sink's monitor). Writes `outputURL` as a stereo 32-bit float channel file.
class CoreAudioTapCapture {
public:
    explicit CoreAudioTapCapture(QString outputURL);

    void setRecognitionRequest(RecognitionRequestPointer request) { m_capture.setRecognitionRequest(std::move(request)); }
    void setOnAudioBuffer(BufferCallback callback) { m_capture.setOnAudioBuffer(std::move(callback)); }
    void setOnLevel(LevelCallback callback) { m_capture.setOnLevel(std::move(callback)); }
    void setOnWriteFailure(WriteFailureCallback callback) { m_capture.setOnWriteFailure(std::move(callback)); }

    // Run off the main thread and awaited; throws DomainError with the step's text.
    QCoro::Task<void> start();
    QCoro::Task<void> stop();
    void pause() { m_capture.setPaused(true); }
    void resume() { m_capture.setPaused(false); }
    bool isPaused() const { return m_capture.isPaused(); }

    PulseTapCapture& capture() { return m_capture; }

private:
    PulseTapCapture m_capture;
};

}  // namespace tanvo
