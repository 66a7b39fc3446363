// The two readers of "embeddingJSON" agree: wherever the quick reader answers, its numbers are
// bit for bit the strict reader's (each number read by std::from_chars), on a table of awkward
// numbers (ties, power-of-two edges, long mantissas, tiny and huge values, every exponent form)
// and on many random vectors; and the encoder's arrays of single-precision values, what the
// store holds, are read by the quick reader itself. To add a case, add a row to a table.

#include "models/EmbeddingJSON.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace tanvo;

namespace {

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits;
    for (const double value : values)
        bits.push_back(std::bit_cast<std::uint64_t>(value));
    return bits;
}

// The quick reader declines or gives exactly the strict reader's numbers, and the combined
// reader gives the strict reader's answer. Returns whether the quick reader answered.
bool expectAgreement(const std::string& json)
{
    SCOPED_TRACE(json);
    const auto strict = decodeEmbeddingJSONStrictly(json);
    std::vector<double> quick;
    const bool answered = decodeCompactEmbeddingJSON(json, quick);
    if (answered) {
        EXPECT_TRUE(strict.has_value()) << "the quick reader accepted what the strict one rejects";
        if (strict) {
            EXPECT_EQ(bitsOf(quick), bitsOf(*strict));
        }
    }
    const auto combined = decodeEmbeddingJSON(json);
    EXPECT_EQ(combined.has_value(), strict.has_value());
    if (combined && strict) {
        EXPECT_EQ(bitsOf(*combined), bitsOf(*strict));
    }
    return answered;
}

