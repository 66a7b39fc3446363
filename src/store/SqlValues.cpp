/*
 * Converts field values to SQLite column values and back, driven by the field's type. Writing goes
 * through `toSql`. Reading has two routes to the same value: `fromSql` converts at once, while
 * `storedFromSql` takes the raw column and `valueOf` converts it later without the statement. A
 * change to how a type is stored therefore has to be carried through all four functions.
 * `valueColumns` turns field names into the columns a query selects.
 */
#include "store/SqlValues.h"

#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"

#include <QStringList>

namespace tanvo {

bool isExternal(const FieldSpec& field)
{
    return field.options & ExternalStorage;
}

bool isDeferred(const FieldSpec& field)
{
    return field.options & Deferred;
}

QVariant toSql(const FieldSpec& field, const QVariant& value)
{
    // Tested before the conversions, which would turn a missing value into a zero or an empty text
    // instead of NULL.
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Uuid:
        return uuidText(value.toUuid());
    case FieldType::Text:
        return value.toString();
    case FieldType::Bool:
        return qint64(value.toBool() ? 1 : 0);
    case FieldType::Integer:
        return value.toLongLong();
    case FieldType::Double:
        return value.toDouble();
    case FieldType::Date:
        return Dates::toReferenceSeconds(value.toDateTime());
    case FieldType::Bytes:
        return value.toByteArray();
    case FieldType::TextList: {
        Json::Value list = Json::Value::array();
        for (const QString& text : value.toStringList())
            list.push_back(text.toStdString());
        return Json::dump(list);
    }
    }
    return {};
}

namespace {

// Text that is no UUID is treated as NULL would be: nothing for an optional field, the initial
// value otherwise.
QVariant uuidValue(const FieldSpec& field, QStringView text)
{
    const auto id = uuidFromText(text);
    return id ? QVariant(*id) : (field.isOptional ? QVariant() : field.initialValue());
}

// Text that does not parse, or parses to something other than an array, gives an empty list.
// Elements that are not strings are dropped: ["a", 3, "b"] reads as a and b.
QStringList textListValue(const QString& text)
{
    QStringList texts;
    if (const auto parsed = Json::parse(text); parsed && parsed->is_array()) {
        for (const auto& element : *parsed) {
            if (element.is_string())
                texts.append(QString::fromStdString(element.get<std::string>()));
        }
    }
    return texts;
}

// The fields whose reading is slow enough to leave for later.
bool isLeftForLater(FieldType type)
{
    return type == FieldType::Uuid || type == FieldType::Text || type == FieldType::Date || type == FieldType::TextList;
}

}  // namespace

QVariant fromSql(const FieldSpec& field, const SqliteStatement& row, int column)
{
    if (row.isNull(column))
        return field.isOptional ? QVariant() : field.initialValue();
    switch (field.type) {
    case FieldType::Uuid:
        return uuidValue(field, row.columnText(column));
    case FieldType::Text:
        return row.columnText(column);
    case FieldType::Bool:
        return row.columnInt(column) != 0;
    case FieldType::Integer:
        return row.columnInt(column);
    case FieldType::Double:
        return row.columnDouble(column);
    case FieldType::Date:
        return Dates::fromReferenceSeconds(row.columnDouble(column));
    case FieldType::Bytes:
        return row.columnBlob(column);
    case FieldType::TextList:
        return textListValue(row.columnText(column));
    }
    return {};
}

StoredValue storedFromSql(const FieldSpec& field, const SqliteStatement& row, int column)
{
    // NULL is settled here, where `fromSql` applies the optional or initial value, so `valueOf`
    // gets it already finished.
    if (row.isNull(column) || !isLeftForLater(field.type))
        return {fromSql(field, row, column), false};
    if (field.type == FieldType::Date)
        return {row.columnDouble(column), true};
    const std::string_view bytes = row.columnUtf8(column);
    // The bytes are copied because a view owns nothing and SQLite keeps a column's text only until
    // the statement moves on.
    return {QByteArray(bytes.data(), qsizetype(bytes.size())), true};
}

QVariant valueOf(const FieldSpec& field, StoredValue stored)
{
    if (!stored.isLeftForLater)
        return std::move(stored.value);
    switch (field.type) {
    case FieldType::Uuid:
        return uuidValue(field, QString::fromUtf8(stored.value.toByteArray()));
    case FieldType::Text:
        return QString::fromUtf8(stored.value.toByteArray());
    case FieldType::Date:
        return Dates::fromReferenceSeconds(stored.value.toDouble());
    case FieldType::TextList:
        return textListValue(QString::fromUtf8(stored.value.toByteArray()));
    default:
        return std::move(stored.value);
    }
}

// The indexes follow the order of `fields`, repeated names included. Names are added after what
// `columns` already holds, so a caller can put a row id first and count on the fields following
// it.
QList<int> valueColumns(const RecordType& type, const QStringList& fields, QStringList& columns)
{
    QList<int> indexes;
    for (const QString& name : fields) {
        const int index = type.fieldIndex(name);
        if (index < 0)
            throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no field %2").arg(type.name, name));
        if (isExternal(type.fields[index]))
            throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 is stored externally").arg(name));
        indexes.append(index);
        columns.append(ModelContainer::columnName(name));
    }
    return indexes;
}

}  // namespace tanvo
