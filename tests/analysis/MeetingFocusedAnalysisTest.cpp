// The focused re-analysis of one section: checks before any request, the single-pass and
// chunked runs with their progress texts, the clean-up pass, the prompts, and how each
// section's records join what the meeting already holds. Model answers are scripted.

#include "InsightTestSupport.h"

#include "analysis/ExtractionPrompts.h"
#include "analysis/MeetingFocusedAnalysisService.h"
#include "platform/Dates.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;
using Section = MeetingFocusedAnalysisService::Section;

namespace {

// Runs one section of the focused analysis at a time against scripted answers, then compares the
// meeting's records, the progress texts and the prompts that were sent. Answers must be queued in
// the order the requests use them: one for a single pass or one per chunk, then one for the merge
// of a summary or for the clean-up of a list with more than one entry. The parsers, prompt
// builders and merge rules that are static are tested directly. The small helpers build decisions
// and reduce records to their texts.
struct FocusedFixture : ModelFixture {
    // The base is built first, so the model service exists when the analysis service takes a
    // reference to it, and it is still there when the analysis service is destroyed.
    explicit FocusedFixture(bool withModel = true) : ModelFixture(withModel), service(*mlx) {}
    MeetingFocusedAnalysisService service;
    QStringList progress;

    // Gives back the failure, or nothing when the run succeeded. The progress texts are appended
    // and never cleared, so a second run in the same test adds to those of the first.
    std::optional<DomainError> run(Section section, const std::shared_ptr<Meeting>& meeting)
    {
        return runToEnd(service.analyze(section, meeting, &context(), [this](const QString& text) { progress.append(text); }));
    }
    // Calls are counted from zero over all requests since the record was last cleared. Within a
    // call, message 0 is the system prompt and message 1 the user prompt.
    QString userPrompt(qsizetype call) { return script->calls().at(call).at(1).content; }
    QString systemPrompt(qsizetype call) { return script->calls().at(call).at(0).content; }
};

// The manual flag decides the fate of a decision in a new run: one entered by hand stays, an
// extracted one is replaced.
Decision decision(const QString& text, bool manual)
{
    Decision made;
    made.id = QUuid::createUuid();
    made.description = text;
    made.createdAt = Dates::now();
    made.isManual = manual;
    return made;
}

// Only the texts are compared, in stored order, because ids and creation times differ from one
// execution to the next.
QStringList descriptions(const QList<Decision>& decisions)
{
    QStringList texts;
    for (const Decision& item : decisions)
        texts.append(item.description);
    return texts;
}

QStringList titles(const QList<KeyTopic>& topics)
{
    QStringList texts;
    for (const KeyTopic& topic : topics)
        texts.append(topic.title);
    return texts;
}

}  // namespace

TEST(FocusedAnalysisChecks, EmptyTranscriptComesBeforeTheModelCheck)
{
    FocusedFixture fixture(false);
    // Transcript and model are both missing here, so the text that comes back depends only on the
    // order of the checks.
    auto blank = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("  \n "));
    auto error = fixture.run(Section::summary, blank);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("This meeting has no transcript to analyze yet."));

    auto spoken = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("Hello"));
    error = fixture.run(Section::summary, spoken);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("No AI model is available. Download a local model or configure OpenRouter in Settings."));
}

TEST(FocusedAnalysisChunks, BoundariesInCharacters)
{
    struct Case {
        qsizetype length;
        QList<QPair<qsizetype, qsizetype>> expected;
    };
    // A chunk has 4000 characters and the next starts 3500 further on, so neighbours share 500. A
    // text of 11000 ends exactly with its third chunk and gets no fourth, although 10500 would
    // still be a start inside it; one more character adds a chunk of 501.
    const Case cases[] = {
        {0, {}},
        {4000, {{0, 4000}}},
        {8001, {{0, 4000}, {3500, 7500}, {7000, 8001}}},
        {11000, {{0, 4000}, {3500, 7500}, {7000, 11000}}},
        {11001, {{0, 4000}, {3500, 7500}, {7000, 11000}, {10500, 11001}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.length);
        QString text;
        // A running alphabet makes a wrong offset visible. With a single repeated letter, a chunk
        // cut at the wrong place but with the right length would still compare equal.
        for (qsizetype at = 0; at < testCase.length; ++at)
            text += QChar(char16_t(u'a' + at % 26));
        QStringList expected;
        for (const auto& [from, to] : testCase.expected)
            expected.append(text.mid(from, to - from));
        EXPECT_EQ(MeetingFocusedAnalysisService::makeChunks(text), expected);
    }
    // One emoji of several code points is one character.
    const QString emoji = QStringLiteral("👍🏽");
    // Each emoji takes four UTF-16 units, so QString counts 16004 while the chunker must count
    // 4001. That gives two chunks, the second from 3500 to 4001 with 501 characters, and no emoji
    // is split.
    const QStringList chunks = MeetingFocusedAnalysisService::makeChunks(emoji.repeated(4001));
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks.at(1), emoji.repeated(501));
}

