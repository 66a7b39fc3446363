#pragma once

#include <cstdint>
#include <vector>

namespace tanvo::speech {

// Signal routines for removing the loudspeaker's sound (the system channel) from the microphone.
// All are pure and never fail; sample rates in Hz; frames are max(rate × 0.02, 1) samples.

// Root mean square of consecutive frames (the last one may be shorter); empty for empty input or
// a frame length below 1.
std::vector<float> frameRMS(const std::vector<float>& samples, std::int64_t frameLength);

// Delay of the microphone behind the system signal, both covering the same span from their start:
// the candidate of 0 ... 12 frames with the best normalised envelope correlation (at least 3
// active system frames, energy ≥ 0.005), times the frame length; 0 when none qualifies.
std::int64_t estimateBleedLag(const std::vector<float>& microphone, const std::vector<float>& system, double sampleRate);

// The same for a system window longer than the microphone window that ends where the microphone
// window ends (at least 2 active frames); 0 when the system window is shorter.
std::int64_t estimateTrailingBleedLag(const std::vector<float>& microphone, const std::vector<float>& system,
                                      double sampleRate);

// Adaptive subtraction: microphone sample i is paired with system sample offset + i (0 outside
// the system signal); block by block the part of the microphone that a scaled copy of the system
// explains is removed while the system is audible (≥ 0.005) and correlated (≥ 0.3), less of it when
// the microphone is much louder (talk-over). Result has the microphone's length, clamped to −1 ... 1.
std::vector<float> subtractBleed(const std::vector<float>& microphone, const std::vector<float>& system,
                                 std::int64_t offset, double sampleRate);

}  // namespace tanvo::speech
