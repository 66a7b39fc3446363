/*
 * Turns audio samples into log-mel frames, with the costly constants worked out once. The
 * constructor builds the window, the mel filters with their non-zero spans, and the FFT's twiddle
 * and bit-reversal tables. compute() filters and pads the signal, has logMelOfFrame transform each
 * frame, and normalises each mel bin once all frames are there. The tables are only read after
 * construction, so frames can run on several threads, each range with its own scratch vectors.
 */
#include "ai/runtime/LogMelFrontEnd.h"

#include "ai/runtime/ThreadPool.h"

#include <algorithm>
#include <cmath>

namespace tanvo::runtime {
namespace {

// The Slaney mel scale (librosa's default, htk=False): linear below 1 kHz, logarithmic above.
constexpr double slaneyLinearStep = 200.0 / 3.0;
constexpr double slaneyBreakHertz = 1000.0;
// 1000 / (200 / 3) = 15 mel, where the linear and logarithmic parts meet.
constexpr double slaneyBreakMel = slaneyBreakHertz / slaneyLinearStep;
// Above the break each mel multiplies the frequency by 6.4^(1/27), about 1.071, so 27 mel lead
// from 1,000 to 6,400 Hz.
const double slaneyLogStep = std::log(6.4) / 27.0;

// 500 Hz gives 7.5 mel on the linear part; 6,400 Hz gives 15 + 27 = 42 on the logarithmic one.
double hertzToMel(double hertz) {
    if (hertz >= slaneyBreakHertz) return slaneyBreakMel + std::log(hertz / slaneyBreakHertz) / slaneyLogStep;
    return hertz / slaneyLinearStep;
}

// The inverse of hertzToMel; both must switch branch at the same point, 15 mel being 1,000 Hz, or
// the filter edges would jump there.
double melToHertz(double mel) {
    if (mel >= slaneyBreakMel) return slaneyBreakHertz * std::exp(slaneyLogStep * (mel - slaneyBreakMel));
    return slaneyLinearStep * mel;
}

}  // namespace

// The transform set up here is radix-2, so fftSize has to be a power of two, and the window has to
// fit inside it with at least two samples.
LogMelFrontEnd::LogMelFrontEnd(const ParakeetConfig& config)
    : fftSize_(config.fftSize), hop_(config.hopLength), bins_(config.melBins), preemphasis_(config.preemphasis),
      power_(config.magnitudePower), guard_(config.logGuard), perFeature_(config.normalizePerFeature) {
    // torch.hann_window(windowLength, periodic=False), zero-padded on both sides to the FFT size
    // as torch.stft places a shorter window.
    window_.assign(std::size_t(fftSize_), 0.0f);
    const int length = config.windowLength;
    // A window of 400 samples in an FFT of 512 starts at 56 and leaves 56 zeros behind it.
    // Dividing by length - 1 below makes the last sample zero like the first, which is the
    // symmetric form.
    const int left = (fftSize_ - length) / 2;
    for (int i = 0; i < length; ++i)
        window_[std::size_t(left + i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / double(length - 1)));

    // librosa.filters.mel(sr, n_fft, n_mels, fmin=0, fmax=sr/2, norm="slaney"), in doubles, then
    // stored as floats.
    const int spectrumBins = fftSize_ / 2 + 1;
    const double nyquist = config.sampleRate / 2.0;
    // Filter m rises from edge m to m + 1 and falls to m + 2, so the bins need two more edges than
    // there are filters, and neighbouring filters overlap. The edges are evenly spaced in mel, not
    // in hertz.
    std::vector<double> edges(std::size_t(bins_) + 2);
    const double lowMel = hertzToMel(0.0), highMel = hertzToMel(nyquist);
    for (std::size_t i = 0; i < edges.size(); ++i)
        edges[i] = melToHertz(lowMel + (highMel - lowMel) * double(i) / double(bins_ + 1));
    filterbank_.assign(std::size_t(bins_) * spectrumBins, 0.0f);
    // Starting from an inverted span lets min and max below narrow it to the bins in use. A filter
    // that catches no FFT bin keeps an empty span, and its sum stays 0.
    firstBin_.assign(std::size_t(bins_), spectrumBins);
    lastBin_.assign(std::size_t(bins_), 0);
    for (int m = 0; m < bins_; ++m) {
        const double lower = edges[std::size_t(m)], centre = edges[std::size_t(m) + 1], upper = edges[std::size_t(m) + 2];
        // A triangle of this height over upper - lower hertz has area 1, so wide high-frequency
        // filters do not outweigh narrow low ones.
        const double norm = 2.0 / (upper - lower);
        for (int b = 0; b < spectrumBins; ++b) {
            // At 16 kHz with an FFT of 512 the bins are 8000 / 256 = 31.25 Hz apart.
            const double frequency = nyquist * double(b) / double(spectrumBins - 1);
            const double rising = (frequency - lower) / (centre - lower);
            const double falling = (upper - frequency) / (upper - centre);
            // The smaller of the two slopes is the triangle; outside it one slope is negative and
            // the weight becomes 0.
            const double weight = std::max(0.0, std::min(rising, falling)) * norm;
            if (weight > 0) {
                filterbank_[std::size_t(m) * spectrumBins + b] = float(weight);
                firstBin_[std::size_t(m)] = std::min(firstBin_[std::size_t(m)], b);
                lastBin_[std::size_t(m)] = std::max(lastBin_[std::size_t(m)], b + 1);
            }
        }
    }

    // Radix-2 tables for the FFT.
    cosTable_.resize(std::size_t(fftSize_) / 2);
    sinTable_.resize(std::size_t(fftSize_) / 2);
    for (int k = 0; k < fftSize_ / 2; ++k) {
        cosTable_[std::size_t(k)] = std::cos(2.0 * M_PI * k / fftSize_);
        // The minus sign makes this the forward transform, exp(-2 pi i k / n).
        sinTable_[std::size_t(k)] = -std::sin(2.0 * M_PI * k / fftSize_);
    }
    bitReversed_.resize(std::size_t(fftSize_));
    int bits = 0;
    while ((1 << bits) < fftSize_) ++bits;
    // Mirrors the index bits: with 9 bits for a size of 512, index 1 goes to 256 and index 3 to
    // 384.
    for (int i = 0; i < fftSize_; ++i) {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) reversed |= 1 << (bits - 1 - b);
        bitReversed_[std::size_t(i)] = reversed;
    }
}

