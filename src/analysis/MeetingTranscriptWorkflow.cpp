/*
 * Turns a meeting transcript into structured results with a local pipeline around several model
 * calls. A transcript up to `chunkThreshold` takes one request; a longer one is cut into
 * overlapping chunks that are analysed one after another, merged without repeats, passed through a
 * name filter and handed to a final request that rewords the merged lists. Each answer is plain
 * sectioned text, which a line-by-line parser reads, and a section the final answer lacks keeps
 * its merged content. The prompts and the parser depend on each other: a heading, field order or
 * empty form asked for in a prompt must be one the parser understands. Parsing and merging run on
 * the worker pool while the coroutine waits, and the chunked route checks for cancellation between
 * steps.
 */
#include "analysis/MeetingTranscriptWorkflow.h"

#include "ai/MLXService.h"
#include "analysis/AnswerSections.h"
#include "analysis/ExtractionPrompts.h"
#include "analysis/ModelAnswer.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QHash>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace tanvo {
namespace {

void log(const QString& line)
{
    Log::writeLine(line);
}

QString count(qsizetype value)
{
    return QString::number(value);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// White space that stays within a line. The characters excluded here are exactly those `isNewline`
// accepts, so no character counts as both a blank and a line break.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' && c != QChar(0x85)
                          && c != QChar(0x2028) && c != QChar(0x2029));
}

// Unlike a full trim this leaves line breaks at the ends alone. For a text of blanks only, the
// first loop moves `begin` up to `end`, the second does not run, and the result is empty.
QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool isNewline(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Splits at each single break character, so "a\r\nb" gives "a", "" and "b". The callers can live
// with the extra empty line: the section parser skips blank lines.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last break is added even when it is empty, so the list has at least one
    // element for any input.
    lines.append(text.mid(start));
    return lines;
}

// Empty parts are kept, so positions hold when a field is left out: "Fix login || Friday" gives
// "Fix login", "" and "Friday". Even an empty item yields one empty field, which is why callers
// may read the first field without checking the size.
QStringList fields(const QString& item)
{
    QStringList parts = item.split(u'|');
    for (QString& part : parts)
        part = MeetingTranscriptWorkflow::stripMarkdown(part);
    return parts;
}

// Whether the text has more characters than a header may: only its start is counted.
bool isLongerThanHeader(QStringView text)
{
    return Text::graphemeOffset(text, MeetingTranscriptWorkflow::maximumHeaderLength) < text.size();
}

// The whole text must be the word, in any case: "None" matches, "None of the vendors replied" does
// not and is kept as a real entry.
bool isNoneText(const QString& text)
{
    return Text::lowercased(text) == u"none";
}

// The requests of this workflow differ only in token limit and temperature. Chunk and final calls
// keep 0.3; the name extraction passes 0.1 because it should copy names rather than word anything
// anew.
GenerationSettings settings(qint64 maxTokens, double temperature = 0.3)
{
    return GenerationSettings{maxTokens, temperature, 0.95, 1.1};
}

// Added to the chunk prompt when decisions are wanted. It asks for too many rather than too few
// because `mergeChunkResults` drops repeats afterwards. The one permitted empty form, "- None", is
// what the parser recognises by exact comparison; prose about missing decisions has to be caught
// by `isNoDecisionText` instead.
const QString decisionsChunkRules = QStringLiteral(
    "\nDECISIONS SECTION RULES\n=======================\nBe GENEROUS about what counts as a decision. A \"decision\"\nis ANY of the following — you do NOT need a formal vote\nor a literal \"we decided\" phrase:\n\n  • PATH-FORWARD agreements: \"we'll move into NSAW\",\n    \"the plan is to use Postgres\", \"let's go with\n    option B\", \"going to take the logging approach\".\n  • PROCESS / NEXT-STEP agreements: \"wait for the\n    decision tree before proceeding\", \"we'll capture\n    requirements after validation\", \"knowledge transfer\n    is considered complete once docs are exchanged\".\n  • SCOPE / DIRECTION agreements: \"RepSpark stays as\n    the primary system, NSAW becomes the parallel\n    validation layer\", \"we're committing to ADW\".\n  • EXPLICIT commitments: \"ship date is Nov 14\",\n    \"we'll use Postgres\", \"Sarah owns this\".\n  • IMPLICIT consensus: \"everyone agreed to drop\n    iOS 16\", \"the team aligned on the new flow\".\n  • DEFERRALS counted as decisions: \"we'll defer the\n    Celigo decision until NSAW is validated\".\n\nLook for verbs like: agreed, aligned, committed, going\nto, will, plan to, path forward, next step is,\nimmediate path is, decided, settled on, going with,\ndeferred, scrapped, sticking with.\n\n**Don't filter for importance** — list every directional\nor process agreement you can find. Quantity over\nconservatism. The merge step will dedupe them.\n\nIf after reading the WHOLE segment you can find ZERO\nagreements of any kind (rare for any real conversation),\noutput exactly one line under the header:\n    DECISIONS:\n    - None\n\nNever write prose about the *absence* of decisions. Lines\nlike \"No decisions were made in this segment\", \"No major\ndecisions reached\", \"The discussion is focused on …\",\n\"None explicitly made\" are forbidden — use `- None`\ninstead, that's the only acceptable empty form.");

// Names blocks that `finalUserPrompt` writes, such as TRANSCRIPT EXCERPT and PARTIAL SUMMARY
// NOTES. Renaming a block there means changing this text too, or the model is sent to look for
// something it was not given.
const QString decisionsFinalRule = QStringLiteral(
    "DECISIONS rule: Be GENEROUS about what qualifies. Include\nALL of these as decisions:\n  • Path-forward agreements (\"we'll move into NSAW\",\n    \"going with the logging approach\")\n  • Process / next-step commitments (\"wait for the\n    decision tree before further builds\", \"capture\n    requirements after validation\")\n  • Scope / direction agreements (\"RepSpark stays primary,\n    NSAW becomes parallel validation\")\n  • Explicit commitments (\"ship date is Nov 14\")\n  • Implicit consensus (\"everyone aligned on …\")\n  • Deferrals (\"we'll defer the Celigo call until …\")\n\nIf the source notes contain a `DECISIONS MADE: - None` line\nbut you can clearly see decisions in the TRANSCRIPT EXCERPT,\nPARTIAL SUMMARY NOTES, or KEY POINTS, surface them here —\nthe per-chunk pass is allowed to miss soft commitments and\nthis final pass is your chance to recover them.\n\nOnly output `- None` if the meeting truly contained zero\nagreements of any kind. Never write prose about the absence\nof decisions — `- None` is the ONLY acceptable empty form.");

// The names of the switched-on kinds, in a fixed order, for use inside a sentence. The list is
// empty when all switches are off, and both callers then use a different sentence instead of
// joining nothing.
QStringList captureWords(const AnalysisPreferences& p)
{
    QStringList words;
    if (p.extractActionItems)
        words.append(QStringLiteral("action items"));
    if (p.extractDecisions)
        words.append(QStringLiteral("decisions"));
    if (p.extractKeyTopics)
        words.append(QStringLiteral("topics"));
    if (p.extractAssignees)
        words.append(QStringLiteral("people"));
    if (p.extractDeadlines)
        words.append(QStringLiteral("deadlines"));
    if (p.extractInsights)
        words.append(QStringLiteral("sentiment"));
    if (p.extractRisks)
        words.append(QStringLiteral("risks"));
    return words;
}

}  // namespace

MeetingTranscriptWorkflow::MeetingTranscriptWorkflow(MLXService& service, UserDefaults& defaults)
    : mlxService(service), m_defaults(defaults)
{
}

