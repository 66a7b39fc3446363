/*
 * Builds the two texts of the single-pass meeting analysis, the system prompt and the user
 * message, from the user's AnalysisPreferences. Free functions turn one setting each into a fixed
 * English sentence or placeholder, and buildExtractionPrompt sets them into numbered guidelines
 * with a matching output format. buildExtractionUserMessage wraps the context and transcript in
 * markers and repeats wanted extractions as short orders, so a flag must mean the same in both
 * texts. Nothing is stored here; the learned-style block is read from UserDefaults at each call.
 */
#include "analysis/ExtractionPrompts.h"

#include "analysis/MeetingService.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace tanvo::ExtractionPrompts {

// professional leaves the switch and shares the final return, which also answers for a value
// outside the enum. With no default label, compilers can warn when a new tone is missing; the
// depth functions below work the same way with standard.
QString toneSentence(AnalysisTone tone)
{
    switch (tone) {
    case AnalysisTone::casual:
        return QStringLiteral("Use a relaxed, conversational tone — write the way a colleague would in a quick recap.");
    case AnalysisTone::friendly:
        return QStringLiteral("Use a warm, approachable tone with a light touch.");
    case AnalysisTone::technical:
        return QStringLiteral("Use precise technical language; preserve all jargon, version numbers, and identifiers verbatim.");
    case AnalysisTone::professional:
        break;
    }
    return QStringLiteral("Use a clear, professional business tone.");
}

// Both limits are exclusive: 0.35 and 0.65 themselves give the balanced sentence, 0.34 the terse
// one and 0.66 the rich one. Values outside 0 to 1 are not rejected and land in the nearer end.
QString bulletSentence(double bulletDensity)
{
    if (bulletDensity < 0.35)
        return QStringLiteral("Keep bullets terse (≤ 8 words each).");
    if (bulletDensity > 0.65)
        return QStringLiteral("Use rich bullets — one sentence of context or rationale per bullet.");
    return QStringLiteral("Use balanced bullets — short statements with brief context where useful.");
}

// Lengths here must agree with summaryPlaceholder, since one prompt carries both: concise asks for
// 2-3 sentences in each, detailed for 4-8. Changing one alone would give the model two different
// targets.
QString summarySentence(AnalysisDepth depth)
{
    switch (depth) {
    case AnalysisDepth::concise:
        return QStringLiteral("Write a tight 2-3 sentence summary. No bullets, no preamble.");
    case AnalysisDepth::detailed:
        return QStringLiteral("Write a multi-paragraph summary (4-8 sentences total). Cover purpose, key discussions with rationale, decisions, and next steps. Use one short paragraph per major topic.");
    case AnalysisDepth::exhaustive:
        return QStringLiteral("Write a long-form summary using bold subheadings (`**Topic Name**`) for each major topic. Under each subheading: one short paragraph of context plus a brief bullet list of outcomes. Close with a final 'Next Steps' section.");
    case AnalysisDepth::standard:
        break;
    }
    return QStringLiteral("Write a 3-5 sentence summary covering main outcomes and next steps.");
}

QString summaryPlaceholder(AnalysisDepth depth)
{
    switch (depth) {
    case AnalysisDepth::concise:
        return QStringLiteral("[2-3 sentence summary]");
    case AnalysisDepth::detailed:
        return QStringLiteral("[Multi-paragraph summary, one short paragraph per major topic, 4-8 sentences total]");
    case AnalysisDepth::exhaustive:
        return QStringLiteral("[Long-form summary with bold subheadings per topic, one paragraph + outcome bullets each]");
    case AnalysisDepth::standard:
        break;
    }
    return QStringLiteral("[3-5 sentence summary covering main outcomes]");
}

QString topicsSentence(AnalysisDepth depth)
{
    switch (depth) {
    case AnalysisDepth::concise:
        return QStringLiteral("Aim for the 3-5 most important topics.");
    case AnalysisDepth::detailed:
        return QStringLiteral("Aim for 8-15 distinct topics.");
    case AnalysisDepth::exhaustive:
        return QStringLiteral("Aim for 10-20 distinct topics, but never more than 25.");
    case AnalysisDepth::standard:
        break;
    }
    return QStringLiteral("Aim for 5-10 distinct topics.");
}

QString actionItemsSentence(AnalysisDepth depth)
{
    switch (depth) {
    case AnalysisDepth::concise:
        return QStringLiteral("Only include the most important action items (target 3-5).");
    case AnalysisDepth::detailed:
    case AnalysisDepth::exhaustive:
        return QStringLiteral("Include every action item, however small.");
    case AnalysisDepth::standard:
        break;
    }
    return QStringLiteral("Include all clearly-stated action items (target 5-12).");
}

}  // namespace tanvo::ExtractionPrompts

