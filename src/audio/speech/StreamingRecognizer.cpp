#include "audio/speech/StreamingRecognizer.h"

#include "audio/speech/AudioConversion.h"
#include "audio/speech/SpeechDecoder.h"
#include "audio/speech/SpeechError.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tanvo::speech {
namespace {

// Decoding in steps of 100 ms keeps partials and the end-of-utterance check frequent.
constexpr std::size_t stepSamples = 1600;
// Silence with no speech at all is restarted after this long so an idle utterance never grows.
constexpr double idleRestartSeconds = 10.0;
// Audio decoded again at the start of each new utterance: the end of an utterance is noticed at
// the end of a decoding step, and speech that began inside that step (a question right after a
// pause) went to the utterance that ended. Shorter than the end-of-utterance silence, so it never
// reaches back into the words of the utterance before.
constexpr std::size_t preRollSamples = 4800;

}  // namespace

struct StreamingRecognizer::Worker {
    StreamingRecognizerOptions options;
    std::shared_ptr<const SpeechModel> model;
    SpeechDecoder::Options decoderOptions;
    std::unique_ptr<SpeechDecoder> decoder;  // by the constructor, or by the worker when deferred
    bool decoderFailed = false;               // a deferred load failed: nothing is decoded
    std::atomic<bool> decoderLoaded{false};
    MonoResampler resampler;  // touched under `mutex` only (appendAudio may come from any thread)

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<float> queued;
    std::uint64_t requestedGeneration = 0;  // bumped by processBufferedAudio / finish
    std::uint64_t doneGeneration = 0;
    bool stopping = false;
    bool finishRequested = false;
    std::string finishText;
    double decodedSeconds = 0;
    bool utteranceOpen = false;  // speech heard and not yet ended (copied from `sawSpeech`)
    bool audioMissing = true;    // the audio stopped (two processing steps found nothing)
    int stepsWithoutAudio = 0;

    void queue(const float* samples, std::size_t count)
    {
        if (count == 0)
            return;
        if (audioMissing && options.missingAudioSilenceSeconds > 0)
            queued.insert(queued.end(), std::size_t(options.resumedAudioLeadInSeconds * recognizerSampleRate), 0.0f);
        audioMissing = false;
        queued.insert(queued.end(), samples, samples + count);
    }

    std::mutex handlerMutex;
    TextHandler partialHandler;
    TextHandler endHandler;

    // Decoder state, touched by the worker thread only.
    bool sawSpeech = false;
    std::string lastPartial;
    std::vector<float> recent;  // the last preRollSamples decoded

    void remember(const float* samples, std::size_t count);
    void restartUtterance();

    std::thread thread;

    void run();
    bool ensureDecoder();
    void decode(const std::vector<float>& samples);
    void callPartial(const std::string& text)
    {
        TextHandler handler;
        {
            std::lock_guard lock(handlerMutex);
            handler = partialHandler;
        }
        if (handler)
            handler(text);
    }
    void callEnd(const std::string& text)
    {
        TextHandler handler;
        {
            std::lock_guard lock(handlerMutex);
            handler = endHandler;
        }
        if (handler)
            handler(text);
    }
};

void StreamingRecognizer::Worker::remember(const float* samples, std::size_t count)
{
    if (count >= preRollSamples) {
        recent.assign(samples + (count - preRollSamples), samples + count);
        return;
    }
    recent.insert(recent.end(), samples, samples + count);
    if (recent.size() > preRollSamples)
        recent.erase(recent.begin(), recent.end() - std::ptrdiff_t(preRollSamples));
}

void StreamingRecognizer::Worker::restartUtterance()
{
    decoder->startUtterance();
    // The pre-roll: the onset of speech that started in the last step reaches the new utterance.
    if (!recent.empty())
        decoder->process(recent.data(), recent.size());
}

void StreamingRecognizer::Worker::decode(const std::vector<float>& samples)
{
    for (std::size_t offset = 0; offset < samples.size(); offset += stepSamples) {
        const std::size_t count = std::min(stepSamples, samples.size() - offset);
        decoder->process(samples.data() + offset, count);
        remember(samples.data() + offset, count);
        const bool inSpeech = decoder->isInSpeech();
        if (inSpeech) {
            sawSpeech = true;
            std::string partial = decoder->hypothesis();
            if (partial != lastPartial && !partial.empty()) {
                lastPartial = partial;
                callPartial(partial);
            }
        } else if (sawSpeech) {
            decoder->endUtterance();
            const std::string text = decoder->hypothesis();
            sawSpeech = false;
            lastPartial.clear();
            restartUtterance();
            callEnd(text);
        } else if (decoder->utteranceSeconds() > idleRestartSeconds) {
            restartUtterance();
        }
        if (sawSpeech && decoder->utteranceSeconds() > options.maximumUtteranceSeconds) {
            decoder->endUtterance();
            const std::string text = decoder->hypothesis();
            sawSpeech = false;
            lastPartial.clear();
            restartUtterance();
            callEnd(text);
        }
    }
}

bool StreamingRecognizer::Worker::ensureDecoder()
{
    if (!decoder && !decoderFailed) {
        try {
            decoder = std::make_unique<SpeechDecoder>(*model, decoderOptions);
            decoderLoaded = true;
        } catch (const SpeechError&) {
            decoderFailed = true;
        }
    }
    return decoder != nullptr;
}

