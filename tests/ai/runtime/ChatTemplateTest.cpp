// The chat template renderer: the Qwen and Gemma templates on typical conversations (tables of
// cases), the Jinja features templates lean on, and errors with their line.

#include "GemmaTemplate.h"
#include "QwenTemplate.h"

#include "ai/runtime/ChatTemplate.h"
#include "ai/runtime/EngineError.h"

#include <gtest/gtest.h>

using namespace tanvo::runtime;
using namespace tanvo::runtime::test;

// Renders whole conversations through the Qwen template and compares the full text, so a missing
// line break or a space too many fails just like a wrong word.
TEST(ChatTemplate, RendersQwenConversations) {
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        ChatTemplateOptions options;
        std::string expected;
    };
    ChatTemplateOptions noThinking;
    // With thinking off, the generation prompt ends in an already closed, empty think block, so
    // the reply starts after it.
    noThinking.extraContext["enable_thinking"] = false;
    ChatTemplateOptions noPrompt;
    // The text then ends with the last message's end marker, and no open assistant turn follows.
    noPrompt.addGenerationPrompt = false;
    ChatTemplateOptions withTools;
    // The tool's JSON is written with the spacing and key order the rendered prompt must show:
    // "type" stays before "function", so sorting the keys would fail the case.
    withTools.toolsJson = {R"({"type": "function", "function": {"name": "now", "parameters": {}}})"};
    // The two reasoning cases differ by position. An assistant message before the last user
    // message loses its think block and leaves "B"; one after it keeps the block, and
    // "<think>why</think>B" is laid out anew with line breaks around "why" and a blank line before
    // "B". Two tool messages in a row share one user turn, each in its own tool_response block.
    const Case cases[] = {
        {"system and user",
         {{"system", "Be brief."}, {"user", "Hi"}},
         {},
         "<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nHi<|im_end|>\n<|im_start|>assistant\n"},
        {"thinking off",
         {{"user", "Hi"}},
         noThinking,
         "<|im_start|>user\nHi<|im_end|>\n<|im_start|>assistant\n<think>\n\n</think>\n\n"},
        {"earlier reasoning is dropped",
         {{"user", "A"}, {"assistant", "<think>\nwhy\n</think>\n\nB"}, {"user", "C"}},
         noPrompt,
         "<|im_start|>user\nA<|im_end|>\n<|im_start|>assistant\nB<|im_end|>\n<|im_start|>user\nC<|im_end|>\n"},
        {"last reasoning is kept",
         {{"user", "A"}, {"assistant", "<think>why</think>B"}},
         noPrompt,
         "<|im_start|>user\nA<|im_end|>\n<|im_start|>assistant\n<think>\nwhy\n</think>\n\nB<|im_end|>\n"},
        {"tool responses are grouped",
         {{"user", "time?"}, {"assistant", "calling"}, {"tool", "12:00"}, {"tool", "UTC"}},
         noPrompt,
         "<|im_start|>user\ntime?<|im_end|>\n<|im_start|>assistant\ncalling<|im_end|>\n<|im_start|>user\n<tool_response>\n"
         "12:00\n</tool_response>\n<tool_response>\nUTC\n</tool_response><|im_end|>\n"},
        {"tools",
         {{"user", "x"}},
         withTools,
         "<|im_start|>system\n# Tools\n\nYou may call one or more functions to assist with the user query.\n\nYou are "
         "provided with function signatures within <tools></tools> XML tags:\n<tools>\n{\"type\": \"function\", "
         "\"function\": {\"name\": \"now\", \"parameters\": {}}}\n</tools>\n\nFor each function call, return a json object "
         "with function name and arguments within <tool_call></tool_call> XML tags:\n<tool_call>\n{\"name\": "
         "<function-name>, \"arguments\": <args-json-object>}\n</tool_call><|im_end|>\n<|im_start|>user\nx<|im_end|>\n"
         "<|im_start|>assistant\n"},
    };
    // One parsed template serves all the cases, so state left over from one render would show up
    // in a later one.
    ChatTemplate chatTemplate(qwenChatTemplate());
    for (const auto& c : cases) {
        // The case's name is added to a failure's message, and since EXPECT_EQ does not stop the
        // test, the other cases still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chatTemplate.render(c.messages, c.options), c.expected);
    }
}

