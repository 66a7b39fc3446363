#pragma once

// The Gemma 4 text tower: sliding-window and global attention layers (global layers with a
// wider head and proportional rotary frequencies), query/key/value norms, four norms per layer,
// GELU-gated MLP, per-layer input embeddings and cache sharing in the small models, optional
// keys-as-values in the global layers of the large ones, a per-layer output scalar and soft-capped
// logits.

#include "ai/runtime/LanguageModel.h"

namespace tanvo::runtime {

std::unique_ptr<LanguageModel> loadGemma4Model(const ModelConfig& config, WeightStore& weights);

}  // namespace tanvo::runtime
