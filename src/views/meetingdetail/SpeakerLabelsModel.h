#pragma once

// The rows of the Speaker Names card, one per diarization label of the transcript: rowID (the
// label), label, name (the mapped name; "" when none), isMapped, choiceIndex (into the picker's
// entries, "Unassigned" first; -1 for a stored name no longer offered) and isLast. The values are
// worked out as a row is read, and a new mapping announces only the rows whose name changed: a
// transcript may hold tens of thousands of labels, and one of them is named at a time. Main
// thread only.

#include "models/Meeting.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>
#include <QStringList>

namespace tanvo {

class SpeakerLabelsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The attendee editor owns its speaker rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { rowIDRole = Qt::UserRole + 1, labelRole, nameRole, isMappedRole, choiceIndexRole, isLastRole };

    explicit SpeakerLabelsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_labels.size()); }

    // Shows `labels` (in order) with the names `mapped` gives them; `entries` are the picker's.
    void show(const QStringList& labels, const TextMap& mapped, const QStringList& entries);
    // The value of `role` (a role name) in every row, in order.
    QVariantList column(const QString& role) const;

signals:
    void countChanged();

private:
    QStringList m_labels;
    QHash<QString, int> m_rowOfLabel;
    TextMap m_mapped;
    QStringList m_entries;
    // The first entry after "Unassigned" of each name.
    QHash<QString, int> m_entryOfName;
};

}  // namespace tanvo
