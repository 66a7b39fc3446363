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
    QList<QVariantList> rows;
    try {
        auto statement = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                 .arg(columns.join(u", "), ModelContainer::tableName(type), order.join(QStringLiteral(", "))));
        while (statement.step()) {
            QVariantList values;
            values.reserve(indexes.size() + filledColumns.size());
            for (int i = 0; i < indexes.size(); ++i)
                values.append(fromSql(type.fields[indexes[i]], statement, i));
            for (int i = 0; i < filledColumns.size(); ++i)
                values.append(statement.columnInt(int(indexes.size()) + i) != 0);
            rows.append(std::move(values));
        }
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
    return rows;
}

}  // namespace tanvo
