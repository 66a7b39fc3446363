#pragma once

// The FastConformer encoder of a Parakeet model: convolutional subsampling (a strided 3x3
// convolution, then depthwise-separable strided convolutions, each followed by ReLU, and a
// linear projection of channels x frequency bins), scaling by sqrt(d_model), then Conformer
// layers: macaron feed-forward halves around relative-position multi-head self-attention
// (Transformer-XL style, with the untied biases u and v) and a convolution module (pointwise
// convolution, GLU, depthwise convolution over time, batch norm, SiLU, pointwise convolution),
// each behind a layer norm, and a closing layer norm. Weights in the hub's MLX layout.

#include "ai/runtime/ParakeetConfig.h"
#include "ai/runtime/WeightMatrix.h"

#include <vector>

namespace tanvo::runtime {

class ThreadPool;
class WeightStore;

// How matrices are held once loaded: float weights are quantized to `bits` (8 or 4, groups of
// `groupSize`) unless bits is 0; a checkpoint that is already quantized is kept as it is.
struct ParakeetPrecision {
    int bits = 8;
    int groupSize = 64;
};

struct ConformerLayerWeights {
    std::vector<float> feedForward1NormWeight, feedForward1NormBias;
    WeightMatrix feedForward1Up, feedForward1Down;
    std::vector<float> attentionNormWeight, attentionNormBias;
    WeightMatrix query, key, value, output, position;
    std::vector<float> positionBiasU, positionBiasV;  // heads x headDim
    std::vector<float> convolutionNormWeight, convolutionNormBias;
    WeightMatrix pointwise1, pointwise2;
    std::vector<float> depthwise;      // kernel taps x modelDim
    std::vector<float> depthwiseBias;  // modelDim
    std::vector<float> batchNormScale, batchNormShift;  // the running statistics folded in
    std::vector<float> feedForward2NormWeight, feedForward2NormBias;
    WeightMatrix feedForward2Up, feedForward2Down;
    std::vector<float> outputNormWeight, outputNormBias;
};

struct SubsamplingWeights {
    std::vector<float> firstConvolution;      // 3 x 3 taps x channels
    std::vector<float> firstConvolutionBias;  // channels
    struct Stage {
        std::vector<float> depthwise;      // 3 x 3 taps x channels
        std::vector<float> depthwiseBias;
        WeightMatrix pointwise;            // channels x channels
    };
    std::vector<Stage> stages;
    WeightMatrix output;  // modelDim x (channels * subsampled bins), columns channel-major
};

// The encoder's frames: frames x modelDim.
struct EncoderOutput {
    int frames = 0;
    int dim = 0;
    std::vector<float> values;
    const float* frame(int index) const { return values.data() + std::size_t(index) * dim; }
};

class ParakeetEncoder {
public:
    // Reads every encoder tensor ("encoder.pre_encode...", "encoder.layers.N...") by name and
    // shape. Throws EngineError naming the tensor on any mismatch.
    ParakeetEncoder(const ParakeetConfig& config, WeightStore& weights, const ParakeetPrecision& precision);

    // The encoder frames for `frames` x melBins features of which the first `validFrames` are
    // audio (the rest padding the front end adds): ceil(validFrames / 8) frames, seen as NeMo's
    // encoder sees them for a single input with its padding masked.
    EncoderOutput forward(const float* features, int frames, int validFrames, ThreadPool& pool) const;

    // Encoder frames for `validFrames` feature frames.
    static int outputFrames(const ParakeetConfig& config, int validFrames);

    // Bytes of weights held.
    std::size_t byteCount() const;

private:
    std::vector<float> subsample(const float* features, int frames, int& outFrames, ThreadPool& pool) const;
    void layer(const ConformerLayerWeights& w, std::vector<float>& x, int frames, const std::vector<float>& positions,
               ThreadPool& pool) const;
    void attention(const ConformerLayerWeights& w, const float* normed, int frames, const std::vector<float>& positions,
                   float* out, ThreadPool& pool) const;
    void convolution(const ConformerLayerWeights& w, const float* normed, int frames, float* out, ThreadPool& pool) const;

    ParakeetConfig config_;
    SubsamplingWeights subsampling_;
    std::vector<ConformerLayerWeights> layers_;
};

// Shared small operations of the Parakeet model files.
namespace parakeet {
// out = (x - mean) / sqrt(var + 1e-5) * weight + bias over each of `rows` rows of `n`.
void layerNorm(const float* x, int rows, int n, const float* weight, const float* bias, float* out);
// Loads "<module>.weight" (rows x columns, or rows x 1 x columns for a 1x1 convolution) with its
// optional bias, quantized per `precision` when the checkpoint holds floats.
WeightMatrix loadMatrix(WeightStore& weights, const std::string& module, int rows, int columns,
                        const ParakeetPrecision& precision, bool withBias, bool isConvolution = false);
}  // namespace parakeet

}  // namespace tanvo::runtime
