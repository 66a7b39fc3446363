#pragma once

// A list model of rows given as maps from role name to value, each row identified by the text
// under one key role. `setRows` shows a new list in place: rows that left are removed, new ones
// inserted, rows out of place moved and rows whose values changed updated, so delegates keep
// their state; `resetRows` shows a new list from scratch. For view models whose rows are
// derived afresh on every change. A list whose rows share a key, of which no row stays, or that
// is reordered beyond a few moves is shown from scratch too.

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QQmlEngine>
#include <QVariantMap>

namespace tanvo {

class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `roles` name every value a row carries; `keyRole` is one of them.
    KeyedRowsModel(QByteArrayList roles, QByteArray keyRole, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap>& rows() const { return m_rows; }
    // The row's map at `row`, empty out of range.
    Q_INVOKABLE QVariantMap get(int row) const { return m_rows.value(row); }
    // The row whose key is `key`, or -1.
    Q_INVOKABLE int indexOfKey(const QString& key) const;

    void setRows(const QList<QVariantMap>& rows);
    void resetRows(const QList<QVariantMap>& rows);

signals:
    void countChanged();

private:
    QString keyOf(const QVariantMap& row) const { return row.value(QString::fromLatin1(m_keyRole)).toString(); }

    QByteArrayList m_roles;
    QByteArray m_keyRole;
    QList<QVariantMap> m_rows;
};

}  // namespace tanvo
