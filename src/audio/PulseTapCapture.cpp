/*
 * Records what the default sink plays and passes it in blocks to a file, a level callback, a
 * recognition request and a buffer callback. When the application's own sound may be included, the
 * sink's monitor feeds the worker directly. Otherwise a mixer opens one monitor per client stream,
 * leaves out this process and sums the rest, paced by the sink's monitor. Either way the worker
 * calls handleBlock(), which copies the shared settings under stateLock. start() builds the chain
 * from the context to the streams, and stop() takes it down with the sources of audio first.
 */
#include "audio/PulseTapCapture.h"

#include "audio/AudioBuffers.h"
#include "audio/CaptureWorker.h"
#include "audio/ChannelFile.h"
#include "audio/pulse/PulseContext.h"
#include "platform/DomainError.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tanvo {

namespace {
constexpr uint32_t tapChannels = 2;
constexpr uint32_t blockFrames = 1024;

// The text must end inside an open bracket, as the number and ")." are appended: "Failed (status "
// with 7 gives "Failed (status 7).".
DomainError statusError(const QString& text, int status, const QString& suffix = {})
{
    return DomainError(QStringLiteral("PulseAudio"), status,
                       suffix.isEmpty() ? text + QString::number(status) + QStringLiteral(").")
                                        : text + QString::number(status) + QStringLiteral("). ") + suffix);
}
}  // namespace

// Mixes the per-stream monitors of the default sink's clients. Everything here runs on the sound
// server's loop thread (or under its lock): the sink's own monitor is the clock, and at each of
// its blocks every client stream contributes what it has buffered, silence when it has nothing.
struct PulseTapCapture::Mixer {
    struct ClientStream {
        uint32_t sinkInput;
        // Declared before the stream so that it is destroyed after it: the stream's callback
        // writes into this ring through a plain pointer.
        std::unique_ptr<AudioRingBuffer> ring;
        std::unique_ptr<pulse::RecordStream> stream;
    };

    pulse::PulseContext* context = nullptr;
    CaptureWorker* worker = nullptr;
    uint32_t sinkIndex = 0;
    std::string monitorName;
    uint32_t sampleRate = 48000;
    int32_t ownProcess = 0;
    bool excludesOwnProcess = false;
    std::vector<std::unique_ptr<ClientStream>> streams;
    // Both scratch buffers get their size in start() and keep it, so the clock callback does not
    // allocate.
    std::vector<float> mix;
    std::vector<float> part;
    // A copy of the list's size that mixedStreamCount() can read without the loop thread's lock.
    std::atomic<std::size_t> streamCount{0};

    void addStream(const pulse::ClientStream& client)
    {
        if (client.deviceIndex != sinkIndex)
            return;
        if (excludesOwnProcess && client.processID == ownProcess)
            return;
        // start() subscribes before it lists the clients, so one client can be reported both ways;
        // a second stream for it would double its sound.
        for (const auto& existing : streams)
            if (existing->sinkInput == client.index)
                return;
        auto entry = std::make_unique<ClientStream>();
        entry->sinkInput = client.index;
        // Room for one second of stereo: 96000 samples at 48 kHz.
        entry->ring = std::make_unique<AudioRingBuffer>(std::size_t(sampleRate) * tapChannels);
        // The ring lives on the heap, so this pointer stays good when the entry moves into the
        // list.
        AudioRingBuffer* ring = entry->ring.get();
        pulse::RecordStream::Options options;
        options.sourceName = monitorName;
        options.sampleRate = sampleRate;
        options.channels = tapChannels;
        options.fragmentFrames = blockFrames;
        // Narrows the sink's monitor to the sound of this one client.
        options.monitorSinkInput = client.index;
        options.streamName = "Tanvo stream monitor";
        try {
            entry->stream = std::make_unique<pulse::RecordStream>(
                *context, options, [ring](const float* samples, std::size_t frames) { ring->write(samples, frames * tapChannels); },
                true);
        } catch (const pulse::PulseError&) {
            return;  // the client went away meanwhile
        }
        streams.push_back(std::move(entry));
        streamCount.store(streams.size());
    }

    void removeStream(uint32_t sinkInput)
    {
        auto found = std::find_if(streams.begin(), streams.end(), [&](const auto& s) { return s->sinkInput == sinkInput; });
        if (found == streams.end())
            return;
        (*found)->stream->disconnectFromLoopThread();
        // The ring goes with the entry, so the stream had to be disconnected first.
        streams.erase(found);
        streamCount.store(streams.size());
    }

