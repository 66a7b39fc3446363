#include "audio/speech/SlidingWindowRecognizer.h"

#include "audio/speech/AudioConversion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tanvo::speech {

namespace {

// The confirming decode starts this many times its expected decode time, and this much more,
// before its last audio comes: decodes on a machine with other work vary, and one that starts
// early only waits for its audio, while one that starts late holds back the confirmation.
constexpr double aheadFactor = 1.5;
constexpr double aheadMarginSeconds = 0.3;
// The confirming decode goes this much past the last word's right context: a word's end moves by
// a few frames from one decode to the next (more when the earlier decode saw little audio after
// it), and a decode that ends short of it confirms that word only a hop later.
constexpr double confirmingMarginSeconds = 0.1;
// The last decode's words get a confirming decode of their own only when its audio went on this
// long after the last of them (a pause): in running speech the last word is still being spoken,
// and decodes follow the hops.
constexpr double pauseSeconds = 0.25;
// Or when the stream has been quiet this long after its last voiced sound. Longer than a pause
// between the words of a sentence (a speaker takes 0.3 s now and then): a confirming decode goes
// on with the open search, through the speech after such a pause too, without the mean of the
// newer audio. The confirmation comes no later for it: the confirming decode starts ahead of its
// last audio anyway.
constexpr double quietPauseSeconds = 0.5;
// The level below which a stretch of audio counts as silence (as the voiced pieces of the mean).
constexpr double voicedLevel = 0.003;
// The stretch of audio whose level tells voiced sound from silence.
constexpr std::size_t levelFrame = 800;  // 50 ms


}  // namespace

struct SlidingWindowRecognizer::Worker {
    SlidingWindowOptions options;
    std::unique_ptr<SpeechDecoder> decoder;  // pocketsphinx, or
    std::shared_ptr<const ParakeetRecognizer> parakeet;
    MonoResampler resampler;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // New audio, or a reason for a decode that takes its audio as it comes to stop waiting for it.
    std::condition_variable arrived;
    // Callers waiting in waitUntilProcessed(): their audio does not come in real time, so no
    // decode waits for audio ahead of it, and one that does ends with the audio there is.
    int waiters = 0;
    std::vector<float> stream;         // all audio of the stream from `streamStart` on
    std::size_t streamStart = 0;       // sample index of stream[0]
    std::size_t streamEnd = 0;         // samples streamed in total
    std::size_t decodedUpTo = 0;       // stream end covered by the last finished decode
    // Stream sample from which the words of the last decode can all be confirmed (their ends plus
    // the right context), 0 = none: a decode starts when the stream gets there, not only a hop
    // after the last one, so the last words before a pause are confirmed as soon as they can be.
    std::size_t confirmableAt = 0;
    // The stream's level, followed as its audio comes (under the lock): the end of its last voiced
    // 50 ms (stream sample, 0 = none yet) and how far it was looked at. Once the stream has been
    // quiet for a while after voiced sound, the words before it are confirmable at that sound's
    // end plus the right context, whether or not a decode has seen the pause yet: the decode that
    // would see it starts only at the next hop (when the speech ended just before a decode, so
    // that it saw the last word but not the pause after it) and may take a second or more on a
    // busy machine, which held back the last words of a turn by a hop and a whole decode.
    std::size_t voicedUntil = 0;
    std::size_t levelUpTo = 0;
    // The confirming point of the last pause heard (0 = none yet), and the voiced end it is for.
    std::size_t pauseConfirmableAt = 0;
    std::size_t pauseVoicedUntil = 0;
    std::uint64_t requested = 0;
    std::uint64_t done = 0;
    bool finishRequested = false;
    bool stopping = false;
    std::string finishText;
    double decodedSeconds = 0;
    // Set while finish() or cleanup() waits: a decode running then gives up.
    std::atomic<bool> abandoned{false};
    double decodeRateNow = 0;  // decodeRate, for the streaming threads (under the lock)
    // Stream sample the next decode's window starts from (the left context before the confirmed
    // point), for the streaming threads (under the lock): a decode goes through all of it.
    std::size_t nextDecodeFrom = 0;

    std::mutex handlerMutex;
    UpdateHandler handler;

