/*
 * Lists speaker labels with the name each is mapped to and the position of that name among the
 * choices. show() takes the whole new state and reports only what changed: a reset for other
 * labels, one dataChanged over the rows for other entries, or one for each renamed row.
 * m_rowOfLabel and m_entryOfName are indexes that it rebuilds together with their lists.
 */
#include "views/meetingdetail/SpeakerLabelsModel.h"

#include <QSet>

namespace tanvo {

SpeakerLabelsModel::SpeakerLabelsModel(QObject* parent) : QAbstractListModel(parent) {}

int SpeakerLabelsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_labels.size());
}

QVariant SpeakerLabelsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString& label = m_labels.at(index.row());
    const QString name = m_mapped.value(label);
    switch (role) {
    case rowIDRole:
    case labelRole: return label;
    case nameRole: return name;
    case isMappedRole: return !name.isEmpty();
    // An unnamed label selects entry 0; a name missing from the entries gives -1.
    case choiceIndexRole: return name.isEmpty() ? 0 : m_entryOfName.value(name, -1);
    case isLastRole: return index.row() == m_labels.size() - 1;
    default: return {};
    }
}

QHash<int, QByteArray> SpeakerLabelsModel::roleNames() const
{
    return {{rowIDRole, "rowID"},   {labelRole, "label"},        {nameRole, "name"},
            {isMappedRole, "isMapped"}, {choiceIndexRole, "choiceIndex"}, {isLastRole, "isLast"}};
}

void SpeakerLabelsModel::show(const QStringList& labels, const TextMap& mapped, const QStringList& entries)
{
    if (labels != m_labels) {
        const bool countChanges = labels.size() != m_labels.size();
        beginResetModel();
        m_labels = labels;
        m_rowOfLabel.clear();
        m_rowOfLabel.reserve(labels.size());
        for (qsizetype row = 0; row < labels.size(); ++row)
            m_rowOfLabel.insert(labels[row], int(row));
        m_mapped = mapped;
        m_entries = entries;
        m_entryOfName.clear();
        // Counting down lets the first of two equal entries win, and entry 0 is left out: with
        // entries X, Ann, Bob, Ann the name Ann gives 1, not 3.
        for (qsizetype at = entries.size() - 1; at >= 1; --at)
            m_entryOfName.insert(entries[at], int(at));
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    if (entries != m_entries) {
        m_entries = entries;
        m_entryOfName.clear();
        for (qsizetype at = entries.size() - 1; at >= 1; --at)
            m_entryOfName.insert(entries[at], int(at));
        m_mapped = mapped;
        // With no rows there is no valid index to report.
        if (!m_labels.isEmpty())
            emit dataChanged(index(0), index(int(m_labels.size()) - 1));
        return;
    }
    if (mapped == m_mapped)
        return;
    // The labels whose name is not what it was.
    QSet<QString> renamed;
    for (auto it = mapped.cbegin(); it != mapped.cend(); ++it) {
        // A missing key compares as an empty name, so a label newly mapped to an empty text counts
        // as unchanged.
        if (m_mapped.value(it.key()) != it.value())
            renamed.insert(it.key());
    }
    // Labels that lost their name are not in mapped, so the first loop misses them.
    for (auto it = m_mapped.cbegin(); it != m_mapped.cend(); ++it) {
        if (!mapped.contains(it.key()))
            renamed.insert(it.key());
    }
    m_mapped = mapped;
    for (const QString& label : std::as_const(renamed)) {
        // A mapped label may have no row and is then skipped.
        if (const auto row = m_rowOfLabel.constFind(label); row != m_rowOfLabel.cend())
            emit dataChanged(index(*row), index(*row));
    }
}

QVariantList SpeakerLabelsModel::column(const QString& role) const
{
    // An unknown role becomes -1, so each row adds an invalid QVariant.
    const int key = roleNames().key(role.toUtf8(), -1);
    QVariantList values;
    for (int row = 0; row < rowCount(); ++row)
        values.append(data(index(row), key));
    return values;
}

}  // namespace tanvo
