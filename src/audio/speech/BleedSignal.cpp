/*
 * Estimates how late the system audio turns up in the microphone recording and subtracts that
 * bleed from it. Both estimators reduce the signals to 20 ms RMS levels and pick the delay whose
 * levels correlate best; they differ in whether the recordings are lined up at their starts or
 * their ends. The subtraction works on raw samples with a gain carried from frame to frame, and
 * takes its alignment as an offset from the caller. The functions share no state.
 */
#include "audio/speech/BleedSignal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tanvo::speech {
namespace {

// In 20 ms frames, so delays from 0 to 240 ms are tried.
constexpr int largestDelayFrames = 12;
constexpr double activeSystemFrame = 0.005;

std::int64_t frameLengthFor(double sampleRate)
{
    // 320 samples at 16 kHz. At least 1, because the subtraction loop advances by this length and
    // would never end with 0.
    return std::max<std::int64_t>(std::int64_t(sampleRate * 0.02), 1);
}

}  // namespace

std::vector<float> frameRMS(const std::vector<float>& samples, std::int64_t frameLength)
{
    std::vector<float> result;
    if (samples.empty() || frameLength < 1)
        return result;
    const auto length = std::size_t(frameLength);
    result.reserve(samples.size() / length + 1);
    for (std::size_t start = 0; start < samples.size(); start += length) {
        const std::size_t end = std::min(samples.size(), start + length);
        double sum = 0;
        for (std::size_t i = start; i < end; ++i)
            sum += double(samples[i]) * samples[i];
        // Divides by the samples really in the frame, so a short last frame isn't read as quieter
        // than it is.
        result.push_back(float(std::sqrt(sum / double(end - start))));
    }
    return result;
}

// Takes both recordings to start at the same moment. The result is a whole number of frames in
// samples, and 0 also when no delay had enough active frames to compare.
std::int64_t estimateBleedLag(const std::vector<float>& microphone, const std::vector<float>& system, double sampleRate)
{
    const std::int64_t frame = frameLengthFor(sampleRate);
    const auto m = frameRMS(microphone, frame);
    const auto s = frameRMS(system, frame);
    if (m.empty() || s.empty())
        return 0;
    double best = -std::numeric_limits<double>::infinity();
    int bestLag = 0;
    for (int k = 0; k <= largestDelayFrames; ++k) {
        double product = 0, micEnergy = 0, systemEnergy = 0;
        int counted = 0;
        for (std::int64_t i = 0; i < std::int64_t(m.size()); ++i) {
            const std::int64_t j = i - k;
            // Microphone frame i is compared with what the system played k frames earlier. Frames
            // where the system is quiet hold no bleed and would only blur the match.
            if (j < 0 || j >= std::int64_t(s.size()) || s[std::size_t(j)] < activeSystemFrame)
                continue;
            ++counted;
            product += double(s[std::size_t(j)]) * m[std::size_t(i)];
            micEnergy += double(m[std::size_t(i)]) * m[std::size_t(i)];
            systemEnergy += double(s[std::size_t(j)]) * s[std::size_t(j)];
        }
        if (counted >= 3 && micEnergy > 0 && systemEnergy > 0) {
            const double correlation = product / std::sqrt(systemEnergy * micEnergy);
            // Strictly greater, so equal matches keep the shorter delay.
            if (correlation > best) {
                best = correlation;
                bestLag = k;
            }
        }
    }
    return bestLag * frame;
}

