#include "views/ledger/DecisionLedgerRows.h"

namespace tanvo {

DecisionLedgerEntry DecisionLedgerEntry::header(const GroupedSection& section)
{
    DecisionLedgerEntry row;
    row.kind = Kind::header;
    row.rowKey = QStringLiteral("month:") + section.title;
    row.title = section.title;
    row.count = section.entries.size();
    return row;
}

DecisionLedgerEntry DecisionLedgerEntry::card(const DecisionEntry& entry, bool isLastInGroup)
{
    DecisionLedgerEntry row;
    row.kind = Kind::card;
    row.rowKey = entry.id();
    row.entry = entry;
    row.isLastInGroup = isLastInGroup;
    return row;
}

bool DecisionLedgerEntry::sameContent(const DecisionLedgerEntry& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == Kind::header)
        return title == other.title && count == other.count;
    if (isLastInGroup != other.isLastInGroup || !(entry.decision == other.entry.decision))
        return false;
    const MeetingSnapshot& a = *entry.meeting;
    const MeetingSnapshot& b = *other.entry.meeting;
    return a.title == b.title && a.projectName == b.projectName && a.clientName == b.clientName
           && entry.ledgerDate() == other.entry.ledgerDate();
}

DecisionLedgerRows::DecisionLedgerRows(QObject* parent) : KeyedListModel(parent) {}

QHash<int, QByteArray> DecisionLedgerRows::roleNames() const
{
    return {
        {KindRole, "kind"},
        {TitleRole, "title"},
        {CountRole, "count"},
        {EntryIDRole, "entryID"},
        {DescriptionRole, "decisionText"},
        {MadeByRole, "madeBy"},
        {DateTextRole, "dateText"},
        {MeetingTitleRole, "meetingTitle"},
        {ProjectNameRole, "projectName"},
        {ClientNameRole, "clientName"},
        {IsSelectedRole, "isSelected"},
        {IsLastInGroupRole, "isLastInGroup"},
    };
}

QVariant DecisionLedgerRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const DecisionLedgerEntry& row = m_entries[index.row()];
    const bool isHeader = row.kind == DecisionLedgerEntry::Kind::header;
    switch (role) {
    case KindRole: return isHeader ? QStringLiteral("header") : QStringLiteral("card");
    case TitleRole: return row.title;
    case CountRole: return int(row.count);
    case IsSelectedRole: return !isHeader && row.rowKey == m_selectedID;
    case IsLastInGroupRole: return row.isLastInGroup;
    default: break;
    }
    if (isHeader)
        return QString();
    const Decision& decision = row.entry.decision;
    const MeetingSnapshot& meeting = *row.entry.meeting;
    switch (role) {
    case EntryIDRole: return row.rowKey;
    case DescriptionRole: return decision.description;
    case MadeByRole: return decision.madeBy.value_or(QString());
    case DateTextRole: return m_dateFormat.format(row.entry.ledgerDate());
    case MeetingTitleRole: return meeting.title;
    case ProjectNameRole: return meeting.projectName;
    case ClientNameRole: return meeting.clientName;
    default: return {};
    }
}

QList<DecisionLedgerEntry> DecisionLedgerRows::entriesOf(const QList<GroupedSection>& grouped)
{
    QList<DecisionLedgerEntry> rows;
    for (const GroupedSection& section : grouped) {
        rows.append(DecisionLedgerEntry::header(section));
        for (qsizetype i = 0; i < section.entries.size(); ++i)
            rows.append(DecisionLedgerEntry::card(section.entries[i], i + 1 == section.entries.size()));
    }
    return rows;
}

void DecisionLedgerRows::setSelectedID(const QString& id)
{
    if (id == m_selectedID)
        return;
    const QString previous = std::exchange(m_selectedID, id);
    rowChanged(rowOfKey(previous), {IsSelectedRole});
    rowChanged(rowOfKey(m_selectedID), {IsSelectedRole});
}

}  // namespace tanvo
