// Recognition on real speech: the decoder, the streaming end-of-utterance recognizer and the
// sliding-window recognizer, fed with Festival speech at capture formats (48 kHz stereo).

#include "SynthesizedSpeech.h"

#include "audio/speech/AudioConversion.h"
#include "audio/speech/BatchRecognizer.h"
#include "audio/speech/SlidingWindowRecognizer.h"
#include "audio/speech/SpeechDecoder.h"
#include "audio/speech/SpeechError.h"
#include "audio/speech/StreamingRecognizer.h"

#include <atomic>
#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <unistd.h>

using namespace tanvo;
using namespace tanvo::speech;

namespace {

const std::string firstSentence = "we should meet on monday to discuss the budget";
const std::string secondSentence = "please send me the report before the meeting tomorrow morning";

std::shared_ptr<const SpeechModel> model()
{
    static const auto located = prepareSpeechModel();
    return located;
}

// 100 ms capture buffers at 48 kHz, the same signal on both channels.
std::vector<PcmBuffer> captureBuffers(const std::vector<float>& samples16k)
{
    const auto samples = resampleMono(samples16k, 16000, 48000);
    std::vector<PcmBuffer> buffers;
    for (std::size_t offset = 0; offset < samples.size(); offset += 4800) {
        PcmBuffer buffer;
        buffer.sampleRate = 48000;
        std::vector<float> chunk(samples.begin() + std::ptrdiff_t(offset),
                                 samples.begin() + std::ptrdiff_t(std::min(samples.size(), offset + 4800)));
        buffer.channels = {chunk, chunk};
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

// A sliding-window recognizer that collects its updates.
struct CollectingWindow {
    SlidingWindowRecognizer recognizer{model()};
    std::mutex mutex;
    std::vector<SlidingWindowUpdate> updates;
    CollectingWindow()
    {
        recognizer.setUpdateHandler([this](const SlidingWindowUpdate& update) {
            std::lock_guard lock(mutex);
            updates.push_back(update);
        });
    }
    // The confirmed pieces joined by one space, checking that they follow each other in time
    // (none confirmed twice).
    std::string confirmedText()
    {
        std::lock_guard lock(mutex);
        std::string confirmed;
        double lastConfirmedEnd = 0;
        for (const auto& update : updates) {
            if (!update.isConfirmed)
                continue;
            EXPECT_FALSE(update.words.empty());
            if (update.words.empty())
                continue;
            EXPECT_GE(update.words.front().startSeconds, lastConfirmedEnd - 0.05);
            lastConfirmedEnd = update.words.back().endSeconds;
            confirmed += (confirmed.empty() ? "" : " ") + update.text;
        }
        return confirmed;
    }
};

}  // namespace

TEST(SpeechDecoder, RecognizesAClipWithWordTimesInOrder)
{
    SpeechDecoder decoder(*model());
    const auto clip = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.3)});
    const auto words = recognizeClip(decoder, clip);
    EXPECT_LE(test::wordErrorRate(firstSentence, joinWords(words)), 0.2) << joinWords(words);
    ASSERT_FALSE(words.empty());
    EXPECT_GE(words.front().startSeconds, 0.2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_LT(words[i].startSeconds, words[i].endSeconds);
        if (i > 0) {
            EXPECT_GE(words[i].startSeconds, words[i - 1].endSeconds - 1e-9);
        }
    }
    EXPECT_LE(words.back().endSeconds, double(clip.size()) / 16000.0 + 1e-9);
}

TEST(BatchRecognizer, TextIsAFunctionOfTheAudioWhateverWasDecodedBeforeAndOnHowManyThreads)
{
    // Voices the embedding was not fitted on, at several speeds, in a recording of six regions:
    // decoders carrying the cepstral mean or the noise estimate of earlier clips (or of whichever
    // region a worker happened to decode before) give different words from call to call.
    const auto heldOut = test::heldOutVoices();
    const auto recording = test::join({
        test::silence(0.4), test::synthesize(test::atSpeed(heldOut[7], 190), "The contract with the hosting company ends in June."),
        test::silence(0.7), test::synthesize(test::atSpeed(heldOut[1], 150), "I will ask finance whether we can extend it for a year."),
        test::silence(0.6), test::synthesize(test::atSpeed(heldOut[4], 200), "Please send the updated timeline to everyone by Wednesday."),
        test::silence(0.8), test::synthesize(heldOut[0], "Most customers liked the new layout."),
        test::silence(0.6), test::synthesize(test::atSpeed(heldOut[8], 165), "Good, then we meet again next Tuesday at ten."),
        test::silence(0.7), test::synthesize(test::atSpeed(heldOut[7], 160), "We found three bugs in the payment screen last week."),
        test::silence(0.4)});
    const auto other = test::join({test::silence(0.3), test::synthesize(test::kalVoice, firstSentence), test::silence(0.3),
                                   test::synthesize("espeak:en-us+m7", secondSentence), test::silence(0.3)});
    struct Case {
        const char* name;
        unsigned threads;
    };
    std::string reference;
    // A decoder for every second of speech: the regions spread over several decoders.
    DecoderPoolLimits spread;
    spread.speechSecondsPerDecoder = 1.0;
    for (const Case& c : {Case{"one thread", 1}, Case{"eight threads", 8}}) {
        SCOPED_TRACE(c.name);
        const BatchRecognizer recognizer(model(), c.threads, {}, spread);
        for (int call = 0; call < 3; ++call) {
            const auto result = recognizer.recognize(recording);
            if (reference.empty())
                reference = result.text;
            EXPECT_EQ(result.text, reference) << "call " << call;
            ASSERT_FALSE(result.text.empty());
            // Something else between the calls: the next decode must not remember it.
            recognizer.recognize(other);
        }
    }
}

