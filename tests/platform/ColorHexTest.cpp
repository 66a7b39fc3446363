// colorFromHex: the three layouts by length (3, 6, 8 with alpha first), what trimming keeps and
// drops, the scanner's stop at the first non-digit, and opaque black for everything else.
// Add a case as one row: the text and the expected bytes (alpha, red, green, blue).
#include "platform/ColorHex.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

struct ColorCase {
    const char16_t* text;
    int alpha, red, green, blue;
};

const ColorCase colorCases[] = {
    {u"FFF", 255, 255, 255, 255},
    {u"#FFF", 255, 255, 255, 255},
    {u"8a0", 255, 136, 170, 0},
    {u"0EA5E9", 255, 14, 165, 233},
    {u"#0EA5E9", 255, 14, 165, 233},
    {u"0ea5e9", 255, 14, 165, 233},
    {u"007AFF", 255, 0, 122, 255},
    {u" ;#10B981;  ", 255, 16, 185, 129},
    {u"80FF0000", 128, 255, 0, 0},
    {u"FF000000", 255, 0, 0, 0},
    {u"00FFFFFF", 0, 255, 255, 255},
    {u"#8B5CF6", 255, 139, 92, 246},
    // The scanner stops at the first non-digit; the length still counts every character.
    {u"12345G", 255, 1, 0x23, 0x45},
    {u"GGGGGG", 255, 0, 0, 0},
    {u"FF 00 00", 0, 0, 0, 255},
    {u"0xFFFFFF", 0, 255, 255, 255},
    // Lengths that name no layout, and nothing left after trimming: opaque black.
    {u"", 255, 0, 0, 0},
    {u"###", 255, 0, 0, 0},
    {u"AB", 255, 0, 0, 0},
    {u"ABCD", 255, 0, 0, 0},
    {u"FF000", 255, 0, 0, 0},
    {u"#FF00000", 255, 0, 0, 0},
    {u"FFFFFFFFF", 255, 0, 0, 0},
};

}  // namespace

TEST(ColorFromHex, ReadsEachLayoutAndFallsBackToOpaqueBlack)
{
    for (const ColorCase& row : colorCases) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        const QColor color = colorFromHex(text);
        EXPECT_EQ(color.spec(), QColor::Rgb);
        EXPECT_EQ(color.alpha(), row.alpha);
        EXPECT_EQ(color.red(), row.red);
        EXPECT_EQ(color.green(), row.green);
        EXPECT_EQ(color.blue(), row.blue);
    }
}

TEST(ColorFromHex, ComponentsAreTheByteOverTwoHundredFiftyFive)
{
    const QColor color = colorFromHex(u"007AFF");
    EXPECT_NEAR(color.redF(), 0.0, 1e-6);
    EXPECT_NEAR(color.greenF(), 122.0 / 255.0, 1e-6);
    EXPECT_NEAR(color.blueF(), 1.0, 1e-6);
    EXPECT_NEAR(color.alphaF(), 1.0, 1e-6);
}

TEST(ColorFromHex, InnerLettersOfOtherScriptsCountTowardsTheLength)
{
    // "é" is alphanumeric: it is kept by the trim and makes the length 3, so only "AB" is read.
    const QColor color = colorFromHex(u"#ABé#");
    EXPECT_EQ(color.red(), 0);
    EXPECT_EQ(color.green(), 0xA * 17);
    EXPECT_EQ(color.blue(), 0xB * 17);
}
