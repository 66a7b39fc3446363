// Analysis preferences read from a real settings store: defaults, strict types, raw texts.
#include "models/AnalysisPreferences.h"

#include "TemporaryDefaults.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Each test gets a fixture object and a store of its own. load() reads the store at the moment it
// is called, so a test sets its values first and loads afterwards.
class AnalysisPreferencesLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = test::makeTemporaryDefaults();
    }
    AnalysisPreferences load() const { return AnalysisPreferences::load(*defaults); }

    std::unique_ptr<UserDefaults> defaults;
};

}  // namespace

TEST_F(AnalysisPreferencesLoad, EmptyStoreGivesDefaults)
{
    const AnalysisPreferences preferences = load();
    // Comparing with a default-built object alone would not notice a default changed in the type
    // itself, so the values are also spelled out below.
    EXPECT_EQ(preferences, AnalysisPreferences());
    EXPECT_EQ(preferences.depth, AnalysisDepth::standard);
    EXPECT_EQ(preferences.tone, AnalysisTone::professional);
    EXPECT_TRUE(preferences.extractActionItems && preferences.extractDecisions && preferences.extractDeadlines
                && preferences.extractKeyTopics && preferences.extractAssignees && preferences.extractInsights
                && preferences.extractRisks && preferences.inferImplicitTasks);
    EXPECT_EQ(preferences.bulletDensity, 0.5);
    EXPECT_TRUE(preferences.customInstructions.isEmpty());
}

TEST_F(AnalysisPreferencesLoad, ReadsStoredValuesStrictly)
{
    // One stored value under one key, with a check on the preferences loaded from it.
    struct Case {
        const char* key;
        QVariant stored;
        std::function<bool(const AnalysisPreferences&)> check;
    };
    // A value of the wrong type or an unknown text leaves the default in place. Texts match by
    // exact case, so "Detailed" gives standard. A switch accepts a real boolean only: the text
    // "false" and the integer 0 both leave it on. The density takes any number, so the integer 1
    // reads as 1.0 and 2.0 is not clamped, but the text "0.9" leaves 0.5. Instructions keep their
    // outer white space here.
    const Case cases[] = {
        {"analysisDepth", QStringLiteral("exhaustive"), [](const auto& p) { return p.depth == AnalysisDepth::exhaustive; }},
        {"analysisDepth", QStringLiteral("Detailed"), [](const auto& p) { return p.depth == AnalysisDepth::standard; }},
        {"analysisDepth", QStringLiteral("deep"), [](const auto& p) { return p.depth == AnalysisDepth::standard; }},
        {"analysisTone", QStringLiteral("technical"), [](const auto& p) { return p.tone == AnalysisTone::technical; }},
        {"analysisTone", QStringLiteral(""), [](const auto& p) { return p.tone == AnalysisTone::professional; }},
        {"analysisExtractRisks", false, [](const auto& p) { return !p.extractRisks; }},
        {"analysisExtractRisks", QStringLiteral("false"), [](const auto& p) { return p.extractRisks; }},
        {"analysisInferImplicitTasks", qint64(0), [](const auto& p) { return p.inferImplicitTasks; }},
        {"analysisBulletDensity", 2.0, [](const auto& p) { return p.bulletDensity == 2.0; }},
        {"analysisBulletDensity", qint64(1), [](const auto& p) { return p.bulletDensity == 1.0; }},
        {"analysisBulletDensity", QStringLiteral("0.9"), [](const auto& p) { return p.bulletDensity == 0.5; }},
        {"analysisCustomInstructions", QStringLiteral("  Be brief\n"), [](const auto& p) { return p.customInstructions == u"  Be brief\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        // Without this, a value stored by an earlier row would still be there for the later ones.
        defaults->clear();
        defaults->setValue(QString::fromLatin1(c.key), c.stored);
        EXPECT_TRUE(c.check(load()));
    }
}

TEST(AnalysisPreferencesSuffix, TrimsInstructions)
{
    AnalysisPreferences preferences;
    // Instructions of white space alone count as none, so not even the heading is produced.
    preferences.customInstructions = QStringLiteral(" \n\t ");
    EXPECT_TRUE(preferences.customInstructionsSuffix().isEmpty());
    preferences.customInstructions = QStringLiteral("  Use British spelling.\n");
    // Trimming happens when the suffix is made, not on loading. The suffix brings its own leading
    // blank line.
    EXPECT_EQ(preferences.customInstructionsSuffix(), QStringLiteral("\n\nUSER CUSTOM INSTRUCTIONS:\nUse British spelling."));
}

TEST(AnalysisEnumerations, RawTexts)
{
    EXPECT_EQ(allAnalysisDepths().size(), 4);
    EXPECT_EQ(rawValue(AnalysisDepth::exhaustive), QStringLiteral("exhaustive"));
    EXPECT_EQ(analysisToneFromRaw(u"casual"), AnalysisTone::casual);
    // The parser returns an empty optional for a text in the wrong case; it does not fall back to
    // a default tone.
    EXPECT_FALSE(analysisToneFromRaw(u"Casual"));
    // This pins the order of the list as well as the raw text of its last tone.
    EXPECT_EQ(rawValue(allAnalysisTones().last()), QStringLiteral("technical"));
}
