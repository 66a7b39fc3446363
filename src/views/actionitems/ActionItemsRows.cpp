#include "views/actionitems/ActionItemsRows.h"

#include "platform/DateFormat.h"
#include "platform/Ids.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace tanvo {

QString ActionItemsRowEntry::key() const
{
    switch (kind) {
    case Kind::client: return QStringLiteral("client:") + clientKey;
    case Kind::meeting: return QStringLiteral("meeting:") + clientKey + u':' + uuidText(meetingID);
    case Kind::item:
        return QStringLiteral("item:") + uuidText(meetingID) + u':' + uuidText(itemID)
               + (occurrence > 0 ? u'#' + QString::number(occurrence) : QString());
    }
    return {};
}

bool ActionItemsRowEntry::sameContent(const ActionItemsRowEntry& other) const
{
    if (kind != other.kind || accentHex != other.accentHex)
        return false;
    switch (kind) {
    case Kind::client:
        return displayName == other.displayName && iconName == other.iconName && totalCount == other.totalCount
               && openCount == other.openCount && isCollapsed == other.isCollapsed && isFirstSection == other.isFirstSection;
    case Kind::meeting: return title == other.title && date == other.date && itemCount == other.itemCount;
    case Kind::item: return meetingID == other.meetingID && itemID == other.itemID && isFirstItem == other.isFirstItem;
    }
    return false;
}

QHash<int, QByteArray> ActionItemsRows::roleNames() const
{
    return {
        {KindRole, "kind"},
        {ClientKeyRole, "clientKey"},
        {DisplayNameRole, "displayName"},
        {IconNameRole, "iconName"},
        {TotalCountRole, "totalCount"},
        {OpenCountRole, "openCount"},
        {IsCollapsedRole, "isCollapsed"},
        {IsFirstSectionRole, "isFirstSection"},
        {AccentRole, "accent"},
        {MeetingIDRole, "meetingID"},
        {TitleRole, "title"},
        {DateTextRole, "dateText"},
        {ItemCountRole, "itemCount"},
        {ItemIDRole, "itemID"},
        {IsFirstItemRole, "isFirstItem"},
    };
}

QVariant ActionItemsRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ActionItemsRowEntry& entry = m_entries[index.row()];
    switch (role) {
    case KindRole:
        switch (entry.kind) {
        case ActionItemsRowEntry::Kind::client: return QStringLiteral("client");
        case ActionItemsRowEntry::Kind::meeting: return QStringLiteral("meeting");
        case ActionItemsRowEntry::Kind::item: return QStringLiteral("item");
        }
        return {};
    case ClientKeyRole: return entry.clientKey;
    case DisplayNameRole: return entry.displayName;
    case IconNameRole: return entry.iconName;
    case TotalCountRole: return int(entry.totalCount);
    case OpenCountRole: return int(entry.openCount);
    case IsCollapsedRole: return entry.isCollapsed;
    case IsFirstSectionRole: return entry.isFirstSection;
    case AccentRole: return entry.accentHex.isEmpty() ? QString() : u'#' + entry.accentHex;
    case MeetingIDRole: return entry.meetingID.isNull() ? QString() : uuidText(entry.meetingID);
    case TitleRole: return entry.title;
    case DateTextRole: return entry.date ? meetingDateText(*entry.date) : QString();
    case ItemCountRole: return int(entry.itemCount);
    case ItemIDRole: return entry.itemID.isNull() ? QString() : uuidText(entry.itemID);
    case IsFirstItemRole: return entry.isFirstItem;
    default: return {};
    }
}

QString ActionItemsRows::meetingDateText(const QDateTime& date)
{
    return DateFormat::withSkeleton(date, QStringLiteral("yMMMdjmm"));
}

QList<ActionItemsRowEntry> ActionItemsRows::entriesFor(const QList<ActionItemsClientGroup>& groups, const QSet<QString>& collapsed)
{
    qsizetype rowCount = 0;
    for (const ActionItemsClientGroup& group : groups) {
        ++rowCount;
        if (!collapsed.contains(group.clientKey)) {
            for (const ActionItemsMeetingGroup& meeting : group.meetings)
                rowCount += 1 + meeting.itemIndexes.size();
        }
    }
    QList<ActionItemsRowEntry> entries;
    entries.reserve(rowCount);
    for (const ActionItemsClientGroup& group : groups) {
        ActionItemsRowEntry header;
        header.kind = ActionItemsRowEntry::Kind::client;
        header.clientKey = group.clientKey;
        header.displayName = group.displayName;
        header.iconName = group.iconName;
        header.totalCount = group.totalCount();
        header.openCount = group.openCount();
        header.isCollapsed = collapsed.contains(group.clientKey);
        header.isFirstSection = entries.isEmpty();
        header.accentHex = group.accentHex;
        entries.append(header);
        if (header.isCollapsed)
            continue;
        for (const ActionItemsMeetingGroup& meeting : group.meetings) {
            ActionItemsRowEntry block;
            block.kind = ActionItemsRowEntry::Kind::meeting;
            block.clientKey = group.clientKey;
            block.accentHex = group.accentHex;
            block.meetingID = meeting.meetingID;
            block.title = meeting.title;
            block.date = meeting.date;
            block.itemCount = meeting.itemIndexes.size();
            entries.append(std::move(block));
            // A meeting holds a handful of items: their ids are told apart without a table,
            // unless it holds many.
            QHash<QUuid, int> seen;
            const bool countsInTable = meeting.itemIndexes.size() > 16;
            const qsizetype firstRow = entries.size();
            for (const qsizetype index : meeting.itemIndexes) {
                ActionItemsRowEntry row;
                row.kind = ActionItemsRowEntry::Kind::item;
                row.clientKey = group.clientKey;
                row.accentHex = group.accentHex;
                row.meetingID = meeting.meetingID;
                row.itemID = meeting.meeting->items[index].id;
                if (countsInTable) {
                    row.occurrence = seen[row.itemID]++;
                } else {
                    for (qsizetype earlier = firstRow; earlier < entries.size(); ++earlier)
                        row.occurrence += entries[earlier].itemID == row.itemID ? 1 : 0;
                }
                row.isFirstItem = entries.size() == firstRow;
                entries.append(std::move(row));
            }
        }
    }
    return entries;
}

}  // namespace tanvo
