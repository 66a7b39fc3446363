/*
 * Implements the operations on template values: truth tests, dictionary lookup and update,
 * equality, and conversion to text, repr and JSON. Dictionaries are vectors of pairs searched from
 * the front, with `equal` deciding key matches, so lookup and update share one notion of a key,
 * and insertion order carries through to the output. `toText` and `toRepr` call each other to
 * print nested containers, while `toJson` starts the recursive `writeJson` at depth zero; both
 * routes take their float spelling from `floatText`. Nothing is kept between calls, but `set`
 * changes storage that copies of a value share.
 */
#include "ai/runtime/TemplateValue.h"

#include <cmath>
#include <cstdio>

namespace tanvo::runtime::jinja {

// Follows Python's truth rules: zero and empty strings or containers are false, yet the string "0"
// is true, and so is NaN because it differs from 0. The container cases dereference their pointer,
// so a value typed list or dict must own one, as those built through `Value::of` do.
bool Value::truthy() const {
    switch (type) {
    case Type::undefined:
    case Type::none:
        return false;
    case Type::boolean:
        return boolean;
    case Type::integer:
        return integer != 0;
    case Type::floating:
        return floating != 0;
    case Type::string:
        return !string.empty();
    case Type::list:
        return !list->empty();
    case Type::dict:
        return !dict->empty();
    case Type::callable:
        return true;
    }
    return false;
}

Value Value::get(const Value& key) const {
    // A list, dictionary or callable used as a key yields undefined before any entry is compared.
    if (type != Type::dict || !key.isHashable()) return Value();
    for (const auto& [name, value] : *dict)
        if (equal(name, key)) return value;
    return Value();
}

// Compares text directly without building a key Value. An integer key 10 is not found under "10".
Value Value::get(const std::string& key) const {
    if (type != Type::dict) return Value();
    for (const auto& [name, value] : *dict)
        if (name.type == Type::string && name.string == key) return value;
    return Value();
}

void Value::set(const Value& key, Value value) {
    if (type != Type::dict) return;
    for (auto& [name, existing] : *dict)
        if (equal(name, key)) {
            // Only the value is replaced; the entry keeps its position and first key. Setting True
            // on {1: "a"} to "b" leaves {1: "b"}, since True equals 1.
            existing = std::move(value);
            return;
        }
    dict->emplace_back(key, std::move(value));
}

bool equal(const Value& a, const Value& b) {
    // Must come before the type check: numbers compare across types as doubles, so 1, 1.0 and True
    // are equal. NaN equals nothing, itself included.
    if (a.isNumber() && b.isNumber()) return a.number() == b.number();
    if (a.type != b.type) return false;
    switch (a.type) {
    case Value::Type::undefined:
    case Value::Type::none:
        return true;
    case Value::Type::string:
        return a.string == b.string;
    case Value::Type::list:
        if (a.list->size() != b.list->size()) return false;
        for (std::size_t i = 0; i < a.list->size(); ++i)
            if (!equal((*a.list)[i], (*b.list)[i])) return false;
        return true;
    case Value::Type::dict:
        // With sizes matched, each key of `a` is looked up in `b`, so insertion order does not
        // affect the result.
        if (a.dict->size() != b.dict->size()) return false;
        for (const auto& [key, value] : *a.dict)
            if (!equal(value, b.get(key))) return false;
        return true;
    case Value::Type::callable:
        // Compares pointers: two callables are equal when they share the same stored function
        // object.
        return a.callable == b.callable;
    default:
        return false;
    }
}

namespace {

std::string floatText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Whole numbers below 1e16 keep one decimal, so 2 prints as "2.0" and stays recognisable as a
    // float. From 1e16 on, the loop below gives exponent form, "1e+16".
    if (value == std::floor(value) && std::fabs(value) < 1e16) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        return buffer;
    }
    char buffer[64];
    // Takes the fewest significant digits that read back as the same double: 1.25 fails as "1" and
    // "1.2", then succeeds at precision 3. Seventeen digits are enough for any finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

void quoteJson(std::string& out, const std::string& text) {
    out.push_back('"');
    // Unsigned matters here: where char is signed, UTF-8 bytes from 0x80 up would be negative,
    // pass the `< 0x20` test and be escaped instead of copied through.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out.push_back(char(c));
            }
        }
    }
    out.push_back('"');
}

