/*
 * Turns the stored analysis settings into a value and supplies the texts shown for each choice.
 * The two tables tie depth and tone to their stored spelling, and loading goes through them to
 * parse what the user-defaults store holds. Loading reads each key separately, so one unusable
 * entry does not affect the others.
 */
#include "models/AnalysisPreferences.h"

#include "models/RawText.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace tanvo {

namespace {

// These spellings are what the store holds. Changing one makes values saved earlier unrecognised,
// and load() then falls back to the standard depth. A new depth needs a row here and a case in
// each of the three switches below.
constexpr RawCase<AnalysisDepth> depthTable[] = {
    {AnalysisDepth::concise, u"concise"},
    {AnalysisDepth::standard, u"standard"},
    {AnalysisDepth::detailed, u"detailed"},
    {AnalysisDepth::exhaustive, u"exhaustive"},
};

// The same rule holds for tones, with professional as the fallback and label() as the only switch
// to extend.
constexpr RawCase<AnalysisTone> toneTable[] = {
    {AnalysisTone::professional, u"professional"},
    {AnalysisTone::casual, u"casual"},
    {AnalysisTone::friendly, u"friendly"},
    {AnalysisTone::technical, u"technical"},
};

// An absent key reads as true, so each extraction is on until the user turns it off.
bool flag(const UserDefaults& defaults, const char* key)
{
    return defaults.optionalBool(QString::fromLatin1(key)).value_or(true);
}

}  // namespace

QString rawValue(AnalysisDepth depth) { return rawTextIn(depthTable, depth); }
std::optional<AnalysisDepth> analysisDepthFromRaw(QStringView text) { return caseIn(depthTable, text); }
QList<AnalysisDepth> allAnalysisDepths() { return casesIn(depthTable); }

QString label(AnalysisDepth depth)
{
    // There is no default case, which lets the compiler warn when an enumerator is not handled.
    switch (depth) {
    case AnalysisDepth::concise: return QStringLiteral("Concise");
    case AnalysisDepth::standard: return QStringLiteral("Standard");
    case AnalysisDepth::detailed: return QStringLiteral("Detailed");
    case AnalysisDepth::exhaustive: return QStringLiteral("Exhaustive");
    }
    // Reached only by a value outside the enumerators, for example one made by a cast.
    return {};
}

QString descriptionText(AnalysisDepth depth)
{
    switch (depth) {
    case AnalysisDepth::concise: return QStringLiteral("2-3 sentence summary, only the highest-priority items.");
    case AnalysisDepth::standard: return QStringLiteral("3-5 sentence summary covering main outcomes (default).");
    case AnalysisDepth::detailed: return QStringLiteral("Multi-paragraph summary with subsections per topic.");
    case AnalysisDepth::exhaustive:
        return QStringLiteral("Long-form report with context, discussion, and outcomes for every topic.");
    }
    return {};
}

QString symbolName(AnalysisDepth depth)
{
    switch (depth) {
    case AnalysisDepth::concise: return QStringLiteral("text.alignleft");
    case AnalysisDepth::standard: return QStringLiteral("text.justify");
    case AnalysisDepth::detailed: return QStringLiteral("text.book.closed");
    case AnalysisDepth::exhaustive: return QStringLiteral("books.vertical");
    }
    return {};
}

QString rawValue(AnalysisTone tone) { return rawTextIn(toneTable, tone); }
std::optional<AnalysisTone> analysisToneFromRaw(QStringView text) { return caseIn(toneTable, text); }
QList<AnalysisTone> allAnalysisTones() { return casesIn(toneTable); }

QString label(AnalysisTone tone)
{
    switch (tone) {
    case AnalysisTone::professional: return QStringLiteral("Professional");
    case AnalysisTone::casual: return QStringLiteral("Casual");
    case AnalysisTone::friendly: return QStringLiteral("Friendly");
    case AnalysisTone::technical: return QStringLiteral("Technical");
    }
    return {};
}

AnalysisPreferences AnalysisPreferences::load(const UserDefaults& defaults)
{
    AnalysisPreferences preferences;
    // Gives no value when the key has no usable text, in which case the member initialiser of the
    // struct stands.
    const auto text = [&](const char* key) { return defaults.optionalString(QString::fromLatin1(key)); };
    // Two fallbacks lead to the same default: a missing key skips the assignment, and unknown text
    // is replaced by value_or. Stored "detailed" gives detailed, while "Detailed" matches no row
    // and gives standard.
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
    // The fallback repeats the member's initialiser in the header, so the two have to be changed
    // together.
    preferences.bulletDensity = defaults.optionalDouble(QString::fromLatin1(bulletDensityKey)).value_or(0.5);
    preferences.customInstructions = defaults.stringValue(QString::fromLatin1(customInstructionsKey)).value_or(QString());
    return preferences;
}

QString AnalysisPreferences::customInstructionsSuffix() const
{
    // Instructions of only white space count as none, so no bare heading is produced.
    const QString instructions = Text::trimmed(customInstructions);
    if (instructions.isEmpty())
        return {};
    // The leading blank line lets the result be appended directly to a prompt. For "  Be brief "
    // it ends in the heading line followed by "Be brief".
    return QStringLiteral("\n\nUSER CUSTOM INSTRUCTIONS:\n") + instructions;
}

}  // namespace tanvo
