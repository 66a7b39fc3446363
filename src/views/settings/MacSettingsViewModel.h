#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>

namespace tanvo {

// The settings window: its eight tabs in order and the selected one (General when the window
// opens; the choice is not stored).
class MacSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedTab READ selectedTabIndex WRITE setSelectedTabIndex NOTIFY selectedTabChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    enum class SettingsTab { general, ai, analysis, personas, speech, openrouter, advanced, about };
    Q_ENUM(SettingsTab)

    // The tab's raw value, also its title.
    static QString rawValue(SettingsTab tab);
    // Exactly one of the eight titles; none for any other text.
    static std::optional<SettingsTab> fromRawValue(const QString& text);
    static QString symbolName(SettingsTab tab);
    static QList<SettingsTab> allTabs();

    static constexpr int windowWidth = 720;
    static constexpr int windowHeight = 600;

    explicit MacSettingsViewModel(QObject* parent = nullptr);

    SettingsTab selectedTab() const { return m_selected; }
    int selectedTabIndex() const { return int(m_selected); }
    void setSelectedTabIndex(int index);
    // {"title", "symbol"} per tab, in order.
    QVariantList tabs() const;

signals:
    void selectedTabChanged();

private:
    SettingsTab m_selected = SettingsTab::general;
};

}  // namespace tanvo