TEST(FocusedAnalysisSummary, SinglePassAtTheThresholdStripsTheHeader)
{
    FocusedFixture fixture;
    fixture.defaults->setValue(QStringLiteral("analysisCustomInstructions"), QStringLiteral("  Use British spelling. "));
    // 8000 characters is the longest transcript still sent whole; the tests with 8001 get three
    // chunks.
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QString(8000, u'x'));
    // The header is recognised in lower case too, and the spaces behind it go with it.
    fixture.script->push(QStringLiteral("summary:   The team agreed."));
    const QDateTime before = meeting->updatedAt();
    ASSERT_FALSE(fixture.run(Section::summary, meeting));
    EXPECT_EQ(meeting->summary(), QStringLiteral("The team agreed."));
    EXPECT_EQ(fixture.progress, QStringList{QStringLiteral("Summarizing…")});
    ASSERT_EQ(fixture.script->calls().size(), 1);
    // The user's instructions are trimmed and come last, after the built-in requirements.
    EXPECT_TRUE(fixture.systemPrompt(0).endsWith(QStringLiteral("isn't in the transcript.\n\nUSER CUSTOM INSTRUCTIONS:\nUse British spelling.")));
    EXPECT_EQ(fixture.userPrompt(0), QStringLiteral("Summarize this meeting transcript per the requirements above.\n\n=== TRANSCRIPT START ===\n")
                                          + QString(8000, u'x') + QStringLiteral("\n=== TRANSCRIPT END ==="));
    // This test stores no token limit of its own and the request carries 4096; the chunked run
    // below sets 8192 and finds it passed on.
    EXPECT_EQ(fixture.script->settings.front().maxTokens, 4096);
    // Equality is allowed because both times can fall on the same clock tick.
    EXPECT_GE(meeting->updatedAt(), before);

    // A header in bold is not a header.
    fixture.script->push(QStringLiteral("**SUMMARY:** Bold"));
    ASSERT_FALSE(fixture.run(Section::summary, meeting));
    EXPECT_EQ(meeting->summary(), QStringLiteral("**SUMMARY:** Bold"));
}

TEST(FocusedAnalysisSummary, SystemPromptGolden)
{
    AnalysisPreferences preferences;
    preferences.depth = AnalysisDepth::concise;
    preferences.tone = AnalysisTone::technical;
    // A density of 0.35 has to give the same bullet sentence as 0.5, the value the expected text
    // is built with.
    preferences.bulletDensity = 0.35;
    // The tone and bullet sentences come from ExtractionPrompts, so new wording there doesn't
    // break this test. Everything else is spelled out and must match to the letter.
    const QString expected = QStringLiteral("You are an expert meeting analyst writing a focused summary of a single meeting.\n\nTONE: ")
        + ExtractionPrompts::toneSentence(AnalysisTone::technical)
        + QStringLiteral("\nDEPTH: Keep the summary to 3-5 short bullets after a 1-2 sentence TL;DR.\nBULLET STYLE: ")
        + ExtractionPrompts::bulletSentence(0.5)
        + QStringLiteral("\n\nOUTPUT REQUIREMENTS:\n- SUMMARY SHAPE: Write a tight 2-3 sentence summary. No bullets, no preamble.\n"
                         "- Cover the meeting's purpose, key discussions, decisions,\n  outcomes, and next steps that are actually supported by the transcript.\n"
                         "- Use Markdown when it improves readability, but do NOT force a\n  TL;DR-plus-bullets template if the selected depth calls for\n"
                         "  paragraphs or topic-grouped sections instead.\n- Bold key terms with **text** when helpful.\n"
                         "- Do NOT include section headers like \"SUMMARY:\" — output the\n  summary directly.\n"
                         "- Do NOT invent information that isn't in the transcript.\n");
    EXPECT_EQ(MeetingFocusedAnalysisService::summarySystemPrompt(preferences), expected);
}

