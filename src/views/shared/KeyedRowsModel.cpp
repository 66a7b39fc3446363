#include "views/shared/KeyedRowsModel.h"

#include <QSet>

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
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (before != m_rows.size())
        emit countChanged();
}

void KeyedRowsModel::setRows(const QList<QVariantMap>& next)
{
    const qsizetype before = m_rows.size();
    QSet<QString> nextKeys;
    for (const QVariantMap& row : next)
        nextKeys.insert(keyOf(row));
    // Rows that left, from the end so the indexes stay valid.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (nextKeys.contains(keyOf(m_rows[i])))
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QString key = keyOf(next[i]);
        if (i < m_rows.size() && keyOf(m_rows[i]) == key) {
            if (m_rows[i] != next[i]) {
                m_rows[i] = next[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
            continue;
        }
        qsizetype from = -1;
        for (qsizetype k = i + 1; k < m_rows.size(); ++k) {
            if (keyOf(m_rows[k]) == key) {
                from = k;
                break;
            }
        }
        if (from < 0) {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(i, next[i]);
            endInsertRows();
            continue;
        }
        beginMoveRows({}, int(from), int(from), {}, int(i));
        m_rows.move(from, i);
        endMoveRows();
        if (m_rows[i] != next[i]) {
            m_rows[i] = next[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (before != m_rows.size())
        emit countChanged();
}

}  // namespace tanvo
