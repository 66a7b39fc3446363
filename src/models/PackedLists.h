#pragma once

// Lists that a record keeps in one bytes field: a list of byte blocks (attached images, voice
// recordings) or a list of numbers (recording durations). The packed form is a versioned
// QDataStream; an empty list packs to a non-empty value, so "empty" stays distinct from
// "absent" (an invalid field value).

#include "models/Record.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace tanvo {

QByteArray packBytesList(const QList<QByteArray>& blocks);
// No list when the bytes are not a packed byte-block list.
std::optional<QList<QByteArray>> unpackBytesList(const QByteArray& packed);

QByteArray packDoubleList(const QList<double>& numbers);
std::optional<QList<double>> unpackDoubleList(const QByteArray& packed);

// A stored field value as an optional list (an invalid value is absent; bytes that are not a
// packed list read as absent too), and back.
std::optional<QList<QByteArray>> bytesListFromValue(const QVariant& value);
QVariant valueFromBytesList(const std::optional<QList<QByteArray>>& blocks);
std::optional<QList<double>> doubleListFromValue(const QVariant& value);
QVariant valueFromDoubleList(const std::optional<QList<double>>& numbers);

// Optional bytes fields that hold a packed list and default to the empty list (present).
FieldSpec packedBytesListField(const QString& name, unsigned options = NoFieldOptions);
FieldSpec packedDoubleListField(const QString& name);

}  // namespace tanvo
