// The streaming live transcriber on real recognizers and synthesized speech: "You" and "Remote"
// lines, commit rules, bleed held back at audio and text level, and the voice checks.

#include "LiveTranscriptionFixture.h"

#include "audio/LiveTranscriberFactory.h"
#include "audio/MacLiveParakeetTDTTranscriber.h"
#include "audio/speech/SpeakerEmbedding.h"
#include "platform/DomainError.h"
#include "platform/Log.h"

#include <filesystem>

using namespace tanvo;
using namespace tanvo::test;

namespace {

const std::string userScript = "we should meet on monday to discuss the budget";
const std::string remoteScript = "please send me the report before the meeting tomorrow morning";
const std::string otherScript = "the server migration went well and nobody noticed any downtime";

std::vector<float> spoken(const std::string& voice, const std::string& text)
{
    return synthesize(voice, text);
}

double seconds(const std::vector<float>& samples)
{
    return double(samples.size()) / 16000.0;
}

// The microphone hearing the loudspeaker: the system signal 40 ms late at 0.5 of its level.
std::vector<float> bleedOf(const std::vector<float>& system)
{
    std::vector<float> microphone(system.size(), 0.0f);
    for (std::size_t i = 640; i < system.size(); ++i)
        microphone[i] = 0.5f * system[i - 640];
    return microphone;
}

}  // namespace

using MacLiveParakeetTranscriberTest = LiveTranscriptionFixture;

TEST_F(MacLiveParakeetTranscriberTest, StopWithoutStartReturnsEmptyTextAndCallsNoCallback)
{
    make();
    EXPECT_EQ(QCoro::waitFor(transcriber->stop()), QString());
    EXPECT_TRUE(updates.isEmpty());
}

TEST_F(MacLiveParakeetTranscriberTest, UserOnMicrophoneAndRemoteOnSystemBecomeYouAndRemoteLines)
{
    startTranscriber();
    const auto user = spoken(sltVoice, userScript);
    const auto remote = spoken(kalVoice, remoteScript);
    // The user speaks, a second later the remote side answers.
    feed(join({silence(0.3), user, silence(1.2 + seconds(remote) + 1.5)}),
         join({silence(0.3 + seconds(user) + 1.2), remote, silence(1.5)}));
    const QString transcript = stopTranscriber();

    ASSERT_TRUE(transcript.startsWith(QStringLiteral("**You:** "))) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains(QStringLiteral("\n\n**Remote:** "))) << transcript.toStdString();
    EXPECT_LE(wordErrorRate(userScript, linesOf(transcript, QStringLiteral("You"))), 0.25) << transcript.toStdString();
    EXPECT_LE(wordErrorRate(remoteScript, linesOf(transcript, QStringLiteral("Remote"))), 0.25) << transcript.toStdString();
    // While speech went on, the display ended with the partial line of the speaking channel.
    const bool sawPartial = std::any_of(updates.begin(), updates.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("**You:** ")) && !text.contains(QStringLiteral("\n\n"));
    });
    EXPECT_TRUE(sawPartial);
    EXPECT_EQ(updates.last(), transcript);
}

TEST_F(MacLiveParakeetTranscriberTest, LoudspeakerBleedOnTheMicrophoneIsHeldBack)
{
    startTranscriber();
    // The user speaks first (the voice learned in the meeting), then the remote side answers
    // through loudspeakers that the microphone hears.
    const auto user = join({silence(0.3), spoken(sltVoice, userScript), silence(1.8)});
    const auto remote = join({spoken(kalVoice, remoteScript), silence(1.5)});
    feed(join({user, bleedOf(remote)}), join({silence(seconds(user)), remote}));
    const QString transcript = stopTranscriber();
    EXPECT_LE(wordErrorRate(remoteScript, linesOf(transcript, QStringLiteral("Remote"))), 0.25) << transcript.toStdString();
    // The remote speech never comes out as the user's: at most a stray word of what is left of
    // the bleed after subtraction, never a run of the remote words.
    const std::string you = linesOf(transcript, QStringLiteral("You"));
    EXPECT_LE(wordErrorRate(userScript, you), 0.4) << transcript.toStdString();
    for (const char* phrase : {"send me", "the report", "before the", "tomorrow morning"})
        EXPECT_EQ(you.find(phrase), std::string::npos) << transcript.toStdString();
    // No microphone partial repeating the remote words was shown.
    for (const QString& update : updates)
        EXPECT_FALSE(update.contains(QStringLiteral("**You:** please send"))) << update.toStdString();
}

