#pragma once

// The log-mel features a Parakeet encoder reads, computed as NeMo's preprocessor does at
// inference (no dither): pre-emphasis; frames of `windowLength` samples every `hopLength`
// samples, centred (the signal padded with fftSize/2 zeros at both ends); a symmetric Hann window
// placed in the middle of the FFT frame; the power spectrum; a Slaney-scale, Slaney-normalised
// mel filterbank (librosa's default, 0 Hz to half the sample rate); log(x + guard); and, per mel
// bin, normalisation to zero mean and unit standard deviation (with Bessel's correction, plus
// 1e-5) over the valid frames, the frames past them set to 0.

#include "ai/runtime/ParakeetConfig.h"

#include <cstddef>
#include <vector>

namespace tanvo::runtime {

class ThreadPool;

struct MelFeatures {
    int frames = 0;       // count / hop + 1 (the centred framing's frames)
    int validFrames = 0;  // count / hop: the frames the normalisation and the encoder count
    int bins = 0;
    std::vector<float> values;  // frames x bins, frame after frame
    const float* frame(int index) const { return values.data() + std::size_t(index) * bins; }
};

class LogMelFrontEnd {
public:
    explicit LogMelFrontEnd(const ParakeetConfig& config);

    // Features of `count` samples at the configured rate (−1 ... 1). With a pool the frames are
    // computed on its threads; the result is the same.
    MelFeatures compute(const float* samples, std::size_t count, ThreadPool* pool = nullptr) const;

    // bins x (fftSize / 2 + 1) weights, bin after bin.
    const std::vector<float>& filterbank() const { return filterbank_; }
    // fftSize values: the window, zero outside its centred `windowLength` samples.
    const std::vector<float>& window() const { return window_; }

private:
    void logMelOfFrame(const double* frame, float* out, std::vector<double>& re, std::vector<double>& im) const;

    int fftSize_, hop_, bins_;
    float preemphasis_, power_, guard_;
    bool perFeature_;
    std::vector<float> window_;
    std::vector<float> filterbank_;
    std::vector<int> firstBin_, lastBin_;  // the non-zero span of each filter
    std::vector<double> cosTable_, sinTable_;
    std::vector<int> bitReversed_;
};

}  // namespace tanvo::runtime
