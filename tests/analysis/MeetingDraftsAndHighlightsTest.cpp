// Follow-up drafts and meeting highlights: the checks before the model call, the prompts, how
// answers are read and cleaned, what is stored on the meeting, and the published state.

#include "InsightTestSupport.h"

#include "analysis/MeetingDraftsService.h"
#include "analysis/MeetingHighlightsService.h"
#include "platform/Dates.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Drives the drafts and highlights services with scripted model answers, then compares the
// returned value, what is left on the meeting, the status texts and the error descriptions. An
// answer has to be queued before the call that uses it, and the coroutine is run to its end before
// anything is checked. Prompt building, answer parsing and length estimation are also called
// directly, as static functions without a fixture. Two small builders shape the JSON that the
// parser tests and the service tests both read.
template <typename T>
std::optional<DomainError> failureOf(QCoro::Task<T> task)
{
    // A successful task leaves the optional empty and its value is dropped, so a test that needs
    // the value goes through awaitValue, which throws the error instead.
    return runToEnd(std::move(task));
}

// The texts go into the JSON unescaped, so a quote or a backslash in an argument would break the
// answer. The second is filled in first; the three texts are then replaced in a single arg call,
// so a "%1" inside one of them isn't expanded again.
QString highlightEntry(qint64 second, const QString& type, const QString& text, const QString& note = QString())
{
    return QStringLiteral("{\"timestamp_seconds\": %1, \"type\": \"%2\", \"text\": \"%3\", \"note\": \"%4\"}").arg(second).arg(type, text, note);
}

// Keeps the order it is given, so a caller decides whether the parser sees sorted entries. An
// empty list still gives a valid object with an empty array.
QString highlightsAnswer(const QStringList& entries)
{
    return QStringLiteral("{\"highlights\": [") + entries.join(QStringLiteral(", ")) + QStringLiteral("]}");
}

}  // namespace

// --- Drafts ------------------------------------------------------------------------------------

TEST(MeetingDrafts, ChecksComeBeforeAnyStateChange)
{
    // There is neither a local model nor any content, so two checks could fail; the error that
    // comes back shows which one runs first.
    ModelFixture fixture(false);
    MeetingDraftsService service(*fixture.mlx);
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QString());
    auto error = failureOf(service.generateDrafts(meeting, &fixture.context()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), MeetingDraftsService::errorDescription(MeetingDraftsService::DraftsError::noContext));

    // Decisions alone are enough context.
    Decision decision;
    decision.id = QUuid::createUuid();
    decision.description = QStringLiteral("Go");
    decision.createdAt = Dates::now();
    meeting->setDecisions({decision});
    error = failureOf(service.generateDrafts(meeting, &fixture.context()));
    ASSERT_TRUE(error);
    // The error has moved from missing context to missing model, which shows that the context
    // check accepted the single decision.
    EXPECT_EQ(error->description(), QStringLiteral("No AI model is available. Download a local model or configure OpenRouter in Settings."));
    EXPECT_FALSE(service.isGenerating());
}

