/*
 * Turns 16 kHz samples into timed tokens, words or a whole transcript with a confidence.
 * decodeClip is the common step: it runs the model on one clip and converts encoder frames to
 * seconds from the clip's start. decodeClipWords merges those tokens into words, while recognize
 * cuts a recording into speech regions, decodes them in order and shifts their times to the
 * recording's start. The calls share the model and the thread pool, both set in the constructor.
 */
#include "audio/speech/ParakeetRecognizer.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/ParakeetModel.h"
#include "ai/runtime/ThreadPool.h"
#include "audio/speech/SpeechError.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tanvo::speech {
namespace {

constexpr double sampleRate = 16000.0;

bool startsWord(const std::string& token)
{
    return token.rfind(wordStartMark, 0) == 0;
}

}  // namespace

// hardware_concurrency() may return 0 when the count is unknown, so the default is at least one
// thread.
ParakeetRecognizer::ParakeetRecognizer(std::shared_ptr<const runtime::ParakeetModel> model, unsigned threads)
    : m_model(std::move(model)), m_threads(threads ? threads : std::max(1u, std::thread::hardware_concurrency()))
{
    // The other methods dereference m_model unchecked and rely on this; throwing here also comes
    // before the pool is created.
    if (!m_model)
        throw SpeechError(SpeechError::Code::notInitialized, "Speech models are not initialized");
    m_pool = std::make_unique<runtime::ThreadPool>(int(m_threads));
}

// The pool goes first: its workers may still read the model's weights for a moment.
ParakeetRecognizer::~ParakeetRecognizer()
{
    m_pool.reset();
}

std::vector<TokenTiming> ParakeetRecognizer::decodeClip(const float* samples, std::size_t count) const
{
    std::vector<TokenTiming> timings;
    // Shorter than one encoder frame: nothing to decode.
    const double frameSeconds = m_model->config().secondsPerEncoderFrame();
    if (double(count) / sampleRate < frameSeconds)
        return timings;
    std::vector<runtime::TdtToken> tokens;
    try {
        // Only EngineError is translated to SpeechError; other exceptions, such as std::bad_alloc,
        // pass through unchanged.
        tokens = m_model->recognize(samples, count, *m_pool);
    } catch (const runtime::EngineError& error) {
        throw SpeechError(SpeechError::Code::decoderFailed, error.what());
    }
    const double clipSeconds = double(count) / sampleRate;
    for (const auto& token : tokens) {
        std::string text = m_model->vocabulary().tokenText(token.id);
        // Tokens without text are dropped here, so they reach neither the words nor the ids
        // recognize() decodes.
        if (text.empty())
            continue;
        const double start = std::min(clipSeconds, token.frame * frameSeconds);
        // A duration of 0 still counts as one frame: with 80 ms frames, a token at frame 10 spans
        // 0.80 to 0.88 s, cut at the clip's end.
        const double end = std::min(clipSeconds, start + std::max(1, token.duration) * frameSeconds);
        timings.push_back({std::move(text), token.id, start, end, token.confidence});
    }
    return timings;
}

std::vector<RecognizedWord> ParakeetRecognizer::decodeClipWords(const float* samples, std::size_t count) const
{
    std::vector<RecognizedWord> words;
    for (const auto& token : decodeClip(samples, count)) {
        // A first token without the mark still opens a word, so words.back() below never meets an
        // empty list.
        const bool opens = startsWord(token.token) || words.empty();
        std::string piece = startsWord(token.token) ? token.token.substr(wordStartMark.size()) : token.token;
        if (opens) {
            words.push_back({std::move(piece), token.startTime, token.endTime, token.confidence});
        } else {
            auto& word = words.back();
            word.text += piece;
            word.endSeconds = token.endTime;
            word.confidence = std::min(word.confidence, token.confidence);
        }
    }
    // A token that is only the mark opens an empty word, which stays empty if the next token opens
    // another.
    words.erase(std::remove_if(words.begin(), words.end(), [](const RecognizedWord& w) { return w.text.empty(); }),
                words.end());
    return words;
}

BatchRecognition ParakeetRecognizer::recognize(const std::vector<float>& samples,
                                              const SegmentationOptions& segmentation) const
{
    const auto started = std::chrono::steady_clock::now();
    BatchRecognition result;
    result.duration = double(samples.size()) / sampleRate;
    SegmentationOptions options = segmentation;
    // A caller can shorten the pieces but not exceed the class limit: 10 s stays 10, 60 s becomes
    // 30.
    options.maximumRegionSeconds = std::min(options.maximumRegionSeconds, maximumRegionSeconds);
    const std::vector<SpeechRegion> regions = findSpeechRegions(samples, options);
    double weighted = 0;
    double weight = 0;
    for (const auto& region : regions) {
        const auto first = std::min(samples.size(), std::size_t(region.start * sampleRate));
        const auto last = std::max(first, std::min(samples.size(), std::size_t(region.end * sampleRate)));
        const auto tokens = decodeClip(samples.data() + first, last - first);
        if (tokens.empty()) {
            // Speech without tokens adds weight but no score: 2 s of it beside 2 s of tokens at
            // 0.9 gives 1.8 / 4 = 0.45.
            weight += region.duration();
            continue;
        }
        std::vector<int> ids;
        for (const auto& token : tokens) {
            ids.push_back(token.tokenId);
            TokenTiming timing = token;
            // The offset comes from the truncated sample index, not region.start, so it matches
            // the audio decoded.
            timing.startTime += double(first) / sampleRate;
            timing.endTime += double(first) / sampleRate;
            // Clamping to the clip's end can leave a token with no length; the floor keeps its
            // confidence in the mean.
            const double duration = std::max(0.01, timing.endTime - timing.startTime);
            weighted += double(timing.confidence) * duration;
            weight += duration;
            result.tokenTimings.push_back(std::move(timing));
        }
        const std::string text = m_model->vocabulary().decode(ids);
        if (!text.empty())
            result.text += (result.text.empty() ? "" : " ") + text;
    }
    result.confidence = weight > 0 ? float(weighted / weight) : 0.0f;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace tanvo::speech
