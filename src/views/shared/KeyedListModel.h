#pragma once

// A list model of entries identified by keys. A new query resets the model; the same query
// with changed records moves, inserts, removes and updates just the rows it touches (or resets
// when that would take more than a few dozen steps), so delegates keep their place, hover and
// scroll position. A model that knows which rows a change touched replaces just those
// (`replaceRows`), without a key worked out for the others.
//
// `Entry` gives `key() const` (unique in one list: text, or a value of its own with `==` and
// `qHash`, which spares a list of thousands of rows a text per row at every change) and
// `bool sameContent(const Entry&) const` (whether a row with that key shows the same).
// A concrete model derives from `KeyedListModel<Entry>`, declares Q_OBJECT itself and answers
// `data` and `roleNames`.

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace tanvo {

template <typename Entry>
class KeyedListModel : public QAbstractListModel {
public:
    using Key = std::decay_t<decltype(std::declval<const Entry&>().key())>;
    using Keys = QList<Key>;

    // How `setEntries` shows a change: a new query resets, the same query changes rows in place.
    enum class UpdateKind { newQuery, sameQuery };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }

    const QList<Entry>& entries() const { return m_entries; }

    void setEntries(QList<Entry> entries, UpdateKind kind)
    {
        // An empty list has no row to keep: a reset shows the first entries without a key
        // computed for each.
        if (kind == UpdateKind::sameQuery && !m_entries.isEmpty() && applyInPlace(0, m_entries.size(), entries))
            return;
        this->beginResetModel();
        m_entries = std::move(entries);
        this->endResetModel();
    }

    // The row of the entry with `key`, or -1.
    int rowOfKey(const Key& key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].key() == key)
                return int(i);
        }
        return -1;
    }

protected:
    // Shows `next`: in place when `inPlace` and the change is small enough, else by a reset.
    void replaceEntries(QList<Entry> next, bool inPlace)
    {
        setEntries(std::move(next), inPlace ? UpdateKind::sameQuery : UpdateKind::newQuery);
    }

    // Shows `rows` in place of the `count` rows from `first` (the same query), the others left as
    // they are: only the keys of those rows are worked out, so a change of a few rows of a list
    // of thousands costs those rows. The rows are moved, inserted, removed and updated as
    // `setEntries` does, or, when that would take too many steps, the range is removed and
    // `rows` inserted in its place.
    void replaceRows(qsizetype first, qsizetype count, QList<Entry> rows)
    {
        first = std::clamp<qsizetype>(first, 0, m_entries.size());
        count = std::clamp<qsizetype>(count, 0, m_entries.size() - first);
        if ((count == 0 && rows.isEmpty()) || applyInPlace(first, count, rows))
            return;
        if (count > 0) {
            this->beginRemoveRows({}, int(first), int(first + count - 1));
            m_entries.remove(first, count);
            this->endRemoveRows();
        }
        if (!rows.isEmpty()) {
            this->beginInsertRows({}, int(first), int(first + rows.size() - 1));
            for (qsizetype i = 0; i < rows.size(); ++i)
                m_entries.insert(first + i, std::move(rows[i]));
            this->endInsertRows();
        }
    }

    // Emits the concrete model's `countChanged` whenever its number of rows may have changed.
    template <typename Model>
    void notifyCountChanges(void (Model::*countChanged)())
    {
        auto* model = static_cast<Model*>(this);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(model, signal, model, countChanged);
        QObject::connect(model, &QAbstractItemModel::modelReset, model, countChanged);
    }

    // Tells the view that the given roles (all when empty) of the row changed.
    void rowChanged(int row, const QList<int>& roles = {})
    {
        if (row >= 0 && row < m_entries.size())
            emit this->dataChanged(this->index(row), this->index(row), roles);
    }

    QList<Entry> m_entries;