    // The clock's block: `frames` frames of the mix go to the worker.
    void onClock(std::size_t frames)
    {
        const std::size_t samples = frames * tapChannels;
        if (mix.size() < samples) {
            // Blocks larger than asked for are rare; cut them into pieces rather than allocate.
            std::size_t chunk = mix.size() / tapChannels;
            // With room for 8192 frames, a block of 20000 is handled as 8192, 8192 and 3616. The
            // mix buffer must have been sized before the clock runs, since a chunk of 0 would keep
            // this loop from ending.
            while (frames > 0) {
                std::size_t now = std::min(frames, chunk);
                onClock(now);
                frames -= now;
            }
            return;
        }
        std::fill(mix.begin(), mix.begin() + long(samples), 0.0f);
        for (auto& entry : streams) {
            // A stream that got ahead of the clock (more than a quarter second) is brought back.
            std::size_t backlog = entry->ring->available();
            const std::size_t limit = std::size_t(sampleRate / 4) * tapChannels;
            // At 48 kHz the limit is 24000 samples. With a clock block of 2048 samples, a backlog
            // of 30000 exceeds 26048, so 6000 old samples are read and thrown away, leaving 24000.
            // Allowing one block on top keeps ordinary jitter from causing cuts.
            while (backlog > limit + samples) {
                std::size_t skip = std::min(backlog - limit, part.size());
                entry->ring->read(part.data(), skip);
                backlog -= skip;
            }
            // A short read adds what there is; the rest of the block gets silence from this
            // stream.
            std::size_t got = entry->ring->read(part.data(), samples);
            for (std::size_t i = 0; i < got; ++i)
                mix[i] += part[i];
        }
        // Clamped after all streams are summed, as the order would matter otherwise: 0.8 + 0.7 -
        // 0.6 is 0.9, but clamping after the second stream would give 0.4.
        for (std::size_t i = 0; i < samples; ++i)
            mix[i] = std::clamp(mix[i], -1.0f, 1.0f);
        worker->push(mix.data(), frames);
    }
};

PulseTapCapture::PulseTapCapture(Settings settings) : m_settings(std::move(settings)) {}

PulseTapCapture::~PulseTapCapture()
{
    stop();
}

void PulseTapCapture::setRecognitionRequest(RecognitionRequestPointer request)
{
    // This copy serves the getter; the one set under the lock is what handleBlock() reads.
    m_recognitionRequest = request;
    std::lock_guard lock(stateLock);
    m_cachedRecognitionRequest = std::move(request);
}

void PulseTapCapture::setOnAudioBuffer(BufferCallback callback)
{
    m_onAudioBuffer = callback;
    std::lock_guard lock(stateLock);
    m_cachedOnAudioBuffer = std::move(callback);
}

void PulseTapCapture::setOnLevel(LevelCallback callback)
{
    m_onLevel = callback;
    std::lock_guard lock(stateLock);
    m_cachedOnLevel = std::move(callback);
}

RecognitionRequestPointer PulseTapCapture::recognitionRequest() const
{
    return m_recognitionRequest;
}

void PulseTapCapture::setPaused(bool paused)
{
    std::lock_guard lock(stateLock);
    m_paused = paused;
}

bool PulseTapCapture::isPaused() const
{
    // The cast lets a const method lock the mutex, which is not declared mutable.
    std::lock_guard lock(const_cast<std::mutex&>(stateLock));
    return m_paused;
}

std::size_t PulseTapCapture::mixedStreamCount() const
{
    return m_mixer ? m_mixer->streamCount.load() : 0;
}

