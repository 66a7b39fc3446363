/*
 * Works out who speaks when in a buffer of samples: speech regions are cut into windows, windows
 * get embeddings, embeddings are clustered, and the labels are turned back into time spans. The
 * vector of windows carries the state between the steps, in region and time order, and the span
 * building relies on that order. A window must have its speaker before spans are built, because
 * the label indexes the speaker centroids. Embedding runs on several threads; the rest runs on the
 * caller's thread.
 */
#include "audio/speech/SpeakerDiarizer.h"

#include "audio/speech/SpeakerEmbedding.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

namespace tanvo::speech {
namespace {

// Turns window times into sample indexes. Nothing here resamples, so the caller must pass samples
// at this rate.
constexpr double sampleRate = 16000.0;

// A stretch of one region, in seconds from the start of the samples. The embedding stays empty
// when none could be computed, and speaker -1 means not assigned yet; later steps test for both.
struct Window {
    std::size_t region = 0;
    double start = 0;
    double end = 0;
    std::optional<std::vector<float>> embedding;
    int speaker = -1;
};

double secondsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<Window> makeWindows(const std::vector<SpeechRegion>& regions, const DiarizationOptions& options)
{
    std::vector<Window> windows;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        const SpeechRegion& region = regions[r];
        // A region no longer than one window is kept whole, however short.
        if (region.duration() <= options.windowSeconds) {
            windows.push_back({r, region.start, region.end, std::nullopt, -1});
            continue;
        }
        double start = region.start;
        while (true) {
            const double end = start + options.windowSeconds;
            // The last window is moved back to end with the region, so it keeps its full length.
            // With 2 s windows and a 1.25 s hop, a region 0–5 gives 0–2, 1.25–3.25, 2.5–4.5 and
            // then 3–5 instead of 3.75–5.75.
            if (end >= region.end) {
                windows.push_back({r, std::max(region.start, region.end - options.windowSeconds), region.end, std::nullopt, -1});
                break;
            }
            windows.push_back({r, start, end, std::nullopt, -1});
            // hopSeconds must be above zero, since the loop ends only once start has moved close
            // enough to the region's end.
            start += options.hopSeconds;
        }
    }
    return windows;
}

void embedWindows(std::vector<Window>& windows, const std::vector<float>& samples, unsigned threads)
{
    // The shared counter hands each index to one thread only, so threads write to different
    // windows and need no lock. The vector must not be resized meanwhile.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < windows.size(); i = next++) {
            // Both ends are clamped to the buffer, so a window reaching past the last sample gives
            // a shorter or empty clip.
            const auto first = std::min(samples.size(), std::size_t(windows[i].start * sampleRate));
            const auto last = std::min(samples.size(), std::size_t(windows[i].end * sampleRate));
            const std::vector<float> clip(samples.begin() + std::ptrdiff_t(first),
                                          samples.begin() + std::ptrdiff_t(std::max(first, last)));
            windows[i].embedding = speakerEmbedding(clip);
        }
    };
    const unsigned workers = unsigned(std::min<std::size_t>(threads, windows.size()));
    // With one window or one thread the work is done on the calling thread, without the cost of
    // starting another.
    if (workers <= 1)
        return work();
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < workers; ++i)
        pool.emplace_back(work);
    // The threads use this function's locals by reference, and destroying a thread that was not
    // joined ends the program.
    for (auto& thread : pool)
        thread.join();
}