// Recognitions running at once share a pool that never grows past its bound, whatever their
// threads ask for, and give the same text as one alone.
TEST(BatchRecognizer, ConcurrentRecognitionsShareABoundedPool)
{
    const auto recording = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.5),
                                       test::synthesize(test::kalVoice, secondSentence), test::silence(0.5),
                                       test::synthesize(test::sltVoice, firstSentence), test::silence(0.3)});
    DecoderPoolLimits limits{2, std::chrono::seconds(60)};
    limits.speechSecondsPerDecoder = 1.0;
    const BatchRecognizer recognizer(model(), 6, {}, limits);
    EXPECT_EQ(recognizer.decoderCount(), 1u);
    const std::string alone = recognizer.recognize(recording).text;
    ASSERT_FALSE(alone.empty());
    std::atomic<bool> running{true};
    std::atomic<std::size_t> most{0};
    std::thread watcher([&] {
        while (running) {
            most = std::max<std::size_t>(most, recognizer.decoderCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::string> texts(3);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < texts.size(); ++i)
        callers.emplace_back([&, i] { texts[i] = recognizer.recognize(recording).text; });
    for (auto& caller : callers)
        caller.join();
    running = false;
    watcher.join();
    EXPECT_LE(most.load(), 2u);
    EXPECT_EQ(recognizer.decoderCount(), 2u);
    for (const std::string& text : texts)
        EXPECT_EQ(text, alone);
}

// Once the work that needed several decoders is over, the spare ones go at once and one stays
// ready: the next recognition needs no load and gives the same text.
TEST(BatchRecognizer, SpareDecodersGoWhenTheWorkIsOverAndOneStays)
{
    const auto recording = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.5),
                                       test::synthesize(test::kalVoice, secondSentence), test::silence(0.3)});
    DecoderPoolLimits limits{2, std::chrono::seconds(60)};
    limits.speechSecondsPerDecoder = 1.0;
    const BatchRecognizer recognizer(model(), 4, {}, limits);
    recognizer.releaseSpareDecoders();
    EXPECT_EQ(recognizer.decoderCount(), 1u);
    const std::string first = recognizer.recognize(recording).text;
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(recognizer.decoderCount(), 2u);
    recognizer.releaseSpareDecoders();
    EXPECT_EQ(recognizer.decoderCount(), 1u);
    EXPECT_EQ(recognizer.recognize(recording).text, first);
    // While a live transcription holds decoders of its own, none waits idle here; the next
    // recognition loads what it needs and gives the same text.
    recognizer.releaseIdleDecoders();
    EXPECT_EQ(recognizer.decoderCount(), 0u);
    EXPECT_EQ(recognizer.recognize(recording).text, first);
}

// Recordings recognized together share the decoders, each one's speech taken on as soon as it is
// handed over: while the second is still missing the first is being decoded, and each gives the
// text it gives alone, whatever order they come in, a silent one included.
TEST(BatchRecognizer, RecordingsRecognizedTogetherEachGiveTheirOwnText)
{
    const auto first = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.5),
                                   test::synthesize(test::kalVoice, secondSentence), test::silence(0.5),
                                   test::synthesize(test::sltVoice, secondSentence), test::silence(0.3)});
    const auto second = test::join({test::silence(0.4), test::synthesize(test::kedVoice, secondSentence), test::silence(0.6),
                                    test::synthesize(test::kalVoice, firstSentence), test::silence(0.4)});
    const auto silent = test::silence(2.0);
    DecoderPoolLimits limits{4, std::chrono::seconds(60)};
    limits.speechSecondsPerDecoder = 1.0;
    const BatchRecognizer recognizer(model(), 4, {}, limits);
    const std::string firstAlone = recognizer.recognize(first).text;
    const std::string secondAlone = recognizer.recognize(second).text;
    ASSERT_FALSE(firstAlone.empty());
    ASSERT_FALSE(secondAlone.empty());
    ASSERT_NE(firstAlone, secondAlone);
    recognizer.releaseIdleDecoders();

    RecordingFeed feed(3);
    std::vector<BatchRecognition> results;
    std::thread recognition([&] { results = recognizer.recognizeEach(feed); });
    feed.provide(2, std::make_shared<const std::vector<float>>(first));
    // Decoders load for the first recording's regions before the others are handed over.
    for (int i = 0; i < 6000 && recognizer.decoderCount() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(recognizer.decoderCount(), 2u);
    std::thread([&] { feed.provide(0, std::make_shared<const std::vector<float>>(second)); }).join();
    feed.provide(1, std::make_shared<const std::vector<float>>(silent));
    recognition.join();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].text, firstAlone);
    EXPECT_EQ(results[0].text, secondAlone);
    EXPECT_EQ(results[1].text, "");
    EXPECT_NEAR(results[1].duration, 2.0, 1e-3);
    EXPECT_LE(recognizer.decoderCount(), 4u);
}

