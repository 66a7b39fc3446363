#pragma once

// How the user wants meetings analysed: read from the user-defaults store whenever an analysis
// starts (nothing caches it), so a change in the settings takes effect at the next analysis.

#include <QList>
#include <QString>

#include <optional>

namespace tanvo {

class UserDefaults;

enum class AnalysisDepth { concise, standard, detailed, exhaustive };
QString rawValue(AnalysisDepth depth);
std::optional<AnalysisDepth> analysisDepthFromRaw(QStringView text);  // exact match only
QList<AnalysisDepth> allAnalysisDepths();
// How a depth is offered to the user: "Standard", its one-sentence description and its symbol.
QString label(AnalysisDepth depth);
QString descriptionText(AnalysisDepth depth);
QString symbolName(AnalysisDepth depth);

enum class AnalysisTone { professional, casual, friendly, technical };
QString rawValue(AnalysisTone tone);
std::optional<AnalysisTone> analysisToneFromRaw(QStringView text);  // exact match only
QList<AnalysisTone> allAnalysisTones();
QString label(AnalysisTone tone);  // "Professional"

struct AnalysisPreferences {
    // The user-defaults keys, one per field.
    static constexpr const char* depthKey = "analysisDepth";
    static constexpr const char* toneKey = "analysisTone";
    static constexpr const char* extractActionItemsKey = "analysisExtractActionItems";
    static constexpr const char* extractDecisionsKey = "analysisExtractDecisions";
    static constexpr const char* extractDeadlinesKey = "analysisExtractDeadlines";
    static constexpr const char* extractKeyTopicsKey = "analysisExtractKeyTopics";
    static constexpr const char* extractAssigneesKey = "analysisExtractAssignees";
    static constexpr const char* extractInsightsKey = "analysisExtractInsights";
    static constexpr const char* extractRisksKey = "analysisExtractRisks";
    static constexpr const char* inferImplicitTasksKey = "analysisInferImplicitTasks";
    static constexpr const char* bulletDensityKey = "analysisBulletDensity";
    static constexpr const char* customInstructionsKey = "analysisCustomInstructions";
    // Beside the value, not part of it: start the analysis by itself after transcription.
    static constexpr const char* autoAnalyzeRecordingsKey = "analysisAutoAnalyzeRecordings";

    AnalysisDepth depth = AnalysisDepth::standard;
    AnalysisTone tone = AnalysisTone::professional;
    bool extractActionItems = true;
    bool extractDecisions = true;
    bool extractDeadlines = true;
    bool extractKeyTopics = true;
    bool extractAssignees = true;
    bool extractInsights = true;
    bool extractRisks = true;
    bool inferImplicitTasks = true;
    double bulletDensity = 0.5;  // meant as 0...1; stored values are not clamped
    QString customInstructions;  // untrimmed, as stored

    // Never fails: a key that is absent or holds a value of another type gives its default
    // (a Boolean key holding text reads as true; depth and tone text must match exactly).
    static AnalysisPreferences load(const UserDefaults& defaults);

    // Empty when the trimmed instructions are empty; otherwise
    // "\n\nUSER CUSTOM INSTRUCTIONS:\n" followed by the trimmed instructions.
    QString customInstructionsSuffix() const;

    bool operator==(const AnalysisPreferences&) const = default;
};

}  // namespace tanvo
