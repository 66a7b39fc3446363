#pragma once

// Renders chat templates written in the Jinja subset the hub's models use: statements
// (if/elif/else, for with loop variables, set, filter blocks, macro), expressions with filters,
// tests, method calls on strings (Python's str.format among them) and lists, slicing,
// `namespace()` and `raise_exception`.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tanvo::runtime {

struct ChatMessage {
    std::string role;     // "system", "user", "assistant" or "tool"
    std::string content;
};

// A value handed to the template besides the messages.
using TemplateArgument = std::variant<bool, std::int64_t, double, std::string>;

struct ChatTemplateOptions {
    bool addGenerationPrompt = true;  // `add_generation_prompt`
    // Tool descriptions, each one JSON object as text (`tools`). Empty = no tools.
    std::vector<std::string> toolsJson;
    // Further variables, for example {"enable_thinking", false}.
    std::map<std::string, TemplateArgument> extraContext;
    std::string bosToken;  // `bos_token`
    std::string eosToken;  // `eos_token`
};

class ChatTemplate {
public:
    // Parses the template text. Throws EngineError (templateError) with the line of a syntax fault.
    explicit ChatTemplate(const std::string& source);
    ~ChatTemplate();
    ChatTemplate(ChatTemplate&&) noexcept;
    ChatTemplate& operator=(ChatTemplate&&) noexcept;

    // Throws EngineError (templateError) for `raise_exception` and for faults while rendering.
    std::string render(const std::vector<ChatMessage>& messages,
                       const ChatTemplateOptions& options = {}) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tanvo::runtime
