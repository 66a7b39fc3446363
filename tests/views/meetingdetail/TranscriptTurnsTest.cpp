// The transcript editor's reading and writing of turns: which blocks give a speaker, what the
// text keeps, what saving leaves out, the speaker names offered and the copied text. To add a
// case, add a row to the table of its behaviour.

#include "views/meetingdetail/TranscriptTurns.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks the functions of TranscriptTurns as plain text in and values out, with no store or view.
// Text is split into blocks at blank lines, parse() turns each block into a turn with a speaker
// and words, and serialize() writes turns back in one fixed form. A second group of tests covers
// shownPieces(), which cuts long blocks at line breaks for display and must lose nothing. PrintTo
// sits in Qt's namespace, where googletest finds it through the argument type, so a failed
// comparison prints readable strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;

namespace {

// One block with the speaker and text it should give. An empty speaker means the block had no
// usable label and its text is kept whole.
struct ParseCase {
    const char* name;
    QString block;
    QString speaker;
    QString text;
};

// Each turn gets a random id, so tests built on this compare speakers and words, not whole turns.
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
    // A label must end in a colon on the first line, and the first colon ends it: "Bob: meet at
    // 10:30 today" keeps "10:30" in the text. Bold markers may close before or after the colon. A
    // bullet or a third asterisk rules a label out, and the block then stays unchanged.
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
        // Stops before parsed[0] is read from an empty list.
        ASSERT_EQ(parsed.size(), 1);
        EXPECT_EQ(parsed[0].speaker, row.speaker);
        EXPECT_EQ(parsed[0].text, row.text);
    }
}

TEST(TranscriptTurns, EveryBlockIsOneTurnWithAFreshIdentity)
{
    // The extra line breaks and the block of three spaces give no turns, so three remain.
    const QString text = QStringLiteral("**You:** one\n\n\n\nno speaker here\n\n   \n\n**Remote:** two");
    const auto first = TranscriptTurns::parse(text);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[1].speaker, QString());
    EXPECT_EQ(first[1].text, QStringLiteral("no speaker here")) << "not merged into the turn before";
    const auto second = TranscriptTurns::parse(text);
    // Ids are made anew by each parse and cannot be used to match turns between two readings of
    // the same text.
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_TRUE(TranscriptTurns::parse(QStringLiteral(" \n\n\t")).isEmpty());
}

TEST(TranscriptTurns, SerializingLeavesOutEmptyTurnsAndBareSpeakers)
{
    // Speaker and words are trimmed: " You " with " hello " becomes "**You:** hello". Remote has
    // only spaces to say and is left out, label and all, while a blank speaker leaves the words
    // without a label.
    EXPECT_EQ(TranscriptTurns::serialize(turns({{QStringLiteral(" You "), QStringLiteral(" hello ")},
                                                {QStringLiteral("Remote"), QStringLiteral("   ")},
                                                {QStringLiteral("  "), QStringLiteral("plain words")}})),
              QStringLiteral("**You:** hello\n\nplain words"));
    EXPECT_EQ(TranscriptTurns::serialize(turns({{QStringLiteral("You"), QStringLiteral("\n")}})), QString());
    // A turn holding a blank line is written as one block and read back as two.
    const QString written = TranscriptTurns::serialize(turns({{QStringLiteral("You"), QStringLiteral("first\n\nsecond")}}));
    // The text written is "**You:** first", a blank line, then "second". The second block has no
    // label, so it comes back without a speaker.
    EXPECT_EQ(TranscriptTurns::parse(written).size(), 2);
}

TEST(TranscriptTurns, RoundTripKeepsSpeakersAndWords)
{
    // Already in the form serialize() writes: trimmed, one blank line between blocks, the colon
    // inside the bold label. Other accepted spellings, such as "**Alice**: ", would come back
    // rewritten and not equal.
    const QString stored = QStringLiteral("**You:** Good morning.\n\n**Speaker A:** The migration went well.\n\nNotes without speaker");
    EXPECT_EQ(TranscriptTurns::serialize(TranscriptTurns::parse(stored)), stored);
}

TEST(TranscriptTurns, SpeakerOptionsStartWithYouAndRemoteAndKeepFirstSeenOrder)
{
    // " You " is trimmed and already present, the empty speaker is skipped, and the second
    // "Speaker A" adds nothing. The comparison is case-sensitive, so "Dana" and "dana" are both
    // offered.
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

namespace {

// `count` turns of "**Speaker:** words", one a line, joined by `separator`.
QString transcriptOfTurns(int count, const QString& separator)
{
    // Even turns are You and odd ones Remote. With "\n" the result is one long block, with "\n\n"
    // a block for each turn.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("**%1:** turn %2 says we keep the release on the second of March")
                         .arg(i % 2 ? QStringLiteral("Remote") : QStringLiteral("You"))
                         .arg(i));
    return lines.join(separator);
}

struct PiecesCase {
    const char* name;
    QString transcript;
    qsizetype maximumLength;
    qsizetype pieces;  // how many pieces it is shown in (-1: as many as the bound makes)
};

}  // namespace