// The meeting holds more than the prompt takes: 10 decisions for 8 lines, 15 items for 12 and 5000
// transcript characters for 2000. The empty title has to become "Untitled meeting".
TEST(MeetingDrafts, UserPromptListsTheFirstDecisionsAndItems)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QString(), std::nullopt, std::nullopt, MeetingStatus::completed,
                                   {QStringLiteral("Ana"), QStringLiteral("Bo")}, {}, {});
    meeting->setCreatedAt(QDateTime(QDate(2026, 4, 18), QTime(14, 5), QTimeZone::utc()));
    meeting->setSummary(QStringLiteral("  Sum.  "));
    QList<Decision> decisions;
    for (int at = 1; at <= 10; ++at) {
        Decision decision;
        decision.id = QUuid::createUuid();
        decision.description = QStringLiteral("D%1").arg(at);
        decision.createdAt = Dates::now();
        decisions.append(decision);
    }
    meeting->setDecisions(decisions);
    QList<ActionItem> items;
    for (int at = 1; at <= 15; ++at)
        items.append(ActionItem::make(QStringLiteral("A%1").arg(at)));
    // Only this item has an assignee and a due date. Its line shows both additions, and the other
    // lines show that they vanish together with their separators when the values are missing.
    items[0].assignee = QStringLiteral("Ana");
    items[0].dueDate = QDateTime(QDate(2026, 4, 20), QTime(12, 0), QTimeZone::utc());
    // A completed item keeps its place in the list and is printed as plain "- A2", with no sign
    // that it is done.
    items[1].isCompleted = true;
    meeting->setActionItems(items);
    // The leading spaces are dropped before the cut, so the snippet is 2000 letters and not two
    // spaces with 1998 letters.
    meeting->setTranscript(QStringLiteral("  ") + QString(5000, u't'));

    const QString prompt = MeetingDraftsService::userPrompt(MeetingDraftsService::promptContext(*meeting));
    QString expected = QStringLiteral("Meeting: Untitled meeting\nDate: Apr 18, 2026, 2:05\u202fPM\nAttendees: Ana, Bo\n\nSummary:\nSum.\n\nDecisions:");
    for (int at = 1; at <= 8; ++at)
        expected += QStringLiteral("\n- D%1").arg(at);
    expected += QStringLiteral("\n\nAction items:\n- A1 — @Ana — (due Apr 20, 2026)");
    for (int at = 2; at <= 12; ++at)
        expected += QStringLiteral("\n- A%1").arg(at);
    expected += QStringLiteral("\n\nTranscript snippet (for tone reference only):\n") + QString(2000, u't');
    // The date's separators are the locale's; compare the rest exactly.
    EXPECT_EQ(prompt.section(u'\n', 2).toStdString(), expected.section(u'\n', 2).toStdString());
    // The first two lines were left out of the comparison above, so their stable beginning is
    // checked here, up to the year and without the time of day.
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Meeting: Untitled meeting\nDate: Apr 18, 2026")));
}

TEST(MeetingDrafts, AnswerShapes)
{
    struct Case {
        const char* name;
        QString answer;
        bool readable;
    };
    // The reasoning in the second case has braces of its own, so the object must be looked for
    // after the think block and inside the fence. In the fourth case a chat draft without a body
    // makes the whole answer unreadable, although the email beside it is complete.
    const Case cases[] = {
        {"chat only", QStringLiteral("{\"chat\": {\"body\": \"Hi\", \"recipients_hint\": \"x\"}}"), true},
        {"fenced after reasoning", QStringLiteral("<think>{no}</think>```json\n{\"doc\": {\"subject\": null, \"body\": \"# Doc\"}}\n```"), true},
        {"only an empty body", QStringLiteral("{\"email\": {\"subject\": \"S\", \"body\": \"\"}}"), false},
        {"a draft without body", QStringLiteral("{\"email\": {\"body\": \"B\"}, \"chat\": {\"subject\": \"S\"}}"), false},
        {"no object", QStringLiteral("Sorry, I can't."), false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(MeetingDraftsService::parseDrafts(testCase.answer).has_value(), testCase.readable);
    }
    const auto chat = MeetingDraftsService::parseDrafts(cases[0].answer);
    // The conditions are asserted, not just expected, because the next lines dereference both
    // optionals.
    ASSERT_TRUE(chat && chat->teamChatMessage);
    EXPECT_FALSE(chat->followUpEmail);
    // The answer does carry a recipients hint, yet it isn't taken over for a chat message.
    // QString() equals any empty string, so null and empty both pass.
    EXPECT_EQ(chat->teamChatMessage->recipientsHint, QString());
    EXPECT_EQ(chat->teamChatMessage->subject, QString());
}

TEST(MeetingDrafts, StoresTheBundleAndReportsProgress)
{
    ModelFixture fixture;
    fixture.defaults->setValue(QStringLiteral("maxGenerationTokens"), qint64(4096));
    MeetingDraftsService service(*fixture.mlx);
    auto meeting = fixture.insertMeeting(QStringLiteral("Kickoff"), QStringLiteral("We agreed."));
    QStringList statuses;
    // The text is read inside the slot, at the moment of each signal, so the list records every
    // step in order and not just the final state.
    QObject::connect(&service, &MeetingDraftsService::statusChanged, [&] { statuses.append(service.status()); });
    fixture.script->push(QStringLiteral("{\"email\": {\"subject\": \"Recap\", \"body\": \"Thanks\", \"recipients_hint\": \"Ana\"}}"));
    const MeetingDraftBundle bundle = awaitValue(service.generateDrafts(meeting, &fixture.context()));
    EXPECT_EQ(bundle.followUpEmail->recipientsHint, QStringLiteral("Ana"));
    EXPECT_EQ(meeting->drafts()->followUpEmail->body, QStringLiteral("Thanks"));
    // The empty text at the end is the status being cleared after the save.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Building context…"), QStringLiteral("Drafting follow-ups…"),
                                     QStringLiteral("Saving drafts…"), QString()}));
    // The setting allows 4096 tokens, but the drafts request asks for no more than 2048.
    EXPECT_EQ(fixture.script->settings.front().maxTokens, 2048);
    // Storing the bundle must not make it stale by itself. The next lines fix the tolerance: a
    // change 30 seconds after generation still counts as fresh, one after 31 seconds doesn't.
    EXPECT_FALSE(draftsAreStale(*meeting));
    meeting->setUpdatedAt(bundle.generatedAt.addSecs(30));
    EXPECT_FALSE(draftsAreStale(*meeting));
    meeting->setUpdatedAt(bundle.generatedAt.addSecs(31));
    EXPECT_TRUE(draftsAreStale(*meeting));

    // An unreadable answer keeps the earlier drafts.
    fixture.script->push(QStringLiteral("{\"email\": {\"body\": \"\"}}"));
    const auto error = failureOf(service.generateDrafts(meeting, &fixture.context()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("The model's response couldn't be parsed into drafts."));
    EXPECT_EQ(meeting->drafts()->followUpEmail->body, QStringLiteral("Thanks"));
    // The flag has to come down on the error path too, not only after a successful save.
    EXPECT_FALSE(service.isGenerating());
}

