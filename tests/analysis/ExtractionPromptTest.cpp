// The single-pass analysis prompt against golden texts written out from the answer format, and
// how each preference changes it.

#include "analysis/MeetingService.h"
#include "models/AnalysisPreferences.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The test compares this with ==, so each blank line, indent and typographic character counts. The
// raw string starts right after the opening parenthesis and stops right after "transcript.", which
// means the expected prompt has no newline at either end. It goes through fromUtf8 because the
// text holds characters outside ASCII, such as the long dash and the ellipsis.
const QString defaultSystemPrompt = QString::fromUtf8(R"GOLDEN(You are an expert meeting analyst. Extract structured information from meeting transcripts.

TONE: Use a clear, professional business tone.
BULLET STYLE: Use balanced bullets — short statements with brief context where useful.

EXTRACTION GUIDELINES:

1. TITLE: Create a short descriptive title (5-10 words) that captures the main purpose.

2. SUMMARY: Write a 3-5 sentence summary covering main outcomes and next steps.
   - Cover purpose, key discussions, decisions, and next steps.
   - Do not invent information that isn't in the transcript.

3. KEY_TOPICS: List the distinct topics actually discussed.
   - Aim for 5-10 distinct topics.
   - Merge near-duplicates into a single topic instead of listing every variant.
   - Format: "Topic name | Brief context" or just "Topic name".

4. ASSIGNEES: List people mentioned by name with their responsibilities.
   - Include anyone assigned tasks or referenced as responsible.
   - Skip vague references like "the team" or "someone".

5. ACTION_ITEMS: Extract concrete tasks, to-dos, and follow-ups.
   - Include all clearly-stated action items (target 5-12).
   - Include implicit tasks (e.g., "I'll look into that" = action item).
   - Format: "Task description | Assignee" or just "Task description".

6. DECISIONS: Extract concrete decisions, commitments, and explicit agreements.
   - Include explicit ("we decided to…") and implicit ("everyone agreed that…") commitments.
   - Format: "Decision | Who decided" or just "Decision".
   - If the meeting genuinely contains no concrete decisions,
     output exactly one line: `- None`. Never write prose
     like "No decisions were made" or "The discussion was
     focused on …" — `- None` is the ONLY acceptable empty
     form for this section.

7. DEADLINES: Extract dates, timeframes, and deadlines tied to a task.
   - Skip generic timing references with no commitment attached.
   - Format: "Task | Date/Timeframe".

8. SENTIMENT: Classify the overall meeting tone.
   - Output exactly one of: productive, collaborative, tense, neutral, unfocused.
   - Choose the single best overall fit for the meeting as a whole.

9. RISKS: Extract blockers, dependencies, unresolved concerns, and delivery risks.
   - Include only exposure / uncertainty items, not routine action items or settled decisions.
   - Format: "Risk description | Severity | Owner | Mitigation".
   - Severity must be one of: low, medium, high.
   - If no real risks are present, output exactly one line: `- None`.

OUTPUT FORMAT (use exactly this format, omit any section not listed):

TITLE:
[Descriptive meeting title]

SUMMARY:
[3-5 sentence summary covering main outcomes]

KEY_TOPICS:
- [Topic 1] | [Brief context]
- [Topic 2]

ASSIGNEES:
- [Name] | [Role / Responsibility]

ACTION_ITEMS:
- [Task] | [Person]

DECISIONS:
- [Decision] | [Who decided]

DEADLINES:
- [Task] | [Date/Timeframe]

SENTIMENT:
[productive | collaborative | tense | neutral | unfocused]

RISKS:
- [Risk description] | [low|medium|high] | [Owner or empty] | [Mitigation or empty]

IMPORTANT: Only include sections shown in the OUTPUT FORMAT above. Be thorough but never invent information that isn't in the transcript.)GOLDEN");

// Steps 2 to 9 are indented by twelve spaces while step 1 has none, and the context block is
// followed by two blank lines. Both are part of the expected text, so an editor that reindents or
// trims this literal breaks the comparison.
const QString contextUserMessage = QString::fromUtf8(R"GOLDEN(Carefully analyze this meeting transcript and extract ALL relevant information:

=== USER CONTEXT START ===
Quarterly planning with Acme
=== USER CONTEXT END ===

Use the user context to guide emphasis, terminology, and what to watch for, but do not invent facts that are not supported by the transcript.


=== TRANSCRIPT START ===
**You:** Hello
=== TRANSCRIPT END ===

Instructions:
1. Create a SHORT, DESCRIPTIVE TITLE (5-10 words max) that captures the main topic
            2. Read the entire transcript carefully
            3. Extract EVERY action item, task, or follow-up mentioned
            4. Capture ALL decisions and agreements
            5. List ALL topics that were discussed
            6. Identify ALL people mentioned with responsibilities
            7. Classify the overall meeting sentiment
            8. Surface ALL blockers, dependencies, and risks that were actually mentioned
            9. Write a comprehensive summary

IMPORTANT: The TITLE field is required - provide a concise, descriptive meeting title.
Be thorough and detailed. Output the extracted information in the exact format specified.)GOLDEN");

// GoogleTest builds a new fixture object for each test, so a value that one test stores in the
// defaults is not carried over in this member to the next one.
class ExtractionPromptTest : public ::testing::Test {
protected:
    QString folder = test::makeTemporaryFolder(QStringLiteral("prompt"));
    // Must stay declared after the folder: members are initialised in declaration order, and this
    // initialiser reads the folder's path.
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
};

TEST_F(ExtractionPromptTest, DefaultPreferencesGiveTheGoldenSystemMessage)
{
    // Nothing has been stored in the defaults and the custom instructions are left as constructed,
    // so the prompt has to stop at the closing IMPORTANT paragraph with nothing appended.
    EXPECT_EQ(MeetingService::buildExtractionPrompt(AnalysisPreferences{}, defaults), defaultSystemPrompt);
}

TEST_F(ExtractionPromptTest, UserMessageCarriesContextTranscriptAndNumberedInstructions)
{
    // With the default preferences the optional steps fill numbers 3 to 8, which puts the summary
    // step at 9. The deadlines-only test below shows the same step moving up to 3.
    EXPECT_EQ(MeetingService::buildExtractionUserMessage(AnalysisPreferences{}, QStringLiteral("Quarterly planning with Acme"),
                                                         QStringLiteral("**You:** Hello")),
              contextUserMessage);
}

TEST_F(ExtractionPromptTest, ContextIsCutAtTwoThousandCharactersAndLeftOutWhenEmpty)
{
    // 500 characters over the limit, made of one repeated letter so that the length of the
    // surviving run shows where the cut fell.
    const QString longContext = QString(2500, u'c');
    const QString message = MeetingService::buildExtractionUserMessage(AnalysisPreferences{}, longContext, QStringLiteral("t"));
    // Having the end marker right behind the 2000th character also shows that no ellipsis or other
    // cut mark is added.
    EXPECT_TRUE(message.contains(QString(2000, u'c') + QStringLiteral("\n=== USER CONTEXT END ===")));
    // The check above would still pass with a longer run, because a run of 2001 contains one of
    // 2000. This one sets the upper bound.
    EXPECT_FALSE(message.contains(QString(2001, u'c')));
    // The search is case-sensitive, so it finds the START and END markers but would not notice the
    // lower-case "Use the user context" sentence.
    EXPECT_FALSE(MeetingService::buildExtractionUserMessage(AnalysisPreferences{}, QString(), QStringLiteral("t"))
                     .contains(QStringLiteral("USER CONTEXT")));
}

TEST_F(ExtractionPromptTest, BulletSentenceFollowsDensityOnBothSidesOfEachThreshold)
{
    // Both limits belong to the middle band: 0.34 is terse, 0.35 and 0.65 are balanced, 0.66 is
    // rich. The 2.0 row shows that a much larger density still gets the rich sentence.
    struct Case {
        double density;
        const char* sentence;
    } cases[] = {
        {0.34, "Keep bullets terse (≤ 8 words each)."},
        {0.35, "Use balanced bullets — short statements with brief context where useful."},
        {0.65, "Use balanced bullets — short statements with brief context where useful."},
        {0.66, "Use rich bullets — one sentence of context or rationale per bullet."},
        {2.0, "Use rich bullets — one sentence of context or rationale per bullet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        AnalysisPreferences preferences;
        preferences.bulletDensity = c.density;
        // The label in front and the blank line with the next heading behind tie down the whole
        // line, so extra words around the sentence would fail too.
        EXPECT_TRUE(MeetingService::buildExtractionPrompt(preferences, defaults)
                        .contains(QStringLiteral("\nBULLET STYLE: ") + QString::fromUtf8(c.sentence) + QStringLiteral("\n\nEXTRACTION")));
    }
}

TEST_F(ExtractionPromptTest, GuidelinesAreNumberedOverTheIncludedSectionsOnly)
{
    // Switching off sections 3 and 4 of the full list moves the later ones up by two: ACTION_ITEMS
    // goes from 5 to 3, DECISIONS from 6 to 4 and RISKS from 9 to 7.
    AnalysisPreferences preferences;
    preferences.extractKeyTopics = false;
    preferences.extractAssignees = false;
    const QString prompt = MeetingService::buildExtractionPrompt(preferences, defaults);
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n\n3. ACTION_ITEMS: ")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n\n4. DECISIONS: ")));
    // The full prompt names this section both in the guidelines and in the output format, so one
    // search proves it is gone from both places.
    EXPECT_FALSE(prompt.contains(QStringLiteral("KEY_TOPICS")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n\n7. RISKS: ")));
}

TEST_F(ExtractionPromptTest, OnlyDeadlinesAmongTheOptionalSections)
{
    AnalysisPreferences p;
    // The deadlines switch is the one left at its default, which is on, as the golden prompt
    // shows. TITLE and SUMMARY have no switch here and keep numbers 1 and 2, so DEADLINES becomes
    // 3.
    p.extractActionItems = p.extractDecisions = p.extractKeyTopics = p.extractAssignees = p.extractInsights = p.extractRisks = false;
    const QString system = MeetingService::buildExtractionPrompt(p, defaults);
    EXPECT_TRUE(system.contains(QStringLiteral("3. DEADLINES: ")));
    // DEADLINES must be the last block of the output format, with the closing paragraph right
    // after it and no gap left by the sections that were dropped.
    EXPECT_TRUE(system.contains(QStringLiteral("\n\nDEADLINES:\n- [Task] | [Date/Timeframe]\n\nIMPORTANT:")));
    // No preference is named after the sentiment; the section disappears along with the six
    // switches cleared above.
    EXPECT_FALSE(system.contains(QStringLiteral("SENTIMENT")));
    const QString user = MeetingService::buildExtractionUserMessage(p, QString(), QStringLiteral("t"));
    // Deadlines have no step of their own in the user message, not even in the full golden text.
    // Although that section is on, the summary therefore follows directly as step 3.
    EXPECT_TRUE(user.contains(QStringLiteral("2. Read the entire transcript carefully\n            3. Write a comprehensive summary\n\nIMPORTANT")));
}

TEST_F(ExtractionPromptTest, DepthToneImplicitTasksCustomInstructionsAndLearnedBlock)
{
    AnalysisPreferences p;
    p.depth = AnalysisDepth::concise;
    p.tone = AnalysisTone::technical;
    p.inferImplicitTasks = false;
    // The blanks in front and the newline behind are there to be trimmed: the expected ending
    // below has the bare sentence followed by exactly one blank line.
    p.customInstructions = QStringLiteral("  Mention budgets.\n");
    // The prompt builder reads the learned block from this key and appends it as stored. The value
    // brings its own leading blank line, which is why the expected endings show just one.
    defaults.setValue(QStringLiteral("editLearning.cachedFewShotBlock"), QStringLiteral("\n\nLEARNED BLOCK"));
    const QString prompt = MeetingService::buildExtractionPrompt(p, defaults);
    // The concise depth has to change the summary in two places, the guideline here and the
    // bracketed placeholder in the output format checked next. If they disagreed, the model would
    // be given two different lengths.
    EXPECT_TRUE(prompt.contains(QStringLiteral("2. SUMMARY: Write a tight 2-3 sentence summary. No bullets, no preamble.")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("SUMMARY:\n[2-3 sentence summary]")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("TONE: Use precise technical language; preserve all jargon, version numbers, and identifiers verbatim.")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("   - Only extract EXPLICITLY stated tasks. Do NOT infer implicit ones.")));
    // Matching the end of the prompt fixes the order as well as the presence: the standard closing
    // sentence, then the custom instructions, then the learned block.
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("isn't in the transcript.\n\nUSER CUSTOM INSTRUCTIONS:\nMention budgets.\n\nLEARNED BLOCK")));

    // Instructions made of whitespace count as none, so their heading must vanish too, while the
    // learned block still follows the closing sentence.
    p.customInstructions = QStringLiteral(" \n ");
    EXPECT_TRUE(MeetingService::buildExtractionPrompt(p, defaults).endsWith(QStringLiteral("isn't in the transcript.\n\nLEARNED BLOCK")));
}

}  // namespace
