#pragma once

// The base of every persisted record. A record type describes itself to the store by a
// `RecordType`: its name and one `FieldSpec` per stored property in declaration order (the
// store builds one table per type and one column per field from this list alone), plus its
// relationships. A record holds one value per field; typed accessors of the subclasses read and
// write them through `value` / `setValue`, which are the only way in: a setter stores the new
// value and tells the record's context that the field changed, and does nothing else.
//
// Values by field type: Uuid -> QUuid, Text -> QString, Bool -> bool, Integer -> qint64,
// Double -> double, Date -> QDateTime (UTC), Bytes -> QByteArray, TextList -> QStringList.
// An optional field that is absent holds an invalid QVariant.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

class Record;
class RecordContext;

enum class FieldType { Uuid, Text, Bool, Integer, Double, Date, Bytes, TextList };

enum FieldOption : unsigned {
    NoFieldOptions = 0,
    // The store keeps the bytes apart from the record's row and loads them on first read.
    ExternalStorage = 1u << 0,
    // The store keeps an index on the field (fields that fetches filter on).
    Indexed = 1u << 1,
    // The store reads the value on its first read instead of with the rest of the record: long
    // texts (transcripts) that lists of many records never show stay out of memory until asked.
    Deferred = 1u << 2,
};

struct FieldSpec {
    QString name;  // the property's name; the store's column name
    FieldType type = FieldType::Text;
    bool isOptional = false;
    // The declared default (invalid for an optional property without one). When `makeDefault`
    // is set it gives the default instead (a fresh UUID, the current time).
    QVariant defaultValue;
    std::function<QVariant()> makeDefault;
    unsigned options = NoFieldOptions;

    QVariant initialValue() const { return makeDefault ? makeDefault() : defaultValue; }
};

enum class DeleteRule { Nullify, Cascade };

struct RelationshipSpec {
    QString name;         // "messages"
    QString destination;  // the destination record type's name
    bool isToMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
    QString inverse;      // the inverse relationship's name on the destination
};

struct RecordType {
    QString name;  // "Meeting"; in the cloud mirror "CD_" + name
    QList<FieldSpec> fields;
    QList<RelationshipSpec> relationships;
    // A new record of this type with every field at its default, not in any context. The store
    // uses it to materialise stored rows.
    std::function<std::shared_ptr<Record>()> create;

    int fieldIndex(QStringView fieldName) const;
    int relationshipIndex(QStringView relationshipName) const;
};

// Field spec builders, so each record's list reads like its table.
FieldSpec uuidField(const QString& name);  // default: a fresh UUID
FieldSpec optionalUuidField(const QString& name);
FieldSpec textField(const QString& name, const QString& defaultValue = QString());
FieldSpec indexedTextField(const QString& name, const QString& defaultValue = QString());
FieldSpec deferredTextField(const QString& name, const QString& defaultValue = QString());
// `spec` with an index kept on it (a field that fetches filter on).
FieldSpec indexed(FieldSpec spec);
FieldSpec optionalTextField(const QString& name);
FieldSpec boolField(const QString& name, bool defaultValue = false);
FieldSpec integerField(const QString& name, qint64 defaultValue = 0);
FieldSpec optionalIntegerField(const QString& name);
FieldSpec doubleField(const QString& name, double defaultValue = 0.0);
FieldSpec optionalDoubleField(const QString& name);
FieldSpec dateField(const QString& name);  // default: the current time
FieldSpec optionalDateField(const QString& name);
FieldSpec bytesField(const QString& name, unsigned options = NoFieldOptions);  // optional
FieldSpec textListField(const QString& name, const QStringList& defaultValue = {});

// What a record tells the data context it belongs to. Implemented by the store.
class RecordContext {
public:
    virtual ~RecordContext() = default;
    // A field of `record` is about to be assigned: it still holds its earlier value.
    virtual void recordWillChange(Record& record, int field)
    {
        (void)record;
        (void)field;
    }
    // A field of `record` was assigned.
    virtual void recordDidChange(Record& record, int field) = 0;
    // The relationship `relationship` of `record` changed.
    virtual void relationshipDidChange(Record& record, int relationship) = 0;
    // Externally stored bytes are read for the first time; returns them (invalid when absent).
    virtual QVariant loadExternalValue(const Record& record, int field) = 0;
};

class Record : public std::enable_shared_from_this<Record> {
public:
    explicit Record(const RecordType& type);
    virtual ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    const RecordType& recordType() const { return *m_type; }