// A recording that could not be made ends the recognition of all with its failure, whether it
// comes before or after the others.
TEST(BatchRecognizer, ARecordingThatFailsEndsTheRecognitionWithItsFailure)
{
    const auto speech = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.3)});
    const BatchRecognizer recognizer(model(), 2);
    for (const bool failsFirst : {true, false}) {
        SCOPED_TRACE(failsFirst ? "failing first" : "failing last");
        RecordingFeed feed(2);
        auto failure = std::make_exception_ptr(std::runtime_error("the file could not be read"));
        if (failsFirst)
            feed.fail(0, failure);
        feed.provide(1, std::make_shared<const std::vector<float>>(speech));
        if (!failsFirst)
            feed.failRemaining(failure);
        try {
            recognizer.recognizeEach(feed);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the file could not be read");
        }
    }
    // The pool is whole again: a recognition afterwards runs.
    EXPECT_FALSE(recognizer.recognize(speech).text.empty());
}

// A recognition loads no more decoders than its speech keeps busy: one per piece of
// `speechSecondsPerDecoder` seconds of speech, never more than there are regions.
TEST(BatchRecognizer, DecodersFollowTheAmountOfSpeech)
{
    auto regions = [](std::size_t count, double seconds) {
        std::vector<SpeechRegion> result;
        for (std::size_t i = 0; i < count; ++i)
            result.push_back({double(i) * (seconds + 1.0), double(i) * (seconds + 1.0) + seconds});
        return result;
    };
    struct Case {
        const char* name;
        std::vector<SpeechRegion> regions;
        std::size_t decoders;
    };
    const Case cases[] = {
        {"no speech", {}, 1},
        {"one short region", regions(1, 2.0), 1},
        {"a minute's twenty turns", regions(20, 2.0), 2},
        {"just over a piece", regions(7, 3.0), 2},
        {"exactly two pieces", regions(8, 5.0), 2},
        {"ten minutes of turns", regions(200, 2.0), 20},
        {"two long regions", regions(2, 60.0), 2},
    };
    const DecoderPoolLimits limits;
    ASSERT_EQ(limits.speechSecondsPerDecoder, 20.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodersForSpeech(limits, c.regions), c.decoders);
    }
}

// A short recording is decoded on the decoder the pool holds, however many threads and decoders
// the pool may have; a long one spreads over more.
TEST(BatchRecognizer, AShortRecordingLoadsNoDecoderBeyondTheOneHeld)
{
    const auto recording = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.5),
                                       test::synthesize(test::kalVoice, secondSentence), test::silence(0.5),
                                       test::synthesize(test::sltVoice, firstSentence), test::silence(0.3)});
    const std::size_t regions = findSpeechRegions(recording).size();
    ASSERT_GE(regions, 3u);
    struct Case {
        const char* name;
        double speechSecondsPerDecoder;
        std::size_t decoders;
    };
    for (const Case& c : {Case{"the default piece of speech", 20.0, 1}, Case{"a piece of one second", 1.0, regions}}) {
        SCOPED_TRACE(c.name);
        DecoderPoolLimits limits{9, std::chrono::seconds(60)};
        limits.speechSecondsPerDecoder = c.speechSecondsPerDecoder;
        const BatchRecognizer recognizer(model(), 8, {}, limits);
        const std::string text = recognizer.recognize(recording).text;
        EXPECT_FALSE(text.empty());
        // Decoders are only released by an idle minute or on request: the count is the most held.
        EXPECT_EQ(recognizer.decoderCount(), c.decoders);
    }
}

