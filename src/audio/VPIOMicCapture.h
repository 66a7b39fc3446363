#pragma once

#include "audio/CaptureCallbacks.h"
#include "platform/DomainError.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace tanvo {

namespace pulse {
class PulseContext;
class RecordStream;
}
class AudioRingBuffer;
class CaptureWorker;
class ChannelFile;

// The echo-cancelled microphone: the default source processed by WebRTC's echo canceller with
// what the default output plays (its monitor) as the far end, in 10 ms frames. The file gets the
// cleaned signal at its natural loudness (mono 32-bit float at `sampleRate`); the recognition
// request and the buffer callback get a copy four times louder; the level is that of the
// natural signal. Callbacks run on the unit's worker thread.
class VPIOMicCapture {
public:
    // Throws DomainError("VPIOMicCapture", -1, "The echo canceller cannot take this sample rate")
    // for a rate the canceller cannot take.
    VPIOMicCapture(QString outputURL, double sampleRate);
    ~VPIOMicCapture();

    // Throws DomainError("VPIOMicCapture", status, "<step> failed (status <n>)") or the file's
    // error. Blocking.
    void start();
    void stop();

    void setOnLevel(LevelCallback callback) { m_onLevel.set(std::move(callback)); }
    void setOnAudioBuffer(BufferCallback callback) { m_onAudioBuffer.set(std::move(callback)); }
    void setRecognitionRequest(RecognitionRequestPointer request) { m_recognitionRequest.set(std::move(request)); }
    // Set before start; called on the unit's worker thread at the file's first failed write.
    void setOnWriteFailure(WriteFailureCallback callback) { m_onWriteFailure = std::move(callback); }
    std::atomic<bool> isPaused{false};

    static DomainError makeStatusError(int status, const QString& step);
    double sampleRate() const { return m_sampleRate; }
    long renderCallCount() const { return m_renderCallCount; }

private:
    struct Processor;
    void handleInput(const speech::PcmBuffer& block);

    QString m_outputURL;
    double m_sampleRate;
    std::mutex m_fileLock;
    std::unique_ptr<ChannelFile> m_audioFile;
    Published<LevelCallback> m_onLevel;
    Published<BufferCallback> m_onAudioBuffer;
    Published<RecognitionRequestPointer> m_recognitionRequest;
    WriteFailureCallback m_onWriteFailure;
    long m_renderCallCount = 0;
    std::atomic<std::size_t> m_farFramesReceived{0};
    std::size_t m_nearFramesProcessed = 0;
    std::unique_ptr<Processor> m_processor;
    std::unique_ptr<pulse::PulseContext> m_context;
    std::unique_ptr<AudioRingBuffer> m_farEnd;
    std::unique_ptr<CaptureWorker> m_worker;
    std::unique_ptr<pulse::RecordStream> m_micStream;
    std::unique_ptr<pulse::RecordStream> m_farStream;
};

}  // namespace tanvo