TEST(FocusedAnalysisSummary, ChunkedRunMergesAndAFailedChunkChangesNothing)
{
    FocusedFixture fixture;
    fixture.defaults->setValue(QStringLiteral("maxGenerationTokens"), qint64(8192));
    // One character over the single-pass limit gives three chunks, so the run needs four answers:
    // one for each chunk and one for the merge.
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QString(8001, u'y'));
    meeting->setSummary(QStringLiteral("Old"));
    fixture.context().save();
    for (const char* answer : {"one", "two", "three", "Merged."})
        fixture.script->push(QString::fromUtf8(answer));
    ASSERT_FALSE(fixture.run(Section::summary, meeting));
    EXPECT_EQ(meeting->summary(), QStringLiteral("Merged."));
    EXPECT_EQ(fixture.progress, (QStringList{QStringLiteral("Analyzing chunk 1/3"), QStringLiteral("Analyzing chunk 2/3"),
                                             QStringLiteral("Analyzing chunk 3/3"), QStringLiteral("Merging summary…")}));
    ASSERT_EQ(fixture.script->calls().size(), 4);
    EXPECT_TRUE(fixture.userPrompt(1).startsWith(QStringLiteral("This is chunk 2 of 3 from a meeting transcript.\n")));
    // The merge request carries the partial summaries in transcript order, numbered from one,
    // while the call index counts from zero.
    EXPECT_TRUE(fixture.userPrompt(3).endsWith(QStringLiteral("[Chunk 1]\none\n\n[Chunk 2]\ntwo\n\n[Chunk 3]\nthree")));
    EXPECT_EQ(fixture.script->settings.front().maxTokens, 8192);

    // The record of earlier requests is emptied, otherwise the count below would include the four
    // from the first run.
    fixture.script->conversations.clear();
    meeting->setSummary(QStringLiteral("Kept"));
    fixture.context().save();
    const QDateTime updated = meeting->updatedAt();
    fixture.script->push(QStringLiteral("one"));
    // The "!error:" prefix makes the scripted model fail, with the rest of the text as its
    // message.
    fixture.script->push(QStringLiteral("!error:broken"));
    EXPECT_TRUE(fixture.run(Section::summary, meeting));
    // The run stops at the second chunk: no third request, no merge, and the summary and the time
    // of the last change stay as they were. A summary of only part of the meeting is never stored.
    EXPECT_EQ(fixture.script->calls().size(), 2);
    EXPECT_EQ(meeting->summary(), QStringLiteral("Kept"));
    EXPECT_EQ(meeting->updatedAt(), updated);
}

TEST(FocusedAnalysisPrompts, ActionItemsAndInsightsFollowThePreferences)
{
    AnalysisPreferences preferences;
    // Turning inference off puts a ban on inferred tasks into the prompt. With the preferences
    // left alone, the prompt asks for implicit tasks, as the background analyzer test shows.
    preferences.inferImplicitTasks = false;
    EXPECT_TRUE(MeetingFocusedAnalysisService::listSystemPrompt(Section::actionItems, preferences)
                    .contains(QStringLiteral("\n\nOnly include tasks that were stated explicitly. Do NOT infer.\nTONE: ")));
    preferences.tone = AnalysisTone::technical;
    preferences.depth = AnalysisDepth::concise;
    const QString insights = MeetingFocusedAnalysisService::listSystemPrompt(Section::insights, preferences);
    EXPECT_TRUE(insights.contains(QStringLiteral("TONE: ") + ExtractionPrompts::toneSentence(AnalysisTone::technical) + u'\n'));
    // The concise depth asks the model for at most five topics, and the chunked insights test
    // shows the same depth cutting the stored list to five.
    EXPECT_TRUE(insights.contains(QStringLiteral("\n- Topics: list distinct subjects discussed. Aim for the 3-5 most important topics.\n")));
    EXPECT_TRUE(insights.endsWith(QStringLiteral("- Do NOT add commentary or explanation around the headers.\n")));
    // The transcript stands between the same start and end markers as in the summary prompt; the
    // opening sentence is what names the section.
    EXPECT_EQ(MeetingFocusedAnalysisService::transcriptUserPrompt(Section::risks, QStringLiteral("T")),
              QStringLiteral("Extract risks, blockers, dependencies, and open concerns from this meeting transcript using the format "
                             "above.\n\n=== TRANSCRIPT START ===\nT\n=== TRANSCRIPT END ==="));
}

