/*
 * Estimates how late the system sound appears in the microphone and subtracts a scaled copy of it.
 * Both estimators reduce the two signals to one RMS value per frame and give these envelopes to
 * bestLag, which tries each shift and turns the winner back into samples. The subtraction works on
 * the raw samples, block by block, with one gain carried from each block to the next. No state
 * outlives a call.
 */
#include "audio/BleedSignal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tanvo::BleedSignal {
namespace {

constexpr int largestLagFrames = 12;
constexpr float activeSystemFrame = 0.005f;

struct Candidate {
    double product = 0, system = 0, microphone = 0;
    int counted = 0;
};

// Mic frame i is paired with system frame i - k, or base - k + i for a trailing window, so a
// larger k means the microphone hears the system later. With base 5 and k 2, mic frame 0 meets
// system frame 3.
long bestLag(const std::vector<float>& mic, const std::vector<float>& sys, long base, int leastFrames,
             std::size_t frame, bool trailing)
{
    double best = -std::numeric_limits<double>::infinity();
    long bestCandidate = 0;
    for (long k = 0; k <= largestLagFrames; ++k) {
        if (trailing && base - k < 0)
            continue;
        Candidate sums;
        for (long i = 0; i < long(mic.size()); ++i) {
            long j = trailing ? base - k + i : i - k;
            if (j < 0 || j >= long(sys.size()))
                continue;
            // Quiet system frames are skipped before counting, so leastFrames demands audible
            // overlap, not just overlap.
            if (sys[j] < activeSystemFrame)
                continue;
            ++sums.counted;
            sums.product += double(sys[j]) * mic[i];
            sums.microphone += double(mic[i]) * mic[i];
            sums.system += double(sys[j]) * sys[j];
        }
        if (sums.counted >= leastFrames && sums.system > 0 && sums.microphone > 0) {
            double correlation = sums.product / std::sqrt(sums.system * sums.microphone);
            if (correlation > best) {
                best = correlation;
                bestCandidate = k;
            }
        }
    }
    return bestCandidate * long(frame);
}

}  // namespace

std::size_t frameLength(double sampleRate)
{
    // The fraction is cut off: 11025 Hz gives 220.5, hence 220 samples. The minimum of 1 keeps the
    // block loop in subtractBleed advancing.
    return std::max<std::size_t>(std::size_t(sampleRate * 0.02), 1);
}

std::vector<float> frameRMS(const std::vector<float>& samples, std::size_t length)
{
    std::vector<float> result;
    if (samples.empty() || length < 1)
        return result;
    result.reserve(samples.size() / length + 1);
    for (std::size_t start = 0; start < samples.size(); start += length) {
        std::size_t end = std::min(samples.size(), start + length);
        double sum = 0;
        for (std::size_t i = start; i < end; ++i)
            sum += double(samples[i]) * samples[i];
        // Dividing by the real length keeps a short last frame on the same scale: 2500 samples in
        // frames of 960 end with one of 580.
        result.push_back(float(std::sqrt(sum / double(end - start))));
    }
    return result;
}

long estimateBleedLag(const std::vector<float>& microphone, const std::vector<float>& system, double sampleRate)
{
    const std::size_t frame = frameLength(sampleRate);
    auto mic = frameRMS(microphone, frame);
    auto sys = frameRMS(system, frame);
    if (mic.empty() || sys.empty())
        return 0;
    return bestLag(mic, sys, 0, 3, frame, false);
}

long estimateTrailingBleedLag(const std::vector<float>& microphone, const std::vector<float>& system,
                              double sampleRate)
{
    const std::size_t frame = frameLength(sampleRate);
    auto mic = frameRMS(microphone, frame);
    auto sys = frameRMS(system, frame);
    if (mic.empty() || sys.empty())
        return 0;
    long base = long(sys.size()) - long(mic.size());
    if (base < 0)
        return 0;
    return bestLag(mic, sys, base, 2, frame, true);
}

// A lag L from estimateBleedLag corresponds to offset -L here, where mic sample i meets system
// sample i - L.
std::vector<float> subtractBleed(const std::vector<float>& m, const std::vector<float>& s, long offset,
                                 double sampleRate)
{
    const std::size_t frame = frameLength(sampleRate);
    const std::size_t n = m.size();
    std::vector<float> result(m);
    if (n == 0)
        return result;
    const long systemCount = long(s.size());
    auto systemAt = [&](long index) { return index >= 0 && index < systemCount ? s[std::size_t(index)] : 0.0f; };
    double gain = 0;
    for (std::size_t b = 0; b < n; b += frame) {
        const std::size_t len = std::min(frame, n - b);
        double product = 0, micPower = 0, sysPower = 0;
        std::size_t inside = 0;
        for (std::size_t j = 0; j < len; ++j) {
            long index = long(b + j) + offset;
            if (index >= 0 && index < systemCount)
                ++inside;
            double sv = systemAt(index);
            double mv = m[b + j];
            product += sv * mv;
            micPower += mv * mv;
            sysPower += sv * sv;
        }
        double systemLevel = std::sqrt(sysPower / double(len));
        double correlation = std::max(0.0, product / std::sqrt(std::max(sysPower * micPower, 1e-12)));
        double target = 0;
        if (inside > 0 && systemLevel >= 0.005 && correlation >= 0.3) {
            double micLevel = std::sqrt(micPower / double(len));
            double ratio = micLevel / std::max(systemLevel, 1e-6);
            double projection = std::clamp(product / std::max(sysPower, 1e-6), 0.0, 1.1);
            double weight = 1.0;
            // At 2.4 times the system level t is 0.4 and the weight 0.6; from about 3.4 times on
            // the weight stays at 0.2.
            if (ratio >= 1.4) {
                double t = (ratio - 1.4) / 2.5;
                weight = (t < 0.8 && 1.0 - t >= 0.2) ? 1.0 - t : 0.2;
            }
            double spread = std::clamp((correlation - 0.3) / 0.7, 0.0, 1.0);
            target = spread * projection * weight;
        }
        // The gain rises fast and falls slowly: with a target of 0.4 it goes from 0 to 0.16, then
        // 0.256, while a target of 0 takes off 8% per block. A block that fails the tests above is
        // still reduced by the fading gain.
        double rate = gain < target ? 0.4 : 0.08;
        gain += rate * (target - gain);
        for (std::size_t j = 0; j < len; ++j) {
            long index = long(b + j) + offset;
            result[b + j] = std::clamp(float(m[b + j] - gain * systemAt(index)), -1.0f, 1.0f);
        }
    }
    return result;
}

}  // namespace tanvo::BleedSignal