// Decoders loaded ahead for an amount of speech not yet at hand: those that much speech keeps
// busy, never past the pool's bound, and a recognition afterwards uses them as its own.
TEST(BatchRecognizer, DecodersLoadAheadForTheSpeechToComeWithinTheBound)
{
    const auto recording = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.5),
                                       test::synthesize(test::kalVoice, secondSentence), test::silence(0.3)});
    DecoderPoolLimits limits{4, std::chrono::seconds(60)};
    limits.speechSecondsPerDecoder = 1.0;
    const BatchRecognizer recognizer(model(), 8, {}, limits);
    const std::string text = recognizer.recognize(recording).text;
    ASSERT_FALSE(text.empty());
    struct Case {
        const char* name;
        double speechSeconds;
        std::size_t decoders;
    };
    const Case cases[] = {
        {"no speech: the one held", 0.0, 1},
        {"two and a half seconds", 2.5, 3},
        {"more than the bound allows", 100.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recognizer.releaseSpareDecoders();
        recognizer.prepareForSpeech(c.speechSeconds);
        EXPECT_EQ(recognizer.decoderCount(), c.decoders);
        EXPECT_EQ(recognizer.recognize(recording).text, text);
        EXPECT_LE(recognizer.decoderCount(), 4u);
    }
    // A recognition that starts while decoders still load ahead takes them once loaded rather
    // than load more of its own.
    const std::size_t regions = findSpeechRegions(recording).size();
    ASSERT_GE(regions, 2u);
    ASSERT_LT(regions, 4u);
    recognizer.releaseSpareDecoders();
    ASSERT_EQ(recognizer.decoderCount(), 1u);
    std::thread ahead([&] { recognizer.prepareForSpeech(double(regions)); });
    for (int i = 0; i < 6000 && recognizer.decoderCount() < regions; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(recognizer.recognize(recording).text, text);
    ahead.join();
    EXPECT_EQ(recognizer.decoderCount(), regions);
}

// How many decoders a recognition may hold: the system's available memory (half of it) and the
// process's own budget each bound the decoders beyond those already held.
TEST(BatchRecognizer, DecodersFitInHalfTheAvailableMemoryAndTheProcessBudget)
{
    constexpr std::size_t mb = std::size_t(1) << 20;
    DecoderPoolLimits limits;
    limits.decoderBytes = 100 * mb;
    limits.processBudgetBytes = 1000 * mb;
    struct Case {
        const char* what;
        std::size_t loaded;
        std::optional<std::size_t> available;
        std::optional<std::size_t> resident;
        std::size_t expected;
    };
    const Case cases[] = {
        {"nothing known: the bound", 1, std::nullopt, std::nullopt, 8},
        {"a small process on a big machine: the bound", 1, 16000 * mb, 200 * mb, 8},
        {"a process of 450 MB: five more in its budget", 1, 16000 * mb, 450 * mb, 6},
        {"held decoders are reused, not counted twice", 4, 16000 * mb, 650 * mb, 7},
        {"little memory available", 1, 500 * mb, 200 * mb, 3},
        {"a process past its budget keeps what it holds", 3, 16000 * mb, 1200 * mb, 3},
        {"never fewer than one", 0, 10 * mb, 2000 * mb, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(affordableDecoders(limits, 8, c.loaded, c.available, c.resident), c.expected) << c.what;
}

TEST(BatchRecognizer, ConfidenceComesFromTheRecognizersOwnScores)
{
    // Clear speech the recognizer gets right, and speech it makes little of (Debian's Italian and
    // Finnish Festival voices reading English): every region yields words either way, so only
    // the recognizer's scores can tell the two apart.
    const std::string text = "The contract with the hosting company ends in June. Please send the updated timeline by Wednesday.";
    const auto clear = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.6),
                                   test::synthesize(test::kalVoice, secondSentence), test::silence(0.3)});
    const auto heldOut = test::heldOutVoices();
    const auto unclear = test::join({test::silence(0.3), test::synthesize(heldOut[1], text), test::silence(0.6),
                                     test::synthesize(heldOut[0], text), test::silence(0.3)});
    const BatchRecognizer recognizer(model(), 2);
    const auto good = recognizer.recognize(clear);
    const auto poor = recognizer.recognize(unclear);
    const double goodErrors = test::wordErrorRate(firstSentence + " " + secondSentence, good.text);
    const double poorErrors = test::wordErrorRate(text + " " + text, poor.text);
    ASSERT_LE(goodErrors, 0.2) << good.text;
    ASSERT_GE(poorErrors, 0.5) << poor.text;
    std::printf("confidence %.3f (WER %.2f) against %.3f (WER %.2f)\n", good.confidence, goodErrors, poor.confidence, poorErrors);
    EXPECT_GE(good.confidence, 0.75f);
    EXPECT_LE(poor.confidence, 0.6f);
    // Each token carries its word's own confidence, between 0 and 1.
    ASSERT_FALSE(poor.tokenTimings.empty());
    const auto [lowest, highest] = std::minmax_element(poor.tokenTimings.begin(), poor.tokenTimings.end(),
                                                       [](const auto& a, const auto& b) { return a.confidence < b.confidence; });
    EXPECT_GE(lowest->confidence, 0.0f);
    EXPECT_LE(highest->confidence, 1.0f);
    EXPECT_LT(lowest->confidence, highest->confidence);
}

