/*
 * Runs the language model over a meeting's transcript and stores what it answers in the meeting.
 * Short transcripts take one request and long ones the chunked workflow; both end in the same
 * ExtractedMeetingData, and an empty one throws before the meeting is changed. Action items are
 * merged on a worker, then everything is written in one step and saved in the background.
 * Reminders are awaited after that, while indexing and commitment extraction are started without
 * waiting. As the service can be destroyed while the coroutine is suspended, every resumption
 * checks a weak pointer before using a member.
 */
#include "analysis/MeetingService.h"

#include "analysis/MeetingIntelligenceService.h"

#include "ai/MLXService.h"
#include "analysis/CommitmentExtractionService.h"
#include "analysis/MeetingTranscriptWorkflow.h"
#include "analysis/ModelAnswer.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/ModelSettings.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "platform/WorkerPool.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cmath>

namespace tanvo {
namespace {

// Only a pointer: nothing here deletes the service, so whoever installs it must keep it alive. It
// is atomic so that it can be read and replaced from different threads.
std::atomic<MeetingService*> sharedInstance{nullptr};

void log(const QString& message)
{
    Log::writeLine(QStringLiteral("🤖 MeetingService: ") + message);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString count(qsizetype value)
{
    return QString::number(value);
}

// The saved generation settings of a local model, read from the store's ModelSettings records.
std::optional<GenerationSettings> savedSettings(DataContext& context, const QString& modelID)
{
    // A failing store is treated like a missing record, since unreadable settings are no reason to
    // stop an analysis.
    try {
        FetchDescriptor descriptor;
        descriptor.whereEqual(QStringLiteral("modelId"), modelID).limitTo(1);
        const auto records = context.fetch<ModelSettings>(descriptor);
        if (records.isEmpty())
            return std::nullopt;
        const auto& record = records.first();
        return GenerationSettings{record->maxTokens(), record->temperature(), record->topP(), record->repetitionPenalty()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Nobody awaits this task, so failures are logged here and go no further. The job and the meeting
// are taken by value, because the coroutine can outlive the call that started it.
QCoro::Task<void> indexingJob(MeetingService::MeetingJob job, std::shared_ptr<Meeting> meeting)
{
    try {
        co_await job(meeting);
    } catch (const DomainError& error) {
        Log::writeLine(QStringLiteral("⚠️ MeetingService: Auto-indexing failed: ") + error.description());
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("⚠️ MeetingService: Auto-indexing failed: ") + QString::fromUtf8(error.what()));
    }
}

// The weak pointer covers a service that is gone by the time this starts, and the shared pointer
// keeps the meeting alive until the extraction ends. Failures are logged only: the analysis itself
// has already been stored.
QCoro::Task<void> commitmentJob(QPointer<CommitmentExtractionService> service, std::shared_ptr<Meeting> meeting)
{
    if (!service)
        co_return;
    try {
        const auto created = co_await service->extractCommitments(meeting);
        if (!created.isEmpty())
            Log::writeLine(QStringLiteral("🤝 MeetingService: extracted ") + count(created.size()) + QStringLiteral(" commitments"));
    } catch (const DomainError& error) {
        Log::writeLine(QStringLiteral("⚠️ MeetingService: Commitment extraction failed: ") + error.description());
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("⚠️ MeetingService: Commitment extraction failed: ") + QString::fromUtf8(error.what()));
    }
}

// Saves an analysis stored into its meeting. The lists of a long meeting are megabytes: they are
// written on the store's writer thread, so that neither the write nor the disk holds the window.
void saveAnalysisIgnoringErrors(DataContext* context)
{
    // Without a store the analysis stays in the meeting object only.
    if (!context)
        return;
    context->saveInBackground([](const QString& failure) {
        // The changed records stay in memory; the next save retries them.
        if (!failure.isEmpty())
            Log::writeLine(QStringLiteral("⚠️ MeetingService: Saving the analysis failed: ") + failure);
    });
}

}  // namespace

MeetingService::MeetingService(MLXService& mlxService, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_mlx(mlxService), m_defaults(defaults)
{
}

// installShared must have run before with a service. The assertion checks this only in builds that
// have assertions switched on.
MeetingService& MeetingService::shared()
{
    MeetingService* service = sharedInstance.load();
    Q_ASSERT_X(service, "MeetingService::shared", "the application installs the meeting service at start");
    return *service;
}

// Null clears the shared pointer and skips the indexer. An indexer set before this call is kept,
// so a custom one has to be chosen first.
void MeetingService::installShared(MeetingService* service)
{
    sharedInstance.store(service);
    // The application's analyses are indexed for search (and linked to their project and
    // client) once stored, unless the installer chose its own indexer.
    if (service && !service->m_indexMeeting)
        service->setMeetingIndexer(MeetingIntelligenceService::shared().meetingIndexer());
}

void MeetingService::setModelContext(DataContext* context)
{
    if (m_modelContext == context)
        return;
    m_modelContext = context;
}

// Throws DomainError when the transcript is empty or the answer is unusable, in both cases without
// changing the meeting. Ends quietly if the service is destroyed meanwhile. Both parameters are
// taken by value so that they live in the coroutine's frame across every suspension.
QCoro::Task<void> MeetingService::extractMeetingData(std::shared_ptr<Meeting> meeting, ProgressCallback progress)
{
    // The callback may be empty. Capturing it by reference is possible because the parameter lives
    // as long as the coroutine.
    const auto report = [&progress](const QString& status, double fraction) {
        if (progress)
            progress(status, fraction);
    };
    log(QStringLiteral("extractMeetingData called"));
    log(QStringLiteral("Meeting ID: ") + meeting->id().toString(QUuid::WithoutBraces).toUpper());
    log(QStringLiteral("Meeting title: ") + meeting->title());
    log(QStringLiteral("meeting.transcript.isEmpty = ") + flag(meeting->transcript().isEmpty()));
    log(QStringLiteral("meeting.transcript.count = ") + count(Text::graphemeCount(meeting->transcript())));

    const QString transcript = meeting->transcriptWithSpeakerNames();
    const QString userContext = Text::trimmed(meeting->smartPrepUserContext());
    if (transcript.isEmpty()) {
        Log::writeLine(QStringLiteral("🚨 MeetingService: EMPTY TRANSCRIPT - throwing error!"));
        throw DomainError(MeetingExtractionError::domain, MeetingExtractionError::emptyTranscriptCode,
                          MeetingExtractionError::emptyTranscriptDescription);
    }
    const qsizetype length = Text::graphemeCount(transcript);
    log(QStringLiteral("Starting AI extraction"));
    log(QStringLiteral("Transcript length: ") + count(length) + QStringLiteral(" chars"));

    // Tested after each co_await below; until then no member may be touched, since "this" may
    // already be destroyed.
    QPointer<MeetingService> self(this);
    ExtractedMeetingData data;
    // Counted in visible characters of the transcript with speaker names, which is the text that
    // gets sent. A transcript exactly at the limit still takes the single pass.
    if (length <= singlePassCharacterLimit) {
        log(QStringLiteral("Small transcript - using single pass extraction"));
        log(QStringLiteral("First 500 chars of transcript:"));
        Log::writeLine(QStringLiteral("---BEGIN TRANSCRIPT PREVIEW---"));
        Log::writeLine(Text::graphemePrefix(transcript, 500));
        Log::writeLine(QStringLiteral("---END TRANSCRIPT PREVIEW---"));

        const AnalysisPreferences preferences = AnalysisPreferences::load(m_defaults);
        const QString userMessage = buildExtractionUserMessage(preferences, userContext, transcript);
        log(QStringLiteral("User Prompt length: ") + count(Text::graphemeCount(userMessage)) + QStringLiteral(" chars"));
        const ChatMessages messages =
            systemAndUserMessages(buildExtractionPrompt(AnalysisPreferences::load(m_defaults), m_defaults), userMessage);

        // Used when there is no store or no loaded model to look settings up for.
        qint64 budget = 4096;
        if (m_modelContext && m_mlx.loadedModelID()) {
            QPointer<DataContext> context = m_modelContext;
            // The lookup holds a weak pointer to the store, so a store that has gone away reads as
            // "nothing saved".
            const GenerationSettings saved = MLXService::savedGenerationSettings(
                *m_mlx.loadedModelID(), [context](const QString& id) -> std::optional<GenerationSettings> {
                    return context ? savedSettings(*context, id) : std::nullopt;
                });
            // Saved values below 2048 are raised to it, so that a small limit set for chat does
            // not cut the analysis short: 1000 becomes 2048, while 8000 stays 8000.
            budget = std::max<qint64>(saved.maxTokens, 2048);
            log(QStringLiteral("Using configured maxTokens: ") + QString::number(budget));
        }
        report(QStringLiteral("Analyzing transcript..."), 0.3);
        // Only the token budget follows the saved settings. Temperature, top-p and repetition
        // penalty are fixed here for every analysis.
        const std::optional<GenerationSettings> settings = GenerationSettings{budget, 0.3, 0.95, 1.1};
        const QString answer = co_await collectModelAnswer(m_mlx, messages, settings);
        if (!self)
            co_return;
        report(QStringLiteral("Finalizing..."), 0.9);
        log(QStringLiteral("AI Response received (") + count(Text::graphemeCount(answer)) + QStringLiteral(" chars)"));
        // An answer of thousands of lines is read on a worker: the readers touch no shared state.
        QFuture<ExtractedMeetingData> reading = QtConcurrent::run(WorkerPool::shared(), [answer] { return parseExtractionResponse(answer); });
        data = co_await std::move(reading);
        if (!self)
            co_return;
        report(QStringLiteral("Complete"), 1.0);
    } else {
        log(QStringLiteral("Large transcript (") + count(length) + QStringLiteral(" chars) - using chunked workflow"));
        // Held in the coroutine's frame, so the workflow lives until its execute() has finished.
        auto workflow = std::make_unique<MeetingTranscriptWorkflow>(m_mlx, m_defaults);
        workflow->memorySettleDelay = m_settleDelay;
        workflow->clearCache = m_clearCache;
        // Named before the co_await: g++ 12 destroys the captures of a lambda written inside the
        // awaited expression twice, which freed the caller's progress handler under it.
        const MeetingTranscriptWorkflow::ProgressHandler workflowProgress = [progress](const QString& status,
                                                                                      double fraction) {
            // The fraction is cut, not rounded: 0.456 is logged as 45%.
            log(QStringLiteral("Workflow progress: ") + QString::number(qint64(std::trunc(fraction * 100)))
                + QStringLiteral("% - ") + status);
            if (progress)
                progress(status, fraction);
        };
        const MeetingExtractionResult result = co_await workflow->execute(transcript, userContext, workflowProgress);
        if (!self)
            co_return;
        log(QStringLiteral("Workflow complete - ") + count(result.actionItems.size()) + QStringLiteral(" actions, ")
            + count(result.decisions.size()) + QStringLiteral(" decisions"));
        data = extractedData(result);
    }

    // An answer from which nothing could be read must not wipe the meeting's earlier analysis.
    if (data.isEmpty()) {
        log(QStringLiteral("❌ The model's answer held no usable analysis - meeting left unchanged"));
        throw DomainError(MeetingExtractionError::domain, MeetingExtractionError::extractionFailedCode,
                          MeetingExtractionError::extractionFailedDescription(
                              QStringLiteral("the model's answer contained no usable analysis")));
    }

    // A whole backlog of action items is merged with the meeting's and encoded on a worker; the
    // main thread then stores the text as it is, unless the meeting's lists changed meanwhile.
    std::optional<MergedActionItems> actionItems;
    QFuture<MergedActionItems> merging;
    // When the items are to be kept no merge runs, and the empty optional tells
    // applyExtractionResult to leave them alone.
    if (!keepsActionItems(data)) {
        // The worker gets copies of the meeting's lists as text and never the Meeting itself,
        // which stays with the calling thread. The preference is likewise read here, when the
        // lambda is built.
        merging =
            QtConcurrent::run(WorkerPool::shared(), [itemsJSON = meeting->actionItemsJSON(), dismissedJSON = meeting->dismissedActionItemSignaturesJSON(),
                               extracted = data.actionItems,
                               isExtracting = AnalysisPreferences::load(UserDefaults::standard()).extractActionItems] {
                return Meeting::mergedActionItems(itemsJSON, dismissedJSON, extracted, isExtracting);
            });
        actionItems = co_await merging;
        if (!self)
            co_return;
    }
    // Everything is written to the meeting inside this call, with no suspension in between, so no
    // other code on this thread sees a half-stored analysis.
    applyExtractionResult(*meeting, data, actionItems);
    // The answer's lists (a backlog of extracted items, the merge's copy of them, the bytes the
    // save bound) are let go of on a worker, the future's own copy too: freeing 100,000 items
    // held the window for tens of milliseconds after the save. The meeting keeps its list.
    MemoryRelease::releaseOnWorker(std::move(data), std::move(actionItems),
                                   merging.isValid() && merging.resultCount() > 0 ? merging.takeResult() : MergedActionItems());

    // Runs after the storing, because the handler gets only the meeting and has to find the new
    // deadlines there.
    if (m_scheduleDeadlineReminders)
        co_await m_scheduleDeadlineReminders(meeting);
    if (!self)
        co_return;
    // Started but not awaited: the caller's extraction finishes without waiting for the index, and
    // the job logs its own failures.
    if (m_indexMeeting)
        indexingJob(m_indexMeeting, meeting);
    if (m_modelContext && m_commitments) {
        // The extraction service has to work on the same store as the meeting, so the context is
        // handed over before the job starts.
        m_commitments->setModelContext(m_modelContext);
        commitmentJob(QPointer<CommitmentExtractionService>(m_commitments), meeting);
    }
}

// --- Storing ---------------------------------------------------------------------------------

bool MeetingService::keepsActionItems(const ExtractedMeetingData& data) const
{
    // True only when items are wanted and the answer had no section for them: silence must not
    // delete the meeting's items. An empty section gives false, and so does switched-off
    // extraction; the merge then decides.
    return AnalysisPreferences::load(m_defaults).extractActionItems && !data.hasActionItemsSection;
}

// Does the merge on the calling thread, for callers that have not prepared it on a worker, and
// then stores like the overload below.
void MeetingService::applyExtractionResult(Meeting& meeting, const ExtractedMeetingData& data)
{
    const bool isExtracting = AnalysisPreferences::load(UserDefaults::standard()).extractActionItems;
    applyExtractionResult(meeting, data,
                          keepsActionItems(data) ? std::nullopt
                                                 : std::optional(Meeting::mergedActionItems(
                                                       meeting.actionItemsJSON(), meeting.dismissedActionItemSignaturesJSON(),
                                                       data.actionItems, isExtracting)));
}

// Without a value in actionItems the meeting's items stay as they are. The other lists, the
// sentiment and the risks follow the new answer and the preferences, and the save comes last so
// that it covers all changes.
void MeetingService::applyExtractionResult(Meeting& meeting, const ExtractedMeetingData& data,
                                           const std::optional<MergedActionItems>& actionItems)
{
    log(QStringLiteral("Transcript length: ") + count(Text::graphemeCount(meeting.transcript())));
    log(QStringLiteral("Parsed data - Title: ") + data.title + QStringLiteral(", Summary: ")
        + Text::graphemePrefix(data.summary, 50) + QStringLiteral("..., Topics: ") + count(data.keyTopics.size())
        + QStringLiteral(", Assignees: ") + count(data.assignees.size()) + QStringLiteral(", Actions: ")
        + count(data.actionItems.size()));
    log(QStringLiteral("BEFORE setExtractedData"));
    log(QStringLiteral("Checking title update..."));
    log(QStringLiteral("extractedData.title = '") + data.title + u'\'');
    log(QStringLiteral("meeting.title = '") + meeting.title() + u'\'');
    log(QStringLiteral("meeting.title.hasPrefix(\"Meeting on \") = ") + flag(meeting.title().startsWith(QStringLiteral("Meeting on "))));

    if (data.title.isEmpty()) {
        log(QStringLiteral("❌ extractedData.title is empty - no title extracted"));
    } else {
        QString cleaned = Text::trimmed(data.title);
        cleaned.remove(u'"');
        cleaned.remove(QStringLiteral("**"));
        log(QStringLiteral("cleanedTitle = '") + cleaned + u'\'');
        const QString current = meeting.title();
        // A title is replaced when it is missing, generated, contains bold marks, or is short
        // while the new one says more. "Standup" (7 characters) gives way to "Quarterly budget
        // review" (23); "Quarterly planning with sales" (29) stays.
        const bool replace = current.isEmpty() || current.startsWith(QStringLiteral("Meeting on "))
                             || current.contains(QStringLiteral("**"))
                             || (Text::graphemeCount(cleaned) >= 11 && Text::graphemeCount(current) <= 19)
                             || isPlaceholderTitle(current);
        // A title made only of quotes or asterisks is empty after cleaning and must not replace
        // anything.
        if (replace && !cleaned.isEmpty()) {
            // Cut by visible characters, so an emoji or accented letter at the limit is not split.
            const QString title = Text::graphemePrefix(cleaned, 100);
            log(QStringLiteral("✅ Updating title to: '") + title + u'\'');
            meeting.setTitle(title);
        } else {
            log(QStringLiteral("❌ NOT updating title - current title looks good"));
            log(QStringLiteral("cleanedTitle.isEmpty = ") + flag(cleaned.isEmpty()));
            log(QStringLiteral("meeting.title.isEmpty = ") + flag(current.isEmpty()));
        }
    }

    const AnalysisPreferences preferences = AnalysisPreferences::load(m_defaults);
    // With the preference off, earlier assignees are cleared and not kept.
    meeting.setAssignees(preferences.extractAssignees ? data.assignees : QList<MeetingAssignee>());
    meeting.applyMergedExtraction(data.summary, data.keyTopics, actionItems, data.decisions, data.deadlines, 0.85);
    if (!actionItems)
        log(QStringLiteral("⚠️ The answer held no action items section - the meeting's ") + count(meeting.actionItems().size())
            + QStringLiteral(" action items are kept"));
    // The confidence is a fixed value that exists only together with a sentiment. With insights
    // off both are cleared, so no result of an earlier analysis lingers.
    if (preferences.extractInsights) {
        meeting.setSentiment(data.sentiment);
        meeting.setSentimentConfidence(data.sentiment ? std::optional<double>(0.75) : std::nullopt);
    } else {
        meeting.setSentimentRaw(QString());
        meeting.setSentimentConfidence(std::nullopt);
    }
    applyExtractedRisks(data.risks, meeting, preferences);

    log(QStringLiteral("AFTER setExtractedData"));
    log(QStringLiteral("Transcript still exists: ") + flag(!meeting.transcript().isEmpty()));
    saveAnalysisIgnoringErrors(m_modelContext);
    log(QStringLiteral("AFTER save - Transcript length: ") + count(Text::graphemeCount(meeting.transcript())));
}

// Tells generated names from names a person would type, so that only the former are given up
// freely. Blank text returns false; applyExtractionResult tests for an empty title itself.
bool MeetingService::isPlaceholderTitle(const QString& title)
{
    const QString trimmed = Text::trimmed(title);
    if (trimmed.isEmpty())
        return false;
    const QString lower = Text::lowercased(trimmed);
    if (lower.startsWith(QStringLiteral("imported from ")))
        return true;
    if (isDefaultTitle(trimmed))
        return true;
    // The five groups of a UUID, 8-4-4-4-12 hex digits, also when spaces or underscores stand in
    // place of the hyphens, as in names taken from files.
    static const QRegularExpression uuidLike(QStringLiteral(
        R"(^[0-9A-Fa-f]{8}[\s\-_]+[0-9A-Fa-f]{4}[\s\-_]+[0-9A-Fa-f]{4}[\s\-_]+[0-9A-Fa-f]{4}[\s\-_]+[0-9A-Fa-f]{12}$)"));
    if (uuidLike.match(trimmed).hasMatch())
        return true;
    qsizetype alphanumerics = 0;
    qsizetype hexDigits = 0;
    // Walks whole code points, so a character stored as a surrogate pair counts once. Spaces and
    // punctuation are left out of both counts.
    for (const char32_t scalar : trimmed.toUcs4()) {
        if (!QChar::isLetterOrNumber(scalar) && !QChar::isMark(scalar))
            continue;
        ++alphanumerics;
        if ((scalar >= '0' && scalar <= '9') || (scalar >= 'a' && scalar <= 'f') || (scalar >= 'A' && scalar <= 'F'))
            ++hexDigits;
    }
    // "20250314 1430" has 12 letters or digits, all of them hex, and no vowel, so it ends as a
    // placeholder. "Q3 plan" has 6 and is kept as too short to judge.
    if (alphanumerics < 12)
        return false;
    if (double(hexDigits) < 0.75 * double(alphanumerics))
        return false;
    // A vowel suggests a readable word, so such a title is kept. UUIDs containing "a" or "e" were
    // already caught by the pattern above.
    for (const QChar vowel : {u'a', u'e', u'i', u'o', u'u'}) {
        if (lower.contains(vowel))
            return false;
    }
    return true;
}

bool MeetingService::isDefaultTitle(const QString& title)
{
    // The two titles the application gives a meeting nobody named: a quick recording's
    // "Meeting — Tue, Jun 3 • 2:05 PM" and a detected call's "Zoom call — Mar 3, 2:07 PM". The
    // names of days, months and the day period follow the user's locale, so only the frame is
    // matched: the fixed words, the em dash, and the clock time "h:mm" at the end.
    static const QRegularExpression quickRecording(
        QStringLiteral("^Meeting \u2014 \\S.* \u2022 \\d{1,2}:\\d{2}(\\s*\\S{1,12})?$"));
    // The day period after the clock time is optional in both patterns, so "14:07" matches as well
    // as "2:07 PM".
    static const QRegularExpression detectedCall(
        QStringLiteral("^\\S.* call \u2014 \\S.*, \\d{1,2}:\\d{2}(\\s*\\S{1,12})?$"));
    const QString trimmed = Text::trimmed(title);
    return quickRecording.match(trimmed).hasMatch() || detectedCall.match(trimmed).hasMatch();
}

// Two risks count as the same when their descriptions give the same key, so a change here changes
// which risks keep their history.
QString MeetingService::normalizedComparisonKey(QStringView text)
{
    return collapsedLowercaseText(text);
}

// The sort is stable: risks that rank equal keep their incoming order, which puts manual ones
// before extracted ones.
QList<MeetingRisk> MeetingService::sortRisks(QList<MeetingRisk> risks)
{
    std::stable_sort(risks.begin(), risks.end(), &MeetingRisk::displayOrder);
    return risks;
}

// Manual risks always stay. Extracted ones are replaced by the new answer, but one that comes back
// under the same description keeps its identity and state; one the answer no longer names is
// dropped.
void MeetingService::applyExtractedRisks(const QList<MeetingRisk>& extracted, Meeting& meeting,
                                         const AnalysisPreferences& preferences)
{
    const QList<MeetingRisk> current = meeting.risks();
    QList<MeetingRisk> manual;
    QHash<QString, MeetingRisk> earlier;
    for (const MeetingRisk& risk : current) {
        if (risk.isManual)
            manual.append(risk);
        else
            earlier.insert(normalizedComparisonKey(risk.description), risk);  // the later one wins a shared key
    }
    // Switching risk extraction off also removes the risks extracted earlier; only manual ones
    // remain.
    if (!preferences.extractRisks) {
        meeting.setRisks(sortRisks(manual));
        return;
    }
    // Seeded with the manual risks, so an extracted risk that repeats one is left out. It also
    // drops repeats within the answer, where the first one wins.
    QSet<QString> seen;
    for (const MeetingRisk& risk : manual)
        seen.insert(normalizedComparisonKey(risk.description));
    QList<MeetingRisk> kept = manual;
    for (const MeetingRisk& risk : extracted) {
        const QString key = normalizedComparisonKey(risk.description);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        MeetingRisk next = risk;
        // Severity, owner and mitigation come from the new answer, while id, creation time and
        // resolved mark come from the earlier one. A risk the user has resolved therefore does not
        // reopen when the meeting is analysed again.
        if (const auto found = earlier.constFind(key); found != earlier.constEnd()) {
            next.id = found->id;
            next.isResolved = found->isResolved;
            next.createdAt = found->createdAt;
            next.resolvedAt = found->resolvedAt;
        }
        kept.append(next);
    }
    meeting.setRisks(sortRisks(kept));
}

}  // namespace tanvo
