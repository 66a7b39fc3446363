#include "audio/speech/SlidingWindowRecognizer.h"

#include "audio/speech/AudioConversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace tanvo::speech {

namespace {

// The confirming decode goes this much past the right context of the last voiced sound: a word's
// end may lie a few frames after the level fell.
constexpr double confirmingMarginSeconds = 0.1;
// A pause: the stream quiet this long after voiced sound. Longer than a pause between the words
// of a sentence (a speaker takes 0.3 s now and then).
constexpr double quietPauseSeconds = 0.5;
// The level below which a stretch of audio counts as silence (as the voiced pieces of the mean),
// and how far above the stream's recent floor a frame must be to count as voiced where the floor
// is not silent (a microphone's room noise).
constexpr double voicedLevel = 0.003;
constexpr double voicedOverFloor = 3.0;
// The stretch of audio whose level tells voiced sound from silence, and how many of the last ones
// the floor is the quietest of.
constexpr std::size_t levelFrame = 800;  // 50 ms
constexpr std::size_t floorFrames = 80;  // 4 s

// The root mean square of `count` samples.
double levelOf(const float* samples, std::size_t count)
{
    double energy = 0;
    for (std::size_t i = 0; i < count; ++i)
        energy += double(samples[i]) * samples[i];
    return std::sqrt(energy / double(count));
}

// The end of the last voiced 50 ms of `audio` from `first` on (its sample index in `audio`), or
// nullopt when all of it is silence: a decode of silence finds no word.
std::optional<std::size_t> voicedEnd(const std::vector<float>& audio, std::size_t first)
{
    for (std::size_t end = audio.size(); end > first;) {
        const std::size_t begin = end > first + levelFrame ? end - levelFrame : first;
        if (levelOf(audio.data() + begin, end - begin) >= voicedLevel)
            return end;
        end = begin;
    }
    return std::nullopt;
}

std::size_t samplesOf(double seconds)
{
    return std::size_t(std::ceil(std::max(0.0, seconds) * recognizerSampleRate));
}

}  // namespace

// The decodes that decide what is confirmed are placed by stream position, never by the clock:
// what they decode, with which mean, and what they confirm depend on the audio alone, so a
// recognizer that falls behind runs the same decodes later and confirms the same words. Only the
// hypothesis decodes in between, which confirm nothing and change no state, follow the newest
// audio when the worker is free, and give way to a placed decode that is due.
struct SlidingWindowRecognizer::Worker {
    enum class Kind {
        preparing,    // a pause was heard: decodes up to it, keeping the search open
        confirming,   // the pause's right context has come: confirms the words before it
        forced,       // the unconfirmed audio has reached the minimum context: confirms up to its right context
        hypothesis,   // the newest audio, when nothing placed is due: shows words, confirms none
        final,
    };
    struct Decode {
        Kind kind = Kind::hypothesis;
        std::size_t end = 0;  // stream sample the decode goes up to
        // A confirming decode's pause: the words that end by it are confirmed (they have the
        // pause and most of the right context after them), 0 = those up to the right context.
        std::size_t pauseAt = 0;
    };

    SlidingWindowOptions options;
    std::unique_ptr<SpeechDecoder> decoder;  // pocketsphinx, or
    std::shared_ptr<const ParakeetRecognizer> parakeet;
    MonoResampler resampler;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::condition_variable arrived;  // new audio, for a decode that takes its audio as it comes
    // The running decode waits for the audio after this stream sample (0 = it does not wait).
    std::size_t waitingAfter = 0;
    std::vector<float> stream;    // all audio of the stream from `streamStart` on
    std::size_t streamStart = 0;  // sample index of stream[0]
    std::size_t streamEnd = 0;    // samples streamed in total
    // The stream's level, followed as its audio comes: how far it was looked at, the levels of
    // the last frames (for the floor), the end of the last voiced frame (0 = none yet) and the
    // voiced end of the last pause heard.
    std::size_t levelUpTo = 0;
    std::deque<double> recentLevels;
    std::size_t voicedUntil = 0;
    std::size_t pauseVoicedUntil = 0;
    std::size_t lastConfirmingAt = 0;  // where the last pause's confirming decode is placed
    std::size_t speechStart = 0;       // the first voiced frame after the last pause
    // The pauses' preparing and confirming decodes not run yet, in stream order.
    std::deque<Decode> placed;
    // The stream sample up to which words are confirmed (`confirmedUntil`, for the lock's side).
    std::size_t confirmedSample = 0;
    // The end of the last decode of any kind: a hypothesis follows a hop after it.
    std::size_t lastDecodeEnd = 0;
    // Whether a preparing decode left its search open for the confirming decode after it: no
    // hypothesis decode runs in between, which would end it.
    bool keepsSearchOpen = false;
    std::optional<Decode> running;
    bool finishWaiting = false;  // finish() waits for the running decode to give up
    bool finishRequested = false;
    bool finishDone = false;
    bool stopping = false;
    std::string finishText;
    double decodedSeconds = 0;
    // The running decode gives up between two pieces: finish() or cleanup() wait, or a
    // hypothesis decode is in the way of a placed one.
    std::atomic<bool> givingUp{false};