TEST_F(MacLiveParakeetTranscriberTest, LearnedVoiceDropsAnotherSpeakerOnTheMicrophone)
{
    startTranscriber();
    // The first long utterance (remote quiet) becomes the reference; a colleague's voice on the
    // microphone afterwards is dropped; the user is heard again.
    feed(join({silence(0.3), spoken(sltVoice, userScript), silence(1.5), spoken(kalVoice, otherScript), silence(1.5),
               spoken(sltVoice, otherScript), silence(1.5)}),
         {});
    const QString transcript = stopTranscriber();
    ASSERT_TRUE(transcriber->micVerifier().enrolledEmbedding() == std::nullopt);  // reset at stop
    const auto you = linesOf(transcript, QStringLiteral("You"));
    EXPECT_LE(wordErrorRate(userScript + " " + otherScript, you), 0.25) << transcript.toStdString();
    EXPECT_EQ(transcript.count(QStringLiteral("**You:**")), 2) << transcript.toStdString();
}

TEST_F(MacLiveParakeetTranscriberTest, StoredProfileLetsTheUserTalkOverTheRemoteSideAndHoldsAnotherVoice)
{
    profile = speech::speakerEmbedding(spoken(sltVoice, "Good morning everyone, thanks for joining the call today."));
    ASSERT_TRUE(profile.has_value());
    const auto remote = join({spoken(kalVoice, remoteScript), spoken(kalVoice, userScript), spoken(kalVoice, remoteScript)});

    // The user talks over the remote side: checked live, accepted, written.
    startTranscriber();
    EXPECT_TRUE(transcriber->hasPersistentVoiceProfile());
    feed(join({silence(1.0), spoken(sltVoice, otherScript), silence(0.5)}), remote);
    const QString userTranscript = stopTranscriber();
    EXPECT_LE(wordErrorRate(otherScript, linesOf(userTranscript, QStringLiteral("You"))), 0.4) << userTranscript.toStdString();
    EXPECT_FALSE(transcriber->hasPersistentVoiceProfile());

    // Someone else on the microphone while the remote side speaks: held and dropped.
    transcriber.reset();
    updates.clear();
    startTranscriber();
    feed(join({silence(1.0), spoken("espeak:en-us+m7", otherScript), silence(0.5)}), remote);
    const QString otherTranscript = stopTranscriber();
    EXPECT_GE(wordErrorRate(otherScript, linesOf(otherTranscript, QStringLiteral("You"))), 0.8) << otherTranscript.toStdString();
    EXPECT_FALSE(linesOf(otherTranscript, QStringLiteral("Remote")).empty());
}

TEST_F(MacLiveParakeetTranscriberTest, CommitRulesOnPausesAndWhenTheRemoteSideStarts)
{
    profile = std::vector<float>(speech::speakerEmbeddingDimension(), 0.1f);  // commits need no check
    startTranscriber();
    // A second start while running changes nothing.
    QCoro::waitFor(transcriber->start());
    EXPECT_TRUE(transcriber->isRunning());
    speech::PcmBuffer voiced;
    voiced.sampleRate = 16000;
    voiced.channels = {std::vector<float>(1600, 0.0f)};
    for (std::size_t i = 0; i < 1600; ++i)
        voiced.channels[0][i] = 0.1f * float(std::sin(double(i) * 0.3));

    // A partial is committed by the first watchdog tick 0.7 s after the last voiced buffer.
    transcriber->appendMicBuffer(voiced);
    transcriber->handleMicPartial(QStringLiteral("testing one two"));
    clock += 0.69;
    transcriber->watchdogTick();
    EXPECT_EQ(transcriber->committedTranscript(), QString());
    clock += 0.01;
    transcriber->watchdogTick();
    EXPECT_EQ(transcriber->committedTranscript(), QStringLiteral("**You:** testing one two"));

    // The recognizer repeating the committed words shows only the new ones.
    transcriber->handleMicPartial(QStringLiteral("testing one two and three"));
    EXPECT_TRUE(transcriber->displayTranscript().endsWith(QStringLiteral("\n\n**You:** and three")));

    // The remote side starting to speak commits the user's partial first.
    speech::PcmBuffer loud = voiced;
    loud.channels.push_back(loud.channels[0]);
    loud.sampleRate = 48000;
    transcriber->appendSystemBuffer(loud);
    transcriber->handleSystemEndOfUtterance(QStringLiteral("sure"));
    EXPECT_EQ(transcriber->committedTranscript(),
              QStringLiteral("**You:** testing one two\n\n**You:** and three\n\n**Remote:** sure"));
    stopTranscriber();
}

