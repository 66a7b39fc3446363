#pragma once

// How the store writes a field's value into its column and reads it back: one place for the
// data context and for readers of the store file that work without one.

#include "models/Record.h"

#include <QVariant>

namespace tanvo {

class SqliteStatement;

// Whether the field's bytes live in the side table of externally stored values.
bool isExternal(const FieldSpec& field);
// Whether a field is read on its first read rather than with its record.
bool isDeferred(const FieldSpec& field);
// The column value of `value` (an invalid QVariant for NULL).
QVariant toSql(const FieldSpec& field, const QVariant& value);
// The field's value from column `column` of the current row; NULL gives nothing for an
// optional field and the initial value otherwise.
QVariant fromSql(const FieldSpec& field, const SqliteStatement& row, int column);
// A column value read with the least work, for `valueOf` to finish later, on another thread
// if need be: texts stay UTF-8 bytes and dates their stored seconds.
struct StoredValue {
    QVariant value;
    bool isLeftForLater = false;
};
StoredValue storedFromSql(const FieldSpec& field, const SqliteStatement& row, int column);
// The value `fromSql` gives for the column `stored` was read from.
QVariant valueOf(const FieldSpec& field, StoredValue stored);
// The field indexes of `fields` of `type`, appending each one's column name to `columns`, for
// reading their values; a field the type lacks or one stored outside the table is a StoreError.
QList<int> valueColumns(const RecordType& type, const QStringList& fields, QStringList& columns);

}  // namespace tanvo
