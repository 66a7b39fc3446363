// Working rows of the Gemma towers: disjoint rows in one kept buffer, given back after a call
// that needed more than a decoding step does; the rotations of a call's positions.

#include "ai/runtime/GemmaBlocks.h"
#include "ai/runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// The rotations of a call's positions, worked out once for all its heads and layers, rotate a
// head exactly as rotating it at its position alone does: default and proportional tables, a
// decode step's one position and a prompt's many (worked out over the pool), far positions.
TEST(RotaryTable, RotationsWorkedOutOnceRotateLikeThePositionAlone) {
    ThreadPool pool(4);
    struct Case {
        const char* name;
        int headDim, rotaryDim;
        bool proportional;
        int first, count;
    };
    const Case cases[] = {{"default, one position", 256, 256, false, 17, 1},
                          {"proportional, one position", 512, 128, true, 4095, 1},
                          {"default, a prompt's positions", 64, 32, false, 0, 40},
                          {"proportional, far positions", 64, 16, true, 100000, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RotaryTable table(c.headDim, c.rotaryDim, 10000.0, c.proportional);
        RotaryPositions positions;
        table.rotations(c.first, c.count, positions, pool);
        ASSERT_TRUE(positions.covers(table, c.first, c.count));
        EXPECT_FALSE(positions.covers(table, c.first + 1, c.count));
        for (int t = 0; t < c.count; ++t) {
            std::vector<float> alone(std::size_t(c.headDim)), once;
            for (int i = 0; i < c.headDim; ++i) alone[std::size_t(i)] = std::sin(0.37f * float(i + t)) + 0.1f * float(i % 7);
            once = alone;
            table.apply(alone.data(), c.first + t);
            table.apply(once.data(), positions, t);
            ASSERT_EQ(once, alone) << "position " << c.first + t;
        }
    }
}
