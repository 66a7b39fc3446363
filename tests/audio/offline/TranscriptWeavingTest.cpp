// The speech service's pure transcript steps: labelling recognized tokens from speaker
// segments, cutting a channel into turns, weaving two channels by time, removing microphone
// echoes and labelling remote speakers. Each table row names the behaviour it pins.

#include "audio/TranscriptFormat.h"
#include "audio/VoxwellService.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// One recognized word of a test channel, with its start and end in seconds.
struct Word {
    const char* text;
    double start;
    double end;
};

// Builds a recognition whose plain text and token times agree: the words joined by single spaces,
// and one token per word. An empty word list gives empty text and no tokens.
speech::BatchRecognition recognition(std::initializer_list<Word> words, double duration = 0)
{
    speech::BatchRecognition result;
    for (const Word& word : words) {
        if (!result.text.empty())
            result.text += ' ';
        result.text += word.text;
        // The size is read before the token is added, so the tokens are numbered from 0. The
        // word-start mark shows that each token begins a new word rather than continuing the one
        // before.
        result.tokenTimings.push_back({speech::wordStartMark + word.text, int(result.tokenTimings.size()), word.start, word.end, 1});
    }
    result.duration = duration;
    return result;
}

// Times are floats here while token times are doubles, so a value such as 0.2 differs slightly
// between the two; the tests keep tokens away from edges where that could change the speaker.
DiarizedSpeakerSegment segment(const char* speaker, float start, float end)
{
    DiarizedSpeakerSegment s;
    s.speakerId = QString::fromLatin1(speaker);
    s.startTimeSeconds = start;
    s.endTimeSeconds = end;
    return s;
}

}  // namespace

TEST(FormatDiarizedTranscript, LabelsTokensBySpeakerInOrderOfFirstStart)
{
    const auto words = recognition({{"hello", 0.1, 0.4}, {"there", 0.5, 0.9}, {"hi", 2.1, 2.3}, {"again", 2.4, 2.8},
                                    {"bye", 4.2, 4.5}});
    const QString text = QString::fromStdString(words.text);
    struct Case {
        const char* name;
        std::vector<DiarizedSpeakerSegment> segments;
        QString expected;
    };
    // In the lettering row the segments are passed out of time order on purpose: Speaker_1 comes
    // first in the list but starts at 2 s, after Speaker_0 at 0 s, so it gets B. In the gap row
    // "hi" starts 1.1 s after x ends and only 0.1 s before y.
    const Case cases[] = {
        {"no segments: the text unchanged", {}, text},
        {"one speaker: one turn", {segment("Speaker_3", 0, 5)}, QStringLiteral("**Speaker A:** hello there hi again bye")},
        // The diarizer's identifiers do not decide the letters: the first to speak is A.
        {"lettered by start, not identifier",
         {segment("Speaker_1", 2, 3), segment("Speaker_0", 0, 1), segment("Speaker_0", 4, 5)},
         QStringLiteral("**Speaker A:** hello there\n\n**Speaker B:** hi again\n\n**Speaker A:** bye")},
        // The token at 1.5-ish lies in a gap: the nearer edge wins; "hi" (2.2) is nearer B's start.
        {"gap takes the nearest edge", {segment("x", 0, 1), segment("y", 2.2f, 5)},
         QStringLiteral("**Speaker A:** hello there\n\n**Speaker B:** hi again bye")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoxwellService::formatDiarizedTranscript(text, words.tokenTimings, c.segments, {}, 5.0), c.expected);
    }
}

TEST(FormatDiarizedTranscript, AlternatingTokensGiveOneTokenTurns)
{
    const auto words = recognition({{"one", 0.0, 0.2}, {"two", 0.2, 0.4}, {"three", 0.4, 0.6}});
    // The middles of the tokens, 0.1, 0.3 and 0.5 s, fall inside a, b and a, so the shared edges
    // at 0.2 and 0.4 s decide nothing. A change of speaker opens a new turn however short the turn
    // before it was.
    const std::vector<DiarizedSpeakerSegment> segments = {segment("a", 0, 0.2f), segment("b", 0.2f, 0.4f), segment("a", 0.4f, 0.6f)};
    EXPECT_EQ(VoxwellService::formatDiarizedTranscript(QString::fromStdString(words.text), words.tokenTimings, segments, {}, 1),
              QStringLiteral("**Speaker A:** one\n\n**Speaker B:** two\n\n**Speaker A:** three"));
}

