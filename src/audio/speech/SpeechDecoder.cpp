#include "audio/speech/SpeechDecoder.h"

#include "audio/speech/EngineLog.h"
#include "audio/speech/SpeechError.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>
#include <sphinxbase/logmath.h>

#include <algorithm>
#include <mutex>
#include <cmath>
#include <string_view>

namespace tanvo::speech {
namespace {

// "<s>", "</s>", "<sil>", "[NOISE]", "++garbage++" are not words; "read(2)" is the word "read".
bool isFiller(std::string_view word)
{
    if (word.empty())
        return true;
    const char first = word.front();
    return first == '<' || first == '[' || first == '+';
}

std::string withoutAlternateMark(std::string word)
{
    const auto open = word.find('(');
    if (open != std::string::npos && open > 0 && word.back() == ')')
        word.erase(open);
    return word;
}

}  // namespace

// The engine's only process-wide state on the way of loading and freeing a decoder is its log
// file: a "-logfn" option makes every decoder open it anew and close the one before, which
// several threads loading at once would race on. Logging is turned off once for the whole
// process instead, so decoders load and free in parallel.
void silenceEngineLog()
{
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

struct SpeechDecoder::Engine {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    std::vector<int16_t> scratch;
    std::vector<mfcc_t> cepstra;  // frames × cepstrum size, for the clip's mean

    ~Engine()
    {
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
};

SpeechDecoder::SpeechDecoder(const SpeechModel& model) : SpeechDecoder(model, Options{}) {}

SpeechDecoder::SpeechDecoder(const SpeechModel& model, Options options)
    : m_engine(std::make_unique<Engine>()), m_options(options)
{
    const std::string postSpeech = std::to_string(std::max(1, options.endSilenceFrames));
    silenceEngineLog();
    m_engine->config = cmd_ln_init(nullptr, ps_args(), TRUE,
                                   "-hmm", model.acousticModelFolder.c_str(),
                                   "-lm", model.languageModelFile.c_str(),
                                   "-dict", model.dictionaryFile.c_str(),
                                   "-cmn", "live",
                                   "-vad_postspeech", postSpeech.c_str(),
                                   "-remove_silence", options.silenceFrames == SilenceFrames::kept ? "no" : "yes",
                                   // A tighter search keeps decoding well under real time on one
                                   // core with no loss on clear speech.
                                   "-maxhmmpf", "3000",
                                   "-fwdflat", options.search == Search::refined ? "yes" : "no",
                                   "-bestpath", options.search == Search::firstPass ? "no" : "yes",
                                   nullptr);
    if (!m_engine->config)
        throw SpeechError(SpeechError::Code::decoderFailed, "Speech recognizer configuration was refused");
    m_engine->decoder = ps_init(m_engine->config);
    if (!m_engine->decoder)
        throw SpeechError(SpeechError::Code::decoderFailed, "Speech recognizer could not load " + model.name);
}

SpeechDecoder::~SpeechDecoder()
{
    if (m_inUtterance)
        ps_end_utt(m_engine->decoder);
}

void SpeechDecoder::startUtterance()
{
    if (m_inUtterance)
        endUtterance();
    // A new stream restarts the frame count, so word times count from this utterance's start.
    if (m_options.restartsStreamPerUtterance)
        ps_start_stream(m_engine->decoder);
    if (ps_start_utt(m_engine->decoder) < 0)
        throw SpeechError(SpeechError::Code::decoderFailed, "Speech recognizer could not start an utterance");
    m_inUtterance = true;
    m_utteranceSamples = 0;
}

void SpeechDecoder::process(const float* samples, std::size_t count)
{
    if (count == 0)
        return;
    if (!m_inUtterance)
        startUtterance();
    auto& scratch = m_engine->scratch;
    scratch.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float value = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        scratch[i] = int16_t(std::lrint(value * 32767.0f));
    }
    ps_process_raw(m_engine->decoder, scratch.data(), scratch.size(), FALSE, FALSE);
    m_utteranceSamples += count;
}

void SpeechDecoder::endUtterance()
{
    if (!m_inUtterance)
        return;
    ps_end_utt(m_engine->decoder);
    m_inUtterance = false;
}

bool SpeechDecoder::isInSpeech() const
{
    return m_inUtterance && ps_get_in_speech(m_engine->decoder) != 0;
}

std::string SpeechDecoder::hypothesis() const
{
    return joinWords(words());
}

std::vector<RecognizedWord> SpeechDecoder::words() const
{
    std::vector<RecognizedWord> result;
    int32 score = 0;
    if (!ps_get_hyp(m_engine->decoder, &score))
        return result;
    const int framesPerSecond = cmd_ln_int32_r(m_engine->config, "-frate");
    for (ps_seg_t* segment = ps_seg_iter(m_engine->decoder); segment; segment = ps_seg_next(segment)) {
        const char* word = ps_seg_word(segment);
        if (!word || isFiller(word))
            continue;
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(segment, &startFrame, &endFrame);
        RecognizedWord recognized;
        recognized.text = withoutAlternateMark(word);
        if (m_options.search != Search::firstPass && !m_inUtterance) {
            // The best-path pass gives each word its posterior in the word lattice.
            int32 acoustic = 0, language = 0, backoff = 0;
            const int32 posterior = ps_seg_prob(segment, &acoustic, &language, &backoff);
            recognized.confidence = float(std::clamp(logmath_exp(ps_get_logmath(m_engine->decoder), posterior), 0.0, 1.0));
        }
        recognized.startSeconds = double(startFrame) / framesPerSecond;
        recognized.endSeconds = double(endFrame + 1) / framesPerSecond;
        result.push_back(std::move(recognized));
    }
    return result;
}

std::vector<float> SpeechDecoder::cepstralMeanOf(const float* samples, std::size_t count)
{
    // The decoder's own front end computes the clip's cepstra once; their mean becomes the
    // starting mean of an utterance (what a batch mean normalisation would use). The front end
    // is restarted by the utterance that follows, so this leaves no state behind.
    if (m_inUtterance)
        endUtterance();
    fe_t* frontEnd = ps_get_fe(m_engine->decoder);
    feat_t* features = ps_get_feat(m_engine->decoder);
    if (!frontEnd || !features || !features->cmn_struct)
        return {};
    const int size = fe_get_output_size(frontEnd);
    if (size <= 0 || size != feat_cepsize(features))
        return {};
    auto& scratch = m_engine->scratch;
    scratch.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float value = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        scratch[i] = int16_t(std::lrint(value * 32767.0f));
    }
    constexpr int blockFrames = 256;
    auto& cepstra = m_engine->cepstra;
    cepstra.assign(std::size_t(blockFrames) * std::size_t(size), mfcc_t(0));
    std::vector<mfcc_t*> rows(blockFrames);
    for (int i = 0; i < blockFrames; ++i)
        rows[std::size_t(i)] = cepstra.data() + std::size_t(i) * std::size_t(size);
    std::vector<double> sum(std::size_t(size), 0.0);
    std::size_t frames = 0;
    auto accumulate = [&](int produced) {
        for (int f = 0; f < produced; ++f)
            for (int c = 0; c < size; ++c)
                sum[std::size_t(c)] += double(rows[std::size_t(f)][c]);
        frames += std::size_t(std::max(0, produced));
    };
    fe_start_stream(frontEnd);
    fe_start_utt(frontEnd);
    const int16* input = scratch.data();
    size_t remaining = scratch.size();
    while (remaining > 0) {
        int32 produced = blockFrames;
        const size_t before = remaining;
        if (fe_process_frames(frontEnd, &input, &remaining, rows.data(), &produced, nullptr) < 0)
            break;
        accumulate(produced);
        if (produced == 0 && remaining == before)
            break;
    }
    int32 last = 0;
    fe_end_utt(frontEnd, rows[0], &last);
    accumulate(last);
    std::vector<float> mean;
    if (frames == 0)
        return mean;
    mean.resize(std::size_t(size));
    for (int c = 0; c < size; ++c)
        mean[std::size_t(c)] = float(sum[std::size_t(c)] / double(frames));
    return mean;
}

void SpeechDecoder::openClip(const std::vector<float>& mean)
{
    if (m_inUtterance)
        endUtterance();
    // The stream restarts for the clip whatever the options say (word times from the clip start,
    // the noise estimate from the clip), and so does the front end the mean was computed with.
    ps_start_stream(m_engine->decoder);
    if (ps_start_utt(m_engine->decoder) < 0)
        throw SpeechError(SpeechError::Code::decoderFailed, "Speech recognizer could not start an utterance");
    m_inUtterance = true;
    m_utteranceSamples = 0;
    // Set once the utterance is open: starting it may fold the last utterance into the mean.
    if (feat_t* features = ps_get_feat(m_engine->decoder); features && features->cmn_struct && !mean.empty()) {
        std::vector<mfcc_t> vector(mean.begin(), mean.end());
        cmn_live_set(features->cmn_struct, vector.data());
    }
}

std::vector<RecognizedWord> SpeechDecoder::decodeClip(const float* samples, std::size_t count,
                                                      const std::vector<float>* cepstralMean)
{
    if (m_inUtterance)
        endUtterance();
    openClip(cepstralMean ? *cepstralMean : cepstralMeanOf(samples, count));
    process(samples, count);
    endUtterance();
    return words();
}

std::optional<std::vector<RecognizedWord>> SpeechDecoder::decodeClipUnless(const float* samples, std::size_t count,
                                                                           const std::vector<float>* cepstralMean,
                                                                           const std::atomic<bool>& abandoned)
{
    std::vector<float> clip(samples, samples + count);
    return decodeComingClipUnless(clip, {}, cepstralMean, abandoned);
}

std::optional<std::vector<RecognizedWord>> SpeechDecoder::decodeComingClipUnless(
    std::vector<float>& clip, const std::function<bool(std::vector<float>&)>& more,
    const std::vector<float>* cepstralMean, const std::atomic<bool>& abandoned, bool keepsOpen)
{
    if (m_inUtterance)
        endUtterance();
    openClip(cepstralMean ? *cepstralMean : cepstralMeanOf(clip.data(), clip.size()));
    return feedClip(clip, more, abandoned, keepsOpen);
}

std::optional<std::vector<RecognizedWord>> SpeechDecoder::continueClipUnless(
    std::vector<float>& rest, const std::function<bool(std::vector<float>&)>& more, const std::atomic<bool>& abandoned)
{
    if (!m_inUtterance)
        throw SpeechError(SpeechError::Code::decoderFailed, "Speech recognizer has no open clip to go on with");
    return feedClip(rest, more, abandoned, true);
}

std::optional<std::vector<RecognizedWord>> SpeechDecoder::feedClip(std::vector<float>& audio,
                                                                   const std::function<bool(std::vector<float>&)>& more,
                                                                   const std::atomic<bool>& abandoned, bool keepsOpen)
{
    constexpr std::size_t piece = 4000;  // a quarter of a second
    bool coming = bool(more);
    for (std::size_t offset = 0;; offset += piece) {
        // A whole piece, or what is left once the clip is complete.
        while (coming && audio.size() < offset + piece && !abandoned.load(std::memory_order_relaxed))
            coming = more(audio);
        if (abandoned.load(std::memory_order_relaxed)) {
            endUtterance();
            return std::nullopt;
        }
        if (offset >= audio.size())
            break;
        process(audio.data() + offset, std::min(piece, audio.size() - offset));
    }
    if (!keepsOpen)
        endUtterance();
    return words();
}

std::vector<RecognizedWord> recognizeClip(SpeechDecoder& decoder, const std::vector<float>& samples)
{
    return decoder.decodeClip(samples.data(), samples.size());
}

std::string joinWords(const std::vector<RecognizedWord>& words)
{
    std::string text;
    for (const auto& word : words) {
        if (!text.empty())
            text += ' ';
        text += word.text;
    }
    return text;
}

}  // namespace tanvo::speech
