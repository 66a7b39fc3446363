// The transcript editor's reading and writing of turns: which blocks give a speaker, what the
// text keeps, what saving leaves out, the speaker names offered and the copied text. To add a
// case, add a row to the table of its behaviour.

#include "views/meetingdetail/TranscriptTurns.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;

namespace {

struct ParseCase {
    const char* name;
    QString block;
    QString speaker;
    QString text;
};

QList<EditableTranscriptTurn> turns(std::initializer_list<std::pair<QString, QString>> list)
{
    QList<EditableTranscriptTurn> result;
    for (const auto& [speaker, text] : list)
        result.append({QUuid::createUuid(), speaker, text});
    return result;
}

}  // namespace

TEST(TranscriptTurns, ParsesOneBlockIntoSpeakerAndText)
{
    const ParseCase cases[] = {
        {"bold label", QStringLiteral("**Alice:** Hello there"), QStringLiteral("Alice"), QStringLiteral("Hello there")},
        {"closing marker before the colon", QStringLiteral("**Alice**: Hello there"), QStringLiteral("Alice"), QStringLiteral("Hello there")},
        {"plain label", QStringLiteral("Speaker A: fine"), QStringLiteral("Speaker A"), QStringLiteral("fine")},
        {"first colon decides", QStringLiteral("Bob: meet at 10:30 today"), QStringLiteral("Bob"), QStringLiteral("meet at 10:30 today")},
        {"no colon on the first line", QStringLiteral("just words\nand: more"), QString(), QStringLiteral("just words\nand: more")},
        {"bullet", QStringLiteral("* item: one"), QString(), QStringLiteral("* item: one")},
        {"three asterisks", QStringLiteral("***Alice:** hi"), QString(), QStringLiteral("***Alice:** hi")},
        {"nothing after the colon", QStringLiteral("**You:**"), QStringLiteral("You"), QString()},
        {"text keeps inner markers", QStringLiteral("**You:** a **bold** word"), QStringLiteral("You"), QStringLiteral("a **bold** word")},
        {"unicode spaces around the label", QStringLiteral("\u00a0**Remote:**\u00a0said so"), QStringLiteral("Remote"), QStringLiteral("said so")},
    };
    for (const ParseCase& row : cases) {
        SCOPED_TRACE(row.name);
        const auto parsed = TranscriptTurns::parse(row.block);
        ASSERT_EQ(parsed.size(), 1);
        EXPECT_EQ(parsed[0].speaker, row.speaker);
        EXPECT_EQ(parsed[0].text, row.text);
    }
}

TEST(TranscriptTurns, EveryBlockIsOneTurnWithAFreshIdentity)
{
    const QString text = QStringLiteral("**You:** one\n\n\n\nno speaker here\n\n   \n\n**Remote:** two");
    const auto first = TranscriptTurns::parse(text);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[1].speaker, QString());
    EXPECT_EQ(first[1].text, QStringLiteral("no speaker here")) << "not merged into the turn before";
    const auto second = TranscriptTurns::parse(text);
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_TRUE(TranscriptTurns::parse(QStringLiteral(" \n\n\t")).isEmpty());
}

TEST(TranscriptTurns, SerializingLeavesOutEmptyTurnsAndBareSpeakers)
{
    EXPECT_EQ(TranscriptTurns::serialize(turns({{QStringLiteral(" You "), QStringLiteral(" hello ")},
                                                {QStringLiteral("Remote"), QStringLiteral("   ")},
                                                {QStringLiteral("  "), QStringLiteral("plain words")}})),
              QStringLiteral("**You:** hello\n\nplain words"));
    EXPECT_EQ(TranscriptTurns::serialize(turns({{QStringLiteral("You"), QStringLiteral("\n")}})), QString());
    // A turn holding a blank line is written as one block and read back as two.
    const QString written = TranscriptTurns::serialize(turns({{QStringLiteral("You"), QStringLiteral("first\n\nsecond")}}));
    EXPECT_EQ(TranscriptTurns::parse(written).size(), 2);
}

TEST(TranscriptTurns, RoundTripKeepsSpeakersAndWords)
{
    const QString stored = QStringLiteral("**You:** Good morning.\n\n**Speaker A:** The migration went well.\n\nNotes without speaker");
    EXPECT_EQ(TranscriptTurns::serialize(TranscriptTurns::parse(stored)), stored);
}

TEST(TranscriptTurns, SpeakerOptionsStartWithYouAndRemoteAndKeepFirstSeenOrder)
{
    EXPECT_EQ(TranscriptTurns::speakerOptions({QStringLiteral("Speaker A"), QStringLiteral("Speaker B")},
                                              turns({{QStringLiteral("Dana"), {}}, {QStringLiteral(" You "), {}},
                                                     {QString(), {}}, {QStringLiteral("Speaker A"), {}}, {QStringLiteral("dana"), {}}})),
              (QStringList{"You", "Remote", "Speaker A", "Speaker B", "Dana", "dana"}));
    EXPECT_EQ(TranscriptTurns::speakerOptions({}, {}), (QStringList{"You", "Remote"}));
}

TEST(TranscriptTurns, CopiedTextHasNoBoldMarkers)
{
    EXPECT_EQ(TranscriptTurns::plainCopyText(QStringLiteral("\n**You:** a **b**\n\n**Remote:** c \n")),
              QStringLiteral("You: a b\n\nRemote: c"));
    EXPECT_EQ(TranscriptTurns::plainCopyText(QStringLiteral("**** \n")), QString());
}
