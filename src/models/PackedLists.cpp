/*
 * Converts lists of byte blocks or doubles to a single tagged byte array and back, so that a
 * record can hold a list in a bytes field. Packing writes the tag and then the list; unpacking
 * checks both and yields no list on a mismatch. The QVariant helpers add the absent state on top,
 * and the field helpers supply a packed empty list as default.
 */
#include "models/PackedLists.h"

#include <QDataStream>
#include <QIODevice>

namespace tanvo {

namespace {

// Distinct tags keep one kind of list from being read as the other.
constexpr quint32 bytesListTag = 0x54424C31;   // "TBL1"
constexpr quint32 doubleListTag = 0x54444C31;  // "TDL1"
// Fixes the encoding for writing and reading alike. Values already stored depend on it, so it must
// not follow the Qt version in use.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

template <typename T>
QByteArray pack(quint32 tag, const QList<T>& items)
{
    QByteArray packed;
    QDataStream stream(&packed, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    // An empty list takes 8 bytes, 4 for the tag and 4 for the count; the list {1.5} takes 16,
    // with 8 more for the double.
    stream << tag << items;
    return packed;
}

template <typename T>
std::optional<QList<T>> unpack(quint32 expectedTag, const QByteArray& packed)
{
    QDataStream stream(packed);
    stream.setVersion(streamVersion);
    quint32 tag = 0;
    QList<T> items;
    stream >> tag;
    // An empty byte array already fails here, because reading the tag runs past the end.
    if (stream.status() != QDataStream::Ok || tag != expectedTag)
        return std::nullopt;
    stream >> items;
    // Bytes left over after the list also cause rejection, so a value is accepted whole or not at
    // all.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return items;
}

}  // namespace

QByteArray packBytesList(const QList<QByteArray>& blocks) { return pack(bytesListTag, blocks); }
std::optional<QList<QByteArray>> unpackBytesList(const QByteArray& packed) { return unpack<QByteArray>(bytesListTag, packed); }
QByteArray packDoubleList(const QList<double>& numbers) { return pack(doubleListTag, numbers); }
std::optional<QList<double>> unpackDoubleList(const QByteArray& packed) { return unpack<double>(doubleListTag, packed); }

std::optional<QList<QByteArray>> bytesListFromValue(const QVariant& value)
{
    return value.isValid() ? unpackBytesList(value.toByteArray()) : std::nullopt;
}

QVariant valueFromBytesList(const std::optional<QList<QByteArray>>& blocks)
{
    return blocks ? QVariant(packBytesList(*blocks)) : QVariant();
}

std::optional<QList<double>> doubleListFromValue(const QVariant& value)
{
    return value.isValid() ? unpackDoubleList(value.toByteArray()) : std::nullopt;
}

QVariant valueFromDoubleList(const std::optional<QList<double>>& numbers)
{
    return numbers ? QVariant(packDoubleList(*numbers)) : QVariant();
}

FieldSpec packedBytesListField(const QString& name, unsigned options)
{
    FieldSpec spec = bytesField(name, options);
    // Replaces the default set by bytesField(), so a new record starts with a list that is present
    // and has no entries.
    spec.defaultValue = packBytesList({});
    return spec;
}

FieldSpec packedDoubleListField(const QString& name)
{
    FieldSpec spec = bytesField(name);
    spec.defaultValue = packDoubleList({});
    return spec;
}

}  // namespace tanvo
