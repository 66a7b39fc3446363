#pragma once

#include <stdexcept>
#include <string>

namespace tanvo::runtime {

// Every failure of the engine. The message names the file, and the tensor or key where there
// is one, in words a user can act on.
class EngineError : public std::runtime_error {
public:
    enum class Kind {
        invalidModel,         // a file of the model folder is missing, malformed or inconsistent
        unsupported,          // the folder asks for something the engine cannot do
        cancelled,            // a load was cancelled through its progress callback
        missingChatTemplate,  // the folder has no chat template
        templateError,        // the chat template failed (syntax, raise_exception, types)
        invalidArgument,      // a caller passed something unusable (empty prompt, bad id)
    };

    EngineError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace tanvo::runtime
