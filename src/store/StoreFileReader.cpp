/*
 * Reads records from a store file over a read-only SQLite connection. `forEachRow` hands out the
 * live row, while the stored-values reads copy each row with `storedValues` and leave the slow
 * conversions to `valuesOf`; `values` does both. `parts` splits a table by row id over several
 * connections that share one snapshot, `Parts::read` goes through one part and keeps its sort
 * keys, and `Parts::order` sorts by those keys once the parts are read. A visitor that returns
 * false ends its read early, and SQLite failures during a read reach the caller as StoreError.
 */
#include "store/StoreFileReader.h"

#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/SqlValues.h"
#include "store/StoreError.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

namespace tanvo {

namespace {

// Times a split read starts its parts again when saves keep committing as they start.
constexpr int partStartAttempts = 3;

// The columns of a stored-values read: the values of `fields`, then whether each of
// `filledFields` holds any text. Gives the fields' indexes.
QList<int> storedValueColumns(const RecordType& type, const QStringList& fields, const QStringList& filledFields, QStringList& columns,
                              qsizetype& filledCount)
{
    // Values come first and flags after them: two fields and one filled field give values in
    // columns 0 and 1 and the flag in column 2. `storedValues` reads by these positions, so
    // anything else a query selects must follow them.
    const QList<int> indexes = valueColumns(type, fields, columns);
    QStringList filledColumns;
    // The returned indexes are not needed, but the call also checks the names: an unknown or
    // externally stored filled field throws here.
    valueColumns(type, filledFields, filledColumns);
    // The NULL test makes the flag 0 for a NULL column, where the comparison alone would give
    // NULL.
    for (const QString& column : std::as_const(filledColumns))
        columns.append(QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(column));
    filledCount = filledColumns.size();
    return indexes;
}

// Sort fields go into the SQL as column names, so unknown ones are refused before a query is
// built.
void checkSortFields(const RecordType& type, const QList<SortKey>& sortBy)
{
    for (const SortKey& key : sortBy) {
        if (type.fieldIndex(key.field) < 0)
            throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no field %2").arg(type.name, key.field));
    }
}

// The current row's stored values, as `forEachStoredValues` hands them.
StoreFileReader::StoredValues storedValues(const RecordType& type, const SqliteStatement& statement, const QList<int>& indexes,
                                           qsizetype filledCount)
{
    StoreFileReader::StoredValues values;
    values.reserve(indexes.size() + filledCount);
    // The column is the position i, while the field's spec is found through indexes[i], because
    // columns follow the order asked for and not the order of the type's fields.
    for (int i = 0; i < indexes.size(); ++i)
        values.append(storedFromSql(type.fields[indexes[i]], statement, i));
    for (int i = 0; i < filledCount; ++i)
        values.append({statement.columnInt(int(indexes.size()) + i) != 0, false});
    return values;
}

// A read-only connection for one part of a read in parts. A part reads each page about once,
// so a small page cache is enough: the default one, filled by each of several connections at
// once, costs more to allocate than it saves (the first rows of a large list came 60-110 ms
// sooner with the small one).
std::unique_ptr<SqliteDatabase> openPart(const QString& path)
{
    auto database = std::make_unique<SqliteDatabase>(path, SqliteDatabase::Mode::ReadOnly);
    database->execute(QStringLiteral("PRAGMA cache_size=-256"));
    return database;
}

// A number that changes whenever another connection commits between two reads of it on this
// connection; read inside a transaction, it also starts that transaction's snapshot.
qint64 dataVersion(SqliteDatabase& database)
{
    // The statement ends with the function, so outside a transaction it leaves no snapshot open
    // and the next call can see newer commits.
    auto statement = database.prepare(QStringLiteral("PRAGMA data_version"));
    return statement.step() ? statement.columnInt(0) : 0;
}

}  // namespace

StoreFileReader::StoreFileReader(const QString& storePath)
{
    try {
        m_database = std::make_unique<SqliteDatabase>(storePath, SqliteDatabase::Mode::ReadOnly);
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::OpenFailed, QString::fromUtf8(error.what()));
    }
}

// Defined here, where SqliteDatabase is a complete type, which a unique_ptr needs to destroy it.
StoreFileReader::~StoreFileReader() = default;