// Checks the Gemma template's turn layout, then that it refuses two user messages in a row.
TEST(ChatTemplate, RendersGemmaConversations) {
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        bool addGenerationPrompt;
        std::string expected;
    };
    // The first case also shows trimming: "  Hi  " comes out as "Hi". In the second the system
    // text has no turn of its own but precedes the first user text, parted from it by a blank
    // line.
    const Case cases[] = {
        {"user only", {{"user", "  Hi  "}}, true, "<bos><start_of_turn>user\nHi<end_of_turn>\n<start_of_turn>model\n"},
        {"system folded into the first user turn, assistant as model",
         {{"system", "Be brief."}, {"user", "Hi"}, {"assistant", "Hello."}, {"user", "Bye"}},
         false,
         "<bos><start_of_turn>user\nBe brief.\n\nHi<end_of_turn>\n<start_of_turn>model\nHello.<end_of_turn>\n"
         "<start_of_turn>user\nBye<end_of_turn>\n"},
    };
    ChatTemplate chatTemplate(gemmaChatTemplate());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatTemplateOptions options;
        options.addGenerationPrompt = c.addGenerationPrompt;
        // The beginning marker comes from the options, and both expected texts start with it.
        options.bosToken = "<bos>";
        EXPECT_EQ(chatTemplate.render(c.messages, options), c.expected);
    }
    try {
        chatTemplate.render({{"user", "a"}, {"user", "b"}});
        // FAIL records the failure and returns; without it, a render that threw nothing would
        // pass.
        FAIL() << "no error";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::templateError);
        // Only a fragment of the message is looked for, so text around it, such as a position, may
        // change freely.
        EXPECT_NE(std::string(error.what()).find("Conversation roles must alternate"), std::string::npos) << error.what();
    }
}

TEST(ChatTemplate, UnknownRoleRaisesTheTemplatesMessage) {
    // Parsing stands outside the try block, so an error in parsing the template fails the test and
    // cannot pass for the expected one.
    ChatTemplate chatTemplate(qwenChatTemplate());
    try {
        chatTemplate.render({{"narrator", "x"}});
        FAIL() << "no error";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Kind::templateError);
        // The role's name is part of the expected text, which shows that the message was put
        // together from the conversation being rendered.
        EXPECT_NE(std::string(error.what()).find("Unexpected message role: narrator"), std::string::npos) << error.what();
    }
}

