/*
 * Serves rows held as maps and turns a new list into few model signals. setRows first checks that
 * rows can be matched by key, then removes those that left, and then walks the new list from the
 * front, inserting, moving and updating as it goes. resetRows is its fallback, even partway
 * through that walk.
 */
#include "views/shared/KeyedRowsModel.h"

#include <QSet>

#include <algorithm>

namespace tanvo {

KeyedRowsModel::KeyedRowsModel(QByteArrayList roles, QByteArray keyRole, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)), m_keyRole(std::move(keyRole))
{
}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const
{
    // Inverts the numbering of roleNames: Qt::UserRole + 1 is column 0.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[column]));
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i]);
    return names;
}

int KeyedRowsModel::indexOfKey(const QString& key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (keyOf(m_rows[i]) == key)
            return int(i);
    }
    return -1;
}

void KeyedRowsModel::resetRows(const QList<QVariantMap>& rows)
{
    const qsizetype before = m_rows.size();
    if (before == 0 && rows.isEmpty())
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (before != m_rows.size())
        emit countChanged();
}

void KeyedRowsModel::setRows(const QList<QVariantMap>& next)
{
    // A list of thousands (an analysis answer, a long transcript) changes with few signals and
    // no pass over the list per row: rows that go leave in runs, new rows come in runs, changed
    // rows are announced in runs. Lists that cannot be followed row by row start again instead:
    // rows sharing a key, a list of which no row stays, or one reordered beyond a few moves.
    constexpr int maximumMoves = 32;
    const qsizetype before = m_rows.size();
    QSet<QString> nextKeys;
    nextKeys.reserve(next.size());
    for (const QVariantMap& row : next)
        nextKeys.insert(keyOf(row));
    QSet<QString> keys;
    keys.reserve(m_rows.size());
    qsizetype kept = 0;
    for (const QVariantMap& row : std::as_const(m_rows)) {
        const QString key = keyOf(row);
        keys.insert(key);
        kept += nextKeys.contains(key) ? 1 : 0;
    }
    // A repeated key makes its set smaller than its list: keys a, a give one entry for two rows.
    // Rows without a key value share the empty text and count as repeats too.
    if (nextKeys.size() != next.size() || keys.size() != m_rows.size() || (kept == 0 && !m_rows.isEmpty())) {
        resetRows(next);
        return;
    }
    if (m_rows.isEmpty()) {
        if (!next.isEmpty()) {
            beginInsertRows({}, 0, int(next.size()) - 1);
            m_rows = next;
            endInsertRows();
            emit countChanged();
        }
        return;
    }
    // Goes from the end so that earlier rows keep their numbers. With a, b, c, d becoming a, d,
    // rows 1 to 2 leave in one signal.
    for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
        if (nextKeys.contains(keyOf(m_rows[last])))
            continue;
        qsizetype first = last;
        while (first > 0 && !nextKeys.contains(keyOf(m_rows[first - 1])))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
    // Start of a run of changed rows not yet announced, or -1. The run must be announced before an
    // insertion or move shifts row numbers.
    qsizetype changedFrom = -1;
    const auto announceChanged = [&](qsizetype upTo) {
        if (changedFrom >= 0)
            emit dataChanged(index(int(changedFrom)), index(int(upTo)));
        changedFrom = -1;
    };
    int moves = 0;
    // On each pass, the rows before `at` already equal those of `next`, and every model row from
    // there on has a key that is still to come.
    for (qsizetype at = 0; at < next.size();) {
        const QString key = keyOf(next[at]);
        if (at < m_rows.size() && keyOf(m_rows[at]) == key) {
            if (m_rows[at] != next[at]) {
                m_rows[at] = next[at];
                if (changedFrom < 0)
                    changedFrom = at;
            } else {
                announceChanged(at - 1);
            }
            ++at;
            continue;
        }
        announceChanged(at - 1);
        if (!keys.contains(key)) {
            qsizetype end = at + 1;
            while (end < next.size() && !keys.contains(keyOf(next[end])))
                ++end;
            beginInsertRows({}, int(at), int(end - 1));
            // Opening the whole gap at once shifts the rows behind it a single time; the copy then
            // fills it.
            m_rows.insert(at, end - at, QVariantMap());
            std::copy(next.cbegin() + at, next.cbegin() + end, m_rows.begin() + at);
            endInsertRows();
            at = end;
            continue;
        }
        // Rows are only ever pulled up, so bringing the last row to the front is one move, while
        // sending the first row down 40 places takes 40 and ends in a reset.
        if (++moves > maximumMoves) {
            resetRows(next);
            return;
        }
        // The search needs no end check: the key belongs to a kept row, and the rows up to `at`
        // have other keys.
        qsizetype from = at + 1;
        while (keyOf(m_rows[from]) != key)
            ++from;
        // `from` lies below `at`, so the destination row number needs no adjustment for the row
        // taken out.
        beginMoveRows({}, int(from), int(from), {}, int(at));
        m_rows.move(from, at);
        endMoveRows();
        if (m_rows[at] != next[at]) {
            m_rows[at] = next[at];
            // The earlier run was closed before the move, so a new one starts here.
            changedFrom = at;
        }
        ++at;
    }
    // Closes a run that reaches the last row.
    announceChanged(m_rows.size() - 1);
    if (before != m_rows.size())
        emit countChanged();
}

}  // namespace tanvo
