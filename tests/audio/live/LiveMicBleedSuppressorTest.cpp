// The live bleed suppressor: conversion of capture buffers, the fresh-reference rule and how much
// of the loudspeaker it takes out of the microphone; the text helpers beside it.

#include "audio/speech/SynthesizedSpeech.h"

#include "audio/LiveMicBleedSuppressor.h"
#include "audio/speech/AudioConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tanvo;

namespace {

// Plays synthesized speech through the suppressor as both loudspeaker and delayed microphone, then
// compares the loudness before and after. Time is a plain variable read through the suppressor's
// clock callback, so the age of the reference is set by the test and not by the machine's speed.
// System buffers go in first through appendSystemReference, and prepareMicBuffer then works
// against what has been gathered. The last test needs no audio: it runs tables of recognized text
// through the helpers that cut off words already committed.
double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Cuts one block of 4096 frames starting at offset and copies it into each channel. A block that
// runs past the end of the samples is filled up with silence, so its size stays the same.
speech::PcmBuffer capture(const std::vector<float>& samples48k, std::size_t offset, std::size_t channels)
{
    speech::PcmBuffer buffer;
    buffer.sampleRate = 48000;
    std::vector<float> chunk(4096, 0.0f);
    for (std::size_t i = 0; i < 4096 && offset + i < samples48k.size(); ++i)
        chunk[i] = samples48k[offset + i];
    buffer.channels.assign(channels, chunk);
    return buffer;
}

}  // namespace

TEST(LiveMicBleedSuppressor, TakesTheLoudspeakerOutOfTheMicrophone)
{
    double now = 0;
    LiveMicBleedSuppressor suppressor([&] { return now; });
    const auto remote = speech::resampleMono(test::synthesize(test::kalVoice, "please send me the report before the meeting"), 16000, 48000);
    // The microphone hears the loudspeaker 40 ms late at half its level.
    std::vector<float> microphone(remote.size(), 0.0f);
    // 1920 frames are 40 ms at 48000 Hz. The frames before that stay silent, as nothing has been
    // heard yet.
    for (std::size_t i = 1920; i < remote.size(); ++i)
        microphone[i] = 0.5f * remote[i - 1920];
    std::vector<float> before, after;
    for (std::size_t offset = 0; offset < remote.size(); offset += 4096) {
        // The reference has to go in before the microphone block of the same period: with a delay
        // of 1920 frames, the other 2176 of the 4096 microphone frames echo this very block.
        suppressor.appendSystemReference(capture(remote, offset, 2));
        const auto prepared = suppressor.prepareMicBuffer(capture(microphone, offset, 1));
        EXPECT_EQ(prepared.buffer.sampleRate, 16000.0);
        EXPECT_EQ(prepared.buffer.channelCount(), 1u);
        EXPECT_EQ(prepared.buffer.channels[0], prepared.samples);
        const auto raw = speech::resampleMono(capture(microphone, offset, 1).channels[0], 48000, 16000);
        // The first block counted starts at 49152, the twelfth multiple of 4096; earlier ones are
        // left out of the comparison.
        if (offset > 48000) {  // after the first second
            before.insert(before.end(), raw.begin(), raw.end());
            after.insert(after.end(), prepared.samples.begin(), prepared.samples.end());
        }
        // Moves on about 85 ms per block, and only after both calls, so the newest reference has
        // age zero when the microphone is prepared.
        now += 4096.0 / 48000.0;
    }
    EXPECT_LT(rms(after), rms(before) * 0.5) << "before " << rms(before) << " after " << rms(after);
    EXPECT_LE(suppressor.referenceSampleCount(), LiveMicBleedSuppressor::maxSystemSamples);
}

