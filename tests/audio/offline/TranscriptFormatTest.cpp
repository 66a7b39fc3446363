// The transcript text shape: label stripping, re-labelling from speaker segments, speaker
// lettering beyond Z and the clock text of positions.

#include "audio/TranscriptFormat.h"

#include <gtest/gtest.h>

using namespace tanvo;

TEST(SpeakerLettering, lettersInOrderOfFirstAppearanceAndContinuesPastZWithLetters)
{
    SpeakerLettering lettering;
    EXPECT_EQ(lettering.labelFor(QStringLiteral("cluster_7")), QStringLiteral("Speaker A"));
    EXPECT_EQ(lettering.labelFor(QStringLiteral("cluster_2")), QStringLiteral("Speaker B"));
    // A repeated identifier keeps the letter it was first given, so cluster_7 is still A after
    // cluster_2 took B.
    EXPECT_EQ(lettering.labelFor(QStringLiteral("cluster_7")), QStringLiteral("Speaker A"));

    struct Case { int index; const char* label; };
    // Indexes are zero-based and the letters have no zero digit: 26 single letters are followed by
    // 26 * 26 = 676 pairs, so pairs span 26 to 701 and 702 is the first label of three letters.
    const Case cases[] = {{0, "Speaker A"}, {25, "Speaker Z"}, {26, "Speaker AA"}, {27, "Speaker AB"},
                          {51, "Speaker AZ"}, {52, "Speaker BA"}, {701, "Speaker ZZ"}, {702, "Speaker AAA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(SpeakerLettering::label(c.index), QString::fromLatin1(c.label));
    }
}

TEST(StripSpeakerLabels, removesEveryWritersLabelsAndJoinsParagraphs)
{
    struct Case { const char* input; const char* expected; };
    // The Agenda and Note rows show that a word with a colon at the start of a line is stripped
    // even when it names no speaker, so transcript text of that shape loses its first word.
    const Case cases[] = {
        {"**Speaker A:** Hello there.\n\n**You:** Hi.", "Hello there. Hi."},
        {"**Remote:** one\n\n**Speaker_3:** two", "one two"},
        {"Speaker B: bare label\nSpeaker_12: id label", "bare label id label"},
        {"You: mine\nRemote:  theirs", "mine theirs"},
        {"Agenda: budget\nNote:\tlater  ", "budget later"},
        {"no labels at all", "no labels at all"},
        {"\n\n  \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TranscriptFormat::stripSpeakerLabels(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(FormatSpeakerTranscript, labelsSentencesBySegmentAtTheStartOfTheirShare)
{
    // Four sentences over 40 s are placed at 0, 10, 20 and 30 s.
    const std::vector<SpeakerSegment> segments = {
        {QStringLiteral("s1"), 0, 15}, {QStringLiteral("s0"), 15, 25}, {QStringLiteral("s1"), 28, 40}};
    // The times 0 and 10 s lie in the first s1 segment, 20 s in s0 and 30 s in the second s1
    // segment. The old You and Remote labels have no influence, "!" and "?" come out as full
    // stops, and the last sentence ends without one.
    const QString result = TranscriptFormat::formatSpeakerTranscript(
        QStringLiteral("**You:** One. Two!\n\n**Remote:** Three? Four."), segments, 40);
    EXPECT_EQ(result, QStringLiteral("**Speaker A:** One. Two.\n\n**Speaker B:** Three.\n\n**Speaker A:** Four"));
    // Re-labelling again with the same segments gives the same text.
    EXPECT_EQ(TranscriptFormat::formatSpeakerTranscript(result, segments, 40), result);
}

TEST(FormatSpeakerTranscript, fallsBackToSpeakerA)
{
    EXPECT_EQ(TranscriptFormat::formatSpeakerTranscript(QStringLiteral("**Remote:** Hi"), {}, 60),
              QStringLiteral("**Speaker A:** Hi"));
    // Empty text still yields a label with its trailing space. Text made only of sentence marks
    // holds no sentence to place, so it is kept unchanged behind the label.
    EXPECT_EQ(TranscriptFormat::formatSpeakerTranscript(QString(), {}, 60), QStringLiteral("**Speaker A:** "));
    EXPECT_EQ(TranscriptFormat::formatSpeakerTranscript(QStringLiteral("...?!"), {{QStringLiteral("x"), 0, 60}}, 60),
              QStringLiteral("**Speaker A:** ...?!"));
    // The second sentence (at 30 s) falls into a gap and is "Speaker A" even though A is "late".
    const std::vector<SpeakerSegment> gap = {{QStringLiteral("late"), 0, 10}, {QStringLiteral("early"), 40, 60}};
    // Three sentences over 60 s start at 0, 20 and 40 s. The middle one lies between the segments
    // and joins the Speaker A paragraph; "Fine" starts exactly where "early" does and gets B.
    EXPECT_EQ(TranscriptFormat::formatSpeakerTranscript(QStringLiteral("Is it? Yes! Fine"), gap, 60),
              QStringLiteral("**Speaker A:** Is it. Yes.\n\n**Speaker B:** Fine"));
}

TEST(FormatSpeakerTranscript, twentySeventhSpeakerGetsALetterLabel)
{
    std::vector<SpeakerSegment> segments;
    QString text;
    for (int i = 0; i < 27; ++i) {
        // Sentence i starts at i seconds, where segment i - 1 ends and segment i begins. The
        // expected text needs the segment that begins there to win; otherwise Word26 would still
        // belong to speaker Z.
        segments.push_back({QStringLiteral("id%1").arg(i), double(i), double(i + 1)});
        text += QStringLiteral("Word%1. ").arg(i);
    }
    const QString result = TranscriptFormat::formatSpeakerTranscript(text, segments, 27);
    EXPECT_TRUE(result.endsWith(QStringLiteral("\n\n**Speaker Z:** Word25.\n\n**Speaker AA:** Word26"))) << result.toStdString();
    // The longer label is still recognised and stripped as a speaker label.
    EXPECT_FALSE(TranscriptFormat::stripSpeakerLabels(result).contains(QStringLiteral("Speaker")));
}

TEST(FormatTime, truncatesAndSwitchesToHoursAtOneHour)
{
    struct Case { double seconds; const char* text; };
    // Fractions are cut, never rounded up, so 3599.99 does not reach the hour form. Minutes are
    // padded to two digits only once there are hours: 3661.5 s is 1 h, 1 min and 1.5 s.
    const Case cases[] = {{0, "0:00"}, {59.9, "0:59"}, {60, "1:00"}, {3599, "59:59"}, {3599.99, "59:59"},
                          {3600, "1:00:00"}, {3661.5, "1:01:01"}, {36000, "10:00:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(TranscriptFormat::formatTime(c.seconds), QString::fromLatin1(c.text));
    }
}
