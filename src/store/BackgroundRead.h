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
#include "platform/TimeSlice.h"
#include "store/DataContext.h"
#include "store/ModelContainer.h"
#include "store/StoreFileReader.h"
#include "platform/WorkerPool.h"

#include <QException>
#include <QFuture>
#include <QFutureInterface>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tanvo::BackgroundRead {

// Below this many records a read on the main thread takes a few milliseconds.
inline constexpr qsizetype minimumRecords = 1000;

// Whether a list of `type` is better read by `items` than by the context itself.
bool isWorthwhile(DataContext& context, const RecordType& type);

// Whether a list of `type` is better read by `items` whatever the context holds unsaved of it: a
// store file of many records. The caller then takes in the context's unsaved records of the type
// (`DataContext::unsavedRecords`) once the read is in, as it takes in a save: a list opened while
// an edit waits for its save is read off the main thread too.
bool isWorthwhileBesideUnsaved(DataContext& context, const RecordType& type);

// From this size of the store file (its write-ahead log included) a list that decodes a long
// field of each record is read on a worker whatever its number of records.
inline constexpr qint64 largeStoreBytes = qint64(4) << 20;

// `isWorthwhile`, or a store file of `largeStoreBytes` or more: a few records can still hold
// megabytes in one field (one analysis that listed a whole backlog as action items).
bool isWorthwhileForLongFields(DataContext& context, const RecordType& type);

// Rows handed to the pool together by `mappedRows`: enough to outweigh a task's cost, few enough
// that the first slices are made while the read goes on.
inline constexpr qsizetype sliceRows = 256;

// A large store is read in parts at once, each by a thread of its own (StoreFileReader::parts):
// at most this many, of at least this many rows each.
inline constexpr int maximumParts = 8;
inline constexpr qsizetype minimumPartRows = 500;

// Thrown through a read by `mappedRows` once its `stopped` answered true.
struct ReadStopped final : std::exception {
    const char* what() const noexcept override { return "the read was stopped"; }
};

