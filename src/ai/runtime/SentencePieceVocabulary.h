#pragma once

// The pieces of a SentencePiece vocabulary (the transducer's output tokens), decoded as
// SentencePiece decodes them: U+2581 marks the start of a word and becomes a space, byte pieces
// ("<0x0A>") stand for one byte of UTF-8, and control pieces ("<unk>", "<s>", "</s>", "<pad>")
// give no text.

#include <string>
#include <vector>

namespace tanvo::runtime {

class SentencePieceVocabulary {
public:
    explicit SentencePieceVocabulary(std::vector<std::string> pieces);

    int size() const { return int(pieces_.size()); }
    const std::string& piece(int id) const { return pieces_.at(std::size_t(id)); }
    // The piece as it reads in a token list: word marks kept, a byte piece as its byte, "" for a
    // control piece or an id out of range.
    std::string tokenText(int id) const;
    // The text of a token sequence: word marks as spaces, bytes joined, leading space removed.
    std::string decode(const std::vector<int>& ids) const;

    static const std::string& wordMark();  // U+2581

private:
    std::vector<std::string> pieces_;
    std::vector<int> byteValue_;  // 0 ... 255 for a byte piece, -1 otherwise
    std::vector<bool> isControl_;
};

}  // namespace tanvo::runtime
