/*
 * Feeds the action item rows to a view and turns each new list into the row signals that lead from
 * the old rows to the new ones. Reads through data(), get() and column() all end in value(), which
 * formats one field of one item with the current speaker labels. setItems() replaces the data: it
 * keeps the matching head and tail, has the middle changed row by row or as a whole, then reports
 * kept rows whose content differs. Each structural change to m_items sits between its begin and
 * end calls.
 */
#include "views/meetingdetail/ActionItemRowsModel.h"

#include "integrations/ExportSupport.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/MemoryRelease.h"

#include <QSet>

#include <algorithm>

namespace tanvo {

namespace {

// Longer runs of differing rows are replaced whole: moving rows one by one shifts every row
// after them each time.
constexpr qsizetype rowByRowLimit = 64;
// Each single insert, removal or move also shifts the tail of the list, so beyond this length even
// a short run is replaced whole.
constexpr qsizetype rowByRowListLimit = 20'000;

// The order must match the Role enum: position 0 is rowIDRole and position 4 dueTextRole, because
// callers compute a role as rowIDRole plus the position.
const QList<QByteArray>& roleList()
{
    static const QList<QByteArray> names{"rowID", "description", "assignee", "isCompleted", "dueText", "priority"};
    return names;
}

}  // namespace

ActionItemRowsModel::ActionItemRowsModel(QObject* parent) : QAbstractListModel(parent) {}

int ActionItemRowsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which is a row, has no children.
    return parent.isValid() ? 0 : count();
}

QVariant ActionItemRowsModel::value(const ActionItem& item, int role) const
{
    switch (role) {
    case rowIDRole: return uuidText(item.id);
    case descriptionRole: return item.description;
    // The label is looked up on each read, which is why setItems() reports every row when the
    // labels change.
    case assigneeRole: return item.assignee ? Meeting::withSpeakerName(m_labels, *item.assignee) : QString();
    case isCompletedRole: return item.isCompleted;
    case dueTextRole: return item.dueDate ? ExportSupport::mediumDate(*item.dueDate) : QString();
    case priorityRole: return rawValue(item.priority());
    default: return {};
    }
}

QVariant ActionItemRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    return value(m_items.at(index.row()), role);
}

QHash<int, QByteArray> ActionItemRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype at = 0; at < roleList().size(); ++at)
        names.insert(rowIDRole + int(at), roleList().at(at));
    return names;
}

QVariantMap ActionItemRowsModel::get(int row) const
{
    QVariantMap values;
    if (row < 0 || row >= m_items.size())
        return values;
    for (qsizetype at = 0; at < roleList().size(); ++at)
        values.insert(QString::fromLatin1(roleList().at(at)), value(m_items.at(row), rowIDRole + int(at)));
    return values;
}

QVariantList ActionItemRowsModel::column(const QString& role) const
{
    // An unknown role name gives an empty list, not one blank per row.
    const qsizetype at = roleList().indexOf(role.toLatin1());
    QVariantList values;
    if (at < 0)
        return values;
    values.reserve(m_items.size());
    for (const ActionItem& item : m_items)
        values.append(value(item, rowIDRole + int(at)));
    return values;
}

