/*
 * Renders a pattern by copying its literal text and replacing each field with a formatted
 * argument. A field passes through three stages: its name is resolved to a value, an optional
 * conversion turns that value into text, and the format options are parsed and applied according
 * to the value's type. Numbers are split into a sign or base prefix and a body, so that padding
 * can go between the two. The choice between automatic and manual numbering is held by formatText
 * for one call and updated by fieldValue through references. A failure throws, so no partly
 * rendered text is returned.
 */
#include "ai/runtime/TemplateFormat.h"

#include "ai/runtime/TemplateSyntax.h"
#include "ai/runtime/Utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tanvo::runtime::jinja {

namespace {

// The defaults stand for "not given": align 0 lets the formatter choose a side, precision -1
// differs from an explicit ".0", and type 0 selects the plain form of the value.
struct FormatOptions {
    char fill = ' ';
    char align = 0;  // '<', '>', '^', '=' or 0 for the type's own
    char sign = '-';
    bool alternate = false;  // '#'
    int width = 0;
    char grouping = 0;  // ',' or '_'
    int precision = -1;
    char type = 0;
};

// The number a field's digits write ("0", "12"); one too large for any list is refused, never
// thrown as a library error.
std::int64_t digitsValue(const std::string& digits, const std::string& field, int line) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The callers pass digits only, so this fails for a number beyond 64 bits, such as
    // 99999999999999999999.
    if (error != std::errc() || end != digits.data() + digits.size())
        templateFail("index " + digits + " in format field '" + field + "' is too large", line);
    return value;
}

// Characters, not bytes: the text is UTF-8.
std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9, two bytes
    // but one character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts in front of the first byte of the next character, so that none is split. For
            // "aéb" and a count of 2 that is byte 3, which leaves "aé".
            if (seen == count) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

// Reads the parts from left to right in their fixed order. Each is optional and consumes its
// characters only when it matches, so whatever is left after the type makes the whole text
// invalid.
FormatOptions parseFormatOptions(const std::string& text, int line) {
    FormatOptions spec;
    std::size_t i = 0;
    auto isAlign = [](char c) { return c == '<' || c == '>' || c == '^' || c == '='; };
    // The second character is tested first, so that an alignment character can itself be the fill:
    // "<>8" aligns right and pads with '<', and "*^9" centres between asterisks.
    if (text.size() >= 2 && isAlign(text[1])) {
        spec.fill = text[0];
        spec.align = text[1];
        i = 2;
    } else if (!text.empty() && isAlign(text[0])) {
        spec.align = text[0];
        i = 1;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == ' ')) spec.sign = text[i++];
    if (i < text.size() && text[i] == '#') {
        spec.alternate = true;
        ++i;
    }
    if (i < text.size() && text[i] == '0') {
        // Zero padding between the sign and the digits, unless an alignment was given.
        if (!spec.align) {
            spec.fill = '0';
            spec.align = '=';
        }
        ++i;
    }
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        spec.width = spec.width * 10 + (text[i++] - '0');
        // Tested after each digit, which also keeps the int from overflowing on a long run of
        // digits.
        if (spec.width > 10000) templateFail("format width too large", line);
    }
    if (i < text.size() && (text[i] == ',' || text[i] == '_')) spec.grouping = text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) templateFail("format specifier missing precision", line);
        // Starts from 0 and not from the -1 that means "not given"; otherwise ".2" would add up to
        // -10 + 2 = -8.
        spec.precision = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            spec.precision = spec.precision * 10 + (text[i++] - '0');
            if (spec.precision > 1000) templateFail("format precision too large", line);
        }
    }
    // Any character is taken as the type here; whether it fits is decided by the formatter of the
    // value's type.
    if (i < text.size()) spec.type = text[i++];
    if (i < text.size()) templateFail("invalid format specifier '" + text + "'", line);
    return spec;
}

// `body` padded to the width; `prefix` (a sign, "0x") stays in front of '=' padding.
std::string pad(const std::string& prefix, const std::string& body, const FormatOptions& spec, char defaultAlign) {
    // The width counts characters, so accented text lines up with plain text. Content that already
    // fills the width is returned whole and never cut.
    const std::size_t length = characterCount(prefix) + characterCount(body);
    if (std::size_t(spec.width) <= length) return prefix + body;
    const std::size_t padding = std::size_t(spec.width) - length;
    const std::string fill(1, spec.fill);
    auto repeat = [&fill](std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += fill;
        return out;
    };
    switch (spec.align ? spec.align : defaultAlign) {
    case '<': return prefix + body + repeat(padding);
    // An odd remainder goes to the right: "ab" in width 5 gets one fill character before it and
    // two after it.
    case '^': return repeat(padding / 2) + prefix + body + repeat(padding - padding / 2);
    // Keeps the prefix in front of the fill: -5 with "05" gives "-0005".
    case '=': return prefix + repeat(padding) + body;
    default: return repeat(padding) + prefix + body;
    }
}

