// The focused re-analysis list filter and its entry parsers: which lines count as entries, and
// how "|"-separated fields become action items, decisions, risks and attendees.

#include "analysis/FocusedListParsing.h"

#include "platform/Log.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::FocusedListParsing;

TEST(MeaningfulLinesTest, KeepsOnlyEntries)
{
    struct Case {
        const char* name;
        QString text;
        QStringList expected;
    };
    // These two straddle the length limit for sentences that report an absence. At 60 characters
    // such a sentence is dropped; one character more and it is kept as a real entry.
    const QString noShort = QStringLiteral("No blockers were raised in this part of the call at all okay");  // 60
    const QString noLong = noShort + QStringLiteral("!");                                                     // 61
    // A bare "none" line discards the whole list, including the entry after it, while "- None"
    // removes just itself. One bullet is stripped per line, so "- - nested" keeps its second dash.
    // The numbering rule counts digits of other scripts too, as the Arabic-Indic three shows.
    const Case cases[] = {
        {"bullets of every kind, one prefix only",
         QStringLiteral("- Send deck\n* Book room\n\u2022 Call Ann\n\u2013 Fix bug\n- - nested"),
         {QStringLiteral("Send deck"), QStringLiteral("Book room"), QStringLiteral("Call Ann"), QStringLiteral("Fix bug"),
          QStringLiteral("- nested")}},
        {"bare NONE empties the list", QStringLiteral("- Send deck\n  none \n- Call Ann"), {}},
        {"bulleted None is only a placeholder", QStringLiteral("- Send deck\n- None"), {QStringLiteral("Send deck")}},
        {"one or two digit numbers go, three stay",
         QStringLiteral("1. First\n12.   Second\n123. Third\n\u0663. Arabic-Indic"),
         {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("123. Third"), QStringLiteral("Arabic-Indic")}},
        {"short header dropped, long one kept",
         QStringLiteral("Action items:\nThese are the things we agreed on:"),
         {QStringLiteral("These are the things we agreed on:")}},
        {"placeholders and absence prose",
         QStringLiteral("N/A\n\u2014\n(none)\nTBD.\n| none |\nNothing to report this week\nNot applicable here\n") + noShort
             + QStringLiteral("\n") + noLong,
         {noLong}},
        {"blank lines and CRLF", QStringLiteral("\r\n\t \r\n- A | Bob\r\n"), {QStringLiteral("A | Bob")}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(meaningfulLines(c.text), c.expected);
    }
}

TEST(MeaningfulLinesTest, PlaceholderFieldTest)
{
    // An empty field, bare punctuation and short "No ..." prose all count as placeholders, with or
    // without brackets or a final full stop.
    for (const char* field : {"", "  ", "none.", "[none]", "-", "n.a.", "No owner yet", "...|"})
        EXPECT_TRUE(isPlaceholderEntry(QString::fromUtf8(field))) << field;
    // Starting with the letters "No" or even the word "None" is not enough: "None of the vendors
    // replied in time" says something and must be kept.
    for (const char* field : {"Ann", "Nobody knows", "None of the vendors replied in time"})
        EXPECT_FALSE(isPlaceholderEntry(QString::fromUtf8(field))) << field;
}

TEST(FocusedListParsersTest, ActionItems)
{
    const auto items = parseActionItems(QStringLiteral(
        "- Send deck | Maria | Friday\n- Book room | UNASSIGNED\n- Call vendor |  \n- None | Bob\n- Review | TBD"));
    // Five lines give four items. "None | Bob" is dropped because its description is a
    // placeholder, whatever the second field says.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].description, QStringLiteral("Send deck"));
    EXPECT_EQ(items[0].assignee, QStringLiteral("Maria"));
    // The first line has "Friday" as a third field, but this parser does not turn it into a due
    // date.
    EXPECT_FALSE(items[0].dueDate);
    EXPECT_FALSE(items[0].isCompleted);
    EXPECT_FALSE(items[0].isUserCuratedRaw);
    EXPECT_FALSE(items[1].assignee);
    // A bar followed by blanks leaves the assignee without a value, the same result as
    // "UNASSIGNED".
    EXPECT_FALSE(items[2].assignee);
    EXPECT_EQ(items[3].assignee, QStringLiteral("TBD"));  // only "unassigned" is filtered
    EXPECT_NE(items[0].id, items[1].id);
}

TEST(FocusedListParsersTest, Decisions)
{
    const auto decisions = parseDecisions(QStringLiteral(
        "- Go with option B | Dana\n- Delay launch\n- No decision was made\n- No decisions | Dana"));
    // The last two lines are absence prose and are dropped. The second of them names Dana, which
    // does not rescue it.
    ASSERT_EQ(decisions.size(), 2);
    EXPECT_EQ(decisions[0].madeBy, QStringLiteral("Dana"));
    EXPECT_FALSE(decisions[1].madeBy);
    EXPECT_FALSE(decisions[0].isManual);
    EXPECT_FALSE(decisions[0].context);
}

TEST(FocusedListParsersTest, Risks)
{
    struct Case {
        QString line;
        QString severity;
        QString owner;
        std::optional<QString> mitigation;
    };
    // The severity is lowered to the three known words, and a missing or unknown one becomes
    // medium. In the third row the owner and mitigation fields are present but blank: the owner
    // becomes an empty string and the mitigation gets no value.
    const Case cases[] = {
        {QStringLiteral("Vendor late | High | Ann | Escalate"), QStringLiteral("high"), QStringLiteral("Ann"),
         QStringLiteral("Escalate")},
        {QStringLiteral("Budget | low"), QStringLiteral("low"), QString(), std::nullopt},
        {QStringLiteral("Scope | critical | | "), QStringLiteral("medium"), QString(), std::nullopt},
        {QStringLiteral("Hiring"), QStringLiteral("medium"), QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto risk = parseRiskEntry(c.line);
        ASSERT_TRUE(risk);
        EXPECT_EQ(risk->severityRaw, c.severity);
        EXPECT_EQ(risk->owner, c.owner);
        EXPECT_EQ(risk->mitigation, c.mitigation);
        EXPECT_FALSE(risk->isResolved);
        EXPECT_FALSE(risk->isManual);
    }
    // A valid severity does not make up for a placeholder description.
    EXPECT_FALSE(parseRiskEntry(QStringLiteral("n/a | high")));
    EXPECT_EQ(parseRisks(QStringLiteral("- A | h\n- B | m\n- A | h")).size(), 3);  // duplicates stay
}

TEST(FocusedListParsersTest, Attendees)
{
    struct Case {
        QString line;
        std::optional<QString> name;
        QString email;
    };
    // The address is kept only if it looks like one: "ann@example" has no dot in its domain and
    // "bob.example.com" has no "@". The person is still kept, with an empty address. Vague groups
    // and placeholder names give no attendee, even beside an address.
    const Case cases[] = {
        {QStringLiteral("Morvena | morvena@example.com"), QStringLiteral("Morvena"), QStringLiteral("morvena@example.com")},
        {QStringLiteral("- Ann Lee | ann@example"), QStringLiteral("Ann Lee"), QString()},
        {QStringLiteral("Bob | bob.example.com"), QStringLiteral("Bob"), QString()},
        {QStringLiteral("the team"), std::nullopt, QString()},
        {QStringLiteral("None | x@y.z"), std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto attendee = parseAttendeeEntry(c.line);
        ASSERT_EQ(attendee.has_value(), c.name.has_value());
        if (!attendee)
            continue;
        EXPECT_EQ(attendee->name, *c.name);
        EXPECT_EQ(attendee->email, c.email);
        EXPECT_FALSE(attendee->contactId);
    }
}

namespace {
// Numbers the entries from 1 and ends each with a newline, the last one included. The stem must
// not contain a marker such as %1, since the second arg call would fill it with the number.
QString bulletList(int count, const char* stem)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("- %1 %2\n").arg(QString::fromUtf8(stem)).arg(i);
    return text;
}
}  // namespace

TEST(CleanupChoiceTest, FallsBackToRawWhenTheAnswerLooksWrong)
{
    struct Case {
        const char* name;
        int raw;
        QString answer;  // empty text means: use `cleaned` bullet entries
        int cleaned;
        bool keepsAnswer;
        const char* logged;  // expected fallback line, or nullptr for none
    };
    // Losing 8 of 10 entries or growing from 4 to 7 sends the choice back to the raw list, while
    // 10 to 3 and 4 to 6 are accepted. An answer that leaves no entries at all is accepted as
    // well, as a statement that nothing was valid. Growth falls back without a log line.
    const Case cases[] = {
        {"10 to 2 drops too much", 10, {}, 2, false,
         "\u26a0\ufe0f FocusedAnalysis: cleanup for risks dropped 8/10 entries \u2014 falling back to raw"},
        {"10 to 3 is kept", 10, {}, 3, true, nullptr},
        {"4 to 7 has grown", 4, {}, 7, false, nullptr},
        {"4 to 6 is kept", 4, {}, 6, true, nullptr},
        {"NONE is kept as written", 5, QStringLiteral("None"), 0, true, nullptr},
        {"no entries left is kept", 5, QStringLiteral("- n/a"), 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString raw = bulletList(c.raw, "raw");
        // The generated list is trimmed, so it has no final newline. The comparison below
        // therefore also shows that the chosen text is returned unaltered.
        const QString answer = c.answer.isEmpty() ? Text::trimmed(bulletList(c.cleaned, "clean")) : c.answer;
        // Created inside the loop so that each row starts with an empty log; otherwise the first
        // row's fallback line would fail the rows that expect none.
        LogCapture log;
        const QString chosen = chooseCleanedList(raw, answer, FocusedListKind::risks);
        EXPECT_EQ(chosen, c.keepsAnswer ? answer : raw);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged)));
        } else {
            EXPECT_TRUE(log.lines().isEmpty());
        }
    }
    // An empty answer is treated as no answer and the raw list comes back unchanged. That differs
    // from an explicit "None" in the next check, which is kept and then filters down to an empty
    // list.
    EXPECT_EQ(chooseCleanedList(bulletList(3, "raw"), QString(), FocusedListKind::risks), bulletList(3, "raw"));
    EXPECT_TRUE(meaningfulLines(chooseCleanedList(bulletList(3, "raw"), QStringLiteral("None"), FocusedListKind::risks))
                    .isEmpty());
}

