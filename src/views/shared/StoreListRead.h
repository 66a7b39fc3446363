#pragma once

// The read of a list's items from the store for a view model that then follows the saves: the few
// fields its rows need of every record of one type, not whole records. Over a large store a
// worker reads them from the store file (BackgroundRead), makes the items and orders them, and
// the list gets them on a later turn, with what the store got since the read began as one set of
// saved records to take in (the saves made meanwhile, then what the context still holds unsaved:
// the file holds the store as saved). A small store is read at once through the context, unsaved
// edits included. Main thread; the owner's `done` is never called once the read is dropped or the
// owner is gone.

#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/StoreError.h"
#include "views/shared/SearchedRows.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

namespace tanvo {

template <typename Item>
class StoreListRead {
public:
    using Pointer = std::shared_ptr<const Item>;
    // One record's item from the values of the read's fields, or null to leave it out; called
    // on several threads at once.
    using Make = std::function<Pointer(const QVariantList&)>;
    // Called with the items (in the read's order) and what the store got since the read began.
    using Done = std::function<void(QList<Pointer> items, const SavedRecords& since)>;

    explicit StoreListRead(QObject* owner) : m_owner(owner) {}
    ~StoreListRead() { drop(); }
    StoreListRead(const StoreListRead&) = delete;
    StoreListRead& operator=(const StoreListRead&) = delete;

    bool isReading() const { return m_isReading; }

    // Reads the values of `fields` of the records of `type` (on a worker, those that `where`
    // keeps: an indexed field reads only theirs; at once, every record, for `make` to choose),
    // makes their items, stably sorted by `before` when given, and calls `done`. A read under
    // way is dropped first. A store that cannot be read gives no items (a failure of the read at
    // once is logged under `component`).
    void start(DataContext& context, const RecordType& type, QStringList fields, Make make,
               std::function<bool(const Item&, const Item&)> before, Done done, const QString& component,
               QList<FieldCondition> where = {})
    {
        drop();
        const auto ordered = [before](QList<Pointer> items) {
            items.removeIf([](const Pointer& item) { return !item; });
            if (before)
                std::stable_sort(items.begin(), items.end(), [&](const Pointer& a, const Pointer& b) { return before(*a, *b); });
            return items;
        };
        if (!BackgroundRead::isWorthwhileBesideUnsaved(context, type)) {
            QList<Pointer> items;
            try {
                for (const QVariantList& values : context.fetchValues(type, fields))
                    items.append(make(values));
            } catch (const StoreError& error) {
                Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
            }
            done(ordered(std::move(items)), {});
            return;
        }
        m_context = &context;
        m_type = &type;
        QObject::connect(&m_reading, &QFutureWatcher<QList<Pointer>>::finished, m_owner, [this, done = std::move(done)] {
            QFuture<QList<Pointer>> read = m_reading.future();
            if (!read.isFinished())
                return;
            // A read that could not give its items (the store unreadable) ends with none.
            QList<Pointer> items = read.resultCount() > 0 ? read.takeResult() : QList<Pointer>();
            // Kept here: the connection that holds it goes now.
            const Done call = done;
            m_reading.disconnect(m_owner);
            m_reading.setFuture(QFuture<QList<Pointer>>());
            m_isReading = false;
            QList<SavedRecords> since = std::exchange(m_savedWhileReading, {});
            if (m_context)
                since.append(m_context->unsavedRecords(*m_type));
            call(std::move(items), SavedRecords::combined(since));
        });
        // A continuation's future is valid only once it runs: whether a read runs is kept apart.
        m_isReading = true;
        m_reading.setFuture(BackgroundRead::items<Pointer>(context, type, fields, {}, std::move(make), {}, std::move(where)).then(ordered));
    }

    // `start` for the list that `rows` shows, in the order of `Item::before`: a first read shows
    // its rows anew, a read again (after a save of many records) in place of the rows shown,
    // which keep their place; `takeIn` then gets what the store got since. Whether the read runs
    // on after the call (on a worker).
    bool startInto(SearchedRows<Item>& rows, DataContext& context, const RecordType& type, QStringList fields, Make make,
                   std::function<void(const SavedRecords& since)> takeIn, const QString& component, QList<FieldCondition> where = {})
    {
        using UpdateKind = typename SearchedRows<Item>::UpdateKind;
        const UpdateKind kind = rows.items().isEmpty() ? UpdateKind::newQuery : UpdateKind::sameQuery;
        start(
            context, type, std::move(fields), std::move(make), &Item::before,
            [&rows, kind, takeIn = std::move(takeIn)](QList<Pointer> items, const SavedRecords& since) {
                rows.setItems(std::move(items), kind);
                takeIn(since);
            },
            component, std::move(where));
        return isReading();
    }

    // Keeps a save of the read's type made while it runs, for `done`; false (keeping nothing)
    // when no read runs, so the owner takes it in itself.
    bool holdBack(const SavedRecords& records)
    {
        if (!isReading())
            return false;
        m_savedWhileReading.append(records);
        return true;
    }

    // Stops a read under way (at its next row); what it read is freed on a worker.
    void drop()
    {
        m_reading.disconnect(m_owner);
        m_savedWhileReading.clear();
        if (std::exchange(m_isReading, false)) {
            m_reading.future().cancel();
            MemoryRelease::releaseOnWorker(m_reading.future());
            m_reading.setFuture(QFuture<QList<Pointer>>());
        }
    }

private:
    QObject* m_owner;
    QPointer<DataContext> m_context;
    const RecordType* m_type = nullptr;
    QFutureWatcher<QList<Pointer>> m_reading;
    bool m_isReading = false;
    QList<SavedRecords> m_savedWhileReading;
};

}  // namespace tanvo
