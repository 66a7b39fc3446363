#pragma once

#include "audio/speech/PcmBuffer.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tanvo::speech {

// The rate every recognizer and the speaker embeddings work at.
inline constexpr double recognizerSampleRate = 16000.0;

// The mean of all channels, frame by frame (a copy of the only channel for mono).
std::vector<float> downmixToMono(const PcmBuffer& buffer);

// Converts a stream of buffers to mono at a target rate (libsamplerate). Filter state carries
// over between buffers of one format, so consecutive buffers join without clicks; a buffer in
// another sample rate or channel count restarts the converter for the new format. Buffers already
// mono at the target rate are copied as they are. Not thread-safe: one converter per stream.
class MonoResampler {
public:
    explicit MonoResampler(double targetRate = recognizerSampleRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // The buffer's audio as mono samples at the target rate; empty for an empty buffer or a
    // buffer without a usable sample rate.
    std::vector<float> process(const PcmBuffer& buffer);
    std::vector<float> process(const float* monoSamples, std::size_t count, double sampleRate);

    // Drains what the filter still holds (end of the stream) and restarts it.
    std::vector<float> flush();

    double targetRate() const { return m_targetRate; }

private:
    struct State;
    double m_targetRate;
    std::unique_ptr<State> m_state;
};

// One-shot conversion of mono samples from one rate to another.
std::vector<float> resampleMono(const std::vector<float>& samples, double fromRate, double toRate);

// Mono samples at 16 kHz as the PcmBuffer the recognizers take.
PcmBuffer makeMonoBuffer(std::vector<float> samples, double sampleRate = recognizerSampleRate);

}  // namespace tanvo::speech
