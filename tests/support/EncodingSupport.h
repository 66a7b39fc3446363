#pragma once

// Text encoded in a legacy character set by ICU's converter of that name, as the programs that
// wrote such files would have encoded it, and the user's locale that the readers take a file's
// legacy code page from.

#include <QByteArray>
#include <QLocale>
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

// Text of ASCII and Hangul syllables in Johab, which ICU cannot encode: each syllable's jamo
// as Johab's 5-bit codes (initial 2 + index, medial and final by their tables), the top bit set.
// "가" is 0x8861, "한" 0xD065.
inline QByteArray encodeJohab(const QString& text)
{
    static const int medialCodes[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    QByteArray bytes;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < 0x80) {
            bytes += char(unit);
            continue;
        }
        const int index = unit - 0xAC00;
        if (index < 0 || index >= 11172)
            return {};
        const int initial = index / (21 * 28) + 2;
        const int medial = medialCodes[(index % (21 * 28)) / 28];
        const int finalIndex = index % 28;
        const int final = finalIndex == 0 ? 1 : finalIndex <= 16 ? finalIndex + 1 : finalIndex + 2;
        const int code = 0x8000 | initial << 10 | medial << 5 | final;
        bytes += char(code >> 8);
        bytes += char(code & 0xFF);
    }
    return bytes;
}

// Makes the locale named `name` ("lt_LT") the default one, the locale of the user the readers
// read undeclared text for, until the object goes.
class DefaultLocale {
public:
    explicit DefaultLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale m_previous;
};

}  // namespace tanvo::test