    // The stored value of a field (loading externally stored bytes on first read).
    QVariant value(int field) const;
    // One mutation: stores the value and tells the context. Nothing else changes.
    void setValue(int field, const QVariant& value);

    // Relationships. To-many relationships hold their records strongly, to-one ones weakly.
    QList<std::shared_ptr<Record>> relatedRecords(int relationship) const;
    std::shared_ptr<Record> relatedRecord(int relationship) const;
    // Keeps both sides in step: adding to a to-many side sets the inverse to-one side and
    // removes the record from its previous owner.
    void addRelated(int relationship, const std::shared_ptr<Record>& other);
    void removeRelated(int relationship, const std::shared_ptr<Record>& other);
    void setRelated(int relationship, const std::shared_ptr<Record>& other);

    // --- For the store only -------------------------------------------------------------
    RecordContext* context() const { return m_context; }
    void attach(RecordContext* context, qint64 rowId);
    // Leaves the context. Values not loaded yet are read first unless `unreadValues` is `drop`
    // (for a record that nobody else holds when its context goes away).
    enum class UnreadValues { load, drop };
    void detach(UnreadValues unreadValues = UnreadValues::load);
    // The store's persistent identifier of the record (0 until first saved).
    qint64 rowId() const { return m_rowId; }
    void setRowId(qint64 rowId) { m_rowId = rowId; }
    // Binds a stored value without it counting as a change.
    void bindStoredValue(int field, const QVariant& value);
    // Marks an externally stored (or deferred) field as not yet loaded (it loads on first read).
    void markExternalUnloaded(int field);
    bool isExternalLoaded(int field) const;
    // Whether an optional field holds a value, without loading externally stored bytes.
    bool isValuePresent(int field) const;
    // Marks an externally stored field as present but not yet loaded (it loads on first read).
    void markExternalPresent(int field);
    // Relationship bookkeeping without notifications (materialising stored links).
    void bindRelated(int relationship, const std::shared_ptr<Record>& other);
    // The UTF-8 of the text `field` holds now, when the record was handed it ready with the
    // text (worked out on a worker); null otherwise. Given once: a save binds it as it is.
    virtual QByteArray takeReadyUtf8(int field)
    {
        (void)field;
        return {};
    }

    // Called by a save before it writes the record: a record that keeps a value to be worked
    // out later (a long list's text) stores it now, so that the save writes every change.
    virtual void completePendingValues() {}
    // When the values `completePendingValues` would store were last edited; none when there
    // are none. An autosave waits a little for work that stores them off the main thread.
    virtual std::optional<QDateTime> pendingValuesEditedAt() const { return std::nullopt; }

protected:
    // Typed reads and writes for subclasses.
    QString textValue(int field) const { return value(field).toString(); }
    std::optional<QString> optionalTextValue(int field) const;
    bool boolValue(int field) const { return value(field).toBool(); }
    qint64 integerValue(int field) const { return value(field).toLongLong(); }
    std::optional<qint64> optionalIntegerValue(int field) const;
    double doubleValue(int field) const { return value(field).toDouble(); }
    std::optional<double> optionalDoubleValue(int field) const;
    QUuid uuidValue(int field) const { return value(field).toUuid(); }
    std::optional<QUuid> optionalUuidValue(int field) const;
    QDateTime dateValue(int field) const { return value(field).toDateTime(); }
    std::optional<QDateTime> optionalDateValue(int field) const;
    std::optional<QByteArray> bytesValue(int field) const;
    QStringList textListValue(int field) const { return value(field).toStringList(); }

    void setOptional(int field, const std::optional<QString>& text);
    void setOptional(int field, const std::optional<qint64>& number);
    void setOptional(int field, const std::optional<double>& number);
    void setOptional(int field, const std::optional<QUuid>& id);
    void setOptional(int field, const std::optional<QDateTime>& time);
    void setOptional(int field, const std::optional<QByteArray>& bytes);

private:
    struct RelationshipValue {
        QList<std::shared_ptr<Record>> many;
        std::weak_ptr<Record> one;
    };

    void unlinkInverse(int relationship, const std::shared_ptr<Record>& other);

    const RecordType* m_type;
    mutable std::vector<QVariant> m_values;
    mutable std::vector<bool> m_externalLoaded;
    std::vector<bool> m_externalPresent;
    std::vector<RelationshipValue> m_relationships;
    RecordContext* m_context = nullptr;
    qint64 m_rowId = 0;
};

}  // namespace tanvo
