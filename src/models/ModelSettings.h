#pragma once

// Per-model generation settings for one local model, keyed by its model identifier text (no
// `id`, no timestamps; nothing makes `modelId` unique). The system only reads such records; the
// store builds them from stored data.

#include "models/Record.h"
#include "models/StoredText.h"

namespace tanvo {

class ModelSettings : public Record {
public:
    enum Field { ModelId, MaxTokens, Temperature, TopP, RepetitionPenalty, SystemPrompt };

    static const RecordType& schema();

    // Defaults: 1024 tokens, temperature 0.7, top-p 0.9, repetition penalty 1.0 (none).
    ModelSettings();

    QString modelId() const { return textValue(ModelId); }
    void setModelId(const QString& value) { setValue(ModelId, storedText(value)); }
    qint64 maxTokens() const { return integerValue(MaxTokens); }
    void setMaxTokens(qint64 value) { setValue(MaxTokens, value); }
    double temperature() const { return doubleValue(Temperature); }
    void setTemperature(double value) { setValue(Temperature, value); }
    double topP() const { return doubleValue(TopP); }
    void setTopP(double value) { setValue(TopP, value); }
    double repetitionPenalty() const { return doubleValue(RepetitionPenalty); }
    void setRepetitionPenalty(double value) { setValue(RepetitionPenalty, value); }
    QString systemPrompt() const { return textValue(SystemPrompt); }
    void setSystemPrompt(const QString& value) { setValue(SystemPrompt, storedText(value)); }
};

}  // namespace tanvo
