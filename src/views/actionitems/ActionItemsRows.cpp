/*
 * Flattens grouped action items into one list of rows and serves each row to QML by role.
 * `entriesFor` walks the sections in order, takes each header from `headerEntry` and, unless the
 * section is collapsed, the rows of its meetings from `appendBlock`. `sectionRowCount` predicts
 * the same layout without building it, so a change to what a block contains must be made in both.
 * `key` tells which row is which, while `sameContent` tells whether two versions of a row differ
 * in what they show.
 */
#include "views/actionitems/ActionItemsRows.h"

#include "platform/DateFormat.h"
#include "platform/Ids.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace tanvo {

// Fields that don't identify the kind stay empty. An item's key leaves out the client, though the
// row carries it, so the item keeps its identity when its meeting moves to another section.
ActionItemsRowKey ActionItemsRowEntry::key() const
{
    switch (kind) {
    case Kind::client: return {kind, clientKey, {}, {}, 0};
    case Kind::meeting: return {kind, clientKey, meetingID, {}, 0};
    case Kind::item: return {kind, {}, meetingID, itemID, occurrence};
    }
    return {};
}

// Compares the fields that matter to the row's kind. A field added to a row must be added here
// too, or a change in it goes unnoticed. An item row holds none of the item's text, so editing
// that text leaves the row equal.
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
    // `isValid` already rules out negative rows, so just the upper end is left to check.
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
    // An empty colour stays empty instead of becoming a lone "#"; "34C759" becomes "#34C759".
    case AccentRole: return entry.accentHex.isEmpty() ? QString() : u'#' + entry.accentHex;
    // Client headers have no meeting: they give empty text, not a UUID of zeros.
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
    // A skeleton names the wanted fields, not their order; `j` asks for the hour in the locale's
    // own 12 or 24 hour cycle.
    return DateFormat::withSkeleton(date, QStringLiteral("yMMMdjmm"));
}

// The counts come from the group and not from built rows, so a collapsed section still reports its
// items.
ActionItemsRowEntry ActionItemsRows::headerEntry(const ActionItemsClientGroup& group, bool isCollapsed, bool isFirstSection)
{
    ActionItemsRowEntry header;
    header.kind = ActionItemsRowEntry::Kind::client;
    header.clientKey = group.clientKey;
    header.displayName = group.displayName;
    header.iconName = group.iconName;
    header.totalCount = group.totalCount();
    header.openCount = group.openCount();
    header.isCollapsed = isCollapsed;
    header.isFirstSection = isFirstSection;
    header.accentHex = group.accentHex;
    return header;
}

void ActionItemsRows::appendBlock(QList<ActionItemsRowEntry>& entries, const ActionItemsClientGroup& group,
                                  const ActionItemsMeetingGroup& meeting)
{
    ActionItemsRowEntry block;
    block.kind = ActionItemsRowEntry::Kind::meeting;
    block.clientKey = group.clientKey;
    block.accentHex = group.accentHex;
    block.meetingID = meeting.meetingID;
    block.title = meeting.title;
    block.date = meeting.date;
    block.itemCount = meeting.itemIndexes.size();
    entries.append(std::move(block));
    // A meeting holds a handful of items: their ids are told apart without a table, unless it
    // holds many.
    QHash<QUuid, int> seen;
    // At 16 items the scan makes at most 0 + 1 + ... + 15 = 120 comparisons; from 17 on the hash
    // takes over. Both ways must number the items alike, since the number is part of the row's
    // key.
    const bool countsInTable = meeting.itemIndexes.size() > 16;
    // Taken after the header was appended, so the scan sees neither the header nor the blocks of
    // earlier meetings.
    const qsizetype firstRow = entries.size();
    for (const qsizetype index : meeting.itemIndexes) {
        ActionItemsRowEntry row;
        row.kind = ActionItemsRowEntry::Kind::item;
        row.clientKey = group.clientKey;
        row.accentHex = group.accentHex;
        row.meetingID = meeting.meetingID;
        // The indexes point into the meeting's own item list and aren't checked here, so they must
        // match that list as it is now.
        row.itemID = meeting.meeting->items[index].id;
        if (countsInTable) {
            // A new id starts at 0 in the hash: the ids A, B, A get the occurrences 0, 0, 1.
            row.occurrence = seen[row.itemID]++;
        } else {
            for (qsizetype earlier = firstRow; earlier < entries.size(); ++earlier)
                row.occurrence += entries[earlier].itemID == row.itemID ? 1 : 0;
        }
        row.isFirstItem = entries.size() == firstRow;
        entries.append(std::move(row));
    }
}

// An open section with meetings of 3 and 1 items takes 1 + (1 + 3) + (1 + 1) = 7 rows; collapsed,
// it takes 1.
qsizetype ActionItemsRows::sectionRowCount(const ActionItemsClientGroup& group, bool isCollapsed)
{
    qsizetype rows = 1;
    if (!isCollapsed) {
        for (const ActionItemsMeetingGroup& meeting : group.meetings)
            rows += blockRowCount(meeting);
    }
    return rows;
}

QList<ActionItemsRowEntry> ActionItemsRows::entriesFor(const QList<ActionItemsClientGroup>& groups, const QSet<QString>& collapsed)
{
    // Counted first so that the list is allocated once, however many rows follow.
    qsizetype rows = 0;
    for (const ActionItemsClientGroup& group : groups)
        rows += sectionRowCount(group, collapsed.contains(group.clientKey));
    QList<ActionItemsRowEntry> entries;
    entries.reserve(rows);
    for (const ActionItemsClientGroup& group : groups) {
        const bool isCollapsed = collapsed.contains(group.clientKey);
        // `isEmpty` is evaluated before the append, so it is true for the first section alone.
        entries.append(headerEntry(group, isCollapsed, entries.isEmpty()));
        if (isCollapsed)
            continue;
        for (const ActionItemsMeetingGroup& meeting : group.meetings)
            appendBlock(entries, group, meeting);
    }
    return entries;
}

}  // namespace tanvo
