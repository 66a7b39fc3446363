/*
 * Sets up a PulseTapCapture to record the default output's monitor and runs its start and stop off
 * the main thread. The settings are fixed at construction, and both coroutines act on the one
 * m_capture.
 */
#include "audio/CoreAudioTapCapture.h"

#include "audio/OffMainThread.h"

namespace tanvo {

namespace {
PulseTapCapture::Settings modernSettings(QString outputURL)
{
    PulseTapCapture::Settings settings;
    settings.outputURL = std::move(outputURL);
    // Keeps this application's own sound in the recording.
    settings.excludesOwnProcess = false;
    settings.queueLabel = QStringLiteral("com.zq.ovtem.parlwise.tap.io");
    settings.deviceErrorText = QStringLiteral("Could not resolve default output device (status ");
    settings.tapErrorText = QStringLiteral("Failed to connect to the sound server for the output's monitor (status ");
    settings.tapErrorSuffix = QStringLiteral("Check that the sound server (PulseAudio or PipeWire) is running.");
    settings.startErrorText = QStringLiteral("Failed to start recording the output's monitor (status ");
    return settings;
}
}  // namespace

CoreAudioTapCapture::CoreAudioTapCapture(QString outputURL) : m_capture(modernSettings(std::move(outputURL))) {}

QCoro::Task<void> CoreAudioTapCapture::start()
{
    // The lambda reaches m_capture through this, so the object must outlive the awaited task.
    const auto startCapture = [this] { m_capture.start(); };
    co_await runOffMainThread(startCapture);
}

QCoro::Task<void> CoreAudioTapCapture::stop()
{
    const auto stopCapture = [this] { m_capture.stop(); };
    co_await runOffMainThread(stopCapture);
}

}  // namespace tanvo
