// The co-pilot's pure helpers: time windows named in a question, keyword tokens, mark labels,
// the action-item duplicate test, owner resolution, the live-actions prompt and the readers of
// the model's answers. Each table row is one case; add a row to add a case.

#include "integrations/copilot/CopilotRecords.h"
#include "integrations/copilot/CopilotText.h"
#include "integrations/copilot/TemporalWindowDetector.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The expected times below are built in this zone, so the results do not depend on the zone of the
// machine that runs them. Berlin also changes its clocks in spring, which the 23-hour day further
// down relies on.
const QTimeZone berlin("Europe/Berlin");

// Without an hour and minute the result is midnight, the form most window bounds take here: a
// window that covers 25 March ends at at(2026, 3, 26).
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin);
}

}  // namespace

struct WindowCase {
    const char* question;
    const char* label;  // nullptr: no window
    // Both bounds stay invalid in the rows without a label, where the loop moves on before
    // comparing them.
    QDateTime start;
    QDateTime end;
};

TEST(TemporalWindows, PhrasesGiveLabelledIntervalsInTheCalendar)
{
    // Wednesday 2026-03-25 15:30 in Berlin; weeks start on Monday.
    const QDateTime now = at(2026, 3, 25, 15, 30);
    const TemporalWindowDetector::Calendar calendar{berlin, Qt::Monday};
    // The counted windows include today and end at the coming midnight, not at the current time:
    // "last 2 weeks" is 14 days back from 26 March, which is 12 March. Leading zeros are dropped
    // from the number, while zero, 1000 days, 100 weeks and a word in place of the number give no
    // window. When a question names two days, "yesterday" wins over the "today" that stands before
    // it.
    const WindowCase cases[] = {
        {"What happened Tonight?", "this evening", at(2026, 3, 25, 18), at(2026, 3, 26)},
        {"this morning", "this morning", at(2026, 3, 25), at(2026, 3, 25, 12)},
        {"earlier today", "today", at(2026, 3, 25), at(2026, 3, 26)},
        {"the day before yesterday", "the day before yesterday", at(2026, 3, 23), at(2026, 3, 24)},
        {"compare today with yesterday", "yesterday", at(2026, 3, 24), at(2026, 3, 25)},
        {"last weekend", "last week", at(2026, 3, 16), at(2026, 3, 23)},
        {"this week", "this week", at(2026, 3, 23), at(2026, 3, 30)},
        {"last month", "last month", at(2026, 2, 1), at(2026, 3, 1)},
        {"last 2 weeks", "the past 2 weeks", at(2026, 3, 12), at(2026, 3, 26)},
        {"past 1 week", "the past 1 week", at(2026, 3, 19), at(2026, 3, 26)},
        {"in the past 3 days", "the past 3 days", at(2026, 3, 23), at(2026, 3, 26)},
        {"past 007 days", "the past 7 days", at(2026, 3, 19), at(2026, 3, 26)},
        {"past 0 days", nullptr, {}, {}},
        {"past 1000 days", nullptr, {}, {}},
        {"past 100 weeks", nullptr, {}, {}},
        {"past few days", nullptr, {}, {}},
    };
    for (const WindowCase& row : cases) {
        SCOPED_TRACE(row.question);
        const auto window = TemporalWindowDetector::detect(QString::fromUtf8(row.question), now, calendar);
        // Rows without a label must leave here, since the ASSERT below would end the whole test
        // and skip the rows after them.
        if (!row.label) {
            EXPECT_FALSE(window);
            continue;
        }
        ASSERT_TRUE(window);
        EXPECT_EQ(window->label, QString::fromUtf8(row.label));
        EXPECT_EQ(window->interval.start, row.start);
        EXPECT_EQ(window->interval.end, row.end);
    }
}

