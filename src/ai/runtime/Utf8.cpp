/*
 * Decodes, encodes and repairs UTF-8 around one strict check, validSequence, which separates
 * broken sequences from those merely cut off by the end of the text. Decoding and repair replace
 * both kinds with U+FFFD, byte by byte, while completeUtf8Prefix stops at a cut-off one so that a
 * caller can wait for more bytes.
 */
#include "ai/runtime/Utf8.h"

namespace tanvo::runtime {

namespace {

// Length of the sequence starting at `lead`, 0 when the byte cannot start one.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF.
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// Whether byte `index` (1-based within the sequence) may follow `lead`.
bool validContinuation(unsigned char lead, int index, unsigned char byte) {
    if ((byte & 0xc0) != 0x80) return false;
    // The second byte carries the remaining limits: after E0 and F0 it excludes overlong forms,
    // after ED the surrogates, after F4 values above U+10FFFF.
    if (index == 1) {
        if (lead == 0xe0) return byte >= 0xa0;
        if (lead == 0xed) return byte <= 0x9f;
        if (lead == 0xf0) return byte >= 0x90;
        if (lead == 0xf4) return byte <= 0x8f;
    }
    return true;
}

// Decodes one sequence at `i`: its length, or 0 when it is invalid, or -1 when the text ends
// inside a sequence that could still become valid.
int validSequence(std::string_view text, std::size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = sequenceLength(lead);
    if (length == 0) return 0;
    for (int k = 1; k < length; ++k) {
        // E2 96 at the end gives -1, but E2 41 gives 0, because the bytes present are checked
        // before the end is reached.
        if (i + k >= text.size()) return -1;
        if (!validContinuation(lead, k, static_cast<unsigned char>(text[i + k]))) return 0;
    }
    return length;
}

}  // namespace

std::vector<CodePoint> decodeUtf8(std::string_view text) {
    std::vector<CodePoint> result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        int length = validSequence(text, i);
        if (length <= 0) {
            // Advancing a single byte lets a valid character right after the broken byte still be
            // found.
            result.push_back({0xfffd, i, 1});
            ++i;
            continue;
        }
        auto lead = static_cast<unsigned char>(text[i]);
        char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1f) : length == 3 ? (lead & 0x0f) : (lead & 0x07);
        // Each step adds six bits: E2 96 81 goes from 0x2 to 0x96 to 0x2581.
        for (int k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        result.push_back({value, i, std::size_t(length)});
        i += std::size_t(length);
    }
    return result;
}

// The value is not checked; callers must pass a valid code point.
void appendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(char(value));
    } else if (value < 0x800) {
        out.push_back(char(0xc0 | (value >> 6)));
        out.push_back(char(0x80 | (value & 0x3f)));
    } else if (value < 0x10000) {
        out.push_back(char(0xe0 | (value >> 12)));
        out.push_back(char(0x80 | ((value >> 6) & 0x3f)));
        out.push_back(char(0x80 | (value & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (value >> 18)));
        out.push_back(char(0x80 | ((value >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((value >> 6) & 0x3f)));
        out.push_back(char(0x80 | (value & 0x3f)));
    }
}

std::size_t completeUtf8Prefix(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        int length = validSequence(bytes, i);
        if (length < 0) return i;  // an incomplete character at the end: hold it back
        // Invalid bytes count as complete, otherwise one bad byte would hold back everything after
        // it.
        i += length == 0 ? 1 : std::size_t(length);
    }
    return i;
}

// Valid sequences are copied unchanged, so repairing already valid text returns it as it was.
std::string sanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        int length = validSequence(bytes, i);
        if (length <= 0) {
            appendUtf8(out, 0xfffd);
            ++i;
        } else {
            out.append(bytes.substr(i, std::size_t(length)));
            i += std::size_t(length);
        }
    }
    return out;
}

}  // namespace tanvo::runtime
