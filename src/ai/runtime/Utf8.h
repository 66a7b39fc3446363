#pragma once

// Small UTF-8 helpers shared by the tokenizer, the stream decoder and the template renderer.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tanvo::runtime {

struct CodePoint {
    char32_t value;       // U+FFFD for an invalid byte
    std::size_t offset;   // first byte in the text
    std::size_t length;   // bytes it takes (1 for an invalid byte)
};

std::vector<CodePoint> decodeUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t value);
// Bytes at the start of `bytes` that form whole characters or invalid bytes that can never
// become valid; a trailing incomplete but still possible character is left out.
std::size_t completeUtf8Prefix(std::string_view bytes);
// `bytes` with every invalid sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace tanvo::runtime
