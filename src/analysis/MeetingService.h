#pragma once

// The post-meeting analysis: `extractMeetingData` turns a meeting's transcript into its title,
// summary, topics, assignees, action items, decisions, deadlines, sentiment and risks, in one
// model request for a transcript of at most 5,000 characters or through the chunked
// `MeetingTranscriptWorkflow` above that, stores the result on the meeting and saves it. The
// readers of the single request's answer (JSON first, else sectioned text) and the value parsers
// they share are static members, so other services and tests call them directly.
//
// Lives on the main thread. An answer from which nothing usable can be read is a failure
// ("Extraction failed: ..."), and a failure leaves the meeting exactly as it was.

#include "analysis/ExtractedMeetingData.h"
#include "models/AnalysisPreferences.h"
#include "store/DataContext.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tanvo {


class Meeting;
class MLXService;
class UserDefaults;
class CommitmentExtractionService;

class MeetingService : public QObject {
    Q_OBJECT

public:
    using ProgressCallback = std::function<void(const QString& status, double fraction)>;
    // The jobs around a stored analysis that belong to other services (deadline reminders,
    // re-indexing for search). Unset hooks are skipped.
    using MeetingJob = std::function<QCoro::Task<void>(std::shared_ptr<Meeting> meeting)>;

    static constexpr qsizetype singlePassCharacterLimit = 5000;

    MeetingService(MLXService& mlxService, UserDefaults& defaults, QObject* parent = nullptr);

    static MeetingService& shared();
    // Installs the application's instance; one without an indexer gets the shared meeting
    // intelligence service's.
    static void installShared(MeetingService* service);

    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context);

    void setDeadlineReminderScheduler(MeetingJob job) { m_scheduleDeadlineReminders = std::move(job); }
    void setMeetingIndexer(MeetingJob job) { m_indexMeeting = std::move(job); }
    // The service that receives the data context and extracts commitments after each analysis.
    void setCommitmentExtractor(CommitmentExtractionService* service) { m_commitments = service; }
    // The chunked workflow's pause between model calls (0.3 s); tests shorten it.
    void setWorkflowSettleDelayForTesting(quint64 nanoseconds) { m_settleDelay = nanoseconds; }
    // Clears the model engine's cached buffers; the chunked workflow calls it around its pauses.
    void setCacheClearer(std::function<void()> clear) { m_clearCache = std::move(clear); }

    // Analyses the meeting and stores the result. Throws `MeetingExtractionError` (empty
    // transcript, unusable answer) or the model service's or workflow's error unchanged; on a
    // throw the meeting is untouched. The background jobs are started, not awaited.
    QCoro::Task<void> extractMeetingData(std::shared_ptr<Meeting> meeting, ProgressCallback progress = {});

    // --- Storing ------------------------------------------------------------------------
    void applyExtractionResult(Meeting& meeting, const ExtractedMeetingData& data);
    // The same with the action items merged beforehand (`Meeting::mergedActionItems`); absent
    // when the answer leaves the meeting's tasks (see `keepsActionItems`).
    void applyExtractionResult(Meeting& meeting, const ExtractedMeetingData& data,
                               const std::optional<MergedActionItems>& actionItems);
    // An answer without an action-items section (a header the reader does not know, an answer
    // cut short) leaves the meeting's tasks as they are instead of replacing them with none.
    bool keepsActionItems(const ExtractedMeetingData& data) const;
    static bool isPlaceholderTitle(const QString& title);
    // One of the titles the application makes itself for a quick recording or a detected call
    // (whatever the locale's date and time form): the model's title replaces it.
    static bool isDefaultTitle(const QString& title);
    static void applyExtractedRisks(const QList<MeetingRisk>& extracted, Meeting& meeting,
                                    const AnalysisPreferences& preferences);
    // Lower case, white-space runs collapsed to single blanks, trimmed.
    static QString normalizedComparisonKey(QStringView text);
    static QList<MeetingRisk> sortRisks(QList<MeetingRisk> risks);

    // --- Prompt -------------------------------------------------------------------------
    // The system message; appends the learned style stored under
    // "editLearning.cachedFewShotBlock" in `defaults`.
    static QString buildExtractionPrompt(const AnalysisPreferences& preferences, const UserDefaults& defaults);
    // The user message; `userContext` already trimmed (only its first 2,000 characters are sent).
    static QString buildExtractionUserMessage(const AnalysisPreferences& preferences, const QString& userContext,
                                              const QString& transcript);

    // --- Answer readers -----------------------------------------------------------------
    static ExtractedMeetingData parseExtractionResponse(const QString& answer);
    static std::optional<ExtractedMeetingData> parseJSONResponse(const QString& answer);
    static ExtractedMeetingData parseTextResponse(const QString& answer);
    static std::optional<ActionItem> parseActionItemEntry(const QString& text);
    static std::optional<Deadline> parseDeadlineEntry(const QString& text);
    // (is the header, value after it on the line)
    static std::pair<bool, QString> matchSectionHeader(const QString& line, const QString& header);

    // --- Value parsers ------------------------------------------------------------------
    static std::optional<MeetingRisk> parseRiskLine(const QString& text);
    static std::optional<MeetingRisk> parseRiskObject(const nlohmann::ordered_json& object);
    static QList<MeetingRisk> parseRiskLines(const QStringList& lines);
    static QList<MeetingRisk> parseRiskObjects(const QList<nlohmann::ordered_json>& objects);
    // Absolute dates in the local time zone, else "tomorrow", "next week", "next monday"...
    static std::optional<QDateTime> parseRelativeDate(const QString& text);
    // Start (local midnight) of the next such weekday strictly after now; 1 Monday ... 5 Friday.
    static QDateTime nextWeekday(int weekday);
    static std::optional<MeetingSentiment> parseSentiment(const std::optional<QString>& text);
    static QString cleanAssigneeName(const QString& name);
    // Only an e-mail address may be stored as an assignee's address; roles and other texts are not.
    static bool looksLikeEmailAddress(const QString& text);

private:
    MLXService& m_mlx;
    UserDefaults& m_defaults;
    QPointer<DataContext> m_modelContext;
    MeetingJob m_scheduleDeadlineReminders;
    MeetingJob m_indexMeeting;
    CommitmentExtractionService* m_commitments = nullptr;
    quint64 m_settleDelay = 300'000'000;
    std::function<void()> m_clearCache;
};

}  // namespace tanvo
