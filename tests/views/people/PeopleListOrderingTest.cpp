// The client and contact lists' derivations as pure functions: the search filter, the three
// orders with their tie rules, the section letters and their order, the sort mode's raw values,
// and the rows' last-meeting text and avatar colours. Each table row is one case; add a row to
// add a case.
#include "views/people/PeopleFormatting.h"
#include "views/people/PeopleListOrdering.h"
#include "views/people/PeopleRowsBuilder.h"

#include <QColor>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;
using Fields = PeopleListOrdering::Fields;

namespace {

// The ordering functions return positions in the records list instead of copies. This turns them
// back into names in the returned order, so each index must be valid for the same list.
QStringList namesOf(const QList<Fields>& records, const QList<int>& indices)
{
    QStringList names;
    for (const int index : indices)
        names.append(records[index].name);
    return names;
}

// Flattens a list so that a whole result compares with one literal. An empty list gives an empty
// string, which equals the null QString used as the expected value for no matches.
QString joined(const QStringList& list)
{
    return list.join(u'|');
}

}  // namespace

TEST(PeopleListFilter, MatchesNameEmailOrCompanyLowerCasedWithoutTrimming)
{
    const QList<Fields> records{
        {QStringLiteral("Acme"), QStringLiteral("ops@acme.io"), QStringLiteral("Road Runner Inc")},
        {QStringLiteral("Bob Smith"), {}, {}},
        {QStringLiteral("Caf\u00e9 Noir"), {}, {}},
        {QStringLiteral("Dana"), QStringLiteral("dana@x.io"), QStringLiteral("Globex")},
    };
    // The two accent cases together fix how text is compared. The decomposed search matches the
    // composed name, so both sides are brought to one form. Plain "cafe" must not match, so that
    // form has to be the composed one: decomposed, the name would begin with the letters c, a, f,
    // e and match. A single space finds Acme through its company "Road Runner Inc", which shows
    // that the search text is used untrimmed.
    const struct {
        QString search;
        QString expected;
    } cases[] = {
        {QString(), QStringLiteral("Acme|Bob Smith|Caf\u00e9 Noir|Dana")},
        {QStringLiteral(" "), QStringLiteral("Acme|Bob Smith|Caf\u00e9 Noir")},  // spaces in name or company
        {QStringLiteral("RUNNER"), QStringLiteral("Acme")},                       // company, any case
        {QStringLiteral("x.io"), QStringLiteral("Dana")},
        {QStringLiteral("cafe\u0301"), QStringLiteral("Caf\u00e9 Noir")},         // decomposed accent
        {QStringLiteral("cafe"), QString()},                                       // no accent folding
        {QStringLiteral("zzz"), QString()},
    };
    for (const auto& test : cases) {
        // Adds the search text to a failure message, since the cases share one assertion.
        SCOPED_TRACE(test.search.toStdString());
        EXPECT_EQ(joined(namesOf(records, PeopleListOrdering::filtered(records, test.search))), test.expected);
    }
}

TEST(PeopleListOrder, SortsStablyWithEachModesTieRules)
{
    // Two distinct times are enough: alpha and delta share March to form a tie, and beta is later
    // than both.
    const QDateTime march = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    const QDateTime april = march.addMonths(1);
    // Already in the base order (by name).
    const QList<Fields> records{
        {QStringLiteral("alpha"), {}, {}, 2, march},
        {QStringLiteral("Alpha"), {}, {}, 0, std::nullopt},
        {QStringLiteral("beta"), {}, {}, 5, april},
        {QStringLiteral("Gamma"), {}, {}, 2, std::nullopt},
        {QStringLiteral("delta"), {}, {}, 0, march},
    };
    // sorted() takes indices, so it can order a filtered subset as well. In this list, recent
    // order gives 2, 0, 4, 1, 3: April first, then the two March records, then the two without a
    // meeting. By meetings, the counts 2, 0, 5, 2, 0 give 2, 0, 3, 1, 4.
    const QList<int> all{0, 1, 2, 3, 4};
    // Letter case does not decide the order: delta comes before Gamma, although "G" has a lower
    // code point than "d". The names alpha and Alpha differ in case alone and stay as they were
    // given.
    EXPECT_EQ(joined(namesOf(records, PeopleListOrdering::sorted(records, all, PeopleSortMode::alphabetical))),
              QStringLiteral("alpha|Alpha|beta|delta|Gamma"));
    // Never met comes last; equal times keep the base order.
    EXPECT_EQ(joined(namesOf(records, PeopleListOrdering::sorted(records, all, PeopleSortMode::recent))),
              QStringLiteral("beta|alpha|delta|Alpha|Gamma"));
    // Equal counts keep the base order; none is hidden.
    EXPECT_EQ(joined(namesOf(records, PeopleListOrdering::sorted(records, all, PeopleSortMode::mostMeetings))),
              QStringLiteral("beta|alpha|Gamma|Alpha|delta"));
}