// The arguments are taken by value because the coroutine goes on after the caller's expression has
// ended. Partial results live in local variables only, so an error thrown by any awaited step
// leaves nothing half done behind and reaches the caller as it is.
QCoro::Task<MeetingExtractionResult> MeetingTranscriptWorkflow::execute(QString transcript, QString userContext,
                                                                        ProgressHandler progress)
{
    const auto report = [&progress](const QString& status, double fraction) {
        if (progress)
            progress(status, fraction);
    };
    // Cancelling is cooperative: the flag is read before each chunk and before the merge, the
    // member extraction and the final pass. A model call already under way is not interrupted by
    // this check; its result is dropped when the next check throws.
    const auto checkCancelled = [this] {
        if (isCancelled)
            throw DomainError(WorkflowError::domain, WorkflowError::cancelledCode, WorkflowError::cancelledDescription);
    };
    // Counted in grapheme clusters, the unit `chunkTranscript` works in, so that the threshold and
    // the chunk size can be compared with this length.
    const qsizetype length = Text::graphemeCount(transcript);
    log(QStringLiteral("📝 MeetingTranscriptWorkflow: Starting with ") + count(length) + QStringLiteral(" characters"));
    if (length == 0)
        throw DomainError(WorkflowError::domain, WorkflowError::emptyInputCode, WorkflowError::emptyInputDescription);

    // A transcript of exactly `chunkThreshold` characters still goes in one request. Its answer is
    // the final one, so it gets the full system prompt and the user's context; the chunk calls
    // further down get neither.
    if (length <= chunkThreshold) {
        log(QStringLiteral("📝 MeetingTranscriptWorkflow: Small transcript - single pass"));
        report(QStringLiteral("Analyzing transcript..."), 0.3);
        MeetingExtractionResult result = co_await analyzeChunk(transcript, true, userContext);
        report(QStringLiteral("Complete"), 1.0);
        co_return result;
    }

    log(QStringLiteral("📝 MeetingTranscriptWorkflow: Large transcript - using chunked extraction"));
    report(QStringLiteral("Preparing transcript..."), 0.05);
    const QStringList chunks = chunkTranscript(transcript);
    // Kept in transcript order. The merge lets the first occurrence win for titles, spellings and
    // tied sentiments, so another order would change the result.
    QList<MeetingExtractionResult> chunkResults;
    const qsizetype total = chunks.size();
    for (qsizetype index = 0; index < total; ++index) {
        checkCancelled();
        const qsizetype number = index + 1;
        // Chunks share the range from 0.05 up to 0.65. With four chunks the reports are 0.05, 0.2,
        // 0.35 and 0.5, each given before its chunk starts, and the merge follows at 0.7. Without
        // chunks the loop body does not run, so the division never meets a zero total.
        report(QStringLiteral("Analyzing chunk ") + count(number) + u'/' + count(total), 0.05 + 0.6 * double(index) / double(total));
        co_await clearGPUCacheAndSettle();
        const MeetingExtractionResult result = co_await analyzeChunk(chunks[index], false, QString());
        chunkResults.append(result);
        log(QStringLiteral("📝 Chunk ") + count(number) + QStringLiteral(" extracted:"));
        log(QStringLiteral("📝   - Actions: ") + count(result.actionItems.size()));
        log(QStringLiteral("📝   - Decisions: ") + count(result.decisions.size()));
        log(QStringLiteral("📝   - Topics: ") + count(result.keyTopics.size()));
        log(QStringLiteral("📝   - Assignees: ") + count(result.assignees.size()));
        if (!result.summary.isEmpty())
            log(QStringLiteral("📝   - Summary: ") + Text::graphemePrefix(result.summary, 100) + QStringLiteral("..."));
    }

    checkCancelled();
    report(QStringLiteral("Merging results..."), 0.7);
    co_await clearGPUCacheAndSettle();
    // The chunks of a long answer list thousands of items: merged (and logged) on a worker.
    QFuture<MeetingExtractionResult> merging =
        QtConcurrent::run(WorkerPool::shared(), [this, &chunkResults] { return mergeChunkResults(chunkResults); });
    // The worker reads `chunkResults` by reference. That holds because the coroutine waits here
    // and its frame, with the list in it, stays in place until the worker has returned.
    MeetingExtractionResult merged = co_await std::move(merging);

    checkCancelled();
    report(QStringLiteral("Extracting members..."), 0.75);
    co_await clearGPUCacheAndSettle();
    // Has to come before the final pass: `finalUserPrompt` lists the people found so far, and
    // without this step the raw entries of the chunks, roles and descriptions among them, would go
    // into that prompt.
    MeetingExtractionResult withMembers = co_await extractMembers(merged);

    checkCancelled();
    report(QStringLiteral("Finalizing analysis..."), 0.9);
    co_await clearGPUCacheAndSettle();
    MeetingExtractionResult final = co_await finalize(withMembers, transcript, userContext);

    report(QStringLiteral("Complete"), 1.0);
    log(QStringLiteral("📝 Final extraction: ") + count(final.actionItems.size()) + QStringLiteral(" actions, ")
        + count(final.decisions.size()) + QStringLiteral(" decisions"));
    co_return final;
}

// Cuts the transcript into pieces of at most `chunkSize` clusters, each ending after a sentence
// where one ends nearby. A cut can move back by up to 199 clusters and the next start by
// `chunkOverlap` more, so `chunkOverlap` must stay below `chunkSize` minus 199; otherwise `start`
// might not advance and the loop would not end.
QStringList MeetingTranscriptWorkflow::chunkTranscript(const QString& transcript) const
{
    // Positions count grapheme clusters: `offsets[i]` is where cluster i starts in UTF-16.
    // One pass over the boundaries: asking for each offset separately would be quadratic.
    QList<qsizetype> offsets;
    // Working by clusters keeps a cut from separating a letter from its combining accent or
    // splitting a surrogate pair. For "e", a combining accent and "x", three UTF-16 units, the
    // offsets are 0, 2 and 3, which makes two clusters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, transcript);
    for (qsizetype at = 0; at >= 0 && at < transcript.size(); at = finder.toNextBoundary())
        offsets.append(at);
    // The closing entry is the end of the text, so cluster i always runs from `offsets[i]` to
    // `offsets[i + 1]`, the last one included. An empty transcript leaves only this entry, `n` is
    // 0 and no chunk is made.
    offsets.append(transcript.size());
    const qsizetype n = offsets.size() - 1;
    const auto cluster = [&](qsizetype i) { return QStringView(transcript).mid(offsets[i], offsets[i + 1] - offsets[i]); };

    log(QStringLiteral("📝 Chunking transcript: ") + count(n) + QStringLiteral(" chars, chunk size: ") + count(chunkSize));
    QStringList chunks;
    if (n > 0) {
        qsizetype start = 0;
        while (true) {
            qsizetype end = std::min<qsizetype>(start + chunkSize, n);
            // Only a cut inside the text looks for a sentence end. A piece that reaches the end of
            // the transcript, even exactly, keeps everything up to `n`.
            if (start + chunkSize < n) {
                // The search covers the last 200 clusters of the piece and no more, so a text
                // without punctuation is cut at full length instead of shrinking to a tiny piece.
                // The lower bound keeps the window from reaching before the piece itself.
                const qsizetype windowStart = std::max<qsizetype>(start, end - 200);
                // Runs backwards so that the latest sentence end wins and the piece stays as long
                // as possible. With `end` at 5,000 and a full stop at index 4,950, `end` becomes
                // 4,951 and the full stop stays with its sentence.
                for (qsizetype i = end - 1; i >= windowStart; --i) {
                    const QStringView c = cluster(i);
                    if (c == u"." || c == u"!" || c == u"?" || c == u"\n") {
                        end = i + 1;
                        break;
                    }
                }
            }
            const QString chunk = Text::trimmed(QStringView(transcript).mid(offsets[start], offsets[end] - offsets[start]));
            // A stretch of white space alone gives no chunk and so costs no model call. The
            // positions logged below are those before trimming, so they can span more than the
            // logged character count.
            if (!chunk.isEmpty()) {
                chunks.append(chunk);
                log(QStringLiteral("📝 Chunk ") + count(chunks.size()) + QStringLiteral(": ") + count(Text::graphemeCount(chunk))
                    + QStringLiteral(" chars (pos ") + count(start) + u'-' + count(end) + u')');
            }
            // Must be tested before the next start is worked out: stepping back by the overlap
            // after the last piece would produce the end of the transcript again and again.
            if (end >= n)
                break;
            // With more than 1,000 clusters left, the next piece repeats the end of this one, so a
            // statement that straddles the cut can be read in context. For 10,000 clusters, a cut
            // at 8,950 leaves 1,050 and steps back, while a cut at 9,000 leaves 1,000 and goes on
            // without overlap. Items found twice in the overlap are what the merge keys are for.
            start = n - end > 1000 ? end - chunkOverlap : end;
        }
    }
    log(QStringLiteral("📝 Created ") + count(chunks.size()) + QStringLiteral(" chunks"));
    return chunks;
}

