#pragma once

// The grouped list of the Action Items page as the view draws it, one row per line: for each
// client section its header, then, unless the section is collapsed, for each meeting its header
// followed by one row per action item. A new filter or search resets the model; a change of the
// stored items or of a collapsed section changes just the rows it touches (see KeyedListModel).
// An item row carries only what identifies the item and the colour of its chips: the row view
// reads the item itself from its meeting. A change the page worked out for one meeting replaces
// the rows of that meeting's block and its section's header only (`replaceRows`).

#include "views/actionitems/ActionItemsDerivation.h"
#include "views/shared/KeyedListModel.h"

#include <QQmlEngine>

namespace tanvo {

enum class ActionItemsRowKind { client, meeting, item };

// What identifies a row: a client header by its key, a meeting header by its client's key and
// its meeting, an item by its meeting, its id and how many items of that id come before it.
struct ActionItemsRowKey {
    ActionItemsRowKind kind = ActionItemsRowKind::item;
    QString clientKey;
    QUuid meetingID;
    QUuid itemID;
    int occurrence = 0;

    friend bool operator==(const ActionItemsRowKey&, const ActionItemsRowKey&) = default;
    friend size_t qHash(const ActionItemsRowKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, int(key.kind), key.clientKey, key.meetingID, key.itemID, key.occurrence);
    }
};

struct ActionItemsRowEntry {
    using Kind = ActionItemsRowKind;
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

    ActionItemsRowKey key() const;
    bool sameContent(const ActionItemsRowEntry& other) const;
};

}  // namespace tanvo

// Moved as bytes in its list: a row removed from tens of thousands moved each one after it
// field by field.
Q_DECLARE_TYPEINFO(tanvo::ActionItemsRowEntry, Q_RELOCATABLE_TYPE);

namespace tanvo {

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
    // The header of a section, and the rows of one of its meeting blocks (its header, then its
    // items), as `entriesFor` makes them.
    static ActionItemsRowEntry headerEntry(const ActionItemsClientGroup& group, bool isCollapsed, bool isFirstSection);
    static void appendBlock(QList<ActionItemsRowEntry>& entries, const ActionItemsClientGroup& group,
                            const ActionItemsMeetingGroup& meeting);
    // How many rows a section or a meeting block takes.
    static qsizetype sectionRowCount(const ActionItemsClientGroup& group, bool isCollapsed);
    static qsizetype blockRowCount(const ActionItemsMeetingGroup& meeting) { return 1 + meeting.itemIndexes.size(); }

    // Shows `rows` in place of the `count` rows from `first`: what one saved meeting changed.
    void replaceRows(qsizetype first, qsizetype count, QList<ActionItemsRowEntry> rows)
    {
        KeyedListModel::replaceRows(first, count, std::move(rows));
    }
    // The meeting header's date: abbreviated date and shortened time in the user's locale.
    static QString meetingDateText(const QDateTime& date);
};

}  // namespace tanvo
