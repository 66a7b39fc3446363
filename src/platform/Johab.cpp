#include "platform/Johab.h"

#include <unicode/ucnv.h>

#include <array>
#include <memory>

namespace tanvo::Johab {

namespace {

constexpr int fill = -1;
constexpr int invalid = -2;

// The 5-bit jamo codes of a Johab syllable and the index of each jamo in Unicode's syllable
// arithmetic (19 initials, 21 medials, 28 finals with "none" first).
int initialIndex(int code)
{
    if (code == 1)
        return fill;
    return code >= 2 && code <= 20 ? code - 2 : invalid;
}

int medialIndex(int code)
{
    if (code == 2)
        return fill;
    if (code >= 3 && code <= 7)
        return code - 3;
    if (code >= 10 && code <= 15)
        return code - 5;
    if (code >= 18 && code <= 23)
        return code - 7;
    if (code >= 26 && code <= 29)
        return code - 9;
    return invalid;
}

int finalIndex(int code)
{
    if (code == 1)
        return 0;
    if (code >= 2 && code <= 17)
        return code - 1;
    if (code >= 19 && code <= 29)
        return code - 2;
    return invalid;
}

// A jamo written alone, as a compatibility jamo (U+3131...U+3163).
constexpr char16_t initialJamo[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
                                      0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
constexpr char16_t finalJamo[28] = {0,      0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137, 0x3139, 0x313A,
                                    0x313B, 0x313C, 0x313D, 0x313E, 0x313F, 0x3140, 0x3141, 0x3142, 0x3144, 0x3145,
                                    0x3146, 0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

// The character of a two-byte Hangul code (lead 0x84...0xD3), or 0 when it names none.
char16_t hangul(unsigned code)
{
    const int l = initialIndex(int(code >> 10) & 31);
    const int v = medialIndex(int(code >> 5) & 31);
    const int t = finalIndex(int(code) & 31);
    if (l == invalid || v == invalid || t == invalid)
        return 0;
    if (l >= 0 && v >= 0)
        return char16_t(0xAC00 + (l * 21 + v) * 28 + t);
    if (l >= 0 && t == 0)
        return initialJamo[l];
    if (v >= 0 && l == fill && t == 0)
        return char16_t(0x314F + v);
    if (l == fill && v == fill)
        return t == 0 ? char16_t(0x3164) : finalJamo[t];  // the Hangul filler, or a final alone
    return 0;
}

// KS X 1001 by row and column (0x21...0x7E each), from ICU's EUC-KR table; 0 where it has
// nothing.
const std::array<char16_t, 94 * 94>& ksTable()
{
    static const std::array<char16_t, 94 * 94> table = [] {
        std::array<char16_t, 94 * 94> characters{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("EUC-KR", &status), ucnv_close);
        if (U_FAILURE(status))
            return characters;
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        for (int row = 0; row < 94; ++row)
            for (int column = 0; column < 94; ++column) {
                const char bytes[2] = {char(0xA1 + row), char(0xA1 + column)};
                UChar unit[2];
                status = U_ZERO_ERROR;
                ucnv_resetToUnicode(converter.get());
                const int32_t length = ucnv_toUChars(converter.get(), unit, 2, bytes, 2, &status);
                if (U_SUCCESS(status) && length == 1)
                    characters[size_t(row * 94 + column)] = unit[0];
            }
        return characters;
    }();
    return table;
}

// The character of a two-byte symbol or hanja code, or 0. A lead byte holds two rows of KS X
// 1001 (symbols from 0xD9, hanja from 0xE0) in 188 trail bytes: 0x31...0x7E, then 0x91...0xFE.
char16_t symbolOrHanja(int lead, int trail)
{
    int position;
    if (trail >= 0x31 && trail <= 0x7E)
        position = trail - 0x31;
    else if (trail >= 0x91 && trail <= 0xFE)
        position = trail - 0x91 + 78;
    else
        return 0;
    int row;
    if (lead >= 0xD9 && lead <= 0xDE)
        row = 2 * (lead - 0xD9);
    else if (lead >= 0xE0 && lead <= 0xF9)
        row = 0x4A - 0x21 + 2 * (lead - 0xE0);
    else
        return 0;
    row += position / 94;
    const int column = position % 94;
    // The row of compatibility jamo is written in the Hangul area instead.
    if (row == 0x24 - 0x21 && column <= 0x53 - 0x21)
        return 0;
    return ksTable()[size_t(row * 94 + column)];
}

bool isHangulLead(int byte)
{
    return byte >= 0x84 && byte <= 0xD3;
}

bool isLead(int byte)
{
    return isHangulLead(byte) || (byte >= 0xD8 && byte <= 0xDE) || (byte >= 0xE0 && byte <= 0xF9);
}

}  // namespace

bool isJohab(QByteArrayView charset)
{
    const QByteArray name = charset.trimmed().toByteArray().toLower();
    return name == "johab" || name == "x-johab" || name == "windows-1361" || name == "cp1361" || name == "ms1361";
}

bool Decoder::malformed(QString& text)
{
    if (m_onError == OnError::stop) {
        m_hasError = true;
        return false;
    }
    text += QChar(0xFFFD);
    return true;
}

QString Decoder::decode(QByteArrayView bytes, bool flush)
{
    QString text;
    if (m_hasError)
        return text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const int value = static_cast<unsigned char>(byte);
        if (m_lead >= 0) {
            const int lead = m_lead;
            m_lead = -1;
            const char16_t character = isHangulLead(lead) ? ((value >= 0x41 && value <= 0x7E) || (value >= 0x81 && value <= 0xFE)
                                                                 ? hangul(unsigned(lead << 8 | value))
                                                                 : 0)
                                                          : symbolOrHanja(lead, value);
            if (character) {
                text += QChar(character);
                continue;
            }
            if (!malformed(text))
                return text;
            // The trail byte may begin the next character (an ASCII byte after a lone lead).
            if (value >= 0x80)
                continue;
        }
        if (value < 0x80)
            text += QLatin1Char(char(value));
        else if (isLead(value))
            m_lead = value;
        else if (!malformed(text))
            return text;
    }
    if (flush && m_lead >= 0) {
        m_lead = -1;
        malformed(text);
    }
    return text;
}

}  // namespace tanvo::Johab
