// Tokenizers from tokenizer.json: the byte-level split pattern (table of cases), BPE merges,
// special tokens, SentencePiece-style byte fallback and streaming decoding that never emits a
// broken UTF-8 character.

#include "TokenizerFixtures.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/PreTokenizer.h"
#include "ai/runtime/Tokenizer.h"
#include "ai/runtime/Utf8.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tanvo::runtime;
using namespace tanvo::runtime::test;

// The pattern comes from the same regex text that the fixture writes into tokenizer.json, so the
// table also describes how the byte-level tokenizer in the tests below cuts its input before
// merging.
TEST(PreTokenizer, SplitsLikeTheQwenPattern) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // Whitespace and punctuation are the delicate cases. In "a  b" the first space stands alone
    // and the second joins "b". In "(x)" the opening bracket joins the letters after it, while the
    // closing one has none to join. A space does not join a digit, so "123 45" gives six pieces.
    const Case cases[] = {
        {"Hello world", {"Hello", " world"}},
        {"I'm here, they'LL go", {"I", "'m", " here", ",", " they", "'LL", " go"}},
        {"123 45", {"1", "2", "3", " ", "4", "5"}},
        {"a  b", {"a", " ", " b"}},
        {"x\n\ny", {"x", "\n\n", "y"}},
        {"end!!\n", {"end", "!!\n"}},
        {"end   ", {"end", "   "}},
        {"h\xc3\xa9llo w\xc3\xb6rld", {"h\xc3\xa9llo", " w\xc3\xb6rld"}},
        {"\xe4\xb8\xad\xe6\x96\x87 ok", {"\xe4\xb8\xad\xe6\x96\x87", " ok"}},
        {"  \n  x", {"  \n", " ", " x"}},
        {"(x) = ?", {"(x", ")", " =", " ?"}},
        {"\tTab", {"\tTab"}},
    };
    SplitPattern pattern = SplitPattern::fromRegex(qwenSplitRegex());
    // The limit follows from "\p{N}" standing in the regex without a repeat.
    EXPECT_EQ(pattern.maximumDigits, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> pieces;
        for (auto piece : splitForBpe(c.text, pattern)) pieces.emplace_back(piece);
        EXPECT_EQ(pieces, c.pieces);
    }
}

// Writes and loads a new tokenizer for each test, so nothing carries over between them. `ids`
// holds the numbers the writer assigned, which saves the tests from fixed ids.
class ByteLevelTokenizer : public ::testing::Test {
protected:
    void SetUp() override {
        auto folder = temporaryFolder("byte-level");
        ids = writeByteLevelTokenizer(folder);
        tokenizer = Tokenizer::load(folder.string());
    }
    ByteLevelVocabulary ids;
    std::unique_ptr<Tokenizer> tokenizer;
};

// "hello" is built as h+e, l+l, ll+o, he+llo. " world" keeps its space as the byte character
// U+0120 and grows from there to one token, so two ids remain.
TEST_F(ByteLevelTokenizer, MergesPiecesAndRoundTrips) {
    auto encoded = tokenizer->encode("hello world");
    // An ASSERT, because the next lines index the result.
    ASSERT_EQ(encoded.size(), 2u);
    EXPECT_EQ(tokenizer->idToToken(encoded[0]), "hello");
    EXPECT_EQ(tokenizer->idToToken(encoded[1]), "\xc4\xa0world");
    // The emoji has no merge in the fixture and travels as four byte tokens; tabs, CRLF, leading
    // spaces and the empty string must come back unchanged too.
    for (const char* text : {"hello world", "The thing is: 42 items!\n\nNext line\t tab", "caf\xc3\xa9 \xf0\x9f\x98\x80 ok",
                             "  spaces   and\r\nCRLF", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tokenizer->decode(tokenizer->encode(text)), text);
    }
}

