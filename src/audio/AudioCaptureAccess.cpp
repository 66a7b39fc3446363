/*
 * Finds out what can be recorded by asking the sound server. The microphone probe opens a short
 * stream on the default source, whose callback fills a PeakMeter while the worker thread sleeps
 * and polls it. The output check opens no stream and only looks up the default sink's monitor
 * source. Both run their blocking work through runOffMainThread(), and a PulseError becomes an
 * ordinary negative result.
 */
#include "audio/AudioCaptureAccess.h"

#include "audio/OffMainThread.h"
#include "audio/pulse/PulseContext.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace tanvo::AudioCaptureAccess {

namespace {

// What the stream callback (on the sound server's thread) hands to the waiting thread, without a
// lock.
struct PeakMeter {
    std::atomic<std::size_t> frames{0};
    std::atomic<float> peak{0.0f};

    // The block's own peak is found first, so the shared value is touched once per block and not
    // once per sample.
    void add(const float* samples, std::size_t count)
    {
        float local = 0.0f;
        for (std::size_t i = 0; i < count; ++i)
            local = std::max(local, std::fabs(samples[i]));
        float seen = peak.load();
        // A failed exchange reloads `seen`, so the loop ends once the stored peak is at least as
        // high as this block's.
        while (local > seen && !peak.compare_exchange_weak(seen, local)) {
        }
    }
};

constexpr int firstBufferGraceMs = 2000;

MicrophoneProbe recordBriefly(int durationMs)
{
    MicrophoneProbe result;
    try {
        pulse::PulseContext context("Tanvo microphone check");
        const auto source = context.source(context.serverInfo().defaultSourceName);
        // The stream below is opened with the source's own rate and channel count, so neither may
        // be zero.
        if (!source || source->sampleRate == 0 || source->channels == 0) {
            result.failure = QStringLiteral("No microphone is available.");
            return result;
        }
        // Declared outside the stream's block because the callback holds a reference to it and
        // must not outlive it.
        PeakMeter meter;
        pulse::RecordStream::Options options;
        options.sourceName = source->name;
        options.sampleRate = source->sampleRate;
        options.channels = source->channels;
        options.fragmentFrames = 1024;
        options.streamName = "Tanvo microphone check";
        const uint32_t channels = source->channels;
        {
            pulse::RecordStream stream(context, options, [&meter, channels](const float* interleaved, std::size_t frames) {
                meter.add(interleaved, frames * channels);
                // Counted after the peak is stored, so a waiting thread that sees frames also sees
                // their level.
                meter.frames += frames;
            });
            // Listens for the whole duration, and longer while no buffer has come yet (a source
            // may take a moment to start delivering), up to a limit.
            const auto start = std::chrono::steady_clock::now();
            const auto end = start + std::chrono::milliseconds(durationMs);
            const auto limit = start + std::chrono::milliseconds(std::max(durationMs, 0) + firstBufferGraceMs);
            // For 300 ms the end is at 300 and the limit at 2300. Audio arriving at 100 ms stops
            // the wait at about 300, a first buffer at 900 ms stops it within one 20 ms sleep, and
            // no audio at all runs to 2300.
            for (auto now = start; now < limit && (now < end || meter.frames.load() == 0); now = std::chrono::steady_clock::now())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        result.isAvailable = meter.frames.load() > 0;
        // Float samples can exceed full scale, so the peak is capped to keep the reported range.
        result.peakLevel = std::min(meter.peak.load(), 1.0f);
        if (!result.isAvailable)
            result.failure = QStringLiteral("The microphone delivered no audio.");
    } catch (const pulse::PulseError& error) {
        // isAvailable keeps its default of false here, and the error's text becomes the reason.
        result.failure = QString::fromUtf8(error.what());
    }
    return result;
}

}  // namespace

QCoro::Task<MicrophoneProbe> probeMicrophone(int durationMs)
{
    // recordBriefly() sleeps for the whole recording, which would freeze the interface on the main
    // thread.
    auto recording = runOffMainThread([durationMs] { return recordBriefly(durationMs); });
    co_return co_await recording;
}

QCoro::Task<bool> canRecordSystemOutput()
{
    auto checking = runOffMainThread([] {
        try {
            pulse::PulseContext context("Tanvo output check");
            const auto sink = context.sink(context.serverInfo().defaultSinkName);
            if (!sink || sink->monitorSourceName.empty())
                return false;
            const auto monitor = context.source(sink->monitorSourceName);
            // A listed monitor with at least one channel is enough; nothing is recorded to confirm
            // it.
            return monitor.has_value() && monitor->channels > 0;
        } catch (const pulse::PulseError&) {
            return false;
        }
    });
    co_return co_await checking;
}

}  // namespace tanvo::AudioCaptureAccess
