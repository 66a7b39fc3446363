#pragma once

#include "audio/speech/SpeechDecoder.h"
#include "audio/speech/SpeechModel.h"
#include "audio/speech/SpeechSegmentation.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tanvo::speech {

// The character that marks the start of a word in token texts (U+2581, lower one eighth block).
inline const std::string wordStartMark = "\xE2\x96\x81";

// One recognized token with its times in seconds from the start of the recording. The text of a
// token that starts a word begins with wordStartMark.
struct TokenTiming {
    std::string token;
    int tokenId = 0;
    double startTime = 0;
    double endTime = 0;
    float confidence = 0;
};

// What batch recognition of one recording gives.
struct BatchRecognition {
    std::string text;          // the words separated by single spaces
    float confidence = 0;      // 0 ... 1: share of the detected speech that yielded words
    double duration = 0;       // seconds of audio
    double processingTime = 0; // seconds the recognition took
    std::vector<TokenTiming> tokenTimings;
};

// Offline recognition of whole recordings: the speech regions are found first, then recognized
// in parallel, each region as one utterance on a decoder of a pool that grows up to `threads`
// decoders (loaded once, kept for the recognizer's life). Thread-safe: recognize() may be called
// from several threads; they share the pool.
class BatchRecognizer {
public:
    // `threads` 0 = one per hardware thread. Throws SpeechError when the model is refused.
    explicit BatchRecognizer(std::shared_ptr<const SpeechModel> model, unsigned threads = 0);
    ~BatchRecognizer();
    BatchRecognizer(const BatchRecognizer&) = delete;
    BatchRecognizer& operator=(const BatchRecognizer&) = delete;

    // Recognizes 16 kHz mono samples. Throws SpeechError when a decoder cannot be loaded.
    BatchRecognition recognize(const std::vector<float>& samples16k,
                               const SegmentationOptions& segmentation = {}) const;

    unsigned threads() const { return m_threads; }

private:
    std::unique_ptr<SpeechDecoder> takeDecoder() const;
    void giveBack(std::unique_ptr<SpeechDecoder> decoder) const;

    std::shared_ptr<const SpeechModel> m_model;
    unsigned m_threads;
    mutable std::mutex m_mutex;
    mutable std::vector<std::unique_ptr<SpeechDecoder>> m_idle;
};

}  // namespace tanvo::speech
