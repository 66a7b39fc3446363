#pragma once

// The analysis of a long transcript in overlapping chunks: each chunk is analysed on its own,
// the chunk results are merged without duplicates, the model picks the real person names among
// the collected people, and a final pass writes title and summary and settles the lists. One
// object serves one run; it lives on the main thread and makes one model call at a time.

#include "analysis/ExtractedMeetingData.h"
#include "models/AnalysisPreferences.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tanvo {

class MLXService;
class UserDefaults;

namespace WorkflowError {
inline const QString domain = QStringLiteral("WorkflowError");
enum Code { summarizationFailedCode = 1, notConfiguredCode = 2, cancelledCode = 3, modelLoadFailedCode = 4, emptyInputCode = 5 };
inline const QString cancelledDescription = QStringLiteral("Workflow was cancelled");
inline const QString emptyInputDescription = QStringLiteral("Input was empty");
}  // namespace WorkflowError

class MeetingTranscriptWorkflow {
public:
    using ProgressHandler = std::function<void(const QString& status, double fraction)>;

    int chunkThreshold = 5000;
    int chunkSize = 4000;
    int chunkOverlap = 500;
    int chunkMaxTokens = 1500;
    int finalMaxTokens = 3000;
    quint64 memorySettleDelay = 300'000'000;  // nanoseconds
    MLXService& mlxService;
    bool isCancelled = false;

    // `defaults` is where the analysis preferences are read from (the standard store in the app).
    MeetingTranscriptWorkflow(MLXService& service, UserDefaults& defaults);
    virtual ~MeetingTranscriptWorkflow() = default;

    // Releases the model engine's cached buffers; called before and after each settle pause.
    std::function<void()> clearCache;

    // Throws WorkflowError (empty input, cancelled) or the model service's error unchanged.
    QCoro::Task<MeetingExtractionResult> execute(QString transcript, QString userContext, ProgressHandler progress);
    QStringList chunkTranscript(const QString& transcript) const;
    QCoro::Task<void> clearGPUCacheAndSettle();

    virtual QCoro::Task<MeetingExtractionResult> analyzeChunk(QString text, bool isFinal, QString userContext);
    virtual MeetingExtractionResult mergeChunkResults(const QList<MeetingExtractionResult>& results);
    virtual QCoro::Task<MeetingExtractionResult> extractMembers(MeetingExtractionResult result);
    virtual QCoro::Task<MeetingExtractionResult> finalize(MeetingExtractionResult merged, QString transcript,
                                                          QString userContext);
    virtual std::optional<MeetingRisk> parseRiskLine(const QString& item);
    virtual MeetingExtractionResult parseExtractionResponse(const QString& answer, bool isFinal);
    virtual std::optional<QDateTime> parseRelativeDate(const QString& text);

    // The parse and the section keys ("title", "topics", "actions"...) whose header it met.
    struct ParsedAnswer {
        MeetingExtractionResult result;
        QSet<QString> sections;
    };
    ParsedAnswer parseSectionedAnswer(const QString& answer, bool isFinal);

    // --- Prompts and line functions ---------------------------------------------------------
    static QString buildWorkflowSystemPrompt(const AnalysisPreferences& preferences);
    static QString chunkSystemPrompt(const AnalysisPreferences& preferences);
    static QString singlePassUserPrompt(const AnalysisPreferences& preferences, const QString& text,
                                        const QString& userContext);
    static QString finalUserPrompt(const AnalysisPreferences& preferences, const MeetingExtractionResult& merged,
                                   const QString& transcript, const QString& userContext);
    static QString formatRiskLine(const MeetingRisk& risk);
    static QString stripMarkdown(const QString& text);
    // A header line holds at most this many characters: a longer one is content.
    static constexpr qsizetype maximumHeaderLength = 49;
    static bool isSectionHeader(const QString& line, const QStringList& forms);
    static std::optional<QString> normalizeSentiment(const QString& text);
    // A comparison key of a person name, lower case; never a display name.
    static QString cleanAssigneeName(const QString& text);

private:
    UserDefaults& m_defaults;
};

}  // namespace tanvo
