#include "audio/speech/BatchRecognizer.h"

#include "audio/speech/SpeechError.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <cmath>
#include <exception>
#include <fstream>
#include <string>
#include <thread>

#include <malloc.h>
#include <unistd.h>

namespace tanvo::speech {
namespace {

constexpr double sampleRate = 16000.0;

SpeechDecoder::Options batchOptions()
{
    SpeechDecoder::Options options;
    // Word times must follow the recording, pauses included.
    options.silenceFrames = SpeechDecoder::SilenceFrames::kept;
    // The best-path pass costs little and gives every word its posterior: the confidence.
    options.search = SpeechDecoder::Search::firstPassWithPosteriors;
    return options;
}

// Bytes of memory the system has available (MemAvailable), or nullopt when it does not say.
std::optional<std::size_t> availableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::size_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return std::nullopt;
}

// The process's resident memory in bytes, or nullopt when it cannot be read.
std::optional<std::size_t> residentMemory()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    if (!(statm >> pages >> resident))
        return std::nullopt;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

}  // namespace

std::size_t affordableDecoders(const DecoderPoolLimits& limits, std::size_t maximum, std::size_t loaded,
                               std::optional<std::size_t> availableBytes, std::optional<std::size_t> residentBytes)
{
    const std::size_t each = std::max<std::size_t>(1, limits.decoderBytes);
    std::size_t affordable = maximum;
    // The decoders held now count as available: the recognition reuses them.
    if (availableBytes)
        affordable = std::min(affordable, *availableBytes / 2 / each + loaded);
    if (residentBytes) {
        const std::size_t room = limits.processBudgetBytes > *residentBytes ? limits.processBudgetBytes - *residentBytes : 0;
        affordable = std::min(affordable, room / each + loaded);
    }
    return std::clamp<std::size_t>(affordable, 1, std::max<std::size_t>(1, maximum));
}

std::size_t decodersForSpeech(const DecoderPoolLimits& limits, const std::vector<SpeechRegion>& regions)
{
    double speech = 0;
    for (const SpeechRegion& region : regions)
        speech += std::max(0.0, region.duration());
    const double perDecoder = limits.speechSecondsPerDecoder > 0 ? limits.speechSecondsPerDecoder : 1.0;
    const auto pieces = std::size_t(std::ceil(speech / perDecoder));
    return std::clamp<std::size_t>(pieces, 1, std::max<std::size_t>(1, regions.size()));
}

std::size_t decoderBound(const DecoderPoolLimits& limits, unsigned threads)
{
    std::size_t bound = limits.maximumDecoders;
    if (bound == 0)
        bound = limits.memoryBudgetBytes / std::max<std::size_t>(1, limits.decoderBytes);
    return std::clamp<std::size_t>(bound, 1, std::max(1u, threads));
}

BatchRecognizer::BatchRecognizer(std::shared_ptr<const SpeechModel> model, unsigned threads,
                                 const LoadingProgress& progress, DecoderPoolLimits limits)
    : m_model(std::move(model)), m_threads(threads ? threads : std::max(1u, std::thread::hardware_concurrency())),
      m_limits(limits), m_maximumDecoders(decoderBound(limits, m_threads)), m_capacity(m_maximumDecoders)
{
    if (!m_model)
        throw SpeechError(SpeechError::Code::notInitialized, "Speech models are not initialized");
    // One decoder now: a model the engine refuses fails here rather than in a recognition. The
    // others are made when recognitions need them.
    m_idle.push_back(std::make_unique<SpeechDecoder>(*m_model, batchOptions()));
    m_loaded = 1;
    m_lastUse = std::chrono::steady_clock::now();
    if (progress)
        progress(1.0);
    m_releaser = std::thread([this] { releaseWhenIdle(); });
}

BatchRecognizer::~BatchRecognizer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_releaser.join();
}

std::size_t BatchRecognizer::decoderCount() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

namespace {

// Freed decoders were many small blocks (search structures, the dictionary), which the C library
// would otherwise keep for the process.
void returnFreedMemory()
{
    ::malloc_trim(0);
}

}  // namespace

void BatchRecognizer::releaseSpareDecoders() const
{
    releaseIdleBeyond(1);
}

void BatchRecognizer::releaseIdleDecoders() const
{
    releaseIdleBeyond(0);
}

void BatchRecognizer::releaseIdleBeyond(std::size_t kept) const
{
    std::vector<std::unique_ptr<SpeechDecoder>> released;
    {
        std::lock_guard lock(m_mutex);
        while (m_idle.size() > kept) {
            released.push_back(std::move(m_idle.back()));
            m_idle.pop_back();
        }
        m_loaded -= released.size();
    }
    if (released.empty())
        return;
    // A recognition waiting for room may make one of its own now.
    m_returned.notify_all();
    released.clear();
    returnFreedMemory();
}

void BatchRecognizer::releaseWhenIdle()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_idle.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_lastUse + m_limits.idleRelease;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        // Idle long enough: every decoder not in use goes (they are freed outside the lock).
        std::vector<std::unique_ptr<SpeechDecoder>> released = std::move(m_idle);
        m_idle.clear();
        m_loaded -= released.size();
        lock.unlock();
        released.clear();
        returnFreedMemory();
        lock.lock();
    }
}

std::size_t BatchRecognizer::capacityNow() const
{
    const auto available = availableMemory();
    const auto resident = residentMemory();
    std::lock_guard lock(m_mutex);
    return affordableDecoders(m_limits, m_maximumDecoders, m_loaded, available, resident);
}

