/*
 * Exposes the flat list of headers and person rows to QML by role. data reads one value from the
 * entry at the index, roleNames gives the names delegates bind to, and headerOfRow searches the
 * same entries upwards for a section's header. A new role has to be added to the enum, to data and
 * to roleNames before a delegate can read it by name.
 */
#include "views/people/PeopleListRows.h"

#include <QVariantMap>

#include <algorithm>

namespace tanvo {

// Compares every field of PeopleListEntry, the selection mark and section state included; a new
// field has to be added here, or two entries that differ only in it count as the same.
bool PeopleListEntry::sameContent(const PeopleListEntry& other) const
{
    return isHeader == other.isHeader && letter == other.letter && count == other.count && isExpanded == other.isExpanded
           && id == other.id && displayName == other.displayName && subtitle == other.subtitle
           && thirdLine == other.thirdLine && meetingCount == other.meetingCount && isFavorite == other.isFavorite
           && initials == other.initials && avatarColor == other.avatarColor && isSelected == other.isSelected
           && hasEmail == other.hasEmail;
}

QVariant PeopleListRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const PeopleListEntry& entry = m_entries[index.row()];
    switch (role) {
    case IsHeaderRole:
        return entry.isHeader;
    case LetterRole:
        return entry.letter;
    case CountRole:
        return entry.count;
    case IsExpandedRole:
        return entry.isExpanded;
    case RecordIDRole:
        return entry.id;
    case DisplayNameRole:
        return entry.displayName;
    case SubtitleRole:
        return entry.subtitle;
    case ThirdLineRole:
        return entry.thirdLine;
    case MeetingCountRole:
        return entry.meetingCount;
    case BadgeUnitRole:
        // Zero takes the plural too: 0 and 2 give "mtgs", 1 gives "mtg".
        return entry.meetingCount == 1 ? QStringLiteral("mtg") : QStringLiteral("mtgs");
    case IsFavoriteRole:
        return entry.isFavorite;
    case InitialsRole:
        return entry.initials;
    case AvatarColorRole:
        return entry.avatarColor;
    case IsSelectedRole:
        return entry.isSelected;
    case HasEmailRole:
        return entry.hasEmail;
    default:
        return {};
    }
}

QHash<int, QByteArray> PeopleListRows::roleNames() const
{
    return {{IsHeaderRole, "isHeader"},         {LetterRole, "letter"},         {CountRole, "count"},
            {IsExpandedRole, "isExpanded"},     {RecordIDRole, "recordID"},     {DisplayNameRole, "displayName"},
            {SubtitleRole, "subtitle"},         {ThirdLineRole, "thirdLine"},   {MeetingCountRole, "meetingCount"},
            {BadgeUnitRole, "badgeUnit"},       {IsFavoriteRole, "isFavorite"}, {InitialsRole, "initials"},
            {AvatarColorRole, "avatarColor"},   {IsSelectedRole, "isSelected"}, {HasEmailRole, "hasEmail"}};
}

QVariantMap PeopleListRows::headerOfRow(int row) const
{
    // A row past the end starts from the last entry, and a negative row or an empty list skips the
    // loop. With headers at rows 0 and 3, row 2 steps back to 0, while row 3 finds itself.
    for (int i = std::min(row, int(m_entries.size()) - 1); i >= 0; --i) {
        const PeopleListEntry& entry = m_entries[i];
        if (entry.isHeader)
            return {{QStringLiteral("letter"), entry.letter}, {QStringLiteral("count"), entry.count},
                    {QStringLiteral("isExpanded"), entry.isExpanded}};
    }
    return {};
}

}  // namespace tanvo
