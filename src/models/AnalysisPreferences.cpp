#include "models/AnalysisPreferences.h"

#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace tanvo {

namespace {

const QList<std::pair<AnalysisDepth, QString>>& depthTable()
{
    static const QList<std::pair<AnalysisDepth, QString>> table{
        {AnalysisDepth::concise, QStringLiteral("concise")},
        {AnalysisDepth::standard, QStringLiteral("standard")},
        {AnalysisDepth::detailed, QStringLiteral("detailed")},
        {AnalysisDepth::exhaustive, QStringLiteral("exhaustive")},
    };
    return table;
}

const QList<std::pair<AnalysisTone, QString>>& toneTable()
{
    static const QList<std::pair<AnalysisTone, QString>> table{
        {AnalysisTone::professional, QStringLiteral("professional")},
        {AnalysisTone::casual, QStringLiteral("casual")},
        {AnalysisTone::friendly, QStringLiteral("friendly")},
        {AnalysisTone::technical, QStringLiteral("technical")},
    };
    return table;
}

template <typename Enum>
QString rawOf(const QList<std::pair<Enum, QString>>& table, Enum value)
{
    for (const auto& [candidate, raw] : table) {
        if (candidate == value)
            return raw;
    }
    return {};
}

template <typename Enum>
std::optional<Enum> fromRaw(const QList<std::pair<Enum, QString>>& table, QStringView text)
{
    for (const auto& [value, raw] : table) {
        if (raw == text)
            return value;
    }
    return std::nullopt;
}

template <typename Enum>
QList<Enum> casesOf(const QList<std::pair<Enum, QString>>& table)
{
    QList<Enum> cases;
    for (const auto& entry : table)
        cases.append(entry.first);
    return cases;
}

bool flag(const UserDefaults& defaults, const char* key)
{
    return defaults.optionalBool(QString::fromLatin1(key)).value_or(true);
}

}  // namespace

QString rawValue(AnalysisDepth depth) { return rawOf(depthTable(), depth); }
std::optional<AnalysisDepth> analysisDepthFromRaw(QStringView text) { return fromRaw(depthTable(), text); }
QList<AnalysisDepth> allAnalysisDepths() { return casesOf(depthTable()); }

QString rawValue(AnalysisTone tone) { return rawOf(toneTable(), tone); }
std::optional<AnalysisTone> analysisToneFromRaw(QStringView text) { return fromRaw(toneTable(), text); }
QList<AnalysisTone> allAnalysisTones() { return casesOf(toneTable()); }

AnalysisPreferences AnalysisPreferences::load(const UserDefaults& defaults)
{
    AnalysisPreferences preferences;
    const auto text = [&](const char* key) { return defaults.optionalString(QString::fromLatin1(key)); };
    if (const auto depth = text(depthKey))
        preferences.depth = analysisDepthFromRaw(*depth).value_or(AnalysisDepth::standard);
    if (const auto tone = text(toneKey))
        preferences.tone = analysisToneFromRaw(*tone).value_or(AnalysisTone::professional);
    preferences.extractActionItems = flag(defaults, extractActionItemsKey);
    preferences.extractDecisions = flag(defaults, extractDecisionsKey);
    preferences.extractDeadlines = flag(defaults, extractDeadlinesKey);
    preferences.extractKeyTopics = flag(defaults, extractKeyTopicsKey);
    preferences.extractAssignees = flag(defaults, extractAssigneesKey);
    preferences.extractInsights = flag(defaults, extractInsightsKey);
    preferences.extractRisks = flag(defaults, extractRisksKey);
    preferences.inferImplicitTasks = flag(defaults, inferImplicitTasksKey);
    preferences.bulletDensity = defaults.optionalDouble(QString::fromLatin1(bulletDensityKey)).value_or(0.5);
    preferences.customInstructions = defaults.stringValue(QString::fromLatin1(customInstructionsKey)).value_or(QString());
    return preferences;
}

QString AnalysisPreferences::customInstructionsSuffix() const
{
    const QString instructions = Text::trimmed(customInstructions);
    if (instructions.isEmpty())
        return {};
    return QStringLiteral("\n\nUSER CUSTOM INSTRUCTIONS:\n") + instructions;
}

}  // namespace tanvo