private:
    // Past this many row steps a reset is cheaper for the view than the single changes.
    static constexpr int maximumInPlaceSteps = 64;

    // Shows `next` in place of the `count` rows from `first`, or answers false (changing nothing)
    // when that takes too many steps.
    bool applyInPlace(qsizetype first, qsizetype count, const QList<Entry>& next)
    {
        // Each row's key is worked out once: over thousands of rows the keys are most of the cost.
        const auto keysOf = [](const Entry* entries, qsizetype size) {
            Keys keys;
            keys.reserve(size);
            for (qsizetype i = 0; i < size; ++i)
                keys.append(entries[i].key());
            return keys;
        };
        const Keys nextKeys = keysOf(next.constData(), next.size());
        // The same rows in the same order (a save that changed what some rows show): only
        // their contents are compared.
        if (const Keys currentKeys = keysOf(m_entries.constData() + first, count);
            currentKeys != nextKeys && !rearrange(first, next, nextKeys, currentKeys))
            return false;
        for (qsizetype i = 0; i < next.size(); ++i) {
            const qsizetype row = first + i;
            const bool changed = !m_entries[row].sameContent(next[i]);
            m_entries[row] = next[i];
            if (changed)
                emit this->dataChanged(this->index(int(row)), this->index(int(row)));
        }
        return true;
    }

    // Removes, inserts and moves the rows from `first` (whose keys are `allCurrentKeys`) until
    // they have the keys of `next` in its order, or answers false (changing nothing) when that
    // takes too many steps. Only the rows between the longest run of equal keys at the start and
    // the one at the end are looked at: a save mostly adds, removes or moves a few neighbouring
    // rows, and sets of every key of thousands of rows took most of the time of such a change.
    bool rearrange(qsizetype first, const QList<Entry>& next, const Keys& allNextKeys, const Keys& allCurrentKeys)
    {
        qsizetype head = 0;
        const qsizetype shorter = std::min(allNextKeys.size(), allCurrentKeys.size());
        while (head < shorter && allNextKeys[head] == allCurrentKeys[head])
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head
               && allNextKeys[allNextKeys.size() - 1 - tail] == allCurrentKeys[allCurrentKeys.size() - 1 - tail])
            ++tail;
        // The keys and rows below are those of the changed middle; `head` is its first row
        // after `first`. `row` gives a model row, `fromNext` the entry of `next` at one.
        const Keys nextKeys = allNextKeys.mid(head, allNextKeys.size() - head - tail);
        const Keys currentKeys = allCurrentKeys.mid(head, allCurrentKeys.size() - head - tail);
        const auto row = [first, head](qsizetype i) { return int(first + head + i); };
        const auto fromNext = [&next, head](qsizetype i) -> const Entry& { return next[head + i]; };

        const QSet<Key> nextSet(nextKeys.begin(), nextKeys.end());
        Keys kept;
        kept.reserve(currentKeys.size());
        for (const Key& key : currentKeys) {
            if (nextSet.contains(key))
                kept.append(key);
        }
        const QSet<Key> keptSet(kept.begin(), kept.end());

        // One pass over the rows that stay: runs of new rows are inserted together, rows out of
        // place are moved one by one. `perform` false only counts the steps.
        const auto arrange = [&](Keys& keys, bool perform) {
            int steps = 0;
            for (qsizetype i = 0; i < nextKeys.size(); ++i) {
                if (i < keys.size() && keys[i] == nextKeys[i])
                    continue;
                if (++steps > maximumInPlaceSteps && !perform)
                    return steps;
                if (!keptSet.contains(nextKeys[i])) {
                    qsizetype last = i;
                    while (last + 1 < nextKeys.size() && !keptSet.contains(nextKeys[last + 1]))
                        ++last;
                    if (perform)
                        this->beginInsertRows({}, row(i), row(last));
                    for (qsizetype k = i; k <= last; ++k) {
                        keys.insert(k, nextKeys[k]);
                        if (perform)
                            m_entries.insert(row(k), fromNext(k));
                    }
                    if (perform)
                        this->endInsertRows();
                    i = last;
                    continue;
                }
                const qsizetype from = keys.indexOf(nextKeys[i], i + 1);
                if (perform)
                    this->beginMoveRows({}, row(from), row(from), {}, row(i));
                keys.move(from, i);
                if (perform) {
                    m_entries.move(row(from), row(i));
                    this->endMoveRows();
                }
            }
            return steps;
        };

        int removalRuns = 0;
        bool inRun = false;
        for (const Key& key : currentKeys) {
            const bool removed = !nextSet.contains(key);
            removalRuns += removed && !inRun ? 1 : 0;
            inRun = removed;
        }
        {
            Keys dryRun = kept;
            if (removalRuns + arrange(dryRun, false) > maximumInPlaceSteps)
                return false;
        }

        // Removals, last run first so that earlier rows keep their numbers (and their keys'
        // places in `currentKeys`).
        for (qsizetype i = currentKeys.size() - 1; i >= 0;) {
            if (keptSet.contains(currentKeys[i])) {
                --i;
                continue;
            }
            qsizetype runStart = i;
            while (runStart > 0 && !keptSet.contains(currentKeys[runStart - 1]))
                --runStart;
            this->beginRemoveRows({}, row(runStart), row(i));
            m_entries.remove(row(runStart), i - runStart + 1);
            this->endRemoveRows();
            i = runStart - 1;
        }
        arrange(kept, true);
        return true;
    }
};

}  // namespace tanvo
