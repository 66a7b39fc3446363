#pragma once

#include "audio/speech/BatchRecognizer.h"
#include "audio/speech/SpeechDecoder.h"

#include <memory>
#include <string>
#include <vector>

namespace tanvo::runtime {
class ParakeetModel;
class ThreadPool;
}  // namespace tanvo::runtime

namespace tanvo::speech {

// Recognition on a Parakeet TDT model run by the engine. A recording is cut at the speech regions
// the speech layer finds (long ones at their quietest frames, so that no piece is longer than
// `maximumRegionSeconds`), and each piece is decoded as one utterance on all the recognizer's
// threads, one piece after the other: memory stays bounded by the longest piece whatever the
// recording's length, and the text depends on the audio alone. Token times are the encoder
// frames (80 ms) where the tokens were emitted, their ends the frames the duration head gave
// them; a token's confidence is its probability, and the recording's the tokens' probabilities
// weighted by their durations, with speech that gave no token counting as 0. Thread-safe: calls
// from several threads take turns on the threads.
class ParakeetRecognizer : public OfflineRecognizer {
public:
    static constexpr double maximumRegionSeconds = 30.0;

    // `threads` 0 = one per hardware thread.
    explicit ParakeetRecognizer(std::shared_ptr<const runtime::ParakeetModel> model, unsigned threads = 0);
    ~ParakeetRecognizer() override;
    ParakeetRecognizer(const ParakeetRecognizer&) = delete;
    ParakeetRecognizer& operator=(const ParakeetRecognizer&) = delete;

    BatchRecognition recognize(const std::vector<float>& samples16k,
                               const SegmentationOptions& segmentation = {}) const override;
    std::string name() const override { return "Parakeet"; }

    // One clip decoded as one utterance: its tokens with times from the clip's start.
    std::vector<TokenTiming> decodeClip(const float* samples, std::size_t count) const;
    // The same as words (a word starts at a token that begins with the word mark), each word's
    // confidence the lowest of its tokens'.
    std::vector<RecognizedWord> decodeClipWords(const float* samples, std::size_t count) const;

    const runtime::ParakeetModel& model() const { return *m_model; }
    unsigned threads() const { return m_threads; }

private:
    std::shared_ptr<const runtime::ParakeetModel> m_model;
    unsigned m_threads;
    std::unique_ptr<runtime::ThreadPool> m_pool;
};

}  // namespace tanvo::speech
