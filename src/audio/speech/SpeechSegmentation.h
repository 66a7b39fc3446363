#pragma once

#include <cstddef>
#include <vector>

namespace tanvo::speech {

// A stretch of a recording that holds speech, in seconds from the start of the samples.
struct SpeechRegion {
    double start = 0;
    double end = 0;
    double duration() const { return end - start; }
};

struct SegmentationOptions {
    // Analysis frames of 30 ms; a frame is speech when its level is at least `aboveFloorDecibels`
    // over the recording's noise floor (its 10th-percentile frame level), or at most
    // `belowPeakDecibels` under its loudest frame, and above `absoluteFloorDecibels` of full scale.
    double frameSeconds = 0.03;
    double aboveFloorDecibels = 12.0;
    double belowPeakDecibels = 30.0;
    double absoluteFloorDecibels = -50.0;
    // Pauses shorter than this stay inside a region; regions shorter than `minimumSpeechSeconds`
    // (after joining) are dropped as clicks.
    double minimumSilenceSeconds = 0.3;
    double minimumSpeechSeconds = 0.25;
    // Each region is widened by this much on both sides (within the recording) so that word
    // onsets and endings are not cut.
    double paddingSeconds = 0.1;
    // Regions longer than this are cut at their quietest frame near each limit, so that long
    // monologues still spread over several workers.
    double maximumRegionSeconds = 20.0;
};

// The speech regions of 16 kHz mono samples, in time order and not overlapping. Empty for
// silence or an empty input. Pure and thread-safe.
std::vector<SpeechRegion> findSpeechRegions(const std::vector<float>& samples16k, const SegmentationOptions& options = {});

}  // namespace tanvo::speech