// Joins clusters whose centroids lie closer than `distance`, the closest pair first: average
// linkage keeps one voice apart when its windows spread (a speaker heard fast and slow), while
// its centroids still nearly coincide. Renumbers the clusters by first member.
void joinCloseClusters(std::vector<int>& labels, const std::vector<std::vector<float>>& embeddings, float distance)
{
    // Each pass merges one pair and recomputes the centroids from the labels, so the count falls
    // by one until no pair is close enough. Labels must not be empty and must run from 0 without
    // gaps.
    while (true) {
        const int count = 1 + *std::max_element(labels.begin(), labels.end());
        if (count < 2)
            return;
        // These are sums, not means: the cosine below ignores length, so dividing by the member
        // count would change nothing.
        std::vector<std::vector<double>> centroids(static_cast<std::size_t>(count));
        for (std::size_t k = 0; k < labels.size(); ++k) {
            auto& centroid = centroids[std::size_t(labels[k])];
            centroid.resize(embeddings[k].size(), 0.0);
            for (std::size_t d = 0; d < centroid.size() && d < embeddings[k].size(); ++d)
                centroid[d] += embeddings[k][d];
        }
        int first = -1, second = -1;
        // Starting at the limit with a strict comparison leaves a pair exactly at that distance
        // apart.
        double closest = distance;
        for (int a = 0; a < count; ++a)
            for (int b = a + 1; b < count; ++b) {
                const auto& x = centroids[std::size_t(a)];
                const auto& y = centroids[std::size_t(b)];
                if (x.empty() || x.size() != y.size())
                    continue;
                double dot = 0, xx = 0, yy = 0;
                for (std::size_t d = 0; d < x.size(); ++d) {
                    dot += x[d] * y[d];
                    xx += x[d] * x[d];
                    yy += y[d] * y[d];
                }
                // 2 is the greatest cosine distance, used where a zero sum has no direction to
                // compare.
                const double between = xx > 0 && yy > 0 ? 1.0 - dot / std::sqrt(xx * yy) : 2.0;
                if (between < closest) {
                    closest = between;
                    first = a;
                    second = b;
                }
            }
        if (first < 0)
            return;
        for (int& label : labels)
            if (label == second)
                label = first;
        // Closes the gap left by the merged label, as the next pass takes the count from the
        // largest one. Labels 0 2 1 2 with 1 joined into 0 become 0 2 0 2, then 0 1 0 1.
        std::vector<int> number(std::size_t(count), -1);
        int next = 0;
        for (int& label : labels) {
            if (number[std::size_t(label)] < 0)
                number[std::size_t(label)] = next++;
            label = number[std::size_t(label)];
        }
    }
}

// Rounds to the nearest multiple of the grid, 1.26 to 1.3 for a grid of 0.1; a grid of zero or
// less leaves the time as it is.
double snap(double seconds, double grid)
{
    return grid > 0 ? std::round(seconds / grid) * grid : seconds;
}

}  // namespace

