/*
 * Stateless helpers on PCM buffers that hold one sample vector per channel: gain, copy, level
 * measurement and conversion to mono or interleaved layout. The two conversions write into a
 * vector supplied by the caller, so its storage can be reused from one buffer to the next. They
 * take the length from frameCount() and treat channels that end early as silent.
 */
#include "audio/AudioBuffers.h"

#include <algorithm>
#include <cmath>

namespace tanvo::AudioBuffers {

std::optional<speech::PcmBuffer> applyGain(const speech::PcmBuffer& buffer, float gain)
{
    // Only the channel list is tested: channels of length zero still give a result, with channels
    // just as empty.
    if (gain == 1.0f || buffer.channels.empty())
        return std::nullopt;
    speech::PcmBuffer result;
    result.sampleRate = buffer.sampleRate;
    result.channels.resize(buffer.channels.size());
    for (std::size_t channel = 0; channel < buffer.channels.size(); ++channel) {
        const auto& source = buffer.channels[channel];
        auto& target = result.channels[channel];
        target.resize(source.size());
        // With a gain of 2, a sample of 0.3 becomes 0.6, while 0.8 would become 1.6 and is held at
        // 1.
        for (std::size_t i = 0; i < source.size(); ++i)
            target[i] = std::clamp(source[i] * gain, -1.0f, 1.0f);
    }
    return result;
}

std::optional<speech::PcmBuffer> copyBuffer(const speech::PcmBuffer& buffer)
{
    if (buffer.channels.empty())
        return std::nullopt;
    return buffer;
}

float meanAbsoluteLevel(const float* samples, std::size_t count)
{
    count = std::min<std::size_t>(count, 1024);
    // Avoids dividing by zero; `samples` is not read in this case, so it may be null.
    if (count == 0)
        return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        sum += std::fabs(samples[i]);
    return sum / float(count);
}

float meanAbsoluteLevel(const speech::PcmBuffer& buffer)
{
    if (buffer.channels.empty())
        return 0.0f;
    return meanAbsoluteLevel(buffer.channels.front().data(), buffer.channels.front().size());
}

float rmsLevel(const speech::PcmBuffer& buffer)
{
    // Summed in double, because a long buffer adds many small squares that a float sum would lose.
    // Samples 0.6 and 0.8 give sqrt(1.0 / 2), about 0.71.
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& channel : buffer.channels) {
        for (float sample : channel)
            sum += double(sample) * sample;
        count += channel.size();
    }
    // The minimum of 1 makes an empty buffer give 0 instead of 0/0.
    return float(std::sqrt(sum / double(std::max<std::size_t>(count, 1))));
}

void downmixToMono(const speech::PcmBuffer& buffer, std::vector<float>& mono)
{
    const std::size_t frames = buffer.frameCount();
    mono.resize(frames);
    if (buffer.channels.empty())
        return;
    if (buffer.channels.size() == 1) {
        std::copy(buffer.channels[0].begin(), buffer.channels[0].begin() + frames, mono.begin());
        return;
    }
    // Divides by the number of channels, also where one has ended: 0.4 and 0.2 give 0.3, but 0.4
    // beside an ended channel gives 0.2.
    const float scale = 1.0f / float(buffer.channels.size());
    std::fill(mono.begin(), mono.end(), 0.0f);
    for (const auto& channel : buffer.channels) {
        std::size_t count = std::min(frames, channel.size());
        for (std::size_t i = 0; i < count; ++i)
            mono[i] += channel[i];
    }
    for (float& sample : mono)
        sample *= scale;
}

void interleave(const speech::PcmBuffer& buffer, std::size_t channels, std::vector<float>& out)
{
    const std::size_t frames = buffer.frameCount();
    // The zero fill is what leaves silence in missing or short channels, as the loop writes only
    // samples that exist.
    out.assign(frames * channels, 0.0f);
    for (std::size_t channel = 0; channel < channels && channel < buffer.channels.size(); ++channel) {
        const auto& source = buffer.channels[channel];
        std::size_t count = std::min(frames, source.size());
        // With two output channels, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
        for (std::size_t i = 0; i < count; ++i)
            out[i * channels + channel] = source[i];
    }
}

}  // namespace tanvo::AudioBuffers