qint64 StoreFileReader::Row::rowId() const
{
    // Both `forEachRow` overloads select the row id first, which is why it is column 0 and a
    // field's column is its number plus one.
    return m_statement.columnInt(0);
}

// `field` is an index into the type's fields when all of them are read, and a position in the
// given list otherwise. Field 2 is column 3 either way; only the lookup of the spec goes through
// `fieldIndex`.
QVariant StoreFileReader::Row::value(int field) const
{
    const FieldSpec& spec = m_type.fields[fieldIndex(field)];
    // Externally stored bytes live in the side table; nothing reads them here.
    if (isExternal(spec))
        return QVariant();
    return fromSql(spec, m_statement, field + 1);
}

bool StoreFileReader::Row::isNull(int field) const
{
    return m_statement.isNull(field + 1);
}

// The view is of the current row's text, so it must be used or copied before the statement steps
// again.
std::string_view StoreFileReader::Row::utf8(int field) const
{
    return m_statement.columnUtf8(field + 1);
}

// One Row object serves the whole read and shows whatever row the statement is on, so a visitor
// must take what it needs before it returns.
void StoreFileReader::forEachRow(const RecordType& type, const std::function<bool(const Row&)>& visit)
{
    QStringList columns{QStringLiteral("\"_rowid\"")};
    for (const FieldSpec& field : type.fields)
        columns.append(ModelContainer::columnName(field.name));
    try {
        auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"_rowid\" ASC")
                                                 .arg(columns.join(u", "), ModelContainer::tableName(type)));
        const Row row(type, statement);
        while (statement.step()) {
            if (!visit(row))
                break;
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

void StoreFileReader::forEachRow(const RecordType& type, const QStringList& fields, const std::function<bool(const Row&)>& visit)
{
    QStringList columns{QStringLiteral("\"_rowid\"")};
    // The names are added after the row id, so the fields start at column 1, and they are checked
    // before any SQL runs.
    const QList<int> indexes = valueColumns(type, fields, columns);
    try {
        auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"_rowid\" ASC")
                                                 .arg(columns.join(u", "), ModelContainer::tableName(type)));
        // The row is given a pointer to `indexes`, which therefore has to live until the loop
        // ends.
        const Row row(type, statement, &indexes);
        while (statement.step()) {
            if (!visit(row))
                break;
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

void StoreFileReader::forEachExternalValue(const RecordType& type, const QString& field,
                                           const std::function<bool(qint64, const QByteArray&)>& visit)
{
    // The opposite of the check in `valueColumns`: here the field must be an externally stored
    // one, since its bytes are looked up in the side table by type and field name.
    const int index = type.fieldIndex(field);
    if (index < 0 || !isExternal(type.fields[index]))
        throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no externally stored field %2").arg(type.name, field));
    try {
        auto statement = m_database->prepare(
            QStringLiteral("SELECT row, data FROM \"_external\" WHERE type = ? AND field = ? ORDER BY row ASC"));
        // Parameters count from 1, result columns from 0.
        statement.bindText(1, type.name);
        statement.bindText(2, field);
        while (statement.step()) {
            if (!visit(statement.columnInt(0), statement.columnBlob(1)))
                break;
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

// Runs `reads` in one transaction, so that all its statements on this connection see the same
// state of the store. Nested calls join the outer transaction, because SQLite does not accept a
// BEGIN inside another. An exception from `reads` rolls back and reaches the caller unchanged.
void StoreFileReader::inOneSnapshot(const std::function<void()>& reads)
{
    // Within an outer one, the reads are already of its snapshot.
    if (m_snapshotDepth > 0) {
        reads();
        return;
    }
    // The guard lowers the depth on every way out, exceptions included. If it stayed raised, later
    // calls would run without a transaction.
    struct Depth {
        int& depth;
        explicit Depth(int& value) : depth(++value) {}
        ~Depth() { --depth; }
    };
    try {
        m_database->execute(QStringLiteral("BEGIN"));
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
    try {
        // Raised only after BEGIN has succeeded, and lowered again before COMMIT or ROLLBACK runs.
        const Depth inside(m_snapshotDepth);
        reads();
    } catch (...) {
        // A failed rollback is dropped so that the caller gets the error that caused it.
        try {
            m_database->execute(QStringLiteral("ROLLBACK"));
        } catch (const SqliteError&) {
        }
        throw;
    }
    try {
        m_database->execute(QStringLiteral("COMMIT"));
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

QList<QVariantList> StoreFileReader::values(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                                            const QStringList& filledFields)
{
    // The same lookup that `forEachStoredValues` makes for itself, repeated because its visitor
    // receives the values without their indexes.
    const QList<int> indexes = fieldIndexes(type, fields);
    QList<QVariantList> rows;
    forEachStoredValues(type, fields, sortBy, filledFields, [&](StoredValues&& stored) {
        rows.append(valuesOf(type, indexes, std::move(stored)));
        return true;
    });
    return rows;
}

// Gives one text for each matching row, in row id order. A matching row whose `field` is NULL
// still adds an entry: an empty text for an optional field, the initial value as text otherwise.
QStringList StoreFileReader::textsWhereEqual(const RecordType& type, const QString& field, const QString& whereField,
                                             const QString& equals)
{
    QStringList columns;
    const QList<int> indexes = valueColumns(type, {field, whereField}, columns);
    QStringList texts;
    try {
        auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY \"_rowid\" ASC")
                                                 .arg(columns.at(0), ModelContainer::tableName(type), columns.at(1)));
        // Bound as it is, without `toSql`, so `equals` must already have the form the column
        // stores, such as the text `uuidText` gives for a UUID.
        statement.bindText(1, equals);
        while (statement.step())
            texts.append(fromSql(type.fields.at(indexes.at(0)), statement, 0).toString());
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
    return texts;
}

void StoreFileReader::forEachStoredValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                                          const QStringList& filledFields, const std::function<bool(StoredValues&&)>& visit,
                                          const QList<FieldCondition>& where)
{
    stepValues(
        type, fields, sortBy, filledFields,
        [&](const SqliteStatement& statement, const QList<int>& indexes, qsizetype filledCount) {
            // A new list is built for each row, so the visitor may keep it or move from it.
            return visit(storedValues(type, statement, indexes, filledCount));
        },
        where);
}

// Runs one prepared query for each key, in the order of `keys`, within one snapshot so that the
// rows of different keys belong to the same state. A key listed twice gives its rows twice, and
// one that matches nothing gives none.
void StoreFileReader::forEachStoredValuesWithKeys(const RecordType& type, const QStringList& fields, const QString& keyField,
                                                  const QVariantList& keys, const std::function<bool(StoredValues&&)>& visit,
                                                  const QStringList& filledFields)
{
    QStringList columns;
    qsizetype filledCount = 0;
    const QList<int> indexes = storedValueColumns(type, fields, filledFields, columns, filledCount);
    const int keyIndex = type.fieldIndex(keyField);
    if (keyIndex < 0 || isExternal(type.fields[keyIndex]))
        throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no field %2").arg(type.name, keyField));
    const FieldSpec& key = type.fields[keyIndex];
    inOneSnapshot([&] {
        try {
            auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY \"_rowid\" ASC")
                                                     .arg(columns.join(u", "), ModelContainer::tableName(type),
                                                          ModelContainer::columnName(key.name)));
            for (const QVariant& value : keys) {
                // SQLite refuses a new binding on a statement that has been stepped and not reset,
                // as it has been after the previous key.
                statement.reset();
                // Converted as the column was written, so a UUID key is compared as text and a
                // date as seconds.
                statement.bind(1, toSql(key, value));
                while (statement.step()) {
                    // This return leaves the whole lambda: the remaining keys are skipped and the
                    // transaction still commits.
                    if (!visit(storedValues(type, statement, indexes, filledCount)))
                        return;
                }
            }
        } catch (const SqliteError& error) {
            throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
        }
    });
}

QList<int> StoreFileReader::fieldIndexes(const RecordType& type, const QStringList& fields)
{
    QStringList columns;
    // The column names are discarded; what counts is the indexes and the checks made on the way.
    return valueColumns(type, fields, columns);
}

// Finishes one row of a stored-values read, with no statement needed. `indexes` must come from the
// same `fields` as the read, because positions below its size are taken as field values and the
// rest as filled flags, which need no conversion.
QVariantList StoreFileReader::valuesOf(const RecordType& type, const QList<int>& indexes, StoredValues stored)
{
    QVariantList values;
    values.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        values.append(i < indexes.size() ? valueOf(type.fields[indexes[i]], std::move(stored[i])) : std::move(stored[i].value));
    return values;
}

void StoreFileReader::stepValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                                 const QStringList& filledFields,
                                 const std::function<bool(const SqliteStatement&, const QList<int>&, qsizetype)>& visit,
                                 const QList<FieldCondition>& where)
{
    QStringList columns;
    qsizetype filledCount = 0;
    const QList<int> indexes = storedValueColumns(type, fields, filledFields, columns, filledCount);
    checkSortFields(type, sortBy);
    QStringList clauses;
    QVariantList parameters;
    for (const FieldCondition& condition : where) {
        const int index = type.fieldIndex(condition.field);
        if (index >= 0 && !isExternal(type.fields[index]) && condition.op == FieldCondition::Op::IsPresent) {
            const QString column = ModelContainer::columnName(type.fields[index].name);
            // An indexed field's rows are found in its index; asked of the table, SQLite walked
            // every row (and its long texts) to the column.
            clauses.append((type.fields[index].options & Indexed)
                               ? QStringLiteral("\"_rowid\" IN (SELECT \"_rowid\" FROM %1 WHERE %2 IS NOT NULL)")
                                     .arg(ModelContainer::tableName(type), column)
                               : column + QStringLiteral(" IS NOT NULL"));
            // This clause has no placeholder, so it must not add a parameter.
            continue;
        }
        // The index is tested before it is used, as an unknown field gives a negative one. A value
        // that converts to NULL is refused below, since in SQL a comparison with NULL matches no
        // row.
        const QVariant value = index < 0 ? QVariant() : toSql(type.fields[index], condition.value);
        if (index < 0 || isExternal(type.fields[index]) || condition.op != FieldCondition::Op::Equal || !value.isValid())
            throw StoreError(StoreError::InvalidQuery,
                             QStringLiteral("%1: a read of the store file takes only a value of a field %2").arg(type.name, condition.field));
        // Each placeholder gets its parameter in the same order. For A present and B equal to 5,
        // the clauses are A IS NOT NULL AND B = ?, and 5 is bound to parameter 1.
        clauses.append(ModelContainer::columnName(type.fields[index].name) + QStringLiteral(" = ?"));
        parameters.append(value);
    }
    QStringList order;
    for (const SortKey& key : sortBy)
        order.append(ModelContainer::columnName(key.field) + (key.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    // Ends every ordering, so rows with equal keys come by row id and a read without sort keys has
    // a fixed order too. `Parts::order` breaks ties the same way.
    order.append(QStringLiteral("\"_rowid\" ASC"));
    try {
        auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                                 .arg(columns.join(u", "), ModelContainer::tableName(type),
                                                      clauses.isEmpty() ? QString() : QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND ")),
                                                      order.join(QStringLiteral(", "))));
        for (int i = 0; i < parameters.size(); ++i)
            statement.bind(i + 1, parameters[i]);
        while (statement.step()) {
            if (!visit(statement, indexes, filledCount))
                break;
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

// A sort key's stored value, compared as SQLite orders column values: NULL first, then numbers
// (integers and reals by their value), then texts (by their UTF-8 bytes, the default
// collation), then blobs.
struct StoreFileReader::Parts::SortValue {
    // The order of these names is the sort order: `compare` ranks values of different storage by
    // these numbers.
    enum Storage : quint8 { Null, Number, Text, Blob };
    Storage storage = Null;
    // Tells whether a Number is in `integer` or in `real`, so large integers are not rounded by
    // passing through a double.
    bool isInteger = false;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

// One range of row ids with a connection of its own. The statement is declared after the
// connection because members are destroyed in reverse order, and a statement has to be finished
// before its connection closes.
struct StoreFileReader::Parts::Part {
    std::unique_ptr<SqliteDatabase> database;
    std::optional<SqliteStatement> statement;
    // The sort keys of the part's rows, one row after the other.
    std::vector<SortValue> keys;
    // Counted apart from `keys`, which stays empty when the read has no sort keys.
    qsizetype rows = 0;
};

StoreFileReader::Parts::Parts(const RecordType& type, QList<int> indexes, qsizetype filledCount, QList<SortKey> sortBy)
    : m_type(type), m_indexes(std::move(indexes)), m_filledCount(filledCount), m_sortBy(std::move(sortBy))
{
}

// The parts are held by pointers to Part, which is complete only from its definition above onward.
StoreFileReader::Parts::~Parts() = default;

// Gives null when the table has to be read in one go: it is empty, has row ids below 1, yields
// fewer than two parts, spans too many ids, or saw a commit during each attempt. Otherwise every
// part is returned with its range bound and its snapshot open, ready for `read`.
std::unique_ptr<StoreFileReader::Parts> StoreFileReader::parts(const RecordType& type, const QStringList& fields,
                                                               const QList<SortKey>& sortBy, const QStringList& filledFields,
                                                               int maximumParts, qsizetype minimumPartRows)
{
    QStringList columns;
    qsizetype filledCount = 0;
    QList<int> indexes = storedValueColumns(type, fields, filledFields, columns, filledCount);
    checkSortFields(type, sortBy);
    // Sort keys are selected last, where `read` expects them: with two fields, one flag and one
    // key, the key is column 3.
    for (const SortKey& key : sortBy)
        columns.append(ModelContainer::columnName(key.field));
    const QString table = ModelContainer::tableName(type);
    const QString partQuery = QStringLiteral("SELECT %1 FROM %2 WHERE \"_rowid\" BETWEEN ?1 AND ?2 ORDER BY \"_rowid\" ASC")
                                  .arg(columns.join(u", "), table);
    try {
        for (int attempt = 0; attempt < partStartAttempts; ++attempt) {
            // Every part's snapshot begins between the two reads of the version: the same version
            // both times means no save committed in between, so every part reads the snapshot of
            // the first, which the bounds were read from as well.
            const qint64 version = dataVersion(*m_database);
            qint64 first = 0;
            qint64 span = 0;
            {
                // Finished before the parts start: an unfinished statement would hold its
                // snapshot, and the second read of the version would be of that snapshot too.
                auto bounds = m_database->prepare(QStringLiteral("SELECT min(\"_rowid\"), max(\"_rowid\") FROM %1").arg(table));
                // min over an empty table still gives a row, holding NULL, so the column is tested
                // as well as the step.
                if (!bounds.step() || bounds.isNull(0))
                    return nullptr;
                first = bounds.columnInt(0);
                // Rowids are handed out from 1; rows stored by hand outside that are read at once.
                if (first < 1)
                    return nullptr;
                span = bounds.columnInt(1) - first + 1;
            }
            // Ids 1 to 1000 with a minimum of 300 rows and at most 8 parts give min(8, 3) = 3
            // parts. The span counts ids and not rows, so gaps left by deleted rows make for
            // smaller parts. The inner max keeps a minimum of 0 from dividing by zero.
            const int count = int(std::min<qint64>(maximumParts, span / std::max<qsizetype>(minimumPartRows, 1)));
            // Rowids set by hand far apart would overflow the ranges' bounds: read those at once.
            if (count < 2 || span > std::numeric_limits<qint64>::max() / count)
                return nullptr;
            // Each attempt builds its own parts; those of an attempt that met a commit are
            // destroyed, connections included, before the next begins.
            std::unique_ptr<Parts> parts(new Parts(type, indexes, filledCount, sortBy));
            // Rowids are handed out in increasing order, so equal ranges of them hold about as
            // many rows each.
            for (int i = 0; i < count; ++i) {
                auto part = std::make_unique<Parts::Part>();
                part->database = openPart(m_database->path());
                part->statement.emplace(part->database->prepare(partQuery));
                // With first 1, span 1000 and 3 parts, the ranges are 1 to 333, 334 to 666 and 667
                // to 1000. BETWEEN includes both ends, so each range stops one below the next
                // start and no row is read twice or left out.
                part->statement->bindInt(1, first + span * i / count);
                part->statement->bindInt(2, first + span * (i + 1) / count - 1);
                parts->m_parts.push_back(std::move(part));
            }
            // In SQLite a plain BEGIN takes no snapshot yet; the read after it does. Both must be
            // done for every part before the version is compared again.
            for (const auto& part : parts->m_parts) {
                part->database->execute(QStringLiteral("BEGIN"));
                dataVersion(*part->database);
            }
            if (dataVersion(*m_database) == version)
                return parts;
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
    return nullptr;
}

// Reads one part from start to end. This can be done once for each part, because the statement is
// destroyed afterwards. The call changes only its own part's connection, keys and row count; what
// the parts have in common it only reads.
void StoreFileReader::Parts::read(int part, const std::function<void(StoredValues&&)>& visit)
{
    Part& read = *m_parts[std::size_t(part)];
    const int keyColumn = int(m_indexes.size() + m_filledCount);
    try {
        while (read.statement->step()) {
            for (int key = 0; key < m_sortBy.size(); ++key) {
                const QVariant value = read.statement->columnValue(keyColumn + key);
                SortValue sortValue;
                // A value of none of these types, as for NULL, keeps the Null storage that
                // `sortValue` starts with.
                switch (value.typeId()) {
                case QMetaType::LongLong:
                    sortValue = {SortValue::Number, true, value.toLongLong(), 0, {}};
                    break;
                case QMetaType::Double:
                    sortValue = {SortValue::Number, false, 0, value.toDouble(), {}};
                    break;
                case QMetaType::QString:
                    // Kept as UTF-8 because `compare` goes by bytes; comparing QString's UTF-16
                    // units would place some characters differently.
                    sortValue = {SortValue::Text, false, 0, 0, value.toString().toUtf8()};
                    break;
                case QMetaType::QByteArray:
                    sortValue = {SortValue::Blob, false, 0, 0, value.toByteArray()};
                    break;
                default:
                    break;
                }
                // Keys are stored row after row in the order of m_sortBy, so `order` finds them by
                // arithmetic: with two keys to a row, those of row 3 start at 6.
                read.keys.push_back(std::move(sortValue));
            }
            ++read.rows;
            visit(storedValues(m_type, *read.statement, m_indexes, m_filledCount));
        }
        // The part's snapshot is no longer needed: the log can be checkpointed past it.
        read.statement.reset();
        read.database->execute(QStringLiteral("COMMIT"));
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

// Gives -1, 0 or 1 for ascending order; `order` reverses the meaning for a descending key.
int StoreFileReader::Parts::compare(const SortValue& a, const SortValue& b)
{
    if (a.storage != b.storage)
        return a.storage < b.storage ? -1 : 1;
    switch (a.storage) {
    case SortValue::Null:
        return 0;
    case SortValue::Number: {
        // Two integers are compared directly, with no conversion that might round them.
        if (a.isInteger && b.isInteger)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        // As SQLite compares an integer with a real: exactly, in long double.
        const long double x = a.isInteger ? static_cast<long double>(a.integer) : a.real;
        const long double y = b.isInteger ? static_cast<long double>(b.integer) : b.real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case SortValue::Text:
    case SortValue::Blob: {
        // The bytes both have decide first, and the length only when those agree: ab comes before
        // abc, but b comes after abc.
        const qsizetype common = std::min(a.bytes.size(), b.bytes.size());
        if (const int bytes = common > 0 ? std::memcmp(a.bytes.constData(), b.bytes.constData(), std::size_t(common)) : 0)
            return bytes < 0 ? -1 : 1;
        return a.bytes.size() < b.bytes.size() ? -1 : (a.bytes.size() > b.bytes.size() ? 1 : 0);
    }
    }
    return 0;
}

// Gives the rows' positions in sorted order, counting rows through the parts one after another. If
// part 0 has 3 rows, the first row of part 1 is position 3, and a result that starts with 3 puts
// that row first. Rows not yet read are not counted, so the parts must be read to their end before
// this is called.
QList<qsizetype> StoreFileReader::Parts::order() const
{
    const qsizetype keyCount = m_sortBy.size();
    // These point into the parts' key vectors, which must not grow until the sort is done. Without
    // sort keys they are never followed, and the positions keep their order.
    std::vector<const SortValue*> rowKeys;
    for (const auto& part : m_parts) {
        for (qsizetype row = 0; row < part->rows; ++row)
            rowKeys.push_back(part->keys.data() + row * keyCount);
    }
    QList<qsizetype> positions(qsizetype(rowKeys.size()));
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    // Parts follow each other in storage order, so a row's position breaks ties as the rowid does.
    std::sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        for (qsizetype key = 0; key < keyCount; ++key) {
            const int compared = compare(rowKeys[std::size_t(a)][key], rowKeys[std::size_t(b)][key]);
            // The first key that differs decides. A descending key reverses only its own
            // comparison, so ties still go by ascending position.
            if (compared != 0)
                return m_sortBy[key].ascending ? compared < 0 : compared > 0;
        }
        return a < b;
    });
    return positions;
}

}  // namespace tanvo