TEST(TemporalWindows, WeeksFollowTheCalendarsFirstDayAndDaysTheClockChanges)
{
    // 29 March is a Sunday, so it is the last day of the week that began on Monday the 23rd, but
    // the first day of a week that starts on Sunday.
    const QDateTime sunday = at(2026, 3, 29, 10);  // the clocks go forward that night in Berlin
    const auto monday = TemporalWindowDetector::detect(QStringLiteral("this week"), sunday, {berlin, Qt::Monday});
    const auto sundayFirst = TemporalWindowDetector::detect(QStringLiteral("this week"), sunday, {berlin, Qt::Sunday});
    ASSERT_TRUE(monday && sundayFirst);
    EXPECT_EQ(monday->interval.start, at(2026, 3, 23));
    EXPECT_EQ(sundayFirst->interval.start, at(2026, 3, 29));
    const auto today = TemporalWindowDetector::detect(QStringLiteral("today"), sunday, {berlin, Qt::Monday});
    // Midnight to midnight is one hour short on this day. An end found by adding 86400 seconds to
    // the start would fall at 01:00 on the 30th and give 24 hours.
    EXPECT_EQ(today->interval.start.secsTo(today->interval.end), 23 * 3600);
}

TEST(CopilotText, KeywordsLabelsAndKeys)
{
    // Tokens come out in lower case and in their order in the text. The hyphen splits "roll-out"
    // in two, and the two-character "Q3" and "EU" drop out while three-letter words stay, even
    // "for" and "the".
    EXPECT_EQ(Copilot::keywordTokens(QStringLiteral("Q3 roll-out plan for the EU team")),
              (QStringList{QStringLiteral("roll"), QStringLiteral("out"), QStringLiteral("plan"), QStringLiteral("for"),
                           QStringLiteral("the"), QStringLiteral("team")}));
    // Seconds are cut, not rounded, and minutes run on past the hour: 3725 is 62 * 60 + 5, so it
    // reads 62:05. Negative times and NaN fall back to 0:00.
    const std::pair<double, const char*> labels[] = {{0.9, "0:00"}, {65.4, "1:05"}, {3725, "62:05"}, {-4, "0:00"}, {std::nan(""), "0:00"}};
    for (const auto& [seconds, label] : labels) {
        SCOPED_TRACE(label);
        LiveMark mark;
        mark.timestamp = seconds;
        EXPECT_EQ(mark.timeLabel(), QString::fromLatin1(label));
    }
    // The key is lower case, with spaces and punctuation taken off the ends. The next case shows
    // that spaces inside stay as they are, both of them, and that accented letters survive.
    EXPECT_EQ(Copilot::actionKey(QStringLiteral("  Send the Deck!!  ")), QStringLiteral("send the deck"));
    EXPECT_EQ(Copilot::actionKey(QStringLiteral("Café  plan")), QStringLiteral("café  plan"));
}

struct DuplicateCase {
    const char* name;
    const char* candidate;
    const char* captured;
    bool duplicate;
};

TEST(CopilotText, NearDuplicateActions)
{
    // With five words on each side, four shared ones are enough and three are not. A short text
    // inside a longer one counts up to half its length: two words of four match, two of five do
    // not. "with" is not counted, which makes the fifth row four words long. A text of punctuation
    // alone has an empty key and is treated as a duplicate, while stop words alone are not.
    const DuplicateCase cases[] = {
        {"same key", "Send the deck!", "send the deck", true},
        {"empty key", "?!", "anything", true},
        {"4 of 5 shared", "review budget draft slides tomorrow", "review budget draft slides friday", true},
        {"3 of 5 shared", "review budget draft notes tomorrow", "review budget draft slides friday", false},
        {"2 words inside 4", "budget review", "budget review with finance team", true},
        {"2 words inside 5", "budget review", "budget review finance team today", false},
        {"stop words only", "to the", "of an", false},
    };
    for (const DuplicateCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Copilot::isNearDuplicateAction(QString::fromUtf8(row.candidate), {QString::fromUtf8(row.captured)}), row.duplicate);
    }
}

