// The capture fallback's system recognizer on the speech layer: synthesized speech appended to
// a recognition request comes back as the utterance's text with a final result, and a
// cancelled task hears nothing more.
#include "audio/SpeechLayerRecognizer.h"

#include "audio/speech/SynthesizedSpeech.h"


#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>

using namespace tanvo;

namespace {

// Streams one synthesized sentence through a recognizer and checks what its handler gathered, then
// cancels that task and feeds the same speech to a second one. The handler writes into a shared,
// mutex-guarded collection, which the test reads straight after ending the audio. It waits for
// nothing in between, so the results must have been delivered by the time endAudio returns.
struct Collected {
    std::mutex mutex;
    QStringList finals;
    int partials = 0;
};

// The range is not checked here: begin + count must stay within samples, so callers clamp the
// count.
speech::PcmBuffer monoBuffer(const std::vector<float>& samples, std::size_t begin, std::size_t count)
{
    speech::PcmBuffer buffer;
    buffer.sampleRate = 16000;
    buffer.channels.emplace_back(samples.begin() + long(begin), samples.begin() + long(begin + count));
    return buffer;
}

}  // namespace

TEST(SpeechLayerRecognizer, UtterancesComeBackAsFinalResults)
{
    const auto factory = speechLayerRecognizerFactory();
    EXPECT_EQ(factory(QStringLiteral("de-DE")), nullptr);
    const auto recognizer = factory(QStringLiteral("en-US"));
    ASSERT_TRUE(recognizer && recognizer->isAvailable());

    const std::string script = "please send the quarterly report to the team";
    const auto audio = test::join({test::synthesize(test::sltVoice, script), test::silence(1.0)});
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    // Shared ownership: the handler's copy keeps the collection alive for as long as the handler
    // itself exists.
    auto collected = std::make_shared<Collected>();
    auto task = recognizer->recognitionTask(request, [collected](const std::optional<SpeechRecognitionResult>& result,
                                                                 const std::optional<SpeechRecognitionError>&) {
        std::lock_guard lock(collected->mutex);
        if (result && result->isFinal)
            collected->finals.append(result->formattedString);
        else if (result)
            ++collected->partials;
    });
    // Slices of 100 ms at 16 kHz; the last may be shorter, so 4,000 samples would go in as 1,600,
    // 1,600 and 800.
    for (std::size_t at = 0; at < audio.size(); at += 1600)
        request->append(monoBuffer(audio, at, std::min<std::size_t>(1600, audio.size() - at)));
    request->endAudio();

    std::lock_guard lock(collected->mutex);
    ASSERT_FALSE(collected->finals.isEmpty());
    EXPECT_GT(collected->partials, 0);
    // The script has eight words: two word errors give 0.25 and pass, three give 0.375 and fail.
    EXPECT_LE(test::wordErrorRate(script, collected->finals.join(u' ').toStdString()), 0.35)
        << collected->finals.join(u' ').toStdString();

    // A cancelled task hears nothing more, though the decoder goes on serving the next one.
    task->cancel();
    const std::size_t before = collected->finals.size();
    auto next = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    // This handler discards its results, so any growth of finals could come only from the
    // cancelled task.
    auto laterTask = recognizer->recognitionTask(next, [](const auto&, const auto&) {});
    task->cancel();
    next->append(monoBuffer(audio, 0, audio.size()));
    next->endAudio();
    EXPECT_EQ(collected->finals.size(), before);
}
