/*
 * Runs the model again for one chosen section of a meeting and merges the result into what the
 * meeting already holds. `analyze` checks the transcript and the model, loads the preferences
 * once, passes control to the summary, insights or list path, then stamps and saves the meeting.
 * Each path sends a short transcript whole and a long one as overlapping chunks, with `runModel`
 * as the gateway for the model calls. List answers then go through `cleanupList`, the parsers and
 * the merge functions. The section's data is written after the last model call of the path, so a
 * run that throws leaves the stored data alone.
 */
#include "analysis/MeetingFocusedAnalysisService.h"

#include "ai/MLXService.h"
#include "analysis/ExtractionPrompts.h"
#include "analysis/ModelAnswer.h"
#include "models/HorizontalSpace.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <exception>

namespace tanvo {

using FocusedListParsing::FocusedListKind;

namespace {

// Holds the installed service without owning it; it has to be replaced or set to nullptr before
// that service is destroyed.
std::atomic<MeetingFocusedAnalysisService*> sharedInstance{nullptr};

// Lower-cased, split at white space, empty pieces dropped, joined with single spaces.
QString normalizedDedupKey(const QString& text)
{
    // "Ship  the\tBeta" becomes "ship the beta". Punctuation stays, so "Ship it." and "ship it"
    // are two keys. Text of nothing but white space gives an empty key, which the merges take as
    // no entry.
    return Text::lowercased(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
}

QString depthSentence(AnalysisDepth depth)
{
    // `standard` leaves the switch and takes the sentence at the end. The text fills the DEPTH
    // line of the summary prompt; the insights prompt gets its depth wording from `topicsSentence`
    // instead.
    switch (depth) {
    case AnalysisDepth::concise:
        return QStringLiteral("Keep the summary to 3-5 short bullets after a 1-2 sentence TL;DR.");
    case AnalysisDepth::detailed:
        return QStringLiteral("Use a 3-5 sentence TL;DR followed by detailed bullets grouped by topic, with 1-2 sentence rationale per bullet.");
    case AnalysisDepth::exhaustive:
        return QStringLiteral("Write a multi-paragraph summary with subsections per major topic (use bold subheadings like **Topic Name**), one short paragraph of context per topic, and a closing 'Outcomes' bullet list.");
    case AnalysisDepth::standard:
        break;
    }
    return QStringLiteral("Use a 2-3 sentence TL;DR followed by 5-8 bullets covering main outcomes.");
}

QString singlePassProgress(MeetingFocusedAnalysisService::Section section)
{
    using Section = MeetingFocusedAnalysisService::Section;
    // Used when the transcript goes out in one call; chunked runs report a chunk count instead.
    switch (section) {
    case Section::actionItems:
        return QStringLiteral("Extracting action items…");
    case Section::decisions:
        return QStringLiteral("Extracting decisions…");
    case Section::insights:
        return QStringLiteral("Extracting insights…");
    case Section::attendees:
        return QStringLiteral("Extracting attendees…");
    case Section::risks:
        return QStringLiteral("Extracting risks…");
    case Section::summary:
        break;
    }
    return QStringLiteral("Summarizing…");
}

FocusedListKind cleanupKind(MeetingFocusedAnalysisService::Section section)
{
    using Section = MeetingFocusedAnalysisService::Section;
    // Insights map to `keyTopics` because the topics are their list part; the sentiment isn't
    // cleaned. The kind also picks the word used in `unreadableAnswerDescription`, so a wrong
    // mapping would show up in the error text as well as in the cleanup prompt.
    switch (section) {
    case Section::decisions:
        return FocusedListKind::decisions;
    case Section::insights:
        return FocusedListKind::keyTopics;
    case Section::attendees:
        return FocusedListKind::attendees;
    case Section::risks:
        return FocusedListKind::risks;
    case Section::actionItems:
    case Section::summary:
        break;
    }
    return FocusedListKind::actionItems;
}

QString bulleted(const QStringList& entries)
{
    // Puts entries gathered from several chunks back into the "- " layout the prompts ask for, so
    // that cleanup and parsers can treat them like a single answer. No entries give an empty
    // string, which `analyzeList` tests for.
    QStringList lines;
    for (const QString& entry : entries)
        lines.append(QStringLiteral("- ") + entry);
    return lines.join(u'\n');
}

void report(const MeetingFocusedAnalysisService::ProgressCallback& progress, const QString& text)
{
    // The callback is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (progress)
        progress(text);
}

}  // namespace

MeetingFocusedAnalysisService::MeetingFocusedAnalysisService(MLXService& mlxService, QObject* parent)
    : QObject(parent), m_mlx(mlxService)
{
}

MeetingFocusedAnalysisService& MeetingFocusedAnalysisService::shared()
{
    if (MeetingFocusedAnalysisService* service = sharedInstance.load())
        return *service;
    // Created on the first call without an installed service and not deleted afterwards, so a
    // reference to it stays valid until the process ends.
    static MeetingFocusedAnalysisService* fallback = new MeetingFocusedAnalysisService(MLXService::shared());
    return *fallback;
}

void MeetingFocusedAnalysisService::installShared(MeetingFocusedAnalysisService* service)
{
    sharedInstance.store(service);
}

QList<MeetingFocusedAnalysisService::Section> MeetingFocusedAnalysisService::allSections()
{
    // Written out by hand, since C++ can't enumerate an enum: a section added to it has to be
    // added here as well.
    return {Section::summary, Section::actionItems, Section::decisions, Section::insights, Section::attendees, Section::risks};
}

QString MeetingFocusedAnalysisService::rawValue(Section section)
{
    switch (section) {
    case Section::summary:
        return QStringLiteral("summary");
    case Section::actionItems:
        return QStringLiteral("actionItems");
    case Section::decisions:
        return QStringLiteral("decisions");
    case Section::insights:
        return QStringLiteral("insights");
    case Section::attendees:
        return QStringLiteral("attendees");
    case Section::risks:
        return QStringLiteral("risks");
    }
    return {};
}

QString MeetingFocusedAnalysisService::errorDescription(FocusedAnalysisError error)
{
    // `noModelLoaded` shares the final return with values outside the enum.
    switch (error) {
    case FocusedAnalysisError::emptyTranscript:
        return QStringLiteral("This meeting has no transcript to analyze yet.");
    case FocusedAnalysisError::unreadableAnswer:
        return QStringLiteral("The model's response couldn't be parsed.");
    case FocusedAnalysisError::noModelLoaded:
        break;
    }
    return QStringLiteral("No AI model is available. Download a local model or configure OpenRouter in Settings.");
}

QString MeetingFocusedAnalysisService::unreadableAnswerDescription(Section section)
{
    return QStringLiteral("The model's response couldn't be parsed into ") + FocusedListParsing::listWord(cleanupKind(section))
        + u'.';
}

// --- Entry and model call ------------------------------------------------------------------

QCoro::Task<void> MeetingFocusedAnalysisService::analyze(Section section, std::shared_ptr<Meeting> meeting, DataContext* context,
                                                         ProgressCallback progress)
{
    // Tests the same text the sections send, with speaker names filled in. A transcript of white
    // space counts as empty, so no model call is spent on it. Since this is a coroutine, the
    // exception surfaces when the caller awaits the task.
    if (Text::isBlank(meeting->transcriptWithSpeakerNames()))
        throw DomainError(errorDomain, int(FocusedAnalysisError::emptyTranscript), errorDescription(FocusedAnalysisError::emptyTranscript));
    if (!m_mlx.hasAvailableModel())
        throw DomainError(errorDomain, int(FocusedAnalysisError::noModelLoaded), errorDescription(FocusedAnalysisError::noModelLoaded));
    // Read once and handed down by value, so a change in the settings during a long chunked run
    // can't give one half of the chunks another tone or depth than the other.
    const AnalysisPreferences preferences = AnalysisPreferences::load(UserDefaults::standard());

    switch (section) {
    case Section::summary: {
        auto run = analyzeSummary(meeting, preferences, progress);
        co_await std::move(run);
        break;
    }
    case Section::insights: {
        auto run = analyzeInsights(meeting, preferences, progress);
        co_await std::move(run);
        break;
    }
    // Action items, decisions, attendees and risks share one path, which differs by prompt, parser
    // and merge.
    default: {
        auto run = analyzeList(section, meeting, preferences, progress);
        co_await std::move(run);
        break;
    }
    }

    // Reached when the section did not throw, also when the answer held nothing and the stored
    // data was kept. Moving `updatedAt` has a side effect: drafts made more than 30 seconds
    // earlier now count as stale in `draftsAreStale`.
    meeting->setUpdatedAt(Dates::now());
    if (context) {
        try {
            context->save();
        } catch (const std::exception&) {
            // The meeting keeps its changes in memory; the next save writes them.
        }
    }
}

std::function<QCoro::Task<void>(std::shared_ptr<Meeting>, DataContext*)> MeetingFocusedAnalysisService::actionItemsAnalyzer()
{
    // The returned function may be kept longer than the service. The QPointer turns null when the
    // service is destroyed, and a call after that finishes without doing anything or reporting an
    // error.
    QPointer<MeetingFocusedAnalysisService> service(this);
    return [service](std::shared_ptr<Meeting> meeting, DataContext* context) -> QCoro::Task<void> {
        if (!service)
            co_return;
        co_await service->analyze(Section::actionItems, std::move(meeting), context);
    };
}

// The prompts are taken by value on purpose of lifetime: callers pass temporaries that are gone at
// the end of the statement creating the task, before it is awaited. Reference parameters would
// dangle once the coroutine resumes.
QCoro::Task<QString> MeetingFocusedAnalysisService::runModel(QString systemPrompt, QString userPrompt)
{
    const qint64 stored = UserDefaults::standard().integerValue(MLXService::maxGenerationTokensKey);
    GenerationSettings settings;
    // A stored limit below 1, such as 0, gives the default; a limit of 1 or more is used as it is.
    // It is read for each call, unlike the preferences, which stay fixed for the run.
    settings.maxTokens = stored < 1 ? defaultMaxTokens : stored;
    settings.temperature = 0.3;
    settings.topP = 0.95;
    settings.repetitionPenalty = 1.1;
    auto call = collectModelAnswer(m_mlx, systemAndUserMessages(systemPrompt, userPrompt), settings);
    const QString answer = co_await std::move(call);
    // Trimmed so that callers can recognise an answer of blank lines with a plain `isEmpty`.
    co_return Text::trimmed(answer);
}

QCoro::Task<QString> MeetingFocusedAnalysisService::cleanupList(QString rawText, FocusedListKind kind, AnalysisPreferences preferences,
                                                                ProgressCallback progress)
{
    // A list that needs no tidying costs no second model call and comes back unchanged.
    if (!FocusedListParsing::needsCleanup(rawText))
        co_return rawText;
    const QString word = FocusedListParsing::listWord(kind);
    report(progress, QStringLiteral("Cleaning ") + word + QStringLiteral("…"));
    QString answer;
    try {
        auto call = runModel(FocusedListParsing::cleanupSystemPrompt(kind, customInstructionsBlock(preferences)),
                             FocusedListParsing::cleanupUserPrompt(kind, rawText));
        answer = co_await std::move(call);
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("⚠️ FocusedAnalysis: cleanup pass for ") + word + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
        // Cleanup is an extra: when it fails with a standard exception, the raw list is still
        // worth parsing, so the failure is logged and the run goes on. Letting it out would throw
        // away the answers of all the chunks.
        co_return rawText;
    }
    // The cleaned answer isn't taken blindly; the raw text goes along so that the choice is made
    // between the two.
    co_return FocusedListParsing::chooseCleanedList(rawText, answer, kind);
}

// --- Pure parts ------------------------------------------------------------------------------

QStringList MeetingFocusedAnalysisService::makeChunks(const QString& text)
{
    // Cut at grapheme boundaries: offsets of every cluster start, plus the end.
    const qsizetype count = Text::graphemeCount(text);
    QStringList chunks;
    // Without this the loop below would add one empty chunk for an empty text.
    if (count == 0)
        return chunks;
    // `start`, `end` and `count` are in graphemes, and `graphemeOffset` turns them into QString
    // positions, so no visible character is split. For example, with a chunk size of 10, an
    // overlap of 3 and 24 graphemes, the chunks are 0 to 10, 7 to 17 and 14 to 24, the end not
    // included. The overlap lets a sentence cut at one border appear with some context in the next
    // chunk.
    qsizetype start = 0;
    while (true) {
        const qsizetype end = std::min(count, start + chunkSize);
        const qsizetype from = Text::graphemeOffset(text, start);
        chunks.append(text.mid(from, Text::graphemeOffset(text, end) - from));
        // Stops once a chunk has reached the end. In the example above, going on would add a piece
        // from 21 to 24 that holds nothing but text already sent.
        if (count <= start + chunkSize)
            break;
        // Steps back by the overlap but moves on by at least one grapheme; otherwise an overlap as
        // large as the chunk size would repeat the same chunk forever.
        start = std::max(end - chunkOverlap, start + 1);
        if (start >= count)
            break;
    }
    return chunks;
}

QString MeetingFocusedAnalysisService::customInstructionsBlock(const AnalysisPreferences& preferences)
{
    // Blank instructions give an empty block, so the prompt has no heading with nothing under it.
    // The block opens with a line break, and the prompts built here end in one, which leaves a
    // blank line between them.
    const QString instructions = Text::trimmed(preferences.customInstructions);
    if (instructions.isEmpty())
        return {};
    return QStringLiteral("\nUSER CUSTOM INSTRUCTIONS:\n") + instructions;
}

QString MeetingFocusedAnalysisService::stripSectionHeader(const QString& answer, const QString& header)
{
    const QString trimmedAnswer = Text::trimmed(answer);
    const QString prefix = header + u':';
    // `header` has to be given in upper case, as it is compared with the upper-cased answer; the
    // cut is made in the original text to keep its case. "Summary: We agreed" with the header
    // SUMMARY loses its first 8 characters and becomes "We agreed". The header is recognised at
    // the very start only.
    if (Text::upperCased(trimmedAnswer).startsWith(prefix))
        return Text::trimmed(QStringView(trimmedAnswer).mid(prefix.size()));
    return trimmedAnswer;
}

QString MeetingFocusedAnalysisService::summarySystemPrompt(const AnalysisPreferences& preferences)
{
    // Serves as the system prompt for a short transcript and for the merge of chunk summaries. The
    // depth shows up twice, as the DEPTH sentence and as the SUMMARY SHAPE, so the two wordings
    // must not contradict each other. A "SUMMARY:" header that comes in spite of the rule is
    // removed by `stripSectionHeader`.
    return QStringLiteral("You are an expert meeting analyst writing a focused summary of a single meeting.\n\nTONE: ")
        + ExtractionPrompts::toneSentence(preferences.tone) + QStringLiteral("\nDEPTH: ") + depthSentence(preferences.depth)
        + QStringLiteral("\nBULLET STYLE: ") + ExtractionPrompts::bulletSentence(preferences.bulletDensity)
        + QStringLiteral("\n\nOUTPUT REQUIREMENTS:\n- SUMMARY SHAPE: ") + ExtractionPrompts::summarySentence(preferences.depth)
        + QStringLiteral(
              "\n- Cover the meeting's purpose, key discussions, decisions,\n  outcomes, and next steps that are actually supported by "
              "the transcript.\n- Use Markdown when it improves readability, but do NOT force a\n  TL;DR-plus-bullets template if the "
              "selected depth calls for\n  paragraphs or topic-grouped sections instead.\n- Bold key terms with **text** when helpful.\n"
              "- Do NOT include section headers like \"SUMMARY:\" — output the\n  summary directly.\n- Do NOT invent information that "
              "isn't in the transcript.\n")
        + customInstructionsBlock(preferences);
}

QString MeetingFocusedAnalysisService::listSystemPrompt(Section section, const AnalysisPreferences& preferences)
{
    // The line layouts below are a contract with the parsers: fields are split by "|" and their
    // order carries the meaning. Change a layout together with the parser that reads it. The NONE
    // line matters too, because it lets `analyzeList` tell an empty result from an answer it can't
    // read.
    const QString tone = QStringLiteral("TONE: ") + ExtractionPrompts::toneSentence(preferences.tone);
    QStringList lines;
    switch (section) {
    case Section::actionItems:
        // `inferImplicitTasks` swaps a single line, so the format and the rules are the same in
        // both modes.
        lines = {QStringLiteral("You are extracting actionable tasks from a meeting transcript."),
                 QString(),
                 preferences.inferImplicitTasks
                     ? QStringLiteral("Include implicit tasks (e.g. \"I'll look into that\" counts as an action item).")
                     : QStringLiteral("Only include tasks that were stated explicitly. Do NOT infer."),
                 tone,
                 QString(),
                 QStringLiteral("OUTPUT FORMAT (one action item per line, exactly):"),
                 QStringLiteral("- Task description | Assignee or \"Unassigned\" | Due date or empty"),
                 QString(),
                 QStringLiteral("Rules:"),
                 QStringLiteral("- Use only the literal `- ` bullet prefix; no numbering or other markers."),
                 QStringLiteral("- Be specific and use the verb/noun phrasing from the transcript."),
                 QStringLiteral("- If no action items are present, output the single line: NONE")};
        break;
    case Section::decisions:
        // The same prompt goes out with each chunk, and many chunks can lack a decision. A polite
        // "No decisions made" from one of them could end up as an entry of the joined list, hence
        // the long ban on placeholders and the single word NONE.
        lines = {QStringLiteral("You are extracting decisions and agreements from a meeting transcript."),
                 QString(),
                 tone,
                 QString(),
                 QStringLiteral("Decisions include explicit (\"we decided to…\") and implicit"),
                 QStringLiteral("agreements (\"everyone agreed that…\")."),
                 QString(),
                 QStringLiteral("OUTPUT FORMAT (one decision per line, exactly):"),
                 QStringLiteral("- Decision | Who decided (or empty)"),
                 QString(),
                 QStringLiteral("Rules:"),
                 QStringLiteral("- Use only the literal `- ` bullet prefix; no numbering."),
                 QStringLiteral("- Phrase each decision as a complete, self-contained statement."),
                 QStringLiteral("- **Do NOT** emit placeholder lines like \"No decisions made\","),
                 QStringLiteral("  \"No major decisions reached in this segment\", \"None"),
                 QStringLiteral("  explicitly stated\", \"TBD\", or anything similar. If the"),
                 QStringLiteral("  chunk genuinely contains no decisions, output ONLY the"),
                 QStringLiteral("  single literal line: NONE"),
                 QStringLiteral("- Skip anything that is not a real, actionable decision"),
                 QStringLiteral("  (open questions, hypotheticals, observations).")};
        break;
    case Section::insights:
        // `parseInsights` looks for these two headers and accepts these five sentiment words; a
        // word added here alone would be ignored there. Unlike the list prompts, this one names no
        // NONE line, and an answer without topics leaves the stored ones in place.
        lines = {QStringLiteral("You are extracting structured insights from a meeting transcript."),
                 QString(),
                 tone,
                 QString(),
                 QStringLiteral("OUTPUT FORMAT (use these exact uppercase headers, in this order):"),
                 QString(),
                 QStringLiteral("TOPICS:"),
                 QStringLiteral("- Topic 1"),
                 QStringLiteral("- Topic 2"),
                 QString(),
                 QStringLiteral("SENTIMENT: <one of: productive, collaborative, tense, neutral, unfocused>"),
                 QString(),
                 QStringLiteral("Rules:"),
                 QStringLiteral("- Topics: list distinct subjects discussed. ") + ExtractionPrompts::topicsSentence(preferences.depth),
                 QStringLiteral("  Merge near-duplicates into a single topic instead of listing"),
                 QStringLiteral("  every variant. Use the literal `- ` bullet prefix."),
                 QStringLiteral("- SENTIMENT must be a single lowercase word from the allowed set."),
                 QStringLiteral("- Do NOT add commentary or explanation around the headers.")};
        break;
    case Section::attendees:
        // The address is asked for only when it was spoken, which is rare; `mergedAttendees` fills
        // gaps from the people already stored.
        lines = {QStringLiteral("You are extracting people mentioned by name in a meeting transcript."),
                 QString(),
                 tone,
                 QString(),
                 QStringLiteral("OUTPUT FORMAT (one person per line, exactly):"),
                 QStringLiteral("- Name | Email if explicitly stated (otherwise empty)"),
                 QString(),
                 QStringLiteral("Rules:"),
                 QStringLiteral("- Include everyone who spoke, was assigned a task, or was mentioned by name."),
                 QStringLiteral("- Use only the literal `- ` bullet prefix; no numbering."),
                 QStringLiteral("- Names should be the cleanest form (e.g. \"Sarah Chen\", not \"sarah chen says\")."),
                 QStringLiteral("- If no people are mentioned, output the single line: NONE")};
        break;
    case Section::risks:
        // Four fields, of which owner and mitigation may be empty. The sentence about action items
        // draws the border to the other section, so that one remark isn't listed in both.
        lines = {QStringLiteral("You are extracting RISKS, BLOCKERS, DEPENDENCIES, and CONCERNS surfaced in a meeting transcript."),
                 QString(),
                 tone,
                 QString(),
                 QStringLiteral("A risk is anything the team should watch because it could derail progress: a missed deadline, an "
                                "unclear owner, a technical unknown, a contractual concern, a dependency on someone outside the "
                                "team, an open question that's blocking a decision, etc."),
                 QString(),
                 QStringLiteral("Do NOT include action items (those go elsewhere). Only items that represent EXPOSURE or "
                                "UNCERTAINTY belong here."),
                 QString(),
                 QStringLiteral("OUTPUT FORMAT (one risk per line, exactly):"),
                 QStringLiteral("- Description | Severity | Owner | Mitigation"),
                 QString(),
                 QStringLiteral("Where:"),
                 QStringLiteral("- Description: short statement of the risk (≤ 140 chars)."),
                 QStringLiteral("- Severity: one of `low`, `medium`, `high` (lowercase)."),
                 QStringLiteral("- Owner: person on the hook (or empty if unstated)."),
                 QStringLiteral("- Mitigation: short suggested next step (or empty)."),
                 QString(),
                 QStringLiteral("Rules:"),
                 QStringLiteral("- Use only the literal `- ` bullet prefix; no numbering."),
                 QStringLiteral("- Be concrete; avoid vague phrases like \"communication issues\"."),
                 QStringLiteral("- If no risks are present, output the single line: NONE")};
        break;
    case Section::summary:
        // Returns directly because the summary prompt already ends with the custom instructions;
        // leaving through the last line would add them a second time.
        return summarySystemPrompt(preferences);
    }
    // The extra line break closes the last rule, so that the instructions block starts after a
    // blank line.
    return lines.join(u'\n') + u'\n' + customInstructionsBlock(preferences);
}

QString MeetingFocusedAnalysisService::sectionPhrase(Section section)
{
    // The result completes "Extract … from this meeting transcript". The summary has no phrase,
    // since `analyzeSummary` words its own user prompts.
    switch (section) {
    case Section::actionItems:
        return QStringLiteral("actionable tasks, to-dos, and follow-ups");
    case Section::decisions:
        return QStringLiteral("decisions, agreements, and conclusions");
    case Section::insights:
        return QStringLiteral("topics discussed and overall meeting sentiment");
    case Section::attendees:
        return QStringLiteral("every person mentioned by name");
    case Section::risks:
        return QStringLiteral("risks, blockers, dependencies, and open concerns");
    case Section::summary:
        break;
    }
    return {};
}

QString MeetingFocusedAnalysisService::transcriptUserPrompt(Section section, const QString& transcript)
{
    // "The format above" points to the system prompt, so this text makes sense only when sent
    // together with the matching `listSystemPrompt`. The START and END markers set the spoken
    // words apart from the instructions. For a long meeting the chunk takes the place of the
    // transcript and the wording stays the same.
    return QStringLiteral("Extract ") + sectionPhrase(section)
        + QStringLiteral(" from this meeting transcript using the format above.\n\n=== TRANSCRIPT START ===\n") + transcript
        + QStringLiteral("\n=== TRANSCRIPT END ===");
}

int MeetingFocusedAnalysisService::topicCap(AnalysisDepth depth)
{
    // An upper limit applied after duplicates are merged. With 12 topics, `standard` keeps the
    // first 10, while `detailed` keeps all 12.
    switch (depth) {
    case AnalysisDepth::concise:
        return 5;
    case AnalysisDepth::detailed:
        return 15;
    case AnalysisDepth::exhaustive:
        return 25;
    case AnalysisDepth::standard:
        break;
    }
    return 10;
}

MeetingFocusedAnalysisService::Insights MeetingFocusedAnalysisService::parseInsights(const QString& answer)
{
    // The order decides nothing, as no word here is the beginning of another.
    static const QStringList sentiments = {QStringLiteral("productive"), QStringLiteral("collaborative"), QStringLiteral("tense"),
                                           QStringLiteral("neutral"), QStringLiteral("unfocused")};
    Insights insights;
    // Remembers across lines whether the topic list is open. For "TOPICS:", two bullet lines,
    // "SENTIMENT: Tense." and a closing remark, the bullets are read as topics, the sentiment
    // becomes "tense", and the remark is ignored because the list is closed by then.
    bool inTopics = false;
    for (const QString& rawLine : answer.split(QRegularExpression(QStringLiteral("\\R")))) {
        const QString line = trimmedOfHorizontalSpace(rawLine);
        if (line.isEmpty())
            continue;
        const QString upper = Text::upperCased(line);
        // Accepts the header with or without its colon, in any case. Text behind the colon on the
        // same line isn't read, so topics have to stand on lines of their own.
        if (upper.startsWith(QStringLiteral("TOPICS:")) || upper == QStringLiteral("TOPICS")) {
            inTopics = true;
        } else if (upper.startsWith(QStringLiteral("SENTIMENT:"))) {
            // 10 is the length of "SENTIMENT:". Comparing by prefix lets "Productive, mostly" pass
            // as "productive".
            const QString value = Text::lowercased(Text::trimmed(QStringView(line).mid(10)));
            for (const QString& sentiment : sentiments) {
                // A word outside the list leaves the sentiment unset, and `analyzeInsights` then
                // keeps the stored one.
                if (value.startsWith(sentiment)) {
                    insights.sentiment = sentiment;
                    break;
                }
            }
            // Closes the topic list, so that remarks after the sentiment don't become topics.
            inTopics = false;
        } else if (inTopics) {
            insights.topics += FocusedListParsing::meaningfulLines(line);
        }
    }
    return insights;
}

QStringList MeetingFocusedAnalysisService::dedupeTopics(const QStringList& topics)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& topic : topics) {
        // Overlapping chunks tend to name the same topic twice. "Budget" followed by "budget "
        // leaves "Budget", the first spelling. Blanks inside a topic are not collapsed here,
        // unlike in `normalizedDedupKey`.
        const QString key = Text::lowercased(trimmedOfHorizontalSpace(topic));
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(topic);
    }
    return kept;
}

