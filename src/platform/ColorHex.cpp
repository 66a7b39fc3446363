#include "platform/ColorHex.h"

#include "platform/Text.h"

#include <QString>

namespace tanvo {

namespace {


// The platform scanner's behaviour: optional "0x", then hexadecimal digits up to the first other
// character. Digits past 64 bits wrap, as an unsigned accumulation would.
quint64 scanHexadecimal(QStringView text)
{
    qsizetype position = 0;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        position = 2;
    quint64 number = 0;
    for (; position < text.size(); ++position) {
        const int digit = Text::hexDigitValue(text[position].unicode());
        if (digit < 0)
            break;
        number = (number << 4) | quint64(digit);
    }
    return number;
}

}  // namespace

QColor colorFromHex(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Letters, marks and digits of any script count as alphanumeric, judged by code point.
    while (begin < end) {
        const char32_t code = QChar::isHighSurrogate(text[begin].unicode()) && begin + 1 < end
            ? QChar::surrogateToUcs4(text[begin], text[begin + 1])
            : text[begin].unicode();
        if (QChar::isLetterOrNumber(code) || QChar::isMark(code))
            break;
        begin += code > 0xFFFF ? 2 : 1;
    }
    while (end > begin) {
        const char32_t code = QChar::isLowSurrogate(text[end - 1].unicode()) && end - 2 >= begin
            ? QChar::surrogateToUcs4(text[end - 2], text[end - 1])
            : text[end - 1].unicode();
        if (QChar::isLetterOrNumber(code) || QChar::isMark(code))
            break;
        end -= code > 0xFFFF ? 2 : 1;
    }
    const QStringView trimmed = text.sliced(begin, end - begin);
    const quint64 number = scanHexadecimal(trimmed);

    // The length counts characters as the user sees them (grapheme clusters).
    const qsizetype length = Text::graphemeCount(trimmed);
    int alpha = 255, red = 0, green = 0, blue = 0;
    switch (length) {
    case 3:
        red = int((number >> 8) & 0xF) * 17;
        green = int((number >> 4) & 0xF) * 17;
        blue = int(number & 0xF) * 17;
        break;
    case 6:
        red = int((number >> 16) & 0xFF);
        green = int((number >> 8) & 0xFF);
        blue = int(number & 0xFF);
        break;
    case 8:
        alpha = int((number >> 24) & 0xFF);
        red = int((number >> 16) & 0xFF);
        green = int((number >> 8) & 0xFF);
        blue = int(number & 0xFF);
        break;
    default:
        break;
    }
    QColor color;
    color.setRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), float(alpha / 255.0));
    return color;
}

}  // namespace tanvo
