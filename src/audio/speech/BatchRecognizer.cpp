#include "audio/speech/BatchRecognizer.h"

#include "audio/speech/SpeechError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <queue>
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

std::size_t decodersForSpeech(const DecoderPoolLimits& limits, double speechSeconds)
{
    const double perDecoder = limits.speechSecondsPerDecoder > 0 ? limits.speechSecondsPerDecoder : 1.0;
    return std::max<std::size_t>(1, std::size_t(std::ceil(std::max(0.0, speechSeconds) / perDecoder)));
}

std::size_t decodersForSpeech(const DecoderPoolLimits& limits, const std::vector<SpeechRegion>& regions)
{
    double speech = 0;
    for (const SpeechRegion& region : regions)
        speech += std::max(0.0, region.duration());
    return std::min(decodersForSpeech(limits, speech), std::max<std::size_t>(1, regions.size()));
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
#if !defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer its own allocator owns the heap, and the C library's is unset.
    ::malloc_trim(0);
#endif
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
    // A decoder loading ahead will be idle soon: it is waited for rather than one more loaded.
    m_returned.wait(lock, [this] { return !m_idle.empty() || (m_loaded < m_capacity && m_loadingAhead == 0); });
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

RecordingFeed::RecordingFeed(std::size_t count) : m_entries(count) {}

void RecordingFeed::provide(std::size_t index, Samples samples)
{
    give(index, std::move(samples), nullptr);
}

void RecordingFeed::fail(std::size_t index, std::exception_ptr failure)
{
    give(index, nullptr, std::move(failure));
}

void RecordingFeed::give(std::size_t index, Samples samples, std::exception_ptr failure)
{
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = m_entries.at(index);
        if (entry.given)
            return;
        entry.samples = std::move(samples);
        entry.failure = std::move(failure);
        entry.given = true;
    }
    m_given.notify_all();
}

void RecordingFeed::failRemaining(std::exception_ptr failure)
{
    {
        std::lock_guard lock(m_mutex);
        for (Entry& entry : m_entries)
            if (!entry.given) {
                entry.failure = failure;
                entry.given = true;
            }
    }
    m_given.notify_all();
}

std::optional<std::pair<std::size_t, RecordingFeed::Samples>> RecordingFeed::take()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        bool waiting = false;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            if (entry.taken)
                continue;
            if (!entry.given) {
                waiting = true;
                continue;
            }
            entry.taken = true;
            if (entry.failure)
                std::rethrow_exception(entry.failure);
            Samples samples = std::move(entry.samples);
            if (!samples)
                samples = std::make_shared<const std::vector<float>>();
            return std::make_pair(i, std::move(samples));
        }
        if (!waiting)
            return std::nullopt;
        m_given.wait(lock);
    }
}

std::vector<BatchRecognition> OfflineRecognizer::recognizeEach(RecordingFeed& feed) const
{
    std::vector<BatchRecognition> results(feed.size());
    while (const auto taken = feed.take())
        results[taken->first] = recognize(*taken->second);
    return results;
}

BatchRecognition BatchRecognizer::recognize(const std::vector<float>& samples,
                                            const SegmentationOptions& segmentation) const
{
    RecordingFeed feed(1);
    // The caller's samples, not a copy: they outlive the recognition.
    feed.provide(0, RecordingFeed::Samples(&samples, [](const std::vector<float>*) {}));
    return std::move(recognizeFed(feed, segmentation).front());
}

void OfflineRecognizer::prepareForSpeech(double) const {}

void BatchRecognizer::prepareForSpeech(double speechSeconds) const
{
    const std::size_t capacity = capacityNow();
    const std::size_t wanted = std::min({std::size_t(m_threads), capacity, decodersForSpeech(m_limits, speechSeconds)});
    std::size_t missing = 0;
    {
        std::lock_guard lock(m_mutex);
        m_capacity = capacity;
        missing = wanted > m_loaded ? wanted - m_loaded : 0;
        // Counted before they load, so the pool never grows past its bound.
        m_loaded += missing;
        m_loadingAhead += missing;
    }
    std::vector<std::thread> loaders;
    loaders.reserve(missing);
    for (std::size_t i = 0; i < missing; ++i)
        loaders.emplace_back([this] {
            std::unique_ptr<SpeechDecoder> decoder;
            try {
                decoder = std::make_unique<SpeechDecoder>(*m_model, batchOptions());
            } catch (...) {
            }
            {
                std::lock_guard lock(m_mutex);
                --m_loadingAhead;
                if (decoder)
                    m_idle.push_back(std::move(decoder));
                else
                    --m_loaded;
                m_lastUse = std::chrono::steady_clock::now();
            }
            m_returned.notify_all();
            m_wake.notify_one();
        });
    for (auto& loader : loaders)
        loader.join();
}

std::vector<BatchRecognition> BatchRecognizer::recognizeEach(RecordingFeed& feed) const
{
    return recognizeFed(feed, {});
}

namespace {

// One recording of a recognition: its samples, its speech regions and what has been made of them.
struct FedRecording {
    RecordingFeed::Samples samples;
    std::vector<SpeechRegion> regions;
    std::vector<std::vector<float>> regionMeans;
    std::size_t meansLeft = 0;
    // The recording's mean cepstrum over its speech, weighted by the regions' lengths.
    std::vector<float> mean;
    std::vector<std::vector<RecognizedWord>> words;

    std::pair<std::size_t, std::size_t> span(std::size_t index) const
    {
        const SpeechRegion& region = regions[index];
        const auto first = std::min(samples->size(), std::size_t(region.start * sampleRate));
        const auto last = std::max(first, std::min(samples->size(), std::size_t(region.end * sampleRate)));
        return std::make_pair(first, last);
    }