// Digits with a separator between every `size` of them from the right.
std::string grouped(const std::string& digits, char separator, std::size_t size) {
    if (!separator) return digits;
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of `size`. For "1234567" and 3
        // that is before index 1 (6 left) and index 4 (3 left), giving 1,234,567. The test i > 0
        // keeps "123456" from starting with a separator.
        if (i > 0 && (digits.size() - i) % size == 0) out.push_back(separator);
        out.push_back(digits[i]);
    }
    return out;
}

std::string signOf(bool negative, const FormatOptions& spec) {
    if (negative) return "-";
    if (spec.sign == '+') return "+";
    if (spec.sign == ' ') return " ";
    return {};
}

// Formats the magnitude alone and hands the sign to pad as a prefix, so that '=' alignment can put
// the fill between them.
std::string formatFloat(double value, const FormatOptions& spec, int line) {
    char type = spec.type;
    if (type && std::string("eEfFgG%").find(type) == std::string::npos)
        templateFail(std::string("unknown format code '") + type + "' for a number with a fraction", line);
    // The sign bit is read instead of comparing with 0, so -0.0 keeps its minus; a NaN is shown
    // without one.
    const bool negative = std::signbit(value) && !std::isnan(value);
    double magnitude = std::fabs(value);
    std::string body;
    if (!type && spec.precision < 0) {
        body = toText(Value::of(magnitude));
    } else {
        std::string suffix;
        if (type == '%') {
            // The percent type is fixed-point formatting of a hundredfold value: 0.25 with ".0%"
            // becomes 25 and then "25%".
            magnitude *= 100;
            type = 'f';
            suffix = "%";
        }
        const int precision = spec.precision < 0 ? 6 : spec.precision;
        // A precision without a type counts significant digits: 3.14159 with ".3" gives 3.14.
        const char conversion = type ? type : 'g';
        const std::string format = std::string("%") + (spec.alternate ? "#" : "") + ".*" + conversion;
        char buffer[1200];
        std::snprintf(buffer, sizeof buffer, format.c_str(), precision, magnitude);
        body = buffer;
        // Without a type, a number written with a point keeps a digit after it, as Python's does.
        if (!type && body.find_first_of(".e") == std::string::npos && std::isfinite(magnitude)) body += ".0";
        body += suffix;
    }
    if (spec.grouping) {
        // Only the digits before the point are grouped: "1234567.89" becomes "1,234,567.89". A
        // body that starts with a letter, such as "inf", has no leading digits and stays as it is.
        std::size_t digits = 0;
        while (digits < body.size() && std::isdigit(static_cast<unsigned char>(body[digits]))) ++digits;
        body = grouped(body.substr(0, digits), spec.grouping, 3) + body.substr(digits);
    }
    return pad(signOf(negative, spec), body, spec, '>');
}

