/*
 * Turns multi-channel audio of varying rates into mono samples at one target rate. A buffer is
 * downmixed if needed and then run through a libsamplerate converter, which is created on first
 * need and kept between calls together with its filter state. The end of a stream therefore comes
 * out only when flush follows the last process call, as resampleMono does for a single clip.
 */
#include "audio/speech/AudioConversion.h"

#include <samplerate.h>

#include <cmath>

namespace tanvo::speech {

std::vector<float> downmixToMono(const PcmBuffer& buffer)
{
    const std::size_t frames = buffer.frameCount();
    if (buffer.channels.empty())
        return {};
    if (buffer.channels.size() == 1)
        return buffer.channels.front();
    std::vector<float> mono(frames, 0.0f);
    const float scale = 1.0f / float(buffer.channels.size());
    for (const auto& channel : buffer.channels) {
        // A channel shorter than the buffer counts as silence past its end, yet still takes part
        // in the divisor: 0.8 beside an ended second channel gives 0.4.
        const std::size_t count = std::min(frames, channel.size());
        for (std::size_t i = 0; i < count; ++i)
            mono[i] += channel[i];
    }
    for (auto& sample : mono)
        sample *= scale;
    return mono;
}

struct MonoResampler::State {
    SRC_STATE* converter = nullptr;
    double sourceRate = 0;

    ~State()
    {
        if (converter)
            src_delete(converter);
    }
};

MonoResampler::MonoResampler(double targetRate) : m_targetRate(targetRate), m_state(std::make_unique<State>()) {}

// Defined here because destroying the unique_ptr needs the complete State.
MonoResampler::~MonoResampler() = default;

std::vector<float> MonoResampler::process(const PcmBuffer& buffer)
{
    if (buffer.frameCount() == 0)
        return {};
    if (buffer.channels.size() == 1)
        return process(buffer.channels.front().data(), buffer.frameCount(), buffer.sampleRate);
    const auto mono = downmixToMono(buffer);
    return process(mono.data(), mono.size(), buffer.sampleRate);
}

std::vector<float> MonoResampler::process(const float* monoSamples, std::size_t count, double sampleRate)
{
    // Written as a negation so that NaN is refused too.
    if (count == 0 || !(sampleRate > 0) || !std::isfinite(sampleRate))
        return {};
    if (sampleRate == m_targetRate)
        return std::vector<float>(monoSamples, monoSamples + count);
    // A converter is tied to one source rate here; a new rate replaces it, and whatever the old
    // filter held goes with it.
    if (!m_state->converter || m_state->sourceRate != sampleRate) {
        if (m_state->converter)
            src_delete(m_state->converter);
        int error = 0;
        m_state->converter = src_new(SRC_SINC_FASTEST, 1, &error);
        m_state->sourceRate = sampleRate;
        if (!m_state->converter)
            return {};
    }
    const double ratio = m_targetRate / sampleRate;
    // An estimate with some slack: 1000 frames from 48000 to 16000 Hz give 334 + 64 = 398. The
    // loop below grows it if that falls short.
    std::vector<float> output(std::size_t(std::ceil(double(count) * ratio)) + 64);
    SRC_DATA data{};
    data.data_in = monoSamples;
    data.input_frames = long(count);
    data.data_out = output.data();
    data.output_frames = long(output.size());
    data.src_ratio = ratio;
    // More input may follow, so the filter keeps its tail for the next call or for flush.
    data.end_of_input = 0;
    std::size_t produced = 0;
    while (true) {
        if (src_process(m_state->converter, &data) != 0)
            return {};
        produced += std::size_t(data.output_frames_gen);
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        if (data.input_frames <= 0)
            break;
        if (produced >= output.size())
            output.resize(output.size() * 2);
        // Recomputed on each round, since a resize may have moved the storage.
        data.data_out = output.data() + produced;
        data.output_frames = long(output.size() - produced);
    }
    output.resize(produced);
    return output;
}

std::vector<float> MonoResampler::flush()
{
    if (!m_state->converter)
        return {};
    std::vector<float> output(4096);
    float silence = 0.0f;
    SRC_DATA data{};
    data.data_in = &silence;
    // No input is left to give; `silence` just provides a valid pointer and is not read.
    data.input_frames = 0;
    data.data_out = output.data();
    data.output_frames = long(output.size());
    data.src_ratio = m_targetRate / m_state->sourceRate;
    data.end_of_input = 1;
    std::size_t produced = 0;
    // Repeats until a call yields no frames, as the tail may take several rounds.
    while (src_process(m_state->converter, &data) == 0 && data.output_frames_gen > 0) {
        produced += std::size_t(data.output_frames_gen);
        if (produced >= output.size())
            output.resize(output.size() * 2);
        data.data_out = output.data() + produced;
        data.output_frames = long(output.size() - produced);
    }
    output.resize(produced);
    // After the end of input the converter must be reset before it can start another stream; it
    // keeps its source rate.
    src_reset(m_state->converter);
    return output;
}

std::vector<float> resampleMono(const std::vector<float>& samples, double fromRate, double toRate)
{
    if (fromRate == toRate)
        return samples;
    MonoResampler resampler(toRate);
    auto output = resampler.process(samples.data(), samples.size(), fromRate);
    const auto tail = resampler.flush();
    output.insert(output.end(), tail.begin(), tail.end());
    return output;
}

// Labels the samples with the rate without converting them.
PcmBuffer makeMonoBuffer(std::vector<float> samples, double sampleRate)
{
    PcmBuffer buffer;
    buffer.sampleRate = sampleRate;
    buffer.channels.push_back(std::move(samples));
    return buffer;
}

}  // namespace tanvo::speech