void PulseTapCapture::start()
{
    try {
        m_context = std::make_unique<pulse::PulseContext>("Tanvo");
    } catch (const pulse::PulseError& error) {
        throw statusError(m_settings.tapErrorText, error.code(), m_settings.tapErrorSuffix);
    }
    std::optional<pulse::DeviceInfo> sink;
    try {
        // An empty name means there is no default sink; the sink then stays unset and is reported
        // below with status 0.
        const std::string sinkName = m_context->serverInfo().defaultSinkName;
        if (!sinkName.empty())
            sink = m_context->sink(sinkName);
    } catch (const pulse::PulseError& error) {
        m_context.reset();
        throw statusError(m_settings.deviceErrorText, error.code());
    }
    if (!sink || sink->monitorSourceName.empty()) {
        m_context.reset();
        throw statusError(m_settings.deviceErrorText, 0);
    }
    // A sink that reports a rate of 0 is recorded at 48 kHz. The file, the worker and the streams
    // all use this one rate.
    const uint32_t rate = sink->sampleRate ? sink->sampleRate : 48000;
    try {
        // Opened before the worker exists, because handleBlock() writes to it. If this fails, the
        // context is the one thing to undo.
        m_audioFile = std::make_unique<ChannelFile>(m_settings.outputURL, rate, tapChannels);
        m_audioFile->setOnWriteFailure(m_onWriteFailure);
    } catch (...) {
        m_context.reset();
        throw;
    }
    m_worker = std::make_unique<CaptureWorker>(m_settings.queueLabel.toStdString(), rate, tapChannels, blockFrames,
                                               [this](const speech::PcmBuffer& block) { handleBlock(block); },
                                               CaptureWorker::GapFilling::wallClock);
    CaptureWorker* worker = m_worker.get();
    pulse::RecordStream::Options options;
    options.sourceName = sink->monitorSourceName;
    options.sampleRate = rate;
    options.channels = tapChannels;
    options.fragmentFrames = blockFrames;
    try {
        if (!m_settings.excludesOwnProcess) {
            options.streamName = "Tanvo system audio";
            m_stream = std::make_unique<pulse::RecordStream>(
                *m_context, options, [worker](const float* samples, std::size_t frames) { worker->push(samples, frames); });
        } else {
            m_mixer = std::make_unique<Mixer>();
            Mixer* mixer = m_mixer.get();
            mixer->context = m_context.get();
            mixer->worker = worker;
            mixer->sinkIndex = sink->index;
            mixer->monitorName = sink->monitorSourceName;
            mixer->sampleRate = rate;
            mixer->ownProcess = int32_t(getpid());
            mixer->excludesOwnProcess = true;
            // Eight blocks of stereo, 1024 * 8 * 2 = 16384 samples; the second buffer has the same
            // size because a read can ask for as many samples as the mix holds.
            mixer->mix.resize(std::size_t(blockFrames) * 8 * tapChannels);
            mixer->part.resize(mixer->mix.size());
            pulse::PulseContext* context = m_context.get();
            // Subscribed before the list is fetched: a client that starts between the two steps
            // would be missed the other way round.
            context->subscribeSinkInputs([mixer, context](uint32_t index, bool added) {
                if (!added) {
                    mixer->removeStream(index);
                    return;
                }
                // The event carries just an index, so the client's sink and process are looked up;
                // the answer is empty when there is no such client.
                context->lookUpSinkInput(index, [mixer](std::optional<pulse::ClientStream> client) {
                    if (client)
                        mixer->addStream(*client);
                });
            });
            auto clients = m_context->sinkInputs();
            // The loop thread may already be changing the list through the subscription, hence the
            // lock.
            m_context->withLock([&] {
                for (const auto& client : clients)
                    mixer->addStream(client);
            });
            options.streamName = "Tanvo system audio clock";
            // The clock is started last, when the mixer is set up. Its samples are ignored, as
            // they include this process's own sound; only the frame count matters.
            m_stream = std::make_unique<pulse::RecordStream>(
                *m_context, options, [mixer](const float*, std::size_t frames) { mixer->onClock(frames); });
        }
    } catch (const pulse::PulseError& error) {
        // Some parts may exist and others not; stop() checks each pointer, so it can clear a
        // half-built chain.
        stop();
        throw statusError(m_settings.startErrorText, error.code());
    }
}

void PulseTapCapture::stop()
{
    if (m_context) {
        // Ended first, so that new clients are no longer announced while the streams are taken
        // down.
        m_context->subscribeSinkInputs({});
        m_stream.reset();
        if (m_mixer)
            m_context->withLock([&] {
                // Done under the loop's lock, since its callbacks use the same list and rings.
                for (auto& entry : m_mixer->streams)
                    entry->stream->disconnectFromLoopThread();
                m_mixer->streams.clear();
            });
    }
    // Covers the case without a context; otherwise the stream is already gone.
    m_stream.reset();
    // The worker stops after the streams that push into it and before the file closes, because its
    // blocks are written there.
    if (m_worker)
        m_worker->stop();
    m_worker.reset();
    m_context.reset();
    // The context's callbacks hold a plain pointer to the mixer, so it is freed after the context.
    // Once all pointers are empty, another stop(), such as the destructor's, does nothing.
    m_mixer.reset();
    if (m_audioFile)
        m_audioFile->close();
    m_audioFile.reset();
}

void PulseTapCapture::handleBlock(const speech::PcmBuffer& block)
{
    bool paused;
    RecognitionRequestPointer request;
    BufferCallback onAudioBuffer;
    LevelCallback onLevel;
    {
        // The lock is held for the copying alone. The callbacks run without it, so they may call
        // the setters or setPaused() without blocking on themselves; a block under way still uses
        // the callbacks it copied.
        std::lock_guard lock(stateLock);
        paused = m_paused;
        if (!paused) {
            request = m_cachedRecognitionRequest;
            onAudioBuffer = m_cachedOnAudioBuffer;
            onLevel = m_cachedOnLevel;
        }
    }
    // A block dropped during a pause does not reach the file either, so the pause is missing from
    // the recording rather than silent.
    if (paused || block.frameCount() == 0)
        return;
    if (m_audioFile)
        m_audioFile->write(block);
    if (onLevel)
        onLevel(AudioBuffers::rmsLevel(block));
    if (request)
        request->append(block);
    if (onAudioBuffer)
        onAudioBuffer(block);
}

}  // namespace tanvo