void StreamingRecognizer::Worker::run()
{
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [&] { return stopping || requestedGeneration != doneGeneration; });
        if (stopping)
            break;
        const std::uint64_t generation = requestedGeneration;
        const bool finishing = finishRequested;
        std::vector<float> samples;
        samples.swap(queued);
        lock.unlock();

        // A deferred decoder is loaded by the first audio; before it there is nothing to end.
        if (!samples.empty() ? ensureDecoder() : decoder != nullptr)
            decode(samples);
        std::string text;
        if (finishing) {
            if (decoder && decoder->isInUtterance()) {
                decoder->endUtterance();
                text = decoder->hypothesis();
            }
            sawSpeech = false;
            lastPartial.clear();
        }

        lock.lock();
        utteranceOpen = sawSpeech;
        decodedSeconds += double(samples.size()) / recognizerSampleRate;
        if (finishing) {
            finishText = std::move(text);
            finishRequested = false;
        }
        doneGeneration = generation;
        idle.notify_all();
    }
}

StreamingRecognizer::StreamingRecognizer(std::shared_ptr<const SpeechModel> model, StreamingRecognizerOptions options)
    : m_worker(std::make_unique<Worker>())
{
    m_worker->options = options;
    SpeechDecoder::Options& decoderOptions = m_worker->decoderOptions;
    decoderOptions.endSilenceFrames = int(options.endOfUtteranceSilenceSeconds * 100.0 + 0.5);
    // One channel is one stream: its noise estimate, which the voice detector judges onsets by,
    // goes on from one utterance to the next instead of starting cold at each.
    decoderOptions.restartsStreamPerUtterance = false;
    m_worker->model = std::move(model);
    if (!options.loadsDecoderOnFirstAudio) {
        m_worker->decoder = std::make_unique<SpeechDecoder>(*m_worker->model, decoderOptions);
        m_worker->decoderLoaded = true;
    }
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

StreamingRecognizer::~StreamingRecognizer()
{
    cleanup();
}

void StreamingRecognizer::setMissingAudioSilence(double seconds)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->options.missingAudioSilenceSeconds = seconds;
}

void StreamingRecognizer::setPartialHandler(TextHandler handler)
{
    std::lock_guard lock(m_worker->handlerMutex);
    m_worker->partialHandler = std::move(handler);
}

void StreamingRecognizer::setEndOfUtteranceHandler(TextHandler handler)
{
    std::lock_guard lock(m_worker->handlerMutex);
    m_worker->endHandler = std::move(handler);
}

void StreamingRecognizer::appendAudio(const PcmBuffer& buffer)
{
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->stopping)
        return;
    const auto samples = m_worker->resampler.process(buffer);
    m_worker->queue(samples.data(), samples.size());
}

void StreamingRecognizer::appendSamples(const float* samples, std::size_t count)
{
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->stopping)
        return;
    m_worker->queue(samples, count);
}

void StreamingRecognizer::processBufferedAudio()
{
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->stopping)
        return;
    if (m_worker->queued.empty()) {
        // Capture buffers and processing steps do not line up, so one step without audio is
        // normal; only the second in a row means the audio has stopped (then both count).
        const int missingSteps = ++m_worker->stepsWithoutAudio;
        if (missingSteps < 2)
            return;
        m_worker->audioMissing = true;
        if (!m_worker->utteranceOpen || m_worker->options.missingAudioSilenceSeconds <= 0)
            return;
        const double seconds = m_worker->options.missingAudioSilenceSeconds * (missingSteps == 2 ? 2 : 1);
        m_worker->queued.assign(std::size_t(seconds * recognizerSampleRate), 0.0f);
    } else {
        m_worker->stepsWithoutAudio = 0;
    }
    ++m_worker->requestedGeneration;
    m_worker->wake.notify_one();
}

void StreamingRecognizer::waitUntilProcessed()
{
    std::unique_lock lock(m_worker->mutex);
    if (m_worker->stopping)
        return;
    if (!m_worker->queued.empty()) {
        ++m_worker->requestedGeneration;
        m_worker->wake.notify_one();
    }
    const std::uint64_t target = m_worker->requestedGeneration;
    m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->doneGeneration >= target; });
}

std::string StreamingRecognizer::finish()
{
    std::unique_lock lock(m_worker->mutex);
    if (m_worker->stopping)
        return {};
    const auto tail = m_worker->resampler.flush();
    m_worker->queued.insert(m_worker->queued.end(), tail.begin(), tail.end());
    m_worker->finishRequested = true;
    const std::uint64_t target = ++m_worker->requestedGeneration;
    m_worker->wake.notify_one();
    m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->doneGeneration >= target; });
    return std::move(m_worker->finishText);
}

void StreamingRecognizer::cleanup()
{
    if (!m_worker)
        return;
    {
        std::lock_guard lock(m_worker->mutex);
        if (m_worker->stopping)
            return;
        m_worker->stopping = true;
        m_worker->wake.notify_all();
        m_worker->idle.notify_all();
    }
    if (m_worker->thread.joinable())
        m_worker->thread.join();
    m_worker->decoder.reset();
    m_worker->decoderLoaded = false;
}

bool StreamingRecognizer::hasDecoder() const
{
    return m_worker->decoderLoaded;
}

double StreamingRecognizer::decodedSeconds() const
{
    std::lock_guard lock(m_worker->mutex);
    return m_worker->decodedSeconds;
}

}  // namespace tanvo::speech
