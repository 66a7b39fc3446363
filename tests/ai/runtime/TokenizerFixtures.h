/*
 * Builds tokenizer files on disk, so that tests exercise loading as well as encoding and decoding.
 * The two writers assemble a vocabulary, merges whose parts are already in it, and the JSON of
 * both files, then write them into the folder they are given. The byte-level writer returns the
 * ids it handed out, because they shift with the vocabulary size asked for. The byte-to-character
 * function fills that vocabulary and also lets a test find the token of a single byte. Folders
 * come from one temporary root per process, shared by the tests, so a test picks a name of its own
 * below it.
 */
#pragma once

// Tokenizer files for tests: a small byte-level BPE vocabulary in the layout of Qwen's
// tokenizer.json (the 256 byte characters, a few merges, the chat special tokens), and a small
// SentencePiece-style vocabulary with byte fallback.

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tanvo::runtime::test {

// Returns the UTF-8 text that stands for one byte. Bytes without a printable character take the
// code points from 256 up, in byte order, so the loop has to count from 0 on every call. Example:
// the space (0x20) follows 32 such bytes, gets 256 + 32 = U+0120 and comes out as "\xc4\xa0".
inline std::string byteLevelCharacter(int byte) {
    // The GPT-2 byte table, as the tokenizer builds it.
    int next = 0;
    for (int b = 0; b < 256; ++b) {
        // 0xad, the soft hyphen, is left out of the ranges because it is invisible.
        bool printable = (b >= '!' && b <= '~') || (b >= 0xa1 && b <= 0xac) || (b >= 0xae && b <= 0xff);
        char32_t c = printable ? char32_t(b) : char32_t(256 + next++);
        if (b == byte) {
            std::string out;
            if (c < 0x80) out.push_back(char(c));
            else {
                // Two bytes are enough: 68 byte values are remapped, so the highest code point is
                // 256 + 67 = 323, far below the 0x800 where three bytes begin.
                out.push_back(char(0xc0 | (c >> 6)));
                out.push_back(char(0x80 | (c & 0x3f)));
            }
            return out;
        }
    }
    // Reached only for a value outside 0 to 255.
    return {};
}

// The order of the alternatives matters. "\s+(?!\S)" comes before "\s+" and gives back the last
// space before a word, so that space can join the word. "\p{N}" has no repeat, so digits are split
// one by one.
inline const char* qwenSplitRegex() {
    return "(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\\r\\n\\p{L}\\p{N}]?\\p{L}+|\\p{N}| ?[^\\s\\p{L}\\p{N}]+[\\r\\n]*|"
           "\\s*[\\r\\n]+|\\s+(?!\\S)|\\s+";
}

// Ids of the added tokens; `size` is one past the highest id.
struct ByteLevelVocabulary {
    int imStart = 0, imEnd = 0, endOfText = 0, thinkOpen = 0, thinkClose = 0;
    int size = 0;
};

// Writes tokenizer.json (+ tokenizer_config.json when `chatTemplate` is not empty) into
// `folder`. The vocabulary has `vocabularySize` entries at least (padding entries follow the
// merges so a model's embedding rows all have a token).
inline ByteLevelVocabulary writeByteLevelTokenizer(const std::filesystem::path& folder, int vocabularySize = 0,
                                                   const std::string& chatTemplate = {}) {
    using nlohmann::json;
    json vocab = json::object();
    // The id of a single-byte token equals the byte.
    for (int b = 0; b < 256; ++b) vocab[byteLevelCharacter(b)] = b;
    // Earlier merges rank higher, and both parts must be byte characters or results of earlier
    // merges. "\xc4\xa0" is the space, and the last pair joins the two bytes of "é".
    const std::vector<std::pair<std::string, std::string>> merges = {
        {"h", "e"}, {"l", "l"}, {"ll", "o"}, {"he", "llo"}, {"\xc4\xa0", "w"}, {"o", "r"},
        {"\xc4\xa0w", "or"}, {"\xc4\xa0wor", "l"}, {"\xc4\xa0worl", "d"}, {"\xc4\xa0", "t"}, {"h", "i"},
        {"\xc4\xa0t", "he"}, {"i", "s"}, {"\xc4\xa0", "is"}, {"\xc3\x83", "\xc2\xa9"}};
    json mergeList = json::array();
    int next = 256;
    for (const auto& [left, right] : merges) {
        mergeList.push_back(left + " " + right);
        if (!vocab.contains(left + right)) vocab[left + right] = next++;
    }
    // Leaves room for the five added tokens. With 300 asked for, the merges end at 270, padding
    // fills 271 to 294 and the added tokens take 295 to 299. With the default 0 there is no
    // padding and the size is 276.
    int regularSize = std::max(next, vocabularySize - 5);
    for (; next < regularSize; ++next) vocab["<pad" + std::to_string(next) + ">"] = next;
    ByteLevelVocabulary ids;
    json added = json::array();
    // Shares `next` by reference, so the order of the calls below fixes the ids.
    auto addToken = [&](const std::string& content, bool special) {
        added.push_back({{"id", next}, {"content", content}, {"special", special}, {"single_word", false},
                         {"lstrip", false}, {"rstrip", false}, {"normalized", false}});
        return next++;
    };
    ids.endOfText = addToken("<|endoftext|>", true);
    ids.imStart = addToken("<|im_start|>", true);
    ids.imEnd = addToken("<|im_end|>", true);
    ids.thinkOpen = addToken("<think>", false);
    ids.thinkClose = addToken("</think>", false);
    ids.size = next;
    // nlohmann reads a braced list of string-keyed pairs as an object, so the lists of steps need
    // json::array to stay arrays.
    json tokenizer = {
        {"version", "1.0"},
        {"added_tokens", added},
        {"normalizer", {{"type", "NFC"}}},
        {"pre_tokenizer",
         {{"type", "Sequence"},
          {"pretokenizers",
           json::array({{{"type", "Split"}, {"pattern", {{"Regex", qwenSplitRegex()}}}, {"behavior", "Isolated"}, {"invert", false}},
                        {{"type", "ByteLevel"}, {"add_prefix_space", false}, {"trim_offsets", false}, {"use_regex", false}}})}}},
        {"decoder", {{"type", "ByteLevel"}, {"add_prefix_space", false}, {"trim_offsets", false}, {"use_regex", false}}},
        {"model",
         {{"type", "BPE"}, {"dropout", nullptr}, {"unk_token", nullptr}, {"byte_fallback", false}, {"ignore_merges", false},
          {"vocab", vocab}, {"merges", mergeList}}}};
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test loads it.
    std::ofstream(folder / "tokenizer.json") << tokenizer.dump(1);
    json config = {{"bos_token", nullptr}, {"eos_token", "<|im_end|>"}, {"pad_token", "<|endoftext|>"},
                   {"unk_token", nullptr}, {"add_bos_token", false}, {"model_max_length", 262144}};
    if (!chatTemplate.empty()) config["chat_template"] = chatTemplate;
    std::ofstream(folder / "tokenizer_config.json") << config.dump(1);
    return ids;
}

// Spaces become U+2581 instead of being split off, and characters without a piece fall back to the
// <0xNN> tokens.
inline void writeSentencePieceTokenizer(const std::filesystem::path& folder) {
    using nlohmann::json;
    json vocab = json::object();
    vocab["<unk>"] = 0;
    vocab["<bos>"] = 1;
    vocab["<eos>"] = 2;
    for (int b = 0; b < 256; ++b) {
        // "<0xFF>" takes six characters and the terminator, which fits in eight.
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        vocab[name] = 3 + b;
    }
    // The three special tokens and 256 byte tokens occupy 0 to 258.
    int next = 259;
    for (const char* piece : {"\xe2\x96\x81", "h", "i", "t", "e", "r", "hi", "\xe2\x96\x81t", "he", "\xe2\x96\x81the", "re",
                              "\xe2\x96\x81there"})
        vocab[piece] = next++;
    json merges = json::array({"h i", "\xe2\x96\x81 t", "h e", "\xe2\x96\x81t he", "r e", "\xe2\x96\x81the re"});
    json tokenizer = {
        {"added_tokens", json::array({{{"id", 0}, {"content", "<unk>"}, {"special", true}},
                                      {{"id", 1}, {"content", "<bos>"}, {"special", true}},
                                      {{"id", 2}, {"content", "<eos>"}, {"special", true}}})},
        {"normalizer", {{"type", "Replace"}, {"pattern", {{"String", " "}}}, {"content", "\xe2\x96\x81"}}},
        {"pre_tokenizer", nullptr},
        {"decoder",
         {{"type", "Sequence"},
          {"decoders", json::array({{{"type", "Replace"}, {"pattern", {{"String", "\xe2\x96\x81"}}}, {"content", " "}},
                                    {{"type", "ByteFallback"}},
                                    {{"type", "Fuse"}}})}}},
        {"model", {{"type", "BPE"}, {"unk_token", "<unk>"}, {"byte_fallback", true}, {"vocab", vocab}, {"merges", merges}}}};
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tokenizer.json") << tokenizer.dump(1);
    json config = {{"bos_token", "<bos>"}, {"eos_token", "<eos>"}, {"unk_token", "<unk>"}, {"add_bos_token", true}};
    std::ofstream(folder / "tokenizer_config.json") << config.dump(1);
}

// A private folder (mkdtemp) for the test executable's files, removed when it exits.
inline const std::filesystem::path& temporaryRoot() {
    struct Root {
        std::filesystem::path path;
        Root() {
            // mkdtemp replaces the X characters in place, so it needs a writable buffer.
            std::string pattern = (std::filesystem::temp_directory_path() / "tanvo-engine-XXXXXX").string();
            if (::mkdtemp(pattern.data())) path = pattern;
        }
        ~Root() {
            // The error_code overload keeps a failed removal from throwing out of a destructor.
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static Root root;
    return root.path;
}

// Empties whatever an earlier call with the same name left, so a loop can reuse one name, but the
// previous contents are then gone.
inline std::filesystem::path temporaryFolder(const std::string& name) {
    auto folder = temporaryRoot() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace tanvo::runtime::test
