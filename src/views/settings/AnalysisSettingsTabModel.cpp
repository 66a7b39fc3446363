/*
 * Backs the page that sets how recordings are analysed: depth, tone, bullet density, custom
 * instructions and which sections to extract. Constant tables hold the choices and their texts,
 * and the list getters combine them with the stored settings into maps for QML. The section table
 * also drives which keys are watched and which ones setSection() accepts, so its keys are the
 * setting names themselves. Changes travel back through the watches set up in the constructor,
 * which emit the matching notify signal.
 */
#include "views/settings/AnalysisSettingsTabModel.h"

#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace tanvo {

namespace {

// `value` is what gets stored and compared with the setting, while the other members are only for
// display. Rewording a label is harmless, but a changed value no longer matches settings already
// saved.
struct DepthOption {
    const char* value;
    const char* label;
    const char* symbol;
    const char* description;
};
constexpr DepthOption depthChoices[] = {
    {"concise", "Concise", "text.alignleft", "2-3 sentence summary, only the highest-priority items."},
    {"standard", "Standard", "text.justify", "3-5 sentence summary covering main outcomes (default)."},
    {"detailed", "Detailed", "text.book.closed", "Multi-paragraph summary with subsections per topic."},
    {"exhaustive", "Exhaustive", "books.vertical", "Long-form report with context, discussion, and outcomes for every topic."},
};

struct ToneOption {
    const char* value;
    const char* label;
};
constexpr ToneOption toneChoices[] = {
    {"professional", "Professional"}, {"casual", "Casual"}, {"friendly", "Friendly"}, {"technical", "Technical"}};

// `key` is the name of the stored setting. An empty `caption` is passed to the page as an empty
// string, not left out.
struct SectionSwitch {
    const char* key;
    const char* title;
    const char* caption;
    const char* symbol;
};
// The order here is the order of the list that sections() returns. A row added here is watched,
// listed and writable at once, but resetToDefaults() has its own list of keys and needs the new
// one too.
constexpr SectionSwitch sectionSwitches[] = {
    {"analysisExtractKeyTopics", "Key Topics", "", "list.bullet"},
    {"analysisExtractAssignees", "Assignees / People", "", "person.2"},
    {"analysisExtractActionItems", "Action Items", "", "checklist"},
    {"analysisExtractDecisions", "Decisions", "", "checkmark.seal"},
    {"analysisExtractDeadlines", "Deadlines", "", "calendar.badge.clock"},
    {"analysisExtractInsights", "Insights", "Sentiment, momentum, and observations the focused Insights tab generates.", "sparkles"},
    {"analysisExtractRisks", "Risks & Blockers", "Risks, blockers, and dependencies surfaced in the Risks tab.", "exclamationmark.triangle"},
    {"analysisInferImplicitTasks", "Infer Implicit Tasks", "Capture things like \"I'll look into that\" as action items.", "lightbulb"},
};

}  // namespace

AnalysisSettingsTabModel::AnalysisSettingsTabModel(QObject* parent) : AnalysisSettingsTabModel(UserDefaults::standard(), parent) {}

AnalysisSettingsTabModel::AnalysisSettingsTabModel(UserDefaults& defaults, QObject* parent) : SettingsTabModel(defaults, parent)
{
    watch(QStringLiteral("analysisDepth"), [this] { emit depthRawChanged(); });
    watch(QStringLiteral("analysisTone"), [this] { emit toneRawChanged(); });
    watch(QStringLiteral("analysisAutoAnalyzeRecordings"), [this] { emit autoAnalyzeRecordingsChanged(); });
    watch(QStringLiteral("analysisBulletDensity"), [this] { emit bulletDensityChanged(); });
    watch(QStringLiteral("analysisCustomInstructions"), [this] { emit customInstructionsChanged(); });
    // All the switches share one signal, so a change of any of them makes the page read the whole
    // list again. The lambda captures only `this`, not the loop variable.
    for (const SectionSwitch& section : sectionSwitches)
        watch(QString::fromLatin1(section.key), [this] { emit sectionsChanged(); });
}

