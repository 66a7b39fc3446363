#pragma once

#include "audio/speech/SpeechModel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tanvo::speech {

// One recognized word with its times in seconds from the start of the decoded utterance.
struct RecognizedWord {
    std::string text;
    double startSeconds = 0;
    double endSeconds = 0;
    // The word's posterior probability in the decoder's word lattice (0 ... 1: the share of the
    // likely word sequences through that stretch of audio that have this word there), from the
    // best-path pass once the utterance has ended; 1 for a search without that pass.
    float confidence = 1;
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
    // passes (slower, slightly more accurate), keeps the first pass, or keeps the first pass and
    // runs the best-path pass over its word lattice (words then carry their posteriors).
    enum class Search { refined, firstPass, firstPassWithPosteriors };

    // Where an utterance's cepstral mean (the channel's spectral colour, which the acoustic model
    // expects removed) and noise estimate come from. A live stream learns them as it goes and
    // carries them from one utterance to the next. A clip decoded with decodeClip() always starts
    // from its own: its result is then a function of the clip and the model alone, whatever the
    // decoder decoded before.
    enum class Adaptation { carriedOver, perClip };

    struct Options {
        // Frames (10 ms each) of silence after which the decoder leaves its in-speech state.
        int endSilenceFrames = 40;
        SilenceFrames silenceFrames = SilenceFrames::removed;
        Search search = Search::refined;
        // Whether startUtterance() restarts the stream (word times count from the utterance's
        // start; the noise estimate starts afresh) or the stream goes on (a live channel keeps
        // its noise estimate across utterances).
        bool restartsStreamPerUtterance = true;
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

    // Decodes a whole clip as one utterance, its noise estimate started afresh and its cepstral
    // mean the given one (of a whole recording, cepstralMeanOf) or, without one, the clip's own:
    // the words (times from the clip start) depend on the clip, the mean and the model only.
    std::vector<RecognizedWord> decodeClip(const float* samples, std::size_t count,
                                           const std::vector<float>* cepstralMean = nullptr);
    // The same, fed to the engine a quarter of a second at a time and given up between two pieces
    // once `abandoned` is set (by another thread): nullopt then. The engine moves its running
    // cepstral mean between the pieces it is given, so a clip longer than its mean window (about
    // 8 s) may come out slightly otherwise than from decodeClip; the same clip gives the same words
    // every time.
    std::optional<std::vector<RecognizedWord>> decodeClipUnless(const float* samples, std::size_t count,
                                                                const std::vector<float>* cepstralMean,
                                                                const std::atomic<bool>& abandoned);
    // The same for a clip whose audio is still coming: while the pieces in `clip` are decoded,
    // `more(clip)` appends the audio that has come since (waiting for some) and returns whether
    // more is to come. The pieces are the same as decodeClipUnless's, so the complete clip gives
    // the same words either way, and the decode ends about a piece's decode after its last audio.
    // Without a mean, the clip's own is taken from the audio it holds when called. With
    // `keepsOpen` the utterance stays open (the words are those of the audio so far, short of its
    // last few frames), so that continueClipUnless() can go on with it.
    std::optional<std::vector<RecognizedWord>> decodeComingClipUnless(std::vector<float>& clip,
                                                                      const std::function<bool(std::vector<float>&)>& more,
                                                                      const std::vector<float>* cepstralMean,
                                                                      const std::atomic<bool>& abandoned,
                                                                      bool keepsOpen = false);
    // Goes on with a clip whose utterance was kept open, as decodeComingClipUnless would have
    // decoded the longer clip from the state it reached: `rest` holds the clip's audio after the
    // utteranceSeconds() decoded so far (`more` adds to it). The utterance stays open.
    std::optional<std::vector<RecognizedWord>> continueClipUnless(std::vector<float>& rest,
                                                                  const std::function<bool(std::vector<float>&)>& more,
                                                                  const std::atomic<bool>& abandoned);
    // The mean cepstrum of a clip by the decoder's own front end (empty when it gives none). Ends
    // an open utterance.
    std::vector<float> cepstralMeanOf(const float* samples, std::size_t count);

    // Seconds of audio decoded since the current utterance started.
    double utteranceSeconds() const { return double(m_utteranceSamples) / 16000.0; }

private:
    // Starts the utterance of a clip from `mean` (none when empty).
    void openClip(const std::vector<float>& mean);
    // Decodes `audio` (and what `more` adds to it) into the open clip a quarter second at a time.
    std::optional<std::vector<RecognizedWord>> feedClip(std::vector<float>& audio,
                                                        const std::function<bool(std::vector<float>&)>& more,
                                                        const std::atomic<bool>& abandoned, bool keepsOpen);

    struct Engine;
    std::unique_ptr<Engine> m_engine;
    Options m_options;
    bool m_inUtterance = false;
    std::size_t m_utteranceSamples = 0;
};

// Decodes a whole clip (16 kHz mono) as one utterance (SpeechDecoder::decodeClip): its words with
// times from the clip start, the same whatever the decoder decoded before.
std::vector<RecognizedWord> recognizeClip(SpeechDecoder& decoder, const std::vector<float>& samples);

// Joins words with single spaces.
std::string joinWords(const std::vector<RecognizedWord>& words);

}  // namespace tanvo::speech
