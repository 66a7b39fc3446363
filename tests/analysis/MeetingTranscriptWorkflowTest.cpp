// The chunked workflow: chunk boundaries, progress, the merge of chunk results, member
// extraction and the final pass, over the real model service with a scripted engine.

#include "AnalysisTestSupport.h"
#include "OversizedAnswers.h"

#include "analysis/MeetingService.h"
#include "analysis/MeetingTranscriptWorkflow.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Each test gets its own model service, scripted engine and workflow, so pushed answers and
// recorded calls never carry over from one test to the next.
class WorkflowTest : public ::testing::Test {
protected:
    ModelFixture fixture;
    // The workflow is built from the fixture's model and defaults, so the fixture must be declared
    // first: members are initialised in order of declaration and destroyed in reverse.
    MeetingTranscriptWorkflow workflow{*fixture.mlx, *fixture.defaults};

    void SetUp() override { workflow.memorySettleDelay = 1000; }

    // The "(pos a-b)" of every kept chunk, from the log.
    QStringList positions(const QString& transcript)
    {
        // The capture has to exist before the chunking starts, because the positions are read from
        // the log alone and the returned chunks are ignored here.
        LogCapture log;
        workflow.chunkTranscript(transcript);
        QStringList found;
        for (const QString& line : log.lines()) {
            // Five is the length of "(pos ", and the last character cut off is the closing
            // bracket, so a line ending in "(pos 0-4000)" gives "0-4000". Chunk lines must keep
            // this ending, or the boundary test compares garbage.
            const qsizetype at = line.indexOf(QStringLiteral("(pos "));
            if (line.startsWith(QStringLiteral("📝 Chunk ")) && at >= 0)
                found.append(line.mid(at + 5).chopped(1));
        }
        return found;
    }
};

