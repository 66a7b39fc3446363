/*
 * Finds speech by loudness alone: samples become one decibel level per frame, and a threshold
 * derived from those levels marks frames as speech. Marked frames are joined into runs across
 * short pauses, short runs are dropped and long ones split. Work stays in half-open frame ranges
 * until the end, when the pieces become padded times in seconds. No state outlives a call.
 */
#include "audio/speech/SpeechSegmentation.h"

#include <algorithm>
#include <cmath>

namespace tanvo::speech {
namespace {

constexpr double sampleRate = 16000.0;

std::vector<double> frameLevels(const std::vector<float>& samples, std::size_t frameLength)
{
    std::vector<double> levels;
    levels.reserve(samples.size() / frameLength + 1);
    for (std::size_t start = 0; start < samples.size(); start += frameLength) {
        const std::size_t end = std::min(samples.size(), start + frameLength);
        double sum = 0;
        for (std::size_t i = start; i < end; ++i)
            sum += double(samples[i]) * samples[i];
        // Dividing by the real count keeps a partial last frame from reading too quiet. The 1e-9
        // floor turns digital silence into -180 dB instead of minus infinity.
        const double rms = std::sqrt(sum / double(end - start));
        levels.push_back(20.0 * std::log10(std::max(rms, 1e-9)));
    }
    return levels;
}

// Cuts [first, last) frames into pieces of at most `maximumFrames`, each cut at the quietest frame
// of the last quarter before the limit.
void appendSplit(std::vector<std::pair<std::size_t, std::size_t>>& out, std::size_t first, std::size_t last,
                 std::size_t maximumFrames, const std::vector<double>& levels)
{
    // With a limit of 666 frames, the cut falls in frames 499 to 665 after `first`, the earliest
    // winning a tie. The cut frame opens the next piece, so no frame is lost or repeated.
    while (last - first > maximumFrames) {
        const std::size_t searchFrom = first + maximumFrames * 3 / 4;
        const std::size_t searchTo = first + maximumFrames;
        std::size_t cut = searchFrom;
        for (std::size_t i = searchFrom; i < searchTo; ++i)
            if (levels[i] < levels[cut])
                cut = i;
        out.emplace_back(first, cut);
        first = cut;
    }
    out.emplace_back(first, last);
}

}  // namespace

std::vector<SpeechRegion> findSpeechRegions(const std::vector<float>& samples, const SegmentationOptions& options)
{
    std::vector<SpeechRegion> regions;
    const auto frameLength = std::max<std::size_t>(1, std::size_t(std::lround(options.frameSeconds * sampleRate)));
    if (samples.empty())
        return regions;
    const std::vector<double> levels = frameLevels(samples, frameLength);

    // nth_element reorders its input, so it works on a copy: `levels` must stay in time order.
    std::vector<double> sorted = levels;
    const std::size_t percentile = sorted.size() / 10;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(percentile), sorted.end());
    // A recording that is nearly all speech has no quiet frames to learn the floor from: the
    // threshold then stays a fixed distance under the loudest frame.
    const double loudest = *std::max_element(levels.begin(), levels.end());
    // With a floor of -60 dB and a peak of -10, min(-48, -40) gives -48. With a floor of -20 the
    // peak rule wins: min(-8, -40) gives -40.
    const double threshold = std::max(std::min(sorted[percentile] + options.aboveFloorDecibels,
                                               loudest - options.belowPeakDecibels),
                                      options.absoluteFloorDecibels);

    const double frameSeconds = double(frameLength) / sampleRate;
    const auto minimumSilence = std::size_t(std::ceil(options.minimumSilenceSeconds / frameSeconds));
    // Rounded up to whole frames: 0.25 s at 30 ms is 8.33, so 9 frames.
    const auto minimumSpeech = std::size_t(std::ceil(options.minimumSpeechSeconds / frameSeconds));

    // Runs of speech frames, joined across short pauses.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < levels.size();) {
        if (levels[i] < threshold) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < levels.size() && levels[end] >= threshold)
            ++end;
        if (!runs.empty() && i - runs.back().second < minimumSilence)
            runs.back().second = end;
        else
            runs.emplace_back(i, end);
        i = end;
    }

    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    const auto maximumFrames = std::max<std::size_t>(
        minimumSpeech + 1, std::size_t(options.maximumRegionSeconds / frameSeconds));
    // Length is tested before splitting, so a short tail left by a cut is kept.
    for (const auto& [first, last] : runs)
        if (last - first >= minimumSpeech)
            appendSplit(pieces, first, last, maximumFrames, levels);

    const double total = double(samples.size()) / sampleRate;
    for (const auto& [first, last] : pieces) {
        SpeechRegion region{std::max(0.0, double(first) * frameSeconds - options.paddingSeconds),
                            std::min(total, double(last) * frameSeconds + options.paddingSeconds)};
        // Padding never makes neighbours overlap: they meet halfway.
        if (!regions.empty() && region.start < regions.back().end) {
            // The paddings cancel out, leaving the midpoint: pieces cut at 15.0 s are padded to
            // 15.1 and 14.9 and meet at 15.0 again.
            const double middle = (regions.back().end - options.paddingSeconds + region.start + options.paddingSeconds) / 2;
            regions.back().end = std::max(regions.back().start, middle);
            region.start = std::min(region.end, middle);
        }
        regions.push_back(region);
    }
    return regions;
}

}  // namespace tanvo::speech
