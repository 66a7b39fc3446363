// The meeting service's readers of an analysis answer (JSON first, else sectioned text) and the
// value parsers they share. Each table row is one answer or one value text.

#include "OversizedAnswers.h"

#include "analysis/MeetingService.h"
#include "platform/Dates.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tanvo;

namespace {

// Answers contain phrases such as "tomorrow" and "next friday", which are resolved against the
// current time. Pinning the clock lets the tests expect exact dates, for example 6 March for
// "tomorrow".
class ParsingTest : public ::testing::Test {
protected:
    // Wednesday 2025-03-05 10:00 UTC (tests run in UTC).
    void SetUp() override { Dates::setNowForTesting(QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC)); }
    // The pinned time is set through a static function and so outlives the fixture object.
    // Clearing it here keeps it from reaching tests that run later in the same process.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }
};

TEST_F(ParsingTest, JsonInCodeFenceIsReadAsJson)
{
    // Has to exist before the parser runs, since the last assertion looks for a line written
    // during that call.
    LogCapture log;
    const auto data = MeetingService::parseExtractionResponse(QStringLiteral("```json\n{\"TITLE\": \"Weekly sync\"}\n```"));
    EXPECT_EQ(data.title, QStringLiteral("Weekly sync"));
    EXPECT_TRUE(data.summary.isEmpty());
    // The title alone does not tell which reader produced it; this log line shows that the fenced
    // text went through the JSON route.
    EXPECT_TRUE(log.contains(QStringLiteral("🤖 MeetingService: Successfully parsed as JSON")));
}

TEST_F(ParsingTest, JsonAfterAReasoningBlockAndWithKeyFallbacks)
{
    // The braces in "{scratch}" are the point of this answer: they come before the real object and
    // spoil the span that is taken as JSON. The plain reasoning block in the next test has no
    // braces and causes no trouble.
    const auto data = MeetingService::parseExtractionResponse(QStringLiteral(
        "<think>{scratch}? no</think>\n{\"TITLE\": 5, \"title\": \"Budget\", \"summary\": \"S\", \"key_topics\": [\"A\", \"none\"],"
        " \"ASSIGNEES\": [\"**Alice** – Role: PM\", \"none\"], \"actionItems\": [\"Send deck | Maria\", \"None\", \"Call Bob\"],"
        " \"DECISIONS\": [], \"decisions\": \"We agreed\", \"DEADLINES\": [\"Finalize nonessential items | Friday\", \"Send report | tomorrow\"],"
        " \"SENTIMENT\": \"very tense\", \"sentiment\": \"Productive\", \"risks\": [{\"risk\": \"Vendor\", \"severity\": \"High\", \"next_step\": \"Escalate\"}]}"));
    // The first "{" is inside the reasoning block, so the object text does not decode: text reader.
    EXPECT_TRUE(data.title.isEmpty());

    // The same object without the reasoning block, given straight to the JSON reader. Several
    // values have the wrong shape under their first key, so that the fallback to the second
    // spelling can be seen.
    const auto json = MeetingService::parseJSONResponse(QStringLiteral(
        "{\"TITLE\": 5, \"title\": \"Budget\", \"summary\": \"S\", \"key_topics\": [\"A\", \"none\"],"
        " \"ASSIGNEES\": [\"**Alice** – Role: PM\", \"none\"], \"actionItems\": [\"Send deck | Maria\", \"None\", \"Call Bob\"],"
        " \"DECISIONS\": [], \"decisions\": \"We agreed\", \"DEADLINES\": [\"Finalize nonessential items | Friday\", \"Send report | tomorrow\"],"
        " \"SENTIMENT\": \"very tense\", \"sentiment\": \"Productive\", \"risks\": [{\"risk\": \"Vendor\", \"severity\": \"High\", \"next_step\": \"Escalate\"}]}"));
    ASSERT_TRUE(json);
    // "TITLE" holds the number 5, which is not text, so the reader goes on to "title".
    EXPECT_EQ(json->title, QStringLiteral("Budget"));
    ASSERT_EQ(json->keyTopics.size(), 2);  // "none" is a topic in the JSON form
    // Unlike the topics, the assignee list drops its "none" entry.
    ASSERT_EQ(json->assignees.size(), 1);
    EXPECT_EQ(json->assignees[0].name, QStringLiteral("Alice"));
    // The part after the dash is a role, and a role must not end up in the address field.
    EXPECT_TRUE(json->assignees[0].email.isEmpty());
    // Three entries go in and "None" is dropped, so "Call Bob" moves up to index 1, where it has
    // no bar and therefore no assignee.
    ASSERT_EQ(json->actionItems.size(), 2);
    EXPECT_EQ(json->actionItems[0].description, QStringLiteral("Send deck"));
    EXPECT_EQ(json->actionItems[0].assignee, QStringLiteral("Maria"));
    EXPECT_FALSE(json->actionItems[1].assignee);
    EXPECT_TRUE(json->decisions.isEmpty());  // an empty list counts: the single text is not read
    ASSERT_EQ(json->deadlines.size(), 1);
    // "tomorrow" adds one day to the pinned Wednesday and keeps its time of day, giving 6 March at
    // 10:00 rather than midnight.
    EXPECT_EQ(json->deadlines[0].dueDate, QDateTime(QDate(2025, 3, 6), QTime(10, 0), Qt::UTC));
    // "very tense" under the first key is not a recognised sentiment, so the value under the
    // lower-case key is used.
    EXPECT_EQ(json->sentiment, MeetingSentiment::productive);
    ASSERT_EQ(json->risks.size(), 1);
    // The answer says "High"; severities are stored in lower case.
    EXPECT_EQ(json->risks[0].severityRaw, QStringLiteral("high"));
    // There is no "mitigation" key in the object, and "next_step" takes its place.
    EXPECT_EQ(json->risks[0].mitigation, QStringLiteral("Escalate"));
}

