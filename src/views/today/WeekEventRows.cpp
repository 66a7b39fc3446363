#include "views/today/WeekEventRows.h"

#include "platform/ColorHex.h"
#include "views/today/TodayCards.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tanvo {

namespace {

enum Role { rowIdRole = Qt::UserRole + 1, entryIdRole, titleRole, timeTextRole, attendeeCountRole, statusSymbolRole, statusColorRole, statusTextRole };

// More rows out of their place than this after a change, and the list is laid out anew instead of
// moving them one by one.
constexpr qsizetype maximumMoves = 64;

// Whether a row shows the same on both sides of a change.
bool showsTheSame(const WeekEventRows::Row& a, const CalendarEvent& eventA, const WeekEventRows::Row& b, const CalendarEvent& eventB)
{
    return a.status == b.status && a.attendeeCount == b.attendeeCount && a.entryId == b.entryId && eventA.title == eventB.title
           && eventA.startDate == eventB.startDate;
}

}  // namespace

WeekEventRows::WeekEventRows(QObject* parent) : QAbstractListModel(parent), m_events(std::make_shared<const QList<CalendarEvent>>()) {}

int WeekEventRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> WeekEventRows::roleNames() const
{
    return {{rowIdRole, "rowId"},
            {entryIdRole, "entryId"},
            {titleRole, "title"},
            {timeTextRole, "timeText"},
            {attendeeCountRole, "attendeeCount"},
            {statusSymbolRole, "statusSymbol"},
            {statusColorRole, "statusColor"},
            {statusTextRole, "statusText"}};
}

QVariant WeekEventRows::roleValue(const Row& row, const QList<CalendarEvent>& events, int role) const
{
    const CalendarEvent& event = events.at(row.event);
    switch (role) {
    case rowIdRole: return row.rowId;
    case entryIdRole: return row.entryId;
    case titleRole: return event.title.value_or(QStringLiteral("Untitled meeting"));
    case timeTextRole: return event.startDate ? today::clockText(*event.startDate) : QString();
    case attendeeCountRole: return row.attendeeCount >= 2 ? QString::number(row.attendeeCount) : QString();
    case statusSymbolRole: return today::prepStatusStyle(row.status).symbol;
    case statusColorRole: return colorFromHex(today::prepStatusStyle(row.status).colorHex);
    case statusTextRole: return today::prepStatusStyle(row.status).text;
    default: return {};
    }
}

QVariant WeekEventRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    return roleValue(m_rows[index.row()], *m_events, role);
}

QVariant WeekEventRows::value(int row, const QByteArray& role) const
{
    return row >= 0 && row < m_rows.size() ? roleValue(m_rows[row], *m_events, roleNames().key(role)) : QVariant();
}

void WeekEventRows::setRows(Events events, const QList<Row>& rows)
{
    const qsizetype before = m_rows.size();
    QHash<QString, qsizetype> wanted;
    wanted.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        wanted.insert(rows[i].rowId, i);

    // Runs of rows that go leave together.
    for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
        if (wanted.contains(m_rows[last].rowId))
            continue;
        qsizetype first = last;
        while (first > 0 && !wanted.contains(m_rows[first - 1].rowId))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }

    // The rows that stay, where they belong among themselves: the rows of the new list in order.
    QList<qsizetype> kept;
    kept.reserve(m_rows.size());
    for (const Row& row : std::as_const(m_rows))
        kept.append(wanted.value(row.rowId));
    QList<qsizetype> order = kept;
    std::sort(order.begin(), order.end());
    qsizetype outOfPlace = 0;
    for (qsizetype p = 0; p < kept.size(); ++p)
        outOfPlace += kept[p] != order[p] ? 1 : 0;
    if (outOfPlace > maximumMoves) {
        beginResetModel();
        m_rows.clear();
        for (const qsizetype target : std::as_const(order))
            m_rows.append(rows[target]);
        m_events = std::move(events);
        endResetModel();
    } else {
        for (qsizetype p = 0; p < kept.size(); ++p) {
            if (kept[p] == order[p])
                continue;
            const qsizetype from = std::find(kept.begin() + p + 1, kept.end(), order[p]) - kept.begin();
            beginMoveRows({}, int(from), int(from), {}, int(p));
            m_rows.move(from, p);
            kept.move(from, p);
            endMoveRows();
        }
        // Each takes its new values; views are told of those that show differently.
        QList<qsizetype> changed;
        for (qsizetype p = 0; p < m_rows.size(); ++p) {
            const Row& next = rows[order[p]];
            if (!showsTheSame(m_rows[p], m_events->at(m_rows[p].event), next, events->at(next.event)))
                changed.append(p);
            m_rows[p] = next;
        }
        m_events = std::move(events);
        for (const qsizetype p : std::as_const(changed))
            emit dataChanged(index(int(p)), index(int(p)));
    }

    // The new rows wait, in their order.
    m_target = rows;
    m_waiting.clear();
    m_nextWaiting = 0;
    QSet<qsizetype> present(order.begin(), order.end());
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!present.contains(i))
            m_waiting.append(i);
    if (m_rows.size() != before)
        emit countChanged();
}

int WeekEventRows::addWaiting(int budget)
{
    int added = 0;
    while (added < budget && hasWaiting()) {
        // Each waiting row's place is its place in the new list: every row before it there is
        // shown by now (those that stayed, and the new ones before it, brought in first).
        const qsizetype first = m_waiting[m_nextWaiting];
        qsizetype last = first;
        qsizetype next = m_nextWaiting + 1;
        while (next < m_waiting.size() && m_waiting[next] == last + 1 && added + (last - first + 1) < budget) {
            ++last;
            ++next;
        }
        beginInsertRows({}, int(first), int(last));
        m_rows.insert(first, last - first + 1, Row{});
        std::copy(m_target.begin() + first, m_target.begin() + last + 1, m_rows.begin() + first);
        endInsertRows();
        added += int(last - first + 1);
        m_nextWaiting = next;
    }
    if (added > 0)
        emit countChanged();
    return added;
}

}  // namespace tanvo
