#include "views/meetingdetail/DetailRowsModel.h"

#include <QSet>

namespace tanvo {

namespace {
const QString idKey = QStringLiteral("rowID");
}

DetailRowsModel::DetailRowsModel(QStringList roles, QObject* parent) : QAbstractListModel(parent), m_roles(std::move(roles)) {}

int DetailRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DetailRowsModel::data(const QModelIndex& index, int role) const
{
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(m_roles.at(column));
}

QHash<int, QByteArray> DetailRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype at = 0; at < m_roles.size(); ++at)
        names.insert(Qt::UserRole + 1 + int(at), m_roles.at(at).toUtf8());
    return names;
}

QVariantMap DetailRowsModel::get(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QVariantMap();
}

QVariantList DetailRowsModel::column(const QString& role) const
{
    QVariantList values;
    for (const QVariantMap& row : m_rows)
        values.append(row.value(role));
    return values;
}

void DetailRowsModel::setRows(const QList<QVariantMap>& rows)
{
    const int before = count();
    QSet<QString> wanted;
    for (const QVariantMap& row : rows)
        wanted.insert(row.value(idKey).toString());
    if (m_rows.isEmpty() && !rows.isEmpty() && wanted.size() == rows.size()) {
        // A first fill (or a refill after the list emptied) arrives as one insertion, not as one
        // per row.
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = rows;
        endInsertRows();
        emit countChanged();
        return;
    }
    if (wanted.size() != rows.size()) {
        // Two rows share an id (a damaged list): no row can be followed, so the list restarts.
        beginResetModel();
        m_rows = rows;
        endResetModel();
        if (count() != before)
            emit countChanged();
        return;
    }
    for (qsizetype at = m_rows.size() - 1; at >= 0; --at) {
        if (!wanted.contains(m_rows.at(at).value(idKey).toString())) {
            beginRemoveRows({}, int(at), int(at));
            m_rows.removeAt(at);
            endRemoveRows();
        }
    }
    for (qsizetype at = 0; at < rows.size(); ++at) {
        const QString id = rows.at(at).value(idKey).toString();
        if (at < m_rows.size() && m_rows.at(at).value(idKey).toString() == id) {
            if (m_rows.at(at) != rows.at(at)) {
                m_rows[at] = rows.at(at);
                emit dataChanged(index(int(at)), index(int(at)));
            }
            continue;
        }
        qsizetype found = -1;
        for (qsizetype later = at + 1; later < m_rows.size(); ++later) {
            if (m_rows.at(later).value(idKey).toString() == id) {
                found = later;
                break;
            }
        }
        if (found >= 0) {
            beginMoveRows({}, int(found), int(found), {}, int(at));
            m_rows.move(found, at);
            endMoveRows();
            if (m_rows.at(at) != rows.at(at)) {
                m_rows[at] = rows.at(at);
                emit dataChanged(index(int(at)), index(int(at)));
            }
        } else {
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(at, rows.at(at));
            endInsertRows();
        }
    }
    if (count() != before)
        emit countChanged();
}

}  // namespace tanvo
