#include "store/StoreFileReader.h"

#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/SqlValues.h"
#include "store/StoreError.h"

#include <QStringList>

namespace tanvo {

StoreFileReader::StoreFileReader(const QString& storePath)
{
    try {
        m_database = std::make_unique<SqliteDatabase>(storePath, SqliteDatabase::Mode::ReadOnly);
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::OpenFailed, QString::fromUtf8(error.what()));
    }
}

StoreFileReader::~StoreFileReader() = default;

qint64 StoreFileReader::Row::rowId() const
{
    return m_statement.columnInt(0);
}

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

std::string_view StoreFileReader::Row::utf8(int field) const
{
    return m_statement.columnUtf8(field + 1);
}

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
    const QList<int> indexes = valueColumns(type, fields, columns);
    try {
        auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"_rowid\" ASC")
                                                 .arg(columns.join(u", "), ModelContainer::tableName(type)));
        const Row row(type, statement, &indexes);
        while (statement.step()) {
            if (!visit(row))
                break;
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

QList<QVariantList> StoreFileReader::values(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                                            const QStringList& filledFields)
{
    const QList<int> indexes = fieldIndexes(type, fields);
    QList<QVariantList> rows;
    forEachStoredValues(type, fields, sortBy, filledFields, [&](StoredValues&& stored) {
        rows.append(valuesOf(type, indexes, std::move(stored)));
        return true;
    });
    return rows;
}

void StoreFileReader::forEachStoredValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy,
                                          const QStringList& filledFields, const std::function<bool(StoredValues&&)>& visit)
{
    stepValues(type, fields, sortBy, filledFields, [&](const SqliteStatement& statement, const QList<int>& indexes, qsizetype filledCount) {
        StoredValues values;
        values.reserve(indexes.size() + filledCount);
        for (int i = 0; i < indexes.size(); ++i)
            values.append(storedFromSql(type.fields[indexes[i]], statement, i));
        for (int i = 0; i < filledCount; ++i)
            values.append({statement.columnInt(int(indexes.size()) + i) != 0, false});
        return visit(std::move(values));
    });
}

QList<int> StoreFileReader::fieldIndexes(const RecordType& type, const QStringList& fields)
{
    QStringList columns;
    return valueColumns(type, fields, columns);
}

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
                                 const std::function<bool(const SqliteStatement&, const QList<int>&, qsizetype)>& visit)
{
    QStringList columns;
    const QList<int> indexes = valueColumns(type, fields, columns);
    QStringList filledColumns;
    valueColumns(type, filledFields, filledColumns);
    for (const QString& column : std::as_const(filledColumns))
        columns.append(QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(column));
    QStringList order;
    for (const SortKey& key : sortBy) {
        if (type.fieldIndex(key.field) < 0)
            throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no field %2").arg(type.name, key.field));
        order.append(ModelContainer::columnName(key.field) + (key.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    }
    order.append(QStringLiteral("\"_rowid\" ASC"));
    try {
        auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                 .arg(columns.join(u", "), ModelContainer::tableName(type), order.join(QStringLiteral(", "))));
        while (statement.step()) {
            if (!visit(statement, indexes, filledColumns.size()))
                break;
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

}  // namespace tanvo