// Runs before each model call of the chunked route and before the merge. The cache is cleared on
// both sides of the pause so that buffers handed back to it during the wait are released as well.
// The wait suspends the coroutine and does not block the thread, and an unset `clearCache` leaves
// just the pause.
QCoro::Task<void> MeetingTranscriptWorkflow::clearGPUCacheAndSettle()
{
    log(QStringLiteral("📝 MeetingTranscriptWorkflow: Clearing the model cache"));
    if (clearCache)
        clearCache();
    co_await QCoro::sleepFor(std::chrono::nanoseconds(memorySettleDelay));
    if (clearCache)
        clearCache();
}

// One model request and the reading of its answer, for a chunk as well as for a whole short
// transcript. `isFinal` picks the system prompt, the user message and the token limit together;
// the three belong to one another. `userContext` is used only when `isFinal` is true.
QCoro::Task<MeetingExtractionResult> MeetingTranscriptWorkflow::analyzeChunk(QString text, bool isFinal, QString userContext)
{
    // Loaded for this call alone, and again in `finalize`, instead of once for the whole run.
    const AnalysisPreferences preferences = AnalysisPreferences::load(m_defaults);
    const QString system = isFinal ? buildWorkflowSystemPrompt(preferences) : chunkSystemPrompt(preferences);
    const QString user = isFinal ? singlePassUserPrompt(preferences, text, userContext)
                                 : QStringLiteral("Extract key information from this meeting transcript segment.\nReturn only the sections shown in the required format above.\n\n") + text;
    const QString answer = co_await collectModelAnswer(mlxService, systemAndUserMessages(system, user),
                                                       settings(isFinal ? finalMaxTokens : chunkMaxTokens));
    // An answer of thousands of lines is logged and read on a worker: the readers touch no
    // shared state.
    QFuture<MeetingExtractionResult> reading = QtConcurrent::run(WorkerPool::shared(), [this, answer, isFinal] {
        log(QStringLiteral("📝 Chunk AI Response (isFinal: ") + flag(isFinal) + QStringLiteral("):"));
        log(QStringLiteral("---BEGIN CHUNK RESPONSE---"));
        log(answer);
        log(QStringLiteral("---END CHUNK RESPONSE---"));
        return parseExtractionResponse(answer, isFinal);
    });
    co_return co_await std::move(reading);
}

// Builds the prompt for one segment from the switches. The headings written here must be ones the
// parser finds in `AnswerSections::listHeaders`; under an unknown heading the items would be added
// to whichever section came before. No title or summary is requested from a segment, so the merge
// has those only when the model offers them unasked.
QString MeetingTranscriptWorkflow::chunkSystemPrompt(const AnalysisPreferences& p)
{
    QStringList sections;
    QStringList focus;
    // Adds the section's format and its phrase in the focus line under one switch, so the model is
    // never told to look for something it has no section for.
    const auto add = [&](bool on, const QString& section, const QString& phrase) {
        if (!on)
            return;
        sections.append(section);
        focus.append(phrase);
    };
    add(p.extractKeyTopics, QStringLiteral("TOPICS:\n- [Topic]"), QStringLiteral("topics discussed"));
    add(p.extractActionItems, QStringLiteral("ACTION ITEMS:\n- [Task] | [Who] | [When]"), QStringLiteral("action items"));
    add(p.extractDecisions, QStringLiteral("DECISIONS:\n- [Decision]"), QStringLiteral("decisions"));
    add(p.extractDeadlines, QStringLiteral("DEADLINES:\n- [Task] | [Date/Timeframe]"), QStringLiteral("deadlines"));
    add(p.extractAssignees, QStringLiteral("PEOPLE:\n- [Name] | [Role]"), QStringLiteral("people mentioned"));
    add(p.extractInsights, QStringLiteral("SENTIMENT:\n[productive | collaborative | tense | neutral | unfocused]"),
        QStringLiteral("overall sentiment"));
    add(p.extractRisks, QStringLiteral("RISKS:\n- [Risk description] | [low|medium|high] | [Owner] | [Mitigation]"),
        QStringLiteral("risks and blockers"));
    // Not tied to a switch: with all of them off the model still has a section to fill. The parser
    // puts key points into the same list as topics.
    sections.append(QStringLiteral("KEY POINTS:\n- [Important point]"));
    // With only topics and decisions switched on, the line reads "Focus on: topics discussed,
    // decisions, plus the most important key points."
    const QString focusLine = focus.isEmpty()
                                  ? QStringLiteral("Focus on the most important key points only.")
                                  : QStringLiteral("Focus on: ") + focus.join(QStringLiteral(", "))
                                        + QStringLiteral(", plus the most important key points.");
    return QStringLiteral("You are a meeting analyst. Extract key information from this meeting transcript segment.\n") + focusLine
           + QStringLiteral("\nBe concise but thorough.\n\nOutput format:\n") + sections.join(QStringLiteral("\n\n"))
           + (p.extractDecisions ? decisionsChunkRules : QString());
}

// The user message for a transcript that fits in one request. The switched-on kinds are named once
// more after the transcript, so that the instruction is the last thing the model reads.
QString MeetingTranscriptWorkflow::singlePassUserPrompt(const AnalysisPreferences& p, const QString& text,
                                                        const QString& userContext)
{
    const QStringList words = captureWords(p);
    const QString closing = words.isEmpty() ? QStringLiteral("Produce the title and summary as specified.")
                                            : QStringLiteral("Be thorough — capture every ") + words.join(QStringLiteral(", "))
                                                  + QStringLiteral(" actually mentioned.");
    // Trimmed before the test, so a context of blanks alone leaves the whole block out instead of
    // printing an empty heading. A long one is cut to its first 2,000 characters.
    const QString context = Text::trimmed(userContext);
    QString block;
    if (!context.isEmpty())
        block = QStringLiteral("=== USER CONTEXT ===\n") + Text::graphemePrefix(context, 2000)
                + QStringLiteral("\n\nUse this context to guide emphasis, terminology, and what to watch for, but do not invent facts that are not supported by the transcript.\n");
    return QStringLiteral("Analyze this meeting transcript and extract the requested information:\n\n") + block
           + QStringLiteral("\n\n=== TRANSCRIPT ===\n") + text + QStringLiteral("\n=== END ===\n\n") + closing;
}