// Reads fftSize doubles from `frame` and writes one value per mel bin. `re` and `im` are scratch
// that the caller keeps between frames to save allocations; their old contents do not matter.
void LogMelFrontEnd::logMelOfFrame(const double* frame, float* out, std::vector<double>& re,
                                   std::vector<double>& im) const {
    const int n = fftSize_;
    re.resize(std::size_t(n));
    im.assign(std::size_t(n), 0.0);
    // Storing the input in bit-reversed order lets the butterflies work in place and leave the
    // spectrum in natural order.
    for (int i = 0; i < n; ++i) re[std::size_t(bitReversed_[std::size_t(i)])] = frame[i] * double(window_[std::size_t(i)]);
    for (int length = 2; length <= n; length <<= 1) {
        // A block of `length` uses every stride-th entry of the full-size tables: for n = 512 and
        // length 8 the stride is 64, giving entries 0, 64, 128 and 192.
        const int half = length / 2, stride = n / length;
        for (int start = 0; start < n; start += length) {
            for (int k = 0; k < half; ++k) {
                const double wr = cosTable_[std::size_t(k * stride)], wi = sinTable_[std::size_t(k * stride)];
                const std::size_t a = std::size_t(start + k), b = a + std::size_t(half);
                const double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                // The differences are written first because they need the old values at `a`, which
                // the sums then overwrite.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    // The input is real, so the upper half of the spectrum mirrors the lower and n / 2 + 1 bins
    // hold everything.
    const int spectrumBins = n / 2 + 1;
    for (int b = 0; b < spectrumBins; ++b) {
        const double squared = re[std::size_t(b)] * re[std::size_t(b)] + im[std::size_t(b)] * im[std::size_t(b)];
        // The spectrum replaces `re`, whose transform values are no longer needed. A power of 2 is
        // the squared magnitude itself, which saves a root and a pow for each bin.
        re[std::size_t(b)] = power_ == 2.0f ? squared : std::pow(std::sqrt(squared), double(power_));
    }
    for (int m = 0; m < bins_; ++m) {
        const float* weights = filterbank_.data() + std::size_t(m) * spectrumBins;
        double sum = 0;
        for (int b = firstBin_[std::size_t(m)]; b < lastBin_[std::size_t(m)]; ++b) sum += double(weights[b]) * re[std::size_t(b)];
        // A positive guard keeps the logarithm finite for silence, where the sum is 0.
        out[m] = float(std::log(sum + double(guard_)));
    }
}

MelFeatures LogMelFrontEnd::compute(const float* samples, std::size_t count, ThreadPool* pool) const {
    MelFeatures features;
    features.bins = bins_;
    // 16,000 samples at a hop of 160 give 100 valid frames and 101 in all; fewer samples than one
    // hop give no valid frame and a single frame in all.
    features.validFrames = int(count / std::size_t(hop_));
    features.frames = features.validFrames + 1;
    features.values.assign(std::size_t(features.frames) * bins_, 0.0f);

    // The pre-emphasised signal with fftSize/2 zeros on each side.
    const std::size_t pad = std::size_t(fftSize_) / 2;
    // The last frame starts at validFrames * hop, which is at most `count`, so its fftSize samples
    // end within count + 2 * pad.
    std::vector<double> padded(count + 2 * pad, 0.0);
    for (std::size_t i = 0; i < count; ++i)
        padded[pad + i] = double(samples[i]) - (i > 0 ? double(preemphasis_) * double(samples[i - 1]) : 0.0);

    // Each call has its own scratch and writes only the rows of its range, and no frame depends on
    // another, so the split between threads does not change the result.
    auto frames = [&](int begin, int end) {
        std::vector<double> re, im;
        for (int t = begin; t < end; ++t)
            logMelOfFrame(padded.data() + std::size_t(t) * hop_, features.values.data() + std::size_t(t) * bins_, re, im);
    };
    if (pool && features.frames > 64)
        pool->parallelFor(features.frames, 32, frames);
    else
        frames(0, features.frames);

    // Without normalisation the log values are returned as they are, including the frame past the
    // valid ones.
    if (!perFeature_) return features;
    const int valid = std::min(features.validFrames, features.frames);
    for (int m = 0; m < bins_; ++m) {
        double mean = 0;
        for (int t = 0; t < valid; ++t) mean += features.values[std::size_t(t) * bins_ + m];
        mean = valid > 0 ? mean / valid : 0.0;
        double variance = 0;
        for (int t = 0; t < valid; ++t) {
            const double d = features.values[std::size_t(t) * bins_ + m] - mean;
            variance += d * d;
        }
        // With a single valid frame there is no spread to estimate, so the variance is 0 rather
        // than 0 / 0 and the normalised value comes out as 0.
        variance = valid > 1 ? variance / (valid - 1) : 0.0;
        // The small constant keeps the division finite for a bin that never changes. Values 1 and
        // 3 have mean 2 and variance 2, and become about -0.707 and 0.707.
        const double deviation = std::sqrt(variance) + 1e-5;
        for (int t = 0; t < features.frames; ++t) {
            float& value = features.values[std::size_t(t) * bins_ + m];
            value = t < valid ? float((value - mean) / deviation) : 0.0f;
        }
    }
    return features;
}

}  // namespace tanvo::runtime
