#pragma once

#include "audio/speech/PcmBuffer.h"

#include <vector>

namespace tanvo {

// A live microphone buffer made ready for the recognizers.
struct LivePreparedBuffer {
    speech::PcmBuffer buffer;     // 16 kHz mono, bleed removed (or the incoming buffer)
    std::vector<float> samples;   // the clean samples; empty when conversion gave nothing
};

}  // namespace tanvo
