/*
 * Extends the keyed row model with computed roles. Stored roles come first in the numbering and
 * derived ones follow directly, so data, roleNames and rederive must use the same offset.
 */
#include "views/meetingdetail/DetailRowsModel.h"

namespace tanvo {

namespace {

QByteArrayList roleNamesOf(const QStringList& roles)
{
    QByteArrayList names;
    for (const QString& role : roles)
        names.append(role.toUtf8());
    return names;
}

}  // namespace

DetailRowsModel::DetailRowsModel(const QStringList& roles, QObject* parent) : DetailRowsModel(roles, {}, {}, parent) {}

DetailRowsModel::DetailRowsModel(const QStringList& roles, const QStringList& derivedRoles, Derive derive, QObject* parent)
    : KeyedRowsModel(roleNamesOf(roles), QByteArrayLiteral("rowID"), parent), m_storedRoleCount(int(roles.size())),
      m_derivedRoles(derivedRoles), m_derive(std::move(derive))
{
}

QVariant DetailRowsModel::data(const QModelIndex& index, int role) const
{
    // With 8 stored roles, Qt::UserRole + 9 gives 0, the first derived role. Stored roles and Qt's
    // built-in ones come out negative and go to the base class.
    const int derived = role - Qt::UserRole - 1 - m_storedRoleCount;
    if (derived < 0)
        return KeyedRowsModel::data(index, role);
    if (!index.isValid() || index.row() >= count() || derived >= m_derivedRoles.size() || !m_derive)
        return {};
    return m_derive(rows().at(index.row()), m_derivedRoles.at(derived));
}

QHash<int, QByteArray> DetailRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = KeyedRowsModel::roleNames();
    for (int at = 0; at < m_derivedRoles.size(); ++at)
        names.insert(Qt::UserRole + 1 + m_storedRoleCount + at, m_derivedRoles.at(at).toUtf8());
    return names;
}

QVariantList DetailRowsModel::column(const QString& role) const
{
    // The name is resolved once, then every row is read through data, so asking for a derived role
    // runs the derive function once per row.
    const int key = roleNames().key(role.toUtf8(), -1);
    QVariantList values;
    for (int row = 0; row < count(); ++row)
        values.append(data(index(row), key));
    return values;
}

void DetailRowsModel::rederive()
{
    // An empty model has no last row to name in the signal. Only derived roles are announced, so
    // stored values need not be read again.
    if (count() == 0 || m_derivedRoles.isEmpty())
        return;
    QList<int> roles;
    for (int at = 0; at < m_derivedRoles.size(); ++at)
        roles.append(Qt::UserRole + 1 + m_storedRoleCount + at);
    emit dataChanged(index(0), index(count() - 1), roles);
}

}  // namespace tanvo