std::string formatInteger(std::int64_t value, const FormatOptions& spec, int line) {
    // Has to come before the precision test below: 3 with ".2f" is valid and gives "3.00", while
    // ".2" or ".2d" on an integer is refused.
    if (spec.type && std::string("eEfFgG%").find(spec.type) != std::string::npos)
        return formatFloat(double(value), spec, line);
    if (spec.precision >= 0) templateFail("precision is not allowed in an integer format", line);
    const bool negative = value < 0;
    // Negated as an unsigned number, because the smallest 64-bit integer has no positive
    // counterpart; its magnitude comes out as 9223372036854775808.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    std::string digits, prefix;
    auto inBase = [&magnitude](unsigned base, bool upper) {
        const char* numerals = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        std::string out;
        std::uint64_t rest = magnitude;
        // Digits are produced from the lowest up and inserted at the front. The body runs at least
        // once, so 0 gives "0" and not an empty string.
        do {
            out.insert(out.begin(), numerals[rest % base]);
            rest /= base;
        } while (rest);
        return out;
    };
    switch (spec.type) {
    case 0:
    case 'd':
    case 'n':
        digits = grouped(inBase(10, false), spec.grouping, 3);
        break;
    case 'b':
        // Outside decimal, '_' separates groups of four: 255 with "_b" gives 1111_1111. The prefix
        // is set in any case but used at the end only when '#' was given.
        digits = grouped(inBase(2, false), spec.grouping == '_' ? '_' : 0, 4);
        prefix = "0b";
        break;
    case 'o':
        digits = grouped(inBase(8, false), spec.grouping == '_' ? '_' : 0, 4);
        prefix = "0o";
        break;
    case 'x':
    case 'X':
        digits = grouped(inBase(16, spec.type == 'X'), spec.grouping == '_' ? '_' : 0, 4);
        prefix = spec.type == 'X' ? "0X" : "0x";
        break;
    case 'c': {
        if (negative || magnitude > 0x10FFFF) templateFail("%c arg not in range(0x110000)", line);
        std::string character;
        appendUtf8(character, char32_t(magnitude));
        // A character is aligned like text, to the left by default, and takes no sign or base
        // prefix.
        return pad({}, character, spec, '<');
    }
    default:
        templateFail(std::string("unknown format code '") + spec.type + "' for an integer", line);
    }
    // Sign and base prefix go in together as the part that stays before zero padding: 255 with
    // "#06x" has the prefix "0x" and the body "ff", which gives 0x00ff.
    return pad(signOf(negative, spec) + (spec.alternate ? prefix : std::string()), digits, spec, '>');
}

std::string formatValue(const Value& value, const std::string& specText, int line) {
    // Without options a value of any type is written as plain text. Lists and other types that the
    // switch below refuses can therefore still appear in a bare field.
    if (specText.empty()) return toText(value);
    const FormatOptions spec = parseFormatOptions(specText, line);
    switch (value.type) {
    case Value::Type::integer:
        return formatInteger(value.integer, spec, line);
    case Value::Type::boolean:  // an integer to Python's formatting once format options are given
        return formatInteger(value.boolean ? 1 : 0, spec, line);
    case Value::Type::floating:
        return formatFloat(value.floating, spec, line);
    case Value::Type::string:
    // An undefined value is formatted as empty text, so it still fills the requested width.
    case Value::Type::undefined: {
        if (spec.type && spec.type != 's')
            templateFail(std::string("unknown format code '") + spec.type + "' for text", line);
        if (spec.align == '=' || spec.sign != '-' || spec.alternate || spec.grouping)
            templateFail("invalid format specifier '" + specText + "' for text", line);
        const std::string text = value.type == Value::Type::string ? value.string : std::string();
        // The precision cuts before the padding is added: "abc" with "5.2" gives "ab" and three
        // spaces.
        return pad({}, spec.precision >= 0 ? firstCharacters(text, std::size_t(spec.precision)) : text, spec, '<');
    }
    default:
        templateFail("unsupported format string '" + specText + "' for " + toText(value), line);
    }
}

