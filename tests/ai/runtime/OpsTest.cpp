// Shared per-head operations in their fused forms against the plain ones they replace: rotary
// angles worked out once per token against rotating each head on its own, and gated attention
// against attention followed by the sigmoid gate, and attention itself against a plain softmax.

#include "ai/runtime/Ops.h"
#include "ai/runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <vector>

using namespace tanvo::runtime;

namespace {

std::vector<float> randomValues(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> values(count);
    for (auto& v : values) v = normal(random);
    return values;
}

}  // namespace

TEST(Ops, RotaryAnglesRotateLikeEachHeadAlone) {
    struct Case {
        int headDim, rotaryDim, position;
        float theta;
    };
    const Case cases[] = {{256, 64, 0, 1e7f}, {256, 64, 4095, 1e7f}, {32, 8, 17, 10000.0f}, {64, 64, 100000, 1e6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("rotary " + std::to_string(c.rotaryDim) + " position " + std::to_string(c.position));
        const int heads = 3;
        auto once = randomValues(std::size_t(heads) * c.headDim, 4);
        auto alone = once;
        RotaryAngles angles;
        angles.set(c.rotaryDim, c.position, c.theta);
        for (int head = 0; head < heads; ++head) {
            angles.apply(once.data() + std::size_t(head) * c.headDim);
            applyRotary(alone.data() + std::size_t(head) * c.headDim, c.rotaryDim, c.position, c.theta);
        }
        EXPECT_EQ(once, alone);
    }
}

TEST(Ops, GatedAttentionEqualsAttentionThenGate) {
    ThreadPool pool(3);
    struct Case {
        int queries, firstPosition, heads, kvHeads, headDim, window;
    };
    const Case cases[] = {{1, 9, 8, 2, 32, 0}, {4, 0, 4, 4, 16, 0}, {3, 20, 4, 1, 16, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE("queries " + std::to_string(c.queries) + " window " + std::to_string(c.window));
        const int positions = c.firstPosition + c.queries;
        const std::size_t width = std::size_t(c.heads) * c.headDim;
        auto queries = randomValues(std::size_t(c.queries) * width, 1);
        auto keys = randomValues(std::size_t(positions) * c.kvHeads * c.headDim, 2);
        auto values = randomValues(keys.size(), 3);
        auto gates = randomValues(queries.size(), 5);
        std::vector<float> plain(queries.size()), gated(queries.size());
        causalAttention(queries.data(), c.queries, c.firstPosition, keys.data(), values.data(), c.heads, c.kvHeads,
                        c.headDim, 0.25f, plain.data(), pool, c.window);
        causalAttention(queries.data(), c.queries, c.firstPosition, keys.data(), values.data(), c.heads, c.kvHeads,
                        c.headDim, 0.25f, gated.data(), pool, c.window, gates.data());
        for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(gated[i], plain[i] * sigmoid(gates[i])) << "entry " << i;
    }
}

// Attention against a plain double-precision softmax, over short contexts (one job per head) and
// long ones, where few queries split each head's positions into segments that are combined
// afterwards; with grouped key-value heads, sliding windows and gates. From 16 queries on (a
// prompt's) blocks of query rows go through the kernel table's `attentionRows` together: blocks
// whose last one is short, heads whose size no vector or tile divides, windows whose edges cut
// through the blocks of positions, and few blocks against many positions, which are then cut
// into parts.
TEST(Ops, AttentionMatchesAPlainSoftmaxOverShortAndLongContexts) {
    struct Case {
        int queries, positions, heads, kvHeads, window;
        bool gated;
        int headDim = 32;
    };
    const Case cases[] = {
        {1, 5, 4, 2, 0, false},    {1, 1000, 4, 2, 0, false}, {2, 1000, 4, 1, 0, true},
        {1, 1000, 8, 2, 300, false}, {1, 3000, 2, 2, 0, false}, {7, 600, 4, 2, 0, false},
        // A few segments of a few dozen positions, four query heads to a key-value head.
        {1, 100, 8, 2, 0, true},   {2, 70, 4, 1, 0, false},
        // Enough queries for a job per key-value head and query, short and windowed.
        {8, 20, 4, 2, 0, true},    {12, 200, 6, 2, 50, false},
        // Blocks of query rows: a prompt from its start, one after earlier positions, windowed.
        {64, 64, 8, 2, 0, true},   {40, 700, 4, 1, 0, false, 40}, {33, 600, 8, 1, 100, false, 24},
        {21, 300, 6, 2, 130, true, 20}, {16, 16, 1, 1, 0, false, 17},
        // Two blocks against thousands of positions, each cut into parts.
        {17, 5000, 2, 2, 0, true}, {16, 3000, 8, 2, 0, false},
        // Segments of a wider head and group than any case before, on the same thread: storage
        // that a decode step keeps from one call to the next must grow to it.
        {1, 500, 8, 1, 0, true, 64}, {2, 40, 8, 1, 0, false, 128},
    };
    ThreadPool pool(8);
    const float scale = 0.25f;
    for (const auto& c : cases) {
        SCOPED_TRACE("queries " + std::to_string(c.queries) + " positions " + std::to_string(c.positions) + " window " +
                     std::to_string(c.window) + " head size " + std::to_string(c.headDim));
        const int headDim = c.headDim;
        const int kvWidth = c.kvHeads * headDim;
        const auto queries = randomValues(std::size_t(c.queries) * c.heads * headDim, 1);
        const auto keys = randomValues(std::size_t(c.positions) * kvWidth, 2);
        const auto values = randomValues(std::size_t(c.positions) * kvWidth, 3);
        const auto gates = randomValues(queries.size(), 4);
        std::vector<float> out(queries.size());
        const int firstPosition = c.positions - c.queries;
        causalAttention(queries.data(), c.queries, firstPosition, keys.data(), values.data(), c.heads, c.kvHeads, headDim,
                        scale, out.data(), pool, c.window, c.gated ? gates.data() : nullptr);
        for (int t = 0; t < c.queries; ++t)
            for (int h = 0; h < c.heads; ++h) {
                const int end = firstPosition + t + 1, first = c.window > 0 ? std::max(0, end - c.window) : 0;
                const int kvHead = h / (c.heads / c.kvHeads);
                const float* q = queries.data() + (std::size_t(t) * c.heads + h) * headDim;
                std::vector<double> scores;
                double largest = -1e300;
                for (int p = first; p < end; ++p) {
                    double dot = 0;
                    for (int i = 0; i < headDim; ++i) dot += double(q[i]) * keys[std::size_t(p) * kvWidth + kvHead * headDim + i];
                    scores.push_back(dot * scale);
                    largest = std::max(largest, scores.back());
                }
                double sum = 0;
                for (auto& score : scores) sum += (score = std::exp(score - largest));
                for (int i = 0; i < headDim; ++i) {
                    double expected = 0;
                    for (int p = first; p < end; ++p)
                        expected += scores[std::size_t(p - first)] / sum * values[std::size_t(p) * kvWidth + kvHead * headDim + i];
                    const std::size_t index = (std::size_t(t) * c.heads + h) * headDim + i;
                    if (c.gated) expected *= 1.0 / (1.0 + std::exp(-double(gates[index])));
                    ASSERT_NEAR(out[index], expected, 1e-5) << "query " << t << " head " << h << " value " << i;
                }
            }
    }
}

// Work on the new queries and keys handed to the attention (their norms and rotations) runs in
// parts before any of them is attended: the output equals running the parts first, every part
// runs once, for a decode step's few queries (the parts inside the attention's job, with and
// without segments of the positions) and a prompt's many (a job of their own), on one thread
// and on several.
TEST(Ops, AttentionInputStepsRunOnceBeforeTheirRowsAreAttended) {
    struct Case {
        const char* name;
        int threads, queries, firstPosition, heads, kvHeads, window;
    };
    const Case cases[] = {{"one query, short context", 4, 1, 5, 8, 1, 0},
                          {"one query, positions in segments", 4, 1, 300, 8, 2, 0},
                          {"one query, sliding window", 15, 1, 600, 4, 1, 64},
                          {"few queries", 3, 5, 40, 4, 2, 0},
                          {"a prompt's queries", 4, 40, 10, 4, 2, 0},
                          {"one thread", 1, 2, 100, 4, 1, 0}};
    const int headDim = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPool pool(c.threads);
        const int positions = c.firstPosition + c.queries;
        const std::size_t queryWidth = std::size_t(c.heads) * headDim, kvWidth = std::size_t(c.kvHeads) * headDim;
        const auto queries = randomValues(std::size_t(c.queries) * queryWidth, 11);
        const auto keys = randomValues(std::size_t(positions) * kvWidth, 12);
        const auto values = randomValues(keys.size(), 13);
        // A part doubles one head of a query or of a new key: rows read before it would differ.
        const int perQuery = c.heads + c.kvHeads;
        const auto headOf = [&](std::vector<float>& q, std::vector<float>& k, int part) {
            const int t = part / perQuery, head = part % perQuery;
            float* row = head < c.heads ? q.data() + std::size_t(t) * queryWidth + std::size_t(head) * headDim
                                        : k.data() + std::size_t(c.firstPosition + t) * kvWidth +
                                              std::size_t(head - c.heads) * headDim;
            return row;
        };
        auto preparedQueries = queries, preparedKeys = keys;
        for (int part = 0; part < c.queries * perQuery; ++part) {
            float* row = headOf(preparedQueries, preparedKeys, part);
            for (int i = 0; i < headDim; ++i) row[i] *= 2.0f;
        }
        std::vector<float> expected(queries.size()), attended(queries.size(), -1.0f);
        causalAttention(preparedQueries.data(), c.queries, c.firstPosition, preparedKeys.data(), values.data(), c.heads,
                        c.kvHeads, headDim, 0.25f, expected.data(), pool, c.window);

        auto stepQueries = queries, stepKeys = keys;
        std::vector<std::atomic<int>> runs(std::size_t(c.queries * perQuery));
        const AttentionInputSteps steps{c.queries * perQuery, [&](int part) {
            runs[std::size_t(part)].fetch_add(1);
            float* row = headOf(stepQueries, stepKeys, part);
            for (int i = 0; i < headDim; ++i) row[i] *= 2.0f;
        }};
        causalAttention(stepQueries.data(), c.queries, c.firstPosition, stepKeys.data(), values.data(), c.heads, c.kvHeads,
                        headDim, 0.25f, attended.data(), pool, c.window, nullptr, &steps);
        for (std::size_t p = 0; p < runs.size(); ++p) ASSERT_EQ(runs[p].load(), 1) << "part " << p;
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(attended[i], expected[i]) << "entry " << i;
    }
}
