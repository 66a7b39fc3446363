#pragma once

#include "audio/AudioRingBuffer.h"
#include "audio/speech/PcmBuffer.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tanvo {

// The thread behind one capture path. The sound server's callback only `push`es interleaved
// samples (no lock, no allocation); this worker cuts them into blocks of `blockFrames`, makes
// a non-interleaved buffer and runs `process` with it on its own thread, where files are
// written and copies handed on. `stop` processes what is left (a shorter last block) and joins.
class CaptureWorker {
public:
    using Process = std::function<void(const speech::PcmBuffer& block)>;

    CaptureWorker(std::string name, double sampleRate, std::size_t channels, std::size_t blockFrames, Process process);
    ~CaptureWorker();
    CaptureWorker(const CaptureWorker&) = delete;
    CaptureWorker& operator=(const CaptureWorker&) = delete;

    // Real-time safe.
    void push(const float* interleaved, std::size_t frames);
    void stop();

    std::size_t channels() const { return m_channels; }
    double sampleRate() const { return m_sampleRate; }
    std::size_t droppedFrames() const { return m_ring.droppedSamples() / m_channels; }

private:
    void run();
    void processBlock(std::size_t frames);

    std::string m_name;
    double m_sampleRate;
    std::size_t m_channels;
    std::size_t m_blockFrames;
    Process m_process;
    AudioRingBuffer m_ring;
    std::vector<float> m_interleaved;
    speech::PcmBuffer m_block;
    std::atomic<unsigned> m_wakeups{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace tanvo
