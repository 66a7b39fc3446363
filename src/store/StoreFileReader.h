#pragma once

// Reads the saved records of one type straight from a store file, on any thread, with a
// read-only connection of its own: for work too large for the main thread. One statement reads
// every row, so the rows are one consistent snapshot of the last save before it began (the file
// runs in WAL mode, so the main connection keeps writing meanwhile); what a data context holds
// unsaved is not seen. A large read can be split into parts read at once on several threads
// (`parts`), all of them of one snapshot as well.

#include "models/Record.h"
#include "store/FetchDescriptor.h"
#include "store/SqlValues.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>
#include <string_view>

namespace tanvo {

class SqliteDatabase;
class SqliteStatement;

class StoreFileReader {
public:
    // Throws StoreError (OpenFailed) when the file cannot be opened.
    explicit StoreFileReader(const QString& storePath);
    ~StoreFileReader();

    // One row of `forEachRow`; valid only during the call that gives it.
    class Row {
    public:
        qint64 rowId() const;
        // The field's value as the data context would read it.
        QVariant value(int field) const;
        bool isNull(int field) const;
        // A text field's UTF-8 bytes without a copy.
        std::string_view utf8(int field) const;

    private:
        friend class StoreFileReader;
        Row(const RecordType& type, const SqliteStatement& statement, const QList<int>* fields = nullptr)
            : m_type(type), m_statement(statement), m_fields(fields) {}
        int fieldIndex(int field) const { return m_fields ? (*m_fields)[field] : field; }
        const RecordType& m_type;
        const SqliteStatement& m_statement;
        // The fields read, by their index in the type (every field when none).
        const QList<int>* m_fields;
    };

    // Every saved row of `type` in natural fetch order (oldest first) until `visit` returns
    // false. Throws StoreError (FetchFailed) when the rows cannot be read.
    void forEachRow(const RecordType& type, const std::function<bool(const Row&)>& visit);
    // The same over the fields `fields` alone (a row's field `i` is `fields[i]`): a scan of a few
    // long texts does not read the other columns. Throws StoreError also for an unknown or
    // externally stored field.
    void forEachRow(const RecordType& type, const QStringList& fields, const std::function<bool(const Row&)>& visit);

    // The externally stored bytes of the field `field` of every saved record of `type` that holds
    // a value, with its row identifier, in storage order, until `visit` returns false. Throws
    // StoreError for an unknown field or one not stored externally, or when the rows cannot be
    // read.
    void forEachExternalValue(const RecordType& type, const QString& field,
                              const std::function<bool(qint64 rowId, const QByteArray& bytes)>& visit);
    // Runs `reads` (reads of this reader) over one snapshot of the store: what they read is of
    // the same save, however many saves commit meanwhile. Called within `reads`, it runs its own
    // reads in the outer snapshot. Throws what `reads` throws, and StoreError when the snapshot
    // cannot be taken.
    void inOneSnapshot(const std::function<void()>& reads);

    // The values of `fields` of every saved record of `type`, one list per record, ordered by
    // `sortBy` then by storage order: DataContext::fetchValues for a saved store, read here.
    // Each of the text fields `filledFields` then adds one value, whether it holds any text (a
    // bool), told without reading the text into the row.
    // Throws StoreError for an unknown or externally stored field, or when the rows cannot be read.
    QList<QVariantList> values(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy = {},
                               const QStringList& filledFields = {});
    // The texts of the text field `field` of the saved records of `type` whose text field
    // `whereField` holds exactly `equals`, in storage order: one indexed query that reads that
    // column alone. Throws StoreError for an unknown or externally stored field, or when the rows
    // cannot be read.
    QStringList textsWhereEqual(const RecordType& type, const QString& field, const QString& whereField, const QString& equals);
    // The same values handed to `visit` one record at a time, as they are read, until it returns
    // false, each value read with the least work (texts as UTF-8 bytes, dates as their stored
    // seconds) for `valuesOf` to finish, on any thread: the reading thread only copies.
    // With `where`, only the records whose field holds the value each condition names (an
    // `Equal` with a value) or holds any value (`IsPresent`): an indexed field then reads just
    // those rows instead of walking every record. Throws StoreError (InvalidQuery) for any other
    // condition.
    using StoredValues = QList<StoredValue>;
    void forEachStoredValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                             const QStringList& filledFields, const std::function<bool(StoredValues&&)>& visit,
                             const QList<FieldCondition>& where = {});
    // The values of `fields` of the saved records of `type` whose field `keyField` holds one of
    // `keys`, handed to `visit` as `forEachStoredValues` hands them: key by key in the order of
    // `keys` (a key no record holds gives nothing, records sharing one come in storage order),
    // until `visit` returns false, each followed by the filled flags of `filledFields`. One
    // look-up per key, every one of the same snapshot: a few records of a large store are read
    // without walking the others. Throws StoreError as `values` does.
    void forEachStoredValuesWithKeys(const RecordType& type, const QStringList& fields, const QString& keyField,
                                     const QVariantList& keys, const std::function<bool(StoredValues&&)>& visit,
                                     const QStringList& filledFields = {});

