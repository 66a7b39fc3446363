#pragma once

// Text in a named legacy character set (a vCard's CHARSET, a page's <meta charset>), decoded
// through ICU's converters, which know every IANA name and alias ("ISO-8859-1", "latin1",
// "windows-1252", "Shift_JIS", "KOI8-R"…).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tanvo::TextEncoding {

// `bytes` decoded from `charset`; bytes the character set has no character for become U+FFFD.
// Absent when ICU knows no character set by that name.
std::optional<QString> decode(QByteArrayView bytes, QByteArrayView charset);

// True when `bytes` is well-formed UTF-8 (an empty text is).
bool isValidUtf8(QByteArrayView bytes);

}  // namespace tanvo::TextEncoding
