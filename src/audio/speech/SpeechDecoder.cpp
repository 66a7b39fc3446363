#include "audio/speech/SpeechDecoder.h"

#include "audio/speech/SpeechError.h"

#include <pocketsphinx.h>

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

// The engine keeps process-wide state while it loads and frees a decoder (its log file, the C
// library's list of open files it opens and closes): several threads doing so at once deadlock
// or corrupt it, so loading and freeing take turns.
std::mutex& engineLifetimeMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

struct SpeechDecoder::Engine {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    std::vector<int16_t> scratch;

    ~Engine()
    {
        std::lock_guard lock(engineLifetimeMutex());
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
};

SpeechDecoder::SpeechDecoder(const SpeechModel& model) : SpeechDecoder(model, Options{}) {}

SpeechDecoder::SpeechDecoder(const SpeechModel& model, Options options) : m_engine(std::make_unique<Engine>())
{
    const std::string postSpeech = std::to_string(std::max(1, options.endSilenceFrames));
    std::lock_guard lock(engineLifetimeMutex());
    m_engine->config = cmd_ln_init(nullptr, ps_args(), TRUE,
                                   "-hmm", model.acousticModelFolder.c_str(),
                                   "-lm", model.languageModelFile.c_str(),
                                   "-dict", model.dictionaryFile.c_str(),
                                   "-logfn", "/dev/null",
                                   "-cmn", "live",
                                   "-vad_postspeech", postSpeech.c_str(),
                                   "-remove_silence", options.silenceFrames == SilenceFrames::kept ? "no" : "yes",
                                   // A tighter search keeps decoding well under real time on one
                                   // core with no loss on clear speech.
                                   "-maxhmmpf", "3000",
                                   "-fwdflat", options.search == Search::firstPass ? "no" : "yes",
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
        recognized.startSeconds = double(startFrame) / framesPerSecond;
        recognized.endSeconds = double(endFrame + 1) / framesPerSecond;
        result.push_back(std::move(recognized));
    }
    return result;
}

std::vector<RecognizedWord> recognizeClip(SpeechDecoder& decoder, const std::vector<float>& samples)
{
    decoder.startUtterance();
    decoder.process(samples.data(), samples.size());
    decoder.endUtterance();
    return decoder.words();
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
