#pragma once

#include <cstddef>
#include <vector>

// The signal routines that find and remove the remote side's speech leaking from the speakers
// into the microphone ("bleed"). Everything works on mono 32-bit float samples at one sample
// rate, in frames of 20 ms (max(rate × 0.02, 1) samples). Pure functions, callable from any
// thread; the live transcriber's bleed suppressor uses them too.
namespace tanvo::BleedSignal {

// max(integer part of sampleRate × 0.02, 1).
std::size_t frameLength(double sampleRate);

// Root mean square of consecutive frames (the last may be shorter); empty for empty input or a
// frame length below 1.
std::vector<float> frameRMS(const std::vector<float>& samples, std::size_t frameLength);

// Delay of the system signal inside the microphone, in samples (a multiple of the frame
// length, 0…12 frames): the lag whose frame-energy envelopes correlate best over the frames in
// which the system side is audible (energy ≥ 0.005, at least 3 of them). 0 when nothing
// qualifies; the smaller lag wins a tie.
long estimateBleedLag(const std::vector<float>& microphone, const std::vector<float>& system, double sampleRate);

// The same for a system window that is longer than the microphone window and ends where it
// ends (the live suppressor's case); at least 2 audible frames per candidate.
long estimateTrailingBleedLag(const std::vector<float>& microphone, const std::vector<float>& system,
                              double sampleRate);

// The microphone minus a smoothly adapted gain times the system signal: sample i is paired with
// system sample i + offset (0 outside the system signal). Per 20 ms block the gain aims at the
// least-squares fit (0…1.1) while the system side is audible and correlates (≥ 0.3), less while
// the microphone is much louder (talk-over); results are clamped to -1…1.
std::vector<float> subtractBleed(const std::vector<float>& microphone, const std::vector<float>& system, long offset,
                                 double sampleRate);

// The live suppressor's name for the same subtraction.
inline std::vector<float> subtractBleedReference(const std::vector<float>& microphone, const std::vector<float>& reference,
                                                 long offset, double sampleRate)
{
    return subtractBleed(microphone, reference, offset, sampleRate);
}

}  // namespace tanvo::BleedSignal
