#pragma once

// The Qwen3-VL family: a Qwen 3 decoder (query/key RMS norms, grouped-query attention, SwiGLU)
// with multimodal rotary positions (time, height, width interleaved over the frequencies), and,
// where the folder has one, the vision tower whose features replace the image tokens of a prompt
// and are added to the hidden states of the first layers ("deepstack").

#include "ai/runtime/LanguageModel.h"

namespace tanvo::runtime {

// The vision tower's preprocessing settings come from preprocessor_config.json beside config.json.
std::unique_ptr<LanguageModel> loadQwen3VLModel(const ModelConfig& config, WeightStore& weights);

}  // namespace tanvo::runtime
