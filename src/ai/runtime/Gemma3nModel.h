#pragma once

// The Gemma 3n language tower: alternating updates over several copies of the hidden state
// (predict before each layer, correct after it), the learned augmented residual beside
// attention, per-layer input embeddings, sliding-window and global attention with cache sharing
// in the last layers, GELU MLPs with a statistical top-k sparsity in the first layers, and
// soft-capped logits.

#include "ai/runtime/LanguageModel.h"

namespace tanvo::runtime {

std::unique_ptr<LanguageModel> loadGemma3nModel(const ModelConfig& config, WeightStore& weights);

}  // namespace tanvo::runtime
