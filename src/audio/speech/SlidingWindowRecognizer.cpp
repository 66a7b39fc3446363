#include "audio/speech/SlidingWindowRecognizer.h"

#include "audio/speech/AudioConversion.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tanvo::speech {

struct SlidingWindowRecognizer::Worker {
    SlidingWindowOptions options;
    std::unique_ptr<SpeechDecoder> decoder;  // pocketsphinx, or
    std::shared_ptr<const ParakeetRecognizer> parakeet;
    MonoResampler resampler;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<float> stream;         // all audio of the stream from `streamStart` on
    std::size_t streamStart = 0;       // sample index of stream[0]
    std::size_t streamEnd = 0;         // samples streamed in total
    std::size_t decodedUpTo = 0;       // stream end covered by the last decode
    std::uint64_t requested = 0;
    std::uint64_t done = 0;
    bool finishRequested = false;
    bool stopping = false;
    std::string finishText;
    double decodedSeconds = 0;

    std::mutex handlerMutex;
    UpdateHandler handler;

    // Worker-thread state.
    double confirmedUntil = 0;                 // stream seconds up to which words are confirmed
    std::vector<RecognizedWord> previous;      // unconfirmed words of the last decode
    std::string confirmedText;                 // all confirmed pieces joined by one space
    std::size_t meanUpTo = 0;                  // stream samples folded into the mean cepstrum
    std::vector<double> meanSum;               // voiced seconds × their mean cepstrum
    double meanWeight = 0;

    void foldIntoMean(const std::vector<float>& audio, std::size_t audioStart, std::size_t audioEnd);

    std::thread thread;

    void run();
    std::vector<RecognizedWord> decodeWindow(const std::vector<float>& audio, double audioStartSeconds);
    void send(const SlidingWindowUpdate& update)
    {
        UpdateHandler copy;
        {
            std::lock_guard lock(handlerMutex);
            copy = handler;
        }
        if (copy)
            copy(update);
    }
};

namespace {

double overlapShare(const RecognizedWord& a, const RecognizedWord& b)
{
    const double overlap = std::min(a.endSeconds, b.endSeconds) - std::max(a.startSeconds, b.startSeconds);
    const double span = std::max(a.endSeconds - a.startSeconds, b.endSeconds - b.startSeconds);
    return span > 0 ? std::max(0.0, overlap) / span : 0.0;
}

}  // namespace

void SlidingWindowRecognizer::Worker::foldIntoMean(const std::vector<float>& audio, std::size_t audioStart,
                                                   std::size_t audioEnd)
{
    // The new audio of this window, in pieces of half a second; only voiced pieces count, so
    // that long silences do not pull the mean towards the noise floor.
    constexpr std::size_t piece = 8000;
    constexpr double voicedLevel = 0.003;
    if (!decoder)
        return;
    while (meanUpTo + piece <= audioEnd) {
        if (meanUpTo >= audioStart) {
            const float* samples = audio.data() + (meanUpTo - audioStart);
            double energy = 0;
            for (std::size_t i = 0; i < piece; ++i)
                energy += double(samples[i]) * samples[i];
            if (std::sqrt(energy / double(piece)) >= voicedLevel) {
                const auto mean = decoder->cepstralMeanOf(samples, piece);
                meanSum.resize(mean.size(), 0.0);
                for (std::size_t c = 0; c < mean.size() && c < meanSum.size(); ++c)
                    meanSum[c] += mean[c];
                meanWeight += 1.0;
            }
        }
        meanUpTo += piece;
    }
}

std::vector<RecognizedWord> SlidingWindowRecognizer::Worker::decodeWindow(const std::vector<float>& audio,
                                                                          double audioStartSeconds)
{
    std::vector<RecognizedWord> words;
    if (parakeet) {
        words = parakeet->decodeClipWords(audio.data(), audio.size());
    } else {
        std::vector<float> mean;
        for (const double value : meanSum)
            mean.push_back(float(value / meanWeight));
        words = decoder->decodeClip(audio.data(), audio.size(), mean.empty() ? nullptr : &mean);
    }
    std::vector<RecognizedWord> fresh;
    for (auto& word : words) {
        word.startSeconds += audioStartSeconds;
        word.endSeconds += audioStartSeconds;
        // Words of the left context were confirmed before; they only steer the decode.
        if (word.startSeconds + 0.05 >= confirmedUntil)
            fresh.push_back(std::move(word));
    }
    return fresh;
}

