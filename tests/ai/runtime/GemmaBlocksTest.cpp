// Working rows of the Gemma towers: disjoint rows in one kept buffer, given back after a call
// that needed more than a decoding step does.

#include "ai/runtime/GemmaBlocks.h"

#include <gtest/gtest.h>

using namespace tanvo::runtime;

TEST(ScratchRows, RowsAreDisjointAndLargeBuffersAreGivenBack) {
    std::vector<float> store;
    {
        ScratchRows rows(store, {3, 0, 5});
        ASSERT_EQ(rows[0].size(), 3u);
        ASSERT_EQ(rows[1].size(), 0u);
        ASSERT_EQ(rows[2].size(), 5u);
        EXPECT_EQ(rows[0].data() + 3, rows[2].data());
        for (float& v : rows[0]) v = 1.0f;
        for (float& v : rows[2]) v = 2.0f;
        for (float v : rows[0]) EXPECT_EQ(v, 1.0f);
    }
    const float* kept = store.data();
    { ScratchRows rows(store, {8}); }
    EXPECT_EQ(store.data(), kept) << "a small call reuses the buffer";
    { ScratchRows rows(store, {ScratchRows::keptFloats + 1}); }
    EXPECT_EQ(store.capacity(), 0u) << "a buffer grown past the kept size is given back";
    EXPECT_THROW(ScratchRows(store, {1, 1, 1, 1, 1, 1, 1, 1, 1}), std::logic_error);
}