    void takeMean()
    {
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
        mean.clear();
        for (const double value : sum)
            mean.push_back(float(value / samplesInMean));
    }
};

// A region's step: its cepstral mean (every region's is needed before any of the recording is
// decoded), or its decoding.
struct RegionJob {
    std::size_t recording = 0;
    std::size_t region = 0;
    bool decodes = false;
    double seconds = 0;
};

// The means first, as they hold up their recording's decoding; then the longest regions first,
// so that the last worker does not start on a long one.
struct ComesLater {
    bool operator()(const RegionJob& a, const RegionJob& b) const
    {
        if (a.decodes != b.decodes)
            return a.decodes;
        return a.seconds < b.seconds;
    }
};

}  // namespace

std::vector<BatchRecognition> BatchRecognizer::recognizeFed(RecordingFeed& feed, const SegmentationOptions& segmentation) const
{
    const auto started = std::chrono::steady_clock::now();
    std::size_t capacity = capacityNow();
    {
        std::lock_guard lock(m_mutex);
        m_capacity = capacity;
    }
    std::vector<FedRecording> recordings(feed.size());

    // Every region is decoded from the same starting point, the recording's mean cepstrum over
    // its speech (the spectral colour of its channel): what the decoders did before and which
    // region fell to which worker leave no trace, so the text is a function of the audio alone.
    std::mutex mutex;
    std::condition_variable changed;
    std::priority_queue<RegionJob, std::vector<RegionJob>, ComesLater> jobs;
    std::size_t running = 0;
    bool allTaken = false;
    std::exception_ptr failure;
    auto fail = [&](std::exception_ptr error) {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = std::move(error);
    };
    auto work = [&](SpeechDecoder& decoder, const RegionJob& job) {
        FedRecording& recording = recordings[job.recording];
        const auto [first, last] = recording.span(job.region);
        const float* samples = recording.samples->data() + first;
        if (!job.decodes) {
            recording.regionMeans[job.region] = decoder.cepstralMeanOf(samples, last - first);
            return;
        }
        auto& words = recording.words[job.region];
        words = decoder.decodeClip(samples, last - first, recording.mean.empty() ? nullptr : &recording.mean);
        for (auto& word : words) {
            word.startSeconds += double(first) / sampleRate;
            word.endSeconds += double(first) / sampleRate;
        }
    };
    auto worker = [&] {
        std::unique_ptr<SpeechDecoder> decoder;
        try {
            decoder = takeDecoder();
        } catch (...) {
            fail(std::current_exception());
        }
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return failure || !jobs.empty() || (allTaken && running == 0); });
            if (failure || jobs.empty())
                break;
            const RegionJob job = jobs.top();
            jobs.pop();
            ++running;
            lock.unlock();
            std::exception_ptr error;
            try {
                work(*decoder, job);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --running;
            if (error && !failure)
                failure = error;
            FedRecording& recording = recordings[job.recording];
            // The recording's last mean: its regions can be decoded now.
            if (!error && !job.decodes && --recording.meansLeft == 0) {
                recording.takeMean();
                for (std::size_t i = 0; i < recording.regions.size(); ++i)
                    jobs.push({job.recording, i, true, recording.regions[i].duration()});
            }
            changed.notify_all();
        }
        lock.unlock();
        if (decoder)
            giveBack(std::move(decoder));
        changed.notify_all();
    };

    std::vector<std::thread> workers;
    std::vector<SpeechRegion> speech;
    std::exception_ptr feedFailure;
    try {
        while (const auto taken = feed.take()) {
            {
                std::lock_guard lock(mutex);
                if (failure)
                    break;
            }
            FedRecording& recording = recordings[taken->first];
            recording.samples = taken->second;
            recording.regions = findSpeechRegions(*recording.samples, segmentation);
            const std::size_t count = recording.regions.size();
            recording.regionMeans.resize(count);
            recording.words.resize(count);
            recording.meansLeft = count;
            speech.insert(speech.end(), recording.regions.begin(), recording.regions.end());
            {
                std::lock_guard lock(mutex);
                for (std::size_t i = 0; i < count; ++i)
                    jobs.push({taken->first, i, false, recording.regions[i].duration()});
            }
            changed.notify_all();
            // No more decoders than the speech so far keeps busy: a short recording is decoded on
            // the one or two the pool holds rather than wait for more to load.
            const std::size_t wanted =
                count == 0 ? workers.size()
                           : std::min({std::size_t(m_threads), capacity, decodersForSpeech(m_limits, speech)});
            while (workers.size() < wanted)
                workers.emplace_back(worker);
        }
    } catch (...) {
        feedFailure = std::current_exception();
    }
    {
        std::lock_guard lock(mutex);
        allTaken = true;
        if (feedFailure && !failure)
            failure = feedFailure;
    }
    changed.notify_all();
    for (auto& thread : workers)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);

    const double processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::vector<BatchRecognition> results(recordings.size());
    for (std::size_t r = 0; r < recordings.size(); ++r) {
        const FedRecording& recording = recordings[r];
        BatchRecognition& result = results[r];
        result.duration = double(recording.samples ? recording.samples->size() : 0) / sampleRate;
        // The recording's confidence is the recognizer's own: its words' lattice posteriors,
        // weighted by how long each word lasts. Speech that gave no words at all counts as heard
        // with no confidence, so a recording the recognizer made little of scores low.
        double weighted = 0;
        double weight = 0;
        int tokenId = 0;
        for (std::size_t i = 0; i < recording.regions.size(); ++i) {
            const auto& words = recording.words[i];
            if (words.empty()) {
                weight += recording.regions[i].duration();
                continue;
            }
            for (const auto& word : words) {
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
        result.processingTime = processingTime;
    }
    return results;
}

}  // namespace tanvo::speech
