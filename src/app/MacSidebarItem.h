#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace tanvo {

// The thirteen sections of the main window, in sidebar order. The title is also the raw value.
enum class MacSidebarItem {
    today,
    meetings,
    favorites,
    actionItems,
    commitments,
    decisions,
    followUps,
    analytics,
    chat,
    notes,
    contacts,
    clients,
    projects,
};

namespace MacSidebarItems {
const QList<MacSidebarItem>& allCases();
QString title(MacSidebarItem item);
QString icon(MacSidebarItem item);
QColor color(MacSidebarItem item);
// The section whose title is exactly `rawValue`, or nothing.
std::optional<MacSidebarItem> fromRawValue(const QString& rawValue);
}  // namespace MacSidebarItems

// The sections as a list for the sidebar: one row per section, in order.
class MacSidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role { TitleRole = Qt::UserRole + 1, IconRole, AccentColorRole, SectionRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

}  // namespace tanvo
