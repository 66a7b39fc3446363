#pragma once

// Text encoded in a legacy character set by ICU's converter of that name, as the programs that
// wrote such files would have encoded it.

#include <QByteArray>
#include <QString>

#include <unicode/ucnv.h>

namespace tanvo::test {

// Empty when ICU knows no character set `charset`.
inline QByteArray encodeAs(const QString& text, const char* charset)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset, &status);
    QByteArray bytes(text.size() * 4 + 8, '\0');
    const int32_t length = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
                                           reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    ucnv_close(converter);
    bytes.truncate(U_SUCCESS(status) ? length : 0);
    return bytes;
}

}  // namespace tanvo::test
