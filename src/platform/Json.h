#pragma once

// JSON with strict typed decoding, following the rules of the stored forms: keys are field
// names, optional fields are omitted when absent, a timestamp is a number of seconds since
// 2001-01-01 00:00:00 UTC (or ISO 8601 text where a record says so), a UUID is its upper-case
// text. A missing required key or a value of the wrong type throws `Json::DecodeError`; callers
// that read a stored list turn that into "empty" themselves.
//
// Include this only in .cpp files; headers that name the type use <nlohmann/json_fwd.hpp>.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace tanvo::Json {

using Value = nlohmann::ordered_json;

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parsing never throws: malformed text gives no value.
std::optional<Value> parse(QStringView text);
std::optional<Value> parse(const QByteArray& utf8);
// Compact text.
QString dump(const Value& value);
QByteArray dumpUtf8(const Value& value);

// Conversions of single values.
QString toString(const Value& value);  // throws unless a string
Value fromString(const QString& text);

// Reading a key of an object. "optional" readers give nothing for an absent key or null and
// throw for a present value of the wrong type. Numbers: a double reads integers too; an
// integer reads a double only when it is whole.
const Value& require(const Value& object, const char* key);
QString requireString(const Value& object, const char* key);
std::optional<QString> optionalString(const Value& object, const char* key);
double requireDouble(const Value& object, const char* key);
std::optional<double> optionalDouble(const Value& object, const char* key);
qint64 requireInt(const Value& object, const char* key);
std::optional<qint64> optionalInt(const Value& object, const char* key);
bool requireBool(const Value& object, const char* key);
std::optional<bool> optionalBool(const Value& object, const char* key);
QUuid requireUuid(const Value& object, const char* key);
std::optional<QUuid> optionalUuid(const Value& object, const char* key);
QStringList requireStringList(const Value& object, const char* key);
std::optional<QStringList> optionalStringList(const Value& object, const char* key);
// Timestamps as seconds since 2001-01-01 UTC.
QDateTime requireDate(const Value& object, const char* key);
std::optional<QDateTime> optionalDate(const Value& object, const char* key);
// Timestamps as ISO 8601 text.
QDateTime requireIsoDate(const Value& object, const char* key);
std::optional<QDateTime> optionalIsoDate(const Value& object, const char* key);

// Writing: plain values, and optional ones that are omitted when absent.
void put(Value& object, const char* key, const QString& text);
void put(Value& object, const char* key, const char* text) = delete;
void put(Value& object, const char* key, double number);
void put(Value& object, const char* key, qint64 number);
void put(Value& object, const char* key, int number);
void put(Value& object, const char* key, bool flag);
void put(Value& object, const char* key, const QUuid& id);
void put(Value& object, const char* key, const QStringList& texts);
void putDate(Value& object, const char* key, const QDateTime& time);
void putIsoDate(Value& object, const char* key, const QDateTime& time);
void put(Value& object, const char* key, const std::optional<QString>& text);
void put(Value& object, const char* key, const std::optional<double>& number);
void put(Value& object, const char* key, const std::optional<qint64>& number);
void put(Value& object, const char* key, const std::optional<bool>& flag);
void put(Value& object, const char* key, const std::optional<QUuid>& id);
void putDate(Value& object, const char* key, const std::optional<QDateTime>& time);
void putIsoDate(Value& object, const char* key, const std::optional<QDateTime>& time);

// Decodes a JSON list of records with `decodeOne`; any failure gives no list.
template <typename T, typename Decode>
std::optional<QList<T>> decodeList(QStringView text, Decode decodeOne)
{
    const auto parsed = parse(text);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QList<T> items;
    items.reserve(qsizetype(parsed->size()));
    try {
        for (const Value& element : *parsed)
            items.append(decodeOne(element));
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return items;
}

template <typename T, typename Encode>
QString encodeList(const QList<T>& items, Encode encodeOne)
{
    Value list = Value::array();
    for (const T& item : items)
        list.push_back(encodeOne(item));
    return dump(list);
}

}  // namespace tanvo::Json