TEST(FocusedAnalysisDecisions, ManualDecisionsStayAndRepeatsCollapse)
{
    FocusedFixture fixture;
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("talk"));
    meeting->setDecisions({decision(QStringLiteral("Ship on Friday"), true), decision(QStringLiteral("Old extracted"), false)});
    // Three raw entries are enough to call for a clean-up. The first repeats the manual decision
    // apart from case and spacing, and the third repeats the second.
    fixture.script->push(QStringLiteral("- ship  on friday\n- Hire two engineers | Ana\n- hire two ENGINEERS"));
    fixture.script->push(QStringLiteral("- Hire two engineers | Ana"));  // clean-up answer
    ASSERT_FALSE(fixture.run(Section::decisions, meeting));
    // The manual decision stays in front with its own wording, the earlier extracted one is gone,
    // and the name after the bar isn't part of the new description.
    EXPECT_EQ(descriptions(meeting->decisions()), (QStringList{QStringLiteral("Ship on Friday"), QStringLiteral("Hire two engineers")}));
    EXPECT_EQ(fixture.progress, (QStringList{QStringLiteral("Extracting decisions…"), QStringLiteral("Cleaning decisions…")}));
}

TEST(FocusedAnalysisLists, AnAnswerWithoutEntriesClearsOnlyWhenItSaysThereAreNone)
{
    // kept: the run succeeds and every list stays; cleared: the section keeps its hand-entered
    // entries only; failed: the run fails with the unreadable-answer text and nothing changes.
    enum class Outcome { kept, cleared, failed };
    struct Case {
        Section section;
        const char* answer;
        Outcome outcome;
    };
    // What "none" does depends on the section: decisions and risks lose their extracted entries,
    // while action items, attendees and insights keep what they had. A blank answer or a bare
    // header doesn't say that there is nothing, so for decisions and risks it is a failure. The
    // bold topics header isn't read as a header, so that answer yields no topics.
    const Case cases[] = {
        {Section::actionItems, "NONE", Outcome::kept},
        {Section::attendees, "**People:**\nnone", Outcome::kept},
        {Section::insights, "**TOPICS:**\n- Hiring", Outcome::kept},
        {Section::decisions, "NONE", Outcome::cleared},
        {Section::decisions, "- No decisions were made in this meeting.", Outcome::cleared},
        {Section::risks, "No risks found.", Outcome::cleared},
        {Section::risks, "RISKS:\n- None", Outcome::cleared},
        {Section::decisions, "", Outcome::failed},
        {Section::decisions, "DECISIONS:", Outcome::failed},
        {Section::risks, "   \n  ", Outcome::failed},
        {Section::risks, "RISKS:", Outcome::failed},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(MeetingFocusedAnalysisService::rawValue(testCase.section).toStdString() + " / " + testCase.answer);
        // Each case gets a fresh fixture, so a list cleared by one case can't affect the next.
        FocusedFixture fixture;
        auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("talk"));
        // Every list gets at least one entry, whatever the section under test, so a run that
        // touches a list of another section shows up in the comparison.
        meeting->setDecisions({decision(QStringLiteral("Extracted earlier"), false), decision(QStringLiteral("Typed by hand"), true)});
        meeting->setActionItems({ActionItem::make(QStringLiteral("Earlier task"))});
        meeting->setAssignees({MeetingAssignee{QUuid::createUuid(), QStringLiteral("Ana Lima"), QString(), std::nullopt}});
        MeetingRisk risk;
        risk.id = QUuid::createUuid();
        risk.description = QStringLiteral("Vendor late");
        risk.severityRaw = QStringLiteral("high");
        risk.isResolved = true;
        // The times lie in the past, so a resolution or creation time reset to the present would
        // change the stored JSON.
        risk.resolvedAt = Dates::now().addDays(-1);
        risk.createdAt = Dates::now().addDays(-2);
        // Copied from the first risk, so severity, resolution and dates are the same. Besides id
        // and text only the manual flag differs, and that flag alone decides which of the two
        // survives.
        MeetingRisk manualRisk = risk;
        manualRisk.id = QUuid::createUuid();
        manualRisk.description = QStringLiteral("Budget cut");
        manualRisk.isManual = true;
        meeting->setRisks({risk, manualRisk});
        meeting->setKeyTopics({KeyTopic::make(QStringLiteral("Budget"))});
        fixture.context().save();
        // The JSON of all five lists joined together serves as an exact snapshot, ids and times
        // included.
        const QString before = meeting->decisionsJSON() + meeting->actionItemsJSON() + meeting->assigneesJSON() + meeting->risksJSON()
            + meeting->keyTopicsJSON();
        const QDateTime updatedBefore = meeting->updatedAt();

        fixture.script->push(QString::fromUtf8(testCase.answer));
        const auto failure = fixture.run(testCase.section, meeting);
        switch (testCase.outcome) {
        case Outcome::kept:
            EXPECT_FALSE(failure);
            EXPECT_EQ(meeting->decisionsJSON() + meeting->actionItemsJSON() + meeting->assigneesJSON() + meeting->risksJSON()
                          + meeting->keyTopicsJSON(),
                      before);
            break;
        case Outcome::cleared:
            EXPECT_FALSE(failure);
            if (testCase.section == Section::decisions) {
                EXPECT_EQ(descriptions(meeting->decisions()), QStringList{QStringLiteral("Typed by hand")});
            } else {
                ASSERT_EQ(meeting->risks().size(), 1);
                // The whole record is compared, so the manual risk must keep its id, dates and
                // resolution as well as its text.
                EXPECT_EQ(meeting->risks().first(), manualRisk);
            }
            break;
        case Outcome::failed:
            // Asserted because the following lines dereference the failure.
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->code(), int(MeetingFocusedAnalysisService::FocusedAnalysisError::unreadableAnswer));
            EXPECT_EQ(failure->description(),
                      testCase.section == Section::decisions ? QStringLiteral("The model's response couldn't be parsed into decisions.")
                                                             : QStringLiteral("The model's response couldn't be parsed into risks."));
            EXPECT_EQ(meeting->decisionsJSON() + meeting->actionItemsJSON() + meeting->assigneesJSON() + meeting->risksJSON()
                          + meeting->keyTopicsJSON(),
                      before)
                << "resolved states included";
            // A failed run may not move the time of the last change either, since stored drafts
            // are judged stale by it.
            EXPECT_EQ(meeting->updatedAt(), updatedBefore);
            break;
        }
    }
}

