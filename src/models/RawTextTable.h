#pragma once

// The table behind an enumeration stored as raw text: its cases in order with their texts.
// Making a case from text is an exact, case-sensitive match; any other text gives none.

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace tanvo {

template <typename Enum, size_t N>
using RawTextTable = std::array<std::pair<Enum, const char16_t*>, N>;

template <typename Enum, size_t N>
QString rawTextOf(const RawTextTable<Enum, N>& table, Enum value)
{
    for (const auto& [candidate, raw] : table) {
        if (candidate == value)
            return QString::fromUtf16(raw);
    }
    return {};
}

template <typename Enum, size_t N>
std::optional<Enum> caseFromRawText(const RawTextTable<Enum, N>& table, QStringView text)
{
    for (const auto& [value, raw] : table) {
        if (text == QStringView(raw))
            return value;
    }
    return std::nullopt;
}

template <typename Enum, size_t N>
QList<Enum> casesOf(const RawTextTable<Enum, N>& table)
{
    QList<Enum> values;
    for (const auto& entry : table)
        values.append(entry.first);
    return values;
}

}  // namespace tanvo
