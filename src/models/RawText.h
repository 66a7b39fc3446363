#pragma once

// Enumerations stored as raw text: one table per enumeration lists its cases in case order with
// their raw texts. A case is made from text by exact, case-sensitive comparison (no trimming);
// any other text gives no case, and the stored text stays as it is.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

namespace tanvo {

template <typename Enum>
struct RawCase {
    Enum value;
    const char16_t* raw;
};

template <typename Enum, std::size_t N>
QString rawTextIn(const RawCase<Enum> (&table)[N], Enum value)
{
    for (const RawCase<Enum>& entry : table) {
        if (entry.value == value)
            return QString::fromUtf16(entry.raw);
    }
    return QString();
}

template <typename Enum, std::size_t N>
std::optional<Enum> caseIn(const RawCase<Enum> (&table)[N], QStringView raw)
{
    for (const RawCase<Enum>& entry : table) {
        if (raw == QStringView(entry.raw))
            return entry.value;
    }
    return std::nullopt;
}

template <typename Enum, std::size_t N>
QList<Enum> casesIn(const RawCase<Enum> (&table)[N])
{
    QList<Enum> cases;
    for (const RawCase<Enum>& entry : table)
        cases.append(entry.value);
    return cases;
}

}  // namespace tanvo
