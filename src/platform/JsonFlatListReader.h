#pragma once

// Reading a stored JSON list of flat records straight from its UTF-16 text, for lists read by
// the thousand (every meeting's decisions or action items): an array of objects whose members
// are texts, numbers, true, false, null or lists of texts. It builds no document and converts no
// text to UTF-8, and reads several times faster than the parser.
//
// It reads only what it is sure of: where a list is not of that common form (a nested value
// where no list of texts is read, a key given twice, an escaped surrogate pair, a lone surrogate,
// a number out of range), or does not decode at all, it answers none, and the caller reads the
// list by the full decode (or by a `Json::ListScan`), which decides. What it does read, it
// reads as `Json::decodeList` with the `Json::require…` / `Json::optional…` rules of the same
// fields would: required fields present and not null, every present field of its kind, other
// members ignored.

#include "platform/JsonListScan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tanvo::Json {

// One element's value of a field: none for an absent or null field; else a text, a UUID, a
// number, a flag or a list of texts as the field's kind says.
using FlatValue = std::variant<std::monostate, QString, QUuid, double, bool, QStringList>;
using FlatElement = std::vector<FlatValue>;

// The text of a text field, moved out; none when the field was absent.
std::optional<QString> optionalText(FlatValue& value);
// The date of a number field (seconds since 2001-01-01 00:00:00 UTC); none when it was absent.
std::optional<QDateTime> optionalDate(const FlatValue& value);

class FlatListReader {
public:
    // Reads the fields of `scan`, by its rules.
    explicit FlatListReader(const ListScan& scan);

    // The number of elements of `text`, each given to `each` as it is read (its values may be
    // moved from); none when the list is not one this reader is sure of, and then `each` may
    // have been called for some of its elements, which the caller drops.
    std::optional<qsizetype> read(QStringView text, const std::function<void(FlatElement&)>& each) const;

    // The list of `text`, each element made by `make` (FlatElement& -> T); for a list this
    // reader is not sure of, the one `decode` (QStringView -> optional list) gives.
    template <typename T, typename Make, typename Decode>
    std::optional<QList<T>> readOr(QStringView text, Make make, Decode decode) const
    {
        QList<T> list;
        if (read(text, [&list, &make](FlatElement& element) { list.append(make(element)); }))
            return list;
        return decode(text);
    }

private:
    std::vector<ScannedField> m_fields;
};

}  // namespace tanvo::Json
