#pragma once

#include "audio/speech/SpeechDecoder.h"
#include "audio/speech/SpeechModel.h"
#include "audio/speech/SpeechSegmentation.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
    // 0 ... 1: pocketsphinx gives the word's lattice posterior, Parakeet the token's probability.
    float confidence = 0;
};

// What batch recognition of one recording gives.
struct BatchRecognition {
    std::string text;          // the words separated by single spaces
    // 0 ... 1: the words' lattice posteriors weighted by their length, speech regions that gave
    // no word counting as 0; a transcript the recognizer is unsure of scores low.
    float confidence = 0;
    double duration = 0;       // seconds of audio
    double processingTime = 0; // seconds the recognition took
    std::vector<TokenTiming> tokenTimings;
};

// Recordings that one recognition takes in as each becomes ready (a channel file still being
// converted while another's speech is decoded): each is handed over once, from any thread, as its
// 16 kHz mono samples or as the failure that kept them from being made. Thread-safe.
class RecordingFeed {
public:
    using Samples = std::shared_ptr<const std::vector<float>>;

    explicit RecordingFeed(std::size_t count);
    std::size_t size() const { return m_entries.size(); }
    // Hands over recording `index`; a recording already handed over keeps what it was given.
    void provide(std::size_t index, Samples samples);
    void fail(std::size_t index, std::exception_ptr failure);
    // Every recording not handed over yet fails with `failure`.
    void failRemaining(std::exception_ptr failure);
    // Waits until a recording not taken yet is handed over and takes it: its index and samples.
    // Rethrows the failure it was handed over as; nullopt once every recording has been taken.
    std::optional<std::pair<std::size_t, Samples>> take();

private:
    void give(std::size_t index, Samples samples, std::exception_ptr failure);

    struct Entry {
        Samples samples;
        std::exception_ptr failure;
        bool given = false;
        bool taken = false;
    };
    std::mutex m_mutex;
    std::condition_variable m_given;
    std::vector<Entry> m_entries;
};

// A recognizer of whole recordings (16 kHz mono samples). Implementations are thread-safe.
class OfflineRecognizer {
public:
    virtual ~OfflineRecognizer() = default;
    // Throws SpeechError when recognition cannot run.
    virtual BatchRecognition recognize(const std::vector<float>& samples16k,
                                       const SegmentationOptions& segmentation = {}) const = 0;
    // The recordings of `feed`, each recognized as recognize() does, in the feed's order. This
    // one recognizes each as it is handed over, one after the other. Rethrows the first failure
    // of the feed or of a recognition.
    virtual std::vector<BatchRecognition> recognizeEach(RecordingFeed& feed) const;
    // Makes ready, before the samples are, what recognizing about `speechSeconds` of speech will
    // use, and returns once it is; this one has nothing to make ready.
    virtual void prepareForSpeech(double speechSeconds) const;
    // The recognizer as logs and stage texts name it ("Parakeet", "pocketsphinx").
    virtual std::string name() const = 0;
};

// How many decoders a batch recognizer keeps, and for how long. Each pocketsphinx decoder holds
// its own copy of the model's search structures (about 85 MB with the en-us model, its language
// model the largest part): the pool grows only while recordings are recognized, to as many
// decoders as the threads and the memory allow, and empties once it has been idle.
struct DecoderPoolLimits {
    // At most this many decoders at a time (0 = as many as the recognizer's threads and the
    // memory budget below allow); recognitions share them.
    std::size_t maximumDecoders = 0;
    // Idle decoders are released after this long without a recognition.
    std::chrono::milliseconds idleRelease = std::chrono::seconds(60);
    // What the decoders may hold together while a recording is recognized, and what one holds:
    // with the default, 9 decoders keep a 10-minute recording's transcription over 30 times
    // faster than real time on 15 threads of an older AVX2 processor (8 gave 28-29 times) and the
    // process under 1 GB while they work. The pool also never grows into more than half of the
    // memory the system has available.
    std::size_t memoryBudgetBytes = std::size_t(800) << 20;
    std::size_t decoderBytes = std::size_t(88) << 20;
    // What the whole process may hold while they work: a process that already holds much (the
    // main window over thousands of meetings) makes fewer decoders rather than pass it.
    std::size_t processBudgetBytes = std::size_t(1) << 30;
    // A decoder takes about a second to load and holds `decoderBytes`: a recognition uses one
    // decoder for each piece of this much speech, no more, so a recording of a minute is decoded
    // on two or three decoders instead of loading nine for under a minute of speech.
    double speechSecondsPerDecoder = 20.0;
};

// The decoders `speechSeconds` of speech can keep busy: one per `limits.speechSecondsPerDecoder`,
// rounded up; at least 1.
std::size_t decodersForSpeech(const DecoderPoolLimits& limits, double speechSeconds);
// The decoders a recognition of `regions` can keep busy: those of their speech, and no more than
// there are regions; at least 1.
std::size_t decodersForSpeech(const DecoderPoolLimits& limits, const std::vector<SpeechRegion>& regions);

