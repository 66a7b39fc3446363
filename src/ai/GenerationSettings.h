#pragma once

#include <QtGlobal>

namespace tanvo {

// The sampling settings a caller may pass with a model call. Each runtime applies its own
// defaults when a call passes none (the cloud client: 4096 tokens, temperature 0.7, top-p 0.9).
struct GenerationSettings {
    qint64 maxTokens = 0;
    double temperature = 0;
    double topP = 0;
    double repetitionPenalty = 0;
};

}  // namespace tanvo
