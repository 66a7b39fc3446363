/*
 * Maps the settings window's tabs between enum value, title, symbol and position, and holds the
 * selected one. allTabs gives the order in which tabs() hands the entries to QML and in which
 * fromRawValue searches. The selection travels as a plain index that setSelectedTabIndex casts
 * straight to the enum, so allTabs and the enum declaration must keep the same order.
 */
#include "views/settings/MacSettingsViewModel.h"

namespace tanvo {

// A tab left out of this list gets no entry in tabs(), is not found by fromRawValue and shortens
// the index range that setSelectedTabIndex accepts.
QList<MacSettingsViewModel::SettingsTab> MacSettingsViewModel::allTabs()
{
    return {SettingsTab::general, SettingsTab::ai,         SettingsTab::analysis, SettingsTab::personas,
            SettingsTab::speech,  SettingsTab::openrouter, SettingsTab::advanced, SettingsTab::about};
}

QString MacSettingsViewModel::rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("General");
    case SettingsTab::ai: return QStringLiteral("AI Models");
    case SettingsTab::analysis: return QStringLiteral("Analysis");
    case SettingsTab::personas: return QStringLiteral("Personas");
    case SettingsTab::speech: return QStringLiteral("Speech");
    case SettingsTab::openrouter: return QStringLiteral("OpenRouter");
    case SettingsTab::advanced: return QStringLiteral("Advanced");
    case SettingsTab::about: return QStringLiteral("About");
    }
    return {};
}

std::optional<MacSettingsViewModel::SettingsTab> MacSettingsViewModel::fromRawValue(const QString& text)
{
    // The match is exact and case-sensitive: "AI Models" gives ai, while "ai models" gives
    // nullopt.
    for (SettingsTab tab : allTabs()) {
        if (rawValue(tab) == text)
            return tab;
    }
    return std::nullopt;
}

QString MacSettingsViewModel::symbolName(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gearshape");
    case SettingsTab::ai: return QStringLiteral("cpu");
    case SettingsTab::analysis: return QStringLiteral("sparkles");
    case SettingsTab::personas: return QStringLiteral("theatermasks");
    case SettingsTab::speech: return QStringLiteral("waveform");
    case SettingsTab::openrouter: return QStringLiteral("cloud.fill");
    case SettingsTab::advanced: return QStringLiteral("wrench.and.screwdriver");
    case SettingsTab::about: return QStringLiteral("info.circle");
    }
    return {};
}

MacSettingsViewModel::MacSettingsViewModel(QObject* parent) : QObject(parent) {}

void MacSettingsViewModel::setSelectedTabIndex(int index)
{
    // An index outside 0 to 7, or the one already selected, changes nothing and emits nothing;
    // index 4 selects speech.
    if (index < 0 || index >= allTabs().size() || index == int(m_selected))
        return;
    m_selected = SettingsTab(index);
    emit selectedTabChanged();
}

QVariantList MacSettingsViewModel::tabs() const
{
    QVariantList list;
    for (SettingsTab tab : allTabs())
        list.append(QVariantMap{{QStringLiteral("title"), rawValue(tab)}, {QStringLiteral("symbol"), symbolName(tab)}});
    return list;
}

}  // namespace tanvo
