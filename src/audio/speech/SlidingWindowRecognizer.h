#pragma once

#include "audio/speech/ParakeetRecognizer.h"
#include "audio/speech/PcmBuffer.h"
#include "audio/speech/SpeechDecoder.h"
#include "audio/speech/SpeechModel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tanvo::speech {

// Window settings, in seconds of 16 kHz audio.
struct SlidingWindowOptions {
    double chunkSeconds = 11.0;                // longest stretch decoded at once after the left context
    double hypothesisChunkSeconds = 1.0;       // a new hypothesis after this much new audio
    double leftContextSeconds = 2.0;           // audio before the confirmed point decoded again as context
    double rightContextSeconds = 2.0;          // audio a word is decoded with after it before it is confirmed
    double minimumContextBeforeConfirmation = 10.0;  // unconfirmed audio this long is confirmed up to the right context
};

// One update of a sliding-window recognizer: either volatile hypothesis text (all unconfirmed
// words, which may change) or newly confirmed text (final, never repeated by a later update).
struct SlidingWindowUpdate {
    std::string text;
    bool isConfirmed = false;
    double confidence = 0;         // 1 for confirmed text, 0 for a hypothesis
    double timestampSeconds = 0;   // stream time of the end of the decoded audio
    std::vector<RecognizedWord> words;  // with stream times
};

// A recognizer that decodes a window sliding over the stream, from (confirmed point − left context)
// on, at most the chunk after the left context. What it confirms is decided by decodes placed by
// stream position, never by the clock: when the stream has been quiet for half a second after
// voiced sound (a pause; "voiced" is above a fixed level and well above the stream's quietest
// 50 ms of the last seconds, so room noise is no speech), one decode goes up to the pause and a
// second, once the right context after the last voiced sound has come, confirms every word that
// ends before the pause was heard. On pocketsphinx the second goes on with the first's search,
// kept open at the pause, so it decodes only the right context; a Parakeet model decodes the
// window whole. When the unconfirmed audio reaches the minimum context without a pause, a decode
// confirms the words up to its right context. On pocketsphinx every placed window is decoded from
// the stream's mean cepstrum over the voiced audio those windows went through. What is confirmed
// is therefore a function of the audio alone: a machine with other work, on which decodes are
// slower than the audio comes, runs the same decodes later, so its words are confirmed later,
// never differently. Confirmed text follows a pause by the right context plus a short decode.
// In between, whenever the worker is free and a hypothesis chunk of new audio has come, it
// decodes the newest window for a hypothesis (the words after the confirmed point, which may
// change); these decodes change nothing else, are left out when the worker is behind, and give
// way to a placed decode that becomes due.
// Finishing gives up a decode still running and decodes the audio after the confirmed point, up
// to its last voiced sound. Decoding runs on the recognizer's own worker thread; the update
// handler runs there too. Every method is thread-safe.
class SlidingWindowRecognizer {
public:
    using UpdateHandler = std::function<void(const SlidingWindowUpdate& update)>;

    // Loads the decoder; throws SpeechError when the model cannot be loaded.
    explicit SlidingWindowRecognizer(std::shared_ptr<const SpeechModel> model, SlidingWindowOptions options = {});
    // Windows decoded by a Parakeet model (its recognizer's threads are shared with whoever else
    // uses that recognizer).
    explicit SlidingWindowRecognizer(std::shared_ptr<const ParakeetRecognizer> parakeet,
                                     SlidingWindowOptions options = {});
    ~SlidingWindowRecognizer();
    SlidingWindowRecognizer(const SlidingWindowRecognizer&) = delete;
    SlidingWindowRecognizer& operator=(const SlidingWindowRecognizer&) = delete;

    void setUpdateHandler(UpdateHandler handler);
    // Runs on the worker before each decode of the stream (not the final one), without the
    // recognizer's lock held. A hook that blocks holds the recognizer back as a slow machine
    // would: tests make it fall behind with it. Set it before streaming.
    void setBeforeDecodeHook(std::function<void()> hook);

    // Converts and queues one buffer; a decode starts on the worker when one is due (above).
    // Returns at once.
    void streamAudio(const PcmBuffer& buffer);
    // Stands for audio the caller keeps back (a quiet channel behind a level gate): the stream
    // goes on by that much silence, so that the words before it are confirmed on time instead of
    // waiting for the next sound.
    void streamSilence(double seconds);

    // Blocks until every decode due for the audio streamed before the call has run, the
    // hypothesis of the newest hop included.
    void waitUntilProcessed();

    // Decodes the rest and returns the stream's whole final text: every confirmed piece (joined by
    // one space) followed by the remaining words. No update is sent for it. Blocks until done (a
    // decode running when it is called is given up, its audio decoded with the rest).
    std::string finish();

    // Stops the worker and releases the decoder.
    void cleanup();

    double decodedSeconds() const;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace tanvo::speech
