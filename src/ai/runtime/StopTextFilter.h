#pragma once

// Holds back generated text that might be the beginning of a stop text, so a stop text split
// across tokens is never delivered, and reports when one is complete.

#include <string>
#include <string_view>
#include <vector>

namespace tanvo::runtime {

class StopTextFilter {
public:
    explicit StopTextFilter(std::vector<std::string> stopTexts);
    // Adds text; answers what may be delivered now. Sets `stopped` when a stop text appeared
    // (the answer then holds the text before it).
    std::string push(std::string_view text, bool& stopped);
    // The held-back rest when the generation ends without a stop text.
    std::string flush();

private:
    std::vector<std::string> stopTexts_;
    std::string held_;
};

}  // namespace tanvo::runtime
