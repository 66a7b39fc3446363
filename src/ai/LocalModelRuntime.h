#pragma once

// The model service's view of the on-device inference engine. The engine itself is plain C++
// without Qt; an adapter implements these two interfaces over it. Both are called on worker
// threads, never on the main thread, and may block for as long as loading or generation takes.

#include "ai/LMMessage.h"
#include "platform/CancellationToken.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tanvo {

struct SamplingSettings {
    qint64 maxTokens = 1024;
    double temperature = 0.7;
    double topP = 0.9;
    double repetitionPenalty = 1.0;
    int repetitionContextSize = 20;
    int prefillStepSize = 512;
    quint64 seed = 0;
};

struct GenerationCompletion {
    qint64 promptTokens = 0;
    qint64 generatedTokens = 0;
};

struct GenerationToolCall {
    QString name;
    QString argumentsJson;
};

// One event of a generation: a piece of answer text, the completion record, or a tool call.
using GenerationEvent = std::variant<QString, GenerationCompletion, GenerationToolCall>;

class LoadedLocalModel {
public:
    virtual ~LoadedLocalModel() = default;
    // Generates an answer to `messages` (images travel on the messages that carry them), handing
    // each event to `onEvent` in production order on the calling thread. Stops early when
    // `cancel` is set or `onEvent` returns false. Throws DomainError when the input cannot be
    // prepared or generation cannot start.
    virtual void generate(const QList<LMMessage>& messages, const SamplingSettings& settings,
                          const std::function<bool(const GenerationEvent&)>& onEvent,
                          const CancellationToken& cancel) = 0;
};

class LocalModelRuntime {
public:
    virtual ~LocalModelRuntime() = default;
    // Loads the model folder (config.json, safetensors weights, tokenizer files). `progress`
    // receives the fraction loaded (0 to 1). Throws DomainError with a user-facing description.
    virtual std::shared_ptr<LoadedLocalModel> load(const QString& folder, bool isVisionModel,
                                                   const QStringList& extraEndOfSequenceTexts,
                                                   const std::function<void(double fraction)>& progress,
                                                   const CancellationToken& cancel) = 0;
    // Caps the memory the engine keeps cached between uses, in bytes.
    virtual void setCacheLimit(qint64 bytes) = 0;
    // Releases the engine's cached buffers.
    virtual void clearCache() = 0;
};

}  // namespace tanvo
