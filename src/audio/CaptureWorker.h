#pragma once

#include "audio/AudioRingBuffer.h"
#include "audio/speech/PcmBuffer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

    // With `GapFilling::wallClock`, stretches in which the server delivers nothing (an idle
    // output's monitor stops while nothing plays) are processed as silence, so that the
    // channel keeps the recording's time line.
    enum class GapFilling { none, wallClock };

    CaptureWorker(std::string name, double sampleRate, std::size_t channels, std::size_t blockFrames, Process process,
                  GapFilling gapFilling = GapFilling::none);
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
    void fillGap();

    std::string m_name;
    double m_sampleRate;
    std::size_t m_channels;
    std::size_t m_blockFrames;
    Process m_process;
    AudioRingBuffer m_ring;
    std::vector<float> m_interleaved;
    speech::PcmBuffer m_block;
    GapFilling m_gapFilling;
    std::atomic<std::size_t> m_receivedFrames{0};
    std::size_t m_silentFrames = 0;
    std::chrono::steady_clock::time_point m_startedAt;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace tanvo
