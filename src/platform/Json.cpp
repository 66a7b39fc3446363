/*
 * Reads and writes typed values in JSON objects on top of nlohmann's ordered JSON. A typed read
 * looks its key up through find, directly or by way of require, then converts the value with a
 * strict as... helper, or checks it in place for Booleans. A wrong type ends in fail, which throws
 * a DecodeError naming the key. The put functions store each type in the form its reader expects,
 * so the two sides have to change together.
 */
#include "platform/Json.h"

#include "platform/Dates.h"
#include "platform/Ids.h"

#include <cmath>

namespace tanvo::Json {
namespace {

// Being noreturn lets asInt end with this call and lets the other helpers use the value straight
// after their check.
[[noreturn]] void fail(const char* key, const char* expected)
{
    throw DecodeError(std::string("JSON key \"") + key + "\": expected " + expected);
}

// Gives nullptr for an absent key and for null alike, which is what makes the two equal to all
// readers. The pointer leads into `object`, so it lasts only while that object lives unchanged.
const Value* find(const Value& object, const char* key)
{
    if (!object.is_object())
        throw DecodeError(std::string("JSON key \"") + key + "\": not inside an object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

double asDouble(const Value& value, const char* key)
{
    if (!value.is_number())
        fail(key, "a number");
    return value.get<double>();
}

qint64 asInt(const Value& value, const char* key)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 5.0 reads as 5, while 5.5 fails. The bound lies just under 2^63 (about 9.223e18),
        // because converting a double beyond the range of qint64 is undefined.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.2e18)
            return qint64(number);
    }
    fail(key, "an integer");
}

QString asString(const Value& value, const char* key)
{
    if (!value.is_string())
        fail(key, "a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

QUuid asUuid(const Value& value, const char* key)
{
    const auto id = uuidFromText(asString(value, key));
    if (!id)
        fail(key, "a UUID");
    return *id;
}

QStringList asStringList(const Value& value, const char* key)
{
    if (!value.is_array())
        fail(key, "a list of strings");
    QStringList texts;
    texts.reserve(qsizetype(value.size()));
    // One element that is not a string fails the whole list, and the error names the list's key
    // rather than the element.
    for (const Value& element : value)
        texts.append(asString(element, key));
    return texts;
}

QDateTime asIsoDate(const Value& value, const char* key)
{
    const auto time = Dates::fromIso8601(asString(value, key));
    if (!time)
        fail(key, "an ISO 8601 date");
    return *time;
}

}  // namespace

std::optional<Value> parse(QStringView text)
{
    return parse(text.toUtf8());
}

std::optional<Value> parse(const QByteArray& utf8)
{
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which must be tested before use.
    Value value = Value::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString dump(const Value& value)
{
    // An indent of -1 keeps the text on one line. The replace handler writes U+FFFD for invalid
    // UTF-8 inside a string, where the default handler would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QByteArray dumpUtf8(const Value& value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString toString(const Value& value)
{
    // There is no key at hand, so the error message calls it "value".
    return asString(value, "value");
}

Value fromString(const QString& text)
{
    return Value(text.toStdString());
}

// A null counts as missing here and throws. The result refers into `object` and must not outlive
// it.
const Value& require(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    if (!value)
        fail(key, "a value");
    return *value;
}

QString requireString(const Value& object, const char* key) { return asString(require(object, key), key); }
double requireDouble(const Value& object, const char* key) { return asDouble(require(object, key), key); }
qint64 requireInt(const Value& object, const char* key) { return asInt(require(object, key), key); }
QUuid requireUuid(const Value& object, const char* key) { return asUuid(require(object, key), key); }
QStringList requireStringList(const Value& object, const char* key) { return asStringList(require(object, key), key); }
QDateTime requireIsoDate(const Value& object, const char* key) { return asIsoDate(require(object, key), key); }

bool requireBool(const Value& object, const char* key)
{
    const Value& value = require(object, key);
    if (!value.is_boolean())
        fail(key, "a Boolean");
    return value.get<bool>();
}

QDateTime requireDate(const Value& object, const char* key)
{
    return Dates::fromReferenceSeconds(requireDouble(object, key));
}

std::optional<QString> optionalString(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    // A present value of the wrong type still throws from the helper; nullopt covers just the
    // absent and null cases.
    return value ? std::optional(asString(*value, key)) : std::nullopt;
}

std::optional<double> optionalDouble(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    return value ? std::optional(asDouble(*value, key)) : std::nullopt;
}

std::optional<qint64> optionalInt(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    return value ? std::optional(asInt(*value, key)) : std::nullopt;
}

std::optional<bool> optionalBool(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    if (!value)
        return std::nullopt;
    // Checked after the lookup, so a stored false stays distinct from an absent flag.
    if (!value->is_boolean())
        fail(key, "a Boolean");
    return value->get<bool>();
}

std::optional<QUuid> optionalUuid(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    return value ? std::optional(asUuid(*value, key)) : std::nullopt;
}

std::optional<QStringList> optionalStringList(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    return value ? std::optional(asStringList(*value, key)) : std::nullopt;
}

std::optional<QDateTime> optionalDate(const Value& object, const char* key)
{
    const auto seconds = optionalDouble(object, key);
    return seconds ? std::optional(Dates::fromReferenceSeconds(*seconds)) : std::nullopt;
}

std::optional<QDateTime> optionalIsoDate(const Value& object, const char* key)
{
    const Value* value = find(object, key);
    return value ? std::optional(asIsoDate(*value, key)) : std::nullopt;
}

// Assigning through the key replaces an existing value in place or appends a new key at the end,
// so the order of the calls sets the order of keys in the output.
void put(Value& object, const char* key, const QString& text) { object[key] = text.toStdString(); }
void put(Value& object, const char* key, double number) { object[key] = number; }
void put(Value& object, const char* key, qint64 number) { object[key] = number; }
// Without this overload an int argument would be ambiguous between the double, qint64 and bool
// ones.
void put(Value& object, const char* key, int number) { object[key] = qint64(number); }
void put(Value& object, const char* key, bool flag) { object[key] = flag; }
void put(Value& object, const char* key, const QUuid& id) { object[key] = uuidText(id).toStdString(); }

void put(Value& object, const char* key, const QStringList& texts)
{
    // Starting from an explicit array makes an empty list come out as [] instead of null.
    Value list = Value::array();
    for (const QString& text : texts)
        list.push_back(text.toStdString());
    object[key] = std::move(list);
}

// Pairs with requireDate and optionalDate; text from putIsoDate would fail there as not being a
// number.
void putDate(Value& object, const char* key, const QDateTime& time)
{
    object[key] = Dates::toReferenceSeconds(time);
}

void putIsoDate(Value& object, const char* key, const QDateTime& time)
{
    object[key] = Dates::toIso8601(time).toStdString();
}

// An empty optional leaves the object untouched, so a value already stored under the key stays.
void put(Value& object, const char* key, const std::optional<QString>& text) { if (text) put(object, key, *text); }
void put(Value& object, const char* key, const std::optional<double>& number) { if (number) put(object, key, *number); }
void put(Value& object, const char* key, const std::optional<qint64>& number) { if (number) put(object, key, *number); }
void put(Value& object, const char* key, const std::optional<bool>& flag) { if (flag) put(object, key, *flag); }
void put(Value& object, const char* key, const std::optional<QUuid>& id) { if (id) put(object, key, *id); }
void putDate(Value& object, const char* key, const std::optional<QDateTime>& time) { if (time) putDate(object, key, *time); }
void putIsoDate(Value& object, const char* key, const std::optional<QDateTime>& time) { if (time) putIsoDate(object, key, *time); }

}  // namespace tanvo::Json