    // Worker-thread state.
    double confirmedUntil = 0;                 // stream seconds up to which words are confirmed
    std::vector<RecognizedWord> previous;      // unconfirmed words of the last decode
    std::string confirmedText;                 // all confirmed pieces joined by one space
    std::size_t meanUpTo = 0;                  // stream samples folded into the mean cepstrum
    std::vector<double> meanSum;               // voiced seconds × their mean cepstrum
    double meanWeight = 0;
    // Wall seconds a decode takes per second of audio, averaged over the last decodes (0 = none yet).
    double decodeRate = 0;
    double windowSeconds = 0;  // audio the current decode went through
    double waitedSeconds = 0;  // wall seconds the current decode waited for its audio to come
    // Stream sample where the clip of the decoder's open utterance starts: a pocketsphinx decode
    // keeps its search open at the end of its window, so that the confirming decode after it can
    // go on from there instead of decoding the same audio again.
    std::size_t openClipFrom = 0;

    void foldIntoMean(const std::vector<float>& audio, std::size_t audioStart, std::size_t audioEnd);

    std::thread thread;

    void run();
    // Wall seconds the next decode is expected to take for its window up to stream sample `end`
    // (under the lock): it goes through all of it, the left context and the unconfirmed audio.
    double expectedDecodeSeconds(std::size_t end) const
    {
        const std::size_t windowStart = std::min(end, std::max(streamStart, nextDecodeFrom));
        return decodeRateNow * double(end - windowStart) / recognizerSampleRate;
    }
    // How many samples before the stream reaches `confirmableAt` the decode that confirms the
    // last decode's words starts (under the lock). On pocketsphinx that decode takes its audio as
    // it comes: started the expected decode time ahead, with room for a slower decode, it has
    // gone through the audio already there when its last audio comes, and ends a quarter
    // second's decode later instead of a whole window's. A Parakeet model decodes a window
    // whole, so its decode starts once the audio is there; so does every decode while a caller
    // waits for the decodes.
    std::size_t confirmingLead() const
    {
        if (parakeet || waiters > 0)
            return 0;
        return std::size_t((aheadFactor * expectedDecodeSeconds(confirmableAt) + aheadMarginSeconds) * recognizerSampleRate);
    }
    // Whether the decode that confirms the last decode's words is due (under the lock).
    bool isConfirmingDue() const { return confirmableAt > decodedUpTo && streamEnd + confirmingLead() >= confirmableAt; }
    // Whether a decode is due (under the lock): a hop of new audio has come, or the confirming
    // decode is due. A hop's decode that would still run when the confirming one is to start
    // waits for it instead, so that the confirming decode never waits behind another.
    bool hasDecodeDue() const
    {
        if (streamEnd <= decodedUpTo)
            return false;
        if (isConfirmingDue())
            return true;
        const auto hop = std::size_t(options.hypothesisChunkSeconds * recognizerSampleRate);
        if (streamEnd < decodedUpTo + hop)
            return false;
        if (confirmableAt <= decodedUpTo)
            return true;
        const std::size_t confirmingStart = confirmableAt - confirmingLead();  // after streamEnd
        return double(confirmingStart - streamEnd) / recognizerSampleRate > expectedDecodeSeconds(streamEnd);
    }
    // Appends to `clip` (the stream's audio from sample `from` on) the audio that has come, up to
    // sample `end`, waiting for some; whether more is to come. The wait ends early, with the audio
    // there is, when the recognizer finishes or stops or a caller waits for the decodes.
    bool awaitAudio(std::vector<float>& clip, std::size_t from, std::size_t end);
    // Follows the level of the audio that has come (under the lock), and sets the confirming point
    // once the stream has been quiet for a while after voiced sound.
    void followLevel();
    // The stream sample where words that end at `wordEndSeconds` can be confirmed: their right
    // context and a margin after it, rounded up.
    std::size_t confirmablePoint(double wordEndSeconds) const
    {
        const double due = wordEndSeconds + options.rightContextSeconds + confirmingMarginSeconds;
        return std::size_t(std::ceil(due * recognizerSampleRate));
    }
    // After audio was streamed (under the lock): a decode waiting for it takes it, or one starts
    // when due; a decode still running picks up everything queued.
    void arrivedAudio()
    {
        followLevel();
        arrived.notify_one();
        if (requested == done && hasDecodeDue()) {
            ++requested;
            wake.notify_one();
        }
    }
    // Decodes the stream up to sample `end`, `audio` holding what has come from sample `from` on
    // (the rest is added as it comes), as a window that starts at `clipFrom`: the same as `from`,
    // or the start of the decoder's open clip, which decoded the audio up to `from` already. Its
    // words from `confirmedUntil` on, with stream times; nullopt when the decode was given up.
    // With `keepsOpen` a pocketsphinx decode leaves its utterance open for a continuation.
    std::optional<std::vector<RecognizedWord>> decodeWindow(std::vector<float>& audio, std::size_t from, std::size_t end,
                                                            std::size_t clipFrom, bool keepsOpen);
    // The longest window a decode may take now: the chunk after the left context, shortened when
    // decodes have been slow so that one still ends within about a hop.
    double longestWindowSeconds() const;
    // Confirms the words of the last decode that end by `limit` (stream seconds): the window moves
    // past them without decoding them again. Sends their confirmed update.
    void confirmPrevious(double limit, double timestampSeconds);
    void confirm(std::vector<RecognizedWord> words, double timestampSeconds);
    // One decode of the newest window up to stream sample `to` (`available` holds the audio from
    // `availableStart` on that has come; the rest is decoded as it comes), its confirmed and
    // hypothesis updates sent; the stream sample it decoded up to, or nullopt when it was given up.
    // `confirming` when it is the decode that confirms the last one's words.
    std::optional<std::size_t> decodeNext(const std::vector<float>& available, std::size_t availableStart, std::size_t to,
                                          bool confirming);
    std::string decodeFinal(const std::vector<float>& audio, std::size_t audioStart, std::size_t to);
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

double overlapShare(const RecognizedWord& a, const RecognizedWord& b)
{
    const double overlap = std::min(a.endSeconds, b.endSeconds) - std::max(a.startSeconds, b.startSeconds);
    const double span = std::max(a.endSeconds - a.startSeconds, b.endSeconds - b.startSeconds);
    return span > 0 ? std::max(0.0, overlap) / span : 0.0;
}

// What a decode may take, in wall seconds, once decodes are known to be slow: well under a hop,
// so that one never waits behind another for long.
constexpr double decodeBudgetSeconds = 0.5;
// A window is never cut below the left context, one hop and this much more.
constexpr double shortestNewAudioSeconds = 1.5;
// The final decode's budget, and the least left context it keeps to stay within it.
constexpr double finalDecodeBudgetSeconds = 0.6;
constexpr double shortestFinalLeftContextSeconds = 0.5;
// A word that ended this long before the end of the audio a decode went through is complete.
constexpr double completeWordMarginSeconds = 1.0;

}  // namespace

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