QList<MeetingAssignee> MeetingFocusedAnalysisService::parseAttendees(const QString& cleaned)
{
    QList<MeetingAssignee> people;
    for (const QString& line : FocusedListParsing::meaningfulLines(cleaned)) {
        // Lines that can't be read as a person are skipped without failing the rest.
        if (auto person = FocusedListParsing::parseAttendeeEntry(line))
            people.append(*person);
    }
    return people;
}

QList<Decision> MeetingFocusedAnalysisService::mergedDecisions(const QList<Decision>& stored, const QList<Decision>& found)
{
    QList<Decision> merged;
    QSet<QString> keys;
    // What the user entered by hand comes first and is kept without a duplicate check. Extracted
    // decisions of an earlier run are not copied, so the new answer replaces them. Stored are a
    // manual "Ship in May" and an extracted "Hire two"; the answer gives "ship in  may" and "Use
    // Qt"; the result is "Ship in May" and "Use Qt".
    for (const Decision& decision : stored) {
        if (decision.isManual) {
            merged.append(decision);
            keys.insert(normalizedDedupKey(decision.description));
        }
    }
    for (const Decision& decision : found) {
        const QString key = normalizedDedupKey(decision.description);
        if (key.isEmpty() || keys.contains(key))
            continue;
        // Recording the key here also drops repeats within the answer itself, which overlapping
        // chunks can cause.
        keys.insert(key);
        merged.append(decision);
    }
    return merged;
}

