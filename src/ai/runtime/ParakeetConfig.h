#pragma once

// The configuration of a Parakeet TDT model folder: config.json as the hub's MLX layout keeps it
// (NeMo's model configuration: "preprocessor", "encoder", "decoder", "joint" with the SentencePiece
// vocabulary, "decoding" with the durations), and its "quantization" block when the weights are
// already quantized. Keys the checkpoint leaves out take NeMo's defaults.

#include "ai/runtime/ModelConfig.h"

#include <string>
#include <vector>

namespace tanvo::runtime {

struct ParakeetConfig {
    // Bounds of the front end far above any speech model's (Parakeet: 16 kHz, FFT of 512, 128
    // features), below which its tables stay a few megabytes.
    static constexpr int minimumSampleRate = 8000;
    static constexpr int maximumSampleRate = 96000;
    static constexpr int maximumFftSize = 8192;
    static constexpr int maximumMelBins = 512;

    // Log-mel front end.
    int sampleRate = 16000;
    int windowLength = 400;   // samples (window_size seconds × rate)
    int hopLength = 160;      // samples (window_stride seconds × rate)
    int fftSize = 512;
    int melBins = 128;
    float preemphasis = 0.97f;  // 0 = none
    float magnitudePower = 2.0f;
    float logGuard = 5.9604645e-8f;  // 2^-24, added before the logarithm
    bool normalizePerFeature = true;  // "per_feature"; otherwise no normalisation

    // FastConformer encoder.
    int layers = 24;
    int modelDim = 1024;
    int heads = 8;
    int feedForwardDim = 4096;
    int convKernel = 9;
    int subsamplingFactor = 8;
    int subsamplingChannels = 256;
    bool xScaling = true;
    bool useBias = true;

    // Transducer.
    int vocabularySize = 8192;  // tokens without the blank; the blank's id is vocabularySize
    int predictionHidden = 640;
    int predictionLayers = 2;
    int jointHidden = 640;
    std::vector<int> durations{0, 1, 2, 3, 4};
    int maxSymbolsPerFrame = 10;
    std::vector<std::string> vocabulary;  // SentencePiece pieces, vocabularySize of them

    // The weights' own quantization (bits 0 = float weights).
    QuantizationScheme checkpointScheme;

    int subsamplingStages() const;
    // Frequency bins left after the subsampling convolutions.
    int subsampledMelBins() const;
    // Seconds of audio one encoder frame stands for.
    double secondsPerEncoderFrame() const { return double(hopLength) * subsamplingFactor / sampleRate; }
    int blankId() const { return vocabularySize; }
    int jointOutputs() const { return vocabularySize + 1 + int(durations.size()); }

    // Reads "<folder>/config.json". Throws EngineError (invalidModel, or unsupported for an
    // architecture other than a TDT FastConformer) naming the file and the key.
    static ParakeetConfig load(const std::string& folder);
    static ParakeetConfig fromJson(const nlohmann::json& root, const std::string& path);
};

}  // namespace tanvo::runtime