TEST(StreamingRecognizer, GivesPartialsThenOneFinalTextPerUtterance)
{
    StreamingRecognizer recognizer(model());
    std::mutex mutex;
    std::vector<std::string> partials;
    std::vector<std::string> finals;
    recognizer.setPartialHandler([&](const std::string& text) {
        std::lock_guard lock(mutex);
        partials.push_back(text);
    });
    recognizer.setEndOfUtteranceHandler([&](const std::string& text) {
        std::lock_guard lock(mutex);
        finals.push_back(text);
    });
    const auto audio = test::join({test::silence(0.5), test::synthesize(test::sltVoice, firstSentence), test::silence(1.0),
                                   test::synthesize(test::kalVoice, secondSentence), test::silence(1.0)});
    for (const auto& buffer : captureBuffers(audio)) {
        recognizer.appendAudio(buffer);
        recognizer.processBufferedAudio();
    }
    recognizer.waitUntilProcessed();
    std::lock_guard lock(mutex);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_LE(test::wordErrorRate(firstSentence, finals[0]), 0.2) << finals[0];
    EXPECT_LE(test::wordErrorRate(secondSentence, finals[1]), 0.2) << finals[1];
    EXPECT_GE(partials.size(), 4u);
    // Partials grow within an utterance; the second utterance starts empty again.
    EXPECT_EQ(recognizer.finish(), "");
}

TEST(StreamingRecognizer, KeepsTheFirstAndLastWordsOfUtterancesCloseTogether)
{
    // A sentence, a pause just long enough to end the utterance, a short question right after
    // it, and a closing sentence: speech that starts within a decoding step of the end of the
    // last utterance, or ends one step before the stream stops, must still reach the decoder.
    const std::string voice = test::atSpeed(test::kalVoice, 190);
    const std::string opening = "the contract with the hosting company ends in june";
    const std::string question = "can you share the numbers";
    const std::string closing = "then we meet again next tuesday at ten";
    struct Case {
        const char* name;
        double pause;
    };
    for (const Case& c : {Case{"pause of 0.45 s", 0.45}, Case{"pause of 0.5 s", 0.5}, Case{"pause of 0.55 s", 0.55},
                          Case{"pause of 0.6 s", 0.6}}) {
        SCOPED_TRACE(c.name);
        StreamingRecognizer recognizer(model());
        std::mutex mutex;
        std::vector<std::string> finals;
        recognizer.setEndOfUtteranceHandler([&](const std::string& text) {
            std::lock_guard lock(mutex);
            finals.push_back(text);
        });
        // The synthesizer pads its clips with silence: the pauses are measured between the sounds.
        auto audible = [](std::vector<float> clip) {
            std::size_t first = 0, last = clip.size();
            while (first < last && std::abs(clip[first]) < 0.01f)
                ++first;
            while (last > first && std::abs(clip[last - 1]) < 0.01f)
                --last;
            return std::vector<float>(clip.begin() + std::ptrdiff_t(first), clip.begin() + std::ptrdiff_t(last));
        };
        const auto audio = test::join({test::silence(0.4), audible(test::synthesize(voice, opening)), test::silence(c.pause),
                                       audible(test::synthesize(voice, question)), test::silence(c.pause),
                                       audible(test::synthesize(voice, closing))});
        for (const auto& buffer : captureBuffers(audio)) {
            recognizer.appendAudio(buffer);
            recognizer.processBufferedAudio();
        }
        recognizer.waitUntilProcessed();
        const std::string last = recognizer.finish();
        std::lock_guard lock(mutex);
        std::string all;
        for (const auto& text : finals)
            all += text + " | ";
        all += last;
        EXPECT_LE(test::wordErrorRate(opening + " " + question + " " + closing, all), 0.3) << all;
        // The question's first words and the closing sentence's last ones are there.
        EXPECT_NE(all.find("can you"), std::string::npos) << all;
        EXPECT_EQ(all.substr(all.size() - 3), "ten") << all;
    }
}

TEST(StreamingRecognizer, FinishReturnsTheOpenUtteranceAndCleanupEndsIt)
{
    StreamingRecognizer recognizer(model());
    int finals = 0;
    recognizer.setEndOfUtteranceHandler([&](const std::string&) { ++finals; });
    // No trailing silence: the utterance is still open when the stream finishes.
    for (const auto& buffer : captureBuffers(test::synthesize(test::sltVoice, firstSentence)))
        recognizer.appendAudio(buffer);
    const std::string text = recognizer.finish();
    EXPECT_LE(test::wordErrorRate(firstSentence, text), 0.25) << text;
    EXPECT_EQ(finals, 0);
    recognizer.cleanup();
    recognizer.appendSamples(std::vector<float>(1600, 0.1f).data(), 1600);
    EXPECT_EQ(recognizer.finish(), "");
}