TEST(EmbeddingJSONReaders, AgreeOnAwkwardNumbers)
{
    struct Case {
        const char* number;
        bool valid;  // a JSON number whose value is a finite double
    };
    const Case cases[] = {
        // Zeros and small integers.
        {"0", true}, {"-0", true}, {"0.0", true}, {"-0.0", true}, {"0e10", true}, {"-0e-10", true}, {"1", true},
        {"-1", true}, {"42", true},
        // Around 2^53, where integers stop being exact: 2^53 + 1 is a tie that rounds to even.
        {"9007199254740992", true}, {"9007199254740993", true}, {"9007199254740995", true},
        {"18014398509481985", true}, {"123456789012345678", true}, {"9999999999999999999", true},
        // Shortest texts of doubles and of single-precision values as doubles.
        {"0.1", true}, {"0.3", true}, {"0.10000000149011612", true}, {"0.044194173824159216", true},
        {"-0.0078125", true}, {"3.2000000591389835e-06", true}, {"1e-05", true}, {"3.5e-05", true},
        {"-2.5e-07", true}, {"0.30000000000000004", true}, {"2.0000000000000004", true},
        {"1.9999999999999998", true}, {"0.49999999999999994", true}, {"0.5", true},
        // Exactly halfway between two doubles (ties to even) and exact binary values.
        {"1.00000000000000011102230246251565404236316680908203125", true},
        {"1.0000000000000002220446049250313080847263336181640625", true},
        {"0.1000000000000000055511151231257827021181583404541015625", true}, {"4503599627370496.5", true},
        {"4503599627370497.5", true}, {"0.00000000000000011102230246251565404236316680908203125", true},
        // Just under and over a power of two, whose lower neighbour is half as far.
        {"0.12499999999999999", true}, {"0.125", true}, {"0.12500000000000001", true},
        {"0.0625000000000000034694469519536141888238489627838134765625", true},
        // Many digits, many places, far exponents.
        {"0.12345678901234567890123", true}, {"123456789012345678901234567890", true},
        {"1.2345678901234567e-25", true}, {"1e-31", true}, {"9.999999999999999e-32", true},
        {"1e22", true}, {"1e23", true}, {"9.999999999999999e22", true}, {"1.7976931348623157e308", true},
        {"2.2250738585072014e-308", true}, {"2.2250738585072011e-308", true}, {"4.9e-324", true},
        {"0.000000000000000000000000000000000000001", true},
        // Exponent forms.
        {"1E2", true}, {"1e+2", true}, {"1e-0", true}, {"12e-1", true}, {"-7.25E+01", true}, {"0.5e00001", true},
        // Out of range: the strict reader refuses, and so do the others.
        {"1e400", false}, {"-1e99999", false}, {"1e-400", false},
        // Not JSON numbers.
        {"01", false}, {"1.", false}, {".5", false}, {"+1", false}, {"-", false}, {"1e", false}, {"1e+", false},
        {"0x10", false}, {"NaN", false}, {"inf", false}, {"1.5.2", false}, {"--1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string alone = std::string("[") + c.number + "]";
        expectAgreement(alone);
        EXPECT_EQ(decodeEmbeddingJSONStrictly(alone).has_value(), c.valid);
        // Between other numbers, and with white space (which only the strict reader reads).
        expectAgreement(std::string("[0.25,") + c.number + ",-3e-05]");
        expectAgreement(std::string("[ ") + c.number + " ]");
    }
}

TEST(EmbeddingJSONReaders, AgreeOnTheShapesOfAnArray)
{
    const char* const texts[] = {"[]", " []", "[] ", "[1,2]", "[1, 2]", "[1,]", "[,1]", "[1 2]", "[1]]", "[[1]]",
                                 "[1] [2]", "[1]x", "", "[", "]", "{\"a\":1}", "[\"1\"]", "[1,\n2]", "\t[1]\r\n"};
    for (const char* text : texts)
        expectAgreement(text);
    std::vector<double> values;
    EXPECT_TRUE(decodeCompactEmbeddingJSON("[]", values));
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(decodeCompactEmbeddingJSON("[1, 2]", values)) << "white space is the strict reader's";
    EXPECT_EQ(decodeEmbeddingJSON(std::string_view("[1, 2]")), (std::vector<double>{1, 2}));
}

TEST(EmbeddingJSONReaders, TheEncodersSinglePrecisionVectorsTakeTheQuickPath)
{
    std::mt19937 random(44);
    std::normal_distribution<float> normal(0.0f, 0.05f);
    std::uniform_int_distribution<int> scale(-30, 3);
    int declined = 0;
    for (int vector = 0; vector < 2000; ++vector) {
        std::vector<double> values(64);
        for (auto& value : values)
            value = double(normal(random) * std::ldexp(1.0f, scale(random) / 4));
        values[0] = 0.0;
        const auto json = encodeEmbeddingJSON(values);
        ASSERT_TRUE(json);
        const std::string text = json->toStdString();
        std::vector<double> quick;
        if (!decodeCompactEmbeddingJSON(text, quick))
            ++declined;
        else
            ASSERT_EQ(bitsOf(quick), bitsOf(values)) << text;
        ASSERT_EQ(bitsOf(decodeEmbeddingJSON(std::string_view(text)).value()), bitsOf(values)) << text;
    }
    EXPECT_EQ(declined, 0);
}

TEST(EmbeddingJSONReaders, AgreeOnRandomDoublesOfEveryMagnitude)
{
    std::mt19937_64 random(43);
    std::uniform_int_distribution<int> exponent(-80, 80);
    std::uniform_int_distribution<int> digits(1, 25);
    std::uniform_int_distribution<int> digit(0, 9);
    int answered = 0;
    for (int i = 0; i < 20000; ++i) {
        // Doubles as the encoder writes them, with any mantissa.
        const double value = std::ldexp(double(random() >> 11) / double(std::uint64_t(1) << 53), exponent(random));
        const auto json = encodeEmbeddingJSON({value, -value});
        ASSERT_TRUE(json);
        answered += expectAgreement(json->toStdString());
        // Decimal texts of any length, which no encoder writes.
        std::string text = "[0.";
        for (int d = digits(random); d > 0; --d)
            text += char('0' + digit(random));
        text += "e" + std::to_string(exponent(random) / 4) + "]";
        expectAgreement(text);
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(answered, 15000) << "the quick reader should read most of what the encoder writes";
}

}  // namespace