QList<MeetingAssignee> MeetingFocusedAnalysisService::mergedAttendees(const QList<MeetingAssignee>& stored,
                                                                      const QList<MeetingAssignee>& found)
{
    // Of two stored people with one name, the first one's address is kept.
    QHash<QString, QString> emails;
    // The stored list contributes addresses and nothing else: a stored person who isn't in the
    // answer is not carried over.
    for (const MeetingAssignee& person : stored) {
        const QString key = Text::lowercased(person.name);
        if (!person.email.isEmpty() && !emails.contains(key))
            emails.insert(key, person.email);
    }
    QList<MeetingAssignee> merged = found;
    // An address given by the answer wins over the stored one. Names are matched in lower case, so
    // "ana" in the answer gets the address stored for "Ana"; for an unknown name QHash returns an
    // empty string and the address stays empty.
    for (MeetingAssignee& person : merged) {
        if (person.email.isEmpty())
            person.email = emails.value(Text::lowercased(person.name));
    }
    return merged;
}

QList<MeetingRisk> MeetingFocusedAnalysisService::mergedRisks(const QList<MeetingRisk>& stored, const QList<MeetingRisk>& found)
{
    QList<MeetingRisk> merged;
    QHash<QString, MeetingRisk> extractedByKey;  // the first stored risk of a key wins
    QSet<QString> keys;
    // Manual risks go straight into the result. Extracted ones are set aside by key, to lend their
    // state to the same risk if the answer names it again; those it doesn't name are dropped.
    for (const MeetingRisk& risk : stored) {
        if (risk.isManual) {
            merged.append(risk);
            keys.insert(normalizedDedupKey(risk.description));
        } else {
            const QString key = normalizedDedupKey(risk.description);
            if (!extractedByKey.contains(key))
                extractedByKey.insert(key, risk);
        }
    }
    // Taken by copy, since the fields below are overwritten before the risk is stored.
    for (MeetingRisk risk : found) {
        const QString key = normalizedDedupKey(risk.description);
        // A risk the user entered by hand wins over an extracted one with the same wording, which
        // is skipped here.
        if (key.isEmpty() || keys.contains(key))
            continue;
        keys.insert(key);
        if (const auto earlier = extractedByKey.constFind(key); earlier != extractedByKey.constEnd()) {
            // The same risk keeps its identity, its age and the user's mark that it is resolved;
            // otherwise each new run would reopen it. The remaining fields come from the new
            // answer. The match needs the same wording apart from case and spacing, so a rephrased
            // risk counts as new.
            risk.id = earlier->id;
            risk.isResolved = earlier->isResolved;
            risk.resolvedAt = earlier->resolvedAt;
            risk.createdAt = earlier->createdAt;
        }
        merged.append(risk);
    }
    // The stable sort leaves risks that rank equal in the order built above, with manual ones
    // before extracted ones.
    std::stable_sort(merged.begin(), merged.end(), MeetingRisk::displayOrder);
    return merged;
}

