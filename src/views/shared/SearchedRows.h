#pragma once

// A list model of items that a search text narrows, for lists of thousands: every item, kept in
// the list's order, and the rows of those the search keeps. The search over a long list runs on a
// worker, once per text, and its rows come in on a later turn (a newer text or change drops the
// answer of an older one); until then the rows of the text before stay. A change of a few items
// that keeps their place and whether the search keeps them changes just their rows.
//
// `Item` gives `QUuid id`, `bool matches(const QString& lowercasedText) const` (the search test,
// never asked with the empty text, which keeps every item), `bool showsSameAs(const Item&) const`
// (whether its row shows the same as the other's) and `static bool before(const Item&, const
// Item&)` (the list's order: strictly before). Items are immutable and shared: a changed item is
// a new one. A concrete model derives from `SearchedRows<Item>`, declares Q_OBJECT itself and
// answers `data` and `roleNames`.

#include "platform/MemoryRelease.h"
#include "platform/WorkerPool.h"
#include "views/shared/KeyedListModel.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <utility>

namespace tanvo {

template <typename Item>
struct SearchedEntry {
    std::shared_ptr<const Item> item;

    QUuid key() const { return item->id; }
    bool sameContent(const SearchedEntry& other) const { return item == other.item || item->showsSameAs(*other.item); }
};

template <typename Item>
class SearchedRows : public KeyedListModel<SearchedEntry<Item>> {
public:
    using Pointer = std::shared_ptr<const Item>;
    using Entry = SearchedEntry<Item>;
    using UpdateKind = typename KeyedListModel<Entry>::UpdateKind;

    // From this many items a search runs on a worker: below it a pass takes a millisecond or two.
    static constexpr qsizetype minimumItemsSearchedOnWorker = 2000;

    using KeyedListModel<Entry>::KeyedListModel;
    ~SearchedRows() override
    {
        // Thousands of items and their search texts go with a worker: closing a sheet does not
        // hold the window for the frees.
        MemoryRelease::releaseOnWorker(std::exchange(m_items, {}), std::exchange(this->m_entries, {}));
    }

    // Every item, in the list's order.
    const QList<Pointer>& items() const { return m_items; }
    // Whether the rows of the latest search text or change are still being worked out.
    bool isSearching() const { return m_isSearching; }

    // A new list, in its order: shown anew (`newQuery`), or in place of the rows shown (the list
    // read again after a change), which keep their place.
    void setItems(QList<Pointer> items, UpdateKind kind = UpdateKind::newQuery)
    {
        MemoryRelease::releaseOnWorker(std::exchange(m_items, std::move(items)));
        showSearched(kind);
    }
    // `lowercasedText` empty keeps every item.
    void setSearchText(const QString& lowercasedText)
    {
        if (lowercasedText == m_searchText)
            return;
        m_searchText = lowercasedText;
        showSearched(UpdateKind::newQuery);
    }

    // The item of that identifier, or null.
    Pointer item(const QUuid& id) const
    {
        const qsizetype at = indexOf(id);
        return at < 0 ? nullptr : m_items[at];
    }

    // Takes in what changed: each of `changed` in place of the item of its identifier, or added
    // where the order puts it when there is none; the items of `removed` leave. A changed item
    // that keeps its place and whether the search keeps it only has its row updated.
    void takeIn(const QList<Pointer>& changed, const QList<QUuid>& removed = {})
    {
        bool moved = false;
        for (const QUuid& id : removed) {
            if (const qsizetype at = indexOf(id); at >= 0) {
                m_items.remove(at);
                moved = true;
            }
        }
        for (const Pointer& item : changed) {
            const qsizetype at = indexOf(item->id);
            if (at >= 0 && staysInPlace(at, *item)) {
                m_items[at] = item;
                if (const int row = this->rowOfKey(item->id); row >= 0) {
                    const bool shows = this->m_entries[row].sameContent(Entry{item});
                    this->m_entries[row].item = item;
                    if (!shows)
                        this->rowChanged(row);
                }
                continue;
            }
            if (at >= 0)
                m_items.remove(at);
            const auto place = std::upper_bound(m_items.begin(), m_items.end(), item,
                                                [](const Pointer& a, const Pointer& b) { return Item::before(*a, *b); });
            m_items.insert(place, item);
            moved = true;
        }
        // A search under way worked on the items as they were: it runs again.
        if (moved)
            showSearched(UpdateKind::sameQuery);
        else if (m_isSearching)
            showSearched(m_pendingKind);
    }

protected:
    // Called whenever `isSearching` flips.
    virtual void searchingChanged() {}

private:
    qsizetype indexOf(const QUuid& id) const
    {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->id == id)
                return i;
        }
        return -1;
    }

    // Whether `item` may take the place of the item at `at`: the order keeps it there, and the
    // search keeps it or not as it did the item before.
    bool staysInPlace(qsizetype at, const Item& item) const
    {
        if (at > 0 && Item::before(item, *m_items[at - 1]))
            return false;
        if (at + 1 < m_items.size() && Item::before(*m_items[at + 1], item))
            return false;
        return m_searchText.isEmpty() || m_items[at]->matches(m_searchText) == item.matches(m_searchText);
    }

    static QList<Entry> searched(const QList<Pointer>& items, const QString& text)
    {
        QList<Entry> entries;
        entries.reserve(text.isEmpty() ? items.size() : 0);
        for (const Pointer& item : items) {
            if (text.isEmpty() || item->matches(text))
                entries.append(Entry{item});
        }
        return entries;
    }

    void showSearched(UpdateKind kind)
    {
        ++m_version;
        // A search still to come shows the rows anew, whatever change asks for these.
        if (m_isSearching && m_pendingKind == UpdateKind::newQuery)
            kind = UpdateKind::newQuery;
        if (m_searchText.isEmpty() || m_items.size() < minimumItemsSearchedOnWorker) {
            this->setEntries(searched(m_items, m_searchText), kind);
            setSearching(false);
            return;
        }
        m_pendingKind = kind;
        setSearching(true);
        // The items are immutable and shared: the worker reads its own copy of the list.
        QtConcurrent::run(WorkerPool::shared(), &SearchedRows::searched, m_items, m_searchText)
            .then(this, [this, version = m_version, kind](QList<Entry> entries) {
                if (version != m_version)
                    return;
                this->setEntries(std::move(entries), kind);
                setSearching(false);
            });
    }

    void setSearching(bool searching)
    {
        if (searching == m_isSearching)
            return;
        m_isSearching = searching;
        searchingChanged();
    }

    QList<Pointer> m_items;
    QString m_searchText;
    bool m_isSearching = false;
    UpdateKind m_pendingKind = UpdateKind::newQuery;
    // Counts the searches and changes: the answer of a search that a newer one followed is dropped.
    quint64 m_version = 0;
};

}  // namespace tanvo
