#pragma once

#include <cstddef>
#include <vector>

namespace tanvo::speech {

// A block of 32-bit float audio, one sample vector per channel (non-interleaved), all channels of
// equal length. This is the unit capture hands to transcription and recognition.
struct PcmBuffer {
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    std::size_t frameCount() const { return channels.empty() ? 0 : channels.front().size(); }
    std::size_t channelCount() const { return channels.size(); }
    double durationSeconds() const { return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0; }
};

}  // namespace tanvo::speech