TEST(FocusedAnalysisLists, AChunkedRunIsEmptyOnlyWhenEveryChunkSaidNone)
{
    // The length is taken from the threshold, and the number of answers from the chunker itself,
    // so the script still fits if either size changes.
    const QString transcript = QString(MeetingFocusedAnalysisService::chunkThreshold + 10, QLatin1Char('a'));
    const qsizetype chunks = MeetingFocusedAnalysisService::makeChunks(transcript).size();
    // Two chunks are the minimum here because the second one is made unreadable in the other
    // round.
    ASSERT_GE(chunks, 2);
    for (bool everyChunkSaidNone : {true, false}) {
        SCOPED_TRACE(everyChunkSaidNone ? "every chunk said none" : "one chunk gave nothing readable");
        FocusedFixture fixture;
        auto meeting = fixture.insertMeeting(QStringLiteral("m"), transcript);
        meeting->setDecisions({decision(QStringLiteral("Extracted earlier"), false)});
        fixture.context().save();
        for (qsizetype at = 0; at < chunks; ++at)
            fixture.script->push(!everyChunkSaidNone && at == 1 ? QStringLiteral("DECISIONS:") : QStringLiteral("NONE"));
        const auto failure = fixture.run(Section::decisions, meeting);
        // One chunk without a readable answer fails the whole run, even if the others said none:
        // nothing is known about that part of the meeting. The earlier decision then stays,
        // whereas it is removed when every chunk said none.
        EXPECT_EQ(bool(failure), !everyChunkSaidNone);
        EXPECT_EQ(meeting->decisions().size(), everyChunkSaidNone ? 0 : 1);
    }
}

TEST(FocusedAnalysisAttendees, StoredAddressCarriesOverByName)
{
    FocusedFixture fixture;
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("talk"));
    // The first two entries have the same name apart from case but different addresses. The first
    // one's address is the one carried over.
    meeting->setAssignees({MeetingAssignee{QUuid::createUuid(), QStringLiteral("sarah chen"), QStringLiteral("sarah@example.com"), std::nullopt},
                           MeetingAssignee{QUuid::createUuid(), QStringLiteral("SARAH CHEN"), QStringLiteral("other@example.com"), std::nullopt},
                           MeetingAssignee{QUuid::createUuid(), QStringLiteral("Gone Person"), QString(), std::nullopt}});
    // Two entries trigger the clean-up, so the same list is queued again as an answer that changes
    // nothing.
    fixture.script->push(QStringLiteral("- Sarah Chen\n- Tom Baker | tom@example.com"));
    fixture.script->push(QStringLiteral("- Sarah Chen\n- Tom Baker | tom@example.com"));
    ASSERT_FALSE(fixture.run(Section::attendees, meeting));
    const auto people = meeting->assignees();
    // The stored person whom the answer doesn't mention is dropped, so the new list replaces the
    // old one and takes over only matching addresses.
    ASSERT_EQ(people.size(), 2);
    // The name is spelled as in the new answer, while the address comes from the stored entry.
    EXPECT_EQ(people.at(0).name, QStringLiteral("Sarah Chen"));
    EXPECT_EQ(people.at(0).email, QStringLiteral("sarah@example.com"));
    EXPECT_EQ(people.at(1).email, QStringLiteral("tom@example.com"));
}

