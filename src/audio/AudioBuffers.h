#pragma once

#include "audio/speech/PcmBuffer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tanvo::AudioBuffers {

// A copy with every sample times `gain`, clamped to -1…1; nothing when the gain is exactly 1.0
// or the buffer holds no samples (the caller then uses the buffer as it came).
std::optional<speech::PcmBuffer> applyGain(const speech::PcmBuffer& buffer, float gain);

// A deep copy; nothing when the buffer holds no channel data.
std::optional<speech::PcmBuffer> copyBuffer(const speech::PcmBuffer& buffer);

// The level shown for a microphone: mean absolute value of the first channel over its first
// min(frames, 1024) frames; 0 for an empty buffer.
float meanAbsoluteLevel(const speech::PcmBuffer& buffer);
float meanAbsoluteLevel(const float* samples, std::size_t count);

// Root mean square of every sample of every channel; 0 for an empty buffer.
float rmsLevel(const speech::PcmBuffer& buffer);

// Writes the mean of the channels of each frame into `mono` (resized to the frame count).
void downmixToMono(const speech::PcmBuffer& buffer, std::vector<float>& mono);

// Interleaves into `out` with `channels` channels: missing source channels are zero-filled,
// surplus ones dropped. `out` is resized to frames × channels.
void interleave(const speech::PcmBuffer& buffer, std::size_t channels, std::vector<float>& out);

}  // namespace tanvo::AudioBuffers
