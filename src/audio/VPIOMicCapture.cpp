/*
 * Runs the microphone through WebRTC's echo canceller with the default output's monitor as
 * reference and hands the cleaned blocks to the file, the recognizer and the callbacks. start()
 * builds the canceller, the server connection, the file and the worker before the streams, because
 * the stream callbacks hold plain pointers to the worker and the ring buffer; stop() therefore
 * takes the streams down first. Those callbacks only store samples, and handleInput() does the
 * processing when the worker calls it. A count of far frames received and one of near frames
 * processed keep the reference ahead of the microphone.
 */
#include "audio/VPIOMicCapture.h"

#include "audio/AudioBuffers.h"
#include "audio/AudioRingBuffer.h"
#include "audio/CaptureWorker.h"
#include "audio/ChannelFile.h"
#include "audio/pulse/PulseContext.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tanvo {

namespace {
// The sound server's typical round trip from output to monitor and microphone; the canceller's
// delay-agnostic mode refines it.
constexpr int streamDelayMs = 40;
}  // namespace

// The canceller with its scratch buffers, each one frame long, so that a block is processed
// without allocating them anew. It is complete only in this source file, which is why the
// destructor of the owning class has to be defined here too.
struct VPIOMicCapture::Processor {
    std::unique_ptr<webrtc::AudioProcessing> processing;
    webrtc::StreamConfig config;
    std::size_t frameLength;
    std::vector<float> far;
    std::vector<float> near;
    std::vector<float> out;
};

// Keeps the status as the error's code and repeats it in the text: status -3 in the step "Enabling
// echo cancellation" reads "Enabling echo cancellation failed (status -3)".
DomainError VPIOMicCapture::makeStatusError(int status, const QString& step)
{
    return DomainError(QStringLiteral("VPIOMicCapture"), status,
                       step + QStringLiteral(" failed (status ") + QString::number(status) + QStringLiteral(")"));
}

VPIOMicCapture::VPIOMicCapture(QString outputURL, double sampleRate) : m_outputURL(std::move(outputURL)), m_sampleRate(sampleRate)
{
    // The canceller works in 10 ms frames, so a hundredth of the rate has to be a whole number of
    // samples: 44100 gives 441 and passes, while 22050 would give 220.5 and is refused.
    if (sampleRate < 8000 || sampleRate > 48000 || int(sampleRate) % 100 != 0)
        throw DomainError(QStringLiteral("VPIOMicCapture"), -1, QStringLiteral("The echo canceller cannot take this sample rate"));
}

VPIOMicCapture::~VPIOMicCapture()
{
    stop();
}

