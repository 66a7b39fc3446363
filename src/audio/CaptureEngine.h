#pragma once

#include "audio/CaptureCallbacks.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace tanvo {

namespace pulse {
class PulseContext;
class RecordStream;
}
class CaptureWorker;
class ChannelFile;
class CoreAudioTapCapture;
class TarvelStyleTapCapture;
class SystemAudioHandler;
class VPIOMicCapture;

// One recording's capture paths: the microphone (plain, echo-cancelled or none) and the system
// output (default sink monitor, per-stream mix without this process, or the "legacy" M4A path),
// each writing its own channel file. Made by the capture service for one start and dropped after
// its stop. Configure and call from the main thread; callbacks run on the paths' own threads.
class CaptureEngine {
public:
    enum class MicMode { disabled, standard, aec };

    CaptureEngine(QString micURL, QString systemURL, MicMode micMode, bool useLegacyCapture, bool useTarvelStyleCapture,
                  float micGain);
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    const QString micURL;
    const QString systemURL;
    const MicMode micMode;
    const bool useLegacyCapture;
    const bool useTarvelStyleCapture;
    const float micGain;

    // Each assignment is handed on at once to the paths that already run.
    void setRecognitionRequest(RecognitionRequestPointer request);
    RecognitionRequestPointer recognitionRequest() const { return m_recognitionRequest; }
    void setOnMicLevel(LevelCallback callback);
    void setOnSystemLevel(LevelCallback callback);
    void setOnMicAudioBuffer(BufferCallback callback);
    void setOnSystemAudioBuffer(BufferCallback callback);
    void replaceRecognitionRequest(RecognitionRequestPointer request);
    // Set before any path starts: every path's channel file reports its first failed write here
    // (on that path's thread), so a full disk stops nothing silently.
    void setOnWriteFailure(WriteFailureCallback callback) { m_onWriteFailure = std::move(callback); }

    // Throws DomainError("CaptureEngine", 2, "No microphone input available") without an input,
    // or the file's / sound server's error. Blocking (a sound-server round trip).
    void startStandardMic();
    // Throws the echo canceller's error (domain "VPIOMicCapture").
    void startAECMic();
    // Run off the main thread and awaited; throw the path's error.
    QCoro::Task<void> startModernSystemAudio();
    QCoro::Task<void> startTarvelStyleSystemAudio();
    QCoro::Task<void> startLegacySystemAudio();

    void pause();
    // Throws when the plain microphone cannot be restarted (the other paths are resumed already).
    void resume();
    bool isPaused() const { return m_isPaused.load(); }

    // Tears every path down, cleans the microphone of speaker bleed when "micBleedSuppression" is
    // on (plain microphone, not "legacy"), and returns the merged recording. Never throws; the
    // slow part runs on a worker thread.
    QCoro::Task<std::optional<QByteArray>> stop();

    bool hasMicrophonePath() const;
    bool hasSystemPath() const;

private:
    void handleMicBlock(const speech::PcmBuffer& block);
    void connectMicStream();
    void stopPathsBlocking();

    std::atomic<bool> m_isPaused{false};
    RecognitionRequestPointer m_recognitionRequest;
    Published<RecognitionRequestPointer> m_publishedRequest;
    Published<LevelCallback> m_onMicLevel;
    Published<BufferCallback> m_onMicAudioBuffer;
    LevelCallback m_onSystemLevel;
    BufferCallback m_onMicAudioBufferValue;
    BufferCallback m_onSystemAudioBuffer;
    WriteFailureCallback m_onWriteFailure;

    // Plain microphone path.
    std::unique_ptr<pulse::PulseContext> m_micContext;
    std::string m_micSourceName;
    uint32_t m_micRate = 0;
    uint32_t m_micChannels = 0;
    std::unique_ptr<ChannelFile> m_micAudioFile;
    std::unique_ptr<CaptureWorker> m_micWorker;
    std::unique_ptr<pulse::RecordStream> m_micStream;

    std::unique_ptr<VPIOMicCapture> m_aecCapture;
    std::unique_ptr<SystemAudioHandler> m_streamHandler;
    std::unique_ptr<CoreAudioTapCapture> m_tapCapture;
    std::unique_ptr<TarvelStyleTapCapture> m_tarvelTapCapture;
};

}  // namespace tanvo
