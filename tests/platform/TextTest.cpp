// Grapheme counting, prefixes, trimming and case mapping on the texts where they differ from
// counting UTF-16 units. Add a row to the table for a new case.
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace tanvo;

// Expected counts follow the Unicode rules for grapheme clusters, so a row's count can be far
// below the text's size() in UTF-16 units.
TEST(TextGraphemes, CountsClustersNotCodeUnits)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype count;
    };
    // The flag row holds 5 units: two regional indicators of a surrogate pair each make one
    // cluster, and the exclamation mark the second. The family is 8 units, three emoji and two
    // joiners, yet one cluster. CR joins only a following LF, so a lone CR counts by itself.
    const Case cases[] = {
        {"empty", QString(), 0},
        {"ascii", QStringLiteral("hello"), 5},
        {"crlf is one", QStringLiteral("a\r\nb"), 3},
        {"lone cr", QStringLiteral("a\rb"), 3},
        {"combining accent", QStringLiteral("e\u0301t\u00e9"), 3},
        {"flag", QStringLiteral("\U0001F1E9\U0001F1EA!"), 2},
        {"family emoji", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::graphemeCount(c.text), c.count);
    }
}

TEST(TextGraphemes, PrefixAndSuffixNeverSplitACluster)
{
    // 8 units but 5 clusters: a, b, the flag (4 units), c, d. The counts passed below are
    // clusters, so a prefix of 3 is 6 units long.
    const QString text = QStringLiteral("ab\U0001F1E9\U0001F1EAcd");
    EXPECT_EQ(Text::graphemePrefix(text, 3), QStringLiteral("ab\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(Text::graphemePrefix(text, 2), QStringLiteral("ab"));
    // A count beyond the end gives the whole text.
    EXPECT_EQ(Text::graphemePrefix(text, 99), text);
    // Counted from the end, the flag is the third cluster and comes back with both its halves.
    EXPECT_EQ(Text::graphemeSuffix(text, 3), QStringLiteral("\U0001F1E9\U0001F1EAcd"));
    // CR LF is one cluster, so two clusters take three units here.
    EXPECT_EQ(Text::graphemePrefix(QStringLiteral("a\r\nb"), 2), QStringLiteral("a\r\n"));
}

TEST(TextTrimmingAndCase, UnicodeRules)
{
    // The no-break space and the line separator U+2028 count as white space as well; the space
    // between the words stays.
    EXPECT_EQ(Text::trimmed(QStringLiteral("\u00a0\t hi there\n\u2028")), QStringLiteral("hi there"));
    EXPECT_TRUE(Text::isBlank(QStringLiteral(" \n\t")));
    EXPECT_FALSE(Text::isBlank(QStringLiteral(" x ")));
    // Upper-casing can lengthen a text: ß becomes SS, 6 letters become 7, so an index into the
    // original does not carry over to the result.
    EXPECT_EQ(Text::upperCased(QStringLiteral("straße")), QStringLiteral("STRASSE"));
    EXPECT_EQ(Text::lowercased(QStringLiteral("ÀÉÎ Ω")), QStringLiteral("àéî ω"));
    // Only the first letter changes; "vital" keeps its small v.
    EXPECT_EQ(Text::capitalizedFirst(QStringLiteral("élan vital")), QStringLiteral("Élan vital"));
}

TEST(TextTrimmingAndCase, FoldedTextsMatchAcrossCase)
{
    // Folding turns ß into ss, which lower-casing would not, so both spellings end as the same
    // bytes.
    EXPECT_EQ(Text::caseFoldedUtf8(QStringLiteral("STRASSE")), Text::caseFoldedUtf8(QStringLiteral("Straße")));
    EXPECT_EQ(Text::caseFoldedUtf8(QStringLiteral("ÀÉÎ Ω")), QStringLiteral("àéî ω").toUtf8());
    // Folded texts can be searched as plain bytes: a match needs no further case handling, even
    // when it ends in the middle of a word.
    EXPECT_TRUE(Text::caseFoldedUtf8(QStringLiteral("Notes from ACME Corp")).contains(Text::caseFoldedUtf8(QStringLiteral("acme c"))));
    EXPECT_TRUE(Text::caseFoldedUtf8(QString()).isEmpty());
    // Folding UTF-8 straight from its bytes gives the same, ASCII and not, into a reused buffer
    // that a longer text before left longer.
    std::string folded;
    // The order matters: the longest text goes first, so a fold that failed to shorten the buffer
    // would leave its tail behind the later ones. The empty text must leave the buffer empty.
    for (const char* text : {"A much LONGER first text, Q3 [OK]", "Ünïcode STRASSE Straße", "plain", "", "ΣΑΣ"}) {
        Text::caseFoldUtf8(text, folded);
        EXPECT_EQ(QByteArray::fromStdString(folded), Text::caseFoldedUtf8(QString::fromUtf8(text))) << text;
    }
}

TEST(TextSplit, KeepsEmptyParts)
{
    EXPECT_EQ(Text::split(QStringLiteral("a,,b"), u","), (QStringList{"a", "", "b"}));
    // An empty text gives one empty part, not an empty list, so a caller can count on a first
    // element.
    EXPECT_EQ(Text::split(QString(), u","), (QStringList{""}));
}

TEST(TextOrders, StandardAndCaseInsensitiveOrdersAndSearchForms)
{
    // A run of digits compares by its value, 9 before 10. The same pair goes the other way in the
    // case-insensitive order below, where the character 9 comes after 1.
    EXPECT_LT(Text::localizedStandardCompare(u"Alpha 9", u"alpha 10"), 0);
    EXPECT_GT(Text::localizedStandardCompare(u"zeta", u"Alpha"), 0);
    EXPECT_EQ(Text::localizedCaseInsensitiveCompare(u"bob", u"BOB"), 0);
    EXPECT_GT(Text::localizedCaseInsensitiveCompare(u"Alpha 9", u"alpha 10"), 0) << "digits compared as text";
    // Canonically equal spellings search alike; accents stay significant.
    EXPECT_EQ(Text::lowercasedForSearch(u"CAFE\u0301"), Text::lowercasedForSearch(u"Caf\u00e9"));
    EXPECT_NE(Text::lowercasedForSearch(u"Cafe"), Text::lowercasedForSearch(u"Caf\u00e9"));
}

TEST(TextLayout, BreakOpportunitiesGoOnlyIntoRunsTooLongToWrap)
{
    const QChar zeroWidthSpace(0x200B);
    struct Case {
        const char* name;
        QString text;
        qsizetype breaks;  // zero-width spaces added
    };
    // The default limit is 200 units between breaks: 200 need none, 201 need one, and 1000 fall
    // into five pieces with four breaks. A space or an existing zero-width space starts the count
    // again, so 150 + 150 around one stays as it is although the text has 301 units.
    const Case cases[] = {
        {"short text", QStringLiteral("We ship on Friday."), 0},
        {"long text of words", QString(QStringLiteral("word ")).repeated(1000), 0},
        {"a run of exactly the limit", QString(200, u'a'), 0},
        {"one character more", QString(201, u'a'), 1},
        {"a hash of a thousand digits", QString(1000, u'f'), 4},
        {"a space already breaks it", QString(150, u'a') + u' ' + QString(150, u'b'), 0},
        {"an existing break counts", QString(150, u'a') + zeroWidthSpace + QString(150, u'b'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = Text::withBreakOpportunities(c.text);
        EXPECT_EQ(broken.size() - c.text.size(), c.breaks);
        // Zero-width spaces are removed from both sides because one row already holds one.
        EXPECT_EQ(QString(broken).remove(zeroWidthSpace), QString(c.text).remove(zeroWidthSpace)) << "nothing else changes";
    }
    // Never between the halves of a character.
    const QString faces = QString(QStringLiteral("\U0001F600")).repeated(300);
    const QString broken = Text::withBreakOpportunities(faces);
    // Looks at the unit after each break: a low surrogate there would mean that the break parted
    // an emoji from its first half.
    for (qsizetype i = broken.indexOf(zeroWidthSpace); i >= 0; i = broken.indexOf(zeroWidthSpace, i + 1))
        EXPECT_FALSE(broken.at(i + 1).isLowSurrogate()) << i;
    // Each face is two units. A limit of 3 would end inside the second face, so the cut falls back
    // to 2; a limit of 4 fits two faces exactly.
    EXPECT_EQ(Text::startWithin(faces, 3), faces.left(2));
    EXPECT_EQ(Text::startWithin(faces, 4), faces.left(4));
    EXPECT_EQ(Text::startWithin(faces, 10'000), faces);
}

TEST(TextLayout, BreakOpportunitiesNeverSplitAnEmojiSequence)
{
    // Runs of joined emoji, skin tones and flags get their breaks between clusters only.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD");
    const QString flags = QString::fromUtf8("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7");
    // The lengths are 11, 4 and 8 units. The last is a pair of flags, repeated as one.
    for (const QString& cluster : {family, thumb, flags}) {
        SCOPED_TRACE(cluster.toStdString());
        const QString run = cluster.repeated(400);
        const QString broken = Text::withBreakOpportunities(run, 200);
        const QStringList parts = broken.split(QChar(0x200B));
        EXPECT_GT(parts.size(), 5);
        // A piece must be a whole number of repeats. For the flags this is stricter than whole
        // clusters, as a break between the two flags of a pair would fail too; it holds because 25
        // pairs fill the limit of 200 exactly.
        for (const QString& part : parts)
            EXPECT_EQ(part.size() % cluster.size(), 0) << "a break inside a sequence";
    }
}

TEST(TextLayout, EmojiJoinedOnAndOnGetBreaksBetweenTheirSequences)
{
    // Families joined to each other by zero-width joiners make one endless cluster that no font
    // draws as one glyph: it gets breaks after the joiner between two families, so each piece
    // is one family wide, even when the run is shorter than the longest run without a break.
    // Sequences the fonts draw, a letter under many marks and families side by side unjoined
    // keep their clusters whole.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString toned = QString::fromUtf8("\U0001F469\U0001F3FD\u200D\U0001F91D\u200D\U0001F468\U0001F3FF");
    const QString joiner = QStringLiteral("\u200D");
    // Twenty joined families are 20 × 11 + 19 = 239 units. Two are only 23 and stay unbroken, so
    // joining alone does not bring a break. The letter under marks is one cluster of 5001 units,
    // given a limit well above that.
    struct Case {
        const char* name;
        QString text;
        qsizetype longestRun;
        QString piece;  // every piece between breaks is made of these ("" when no break is wanted)
    } cases[] = {
        {"a thousand families joined", QStringList(1000, family).join(joiner), 200, family + joiner},
        {"twenty families joined", QStringList(20, family).join(joiner), 200, family + joiner},
        {"people with skin tones joined", QStringList(40, toned).join(joiner), 200, toned + joiner},
        {"one family", family, 200, QString()},
        {"two families joined", family + joiner + family, 200, QString()},
        {"a letter under many marks", QStringLiteral("a") + QString(5000, QChar(0x0301)), 100'000, QString()},
        {"families side by side", family.repeated(15), 200, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = Text::withBreakOpportunities(c.text, c.longestRun);
        EXPECT_EQ(QString(broken).remove(QChar(0x200B)), c.text) << "nothing else changes";
        // Without a piece the text must come back unchanged, and there are no parts to look at.
        if (c.piece.isEmpty()) {
            EXPECT_EQ(broken, c.text);
            continue;
        }
        const QStringList parts = broken.split(QChar(0x200B));
        EXPECT_GT(parts.size(), 2);
        // One sequence and its joiner each, the last without the joiner.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            EXPECT_EQ(parts.at(i), c.piece) << i;
        // Only joiners between sequences are followed by a break. The last family has none after
        // it, so its part is one unit shorter than the others.
        EXPECT_EQ(parts.last(), c.piece.chopped(1));
    }
}

TEST(TextLayout, TheShownStartIsBoundedByWhatItCostsToLayOut)
{
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
    struct Case {
        const char* name;
        QString text;
        qsizetype budget;
        // In UTF-16 units, not in clusters or cost.
        qsizetype shownLength;
    } cases[] = {
        {"plain letters cost one each", QString(5000, u'x'), 1000, 1000},
        {"a text within the budget is whole", QStringLiteral("short"), 1000, 5},
        // A family: 11 units and three joiners after emoji (500 each).
        {"joined emoji cost a thousand and more", family.repeated(100), 15'110, 10 * family.size()},
        {"a flag: two regional indicators", flag.repeated(100), 3 * 604, 3 * flag.size()},
        // Never half a sequence: the cut goes back to where the cluster began.
        {"a cut inside a family goes back to its start", family.repeated(100), 15'110 + 600, 10 * family.size()},
        {"a letter under many marks is cut where the budget ends", QStringLiteral("a") + QString(10'000, QChar(0x0301)), 500, 500},
    };
    // One family costs 11 + 3 × 500 = 1511, so 15,110 pays for ten; 600 more pays for only part of
    // an eleventh, which is left out whole. A flag costs 604, its 4 units and 600 on top. The
    // letter under marks is the exception to whole clusters: it is one cluster larger than the
    // budget, and is cut inside at 500 rather than shown as nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::startWithinLayoutCost(c.text, c.budget).size(), c.shownLength);
    }
    EXPECT_EQ(Text::layoutCost(family), 11 + 3 * 500);
    EXPECT_EQ(Text::layoutCost(QStringLiteral("plain")), 5);
    // Joiners in a script that needs them cost nothing more.
    EXPECT_EQ(Text::layoutCost(QString::fromUtf8("\u0915\u094D\u200D")), 3);
}

TEST(TextLayout, DisplayTitlesAreCutAtACharacterCountAndALayoutCost)
{
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString marks = QStringLiteral("a") + QString(1'000'000, QChar(0x0301));
    // 1000 letters of 21 units each with their marks. 19 of them take 399 units and a twentieth
    // would pass 400, so this title is cut long before it reaches 200 characters.
    QString zalgo;
    for (int i = 0; i < 1000; ++i)
        zalgo += QStringLiteral("z") + QString(20, QChar(0x0300));
    // Several bounds apply and the first one reached decides. Two families cost 3022 and a third
    // would make 4533, over 4,000; the 11 plain characters of "Family day " add only 11, so two
    // still fit after them. 200 letters with an accent each take exactly 400 units and are all
    // kept. The ellipsis comes on top of these bounds, and only when something was cut.
    struct Case {
        const char* name;
        QString title;
        QString shown;
    } cases[] = {
        {"a short title stays", QStringLiteral("Weekly sync"), QStringLiteral("Weekly sync")},
        {"accents stay whole", QStringLiteral("Caf\u00e9 e\u0301"), QStringLiteral("Caf\u00e9 e\u0301")},
        {"a long title keeps 200 characters", QString(300, u'x'), QString(200, u'x') + QChar(0x2026)},
        {"a letter under a million marks keeps 31 of them", marks, marks.left(32) + QChar(0x2026)},
        {"twenty marks a letter: as many letters with theirs as 400 units hold", zalgo, zalgo.left(19 * 21) + QChar(0x2026)},
        {"joined emoji: as many as a layout cost of 4,000 holds", family.repeated(100), family.repeated(2) + QChar(0x2026)},
        {"joined emoji among words: the words before them and as many as fit", QStringLiteral("Family day ") + family.repeated(3),
         QStringLiteral("Family day ") + family.repeated(2) + QChar(0x2026)},
        {"a title of one joined emoji stays", family, family},
        {"a long title of accented letters keeps 200 of them", QStringLiteral("e\u0301").repeated(300),
         QStringLiteral("e\u0301").repeated(200) + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::displayTitle(c.title), c.shown);
    }
}
