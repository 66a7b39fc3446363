#pragma once

#include "ai/LocalModelRuntime.h"

namespace tanvo {

// The model service's runtime over the built-in CPU engine: loads a model folder, renders the
// folder's chat template and streams the answer's text. Images of a message are decoded with
// Qt's image readers and reach the engine for folders with a vision tower; other folders refuse
// them.
//
// The engine keeps no buffer cache between generations (each generation's key-value cache is
// freed when it ends), so the service's cache limit has nothing to cap; it is deliberately not
// turned into a context limit, which would cut prompts to a few dozen positions.
class EngineModelRuntime : public LocalModelRuntime {
public:
    std::shared_ptr<LoadedLocalModel> load(const QString& folder, bool isVisionModel,
                                           const QStringList& extraEndOfSequenceTexts,
                                           const std::function<void(double fraction)>& progress,
                                           const CancellationToken& cancel) override;
    void setCacheLimit(qint64 bytes) override;
    void clearCache() override;
};

}  // namespace tanvo
