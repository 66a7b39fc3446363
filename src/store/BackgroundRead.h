#pragma once

// The first read of a large list, off the main thread: a list view that reads a few fields of
// every record (DataContext::fetchValues) would hold the window for a second or more over
// thousands of meetings, most of it in walking their long texts. A worker reads the saved rows
// from the store file instead, with a read-only connection of its own, and turns each into the
// list's item there too, on every core (so `make` must be safe to call from several threads at
// once). What it gives is the store as saved when the read began: a list that follows saves
// through `recordsSaved` applies the saves made meanwhile once the items are in.
// Small stores, and types with unsaved changes in the context, are read at once as before.

#include "platform/MemoryRelease.h"
#include "store/DataContext.h"
#include "store/ModelContainer.h"
#include "store/StoreFileReader.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace tanvo::BackgroundRead {

// Below this many records a read on the main thread takes a few milliseconds.
inline constexpr qsizetype minimumRecords = 1000;

// Whether a list of `type` is better read by `items` than by the context itself.
bool isWorthwhile(DataContext& context, const RecordType& type);

// `make` applied to the values of `fields` of every saved record of `type` (ordered by `sortBy`,
// then storage order), followed by whether each of the text fields `filledFields` holds any text,
// on a worker. An unreadable store gives no items.
template <typename Item>
QFuture<QList<Item>> items(DataContext& context, const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                           std::function<Item(const QVariantList&)> make, const QStringList& filledFields = {})
{
    const QString path = context.container().path();
    return QtConcurrent::run([path, &type, fields, sortBy, make = std::move(make), filledFields] {
        QList<Item> items;
        try {
            StoreFileReader reader(path);
            const QList<QVariantList> rows = reader.values(type, fields, sortBy, filledFields);
            // Making the items (decoding their lists, folding their texts) takes longer than the
            // read: spread over every core, it no longer holds the list's first rows back.
            items = QtConcurrent::blockingMapped<QList<Item>>(rows, make);
        } catch (const std::exception&) {
        }
        // The rows read (long texts of thousands of records among them) are freed by now: their
        // memory goes back to the system instead of staying with this worker's heap.
        MemoryRelease::returnFreedMemory();
        return items;
    });
}

}  // namespace tanvo::BackgroundRead
