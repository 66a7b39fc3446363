#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace tanvo {

// A list of rows for a co-pilot tab, each a map from role name to value with a unique "rowId".
// `setRows` changes the list with row signals (removals, moves, insertions, then changed data),
// so delegates keep their state (a note field being typed in keeps its focus).
class CopilotListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CopilotListModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap>& rows() const { return m_rows; }
    void setRows(const QList<QVariantMap>& rows);
    Q_INVOKABLE QVariantMap row(int index) const;

signals:
    void countChanged();

private:
    qsizetype indexOf(const QVariant& id, qsizetype from) const;

    QList<QByteArray> m_roles;
    QList<QVariantMap> m_rows;
};

}  // namespace tanvo