// A key as json.dumps writes it: always text, numbers and constants in their JSON form.
std::string jsonKey(const Value& key) {
    switch (key.type) {
    case Value::Type::string: return key.string;
    case Value::Type::boolean: return key.boolean ? "true" : "false";
    case Value::Type::integer: return std::to_string(key.integer);
    case Value::Type::floating: return floatText(key.floating);
    default: return "null";
    }
}

void writeJson(std::string& out, const Value& value, int indent, int depth) {
    auto newline = [&](int level) {
        // A negative indent keeps everything on one line; zero still breaks lines, but without
        // padding. With indent 2, level 2 gets four spaces.
        if (indent < 0) return;
        out.push_back('\n');
        out.append(std::size_t(indent * level), ' ');
    };
    switch (value.type) {
    case Value::Type::undefined:
    case Value::Type::none:
        out += "null";
        break;
    case Value::Type::boolean:
        out += value.boolean ? "true" : "false";
        break;
    case Value::Type::integer:
        out += std::to_string(value.integer);
        break;
    case Value::Type::floating:
        out += floatText(value.floating);
        break;
    case Value::Type::string:
        quoteJson(out, value.string);
        break;
    case Value::Type::list:
        out.push_back('[');
        for (std::size_t i = 0; i < value.list->size(); ++i) {
            // When indenting, a line break follows the comma, so the space is dropped to avoid
            // trailing blanks.
            if (i) out += indent < 0 ? ", " : ",";
            newline(depth + 1);
            writeJson(out, (*value.list)[i], indent, depth + 1);
        }
        // The closing bracket returns to the parent's level; an empty list skips this and stays
        // "[]".
        if (!value.list->empty()) newline(depth);
        out.push_back(']');
        break;
    case Value::Type::dict: {
        out.push_back('{');
        std::size_t i = 0;
        for (const auto& [key, item] : *value.dict) {
            if (i++) out += indent < 0 ? ", " : ",";
            newline(depth + 1);
            // Distinct keys can become the same text here: 1 and "1" are separate entries but both
            // are written as "1".
            quoteJson(out, jsonKey(key));
            out += ": ";
            writeJson(out, item, indent, depth + 1);
        }
        if (!value.dict->empty()) newline(depth);
        out.push_back('}');
        break;
    }
    case Value::Type::callable:
        out += "null";
        break;
    }
}

}  // namespace

std::string toText(const Value& value) {
    switch (value.type) {
    case Value::Type::undefined:
        // Undefined prints as nothing, unlike none, which prints "None".
        return {};
    case Value::Type::none:
        return "None";
    case Value::Type::boolean:
        return value.boolean ? "True" : "False";
    case Value::Type::integer:
        return std::to_string(value.integer);
    case Value::Type::floating:
        return floatText(value.floating);
    case Value::Type::string:
        return value.string;
    case Value::Type::list: {
        std::string out = "[";
        // Elements go through `toRepr`, so strings inside a list are quoted: a list holding a
        // prints ['a'], whereas the bare string prints a.
        for (std::size_t i = 0; i < value.list->size(); ++i) out += (i ? ", " : "") + toRepr((*value.list)[i]);
        return out + "]";
    }
    case Value::Type::dict: {
        std::string out = "{";
        std::size_t i = 0;
        for (const auto& [key, item] : *value.dict)
            out += (i++ ? ", " : "") + toRepr(key) + ": " + toRepr(item);
        return out + "}";
    }
    case Value::Type::callable:
        return "<function>";
    }
    return {};
}

std::string toRepr(const Value& value) {
    if (value.type != Value::Type::string) return toText(value);
    // Single quotes unless the text holds one and no double quote, as Python chooses.
    const bool doubleQuoted = value.string.find('\'') != std::string::npos && value.string.find('"') == std::string::npos;
    const char quote = doubleQuoted ? '"' : '\'';
    std::string out(1, quote);
    for (unsigned char c : value.string) {
        // Reached when the text holds both kinds of quote: single quotes then enclose it, and each
        // inner single quote gets a backslash.
        if (c == quote) out += std::string("\\") + char(quote);
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else out.push_back(char(c));
    }
    return out + quote;
}

std::string toJson(const Value& value, int indent) {
    std::string out;
    writeJson(out, value, indent, 0);
    return out;
}

}  // namespace tanvo::runtime::jinja
