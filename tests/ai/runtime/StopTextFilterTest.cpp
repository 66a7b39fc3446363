// Stop texts split across generated pieces: held back while they may still complete, released
// when they do not, and cut off (with what follows) when they do.

#include "ai/runtime/StopTextFilter.h"

#include <gtest/gtest.h>

using namespace tanvo::runtime;

TEST(StopTextFilter, HoldsBackOnlyWhatMayBecomeAStopText) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> delivered;  // per piece
        bool stops;
        std::string rest;  // flushed at the end when no stop text came
    };
    const Case cases[] = {
        {"no stop text", {"Hello", " world"}, {"Hello", " world"}, false, ""},
        {"stop text in one piece", {"Hi<end_of_turn>more"}, {"Hi"}, true, ""},
        {"stop text across pieces", {"Hi <end", "_of_", "turn> x"}, {"Hi ", "", ""}, true, ""},
        {"a false start is released", {"a <end", "ing"}, {"a ", "<ending"}, false, ""},
        {"a tail is flushed at the end", {"x <end_of"}, {"x "}, false, "<end_of"},
        {"the earliest of two stop texts wins", {"a<|im_end|>b<end_of_turn>"}, {"a"}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StopTextFilter filter({"<end_of_turn>", "<|im_end|>", ""});
        bool stopped = false;
        for (std::size_t i = 0; i < c.pieces.size() && !stopped; ++i)
            EXPECT_EQ(filter.push(c.pieces[i], stopped), c.delivered[i]) << "piece " << i;
        EXPECT_EQ(stopped, c.stops);
        if (!stopped) EXPECT_EQ(filter.flush(), c.rest);
    }
}
