/*
 * Implements a generic record whose field values and links to other records are held by index, as
 * laid out by its `RecordType`. Helper functions build the field descriptions, and the constructor
 * fills a record with their initial values. Once a context is attached, `setValue` and the linking
 * methods report changes to it, and `value` asks it for external values on first read; the bind
 * and mark methods change the same state silently. Linking methods also update the other record's
 * side, so records that take part must be owned by a `shared_ptr`. Indexes are not range-checked
 * and must come from the record's own type.
 */
#include "models/Record.h"

#include "platform/Dates.h"

namespace tanvo {

// Linear search giving the first exact match, or -1. The result must be checked before it is used
// as an index.
int RecordType::fieldIndex(QStringView fieldName) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name == fieldName)
            return i;
    }
    return -1;
}

// The linking methods look up `spec.inverse` with this and take -1 to mean that the other record
// has no side to update.
int RecordType::relationshipIndex(QStringView relationshipName) const
{
    for (int i = 0; i < relationships.size(); ++i) {
        if (relationships[i].name == relationshipName)
            return i;
    }
    return -1;
}

namespace {

// Without a `value` the default is an invalid QVariant, which the optional getters read as absent.
FieldSpec field(const QString& name, FieldType type, bool optional, QVariant value = {})
{
    FieldSpec spec;
    spec.name = name;
    spec.type = type;
    spec.isOptional = optional;
    spec.defaultValue = std::move(value);
    return spec;
}

}  // namespace

FieldSpec uuidField(const QString& name)
{
    FieldSpec spec = field(name, FieldType::Uuid, false);
    // A function instead of a fixed default, because a value computed here would be shared by
    // every record of the type. Each call makes a new UUID.
    spec.makeDefault = [] { return QVariant(QUuid::createUuid()); };
    return spec;
}

FieldSpec optionalUuidField(const QString& name) { return field(name, FieldType::Uuid, true); }
// A null `value` is replaced by a literal, so the default is never a null QString.
FieldSpec textField(const QString& name, const QString& value) { return field(name, FieldType::Text, false, value.isNull() ? QStringLiteral("") : value); }
FieldSpec indexedTextField(const QString& name, const QString& value)
{
    FieldSpec spec = textField(name, value);
    spec.options |= Indexed;
    return spec;
}

// Takes any finished description by value and returns it with the flag added; flags already set
// stay, so it can wrap the other helpers.
FieldSpec indexed(FieldSpec spec)
{
    spec.options |= Indexed;
    return spec;
}

FieldSpec deferredTextField(const QString& name, const QString& value)
{
    FieldSpec spec = textField(name, value);
    spec.options |= Deferred;
    return spec;
}

FieldSpec optionalTextField(const QString& name) { return field(name, FieldType::Text, true); }
FieldSpec boolField(const QString& name, bool value) { return field(name, FieldType::Bool, false, value); }
FieldSpec integerField(const QString& name, qint64 value) { return field(name, FieldType::Integer, false, value); }
FieldSpec optionalIntegerField(const QString& name) { return field(name, FieldType::Integer, true); }
FieldSpec doubleField(const QString& name, double value) { return field(name, FieldType::Double, false, value); }
FieldSpec optionalDoubleField(const QString& name) { return field(name, FieldType::Double, true); }
FieldSpec optionalDateField(const QString& name) { return field(name, FieldType::Date, true); }
FieldSpec textListField(const QString& name, const QStringList& value) { return field(name, FieldType::TextList, false, value); }

FieldSpec dateField(const QString& name)
{
    FieldSpec spec = field(name, FieldType::Date, false);
    // Evaluated at each call, so the default is the time of that call and not the time the type
    // was described.
    spec.makeDefault = [] { return QVariant(Dates::now()); };
    return spec;
}

// Byte fields are always optional and have no default. The caller's options are the whole set,
// assigned and not merged.
FieldSpec bytesField(const QString& name, unsigned options)
{
    FieldSpec spec = field(name, FieldType::Bytes, true);
    spec.options = options;
    return spec;
}

// Keeps a pointer to `type`, which must therefore outlive the record. Every field starts as
// loaded, so a new record answers from its initial values and never asks a context for them.
Record::Record(const RecordType& type)
    : m_type(&type),
      m_values(size_t(type.fields.size())),
      m_externalLoaded(size_t(type.fields.size()), true),
      m_externalPresent(size_t(type.fields.size()), false),
      m_relationships(size_t(type.relationships.size()))
{
    for (int i = 0; i < type.fields.size(); ++i)
        m_values[size_t(i)] = type.fields[i].initialValue();
}

Record::~Record() = default;

// Fetches an external value on first read and keeps it, so later reads cost no further load.
// Without a context the result is an invalid QVariant, and the field then counts as loaded:
// attaching a context afterwards does not bring the value back.
QVariant Record::value(int field) const
{
    const auto index = size_t(field);
    if (!m_externalLoaded[index]) {
        m_values[index] = m_context ? m_context->loadExternalValue(*this, field) : QVariant();
        m_externalLoaded[index] = true;
    }
    return m_values[index];
}

