/*
 * Carries audio from a producer thread to a worker thread through a ring buffer. push stores
 * samples and signals; run, on the worker thread, takes blocks out, splits them by channel and
 * hands them to m_process. With wall-clock gap filling the same thread also makes silent blocks,
 * so calls to m_process never overlap. They share one m_block, whose contents hold only until the
 * call returns.
 */
#include "audio/CaptureWorker.h"

#include <pthread.h>

namespace tanvo {

namespace {
// Ten seconds of audio absorb any stall of the file system before samples are dropped.
constexpr double ringSeconds = 10.0;
}  // namespace

CaptureWorker::CaptureWorker(std::string name, double sampleRate, std::size_t channels, std::size_t blockFrames,
                             Process process, GapFilling gapFilling)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels ? channels : 1),
      m_blockFrames(blockFrames ? blockFrames : 1), m_process(std::move(process)),
      m_ring(std::size_t(sampleRate * ringSeconds) * (channels ? channels : 1)), m_gapFilling(gapFilling)
{
    m_startedAt = std::chrono::steady_clock::now();
    m_interleaved.resize(m_blockFrames * m_channels);
    m_block.sampleRate = sampleRate;
    m_block.channels.assign(m_channels, std::vector<float>());
    for (auto& channel : m_block.channels)
        channel.reserve(m_blockFrames);
    // Started last, because run uses the buffers sized above.
    m_thread = std::thread([this] { run(); });
    // Linux takes at most 15 characters plus the terminator and refuses a longer name instead of
    // cutting it.
    pthread_setname_np(m_thread.native_handle(), m_name.substr(0, 15).c_str());
}

CaptureWorker::~CaptureWorker()
{
    stop();
}

void CaptureWorker::push(const float* interleaved, std::size_t frames)
{
    m_ring.write(interleaved, frames * m_channels);
    m_receivedFrames.fetch_add(frames, std::memory_order_relaxed);
    // Signalling without the mutex never blocks this thread; a missed wake-up costs at most
    // the worker's 50 ms poll.
    m_wake.notify_one();
}

void CaptureWorker::stop()
{
    // A second call, such as the destructor's after an explicit stop, ends here.
    if (!m_thread.joinable())
        return;
    m_stopping.store(true, std::memory_order_release);
    m_wake.notify_one();
    m_thread.join();
}

void CaptureWorker::run()
{
    for (;;) {
        while (m_ring.available() >= m_blockFrames * m_channels)
            processBlock(m_blockFrames);
        if (m_stopping.load(std::memory_order_acquire)) {
            // Samples pushed after the loop above can make this more than one block, hence the
            // loop below.
            std::size_t rest = m_ring.available() / m_channels;
            while (rest > 0) {
                std::size_t frames = std::min(rest, m_blockFrames);
                processBlock(frames);
                rest -= frames;
            }
            return;
        }
        if (m_gapFilling == GapFilling::wallClock)
            fillGap();
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] {
            return m_ring.available() >= m_blockFrames * m_channels || m_stopping.load(std::memory_order_acquire);
        });
    }
}

void CaptureWorker::fillGap()
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startedAt).count();
    const double expected = elapsed * m_sampleRate;
    // Counting frames as they are pushed includes those still waiting in the ring, so a partial
    // block is not also filled with silence.
    const double have = double(m_receivedFrames.load(std::memory_order_relaxed) + m_silentFrames);
    // A quarter second of tolerance absorbs the server's normal latency and jitter.
    if (expected - have < 0.25 * m_sampleRate)
        return;
    // Stays 50 ms behind the clock. At 48000 Hz after 2 s, 96000 frames are expected; with 72000
    // present, 24000 are lacking and 21600 are filled.
    std::size_t missing = std::size_t(expected - have - 0.05 * m_sampleRate);
    m_silentFrames += missing;
    while (missing > 0) {
        const std::size_t frames = std::min(missing, m_blockFrames);
        for (auto& channel : m_block.channels)
            channel.assign(frames, 0.0f);
        m_process(m_block);
        missing -= frames;
    }
}

void CaptureWorker::processBlock(std::size_t frames)
{
    m_ring.read(m_interleaved.data(), frames * m_channels);
    for (std::size_t channel = 0; channel < m_channels; ++channel) {
        auto& samples = m_block.channels[channel];
        samples.resize(frames);
        for (std::size_t frame = 0; frame < frames; ++frame)
            samples[frame] = m_interleaved[frame * m_channels + channel];
    }
    m_process(m_block);
}

}  // namespace tanvo