// --- Sections ---------------------------------------------------------------------------------

QCoro::Task<void> MeetingFocusedAnalysisService::analyzeSummary(std::shared_ptr<Meeting> meeting, AnalysisPreferences preferences,
                                                                ProgressCallback progress)
{
    const QString systemPrompt = summarySystemPrompt(preferences);
    const QString transcript = meeting->transcriptWithSpeakerNames();
    QString answer;
    // A transcript exactly at the threshold still goes out in one call. The length is counted in
    // graphemes, the same unit `makeChunks` cuts by.
    if (Text::graphemeCount(transcript) <= chunkThreshold) {
        report(progress, QStringLiteral("Summarizing…"));
        auto call = runModel(systemPrompt, QStringLiteral("Summarize this meeting transcript per the requirements above.\n\n"
                                                          "=== TRANSCRIPT START ===\n")
                                               + transcript + QStringLiteral("\n=== TRANSCRIPT END ==="));
        answer = co_await std::move(call);
    } else {
        const QStringList chunks = makeChunks(transcript);
        const qsizetype count = chunks.size();
        QStringList partials;
        // Chunks are sent one after the other, so the partial summaries stay in the order of the
        // meeting. If one call throws, the whole run ends and the stored summary stays.
        for (qsizetype index = 0; index < count; ++index) {
            const QString number = QString::number(index + 1);
            report(progress, QStringLiteral("Analyzing chunk ") + number + u'/' + QString::number(count));
            // The chunk prompt leaves out tone, depth and custom instructions. They come in with
            // the merge, which uses the full system prompt; applied to each piece as well, they
            // would shape the parts before the whole is known.
            auto call = runModel(
                QStringLiteral("You are summarizing a single chunk of a longer meeting transcript. Be concise and faithful to the text."),
                QStringLiteral("This is chunk ") + number + QStringLiteral(" of ") + QString::number(count)
                    + QStringLiteral(" from a meeting transcript.\nWrite a tight prose summary of just this chunk's main points,\n"
                                     "decisions, and outcomes. No headings, no preamble.\n\n=== CHUNK START ===\n")
                    + chunks.at(index) + QStringLiteral("\n=== CHUNK END ==="));
            const QString partial = co_await std::move(call);
            // The label tells the merging model where one part ends and the next begins, and in
            // which order they were spoken.
            partials.append(QStringLiteral("[Chunk ") + number + QStringLiteral("]\n") + partial);
        }
        report(progress, QStringLiteral("Merging summary…"));
        auto merge = runModel(systemPrompt, QStringLiteral("I summarized a long meeting transcript in chunks. Synthesize the\n"
                                                           "following per-chunk summaries into a single coherent meeting\n"
                                                           "summary that follows ALL requirements above. Eliminate\n"
                                                           "repetition. Preserve every distinct topic and decision.\n\n")
                                                + partials.join(QStringLiteral("\n\n")));
        answer = co_await std::move(merge);
    }
    // An answer holding the header and nothing else becomes empty here and is then treated like an
    // empty answer.
    const QString summary = stripSectionHeader(answer, QStringLiteral("SUMMARY"));
    // An empty answer would wipe the summary the user has: keep it.
    if (!summary.isEmpty())
        meeting->setSummary(summary);
}

