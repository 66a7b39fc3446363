#include "audio/speech/BatchRecognizer.h"

#include "audio/speech/SpeechError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace tanvo::speech {
namespace {

constexpr double sampleRate = 16000.0;

SpeechDecoder::Options batchOptions()
{
    SpeechDecoder::Options options;
    // Word times must follow the recording, pauses included.
    options.silenceFrames = SpeechDecoder::SilenceFrames::kept;
    options.search = SpeechDecoder::Search::firstPass;
    return options;
}

}  // namespace

BatchRecognizer::BatchRecognizer(std::shared_ptr<const SpeechModel> model, unsigned threads)
    : m_model(std::move(model)), m_threads(threads ? threads : std::max(1u, std::thread::hardware_concurrency()))
{
    if (!m_model)
        throw SpeechError(SpeechError::Code::notInitialized, "Speech models are not initialized");
    // One decoder up front, so that a refused model fails here rather than at the first file.
    m_idle.push_back(std::make_unique<SpeechDecoder>(*m_model, batchOptions()));
}

BatchRecognizer::~BatchRecognizer() = default;

std::unique_ptr<SpeechDecoder> BatchRecognizer::takeDecoder() const
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto decoder = std::move(m_idle.back());
            m_idle.pop_back();
            return decoder;
        }
    }
    return std::make_unique<SpeechDecoder>(*m_model, batchOptions());
}

void BatchRecognizer::giveBack(std::unique_ptr<SpeechDecoder> decoder) const
{
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(decoder));
}

BatchRecognition BatchRecognizer::recognize(const std::vector<float>& samples,
                                            const SegmentationOptions& segmentation) const
{
    const auto started = std::chrono::steady_clock::now();
    BatchRecognition result;
    result.duration = double(samples.size()) / sampleRate;
    const std::vector<SpeechRegion> regions = findSpeechRegions(samples, segmentation);

    // Longest regions first, so the last worker does not start on a long one.
    std::vector<std::size_t> order(regions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return regions[a].duration() > regions[b].duration(); });

    std::vector<std::vector<RecognizedWord>> words(regions.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        try {
            auto decoder = takeDecoder();
            for (std::size_t k = next++; k < order.size(); k = next++) {
                const SpeechRegion& region = regions[order[k]];
                const auto first = std::size_t(region.start * sampleRate);
                const auto last = std::min(samples.size(), std::size_t(region.end * sampleRate));
                const std::vector<float> clip(samples.begin() + std::ptrdiff_t(first),
                                              samples.begin() + std::ptrdiff_t(std::max(first, last)));
                words[order[k]] = recognizeClip(*decoder, clip);
                for (auto& word : words[order[k]]) {
                    word.startSeconds += double(first) / sampleRate;
                    word.endSeconds += double(first) / sampleRate;
                }
            }
            giveBack(std::move(decoder));
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = order.size();
        }
    };
    const unsigned workers = unsigned(std::min<std::size_t>(m_threads, regions.size()));
    if (workers <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(workers);
        for (unsigned i = 0; i < workers; ++i)
            pool.emplace_back(work);
        for (auto& thread : pool)
            thread.join();
    }
    if (failure)
        std::rethrow_exception(failure);

    double speechSeconds = 0;
    double recognizedSeconds = 0;
    int tokenId = 0;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        speechSeconds += regions[i].duration();
        if (!words[i].empty())
            recognizedSeconds += regions[i].duration();
        for (const auto& word : words[i]) {
            if (!result.text.empty())
                result.text += ' ';
            result.text += word.text;
            result.tokenTimings.push_back({wordStartMark + word.text, tokenId++, word.startSeconds, word.endSeconds, 0.0f});
        }
    }
    result.confidence = speechSeconds > 0 ? float(recognizedSeconds / speechSeconds) : 0.0f;
    // The engine gives no per-word confidence on this path: every token carries the recording's.
    for (auto& token : result.tokenTimings)
        token.confidence = result.confidence;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace tanvo::speech