TEST(LiveMicBleedSuppressor, StaleReferenceLeavesTheMicrophoneAlone)
{
    double now = 100;
    LiveMicBleedSuppressor suppressor([&] { return now; });
    const auto tone = [](float amplitude) {
        std::vector<float> samples(1600);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = amplitude * float(std::sin(double(i) * 0.2));
        return speech::makeMonoBuffer(samples);
    };
    suppressor.appendSystemReference(tone(0.5f));
    // The reference is now 0.31 s old, too old to be used, so the microphone samples must come
    // back exactly equal and not merely close.
    now += 0.31;
    const auto microphone = tone(0.25f);
    EXPECT_EQ(suppressor.prepareMicBuffer(microphone).samples, microphone.channels[0]);
    // Quiet system buffers still feed the reference; reset empties it.
    suppressor.appendSystemReference(tone(0.001f));
    // Two buffers of 1600 samples: the stale one still counts, and the quiet one is not skipped
    // for its low level.
    EXPECT_EQ(suppressor.referenceSampleCount(), 3200u);
    suppressor.reset();
    EXPECT_EQ(suppressor.referenceSampleCount(), 0u);
    // A buffer that converts to nothing is passed on as it came, with no samples.
    speech::PcmBuffer broken;
    // A rate of zero leaves nothing to convert from, so the samples are empty while the buffer
    // keeps its own rate.
    broken.sampleRate = 0;
    broken.channels = {{0.5f}};
    const auto passed = suppressor.prepareMicBuffer(broken);
    EXPECT_TRUE(passed.samples.empty());
    EXPECT_EQ(passed.buffer.sampleRate, 0.0);
}

TEST(LiveTranscriptText, CommittedWordsAreNeverRepeated)
{
    struct Case {
        const char* name;
        QString reported;
        QString committed;
        QString tail;
    };
    // The words are matched without regard to case, spacing or punctuation, but the tail keeps the
    // report's wording. With "the meeting is un" committed, the first three words match and "un"
    // does not, so "on monday" is returned. A report that does not continue the committed text
    // comes back whole.
    const Case cases[] = {
        {"new tail only", "alpha beta gamma", "alpha beta", "gamma"},
        {"different spacing", "alpha  beta,gamma   delta", "alpha beta gamma", "delta"},
        {"punctuation and case", "Alpha, beta. Gamma delta", "alpha beta gamma", "delta"},
        {"everything committed", "alpha beta", "alpha  beta", ""},
        {"not a continuation", "gamma delta", "alpha beta", "gamma delta"},
        {"nothing committed", " alpha ", "", "alpha"},
        {"revised last word", "the meeting is on monday", "the meeting is un", "on monday"},
        {"early word revised, last one dropped", "we could meet on monday discuss the budget",
         "we should meet on monday to", "discuss the budget"},
        {"a word added in the middle", "so we should meet on monday then", "we should meet on monday", "then"},
        {"a word dropped in the middle", "we meet on monday at ten", "we should meet on monday", "at ten"},
        {"starts after the committed start", "morning everyone", "good morning", "morning everyone"},
        {"a new utterance sharing a word", "on friday then", "we should meet on monday", "on friday then"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unconfirmedTail(c.reported, c.committed), c.tail);
    }

    // A report known to go on the committed utterance is never shown again as a whole, however
    // differently its first words were recognized.
    const Case continuing[] = {
        {"new tail only", "alpha beta gamma", "alpha beta", "gamma"},
        {"early word revised, last one dropped", "we could meet on monday discuss the budget",
         "we should meet on monday to", "discuss the budget"},
        {"recognized anew, few words shared", "great ravi please send the report", "grade brown v please send", "the report"},
        {"nothing in common", "gamma delta epsilon", "alpha beta", "epsilon"},
        {"first word dropped", "morning everyone", "good morning", "everyone"},
        {"nothing new yet", "great ravi", "grade brown v", ""},
    };
    for (const auto& c : continuing) {
        SCOPED_TRACE(c.name);
        // Here the report is known to continue, so words are dropped even without a match: two
        // committed words take two off "gamma delta epsilon", leaving "epsilon". Where words are
        // shared they decide instead: "please send" lines up and leaves "the report", although
        // five words were committed. A report shorter than the committed text gives an empty tail.
        EXPECT_EQ(revisedUtteranceTail(c.reported, c.committed), c.tail);
    }
    // The apostrophe and the dash both split words, so "Don't" counts as two when words are
    // compared.
    EXPECT_EQ(wordsOf(QStringLiteral("Don't STOP—now!")), (QStringList{"don", "t", "stop", "now"}));
}
