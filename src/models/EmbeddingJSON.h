#pragma once

// The text form of a stored embedding ("embeddingJSON"): a JSON array of numbers. Stored files
// hold it as written by `encodeEmbeddingJSON`; reading must accept any JSON array of numbers.
//
// Reading has two readers that give the same numbers. The strict one takes any RFC 8259 array
// (white space anywhere, every number form) and reads each number with `std::from_chars`. The
// quick one takes only the compact form the encoder writes, "[n,n,...]" without white space,
// and reads the usual numbers of an embedding (up to 19 significant digits, within 31 decimal
// places of the point) without a general conversion: from the decimal digits it computes a
// double and proves it is the nearest one with exact 128-bit integer arithmetic; a number it
// cannot prove (a tie, a huge or tiny one) goes to `std::from_chars`, and an array that is not
// in the compact form goes to the strict reader. `decodeEmbeddingJSON` is the two together.

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

namespace tanvo {

// Compact JSON of a vector of doubles: "[0.25,-1,3.5e-05]", each number the shortest text that
// reads back as the same double. Non-finite numbers cannot be written: no text then.
std::optional<QString> encodeEmbeddingJSON(const std::vector<double>& vector);

// Reads a JSON array of numbers (any JSON white space); nothing for anything else. `utf8` is the
// text's UTF-8 bytes (as the store holds it).
std::optional<std::vector<double>> decodeEmbeddingJSON(QStringView json);
std::optional<std::vector<double>> decodeEmbeddingJSON(std::string_view utf8);

// The strict reader alone.
std::optional<std::vector<double>> decodeEmbeddingJSONStrictly(std::string_view utf8);

// The quick reader alone: true with every number in `values` (replaced, in order) when the text
// is a compact array of valid numbers; false when it declines (another form, a syntax error, a
// number out of range), and then `values` holds nothing useful and the strict reader decides.
bool decodeCompactEmbeddingJSON(std::string_view utf8, std::vector<double>& values);

}  // namespace tanvo