void VPIOMicCapture::start()
{
    webrtc::Config config;
    // Config takes ownership of the objects given to Set, so they are not deleted here.
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    // The canceller stays in a local until the connection and the file exist; an exception before
    // that frees it and leaves m_processor as it was.
    auto processor = std::make_unique<Processor>();
    processor->processing.reset(webrtc::AudioProcessing::Create(config));
    if (!processor->processing)
        throw makeStatusError(-1, QStringLiteral("Creating the echo canceller"));
    auto* apm = processor->processing.get();
    if (int status = apm->echo_cancellation()->Enable(true); status != 0)
        throw makeStatusError(status, QStringLiteral("Enabling echo cancellation"));
    apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
    // With drift compensation on, WebRTC would expect a drift value before every processed frame;
    // none is supplied here.
    apm->echo_cancellation()->enable_drift_compensation(false);
    // No automatic gain control: WebRTC's digital gain control lifts the residual echo along
    // with quiet speech and undoes much of the cancellation (the recognizer's copy is boosted
    // four times separately).
    apm->gain_control()->Enable(false);
    apm->high_pass_filter()->Enable(true);
    processor->config = webrtc::StreamConfig(int(m_sampleRate), 1);
    processor->frameLength = processor->config.num_frames();
    processor->far.resize(processor->frameLength);
    processor->near.resize(processor->frameLength);
    processor->out.resize(processor->frameLength);
    // The four entries are the microphone's input and output and the reference's input and output.
    // They share one mono format, so the canceller resamples nothing between its ends and one
    // StreamConfig serves every call.
    webrtc::ProcessingConfig processingConfig = {{processor->config, processor->config, processor->config, processor->config}};
    if (int status = apm->Initialize(processingConfig); status != 0)
        throw makeStatusError(status, QStringLiteral("Setting up the echo canceller"));

    try {
        m_context = std::make_unique<pulse::PulseContext>("Tanvo");
    } catch (const pulse::PulseError& error) {
        throw makeStatusError(error.code(), QStringLiteral("Connecting to the sound server"));
    }
    // Stays empty when the server reports no such sink. The microphone is then recorded without a
    // reference stream, and handleInput() neither waits nor finds far frames.
    std::string monitor;
    try {
        auto server = m_context->serverInfo();
        if (auto sink = m_context->sink(server.defaultSinkName))
            monitor = sink->monitorSourceName;
    } catch (const pulse::PulseError& error) {
        m_context.reset();
        throw makeStatusError(error.code(), QStringLiteral("Finding the default output's monitor source"));
    }
    {
        // The file is opened and given its failure callback before the lock is taken, so the lock
        // covers just the handover. An error from opening it reaches the caller unwrapped.
        auto file = std::make_unique<ChannelFile>(m_outputURL, m_sampleRate, 1);
        file->setOnWriteFailure(m_onWriteFailure);
        std::lock_guard lock(m_fileLock);
        m_audioFile = std::move(file);
    }
    m_processor = std::move(processor);
    // The size is one second of mono samples at this rate: 48,000 at 48 kHz, or 100 canceller
    // frames.
    m_farEnd = std::make_unique<AudioRingBuffer>(std::size_t(m_sampleRate));
    m_worker = std::make_unique<CaptureWorker>("tanvo.vpio.input", m_sampleRate, 1, m_processor->frameLength,
                                               [this](const speech::PcmBuffer& block) { handleInput(block); },
                                               CaptureWorker::GapFilling::wallClock);
    // The stream callbacks capture these plain pointers, not the object's members. The worker and
    // the ring buffer must therefore outlive both streams, which stop() ensures by its order.
    CaptureWorker* worker = m_worker.get();
    AudioRingBuffer* farEnd = m_farEnd.get();
    std::atomic<std::size_t>* farFrames = &m_farFramesReceived;
    try {
        pulse::RecordStream::Options micOptions;
        micOptions.sampleRate = uint32_t(m_sampleRate);
        micOptions.channels = 1;
        // The server hands over 40 ms at a time (fewer wake-ups); the canceller works in 10 ms.
        micOptions.fragmentFrames = uint32_t(m_processor->frameLength * 4);
        micOptions.streamName = "Tanvo microphone (echo-cancelled)";
        if (!monitor.empty()) {
            pulse::RecordStream::Options farOptions = micOptions;
            farOptions.sourceName = monitor;
            farOptions.streamName = "Tanvo echo reference";
            // The reference stream is opened before the microphone, so the far end can start
            // filling before microphone samples reach the worker.
            m_farStream = std::make_unique<pulse::RecordStream>(
                *m_context, farOptions, [farEnd, farFrames](const float* samples, std::size_t frames) {
                    farEnd->write(samples, frames);
                    // Counted after the samples are in the ring, with release order: a worker that
                    // reads the new count with acquire order also sees the samples it stands for.
                    farFrames->fetch_add(frames, std::memory_order_release);
                });
        }
        m_micStream = std::make_unique<pulse::RecordStream>(
            *m_context, micOptions, [worker](const float* samples, std::size_t frames) { worker->push(samples, frames); });
    } catch (const pulse::PulseError& error) {
        // The reference stream may already be running when the microphone fails, so everything
        // built so far is taken down before the error leaves.
        stop();
        throw makeStatusError(error.code(), QStringLiteral("Starting the microphone and echo reference streams"));
    }
    Log::writeLine(QStringLiteral("🎙️ Echo-cancelled mic started — sampleRate=%1 channels=1")
                       .arg(QString::number(m_sampleRate, 'f', 1)));
}

// The order matters. The streams go first, as their callbacks use the worker and the ring buffer;
// the worker stops next, while the file, the canceller and the ring that handleInput() uses still
// exist. Empty pointers are passed over, so a second call, or the destructor's call after an
// explicit stop, does nothing more.
void VPIOMicCapture::stop()
{
    m_micStream.reset();
    m_farStream.reset();
    if (m_worker)
        m_worker->stop();
    m_worker.reset();
    m_context.reset();
    {
        // The lock is the one handleInput() holds while writing, so the file cannot be closed in
        // the middle of a write.
        std::lock_guard lock(m_fileLock);
        m_audioFile.reset();
    }
    m_processor.reset();
    m_farEnd.reset();
}