TEST(FocusedAnalysisRisks, ReFoundRiskKeepsItsIdentityAndResolution)
{
    MeetingRisk resolved;
    resolved.id = QUuid::createUuid();
    resolved.description = QStringLiteral("Vendor  may slip");
    resolved.severityRaw = QStringLiteral("low");
    resolved.isResolved = true;
    resolved.resolvedAt = Dates::now().addDays(-1);
    resolved.createdAt = Dates::now().addDays(-3);
    // Same text, other id: two stored risks compete for one found risk. The first gives its
    // identity and the second disappears.
    MeetingRisk duplicate = resolved;
    duplicate.id = QUuid::createUuid();
    MeetingRisk manual;
    manual.id = QUuid::createUuid();
    manual.description = QStringLiteral("Budget cut");
    manual.severityRaw = QStringLiteral("medium");
    manual.isManual = true;
    manual.createdAt = Dates::now();

    const auto found = FocusedListParsing::parseRisks(
        QStringLiteral("- vendor may slip | high | Ana | Call them\n- budget CUT | high\n- New exposure | low"));
    // Six records go in and three come out. The duplicate collapses, and the found "budget CUT"
    // gives way to the manual risk, whose wording stays.
    const auto merged = MeetingFocusedAnalysisService::mergedRisks({resolved, duplicate, manual}, found);
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged.at(0).description, QStringLiteral("Budget cut"));  // unresolved medium before unresolved low
    EXPECT_EQ(merged.at(1).description, QStringLiteral("New exposure"));
    // Resolved risks come after the open ones, so this one is last although its severity is now
    // high.
    const MeetingRisk& again = merged.at(2);
    // Id, resolution and creation time come from the stored risk. Severity, owner and mitigation
    // come from the new answer, so low becomes high. The double space in the stored text doesn't
    // prevent the match.
    EXPECT_EQ(again.id, resolved.id);
    EXPECT_TRUE(again.isResolved);
    EXPECT_EQ(again.resolvedAt, resolved.resolvedAt);
    EXPECT_EQ(again.createdAt, resolved.createdAt);
    EXPECT_EQ(again.severityRaw, QStringLiteral("high"));
    EXPECT_EQ(again.owner, QStringLiteral("Ana"));
    EXPECT_EQ(again.mitigation, QStringLiteral("Call them"));
}

TEST(FocusedAnalysisInsights, SinglePassWithOneTopicSkipsTheCleanUp)
{
    FocusedFixture fixture;
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("talk"));
    fixture.script->push(QStringLiteral("TOPICS:\n- Hiring plan\n\nSENTIMENT: Productive and focused"));
    ASSERT_FALSE(fixture.run(Section::insights, meeting));
    EXPECT_EQ(titles(meeting->keyTopics()), QStringList{QStringLiteral("Hiring plan")});
    // The value is picked out of a longer phrase, "Productive and focused".
    EXPECT_EQ(meeting->sentiment(), MeetingSentiment::productive);
    EXPECT_EQ(meeting->sentimentConfidence(), 0.75);
    // A single topic leaves nothing to clean, so the scan is the only request and one queued
    // answer is enough.
    EXPECT_EQ(fixture.script->calls().size(), 1);
}