void SlidingWindowRecognizer::Worker::followLevel()
{
    levelUpTo = std::max(levelUpTo, streamStart);
    for (; levelUpTo + levelFrame <= streamEnd; levelUpTo += levelFrame)
        if (levelOf(stream.data() + (levelUpTo - streamStart), levelFrame) >= voicedLevel)
            voicedUntil = levelUpTo + levelFrame;
    const auto pause = std::size_t(quietPauseSeconds * recognizerSampleRate);
    if (voicedUntil == 0 || voicedUntil == pauseVoicedUntil || streamEnd < voicedUntil + pause)
        return;
    pauseVoicedUntil = voicedUntil;
    pauseConfirmableAt = confirmablePoint(double(voicedUntil) / recognizerSampleRate);
    // (A decode running now sets the confirming point again when it ends, from this one too.)
    if (pauseConfirmableAt > decodedUpTo)
        confirmableAt = std::max(confirmableAt, pauseConfirmableAt);
}

bool SlidingWindowRecognizer::Worker::awaitAudio(std::vector<float>& clip, std::size_t from, std::size_t end)
{
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex);
    const std::size_t have = from + clip.size();
    arrived.wait(lock, [&] { return streamEnd > have || stopping || abandoned.load() || waiters > 0; });
    const std::size_t upTo = std::min(streamEnd, end);
    clip.insert(clip.end(), stream.begin() + std::ptrdiff_t(have - streamStart), stream.begin() + std::ptrdiff_t(upTo - streamStart));
    waitedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return upTo < end && !stopping && !abandoned.load() && waiters == 0;
}

