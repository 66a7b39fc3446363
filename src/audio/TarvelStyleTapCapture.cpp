/*
 * Wraps a PulseTapCapture with its own settings and error texts, and offers a probe that finds out
 * whether system audio can be heard at all. Starting and stopping run through runOffMainThread and
 * are awaited as coroutines. The probe builds a temporary capture, plays a tone into the default
 * output, and compares the highest level reported by the capture's callback with a fixed
 * threshold. That peak is shared between the callback and the coroutine under the tracker's lock.
 */
#include "audio/TarvelStyleTapCapture.h"

#include "audio/AudioFiles.h"
#include "audio/pulse/PulseContext.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>
#include "audio/OffMainThread.h"
#include "platform/WorkerPool.h"
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <cmath>
#include <thread>

namespace tanvo {

namespace {
PulseTapCapture::Settings tarvelSettings(QString outputURL, bool excludesOwnProcess)
{
    PulseTapCapture::Settings settings;
    settings.outputURL = std::move(outputURL);
    settings.excludesOwnProcess = excludesOwnProcess;
    settings.queueLabel = QStringLiteral("com.zq.ovtem.parlwise.tarvel.io");
    // These three texts end at an open "(status ", so they are not complete messages by
    // themselves.
    settings.deviceErrorText = QStringLiteral("Could not resolve default output device for per-app capture (status ");
    settings.tapErrorText = QStringLiteral("Failed to connect to the sound server for per-app capture (status ");
    settings.tapErrorSuffix =
        QStringLiteral("Check that the sound server (PulseAudio or PipeWire) is running.");
    settings.startErrorText = QStringLiteral("Failed to start per-app capture of the output streams (status ");
    return settings;
}

// Probe peaks must lie above this value to count as sound; a peak exactly on it is still silence.
constexpr float audibleLevel = 0.0005f;
}  // namespace

QString systemAudioTCCRequestResultText(SystemAudioTCCRequestResult result)
{
    switch (result) {
    case SystemAudioTCCRequestResult::apiUnavailable:
        return QStringLiteral("The sound server asks no permission for audio capture.");
    case SystemAudioTCCRequestResult::alreadyAuthorized:
        return QStringLiteral("The system already reports audio capture as allowed.");
    case SystemAudioTCCRequestResult::deniedBeforePrompt:
        return QStringLiteral("The system reports audio capture as denied before asking.");
    case SystemAudioTCCRequestResult::granted:
        return QStringLiteral("The system allowed audio capture.");
    case SystemAudioTCCRequestResult::denied:
        return QStringLiteral("The system denied audio capture.");
    }
    return {};
}

// Only the output path and the exclusion flag reach the capture; the tap name and the private flag
// are kept just for their accessors.
TarvelStyleTapCapture::TarvelStyleTapCapture(QString outputURL, bool usesPrivateTap, QString tapName,
                                             bool excludesOwnProcessFromTap)
    : m_usesPrivateTap(usesPrivateTap), m_tapName(std::move(tapName)), m_excludesOwnProcessFromTap(excludesOwnProcessFromTap),
      m_capture(tarvelSettings(std::move(outputURL), excludesOwnProcessFromTap))
{
}

QCoro::Task<void> TarvelStyleTapCapture::start()
{
    // The lambda captures this, so the object must stay alive until the returned task has
    // finished. The same holds for stop.
    const auto startCapture = [this] { m_capture.start(); };
    co_await runOffMainThread(startCapture);
}

QCoro::Task<void> TarvelStyleTapCapture::stop()
{
    const auto stopCapture = [this] { m_capture.stop(); };
    co_await runOffMainThread(stopCapture);
}

std::vector<float> TarvelStyleTapCapture::probeTone(uint32_t sampleRate)
{
    // A short chime: 0.3 s of 880 Hz with soft edges, stereo.
    const std::size_t frames = std::size_t(sampleRate * 0.3);
    // Two interleaved channels: at 48000 Hz the tone has 14400 frames, hence 28800 samples.
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        double t = double(i) / sampleRate;
        // The smallest term wins: a 20 ms rise, a flat middle at 1, and a 50 ms fall. At t = 0.01
        // the factor is 0.5, and at t = 0.275 it is 0.5 again. Starting and ending near zero
        // avoids clicks.
        double envelope = std::min({1.0, t / 0.02, (0.3 - t) / 0.05});
        float value = float(0.3 * envelope * std::sin(2 * M_PI * 880 * t));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

// Runs capture start, tone, wait, capture stop and file removal in that order. The returned flag
// says whether sound was heard, and the text joins the permission sentence with the outcome of the
// recording.
QCoro::Task<std::pair<bool, QString>> TarvelStyleTapCapture::probeSystemAudioPermission()
{
    // There is no permission database for audio here: the request is unavailable and the test
    // recording below gives the answer.
    const auto result = SystemAudioTCCRequestResult::apiUnavailable;
    const QString resultText = systemAudioTCCRequestResultText(result);
    Log::writeLine(QStringLiteral("🎙️ SystemAudioProbe: permission request: ") + resultText);

    // The fresh UUID keeps two probes from sharing a file. The recording itself is never read,
    // since only its levels matter, and both exits delete it.
    const QString probePath = TemporaryFiles::filePath(QStringLiteral("tanvo-system-audio-permission-")
                                                       + uuidText(QUuid::createUuid()) + QStringLiteral(".caf"));
    // The last argument leaves this process in the recording. The tone is played by this same
    // process, so excluding it would make the probe deaf to its own tone.
    auto capture = std::make_shared<TarvelStyleTapCapture>(probePath, false,
                                                           QStringLiteral("Tanvo System Audio Permission Probe"), false);
    auto tracker = std::make_shared<SystemAudioProbeLevelTracker>();
    // The callback owns a share of the tracker, so the tracker lives as long as the callback does,
    // even beyond this coroutine.
    capture->setOnLevel([tracker](float level) {
        std::lock_guard lock(tracker->lock);
        if (level > tracker->peakLevel)
            tracker->peakLevel = level;
    });
    // C++ does not allow co_await inside a catch handler. The error is therefore carried out as
    // text, and the awaited cleanup follows after the try block; a null string means that the
    // start succeeded.
    QString failure;
    try {
        co_await capture->start();
    } catch (const std::exception& error) {
        const auto* domain = dynamic_cast<const DomainError*>(&error);
        failure = domain ? domain->description() : QString::fromUtf8(error.what());
    }
    if (!failure.isNull()) {
        co_await capture->stop();
        QFile::remove(probePath);
        Log::writeLine(QStringLiteral("🎙️ SystemAudioProbe: test recording failed: ") + failure);
        co_return std::make_pair(false, resultText + QStringLiteral(" A test recording of the output failed: ") + failure);
    }
    // The test tone plays on the default output while the capture listens.
    auto tone = QtConcurrent::run(WorkerPool::shared(), [] {
        try {
            pulse::PulseContext context("Tanvo");
            pulse::PlaybackStream::play(context, probeTone(48000), 48000, 2);
        } catch (const std::exception&) {
            // No tone: the probe then reports what it heard without it.
        }
    });
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1800);
    // Suspends the coroutine instead of blocking the thread, so the thread needs a running event
    // loop for the timer to fire.
    co_await timer;
    // The wait is 1.8 s for a 0.3 s tone, but playback may start late. Awaiting the tone before
    // stopping keeps the capture open until playback has returned.
    co_await tone;
    co_await capture->stop();
    QFile::remove(probePath);
    float peak;
    {
        std::lock_guard lock(tracker->lock);
        peak = tracker->peakLevel;
    }
    const bool audible = peak > audibleLevel;
    const QString probeText = audible ? QStringLiteral("A test recording of the output captured audible sound.")
                                      : QStringLiteral("A test recording of the output started, but the sound server returned silence.");
    Log::writeLine(QStringLiteral("🎙️ SystemAudioProbe: ") + probeText);
    co_return std::make_pair(audible, resultText + QStringLiteral(" ") + probeText);
}

}  // namespace tanvo
