#pragma once

// How often real text uses each character of the scripts whose text is told apart by its
// characters rather than by its words: Chinese and Japanese ideographs, Korean Hangul syllables
// and Thai. A few hundred characters make up most of the text of each (in Chinese the commonest
// five hundred are three quarters of it), while bytes of other text read in the wrong character
// set land on them only by chance and give the thousands of others instead.
//
// The tables are built on first use and are read-only after: any thread may call these.

namespace tanvo::CommonCharacters {

enum class Frequency {
    top,       // among the few hundred that most of the script's text is written in
    common,    // the next thousand or so, names included
    everyday,  // in the sets of everyday characters the national standards drew up, no more
    rare,      // everything else of the script: old, technical or rare characters
};

// An ideograph (Han) in Chinese or Japanese text, simplified and traditional forms alike; the
// everyday set is the first level of GB 2312, Big5's frequent characters and the first level
// of JIS X 0208. Anything that is no ideograph is `rare`.
Frequency ofIdeograph(char32_t c);

// A precomposed Hangul syllable: `top` for the few hundred of the commonest words, endings and
// names, `everyday` for the rest of the 2,350 of KS X 1001 (never `common`). Anything that is no
// syllable is `rare`.
Frequency ofHangulSyllable(char32_t c);

// A character of the Thai block (letters, vowels, marks, digits and signs): `top` for the two
// dozen that are most of every Thai text, `common` for the rest of everyday spelling,
// `everyday` for the letters of loanwords and formal writing, `rare` for the letters and signs
// few words use, the obsolete ones and the Thai digits. `rare` too for anything outside the
// block.
Frequency ofThai(char32_t c);

}  // namespace tanvo::CommonCharacters
