#pragma once

// The rows of one list of an analysis tab (decisions, deadlines, risks, topics, fact checks…):
// each row a map from the model's role names to values, identified by its "rowID". A new set of
// rows changes the model in place: rows whose id is gone are removed, new ones inserted, moved
// ones moved and changed ones updated, so a delegate keeps its place, hover and open menu while
// the meeting changes around it.

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

namespace tanvo {

class DetailRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A tab's model owns its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `roles`: the names the delegates read; "rowID" (text) must be one of them.
    explicit DetailRowsModel(QStringList roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap>& rows() const { return m_rows; }
    // A row's map, or an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The value of `role` in every row, in order.
    QVariantList column(const QString& role) const;

    // Shows `rows`, changing the list in place (rows sharing an id reset the list).
    void setRows(const QList<QVariantMap>& rows);

signals:
    void countChanged();

private:
    QStringList m_roles;
    QList<QVariantMap> m_rows;
};

}  // namespace tanvo