// With nothing to cut at, a chunk is 4000 characters long and the next one starts 500 before its
// end: 0-4000, then 3500-7500, then 7000-9000. With 8300 characters the last chunk starts at 7500,
// right where the one before it ended, without the overlap.
TEST_F(WorkflowTest, ChunkBoundaries)
{
    // The full stop at 3850 is near enough to the 4000 limit to cut there. The chunk keeps the
    // stop and ends at 3851, and the following positions shift with it: 3851 - 500 = 3351, and
    // 3351 + 4000 = 7351.
    QString withStop(9000, u'a');
    withStop[3850] = u'.';
    // This stop lies 300 characters before the limit, too far back to be used, so the cut stays at
    // 4000.
    QString farStop(9000, u'a');
    farStop[3700] = u'.';
    // The text has 9001 UTF-16 units but 9000 characters, since the pair counts as one. The
    // expected end of 9000 therefore also checks that positions count characters and not units.
    QString crlf(9001, u'a');
    crlf[3900] = u'\r';
    crlf[3901] = u'\n';  // one character with the carriage return, not a line feed
    QString lineFeed(9000, u'a');
    lineFeed[3900] = u'\n';
    struct Case {
        const char* name;
        QString text;
        QStringList expected;
    } cases[] = {
        {"no boundaries", QString(9000, u'a'), {"0-4000", "3500-7500", "7000-9000"}},
        {"short tail", QString(8300, u'a'), {"0-4000", "3500-7500", "7500-8300"}},
        {"stop in window", withStop, {"0-3851", "3351-7351", "6851-9000"}},
        {"stop outside window", farStop, {"0-4000", "3500-7500", "7000-9000"}},
        {"crlf is no boundary", crlf, {"0-4000", "3500-7500", "7000-9000"}},
        {"line feed is", lineFeed, {"0-3901", "3401-7401", "6901-9000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(positions(c.text), c.expected);
    }
    // The returned chunks must agree with the logged positions: the third covers 7000-9000, which
    // is 2000 characters including its overlap with the second.
    const QStringList chunks = workflow.chunkTranscript(QString(9000, u'a'));
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[2].size(), 2000);
}

// The engine hands out its answers in the order they were pushed, so the first three go to the
// chunks and the fourth to the final pass.
TEST_F(WorkflowTest, ThreeChunksReportProgressInOrder)
{
    for (int i = 0; i < 3; ++i)
        fixture.script->push(QStringLiteral("KEY POINTS:\n- Point %1").arg(i));
    fixture.script->push(QStringLiteral("TITLE: Done"));
    QStringList texts;
    QList<double> fractions;
    MeetingExtractionResult result;
    // The wrapper carries the result out through a capture, as runToEnd only hands back the error.
    // The captures live in the lambda object and not in the coroutine frame, so that object must
    // live until runToEnd returns.
    const auto run = [&]() -> QCoro::Task<void> {
        result = co_await workflow.execute(QString(9000, u'a'), QString(), [&](const QString& text, double fraction) {
            texts.append(text);
            fractions.append(fraction);
        });
    };
    ASSERT_FALSE(runToEnd(run()));
    // The three chunks report 0.05, 0.25 and 0.45, at indexes 1 to 3, each before the next step of
    // 0.2. The first 0.05 comes ahead of any chunk, and the values from 0.7 on belong to the steps
    // after the last chunk.
    const QList<double> expected = {0.05, 0.05, 0.25, 0.45, 0.7, 0.75, 0.9, 1.0};
    ASSERT_EQ(fractions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(fractions[i], expected[i], 1e-9) << i;
    EXPECT_EQ(texts[1], QStringLiteral("Analyzing chunk 1/3"));
    EXPECT_EQ(texts[3], QStringLiteral("Analyzing chunk 3/3"));
    // No people were found, so no member call: three chunks and the final pass.
    EXPECT_EQ(fixture.script->calls().size(), 4);
    EXPECT_EQ(result.title, QStringLiteral("Done"));
    // The final answer holds only a title, so the three topics come from the merged chunks: a
    // section missing from the final answer keeps what was merged.
    EXPECT_EQ(result.keyTopics.size(), 3);
    // Settings are recorded per call in the same order: index 0 is the first chunk's request,
    // index 3 the final pass with its larger token limit.
    EXPECT_EQ(fixture.script->settings[0].maxTokens, 1500);
    EXPECT_EQ(fixture.script->settings[3].maxTokens, 3000);
}

// A long meeting's answers can list thousands of items: each answer is logged and read, and the
// chunks merged, off the window's thread, and the run's result is the same.
TEST_F(WorkflowTest, AnswersAreReadAndMergedOffTheMainThread)
{
    // Every chunk answer repeats ticket 9 next to a ticket of its own, so the merge has both
    // duplicates and new items to deal with.
    for (int i = 0; i < 3; ++i)
        fixture.script->push(QStringLiteral("ACTION ITEMS:\n- Follow up on ticket %1\n- Follow up on ticket 9").arg(i));
    fixture.script->push(QStringLiteral("TITLE: Backlog\nACTION ITEMS:\n- Follow up on ticket 0\n- Follow up on ticket 1"));
    // The sink can be called from several threads at once, so both lists are filled under this
    // lock. They are read without it only after the run has ended and the sink has been replaced.
    QMutex mutex;
    QStringList offTheMainThread;
    QStringList onIt;
    // The test runs the event loop on its own thread, which here takes the place of the window's
    // thread.
    QThread* const main = QThread::currentThread();
    const Log::Sink previous = Log::setSink([&](const QString& line) {
        const QMutexLocker lock(&mutex);
        // Each of these log lines marks a costly step: a chunk answer read, the final answer read,
        // the merge, the parsing. None of the four is the beginning of another, so a line is filed
        // once at most.
        for (const char* read : {"---BEGIN CHUNK RESPONSE---", "---BEGIN RESPONSE---", "📝 Merged from", "📝 Parsing"}) {
            if (line.startsWith(QString::fromUtf8(read)))
                (QThread::currentThread() == main ? onIt : offTheMainThread).append(QString::fromUtf8(read));
        }
    });
    MeetingExtractionResult result;
    const auto run = [&]() -> QCoro::Task<void> { result = co_await workflow.execute(QString(9000, u'a'), QString(), {}); };
    const auto error = runToEnd(run());
    // The old sink goes back before the first ASSERT, because a failing ASSERT leaves the function
    // at once and the sink holds references to this function's locals.
    Log::setSink(previous);
    ASSERT_FALSE(error);
    EXPECT_EQ(onIt, QStringList());
    EXPECT_EQ(offTheMainThread.count(QStringLiteral("---BEGIN CHUNK RESPONSE---")), 3);
    EXPECT_TRUE(offTheMainThread.contains(QStringLiteral("📝 Merged from")));
    EXPECT_TRUE(offTheMainThread.contains(QStringLiteral("---BEGIN RESPONSE---")));
    EXPECT_EQ(result.title, QStringLiteral("Backlog"));
    // The final answer lists tickets 0 and 1 only, so two items mean that its section took the
    // place of the chunks' lists, which also held tickets 2 and 9.
    ASSERT_EQ(result.actionItems.size(), 2);
    EXPECT_EQ(result.actionItems[0].description, QStringLiteral("Follow up on ticket 0"));
}

// An answer starting with "!error:" makes the scripted engine fail with the text after it. The
// error must come out of execute unchanged, and the count of two calls shows that neither the
// third chunk nor the final pass was requested.
TEST_F(WorkflowTest, GenerationErrorInTheSecondChunkEndsTheRun)
{
    fixture.script->push(QStringLiteral("KEY POINTS:\n- First"));
    fixture.script->push(QStringLiteral("!error:model gave up"));
    const auto error = runToEnd(workflow.execute(QString(9000, u'a'), QString(), {}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("model gave up"));
    EXPECT_EQ(fixture.script->calls().size(), 2);
}

TEST_F(WorkflowTest, EmptyInputAndTheSinglePassBranch)
{
    // An empty transcript ends in an error before the model is asked: the single call counted
    // further down belongs to the second run.
    const auto error = runToEnd(workflow.execute(QString(), QString(), {}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Input was empty"));

    fixture.script->push(QStringLiteral("TITLE: Short\nSUMMARY: Brief."));
    MeetingExtractionResult result;
    // Three blanks are not empty input, so this run goes ahead, and being short it needs one
    // request instead of chunks. The context " ctx " must reach the prompt trimmed.
    const auto run = [&]() -> QCoro::Task<void> { result = co_await workflow.execute(QStringLiteral("   "), QStringLiteral(" ctx "), {}); };
    ASSERT_FALSE(runToEnd(run()));
    EXPECT_EQ(result.title, QStringLiteral("Short"));
    const auto calls = fixture.script->calls();
    ASSERT_EQ(calls.size(), 1);
    // The first index is the call and the second the message within it; message 1 is the one that
    // carries the user context.
    EXPECT_TRUE(calls[0][1].content.contains(QStringLiteral("=== USER CONTEXT ===\nctx\n\n")));
}

ActionItem item(const char* text)
{
    return ActionItem::make(QString::fromUtf8(text));
}

// Where chunks repeat each other, the first occurrence decides the wording and the identity of the
// merged entry, so the order of the list passed to the merge matters.
TEST_F(WorkflowTest, MergeRemovesDuplicatesAndKeepsFirsts)
{
    MeetingExtractionResult one, two, three;
    // "**send the report**" counts as the same task as "Send the report", despite its case and
    // bold marks. "Fix", with three letters, does not survive the merge, while "Test", with four,
    // does.
    one.actionItems = {item("Send the report"), item("Fix")};
    two.actionItems = {item("**send the report**"), item("Test")};
    // Three spellings must leave two topics, so topics are matched more loosely than by plain
    // equality but more strictly than people, where "alice:" falls into "Alice".
    one.keyTopics = {KeyTopic::make(QStringLiteral("Roadmap")), KeyTopic::make(QStringLiteral("roadmap."))};
    two.keyTopics = {KeyTopic::make(QStringLiteral("  ROADMAP "))};
    one.assignees = {MeetingAssignee{QUuid::createUuid(), QStringLiteral("Alice"), QStringLiteral("PM"), std::nullopt}};
    two.assignees = {MeetingAssignee{QUuid::createUuid(), QStringLiteral("alice:"), QString(), std::nullopt}};
    // A sentence saying that nothing was decided is a placeholder and not a decision, so only the
    // Friday entry may remain.
    one.decisions = {Decision::make(QStringLiteral("No decisions were made in this segment"), false)};
    two.decisions = {Decision::make(QStringLiteral("Ship on Friday"), false)};
    // This risk is kept in a variable so that its id can be compared later. The second one differs
    // only in case and inner blanks, so it is dropped along with its "low", and the merged risk
    // keeps the first id and "high".
    MeetingRisk risk = *MeetingService::parseRiskLine(QStringLiteral("Budget overrun | high | Dana"));
    one.risks = {risk};
    two.risks = {*MeetingService::parseRiskLine(QStringLiteral("budget   overrun | low"))};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The very same deadline, id included, is put into two chunks and both copies are expected
    // back: deadlines are gathered without removing duplicates.
    const Deadline due{QUuid::createUuid(), QStringLiteral("Report"), now, std::nullopt, false, now};
    one.deadlines = {due};
    two.deadlines = {due};
    // "tense" leads both by count, two to one, and by position.
    one.sentiment = QStringLiteral("tense");
    two.sentiment = QStringLiteral("productive");
    three.sentiment = QStringLiteral("tense");
    // The second chunk has no summary and must leave no trace in the join: "A. B." has one blank,
    // not two. The title works likewise, as the first chunk has none and the second one's is
    // taken.
    one.summary = QStringLiteral("A.");
    three.summary = QStringLiteral("B.");
    two.title = QStringLiteral("Sprint review");
    three.title = QStringLiteral("Planning");

    const auto merged = workflow.mergeChunkResults({one, two, three});
    ASSERT_EQ(merged.actionItems.size(), 2);
    EXPECT_EQ(merged.actionItems[0].description, QStringLiteral("Send the report"));
    EXPECT_EQ(merged.actionItems[1].description, QStringLiteral("Test"));
    ASSERT_EQ(merged.keyTopics.size(), 2);
    ASSERT_EQ(merged.assignees.size(), 1);
    EXPECT_EQ(merged.assignees[0].name, QStringLiteral("Alice"));
    EXPECT_TRUE(merged.assignees[0].email.isEmpty());
    ASSERT_EQ(merged.decisions.size(), 1);
    ASSERT_EQ(merged.risks.size(), 1);
    EXPECT_EQ(merged.risks[0].id, risk.id);
    EXPECT_EQ(merged.risks[0].severityRaw, QStringLiteral("high"));
    EXPECT_EQ(merged.deadlines.size(), 2);
    EXPECT_EQ(merged.sentiment, QStringLiteral("tense"));
    EXPECT_EQ(merged.summary, QStringLiteral("A. B."));
    EXPECT_EQ(merged.title, QStringLiteral("Sprint review"));
    // Merging no chunks at all is allowed and leaves the sentiment unset instead of giving it a
    // default.
    EXPECT_FALSE(workflow.mergeChunkResults({}).sentiment);
}

TEST_F(WorkflowTest, MemberExtractionKeepsCleanPersonNames)
{
    MeetingExtractionResult merged;
    // One known person is needed for the request to be made at all. The full name from the answer
    // then replaces "priya" and does not stand beside it.
    merged.assignees = {MeetingAssignee{QUuid::createUuid(), QStringLiteral("priya"), QString(), std::nullopt}};
    // The number, the dash, the bold marks and the trailing comma are all stripped, which leaves
    // one name three times, and the case difference does not make a second person. "Action items"
    // is a heading and must not become a person.
    fixture.script->push(QStringLiteral("1. Priya Sharma\n- priya sharma\n**Priya Sharma**,\nAction items\n"));
    MeetingExtractionResult result;
    const auto run = [&]() -> QCoro::Task<void> { result = co_await workflow.extractMembers(merged); };
    ASSERT_FALSE(runToEnd(run()));
    ASSERT_EQ(result.assignees.size(), 1);
    EXPECT_EQ(result.assignees[0].name, QStringLiteral("Priya Sharma"));
    EXPECT_EQ(fixture.script->settings[0].maxTokens, 300);

    // No answer is pushed for this second run, so the call count staying at 1 shows that the model
    // was not asked.
    MeetingExtractionResult none;
    const auto skip = [&]() -> QCoro::Task<void> { result = co_await workflow.extractMembers(none); };
    ASSERT_FALSE(runToEnd(skip()));
    EXPECT_EQ(fixture.script->calls().size(), 1);  // no call without people
}

// A section of the final answer counts by its header and not by its content. KEY TOPICS with only
// "None" empties the merged topics, while risks and action items, which have no header here, keep
// their merged entries. The empty TITLE does not erase the merged title.
TEST_F(WorkflowTest, FinalPassReplacesOnlySectionsWhoseHeaderItParsed)
{
    MeetingExtractionResult merged;
    merged.title = QStringLiteral("Merged title");
    merged.keyTopics = {KeyTopic::make(QStringLiteral("Budget"))};
    merged.risks = {*MeetingService::parseRiskLine(QStringLiteral("Vendor delay | high"))};
    merged.actionItems = {item("Send deck")};
    // "risks" and "action items" appear in the summary, but only KEY TOPICS has a header.
    fixture.script->push(QStringLiteral("TITLE:\nSUMMARY: No new risks or action items came up.\nKEY TOPICS:\n- None"));
    MeetingExtractionResult result;
    const auto run = [&]() -> QCoro::Task<void> { result = co_await workflow.finalize(merged, QStringLiteral("transcript"), QString()); };
    ASSERT_FALSE(runToEnd(run()));
    EXPECT_EQ(result.title, QStringLiteral("Merged title"));
    EXPECT_EQ(result.summary, QStringLiteral("No new risks or action items came up."));
    EXPECT_TRUE(result.keyTopics.isEmpty());
    EXPECT_EQ(result.risks.size(), 1);
    EXPECT_EQ(result.actionItems.size(), 1);
    // The merged results are written into the prompt, so the model sees what the chunks found.
    // Empty texts become "Not specified" and empty lists "- None recovered yet", and a risk keeps
    // its four columns even when the last two are blank.
    const QString prompt = fixture.script->calls()[0][1].content;
    EXPECT_TRUE(prompt.contains(QStringLiteral("EXISTING TITLE CANDIDATE:\nMerged title\n\nUSER CONTEXT:\nNot specified\n\nPARTIAL SUMMARY NOTES:\nNot specified")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("- None recovered yet")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("RISKS:\n- Vendor delay | high |  | ")));
}

TEST_F(WorkflowTest, ChunkPromptFollowsTheSwitches)
{
    AnalysisPreferences off;
    off.extractActionItems = off.extractDecisions = off.extractDeadlines = off.extractKeyTopics = off.extractAssignees =
        off.extractInsights = off.extractRisks = false;
    // Comparing the whole prompt, not a part of it, proves that no section of a switched-off kind
    // slips in. Key points stay even with every switch off.
    EXPECT_EQ(MeetingTranscriptWorkflow::chunkSystemPrompt(off),
              QStringLiteral("You are a meeting analyst. Extract key information from this meeting transcript segment.\n"
                             "Focus on the most important key points only.\nBe concise but thorough.\n\nOutput format:\n"
                             "KEY POINTS:\n- [Important point]"));
    EXPECT_TRUE(MeetingTranscriptWorkflow::singlePassUserPrompt(off, QStringLiteral("t"), QString())
                    .endsWith(QStringLiteral("Produce the title and summary as specified.")));
    // Starting from the copy with everything off, one switch must add its own phrase to the focus
    // line and no other kind.
    AnalysisPreferences risksOnly = off;
    risksOnly.extractRisks = true;
    EXPECT_TRUE(MeetingTranscriptWorkflow::chunkSystemPrompt(risksOnly)
                    .contains(QStringLiteral("Focus on: risks and blockers, plus the most important key points.")));
    EXPECT_TRUE(MeetingTranscriptWorkflow::chunkSystemPrompt(AnalysisPreferences{}).contains(QStringLiteral("DECISIONS SECTION RULES")));
    EXPECT_TRUE(MeetingTranscriptWorkflow::buildWorkflowSystemPrompt(off).startsWith(
        QStringLiteral("You are a meeting analyst. Produce a concise structured summary of meeting transcripts.\n\nTONE: ")));
}

TEST_F(WorkflowTest, SectionedParser)
{
    // Only dash lines fill a list, so "1. Ignored" is skipped, and "None" entries are dropped.
    // "Decisions: none" and "## Key Topics" are not headers: the section before them stays open,
    // which is why "Still a decision" ends up among the decisions. A title is only the first line
    // below its header.
    const QString answer = QStringLiteral(
        "TITLE:\nWeekly sync\nSecond line\n"
        "ACTION ITEMS:\n- Send the deck | Priya | Friday\n- Send the deck |\n- None\n1. Ignored\n"
        "Decisions: none\n"
        "DECISIONS:\n- Go with vendor A | Priya\n- No decisions were made\n"
        "## Key Topics\n- Still a decision\n"
        "KEY POINTS:\n- Budget | Q3 numbers\n"
        "DEADLINES:\n- Budget | 03/15/2025\n- Budget | Friday\n- Budget | today or tomorrow\n"
        "PEOPLE:\n- Priya | PM\n- **Priya** – Role\n- priya:\n- Speaker 1\n- speaker 1 | Engineer\n"
        "SENTIMENT: productive\n"
        "SENTIMENT:\nThe mood was tense\n- productive\n"
        "RISKS:\n- Vendor delay | High | Maria | Weekly check-ins\n- None\n"
        "SUMMARY:\nWe met.\n---\n- Budget approved\r\nMore.\r\n");
    const auto r = workflow.parseExtractionResponse(answer, true);
    EXPECT_EQ(r.title, QStringLiteral("Weekly sync"));
    // Both "Send the deck" lines remain, as the parser does not remove repeated tasks; that is
    // left to the merge. The empty column after the second bar means no assignee, not an empty
    // name.
    ASSERT_EQ(r.actionItems.size(), 2);
    EXPECT_EQ(r.actionItems[0].assignee, QStringLiteral("Priya"));
    EXPECT_FALSE(r.actionItems[1].assignee);
    ASSERT_EQ(r.decisions.size(), 2);
    EXPECT_EQ(r.decisions[0].description, QStringLiteral("Go with vendor A"));
    EXPECT_EQ(r.decisions[0].madeBy, QStringLiteral("Priya"));
    EXPECT_EQ(r.decisions[1].description, QStringLiteral("Still a decision"));
    ASSERT_EQ(r.keyTopics.size(), 1);
    EXPECT_EQ(r.keyTopics[0].title, QStringLiteral("Budget"));
    EXPECT_EQ(r.keyTopics[0].summary, QStringLiteral("Q3 numbers"));
    ASSERT_EQ(r.deadlines.size(), 2);
    EXPECT_EQ(r.deadlines[0].dueDate.date(), QDate(2025, 3, 15));
    // People, unlike tasks, are already made unique while parsing: five lines give Priya and
    // Speaker 1, each with the first spelling.
    ASSERT_EQ(r.assignees.size(), 2);
    EXPECT_EQ(r.assignees[0].name, QStringLiteral("Priya"));
    EXPECT_EQ(r.assignees[1].name, QStringLiteral("Speaker 1"));
    // The plain line under the later header decides, and the dash line "productive" after it does
    // not replace it.
    EXPECT_EQ(r.sentiment, QStringLiteral("tense"));
    ASSERT_EQ(r.risks.size(), 1);
    EXPECT_EQ(r.risks[0].mitigation, QStringLiteral("Weekly check-ins"));
    // The rule "---" is left out, the bullet loses its dash, and the carriage returns do not reach
    // the text; what remains is joined with single blanks.
    EXPECT_EQ(r.summary, QStringLiteral("We met. Budget approved More."));
    EXPECT_EQ(MeetingTranscriptWorkflow::normalizeSentiment(QStringLiteral("Overall: collaborative")), QStringLiteral("collaborative"));
    EXPECT_FALSE(MeetingTranscriptWorkflow::normalizeSentiment(QStringLiteral("Productive.")));
    EXPECT_FALSE(MeetingTranscriptWorkflow::isSectionHeader(QStringLiteral("decisions: none"), {QStringLiteral("decisions:")}));
}

// Where one list line under a header landed: the single request's reader and the workflow's
// file it under the same section, so a model's answer in the other reader's layout loses
// nothing to the section before it (the summary).
TEST_F(WorkflowTest, BothReadersKnowTheSameHeaders)
{
    // The line fits every section: a topic, a task with its owner, a decision, a deadline due
    // tomorrow, a person, a risk; the sentiment is the plain line after it.
    const QString body = QStringLiteral("\n- Ship the beta | tomorrow\nproductive\n");
    // The lambda is generic so that it accepts the result of either reader. It names every section
    // that received something, so comparing with a single name also proves that the line landed
    // nowhere else.
    const auto landed = [](const auto& r) {
        QStringList lists;
        if (!r.keyTopics.isEmpty())
            lists.append(QStringLiteral("topics"));
        if (!r.actionItems.isEmpty())
            lists.append(QStringLiteral("actions"));
        if (!r.decisions.isEmpty())
            lists.append(QStringLiteral("decisions"));
        if (!r.deadlines.isEmpty())
            lists.append(QStringLiteral("deadlines"));
        if (!r.assignees.isEmpty())
            lists.append(QStringLiteral("people"));
        if (r.sentiment)
            lists.append(QStringLiteral("sentiment"));
        if (!r.risks.isEmpty())
            lists.append(QStringLiteral("risks"));
        // The summary is never empty here, since "We met." comes first, so it is searched for the
        // list line instead.
        if (r.summary.contains(QStringLiteral("Ship the beta")))
            lists.append(QStringLiteral("summary"));
        return lists.join(u',');
    };
    struct Case {
        const char* header;
        const char* section;
    } cases[] = {
        {"KEY_TOPICS:", "topics"},         {"KEY TOPICS:", "topics"},   {"TOPICS:", "topics"},
        {"KEY POINTS:", "topics"},         {"ACTION_ITEMS:", "actions"}, {"ACTION ITEMS:", "actions"},
        {"TASKS:", "actions"},             {"DECISIONS:", "decisions"}, {"DEADLINES:", "deadlines"},
        {"ASSIGNEES:", "people"},          {"PEOPLE:", "people"},       {"PARTICIPANTS:", "people"},
        {"SENTIMENT:", "sentiment"},       {"RISKS:", "risks"},         {"**KEY_TOPICS:**", "topics"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // After a summary: a header a reader did not know left its lines to the summary.
        const QString answer = QStringLiteral("TITLE: Sync\nSUMMARY: We met.\n") + QLatin1String(c.header) + body;
        EXPECT_EQ(landed(workflow.parseExtractionResponse(answer, false)), QLatin1String(c.section));
        EXPECT_EQ(landed(MeetingService::parseTextResponse(answer)), QLatin1String(c.section));
    }
}

// The summary's length in the log is its count of characters, however its lines join: marks
// that open a line, emoji sequences, bullets and lines without one.
TEST_F(WorkflowTest, TheSummaryLengthLoggedIsItsCharacterCount)
{
    // Counting each line on its own and adding up would go wrong here: a mark that opens a line
    // joins with the blank put before it into one character. The two joined emoji and the flag are
    // also one character each.
    const QString answer = QString::fromUtf8("SUMMARY: Cafe\u0301 first\n\u0301marks open this line\n- a bullet \U0001F468\u200D\U0001F469\n"
                                             "\U0001F1E9\U0001F1EA last line\n");
    LogCapture log;
    const MeetingExtractionResult r = workflow.parseExtractionResponse(answer, false);
    const QString prefix = QStringLiteral("📝 Summary content appended, total length: ");
    // A total is logged with each piece appended, so the loop overwrites until the last one is
    // left, which must match the finished summary.
    QString last;
    for (const QString& line : log.lines())
        if (line.startsWith(prefix))
            last = line.mid(prefix.size());
    EXPECT_EQ(last, QString::number(Text::graphemeCount(r.summary)));
    EXPECT_EQ(r.summary, QString::fromUtf8("Cafe\u0301 first \u0301marks open this line a bullet \U0001F468\u200D\U0001F469 "
                                           "\U0001F1E9\U0001F1EA last line"));
}

// A line of five million characters costs only itself in the workflow's answers too.
TEST_F(WorkflowTest, AnOversizedLineCostsOnlyItself)
{
    const QString& huge = test::fiveMegabyteLine();
    QList<test::OversizedAnswer> cases = test::oversizedAnswers(QStringLiteral("ACTION ITEMS:"));
    // This row is only for the workflow's reader. Text after the colon means that "KEY TOPICS:" is
    // no header, so the whole line belongs to the summary, and the title "Sync" keeps its 4
    // characters.
    cases.append({"a header with the line as its text",
                  QStringLiteral("TITLE: Sync\nSUMMARY: Short.\nKEY TOPICS: ") + huge + u'\n'
                      + test::oversizedAnswerTail(QStringLiteral("ACTION ITEMS:")),
                  4, QStringLiteral("Short. KEY TOPICS: ") + huge, 1});
    for (const test::OversizedAnswer& row : cases) {
        SCOPED_TRACE(row.name);
        const auto parsed = workflow.parseSectionedAnswer(row.answer, true);
        const MeetingExtractionResult& r = parsed.result;
        EXPECT_EQ(r.title.size(), row.titleLength);
        EXPECT_EQ(r.summary, row.summary);
        ASSERT_EQ(r.actionItems.size(), row.actionItems);
        // The last item is checked and not the first, because in one row the long line is itself
        // the first of two action items.
        EXPECT_EQ(r.actionItems.last().description, QStringLiteral("Check title"));
        EXPECT_EQ(r.actionItems.last().assignee, QStringLiteral("Bob"));
        ASSERT_EQ(r.decisions.size(), 1);
        EXPECT_TRUE(parsed.sections.contains(QStringLiteral("actions")));
        EXPECT_TRUE(parsed.sections.contains(QStringLiteral("decisions")));
    }
}

}  // namespace