    // The rows of `forEachStoredValues` split by storage order into parts, each read on a
    // read-only connection of its own so that several threads read the file at once: walking
    // every long text to reach the columns after it is most of a large read, and one thread
    // walks them one page after the other. Every part reads the same snapshot, the one a single
    // read begun now would see: a save that commits while the parts start is noticed and the
    // parts start again after it.
    class Parts;
    // Null when the rows are too few for two parts of at least `minimumPartRows` (or no snapshot
    // could be agreed on while saves kept coming): read them with `forEachStoredValues` then.
    // At most `maximumParts` parts. Throws StoreError as `values` does.
    std::unique_ptr<Parts> parts(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                                 const QStringList& filledFields, int maximumParts, qsizetype minimumPartRows);

    // The field indexes of `fields` for `valuesOf`; throws StoreError as `values` does.
    static QList<int> fieldIndexes(const RecordType& type, const QStringList& fields);
    // The values `values` gives for one record (of the fields at `indexes`, then the
    // filled flags), from what `forEachStoredValues` read.
    static QVariantList valuesOf(const RecordType& type, const QList<int>& indexes, StoredValues stored);

private:
    // Steps through the rows of `values`; `visit` reads the current row of the statement, whose
    // columns are the fields at the indexes given, then `filledCount` filled flags.
    void stepValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy, const QStringList& filledFields,
                    const std::function<bool(const SqliteStatement&, const QList<int>&, qsizetype filledCount)>& visit,
                    const QList<FieldCondition>& where = {});

    std::unique_ptr<SqliteDatabase> m_database;
    // How many `inOneSnapshot` calls are under way (the outer one holds the snapshot).
    int m_snapshotDepth = 0;
};

// A read split by `StoreFileReader::parts`. Each part is read once, by `read`, on any thread
// (different parts on different threads at once, each part by one thread); then `order` tells
// how the rows of all parts go in the query's order.
class StoreFileReader::Parts {
public:
    ~Parts();
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    int count() const { return int(m_parts.size()); }
    // Hands the rows of part `part` to `visit` in storage order, as `forEachStoredValues` would
    // hand them (the values of the fields, then the filled flags). Throws StoreError (FetchFailed)
    // when the rows cannot be read, and what `visit` throws.
    void read(int part, const std::function<void(StoredValues&&)>& visit);
    // Once every part is read: for each row in the query's order (by the sort keys, then storage
    // order), its position among the rows of all parts taken one part after the other.
    QList<qsizetype> order() const;

private:
    friend class StoreFileReader;
    struct Part;
    struct SortValue;
    Parts(const RecordType& type, QList<int> indexes, qsizetype filledCount, QList<SortKey> sortBy);
    static int compare(const SortValue& a, const SortValue& b);

    const RecordType& m_type;
    QList<int> m_indexes;
    qsizetype m_filledCount;
    QList<SortKey> m_sortBy;
    std::vector<std::unique_ptr<Part>> m_parts;
};

}  // namespace tanvo