// A channel that stays silent never loads its decoder when the load waits for the first audio;
// once audio comes, the decoder that loads then gives the same finals and final text as one
// loaded up front.
TEST(StreamingRecognizer, ADecoderLoadedByTheFirstAudioGivesTheSameText)
{
    StreamingRecognizerOptions deferred;
    deferred.loadsDecoderOnFirstAudio = true;
    StreamingRecognizer silent(model(), deferred);
    EXPECT_FALSE(silent.hasDecoder());
    for (int step = 0; step < 5; ++step)
        silent.processBufferedAudio();
    silent.waitUntilProcessed();
    EXPECT_EQ(silent.finish(), "");
    EXPECT_FALSE(silent.hasDecoder());

    const auto audio = test::join({test::silence(0.5), test::synthesize(test::kalVoice, secondSentence), test::silence(1.0),
                                   test::synthesize(test::sltVoice, firstSentence)});
    auto run = [&](const StreamingRecognizerOptions& options) {
        StreamingRecognizer recognizer(model(), options);
        std::mutex mutex;
        std::vector<std::string> texts;
        recognizer.setEndOfUtteranceHandler([&](const std::string& text) {
            std::lock_guard lock(mutex);
            texts.push_back(text);
        });
        for (int step = 0; step < 3; ++step)
            recognizer.processBufferedAudio();
        for (const auto& buffer : captureBuffers(audio)) {
            recognizer.appendAudio(buffer);
            recognizer.processBufferedAudio();
        }
        recognizer.waitUntilProcessed();
        EXPECT_TRUE(recognizer.hasDecoder());
        const std::string last = recognizer.finish();
        std::lock_guard lock(mutex);
        texts.push_back(last);
        return texts;
    };
    const auto upFront = run({});
    ASSERT_EQ(upFront.size(), 2u);
    EXPECT_LE(test::wordErrorRate(secondSentence, upFront[0]), 0.2) << upFront[0];
    EXPECT_EQ(run(deferred), upFront);
}

TEST(SlidingWindowRecognizer, ConfirmsStableWordsOnceAndFinishesWithTheRest)
{
    CollectingWindow window;
    const auto audio = test::join({test::synthesize(test::sltVoice, firstSentence), test::silence(0.8),
                                   test::synthesize(test::sltVoice, secondSentence), test::silence(3.0)});
    // Hop by hop, as live audio arrives: every chunk is decoded before the next one comes.
    for (const auto& buffer : captureBuffers(audio)) {
        window.recognizer.streamAudio(buffer);
        window.recognizer.waitUntilProcessed();
    }
    const std::string finalText = window.recognizer.finish();
    const std::string confirmed = window.confirmedText();
    std::lock_guard lock(window.mutex);
    const bool sawHypothesis = std::any_of(window.updates.begin(), window.updates.end(),
                                           [](const auto& u) { return !u.isConfirmed && !u.text.empty(); });
    EXPECT_TRUE(sawHypothesis);
    EXPECT_FALSE(confirmed.empty());
    EXPECT_EQ(finalText.substr(0, confirmed.size()), confirmed);
    EXPECT_LE(test::wordErrorRate(firstSentence + " " + secondSentence, finalText), 0.2) << finalText;
}

// The words a sliding window confirms are a function of the audio, not of how fast its decodes
// keep up: the same recording, fed hop by hop as it arrives (every decode done before the next
// buffer), all at once while the first decode runs, or with every decode held back until the
// recording has gone on by a couple of seconds more (a machine with other work), gives the same
// confirmed pieces with the same word times, and the same final text.
TEST(SlidingWindowRecognizer, ConfirmsTheSameWordsHoweverFarItFallsBehind)
{
    enum class Feed { hopByHop, allAtOnce, heldBack };
    struct Run {
        std::vector<std::string> pieces;  // the confirmed updates' texts with their word times
        std::string confirmed;
        std::string finalText;
    };
    // Longer than the chunk, with pauses of several lengths between the sentences.
    const auto speech = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.4),
                                    test::synthesize(test::sltVoice, secondSentence), test::silence(1.2),
                                    test::synthesize(test::sltVoice, firstSentence), test::silence(0.7),
                                    test::synthesize(test::sltVoice, secondSentence), test::silence(3.0)});
    const auto buffers = captureBuffers(speech);
    auto run = [&](Feed feed) {
        CollectingWindow window;
        // Held back: each decode starts only once 20 more buffers (two seconds) have been
        // streamed after it was due, or the recording is all there.
        std::mutex gateMutex;
        std::condition_variable gate;
        std::size_t streamed = 0;
        if (feed == Feed::heldBack)
            window.recognizer.setBeforeDecodeHook([&] {
                std::unique_lock lock(gateMutex);
                const std::size_t until = streamed + 20;
                gate.wait(lock, [&] { return streamed >= std::min(until, buffers.size()); });
            });
        for (const auto& buffer : buffers) {
            window.recognizer.streamAudio(buffer);
            {
                std::lock_guard lock(gateMutex);
                ++streamed;
            }
            gate.notify_all();
            if (feed == Feed::hopByHop)
                window.recognizer.waitUntilProcessed();
        }
        window.recognizer.waitUntilProcessed();
        Run result;
        result.confirmed = window.confirmedText();
        {
            std::lock_guard lock(window.mutex);
            for (const auto& update : window.updates) {
                if (!update.isConfirmed)
                    continue;
                std::string piece = update.text;
                for (const auto& word : update.words)
                    piece += " [" + std::to_string(word.startSeconds) + "-" + std::to_string(word.endSeconds) + "]";
                result.pieces.push_back(piece);
            }
        }
        result.finalText = window.recognizer.finish();
        return result;
    };
    const Run reference = run(Feed::hopByHop);
    ASSERT_GE(reference.pieces.size(), 2u);
    EXPECT_EQ(reference.finalText.substr(0, reference.confirmed.size()), reference.confirmed);
    const std::string script = firstSentence + " " + secondSentence + " " + firstSentence + " " + secondSentence;
    EXPECT_LE(test::wordErrorRate(script, reference.finalText), 0.25) << reference.finalText;
    for (const auto& [name, feed] : {std::pair{"all at once", Feed::allAtOnce}, std::pair{"held back", Feed::heldBack}}) {
        SCOPED_TRACE(name);
        const Run other = run(feed);
        EXPECT_EQ(other.pieces, reference.pieces);
        EXPECT_EQ(other.finalText, reference.finalText);
    }
}