TEST(FocusedAnalysisInsights, ParserReadsTheTopicsBlockOnly)
{
    // The header opens the block even without a colon, and a "NONE" line inside it is skipped. The
    // sentiment line closes the block, so "- after" is no topic, and the unknown value at the end
    // doesn't replace "neutral".
    const auto insights = MeetingFocusedAnalysisService::parseInsights(
        QStringLiteral("Intro line\nTOPICS\n- A\nNONE\n* B\nSENTIMENT: neutral\n- after\nSENTIMENT: bogus"));
    EXPECT_EQ(insights.topics, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(insights.sentiment, QStringLiteral("neutral"));
    // Topics are compared without regard to case or outer spaces, but the first spelling is kept
    // untouched, trailing space included. Blank ones are dropped.
    EXPECT_EQ(MeetingFocusedAnalysisService::dedupeTopics({QStringLiteral("Q4 "), QStringLiteral("q4"), QStringLiteral("  "), QStringLiteral("Ops")}),
              (QStringList{QStringLiteral("Q4 "), QStringLiteral("Ops")}));
}

TEST(FocusedAnalysisInsights, ChunkedRunVotesAndKeepsTheSentimentWithoutVotes)
{
    FocusedFixture fixture;
    fixture.defaults->setValue(QStringLiteral("analysisDepth"), QStringLiteral("concise"));
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QString(8001, u'z'));
    // None of the three chunk answers names a sentiment, so there are no votes and this earlier
    // value must stay.
    meeting->setSentiment(MeetingSentiment::tense);
    fixture.script->push(QStringLiteral("TOPICS:\n- Budget\n- Hiring"));
    fixture.script->push(QStringLiteral("TOPICS:\n- budget\n- Travel"));
    fixture.script->push(QStringLiteral("TOPICS:\n- Tools\n- Office\n- Legal\n- Press"));
    fixture.script->push(QStringLiteral("NONE"));  // the clean-up answer: an empty list, so the raw topics stay
    ASSERT_FALSE(fixture.run(Section::insights, meeting));
    EXPECT_EQ(fixture.progress.first(), QStringLiteral("Scanning chunk 1/3"));
    // The chunks gave eight topics. The repeated "budget" is removed before the clean-up, so seven
    // are sent, in the order they were first found.
    EXPECT_EQ(fixture.userPrompt(3), QStringLiteral("Clean this list of key topics:\n\n- Budget\n- Hiring\n- Travel\n- Tools\n- Office\n- Legal\n- Press"));
    // The concise depth keeps the first five of the seven, so the last two fall away.
    EXPECT_EQ(titles(meeting->keyTopics()), (QStringList{QStringLiteral("Budget"), QStringLiteral("Hiring"), QStringLiteral("Travel"),
                                                         QStringLiteral("Tools"), QStringLiteral("Office")}));
    EXPECT_EQ(meeting->sentiment(), MeetingSentiment::tense);

    fixture.script->conversations.clear();
    // One vote for collaborative and two for unfocused: the majority wins, not the first chunk.
    // The topic is the same in all three, so one is left and no clean-up answer has to be queued.
    fixture.script->push(QStringLiteral("TOPICS:\n- A\nSENTIMENT: collaborative"));
    fixture.script->push(QStringLiteral("TOPICS:\n- A\nSENTIMENT: unfocused"));
    fixture.script->push(QStringLiteral("TOPICS:\n- A\nSENTIMENT: unfocused"));
    ASSERT_FALSE(fixture.run(Section::insights, meeting));
    EXPECT_EQ(meeting->sentiment(), MeetingSentiment::unfocused);
    EXPECT_EQ(titles(meeting->keyTopics()), QStringList{QStringLiteral("A")});
}

TEST(FocusedAnalysisLists, ChunkedScanHandsEveryEntryToOneCleanUp)
{
    FocusedFixture fixture;
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QString(8001, u'w'));
    fixture.script->push(QStringLiteral("- Send invite | Ana"));
    fixture.script->push(QStringLiteral("- Send invite | Ana\nNONE"));  // a NONE line drops this chunk's entries
    // A numbered entry is accepted like a dashed one and reaches the clean-up rewritten with a
    // dash.
    fixture.script->push(QStringLiteral("1. Send invite | Ana"));
    fixture.script->push(QStringLiteral("- Send invite | Ana"));
    ASSERT_FALSE(fixture.run(Section::actionItems, meeting));
    ASSERT_EQ(fixture.script->calls().size(), 4);
    // The entries of the first and third chunk are both sent. Unlike topics, repeated list entries
    // aren't removed here but left for the clean-up to join.
    EXPECT_EQ(fixture.userPrompt(3), QStringLiteral("Clean this list of action items:\n\n- Send invite | Ana\n- Send invite | Ana"));
    EXPECT_EQ(fixture.progress, (QStringList{QStringLiteral("Scanning chunk 1/3"), QStringLiteral("Scanning chunk 2/3"),
                                             QStringLiteral("Scanning chunk 3/3"), QStringLiteral("Cleaning action items…")}));
    ASSERT_EQ(meeting->actionItems().size(), 1);
    EXPECT_EQ(meeting->actionItems().front().assignee, QStringLiteral("Ana"));
}