namespace detail {

// Waits for every one of `tasks`, then throws `failure` or else the first error a task gave:
// none runs past the caller.
template <typename T>
void waitForAll(QList<QFuture<T>>& tasks, std::exception_ptr failure)
{
    for (QFuture<T>& task : tasks) {
        try {
            task.waitForFinished();
        } catch (const QUnhandledException& unhandled) {
            if (!failure)
                failure = unhandled.exception() ? unhandled.exception() : std::current_exception();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// `make` applied to every row of `parts`: each part read and its items made on a thread of the
// pool (the first on the calling one), then the items put in the query's order. Every part ends
// at its next row once `stopped` answers true, and ReadStopped is thrown.
template <typename Item, typename Make>
QList<Item> mappedParts(StoreFileReader::Parts& parts, const RecordType& type, const QList<int>& indexes, const Make& make,
                        const std::function<bool()>& stopped)
{
    const auto readPart = [&parts, &type, &indexes, &make, &stopped](int part) {
        QList<Item> items;
        parts.read(part, [&](StoreFileReader::StoredValues&& values) {
            if (stopped && stopped())
                throw ReadStopped();
            items.append(make(StoreFileReader::valuesOf(type, indexes, std::move(values))));
        });
        return items;
    };
    QList<QFuture<QList<Item>>> others;
    for (int part = 1; part < parts.count(); ++part)
        others.append(QtConcurrent::run(WorkerPool::shared(), readPart, part));
    std::vector<QList<Item>> made(1);
    try {
        made[0] = readPart(0);
    } catch (...) {
        waitForAll(others, std::current_exception());
    }
    waitForAll(others, nullptr);
    for (QFuture<QList<Item>>& part : others)
        made.push_back(part.takeResult());
    const QList<qsizetype> order = parts.order();
    // In storage order (no sort, or one the rows were stored in): the parts' lists one after the
    // other, each let go of once moved, so that the items stand in one list of their size and a
    // part at most.
    bool isStorageOrder = true;
    for (qsizetype position = 0; position < order.size() && isStorageOrder; ++position)
        isStorageOrder = order[position] == position;
    if (isStorageOrder) {
        QList<Item> items = std::move(made[0]);
        items.reserve(order.size());
        for (std::size_t part = 1; part < made.size(); ++part) {
            for (Item& item : made[part])
                items.append(std::move(item));
            made[part] = QList<Item>();
        }
        return items;
    }
    // Else put in order straight from the parts' lists: joined into one list first, the items of
    // a whole store stood in three lists of their size at once.
    std::vector<std::pair<std::size_t, qsizetype>> places;
    for (std::size_t part = 0; part < made.size(); ++part) {
        for (qsizetype row = 0; row < made[part].size(); ++row)
            places.emplace_back(part, row);
    }
    QList<Item> items;
    items.reserve(qsizetype(places.size()));
    for (const qsizetype position : order) {
        const auto& [part, row] = places[std::size_t(position)];
        items.append(std::move(made[part][row]));
    }
    return items;
}

}  // namespace detail

// `make` applied to the values of `fields` of every saved record of `type` that `reader` reads
// (ordered by `sortBy`, then storage order; each followed by the filled flags of `filledFields`;
// with `where`, only the records it keeps, as `StoreFileReader::forEachStoredValues` takes it),
// in that order. A large store is read in parts at once, each part's items made by the thread
// that reads it; otherwise each slice of rows goes to the pool
// as soon as it is read, so making the items (decoding their lists, folding their texts) runs on
// the other cores beside the read instead of after it, and each slice's rows are freed once made.
// Call on a worker; `make` must be safe to call from several threads at once. Throws what the
// read or `make` throws, once every part or slice handed out is done. `stopped`, asked between
// rows on every reading thread, ends the read when it answers true (a list left before its read
// was in): ReadStopped is thrown once the parts or slices under way are done.
template <typename Item, typename Make>
QList<Item> mappedRows(StoreFileReader& reader, const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                       const Make& make, const QStringList& filledFields = {}, const QList<FieldCondition>& where = {},
                       const std::function<bool()>& stopped = {})
{
    const QList<int> indexes = StoreFileReader::fieldIndexes(type, fields);
    // A read narrowed by a condition goes through its index: the parts, split by storage order,
    // would each walk their whole range of rows.
    if (where.isEmpty()) {
        if (const auto parts = reader.parts(type, fields, sortBy, filledFields, maximumParts, minimumPartRows))
            return detail::mappedParts<Item>(*parts, type, indexes, make, stopped);
    }
    // The reading thread only copies each row's bytes; their texts and dates are made on the
    // other cores with the items.
    QList<QFuture<QList<Item>>> slices;
    QList<StoreFileReader::StoredValues> slice;
    const auto makeSlice = [make, &type, indexes, &stopped](QList<StoreFileReader::StoredValues> rows) {
        QList<Item> items;
        items.reserve(rows.size());
        for (StoreFileReader::StoredValues& row : rows) {
            if (stopped && stopped())
                break;
            items.append(make(StoreFileReader::valuesOf(type, indexes, std::exchange(row, {}))));
        }
        return items;
    };
    // The rows read wait in memory only for the slices under way: while the other reads of a
    // start-up kept every worker busy, the reading thread read a whole store ahead of them (a
    // hundred megabytes of rows of 50,000 meetings at once, which left the heaps in pieces once
    // freed). With this many slices handed out and not yet made, it makes the next one itself.
    const qsizetype mostWaiting = std::max(2, WorkerPool::shared()->maxThreadCount());
    qsizetype firstUnmade = 0;
    const auto handOut = [&] {
        while (firstUnmade < slices.size() && slices[firstUnmade].isFinished())
            ++firstUnmade;
        if (slices.size() - firstUnmade >= mostWaiting) {
            slices.append(QtFuture::makeReadyFuture(makeSlice(std::exchange(slice, {}))));
            return;
        }
        slices.append(QtConcurrent::run(WorkerPool::shared(), makeSlice, std::exchange(slice, {})));
    };
    try {
        reader.forEachStoredValues(
            type, fields, sortBy, filledFields,
            [&](StoreFileReader::StoredValues&& values) {
                if (stopped && stopped())
                    return false;
                slice.append(std::move(values));
                if (slice.size() >= sliceRows)
                    handOut();
                return true;
            },
            where);
    } catch (...) {
        detail::waitForAll(slices, std::current_exception());
    }
    if (!slice.isEmpty())
        handOut();
    detail::waitForAll(slices, nullptr);
    if (stopped && stopped())
        throw ReadStopped();
    QList<Item> items;
    for (QFuture<QList<Item>>& made : slices)
        items.append(made.takeResult());
    return items;
}

namespace detail {

// What a read in parts reads first (`itemsInParts`).
template <typename Item>
struct FirstPart {
    QStringList keyFields;
    std::function<QVariantList(const QList<QVariantList>&)> pick;
    QFutureInterface<QList<Item>> read;
};

// The records `first.pick` chooses, made into items; none when it chose none, or as many as half
// of the records (the whole read then comes about as soon).
template <typename Item>
QList<Item> firstItems(StoreFileReader& reader, const RecordType& type, const QStringList& fields,
                       const std::function<Item(const QVariantList&)>& make, const QStringList& filledFields, const FirstPart<Item>& first,
                       const std::function<bool()>& stopped)
{
    QList<Item> items;
    const QList<int> indexes = StoreFileReader::fieldIndexes(type, fields);
    // The keys and the records chosen from them are of one save.
    reader.inOneSnapshot([&] {
        // In storage order: walked in the order of an index, the rows were read from all over
        // the file, several times slower. As stored: making dates and identifiers of every
        // record's took longer than the read.
        QList<QVariantList> keys;
        reader.forEachStoredValues(type, first.keyFields, {}, {}, [&keys](StoreFileReader::StoredValues&& values) {
            QVariantList key;
            key.reserve(values.size());
            for (StoredValue& value : values)
                key.append(std::move(value.value));
            keys.append(std::move(key));
            return true;
        });
        const QVariantList ids = first.pick(keys);
        if (ids.isEmpty() || ids.size() * 2 >= keys.size())
            return;
        items.reserve(ids.size());
        reader.forEachStoredValuesWithKeys(
            type, fields, QStringLiteral("id"), ids,
            [&](StoreFileReader::StoredValues&& values) {
                if (stopped())
                    return false;
                items.append(make(StoreFileReader::valuesOf(type, indexes, std::move(values))));
                return true;
            },
            filledFields);
    });
    return items;
}

// `items`, with the first part of `first` read and reported before the whole read when given.
template <typename Item>
QFuture<QList<Item>> startRead(DataContext& context, const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                               std::function<Item(const QVariantList&)> make, const QStringList& filledFields,
                               QList<FieldCondition> where, std::optional<FirstPart<Item>> first)
{
    const QString path = context.container().path();
    // The read reports through a future interface of its own rather than a QPromise task: with
    // Qt 6.4 a continuation of such a task (`then`) now and then crashed as the task was
    // deleted on its worker.
    QFutureInterface<QList<Item>> read;
    read.reportStarted();
    QFuture<QList<Item>> future = read.future();
    WorkerPool::shared()->start([read, path, &type, fields, sortBy, make = std::move(make), filledFields, where,
                                 first = std::move(first)]() mutable {
        QList<Item> items;
        const std::function<bool()> stopped = [&read] { return read.isCanceled(); };
        std::optional<StoreFileReader> reader;
        try {
            if (!read.isCanceled())
                reader.emplace(path);
        } catch (const std::exception&) {
        }
        if (first) {
            if (reader && !read.isCanceled()) {
                try {
                    QList<Item> firstItems = detail::firstItems<Item>(*reader, type, fields, make, filledFields, *first, stopped);
                    if (!firstItems.isEmpty() && !read.isCanceled())
                        first->read.reportAndMoveResult(std::move(firstItems));
                } catch (const std::exception&) {
                }
            }
            first->read.reportFinished();
        }
        if (reader && !read.isCanceled()) {
            try {
                items = mappedRows<Item>(*reader, type, fields, sortBy, make, filledFields, where, stopped);
            } catch (const std::exception&) {
            }
        }
        // The rows read (long texts of thousands of records among them) are freed by now: their
        // memory goes back to the system instead of staying with the workers' heaps, on a task
        // of its own so that the items reach their list without waiting for it.
        (void)QtConcurrent::run(WorkerPool::shared(), &MemoryRelease::returnFreedMemory);
        read.reportAndMoveResult(std::move(items));
        read.reportFinished();
    });
    return future;
}

}  // namespace detail

// `make` applied to the values of `fields` of every saved record of `type` (ordered by `sortBy`,
// then storage order), followed by whether each of the text fields `filledFields` holds any text,
// on a worker; with `where`, of the records it keeps (`mappedRows`). An unreadable store gives no
// items. Cancelling the future (QFuture::cancel) ends the read at its next row, without a result:
// a list left before its read was in frees the workers for the next one's.
template <typename Item>
QFuture<QList<Item>> items(DataContext& context, const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                           std::function<Item(const QVariantList&)> make, const QStringList& filledFields = {},
                           QList<FieldCondition> where = {})
{
    return detail::startRead<Item>(context, type, fields, sortBy, std::move(make), filledFields, std::move(where), std::nullopt);
}

// A read of every record whose first part comes before the rest: the rows a list shows at the
// top, without waiting for the thousands below them.
template <typename Item>
struct ReadInParts {
    // The items of the records chosen to come first, in the order they were chosen in; finished
    // without a result when there is no first part (none chosen, or as many as half the records,
    // or the store could not be read).
    QFuture<QList<Item>> first;
    // Every record's item, as `items` gives them; read once the first part is given.
    QFuture<QList<Item>> all;
};

// `items`, read in two parts. First the values of `keyFields` (short fields stored before the
// long texts, so that every record's are read without walking those) of every saved record, in
// storage order and as stored (a date as its seconds since 2001-01-01 00:00:00 UTC, a text or
// identifier as its UTF-8 bytes, an absent value null), go to `pick`, which answers the
// identifiers (values of the field "id", as stored or as QUuid)
// of the records to read first, in the order their items are to come; those records are read
// whole, of the same save as the keys, and given by `first`. Then every record is read as `items`
// reads it. Cancelling `all` ends both. `pick` runs on the worker.
template <typename Item>
ReadInParts<Item> itemsInParts(DataContext& context, const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                               std::function<Item(const QVariantList&)> make, const QStringList& filledFields,
                               const QStringList& keyFields, std::function<QVariantList(const QList<QVariantList>&)> pick)
{
    detail::FirstPart<Item> first{keyFields, std::move(pick), {}};
    first.read.reportStarted();
    ReadInParts<Item> parts;
    parts.first = first.read.future();
    parts.all = detail::startRead<Item>(context, type, fields, sortBy, std::move(make), filledFields, {}, std::move(first));
    return parts;
}

// Every saved record of `type` as `make` turns the values of `fields` into an item, ordered by
// `sortBy` (then storage order): read on a worker when `worthwhile` says so (`isWorthwhile`, or
// `isWorthwhileForLongFields` for fields that may be long), else at once through the context.
// None when the store cannot be read, after `failed` was told why (when the context's read says).
template <typename Item>
QCoro::Task<std::optional<QList<Item>>> readItems(DataContext& context, const RecordType& type, QStringList fields,
                                                  QList<SortKey> sortBy, std::function<Item(const QVariantList&)> make,
                                                  bool (*worthwhile)(DataContext&, const RecordType&) = &isWorthwhile,
                                                  std::function<void(const QString&)> failed = {});

// Awaits `future` and moves its result out of it. Awaited as it is, the future's result store
// keeps a second reference to the list, which goes with the awaiting watcher's deferred delete:
// the last reference of thousands of items then is freed on the main thread, in a delivery of
// its own. Taken, the caller holds the only one (and can free it on a worker when done).
// The caller goes on with the result on a turn of its own (NextTurn, named by the caller's
// place): resumed by the watcher as the result arrived, its work ran in the same pass of the
// loop as the long jobs' slices and the other results taken in.
template <typename T>
QCoro::Task<T> takeWhenDone(QFuture<T> future, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    auto finishing = qCoro(future).waitForFinished();
    (void)co_await std::move(finishing);
    NextTurn turn(file, line);
    co_await turn;
    co_return future.takeResult();
}

template <typename Item>
QCoro::Task<std::optional<QList<Item>>> readItems(DataContext& context, const RecordType& type, QStringList fields, QList<SortKey> sortBy,
                                                  std::function<Item(const QVariantList&)> make,
                                                  bool (*worthwhile)(DataContext&, const RecordType&), std::function<void(const QString&)> failed)
{
    if (worthwhile(context, type)) {
        const bool holdsMany = isWorthwhile(context, type);
        QFuture<QList<Item>> reading = items<Item>(context, type, fields, sortBy, make);
        auto taking = takeWhenDone(std::move(reading));
        QList<Item> read = co_await std::move(taking);
        // The worker gives nothing for a store it could not read; a store known to hold records
        // did not give them.
        if (read.isEmpty() && holdsMany)
            co_return std::nullopt;
        co_return read;
    }
    QList<Item> read;
    try {
        for (const QVariantList& values : context.fetchValues(type, fields, sortBy))
            read.append(make(values));
    } catch (const std::exception& error) {
        if (failed)
            failed(QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    co_return read;
}

}  // namespace tanvo::BackgroundRead