TEST(CleanupChoiceTest, OnlyListsOfTwoOrMoreEntriesAreCleaned)
{
    EXPECT_FALSE(needsCleanup(QString()));
    // The count is of entries, not lines: the placeholder and the short header are filtered out
    // first, which leaves one entry and nothing to compare it with.
    EXPECT_FALSE(needsCleanup(QStringLiteral("- Only one\n- None\nHeader:")));
    EXPECT_TRUE(needsCleanup(QStringLiteral("- One\n- Two")));
}

TEST(CleanupChoiceTest, PromptsCarryTheKindsWordFormatAndRules)
{
    // The second argument is appended to the prompt as it stands, so the caller supplies the blank
    // line in front of it, as the check on the ending shows.
    const QString system = cleanupSystemPrompt(FocusedListKind::risks, QStringLiteral("\n\nUSER: be brief"));
    EXPECT_TRUE(system.startsWith(QStringLiteral(
        "You are CLEANING a list of risks extracted from a\nmeeting transcript. The input is noisy")));
    EXPECT_TRUE(system.contains(QStringLiteral("WHAT COUNTS AS VALID FOR THIS SECTION:\n- VALID: any blocker, dependency")));
    // This and the check before it reach across the seams between the shared text and the rules
    // for this kind, so a lost or doubled line break there would fail.
    EXPECT_TRUE(system.contains(QStringLiteral("Mitigation is empty.\n\nOUTPUT: a clean canonical bullet list.")));
    EXPECT_TRUE(system.contains(QStringLiteral("\"no risks found\", \"nothing to report\", or\n")));
    EXPECT_TRUE(system.contains(
        QStringLiteral("PRESERVE the original format: `Description | Severity (low|medium|high) | Owner | Mitigation`.\n")));
    EXPECT_TRUE(system.endsWith(QStringLiteral("cleaned bullet list.\n\nUSER: be brief")));
    // The user message is built from the kind's plural name and the list, which is passed on with
    // its bullets and without a final newline.
    EXPECT_EQ(cleanupUserPrompt(FocusedListKind::actionItems, QStringLiteral("- A\n- B")),
              QStringLiteral("Clean this list of action items:\n\n- A\n- B"));
}