std::unique_ptr<SpeechDecoder> BatchRecognizer::takeDecoder() const
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return !m_idle.empty() || m_loaded < m_capacity; });
    m_lastUse = std::chrono::steady_clock::now();
    if (!m_idle.empty()) {
        auto decoder = std::move(m_idle.back());
        m_idle.pop_back();
        return decoder;
    }
    // Room for one more: it is counted before it loads, so the pool never grows past its bound.
    ++m_loaded;
    lock.unlock();
    try {
        return std::make_unique<SpeechDecoder>(*m_model, batchOptions());
    } catch (...) {
        lock.lock();
        --m_loaded;
        m_returned.notify_one();
        throw;
    }
}

void BatchRecognizer::giveBack(std::unique_ptr<SpeechDecoder> decoder) const
{
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(decoder));
        m_lastUse = std::chrono::steady_clock::now();
    }
    m_returned.notify_one();
    m_wake.notify_one();
}

void BatchRecognizer::forEach(std::size_t count, std::size_t workerBound,
                              const std::function<void(SpeechDecoder&, std::size_t)>& work) const
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto worker = [&] {
        try {
            auto decoder = takeDecoder();
            for (std::size_t k = next++; k < count; k = next++)
                work(*decoder, k);
            giveBack(std::move(decoder));
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    std::size_t capacity;
    {
        std::lock_guard lock(m_mutex);
        capacity = m_capacity;
    }
    const unsigned workers = unsigned(std::min({std::size_t(m_threads), capacity, count, workerBound}));
    if (workers <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(workers);
        for (unsigned i = 0; i < workers; ++i)
            pool.emplace_back(worker);
        for (auto& thread : pool)
            thread.join();
    }
    if (failure)
        std::rethrow_exception(failure);
}

BatchRecognition BatchRecognizer::recognize(const std::vector<float>& samples,
                                            const SegmentationOptions& segmentation) const
{
    const auto started = std::chrono::steady_clock::now();
    {
        const std::size_t capacity = capacityNow();
        std::lock_guard lock(m_mutex);
        m_capacity = capacity;
    }
    BatchRecognition result;
    result.duration = double(samples.size()) / sampleRate;
    const std::vector<SpeechRegion> regions = findSpeechRegions(samples, segmentation);

    // Longest regions first, so the last worker does not start on a long one.
    std::vector<std::size_t> order(regions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return regions[a].duration() > regions[b].duration(); });
    auto span = [&](std::size_t index) {
        const SpeechRegion& region = regions[index];
        const auto first = std::min(samples.size(), std::size_t(region.start * sampleRate));
        const auto last = std::max(first, std::min(samples.size(), std::size_t(region.end * sampleRate)));
        return std::make_pair(first, last);
    };

    // No more decoders than the speech keeps busy: a short recording is decoded on the one or two
    // the pool holds rather than wait for more to load.
    const std::size_t workers = decodersForSpeech(m_limits, regions);

    // Every region is decoded from the same starting point, the recording's mean cepstrum over
    // its speech (the spectral colour of its channel): what the decoders did before and which
    // region fell to which worker leave no trace, so the text is a function of the audio alone.
    std::vector<std::vector<float>> regionMeans(regions.size());
    forEach(order.size(), workers, [&](SpeechDecoder& decoder, std::size_t k) {
        const auto [first, last] = span(order[k]);
        regionMeans[order[k]] = decoder.cepstralMeanOf(samples.data() + first, last - first);
    });
    std::vector<double> sum;
    double samplesInMean = 0;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const auto [first, last] = span(i);
        if (regionMeans[i].empty())
            continue;
        sum.resize(regionMeans[i].size(), 0.0);
        for (std::size_t c = 0; c < sum.size() && c < regionMeans[i].size(); ++c)
            sum[c] += double(regionMeans[i][c]) * double(last - first);
        samplesInMean += double(last - first);
    }
    std::vector<float> recordingMean;
    for (const double value : sum)
        recordingMean.push_back(float(value / samplesInMean));

    std::vector<std::vector<RecognizedWord>> words(regions.size());
    forEach(order.size(), workers, [&](SpeechDecoder& decoder, std::size_t k) {
        const auto [first, last] = span(order[k]);
        words[order[k]] = decoder.decodeClip(samples.data() + first, last - first,
                                             recordingMean.empty() ? nullptr : &recordingMean);
        for (auto& word : words[order[k]]) {
            word.startSeconds += double(first) / sampleRate;
            word.endSeconds += double(first) / sampleRate;
        }
    });

    // The recording's confidence is the recognizer's own: its words' lattice posteriors,
    // weighted by how long each word lasts. Speech that gave no words at all counts as heard
    // with no confidence, so a recording the recognizer made little of scores low.
    double weighted = 0;
    double weight = 0;
    int tokenId = 0;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (words[i].empty()) {
            weight += regions[i].duration();
            continue;
        }
        for (const auto& word : words[i]) {
            if (!result.text.empty())
                result.text += ' ';
            result.text += word.text;
            result.tokenTimings.push_back({wordStartMark + word.text, tokenId++, word.startSeconds, word.endSeconds,
                                           word.confidence});
            const double duration = std::max(0.01, word.endSeconds - word.startSeconds);
            weighted += double(word.confidence) * duration;
            weight += duration;
        }
    }
    result.confidence = weight > 0 ? float(weighted / weight) : 0.0f;
    result.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace tanvo::speech
