#pragma once

// Reading a stored JSON list of records for a few of their fields, without building the whole
// document: a list of thousands of meetings' action items is read for their dates alone, and
// building every element (and every key and text in it) cost most of that read.
//
// A scan accepts exactly the lists that `Json::decodeList` accepts with a decoder that reads the
// same fields by the same rules (`Json::require…` / `Json::optional…`): the text is a JSON array,
// every element an object, every required field present and not null, every present field of
// its kind; other keys are ignored whatever they hold, and of a key given twice the last counts.

#include <QStringView>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tanvo::Json {

enum class FieldKind {
    text,        // a string
    uuid,        // a string holding a UUID
    number,      // any number
    boolean,     // true or false
    textList,    // a list of strings
};

struct ScannedField {
    const char* key;
    FieldKind kind;
    bool required;
};

// One element's values of the scanned fields, in the order of the fields: none for an absent
// field and for a list; the text (UTF-8), number or flag otherwise.
using ScannedValue = std::variant<std::monostate, std::string, double, bool>;
using ScannedElement = std::vector<ScannedValue>;

class ListScan {
public:
    ListScan(std::initializer_list<ScannedField> fields);

    // The elements of `text` when it is such a list; none when it is not (`decodeList` would give
    // none). `each` is called for every element as it is read, before the end of the list is
    // known to be sound: a caller keeps what it makes until the scan has succeeded.
    std::optional<qsizetype> scan(QStringView text, const std::function<void(const ScannedElement&)>& each) const;
    // Only whether the list is sound and how many elements it holds.
    std::optional<qsizetype> count(QStringView text) const { return scan(text, {}); }

    const std::vector<ScannedField>& fields() const { return m_fields; }

private:
    std::vector<ScannedField> m_fields;
};

}  // namespace tanvo::Json