// The system prompt of both requests whose answer is final: the single pass and `finalize`. It
// lists the format first, then the rules, then the user's own instructions. Section and rule hang
// on the same switch, so no rule speaks of a section the format does not show.
QString MeetingTranscriptWorkflow::buildWorkflowSystemPrompt(const AnalysisPreferences& p)
{
    using namespace ExtractionPrompts;
    const QStringList words = captureWords(p);
    QString prompt = words.isEmpty()
                         ? QStringLiteral("You are a meeting analyst. Produce a concise structured summary of meeting transcripts.")
                         : QStringLiteral("You are a meeting analyst. Extract structured information from meeting transcripts.\nCapture all ")
                               + words.join(QStringLiteral(", ")) + QStringLiteral(" actually mentioned in the transcript.");
    prompt += QStringLiteral("\n\nTONE: ") + toneSentence(p.tone);
    prompt += QStringLiteral("\nBULLET STYLE: ") + bulletSentence(p.bulletDensity);
    prompt += QStringLiteral("\nSUMMARY SHAPE: ") + summarySentence(p.depth);

    // Title and summary depend on no switch. Accordingly `finalize` takes them over without
    // looking at the preferences, unlike the lists.
    QStringList sections = {QStringLiteral("TITLE:\n[Descriptive meeting title, 5-10 words]"),
                            QStringLiteral("SUMMARY:\n") + summaryPlaceholder(p.depth)};
    if (p.extractKeyTopics)
        sections.append(QStringLiteral("KEY TOPICS:\n- [Topic 1] | [Brief context]\n- [Topic 2]"));
    if (p.extractActionItems)
        sections.append(QStringLiteral("ACTION ITEMS:\n- [Task description] | [Assigned to] | [Due date if mentioned]"));
    if (p.extractDecisions)
        sections.append(QStringLiteral("DECISIONS:\n- [Decision made] | [Who decided]"));
    if (p.extractDeadlines)
        sections.append(QStringLiteral("DEADLINES:\n- [Task] | [Date/Timeframe]"));
    if (p.extractAssignees)
        sections.append(QStringLiteral("PEOPLE:\n- [Name] | [Role/Responsibility]"));
    if (p.extractInsights)
        sections.append(QStringLiteral("SENTIMENT:\n[productive | collaborative | tense | neutral | unfocused]"));
    if (p.extractRisks)
        sections.append(QStringLiteral("RISKS:\n- [Risk description] | [low|medium|high] | [Owner or empty] | [Mitigation or empty]"));
    prompt += QStringLiteral("\n\nOUTPUT FORMAT (use these sections only, in this order):\n\n") + sections.join(QStringLiteral("\n\n"));

    QStringList rules;
    if (p.extractKeyTopics)
        rules.append(QStringLiteral("KEY TOPICS rule: ") + topicsSentence(p.depth)
                     + QStringLiteral(" Merge near-duplicates instead of listing every variant."));
    // The two endings contradict each other on purpose: depending on `inferImplicitTasks`, the
    // model is either invited to list implied tasks or told to leave them out.
    if (p.extractActionItems)
        rules.append(QStringLiteral("ACTION ITEMS rule: ") + actionItemsSentence(p.depth) + u' '
                     + (p.inferImplicitTasks ? QStringLiteral("Include implicit tasks (e.g. \"I'll look into that\").")
                                             : QStringLiteral("Only include EXPLICITLY stated tasks. Do NOT infer implicit ones.")));
    if (p.extractDecisions)
        rules.append(decisionsFinalRule);
    // The word has to be one `normalizeSentiment` knows; it looks for the same five words that the
    // format line offers.
    if (p.extractInsights)
        rules.append(QStringLiteral("SENTIMENT rule: Output exactly one lowercase word from the allowed set."));
    // The line "- None" asked for here is what `parseRiskLine` reads as no risk, so it does not
    // turn into a risk called "None".
    if (p.extractRisks)
        rules.append(QStringLiteral("RISKS rule: Extract blockers, dependencies, unresolved concerns,\nor delivery risks only. Do NOT restate routine action items as\nrisks. If there are no real risks, output exactly one line:\n    - None"));
    // The heading is left out when no switch brought a rule, so the prompt does not end its format
    // part with an empty list of rules.
    if (!rules.isEmpty())
        prompt += QStringLiteral("\n\nRULES:\n") + rules.join(QStringLiteral("\n\n"));
    prompt += p.customInstructionsSuffix();
    return prompt;
}

// --- Merge ------------------------------------------------------------------------------------

MeetingExtractionResult MeetingTranscriptWorkflow::mergeChunkResults(const QList<MeetingExtractionResult>& results)
{
    // Folds the chunk results into one, in transcript order and without a model call. Entries are
    // stripped of markdown first and compared by a key; the first with a given key is kept with
    // its own spelling, and later ones are dropped whole, details included.
    MeetingExtractionResult merged;
    // The chunks say something about the tasks only when one of them had the section.
    merged.hasActionItemsSection = std::any_of(results.begin(), results.end(), [](const MeetingExtractionResult& result) {
        return result.hasActionItemsSection;
    });
    // One set for each kind of entry, so the same words may stand both as a topic and as an action
    // item.
    QSet<QString> topicKeys, actionKeys, decisionKeys, peopleKeys, riskKeys;
    QStringList sentiments;
    QStringList summaries;
    // Makes "**Ship the beta**" and "ship the beta" equal once the caller has stripped the first.
    // Runs of blanks inside the text are not folded, so a doubled blank still makes a different
    // key.
    const auto listKey = [](const QString& cleaned) { return trimBlanks(Text::lowercased(cleaned)); };
    // Sorts out leftovers such as a lone dash from an empty table field. The limit is four
    // characters: "TBD" is dropped, "Test" stays. It is applied to action items and decisions but
    // not to topics, where a short name such as "API" is a proper entry.
    const auto tooShort = [](const QString& key) {
        return key.isEmpty() || key == u"--" || key == u"-" || Text::graphemeCount(key) < 4;
    };
    // Taken once, so the deadlines of one merge all carry the same creation time.
    const QDateTime now = Dates::now();
    for (const MeetingExtractionResult& result : results) {
        for (const KeyTopic& topic : result.keyTopics) {
            const QString cleaned = stripMarkdown(topic.title);
            const QString key = listKey(cleaned);
            if (key.isEmpty() || topicKeys.contains(key))
                continue;
            topicKeys.insert(key);
            KeyTopic kept = KeyTopic::make(cleaned);
            if (topic.summary)
                kept.summary = stripMarkdown(*topic.summary);
            merged.keyTopics.append(kept);
        }
        for (const ActionItem& item : result.actionItems) {
            const QString cleaned = stripMarkdown(item.description);
            const QString key = listKey(cleaned);
            if (tooShort(key) || actionKeys.contains(key))
                continue;
            actionKeys.insert(key);
            merged.actionItems.append(ActionItem::make(cleaned, item.assignee ? std::optional(stripMarkdown(*item.assignee)) : std::nullopt));
        }
        for (const Decision& decision : result.decisions) {
            const QString cleaned = stripMarkdown(decision.description);
            const QString key = listKey(cleaned);
            // The parser tested the whole entry; here the description alone is tested, after
            // `Decision::fromAnswerEntry` has made a decision of it and the markdown is gone.
            if (tooShort(key) || decisionKeys.contains(key) || isNoDecisionText(cleaned))
                continue;
            decisionKeys.insert(key);
            Decision kept = Decision::make(cleaned, false);
            kept.madeBy = decision.madeBy;
            kept.context = decision.context;
            merged.decisions.append(kept);
        }
        // Deadlines have no key set: each one is kept under a new id, and one that was read from
        // two overlapping chunks appears twice in the merged list.
        for (const Deadline& deadline : result.deadlines)
            merged.deadlines.append(Deadline{QUuid::createUuid(), stripMarkdown(deadline.description), deadline.dueDate, std::nullopt, false, now});
        for (const MeetingAssignee& person : result.assignees) {
            const QString cleaned = stripMarkdown(person.name);
            // The key drops a leading "Speaker ", so "Speaker Anna" and "Anna" count as one
            // person. The name that is stored is the cleaned spelling met first, not the key.
            const QString key = cleanAssigneeName(cleaned);
            if (key.isEmpty() || peopleKeys.contains(key))
                continue;
            peopleKeys.insert(key);
            merged.assignees.append(MeetingAssignee{QUuid::createUuid(), cleaned, QString(), std::nullopt});
        }
        for (const MeetingRisk& risk : result.risks) {
            const QString cleaned = stripMarkdown(risk.description);
            const QString key = collapsedLowercaseText(cleaned);
            if (key.isEmpty() || riskKeys.contains(key))
                continue;
            riskKeys.insert(key);
            // Starts from a copy, so id, severity and creation time stay those of the chunk's
            // risk; only the text fields are cleaned.
            MeetingRisk kept = risk;
            kept.description = cleaned;
            kept.owner = stripMarkdown(risk.owner);
            if (risk.mitigation)
                kept.mitigation = stripMarkdown(*risk.mitigation);
            merged.risks.append(kept);
        }
        // One vote for each chunk that named a sentiment; chunks without one do not weigh in.
        if (result.sentiment && !result.sentiment->isEmpty())
            sentiments.append(*result.sentiment);
        if (merged.title.isEmpty() && !result.title.isEmpty())
            merged.title = result.title;
        if (!result.summary.isEmpty())
            summaries.append(result.summary);
    }
    // Partial summaries follow each other in transcript order, separated by a blank. Nothing is
    // cut here; `finalUserPrompt` limits how much of it is sent.
    merged.summary = summaries.join(u' ');
    // The most frequent chunk sentiment; a tie goes to the one named first.
    qsizetype best = 0;
    // The comparison below is strict, which settles ties: for tense, neutral, neutral, tense the
    // first word reaches 2, and neutral with 2 does not beat it, so tense stays. With no votes at
    // all the sentiment stays unset.
    for (const QString& sentiment : sentiments) {
        const qsizetype n = sentiments.count(sentiment);
        if (n > best) {
            best = n;
            merged.sentiment = sentiment;
        }
    }

    log(QStringLiteral("📝 Merged from ") + count(results.size()) + QStringLiteral(" chunks:"));
    log(QStringLiteral("📝   Total Action Items: ") + count(merged.actionItems.size()));
    for (const ActionItem& item : merged.actionItems)
        log(QStringLiteral("📝     - ") + Text::graphemePrefix(item.description, 60) + QStringLiteral("..."));
    log(QStringLiteral("📝   Total Decisions: ") + count(merged.decisions.size()));
    for (const Decision& decision : merged.decisions)
        log(QStringLiteral("📝     - ") + Text::graphemePrefix(decision.description, 60) + QStringLiteral("..."));
    log(QStringLiteral("📝   Total Key Topics: ") + count(merged.keyTopics.size()));
    for (const KeyTopic& topic : merged.keyTopics)
        log(QStringLiteral("📝     - ") + topic.title);
    log(QStringLiteral("📝   Total Assignees: ") + count(merged.assignees.size()));
    for (const MeetingAssignee& person : merged.assignees)
        log(QStringLiteral("📝     - ") + person.name);
    log(QStringLiteral("📝   Total Risks: ") + count(merged.risks.size()));
    log(QStringLiteral("📝   Sentiment: ") + merged.sentiment.value_or(QStringLiteral("none")));
    return merged;
}

