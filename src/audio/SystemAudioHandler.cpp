/*
 * Records the default output's monitor into an encoded file and passes the same blocks to speech
 * recognition. Audio enters through the record stream's callback, is pushed to a CaptureWorker and
 * comes back in handleBlock, which writes it and appends it to the recognition request. The
 * constructor opens the encoder, start builds the sound-server objects, and finish tears down
 * both. One mutex guards the pause flag, the failure state and the writer.
 */
#include "audio/SystemAudioHandler.h"

#include "audio/AudioFiles.h"
#include "audio/CaptureWorker.h"
#include "audio/pulse/PulseContext.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <cerrno>

namespace tanvo {

SystemAudioHandler::SystemAudioHandler(QString outputURL) : m_outputURL(std::move(outputURL))
{
    m_writer = std::make_unique<M4AEncoder>(m_outputURL, sampleRate, 1, 128000, M4AEncoder::Layout::Fragmented);
}

SystemAudioHandler::~SystemAudioHandler()
{
    finish();
}

void SystemAudioHandler::start()
{
    std::string monitor;
    try {
        m_context = std::make_unique<pulse::PulseContext>("Tanvo");
        auto sink = m_context->sink(m_context->serverInfo().defaultSinkName);
        if (!sink)
            throw DomainError(QStringLiteral("CaptureEngine"), 1, QStringLiteral("No display found"));
        monitor = sink->monitorSourceName;
        m_worker = std::make_unique<CaptureWorker>("com.parlwise.capture.audio", sampleRate, 1, 1024,
                                                   [this](const speech::PcmBuffer& block) { handleBlock(block); },
                                                   CaptureWorker::GapFilling::wallClock);
        CaptureWorker* worker = m_worker.get();
        pulse::RecordStream::Options options;
        options.sourceName = monitor;
        options.sampleRate = sampleRate;
        options.channels = 1;
        options.fragmentFrames = 1024;
        options.streamName = "Tanvo system audio";
        // The stream's callback keeps the worker as a raw pointer, so the stream has to be
        // destroyed before the worker. The catch block below and finish both keep that order.
        m_stream = std::make_unique<pulse::RecordStream>(
            *m_context, options, [worker](const float* samples, std::size_t frames) { worker->push(samples, frames); });
    } catch (const pulse::PulseError& error) {
        m_stream.reset();
        m_worker.reset();
        m_context.reset();
        throw DomainError(QStringLiteral("PulseAudio"), error.code(), QString::fromUtf8(error.what()));
    }
}

void SystemAudioHandler::setPaused(bool paused)
{
    std::lock_guard guard(lock);
    m_paused = paused;
}

// Works after a failed start and when called again, as the destructor does: each step skips what
// is already gone.
void SystemAudioHandler::finish()
{
    // Stream first, so that nothing pushes into a dying worker. The lock is taken only after the
    // worker has stopped, because handleBlock needs the same lock to complete a block.
    m_stream.reset();
    if (m_worker)
        m_worker->stop();
    m_worker.reset();
    m_context.reset();
    std::lock_guard guard(lock);
    if (m_writer && !m_failed) {
        try {
            m_writer->finish();
        } catch (const DomainError&) {
        }
    }
    m_writer.reset();
}

void SystemAudioHandler::handleBlock(const speech::PcmBuffer& block)
{
    {
        std::lock_guard guard(lock);
        if (m_paused)
            return;
        if (m_failed) {
            Log::writeLine(QStringLiteral("⚠️ SystemAudioHandler writer failed: ") + (m_failure.isEmpty() ? QStringLiteral("unknown") : m_failure));
        } else if (m_writer) {
            try {
                m_writer->write(block.channels[0].data(), block.frameCount());
            } catch (const DomainError& error) {
                // From here on the writer gets no more blocks, and finish skips closing it. The
                // callback below runs with the lock held, so it must not call setPaused or finish.
                // A code of -28 reaches it as 28, while zero or a positive code becomes EIO.
                m_failed = true;
                m_failure = error.description();
                // The encoder's codes are FFmpeg's, which are negated errno values for I/O.
                if (m_onWriteFailure)
                    m_onWriteFailure(error.code() < 0 ? -error.code() : EIO);
            }
        }
    }
    // Runs outside the lock, so a slow append does not hold up setPaused. A failed file does not
    // stop recognition; only a pause does.
    if (auto request = m_recognitionRequest.get(); request && *request)
        (*request)->append(block);
}

}  // namespace tanvo