TEST(PeopleListSections, LettersIgnoreLeadingSpacesAndFoldNonLettersIntoHash)
{
    // The letter is the first character after leading white space, in upper case, or "#" when that
    // character is no letter or the name is blank. It can be longer than one QChar: the sharp s
    // becomes "SS" in upper case, and an "e" with a combining accent stays together as two code
    // units. Code that uses the letter must therefore treat it as a string.
    const struct {
        QString name;
        QString letter;
    } cases[] = {
        {QStringLiteral("  bob"), QStringLiteral("B")},
        {QStringLiteral("\tzed"), QStringLiteral("Z")},
        {QStringLiteral("42 Labs"), QStringLiteral("#")},
        {QStringLiteral("(Pending)"), QStringLiteral("#")},
        {QStringLiteral("\U0001F680 Rocket"), QStringLiteral("#")},
        {QString(), QStringLiteral("#")},
        {QStringLiteral("   "), QStringLiteral("#")},
        {QStringLiteral("\u00e9lan"), QStringLiteral("\u00c9")},
        {QStringLiteral("e\u0301lan"), QStringLiteral("E\u0301")},  // the whole cluster
        {QStringLiteral("\u00dfauer"), QStringLiteral("SS")},
        {QStringLiteral("\u5c71\u7530"), QStringLiteral("\u5c71")},  // no case, still a letter
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name.toStdString());
        EXPECT_EQ(PeopleListOrdering::sectionLetter(test.name), test.letter);
    }
}

// The records are given out of letter order, so the order of the groups must come from sections()
// itself.
TEST(PeopleListSections, AlphabeticalGroupsInCodePointOrderOtherModesGiveOneAllSection)
{
    const QList<Fields> records{
        {QStringLiteral("Zoe")}, {QStringLiteral("\u00e9mile")}, {QStringLiteral("Sam")}, {QStringLiteral("\u00dfauer")},
        {QStringLiteral("Tom")}, {QStringLiteral("1Password")}, {QStringLiteral("anna")}, {QStringLiteral("Anna")},
    };
    QList<int> all;
    for (int i = 0; i < records.size(); ++i)
        all.append(i);
    QStringList letters;
    // Each group is written as its letter and its size, so "A2" stands for anna and Anna together.
    for (const auto& section : PeopleListOrdering::sections(records, all, PeopleSortMode::alphabetical))
        letters.append(section.letter + QString::number(section.items.size()));
    // By code point "#" comes before the Latin capitals, "S" before the longer "SS", and the
    // accented E (U+00C9) after "Z", not next to a plain "E". The sizes add up to the eight
    // records, so none is lost or grouped twice.
    EXPECT_EQ(joined(letters), QStringLiteral("#1|A2|S1|SS1|T1|Z1|\u00c91"));

    for (const auto mode : {PeopleSortMode::recent, PeopleSortMode::mostMeetings}) {
        // With no records, these modes still return their single section, merely without items,
        // whereas alphabetical mode returns no section. An empty list of sections is therefore no
        // general test for an empty result.
        const auto sections = PeopleListOrdering::sections(records, {}, mode);
        ASSERT_EQ(sections.size(), 1);
        EXPECT_EQ(sections[0].letter, QStringLiteral("All"));
        EXPECT_TRUE(sections[0].items.isEmpty());
    }
    EXPECT_TRUE(PeopleListOrdering::sections(records, {}, PeopleSortMode::alphabetical).isEmpty());
}

TEST(PeopleListRowsBuilder, CollapsedSectionsKeepTheirHeaderAndCountAndTheSelectionIsMarked)
{
    PeopleRowsInput input;
    // Fields and rows are parallel lists: position i in both describes the same person, so they
    // are filled together. The name also serves as the id, which keeps the expected strings
    // readable.
    for (const QString& name : {QStringLiteral("Ann"), QStringLiteral("Bea"), QStringLiteral("Bob"), QStringLiteral("Cy")}) {
        input.fields.append({name});
        PeopleListEntry row;
        row.id = name;
        input.rows.append(row);
    }
    // Collapsing goes by section letter, while the selection goes by row id.
    input.collapsedSections = {QStringLiteral("B")};
    input.selectedID = QStringLiteral("Cy");
    QStringList keys;
    // Headers are written as letter, count and "+" or "-" for expanded or collapsed; rows as their
    // id, with "*" if selected.
    for (const auto& entry : buildPeopleRows(input).entries)
        keys.append(entry.isHeader ? entry.letter + QString::number(entry.count) + (entry.isExpanded ? "+" : "-")
                                   : entry.id + (entry.isSelected ? "*" : ""));
    // "B2-" still counts Bea and Bob although their rows are left out, so a header's count cannot
    // be taken from the rows that follow it.
    EXPECT_EQ(joined(keys), QStringLiteral("A1+|Ann|B2-|C1+|Cy*"));

    // The other orders have no headers and nothing to collapse.
    input.sortMode = PeopleSortMode::mostMeetings;
    // The "B" section is still marked as collapsed in this input, yet both its people must appear.
    // The search leaves out Ann and Cy, and as no meeting counts were set, the remaining two tie
    // and keep their given order.
    input.searchText = QStringLiteral("b");
    keys.clear();
    for (const auto& entry : buildPeopleRows(input).entries)
        keys.append(entry.id);
    EXPECT_EQ(joined(keys), QStringLiteral("Bea|Bob"));
}

