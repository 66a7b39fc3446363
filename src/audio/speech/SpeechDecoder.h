#pragma once

#include "audio/speech/SpeechModel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tanvo::speech {

// One recognized word with its times in seconds from the start of the decoded utterance.
struct RecognizedWord {
    std::string text;
    double startSeconds = 0;
    double endSeconds = 0;
};

// The only class that calls the recognition engine (pocketsphinx). One decoder decodes one stream
// of 16 kHz mono audio, one utterance at a time; it is not thread-safe (own it on one thread).
class SpeechDecoder {
public:
    // What the decoder does with frames its voice detector calls silence. Removing them is
    // faster and gives the in-speech state that ends utterances, but word times then skip the
    // pauses inside an utterance; keeping them gives true word times (clips, sliding windows).
    enum class SilenceFrames { removed, kept };

    // Whether the decoder refines its first-pass result with the flat-lexicon and best-path
    // passes (slower, slightly more accurate) or keeps the first pass.
    enum class Search { refined, firstPass };

    struct Options {
        // Frames (10 ms each) of silence after which the decoder leaves its in-speech state.
        int endSilenceFrames = 40;
        SilenceFrames silenceFrames = SilenceFrames::removed;
        Search search = Search::refined;
    };

    // Loads the model; throws SpeechError decoderFailed when the engine refuses it.
    explicit SpeechDecoder(const SpeechModel& model);
    SpeechDecoder(const SpeechModel& model, Options options);
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder&) = delete;
    SpeechDecoder& operator=(const SpeechDecoder&) = delete;

    void startUtterance();
    // Decodes samples in -1 ... 1 (clipped). Starts an utterance when none is open.
    void process(const float* samples, std::size_t count);
    void endUtterance();
    bool isInUtterance() const { return m_inUtterance; }

    // Whether the engine's voice detector currently hears speech.
    bool isInSpeech() const;

    // The best text of the open (or last ended) utterance, words separated by one space, fillers
    // and silences left out.
    std::string hypothesis() const;
    // The words of the open (or last ended) utterance with their times.
    std::vector<RecognizedWord> words() const;

    // Seconds of audio decoded since the current utterance started.
    double utteranceSeconds() const { return double(m_utteranceSamples) / 16000.0; }

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    bool m_inUtterance = false;
    std::size_t m_utteranceSamples = 0;
};

// Decodes a whole clip (16 kHz mono) as one utterance: its words with times from the clip start.
std::vector<RecognizedWord> recognizeClip(SpeechDecoder& decoder, const std::vector<float>& samples);

// Joins words with single spaces.
std::string joinWords(const std::vector<RecognizedWord>& words);

}  // namespace tanvo::speech
