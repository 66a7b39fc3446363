// The sliding-window live transcriber on real recognizers: "You" and "Remote" lines from
// confirmed text, hypotheses as the last lines, and a stop that adds only the unconfirmed tail.

#include "LiveTranscriptionFixture.h"

#include "audio/LiveMicBleedSuppressor.h"
#include "audio/MacLiveParakeetTDTTranscriber.h"

using namespace tanvo;
using namespace tanvo::test;

namespace {

const std::string userScript = "we should meet on monday to discuss the budget";
const std::string remoteScript = "please send me the report before the meeting tomorrow morning";

class MacLiveParakeetTDTTranscriberTest : public ::testing::Test {
protected:
    VoxwellService service;
    MacLiveParakeetTDTTranscriber transcriber{&service};
    QStringList updates;

    void SetUp() override
    {
        QCoro::waitFor(transcriber.start());
        ASSERT_TRUE(transcriber.isRunning());
        transcriber.onTranscriptUpdate = [this](const QString& text) { updates.append(text); };
    }

    void feed(const std::vector<float>& microphone, const std::vector<float>& system)
    {
        const auto mic48 = speech::resampleMono(microphone, 16000, 48000);
        const auto system48 = speech::resampleMono(system, 16000, 48000);
        const std::size_t steps = (std::max(mic48.size(), system48.size()) + 4799) / 4800;
        for (std::size_t step = 0; step < steps; ++step) {
            transcriber.appendSystemBuffer(captureSlice(system48, step, 2));
            transcriber.appendMicBuffer(captureSlice(mic48, step, 1));
            transcriber.waitForRecognizers();
            QCoreApplication::processEvents();
        }
    }

    static speech::SlidingWindowUpdate update(const std::string& text, bool confirmed)
    {
        speech::SlidingWindowUpdate value;
        value.text = text;
        value.isConfirmed = confirmed;
        return value;
    }
};

}  // namespace

TEST_F(MacLiveParakeetTDTTranscriberTest, ConfirmedSpeechBecomesYouAndRemoteLinesWithoutRepeats)
{
    const auto user = synthesize(sltVoice, userScript);
    const auto remote = synthesize(kalVoice, remoteScript);
    feed(join({silence(0.3), user, silence(1.0 + double(remote.size()) / 16000 + 3.0)}),
         join({silence(0.3 + double(user.size()) / 16000 + 1.0), remote, silence(3.0)}));
    const QString transcript = QCoro::waitFor(transcriber.stop());
    QCoreApplication::processEvents();
    EXPECT_TRUE(transcript.startsWith(QStringLiteral("**You:** "))) << transcript.toStdString();
    // Word error rates also catch confirmed words committed a second time at stop.
    EXPECT_LE(wordErrorRate(userScript, linesOf(transcript, QStringLiteral("You"))), 0.25) << transcript.toStdString();
    EXPECT_LE(wordErrorRate(remoteScript, linesOf(transcript, QStringLiteral("Remote"))), 0.25) << transcript.toStdString();
    EXPECT_FALSE(transcriber.isRunning());
    EXPECT_EQ(updates.last(), transcript);
}