TEST_F(MacLiveParakeetTranscriberTest, AFinalTextThatRevisesAPauseCommitAddsOnlyItsNewWords)
{
    profile = std::vector<float>(speech::speakerEmbeddingDimension(), 0.1f);  // commits need no check
    startTranscriber();
    speech::PcmBuffer voiced;
    voiced.sampleRate = 16000;
    voiced.channels = {std::vector<float>(1600, 0.0f)};
    for (std::size_t i = 0; i < 1600; ++i)
        voiced.channels[0][i] = 0.1f * float(std::sin(double(i) * 0.3));

    // The pause rule commits the partial; the recognizer's final text then revises an early word
    // and drops the last one before going on.
    transcriber->appendMicBuffer(voiced);
    transcriber->handleMicPartial(QStringLiteral("we should meet on monday to"));
    clock += 0.7;
    transcriber->watchdogTick();
    QCoro::waitFor(transcriber->handleMicEndOfUtterance(QStringLiteral("we could meet on monday discuss the budget")));
    EXPECT_EQ(transcriber->committedTranscript(),
              QStringLiteral("**You:** we should meet on monday to\n\n**You:** discuss the budget"));

    // The same on the system channel.
    transcriber->handleSystemPartial(QStringLiteral("the numbers look good for the"));
    speech::PcmBuffer loud = voiced;
    loud.channels.push_back(loud.channels[0]);
    transcriber->appendSystemBuffer(loud);
    clock += 0.7;
    transcriber->watchdogTick();
    transcriber->handleSystemEndOfUtterance(QStringLiteral("the number look good for third quarter"));
    EXPECT_TRUE(transcriber->committedTranscript().endsWith(
        QStringLiteral("**Remote:** the numbers look good for the\n\n**Remote:** third quarter")))
        << transcriber->committedTranscript().toStdString();

    // A new utterance is new even when it resembles the last final text.
    QCoro::waitFor(transcriber->handleMicEndOfUtterance(QStringLiteral("we could meet on monday")));
    EXPECT_TRUE(transcriber->committedTranscript().endsWith(QStringLiteral("\n\n**You:** we could meet on monday")));

    // A final text that recognizes the pause-committed words anew shows the turn once, with
    // only what came after them.
    transcriber->handleSystemPartial(QStringLiteral("grade brown v please send"));
    transcriber->appendSystemBuffer(loud);
    clock += 0.7;
    transcriber->watchdogTick();
    transcriber->handleSystemEndOfUtterance(QStringLiteral("great ravi please send the report"));
    EXPECT_TRUE(transcriber->committedTranscript().endsWith(
        QStringLiteral("**Remote:** grade brown v please send\n\n**Remote:** the report")))
        << transcriber->committedTranscript().toStdString();
    EXPECT_FALSE(transcriber->committedTranscript().contains(QStringLiteral("great ravi")));
    stopTranscriber();
}

TEST_F(MacLiveParakeetTranscriberTest, EndOfUtteranceLinesAreSeparatedByOneBlankLine)
{
    make();  // handlers only: no recognizer needed
    QCoro::waitFor(transcriber->handleMicEndOfUtterance(QStringLiteral("hello there")));
    transcriber->handleSystemEndOfUtterance(QStringLiteral("  good morning "));
    transcriber->handleSystemEndOfUtterance(QStringLiteral("   "));
    EXPECT_EQ(transcriber->committedTranscript(), QStringLiteral("**You:** hello there\n\n**Remote:** good morning"));
    // A partial that does not begin with the committed prefix is shown whole.
    transcriber->handleSystemPartial(QStringLiteral("morning everyone"));
    EXPECT_EQ(transcriber->displayTranscript(),
              QStringLiteral("**You:** hello there\n\n**Remote:** good morning\n\n**Remote:** morning everyone"));
}