// --- Highlights ---------------------------------------------------------------------------------

TEST(MeetingHighlights, LengthAndTimestampedLines)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("m"), std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
    meeting->setTranscript(QStringLiteral("First line\n\n  Second line  \nThird line"));
    meeting->setAudioDuration(90);
    // Without segments the lines are spread evenly over the length: 90 seconds over three lines is
    // 30 each, so they start at 0:00, 0:30 and 1:00. The blank line takes no share, and the spaces
    // around the second line are dropped.
    EXPECT_EQ(MeetingHighlightsService::timestampedTranscript(*meeting, MeetingHighlightsService::meetingLength(*meeting)),
              QStringLiteral("[0:00] First line\n[0:30] Second line\n[1:00] Third line"));

    meeting->setAudioDuration(std::nullopt);
    struct Case {
        int words;
        double seconds;
    };
    // With neither a duration nor segments the length is estimated from the word count, in whole
    // minutes. The values fit 150 words a minute, rounded down, but at least one minute: 449 words
    // are 2.99 minutes and give 120 seconds, 450 give 180.
    for (const Case& testCase : {Case{100, 60}, Case{449, 120}, Case{450, 180}}) {
        SCOPED_TRACE(testCase.words);
        meeting->setTranscript(QStringLiteral("w ").repeated(testCase.words));
        EXPECT_EQ(MeetingHighlightsService::meetingLength(*meeting), testCase.seconds);
    }

    TranscriptSegment first{QUuid::createUuid(), 75.9, 80, QStringLiteral(" Speaker A "), QStringLiteral(" Hello ")};
    TranscriptSegment second{QUuid::createUuid(), 4502, 4510, std::nullopt, QStringLiteral("Bye")};
    meeting->setTranscriptSegments({first, second});
    // The label is set for the name without spaces while the segment carries spaces around it, so
    // the name must be trimmed before the lookup finds "Ana".
    meeting->setSpeakerLabel(QStringLiteral("Ana"), QStringLiteral("Speaker A"));
    // Once there are segments the length is the end of the last one, 4510, not its start and not a
    // word estimate.
    EXPECT_EQ(MeetingHighlightsService::meetingLength(*meeting), 4510);
    // Fractions of a second are cut off, so 75.9 becomes 1:15. Minutes run on past 59 with no hour
    // part: 4502 is 75 times 60 plus 2. A segment without a speaker is shown as "Speaker".
    EXPECT_EQ(MeetingHighlightsService::timestampedTranscript(*meeting, 4510),
              QStringLiteral("[1:15] Ana: Hello\n[75:02] Speaker: Bye"));
}

