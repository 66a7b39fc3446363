#pragma once

// A Parakeet TDT speech recognition model loaded from a model folder in the hub's MLX layout:
// "config.json" (the model configuration with its SentencePiece vocabulary) and
// "model.safetensors". Every tensor is asked for by name and shape, so a folder that is
// incomplete, truncated or of another model fails to load with a message naming what is wrong.
// Float matrices are quantized at load (8-bit by default); a quantized checkpoint is kept as it
// is. Recognition of one clip: log-mel features, encoder, greedy TDT decoding. Thread-safe:
// several clips may be recognized at once, each call with its own pool or sharing one.

#include "ai/runtime/LogMelFrontEnd.h"
#include "ai/runtime/ParakeetConfig.h"
#include "ai/runtime/ParakeetEncoder.h"
#include "ai/runtime/SentencePieceVocabulary.h"
#include "ai/runtime/TdtTransducer.h"

#include <functional>
#include <memory>
#include <string>

namespace tanvo::runtime {

class ThreadPool;

struct ParakeetLoadOptions {
    ParakeetPrecision precision;  // bits 0 keeps float weights as floats
    // Fraction of the weights read so far (0 ... 1); returning false cancels the load
    // (EngineError cancelled). Called on the loading thread.
    std::function<bool(double)> progress;
};

class ParakeetModel {
public:
    // Throws EngineError: invalidModel (missing, malformed or mismatched file, naming it and
    // the tensor), unsupported (another architecture), cancelled.
    static std::shared_ptr<const ParakeetModel> load(const std::string& folder, const ParakeetLoadOptions& options = {});

    const ParakeetConfig& config() const { return config_; }
    const SentencePieceVocabulary& vocabulary() const { return vocabulary_; }
    const LogMelFrontEnd& frontEnd() const { return *frontEnd_; }
    const ParakeetEncoder& encoder() const { return *encoder_; }
    const TdtTransducer& transducer() const { return *transducer_; }
    const std::string& folder() const { return folder_; }
    // Bytes of weights held in memory once loaded.
    std::size_t byteCount() const { return encoder_->byteCount() + transducer_->byteCount(); }

    // The tokens of one clip of 16 kHz mono samples, decoded as one utterance.
    std::vector<TdtToken> recognize(const float* samples, std::size_t count, ThreadPool& pool) const;

private:
    ParakeetModel(ParakeetConfig config, std::string folder);

    ParakeetConfig config_;
    std::string folder_;
    SentencePieceVocabulary vocabulary_;
    // Built once the weights have been checked against the configuration.
    std::unique_ptr<LogMelFrontEnd> frontEnd_;
    std::unique_ptr<ParakeetEncoder> encoder_;
    std::unique_ptr<TdtTransducer> transducer_;
};

}  // namespace tanvo::runtime
