#pragma once

// The rows of the Action Items tab: one per task of the meeting, in stored order. The model holds
// the meeting's list itself (shared, not copied) and reads a row's values from its item only when
// a view asks, so a meeting of a whole backlog opens at the cost of the rows in view. A new list
// changes the model in place: rows whose id is gone are removed, new ones inserted, moved ones
// moved and changed ones updated, so a delegate keeps its place while the meeting changes around
// it. A change that touches a long run of rows replaces that run at once.

#include "models/MeetingValueRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QQmlEngine>
#include <QVariantMap>

namespace tanvo {

class ActionItemRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A tab's model owns its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The roles: rowID, description, assignee (empty: none), isCompleted, dueText (empty: none),
    // priority ("low", "normal", "high").
    enum Role { rowIDRole = Qt::UserRole + 1, descriptionRole, assigneeRole, isCompletedRole, dueTextRole, priorityRole };

    explicit ActionItemRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<ActionItem>& items() const { return m_items; }
    // A row's values by role name, or an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The value of the role named `role` in every row, in order.
    QVariantList column(const QString& role) const;

    // Shows `items`, their assignees named through `speakerLabels`.
    void setItems(const QList<ActionItem>& items, const QMap<QString, QString>& speakerLabels);

signals:
    void countChanged();

private:
    QVariant value(const ActionItem& item, int role) const;
    // Turns the rows [from, oldEnd) into the items [from, newEnd) row by row.
    void changeRowByRow(const QList<ActionItem>& items, qsizetype from, qsizetype oldEnd, qsizetype newEnd);
    // Emits a change for each run of the rows [from, to) whose item differs from `before`'s item
    // `shift` places later.
    void updateChanged(const QList<ActionItem>& before, qsizetype from, qsizetype to, qsizetype shift);

    QList<ActionItem> m_items;
    QMap<QString, QString> m_labels;
};

}  // namespace tanvo
