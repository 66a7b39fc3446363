#pragma once

// The Qwen 3.5 text architecture: a hybrid of Gated DeltaNet linear-attention layers (causal
// depthwise convolution, delta-rule recurrent state) and gated full-attention layers every
// `full_attention_interval` layers, partial rotary embeddings, RMS norms, SwiGLU MLP.

#include "ai/runtime/LanguageModel.h"

namespace tanvo::runtime {

std::unique_ptr<LanguageModel> loadQwen35Model(const ModelConfig& config, WeightStore& weights);

}  // namespace tanvo::runtime
