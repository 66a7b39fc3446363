/*
 * Records the default microphone for voice enrolment and collects it as mono samples at the target
 * rate. start() connects to the sound server and opens a stream; each buffer is carried to the
 * main thread, where handleBuffer() splits it into channels, resamples it, appends it and updates
 * the meter and the seconds. stop() closes the stream and returns the samples, which stay in place
 * until the next start() clears them. Failures in start() go through fail(), which publishes the
 * text before throwing.
 */
#include "audio/VoiceEnrollmentRecorder.h"

#include "audio/pulse/PulseContext.h"
#include "platform/DomainError.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tanvo {

VoiceEnrollmentRecorder::VoiceEnrollmentRecorder(QObject* parent) : QObject(parent) {}

VoiceEnrollmentRecorder::~VoiceEnrollmentRecorder()
{
    // The stream first: no callback runs after it is gone.
    m_stream.reset();
    // The stream was opened on this connection, so the connection goes after it.
    m_context.reset();
}

float VoiceEnrollmentRecorder::measureLevel(const float* interleaved, std::size_t frames, std::size_t channels)
{
    if (!interleaved || frames == 0 || channels == 0)
        return 0;
    // Limits the work on large buffers: 4,096 frames give a stride of 4 and 1,024 values read,
    // while 2,047 frames still give a stride of 1 and are read in full.
    const std::size_t stride = frames >= 1024 ? frames / 1024 : 1;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t frame = 0; frame < frames; frame += stride) {
        // Takes the first channel of the frame; the other channels do not affect the meter.
        const double value = interleaved[frame * channels];
        sum += value * value;
        ++count;
    }
    // Speech has a low RMS, so the meter is stretched: 0.1 shows as 0.4, and from 0.25 on it stays
    // at 1.
    return float(std::min(4.0 * std::sqrt(sum / double(count)), 1.0));
}

void VoiceEnrollmentRecorder::fail(const QString& text)
{
    setLastError(text);
    throw DomainError(QStringLiteral("VoiceEnrollmentRecorder"), 1, text);
}

void VoiceEnrollmentRecorder::start()
{
    if (m_isRecording)
        return;
    setLastError(std::nullopt);
    m_samples.clear();  // keeps its storage
    setCapturedSeconds(0);
    setInputLevel(0);

    const QString unavailable = QStringLiteral(
        "Microphone is not available. Check that a microphone is connected and selected in your sound settings, then try again.");
    std::optional<pulse::DeviceInfo> source;
    try {
        // The connection is kept between recordings and made only when there is none.
        if (!m_context)
            m_context = std::make_unique<pulse::PulseContext>("Tanvo voice enrollment");
        source = m_context->source(m_context->serverInfo().defaultSourceName);
    } catch (const pulse::PulseError&) {
        // Dropped so that the next start() connects afresh instead of reusing a connection that
        // has just failed.
        m_context.reset();
        fail(unavailable);
    }
    if (!source || source->sampleRate == 0 || source->channels == 0)
        fail(unavailable);

    m_sourceRate = source->sampleRate;
    m_sourceChannels = source->channels;
    // Each recording gets a new converter, so nothing held from an earlier recording runs into
    // this one.
    m_converter = std::make_unique<speech::MonoResampler>(targetSampleRate);

    pulse::RecordStream::Options options;
    options.sourceName = source->name;
    options.sampleRate = m_sourceRate;
    options.channels = m_sourceChannels;
    options.fragmentFrames = bufferFrames;
    options.streamName = "Tanvo voice enrollment";
    // Buffers arrive on the sound server's thread: each is copied and handled on the main thread,
    // so only the main thread touches the recorder (a buffer queued after the recorder is gone
    // is dropped).
    QPointer<VoiceEnrollmentRecorder> self(this);
    // Copied into the callback, which runs on the server's thread and must not read the recorder's
    // members.
    const unsigned channels = m_sourceChannels;
    auto onFrames = [self, channels](const float* interleaved, std::size_t frames) {
        std::vector<float> copy(interleaved, interleaved + frames * channels);
        QMetaObject::invokeMethod(
            self.data(),
            [self, copy = std::move(copy)] {
                if (self)
                    self->handleBuffer(copy);
            },
            Qt::QueuedConnection);
    };
    try {
        m_stream = std::make_unique<pulse::RecordStream>(*m_context, options, onFrames);
    } catch (const pulse::PulseError& error) {
        m_stream.reset();
        fail(QStringLiteral("Couldn't start the microphone: ") + QString::fromUtf8(error.what()));
    }
    // Set last: when the stream cannot be opened, the recorder still counts as not recording and
    // start() can be tried again.
    setRecording(true);
}

void VoiceEnrollmentRecorder::handleBuffer(const std::vector<float>& interleaved)
{
    const std::size_t channels = std::max(1u, m_sourceChannels);
    // Whole frames only; the division drops an incomplete one at the end.
    const std::size_t frames = interleaved.size() / channels;
    std::vector<float> converted;
    if (m_converter && frames > 0) {
        speech::PcmBuffer buffer;
        buffer.sampleRate = m_sourceRate;
        buffer.channels.assign(channels, std::vector<float>(frames));
        // Interleaved stereo L0 R0 L1 R1 becomes the two channels L0 L1 and R0 R1, the layout the
        // converter takes.
        for (std::size_t frame = 0; frame < frames; ++frame)
            for (std::size_t channel = 0; channel < channels; ++channel)
                buffer.channels[channel][frame] = interleaved[frame * channels + channel];
        converted = m_converter->process(buffer);
    }
    m_samples.insert(m_samples.end(), converted.begin(), converted.end());
    setInputLevel(measureLevel(interleaved.data(), frames, channels));
    // The seconds of sound received, not of the clock: a loaded machine delivers the buffers
    // late, and "enough speech" by the clock then ended in "Recording too short" from a
    // profile that counts the samples.
    setCapturedSeconds(double(m_samples.size()) / targetSampleRate);
}

// Returns a copy, so sampleCount() stays valid afterwards, and a call while nothing is recording
// gives the last recording again.
std::vector<float> VoiceEnrollmentRecorder::stop()
{
    if (m_isRecording) {
        m_stream.reset();
        setRecording(false);
        setInputLevel(0);
    }
    return m_samples;
}

// Like the setters below, this signals only a real change, and only after the new value is stored,
// so a slot that reads the property sees it.
void VoiceEnrollmentRecorder::setInputLevel(float value)
{
    if (m_inputLevel == value)
        return;
    m_inputLevel = value;
    emit inputLevelChanged();
}

void VoiceEnrollmentRecorder::setCapturedSeconds(double value)
{
    if (m_capturedSeconds == value)
        return;
    m_capturedSeconds = value;
    emit capturedSecondsChanged();
}

void VoiceEnrollmentRecorder::setRecording(bool value)
{
    if (m_isRecording == value)
        return;
    m_isRecording = value;
    emit isRecordingChanged();
}

void VoiceEnrollmentRecorder::setLastError(std::optional<QString> value)
{
    if (m_lastError == value)
        return;
    m_lastError = std::move(value);
    emit lastErrorChanged();
}

}  // namespace tanvo
