/*
 * Flattens month sections into one list of header and card rows and answers the view's questions
 * about each row by role. entriesOf() is static and reads only its argument, so rows can be built
 * apart from any model object. The row key ties the parts together: a card's key is its entry's
 * id, which is also what the selection holds and what the view gets as `entryID`. sameContent()
 * decides whether two rows would look alike.
 */
#include "views/ledger/DecisionLedgerRows.h"

#include "platform/ParallelMap.h"

#include <algorithm>

namespace tanvo {

DecisionLedgerEntry DecisionLedgerEntry::header(const GroupedSection& section)
{
    DecisionLedgerEntry row;
    row.kind = Kind::header;
    // The prefix keeps header keys apart from card keys, which start with a UUID's text. `entry`
    // stays at its default here, so a header row has a null meeting pointer.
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
    // Compares what a card shows, not the whole snapshot: a new client id with the same client
    // name is no difference. A role added to data() from another meeting field needs that field
    // here as well.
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
    // Computed from the key on each query, so the selection is not stored in the rows and plays no
    // part in sameContent().
    case IsSelectedRole: return !isHeader && row.rowKey == m_selectedID;
    case IsLastInGroupRole: return row.isLastInGroup;
    default: break;
    }
    // Has to come before the meeting is dereferenced below, as header rows have none.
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
    // The cards (each with its key of two identifiers' texts) are made in pieces on every core:
    // one after the other, those of a hundred thousand decisions were most of a ledger's run.
    constexpr qsizetype pieceRows = 1024;
    // A half-open run of entries within one section. A section of 2500 entries gives 0 to 1024,
    // 1024 to 2048 and 2048 to 2500; an empty section gives no piece.
    struct Piece {
        qsizetype section;
        qsizetype from;
        qsizetype to;
    };
    QList<qsizetype> starts;
    QList<Piece> pieces;
    qsizetype total = 0;
    for (qsizetype at = 0; at < grouped.size(); ++at) {
        const qsizetype count = grouped[at].entries.size();
        // Row index of the section's header. Sections of 3 and 2 entries start at 0 and 4 and make
        // 7 rows in all, with the second one's cards at 5 and 6.
        starts.append(total);
        total += 1 + count;
        for (qsizetype from = 0; from < count; from += pieceRows)
            pieces.append({at, from, std::min(count, from + pieceRows)});
    }
    QList<DecisionLedgerEntry> rows(total);
    // Detached once here: the pieces write their own rows only.
    DecisionLedgerEntry* const filled = rows.data();
    for (qsizetype at = 0; at < grouped.size(); ++at)
        filled[starts[at]] = DecisionLedgerEntry::header(grouped[at]);
    // The pieces use this function's locals by reference and `rows` is returned next, so the call
    // must not come back before all of them are done.
    Parallel::forEachIndex(pieces.size(), [&](qsizetype index) {
        const Piece& piece = pieces[index];
        const QList<DecisionEntry>& entries = grouped[piece.section].entries;
        // "Last" is judged against the whole section, so the final card of an inner piece is not
        // marked.
        for (qsizetype i = piece.from; i < piece.to; ++i)
            filled[starts[piece.section] + 1 + i] = DecisionLedgerEntry::card(entries[i], i + 1 == entries.size());
    });
    return rows;
}

void DecisionLedgerRows::setSelectedID(const QString& id)
{
    if (id == m_selectedID)
        return;
    // The new id is stored before either row is announced, so a view that reads data() in response
    // already sees the new selection.
    const QString previous = std::exchange(m_selectedID, id);
    rowChanged(rowOfKey(previous), {IsSelectedRole});
    rowChanged(rowOfKey(m_selectedID), {IsSelectedRole});
}

}  // namespace tanvo