// Stop while a decode runs: that decode is given up, and the final text still holds every word,
// the confirmed ones first, the last words of the stream decoded from the audio after what the
// last decode found.
TEST(SlidingWindowRecognizer, FinishGivesUpARunningDecodeAndStillEndsWithEveryWord)
{
    CollectingWindow window;
    const auto audio = test::join({test::synthesize(test::sltVoice, firstSentence), test::silence(0.6),
                                   test::synthesize(test::sltVoice, secondSentence), test::silence(0.5)});
    const auto buffers = captureBuffers(audio);
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        window.recognizer.streamAudio(buffers[i]);
        // Hop by hop up to the second sentence, then the rest at once and Stop straight after.
        if (i < buffers.size() / 2)
            window.recognizer.waitUntilProcessed();
    }
    const std::string finalText = window.recognizer.finish();
    const std::string confirmed = window.confirmedText();
    EXPECT_EQ(finalText.substr(0, confirmed.size()), confirmed);
    EXPECT_LE(test::wordErrorRate(firstSentence + " " + secondSentence, finalText), 0.2) << finalText;
}

// A decode that may be given up decodes as the plain one does until it is.
TEST(SpeechDecoder, AClipDecodedInPiecesGivesItsWordsUnlessGivenUp)
{
    SpeechDecoder decoder(*model(), {40, SpeechDecoder::SilenceFrames::kept, SpeechDecoder::Search::firstPass, true});
    const auto clip = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.3)});
    const auto whole = decoder.decodeClip(clip.data(), clip.size());
    const std::atomic<bool> going{false}, givenUp{true};
    const auto pieces = decoder.decodeClipUnless(clip.data(), clip.size(), nullptr, going);
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ((*pieces)[i].text, whole[i].text);
        EXPECT_DOUBLE_EQ((*pieces)[i].startSeconds, whole[i].startSeconds);
        EXPECT_DOUBLE_EQ((*pieces)[i].endSeconds, whole[i].endSeconds);
    }
    EXPECT_FALSE(decoder.decodeClipUnless(clip.data(), clip.size(), nullptr, givenUp));
    // Giving up leaves the decoder ready for the next clip.
    EXPECT_EQ(joinWords(decoder.decodeClip(clip.data(), clip.size())), joinWords(whole));
}

// A clip whose audio comes 100 ms at a time while it is decoded (a live window) gives the words the
// complete clip gives, and a decode waiting for its audio can be given up too.
TEST(SpeechDecoder, AClipDecodedAsItComesGivesTheWordsOfTheWholeClip)
{
    SpeechDecoder decoder(*model(), {40, SpeechDecoder::SilenceFrames::kept, SpeechDecoder::Search::firstPass, true});
    const auto clip = test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.3)});
    const auto mean = decoder.cepstralMeanOf(clip.data(), clip.size());
    const std::atomic<bool> going{false};
    const auto whole = decoder.decodeClipUnless(clip.data(), clip.size(), &mean, going);
    ASSERT_TRUE(whole);
    ASSERT_FALSE(whole->empty());

    constexpr std::size_t buffer = 1600;
    std::atomic<bool> abandoned{false};
    // Decodes the clip as it comes; `giveUpAt` samples in, the decode is given up.
    auto decodeComing = [&](std::size_t giveUpAt) {
        abandoned = false;
        std::vector<float> coming(clip.begin(), clip.begin() + std::ptrdiff_t(buffer));
        int calls = 0;
        const auto words = decoder.decodeComingClipUnless(
            coming,
            [&](std::vector<float>& audio) {
                ++calls;
                const std::size_t next = std::min(clip.size(), audio.size() + buffer);
                audio.insert(audio.end(), clip.begin() + std::ptrdiff_t(audio.size()), clip.begin() + std::ptrdiff_t(next));
                if (next >= giveUpAt)
                    abandoned = true;
                return next < clip.size();
            },
            &mean, abandoned);
        EXPECT_GT(calls, 1);
        return words;
    };
    const auto arriving = decodeComing(clip.size() + 1);
    ASSERT_TRUE(arriving);
    ASSERT_EQ(arriving->size(), whole->size()) << joinWords(*arriving) << " / " << joinWords(*whole);
    for (std::size_t i = 0; i < whole->size(); ++i) {
        EXPECT_EQ((*arriving)[i].text, (*whole)[i].text);
        EXPECT_DOUBLE_EQ((*arriving)[i].startSeconds, (*whole)[i].startSeconds);
        EXPECT_DOUBLE_EQ((*arriving)[i].endSeconds, (*whole)[i].endSeconds);
    }
    EXPECT_FALSE(decodeComing(clip.size() / 2));
    EXPECT_EQ(joinWords(*decoder.decodeClipUnless(clip.data(), clip.size(), &mean, going)), joinWords(*whole));
}

