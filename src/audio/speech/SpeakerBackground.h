#pragma once

#include <cstddef>

namespace tanvo::speech {

// Statistics of the pooled speaker features over a background of many voices: the embedding
// standardises each feature with them, so that what all speech shares cancels and what tells
// voices apart remains.
inline constexpr std::size_t speakerStatisticsDimension = 59;
extern const float speakerBackgroundMean[speakerStatisticsDimension];
extern const float speakerBackgroundDeviation[speakerStatisticsDimension];

}  // namespace tanvo::speech
