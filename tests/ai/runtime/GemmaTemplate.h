/*
 * Turns a plain tokenizer folder into one with Gemma turn markers, by patching JSON files on disk.
 * The writer first lets the SentencePiece fixture create the folder, then adds the markers and, on
 * request, the template text. It returns the ids it wrote, and a default-constructed id struct
 * holds the same numbers, so tests can compare generated tokens without reading the folder.
 */
#pragma once

// The chat template the Gemma 3n and Gemma 4 repositories ship (system text folded into the
// first user turn, "model" as the assistant's role, "<end_of_turn>" after every turn), and a
// SentencePiece-style tokenizer folder with the turn markers as added tokens.

#include "TokenizerFixtures.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace tanvo::runtime::test {

// A system message is cut from the loop, so the alternation check still counts the first user turn
// as index 0. System "Be brief." and user "hi there" give one user turn, "Be brief.\n\nhi there".
// In the raw string \n stays two characters, left for the template engine to interpret.
inline std::string gemmaChatTemplate() {
    return R"({{ bos_token }}
{%- if messages[0]['role'] == 'system' -%}
    {%- if messages[0]['content'] is string -%}
        {%- set first_user_prefix = messages[0]['content'] + '\n\n' -%}
    {%- else -%}
        {%- set first_user_prefix = messages[0]['content'][0]['text'] + '\n\n' -%}
    {%- endif -%}
    {%- set loop_messages = messages[1:] -%}
{%- else -%}
    {%- set first_user_prefix = "" -%}
    {%- set loop_messages = messages -%}
{%- endif -%}
{%- for message in loop_messages -%}
    {%- if (message['role'] == 'user') != (loop.index0 % 2 == 0) -%}
        {{ raise_exception("Conversation roles must alternate user/assistant/user/assistant/...") }}
    {%- endif -%}
    {%- if (message['role'] == 'assistant') -%}
        {%- set role = "model" -%}
    {%- else -%}
        {%- set role = message['role'] -%}
    {%- endif -%}
    {{ '<start_of_turn>' + role + '\n' + (first_user_prefix if loop.first else "") }}
    {%- if message['content'] is string -%}
        {{ message['content'] | trim }}
    {%- elif message['content'] is iterable -%}
        {%- for item in message['content'] -%}
            {%- if item['type'] == 'image' -%}
                {{ '<start_of_image>' }}
            {%- elif item['type'] == 'text' -%}
                {{ item['text'] | trim }}
            {%- endif -%}
        {%- endfor -%}
    {%- else -%}
        {{ raise_exception("Invalid content type") }}
    {%- endif -%}
    {{ '<end_of_turn>\n' }}
{%- endfor -%}
{%- if add_generation_prompt -%}
    {{'<start_of_turn>model\n'}}
{%- endif -%}
)";
}

// Ids run from 0 to size - 1, so size must stay one past the highest marker, 272.
struct GemmaVocabulary {
    int bos = 1, eos = 2, startOfTurn = 271, endOfTurn = 272;
    int size = 273;
};

// The SentencePiece fixture plus "<start_of_turn>" and "<end_of_turn>" and the Gemma template.
inline GemmaVocabulary writeGemmaTokenizer(const std::filesystem::path& folder, bool withChatTemplate = true) {
    using nlohmann::json;
    // Must come first: the steps below parse the two files it leaves.
    writeSentencePieceTokenizer(folder);
    GemmaVocabulary ids;
    json tokenizer = json::parse(std::ifstream(folder / "tokenizer.json"));
    // Each marker goes into both the vocabulary and the added tokens, under the same id.
    tokenizer["model"]["vocab"]["<start_of_turn>"] = ids.startOfTurn;
    tokenizer["model"]["vocab"]["<end_of_turn>"] = ids.endOfTurn;
    tokenizer["added_tokens"].push_back({{"id", ids.startOfTurn}, {"content", "<start_of_turn>"}, {"special", true}});
    tokenizer["added_tokens"].push_back({{"id", ids.endOfTurn}, {"content", "<end_of_turn>"}, {"special", true}});
    // The reading stream was a temporary, already closed before this one truncates the same file.
    std::ofstream(folder / "tokenizer.json") << tokenizer.dump(1);
    json config = json::parse(std::ifstream(folder / "tokenizer_config.json"));
    if (withChatTemplate) config["chat_template"] = gemmaChatTemplate();
    std::ofstream(folder / "tokenizer_config.json") << config.dump(1);
    return ids;
}

}  // namespace tanvo::runtime::test
