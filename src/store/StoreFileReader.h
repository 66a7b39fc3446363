#pragma once

// Reads the saved records of one type straight from a store file, on any thread, with a
// read-only connection of its own: for work too large for the main thread. One statement reads
// every row, so the rows are one consistent snapshot of the last save before it began (the file
// runs in WAL mode, so the main connection keeps writing meanwhile); what a data context holds
// unsaved is not seen.

#include "models/Record.h"
#include "store/FetchDescriptor.h"
#include "store/SqlValues.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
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

    // The values of `fields` of every saved record of `type`, one list per record, ordered by
    // `sortBy` then by storage order: DataContext::fetchValues for a saved store, read here.
    // Each of the text fields `filledFields` then adds one value, whether it holds any text (a
    // bool), told without reading the text into the row.
    // Throws StoreError for an unknown or externally stored field, or when the rows cannot be read.
    QList<QVariantList> values(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy = {},
                               const QStringList& filledFields = {});
    // The same values handed to `visit` one record at a time, as they are read, until it returns
    // false, each value read with the least work (texts as UTF-8 bytes, dates as their stored
    // seconds) for `valuesOf` to finish, on any thread: the reading thread only copies.
    using StoredValues = QList<StoredValue>;
    void forEachStoredValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                             const QStringList& filledFields, const std::function<bool(StoredValues&&)>& visit);
    // The field indexes of `fields` for `valuesOf`; throws StoreError as `values` does.
    static QList<int> fieldIndexes(const RecordType& type, const QStringList& fields);
    // The values `values` gives for one record (of the fields at `indexes`, then the
    // filled flags), from what `forEachStoredValues` read.
    static QVariantList valuesOf(const RecordType& type, const QList<int>& indexes, StoredValues stored);

private:
    // Steps through the rows of `values`; `visit` reads the current row of the statement, whose
    // columns are the fields at the indexes given, then `filledCount` filled flags.
    void stepValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy, const QStringList& filledFields,
                    const std::function<bool(const SqliteStatement&, const QList<int>&, qsizetype filledCount)>& visit);

    std::unique_ptr<SqliteDatabase> m_database;
};

}  // namespace tanvo