// --- Member extraction and final pass ---------------------------------------------------------

}  // namespace tanvo

#include "store/PersonNameFilter.h"

#include <QRegularExpression>

namespace tanvo {

// Narrows the raw people entries down to names in two steps: the model picks them out, then each
// line of its answer is cleaned and checked locally. Other fields of the result pass through
// unchanged.
QCoro::Task<MeetingExtractionResult> MeetingTranscriptWorkflow::extractMembers(MeetingExtractionResult result)
{
    QStringList entries;
    for (const MeetingAssignee& person : result.assignees)
        entries.append(person.name);
    // Without entries there is nothing to filter, and the model call is saved.
    if (entries.isEmpty()) {
        log(QStringLiteral("📝 Member extraction: No assignees to process"));
        co_return result;
    }
    log(QStringLiteral("📝 Member extraction: Processing ") + count(entries.size()) + QStringLiteral(" raw entries"));
    for (const QString& entry : entries)
        log(QStringLiteral("📝   Raw: ") + entry);
    const QString user =
        QStringLiteral("From the following list of text entries extracted from a meeting transcript, identify ONLY the actual person names.\n\nIMPORTANT RULES:\n- Extract ONLY real person names (first name, last name, or full name)\n- Ignore entries that are: descriptions, tasks, dates, times, actions, or anything that is NOT a name\n- Do NOT include: \"Speaker A\", \"Speaker B\", etc. unless followed by a real name\n- Do NOT include job titles, roles, or descriptions\n- Return ONLY the names, one per line, nothing else\n\nRaw entries:\n")
        + entries.join(u'\n') + QStringLiteral("\n\nOUTPUT FORMAT - List only the real names, one per line:");
    const QString system = QStringLiteral("You are a name extractor. Extract only real person names from text. Output only names, one per line, nothing else.");
    const QString answer = co_await collectModelAnswer(mlxService, systemAndUserMessages(system, user), settings(300, 0.1));
    log(QStringLiteral("📝 Member extraction AI Response:"));
    log(QStringLiteral("---BEGIN MEMBER RESPONSE---"));
    log(answer);
    log(QStringLiteral("---END MEMBER RESPONSE---"));

    // Removes whatever list marking the model puts in front despite the instructions: "1. Anna"
    // and "- (2) Anna" both become "Anna". Digits, dots, brackets and blanks are taken as one run,
    // so mixed markings go in a single step.
    static const QRegularExpression listMarkers(QStringLiteral(R"(^[\-\*•·\d\.\)\(\s]+)"));
    // Quotes, straight or curly, and stray punctuation around a name. The blank belongs to the set
    // so that the trimming does not stop between two marks, as in a closing quote followed by a
    // blank and a comma.
    const auto isEdgePunctuation = [](QChar c) {
        return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'"' || c == u'\'' || c == u' ' || c == QChar(0x201C)
               || c == QChar(0x201D) || c == QChar(0x2018) || c == QChar(0x2019);
    };
    QList<MeetingAssignee> members;
    QSet<QString> keys;
    for (const QString& line : splitLines(answer)) {
        QString name = Text::trimmed(stripMarkdown(line));
        name.remove(listMarkers);
        while (!name.isEmpty() && isEdgePunctuation(name.front()))
            name.remove(0, 1);
        while (!name.isEmpty() && isEdgePunctuation(name.back()))
            name.chop(1);
        // The model's choice is not taken on its own: a line this check rejects gets no entry. It
        // has to come after the trimming, because it should judge the name and not the marks
        // around it.
        if (!isLikelyPersonName(name))
            continue;
        const QString key = cleanAssigneeName(name);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        members.append(MeetingAssignee{QUuid::createUuid(), name, QString(), std::nullopt});
        log(QStringLiteral("📝   Extracted member: ") + name);
    }
    log(QStringLiteral("📝 Member extraction: ") + count(entries.size()) + QStringLiteral(" raw → ") + count(members.size())
        + QStringLiteral(" clean members"));
    // Replaces the list instead of adding to it. When no line of the answer passes the check, the
    // result has no people at all; the raw entries are not kept as a fallback.
    result.assignees = members;
    co_return result;
}

// Writes a risk in the field order the RISKS format asks for and `parseRiskLine` reads:
// description, severity, owner, mitigation. Empty fields keep their bars, so a missing owner does
// not move the mitigation into its place. A severity other than "low" or "high" is written as
// "medium".
QString MeetingTranscriptWorkflow::formatRiskLine(const MeetingRisk& risk)
{
    const QString severity = risk.severityRaw == u"low" ? QStringLiteral("low")
                             : risk.severityRaw == u"high" ? QStringLiteral("high")
                                                           : QStringLiteral("medium");
    return QStringLiteral("- ") + risk.description + QStringLiteral(" | ") + severity + QStringLiteral(" | ") + risk.owner
           + QStringLiteral(" | ") + risk.mitigation.value_or(QString());
}

// Gives the final request the merged lists, the partial summaries and the beginning of the
// transcript. Lists are shown only for switched-on kinds, matching the sections that
// `buildWorkflowSystemPrompt` asks for in the same request.
QString MeetingTranscriptWorkflow::finalUserPrompt(const AnalysisPreferences& p, const MeetingExtractionResult& merged,
                                                   const QString& transcript, const QString& userContext)
{
    const auto lines = [](const QStringList& items) { return items.join(u'\n'); };
    QStringList topics, actions, decisions, risks, people, deadlines;
    // The limits here and below bound the prompt for long meetings: 60 topics, 40 actions, 30
    // decisions, 30 risks, 20 people and 20 deadlines. They count from the front, so entries from
    // the early chunks come first. Since `finalize` replaces a list by the answer's section, an
    // entry beyond its limit lasts only if the answer lacks that section or names it again.
    for (const KeyTopic& topic : merged.keyTopics.mid(0, 60))
        topics.append(QStringLiteral("- ") + topic.title);
    for (const ActionItem& item : merged.actionItems.mid(0, 40))
        actions.append(QStringLiteral("- ") + item.description);
    for (const Decision& decision : merged.decisions.mid(0, 30))
        decisions.append(QStringLiteral("- ") + decision.description);
    for (const MeetingRisk& risk : merged.risks.mid(0, 30))
        risks.append(formatRiskLine(risk));
    for (const MeetingAssignee& person : merged.assignees.mid(0, 20))
        people.append(QStringLiteral("- ") + person.name);
    const QLocale locale;
    // Due dates are held in UTC and shown in local time; without the conversion a deadline at
    // local midnight could appear under the neighbouring day.
    for (const Deadline& deadline : merged.deadlines.mid(0, 20))
        deadlines.append(QStringLiteral("- ") + deadline.description + QStringLiteral(" | ")
                         + locale.toString(deadline.dueDate.toLocalTime().date(), QLocale::ShortFormat) + u' '
                         + locale.toString(deadline.dueDate.toLocalTime().time(), QLocale::ShortFormat));
    // An empty list is shown in the same "- None" form that the model is told to use itself, so an
    // empty section cannot be mistaken for a heading whose items are missing.
    const auto orNone = [&](const QStringList& items) { return items.isEmpty() ? QStringLiteral("- None") : lines(items); };

    QStringList sections;
    if (p.extractKeyTopics)
        sections.append(QStringLiteral("KEY TOPICS DISCUSSED:\n") + orNone(topics));
    if (p.extractActionItems)
        sections.append(QStringLiteral("ACTION ITEMS ASSIGNED:\n") + orNone(actions));
    // Decisions get their own wording for the empty case. A plain "- None" would read as a finding
    // to be repeated, whereas this one sends the model to the excerpt and the notes to look again.
    if (p.extractDecisions)
        sections.append(decisions.isEmpty()
                            ? QStringLiteral("DECISIONS MADE (chunk pass found none — recover from TRANSCRIPT EXCERPT and PARTIAL SUMMARY NOTES below if any path-forward / process / scope agreements are visible):\n- None recovered yet")
                            : QStringLiteral("DECISIONS MADE:\n") + lines(decisions));
    if (p.extractAssignees)
        sections.append(QStringLiteral("PEOPLE MENTIONED:\n") + orNone(people));
    if (p.extractDeadlines)
        sections.append(QStringLiteral("DEADLINES:\n") + orNone(deadlines));
    if (p.extractInsights)
        sections.append(QStringLiteral("SENTIMENT:\n") + merged.sentiment.value_or(QStringLiteral("neutral")));
    if (p.extractRisks)
        sections.append(QStringLiteral("RISKS:\n") + orNone(risks));

    const QString context = Text::trimmed(userContext);
    const auto orNotSpecified = [](const QString& text) { return text.isEmpty() ? QStringLiteral("Not specified") : text; };
    // Of the texts, only the first 2,000 characters of context, 3,000 of partial summaries and
    // 6,000 of transcript are sent. What was said later in a long meeting reaches this request
    // through the merged lists and summaries, not through the excerpt. The "OUTPUT FORMAT above"
    // at the end is in the system message that goes with it.
    return QStringLiteral("Synthesize a final meeting analysis from these merged chunk results.\n\nFor sections that already have items below, prefer the merged items\nas the source of truth — use the TRANSCRIPT EXCERPT and PARTIAL\nSUMMARY NOTES only to improve wording or fill in obvious gaps. Do\nNOT invent items that aren't supported by the source material.\n\nEXCEPTION — recover from the transcript when a section came back\nempty: if a section below says it found nothing, but you can\nclearly see relevant content in the TRANSCRIPT EXCERPT, PARTIAL\nSUMMARY NOTES, or KEY POINTS, surface that content now. The\nper-chunk extraction is conservative and frequently misses soft\ncommitments / path-forward agreements / next-step decisions —\nthis final pass is your chance to recover them.\n\nEXISTING TITLE CANDIDATE:\n")
           + orNotSpecified(merged.title) + QStringLiteral("\n\nUSER CONTEXT:\n")
           + orNotSpecified(Text::graphemePrefix(context, 2000)) + QStringLiteral("\n\nPARTIAL SUMMARY NOTES:\n")
           + orNotSpecified(Text::graphemePrefix(merged.summary, 3000)) + QStringLiteral("\n\n")
           + sections.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nTRANSCRIPT EXCERPT:\n")
           + Text::graphemePrefix(transcript, 6000)
           + QStringLiteral("\n\nReturn the final answer in the exact OUTPUT FORMAT above. Omit any\nsection not listed there.");
}

// Asks the model for the final wording and lays its answer over the merged data, field by field.
// An answer with just a title and a RISKS section thus changes these two and leaves topics,
// actions, decisions and the others as merged.
QCoro::Task<MeetingExtractionResult> MeetingTranscriptWorkflow::finalize(MeetingExtractionResult merged, QString transcript,
                                                                         QString userContext)
{
    log(QStringLiteral("📝 Finalizing - Merged data from chunks:"));
    log(QStringLiteral("📝   Title: ") + merged.title);
    log(QStringLiteral("📝   Action Items: ") + count(merged.actionItems.size()));
    log(QStringLiteral("📝   Decisions: ") + count(merged.decisions.size()));
    log(QStringLiteral("📝   Key Topics: ") + count(merged.keyTopics.size()));
    log(QStringLiteral("📝   Assignees: ") + count(merged.assignees.size()));
    log(QStringLiteral("📝   Risks: ") + count(merged.risks.size()));
    log(QStringLiteral("📝   Sentiment: ") + merged.sentiment.value_or(QStringLiteral("none")));
    log(QStringLiteral("📝   Current Summary length: ") + count(Text::graphemeCount(merged.summary)) + QStringLiteral(" chars"));

    const AnalysisPreferences p = AnalysisPreferences::load(m_defaults);
    ChatMessages messages =
        systemAndUserMessages(buildWorkflowSystemPrompt(p), finalUserPrompt(p, merged, transcript, userContext));
    const QString answer = co_await collectModelAnswer(mlxService, std::move(messages), settings(finalMaxTokens));
    QFuture<ParsedAnswer> reading = QtConcurrent::run(WorkerPool::shared(), [this, answer] {
        log(QStringLiteral("📝 Finalization AI Response:"));
        log(QStringLiteral("---BEGIN RESPONSE---"));
        log(answer);
        log(QStringLiteral("---END RESPONSE---"));
        // `parseSectionedAnswer` is used here, not `parseExtractionResponse`, because the set of
        // headers found is needed to decide which lists may be replaced.
        return parseSectionedAnswer(answer, true);
    });
    const ParsedAnswer parsed = co_await std::move(reading);
    const MeetingExtractionResult& final = parsed.result;
    // The merged data is the starting point, so whatever the answer does not provide is already in
    // place.
    MeetingExtractionResult result = merged;
    // Title and summary are judged by their content and not by their header: a "TITLE:" with
    // nothing after it must not wipe the candidate found in the chunks.
    if (!final.title.isEmpty()) {
        result.title = final.title;
        log(QStringLiteral("📝 Updated title: ") + result.title);
    }
    if (!final.summary.isEmpty()) {
        result.summary = final.summary;
        log(QStringLiteral("📝 Updated summary: ") + Text::graphemePrefix(result.summary, 100) + QStringLiteral("..."));
    }
    // A merged list is replaced only when the answer really had that section's header: the word
    // alone may stand anywhere ("no risks were raised" in a summary) and must not empty a list.
    const auto has = [&](const char* section) { return parsed.sections.contains(QString::fromLatin1(section)); };
    // Either header is enough, because the parser collects the items of both sections in
    // `keyTopics`.
    if (p.extractKeyTopics && (has("topics") || has("keypoints")))
        result.keyTopics = final.keyTopics;
    if (p.extractActionItems && has("actions")) {
        result.actionItems = final.actionItems;
        // The chunks may have had no such section, so the flag is set here as well. It tells an
        // answer that lists no tasks from one that is silent about them, which
        // `MeetingService::keepsActionItems` relies on to leave the meeting's existing tasks
        // alone.
        result.hasActionItemsSection = true;
    }
    if (p.extractDecisions && has("decisions"))
        result.decisions = final.decisions;
    if (p.extractDeadlines && has("deadlines"))
        result.deadlines = final.deadlines;
    if (p.extractAssignees && has("people"))
        result.assignees = final.assignees;
    if (p.extractInsights && has("sentiment"))
        result.sentiment = final.sentiment;
    if (p.extractRisks && has("risks"))
        result.risks = final.risks;

    log(QStringLiteral("📝 Final result:"));
    log(QStringLiteral("📝   Title: ") + result.title);
    log(QStringLiteral("📝   Summary: ") + count(Text::graphemeCount(result.summary)) + QStringLiteral(" chars"));
    log(QStringLiteral("📝   Action Items: ") + count(result.actionItems.size()));
    log(QStringLiteral("📝   Decisions: ") + count(result.decisions.size()));
    log(QStringLiteral("📝   Key Topics: ") + count(result.keyTopics.size()));
    log(QStringLiteral("📝   Assignees: ") + count(result.assignees.size()));
    log(QStringLiteral("📝   Risks: ") + count(result.risks.size()));
    log(QStringLiteral("📝   Sentiment: ") + result.sentiment.value_or(QStringLiteral("none")));
    co_return result;
}

// --- Parser -----------------------------------------------------------------------------------

MeetingExtractionResult MeetingTranscriptWorkflow::parseExtractionResponse(const QString& answer, bool isFinal)
{
    // For callers that need only the data: the set of headers is dropped, apart from what
    // `hasActionItemsSection` keeps of it.
    return parseSectionedAnswer(answer, isFinal).result;
}

// Reads the answer line by line. `section` remembers the last header, and each following line is
// added to that section as a bullet or as plain text until another header comes. Text before the
// first header belongs to no section and is ignored, which disposes of an introductory sentence.
// `isFinal` changes only what is logged.
MeetingTranscriptWorkflow::ParsedAnswer MeetingTranscriptWorkflow::parseSectionedAnswer(const QString& answer, bool isFinal)
{
    ParsedAnswer parsed;
    MeetingExtractionResult& r = parsed.result;
    QString section;
    QSet<QString> peopleKeys;
    // The summary's length in characters, counted as it grows from the part each line adds:
    // counting the whole summary again at every line took minutes for a summary of megabytes.
    qsizetype summaryLength = 0;
    // Both helpers keep `summaryLength` in step with the text. A change made to `r.summary`
    // directly inside the loop would make the logged length wrong.
    const auto setSummary = [&](const QString& text) {
        r.summary = text;
        summaryLength = Text::graphemeCount(text);
    };
    const auto appendToSummary = [&](const QString& text) {
        if (r.summary.isEmpty()) {
            setSummary(text);
            return;
        }
        const qsizetype end = r.summary.size();
        r.summary += u' ';
        r.summary += text;
        // Counts only the blank and the new text: appending "Next" to "Done" adds 5 to 4 and gives
        // 9.
        summaryLength += Text::graphemeCount(QStringView(r.summary).sliced(end));
    };
    const QDateTime now = Dates::now();
    const QStringList lines = splitLines(answer);
    if (isFinal)
        log(QStringLiteral("📝 Parsing ") + count(lines.size()) + QStringLiteral(" lines for final response"));

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = trimBlanks(lines[i]);
        // A blank line is skipped without closing the section, so a list or summary with gaps
        // between its paragraphs is still read to its end.
        if (trimmed.isEmpty())
            continue;
        // Header tests need the text without markdown: "**TITLE:** Roadmap" becomes "TITLE:
        // Roadmap" and is recognised. The lower-case copy serves the comparisons, while values are
        // taken from `cleaned` to keep their capitals.
        const QString cleaned = stripMarkdown(trimmed);
        const QString lower = Text::lowercased(cleaned);
        if (isFinal && i < 10)
            log(QStringLiteral("📝 Line ") + count(i) + QStringLiteral(": '") + Text::graphemePrefix(trimmed, 60)
                + QStringLiteral("...' | section=") + section);

        // Accepts the title on the header line or on the next one. "Title: Roadmap sync" yields
        // "Roadmap sync" from offset 6, the length of "title:". A bare "Title" has no colon to
        // find, so it only opens the section, and the first plain line below it becomes the title.
        if (lower.startsWith(u"title:") || lower == u"title") {
            const qsizetype at = lower.indexOf(u"title:");
            if (at >= 0) {
                const QString value = Text::trimmed(QStringView(cleaned).mid(at + 6));
                if (!value.isEmpty()) {
                    r.title = stripMarkdown(value);
                    log(QStringLiteral("📝 Parsed title: ") + r.title);
                }
            }
            section = QStringLiteral("title");
            parsed.sections.insert(section);
            continue;
        }
        // Works like the title, with offset 8 for "summary:". Text on the header line sets the
        // summary anew, and the lines that follow are appended to it.
        if (lower.startsWith(u"summary:") || lower == u"summary") {
            log(QStringLiteral("📝 Detected SUMMARY section header"));
            const qsizetype at = lower.indexOf(u"summary:");
            if (at >= 0) {
                const QString value = Text::trimmed(QStringView(cleaned).mid(at + 8));
                if (value.isEmpty()) {
                    log(QStringLiteral("📝 Summary header detected but no inline content - waiting for next line"));
                } else {
                    setSummary(stripMarkdown(value));
                    log(QStringLiteral("📝 Parsed summary inline: ") + Text::graphemePrefix(r.summary, 50) + QStringLiteral("..."));
                }
            }
            section = QStringLiteral("summary");
            parsed.sections.insert(section);
            continue;
        }
        // A header is short: a line of a long list item is tested once, not once per form.
        bool isHeader = false;
        if (!isLongerThanHeader(Text::trimmed(lower))) {
            for (const AnswerSections::Header& header : AnswerSections::listHeaders()) {
                if (isSectionHeader(lower, header.forms)) {
                    // The key is compared by name in the branches below and in `finalize`. A
                    // header entry with a key unknown there would open a section whose lines are
                    // dropped.
                    section = header.key;
                    parsed.sections.insert(header.key);
                    isHeader = true;
                    break;
                }
            }
        }
        if (isHeader)
            continue;
        // Without this test a rule such as "---" would count as a bullet, since it starts with a
        // dash, and the remaining "--" would be added to the summary.
        if (section == u"summary" && cleaned.startsWith(u"---")) {
            log(QStringLiteral("📝 Skipping separator line in summary section"));
            continue;
        }
        const QChar first = trimmed.front();
        // Looks at `trimmed` because `stripMarkdown` would already have removed a leading
        // asterisk. A line that opens in bold also enters here, without harm: "**Cost** is open"
        // loses its first asterisk, and `stripMarkdown` removes the others.
        if (first == u'-' || first == QChar(0x2022) || first == u'*' || first == QChar(0x2013)) {
            const QString item = stripMarkdown(trimmed.mid(1));
            if (item.isEmpty())
                continue;
            if (section == u"summary") {
                appendToSummary(item);
            } else if (section == u"topics" || section == u"keypoints") {
                if (!isNoneText(item))
                    r.keyTopics.append(KeyTopic::fromAnswerEntry(item));
            } else if (section == u"actions") {
                // "Fix login | Tom" gives the task "Fix login" with the owner "Tom". An empty
                // second field leaves the owner unset instead of storing an empty name.
                const QStringList f = fields(item);
                std::optional<QString> owner;
                if (f.size() >= 2 && !f[1].isEmpty())
                    owner = f[1];
                if (!f[0].isEmpty() && !isNoneText(f[0]))
                    r.actionItems.append(ActionItem::make(f[0], owner));
            } else if (section == u"decisions") {
                if (!isNoneText(item) && !isNoDecisionText(item))
                    r.decisions.append(Decision::fromAnswerEntry(item));
            } else if (section == u"deadlines") {
                const QStringList f = fields(item);
                // A deadline needs a date that can be read. "Send offer | tomorrow" is stored as
                // due one day from now; an entry without a second field, or with one such as
                // "soon", is left out.
                if (f.size() >= 2) {
                    if (const auto due = parseRelativeDate(f[1]))
                        r.deadlines.append(Deadline{QUuid::createUuid(), f[0], *due, std::nullopt, false, now});
                }
            } else if (section == u"people") {
                // Only the name is kept from "Anna | Engineer"; the role is not stored. The
                // removals below clear the word "Role" that can be copied over from the format
                // line, and colons.
                QString name = fields(item)[0];
                name.remove(QStringLiteral(" – Role"));
                name.remove(QStringLiteral(" - Role"));
                name.remove(u':');
                name = Text::trimmed(name);
                const QString key = cleanAssigneeName(name);
                if (!name.isEmpty() && !isNoneText(name) && !peopleKeys.contains(key)) {
                    peopleKeys.insert(key);
                    r.assignees.append(MeetingAssignee{QUuid::createUuid(), name, QString(), std::nullopt});
                }
            } else if (section == u"risks") {
                if (auto risk = parseRiskLine(item))
                    r.risks.append(*risk);
            }
            // A bullet is finished here whatever became of it, so a rejected item cannot be picked
            // up again as plain text below.
            continue;
        }
        // Plain lines count only for the summary, a title still missing and the sentiment. Under a
        // list heading they are passed over, so a remark between bullets does not become an item.
        if (section == u"summary" && !cleaned.isEmpty()) {
            if (r.summary.isEmpty()) {
                setSummary(cleaned);
                log(QStringLiteral("📝 Summary content captured: ") + Text::graphemePrefix(r.summary, 80) + QStringLiteral("..."));
            } else {
                appendToSummary(cleaned);
                log(QStringLiteral("📝 Summary content appended, total length: ") + count(summaryLength));
            }
        } else if (section == u"title" && !cleaned.isEmpty() && r.title.isEmpty()) {
            r.title = cleaned;
            log(QStringLiteral("📝 Title continuation: ") + r.title);
        } else if (section == u"sentiment") {
            // A line without a known word leaves the value as it is; if several lines have one,
            // the last counts.
            if (auto word = normalizeSentiment(cleaned))
                r.sentiment = word;
        }
    }
    r.title = stripMarkdown(r.title);
    r.summary = stripMarkdown(r.summary);
    // Goes by the header and not by the size of the list: an action section holding only "- None"
    // sets the flag with an empty list, which means there are no tasks.
    r.hasActionItemsSection = parsed.sections.contains(QStringLiteral("actions"));
    log(QStringLiteral("📝 parseExtractionResponse complete:"));
    log(QStringLiteral("📝   Title: ") + Text::graphemePrefix(r.title, 60) + QStringLiteral("..."));
    log(QStringLiteral("📝   Summary: ") + Text::graphemePrefix(r.summary, 80) + QStringLiteral("..."));
    log(QStringLiteral("📝   Topics: ") + count(r.keyTopics.size()));
    log(QStringLiteral("📝   Actions: ") + count(r.actionItems.size()));
    log(QStringLiteral("📝   Decisions: ") + count(r.decisions.size()));
    log(QStringLiteral("📝   Assignees: ") + count(r.assignees.size()));
    log(QStringLiteral("📝   Risks: ") + count(r.risks.size()));
    log(QStringLiteral("📝   Sentiment: ") + r.sentiment.value_or(QStringLiteral("none")));
    return parsed;
}