TEST(MeetingHighlights, UserPromptMinutesAndTrimming)
{
    // Minutes are rounded down but never shown as zero: 45 seconds and 119 seconds both read as 1.
    EXPECT_TRUE(MeetingHighlightsService::userPrompt(QStringLiteral("x"), 45).startsWith(QStringLiteral("Meeting duration: ~1 minutes\n")));
    EXPECT_EQ(MeetingHighlightsService::userPrompt(QString(12000, u'a'), 119),
              QStringLiteral("Meeting duration: ~1 minutes\nTranscript (with timestamps in [mm:ss] format):\n\n") + QString(12000, u'a'));
    // This text has 12001 characters, one more than is sent whole. The first 8000 and the last
    // 3500 stay, and the marker takes the place of the 501 in between.
    const QString long_ = QString(8000, u'a') + QString(501, u'b') + QString(3500, u'c');
    EXPECT_TRUE(MeetingHighlightsService::userPrompt(long_, 600).endsWith(
        QString(8000, u'a') + QStringLiteral("\n\n[…transcript trimmed in the middle…]\n\n") + QString(3500, u'c')));
}

TEST(MeetingHighlights, CleaningClampsWindowsTextsAndTypes)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("m"), std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
    // The entries are out of time order. The blank one at 62 still uses up its moment: the entry
    // at 64 is dropped because of it, while the one at 65 survives. Blank texts are therefore
    // removed after close neighbours are thinned out, not before.
    const QStringList entries{highlightEntry(3600, QStringLiteral("decision"), QStringLiteral("Late")),
                              highlightEntry(-4, QStringLiteral("Decision"), QStringLiteral("Early")),
                              highlightEntry(62, QStringLiteral("action item"), QStringLiteral("   ")),
                              highlightEntry(64, QStringLiteral("question"), QStringLiteral("Blocked by blank")),
                              highlightEntry(65, QStringLiteral("action_item"), QString(300, u't'), QString(200, u'n'))};
    const auto highlights = MeetingHighlightsService::parseHighlights(highlightsAnswer(entries), *meeting, 1800.7);
    ASSERT_EQ(highlights.size(), 3);
    // The second of -4 is raised to 0. The type was written "Decision" with a capital, which isn't
    // recognised, so the highlight falls back to important and is not lost.
    EXPECT_EQ(highlights.at(0).timestamp, 0);
    EXPECT_EQ(highlights.at(0).highlightType, MeetingHighlight::HighlightType::important);
    EXPECT_EQ(highlights.at(1).timestamp, 65);
    EXPECT_EQ(highlights.at(1).text, QString(220, u't'));
    EXPECT_EQ(highlights.at(1).note, QString(180, u'n'));
    EXPECT_EQ(highlights.at(1).highlightType, MeetingHighlight::HighlightType::actionItem);
    // The entry came first in the answer with second 3600. It is pulled back to the length of
    // 1800.7, cut to a whole second, and sorted to the end.
    EXPECT_EQ(highlights.at(2).timestamp, 1800);

    QStringList many;
    // The answer runs backwards from 190 to 0. Keeping 0 to 110 shows that sorting comes before
    // the limit of twelve; the other way round, 80 to 190 would be left.
    for (int at = 19; at >= 0; --at)
        many.append(highlightEntry(at * 10, QStringLiteral("insight"), QStringLiteral("m%1").arg(at)));
    const auto twelve = MeetingHighlightsService::parseHighlights(highlightsAnswer(many), *meeting, 600);
    ASSERT_EQ(twelve.size(), 12);
    EXPECT_EQ(twelve.first().timestamp, 0);
    EXPECT_EQ(twelve.last().timestamp, 110);

    // A missing type is treated more strictly than an unknown one: nothing comes out. The same
    // holds for a timestamp that isn't a whole number.
    EXPECT_TRUE(MeetingHighlightsService::parseHighlights(QStringLiteral("{\"highlights\": [{\"timestamp_seconds\": 1, \"text\": \"x\"}]}"), *meeting, 60).isEmpty());
    EXPECT_TRUE(MeetingHighlightsService::parseHighlights(QStringLiteral("{\"highlights\": [{\"timestamp_seconds\": 1.5, \"type\": \"insight\", \"text\": \"x\"}]}"), *meeting, 60).isEmpty());
}