// Terse is tested before rich, and what is neither counts as balanced.
QString AnalysisSettingsTabModel::bulletBandText() const
{
    if (terseHighlighted())
        return QStringLiteral("Terse bullets");
    if (richHighlighted())
        return QStringLiteral("Rich bullets");
    return QStringLiteral("Balanced");
}

// Counts graphemes and not QString::size(), which counts UTF-16 units and would give 2 for a
// single emoji outside the basic plane.
QString AnalysisSettingsTabModel::characterCountText() const
{
    return Text::countedNoun(Text::graphemeCount(customInstructions()), QStringLiteral("char"));
}

QVariantList AnalysisSettingsTabModel::depthOptions() const
{
    // Read once, so that every option is compared with the same value. A stored value that matches
    // no row leaves all options unselected.
    const QString current = depthRaw();
    QVariantList options;
    for (const DepthOption& option : depthChoices)
        options.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(option.value)},
                                   {QStringLiteral("label"), QString::fromLatin1(option.label)},
                                   {QStringLiteral("symbol"), QString::fromLatin1(option.symbol)},
                                   {QStringLiteral("description"), QString::fromUtf8(option.description)},
                                   {QStringLiteral("isSelected"), current == QLatin1String(option.value)}});
    return options;
}

// Works as depthOptions() does, with no symbol or description. The comparison is exact and
// case-sensitive: "professional" selects the first row, "Professional" none.
QVariantList AnalysisSettingsTabModel::toneOptions() const
{
    const QString current = toneRaw();
    QVariantList options;
    for (const ToneOption& option : toneChoices)
        options.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(option.value)},
                                   {QStringLiteral("label"), QString::fromLatin1(option.label)},
                                   {QStringLiteral("isSelected"), current == QLatin1String(option.value)}});
    return options;
}

// Reads each switch from the settings while building the list, so the result is a snapshot that
// has to be fetched again after sectionsChanged.
QVariantList AnalysisSettingsTabModel::sections() const
{
    QVariantList list;
    for (const SectionSwitch& section : sectionSwitches)
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(section.key)},
                                {QStringLiteral("title"), QString::fromUtf8(section.title)},
                                {QStringLiteral("caption"), QString::fromUtf8(section.caption)},
                                {QStringLiteral("symbol"), QString::fromLatin1(section.symbol)},
                                {QStringLiteral("isOn"), boolSetting(QString::fromLatin1(section.key))}});
    return list;
}

// The table acts as a filter: a key that is not in it writes nothing, so this call cannot change
// unrelated settings. The keys are distinct, so at most one write happens.
void AnalysisSettingsTabModel::setSection(const QString& key, bool on)
{
    for (const SectionSwitch& section : sectionSwitches) {
        if (key == QLatin1String(section.key))
            writeSetting(key, on);
    }
}

// Writes the defaults out as explicit values and does not remove the keys. No signal is emitted
// here; every key written is one the constructor watches.
void AnalysisSettingsTabModel::resetToDefaults()
{
    UserDefaults& store = defaults();
    // This and the tone below must equal a `value` in the option tables, otherwise the page would
    // show no selected option after a reset.
    store.setValue(QStringLiteral("analysisDepth"), QStringLiteral("standard"));
    store.setValue(QStringLiteral("analysisTone"), QStringLiteral("professional"));
    // Names the same eight keys as the section table, in another order. All are switched on,
    // including the inference of implicit tasks.
    for (const char* key : {"analysisExtractActionItems", "analysisExtractDecisions", "analysisExtractDeadlines", "analysisExtractKeyTopics",
                            "analysisExtractAssignees", "analysisExtractInsights", "analysisExtractRisks", "analysisInferImplicitTasks"})
        store.setValue(QString::fromLatin1(key), true);
    store.setValue(QStringLiteral("analysisBulletDensity"), 0.5);
    // An empty text stands for no custom instructions, which also brings the character count back
    // to zero.
    store.setValue(QStringLiteral("analysisCustomInstructions"), QString());
    store.setValue(QStringLiteral("analysisAutoAnalyzeRecordings"), false);
}

}  // namespace tanvo