TEST(FormatDiarizedTranscript, WithoutTokenTimesSpreadsWordsOverTheDuration)
{
    // Each word is placed in the middle of its equal share: the third is at 2.5 * 4 / 4 = 2.5 s,
    // inside b. The edge at 2 s therefore falls between the second and third word.
    const std::vector<DiarizedSpeakerSegment> segments = {segment("a", 0, 2), segment("b", 2, 4)};
    // Four words over 4 s sit at 0.5, 1.5, 2.5 and 3.5 s.
    EXPECT_EQ(VoxwellService::formatDiarizedTranscript(QStringLiteral("one two  three four"), {}, segments, {}, 4),
              QStringLiteral("**Speaker A:** one two\n\n**Speaker B:** three four"));
    // With no duration the words cannot be placed in time, so the text comes back without labels
    // although segments exist. Blank text is also returned exactly as given, spaces included.
    EXPECT_EQ(VoxwellService::formatDiarizedTranscript(QStringLiteral("one two"), {}, segments, {}, 0), QStringLiteral("one two"));
    EXPECT_EQ(VoxwellService::formatDiarizedTranscript(QStringLiteral("  "), {}, segments, {}, 4), QStringLiteral("  "));
}

TEST(SpeakerLabel, ContainingSegmentThenNearestEdge)
{
    const std::vector<DiarizedSpeakerSegment> sorted = {segment("a", 0, 1), segment("b", 2, 3)};
    const QHash<QString, QString> labels = {{QStringLiteral("a"), QStringLiteral("Speaker A")},
                                            {QStringLiteral("b"), QStringLiteral("Speaker B")}};
    struct Case {
        float time;
        const char* expected;
    };
    // The gap runs from 1 to 2 s. At 1.4 s the distances are 0.4 and 0.6, so a wins; 1.5 s is a
    // tie and goes to the earlier segment; 1.6 s is nearer to b. A time after the last segment
    // takes that segment's speaker.
    const Case cases[] = {{0.0f, "Speaker A"}, {1.0f, "Speaker A"}, {1.4f, "Speaker A"}, {1.5f, "Speaker A"},
                          {1.6f, "Speaker B"}, {2.0f, "Speaker B"}, {9.0f, "Speaker B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(VoxwellService::speakerLabel(c.time, sorted, labels), QString::fromLatin1(c.expected));
    }
    // Both missing inputs end in the same default: no segments at all, or a segment whose
    // identifier has no entry in the labels. A caller gets a usable label either way.
    EXPECT_EQ(VoxwellService::speakerLabel(1, {}, labels), QStringLiteral("Speaker A"));
    EXPECT_EQ(VoxwellService::speakerLabel(0.5f, sorted, {}), QStringLiteral("Speaker A"));
}

TEST(SpeakerLabel, TwentySeventhSpeakerIsDoubleLettered)
{
    std::vector<DiarizedSpeakerSegment> sorted;
    // The pointer from qPrintable lives only until the end of the statement, which is enough
    // because segment() copies the characters into a QString.
    for (int i = 0; i < 28; ++i)
        sorted.push_back(segment(qPrintable(QString::number(i)), float(i), float(i) + 1));
    // Letters follow the order of the segments, not of the identifiers. Sorted as text, "25" would
    // come after "19", "2" and "20" to "24", at index 18, and would be Speaker S instead of Z.
    const auto labels = VoxwellService::letterSpeakers(sorted);
    EXPECT_EQ(labels.value(QStringLiteral("25")), QStringLiteral("Speaker Z"));
    EXPECT_EQ(labels.value(QStringLiteral("26")), QStringLiteral("Speaker AA"));
    EXPECT_EQ(labels.value(QStringLiteral("27")), QStringLiteral("Speaker AB"));
}

TEST(ChannelTurns, SilenceOfMoreThanOneAndAHalfSecondsStartsATurn)
{
    struct Case {
        const char* name;
        double secondStart;
        std::size_t turns;
    };
    // The silence is measured from the end of "a" at 1.0 s to the start of "b": 2.5 leaves exactly
    // 1.5 s, which still continues the turn, and 2.51 leaves 1.51 s, which does not.
    const Case cases[] = {{"1.5 s continues", 2.5, 1}, {"1.51 s starts anew", 2.51, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto turns = VoxwellService::makeChannelTurns(recognition({{"a", 0.5, 1.0}, {"b", c.secondStart, 3.0}}),
                                                            QStringLiteral("You"));
        // This has to stop the test on a mismatch, since front() and back() on an empty vector are
        // undefined. With one turn both refer to the same element, which then spans 0.5 to 3.0 s.
        ASSERT_EQ(turns.size(), c.turns);
        EXPECT_EQ(turns.front().start, 0.5);
        EXPECT_EQ(turns.back().end, 3.0);
        EXPECT_EQ(turns.front().speaker, QStringLiteral("You"));
    }
    EXPECT_TRUE(VoxwellService::makeChannelTurns(std::nullopt, QStringLiteral("You")).empty());

    // Text without token times cannot be cut at silences, so it becomes one trimmed turn from 0 to
    // the whole duration. If nothing is left after trimming, there is no turn at all.
    speech::BatchRecognition untimed;
    untimed.text = " just text \n";
    untimed.duration = 7.5;
    const auto turns = VoxwellService::makeChannelTurns(untimed, QStringLiteral("Remote"));
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns.front().text, QStringLiteral("just text"));
    EXPECT_EQ(turns.front().start, 0);
    EXPECT_EQ(turns.front().end, 7.5);
    untimed.text = "  ";
    EXPECT_TRUE(VoxwellService::makeChannelTurns(untimed, QStringLiteral("Remote")).empty());
}

TEST(WeaveChannelTranscripts, TurnsOfBothChannelsByTime)
{
    // The microphone is silent from 3 to 7 s, which cuts it into two turns, and the remote turn
    // starting at 4 s sorts between them.
    const auto mic = recognition({{"we", 0.0, 1.0}, {"start", 1.0, 3.0}, {"and", 7.0, 8.0}, {"finish", 8.0, 9.0}});
    const auto system = recognition({{"remote", 4.0, 5.0}, {"talks", 5.0, 6.0}});
    EXPECT_EQ(VoxwellService::weaveChannelTranscripts(mic, system),
              QStringLiteral("**You:** we start\n\n**Remote:** remote talks\n\n**You:** and finish"));
    // Without the remote turn the two microphone turns are merged whatever the silence.
    EXPECT_EQ(VoxwellService::weaveChannelTranscripts(mic, std::nullopt), QStringLiteral("**You:** we start and finish"));
    // Equal starts: the microphone turn first.
    EXPECT_EQ(VoxwellService::weaveChannelTranscripts(recognition({{"mine", 1, 2}}), recognition({{"theirs", 1, 2}})),
              QStringLiteral("**You:** mine\n\n**Remote:** theirs"));
    // Two absent channels are not an error: the result is an empty string with no label.
    EXPECT_EQ(VoxwellService::weaveChannelTranscripts(std::nullopt, std::nullopt), QString());
}

// The woven turns keep the recognizer's times, so the meeting stores where each turn starts
// and a highlight lands on its moment; they render to exactly the woven transcript.
TEST(WeaveChannelTranscripts, TurnsKeepTheirTimes)
{
    // A turn runs from the start of its first word to the end of its last: "we start" is 0.5 to
    // 3.0 s, and "and finish" is 7.0 to 9.5 s.
    const auto mic = recognition({{"we", 0.5, 1.0}, {"start", 1.0, 3.0}, {"and", 7.0, 8.0}, {"finish", 8.0, 9.5}});
    const auto system = recognition({{"remote", 4.0, 5.0}, {"talks", 5.0, 6.0}});
    const auto turns = VoxwellService::weaveChannelTurns(mic, system);
    const QList<TranscriptSegment> segments = TranscriptFormat::segmentsOf(turns);
    // Stops the test before the loop and the identifier check index into a list that is too short.
    ASSERT_EQ(segments.size(), 3);
    const struct {
        const char* speaker;
        double start;
        double end;
        const char* text;
    } expected[] = {{"You", 0.5, 3.0, "we start"}, {"Remote", 4.0, 6.0, "remote talks"}, {"You", 7.0, 9.5, "and finish"}};
    for (int at = 0; at < 3; ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(segments[at].speaker, QString::fromLatin1(expected[at].speaker));
        EXPECT_DOUBLE_EQ(segments[at].startTime, expected[at].start);
        EXPECT_DOUBLE_EQ(segments[at].endTime, expected[at].end);
        EXPECT_EQ(segments[at].text, QString::fromLatin1(expected[at].text));
    }
    // Two segments made from the same list of turns must be distinguishable by identifier, not
    // only by their text or time.
    EXPECT_NE(segments[0].id, segments[1].id);
    EXPECT_EQ(VoxwellService::renderTurns(turns), VoxwellService::weaveChannelTranscripts(mic, system));

    // A diarized recording's turns carry the times of their words as well.
    const auto words = recognition({{"hello", 0.1, 0.4}, {"there", 0.5, 0.9}, {"hi", 2.1, 2.3}});
    const auto diarized = VoxwellService::diarizedTurns(QString::fromStdString(words.text), words.tokenTimings,
                                                        {segment("a", 0, 1), segment("b", 2, 3)}, {}, 3);
    ASSERT_EQ(diarized.size(), 2u);
    EXPECT_EQ(diarized[1].speaker, QStringLiteral("Speaker B"));
    // The start is that of the word "hi", not the 2 s at which the diarizer's segment b begins.
    EXPECT_DOUBLE_EQ(diarized[1].start, 2.1);
    EXPECT_EQ(diarized[1].text, QStringLiteral("hi"));
}

TEST(RemoveMicEchoTurns, DropsMicrophoneTurnsThatRepeatRemoteSpeech)
{
    // Every turn lasts one second, so the offset between two turns is the same whether taken from
    // their starts or their ends.
    auto turn = [](const char* speaker, double start, const char* text) {
        return ChannelTurn{QString::fromLatin1(speaker), start, start + 1, QString::fromLatin1(text)};
    };
    struct Case {
        const char* name;
        ChannelTurn you;
        ChannelTurn remote;
        bool dropped;
    };
    // The first row has an extra "the" before "review" on the remote side, so a plain substring
    // search would miss this echo. The two rows with the same four words bracket the time limit:
    // an offset of 2.4 s is still an echo and 2.6 s is not. The last row shows that speaking at
    // the same moment is not enough without matching words.
    const Case cases[] = {
        {"one word missing of six, 1 s later", turn("You", 11, "the budget is ready for review"),
         turn("Remote", 10, "the budget is ready for the review"), true},
        {"three words are too few", turn("You", 11, "budget is ready"), turn("Remote", 10, "the budget is ready"), false},
        {"four words inside a longer turn 2.4 s earlier", turn("You", 12.4, "is ready for review"),
         turn("Remote", 10, "the budget is ready for review today"), true},
        {"the same 2.6 s earlier", turn("You", 12.6, "is ready for review"),
         turn("Remote", 10, "the budget is ready for review today"), false},
        {"different words", turn("You", 10, "I will call the vendor later"), turn("Remote", 10, "the budget is ready for review"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = VoxwellService::removeMicEchoTurns({c.remote, c.you});
        EXPECT_EQ(kept.size(), c.dropped ? 1u : 2u);
        // Only the microphone turn may be dropped; the remote turn stays in each row, whichever of
        // the two started later.
        EXPECT_EQ(kept.front().speaker, QStringLiteral("Remote"));
    }
    // With no remote turn there is nothing to be an echo of, so even a microphone turn without
    // words is kept.
    const std::vector<ChannelTurn> onlyYou = {turn("You", 0, "  ")};
    EXPECT_EQ(VoxwellService::removeMicEchoTurns(onlyYou).size(), 1u);
}

TEST(RemoteTurns, LabelledBySegmentsOrRemoteWithoutThem)
{
    const auto system = recognition({{"alpha", 0.0, 0.5}, {"beta", 0.6, 1.0}, {"gamma", 1.1, 1.5}, {"delta", 1.6, 2.0}});
    const std::vector<DiarizedSpeakerSegment> segments = {segment("Speaker_1", 1.05f, 2.0f), segment("Speaker_0", 0, 1.05f)};
    // The segments are swapped by hand into start order, because the letters follow the order
    // given: Speaker_0 starts at 0 s and becomes A. The edge at 1.05 s lies in the pause between
    // "beta" and "gamma".
    std::vector<DiarizedSpeakerSegment> sorted = {segments[1], segments[0]};
    const auto labels = VoxwellService::letterSpeakers(sorted);
    const auto turns = VoxwellService::makeRemoteTurns(system, sorted, labels, segments);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].speaker, QStringLiteral("Speaker A"));
    // The leading space belongs to the result: remote turns keep the space before their first
    // word, so code that compares or shows this text has to allow for it.
    EXPECT_EQ(turns[0].text, QStringLiteral(" alpha beta"));
    EXPECT_EQ(turns[1].speaker, QStringLiteral("Speaker B"));

    // The name "Remote" is used only when there are no segments either; the whole channel is then
    // one turn.
    const auto single = VoxwellService::makeRemoteTurns(system, {}, {}, {});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].speaker, QStringLiteral("Remote"));
    // Segments without labels fall back to the first letter.
    EXPECT_EQ(VoxwellService::remoteSpeakerLabel(0.5f, {}, {}, segments), QStringLiteral("Speaker A"));
}