void Record::setValue(int field, const QVariant& value)
{
    const auto index = size_t(field);
    // Called while the old value is still in place, so the context can read it; the second notice
    // comes after the new value is stored. Both are sent even when the two values are equal.
    if (m_context)
        m_context->recordWillChange(*this, field);
    m_values[index] = value;
    // Without this, the next read of an external field not yet loaded would replace the new value
    // with the one from the context.
    m_externalLoaded[index] = true;
    if (m_context)
        m_context->recordDidChange(*this, field);
}

// Unlike `setValue`, tells the context nothing, so filling a record this way is not reported as a
// change.
void Record::bindStoredValue(int field, const QVariant& value)
{
    m_values[size_t(field)] = value;
    m_externalLoaded[size_t(field)] = true;
}

// Leaves the field to be loaded on first read, with `isValuePresent` answering false until then.
// `markExternalPresent` differs only in making that answer true.
void Record::markExternalUnloaded(int field)
{
    m_values[size_t(field)] = QVariant();
    m_externalLoaded[size_t(field)] = false;
    m_externalPresent[size_t(field)] = false;
}

void Record::markExternalPresent(int field)
{
    m_values[size_t(field)] = QVariant();
    m_externalLoaded[size_t(field)] = false;
    m_externalPresent[size_t(field)] = true;
}

// Answers without triggering a load. Before the first read it returns the mark that was set;
// afterwards it goes by the value itself, so a field marked present turns to false if the load
// gave an invalid QVariant.
bool Record::isValuePresent(int field) const
{
    const auto index = size_t(field);
    if (!m_externalLoaded[index])
        return m_externalPresent[index];
    return m_values[index].isValid();
}

bool Record::isExternalLoaded(int field) const
{
    return m_externalLoaded[size_t(field)];
}

// Only stores the pointer, so the context must stay alive until `detach` or another `attach`.
// Nothing is loaded or reported here.
void Record::attach(RecordContext* context, qint64 rowId)
{
    m_context = context;
    m_rowId = rowId;
}

void Record::detach(UnreadValues unreadValues)
{
    // Values that were never read stay unreadable once the context is gone; load them first.
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (!m_externalLoaded[i] && unreadValues == UnreadValues::load)
            value(int(i));
    }
    // Must come after the loop, since `value` needs the context to load. The row id is left as it
    // was.
    m_context = nullptr;
}

// Returns its own list, so a caller can go through it while adding or removing links.
QList<std::shared_ptr<Record>> Record::relatedRecords(int relationship) const
{
    return m_relationships[size_t(relationship)].many;
}

// The to-one side holds a weak reference: it does not keep the other record alive and gives null
// once that record is gone. The to-many side holds strong references.
std::shared_ptr<Record> Record::relatedRecord(int relationship) const
{
    return m_relationships[size_t(relationship)].one.lock();
}

// Sets one side only and reports nothing, so the opposite side needs a bind of its own. Null is
// ignored for a to-many relationship but clears a to-one, and binding the same record twice adds
// it once.
void Record::bindRelated(int relationship, const std::shared_ptr<Record>& other)
{
    RelationshipValue& slot = m_relationships[size_t(relationship)];
    if (m_type->relationships[relationship].isToMany) {
        if (other && !slot.many.contains(other))
            slot.many.append(other);
    } else {
        slot.one = other;
    }
}

void Record::unlinkInverse(int relationship, const std::shared_ptr<Record>& other)
{
    // Removes `this` from the inverse side held by `other`.
    if (!other)
        return;
    const RelationshipSpec& spec = m_type->relationships[relationship];
    const int inverse = other->recordType().relationshipIndex(spec.inverse);
    if (inverse < 0)
        return;
    RelationshipValue& slot = other->m_relationships[size_t(inverse)];
    if (other->recordType().relationships[inverse].isToMany) {
        const auto self = shared_from_this();
        // Reported only if something was removed, so a link that was already gone causes no change
        // notice.
        if (slot.many.removeAll(self) > 0 && other->m_context)
            other->m_context->relationshipDidChange(*other, inverse);
    } else if (slot.one.lock().get() == this) {
        // Reached only when the other side still points here. A link that has since moved to a
        // third record is left alone.
        slot.one.reset();
        if (other->m_context)
            other->m_context->relationshipDidChange(*other, inverse);
    }
}

