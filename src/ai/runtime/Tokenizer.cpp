/*
 * Turns text into token ids and back, using tables loaded from a model folder. Loading fills one
 * Impl from the JSON files: vocabulary first, then merges, mode and split pattern, then added
 * tokens, then the settings naming special tokens. Encoding cuts out added tokens, splits the
 * remaining text into pieces and merges each piece's symbols into vocabulary entries, remembering
 * results in a cache guarded by a mutex. Decoding joins the raw bytes of all tokens before
 * repairing the UTF-8, because one character may span several tokens. The stream decoder does the
 * same one token at a time, keeping an unfinished character between calls.
 */
#include "ai/runtime/Tokenizer.h"

#include "ai/runtime/Bpe.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/PreTokenizer.h"
#include "ai/runtime/Utf8.h"

#include <nlohmann/json.hpp>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace tanvo::runtime {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An absent optional file gives a null value, which callers must test with is_object(). An
// optional file that exists but does not hold a JSON object still throws.
json readJson(const fs::path& path, bool required) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (required) throw EngineError(EngineError::Kind::invalidModel, "Missing tokenizer file " + path.string());
        return json();
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The false argument makes a syntax error come back as a discarded value instead of an
    // exception, so the error below can name the path.
    auto value = json::parse(buffer.str(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        throw EngineError(EngineError::Kind::invalidModel, "Invalid tokenizer file " + path.string() + ": not a JSON object");
    return value;
}

// The byte-to-character table of byte-level BPE: printable Latin-1 bytes stand for themselves,
// the others are moved to U+0100 and up so that every byte has a visible character.
struct ByteMap {
    std::string byteToText[256];
    std::unordered_map<char32_t, unsigned char> characterToByte;
    ByteMap() {
        // The moved characters are numbered in ascending byte order, so the loop order is part of
        // the format. Bytes 0 to 31 take U+0100 to U+011F, hence the space (32) becomes U+0120 and
        // a newline (10) becomes U+010A. In all 68 bytes are moved, the last to U+0143.
        int next = 0;
        for (int b = 0; b < 256; ++b) {
            bool printable = (b >= '!' && b <= '~') || (b >= 0xa1 && b <= 0xac) || (b >= 0xae && b <= 0xff);
            char32_t c = printable ? char32_t(b) : char32_t(256 + next++);
            appendUtf8(byteToText[b], c);
            characterToByte[c] = static_cast<unsigned char>(b);
        }
    }
};

// Built on first use; C++ makes the initialization of a local static thread-safe, so concurrent
// encoders can share it without a lock.
const ByteMap& byteMap() {
    static const ByteMap map;
    return map;
}

// Accepts both spellings of a special token, a plain string or an object with a "content" string.
// A missing key, null or another type gives "".
std::string specialTokenText(const json& config, const char* key) {
    auto it = config.find(key);
    if (it == config.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_object() && it->contains("content") && (*it)["content"].is_string()) return (*it)["content"].get<std::string>();
    return {};
}

// A missing key or a value that is not a boolean counts as false, so the caller needs no type
// check.
bool flag(const json& node, const char* key) {
    auto it = node.find(key);
    return it != node.end() && it->is_boolean() && it->get<bool>();
}

std::string text(const json& node, const char* key, const std::string& fallback = {}) {
    auto it = node.find(key);
    return it != node.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Normalizes to NFC by way of UTF-16. When ICU reports a failure at any step, the input is
// returned unchanged, so encoding goes on with the text as given.
std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return std::string(text);
    // UTF-16 never needs more units than UTF-8 needs bytes, so one unit per byte plus a terminator
    // is enough.
    std::vector<UChar> wide(text.size() + 1);
    int32_t wideLength = 0;
    u_strFromUTF8Lenient(wide.data(), int32_t(wide.size()), &wideLength, text.data(), int32_t(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    if (unorm2_isNormalized(normalizer, wide.data(), wideLength, &status) && U_SUCCESS(status)) return std::string(text);
    // ICU functions do nothing when handed a status that already holds a failure. The reset lets
    // normalization run even if the check above failed.
    status = U_ZERO_ERROR;
    // NFC lengthens UTF-16 text at most threefold, and below a UTF-16 unit takes at most three
    // UTF-8 bytes. Both buffers are sized for these worst cases, so no retry is needed.
    std::vector<UChar> normalized(std::size_t(wideLength) * 3 + 16);
    int32_t normalizedLength =
        unorm2_normalize(normalizer, wide.data(), wideLength, normalized.data(), int32_t(normalized.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out(std::size_t(normalizedLength) * 3 + 4, '\0');
    int32_t outLength = 0;
    u_strToUTF8(out.data(), int32_t(out.size()), &outLength, normalized.data(), normalizedLength, &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(std::size_t(outLength));
    return out;
}

}  // namespace

// The tables behind Tokenizer. The loader writes them before the Tokenizer exists; afterwards the
// const methods change nothing but the piece cache.
struct Tokenizer::Impl {
    // Decides how a vocabulary entry spells its bytes: byteLevel uses the characters of ByteMap,
    // while sentencePiece uses plain UTF-8 with U+2581 in place of a space.
    enum class Mode { byteLevel, sentencePiece };
    Mode mode = Mode::byteLevel;
    std::unordered_map<std::string, int> vocabulary;
    // idToText, special and added are indexed by id and always have the same length, so a range
    // check against one of them covers the others.
    std::vector<std::string> idToText;
    std::vector<bool> special;
    std::vector<bool> added;
    BpeMerges merges;
    SplitPattern pattern;
    bool normalizeNfc = false;
    bool byteFallback = false;
    bool ignoreMerges = false;
    bool prependSpace = false;  // SentencePiece "add_dummy_prefix"
    // While this is -1, a symbol with neither a vocabulary entry nor a byte fallback produces no
    // id at all.
    int unknownId = -1;
    int bosId = -1;
    bool addBos = false;
    // Added tokens by first byte, longest first, for the special-token scan.
    std::vector<std::pair<std::string, int>> addedByFirstByte[256];
    std::string bos, eos, unknown, pad, chatTemplate;
    // Guards pieceCache alone. Both are mutable because the const encoding path fills the cache.
    mutable std::mutex cacheMutex;
    mutable std::unordered_map<std::string, std::vector<int>> pieceCache;

    // `id` is within the range the loader checked.
    void setToken(int id, const std::string& text) {
        // Ids may arrive in any order. Slots skipped by the growth keep an empty text and cleared
        // flags, and so decode to nothing until they are set.
        if (std::size_t(id) >= idToText.size()) {
            idToText.resize(std::size_t(id) + 1);
            special.resize(std::size_t(id) + 1, false);
            added.resize(std::size_t(id) + 1, false);
        }
        // When an id is given a second text, decoding uses the new one, while the old text stays
        // in the vocabulary and still maps to the id.
        idToText[std::size_t(id)] = text;
        vocabulary[text] = id;
    }

    // Appends the ids of one piece. The lock is released while merging, so two threads may work
    // out the same piece at once; both get the same ids, and emplace keeps whichever entry came
    // first.
    void encodePiece(std::string_view piece, std::vector<int>& out) const {
        {
            std::lock_guard lock(cacheMutex);
            auto it = pieceCache.find(std::string(piece));
            if (it != pieceCache.end()) {
                out.insert(out.end(), it->second.begin(), it->second.end());
                return;
            }
        }
        std::vector<std::string> symbols;
        if (mode == Mode::byteLevel) {
            for (unsigned char byte : piece) symbols.push_back(byteMap().byteToText[byte]);
        } else {
            // Symbols are cut from the piece by offset rather than rebuilt from the code point. An
            // invalid byte therefore keeps its raw value instead of becoming U+FFFD, and can still
            // reach the byte fallback.
            for (const auto& point : decodeUtf8(piece)) symbols.emplace_back(piece.substr(point.offset, point.length));
        }
        std::vector<int> ids;
        std::string joined;
        if (ignoreMerges) {
            // The symbols are joined, rather than the piece used directly, because in byte-level
            // mode the vocabulary is spelled in mapped characters.
            for (const auto& symbol : symbols) joined += symbol;
        }
        auto whole = ignoreMerges ? vocabulary.find(joined) : vocabulary.end();
        if (whole != vocabulary.end()) {
            // "ignore_merges": a piece that is itself a vocabulary entry is taken whole.
            ids.push_back(whole->second);
        } else {
            // Merging rewrites the symbols in place; what remains is looked up one by one.
            merges.apply(symbols);
            for (const auto& symbol : symbols) {
                auto it = vocabulary.find(symbol);
                if (it != vocabulary.end()) {
                    ids.push_back(it->second);
                } else if (byteFallback) {
                    // Spells out each byte of the symbol as its own token: "é" (C3 A9) becomes
                    // "<0xC3>" and "<0xA9>". The upper-case hex must match the vocabulary's
                    // spelling. A name takes six characters and a terminator, which fits the
                    // buffer.
                    for (unsigned char byte : symbol) {
                        char name[8];
                        std::snprintf(name, sizeof name, "<0x%02X>", byte);
                        auto fallback = vocabulary.find(name);
                        if (fallback != vocabulary.end()) ids.push_back(fallback->second);
                        else if (unknownId >= 0) ids.push_back(unknownId);
                    }
                } else if (unknownId >= 0) {
                    ids.push_back(unknownId);
                }
            }
        }
        // The ids must be copied out before they are moved into the cache below.
        out.insert(out.end(), ids.begin(), ids.end());
        std::lock_guard lock(cacheMutex);
        // Bounds memory by dropping the whole cache once it exceeds 200000 entries; the pieces are
        // simply computed again when next needed.
        if (pieceCache.size() > 200000) pieceCache.clear();
        pieceCache.emplace(std::string(piece), std::move(ids));
    }

    // Encodes text that holds no added tokens to be recognized. `atStart` says that nothing came
    // before it in the input, which is the one place where the dummy prefix may go.
    void encodeText(std::string_view text, std::vector<int>& out, bool atStart) const {
        if (text.empty()) return;
        std::string normalized = normalizeNfc ? nfc(text) : std::string(text);
        if (mode == Mode::byteLevel) {
            for (auto piece : splitForBpe(normalized, pattern)) encodePiece(piece, out);
            return;
        }
        std::string spaced;
        if (prependSpace && atStart) spaced = "\xe2\x96\x81";
        for (char c : normalized) {
            if (c == ' ') spaced += "\xe2\x96\x81";
            else spaced.push_back(c);
        }
        // Pieces start at each word marker, so merges never cross words.
        std::size_t begin = 0;
        // Starting at 1 keeps a leading marker with its word, and the step at size() emits the
        // last piece. With the prefix, "a b" becomes 8 bytes with markers at 0 and 4, cut into
        // bytes 0-3 and 4-7. Of two spaces in a row, the first becomes a piece of its own.
        for (std::size_t i = 1; i <= spaced.size(); ++i) {
            if (i == spaced.size() || spaced.compare(i, 3, "\xe2\x96\x81") == 0) {
                if (i > begin) encodePiece(std::string_view(spaced).substr(begin, i - begin), out);
                begin = i;
            }
        }
    }

    // Undoes the vocabulary's spelling for one token. The result may be a fragment of a character,
    // so callers join the bytes before repairing UTF-8.
    std::string bytesOf(int id) const {
        if (id < 0 || std::size_t(id) >= idToText.size()) return {};
        const std::string& text = idToText[std::size_t(id)];
        // Added tokens are stored as literal text, so mapping their characters back to bytes would
        // alter them.
        if (added[std::size_t(id)]) return text;
        if (mode == Mode::byteLevel) {
            std::string bytes;
            for (const auto& point : decodeUtf8(text)) {
                auto it = byteMap().characterToByte.find(point.value);
                // A character outside the byte table is passed through as its own UTF-8 bytes.
                if (it != byteMap().characterToByte.end()) bytes.push_back(char(it->second));
                else bytes.append(text, point.offset, point.length);
            }
            return bytes;
        }
        // Byte-fallback tokens stand for one raw byte: "<0x0A>" has six characters and gives a
        // newline.
        if (text.size() == 6 && text.rfind("<0x", 0) == 0 && text.back() == '>')
            return std::string(1, char(std::stoi(text.substr(3, 2), nullptr, 16)));
        std::string bytes;
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, 3, "\xe2\x96\x81") == 0) {
                bytes.push_back(' ');
                i += 3;
            } else {
                bytes.push_back(text[i++]);
            }
        }
        return bytes;
    }
};

Tokenizer::Tokenizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the header only declares Impl, and destroying the unique_ptr needs the
// complete type.
Tokenizer::~Tokenizer() = default;

// Translates the JSON library's own exceptions into EngineError, so callers have one type to
// catch. Errors raised by loadChecked itself already name the file and pass through.
std::unique_ptr<Tokenizer> Tokenizer::load(const std::string& folder) {
    try {
        return loadChecked(folder);
    } catch (const json::exception& error) {
        throw EngineError(EngineError::Kind::invalidModel,
                          "Invalid tokenizer file in " + folder + ": " + error.what());
    }
}

std::unique_ptr<Tokenizer> Tokenizer::loadChecked(const std::string& folder) {
    const fs::path tokenizerPath = fs::path(folder) / "tokenizer.json";
    json root = readJson(tokenizerPath, true);
    json config = readJson(fs::path(folder) / "tokenizer_config.json", false);
    auto impl = std::make_unique<Impl>();
    // Always throws, which is why the code after a failed check can go on to dereference the
    // iterator or optional.
    auto fail = [&](const std::string& what) {
        throw EngineError(EngineError::Kind::invalidModel, "Invalid tokenizer file " + tokenizerPath.string() + ": " + what);
    };
    auto model = root.find("model");
    if (model == root.end() || !model->is_object()) fail("no \"model\" object");
    std::string type = text(*model, "type", "BPE");
    if (type != "BPE")
        throw EngineError(EngineError::Kind::unsupported,
                          "Unsupported tokenizer model \"" + type + "\" in " + tokenizerPath.string());
    auto vocab = model->find("vocab");
    if (vocab == model->end() || !vocab->is_object()) fail("the model has no \"vocab\" object");
    auto addedTokens = root.find("added_tokens");
    const bool hasAddedTokens = addedTokens != root.end() && addedTokens->is_array();
    // Ids number the vocabulary's entries and the added tokens from 0, so together they never
    // reach past their count; an id outside that range would size the tables from a typo.
    const std::size_t idLimit = vocab->size() + (hasAddedTokens ? addedTokens->size() : 0);
    // Compares at 64 bits before narrowing to int; otherwise an id of 4294967296 would wrap to 0
    // and pass. The parser stores non-negative integers as unsigned, and the signed branch deals
    // with negative ones.
    const auto validId = [&](const json& value) -> std::optional<int> {
        if (value.is_number_unsigned()) {
            const auto id = value.get<std::uint64_t>();
            if (id < idLimit) return int(id);
        } else if (value.is_number_integer()) {
            const auto id = value.get<std::int64_t>();
            if (id >= 0 && std::uint64_t(id) < idLimit) return int(id);
        }
        return std::nullopt;
    };
    // Gives the end of the error message: one wording for a value that is no integer, another for
    // an integer out of range.
    const auto outOfRange = [&](const json& value) {
        if (!value.is_number_integer()) return std::string(" has no valid id");
        return " has the id " + value.dump() + ", outside the " + std::to_string(idLimit) + " ids of the vocabulary";
    };
    for (auto it = vocab->begin(); it != vocab->end(); ++it) {
        const auto id = validId(*it);
        if (!id) fail("the vocabulary entry \"" + it.key() + "\"" + outOfRange(*it));
        impl->setToken(*id, it.key());
    }
    if (auto mergeList = model->find("merges"); mergeList != model->end() && mergeList->is_array()) {
        // A merge's rank is its position in the list, counted from 0, so the file's order must be
        // kept.
        int rank = 0;
        for (const auto& merge : *mergeList) {
            if (merge.is_string()) {
                const std::string text = merge.get<std::string>();
                // The search starts at 1 so that the first part is never empty, even when it
                // begins with a space.
                auto space = text.find(' ', 1);
                if (space == std::string::npos) fail("the merge \"" + text + "\" has no two parts");
                impl->merges.add(text.substr(0, space), text.substr(space + 1), rank++);
            } else if (merge.is_array() && merge.size() == 2 && merge[0].is_string() && merge[1].is_string()) {
                impl->merges.add(merge[0].get<std::string>(), merge[1].get<std::string>(), rank++);
            } else {
                fail("a merge is neither \"a b\" nor [\"a\", \"b\"]");
            }
        }
    }
    impl->byteFallback = flag(*model, "byte_fallback");
    impl->ignoreMerges = flag(*model, "ignore_merges");
    if (auto unk = model->find("unk_token"); unk != model->end() && unk->is_string()) {
        auto it = impl->vocabulary.find(unk->get<std::string>());
        if (it != impl->vocabulary.end()) impl->unknownId = it->second;
    }
    // Byte-level when the pre-tokenizer or decoder says so; SentencePiece style otherwise.
    std::string dumped = root.value("pre_tokenizer", json()).dump() + root.value("decoder", json()).dump();
    // Searching the dumped JSON finds the name at any depth, for example inside a sequence of
    // pre-tokenizers. A missing key dumps as "null" and matches nothing.
    impl->mode = dumped.find("ByteLevel") != std::string::npos ? Impl::Mode::byteLevel : Impl::Mode::sentencePiece;
    if (auto pre = root.find("pre_tokenizer"); pre != root.end() && pre->is_object()) {
        // Walks nested pre-tokenizers depth first. Each Split with a regex replaces the pattern
        // found before it, so the last one wins; with none, the default pattern stays. It is a
        // std::function because it calls itself.
        std::function<void(const json&)> visit = [&](const json& node) {
            if (!node.is_object()) return;
            if (text(node, "type") == "Split" && node.contains("pattern") && node["pattern"].is_object() &&
                node["pattern"].contains("Regex") && node["pattern"]["Regex"].is_string())
                impl->pattern = SplitPattern::fromRegex(node["pattern"]["Regex"].get<std::string>());
            if (node.contains("pretokenizers") && node["pretokenizers"].is_array())
                for (const auto& child : node["pretokenizers"]) visit(child);
        };
        visit(*pre);
    }
    std::string normalizer = root.value("normalizer", json()).dump();
    impl->normalizeNfc = normalizer.find("\"NFC\"") != std::string::npos;
    impl->prependSpace = normalizer.find("Prepend") != std::string::npos;
    if (hasAddedTokens) {
        for (const auto& token : *addedTokens) {
            if (!token.is_object() || !token.contains("id") || !token["id"].is_number_integer() ||
                !token.contains("content") || !token["content"].is_string())
                fail("an added token has no id or content");
            std::string content = token["content"].get<std::string>();
            const auto id = validId(token["id"]);
            if (!id) fail("the added token \"" + content + "\"" + outOfRange(token["id"]));
            // Must come before the flags are set, since setToken grows the flag tables to include
            // this id.
            impl->setToken(*id, content);
            impl->added[std::size_t(*id)] = true;
            impl->special[std::size_t(*id)] = flag(token, "special");
            // An empty text would match everywhere in encode's scan without moving it forward, so
            // it is left out of the buckets.
            if (!content.empty())
                impl->addedByFirstByte[static_cast<unsigned char>(content[0])].emplace_back(content, *id);
        }
    }
    // encode takes the first match in a bucket, so longest first makes "<a>b" win over "<a>" where
    // both fit.
    for (auto& bucket : impl->addedByFirstByte)
        std::sort(bucket.begin(), bucket.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Without tokenizer_config.json the value is null, the texts stay empty and no beginning token
    // is added.
    if (config.is_object()) {
        impl->bos = specialTokenText(config, "bos_token");
        impl->eos = specialTokenText(config, "eos_token");
        impl->unknown = specialTokenText(config, "unk_token");
        impl->pad = specialTokenText(config, "pad_token");
        impl->addBos = flag(config, "add_bos_token") && !impl->bos.empty();
        // The template is either one string or a list of named templates, of which the one named
        // "default" is used.
        if (auto chat = config.find("chat_template"); chat != config.end()) {
            if (chat->is_string()) {
                impl->chatTemplate = chat->get<std::string>();
            } else if (chat->is_array()) {
                for (const auto& entry : *chat)
                    if (entry.is_object() && text(entry, "name") == "default" && entry.contains("template") &&
                        entry["template"].is_string())
                        impl->chatTemplate = entry["template"].get<std::string>();
            }
        }
    }
    // Looked up after the added tokens are registered, since the token may be defined only there.
    // If it has no id, addBos is switched off so that encode never emits -1.
    if (!impl->bos.empty()) {
        auto it = impl->vocabulary.find(impl->bos);
        impl->bosId = it == impl->vocabulary.end() ? -1 : it->second;
        if (impl->bosId < 0) impl->addBos = false;
    }
    return std::unique_ptr<Tokenizer>(new Tokenizer(std::move(impl)));
}

// Scans for added tokens and encodes the plain text between them. With an added token "<s>",
// "hi<s>yo" matches at 2: "hi" is encoded, the token's id is pushed, the scan resumes at 5 and
// "yo" is encoded after the loop.
std::vector<int> Tokenizer::encode(std::string_view text, bool addSpecialTokens, bool parseSpecialTokens) const {
    std::vector<int> ids;
    if (addSpecialTokens && impl_->addBos) ids.push_back(impl_->bosId);
    std::size_t plainStart = 0;
    bool atStart = true;
    if (parseSpecialTokens) {
        for (std::size_t i = 0; i < text.size();) {
            // Looking up by first byte means most positions need few or no string comparisons.
            // compare() stops at the end of the text, so a candidate longer than the rest cannot
            // match.
            const auto& bucket = impl_->addedByFirstByte[static_cast<unsigned char>(text[i])];
            const std::pair<std::string, int>* match = nullptr;
            for (const auto& candidate : bucket)
                if (text.compare(i, candidate.first.size(), candidate.first) == 0) {
                    match = &candidate;
                    break;
                }
            if (!match) {
                ++i;
                continue;
            }
            impl_->encodeText(text.substr(plainStart, i - plainStart), ids, atStart);
            ids.push_back(match->second);
            // Text after an added token no longer counts as the start, even when that token opened
            // the input.
            atStart = false;
            i += match->first.size();
            plainStart = i;
        }
    }
    // Encodes the tail, or the whole text when added tokens are not parsed. An empty tail adds
    // nothing.
    impl_->encodeText(text.substr(plainStart), ids, atStart && plainStart == 0);
    return ids;
}

std::string Tokenizer::decode(const std::vector<int>& ids, bool skipSpecialTokens) const {
    std::string bytes;
    for (int id : ids) {
        // This check must come first, as it also protects the index into `special`.
        if (id < 0 || std::size_t(id) >= impl_->idToText.size()) continue;
        if (skipSpecialTokens && impl_->special[std::size_t(id)]) continue;
        bytes += impl_->bytesOf(id);
    }
    return sanitizeUtf8(bytes);
}

std::string Tokenizer::idToToken(int id) const {
    if (id < 0 || std::size_t(id) >= impl_->idToText.size()) return {};
    return impl_->idToText[std::size_t(id)];
}

// Expects the vocabulary's spelling: in byte-level mode a leading space has to be written as
// U+0120.
int Tokenizer::tokenToId(std::string_view token) const {
    auto it = impl_->vocabulary.find(std::string(token));
    return it == impl_->vocabulary.end() ? -1 : it->second;
}

// One more than the highest id set, so unused ids in between are counted too.
int Tokenizer::vocabularySize() const { return int(impl_->idToText.size()); }
bool Tokenizer::isSpecial(int id) const {
    return id >= 0 && std::size_t(id) < impl_->special.size() && impl_->special[std::size_t(id)];
}
std::string Tokenizer::tokenBytes(int id) const { return impl_->bytesOf(id); }
// This and the accessors below return references into the Tokenizer, valid as long as it lives.
const std::string& Tokenizer::bosToken() const { return impl_->bos; }
const std::string& Tokenizer::eosToken() const { return impl_->eos; }
const std::string& Tokenizer::unknownToken() const { return impl_->unknown; }
const std::string& Tokenizer::padToken() const { return impl_->pad; }
const std::string& Tokenizer::chatTemplate() const { return impl_->chatTemplate; }

// Keeps a reference to the tokenizer, which must outlive this decoder.
TextStreamDecoder::TextStreamDecoder(const Tokenizer& tokenizer, bool skipSpecialTokens)
    : tokenizer_(tokenizer), skipSpecialTokens_(skipSpecialTokens) {}

// After a token ending in C3 nothing is returned and the byte is held; a following A9 completes
// "é". A skipped special token returns early and leaves held bytes untouched, so they can still
// join the next token.
std::string TextStreamDecoder::push(int tokenId) {
    if (skipSpecialTokens_ && tokenizer_.isSpecial(tokenId)) return {};
    pending_ += tokenizer_.tokenBytes(tokenId);
    // The prefix may contain invalid bytes, which can never become complete; they are released
    // here and turned into U+FFFD.
    std::size_t complete = completeUtf8Prefix(pending_);
    std::string ready = sanitizeUtf8(std::string_view(pending_).substr(0, complete));
    pending_.erase(0, complete);
    return ready;
}

// Call once after the last token. Each held byte comes out as its own U+FFFD, so a pending E2 96
// gives two. Clearing leaves the decoder ready for another stream.
std::string TextStreamDecoder::flush() {
    std::string rest = sanitizeUtf8(pending_);
    pending_.clear();
    return rest;
}

}  // namespace tanvo::runtime
