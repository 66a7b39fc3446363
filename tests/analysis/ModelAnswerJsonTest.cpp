// Cutting one JSON object out of a finished model answer: reasoning blocks removed first, then
// the span from the first "{" to the last "}".

#include "analysis/ModelAnswerJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tanvo;

// Complete blocks are removed first and a single stray closing marker afterwards, with everything
// before it. The nested case needs this order: the block ends at the first closing marker, which
// leaves "c</think>d", and the stray cut then leaves "d".
TEST(StripThinkBlocksTest, RemovesBlocksAndStrayMarkers)
{
    struct Case {
        const char* name;
        QString answer;
        QString expected;
    };
    // Text around a removed block is neither trimmed nor padded, so blanks and line ends stay as
    // they were. An opening marker without an end takes everything after it along.
    const Case cases[] = {
        {"block then object", QStringLiteral("<think>plan {x}</think>{\"a\": 1}"), QStringLiteral("{\"a\": 1}")},
        {"two blocks joined as they stood", QStringLiteral("A <think>x</think>B<think>y</think> C"),
         QStringLiteral("A B C")},
        {"unterminated block keeps text and blank before it", QStringLiteral("Answer \n<think>still thinking"),
         QStringLiteral("Answer \n")},
        {"closing marker without opening", QStringLiteral("reasoning</think>{\"a\":1}"), QStringLiteral("{\"a\":1}")},
        {"only the first stray marker is cut", QStringLiteral("r1</think>mid</think>end"),
         QStringLiteral("mid</think>end")},
        {"block then stray marker", QStringLiteral("<think>a</think>lost</think>kept"), QStringLiteral("kept")},
        {"other letter case is not a marker", QStringLiteral("<THINK>x</Think> y"), QStringLiteral("<THINK>x</Think> y")},
        {"no markers: unchanged with whitespace", QStringLiteral("  {\"a\":1}\n "), QStringLiteral("  {\"a\":1}\n ")},
        {"nested opening inside a block", QStringLiteral("<think>a<think>b</think>c</think>d"), QStringLiteral("d")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stripThinkBlocks(c.answer), c.expected);
    }
}

// Braces are found by position alone, without regard to strings or nesting. No result is given
// when either brace is missing or when the last "}" stands before the first "{".
TEST(ExtractJsonObjectDataTest, CutsOutermostBraceSpan)
{
    struct Case {
        const char* name;
        QString answer;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"fenced object", QStringLiteral("```json\n{\"a\": [1, {\"b\": 2}]}\n```"),
         QByteArray("{\"a\": [1, {\"b\": 2}]}")},
        {"prose around", QStringLiteral("Here it is: {\"a\":1} Hope it helps."), QByteArray("{\"a\":1}")},
        {"brace in a string still counts", QStringLiteral("{\"a\":\"}\"} trailing"), QByteArray("{\"a\":\"}\"}")},
        {"non-ASCII kept as UTF-8", QStringLiteral("{\"t\":\"Caf\u00e9 \U0001F600\"}"),
         QStringLiteral("{\"t\":\"Caf\u00e9 \U0001F600\"}").toUtf8()},
        {"no opening brace", QStringLiteral("nothing here }"), std::nullopt},
        {"no closing brace", QStringLiteral("{ \"a\": 1"), std::nullopt},
        {"closing before opening", QStringLiteral("} then {"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractJSONObjectData(c.answer), c.expected);
    }
}

// Two braced parts in one answer give a single span from the first to the last, such as {"a":1}
// and {"b":2} with the word between them. The cut still returns it, so a caller must expect bytes
// that are not valid JSON.
TEST(ExtractJsonObjectDataTest, SpansThatWidenDoNotDecode)
{
    for (const QString& answer : {QStringLiteral("{\"a\":1} and {\"b\":2}"), QStringLiteral("{\"a\":1} see {note}")}) {
        SCOPED_TRACE(answer.toStdString());
        const auto bytes = extractJSONObjectData(stripThinkBlocks(answer));
        ASSERT_TRUE(bytes);
        EXPECT_FALSE(nlohmann::json::accept(bytes->constData(), bytes->constData() + bytes->size()));
    }
}

TEST(ExtractJsonObjectDataTest, ReasoningWithBracesIsRemovedBeforeTheCut)
{
    // Without the first step the span would begin at "{draft}" and fail to parse, so callers have
    // to strip the reasoning before cutting.
    const QString answer = QStringLiteral("<think>maybe {draft}?</think>\n```json\n{\"subject\": \"Hi\"}\n```");
    const auto bytes = extractJSONObjectData(stripThinkBlocks(answer));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(nlohmann::json::parse(bytes->constData())["subject"], "Hi");
}
