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
    double hypothesisChunkSeconds = 1.0;       // a new decode (and update) after this much new audio
    double leftContextSeconds = 2.0;           // audio before the confirmed point decoded again as context
    double rightContextSeconds = 2.0;          // words ending this close to the end are never confirmed early
    double minimumContextBeforeConfirmation = 10.0;  // unconfirmed audio this long is confirmed up to the right context
    double confirmationThreshold = 0.8;        // share of a word's span two decodes must agree on
};

// One update of a sliding-window recognizer: either volatile hypothesis text (all unconfirmed
// words, which may change) or newly confirmed text (final, never repeated by a later update).
struct SlidingWindowUpdate {
    std::string text;
    bool isConfirmed = false;
    double confidence = 0;         // 1 for confirmed text, the agreement share for a hypothesis
    double timestampSeconds = 0;   // stream time of the end of the decoded audio
    std::vector<RecognizedWord> words;  // with stream times
};

// A recognizer that decodes a window sliding over the stream: every hypothesis chunk of new audio
// it decodes the audio from (confirmed point − left context) to the newest audio again, at most
// the chunk after the left context. A word is confirmed when two consecutive decodes agree on it
// (same text, spans overlapping by the confirmation threshold) and it ends at least the right
// context before the end of the audio, or when the unconfirmed audio has grown to the minimum
// context. On pocketsphinx every window is decoded from the stream's mean cepstrum over its voiced
// audio so far, so that consecutive decodes of the same words agree; a Parakeet model normalises
// each window's features itself. Confirmed text therefore follows the speech by about the right
// context plus one decode, in stream time.
//
// A machine with other work may make decodes slower than the audio comes. No decode then waits
// behind a running one: when it ends, the next decodes the newest window, covering all that came
// meanwhile. A window that would be longer than the chunk, or than a decode can go through in
// about half a hop at the speed decodes have had, starts later, and the words the last decode
// found before its left context are confirmed as that decode gave them instead of being decoded
// again. Besides every hop, a decode confirms the last decode's words when they are the last
// before a pause (the last decode went on a while after them, or the stream's level has been
// quiet for half a second, whichever comes first): on pocketsphinx it goes on with the last
// decode's search (kept open at the end of its window) and takes the audio of their right
// context as it comes, so it ends about as that audio has come, however slow decodes are; a Parakeet model decodes that window whole once the
// audio is there. A hop's decode that would still run when the confirming one is to start waits
// for it instead.
// Finishing gives up a decode still running, keeps the complete words the last decode found and
// decodes only the audio after them, up to its last voiced sound, so it ends within about a
// short decode. Decoding runs on the recognizer's own worker thread; the update handler runs
// there too. Every method is thread-safe.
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

    // Converts and queues one buffer; a decode starts on the worker whenever a hypothesis chunk of
    // new audio has arrived. Returns at once.
    void streamAudio(const PcmBuffer& buffer);
    // Stands for audio the caller keeps back (a quiet channel behind a level gate): the stream
    // goes on by that much silence, so that the words before it are confirmed on time instead of
    // waiting for the next sound.
    void streamSilence(double seconds);

    // Blocks until all audio streamed before the call that completes a chunk has been decoded.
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
