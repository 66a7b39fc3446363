#include "models/EmbeddingJSON.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace tanvo {
namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of a JSON number starting at `at` (RFC 8259 grammar), or -1 when there is none.
std::ptrdiff_t scanJsonNumber(const char* text, std::ptrdiff_t n, std::ptrdiff_t at)
{
    std::ptrdiff_t i = at;
    if (i < n && text[i] == '-')
        ++i;
    if (i >= n || !isDigit(text[i]))
        return -1;
    if (text[i] == '0') {
        ++i;
    } else {
        while (i < n && isDigit(text[i]))
            ++i;
    }
    if (i < n && text[i] == '.') {
        ++i;
        if (i >= n || !isDigit(text[i]))
            return -1;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i >= n || !isDigit(text[i]))
            return -1;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    return i;
}

// --- The quick reader ---------------------------------------------------------------------------

using Wide = unsigned __int128;

// 10^k for k <= 22: every one is a double exactly.
constexpr std::array<double, 23> exactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^-k, rounded, for k <= 31.
constexpr std::array<double, 32> reciprocalPowersOfTen = {
    1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
    1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24, 1e-25, 1e-26, 1e-27, 1e-28, 1e-29, 1e-30, 1e-31};

// Decimal places the proof below handles: 4 x 2^53 x 5^31 still fits in 127 bits.
constexpr int maximumPlaces = 31;

constexpr std::array<Wide, maximumPlaces + 1> powersOfFive = [] {
    std::array<Wide, maximumPlaces + 1> powers{};
    Wide power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 5;
    }
    return powers;
}();

// Whether `candidate` (positive) is the double nearest to digits / 10^places, strictly closer
// than half the gap to either neighbour (a tie is left to the general conversion).
//
// With candidate = m x 2^e, the doubles that round to it are those within 2^(e-1) above and
// 2^(e-1) below it (2^(e-2) below when m is the smallest mantissa of its binade, whose lower
// neighbour is half as far). Multiplying the condition by 4 x 2^-e x 10^places and dividing by
// 2^places leaves integers only:
//     -c x 5^places < digits x 2^(2 - e - places) - 4m x 5^places < 2 x 5^places, c = 2 or 1.
bool isNearestDouble(std::uint64_t digits, int places, double candidate)
{
    const auto bits = std::bit_cast<std::uint64_t>(candidate);
    const int biased = int(bits >> 52);
    if (biased == 0 || biased >= 0x7ff)
        return false;  // zero, subnormal or not finite: left to the general conversion
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int exponent = biased - 1075;
    const int shift = 2 - exponent - places;
    if (shift < 0 || 64 - std::countl_zero(digits) + shift > 126)
        return false;
    const Wide scaled = Wide(digits) << shift;
    const Wide five = powersOfFive[std::size_t(places)];
    // 5^27 is the last power that fits in 64 bits: one multiplication up to there.
    const Wide nearest = places <= 27 ? Wide(4 * mantissa) * std::uint64_t(five) : Wide(4 * mantissa) * five;
    if (scaled >= nearest)
        return scaled - nearest < 2 * five;
    const bool narrowBelow = mantissa == (std::uint64_t(1) << 52) && biased > 1;
    return nearest - scaled < (narrowBelow ? five : 2 * five);
}

// digits / 10^places as the nearest double, when that can be shown without a general
// conversion.
std::optional<double> quickQuotient(std::uint64_t digits, int places)
{
    if (places <= 22 && digits <= (std::uint64_t(1) << 53))
        return double(digits) / exactPowersOfTen[std::size_t(places)];  // both exact: one rounding
    if (places > maximumPlaces)
        return std::nullopt;
    // Within two units in the last place of the answer: three roundings (of the digits, of
    // 10^-places and of the product) of relative error 2^-53 each.
    const double estimate = double(digits) * reciprocalPowersOfTen[std::size_t(places)];
    const auto bits = std::bit_cast<std::uint64_t>(estimate);
    for (const std::int64_t step : {0, 1, -1, 2, -2}) {
        const double candidate = std::bit_cast<double>(std::uint64_t(std::int64_t(bits) + step));
        if (isNearestDouble(digits, places, candidate))
            return candidate;
    }
    return std::nullopt;
}

