#pragma once

#include <cstddef>

namespace tanvo::speech {

// What the speaker embedding learned from a background of many voices: the mean of the pooled
// features, and a projection (row-major, statistics × projection dimensions) onto the directions
// that tell voices apart, scaled so that the scatter of one voice is about 1 in every direction.
inline constexpr std::size_t speakerStatisticsDimension = 59;
inline constexpr std::size_t speakerProjectionDimension = 12;
extern const float speakerBackgroundMean[speakerStatisticsDimension];
extern const float speakerProjection[speakerStatisticsDimension * speakerProjectionDimension];

}  // namespace tanvo::speech
