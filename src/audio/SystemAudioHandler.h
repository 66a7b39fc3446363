#pragma once

#include "audio/CaptureCallbacks.h"

#include <QString>

#include <memory>
#include <mutex>

namespace tanvo {

namespace pulse {
class PulseContext;
class RecordStream;
}
class CaptureWorker;
class M4AEncoder;

// The "legacy" system-audio path: the default output's monitor, mono at 44100 Hz, encoded as
// AAC (128 kbit/s) into the system channel's M4A file, written in fragments of about a second.
// Buffers dropped during a pause leave no gap in the file's time line; the recognition request
// receives every buffer outside pauses. Reports no level and feeds no live transcriber.
class SystemAudioHandler {
public:
    static constexpr int sampleRate = 44100;

    // Creates the file; throws DomainError("M4AEncoder", …).
    explicit SystemAudioHandler(QString outputURL);
    ~SystemAudioHandler();

    // Connects to the sound server and starts recording; throws DomainError("PulseAudio", …).
    void start();
    // Stops the stream and finishes the file (blocking).
    void finish();

    void setRecognitionRequest(RecognitionRequestPointer request) { m_recognitionRequest.set(std::move(request)); }
    void setPaused(bool paused);
    // Set before start; called on the stream's worker thread when the file first fails to grow.
    void setOnWriteFailure(WriteFailureCallback callback) { m_onWriteFailure = std::move(callback); }

    std::mutex lock;

private:
    void handleBlock(const speech::PcmBuffer& block);

    QString m_outputURL;
    Published<RecognitionRequestPointer> m_recognitionRequest;
    // Guarded by lock.
    bool m_paused = false;
    bool m_failed = false;
    QString m_failure;
    WriteFailureCallback m_onWriteFailure;
    std::unique_ptr<M4AEncoder> m_writer;

    std::unique_ptr<pulse::PulseContext> m_context;
    std::unique_ptr<CaptureWorker> m_worker;
    std::unique_ptr<pulse::RecordStream> m_stream;
};

}  // namespace tanvo