TEST_F(MacLiveParakeetTDTTranscriberTest, LinesComeInSpeechOrderWithinTheConfirmationDelay)
{
    // The remote side speaks and falls quiet (its level gate holds the quiet audio back), the
    // user answers, then both stay silent. Voices the other tests do not use.
    const auto voices = heldOutVoices();
    const auto remote = synthesize(voices[4], "the design review is done and the team signed off yesterday");
    const auto user = synthesize(voices[5], "please send the updated timeline to everyone by wednesday");
    const double remoteEnd = 0.5 + double(remote.size()) / 16000;
    const double userStart = remoteEnd + 1.2;
    const double userEnd = userStart + double(user.size()) / 16000;
    const double end = userEnd + 6.0;
    const auto system = join({silence(0.5), remote, silence(end - remoteEnd)});
    const auto microphone = join({silence(userStart), user, silence(end - userEnd)});

    // Fed hop by hop as live audio comes; the committed lines are noted with the stream time.
    const auto mic48 = speech::resampleMono(microphone, 16000, 48000);
    const auto system48 = speech::resampleMono(system, 16000, 48000);
    std::vector<std::pair<double, QString>> snapshots;
    for (std::size_t step = 0; step * 4800 < std::max(mic48.size(), system48.size()); ++step) {
        transcriber.appendSystemBuffer(captureSlice(system48, step, 2));
        transcriber.appendMicBuffer(captureSlice(mic48, step, 1));
        transcriber.waitForRecognizers();
        QCoreApplication::processEvents();
        snapshots.emplace_back(double(step + 1) * 0.1, transcriber.committedTranscript());
    }
    const QString fed = snapshots.back().second;
    const QString transcript = QCoro::waitFor(transcriber.stop());
    auto committedAt = [&](double time) {
        for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it)
            if (it->first <= time)
                return it->second;
        return QString();
    };
    auto wordCount = [](const QString& text, const char* label) {
        return wordsOf(QString::fromStdString(linesOf(text, QString::fromUtf8(label)))).size();
    };
    // About the confirmation delay (right context 2 s, one hop, the decode) after each turn, its
    // words are on screen, even though the remote side went quiet: nothing of it is left for later.
    const auto remoteWords = wordCount(fed, "Remote");
    const auto youWords = wordCount(fed, "You");
    ASSERT_GE(remoteWords, 5) << fed.toStdString();
    ASSERT_GE(youWords, 5) << fed.toStdString();
    EXPECT_GE(double(wordCount(committedAt(remoteEnd + 3.5), "Remote")), 0.8 * double(remoteWords)) << fed.toStdString();
    EXPECT_GE(double(wordCount(committedAt(userEnd + 3.5), "You")), 0.8 * double(youWords)) << fed.toStdString();
    // Everything was confirmed while the audio came: stop adds nothing, and the lines come in
    // the order the turns were spoken.
    EXPECT_EQ(wordCount(transcript, "Remote"), remoteWords) << transcript.toStdString();
    QStringList speakers;
    for (const QString& line : transcript.split(QStringLiteral("\n\n"))) {
        const QString label = line.section(QStringLiteral(":**"), 0, 0);
        if (speakers.isEmpty() || speakers.last() != label)
            speakers.append(label);
    }
    EXPECT_EQ(speakers, (QStringList{"**Remote", "**You"})) << transcript.toStdString();
}

TEST_F(MacLiveParakeetTDTTranscriberTest, UpdatesCommitConfirmedTextAndShowMeaningfulHypotheses)
{
    transcriber.handleSlidingWindowUpdate(update("hello", false), false);
    EXPECT_EQ(transcriber.displayTranscript(), QStringLiteral("**You:** hello"));
    // Punctuation and spaces only: the previous hypothesis stays; empty clears it.
    transcriber.handleSlidingWindowUpdate(update(" ,. ", false), false);
    EXPECT_EQ(transcriber.displayTranscript(), QStringLiteral("**You:** hello"));
    transcriber.handleSlidingWindowUpdate(update("", false), false);
    EXPECT_EQ(transcriber.displayTranscript(), QString());
    // A confirmed update of white space commits nothing but clears the partial.
    transcriber.handleSlidingWindowUpdate(update("good", false), true);
    transcriber.handleSlidingWindowUpdate(update("  ", true), true);
    EXPECT_EQ(transcriber.displayTranscript(), QString());

    transcriber.handleSlidingWindowUpdate(update("hello", true), false);
    transcriber.handleSlidingWindowUpdate(update("there", true), false);
    transcriber.handleSlidingWindowUpdate(update("morning", true), true);
    transcriber.handleSlidingWindowUpdate(update("everyone", false), true);
    EXPECT_EQ(transcriber.displayTranscript(),
              QStringLiteral("**You:** hello\n\n**You:** there\n\n**Remote:** morning\n\n**Remote:** everyone"));
    EXPECT_EQ(updates.size(), 9);

    // The recognizers heard nothing, so stop adds nothing; later updates are ignored.
    const QString transcript = QCoro::waitFor(transcriber.stop());
    EXPECT_EQ(transcript, QStringLiteral("**You:** hello\n\n**You:** there\n\n**Remote:** morning"));
    transcriber.handleSlidingWindowUpdate(update("late", true), false);
    EXPECT_EQ(transcriber.committedTranscript(), transcript);
}

TEST(SlidingWindowText, MeaningfulContentNeedsALetterOrDigit)
{
    EXPECT_FALSE(hasMeaningfulContent(QStringLiteral(" ... , ! ")));
    EXPECT_FALSE(hasMeaningfulContent(QString()));
    EXPECT_TRUE(hasMeaningfulContent(QStringLiteral("— ok")));
    EXPECT_TRUE(hasMeaningfulContent(QStringLiteral("7")));
}