// Reads description, severity, owner and mitigation separated by bars; everything after the
// description may be missing. "Vendor may slip | High | Tom" gives severity high, owner Tom and no
// mitigation.
std::optional<MeetingRisk> MeetingTranscriptWorkflow::parseRiskLine(const QString& item)
{
    const QString s = stripMarkdown(item);
    const QString lowered = Text::lowercased(s);
    if (s.isEmpty() || lowered == u"none" || lowered == u"- none")
        return std::nullopt;
    QStringList f = s.split(u'|');
    for (QString& field : f)
        field = Text::trimmed(stripMarkdown(field));
    if (f[0].isEmpty() || isNoneText(f[0]))
        return std::nullopt;
    // Only the first letter of the second field decides, so "High (blocking)" and "h" are both
    // high and "Low" is low. Any other word, an empty field or no field at all means medium.
    QString severity = QStringLiteral("medium");
    if (f.size() >= 2) {
        const QString raw = Text::lowercased(f[1]);
        if (raw.startsWith(u'h'))
            severity = QStringLiteral("high");
        else if (raw.startsWith(u'l'))
            severity = QStringLiteral("low");
    }
    MeetingRisk risk;
    risk.id = QUuid::createUuid();
    risk.description = f[0];
    risk.severityRaw = severity;
    risk.owner = f.size() >= 3 ? f[2] : QString();
    // An empty fourth field leaves the mitigation unset, so an absent one has a single form for
    // later code.
    if (f.size() >= 4 && !f[3].isEmpty())
        risk.mitigation = f[3];
    risk.createdAt = Dates::now();
    return risk;
}

