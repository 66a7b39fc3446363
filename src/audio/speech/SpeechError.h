#pragma once

#include <stdexcept>
#include <string>

namespace tanvo::speech {

// The speech layer's error: a small code and the user-facing description (what()).
class SpeechError : public std::runtime_error {
public:
    enum class Code {
        modelMissing = 1,     // a model file is absent or empty
        decoderFailed = 2,    // the recognizer could not be created or started
        notInitialized = 3,   // an operation needs a prepared model
    };

    SpeechError(Code code, const std::string& description)
        : std::runtime_error(description), m_code(code)
    {
    }

    Code code() const { return m_code; }

private:
    Code m_code;
};

}  // namespace tanvo::speech