TEST_F(ByteLevelTokenizer, SpecialTokensAreParsedOnlyWhenAsked) {
    std::string text = "<|im_start|>user\nhi<|im_end|>";
    auto parsed = tokenizer->encode(text);
    EXPECT_EQ(parsed.front(), ids.imStart);
    EXPECT_EQ(parsed.back(), ids.imEnd);
    // With the last argument false the markers are ordinary text: no im_start id may appear, yet
    // decoding still gives the same characters.
    auto plain = tokenizer->encode(text, false, false);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), ids.imStart), 0);
    EXPECT_EQ(tokenizer->decode(plain), text);
    // Passing true to decode drops the special tokens and keeps the text between them.
    EXPECT_EQ(tokenizer->decode(parsed, true), "user\nhi");
    EXPECT_EQ(tokenizer->tokenToId("<|im_end|>"), ids.imEnd);
    EXPECT_EQ(tokenizer->tokenToId("no such token"), -1);
    EXPECT_EQ(tokenizer->eosToken(), "<|im_end|>");
    EXPECT_TRUE(tokenizer->isSpecial(ids.imEnd));
    // An added token is not special by itself: the fixture writes <think> with "special" set to
    // false.
    EXPECT_FALSE(tokenizer->isSpecial(ids.thinkOpen));
}

// Here the round trip changes the text on purpose: six bytes go in and five come out.
TEST_F(ByteLevelTokenizer, NormalizesToNfc) {
    // "e" + combining acute becomes the precomposed character before encoding.
    EXPECT_EQ(tokenizer->decode(tokenizer->encode("cafe\xcc\x81")), "caf\xc3\xa9");
}

TEST_F(ByteLevelTokenizer, StreamingNeverEmitsABrokenCharacter) {
    std::string text = "a\xc3\xa9\xf0\x9f\x98\x80\xe4\xb8\xad z";
    // One token per byte, so every multi-byte character is split across tokens.
    std::vector<int> tokens;
    // The loop variable is unsigned because a plain char may be negative for bytes from 0x80 up,
    // and byteLevelCharacter finds no character for a negative value.
    for (unsigned char byte : text) tokens.push_back(tokenizer->tokenToId(byteLevelCharacter(byte)));
    TextStreamDecoder decoder(*tokenizer);
    std::string joined;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string piece = decoder.push(tokens[i]);
        // A piece that sanitizing leaves unchanged holds no partial character. An empty piece
        // passes as well, which is what a push in the middle of a character gives.
        EXPECT_EQ(sanitizeUtf8(piece), piece) << "piece " << i << " is not whole UTF-8";
        joined += piece;
    }
    // Whatever the decoder still holds back comes out here, so the comparison covers the whole
    // text.
    joined += decoder.flush();
    EXPECT_EQ(joined, text);
    // A character that never completes is flushed as U+FFFD.
    TextStreamDecoder broken(*tokenizer);
    // 0xe4 opens a three-byte character, so nothing is emitted yet. The "z" cannot continue it, so
    // the replacement character and the "z" arrive together.
    EXPECT_EQ(broken.push(tokenizer->tokenToId(byteLevelCharacter(0xe4))), "");
    EXPECT_EQ(broken.push(tokenizer->tokenToId("z")), "\xef\xbf\xbdz");
}

// "ü" has no piece in the vocabulary, so its UTF-8 bytes C3 and BC become the last two tokens. "
// there" goes through the merges for " t", "he", " the" and "re" before it is one token.
TEST(SentencePieceTokenizer, MergesWordsAndFallsBackToBytes) {
    auto folder = temporaryFolder("sentencepiece");
    writeSentencePieceTokenizer(folder);
    auto tokenizer = Tokenizer::load(folder.string());
    auto ids = tokenizer->encode("hi there \xc3\xbc", true);
    // Guards the indexing from both ends below.
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(ids[0], 1);  // <bos>, as add_bos_token says
    EXPECT_EQ(tokenizer->idToToken(ids[1]), "hi");
    EXPECT_EQ(tokenizer->idToToken(ids[2]), "\xe2\x96\x81there");
    EXPECT_EQ(tokenizer->idToToken(ids[ids.size() - 2]), "<0xC3>");
    EXPECT_EQ(tokenizer->idToToken(ids.back()), "<0xBC>");
    EXPECT_EQ(tokenizer->decode(ids, true), "hi there \xc3\xbc");
}