TEST(MeetingHighlights, RegeneratingReplacesGeneratedHighlightsAndKeepsMarks)
{
    ModelFixture fixture;
    MeetingHighlightsService service(*fixture.mlx);
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("One\nTwo\nThree"));
    meeting->setAudioDuration(300);
    MeetingHighlight mark;
    mark.id = QUuid::createUuid();
    mark.timestamp = 42;
    mark.text = QStringLiteral("Bookmarked moment");
    mark.createdAt = Dates::now();
    meeting->setHighlights({mark});

    fixture.script->push(highlightsAnswer({highlightEntry(10, QStringLiteral("decision"), QStringLiteral("First run"))}));
    // The returned list holds the new highlights only, while the meeting holds them together with
    // the mark, hence one here and two below.
    auto first = awaitValue(service.generateHighlights(meeting, &fixture.context()));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(meeting->highlights().size(), 2);

    fixture.script->push(highlightsAnswer({highlightEntry(100, QStringLiteral("insight"), QStringLiteral("Second run"))}));
    awaitValue(service.generateHighlights(meeting, &fixture.context()));
    QStringList texts;
    for (const MeetingHighlight& highlight : meeting->highlights())
        texts.append(highlight.text);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Bookmarked moment"), QStringLiteral("Second run")}));

    // An empty list counts as an unreadable answer, so this run fails and removes nothing, neither
    // the mark nor the highlight of the second run.
    fixture.script->push(QStringLiteral("{\"highlights\": []}"));
    const auto error = failureOf(service.generateHighlights(meeting, &fixture.context()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("The model's response couldn't be parsed into highlights."));
    EXPECT_EQ(meeting->highlights().size(), 2);
    EXPECT_FALSE(service.isGenerating());
    EXPECT_EQ(service.status(), QString());
}

// An answer of thousands of highlights (only twelve are kept) is read while the window goes on
// turning: when the service says it saves, the meeting does not hold them yet and events run.
TEST(MeetingHighlights, AnAnswerOfThousandsIsReadWhileTheWindowTurns)
{
    ModelFixture fixture;
    MeetingHighlightsService service(*fixture.mlx);
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("One\nTwo\nThree"));
    // Long enough that the last entry, at 1999 times 5 or 9995 seconds, isn't pulled back to the
    // meeting's end.
    meeting->setAudioDuration(20'000);
    QStringList entries;
    for (int i = 0; i < 2'000; ++i)
        entries.append(highlightEntry(i * 5, QStringLiteral("insight"), QStringLiteral("Moment %1 ").arg(i) + QString(500, u'x')));
    fixture.script->pieceLength = 4096;
    fixture.script->push(highlightsAnswer(entries));
    // Stays empty if the queued call never runs, which keeps "no event ran" apart from "an event
    // ran and saw no highlights".
    std::optional<qsizetype> heldWhileReading;
    QObject::connect(&service, &MeetingHighlightsService::statusChanged, &service, [&] {
        // The call is queued, so it runs only when the event loop turns again. It can count zero
        // highlights only if the service hands back control between announcing the save and
        // storing the result.
        if (service.status() == QStringLiteral("Saving highlights…"))
            QMetaObject::invokeMethod(&service, [&] { heldWhileReading = meeting->highlights().size(); }, Qt::QueuedConnection);
    });
    const auto stored = awaitValue(service.generateHighlights(meeting, &fixture.context()));
    ASSERT_TRUE(heldWhileReading) << "no event ran while the answer was read";
    EXPECT_EQ(*heldWhileReading, 0);
    ASSERT_EQ(stored.size(), 12);
    // The twelve kept entries are 5 seconds apart from 0, so the last is at 55.
    EXPECT_EQ(stored.last().timestamp, 55);
    EXPECT_EQ(meeting->highlights().size(), 12);
    for (const MeetingHighlight& highlight : meeting->highlights())
        EXPECT_TRUE(MeetingHighlightsService::isGenerated(highlight, *meeting));
}

TEST(MeetingHighlights, BlankTranscriptFailsFirst)
{
    ModelFixture fixture(false);
    MeetingHighlightsService service(*fixture.mlx);
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral(" \n"));
    // A segment with text doesn't help: the check looks at the transcript, which is only white
    // space. The fixture has no model either, so this check also comes before that one.
    meeting->setTranscriptSegments({TranscriptSegment{QUuid::createUuid(), 0, 5, std::nullopt, QStringLiteral("x")}});
    const auto error = failureOf(service.generateHighlights(meeting, nullptr));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("This meeting has no transcript to mine for highlights."));
}
