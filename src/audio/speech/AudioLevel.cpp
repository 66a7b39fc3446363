/*
 * Compares the loudest channel's estimated RMS with a threshold, reading a bounded number of
 * samples per channel.
 */
#include "audio/speech/AudioLevel.h"

#include <cmath>

namespace tanvo::speech {

bool isBelowLevel(const PcmBuffer& buffer, float threshold)
{
    const std::size_t frames = buffer.frameCount();
    if (frames == 0)
        return true;
    // Integer division: 48,000 frames give a step of 23, so about 2,087 samples are read.
    const std::size_t step = frames < 2048 ? 1 : frames / 2048;
    float loudest = 0.0f;
    for (const auto& channel : buffer.channels) {
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < frames && i < channel.size(); i += step) {
            sum += double(channel[i]) * channel[i];
            ++count;
        }
        if (count > 0)
            loudest = std::max(loudest, float(std::sqrt(sum / double(count))));
    }
    return loudest < threshold;
}

}  // namespace tanvo::speech