std::optional<std::vector<RecognizedWord>> SlidingWindowRecognizer::Worker::decodeWindow(std::vector<float>& audio,
                                                                                         std::size_t from, std::size_t end,
                                                                                         std::size_t clipFrom, bool keepsOpen)
{
    std::vector<RecognizedWord> words;
    std::function<bool(std::vector<float>&)> more;
    if (from + audio.size() < end)
        more = [this, from, end](std::vector<float>& clip) { return awaitAudio(clip, from, end); };
    else if (audio.empty())
        return words;
    waitedSeconds = 0;
    const auto started = std::chrono::steady_clock::now();
    if (parakeet) {
        while (more && more(audio)) {
        }
        if (abandoned.load())
            return std::nullopt;
        if (!audio.empty())
            words = parakeet->decodeClipWords(audio.data(), audio.size());
    } else {
        std::vector<float> mean;
        for (const double value : meanSum)
            mean.push_back(float(value / meanWeight));
        auto decoded = clipFrom < from
                           ? decoder->continueClipUnless(audio, more, abandoned)
                           : decoder->decodeComingClipUnless(audio, more, mean.empty() ? nullptr : &mean, abandoned, keepsOpen);
        if (!decoded)
            return std::nullopt;
        openClipFrom = clipFrom;
        words = std::move(*decoded);
    }
    if (audio.empty())
        return words;
    const double audioStartSeconds = double(clipFrom) / recognizerSampleRate;
    // Only the time spent decoding: a decode that took its audio as it came also waited for it.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() - waitedSeconds;
    windowSeconds += double(audio.size()) / recognizerSampleRate;
    const double rate = seconds / (double(audio.size()) / recognizerSampleRate);
    decodeRate = decodeRate > 0 ? 0.5 * (decodeRate + rate) : rate;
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

double SlidingWindowRecognizer::Worker::longestWindowSeconds() const
{
    const double longest = options.leftContextSeconds + options.chunkSeconds;
    if (!(decodeRate > 0))
        return longest;
    const double shortest = options.leftContextSeconds + options.hypothesisChunkSeconds + shortestNewAudioSeconds;
    return std::clamp(decodeBudgetSeconds / decodeRate, std::min(shortest, longest), longest);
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

void SlidingWindowRecognizer::Worker::confirmPrevious(double limit, double timestampSeconds)
{
    std::size_t count = 0;
    while (count < previous.size() && previous[count].endSeconds <= limit)
        ++count;
    std::vector<RecognizedWord> words(previous.begin(), previous.begin() + std::ptrdiff_t(count));
    previous.erase(previous.begin(), previous.begin() + std::ptrdiff_t(count));
    confirm(std::move(words), timestampSeconds);
    // What lies between them and the first word left is silence the window need not see again.
    const double next = previous.empty() ? limit : std::min(limit, previous.front().startSeconds - 0.1);
    confirmedUntil = std::max(confirmedUntil, next);
}

std::optional<std::size_t> SlidingWindowRecognizer::Worker::decodeNext(const std::vector<float>& available, std::size_t availableStart,
                                                 std::size_t to, bool confirming)
{
    const double newestSeconds = double(to) / recognizerSampleRate;
    // The window ends at the newest audio. When the unconfirmed audio has grown longer than a
    // window may be (decodes were slow), the window starts later, and the words the last decode
    // found before its left context are taken as it gave them: only words it saw with a right
    // context after them, so that no audio goes undecoded.
    const double left = options.leftContextSeconds;
    const double decodedEnd = double(decodedUpTo) / recognizerSampleRate;
    double startSeconds = std::max(double(availableStart) / recognizerSampleRate, confirmedUntil - left);
    const double latestStart =
        std::max(startSeconds, std::min(newestSeconds - longestWindowSeconds(), decodedEnd - options.rightContextSeconds - left));
    if (latestStart > startSeconds) {
        confirmPrevious(latestStart + left, newestSeconds);
        startSeconds = std::max(latestStart, confirmedUntil - left);
    }
    // At most the chunk after the left context: a longer stretch that came at once (the process
    // was held up for seconds) is decoded a chunk at a time, in order.
    double endSeconds = std::min(newestSeconds, startSeconds + left + options.chunkSeconds);
    const std::size_t availableEnd = availableStart + available.size();
    const auto from = std::min(availableEnd, std::max(availableStart, std::size_t(std::max(0.0, startSeconds) * recognizerSampleRate)));
    const auto end = std::max(from, std::min(to, std::size_t(std::llround(endSeconds * recognizerSampleRate))));
    // The confirming decode goes on with the last decode's search, kept open at the end of its
    // window (which starts no later than this one, so the window only gains left context), when
    // the two together stay within the chunk: it then decodes only the audio after it, mostly the
    // right context, as it comes, and ends about as the last of it comes however slow decodes
    // are. Its words are those a fresh decode of the longer window would give from the same mean.
    const bool continuing = confirming && decoder && decoder->isInUtterance() && openClipFrom <= from &&
                            openClipFrom + std::size_t(std::llround(decoder->utteranceSeconds() * recognizerSampleRate)) == decodedUpTo &&
                            decodedUpTo >= availableStart && decodedUpTo <= std::min(end, availableEnd) &&
                            double(end - openClipFrom) / recognizerSampleRate <= left + options.chunkSeconds;
    const std::size_t audioFrom = continuing ? decodedUpTo : from;
    std::vector<float> audio(available.begin() + std::ptrdiff_t(audioFrom - availableStart),
                             available.begin() + std::ptrdiff_t(std::min(end, availableEnd) - availableStart));
    // (The mean is the decoder's front end's work, which would end the open utterance: a
    // continuation leaves its audio to the next fresh window's mean.)
    if (!continuing)
        foldIntoMean(audio, from, from + audio.size());
    // With nothing left unconfirmed, silence after the confirmed point changes nothing: no decode.
    const auto unconfirmedStart = std::size_t(std::max(0.0, confirmedUntil * recognizerSampleRate - double(audioFrom)));
    std::vector<RecognizedWord> words;
    if (!previous.empty() || voicedEnd(audio, std::min(unconfirmedStart, audio.size()))) {
        auto decoded = decodeWindow(audio, audioFrom, end, continuing ? openClipFrom : from, true);
        if (!decoded)
            return std::nullopt;
        words = std::move(*decoded);
    }
    // The audio the decode went through: less than the window when its wait for audio ended early.
    const std::size_t reached = audioFrom + audio.size();
    endSeconds = double(reached) / recognizerSampleRate;

    // Confirm the agreed prefix that ends before the right context, or everything up to the right
    // context once the unconfirmed audio has reached the minimum context.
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
    if (confirmedCount > 0) {
        confirm(std::vector<RecognizedWord>(words.begin(), words.begin() + std::ptrdiff_t(confirmedCount)), endSeconds);
        words.erase(words.begin(), words.begin() + std::ptrdiff_t(confirmedCount));
    } else if (words.empty() && endSeconds - confirmedUntil > options.leftContextSeconds + options.rightContextSeconds) {
        // Nothing but silence: let the window move on, keeping its context.
        confirmedUntil = endSeconds - options.rightContextSeconds;
    } else if (!words.empty() && words.front().startSeconds - confirmedUntil > options.leftContextSeconds) {
        // Silence before the first unconfirmed word needs no confirming: the window moves up to
        // it, so that it never holds more than the chunk of unconfirmed speech.
        confirmedUntil = words.front().startSeconds - 0.1;
    }
    SlidingWindowUpdate hypothesis;
    hypothesis.isConfirmed = false;
    hypothesis.confidence = words.empty() ? 0.0 : agreement / double(words.size());
    hypothesis.timestampSeconds = endSeconds;
    hypothesis.words = words;
    hypothesis.text = joinWords(words);
    previous = std::move(words);
    send(hypothesis);
    return reached;
}

std::string SlidingWindowRecognizer::Worker::decodeFinal(const std::vector<float>& available, std::size_t availableStart,
                                                         std::size_t to)
{
    // The last decode already found the words that ended a while before the end of its audio
    // (complete words, which the next decodes would have confirmed): they are kept, and only the
    // audio after them is decoded, so that the stream ends within a short decode of being asked to.
    const double decodedEnd = double(decodedUpTo) / recognizerSampleRate;
    std::size_t kept = 0;
    while (kept < previous.size() && previous[kept].endSeconds <= decodedEnd - completeWordMarginSeconds)
        ++kept;
    std::vector<RecognizedWord> words(previous.begin(), previous.begin() + std::ptrdiff_t(kept));
    if (!words.empty())
        confirmedUntil = words.back().endSeconds;
    previous.clear();
    // Less left context when decodes are slow: the decode still fits the budget.
    double left = options.leftContextSeconds;
    if (decodeRate > 0) {
        const double unseen = double(to) / recognizerSampleRate - confirmedUntil;
        left = std::clamp(finalDecodeBudgetSeconds / decodeRate - unseen, shortestFinalLeftContextSeconds, left);
    }
    const double startSeconds = std::max(double(availableStart) / recognizerSampleRate, confirmedUntil - left);
    const auto from = std::min(to, std::max(availableStart, std::size_t(std::max(0.0, startSeconds) * recognizerSampleRate)));
    std::vector<float> audio(available.begin() + std::ptrdiff_t(from - availableStart),
                             available.begin() + std::ptrdiff_t(to - availableStart));
    foldIntoMean(audio, from, to);
    // Only up to the last voiced audio (and a little after it): the silence the stream ended with
    // holds no words.
    const auto unconfirmedStart = std::size_t(std::max(0.0, confirmedUntil * recognizerSampleRate - double(from)));
    if (const auto end = voicedEnd(audio, std::min(unconfirmedStart, audio.size()))) {
        audio.resize(std::min(audio.size(), *end + std::size_t(0.3 * recognizerSampleRate)));
        const auto tail = decodeWindow(audio, from, from + audio.size(), from, false);
        if (tail)
            words.insert(words.end(), tail->begin(), tail->end());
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
        wake.wait(lock, [&] { return stopping || requested != done; });
        if (stopping)
            break;
        const std::uint64_t generation = requested;
        const bool finishing = finishRequested;
        // Never an older window than the newest audio: a decode that comes late covers all that
        // arrived meanwhile. The confirming decode goes on to the audio its words need, as it comes.
        const bool confirming = !finishing && isConfirmingDue();
        const std::size_t to = confirming ? std::max(streamEnd, confirmableAt) : streamEnd;
        const std::size_t availableStart = std::max<std::size_t>(
            streamStart, std::size_t(std::max(0.0, (confirmedUntil - options.leftContextSeconds) * recognizerSampleRate)));
        const std::vector<float> available(stream.begin() + std::ptrdiff_t(std::min(availableStart, streamEnd) - streamStart),
                                           stream.end());
        const std::size_t decodedBefore = decodedUpTo;
        const std::size_t streamEndBefore = streamEnd;
        lock.unlock();

        std::string finalText;
        windowSeconds = 0;
        // A decode given up leaves its audio to the next one.
        std::optional<std::size_t> decodedTo = to;
        if (finishing)
            finalText = decodeFinal(available, std::min(availableStart, to), to);
        else
            decodedTo = decodeNext(available, std::min(availableStart, streamEndBefore), to, confirming);

        lock.lock();
        if (decodedTo) {
            decodedSeconds += windowSeconds;
            decodeRateNow = decodeRate;
            nextDecodeFrom = std::size_t(std::max(0.0, (confirmedUntil - options.leftContextSeconds) * recognizerSampleRate));
            decodedUpTo = std::max(decodedBefore, *decodedTo);
            confirmableAt = 0;
            if (!finishing && !previous.empty()) {
                const double decodedEnd = double(decodedUpTo) / recognizerSampleRate;
                const double lastEnd = previous.back().endSeconds;
                const std::size_t due = confirmablePoint(lastEnd);
                if (decodedEnd - lastEnd >= pauseSeconds && due > decodedUpTo)
                    confirmableAt = due;
                // The confirming decode saw a word with its whole right context and did not confirm
                // it: it differed from the last decode's, which had heard only its first sounds
                // ("mourn" for "morning", when the quiet stream set off the confirming decode
                // before a decode saw the pause). One more decode, going on with the same search
                // over the audio that has come since, confirms it at once instead of a hop later.
                else if (confirming && previous.front().endSeconds <= decodedEnd - options.rightContextSeconds)
                    confirmableAt = decodedUpTo + 1;
            }
            if (!finishing && pauseConfirmableAt > decodedUpTo)
                confirmableAt = std::max(confirmableAt, pauseConfirmableAt);
        }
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
        // Audio that arrived while this decode ran is decoded at once (the newest window), so the
        // window never falls a hop behind for want of a trigger, and no decode waits behind one.
        if (!finishRequested && !abandoned.load() && hasDecodeDue())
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
    ++m_worker->waiters;
    m_worker->arrived.notify_one();
    while (!m_worker->stopping) {
        m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->requested == m_worker->done; });
        if (m_worker->stopping || !m_worker->hasDecodeDue())
            break;
        ++m_worker->requested;
        m_worker->wake.notify_one();
    }
    --m_worker->waiters;
}

std::string SlidingWindowRecognizer::finish()
{
    std::unique_lock lock(m_worker->mutex);
    if (m_worker->stopping)
        return {};
    // A decode still running gives up: the final decode covers its audio.
    m_worker->abandoned = true;
    m_worker->arrived.notify_one();
    m_worker->idle.wait(lock, [&] { return m_worker->stopping || m_worker->requested == m_worker->done; });
    m_worker->abandoned = false;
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
        m_worker->abandoned = true;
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