    std::mutex handlerMutex;
    UpdateHandler handler;
    std::function<void()> beforeDecode;  // set before the first audio; called on the worker

    // Worker-thread state, changed by placed decodes only.
    double confirmedUntil = 0;     // stream seconds up to which words are confirmed
    std::string confirmedText;     // all confirmed pieces joined by one space
    std::size_t meanUpTo = 0;      // stream samples folded into the mean cepstrum
    std::vector<double> meanSum;   // voiced seconds × their mean cepstrum
    double meanWeight = 0;
    // Stream sample where the clip of the decoder's open utterance starts, and where it ends.
    std::size_t openClipFrom = 0;
    std::size_t openClipEnd = 0;
    double windowSeconds = 0;  // audio the current decode went through

    std::thread thread;

    void run();
    // Follows the level of the audio that has come (under the lock), placing a preparing and a
    // confirming decode for every pause heard.
    void followLevel();
    // The placed decode to run next and whether its audio is all there (under the lock).
    std::optional<Decode> nextPlaced() const;
    // The decode to run now, if any (under the lock).
    std::optional<Decode> nextDecode() const;
    // After audio was streamed (under the lock): a decode starts when one is due, and a
    // hypothesis decode running gives way to a placed decode that has become due.
    void arrivedAudio()
    {
        followLevel();
        arrived.notify_one();
        if (!running) {
            if (nextDecode())
                wake.notify_one();
        } else if (running->kind == Kind::hypothesis) {
            const auto due = nextPlaced();
            if (due && due->end <= streamEnd)
                givingUp = true;
        }
    }
    void foldIntoMean(const std::vector<float>& audio, std::size_t audioStart, std::size_t audioEnd);
    // Decodes `audio` (the stream from sample `from` on) as a window that starts at `clipFrom`:
    // the same as `from`, or the start of the decoder's open clip, which decoded the audio up to
    // `from` already. Its words from `confirmedUntil` on, with stream times; nullopt when the
    // decode was given up. With `keepsOpen` a pocketsphinx decode leaves its utterance open for a
    // continuation.
    std::optional<std::vector<RecognizedWord>> decodeWindow(std::vector<float>& audio, std::size_t from,
                                                            std::size_t clipFrom,
                                                            const std::function<bool(std::vector<float>&)>& more,
                                                            bool keepsOpen);
    // Appends to `clip` (the stream's audio from sample `from` on) the audio that has come, up to
    // sample `end`, waiting for some; whether more is to come. The wait ends early when the
    // recognizer finishes or stops.
    bool awaitAudio(std::vector<float>& clip, std::size_t from, std::size_t end);
    // Where a window over `available` (the stream from `availableStart` on) starts.
    std::size_t windowStart(const std::vector<float>& available, std::size_t availableStart) const;
    // Runs one decode over `available` (the stream's audio from `availableStart` up to the
    // decode's end), sending its updates; false when it was given up.
    bool decodeStream(const Decode& decode, const std::vector<float>& available, std::size_t availableStart);
    std::string decodeFinal(const std::vector<float>& audio, std::size_t audioStart, std::size_t to);
    void confirm(std::vector<RecognizedWord> words, double timestampSeconds);
    void sendHypothesis(const std::vector<RecognizedWord>& words, double timestampSeconds);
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

void SlidingWindowRecognizer::Worker::followLevel()
{
    const std::size_t pause = samplesOf(quietPauseSeconds);
    for (; levelUpTo + levelFrame <= streamEnd; levelUpTo += levelFrame) {
        const double level = levelUpTo >= streamStart ? levelOf(stream.data() + (levelUpTo - streamStart), levelFrame) : 0.0;
        const double floor = recentLevels.empty() ? 0.0 : *std::min_element(recentLevels.begin(), recentLevels.end());
        recentLevels.push_back(level);
        if (recentLevels.size() > floorFrames)
            recentLevels.pop_front();
        if (level >= std::max(voicedLevel, voicedOverFloor * floor)) {
            if (voicedUntil == 0 || levelUpTo >= voicedUntil + pause)
                speechStart = levelUpTo;
            voicedUntil = levelUpTo + levelFrame;
        }
        const std::size_t heard = levelUpTo + levelFrame;
        if (voicedUntil == 0 || voicedUntil == pauseVoicedUntil || heard < voicedUntil + pause)
            continue;
        pauseVoicedUntil = voicedUntil;
        const double voicedEndSeconds = double(voicedUntil) / recognizerSampleRate;
        const std::size_t confirmAt = samplesOf(voicedEndSeconds + options.rightContextSeconds + confirmingMarginSeconds);
        // A pause heard while an earlier one still waits for its right context needs no preparing
        // decode of its own: that would end the search the earlier one goes on with.
        if (heard >= lastConfirmingAt && decoder)
            placed.push_back({Kind::preparing, heard});
        placed.push_back({Kind::confirming, confirmAt, heard});
        lastConfirmingAt = confirmAt;
    }
}

std::optional<SlidingWindowRecognizer::Worker::Decode> SlidingWindowRecognizer::Worker::nextPlaced() const
{
    // Unconfirmed speech never grows past the minimum context (nor the chunk) without a decode
    // that confirms up to its right context; nor does the silence before it.
    const double longest = std::min(options.minimumContextBeforeConfirmation, options.chunkSeconds);
    const Decode forced{Kind::forced, std::max(confirmedSample, speechStart) + samplesOf(longest), 0};
    if (!placed.empty() && placed.front().end <= forced.end)
        return placed.front();
    return forced;
}

std::optional<SlidingWindowRecognizer::Worker::Decode> SlidingWindowRecognizer::Worker::nextDecode() const
{
    if (finishRequested)
        return Decode{Kind::final, streamEnd};
    const auto due = nextPlaced();
    if (due && due->end <= streamEnd)
        return due;
    // Between a preparing decode and its confirming one the search stays open, and the
    // confirming decode goes on with it at once, taking the right context as it comes.
    if (keepsSearchOpen)
        return due && due->kind == Kind::confirming ? due : std::nullopt;
    const auto hop = samplesOf(options.hypothesisChunkSeconds);
    if (streamEnd >= lastDecodeEnd + hop)
        return Decode{Kind::hypothesis, streamEnd};
    return std::nullopt;
}

void SlidingWindowRecognizer::Worker::foldIntoMean(const std::vector<float>& audio, std::size_t audioStart,
                                                   std::size_t audioEnd)
{
    // The new audio of this window, in pieces of half a second; only voiced pieces count, so
    // that long silences do not pull the mean towards the noise floor.
    constexpr std::size_t piece = 8000;
    if (!decoder)
        return;
    while (meanUpTo + piece <= audioEnd) {
        if (meanUpTo >= audioStart) {
            const float* samples = audio.data() + (meanUpTo - audioStart);
            if (levelOf(samples, piece) >= voicedLevel) {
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

std::optional<std::vector<RecognizedWord>> SlidingWindowRecognizer::Worker::decodeWindow(
    std::vector<float>& audio, std::size_t from, std::size_t clipFrom, const std::function<bool(std::vector<float>&)>& more,
    bool keepsOpen)
{
    std::vector<RecognizedWord> words;
    if (audio.empty())
        return words;
    if (parakeet) {
        while (more && more(audio)) {
        }
        if (givingUp.load())
            return std::nullopt;
        words = parakeet->decodeClipWords(audio.data(), audio.size());
    } else {
        std::vector<float> mean;
        for (const double value : meanSum)
            mean.push_back(float(value / meanWeight));
        auto decoded = clipFrom < from
                           ? decoder->continueClipUnless(audio, more, givingUp)
                           : decoder->decodeComingClipUnless(audio, more, mean.empty() ? nullptr : &mean, givingUp, keepsOpen);
        if (!decoded)
            return std::nullopt;
        openClipFrom = clipFrom;
        openClipEnd = from + audio.size();
        words = std::move(*decoded);
    }
    const double audioStartSeconds = double(clipFrom) / recognizerSampleRate;
    windowSeconds += double(audio.size()) / recognizerSampleRate;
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

void SlidingWindowRecognizer::Worker::confirm(std::vector<RecognizedWord> words, double timestampSeconds)
{
    if (words.empty())
        return;
    SlidingWindowUpdate update;
    update.isConfirmed = true;
    update.confidence = 1.0;
    update.timestampSeconds = timestampSeconds;
    update.words = std::move(words);
    update.text = joinWords(update.words);
    confirmedUntil = update.words.back().endSeconds;
    confirmedText += (confirmedText.empty() ? "" : " ") + update.text;
    send(update);
}

void SlidingWindowRecognizer::Worker::sendHypothesis(const std::vector<RecognizedWord>& words, double timestampSeconds)
{
    SlidingWindowUpdate hypothesis;
    hypothesis.isConfirmed = false;
    hypothesis.confidence = 0.0;
    hypothesis.timestampSeconds = timestampSeconds;
    hypothesis.words = words;
    hypothesis.text = joinWords(words);
    send(hypothesis);
}

bool SlidingWindowRecognizer::Worker::awaitAudio(std::vector<float>& clip, std::size_t from, std::size_t end)
{
    std::unique_lock lock(mutex);
    const std::size_t have = from + clip.size();
    waitingAfter = have;
    idle.notify_all();
    arrived.wait(lock, [&] { return streamEnd > have || stopping || givingUp.load(); });
    waitingAfter = 0;
    const std::size_t upTo = std::min(streamEnd, end);
    clip.insert(clip.end(), stream.begin() + std::ptrdiff_t(have - streamStart), stream.begin() + std::ptrdiff_t(upTo - streamStart));
    return upTo < end && !stopping && !givingUp.load();
}

std::size_t SlidingWindowRecognizer::Worker::windowStart(const std::vector<float>& available, std::size_t availableStart) const
{
    // The left context before the confirmed point, or before the first voiced sound after it:
    // the silence before that holds no word.
    const std::size_t end = availableStart + available.size();
    const std::size_t confirmed = std::clamp(samplesOf(confirmedUntil), availableStart, end);
    std::size_t firstVoiced = end;
    for (std::size_t at = confirmed; at + levelFrame <= end; at += levelFrame)
        if (levelOf(available.data() + (at - availableStart), levelFrame) >= voicedLevel) {
            firstVoiced = at;
            break;
        }
    const double startSeconds = std::max(confirmedUntil, double(firstVoiced) / recognizerSampleRate) - options.leftContextSeconds;
    return std::min(end, std::max(availableStart, samplesOf(startSeconds)));
}

bool SlidingWindowRecognizer::Worker::decodeStream(const Decode& decode, const std::vector<float>& available,
                                                   std::size_t availableStart)
{
    const std::size_t end = decode.end;
    const double endSeconds = double(end) / recognizerSampleRate;
    std::size_t availableEnd = availableStart + available.size();
    // The confirming decode goes on with the preparing decode's search, kept open at the pause
    // (its window starts no later than this one, so the window only gains left context), when
    // the two together stay within the chunk: it then decodes only the right context, taking it
    // in the decoder's fixed pieces as it comes, so that it ends a piece's decode after its last
    // audio has come and gives the words it would give with all of it there.
    const bool continuing = decode.kind == Kind::confirming && decoder && decoder->isInUtterance() &&
                            openClipFrom <= windowStart(available, availableStart) && openClipEnd >= availableStart &&
                            openClipEnd <= availableEnd &&
                            openClipFrom + std::size_t(std::llround(decoder->utteranceSeconds() * recognizerSampleRate)) ==
                                openClipEnd &&
                            double(end - openClipFrom) / recognizerSampleRate <= options.leftContextSeconds + options.chunkSeconds;
    std::vector<float> audio;
    std::size_t audioFrom = openClipEnd;
    if (continuing) {
        audio.assign(available.begin() + std::ptrdiff_t(openClipEnd - availableStart), available.end());
    } else {
        // Any other decode starts with all of its audio there (its mean and start depend on it).
        std::vector<float> whole = available;
        while (availableEnd < end && awaitAudio(whole, availableStart, end))
            availableEnd = availableStart + whole.size();
        if (availableStart + whole.size() < end)
            return false;
        audioFrom = windowStart(whole, availableStart);
        audio.assign(whole.begin() + std::ptrdiff_t(audioFrom - availableStart), whole.end());
    }
    // (The mean is the decoder's front end's work, which would end the open utterance: a
    // continuation leaves its audio to the next fresh window's mean. Hypothesis decodes use the
    // mean without adding to it, so that it is the same however many of them ran.)
    if (!continuing && decode.kind != Kind::hypothesis)
        foldIntoMean(audio, audioFrom, audioFrom + audio.size());
    // With nothing voiced after the confirmed point, the window holds no word: no decode.
    const auto unconfirmedStart = std::size_t(std::max(0.0, confirmedUntil * recognizerSampleRate - double(audioFrom)));
    std::vector<RecognizedWord> words;
    if (continuing || voicedEnd(audio, std::min(unconfirmedStart, audio.size()))) {
        std::function<bool(std::vector<float>&)> more;
        if (audioFrom + audio.size() < end)
            more = [this, audioFrom, end](std::vector<float>& clip) { return awaitAudio(clip, audioFrom, end); };
        auto decoded = decodeWindow(audio, audioFrom, continuing ? openClipFrom : audioFrom, more, decode.kind == Kind::preparing);
        if (!decoded || audioFrom + audio.size() < end)
            return false;
        words = std::move(*decoded);
    }
    if (decode.kind == Kind::confirming || decode.kind == Kind::forced) {
        // The words that end before the right context are final; the window moves past them and
        // past the silence after them, up to the first word left.
        const double limit = std::max(endSeconds - options.rightContextSeconds, double(decode.pauseAt) / recognizerSampleRate);
        std::size_t count = 0;
        while (count < words.size() && words[count].endSeconds <= limit)
            ++count;
        // A forced decode always moves the window on, be it by one word.
        if (decode.kind == Kind::forced && count == 0 && !words.empty())
            count = 1;
        confirm(std::vector<RecognizedWord>(words.begin(), words.begin() + std::ptrdiff_t(count)), endSeconds);
        words.erase(words.begin(), words.begin() + std::ptrdiff_t(count));
        const double next = words.empty() ? limit : std::min(limit, words.front().startSeconds - 0.1);
        confirmedUntil = std::max(confirmedUntil, next);
    }
    sendHypothesis(words, endSeconds);
    return true;
}

std::string SlidingWindowRecognizer::Worker::decodeFinal(const std::vector<float>& available, std::size_t availableStart,
                                                         std::size_t to)
{
    // Everything after the confirmed point, with the left context, up to the last voiced sound
    // (and a little after it): the silence the stream ended with holds no words.
    const auto from = windowStart(available, availableStart);
    std::vector<float> audio(available.begin() + std::ptrdiff_t(from - availableStart),
                             available.begin() + std::ptrdiff_t(to - availableStart));
    foldIntoMean(audio, from, to);
    std::vector<RecognizedWord> words;
    const auto unconfirmedStart = std::size_t(std::max(0.0, confirmedUntil * recognizerSampleRate - double(from)));
    if (const auto end = voicedEnd(audio, std::min(unconfirmedStart, audio.size()))) {
        audio.resize(std::min(audio.size(), *end + samplesOf(0.3)));
        if (auto tail = decodeWindow(audio, from, from, {}, false))
            words = std::move(*tail);
    }
    std::string text = confirmedText;
    const std::string rest = joinWords(words);
    if (!rest.empty())
        text += (text.empty() ? "" : " ") + rest;
    return text;
}

void SlidingWindowRecognizer::Worker::run()
{
    std::unique_lock lock(mutex);
    while (true) {
        std::optional<Decode> decode;
        wake.wait(lock, [&] {
            if (stopping)
                return true;
            // finish() waits for the running decode to give up: nothing else starts meanwhile.
            if (finishWaiting)
                return false;
            decode = nextDecode();
            return decode.has_value();
        });
        if (stopping)
            break;
        const std::size_t availableStart =
            std::min(decode->end, std::max(streamStart, samplesOf(confirmedUntil - options.leftContextSeconds)));
        const std::vector<float> available(stream.begin() + std::ptrdiff_t(availableStart - streamStart),
                                           stream.begin() + std::ptrdiff_t(std::min(decode->end, streamEnd) - streamStart));
        const bool isPlaced = decode->kind != Kind::hypothesis && decode->kind != Kind::final;
        if (isPlaced && !placed.empty() && placed.front().end == decode->end && placed.front().kind == decode->kind)
            placed.pop_front();
        const std::function<void()> hook = decode->kind == Kind::final ? std::function<void()>() : beforeDecode;
        running = decode;
        lock.unlock();

        if (hook)
            hook();
        windowSeconds = 0;
        std::string finalText;
        bool completed = true;
        if (decode->kind == Kind::final)
            finalText = decodeFinal(available, availableStart, decode->end);
        else
            completed = decodeStream(*decode, available, availableStart);

        lock.lock();
        running.reset();
        if (completed) {
            decodedSeconds += windowSeconds;
            lastDecodeEnd = std::max(lastDecodeEnd, decode->end);
        }
        if (decode->kind != Kind::hypothesis) {
            keepsSearchOpen = completed && decode->kind == Kind::preparing && decoder->isInUtterance();
            confirmedSample = samplesOf(confirmedUntil);
        }
        // A hypothesis decode given up for a placed one leaves nothing to undo.
        if (decode->kind == Kind::hypothesis && !finishWaiting && !stopping)
            givingUp = false;
        // Keep only what a later window can still reach.
        const std::size_t keepFrom = samplesOf(confirmedUntil - options.leftContextSeconds);
        if (keepFrom > streamStart) {
            const std::size_t drop = std::min(keepFrom, streamEnd) - streamStart;
            stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(drop));
            streamStart += drop;
        }
        if (decode->kind == Kind::final) {
            finishText = std::move(finalText);
            finishRequested = false;
            finishDone = true;
            confirmedText.clear();
        }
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

void SlidingWindowRecognizer::setBeforeDecodeHook(std::function<void()> hook)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->beforeDecode = std::move(hook);
}

void SlidingWindowRecognizer::streamAudio(const PcmBuffer& buffer)
{
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->stopping)
        return;
    const auto samples = m_worker->resampler.process(buffer);
    m_worker->stream.insert(m_worker->stream.end(), samples.begin(), samples.end());
    m_worker->streamEnd += samples.size();
    m_worker->arrivedAudio();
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
    m_worker->arrivedAudio();
}

void SlidingWindowRecognizer::waitUntilProcessed()
{
    std::unique_lock lock(m_worker->mutex);
    // A decode that takes its audio as it comes has done its part once it waits for more.
    m_worker->idle.wait(lock, [&] {
        if (m_worker->stopping)
            return true;
        if (m_worker->running)
            return m_worker->waitingAfter > 0 && m_worker->streamEnd <= m_worker->waitingAfter;
        return !m_worker->nextDecode();
    });
}

std::string SlidingWindowRecognizer::finish()
{
    std::unique_lock lock(m_worker->mutex);
    if (m_worker->stopping)
        return {};
    // A decode still running gives up: the final decode covers its audio.
    m_worker->finishWaiting = true;
    m_worker->givingUp = true;
    m_worker->arrived.notify_all();
    m_worker->idle.wait(lock, [&] { return m_worker->stopping || !m_worker->running; });
    m_worker->finishWaiting = false;
    m_worker->givingUp = false;
    if (m_worker->stopping)
        return {};
    const auto tail = m_worker->resampler.flush();
    m_worker->stream.insert(m_worker->stream.end(), tail.begin(), tail.end());
    m_worker->streamEnd += tail.size();
    m_worker->finishRequested = true;
    m_worker->finishDone = false;
    m_worker->wake.notify_one();
    m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->finishDone; });
    m_worker->finishDone = false;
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
        m_worker->givingUp = true;
        m_worker->wake.notify_all();
        m_worker->idle.notify_all();
        m_worker->arrived.notify_all();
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