// Returns spans ordered by start, whose speaker numbers index speakerEmbeddings. Without speech,
// or without a single embedding, both stay empty and only the timings measured so far are set.
Diarization diarizeSpeakers(const std::vector<float>& samples, const DiarizationOptions& options)
{
    Diarization result;
    auto clock = std::chrono::steady_clock::now();
    const std::vector<SpeechRegion> regions = findSpeechRegions(samples, options.segmentation);
    result.segmentationSeconds = secondsSince(clock);
    if (regions.empty())
        return result;

    clock = std::chrono::steady_clock::now();
    std::vector<Window> windows = makeWindows(regions, options);
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    embedWindows(windows, samples, threads);
    result.embeddingSeconds = secondsSince(clock);

    // The clustering time runs from here to the return, so it includes building the spans.
    clock = std::chrono::steady_clock::now();
    // Long windows shape the clusters; short ones (and all of them when there are no long ones)
    // are then given to the nearest speaker.
    std::vector<std::vector<float>> embeddings;
    // Maps a position in embeddings, and so in labels, back to its window.
    std::vector<std::size_t> embedded;
    bool anyLong = false;
    for (const auto& window : windows)
        anyLong = anyLong || (window.embedding && window.end - window.start >= options.minimumClusteringSeconds);
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].embedding && (!anyLong || windows[i].end - windows[i].start >= options.minimumClusteringSeconds)) {
            embeddings.push_back(*windows[i].embedding);
            embedded.push_back(i);
        }
    if (embeddings.empty()) {
        result.clusteringSeconds = secondsSince(clock);
        return result;
    }
    std::vector<int> labels = clusterEmbeddings(embeddings, options.clustering);
    // Skipped when the caller asked for a fixed number of clusters, since joining could leave
    // fewer than requested.
    if (options.centroidJoinDistance > 0 && options.clustering.requestedClusters <= 0)
        joinCloseClusters(labels, embeddings, options.centroidJoinDistance);
    for (std::size_t k = 0; k < embedded.size(); ++k)
        windows[embedded[k]].speaker = labels[k];

    const int speakers = 1 + *std::max_element(labels.begin(), labels.end());
    const std::size_t dimension = embeddings.front().size();
    result.speakerEmbeddings.assign(std::size_t(speakers), std::vector<float>(dimension, 0.0f));
    for (std::size_t k = 0; k < embedded.size(); ++k)
        for (std::size_t d = 0; d < dimension && d < embeddings[k].size(); ++d)
            result.speakerEmbeddings[std::size_t(labels[k])][d] += embeddings[k][d];
    // Scales each sum to unit length; a zero sum is left alone to avoid dividing by zero.
    for (auto& centroid : result.speakerEmbeddings) {
        double norm = 0;
        for (float v : centroid)
            norm += double(v) * v;
        if (norm > 0)
            for (float& v : centroid)
                v = float(v / std::sqrt(norm));
    }

    // The centroids are not updated here, so the result does not depend on the order of the
    // windows. If no distance is finite, the window keeps -1 and is handled by the next loop.
    for (auto& window : windows) {
        if (window.speaker >= 0 || !window.embedding)
            continue;
        float best = std::numeric_limits<float>::infinity();
        for (int s = 0; s < speakers; ++s) {
            const float distance = cosineDistance(*window.embedding, result.speakerEmbeddings[std::size_t(s)]);
            if (std::isfinite(distance) && distance < best) {
                best = distance;
                window.speaker = s;
            }
        }
    }
    // A window too quiet for an embedding takes the speaker of the nearest window in time.
    for (auto& window : windows) {
        if (window.speaker >= 0)
            continue;
        double best = std::numeric_limits<double>::infinity();
        for (const auto& other : windows) {
            // Only windows with an embedding lend their speaker, so a label guessed here is not
            // passed on to further windows.
            if (other.speaker < 0 || !other.embedding)
                continue;
            // start + end is twice the centre; the factor is the same for every candidate and does
            // not change which is nearest. On a tie the earlier window wins.
            const double distance = std::abs((other.start + other.end) - (window.start + window.end));
            if (distance < best) {
                best = distance;
                window.speaker = other.speaker;
            }
        }
    }

    // Each moment of a region belongs to the window whose centre is nearest; runs of one speaker
    // become spans; a run shorter than the minimum turn goes to the previous (else next) run.
    for (std::size_t r = 0; r < regions.size(); ++r) {
        struct Run {
            int speaker;
            double start, end;
            double distanceSum;
            int windows;
        };
        std::vector<std::size_t> inRegion;
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i].region == r)
                inRegion.push_back(i);
        std::vector<Run> runs;
        for (std::size_t k = 0; k < inRegion.size(); ++k) {
            const Window& window = windows[inRegion[k]];
            // A quarter of the four edges is the midpoint between two centres: windows 0–2 and
            // 1.25–3.25 have centres 1 and 2.25 and meet at 1.625. The outer edges come from the
            // region, so the runs cover it without gaps.
            const double from = k == 0 ? regions[r].start
                                       : (windows[inRegion[k - 1]].start + windows[inRegion[k - 1]].end + window.start + window.end) / 4;
            const double to = k + 1 == inRegion.size()
                                  ? regions[r].end
                                  : (window.start + window.end + windows[inRegion[k + 1]].start + windows[inRegion[k + 1]].end) / 4;
            // A window without an embedding counts as distance 1, which lowers the confidence of
            // its span.
            double distance = 1.0;
            if (window.embedding)
                distance = std::clamp(double(cosineDistance(*window.embedding, result.speakerEmbeddings[std::size_t(window.speaker)])), 0.0, 1.0);
            if (!runs.empty() && runs.back().speaker == window.speaker) {
                runs.back().end = to;
                runs.back().distanceSum += distance;
                ++runs.back().windows;
            } else {
                runs.push_back({window.speaker, from, to, distance, 1});
            }
        }
        // The mean embedding of each run, for the test of a clear change.
        std::vector<std::vector<double>> runMeans;
        {
            // k runs on across the runs: they took the region's windows in order, so each run's
            // count marks off its own share.
            std::size_t k = 0;
            for (const Run& run : runs) {
                std::vector<double> mean;
                for (int w = 0; w < run.windows; ++w, ++k) {
                    const Window& window = windows[inRegion[k]];
                    if (!window.embedding)
                        continue;
                    mean.resize(window.embedding->size(), 0.0);
                    for (std::size_t d = 0; d < mean.size(); ++d)
                        mean[d] += (*window.embedding)[d];
                }
                runMeans.push_back(std::move(mean));
            }
        }
        // A run without embeddings has an empty mean and gets the greatest distance, so it does
        // not pass for a voice like its neighbour's.
        auto meanDistance = [&](std::size_t a, std::size_t b) {
            const auto& x = runMeans[a];
            const auto& y = runMeans[b];
            if (x.empty() || x.size() != y.size())
                return 2.0;
            double dot = 0, xx = 0, yy = 0;
            for (std::size_t d = 0; d < x.size(); ++d) {
                dot += x[d] * y[d];
                xx += x[d] * x[d];
                yy += y[d] * y[d];
            }
            return xx > 0 && yy > 0 ? 1.0 - dot / std::sqrt(xx * yy) : 2.0;
        };
        // Merges two neighbouring runs and keeps the speaker of `into`. Both vectors must shrink
        // together, as they share indexes. The erase comes last because `from` is read until then,
        // and it shifts later runs down by one: after absorb(1, 0) the merged run is at 0.
        auto absorb = [&](std::size_t into, std::size_t from) {
            runs[into].start = std::min(runs[into].start, runs[from].start);
            runs[into].end = std::max(runs[into].end, runs[from].end);
            runs[into].distanceSum += runs[from].distanceSum;
            runs[into].windows += runs[from].windows;
            auto& mean = runMeans[into];
            mean.resize(std::max(mean.size(), runMeans[from].size()), 0.0);
            for (std::size_t d = 0; d < runMeans[from].size(); ++d)
                mean[d] += runMeans[from][d];
            runs.erase(runs.begin() + std::ptrdiff_t(from));
            runMeans.erase(runMeans.begin() + std::ptrdiff_t(from));
        };
        // A change of label between neighbours that sound alike is no change of speaker: the
        // shorter run joins the longer, the closest pair first, until every change left is clear.
        while (runs.size() > 1) {
            // runs.size() stands for no pair found, which ends the loop.
            std::size_t closest = runs.size();
            double closestDistance = options.clearChangeDistance;
            for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
                const double distance = meanDistance(k, k + 1);
                if (distance < closestDistance) {
                    closestDistance = distance;
                    closest = k;
                }
            }
            if (closest == runs.size())
                break;
            const bool leftLonger = runs[closest].end - runs[closest].start >= runs[closest + 1].end - runs[closest + 1].start;
            const int speaker = leftLonger ? runs[closest].speaker : runs[closest + 1].speaker;
            // Set before the merge, because absorb keeps the left run's label even when the right
            // one is longer.
            runs[closest].speaker = speaker;
            absorb(closest, closest + 1);
        }
        // A run that is alone in its region is kept, however short it is.
        for (std::size_t k = 0; k < runs.size() && runs.size() > 1;) {
            if (runs[k].end - runs[k].start >= options.minimumTurnSeconds) {
                ++k;
                continue;
            }
            // With a minimum of 1 s, runs A 0–4, B 4–4.5 and A 4.5–8 first become A 0–4.5 and A
            // 4.5–8, then A 0–8 in the loop below.
            absorb(k > 0 ? k - 1 : k + 1, k);
            // Neighbours of one speaker that now touch become one run.
            for (std::size_t j = 1; j < runs.size();) {
                if (runs[j].speaker == runs[j - 1].speaker)
                    absorb(j - 1, j);
                else
                    ++j;
            }
            // Merging has changed lengths and indexes, so the check starts again. Each round
            // removes at least one run, so this ends.
            k = 0;
        }
        for (const Run& run : runs) {
            const double start = snap(run.start, options.frameSeconds);
            // Keeps the end from falling before the start; a run shorter than the grid can become
            // a span of zero length.
            const double end = std::max(start, snap(run.end, options.frameSeconds));
            // Confidence is 1 minus the mean distance of the run's windows to their speakers:
            // distances 0.2 and 0.4 give 0.7.
            result.spans.push_back({run.speaker, start, end, float(1.0 - run.distanceSum / run.windows)});
        }
    }
    // Must come before the renumbering, which counts speakers in the order of the spans.
    std::stable_sort(result.spans.begin(), result.spans.end(),
                     [](const DiarizedSpan& a, const DiarizedSpan& b) { return a.start < b.start; });

    // Speakers renumbered by first appearance.
    std::vector<int> order(std::size_t(speakers), -1);
    // Speakers met as 2, 0, 2 become 0, 1, 0. One whose runs were all absorbed keeps -1 in order.
    int next = 0;
    for (auto& span : result.spans) {
        if (order[std::size_t(span.speaker)] < 0)
            order[std::size_t(span.speaker)] = next++;
        span.speaker = order[std::size_t(span.speaker)];
    }
    // Moves the centroids to the new numbers so that they still match the spans; a speaker left
    // without a span is dropped.
    std::vector<std::vector<float>> renumbered(static_cast<std::size_t>(next));
    for (int s = 0; s < speakers; ++s)
        if (order[std::size_t(s)] >= 0)
            renumbered[std::size_t(order[std::size_t(s)])] = std::move(result.speakerEmbeddings[std::size_t(s)]);
    result.speakerEmbeddings = std::move(renumbered);
    result.clusteringSeconds = secondsSince(clock);
    return result;
}

}  // namespace tanvo::speech
