#pragma once

// The split pattern of byte-level BPE tokenizers (GPT-4 / Qwen style), matched by hand over
// Unicode categories instead of a regex engine:
//   (?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}| ?[^\s\p{L}\p{N}]+[\r\n]*
//   |\s*[\r\n]+|\s+(?!\S)|\s+
// `lettersIncludeMarks` adds \p{M} to the letter classes (the newer Qwen pattern), and
// `maximumDigits` is how many digits one piece takes (1 for Qwen, 3 for the GPT-4 pattern).

#include <string>
#include <string_view>
#include <vector>

namespace tanvo::runtime {

struct SplitPattern {
    bool lettersIncludeMarks = false;
    int maximumDigits = 1;
    // Reads the options from the pattern text of tokenizer.json.
    static SplitPattern fromRegex(const std::string& regex);
};

std::vector<std::string_view> splitForBpe(std::string_view text, const SplitPattern& pattern);

}  // namespace tanvo::runtime