void VPIOMicCapture::handleInput(const speech::PcmBuffer& block)
{
    Processor& processor = *m_processor;
    const std::size_t frames = block.frameCount();
    if (frames == 0)
        return;
    // The far end first: everything the output played up to now, in canceller frames. Its
    // frames for this block may arrive a moment after the microphone's; the canceller needs the
    // reference before the echo, so wait for it briefly (this is the worker, not the server's
    // thread).
    if (m_farStream) {
        const auto& samples = block.channels[0];
        // A block of exact zeros holds no echo to cancel, so it does not wait for the reference.
        const bool silent = std::all_of(samples.begin(), samples.end(), [](float sample) { return sample == 0.0f; });
        // At most 30 sleeps of 1 ms. With 4,800 near frames processed, a block of 480 waits until
        // 5,280 far frames have arrived. If just 5,000 have come when the waiting ends, the near
        // count becomes 5,000 rather than 5,280, so the next block waits for 5,480 and the
        // shortfall is not waited for again.
        for (int waited = 0; !silent && waited < 30
                             && m_farFramesReceived.load(std::memory_order_acquire) < m_nearFramesProcessed + frames;
             ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Never more than one wait per hiccup: a far end that fell behind is caught up with.
        m_nearFramesProcessed = std::min(m_nearFramesProcessed + frames, m_farFramesReceived.load(std::memory_order_acquire));
    }
    // Only whole frames are taken; the rest stays in the ring for the next block. With 1,000
    // samples waiting and frames of 480, two are processed and 40 samples remain. The output goes
    // back into the same buffer and is overwritten by the next read, since feeding the canceller
    // is all that is wanted.
    while (m_farEnd->available() >= processor.frameLength) {
        m_farEnd->read(processor.far.data(), processor.frameLength);
        const float* source[] = {processor.far.data()};
        float* target[] = {processor.far.data()};
        processor.processing->ProcessReverseStream(source, processor.config, processor.config, target);
    }
    int status = 0;
    if (frames == processor.frameLength) {
        std::copy(block.channels[0].begin(), block.channels[0].end(), processor.near.begin());
        // WebRTC expects the delay to be set again before each ProcessStream call while echo
        // cancellation is on.
        processor.processing->set_stream_delay_ms(streamDelayMs);
        const float* source[] = {processor.near.data()};
        float* target[] = {processor.out.data()};
        status = processor.processing->ProcessStream(source, processor.config, processor.config, target);
    } else {
        // The last, shorter block at stop passes through unprocessed.
        std::copy(block.channels[0].begin(), block.channels[0].end(), processor.out.begin());
    }
    // A failed block reaches neither the file nor the callbacks and is not counted. Failures are
    // logged only until a first block has succeeded.
    if (status != 0) {
        if (m_renderCallCount == 0)
            Log::writeLine(QStringLiteral("⚠️ Echo canceller failed to process the mic: ") + QString::number(status));
        return;
    }
    if (++m_renderCallCount == 1)
        Log::writeLine(QStringLiteral("🎙️ Echo-cancelled mic first input buffer: %1 frames").arg(frames));
    // The pause is tested after the canceller has run, so it keeps following the echo path during
    // a pause and resumes already adapted. Paused blocks still count as render calls, but nobody
    // receives them.
    if (isPaused.load())
        return;
    speech::PcmBuffer cleaned;
    cleaned.sampleRate = m_sampleRate;
    // Cut to the block's own length: after a short block the end of the buffer still holds samples
    // of the frame before.
    cleaned.channels.assign(1, std::vector<float>(processor.out.begin(), processor.out.begin() + long(frames)));
    {
        std::lock_guard lock(m_fileLock);
        if (m_audioFile)
            m_audioFile->write(cleaned);
    }
    // The gain works on a copy, so the file and the level keep the natural loudness. A sample of
    // 0.2 becomes 0.8; one of 0.3 would become 1.2 and is held at 1.0.
    speech::PcmBuffer boosted = cleaned;
    for (float& sample : boosted.channels[0])
        sample = std::clamp(sample * 4.0f, -1.0f, 1.0f);
    // Two tests, because the published holder can be null and so can the request inside it; the
    // callbacks below follow the same pattern.
    if (auto request = m_recognitionRequest.get(); request && *request)
        (*request)->append(boosted);
    if (auto callback = m_onAudioBuffer.get(); callback && *callback)
        (*callback)(boosted);
    if (auto callback = m_onLevel.get(); callback && *callback)
        (*callback)(AudioBuffers::meanAbsoluteLevel(cleaned));
}

}  // namespace tanvo
