#include "integrations/copilot/CopilotListModel.h"

#include <QSet>

namespace tanvo {

namespace {
const QString idRole = QStringLiteral("rowId");
}

CopilotListModel::CopilotListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{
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
    for (qsizetype at = m_rows.size() - 1; at >= 0; --at) {
        if (!wanted.contains(m_rows[at].value(idRole).toString())) {
            beginRemoveRows({}, int(at), int(at));
            m_rows.removeAt(at);
            endRemoveRows();
        }
    }
    for (qsizetype at = 0; at < rows.size(); ++at) {
        const QVariant id = rows[at].value(idRole);
        if (at < m_rows.size() && m_rows[at].value(idRole) == id) {
            if (m_rows[at] != rows[at]) {
                m_rows[at] = rows[at];
                emit dataChanged(index(int(at)), index(int(at)));
            }
            continue;
        }
        const qsizetype found = indexOf(id, at + 1);
        if (found >= 0) {
            beginMoveRows({}, int(found), int(found), {}, int(at));
            m_rows.move(found, at);
            endMoveRows();
            if (m_rows[at] != rows[at]) {
                m_rows[at] = rows[at];
                emit dataChanged(index(int(at)), index(int(at)));
            }
        } else {
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(at, rows[at]);
            endInsertRows();
        }
    }
    if (m_rows.size() != before)
        emit countChanged();
}

}  // namespace tanvo
