/*
 * Sorts the pieces once, at construction, into bytes, control pieces and plain text, in tables
 * parallel to the pieces. tokenText reads those tables to turn one id into text, and decode joins
 * such texts, puts spaces for word marks and trims the ends.
 */
#include "ai/runtime/SentencePieceVocabulary.h"

#include <cstdlib>

namespace tanvo::runtime {

const std::string& SentencePieceVocabulary::wordMark() {
    static const std::string mark = "\xE2\x96\x81";
    return mark;
}

SentencePieceVocabulary::SentencePieceVocabulary(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {
    byteValue_.assign(pieces_.size(), -1);
    isControl_.assign(pieces_.size(), false);
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const std::string& p = pieces_[i];
        if (p.size() == 6 && p.compare(0, 3, "<0x") == 0 && p[5] == '>') {
            char* end = nullptr;
            const long value = std::strtol(p.substr(3, 2).c_str(), &end, 16);
            // Both digits must parse for a byte: "<0x0A>" gives 10, while "<0xG1>" stops at G and
            // stays plain text.
            if (end && *end == '\0') byteValue_[i] = int(value);
        } else if (p == "<unk>" || p == "<s>" || p == "</s>" || p == "<pad>") {
            isControl_[i] = true;
        }
    }
}

std::string SentencePieceVocabulary::tokenText(int id) const {
    if (id < 0 || id >= size() || isControl_[std::size_t(id)]) return {};
    // One byte may be just a part of a UTF-8 character, which is whole again once decode has
    // joined its neighbours.
    if (const int byte = byteValue_[std::size_t(id)]; byte >= 0) return std::string(1, char(byte));
    return pieces_[std::size_t(id)];
}

std::string SentencePieceVocabulary::decode(const std::vector<int>& ids) const {
    std::string text;
    for (const int id : ids) {
        const std::string piece = tokenText(id);
        for (std::size_t i = 0; i < piece.size();) {
            if (piece.compare(i, wordMark().size(), wordMark()) == 0) {
                text += ' ';
                i += wordMark().size();
            } else {
                text += piece[i++];
            }
        }
    }
    // Spaces go at both ends, but a newline stays.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace tanvo::runtime
