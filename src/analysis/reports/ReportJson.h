#pragma once

// JSON helpers of the stored report records (include from .cpp files only): strict readers of
// nested arrays and objects, and arrays written from lists.

#include "platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>

namespace tanvo::reports {

inline const Json::Value& requireArray(const Json::Value& object, const char* key)
{
    const Json::Value& value = Json::require(object, key);
    if (!value.is_array())
        throw Json::DecodeError(std::string("expected an array under ") + key);
    return value;
}

inline const Json::Value& requireObject(const Json::Value& object, const char* key)
{
    const Json::Value& value = Json::require(object, key);
    if (!value.is_object())
        throw Json::DecodeError(std::string("expected an object under ") + key);
    return value;
}

inline void requireObject(const Json::Value& value)
{
    if (!value.is_object())
        throw Json::DecodeError("expected an object");
}

template <typename T, typename Encode>
Json::Value arrayOf(const QList<T>& items, Encode encode)
{
    Json::Value list = Json::Value::array();
    for (const T& item : items)
        list.push_back(encode(item));
    return list;
}

template <typename T, typename Decode>
QList<T> listOf(const Json::Value& object, const char* key, Decode decode)
{
    QList<T> items;
    for (const Json::Value& element : requireArray(object, key))
        items.append(decode(element));
    return items;
}

// The stored data of a record: nothing when it cannot be encoded.
template <typename T>
std::optional<QByteArray> encodeRecord(const T& record)
{
    try {
        return Json::dumpUtf8(toJson(record));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A record read from stored data: nothing when the data is not JSON or breaks the record's form.
template <typename T, typename Decode>
std::optional<T> decodeRecord(const QByteArray& data, Decode decode)
{
    const auto parsed = Json::parse(data);
    if (!parsed)
        return std::nullopt;
    try {
        return decode(*parsed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tanvo::reports