TEST_F(MacLiveParakeetTranscriberTest, MicrophonePartialsRepeatingTheRemotePartialAreHidden)
{
    struct Case {
        const char* name;
        QString system;
        QString mic;
        bool hidden;
    };
    const Case cases[] = {
        {"seven words inside eight", "could you please share the quarterly numbers today",
         "you please share the quarterly numbers today", true},
        {"three words never suppress", "share the numbers", "share the numbers", false},
        {"four words, 85% shared", "numbers the quarterly share", "share the quarterly numbers", true},
        {"own words", "could you please share the quarterly numbers today", "i will send them after lunch", false},
        {"empty system partial", "", "share the quarterly numbers", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        transcriber->handleSystemPartial(c.system);
        transcriber->handleMicPartial(c.mic);
        EXPECT_EQ(transcriber->isMicPartialSuppressedAsDuplicate(), c.hidden);
        EXPECT_EQ(transcriber->displayTranscript().contains(QStringLiteral("**You:**")), !c.hidden);
    }

    // Once hidden, the partial shows again only when it brings enough words of its own.
    make();
    transcriber->handleSystemPartial(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa"));
    transcriber->handleMicPartial(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa"));
    ASSERT_TRUE(transcriber->isMicPartialSuppressedAsDuplicate());
    transcriber->handleMicPartial(QStringLiteral("alpha beta gamma delta epsilon zeta eta one two three"));  // 30 % new
    EXPECT_TRUE(transcriber->isMicPartialSuppressedAsDuplicate());
    transcriber->handleMicPartial(QStringLiteral("alpha beta gamma delta epsilon zeta one two three four"));  // 40 % new
    EXPECT_FALSE(transcriber->isMicPartialSuppressedAsDuplicate());
    // An empty system partial ends the suppression at the next update.
    transcriber->handleMicPartial(QStringLiteral("alpha beta gamma delta"));
    transcriber->handleSystemPartial(QStringLiteral("alpha beta gamma delta"));
    ASSERT_TRUE(transcriber->isMicPartialSuppressedAsDuplicate());
    transcriber->handleSystemPartial(QString());
    EXPECT_FALSE(transcriber->isMicPartialSuppressedAsDuplicate());
}

TEST_F(MacLiveParakeetTranscriberTest, StartFailsWhenTheModelIsMissing)
{
    LogCapture log;
    service.setModelFolder(QString::fromStdString(std::filesystem::temp_directory_path().string()) + "/no-model-here");
    make();
    // Caught inside a coroutine: QCoro's waitFor never returns for a task that throws.
    const auto failure = QCoro::waitFor([](MacLiveParakeetTranscriber* t) -> QCoro::Task<std::optional<DomainError>> {
        try {
            auto starting = t->start();
            co_await starting;
        } catch (const DomainError& error) {
            co_return error;
        }
        co_return std::nullopt;
    }(transcriber.get()));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->domain(), QStringLiteral("VoxwellError"));
    EXPECT_FALSE(transcriber->isRunning());
    EXPECT_FALSE(service.isStreamingASRReady());
    EXPECT_FALSE(service.isStreamingASRDownloading());
    EXPECT_TRUE(service.errorMessage().contains(QStringLiteral("mdef"))) << service.errorMessage().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Failed to prepare streaming ASR: ")));
}

TEST(LiveTranscriberFactory, EngineSettingChoosesTheTranscriber)
{
    EXPECT_EQ(makeLiveTranscriber(QStringLiteral("appleSpeech")), nullptr);
    EXPECT_NE(dynamic_cast<MacLiveParakeetTDTTranscriber*>(makeLiveTranscriber(QStringLiteral("parakeetTdtV3")).get()), nullptr);
    for (const QString& engine : {QStringLiteral("parakeet"), QString(), QStringLiteral("whisper")}) {
        SCOPED_TRACE(engine.toStdString());
        EXPECT_NE(dynamic_cast<MacLiveParakeetTranscriber*>(makeLiveTranscriber(engine).get()), nullptr);
    }
}

TEST_F(MacLiveParakeetTranscriberTest, ReleasingTheTranscriberWhileAVoiceCheckRunsIsSafe)
{
    startTranscriber();
    const auto voice = spoken(sltVoice, userScript);
    const auto voice48 = speech::resampleMono(voice, 16000, 48000);
    for (std::size_t step = 0; step * 4800 < voice48.size(); ++step)
        transcriber->appendMicBuffer(captureSlice(voice48, step, 1));
    // The commit waits for the first utterance's embedding (the learned voice) ...
    transcriber->handleMicEndOfUtterance(QString::fromStdString(userScript));
    EXPECT_EQ(transcriber->pendingWorkCount(), 1);
    // ... and the transcriber goes away before it arrives.
    transcriber.reset();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    SUCCEED();
}
