#pragma once

#include <QColor>
#include <QStringView>

namespace tanvo {

// Reads a colour from hexadecimal text, with or without a leading "#". Never fails.
//
// Every character that is not a letter or a digit is trimmed from both ends (inner characters
// stay). The rest is scanned as an unsigned hexadecimal number (an optional "0x" prefix, then
// digits up to the first other character; nothing readable gives 0). The number of characters
// left after trimming (all of them, not only the digits read) picks the layout:
//   3 -> RGB, one digit per component (each times 17), opaque;
//   6 -> RRGGBB, opaque;
//   8 -> AARRGGBB, alpha first;
//   any other length -> opaque black.
// The result is an sRGB colour with each component the byte over 255.
QColor colorFromHex(QStringView text);

}  // namespace tanvo
