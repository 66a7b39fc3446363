#pragma once

// How much a decoded text looks like something a person wrote: the measure that picks, among
// the character sets a text's bytes might be in, the one that gives real words. A text read in
// the wrong character set still decodes, but into words that no language spells: symbols
// between letters ("za¿ó³æ"), capitals inside words ("рТЙЧЕФ"), Latin and Cyrillic letters in
// one word, kana among Hangul, letters that no single alphabet holds together ("Proraèun … že"),
// control characters and unmapped bytes, Thai vowel and tone marks on no consonant. And into
// characters that real text seldom uses: rare ideographs and syllables instead of the few
// hundred that most Chinese, Japanese or Korean text is written in, Thai letters of old
// spellings, the letters an alphabet's language writes only now and then ("â" in French, the
// "ā" of nearly every Latvian word).

#include <QStringView>

namespace tanvo::TextPlausibility {

struct Assessment {
    // Weighted count of oddities; 0 for a text with nothing odd. Comparable between decodings
    // of the same bytes only.
    int penalty = 0;
    // About how many bits its characters take as text of their scripts: low for the common
    // letters, ideographs and syllables of a language, high for rare ones. Comparable between
    // decodings of the same bytes only.
    int surprise = 0;
    int nonAsciiLetters = 0;  // letters outside ASCII
    int hangulSyllables = 0;  // of those, precomposed Hangul syllables
    int commonHangulSyllables = 0;  // of those, the 2,350 of KS X 1001 that everyday Korean uses
    int kana = 0;  // of those, full-width hiragana and katakana, which Japanese text is full of

    // The oddities and the surprise in one figure, each penalty point worth
    // `bitsPerPenaltyPoint` bits: the lower of two decodings of the same bytes is the likelier.
    int cost() const;
};

constexpr int bitsPerPenaltyPoint = 3;

Assessment assess(QStringView text);

}  // namespace tanvo::TextPlausibility
