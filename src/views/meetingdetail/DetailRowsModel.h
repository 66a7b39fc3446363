#pragma once

// The rows of one list of an analysis tab (decisions, deadlines, risks, topics, fact checks…):
// each row a map from the model's role names to values, identified by its "rowID". A new set of
// rows changes the model in place (see `KeyedRowsModel`), so a delegate keeps its place, hover
// and open menu while the meeting changes around it.
//
// Derived roles are worked out from a row's values when the row is read, not when the rows are
// set: a list of thousands formats its dates only for the rows a view makes.

#include "views/shared/KeyedRowsModel.h"

#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace tanvo {

class DetailRowsModel : public KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A tab's model owns its rows")

public:
    // The value of the derived role `role` for a row (its stored values).
    using Derive = std::function<QVariant(const QVariantMap& row, const QString& role)>;

    // `roles`: the names the delegates read; "rowID" (text) must be one of them. `derivedRoles`
    // are read through `derive`.
    explicit DetailRowsModel(const QStringList& roles, QObject* parent = nullptr);
    DetailRowsModel(const QStringList& roles, const QStringList& derivedRoles, Derive derive, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The value of `role` in every row, in order (derived roles included).
    QVariantList column(const QString& role) const;
    // What the derived values depend on besides a row changed (the time they are told against):
    // every row's derived values are to be read again.
    void rederive();

private:
    int m_storedRoleCount;
    QStringList m_derivedRoles;
    Derive m_derive;
};

}  // namespace tanvo