namespace tanvo {

using namespace ExtractionPrompts;

QString MeetingService::buildExtractionPrompt(const AnalysisPreferences& p, const UserDefaults& defaults)
{
    QStringList guidelines;
    QStringList formats;
    // Guideline and format are added together, so the rules and the OUTPUT FORMAT list the same
    // sections in the same order. The number is taken from the list size before the append, and
    // each guideline text starts with ". " to follow it. With key topics off and assignees on,
    // ASSIGNEES becomes 3 instead of 4, without a gap.
    const auto add = [&](const QString& guideline, const QString& format) {
        guidelines.append(QString::number(guidelines.size() + 1) + guideline);
        formats.append(format);
    };
    // TITLE and SUMMARY depend on no flag, so they are 1 and 2 in every prompt and the lists are
    // never empty.
    add(QStringLiteral(". TITLE: Create a short descriptive title (5-10 words) that captures the main purpose."),
        QStringLiteral("TITLE:\n[Descriptive meeting title]"));
    add(QStringLiteral(". SUMMARY: ") + summarySentence(p.depth)
            + QStringLiteral("\n   - Cover purpose, key discussions, decisions, and next steps.\n   - Do not invent information that isn't in the transcript."),
        QStringLiteral("SUMMARY:\n") + summaryPlaceholder(p.depth));
    // A section switched off disappears from both lists, and the closing lines of the prompt tell
    // the model to leave out what is not listed.
    if (p.extractKeyTopics)
        add(QStringLiteral(". KEY_TOPICS: List the distinct topics actually discussed.\n   - ") + topicsSentence(p.depth)
                + QStringLiteral("\n   - Merge near-duplicates into a single topic instead of listing every variant.\n"
                                 "   - Format: \"Topic name | Brief context\" or just \"Topic name\"."),
            QStringLiteral("KEY_TOPICS:\n- [Topic 1] | [Brief context]\n- [Topic 2]"));
    if (p.extractAssignees)
        add(QStringLiteral(". ASSIGNEES: List people mentioned by name with their responsibilities.\n"
                           "   - Include anyone assigned tasks or referenced as responsible.\n"
                           "   - Skip vague references like \"the team\" or \"someone\"."),
            QStringLiteral("ASSIGNEES:\n- [Name] | [Role / Responsibility]"));
    // The depth sets how many tasks are wanted, and inferImplicitTasks whether implied ones count;
    // that flag has no effect on the prompt when action items are off.
    if (p.extractActionItems)
        add(QStringLiteral(". ACTION_ITEMS: Extract concrete tasks, to-dos, and follow-ups.\n   - ") + actionItemsSentence(p.depth)
                + u'\n'
                + (p.inferImplicitTasks ? QStringLiteral("   - Include implicit tasks (e.g., \"I'll look into that\" = action item).")
                                        : QStringLiteral("   - Only extract EXPLICITLY stated tasks. Do NOT infer implicit ones."))
                + QStringLiteral("\n   - Format: \"Task description | Assignee\" or just \"Task description\"."),
            QStringLiteral("ACTION_ITEMS:\n- [Task] | [Person]"));
    // DECISIONS and RISKS are the two sections that prescribe "- None" for an empty result, so the
    // header is followed by a single known line instead of prose that reads like an entry.
    if (p.extractDecisions)
        add(QStringLiteral(". DECISIONS: Extract concrete decisions, commitments, and explicit agreements.\n"
                           "   - Include explicit (\"we decided to…\") and implicit (\"everyone agreed that…\") commitments.\n"
                           "   - Format: \"Decision | Who decided\" or just \"Decision\".\n"
                           "   - If the meeting genuinely contains no concrete decisions,\n"
                           "     output exactly one line: `- None`. Never write prose\n"
                           "     like \"No decisions were made\" or \"The discussion was\n"
                           "     focused on …\" — `- None` is the ONLY acceptable empty\n"
                           "     form for this section."),
            QStringLiteral("DECISIONS:\n- [Decision] | [Who decided]"));
    if (p.extractDeadlines)
        add(QStringLiteral(". DEADLINES: Extract dates, timeframes, and deadlines tied to a task.\n"
                           "   - Skip generic timing references with no commitment attached.\n"
                           "   - Format: \"Task | Date/Timeframe\"."),
            QStringLiteral("DEADLINES:\n- [Task] | [Date/Timeframe]"));
    // extractInsights governs this section alone. The word has to be exact wherever the text goes
    // through extractedData, which makes a MeetingSentiment of it only when it equals a raw value.
    if (p.extractInsights)
        add(QStringLiteral(". SENTIMENT: Classify the overall meeting tone.\n"
                           "   - Output exactly one of: productive, collaborative, tense, neutral, unfocused.\n"
                           "   - Choose the single best overall fit for the meeting as a whole."),
            QStringLiteral("SENTIMENT:\n[productive | collaborative | tense | neutral | unfocused]"));
    // The fields are told apart by position, so an unknown owner leaves its place empty rather
    // than dropping it, as in "Vendor delay | high | | Call weekly".
    if (p.extractRisks)
        add(QStringLiteral(". RISKS: Extract blockers, dependencies, unresolved concerns, and delivery risks.\n"
                           "   - Include only exposure / uncertainty items, not routine action items or settled decisions.\n"
                           "   - Format: \"Risk description | Severity | Owner | Mitigation\".\n"
                           "   - Severity must be one of: low, medium, high.\n"
                           "   - If no real risks are present, output exactly one line: `- None`."),
            QStringLiteral("RISKS:\n- [Risk description] | [low|medium|high] | [Owner or empty] | [Mitigation or empty]"));

    // The last two parts are joined without a separator, so each must bring its own; the learned
    // block does, starting with a blank line. A missing or empty block adds nothing. The key
    // repeats EditLearningService::cachedBlockKey and must change with it, or the learned style
    // would silently stop reaching the prompt.
    return QStringLiteral("You are an expert meeting analyst. Extract structured information from meeting transcripts.\n\nTONE: ")
           + toneSentence(p.tone) + QStringLiteral("\nBULLET STYLE: ") + bulletSentence(p.bulletDensity)
           + QStringLiteral("\n\nEXTRACTION GUIDELINES:\n\n") + guidelines.join(QStringLiteral("\n\n"))
           + QStringLiteral("\n\nOUTPUT FORMAT (use exactly this format, omit any section not listed):\n\n")
           + formats.join(QStringLiteral("\n\n"))
           + QStringLiteral("\n\nIMPORTANT: Only include sections shown in the OUTPUT FORMAT above. Be thorough but never invent information that isn't in the transcript.")
           + p.customInstructionsSuffix()
           + defaults.optionalString(QStringLiteral("editLearning.cachedFewShotBlock")).value_or(QString());
}

QString MeetingService::buildExtractionUserMessage(const AnalysisPreferences& p, const QString& userContext,
                                                   const QString& transcript)
{
    QString message = QStringLiteral("Carefully analyze this meeting transcript and extract ALL relevant information:\n\n");
    // An empty context leaves out the markers as well. The text is cut to 2000 graphemes, so a
    // character built from several code points is not split; the transcript below goes in at full
    // length, and limiting it is up to the caller.
    if (!userContext.isEmpty())
        message += QStringLiteral("=== USER CONTEXT START ===\n") + Text::graphemePrefix(userContext, 2000)
                   + QStringLiteral("\n=== USER CONTEXT END ===\n\nUse the user context to guide emphasis, terminology, and what to watch for, but do not invent facts that are not supported by the transcript.\n");
    message += QStringLiteral("\n\n=== TRANSCRIPT START ===\n") + transcript + QStringLiteral("\n=== TRANSCRIPT END ===\n\nInstructions:\n");
    QStringList instructions;
    instructions.append(QStringLiteral("Create a SHORT, DESCRIPTIVE TITLE (5-10 words max) that captures the main topic"));
    instructions.append(QStringLiteral("Read the entire transcript carefully"));
    if (p.extractActionItems)
        instructions.append(QStringLiteral("Extract EVERY action item, task, or follow-up mentioned"));
    if (p.extractDecisions)
        instructions.append(QStringLiteral("Capture ALL decisions and agreements"));
    if (p.extractKeyTopics)
        instructions.append(QStringLiteral("List ALL topics that were discussed"));
    if (p.extractAssignees)
        instructions.append(QStringLiteral("Identify ALL people mentioned with responsibilities"));
    if (p.extractInsights)
        instructions.append(QStringLiteral("Classify the overall meeting sentiment"));
    if (p.extractRisks)
        instructions.append(QStringLiteral("Surface ALL blockers, dependencies, and risks that were actually mentioned"));
    instructions.append(QStringLiteral("Write a comprehensive summary"));
    // Numbers are set once the list is complete, so skipped entries leave no gaps: with every flag
    // off, title, reading and summary become 1, 2 and 3.
    for (qsizetype i = 0; i < instructions.size(); ++i)
        instructions[i] = QString::number(i + 1) + QStringLiteral(". ") + instructions[i];
    message += instructions.join(QStringLiteral("\n            "));
    message += QStringLiteral("\n\nIMPORTANT: The TITLE field is required - provide a concise, descriptive meeting title.\nBe thorough and detailed. Output the extracted information in the exact format specified.");
    return message;
}

}  // namespace tanvo
