#pragma once

// How much a decoded text looks like something a person wrote: the measure that picks, among
// the character sets a text's bytes might be in, the one that gives real words. A text read in
// the wrong 8-bit code page still decodes, but into words that no language spells: symbols
// between letters ("za¿ó³æ"), capitals inside words ("рТЙЧЕФ"), Latin and Cyrillic letters in
// one word, letters that no single alphabet holds together ("Proraèun … že"), control
// characters and unmapped bytes, Thai vowel and tone marks on no consonant.

#include <QStringView>

namespace tanvo::TextPlausibility {

struct Assessment {
    // Weighted count of oddities; 0 for a text with nothing odd. Comparable between decodings
    // of the same bytes only.
    int penalty = 0;
    int nonAsciiLetters = 0;  // letters outside ASCII
    int hangulSyllables = 0;  // of those, precomposed Hangul syllables
    int commonHangulSyllables = 0;  // of those, the 2,350 of KS X 1001 that everyday Korean uses
    int kana = 0;  // of those, full-width hiragana and katakana, which Japanese text is full of
};

Assessment assess(QStringView text);

}  // namespace tanvo::TextPlausibility