TEST(TokenizerLoading, BrokenFilesGiveErrorsNamingThem) {
    struct Case {
        const char* name;
        const char* content;
        const char* expected;
    };
    // The count in "outside the 2 ids" is vocabulary entries plus added tokens: two entries, or
    // one of each. 4294967297 is 2^32 + 1 and would become the valid id 1 if it were narrowed to a
    // 32-bit int before the range check, so the message must show the full number.
    const Case cases[] = {
        {"not json", "{oops", "not a JSON object"},
        {"no model", "{}", "no \"model\""},
        {"unsupported model", R"({"model":{"type":"Unigram","vocab":[]}})", "Unsupported tokenizer model"},
        {"bad vocab id", R"({"model":{"type":"BPE","vocab":{"a":"x"},"merges":[]}})", "no valid id"},
        {"bad merge", R"({"model":{"type":"BPE","vocab":{"a":0},"merges":["ab"]}})", "no two parts"},
        // Ids out of range would index the tables outside their bounds or size them from a typo.
        {"negative vocabulary id", R"({"model":{"type":"BPE","vocab":{"a":0,"b":-1}}})", "\"b\" has the id -1"},
        {"vocabulary id past the vocabulary", R"({"model":{"type":"BPE","vocab":{"a":0,"b":2000000000}}})",
         "outside the 2 ids"},
        {"vocabulary id beyond int", R"({"model":{"type":"BPE","vocab":{"a":0,"b":4294967296}}})", "4294967296"},
        {"negative added token id",
         R"({"model":{"type":"BPE","vocab":{"a":0}},"added_tokens":[{"id":-1,"content":"<x>","special":true}]})",
         "\"<x>\" has the id -1"},
        {"added token id past the vocabulary",
         R"({"model":{"type":"BPE","vocab":{"a":0}},"added_tokens":[{"id":1000000,"content":"<x>"}]})",
         "outside the 2 ids"},
        {"added token id beyond int",
         R"({"model":{"type":"BPE","vocab":{"a":0}},"added_tokens":[{"id":18446744073709551615,"content":"<x>"}]})",
         "18446744073709551615"},
        {"added token id that wraps to a small int",
         R"({"model":{"type":"BPE","vocab":{"a":0}},"added_tokens":[{"id":4294967297,"content":"<x>"}]})",
         "4294967297"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name serves all cases, since temporaryFolder empties it first.
        auto folder = temporaryFolder("broken-tokenizer");
        std::ofstream(folder / "tokenizer.json") << c.content;
        try {
            Tokenizer::load(folder.string());
            // Reached only when loading did not throw; an exception of another type leaves the
            // test and fails it.
            ADD_FAILURE() << "no error";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("tokenizer.json"), std::string::npos) << error.what();
        }
    }
    // The folder exists but holds no tokenizer.json.
    EXPECT_THROW(Tokenizer::load(temporaryFolder("no-tokenizer").string()), EngineError);
}

// Id 0 repeats a vocabulary entry and id 2 follows the last one, so the size is 3 and not the 4
// that adding both lists would give.
TEST(TokenizerLoading, AddedTokensMayFollowOrRepeatVocabularyIds) {
    auto folder = temporaryFolder("added-tokens");
    std::ofstream(folder / "tokenizer.json")
        << R"({"model":{"type":"BPE","vocab":{"<unk>":0,"a":1}},"added_tokens":[)"
           R"({"id":0,"content":"<unk>","special":true},{"id":2,"content":"<end>","special":true}]})";
    auto tokenizer = Tokenizer::load(folder.string());
    EXPECT_EQ(tokenizer->vocabularySize(), 3);
    EXPECT_EQ(tokenizer->tokenToId("<end>"), 2);
    // The flag comes from the added token, although the vocabulary already had the id.
    EXPECT_TRUE(tokenizer->isSpecial(0));
}
