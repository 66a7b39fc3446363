#pragma once

#include "audio/speech/PcmBuffer.h"

namespace tanvo::speech {

// Whether a buffer is quieter than `threshold` (RMS, full scale 1): true for a buffer without
// frames; otherwise each channel's RMS over every k-th sample (k = 1 below 2,048 frames, else
// frames ÷ 2,048) and true when the loudest channel is below the threshold.
bool isBelowLevel(const PcmBuffer& buffer, float threshold);

}  // namespace tanvo::speech