void ActionItemRowsModel::setItems(const QList<ActionItem>& items, const QMap<QString, QString>& speakerLabels)
{
    const bool labelsChanged = speakerLabels != m_labels;
    m_labels = speakerLabels;
    const int before = count();
    // The cheap storage check comes first, so a list already held here is not compared item by
    // item.
    if (!items.isSharedWith(m_items) && items != m_items) {
        // The rows that keep their ids at the head and at the tail stay; what lies between changes.
        QList<ActionItem> previous = m_items;
        // The shorter list bounds both scans together, so no row counts as head and tail at once.
        // From [A, A] to [A], head is 1 and tail stays 0, and exactly row 1 is removed.
        const qsizetype shortest = std::min(previous.size(), items.size());
        qsizetype head = 0;
        while (head < shortest && previous.at(head).id == items.at(head).id)
            ++head;
        qsizetype tail = 0;
        while (tail < shortest - head && previous.at(previous.size() - 1 - tail).id == items.at(items.size() - 1 - tail).id)
            ++tail;
        const qsizetype oldEnd = previous.size() - tail;
        const qsizetype newEnd = items.size() - tail;
        // Needs a middle run in both lists; a pure insertion or removal is already one range
        // signal below.
        if (oldEnd > head && newEnd > head && oldEnd - head <= rowByRowLimit && newEnd - head <= rowByRowLimit
            && std::max(previous.size(), items.size()) <= rowByRowListLimit) {
            changeRowByRow(items, head, oldEnd, newEnd);
        } else {
            if (oldEnd > head) {
                beginRemoveRows({}, int(head), int(oldEnd) - 1);
                // Between the two steps the model holds just head and tail, so the count a view
                // reads after the removal is right.
                m_items = previous.first(head) + previous.sliced(oldEnd);
                endRemoveRows();
            }
            if (newEnd > head) {
                beginInsertRows({}, int(head), int(newEnd) - 1);
                m_items = items;
                endInsertRows();
            }
        }
        // Kept rows may have the same id but new content. The assignment also shares storage with
        // `items`, so the same list passed again is recognised at once.
        m_items = items;
        if (!labelsChanged) {
            updateChanged(previous, 0, head, 0);
            // The shift maps a tail row to its old place: from 5 rows to 7 it is -2, so row 6 is
            // compared with old row 4.
            updateChanged(previous, newEnd, items.size(), previous.size() - items.size());
        }
        // The rows' earlier list may be the last hold on a whole backlog: freed on a worker.
        if (previous.size() > rowByRowLimit)
            MemoryRelease::destroyOnWorker(std::move(previous));
    }
    // A renamed speaker can change any row's assignee.
    if (labelsChanged && !m_items.isEmpty())
        emit dataChanged(index(0), index(count() - 1));
    if (count() != before)
        emit countChanged();
}

void ActionItemRowsModel::changeRowByRow(const QList<ActionItem>& items, qsizetype from, qsizetype oldEnd, qsizetype newEnd)
{
    QSet<QUuid> wanted;
    for (qsizetype at = from; at < newEnd; ++at)
        wanted.insert(items.at(at).id);
    qsizetype end = oldEnd;
    // Runs backwards, so a removal does not move the rows still to be checked.
    for (qsizetype at = end - 1; at >= from; --at) {
        if (!wanted.contains(m_items.at(at).id)) {
            beginRemoveRows({}, int(at), int(at));
            m_items.removeAt(at);
            endRemoveRows();
            --end;
        }
    }
    const auto place = [&](qsizetype at) {
        if (m_items.at(at) != items.at(at)) {
            m_items[at] = items.at(at);
            emit dataChanged(index(int(at)), index(int(at)));
        }
    };
    // Rows before `at` are final, and rows from `end` on are the untouched tail. From [A, B, C] to
    // [C, A, D], B is already gone; C moves to row 0, A stays at row 1, and D is inserted at row
    // 2.
    for (qsizetype at = from; at < newEnd; ++at) {
        const QUuid& id = items.at(at).id;
        if (at < end && m_items.at(at).id == id) {
            place(at);
            continue;
        }
        qsizetype found = -1;
        for (qsizetype later = at + 1; later < end; ++later) {
            if (m_items.at(later).id == id) {
                found = later;
                break;
            }
        }
        if (found >= 0) {
            beginMoveRows({}, int(found), int(found), {}, int(at));
            m_items.move(found, at);
            endMoveRows();
            place(at);
        } else {
            beginInsertRows({}, int(at), int(at));
            m_items.insert(at, items.at(at));
            endInsertRows();
            ++end;
        }
    }
    // Rows left over from an id the old list held twice.
    if (end > newEnd) {
        beginRemoveRows({}, int(newEnd), int(end) - 1);
        m_items.remove(newEnd, end - newEnd);
        endRemoveRows();
    }
}

void ActionItemRowsModel::updateChanged(const QList<ActionItem>& before, qsizetype from, qsizetype to, qsizetype shift)
{
    qsizetype runStart = -1;
    // Goes one step past the last row to close a run that reaches the end; `at < to` keeps that
    // step from reading an item.
    for (qsizetype at = from; at <= to; ++at) {
        const bool differs = at < to && m_items.at(at) != before.at(at + shift);
        if (differs && runStart < 0)
            runStart = at;
        if (!differs && runStart >= 0) {
            emit dataChanged(index(int(runStart)), index(int(at) - 1));
            runStart = -1;
        }
    }
}

}  // namespace tanvo
