#pragma once

// Reading the values that `DataContext::fetchValues` gives: an absent optional field comes back
// as a null (or invalid) QVariant.

#include <QDateTime>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace tanvo {

inline std::optional<QDateTime> optionalDateValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDateTime();
}

inline std::optional<QUuid> optionalUuidValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toUuid();
}

}  // namespace tanvo