// For to-many relationships: it works on the `many` list without consulting `isToMany`. If X
// belongs to A and is added to B, B's list gains X, A's list loses it, and X then points to B.
void Record::addRelated(int relationship, const std::shared_ptr<Record>& other)
{
    if (!other)
        return;
    RelationshipValue& slot = m_relationships[size_t(relationship)];
    if (slot.many.contains(other))
        return;
    slot.many.append(other);
    if (m_context)
        m_context->relationshipDidChange(*this, relationship);

    const RelationshipSpec& spec = m_type->relationships[relationship];
    const int inverse = other->recordType().relationshipIndex(spec.inverse);
    if (inverse >= 0 && !other->recordType().relationships[inverse].isToMany) {
        const auto previous = other->relatedRecord(inverse);
        if (previous.get() == this)
            return;
        if (previous) {
            // Finds the list of the former owner through the inverse named by the other record's
            // type, since that owner need not have the same type as this one.
            const int previousSide = previous->recordType().relationshipIndex(
                other->recordType().relationships[inverse].inverse);
            if (previousSide >= 0)
                previous->removeRelated(previousSide, other);
        }
        // Has to follow the removal above: `removeRelated` clears this same slot through
        // `unlinkInverse`, and the new link must be written last to remain.
        other->m_relationships[size_t(inverse)].one = shared_from_this();
        if (other->m_context)
            other->m_context->relationshipDidChange(*other, inverse);
    }
}

void Record::removeRelated(int relationship, const std::shared_ptr<Record>& other)
{
    if (!other)
        return;
    RelationshipValue& slot = m_relationships[size_t(relationship)];
    // Removing a record that isn't linked ends here, with no notice and with its inverse
    // untouched.
    if (slot.many.removeAll(other) == 0)
        return;
    if (m_context)
        m_context->relationshipDidChange(*this, relationship);
    unlinkInverse(relationship, other);
}

// For to-one relationships. Moving C from P to Q points C at Q, takes C out of P's list and
// appends it to Q's, and each of the three reports to its own context if it has one. Passing null
// only unlinks.
void Record::setRelated(int relationship, const std::shared_ptr<Record>& other)
{
    RelationshipValue& slot = m_relationships[size_t(relationship)];
    const auto previous = slot.one.lock();
    // Also covers null to null, so clearing an empty link reports nothing.
    if (previous == other)
        return;
    const RelationshipSpec& spec = m_type->relationships[relationship];
    slot.one = other;
    if (m_context)
        m_context->relationshipDidChange(*this, relationship);
    unlinkInverse(relationship, previous);
    if (other) {
        const int inverse = other->recordType().relationshipIndex(spec.inverse);
        if (inverse >= 0 && other->recordType().relationships[inverse].isToMany) {
            RelationshipValue& otherSlot = other->m_relationships[size_t(inverse)];
            const auto self = shared_from_this();
            // Keeps the list free of duplicates if the other side was already bound.
            if (!otherSlot.many.contains(self)) {
                otherSlot.many.append(self);
                if (other->m_context)
                    other->m_context->relationshipDidChange(*other, inverse);
            }
        }
    }
}

// Like the getters below, reads through `value`, so it may trigger a load. Only an invalid
// QVariant counts as absent.
std::optional<QString> Record::optionalTextValue(int field) const
{
    const QVariant v = value(field);
    return v.isValid() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<qint64> Record::optionalIntegerValue(int field) const
{
    const QVariant v = value(field);
    // A stored 0 is valid and comes back as 0, not as absent. A value that cannot be converted
    // also gives 0, because only validity is tested.
    return v.isValid() ? std::optional(v.toLongLong()) : std::nullopt;
}

std::optional<double> Record::optionalDoubleValue(int field) const
{
    const QVariant v = value(field);
    return v.isValid() ? std::optional(v.toDouble()) : std::nullopt;
}

std::optional<QUuid> Record::optionalUuidValue(int field) const
{
    const QVariant v = value(field);
    return v.isValid() ? std::optional(v.toUuid()) : std::nullopt;
}

std::optional<QDateTime> Record::optionalDateValue(int field) const
{
    const QVariant v = value(field);
    return v.isValid() ? std::optional(v.toDateTime()) : std::nullopt;
}

std::optional<QByteArray> Record::bytesValue(int field) const
{
    const QVariant v = value(field);
    return v.isValid() ? std::optional(v.toByteArray()) : std::nullopt;
}

// These setters store absence as an invalid QVariant, the form the getters above read back as no
// value. They go through `setValue`, so clearing a field is reported like any other change.
void Record::setOptional(int field, const std::optional<QString>& text) { setValue(field, text ? QVariant(*text) : QVariant()); }
void Record::setOptional(int field, const std::optional<qint64>& number) { setValue(field, number ? QVariant(*number) : QVariant()); }
void Record::setOptional(int field, const std::optional<double>& number) { setValue(field, number ? QVariant(*number) : QVariant()); }
void Record::setOptional(int field, const std::optional<QUuid>& id) { setValue(field, id ? QVariant(*id) : QVariant()); }
void Record::setOptional(int field, const std::optional<QDateTime>& time) { setValue(field, time ? QVariant(*time) : QVariant()); }
void Record::setOptional(int field, const std::optional<QByteArray>& bytes) { setValue(field, bytes ? QVariant(*bytes) : QVariant()); }

}  // namespace tanvo
