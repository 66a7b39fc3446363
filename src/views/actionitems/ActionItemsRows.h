#pragma once

// The grouped list of the Action Items page as the view draws it, one row per line: for each
// client section its header, then, unless the section is collapsed, for each meeting its header
// followed by one row per action item. A new filter or search resets the model; a change of the
// stored items or of a collapsed section changes just the rows it touches (see KeyedListModel).
// An item row carries only what identifies the item and the colour of its chips: the row view
// reads the item itself from its meeting.

#include "views/actionitems/ActionItemsDerivation.h"
#include "views/shared/KeyedListModel.h"

#include <QQmlEngine>

namespace tanvo {

struct ActionItemsRowEntry {
    enum class Kind { client, meeting, item };
    Kind kind = Kind::item;
    QString clientKey;
    // Client header.
    QString displayName;
    QString iconName;
    qsizetype totalCount = 0;
    qsizetype openCount = 0;
    bool isCollapsed = false;
    bool isFirstSection = false;
    // Client header, meeting header and item: the section's colour (6 hex digits, or empty for
    // the secondary label colour).
    QString accentHex;
    // Meeting header and item.
    QUuid meetingID;
    QString title;
    std::optional<QDateTime> date;  // formatted only when a row shows it
    qsizetype itemCount = 0;
    // Item.
    QUuid itemID;
    int occurrence = 0;  // how many items of the same id come before it in its meeting block
    bool isFirstItem = false;  // the first row under its meeting header

    QString key() const;
    bool sameContent(const ActionItemsRowEntry& other) const;
};

class ActionItemsRows : public KeyedListModel<ActionItemsRowEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        ClientKeyRole,
        DisplayNameRole,
        IconNameRole,
        TotalCountRole,
        OpenCountRole,
        IsCollapsedRole,
        IsFirstSectionRole,
        AccentRole,  // "#RRGGBB", or empty for the secondary label colour
        MeetingIDRole,
        TitleRole,
        DateTextRole,
        ItemCountRole,
        ItemIDRole,
        IsFirstItemRole,
    };
    enum class UpdateKind { newQuery, sameQuery };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(QList<ActionItemsRowEntry> entries, UpdateKind kind)
    {
        replaceEntries(std::move(entries), kind == UpdateKind::sameQuery);
    }

    // The rows of `groups`: a collapsed section (by its key in `collapsed`) shows its header only.
    static QList<ActionItemsRowEntry> entriesFor(const QList<ActionItemsClientGroup>& groups, const QSet<QString>& collapsed);
    // The meeting header's date: abbreviated date and shortened time in the user's locale.
    static QString meetingDateText(const QDateTime& date);
};

}  // namespace tanvo
