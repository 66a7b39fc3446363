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
class ChannelFile;

// System-audio capture from the sound server: the default sink's monitor (all output), or a
// mix of per-stream monitors of every playing client except this process. It writes the
// system channel file (32-bit float, the sink's rate, stereo) and hands every block, in this
// order, to the file, the level callback (RMS of all samples), the recognition request and the
// buffer callback, on its worker thread "…tap.io". The two public classes configure it.
class PulseTapCapture {
public:
    struct Settings {
        QString outputURL;
        bool excludesOwnProcess = false;
        QString queueLabel;
        // Texts of the failures, each followed by the status and ")." (see errorText).
        QString deviceErrorText;
        QString tapErrorText;       // "… (status " — followed by "). " and tapErrorSuffix
        QString tapErrorSuffix;
        QString startErrorText;
    };

    explicit PulseTapCapture(Settings settings);
    ~PulseTapCapture();

    void setRecognitionRequest(RecognitionRequestPointer request);
    void setOnAudioBuffer(BufferCallback callback);
    void setOnLevel(LevelCallback callback);
    // Set before start; called on the worker thread at the channel file's first failed write.
    void setOnWriteFailure(WriteFailureCallback callback) { m_onWriteFailure = std::move(callback); }
    RecognitionRequestPointer recognitionRequest() const;

    // Blocking; call off the main thread. Throws DomainError("PulseAudio", status, text).
    void start();
    // Blocking; harmless before start and when repeated. The file is complete afterwards.
    void stop();
    void setPaused(bool paused);
    bool isPaused() const;

    // Per-stream monitors mixed right now (tests and diagnostics).
    std::size_t mixedStreamCount() const;

    std::mutex stateLock;

private:
    struct Mixer;
    void handleBlock(const speech::PcmBuffer& block);

    Settings m_settings;
    RecognitionRequestPointer m_recognitionRequest;
    BufferCallback m_onAudioBuffer;
    LevelCallback m_onLevel;
    WriteFailureCallback m_onWriteFailure;
    // Guarded by stateLock.
    bool m_paused = false;
    RecognitionRequestPointer m_cachedRecognitionRequest;
    BufferCallback m_cachedOnAudioBuffer;
    LevelCallback m_cachedOnLevel;

    std::unique_ptr<pulse::PulseContext> m_context;
    std::unique_ptr<ChannelFile> m_audioFile;
    std::unique_ptr<CaptureWorker> m_worker;
    std::unique_ptr<pulse::RecordStream> m_stream;
    std::unique_ptr<Mixer> m_mixer;
};

}  // namespace tanvo
