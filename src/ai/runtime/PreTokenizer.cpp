/*
 * Splits text into the pieces that BPE encoding then works on. splitForBpe decodes the UTF-8 once,
 * gives each code point a class, then at each position tries the alternatives of the pattern in
 * their written order and takes the first that fits. SplitPattern carries the two options in which
 * the supported patterns differ. The pieces are views into the caller's text, which must outlive
 * them, and together they cover it without gaps.
 */
#include "ai/runtime/PreTokenizer.h"

#include "ai/runtime/Utf8.h"

#include <unicode/uchar.h>

namespace tanvo::runtime {

// Looks for two literal fragments and does not parse the regex; a pattern with neither gets no
// marks and one digit a piece.
SplitPattern SplitPattern::fromRegex(const std::string& regex) {
    SplitPattern pattern;
    pattern.lettersIncludeMarks = regex.find("\\p{M}") != std::string::npos;
    pattern.maximumDigits = regex.find("\\p{N}{1,3}") != std::string::npos ? 3 : 1;
    return pattern;
}

namespace {

enum class Class { letter, number, whitespace, newline, other };

// `\r` and `\n` form a class of their own because they end pieces differently from other
// whitespace. ASCII is settled by comparisons, without a Unicode lookup.
Class classify(char32_t c, bool marks) {
    if (c == '\r' || c == '\n') return Class::newline;
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Class::letter;
        if (c >= '0' && c <= '9') return Class::number;
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return Class::whitespace;
        return Class::other;
    }
    auto category = u_charType(UChar32(c));
    switch (category) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return Class::letter;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
        return marks ? Class::letter : Class::other;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return Class::number;
    default:
        break;
    }
    // Reached by the categories not listed above, such as the no-break space U+00A0 or the line
    // separator U+2028.
    if (u_isUWhiteSpace(UChar32(c))) return Class::whitespace;
    return Class::other;
}

bool isSpace(Class c) { return c == Class::whitespace || c == Class::newline; }

}  // namespace

std::vector<std::string_view> splitForBpe(std::string_view text, const SplitPattern& pattern) {
    auto points = decodeUtf8(text);
    const std::size_t n = points.size();
    std::vector<Class> classes(n);
    for (std::size_t i = 0; i < n; ++i) classes[i] = classify(points[i].value, pattern.lettersIncludeMarks);
    auto lower = [&](std::size_t i) -> char32_t {
        char32_t c = points[i].value;
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    };
    std::vector<std::string_view> pieces;
    // Code point indices become byte offsets here; `end` may equal n, which has no offset of its
    // own.
    auto emit = [&](std::size_t begin, std::size_t end) {
        std::size_t first = points[begin].offset;
        std::size_t last = end < n ? points[end].offset : text.size();
        pieces.push_back(text.substr(first, last - first));
    };
    std::size_t i = 0;
    while (i < n) {
        // 's 't 're 've 'm 'll 'd, any case
        if (points[i].value == '\'' && i + 1 < n) {
            char32_t a = lower(i + 1);
            char32_t b = i + 2 < n ? lower(i + 2) : 0;
            std::size_t length = 0;
            // Tried before the letters, so "'sun" gives "'s" and "un".
            if (a == 's' || a == 't' || a == 'm' || a == 'd') length = 2;
            else if ((a == 'r' && b == 'e') || (a == 'v' && b == 'e') || (a == 'l' && b == 'l')) length = 3;
            if (length) {
                emit(i, i + length);
                i += length;
                continue;
            }
        }
        // [^\r\n\p{L}\p{N}]?\p{L}+
        {
            // One leading character that is no letter, digit or newline joins the word: " hello"
            // is one piece.
            std::size_t j = i;
            if (classes[j] != Class::letter && classes[j] != Class::newline && classes[j] != Class::number && j + 1 < n &&
                classes[j + 1] == Class::letter)
                ++j;
            if (classes[j] == Class::letter) {
                while (j < n && classes[j] == Class::letter) ++j;
                emit(i, j);
                i = j;
                continue;
            }
        }
        // \p{N} (or up to three)
        if (classes[i] == Class::number) {
            std::size_t j = i;
            while (j < n && classes[j] == Class::number && int(j - i) < pattern.maximumDigits) ++j;
            emit(i, j);
            i = j;
            continue;
        }
        //  ?[^\s\p{L}\p{N}]+[\r\n]*
        {
            // Only a plain space may lead here, not a tab; newlines after the symbols stay with
            // them.
            std::size_t j = i;
            if (points[j].value == ' ' && j + 1 < n && classes[j + 1] == Class::other) ++j;
            if (classes[j] == Class::other) {
                while (j < n && classes[j] == Class::other) ++j;
                while (j < n && classes[j] == Class::newline) ++j;
                emit(i, j);
                i = j;
                continue;
            }
        }
        // whitespace: \s*[\r\n]+ | \s+(?!\S) | \s+
        std::size_t end = i;
        while (end < n && isSpace(classes[end])) ++end;
        // n means no newline in the run. Otherwise the piece ends after the last one: "\n \n  x"
        // gives "\n \n", " " and " x".
        std::size_t lastNewline = n;
        for (std::size_t k = i; k < end; ++k)
            if (classes[k] == Class::newline) lastNewline = k;
        if (lastNewline != n) {
            emit(i, lastNewline + 1);
            i = lastNewline + 1;
            continue;
        }
        if (end == n || end - i == 1) {
            emit(i, end);
            i = end;
            continue;
        }
        // The last whitespace character is left for the next round, where it can lead a word: "
        // hi" gives " " and " hi".
        emit(i, end - 1);
        i = end - 1;
    }
    return pieces;
}

}  // namespace tanvo::runtime