QCoro::Task<void> MeetingFocusedAnalysisService::analyzeList(Section section, std::shared_ptr<Meeting> meeting,
                                                             AnalysisPreferences preferences, ProgressCallback progress)
{
    const QString systemPrompt = listSystemPrompt(section, preferences);
    const QString transcript = meeting->transcriptWithSpeakerNames();
    QString listText;
    // Whether every answer that gave no entry said so ("NONE", "No risks found.").
    bool emptyAnswersStatedNone = true;
    if (Text::graphemeCount(transcript) <= chunkThreshold) {
        report(progress, singlePassProgress(section));
        auto call = runModel(systemPrompt, transcriptUserPrompt(section, transcript));
        listText = co_await std::move(call);
        // Counts only when the answer is empty; a plain "NONE" is recognised later from the
        // cleaned text.
        emptyAnswersStatedNone = FocusedListParsing::statesNoEntries(listText);
    } else {
        const QStringList chunks = makeChunks(transcript);
        QStringList entries;
        for (qsizetype index = 0; index < chunks.size(); ++index) {
            report(progress, QStringLiteral("Scanning chunk %1/%2").arg(index + 1).arg(chunks.size()));
            auto call = runModel(systemPrompt, transcriptUserPrompt(section, chunks.at(index)));
            const QString answer = co_await std::move(call);
            const QStringList lines = FocusedListParsing::meaningfulLines(answer);
            // A single chunk with neither entries nor a stated "none" clears the flag for good.
            // This has an effect only if no chunk gave an entry: with two chunks answering NONE
            // and a third in an unknown layout, the list is empty but not known to be so, and
            // decisions or risks report a failed run.
            if (lines.isEmpty() && !FocusedListParsing::statesNoEntries(answer))
                emptyAnswersStatedNone = false;
            entries += lines;
        }
        listText = bulleted(entries);
    }
    auto cleanup = cleanupList(listText, cleanupKind(section), preferences, progress);
    const QString cleaned = co_await std::move(cleanup);
    // An answer without entries is an empty list only when the model said there is none; any
    // other answer that yields nothing (an unknown layout, an empty reply) is a failed run.
    const auto statedEmpty = [&] {
        // The first test reads a "none" in the text itself. The second covers chunked runs, where
        // the NONE answers leave no entries and the joined text is empty.
        return FocusedListParsing::statesNoEntries(cleaned) || (listText.isEmpty() && emptyAnswersStatedNone);
    };
    // Builds the error without throwing it, so that the throw stays visible in the cases that use
    // it.
    const auto unreadable = [section] {
        return DomainError(errorDomain, int(FocusedAnalysisError::unreadableAnswer), unreadableAnswerDescription(section));
    };

    // The merges read the stored lists now, when the answer is in: what the user added, resolved
    // or deleted while the model ran is taken into account. Action items and attendees keep
    // what they hold when the answer yields nothing.
    switch (section) {
    case Section::actionItems:
        // `mergeExtractedActionItems` isn't called for an empty result, and no error is raised
        // either, unlike for decisions and risks below.
        if (const auto items = FocusedListParsing::parseActionItems(cleaned); !items.isEmpty())
            meeting->mergeExtractedActionItems(items);
        break;
    case Section::decisions: {
        const auto decisions = FocusedListParsing::parseDecisions(cleaned);
        // Thrown before the setter, so an unreadable answer can't erase decisions. A stated "none"
        // passes on with an empty list, which removes the earlier extracted decisions and leaves
        // the manual ones.
        if (decisions.isEmpty() && !statedEmpty())
            throw unreadable();
        meeting->setDecisions(mergedDecisions(meeting->decisions(), decisions));
        break;
    }
    case Section::attendees:
        // Guarded because `mergedAttendees` takes the found people as the new list: an empty one
        // would remove everybody.
        if (const auto people = parseAttendees(cleaned); !people.isEmpty())
            meeting->setAssignees(mergedAttendees(meeting->assignees(), people));
        break;
    case Section::risks: {
        const auto risks = FocusedListParsing::parseRisks(cleaned);
        // The same rule as for decisions: an empty list replaces extracted risks only if the model
        // said there are none.
        if (risks.isEmpty() && !statedEmpty())
            throw unreadable();
        meeting->setRisks(mergedRisks(meeting->risks(), risks));
        break;
    }
    // `analyze` sends these two sections down their own paths, so there is nothing to store here.
    case Section::summary:
    case Section::insights:
        break;
    }
}