TEST(FocusedAnalysisCleanUp, FallsBackToTheRawListWhenTheAnswerLooksWrongOrFails)
{
    FocusedFixture fixture;
    QStringList raw;
    for (int at = 1; at <= 10; ++at)
        raw.append(QStringLiteral("- Task number %1").arg(at));
    const QString rawText = raw.join(u'\n');
    // An answer is queued only when one is given, so a call without one must manage without a
    // request.
    const auto clean = [&](const QString& text, const std::optional<QString>& answer) {
        if (answer)
            fixture.script->push(*answer);
        QString result;
        // The captures live in the lambda object and not in the coroutine, so the lambda needs a
        // name to stay alive until runToEnd has finished.
        auto run = [&]() -> QCoro::Task<void> {
            result = co_await fixture.service.cleanupList(text, FocusedListParsing::FocusedListKind::actionItems, AnalysisPreferences{}, {});
        };
        // The clean-up never passes a failure on to its caller. Even the scripted error below ends
        // normally, with the raw list as the result.
        EXPECT_FALSE(runToEnd(run()));
        return result;
    };

    LogCapture log;
    // Two of ten entries left means eight lost, which is taken for a bad answer, and the raw list
    // is used. Three left, seven lost, is still accepted below.
    EXPECT_EQ(clean(rawText, QStringLiteral("- Task number 1\n- Task number 2")), rawText);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ FocusedAnalysis: cleanup for action items dropped 8/10 entries — falling back to raw")));
    const QString three = QStringLiteral("- Task number 1\n- Task number 2\n- Task number 3");
    EXPECT_EQ(clean(rawText, three), three);
    EXPECT_EQ(clean(rawText, QStringLiteral("!error:offline")), rawText);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ FocusedAnalysis: cleanup pass for action items failed: offline")));

    // One entry: no request at all.
    const qsizetype calls = fixture.script->calls().size();
    EXPECT_EQ(clean(QStringLiteral("- Only one"), std::nullopt), QStringLiteral("- Only one"));
    EXPECT_EQ(fixture.script->calls().size(), calls);
}

TEST(FocusedAnalysisActionItems, BackgroundAnalyzerMergesWithCuratedItems)
{
    FocusedFixture fixture;
    auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("talk"));
    ActionItem curated = ActionItem::make(QStringLiteral("Mine"));
    curated.isUserCuratedRaw = true;
    meeting->setActionItems({curated, ActionItem::make(QStringLiteral("Stale extracted"))});
    fixture.context().save();
    // A single entry, so no clean-up answer has to follow.
    fixture.script->push(QStringLiteral("- Send invite | unassigned | Friday"));
    // The analyzer is a callable that takes a meeting and a context but no progress callback. It
    // must keep curated items and replace the extracted ones.
    ASSERT_FALSE(runToEnd(fixture.service.actionItemsAnalyzer()(meeting, &fixture.context())));
    const auto items = meeting->actionItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).description, QStringLiteral("Mine"));
    EXPECT_EQ(items.at(1).description, QStringLiteral("Send invite"));
    // The word "unassigned" becomes a missing assignee, not a person of that name, and "Friday"
    // doesn't become a date.
    EXPECT_FALSE(items.at(1).assignee);
    EXPECT_FALSE(items.at(1).dueDate);
    EXPECT_TRUE(fixture.script->calls().at(0).at(0).content.contains(QStringLiteral("Include implicit tasks")));
}

// A thinking model's reasoning never becomes entries: neither a whole "<think>" block nor the
// reasoning before a lone "</think>" (the template opened the block in the prompt).
TEST(FocusedAnalysisActionItems, ReasoningIsNotAnAnswer)
{
    const struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {"whole block", "<think>\nThe user wants tasks.\nMaybe the invite?\n</think>\n\n- Send invite | unassigned | none"},
        {"closing marker only", "The user wants tasks.\nMaybe the invite?\n</think>\n\n- Send invite | unassigned | none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusedFixture fixture;
        auto meeting = fixture.insertMeeting(QStringLiteral("m"), QStringLiteral("talk"));
        fixture.script->push(QString::fromUtf8(c.answer));
        ASSERT_FALSE(fixture.run(Section::actionItems, meeting));
        const auto items = meeting->actionItems();
        // Exactly one item shows that neither line of the reasoning was taken for a task. The
        // clean-up isn't involved, since there is only one entry.
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.at(0).description, QStringLiteral("Send invite"));
    }
}