// The most decoders `limits` allow a recognizer of `threads` threads (at least 1), before the
// memory the system has available is taken into account.
std::size_t decoderBound(const DecoderPoolLimits& limits, unsigned threads);

// The decoders a recognition that starts now may hold, `loaded` of them held already (and part
// of `residentBytes`): at most `maximum`, the loaded ones and as many more as fit in half of
// `availableBytes` and within `limits.processBudgetBytes` of the process's resident memory (each
// check left out when its figure is unknown); at least 1.
std::size_t affordableDecoders(const DecoderPoolLimits& limits, std::size_t maximum, std::size_t loaded,
                               std::optional<std::size_t> availableBytes, std::optional<std::size_t> residentBytes);

// Offline recognition of whole recordings with pocketsphinx: the speech regions are found first,
// then recognized in parallel, each region as one utterance on a decoder of a shared pool.
// Several recordings recognized together (recognizeEach) share the recognition's decoders: each
// one's regions join the work as soon as its samples come, so that one recording's speech keeps
// the decoders busy while the next is still being made, and none waits for another's last region. The
// pool is made on demand: one decoder when the recognizer is made (so that a refused model fails
// there), more while recognitions run, up to `decoderBound`, as far as half of the memory the
// system has available allows; a recognition that finds every decoder busy waits for one. Idle decoders are released after
// `DecoderPoolLimits::idleRelease`. Every region is decoded from a state that depends on the
// recording alone, so the text is the same on every call and on any number of threads.
// Thread-safe: recognize() may be called from several threads.
class BatchRecognizer : public OfflineRecognizer {
public:
    // Progress of loading the first decoder: the fraction loaded so far (0 < fraction <= 1),
    // called on the constructing thread.
    using LoadingProgress = std::function<void(double fraction)>;

    // `threads` 0 = one per hardware thread; a recognition runs on at most that many workers and
    // at most `maximumDecoders()`. Throws SpeechError when the model is refused.
    explicit BatchRecognizer(std::shared_ptr<const SpeechModel> model, unsigned threads = 0,
                             const LoadingProgress& progress = {}, DecoderPoolLimits limits = {});
    ~BatchRecognizer() override;
    BatchRecognizer(const BatchRecognizer&) = delete;
    BatchRecognizer& operator=(const BatchRecognizer&) = delete;

    // Recognizes 16 kHz mono samples. Throws SpeechError when a decoder cannot be loaded.
    BatchRecognition recognize(const std::vector<float>& samples16k,
                               const SegmentationOptions& segmentation = {}) const override;
    // As many decoders as the speech of all the recordings handed over so far keeps busy (see
    // decodersForSpeech), within the pool's bound.
    std::vector<BatchRecognition> recognizeEach(RecordingFeed& feed) const override;
    // Loads, all at once, the decoders that much speech keeps busy (decodersForSpeech, within the
    // pool's bound and the memory there is now) beyond those the pool holds. A decoder that fails
    // to load is left for the recognition to report.
    void prepareForSpeech(double speechSeconds) const override;
    std::string name() const override { return "pocketsphinx"; }

    unsigned threads() const { return m_threads; }
    const DecoderPoolLimits& limits() const { return m_limits; }
    // The most decoders the pool holds at a time (decoderBound of its limits and threads).
    std::size_t maximumDecoders() const { return m_maximumDecoders; }
    // Decoders held now, busy or idle.
    std::size_t decoderCount() const;
    // The work that needed several decoders is over (a recording is transcribed): idle decoders
    // beyond one are released now, and that one stays for the next recognition until the idle
    // release. Decoders in use are kept.
    void releaseSpareDecoders() const;
    // Live transcription holds decoders of its own for a recording's whole length: the idle ones
    // here would only wait beside them, so they are released now (decoders in use are kept). The
    // next recognition makes what it needs again.
    void releaseIdleDecoders() const;

private:
    // Releases idle decoders beyond `kept` and hands their memory back.
    void releaseIdleBeyond(std::size_t kept) const;
    std::vector<BatchRecognition> recognizeFed(RecordingFeed& feed, const SegmentationOptions& segmentation) const;
    std::unique_ptr<SpeechDecoder> takeDecoder() const;
    void giveBack(std::unique_ptr<SpeechDecoder> decoder) const;
    void releaseWhenIdle();

    // Decoders the pool may hold for the recognition that starts now (affordableDecoders with
    // this moment's memory figures).
    std::size_t capacityNow() const;

    std::shared_ptr<const SpeechModel> m_model;
    unsigned m_threads;
    DecoderPoolLimits m_limits;
    std::size_t m_maximumDecoders;
    mutable std::size_t m_capacity;  // under m_mutex
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_returned;
    mutable std::vector<std::unique_ptr<SpeechDecoder>> m_idle;
    mutable std::size_t m_loaded = 0;
    mutable std::size_t m_loadingAhead = 0;  // of m_loaded, by prepareForSpeech
    mutable std::chrono::steady_clock::time_point m_lastUse;
    bool m_stopping = false;
    mutable std::condition_variable m_wake;
    std::thread m_releaser;
};

}  // namespace tanvo::speech