// Takes both recordings to end together: with 100 system frames and 10 microphone frames, base is
// 90, and delay 3 compares microphone frame 0 with system frame 87.
std::int64_t estimateTrailingBleedLag(const std::vector<float>& microphone, const std::vector<float>& system,
                                      double sampleRate)
{
    const std::int64_t frame = frameLengthFor(sampleRate);
    const auto m = frameRMS(microphone, frame);
    const auto s = frameRMS(system, frame);
    if (m.empty() || s.empty())
        return 0;
    const std::int64_t base = std::int64_t(s.size()) - std::int64_t(m.size());
    double best = -std::numeric_limits<double>::infinity();
    int bestLag = 0;
    // Stopping at base - k < 0 keeps the unsigned index below from wrapping. A system recording
    // with fewer frames than the microphone's therefore gives 0.
    for (int k = 0; k <= largestDelayFrames && base - k >= 0; ++k) {
        double product = 0, micEnergy = 0, systemEnergy = 0;
        int counted = 0;
        for (std::size_t i = 0; i < m.size(); ++i) {
            const auto j = std::size_t(base - k + std::int64_t(i));
            if (j >= s.size() || s[j] < activeSystemFrame)
                continue;
            ++counted;
            product += double(s[j]) * m[i];
            micEnergy += double(m[i]) * m[i];
            systemEnergy += double(s[j]) * s[j];
        }
        if (counted >= 2 && micEnergy > 0 && systemEnergy > 0) {
            const double correlation = product / std::sqrt(systemEnergy * micEnergy);
            if (correlation > best) {
                best = correlation;
                bestLag = k;
            }
        }
    }
    return bestLag * frame;
}

// Microphone sample i is paired with system sample i + offset, so a bleed delay of 640 samples
// between recordings that start together is an offset of -640.
std::vector<float> subtractBleed(const std::vector<float>& microphone, const std::vector<float>& system,
                                 std::int64_t offset, double sampleRate)
{
    std::vector<float> result = microphone;
    const std::int64_t n = std::int64_t(microphone.size());
    if (n == 0)
        return result;
    const std::int64_t frame = frameLengthFor(sampleRate);
    const std::int64_t systemCount = std::int64_t(system.size());
    // Positions outside the system recording count as silence, so nothing is subtracted there.
    auto systemAt = [&](std::int64_t index) -> float {
        return index >= 0 && index < systemCount ? system[std::size_t(index)] : 0.0f;
    };
    double gain = 0;
    for (std::int64_t start = 0; start < n; start += frame) {
        const std::int64_t length = std::min(frame, n - start);
        double product = 0, micPower = 0, systemPower = 0;
        int inside = 0;
        for (std::int64_t j = 0; j < length; ++j) {
            const std::int64_t index = start + j + offset;
            const double m = microphone[std::size_t(start + j)];
            const double s = systemAt(index);
            if (index >= 0 && index < systemCount)
                ++inside;
            product += s * m;
            micPower += m * m;
            systemPower += s * s;
        }
        const double systemLevel = std::sqrt(systemPower / double(length));
        double target = 0;
        const double correlation = std::max(0.0, product / std::sqrt(std::max(systemPower * micPower, 1e-12)));
        if (inside > 0 && systemLevel >= 0.005 && correlation >= 0.3) {
            const double micLevel = std::sqrt(micPower / double(length));
            const double ratio = micLevel / std::max(systemLevel, 1e-6);
            // The least-squares factor that best explains the microphone frame as a scaled copy of
            // the system frame, capped at 1.1.
            const double projection = std::clamp(product / std::max(systemPower, 1e-6), 0.0, 1.1);
            double weight = 1.0;
            // A microphone much louder than the system holds more than bleed, so less is removed:
            // a ratio of 2.4 gives t = 0.4 and weight 0.6, and from about 3.4 on it stays at 0.2.
            if (ratio >= 1.4) {
                const double t = (ratio - 1.4) / 2.5;
                weight = (t < 0.8 && 1.0 - t >= 0.2) ? 1.0 - t : 0.2;
            }
            // Fades in from the 0.3 threshold: correlation 0.65 gives half the strength.
            const double spread = std::clamp((correlation - 0.3) / 0.7, 0.0, 1.0);
            target = spread * projection * weight;
        }
        // The gain rises quickly and falls slowly: towards a target of 1 it goes 0, 0.4, 0.64,
        // while towards 0 it goes 1, 0.92, 0.85. Frames with target 0 thus still have some system
        // audio subtracted until it has decayed.
        const double rate = gain < target ? 0.4 : 0.08;
        gain += rate * (target - gain);
        for (std::int64_t j = 0; j < length; ++j) {
            const std::int64_t i = start + j;
            const double cleaned = microphone[std::size_t(i)] - gain * systemAt(i + offset);
            result[std::size_t(i)] = float(std::clamp(cleaned, -1.0, 1.0));
        }
    }
    return result;
}

}  // namespace tanvo::speech