// Each source is a complete template rendered without messages, so its output depends on the
// source alone. Several cases pin Python's behaviour: -7 // 2 rounds down to -4, splitting
// 'a,b,,c' counts the empty piece and gives 4, and 2.25 to one decimal is 2.2 because the tie goes
// to the even digit. The namespace case adds 0 + 5 + 6 = 11 across loop turns, which a plain
// variable set inside the loop would not carry over.
TEST(ChatTemplate, JinjaFeatures) {
    struct Case {
        const char* source;
        const char* expected;
    };
    // Spaces before a block tag go only when nothing but spaces precedes it on its line, which is
    // why a comment or a tag in front keeps the three spaces. For equal keys the first key stays
    // and the last value wins, hence {1: 'c'}. In the budget case the sorted keys are 0, 256 and
    // 1024: 200 is not below 0 but is below 256, so the step is 64, and the "is none" test keeps
    // 1024 from replacing it. Sorted as text, 1024 would come before 256 and give 256.
    const Case cases[] = {
        {"{{ 'a' ~ 1 ~ none }}", "a1None"},
        {"{{ [1, 2, 3] | join('-') }}|{{ [3, 1] | length }}|{{ 'AbC' | lower }}|{{ 'x' | upper }}", "1-2-3|2|abc|X"},
        {"{{ '  t  ' | trim }}|{{ 'a,b,,c'.split(',') | length }}|{{ 'hello'[1:3] }}|{{ 'abc'[::-1] }}", "t|4|el|cba"},
        {"{% for x in [1,2,3] %}{{ loop.index }}{% if not loop.last %},{% endif %}{% endfor %}", "1,2,3"},
        {"{% for x in [1,2,3,4] if x is even %}{{ x }}{% else %}none{% endfor %}", "24"},
        {"{% for x in [] %}{{ x }}{% else %}empty{% endfor %}", "empty"},
        {"{% set ns = namespace(n=0) %}{% for x in [5,6] %}{% set ns.n = ns.n + x %}{% endfor %}{{ ns.n }}", "11"},
        {"{% macro greet(name, mark='!') %}Hi {{ name }}{{ mark }}{% endmacro %}{{ greet('Ann') }} {{ greet('Bo', '?') }}",
         "Hi Ann! Hi Bo?"},
        {"{{ 7 // 2 }} {{ -7 // 2 }} {{ 7 % 3 }} {{ 1 / 2 }} {{ 2 * 3 + 1 }}", "3 -4 1 0.5 7"},
        {"{{ x is defined }} {{ x | default('d') }} {{ 'b' in 'abc' }} {{ 3 not in [1] }}", "False d True True"},
        {"{{ {'b': 1, 'a': [true, 2.5, 'q\"']} | tojson }}", "{\"b\": 1, \"a\": [true, 2.5, \"q\\\"\"]}"},
        {"{% set d = {'k': 'v'} %}{% for key, value in d.items() %}{{ key }}={{ value }}{% endfor %}", "k=v"},
        {"{{ 'yes' if 1 > 2 else 'no' }}", "no"},
        {"a\n  {% if true %}\nb\n  {% endif %}\nc", "a\nb\nc"},
        {"x  {{- ' y ' -}}  z", "x y z"},
        {"{# comment #}q", "q"},
        {"{% set t %}in{{ 1 }}{% endset %}[{{ t }}]", "[in1]"},
        {"{% for i in range(3) %}{% if i == 1 %}{% continue %}{% endif %}{{ i }}{% endfor %}", "02"},
        {"{{ [{'r': 'a'}, {'r': 'b'}] | selectattr('r', 'equalto', 'b') | list | length }}", "1"},
        {"{{ [{'r': 'a'}, {'r': 'b'}] | map(attribute='r') | join }}", "ab"},
        // lstrip_blocks also on a line whose line end trim_blocks took from the tag before it.
        {"{% if true %}\n    {% set x = 1 %}B{% endif %}", "B"},
        {"{% if true %}\r\n    {% set x = 1 %}B{% endif %}", "B"},
        {"{% if true %}\n  {# note #}\n  A{% endif %}", "  A"},
        {"{# c #}   {% if true %}x{% endif %}", "   x"},
        {"{% if true %}   {% if true %}x{% endif %}{% endif %}", "   x"},
        // Filter blocks.
        {"{% filter upper %}hello {{ 'x' }}{% endfilter %}", "HELLO X"},
        {"{% filter indent(2) %}a\nb{% endfilter %}", "a\n  b"},
        {"{% filter trim|upper %}  ab  {% endfilter %}", "AB"},
        // dictsort: by key without regard to case, case-sensitive, by value in reverse.
        {"{% for k, v in {'b': 1, 'A': 2, 'c': 0}|dictsort %}{{ k }}={{ v }};{% endfor %}", "A=2;b=1;c=0;"},
        {"{% for k, v in {'b': 1, 'B': 2, 'a': 3}|dictsort(true) %}{{ k }}{% endfor %}", "Bab"},
        {"{% for k, v in {'b': 1, 'a': 2, 'c': 3}|dictsort(by='value', reverse=true) %}{{ k }}{% endfor %}", "cab"},
        {"{% for item in {'b': 1, 'a': 2}|dictsort %}{{ item[0] }}{{ item[1] }}{% endfor %}", "a2b1"},
        // str.format.
        {"{{ '{} and {}'.format('a', 1) }}", "a and 1"},
        {"{{ '{0}{1}{0}'.format('x', 'y') }}", "xyx"},
        {"{{ '{name}: {n:03d}'.format(name='k', n=7) }}", "k: 007"},
        {"{{ '[{:>5}|{:<4}|{:^7}|{:*^6}]'.format('ab', 'c', 'mid', 'x') }}", "[   ab|c   |  mid  |**x***]"},
        {"{{ '{:.2f} {:e} {:g} {:.1%}'.format(3.14159, 12345.678, 0.0001, 0.256) }}", "3.14 1.234568e+04 0.0001 25.6%"},
        {"{{ '{{literal}} {}'.format(True) }}", "{literal} True"},
        {"{{ '{!r} {!s} {!r}'.format('q', none, \"it's\") }}", "'q' None \"it's\""},
        {"{{ '{:,} {:x} {:#X} {:b} {:+d} {: d}'.format(1234567, 255, 255, 5, 3, 4) }}", "1,234,567 ff 0XFF 101 +3  4"},
        {"{{ '{0[role]} {1[0]} {0.role}'.format({'role': 'user'}, ['z']) }}", "user z user"},
        {"{{ '{:5d}|{:<5d}|{:05.1f}|{:10.3s}|'.format(42, 42, 2.25, 'abcdef') }}", "   42|42   |002.2|abc       |"},
        {"{{ '{} {} {:>8} {:d}'.format([1, 'a'], 2.0, 3.5, true) }}", "[1, 'a'] 2.0      3.5 1"},
        // Dictionary keys keep their type, as in Python: numbers sort as numbers, look up as
        // numbers and are not the text of their digits; 1, 1.0 and true are one key.
        {"{% for k, v in {10: 'a', 9: 'b'} | dictsort %}{{ k }},{% endfor %}", "9,10,"},
        {"{% for k, v in {10: 'a', 9: 'b'} | dictsort(reverse=true) %}{{ v }}{% endfor %}", "ab"},
        {"{% for k in {3: 'c', 1: 'a'} %}{{ k + 1 }},{% endfor %}", "4,2,"},
        {"{{ {1: 'x'}[1] }}|{{ {1: 'x'}['1'] }}|{{ {'1': 'y'}[1] }}", "x||"},
        {"{{ 1 in {1: 'a'} }} {{ '1' in {1: 'a'} }} {{ 1.0 in {1: 'a'} }}", "True False True"},
        {"{{ {1: 'a'}.get(1) }}|{{ {1: 'a'}.get('1', 'none') }}", "a|none"},
        {"{{ {1: 'a', 1.0: 'b', true: 'c'} }}", "{1: 'c'}"},
        {"{{ {1: 'a', '1': 'b'} | length }}", "2"},
        {"{{ {2: 'x', 'k': none, none: 1} }}", "{2: 'x', 'k': None, None: 1}"},
        {"{{ {2: 1, none: 2, 1.5: 3, false: 4, 'k': 5} | tojson }}", "{\"2\": 1, \"null\": 2, \"1.5\": 3, \"false\": 4, \"k\": 5}"},
        {"{% for k, v in {7: 'a'}.items() %}{{ k is number }}{{ k is string }}{% endfor %}", "TrueFalse"},
        {"{{ {5: 'v'}.keys() | first + 1 }}", "6"},
        {"{{ '{0[1]}'.format({1: 'one'}) }}", "one"},
        // A thinking budget looked up in a table of numeric thresholds, as reasoning models'
        // templates do: the budget compares with each key as a number.
        {"{%- set budget = 200 -%}{%- set ns = namespace(step=none) -%}"
         "{%- for limit, step in {0: 0, 1024: 256, 256: 64} | dictsort -%}"
         "{%- if ns.step is none and budget < limit %}{% set ns.step = step %}{% endif -%}"
         "{%- endfor -%}{{ ns.step }}",
         "64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The try block is inside the loop, so a case that throws, in parsing or in rendering, is
        // reported with its source and the next ones still run.
        try {
            EXPECT_EQ(ChatTemplate(c.source).render({}), c.expected);
        } catch (const EngineError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// Runs faulty templates and looks for a telling fragment in each message. Parsing and rendering
// share one statement, so a case passes whichever of them throws.
TEST(ChatTemplate, SyntaxErrorsNameTheLine) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"line one\n{% if x %}\nno end", "endif"},
        {"{{ 'open", "never closed"},
        {"a\nb\n{% frobnicate %}", "line 3"},
        {"{{ 1 + }}", "expected a value"},
        {"{{ x | nosuchfilter }}", "unknown filter"},
        {"{% filter upper %}no end", "endfilter"},
        {"{{ 'x'|dictsort }}", "mapping"},
        {"{{ '{} {}'.format(1) }}", "format field 1 has no argument"},
        {"{{ '{0} {}'.format(1, 2) }}", "cannot switch"},
        {"{{ '{:d}'.format('text') }}", "unknown format code 'd'"},
        {"{{ '{' }}{{ '{'.format(1) }}", "never closed"},
        {"{{ {[1]: 2} }}", "a dictionary key cannot be [1]"},
        {"{{ '{0[99999999999999999999]}'.format([1]) }}", "too large"},
        {"{% for k, v in {1: 'a', 'b': 2} | dictsort %}{% endfor %}", "cannot sort"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            ChatTemplate(c.source).render({});
            // ADD_FAILURE lets the loop go on, where FAIL would return and skip the remaining
            // cases.
            ADD_FAILURE() << "no error";
        } catch (const EngineError& error) {
            // The kind is checked besides the text, so an engine error of another kind with
            // similar wording does not pass.
            EXPECT_EQ(error.kind(), EngineError::Kind::templateError);
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
}