TEST(CopilotText, OwnersResolveAgainstHostAndRoster)
{
    const QStringList roster{QStringLiteral("Priya Shah"), QStringLiteral("Bob")};
    // Markdown stars and a trailing colon do not hide "You". Names for the host become Dana, and
    // the generic "Speaker" and "Remote" give no owner. A roster name takes the roster's spelling,
    // and a name outside the roster is kept, trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"**You:**", "Dana"}, {"The Host", "Dana"}, {"you", "Dana"}, {"Speaker", ""}, {"Remote", ""},
        {"priya shah", "Priya Shah"}, {"  Carol  ", "Carol"}, {"", ""},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(Copilot::resolveLiveActionAssignee(QString::fromUtf8(given), QStringLiteral("Dana"), roster), QString::fromUtf8(expected));
    }
}

TEST(CopilotText, LiveActionsPromptSectionsFollowRosterAndCapturedTexts)
{
    UserDefaults defaults(test::makeTemporaryFolder(QStringLiteral("copilot")) + QStringLiteral("/defaults.sqlite"));
    // A name made of spaces counts as no name, so the host falls back to a general phrase that
    // must still read well inside the prompt.
    defaults.setValue(QStringLiteral("userName"), QStringLiteral("   "));
    const QString host = Copilot::liveActionHostName(defaults);
    EXPECT_EQ(host, QStringLiteral("the meeting host"));

    // With nobody in the roster and nothing captured, the headings must go too, not stand above
    // empty lists.
    const QString bare = Copilot::liveActionsSystemPrompt(host, {}, {});
    EXPECT_FALSE(bare.contains(QStringLiteral("## Known participants")));
    EXPECT_FALSE(bare.contains(QStringLiteral("## Already captured")));
    EXPECT_TRUE(bare.contains(QStringLiteral("spoken by the meeting host: **the meeting host**.")));
    EXPECT_TRUE(bare.endsWith(QStringLiteral("• assignee: a name from the roster, or **the meeting host**, or empty string\n\nMax 6 items. No markdown, no preamble.")));

    QStringList captured;
    QSet<QString> keys;
    for (int at = 0; at < 14; ++at)
        Copilot::appendUniqueCapturedText(QStringLiteral("Task number %1").arg(at), keys, captured);
    // The final full stop is not part of the key, so this equals the "Task number 1" already added
    // and the list stays at 14.
    Copilot::appendUniqueCapturedText(QStringLiteral("Task number 1."), keys, captured);
    EXPECT_EQ(captured.size(), 14);
    const QString full = Copilot::liveActionsSystemPrompt(host, {QStringLiteral("Ann")}, captured);
    EXPECT_TRUE(full.contains(QStringLiteral("\n\n## Known participants for this meeting\n• Ann\n\n## Already captured action items\n")));
    // Numbering starts at 0, so number 11 is the twelfth captured text. It is the last one the
    // prompt takes, and 12 and 13 are left out.
    EXPECT_TRUE(full.contains(QStringLiteral("• Task number 11\n")));
    EXPECT_FALSE(full.contains(QStringLiteral("• Task number 12")));
}

TEST(CopilotText, AnswerReadersTakeTheObjectInsideTheAnswer)
{
    EXPECT_EQ(Copilot::decodeSuggestionsResponse(QStringLiteral("```json\n{\"questions\": [\"A?\"]}\n```")), QStringList{QStringLiteral("A?")});
    // A string where the list should be makes the whole answer unreadable, which callers can tell
    // apart from a readable answer with no questions.
    EXPECT_FALSE(Copilot::decodeSuggestionsResponse(QStringLiteral("{\"questions\": \"A?\"}")));
    // An item without text fails the answer, whereas a null assignee in the next case is accepted
    // and read as empty.
    EXPECT_FALSE(Copilot::decodeLiveActionsResponse(QStringLiteral("{\"items\": [{\"assignee\": \"Ann\"}]}")));
    const auto actions = Copilot::decodeLiveActionsResponse(QStringLiteral("{\"items\": [{\"text\": \"Do it\", \"assignee\": null}]}"));
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->first().assignee, QString());
    // The readers differ on a missing key: no assertions means an empty list, but a verification
    // without a verdict is no answer at all.
    EXPECT_EQ(Copilot::decodeAssertionsWrapper(QStringLiteral("{}")), QStringList());
    EXPECT_FALSE(Copilot::decodeVerificationResponse(QStringLiteral("{\"rationale\": \"x\"}")));
}