QCoro::Task<void> MeetingFocusedAnalysisService::analyzeInsights(std::shared_ptr<Meeting> meeting, AnalysisPreferences preferences,
                                                                 ProgressCallback progress)
{
    const QString systemPrompt = listSystemPrompt(Section::insights, preferences);
    const QString transcript = meeting->transcriptWithSpeakerNames();
    Insights insights;
    if (Text::graphemeCount(transcript) <= chunkThreshold) {
        report(progress, singlePassProgress(Section::insights));
        auto call = runModel(systemPrompt, transcriptUserPrompt(Section::insights, transcript));
        const QString answer = co_await std::move(call);
        insights = parseInsights(answer);
    } else {
        const QStringList chunks = makeChunks(transcript);
        QStringList topics;
        QStringList votes;
        for (qsizetype index = 0; index < chunks.size(); ++index) {
            report(progress, QStringLiteral("Scanning chunk %1/%2").arg(index + 1).arg(chunks.size()));
            auto call = runModel(systemPrompt, transcriptUserPrompt(Section::insights, chunks.at(index)));
            const QString answer = co_await std::move(call);
            const Insights part = parseInsights(answer);
            topics += part.topics;
            // A chunk without a known sentiment casts no vote, so it doesn't pull the result
            // towards any word.
            if (part.sentiment)
                votes.append(*part.sentiment);
        }
        insights.topics = dedupeTopics(topics);
        // The most frequent vote; on a tie the one named first. No votes: the stored sentiment
        // stays, rather than being overwritten with a made-up "neutral".
        qsizetype bestCount = 0;
        for (const QString& vote : votes) {
            const qsizetype count = votes.count(vote);
            // The strict comparison lets the earlier word win a tie. For the votes tense, neutral,
            // neutral, tense, "tense" sets the count to 2 and "neutral", also 2, doesn't replace
            // it.
            if (count > bestCount) {
                bestCount = count;
                insights.sentiment = vote;
            }
        }
    }

    QStringList finalTopics = insights.topics;
    // A single topic has nothing to be merged with, so the extra model call is saved.
    if (insights.topics.size() > 1) {
        auto cleanup = cleanupList(bulleted(insights.topics), FocusedListKind::keyTopics, preferences, progress);
        const QString cleaned = co_await std::move(cleanup);
        // If nothing can be read from the cleaned text, the topics from before the cleanup are
        // used.
        if (const QStringList lines = FocusedListParsing::meaningfulLines(cleaned); !lines.isEmpty())
            finalTopics = lines;
    }
    // Cut last, after the cleanup has merged near-duplicates; cutting earlier could spend places
    // on variants of one topic. `mid` copes with lists shorter than the cap.
    finalTopics = finalTopics.mid(0, topicCap(preferences.depth));

    // No topics read (unknown header, "NONE"): the stored topics stay.
    if (!finalTopics.isEmpty()) {
        QList<KeyTopic> keyTopics;
        for (const QString& title : finalTopics)
            keyTopics.append(KeyTopic::fromAnswerEntry(title));
        meeting->setKeyTopics(keyTopics);
    }
    // Topics and sentiment are stored independently, so one can be updated while the other stays.
    // If both are missing the meeting keeps its insights and no error is thrown.
    if (insights.sentiment) {
        meeting->setSentiment(meetingSentimentFromRaw(*insights.sentiment));
        // A fixed value: it reflects neither the model's certainty nor how clearly the votes of
        // the chunks agreed.
        meeting->setSentimentConfidence(0.75);
    }
}

}  // namespace tanvo