TEST(SpeechModel, PreparationChecksEveryFileAndNamesTheMissingOne)
{
    std::vector<double> progress;
    EXPECT_NO_THROW(prepareSpeechModel(defaultSpeechModelFolder(), [&](double fraction) { progress.push_back(fraction); }));
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // A copy of the model folder without its dictionary.
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tanvo-model-" + std::to_string(::getpid()));
    fs::create_directories(folder / "en-us");
    for (const auto& entry : fs::directory_iterator(fs::path(defaultSpeechModelFolder()) / "en-us"))
        fs::create_symlink(entry.path(), folder / "en-us" / entry.path().filename());
    fs::create_symlink(fs::path(defaultSpeechModelFolder()) / "en-us.lm.bin", folder / "en-us.lm.bin");
    try {
        prepareSpeechModel(folder.string());
        ADD_FAILURE() << "a model without its dictionary was accepted";
    } catch (const SpeechError& error) {
        EXPECT_EQ(error.code(), SpeechError::Code::modelMissing);
        EXPECT_NE(std::string(error.what()).find("cmudict-en-us.dict"), std::string::npos) << error.what();
    }
    fs::remove_all(folder);
}

// The decoders load only the dictionary entries whose word the language model knows: fewer
// entries than the installed dictionary, and, since the search never enters the others, the same
// words, times and confidences as with the whole dictionary, in each way the decoders search.
TEST(SpeechModel, DecodersLoadTheRecognizableEntriesAndRecognizeTheSame)
{
    const std::string installed = defaultSpeechModelFolder() + "/cmudict-en-us.dict";
    ASSERT_NE(model()->dictionaryFile, installed);
    auto entries = [](const std::string& path) {
        std::ifstream input(path);
        std::size_t count = 0;
        for (std::string line; std::getline(input, line);)
            count += line.empty() ? 0 : 1;
        return count;
    };
    const std::size_t loaded = entries(model()->dictionaryFile);
    EXPECT_GT(loaded, 50000u);
    EXPECT_LT(loaded, entries(installed) * 3 / 4);

    SpeechModel whole = *model();
    whole.dictionaryFile = installed;
    const std::vector<std::vector<float>> clips = {
        test::join({test::silence(0.3), test::synthesize(test::sltVoice, firstSentence), test::silence(0.3)}),
        test::join({test::silence(0.2), test::synthesize(test::kalVoice, secondSentence), test::silence(0.5),
                    test::synthesize(test::kedVoice, firstSentence), test::silence(0.2)}),
    };
    const SpeechDecoder::Options batch{40, SpeechDecoder::SilenceFrames::kept, SpeechDecoder::Search::firstPassWithPosteriors};
    const SpeechDecoder::Options refined{40, SpeechDecoder::SilenceFrames::removed, SpeechDecoder::Search::refined};
    for (const auto& options : {batch, refined}) {
        SpeechDecoder withRecognizable(*model(), options);
        SpeechDecoder withWhole(whole, options);
        for (const auto& clip : clips) {
            const auto expected = recognizeClip(withWhole, clip);
            const auto words = recognizeClip(withRecognizable, clip);
            ASSERT_FALSE(expected.empty());
            ASSERT_EQ(words.size(), expected.size()) << joinWords(words) << " / " << joinWords(expected);
            for (std::size_t i = 0; i < words.size(); ++i) {
                EXPECT_EQ(words[i].text, expected[i].text);
                EXPECT_EQ(words[i].startSeconds, expected[i].startSeconds);
                EXPECT_EQ(words[i].endSeconds, expected[i].endSeconds);
                EXPECT_EQ(words[i].confidence, expected[i].confidence);
            }
        }
    }
}
