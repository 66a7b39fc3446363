#pragma once

#include "audio/speech/AudioConversion.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

namespace pulse {
class PulseContext;
class RecordStream;
}  // namespace pulse

// Records the microphone (the default PulseAudio source, in its own format) while the user reads
// a text aloud to enrol their voice, and delivers mono 16 kHz 32-bit float samples. Publishes the
// level of the latest buffer and the seconds of sound captured. One per view; used on the main
// thread.
class VoiceEnrollmentRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(float inputLevel READ inputLevel NOTIFY inputLevelChanged)
    Q_PROPERTY(double capturedSeconds READ capturedSeconds NOTIFY capturedSecondsChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    explicit VoiceEnrollmentRecorder(QObject* parent = nullptr);
    ~VoiceEnrollmentRecorder() override;

    float inputLevel() const { return m_inputLevel; }
    double capturedSeconds() const { return m_capturedSeconds; }
    bool isRecording() const { return m_isRecording; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    // How many 16 kHz samples the current (or last) recording holds so far.
    std::size_t sampleCount() const { return m_samples.size(); }

    // Begins capture; nothing when already recording. Throws DomainError("VoiceEnrollmentRecorder",
    // 1) with lastError() set when there is no usable microphone or its stream cannot start.
    void start();
    // Ends capture and returns every sample since the last start(); never fails.
    std::vector<float> stop();

    // The meter value of one buffer: min(4 × RMS, 1) over channel 0 of interleaved frames, taken
    // at every k-th frame (k = frames ÷ 1,024 from 1,024 frames on, else 1); 0 without frames.
    static float measureLevel(const float* interleaved, std::size_t frames, std::size_t channels);

    static constexpr double targetSampleRate = 16000.0;
    static constexpr unsigned bufferFrames = 4096;

signals:
    void inputLevelChanged();
    void capturedSecondsChanged();
    void isRecordingChanged();
    void lastErrorChanged();

private:
    void handleBuffer(const std::vector<float>& interleaved);
    [[noreturn]] void fail(const QString& text);
    void setInputLevel(float value);
    void setCapturedSeconds(double value);
    void setRecording(bool value);
    void setLastError(std::optional<QString> value);

    float m_inputLevel = 0;
    double m_capturedSeconds = 0;
    bool m_isRecording = false;
    std::optional<QString> m_lastError;
    unsigned m_sourceRate = 0;
    unsigned m_sourceChannels = 0;
    std::unique_ptr<speech::MonoResampler> m_converter;
    std::vector<float> m_samples;
    std::unique_ptr<pulse::PulseContext> m_context;
    std::unique_ptr<pulse::RecordStream> m_stream;
};

}  // namespace tanvo