// Tries full dates first, then phrases, and returns UTC in both cases. Full dates and "end of
// month" fall on local midnight; the other phrases keep the present time of day.
std::optional<QDateTime> MeetingTranscriptWorkflow::parseRelativeDate(const QString& text)
{
    static const QStringList patterns = {QStringLiteral("MM/dd/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("MMM d, yyyy"),
                                         QStringLiteral("MMMM d, yyyy"), QStringLiteral("d MMM yyyy")};
    const QLocale locale;
    // The whole text has to fit a pattern: "2025-03-04" is read, "by 2025-03-04" is not and goes
    // on to the phrases. With bars the month comes first, so 03/04/2025 is the 4th of March. Month
    // names are those of the default locale.
    for (const QString& pattern : patterns) {
        const QDate date = locale.toDate(text, pattern);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();
    }
    const QString lower = Text::lowercased(text);
    // The phrases are counted from local time, so that "tomorrow" is the user's next calendar day
    // and not the next day in UTC.
    const QDateTime now = Dates::now().toLocalTime();
    // From here on the phrase may stand anywhere in the text, so "by tomorrow noon" works, though
    // only the phrase itself is used. When a text has several, the first one tested wins.
    if (lower.contains(u"today"))
        return now.toUTC();
    if (lower.contains(u"tomorrow"))
        return now.addDays(1).toUTC();
    if (lower.contains(u"next week"))
        return now.addDays(7).toUTC();
    // `addMonths` moves to the last day when the target month is shorter: the 31st of January
    // becomes the 28th or 29th of February.
    if (lower.contains(u"next month"))
        return now.addMonths(1).toUTC();
    if (lower.contains(u"end of week")) {
        // Qt counts Monday as 1, and the added 7 keeps the sum from going negative. Wednesday
        // gives (5 - 3 + 7) % 7 = 2 days, Friday 0, and Saturday 6, which is the Friday of the
        // following week.
        const int ahead = (5 - now.date().dayOfWeek() + 7) % 7;  // Friday, today when it is one
        return now.addDays(ahead).toUTC();
    }
    if (lower.contains(u"end of month")) {
        // The last day is found as the day before the first of the next month, which needs no
        // table of month lengths and works across the turn of the year.
        const QDate first(now.date().year(), now.date().month(), 1);
        return QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0), Qt::LocalTime).toUTC();
    }
    return std::nullopt;
}