void SlidingWindowRecognizer::Worker::run()
{
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [&] { return stopping || requested != done; });
        if (stopping)
            break;
        const std::uint64_t generation = requested;
        const bool finishing = finishRequested;
        // The window: left context before the confirmed point, then at most a chunk.
        const std::size_t from = std::max<std::size_t>(
            streamStart, std::size_t(std::max(0.0, (confirmedUntil - options.leftContextSeconds) * recognizerSampleRate)));
        const std::size_t longest = from + std::size_t((options.leftContextSeconds + options.chunkSeconds) * recognizerSampleRate);
        const std::size_t to = finishing ? streamEnd : std::min(streamEnd, longest);
        std::vector<float> audio(stream.begin() + std::ptrdiff_t(from - streamStart),
                                 stream.begin() + std::ptrdiff_t(to - streamStart));
        lock.unlock();

        const double startSeconds = double(from) / recognizerSampleRate;
        const double endSeconds = double(to) / recognizerSampleRate;
        foldIntoMean(audio, from, to);
        auto words = audio.empty() ? std::vector<RecognizedWord>{} : decodeWindow(audio, startSeconds);

        std::string finalText;
        if (finishing) {
            finalText = confirmedText;
            const std::string rest = joinWords(words);
            if (!rest.empty())
                finalText += (finalText.empty() ? "" : " ") + rest;
            previous.clear();
        } else {
            // Confirm the agreed prefix that ends before the right context, or everything up to
            // the right context once the unconfirmed audio has reached the minimum context.
            const double confirmLimit = endSeconds - options.rightContextSeconds;
            const bool forced = endSeconds - confirmedUntil >= options.minimumContextBeforeConfirmation;
            std::size_t confirmedCount = 0;
            double agreement = 0;
            for (; confirmedCount < words.size(); ++confirmedCount) {
                const auto& word = words[confirmedCount];
                if (word.endSeconds > confirmLimit)
                    break;
                if (forced)
                    continue;
                if (confirmedCount >= previous.size())
                    break;
                const auto& earlier = previous[confirmedCount];
                const double share = overlapShare(word, earlier);
                if (earlier.text != word.text || share < options.confirmationThreshold)
                    break;
                agreement += share;
            }
            const double updateTime = endSeconds;
            if (confirmedCount > 0) {
                SlidingWindowUpdate update;
                update.isConfirmed = true;
                update.confidence = 1.0;
                update.timestampSeconds = updateTime;
                update.words.assign(words.begin(), words.begin() + std::ptrdiff_t(confirmedCount));
                update.text = joinWords(update.words);
                confirmedUntil = update.words.back().endSeconds;
                confirmedText += (confirmedText.empty() ? "" : " ") + update.text;
                words.erase(words.begin(), words.begin() + std::ptrdiff_t(confirmedCount));
                send(update);
            } else if (words.empty() && endSeconds - confirmedUntil > options.leftContextSeconds + options.rightContextSeconds) {
                // Nothing but silence: let the window move on, keeping its context.
                confirmedUntil = endSeconds - options.rightContextSeconds;
            } else if (!words.empty() && words.front().startSeconds - confirmedUntil > options.leftContextSeconds) {
                // Silence before the first unconfirmed word needs no confirming: the window moves
                // up to it, so that it never holds more than the chunk of unconfirmed speech.
                confirmedUntil = words.front().startSeconds - 0.1;
            }
            SlidingWindowUpdate hypothesis;
            hypothesis.isConfirmed = false;
            hypothesis.confidence = words.empty() ? 0.0 : agreement / double(words.size());
            hypothesis.timestampSeconds = updateTime;
            hypothesis.words = words;
            hypothesis.text = joinWords(words);
            previous = std::move(words);
            send(hypothesis);
        }

        lock.lock();
        decodedSeconds += double(audio.size()) / recognizerSampleRate;
        decodedUpTo = to;
        // Keep only what a later window can still reach.
        const std::size_t keepFrom = std::size_t(std::max(0.0, (confirmedUntil - options.leftContextSeconds) * recognizerSampleRate));
        if (keepFrom > streamStart) {
            const std::size_t drop = std::min(keepFrom, streamEnd) - streamStart;
            stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(drop));
            streamStart += drop;
        }
        if (finishing) {
            finishText = std::move(finalText);
            finishRequested = false;
            confirmedText.clear();
        }
        done = generation;
        // Audio that arrived while this decode ran is decoded at once, so the window never falls
        // a hop behind for want of a trigger.
        if (!finishRequested && streamEnd >= decodedUpTo + std::size_t(options.hypothesisChunkSeconds * recognizerSampleRate))
            ++requested;
        idle.notify_all();
    }
}