// The pieces a transcript is shown in are bounded, give back every block exactly, and are not
// cut finer than the bound needs (each piece and the next line of its block would not fit).
TEST(TranscriptTurns, ShownPiecesAreBoundedRunsOfWholeLines)
{
    const QString oneLineTurns = transcriptOfTurns(3000, QStringLiteral("\n"));
    const QString longLine = QString(5000, u'x');
    // Lengths include the line break. For "ab\ncd\nef" a bound of 5 takes "ab\ncd" (2 + 1 + 2) and
    // leaves "ef", so 2 pieces; a bound of 2 gives 3. The 5000-character line is never cut and
    // forms a piece alone between its neighbours. Lines of spaces do not end a block.
    const PiecesCase cases[] = {
        {"short blocks are a piece each", QStringLiteral("**You:** hi\n\n**Remote:** hello\nthere"), 2000, 2},
        {"nothing shown of blank text", QStringLiteral(" \n\n\t\n"), 2000, 0},
        {"turns one a line", oneLineTurns, 2000, -1},
        {"a bound of a single line", QStringLiteral("ab\ncd\nef"), 2, 3},
        {"the bound met exactly", QStringLiteral("ab\ncd\nef"), 5, 2},
        {"a line longer than the bound", QStringLiteral("**You:** a\n") + longLine + QStringLiteral("\n**Remote:** b\nc"), 100, 3},
        {"line ends with carriage returns", QStringLiteral("**You:** one\r\n**Remote:** two\r\n**You:** three"), 16, 3},
        {"blank-lined turns next to a long one",
         QStringLiteral("**You:** first\n\n") + transcriptOfTurns(200, QStringLiteral("\n")) + QStringLiteral("\n\n**Remote:** last"),
         1000, -1},
        {"lines of white space inside a block", QStringLiteral("a\n \n\tb\n  \nc"), 4, 3},
    };
    for (const PiecesCase& row : cases) {
        SCOPED_TRACE(row.name);
        const QList<TranscriptTurns::ShownPiece> pieces = TranscriptTurns::shownPieces(row.transcript, row.maximumLength);
        if (row.pieces >= 0)
            EXPECT_EQ(pieces.size(), row.pieces);
        // The pieces of each block, joined by line breaks, are the block.
        QStringList rejoined;
        for (const TranscriptTurns::ShownPiece& piece : pieces) {
            if (piece.continuesBlock) {
                // last() needs an entry to append to, so a first piece marked as continuing ends
                // the test here.
                ASSERT_FALSE(rejoined.isEmpty()) << "the first piece starts a block";
                rejoined.last() += u'\n' + piece.text;
            } else {
                rejoined.append(piece.text);
            }
        }
        // Equality with blocks() shows that no line was lost, moved or altered by the cutting.
        EXPECT_EQ(rejoined, TranscriptTurns::blocks(row.transcript));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString& text = pieces[i].text;
            // A piece may exceed the bound only when it is one line, because cuts are made at line
            // breaks alone.
            if (text.size() > row.maximumLength)
                EXPECT_FALSE(text.contains(u'\n')) << "piece " << i << " is longer than the bound and not a single line";
            if (i + 1 < pieces.size() && pieces[i + 1].continuesBlock) {
                const QString nextLine = pieces[i + 1].text.section(u'\n', 0, 0);
                // The 1 is the line break that would join the two: with a bound of 5, "ab\ncd" and
                // "ef" make 5 + 1 + 2 = 8, so the cut was needed. Pieces of different blocks are
                // not checked, as a new block starts a new piece however short the last one was.
                EXPECT_GT(text.size() + 1 + nextLine.size(), row.maximumLength) << "piece " << i << " could have taken the next line";
            }
        }
    }
}

// Turns apart by blank lines are shown as they were: a piece each, none continuing another.
TEST(TranscriptTurns, BlankLinedTurnsAreShownWhole)
{
    const QString transcript = transcriptOfTurns(50, QStringLiteral("\n\n"));
    // Called without a length, so this runs with the default bound, which each of these short
    // turns has to fit.
    const QList<TranscriptTurns::ShownPiece> pieces = TranscriptTurns::shownPieces(transcript);
    const QStringList blocks = TranscriptTurns::blocks(transcript);
    ASSERT_EQ(pieces.size(), blocks.size());
    for (qsizetype i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i], (TranscriptTurns::ShownPiece{blocks[i], false}));
}