constexpr std::array<std::uint64_t, 20> powersOfTenAsIntegers = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

std::uint64_t loadEight(const char* text)
{
    std::uint64_t chunk;
    std::memcpy(&chunk, text, sizeof chunk);
    return chunk;
}

// The value of eight digit bytes read as one little-endian word (the first byte is the most
// significant digit): neighbours combine into two-digit, then four-digit, then eight-digit
// values.
std::uint64_t valueOfEightDigits(std::uint64_t chunk)
{
    chunk -= 0x3030303030303030;
    chunk = (chunk * 10) + (chunk >> 8);
    return std::uint32_t((((chunk & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
                          (((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
                         32);
}

// The first byte of [p, end) that is not a decimal digit (end when there is none), eight bytes
// at a time: a byte is a digit when adding 0x46 leaves its top bit clear and subtracting 0x30
// does not set it. A carry or borrow only disturbs bytes after a non-digit, never the first one.
const char* endOfDigits(const char* p, const char* end)
{
    while (end - p >= 8) {
        const std::uint64_t chunk = loadEight(p);
        const std::uint64_t others = ((chunk + 0x4646464646464646) | (chunk - 0x3030303030303030)) & 0x8080808080808080;
        if (others != 0)
            return p + (std::countr_zero(others) >> 3);
        p += 8;
    }
    while (p != end && isDigit(*p))
        ++p;
    return p;
}

// The value of the `count` (at most 19) digits at `p`; `end` bounds what may be read.
std::uint64_t valueOfDigits(const char* p, int count, const char* end)
{
    std::uint64_t value = 0;
    for (; count >= 8; count -= 8, p += 8)
        value = value * 100000000 + valueOfEightDigits(loadEight(p));
    if (count == 0)
        return value;
    if (end - p >= 8) {
        // The digits moved to the top bytes and '0's below them: eight digits of the same value.
        const std::uint64_t chunk = (loadEight(p) << (8 * (8 - count))) | (0x3030303030303030 >> (8 * count));
        return value * powersOfTenAsIntegers[std::size_t(count)] + valueOfEightDigits(chunk);
    }
    for (; count > 0; --count)
        value = value * 10 + std::uint64_t(*p++ - '0');
    return value;
}

// Reads one number of RFC 8259 at `at` into `value` and moves `at` past it; false on a syntax
// error or a number out of range.
bool readNumber(const char*& at, const char* end, double& value)
{
    const char* const start = at;
    const char* p = at;
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    const char* const integer = p;
    p = endOfDigits(p, end);
    const int integerLength = int(p - integer);
    if (integerLength == 0 || (*integer == '0' && integerLength > 1))
        return false;  // no digit, or a leading zero
    const char* fraction = p;
    int fractionLength = 0;
    if (p != end && *p == '.') {
        fraction = ++p;
        p = endOfDigits(p, end);
        fractionLength = int(p - fraction);
        if (fractionLength == 0)
            return false;
    }
    int exponent = 0;
    bool wideExponent = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        if (p == end || !isDigit(*p))
            return false;
        for (; p != end && isDigit(*p); ++p) {
            if (exponent < 10000)
                exponent = exponent * 10 + (*p - '0');
            else
                wideExponent = true;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    at = p;
    // The number is digits x 10^(exponent - fractionLength), its digits counted from the first
    // that is not 0 (more than 19 do not fit in 64 bits).
    std::optional<double> quick;
    std::uint64_t digits = 0;
    int significant = integerLength + fractionLength;
    if (*integer == '0') {
        const char* first = fraction;
        significant = fractionLength;
        for (; significant > 0 && *first == '0'; ++first)
            --significant;
        if (significant <= 19)
            digits = valueOfDigits(first, significant, end);
    } else if (significant <= 19) {
        digits = valueOfDigits(integer, integerLength, end) * powersOfTenAsIntegers[std::size_t(fractionLength)] +
                 valueOfDigits(fraction, fractionLength, end);
    }
    if (significant == 0) {
        quick = 0.0;
    } else if (significant <= 19 && !wideExponent) {
        const int power = exponent - fractionLength;
        if (power >= 0 && power <= 22 && digits <= (std::uint64_t(1) << 53))
            quick = double(digits) * exactPowersOfTen[std::size_t(power)];
        else if (power < 0)
            quick = quickQuotient(digits, -power);
    }
    if (quick) {
        value = negative ? -*quick : *quick;
        return true;
    }
    const auto parsed = std::from_chars(start, p, value);
    return parsed.ec == std::errc() && parsed.ptr == p;
}

}  // namespace

std::optional<QString> encodeEmbeddingJSON(const std::vector<double>& vector)
{
    std::string out;
    out.reserve(vector.size() * 22 + 2);
    out += '[';
    char buffer[32];
    for (size_t i = 0; i < vector.size(); ++i) {
        if (!std::isfinite(vector[i]))
            return std::nullopt;
        if (i)
            out += ',';
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, vector[i]);
        out.append(buffer, result.ptr);
    }
    out += ']';
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

bool decodeCompactEmbeddingJSON(std::string_view utf8, std::vector<double>& values)
{
    values.clear();
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    if (p == end || *p != '[')
        return false;
    ++p;
    if (p != end && *p == ']')
        return p + 1 == end;
    // The encoder writes about 20 characters a number.
    values.reserve(utf8.size() / 16 + 1);
    for (;;) {
        double value = 0;
        if (!readNumber(p, end, value))
            return false;
        values.push_back(value);
        if (p == end)
            return false;
        if (*p == ']')
            return p + 1 == end;
        if (*p++ != ',')
            return false;
    }
}

std::optional<std::vector<double>> decodeEmbeddingJSONStrictly(std::string_view utf8)
{
    const char* text = utf8.data();
    const std::ptrdiff_t n = std::ptrdiff_t(utf8.size());
    std::ptrdiff_t i = 0;
    const auto skipSpace = [&] {
        while (i < n && isJsonSpace(text[i]))
            ++i;
    };
    skipSpace();
    if (i >= n || text[i] != '[')
        return std::nullopt;
    ++i;
    std::vector<double> values;
    values.reserve(512);
    skipSpace();
    if (i < n && text[i] == ']') {
        ++i;
        skipSpace();
        return i == n ? std::optional(std::move(values)) : std::nullopt;
    }
    while (true) {
        skipSpace();
        const std::ptrdiff_t end = scanJsonNumber(text, n, i);
        if (end < 0)
            return std::nullopt;
        double value = 0;
        const auto parsed = std::from_chars(text + i, text + end, value);
        if (parsed.ec != std::errc() || parsed.ptr != text + end)
            return std::nullopt;
        values.push_back(value);
        i = end;
        skipSpace();
        if (i < n && text[i] == ',') {
            ++i;
            continue;
        }
        if (i < n && text[i] == ']') {
            ++i;
            break;
        }
        return std::nullopt;
    }
    skipSpace();
    if (i != n)
        return std::nullopt;
    return values;
}

std::optional<std::vector<double>> decodeEmbeddingJSON(std::string_view utf8)
{
    std::vector<double> values;
    if (decodeCompactEmbeddingJSON(utf8, values))
        return values;
    return decodeEmbeddingJSONStrictly(utf8);
}

std::optional<std::vector<double>> decodeEmbeddingJSON(QStringView json)
{
    // A valid array of numbers is ASCII; anything else turns into '?' here and fails below.
    const QByteArray bytes = json.toLatin1();
    return decodeEmbeddingJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace tanvo