// Removes the marks a model adds around words, and square brackets, since the prompts show their
// placeholders in brackets and the model may copy them. "**[Ship beta]** *" becomes "[Ship beta]
// *", then "Ship beta". A single asterisk within a word, as in "2*3", stays.
QString MeetingTranscriptWorkflow::stripMarkdown(const QString& text)
{
    QString s = text;
    // Pairs go first; what is left at the ends afterwards are single asterisks of italics or
    // bullets, which the two loops take off.
    s.remove(QStringLiteral("**"));
    while (s.startsWith(u'*'))
        s.remove(0, 1);
    while (s.endsWith(u'*'))
        s.chop(1);
    s.remove(u'[');
    s.remove(u']');
    s.replace(QStringLiteral(" * "), QStringLiteral(" "));
    // Picks up the asterisk that closes a label: "*Owner*: Tom" has lost its first one by now and
    // turns from "Owner*: Tom" into "Owner: Tom".
    s.replace(QStringLiteral("*:"), QStringLiteral(":"));
    s.replace(QStringLiteral(":*"), QStringLiteral(":"));
    return Text::trimmed(s);
}

// Tells a heading from a sentence that begins with the same word. With the form "risks", the lines
// "risks", "risks:" and "risks:  " are headings, while "risks were low" and "risks: vendor late"
// are not, because something follows. The comparison is exact, so the caller passes the line in
// lower case.
bool MeetingTranscriptWorkflow::isSectionHeader(const QString& line, const QStringList& forms)
{
    const QString t = Text::trimmed(line);
    if (isLongerThanHeader(t))
        return false;
    for (const QString& form : forms) {
        if (t == form)
            return true;
        if (!t.startsWith(form))
            continue;
        const QString rest = t.mid(form.size());
        if (rest.isEmpty() || rest == u":" || rest.startsWith(u"**") || trimBlanks(rest).isEmpty()
            || (rest.startsWith(u':') && trimBlanks(rest.mid(1)).isEmpty()))
            return true;
    }
    return false;
}

// Finds one of the five permitted words at the end of the line, so a lead-in is allowed: "Overall:
// tense" gives "tense". Returning the word from the list and not the input keeps one spelling,
// which the counting in `mergeChunkResults` needs.
std::optional<QString> MeetingTranscriptWorkflow::normalizeSentiment(const QString& text)
{
    const QString s = Text::lowercased(stripMarkdown(text));
    for (const char* word : {"productive", "collaborative", "tense", "neutral", "unfocused"}) {
        if (s.endsWith(QLatin1String(word)))
            return QString::fromLatin1(word);
    }
    return std::nullopt;
}

// Builds the key under which two spellings of a person count as the same; the callers here store
// the original name beside it and do not show the key. "**Speaker Anna:**" and "anna" both give
// "anna".
QString MeetingTranscriptWorkflow::cleanAssigneeName(const QString& text)
{
    QString s = Text::lowercased(stripMarkdown(text));
    s.remove(QStringLiteral("speaker "));
    s.remove(QStringLiteral("– role"));
    s.remove(QStringLiteral("- role"));
    s.remove(u':');
    return Text::trimmed(s);
}

}  // namespace tanvo