TEST_F(ParsingTest, JsonAfterAPlainReasoningBlock)
{
    const auto data = MeetingService::parseExtractionResponse(
        QStringLiteral("<think>The user wants a title.</think>\n{\"TITLE\": \"Sync\", \"ACTION_ITEMS\": [\"Send deck | Ann\"]}"));
    EXPECT_EQ(data.title, QStringLiteral("Sync"));
    ASSERT_EQ(data.actionItems.size(), 1);
    EXPECT_EQ(data.actionItems[0].assignee, QStringLiteral("Ann"));
}

TEST_F(ParsingTest, WhatCountsAsAJsonObject)
{
    LogCapture log;
    // An empty object is a successful parse with nothing in it, which differs from the missing
    // result returned by the next two calls.
    EXPECT_TRUE(MeetingService::parseJSONResponse(QStringLiteral("{}")));
    // Both braces are present but the closing one comes first, so there is no span between them to
    // decode.
    EXPECT_FALSE(MeetingService::parseJSONResponse(QStringLiteral("} then {")));
    EXPECT_FALSE(MeetingService::parseJSONResponse(QStringLiteral("[\"a\", \"b\"]")));
    // Must stay ahead of the next call, because the same capture collects everything. Up to here
    // no decoding error may be logged: text without a usable pair of braces is simply not JSON.
    EXPECT_FALSE(log.contains(QStringLiteral("JSON parsing error")));
    // This text does have a pair of braces, so decoding is attempted, fails and is logged.
    EXPECT_FALSE(MeetingService::parseJSONResponse(QStringLiteral("TITLE: {not json}")));
    EXPECT_TRUE(log.contains(QStringLiteral("🤖 MeetingService: JSON parsing error: ")));

    // A plain string where a list is expected is read as a list of one entry, and the "None."
    // placeholder below gives an empty list instead of a decision with that text.
    const auto single = MeetingService::parseJSONResponse(QStringLiteral("{\"DECISIONS\": \"We agreed to ship on Friday\"}"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->decisions.size(), 1);
    EXPECT_TRUE(MeetingService::parseJSONResponse(QStringLiteral("{\"DECISIONS\": \"None.\"}"))->decisions.isEmpty());
}

TEST_F(ParsingTest, SectionedTextAnswer)
{
    // The headers vary on purpose: bold, with "##" in front, with the value on the same line and
    // with the value below. The two lines before the first header belong to no section and must
    // leave no trace.
    const QString answer = QStringLiteral(
        "Here is the analysis.\n"
        "- ignored before any header\n"
        "**TITLE:** Budget review\n"
        "## SUMMARY:\n"
        "First line.\n"
        "- dropped bullet\n"
        "Second line.\r\n"
        "KEY_TOPICS:\n"
        "- Budget | Q3 numbers\n"
        "- none\n"
        "ASSIGNEES:\n"
        "- Speaker A | Host\n"
        "- A | Reviewer\n"
        "- Maria | maria@example.com\n"
        "ACTION_ITEMS:\n"
        "- [Send deck] | [Maria]\n"
        "1. Send deck\n"
        "- Call vendor |\n"
        "DECISIONS:\n"
        "- Go with vendor A | Priya\n"
        "- No decisions were made\n"
        "DEADLINES:\n"
        "- Report | next friday\n"
        "- Report | soon\n"
        "SENTIMENT: [neutral]\n"
        "RISKS:\n"
        "- Vendor API unstable | High | Dana | Add retries\n"
        "- None\n");
    const auto data = MeetingService::parseExtractionResponse(answer);
    EXPECT_EQ(data.title, QStringLiteral("Budget review"));
    // The bullet inside the summary is skipped and the other lines are joined with a space. The
    // trailing carriage return survives because the text is split at line feeds alone.
    EXPECT_EQ(data.summary, QStringLiteral("First line. Second line.\r"));
    // In sectioned text a "none" topic is dropped, whereas the JSON reader keeps it.
    ASSERT_EQ(data.keyTopics.size(), 1);
    // The answer's fields become the parts of a topic and a decision.
    EXPECT_EQ(data.keyTopics[0].title, QStringLiteral("Budget"));
    EXPECT_EQ(data.keyTopics[0].summary, QStringLiteral("Q3 numbers"));
    // Three lines give two people. "A" gets no entry of its own beside "Speaker A", so Maria is at
    // index 1.
    ASSERT_EQ(data.assignees.size(), 2);
    EXPECT_EQ(data.assignees[0].name, QStringLiteral("Speaker A"));
    // A role is never stored as an e-mail address; a real address is.
    EXPECT_TRUE(data.assignees[0].email.isEmpty());
    EXPECT_EQ(data.assignees[1].email, QStringLiteral("maria@example.com"));
    // The brackets are stripped from the first line, which makes the numbered "Send deck" a repeat
    // of it. The repeat is dropped and the first one, with its assignee, stays.
    ASSERT_EQ(data.actionItems.size(), 2);
    EXPECT_EQ(data.actionItems[0].description, QStringLiteral("Send deck"));
    EXPECT_EQ(data.actionItems[0].assignee, QStringLiteral("Maria"));
    // "Call vendor |" has a bar with nothing after it, which means no assignee rather than an
    // empty name.
    EXPECT_FALSE(data.actionItems[1].assignee);
    ASSERT_EQ(data.decisions.size(), 1);
    EXPECT_EQ(data.decisions[0].description, QStringLiteral("Go with vendor A"));
    EXPECT_EQ(data.decisions[0].madeBy, QStringLiteral("Priya"));
    // "soon" cannot be turned into a date, and a deadline without a date is left out.
    ASSERT_EQ(data.deadlines.size(), 1);
    // A named weekday resolves to midnight of that day, here two days after the pinned Wednesday,
    // unlike "tomorrow", which keeps the time of day.
    EXPECT_EQ(data.deadlines[0].dueDate, QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(data.sentiment, MeetingSentiment::neutral);
    ASSERT_EQ(data.risks.size(), 1);
    EXPECT_EQ(data.risks[0].owner, QStringLiteral("Dana"));
}

TEST_F(ParsingTest, TitleRulesOfTheTextReader)
{
    // The rows fix these rules: a value on the next line is taken from that line alone, a later
    // TITLE replaces an earlier one, the header must be in capitals, and brackets or bold marks in
    // the value are kept as written.
    struct Case {
        const char* answer;
        const char* title;
    } cases[] = {
        {"TITLE:\nQ3 planning\nSomething else", "Q3 planning"},
        {"TITLE: First\nTITLE: Second", "Second"},
        {"Title: Budget", ""},
        {"TITLE: [Budget review]", "[Budget review]"},
        {"TITLE:\n**Bold title**", "**Bold title**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(MeetingService::parseTextResponse(QString::fromUtf8(c.answer)).title, QString::fromUtf8(c.title));
    }
}

TEST_F(ParsingTest, RiskLines)
{
    // A severity that is missing or unknown, such as "critical", becomes medium. A line yields no
    // risk when its description is empty or a "none" placeholder, even if further fields are
    // filled in.
    struct Case {
        const char* line;
        bool present;
        const char* description;
        const char* severity;
        const char* owner;
        const char* mitigation;  // nullptr: none
    } cases[] = {
        {"Vendor API unstable | High | Dana | Add retries", true, "Vendor API unstable", "high", "Dana", "Add retries"},
        {"Budget overrun", true, "Budget overrun", "medium", "", nullptr},
        {"Scope creep | critical", true, "Scope creep", "medium", "", nullptr},
        {"**[Scope creep]** | low", true, "Scope creep", "low", "", nullptr},
        {"None", false, "", "", "", nullptr},
        {"- none", false, "", "", "", nullptr},
        {"| high | Dana", false, "", "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto risk = MeetingService::parseRiskLine(QString::fromUtf8(c.line));
        // Stops the test on a mismatch, so the fields below are read only from a risk that exists;
        // rows that expect none leave through the continue.
        ASSERT_EQ(risk.has_value(), c.present);
        if (!risk)
            continue;
        EXPECT_EQ(risk->description, QString::fromUtf8(c.description));
        EXPECT_EQ(risk->severityRaw, QString::fromUtf8(c.severity));
        EXPECT_EQ(risk->owner, QString::fromUtf8(c.owner));
        // The two optional fields differ when absent: the owner is an empty string, while the
        // mitigation has no value at all.
        EXPECT_EQ(risk->mitigation, c.mitigation ? std::optional(QString::fromUtf8(c.mitigation)) : std::nullopt);
    }
    // The object form accepts other key names, here "title" for the description and "next_step"
    // for the mitigation, and falls back to the same medium severity.
    const auto fromObject = MeetingService::parseRiskObject(nlohmann::ordered_json::parse(R"({"title": "Hiring", "next_step": "Post role"})"));
    ASSERT_TRUE(fromObject);
    EXPECT_EQ(fromObject->description, QStringLiteral("Hiring"));
    EXPECT_EQ(fromObject->severityRaw, QStringLiteral("medium"));
    EXPECT_EQ(fromObject->mitigation, QStringLiteral("Post role"));
}

TEST_F(ParsingTest, DueDates)
{
    // Slashed dates are read month first, so 03/04 is 4 March; 13 cannot be a month, so 13/04
    // becomes 13 April. "tomorrow" and "next week" are found inside longer phrases and add 1 and 7
    // days to the pinned time. Calendar dates and weekdays give midnight.
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2025-03-04", QDateTime(QDate(2025, 3, 4), QTime(0, 0), Qt::UTC)},
        {"03/04/2025", QDateTime(QDate(2025, 3, 4), QTime(0, 0), Qt::UTC)},
        {"13/04/2025", QDateTime(QDate(2025, 4, 13), QTime(0, 0), Qt::UTC)},
        {"March 4, 2025", QDateTime(QDate(2025, 3, 4), QTime(0, 0), Qt::UTC)},
        {"By tomorrow", QDateTime(QDate(2025, 3, 6), QTime(10, 0), Qt::UTC)},
        {"sometime next week", QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC)},
        {"Next Friday", QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC)},
        {"next wednesday", QDateTime(QDate(2025, 3, 12), QTime(0, 0), Qt::UTC)},  // strictly after today
        {"next saturday", std::nullopt},
        {"ASAP", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MeetingService::parseRelativeDate(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST_F(ParsingTest, SentimentsAndNames)
{
    EXPECT_EQ(MeetingService::parseSentiment(QStringLiteral("**Productive**")), MeetingSentiment::productive);
    // The word at the start decides, so this is tense although "productive" also occurs. "very
    // tense" below does not start with a sentiment and gives no value.
    EXPECT_EQ(MeetingService::parseSentiment(QStringLiteral("Tense but productive")), MeetingSentiment::tense);
    EXPECT_EQ(MeetingService::parseSentiment(QStringLiteral("[neutral]")), MeetingSentiment::neutral);
    EXPECT_EQ(MeetingService::parseSentiment(QStringLiteral("very tense")), std::nullopt);
    EXPECT_EQ(MeetingService::parseSentiment(std::nullopt), std::nullopt);

    // A dash or colon ends the name and what follows is dropped. In the last row 34 characters
    // stand before the colon, too much for a name, so the text is kept whole.
    struct Case {
        const char* raw;
        const char* clean;
    } names[] = {
        {"**Alice** – Role: PM", "Alice"}, {"Bob: owns the budget", "Bob"}, {"[Carol]", "Carol"},
        {"Dave:", "Dave"},                 {"| Erin |", "Erin"},
        {"An extremely long description here: of x", "An extremely long description here: of x"},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(MeetingService::cleanAssigneeName(QString::fromUtf8(c.raw)), QString::fromUtf8(c.clean));
    }
}

TEST_F(ParsingTest, OnlyAddressesAreEmailAddresses)
{
    EXPECT_TRUE(MeetingService::looksLikeEmailAddress(QStringLiteral("maria.lopez@example.co.uk")));
    // Each text breaks the address form in one way or another: no "@", nothing before or after it,
    // a domain without a dot as in "a@b", or a space inside.
    for (const char* text : {"Host", "Project lead", "maria@", "@example.com", "maria at example.com", "a@b", "x y@z.com"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(MeetingService::looksLikeEmailAddress(QString::fromUtf8(text)));
    }
}

// A line of five million characters costs only itself: the headers after it still open their
// sections and every other line is read as it would be without it.
TEST_F(ParsingTest, AnOversizedLineCostsOnlyItself)
{
    const QString& huge = test::fiveMegabyteLine();
    const QString tail = test::oversizedAnswerTail(QStringLiteral("ACTION_ITEMS:"));
    // After the row's name and answer come the expected title length, summary and number of action
    // items. The two rows added below expect 4, the length of "Sync", and the single action item
    // that the tail supplies.
    QList<test::OversizedAnswer> cases = test::oversizedAnswers(QStringLiteral("ACTION_ITEMS:"));
    cases.append({"a line before any header", huge + QStringLiteral("\nTITLE: Sync\nSUMMARY: Short.\n") + tail, 4,
                  QStringLiteral("Short."), 1});
    // Here the huge text sits on the header's own line. The section must still open for the tail's
    // item, and the huge value must not become an item itself.
    cases.append({"a header with the line as its value", QStringLiteral("TITLE: Sync\nSUMMARY: Short.\nACTION_ITEMS: ") + huge + u'\n' + tail,
                  4, QStringLiteral("Short."), 1});
    for (const test::OversizedAnswer& row : cases) {
        SCOPED_TRACE(row.name);
        const ExtractedMeetingData data = MeetingService::parseExtractionResponse(row.answer);
        // Comparing lengths keeps a failure message down to two numbers instead of printing a
        // title that could be very long.
        EXPECT_EQ(data.title.size(), row.titleLength);
        EXPECT_EQ(data.summary, row.summary);
        ASSERT_EQ(data.actionItems.size(), row.actionItems);
        // The rows differ in how many items they expect, so the tail's item is looked up from the
        // end of the list. The size check before it has to come first.
        EXPECT_EQ(data.actionItems.last().description, QStringLiteral("Check title"));
        EXPECT_EQ(data.actionItems.last().assignee, QStringLiteral("Bob"));
        ASSERT_EQ(data.decisions.size(), 1);
        EXPECT_EQ(data.decisions[0].description, QStringLiteral("Ship it"));
        EXPECT_TRUE(data.hasActionItemsSection);
    }
}

// Whether the answer had an action-items section at all: only then may it replace the tasks.
TEST_F(ParsingTest, AnAnswerTellsWhetherItHadAnActionItemsSection)
{
    // A header counts even when nothing or just "None" follows, and "ACTION ITEMS" with a space is
    // accepted while "TO DO" is not. In JSON an empty list counts as a section, but a plain string
    // under the key does not.
    struct Case {
        const char* answer;
        bool hasSection;
    } cases[] = {
        {"TITLE: Sync\nSUMMARY: Short.\nACTION_ITEMS:\n- None", true},
        {"SUMMARY: Short.\n## ACTION_ITEMS:", true},
        {"SUMMARY: Short.\nACTION ITEMS:\n- Check title | Bob", true},
        {"SUMMARY: Short.\nTO DO:\n- Check title | Bob", false},
        {"SUMMARY: Short.", false},
        {"{\"summary\": \"Short\", \"action_items\": []}", true},
        {"{\"summary\": \"Short\"}", false},
        {"{\"summary\": \"Short\", \"ACTION_ITEMS\": \"Check title\"}", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.answer);
        EXPECT_EQ(MeetingService::parseExtractionResponse(QString::fromUtf8(row.answer)).hasActionItemsSection, row.hasSection);
    }
}

}  // namespace
