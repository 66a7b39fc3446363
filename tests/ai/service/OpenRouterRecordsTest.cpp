// The cloud service's wire records: how each reads (required, optional, null, wrong type,
// unknown keys) and writes, and the display values and equality of a listed model.

#include "ai/OpenRouterRecords.h"
#include "platform/Json.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// For literals that are valid JSON: the result is dereferenced without a check. Malformed text
// belongs in a call that parses for itself, such as decodeOpenRouterModels.
Json::Value parse(const char* text)
{
    return *Json::parse(QByteArray(text));
}

// Turns a throwing decoder into yes or no, so that a test can state in one line whether a record
// accepts a text. Both the project's DecodeError and the JSON library's own exceptions count as a
// refusal; another exception type would escape and fail the test.
template <typename Record>
bool reads(const char* text)
{
    try {
        Record::fromJson(parse(text));
        return true;
    } catch (const Json::DecodeError&) {
        return false;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

TEST(OpenRouterRecords, ChatRequestWritesOnlyPresentMembers)
{
    OpenRouterChatRequest request;
    request.model = QStringLiteral("openai/gpt-4o");
    request.messages.append({QStringLiteral("user"), {QStringLiteral("Hi")}});
    // Unset optional members are left out rather than written as null, while stream is written
    // even when false. The comparison is on the dumped text, so the order of the members counts as
    // well.
    EXPECT_EQ(Json::dump(request.toJson()),
              QStringLiteral(R"({"model":"openai/gpt-4o","messages":[{"role":"user","content":"Hi"}],"stream":false})"));

    request.maxTokens = 10;
    request.temperature = 0.5;
    request.topP = 0.25;
    request.stream = true;
    const Json::Value written = request.toJson();
    EXPECT_EQ(written["max_tokens"], 10);
    EXPECT_EQ(written["temperature"], 0.5);
    EXPECT_EQ(written["top_p"], 0.25);
    EXPECT_EQ(written["stream"], true);

    request.temperature = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(request.toJson(), Json::DecodeError);
    // JSON has no form for NaN or infinity. The temperature goes back to a valid value first, or
    // the second throw could still come from it and say nothing about topP.
    request.temperature = 0.5;
    request.topP = std::numeric_limits<double>::infinity();
    EXPECT_THROW(request.toJson(), Json::DecodeError);
}

TEST(OpenRouterRecords, ContentWritesStringOrPartsWithoutNulls)
{
    EXPECT_EQ(Json::dump(OpenRouterMessageContent{QStringLiteral("x")}.toJson()), QStringLiteral(R"("x")"));
    // An empty list of parts stays an array and does not turn into an empty string.
    EXPECT_EQ(Json::dump(OpenRouterMessageContent{QList<OpenRouterContentPart>{}}.toJson()), QStringLiteral("[]"));
    // Each part fills either its text or its image; the dumped text shows that the unset one is
    // absent and not null.
    const QList<OpenRouterContentPart> parts{
        {QStringLiteral("text"), QStringLiteral("look"), std::nullopt},
        {QStringLiteral("image_url"), std::nullopt, OpenRouterImageURL{QStringLiteral("data:image/png;base64,AA==")}}};
    EXPECT_EQ(Json::dump(OpenRouterMessageContent{parts}.toJson()),
              QStringLiteral(R"([{"type":"text","text":"look"},{"type":"image_url","image_url":{"url":"data:image/png;base64,AA=="}}])"));
}

TEST(OpenRouterRecords, ContentReadsLeniently)
{
    // Content that is neither a string nor a well-formed list of parts reads as empty text instead
    // of failing. That covers null, a number, a bare object and a list with a part that has no
    // type. partCount matters only in rows where isText is false.
    struct Case {
        const char* json;
        bool isText;
        int partCount;
    } cases[] = {
        {R"("hello")", true, 0},
        {"null", true, 0},
        {"42", true, 0},
        {R"({"type":"text"})", true, 0},
        {"[]", false, 0},
        {R"([{"type":"text","text":"a"},{"type":"image_url","image_url":{"url":"u"}}])", false, 2},
        {R"([{"text":"no type"}])", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto content = OpenRouterMessageContent::fromJson(parse(c.json));
        EXPECT_EQ(content.isText(), c.isText);
        // The hello row is the only one with text of its own; the other text rows got there by the
        // fallback and have to be empty.
        if (content.isText() && std::string(c.json) != R"("hello")") {
            EXPECT_TRUE(content.text()->isEmpty());
        }
        if (!c.isText) {
            EXPECT_EQ(content.parts()->size(), c.partCount);
        }
    }
    // A message's content is read by that rule, so a null content still reads.
    EXPECT_TRUE(reads<OpenRouterChatMessage>(R"({"role":"user","content":null})"));
    // The leniency is about the value, not the member: a null content reads, a missing one refuses
    // the message.
    EXPECT_FALSE(reads<OpenRouterChatMessage>(R"({"role":"user"})"));
}

TEST(OpenRouterRecords, StreamChunksReadOptionalMembers)
{
    // An empty delta is still a delta: it is present and its content is unset. A closing chunk
    // with nothing but a finish reason therefore reads without trouble.
    const auto empty = OpenRouterStreamResponse::fromJson(parse(R"({"id":"g","choices":[{"delta":{},"finish_reason":"stop"}]})"));
    ASSERT_TRUE(empty.choices);
    ASSERT_TRUE(empty.choices->first().delta);
    EXPECT_FALSE(empty.choices->first().delta->content);
    EXPECT_EQ(empty.choices->first().finishReason, QStringLiteral("stop"));

    const auto nullReason = OpenRouterStreamResponse::fromJson(
        parse(R"({"choices":[{"delta":{"content":"x","extra":1},"finish_reason":null}],"provider":"p"})"));
    // A null finish_reason reads like an absent one. The unknown members, extra inside the delta
    // and provider beside the choices, are passed over.
    EXPECT_FALSE(nullReason.choices->first().finishReason);
    EXPECT_EQ(nullReason.choices->first().delta->content, QStringLiteral("x"));

    EXPECT_FALSE(OpenRouterStreamResponse::fromJson(parse(R"({"id":"g"})")).choices);
    // Optional covers absence, not a wrong type: a number as content or an object as choices
    // refuses the whole chunk.
    EXPECT_FALSE(reads<OpenRouterStreamResponse>(R"({"choices":[{"delta":{"content":5}}]})"));
    EXPECT_FALSE(reads<OpenRouterStreamResponse>(R"({"choices":{}})"));
}

TEST(OpenRouterRecords, ErrorBodyAndUsage)
{
    const auto error = OpenRouterErrorResponse::fromJson(parse(R"({"error":{"message":"Invalid key","code":401}})"));
    EXPECT_EQ(error.error->message, QStringLiteral("Invalid key"));
    EXPECT_EQ(error.error->code, 401);
    // The code has to be a JSON number; the string "401" is not converted.
    EXPECT_FALSE(reads<OpenRouterErrorResponse>(R"({"error":{"message":"m","code":"401"}})"));
    const auto answer = OpenRouterChatResponse::fromJson(parse(
        R"({"choices":[{"message":{"role":"assistant","content":"Hi"}}],"usage":{"prompt_tokens":3,"completion_tokens":1,"total_tokens":4}})"));
    EXPECT_EQ(answer.choices->first().message->content, QStringLiteral("Hi"));
    EXPECT_EQ(answer.usage->totalTokens, 4);
}

TEST(OpenRouterRecords, ModelListFailsWholeOnOneBadEntry)
{
    EXPECT_TRUE(reads<OpenRouterModelsResponse>(R"({"data":[{"id":"a/b","name":"B"}]})"));
    // Each text breaks one rule: a missing name, a price as a number, a context length as a
    // string, a null name, and no data member at all. In the first, the valid entry a/b does not
    // rescue the list.
    const char* bad[] = {
        R"({"data":[{"id":"a/b","name":"B"},{"id":"c/d"}]})",
        R"({"data":[{"id":"a/b","name":"B","pricing":{"prompt":0.1}}]})",
        R"({"data":[{"id":"a/b","name":"B","context_length":"4096"}]})",
        R"({"data":[{"id":"a/b","name":null}]})",
        R"({"models":[]})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(reads<OpenRouterModelsResponse>(json));
    }
}

TEST(OpenRouterRecords, ModelRoundTripsAndCompares)
{
    const auto minimal = OpenRouterModel::fromJson(parse(R"({"id":"a/b","name":"B","unknown":{"x":1}})"));
    EXPECT_FALSE(minimal.description || minimal.contextLength || minimal.pricing || minimal.topProvider
                 || minimal.architecture);
    // The unknown member was dropped on reading, so writing gives just the two required ones.
    EXPECT_EQ(Json::dump(minimal.toJson()), QStringLiteral(R"({"id":"a/b","name":"B"})"));

    const auto full = OpenRouterModel::fromJson(parse(
        R"({"id":"x/y","name":"X: Y","description":"d","context_length":8192,
            "pricing":{"prompt":"0.000001","completion":"0.000002","request":"0","image":"0"},
            "top_provider":{"context_length":8192,"max_completion_tokens":1024,"is_moderated":false},
            "architecture":{"modality":"text+image->text","tokenizer":"GPT","instruct_type":null}})"));
    // One model has its optional groups filled and a null instruct_type, the other has none of
    // them, so the cache format has to carry both extremes without changing either.
    const auto cached = decodeOpenRouterModels(encodeOpenRouterModels({full, minimal}));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->at(0), full);
    EXPECT_EQ(qHash(cached->at(0)), qHash(full));
    EXPECT_EQ(cached->at(1), minimal);

    OpenRouterModel cheaper = full;
    // A difference deep inside the pricing is enough to make two models unequal, although id and
    // name agree.
    cheaper.pricing->prompt = QStringLiteral("0.0000001");
    EXPECT_NE(cheaper, full);
    // full and its decoded copy are equal and hash alike, so the set keeps one of them: three go
    // in, two remain.
    EXPECT_EQ((QSet<OpenRouterModel>{full, cached->at(0), minimal}).size(), 2);
    // Unlike fromJson, this decoder reports a bad entry or broken text through an empty result and
    // does not throw.
    EXPECT_FALSE(decodeOpenRouterModels("[{\"id\":1}]"));
    EXPECT_FALSE(decodeOpenRouterModels("not json"));
}

TEST(OpenRouterRecords, DisplayValues)
{
    struct Case {
        const char* id;
        const char* name;
        std::optional<qint64> contextLength;
        const char* modality;
        const char* displayName;
        const char* provider;
        const char* contextLabel;
        bool vision;
    } cases[] = {
        {"openai/gpt-4o", "OpenAI: GPT-4o", 131072, nullptr, "GPT-4o", "openai", "131K", false},
        {"/meta/llama", "Ends with colon:", 999, "text->text", "Ends with colon:", "meta", "999", false},
        {"", "Plain", 1000, nullptr, "Plain", "Unknown", "1K", false},
        {"///", "A:\t\u00a0Title\u2003", 1999, nullptr, "Title", "Unknown", "1K", false},
        {"qwen/Qwen2-VL-7b", "Line:\nbreak", 2000000, nullptr, "\nbreak", "qwen", "2.0M", true},
        {"google/gemini", "G: ", 1048576, "text+image->text", "G: ", "google", "1.0M", true},
        {"x/vision-pro", "V", std::nullopt, nullptr, "V", "x", "N/A", true},
        {"x/devlin", "E", 0, "Image", "E", "x", "0", true},  // "vl" inside a word counts
        {"x/y", "Y", -5, "IMAGE", "Y", "x", "-5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OpenRouterModel model{QString::fromUtf8(c.id), QString::fromUtf8(c.name)};
        model.contextLength = c.contextLength;
        // Rows with a null modality leave the architecture unset, so vision has to be judged
        // without it.
        if (c.modality)
            model.architecture = OpenRouterArchitecture{QString::fromUtf8(c.modality)};
        // The part after the colon is shown, stripped of blanks, tabs and non-breaking spaces but
        // not of a line break. If nothing is left after the colon, as in "G: ", the full name
        // stays unchanged.
        EXPECT_EQ(model.displayName(), QString::fromUtf8(c.displayName));
        // The provider is the first non-empty piece of the id between slashes: /meta/llama gives
        // meta, while an empty id or one made of slashes gives Unknown.
        EXPECT_EQ(model.provider(), QString::fromUtf8(c.provider));
        // Thousands are cut off, not rounded: 1999 gives 1K and 131072 gives 131K. Millions keep
        // one decimal, so 1048576 gives 1.0M. Values below 1000, even 0 and -5, appear as they
        // are, and only an absent length gives N/A.
        EXPECT_EQ(model.contextLengthLabel(), QString::fromUtf8(c.contextLabel));
        // Either the modality or the id can mark a model as seeing images. The modality is matched
        // in lower case only, so IMAGE does not count, but the id Qwen2-VL-7b counts in spite of
        // its capitals.
        EXPECT_EQ(model.supportsVision(), c.vision);
    }
}
