/*
 * Collects text in held_, looks there for stop texts, and releases all but a tail that could still
 * grow into one.
 */
#include "ai/runtime/StopTextFilter.h"

#include <algorithm>

namespace tanvo::runtime {

StopTextFilter::StopTextFilter(std::vector<std::string> stopTexts) {
    for (auto& text : stopTexts)
        if (!text.empty()) stopTexts_.push_back(std::move(text));
}

std::string StopTextFilter::push(std::string_view text, bool& stopped) {
    stopped = false;
    held_.append(text);
    std::size_t earliest = std::string::npos;
    // npos is the largest value, so min ignores stop texts that were not found.
    for (const auto& stop : stopTexts_) earliest = std::min(earliest, held_.find(stop));
    if (earliest != std::string::npos) {
        stopped = true;
        std::string before = held_.substr(0, earliest);
        held_.clear();
        return before;
    }
    // Keep the longest tail that is the beginning of a stop text.
    std::size_t keep = 0;
    // With the stop text "END", "abEN" releases "ab" and keeps "EN"; a following "D" then
    // completes it. Whole matches were handled above, hence size - 1, and empty stop texts,
    // dropped by the constructor, would make that wrap around.
    for (const auto& stop : stopTexts_)
        for (std::size_t length = std::min(stop.size() - 1, held_.size()); length > keep; --length)
            if (held_.compare(held_.size() - length, length, stop, 0, length) == 0) {
                keep = length;
                break;
            }
    std::string ready = held_.substr(0, held_.size() - keep);
    held_.erase(0, held_.size() - keep);
    return ready;
}

std::string StopTextFilter::flush() {
    std::string rest;
    rest.swap(held_);
    return rest;
}

}  // namespace tanvo::runtime
