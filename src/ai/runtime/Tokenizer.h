#pragma once

// Tokenizer of a model folder (tokenizer.json + tokenizer_config.json): byte-level BPE with the
// Qwen split pattern, and SentencePiece-style BPE with byte fallback; added and special tokens.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tanvo::runtime {

class Tokenizer {
public:
    // Reads tokenizer.json and, when present, tokenizer_config.json of `folder`.
    // Throws EngineError naming the file at fault.
    static std::unique_ptr<Tokenizer> load(const std::string& folder);
    ~Tokenizer();

    // Text to token ids. With `parseSpecialTokens` the added tokens' texts ("<|im_start|>")
    // become their ids; without, they are encoded as plain text. `addSpecialTokens` prepends
    // the beginning-of-sequence token when the tokenizer declares that it adds one.
    std::vector<int> encode(std::string_view text, bool addSpecialTokens = false,
                            bool parseSpecialTokens = true) const;
    // Token ids to text. Ids outside the vocabulary are skipped.
    std::string decode(const std::vector<int>& ids, bool skipSpecialTokens = false) const;

    // The token's own text as the vocabulary spells it, or "" for an unknown id.
    std::string idToToken(int id) const;
    // -1 when the text is no token of the vocabulary.
    int tokenToId(std::string_view token) const;

    int vocabularySize() const;
    bool isSpecial(int id) const;
    // The bytes one token stands for (may be part of a UTF-8 character).
    std::string tokenBytes(int id) const;

    // Texts of the special tokens named in tokenizer_config.json ("" when absent).
    const std::string& bosToken() const;
    const std::string& eosToken() const;
    const std::string& unknownToken() const;
    const std::string& padToken() const;
    // The chat template of tokenizer_config.json, "" when absent.
    const std::string& chatTemplate() const;

    struct Impl;

private:
    static std::unique_ptr<Tokenizer> loadChecked(const std::string& folder);
    explicit Tokenizer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Turns a stream of token ids into text pieces that are always whole UTF-8 characters: bytes of
// a character split across tokens are held back until the character is complete. Invalid byte
// sequences come out as U+FFFD.
class TextStreamDecoder {
public:
    explicit TextStreamDecoder(const Tokenizer& tokenizer, bool skipSpecialTokens = false);
    // The text that became complete with this token (possibly empty).
    std::string push(int tokenId);
    // Whatever is still held back, completed with U+FFFD when it is a broken character.
    std::string flush();

private:
    const Tokenizer& tokenizer_;
    bool skipSpecialTokens_;
    std::string pending_;
};

}  // namespace tanvo::runtime