// The value a field names: an argument by position or keyword, then ".attribute" and "[key]"
// steps into it.
Value fieldValue(const std::string& field, const Arguments& arguments, std::optional<std::size_t>& nextAutomatic,
                 bool& numbered, int line) {
    // The first '.' or '[' ends the argument's name. What remains is a path that the loop below
    // follows step by step.
    std::size_t end = 0;
    while (end < field.size() && field[end] != '.' && field[end] != '[') ++end;
    const std::string name = field.substr(0, end);
    Value value;
    const bool isIndex = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // An empty name takes the next automatic index, also when a path follows it, as in "{.role}".
    if (name.empty() || isIndex) {
        std::size_t index;
        if (name.empty()) {
            // A numbered field has emptied nextAutomatic for good, so an automatic field after it
            // fails. The opposite order is caught below, by a counter that has already moved past
            // 0.
            if (numbered || !nextAutomatic) templateFail("cannot switch from manual field numbering to automatic field numbering", line);
            index = (*nextAutomatic)++;
        } else {
            if (nextAutomatic && *nextAutomatic > 0) templateFail("cannot switch from automatic field numbering to manual field numbering", line);
            nextAutomatic.reset();
            numbered = true;
            index = std::size_t(digitsValue(name, field, line));
        }
        if (index >= arguments.positional.size())
            templateFail("format field " + std::to_string(index) + " has no argument", line);
        value = arguments.positional[index];
    } else {
        const Value* named = arguments.find(name);
        if (!named) templateFail("format field '" + name + "' has no argument", line);
        value = *named;
    }
    // Each pass starts on the '.' or '[' of one step and leaves `end` just after that step. A
    // different character can only follow a ']', as in "0[a]b", and is refused.
    while (end < field.size()) {
        if (field[end] == '.') {
            std::size_t next = end + 1;
            while (next < field.size() && field[next] != '.' && field[next] != '[') ++next;
            const std::string attribute = field.substr(end + 1, next - end - 1);
            if (attribute.empty()) templateFail("empty attribute in format field '" + field + "'", line);
            value = value.get(attribute);
            if (!value.isDefined()) templateFail("format field '" + field + "': no attribute '" + attribute + "'", line);
            end = next;
        } else if (field[end] == '[') {
            const std::size_t close = field.find(']', end);
            if (close == std::string::npos) templateFail("missing ']' in format field '" + field + "'", line);
            const std::string key = field.substr(end + 1, close - end - 1);
            const bool numeric = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            // A list takes its index directly. One past the end yields an undefined value, which
            // the test after the branches reports. A key such as "-1" is not all digits and is
            // looked up as text.
            if (value.type == Value::Type::list && numeric) {
                const std::size_t index = std::size_t(digitsValue(key, field, line));
                value = index < value.list->size() ? (*value.list)[index] : Value();
            } else if (numeric) {
                // As Python's format does: an index of digits is a number, also for a mapping.
                value = value.get(Value::of(digitsValue(key, field, line)));
            } else {
                value = value.get(key);
            }
            if (!value.isDefined()) templateFail("format field '" + field + "': no item '" + key + "'", line);
            end = close + 1;
        } else {
            templateFail("only '.' or '[' may follow ']' in format field '" + field + "'", line);
        }
    }
    return value;
}

}  // namespace

std::string formatText(const std::string& pattern, const Arguments& arguments, int line) {
    std::string out;
    // Starts at 0, with automatic numbering still open; the first numbered field empties it.
    std::optional<std::size_t> nextAutomatic = 0;
    bool numbered = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // The '}' that closes a field never arrives here, because `i` jumps over it at the end of
        // the loop. One seen here must be doubled to stand for itself.
        if (c == '}') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '}') {
                out.push_back('}');
                ++i;
                continue;
            }
            templateFail("single '}' in a format string", line);
        }
        if (c != '{') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out.push_back('{');
            ++i;
            continue;
        }
        // The field, up to its '}': its name (brackets may hold anything but ']'), then
        // "!conversion" and ":format options".
        std::size_t end = i + 1;
        bool inBrackets = false;
        // Place of the first '!' or ':' outside brackets, where the name ends. Inside brackets
        // both belong to the key, so "{0[a:b]}" looks up "a:b".
        std::size_t nameEnd = std::string::npos;
        for (; end < pattern.size(); ++end) {
            const char d = pattern[end];
            if (inBrackets) {
                if (d == ']') inBrackets = false;
                continue;
            }
            if (d == '[' && nameEnd == std::string::npos) inBrackets = true;
            else if ((d == '!' || d == ':') && nameEnd == std::string::npos) nameEnd = end;
            else if (d == '{') templateFail("nested fields in a format string are not supported", line);
            else if (d == '}') break;
        }
        if (end >= pattern.size()) templateFail("a format field is never closed", line);
        if (nameEnd == std::string::npos) nameEnd = end;
        const std::string field = pattern.substr(i + 1, nameEnd - i - 1);
        std::string rest = pattern.substr(nameEnd, end - nameEnd);
        Value value = fieldValue(field, arguments, nextAutomatic, numbered, line);
        // For "!r:>10" the letter is rest[1] and what remains is ":>10". The converted value is
        // text, so the options that follow are those for text, even if the argument was a number.
        if (!rest.empty() && rest[0] == '!') {
            if (rest.size() < 2 || (rest.size() > 2 && rest[2] != ':')) templateFail("a format conversion is one letter", line);
            const char conversion = rest[1];
            if (conversion == 'r' || conversion == 'a') value = Value::of(toRepr(value));
            else if (conversion == 's') value = Value::of(toText(value));
            else templateFail(std::string("unknown format conversion '") + conversion + "'", line);
            rest = rest.substr(2);
        }
        // Drops the ':' itself. "{x:}" leaves an empty specification and prints like "{x}".
        out += formatValue(value, rest.empty() ? std::string() : rest.substr(1), line);
        // Leaves `i` on the closing brace; the loop's own increment steps past it.
        i = end;
    }
    return out;
}

}  // namespace tanvo::runtime::jinja