TEST(PeopleSortMode, RawValuesAreTheTitlesAndOnlyThoseMakeAMode)
{
    // The title contains an en dash (U+2013). A plain hyphen or another letter case gives no mode,
    // so a title and the string looked up must match character for character.
    EXPECT_EQ(PeopleListOrdering::sortModeFromRawValue(QStringLiteral("A\u2013Z")), PeopleSortMode::alphabetical);
    EXPECT_EQ(PeopleListOrdering::sortModeFromRawValue(QStringLiteral("Recent")), PeopleSortMode::recent);
    EXPECT_EQ(PeopleListOrdering::sortModeFromRawValue(QStringLiteral("Top")), PeopleSortMode::mostMeetings);
    EXPECT_FALSE(PeopleListOrdering::sortModeFromRawValue(QStringLiteral("A-Z")).has_value());
    EXPECT_FALSE(PeopleListOrdering::sortModeFromRawValue(QStringLiteral("top")).has_value());
}

TEST(PeopleFormatting, LastMeetingTextByCalendarDayThenDaysThenDate)
{
    // Day boundaries depend on the time zone and month names on the locale, so both are fixed
    // here. They are process-wide settings and stay in force after this test.
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // Now is 20 March, 15:00. Fourteen hours back is 01:00 the same day, "today"; 36 hours back is
    // 03:00 on the 19th, "yesterday". 18 March, 23:00 is two calendar days back but 40 hours, so
    // one full day: "1d ago". Six days and 23 hours still gives "6d ago", and exactly seven days
    // switches to the date. Ten hours ahead falls on the 21st, so it is not "today" but zero full
    // days.
    const QDateTime now(QDate(2025, 3, 20), QTime(15, 0), Qt::UTC);
    const struct {
        QDateTime time;
        QString expected;
    } cases[] = {
        {now.addSecs(-3600 * 14), QStringLiteral("today")},
        {QDateTime(QDate(2025, 3, 19), QTime(0, 5), Qt::UTC), QStringLiteral("yesterday")},
        {now.addSecs(-3600 * 36), QStringLiteral("yesterday")},
        {QDateTime(QDate(2025, 3, 18), QTime(23, 0), Qt::UTC), QStringLiteral("1d ago")},
        {now.addSecs(-(6 * 86400 + 23 * 3600)), QStringLiteral("6d ago")},
        {now.addSecs(-7 * 86400), QStringLiteral("Mar 13")},
        {now.addSecs(30 * 3600), QStringLiteral("1d ago")},
        {now.addSecs(10 * 3600), QStringLiteral("0d ago")},
        {QDateTime(QDate(2024, 12, 28), QTime(10, 0), Qt::UTC), QStringLiteral("Dec 2024")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.time.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(PeopleFormatting::lastMeetingRelativeText(test.time, now), test.expected);
    }
}

TEST(PeopleFormatting, ClientColourWinsOverThePaletteAndThePalettesDiffer)
{
    // An empty colour string means the client has none of its own, so the index picks from the
    // palette.
    EXPECT_EQ(PeopleFormatting::clientAvatarColor({}, 3), QColor(QStringLiteral("#EC4899")));
    EXPECT_EQ(PeopleFormatting::clientAvatarColor({}, 11), QColor(QStringLiteral("#8B5CF6")));
    // The client's colour is given as hex digits without "#", and it is used whatever the index
    // says.
    EXPECT_EQ(PeopleFormatting::clientAvatarColor(QStringLiteral("3B82F6"), 0), QColor(QStringLiteral("#3B82F6")));
    EXPECT_EQ(PeopleFormatting::contactAvatarColor(0), QColor(QStringLiteral("#EC4899")));
    EXPECT_EQ(PeopleFormatting::contactAvatarColor(5), QColor(QStringLiteral("#F59E0B")));
    // Index 9 gives the colour of index 0 again, so the contact palette repeats for higher
    // indices.
    EXPECT_EQ(PeopleFormatting::contactAvatarColor(9), PeopleFormatting::contactAvatarColor(0));
    // The same pink sits at index 3 for clients and index 0 for contacts, so the two functions
    // cannot stand in for each other.
    EXPECT_NE(PeopleFormatting::clientAvatarColor({}, 0), PeopleFormatting::contactAvatarColor(0));
}