SlidingWindowRecognizer::SlidingWindowRecognizer(std::shared_ptr<const SpeechModel> model, SlidingWindowOptions options)
    : m_worker(std::make_unique<Worker>())
{
    m_worker->options = options;
    SpeechDecoder::Options decoderOptions;
    decoderOptions.silenceFrames = SpeechDecoder::SilenceFrames::kept;
    // A window is decoded again every hop: the first pass keeps that well under real time.
    decoderOptions.search = SpeechDecoder::Search::firstPass;
    m_worker->decoder = std::make_unique<SpeechDecoder>(*model, decoderOptions);
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

SlidingWindowRecognizer::SlidingWindowRecognizer(std::shared_ptr<const ParakeetRecognizer> parakeet,
                                                 SlidingWindowOptions options)
    : m_worker(std::make_unique<Worker>())
{
    m_worker->options = options;
    m_worker->parakeet = std::move(parakeet);
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

SlidingWindowRecognizer::~SlidingWindowRecognizer()
{
    cleanup();
}

void SlidingWindowRecognizer::setUpdateHandler(UpdateHandler handler)
{
    std::lock_guard lock(m_worker->handlerMutex);
    m_worker->handler = std::move(handler);
}

void SlidingWindowRecognizer::streamAudio(const PcmBuffer& buffer)
{
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->stopping)
        return;
    const auto samples = m_worker->resampler.process(buffer);
    m_worker->stream.insert(m_worker->stream.end(), samples.begin(), samples.end());
    m_worker->streamEnd += samples.size();
    const auto chunk = std::size_t(m_worker->options.hypothesisChunkSeconds * recognizerSampleRate);
    // One decode per chunk of new audio; a decode still running picks up everything queued.
    if (m_worker->streamEnd >= m_worker->decodedUpTo + chunk && m_worker->requested == m_worker->done) {
        ++m_worker->requested;
        m_worker->wake.notify_one();
    }
}

void SlidingWindowRecognizer::streamSilence(double seconds)
{
    if (!(seconds > 0))
        return;
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->stopping)
        return;
    const auto count = std::size_t(seconds * recognizerSampleRate);
    m_worker->stream.insert(m_worker->stream.end(), count, 0.0f);
    m_worker->streamEnd += count;
    const auto chunk = std::size_t(m_worker->options.hypothesisChunkSeconds * recognizerSampleRate);
    if (m_worker->streamEnd >= m_worker->decodedUpTo + chunk && m_worker->requested == m_worker->done) {
        ++m_worker->requested;
        m_worker->wake.notify_one();
    }
}

void SlidingWindowRecognizer::waitUntilProcessed()
{
    std::unique_lock lock(m_worker->mutex);
    const auto chunk = std::size_t(m_worker->options.hypothesisChunkSeconds * recognizerSampleRate);
    while (!m_worker->stopping) {
        m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->requested == m_worker->done; });
        if (m_worker->stopping || m_worker->streamEnd < m_worker->decodedUpTo + chunk)
            break;
        ++m_worker->requested;
        m_worker->wake.notify_one();
    }
}

std::string SlidingWindowRecognizer::finish()
{
    std::unique_lock lock(m_worker->mutex);
    if (m_worker->stopping)
        return {};
    m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->requested == m_worker->done; });
    const auto tail = m_worker->resampler.flush();
    m_worker->stream.insert(m_worker->stream.end(), tail.begin(), tail.end());
    m_worker->streamEnd += tail.size();
    m_worker->finishRequested = true;
    const std::uint64_t target = ++m_worker->requested;
    m_worker->wake.notify_one();
    m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->done >= target; });
    return std::move(m_worker->finishText);
}

void SlidingWindowRecognizer::cleanup()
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
    m_worker->parakeet.reset();
}

double SlidingWindowRecognizer::decodedSeconds() const
{
    std::lock_guard lock(m_worker->mutex);
    return m_worker->decodedSeconds;
}

}  // namespace tanvo::speech
