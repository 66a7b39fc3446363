#pragma once

// Regenerates one section of a meeting's analysis at a time (summary, action items, decisions,
// insights, attendees, risks) from its transcript with the model, chunk by chunk for long
// transcripts, with a clean-up pass over list answers, and stores it on the meeting while
// keeping what the user entered. Main thread only; keeps nothing between runs.

#include "analysis/FocusedListParsing.h"
#include "models/AnalysisPreferences.h"
#include "models/MeetingValueRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;
class MLXService;

class MeetingFocusedAnalysisService : public QObject {
    Q_OBJECT

public:
    enum class Section { summary, actionItems, decisions, insights, attendees, risks };
    static QList<Section> allSections();
    static QString rawValue(Section section);  // the case name

    // Thrown as DomainError(errorDomain, int(error), description).
    // unreadableAnswer: a decisions or risks answer that holds no entry and does not say that
    // there is none; the stored list stays as it was.
    enum class FocusedAnalysisError { emptyTranscript = 1, noModelLoaded = 2, unreadableAnswer = 3 };
    static inline const QString errorDomain = QStringLiteral("MeetingFocusedAnalysisService.FocusedAnalysisError");
    static QString errorDescription(FocusedAnalysisError error);
    // "The model's response couldn't be parsed into decisions." (or risks, …).
    static QString unreadableAnswerDescription(Section section);

    using ProgressCallback = std::function<void(const QString& status)>;

    static constexpr qsizetype chunkThreshold = 8000;  // characters sent in one request at most
    static constexpr qsizetype chunkSize = 4000;
    static constexpr qsizetype chunkOverlap = 500;
    static constexpr qint64 defaultMaxTokens = 4096;

    explicit MeetingFocusedAnalysisService(MLXService& mlxService, QObject* parent = nullptr);
    // The installed instance, else one over the shared model service.
    static MeetingFocusedAnalysisService& shared();
    static void installShared(MeetingFocusedAnalysisService* service);

    // Re-extracts one section and stores it on the meeting, sets `updatedAt` and saves `context`
    // when given (a failed save is ignored). Throws emptyTranscript, noModelLoaded,
    // unreadableAnswer or the model service's error; the meeting is then unchanged. A decisions
    // or risks answer that says there is none keeps only the hand-entered entries; the other
    // sections keep what they hold when the answer yields nothing.
    QCoro::Task<void> analyze(Section section, std::shared_ptr<Meeting> meeting, DataContext* context,
                              ProgressCallback progress = {});

    // The background action-item extraction's analyzer: the action-items section on this
    // service, with the caller's data context and no progress callback.
    std::function<QCoro::Task<void>(std::shared_ptr<Meeting>, DataContext*)> actionItemsAnalyzer();

    // One request: system then user message; the answer trimmed. Throws the model's error.
    QCoro::Task<QString> runModel(QString systemPrompt, QString userPrompt);
    // Tidies a raw list with a second request when it has two entries or more; returns the list
    // to parse (the raw one when the request fails or the answer looks wrong). Never throws.
    QCoro::Task<QString> cleanupList(QString rawText, FocusedListParsing::FocusedListKind kind,
                                     AnalysisPreferences preferences, ProgressCallback progress);

    // --- Pure parts -------------------------------------------------------------------------

    // Cuts of 4000 characters, each after the first starting 500 characters before the end of
    // the one before; the last ends at the end of the text.
    static QStringList makeChunks(const QString& text);
    // "\nUSER CUSTOM INSTRUCTIONS:\n" + the trimmed instructions, or empty.
    static QString customInstructionsBlock(const AnalysisPreferences& preferences);
    // The answer trimmed, without a leading "<HEADER>:" in any letter case.
    static QString stripSectionHeader(const QString& answer, const QString& header);

    static QString summarySystemPrompt(const AnalysisPreferences& preferences);
    static QString listSystemPrompt(Section section, const AnalysisPreferences& preferences);
    static QString sectionPhrase(Section section);
    static QString transcriptUserPrompt(Section section, const QString& transcript);
    static int topicCap(AnalysisDepth depth);

    struct Insights {
        QStringList topics;
        std::optional<QString> sentiment;  // a raw sentiment value
    };
    static Insights parseInsights(const QString& answer);
    static QStringList dedupeTopics(const QStringList& topics);
    static QList<MeetingAssignee> parseAttendees(const QString& cleaned);

    // How a re-run's records join what is stored. Each keeps what the user entered.
    static QList<Decision> mergedDecisions(const QList<Decision>& stored, const QList<Decision>& found);
    static QList<MeetingAssignee> mergedAttendees(const QList<MeetingAssignee>& stored, const QList<MeetingAssignee>& found);
    static QList<MeetingRisk> mergedRisks(const QList<MeetingRisk>& stored, const QList<MeetingRisk>& found);

private:
    QCoro::Task<void> analyzeSummary(std::shared_ptr<Meeting> meeting, AnalysisPreferences preferences, ProgressCallback progress);
    QCoro::Task<void> analyzeList(Section section, std::shared_ptr<Meeting> meeting, AnalysisPreferences preferences,
                                  ProgressCallback progress);
    QCoro::Task<void> analyzeInsights(std::shared_ptr<Meeting> meeting, AnalysisPreferences preferences, ProgressCallback progress);

    MLXService& m_mlx;
};

}  // namespace tanvo
