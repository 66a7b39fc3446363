#pragma once

#include "audio/speech/PcmBuffer.h"
#include "audio/speech/SpeechModel.h"

#include <functional>
#include <memory>
#include <string>

namespace tanvo::speech {

struct StreamingRecognizerOptions {
    // Silence after speech that ends an utterance (the decoder's voice detector leaves its
    // in-speech state after this long).
    double endOfUtteranceSilenceSeconds = 0.4;
    // An utterance longer than this is ended even without a pause.
    double maximumUtteranceSeconds = 30.0;
    // When `processBufferedAudio` finds no new audio while an utterance is open, this much
    // silence is decoded in its place: a channel whose quiet audio is never appended (a level
    // gate) still ends its utterances. 0 turns this off.
    double missingAudioSilenceSeconds = 0.08;
    // Silence decoded before audio that resumes after missing audio, so that the voice detector
    // hears the onset of speech that a level gate let through without its quiet lead-in.
    double resumedAudioLeadInSeconds = 0.2;
    // Whether the decoder (about 100 MB) is loaded when the first audio is decoded, on the worker,
    // instead of by the constructor: for a channel that may stay silent for a whole recording
    // (the remote side of a meeting held in one room) and whose model another recognizer has
    // already loaded. The text is the same either way; audio that arrives meanwhile waits.
    bool loadsDecoderOnFirstAudio = false;
};

// A streaming end-of-utterance recognizer for one channel. Audio is appended in any format
// (converted to 16 kHz mono here) and decoded on the recognizer's own worker thread each time
// `processBufferedAudio` is called. While speech goes on, the partial handler receives the text of
// the current utterance whenever it changes; when the speech is followed by the end-of-utterance
// silence, the end-of-utterance handler receives the utterance's final text and the next
// utterance starts empty. Both handlers run on the worker thread and must not call back into the
// recognizer. Every method is thread-safe.
class StreamingRecognizer {
public:
    using TextHandler = std::function<void(const std::string& text)>;

    // Loads the decoder (about a second), unless the options defer it to the first audio; throws
    // SpeechError when the model cannot be loaded. A deferred decoder that cannot be loaded
    // leaves the channel without text.
    explicit StreamingRecognizer(std::shared_ptr<const SpeechModel> model, StreamingRecognizerOptions options = {});
    ~StreamingRecognizer();
    StreamingRecognizer(const StreamingRecognizer&) = delete;
    StreamingRecognizer& operator=(const StreamingRecognizer&) = delete;

    // Replaces the options' missingAudioSilenceSeconds (0 turns the silence stand-in off, for a
    // channel whose audio may be held back and handed over late).
    void setMissingAudioSilence(double seconds);

    void setPartialHandler(TextHandler handler);
    void setEndOfUtteranceHandler(TextHandler handler);

    // Converts and queues one buffer; returns at once.
    void appendAudio(const PcmBuffer& buffer);
    // Queues samples that are already 16 kHz mono.
    void appendSamples(const float* samples, std::size_t count);

    // Asks the worker to decode everything queued so far; returns at once. Meant to be called
    // periodically (every 80 ms): with nothing queued, it stands for missing (silent) audio.
    void processBufferedAudio();
    // Blocks until everything queued before the call has been decoded (and its handlers ran).
    void waitUntilProcessed();

    // Decodes what is queued, ends the open utterance and returns its final text (empty when no
    // utterance was open or it held no words); no handler is called for it. Blocks until done.
    // Later audio starts a new stream.
    std::string finish();

    // Stops the worker and releases the decoder; later calls do nothing and finish gives "".
    void cleanup();

    // Seconds of 16 kHz audio decoded since construction (for measurements).
    double decodedSeconds() const;
    // Whether the decoder is loaded now.
    bool hasDecoder() const;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace tanvo::speech
