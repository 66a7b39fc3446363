/*
 * Serves a flat list of keyed maps to Qt views and turns a whole new list into row signals instead
 * of a model reset. The position of a name in m_roles fixes its role number, which data() and
 * roleNames() both count from Qt::UserRole. setRows() matches old and new rows by "rowId", so ids
 * have to be unique within a list.
 */
#include "integrations/copilot/CopilotListModel.h"

#include <QSet>

namespace tanvo {

namespace {
const QString idRole = QStringLiteral("rowId");
}

CopilotListModel::CopilotListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{
    // Prepending shifts the other roles up by one: {"text"} ends with rowId at Qt::UserRole and
    // text at Qt::UserRole + 1.
    if (!m_roles.contains("rowId"))
        m_roles.prepend("rowId");
}

int CopilotListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CopilotListModel::data(const QModelIndex& index, int role) const
{
    const int column = role - Qt::UserRole;
    // Built-in roles such as Qt::DisplayRole lie below Qt::UserRole, so they give a negative
    // column and yield an invalid QVariant.
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[column]));
}

QHash<int, QByteArray> CopilotListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype at = 0; at < m_roles.size(); ++at)
        names.insert(Qt::UserRole + int(at), m_roles[at]);
    return names;
}

QVariantMap CopilotListModel::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : QVariantMap();
}

qsizetype CopilotListModel::indexOf(const QVariant& id, qsizetype from) const
{
    for (qsizetype at = from; at < m_rows.size(); ++at) {
        if (m_rows[at].value(idRole) == id)
            return at;
    }
    return -1;
}

void CopilotListModel::setRows(const QList<QVariantMap>& rows)
{
    const qsizetype before = m_rows.size();
    QSet<QString> wanted;
    for (const QVariantMap& row : rows)
        wanted.insert(row.value(idRole).toString());
    // Runs of rows that go leave together, and runs of new rows come in together: a list view
    // lays itself out again at every insertion, and a busy day's hundreds of rows inserted one
    // by one held the window for tens of milliseconds.
    for (qsizetype last = m_rows.size() - 1; last >= 0; --last) {
        if (wanted.contains(m_rows[last].value(idRole).toString()))
            continue;
        // Walking from the end keeps the indexes still to be visited valid after a removal.
        qsizetype first = last;
        while (first > 0 && !wanted.contains(m_rows[first - 1].value(idRole).toString()))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
    QSet<QString> present;
    for (const QVariantMap& row : std::as_const(m_rows))
        present.insert(row.value(idRole).toString());
    // At each step rows 0 to at - 1 already equal the target. Going from A, B, C to C, X, A: B is
    // gone by now, C moves from 1 to 0, X is inserted at 1, and A is then in place at 2.
    for (qsizetype at = 0; at < rows.size();) {
        const QVariant id = rows[at].value(idRole);
        const bool inPlace = at < m_rows.size() && m_rows[at].value(idRole) == id;
        const qsizetype found = inPlace || !present.contains(id.toString()) ? -1 : indexOf(id, at + 1);
        if (!inPlace && found < 0) {
            qsizetype end = at + 1;
            while (end < rows.size() && !present.contains(rows[end].value(idRole).toString()))
                ++end;
            beginInsertRows({}, int(at), int(end - 1));
            m_rows = m_rows.mid(0, at) + rows.mid(at, end - at) + m_rows.mid(at);
            endInsertRows();
            at = end;
            continue;
        }
        if (!inPlace) {
            // The search starts at at + 1, so the row moves toward the front and at is a valid
            // destination for beginMoveRows.
            beginMoveRows({}, int(found), int(found), {}, int(at));
            m_rows.move(found, at);
            endMoveRows();
        }
        if (m_rows[at] != rows[at]) {
            m_rows[at] = rows[at];
            emit dataChanged(index(int(at)), index(int(at)));
        }
        ++at;
    }
    if (m_rows.size() != before)
        emit countChanged();
}

}  // namespace tanvo
