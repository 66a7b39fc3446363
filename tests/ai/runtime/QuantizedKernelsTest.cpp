// Quantized formats and kernels: quantize -> dequantize round trips at each bit width, and every
// SIMD kernel against its scalar version on the same data (with block edges and odd lengths).
// To add a case, add a row to the tables below.

#include "ai/runtime/Activations.h"
#include "ai/runtime/HalfFloat.h"
#include "ai/runtime/Kernels.h"
#include "ai/runtime/KernelsPrefetch.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/QuantizedFormat.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>

using namespace tanvo::runtime;

namespace {

// How far the integer kernels may move one input of a group whose largest magnitude is
// `largest`, for a table whose `gemmInputLevels` are `levels`: half a step (max|x| / levels),
// nothing where the table keeps its inputs in float (0).
double inputRounding(double largest, int levels) { return levels > 0 ? largest / (2.0 * levels) * 1.001 : 0.0; }

std::vector<float> randomValues(std::size_t count, unsigned seed, float spread = 1.0f) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, spread);
    std::vector<float> values(count);
    for (auto& v : values) v = normal(generator);
    return values;
}

struct SchemeCase {
    int bits;
    int groupSize;
    int columns;
};

const SchemeCase schemeCases[] = {
    {4, 64, 128}, {4, 32, 96}, {4, 128, 256}, {6, 64, 192}, {6, 32, 64}, {8, 64, 128}, {8, 32, 160}, {8, 128, 128},
    // Several 64-byte blocks of the AVX-512 kernels, with 1 or 2 groups per block, or one group
    // over two blocks; runs of four blocks folded together (4 bits in groups of 64), one or two.
    {4, 64, 384}, {4, 128, 512}, {8, 32, 192}, {8, 128, 256}, {4, 64, 512}, {4, 64, 1024},
    // 6 bits in runs of 64 values and a last run of 32 (groups of 96).
    {6, 64, 256}, {6, 96, 192}, {6, 128, 384},
    // The AVX2 4-bit matrix-vector kernel takes groups eight at a time: whole runs of eight and
    // a last run of two.
    {4, 64, 640}, {4, 128, 1280},
};

}  // namespace

// Scales and biases are held as half floats: every half converts back to itself, and a float
// between two neighbours goes to the nearer one (ties to the even one), subnormals included.
TEST(HalfFloat, ConversionRoundsToNearestEven) {
    for (std::uint32_t h = 0; h < 0x10000u; ++h) {
        const auto half = std::uint16_t(h);
        const float value = halfToFloat(half);
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(value))));
            continue;
        }
        ASSERT_EQ(floatToHalf(value), half) << "half " << h;
        if ((h & 0x7fffu) >= 0x7bffu) continue;  // the largest finite magnitude has no finite neighbour
        const auto next = std::uint16_t(h + 1);
        const float middle = (value + halfToFloat(next)) / 2;
        ASSERT_EQ(floatToHalf(middle), (h & 1u) ? next : half) << "half " << h;
        ASSERT_EQ(floatToHalf(std::nextafter(middle, value)), half) << "half " << h;
        ASSERT_EQ(floatToHalf(std::nextafter(middle, 2 * middle - value)), next) << "half " << h;
    }
    EXPECT_EQ(floatToHalf(65519.0f), 0x7bffu);
    EXPECT_EQ(floatToHalf(65520.0f), 0x7c00u);
    EXPECT_EQ(floatToHalf(-1e9f), 0xfc00u);
    EXPECT_EQ(floatToHalf(1e-9f), 0x0000u);
}

TEST(QuantizedFormat, RoundTripStaysWithinHalfAStep) {
    for (const auto& row : schemeCases) {
        SCOPED_TRACE(std::to_string(row.bits) + " bits, group " + std::to_string(row.groupSize));
        const int rows = 5;
        auto values = randomValues(std::size_t(rows) * row.columns, 7);
        QuantizationScheme scheme{row.bits, row.groupSize};
        ASSERT_TRUE(isSupportedScheme(scheme, row.columns));
        auto matrix = quantizeMatrix(values.data(), rows, row.columns, scheme);
        EXPECT_EQ(int(matrix.ownedPacked.size()), rows * row.columns * row.bits / 32);
        auto restored = dequantizeMatrix(matrix);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < row.columns; ++c) {
                float step = matrix.scale(std::size_t(r) * matrix.groupsPerRow() + std::size_t(c / row.groupSize));
                float error = std::fabs(restored[std::size_t(r) * row.columns + c] - values[std::size_t(r) * row.columns + c]);
                ASSERT_LE(error, step * 0.5f + 1e-6f) << "row " << r << " column " << c;
            }
        // The low extreme of each group is its bias, up to the rounding of the stored half float.
        for (int g = 0; g < row.columns / row.groupSize; ++g) {
            const float* group = values.data() + g * row.groupSize;
            float low = *std::min_element(group, group + row.groupSize);
            float restoredLow = *std::min_element(restored.begin() + g * row.groupSize,
                                                  restored.begin() + (g + 1) * row.groupSize);
            EXPECT_NEAR(restoredLow, low, std::fabs(low) / 1024.0f + 1e-6f);
        }
    }
}

TEST(QuantizedFormat, SixBitValuesStraddleWordBoundaries) {
    // 16 six-bit values fill exactly three words; value 5 spans bits 30..35.
    std::vector<std::uint32_t> words(3, 0);
    std::vector<float> scales(1), biases(1);
    std::vector<float> values(32);
    for (int i = 0; i < 32; ++i) values[i] = float(i % 64);
    values[0] = 0;
    values[31] = 63;
    std::vector<std::uint32_t> packed(6);
    quantizeRow(values.data(), 32, {6, 32}, packed.data(), scales.data(), biases.data());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(quantizedValue(packed.data(), i, 6), unsigned(std::lround(values[i])));
}

TEST(QuantizedFormat, UnsupportedSchemesAreRejected) {
    EXPECT_FALSE(isSupportedScheme({4, 64}, 96));   // columns not a multiple of the group
    EXPECT_FALSE(isSupportedScheme({4, 48}, 96));   // group not a multiple of 32
    EXPECT_FALSE(isSupportedScheme({9, 64}, 128));  // more than 8 bits
    EXPECT_TRUE(isSupportedScheme({6, 64}, 128));
}

// Each SIMD table (AVX2, and AVX-512 where the CPU has it) against the scalar one.
TEST(Kernels, SimdMatchesScalar) {
    std::vector<const KernelTable*> tables;
    for (const KernelTable* table : {avx2Kernels(), avx512Kernels()})
        if (table) tables.push_back(table);
    if (tables.empty()) GTEST_SKIP() << "this CPU has no AVX2/FMA";
    for (const KernelTable* fast : tables) {
        SCOPED_TRACE(fast->name);
        const KernelTable& scalar = scalarKernels();
        for (int n : {1, 7, 8, 15, 31, 33, 64, 100, 257}) {
            SCOPED_TRACE("length " + std::to_string(n));
            auto a = randomValues(n, 1), b = randomValues(n, 2);
            EXPECT_NEAR(fast->dot(a.data(), b.data(), n), scalar.dot(a.data(), b.data(), n), 1e-4f * n);
            auto y1 = b, y2 = b;
            fast->axpy(0.5f, a.data(), y1.data(), n);
            scalar.axpy(0.5f, a.data(), y2.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_NEAR(y1[i], y2[i], 1e-6f);
            auto weight = randomValues(n, 3);
            std::vector<float> o1(n), o2(n);
            fast->rmsNorm(a.data(), weight.data(), 1e-6f, n, o1.data());
            scalar.rmsNorm(a.data(), weight.data(), 1e-6f, n, o2.data());
            for (int i = 0; i < n; ++i) ASSERT_NEAR(o1[i], o2[i], 1e-4f);
        }
        for (const auto& row : schemeCases) {
            SCOPED_TRACE(std::to_string(row.bits) + " bits, group " + std::to_string(row.groupSize));
            QuantizationScheme scheme{row.bits, row.groupSize};
            // Seven rows: the many-row kernel's tiles of four, two and one.
            const int rows = 7;
            auto values = randomValues(std::size_t(row.columns) * rows, 11);
            auto matrix = quantizeMatrix(values.data(), rows, row.columns, scheme);
            auto x = randomValues(row.columns, 12);
            std::vector<float> groupSums(row.columns / row.groupSize, 0);
            for (int c = 0; c < row.columns; ++c) groupSums[c / row.groupSize] += x[c];
            std::vector<float> preparedFast(row.columns), preparedScalar(row.columns);
            fast->prepareInput(x.data(), row.columns, scheme, preparedFast.data(), 0, row.columns);
            scalar.prepareInput(x.data(), row.columns, scheme, preparedScalar.data(), 0, row.columns);
            auto dense = dequantizeMatrix(matrix);
            const int levels = fast->gemmInputLevels(scheme, row.columns);
            std::vector<float> many(rows);
            fast->quantizedDotRows(matrix.row(0), matrix.rowScaleBias(0), rows, preparedFast.data(), groupSums.data(),
                                   row.columns, scheme, many.data());
            for (int r = 0; r < rows; ++r) {
                float expected = 0;
                for (int c = 0; c < row.columns; ++c) expected += dense[std::size_t(r) * row.columns + c] * x[c];
                float viaScalar = scalar.quantizedDot(matrix.row(r), matrix.rowScaleBias(r), preparedScalar.data(),
                                                      groupSums.data(), row.columns, scheme);
                float viaFast = fast->quantizedDot(matrix.row(r), matrix.rowScaleBias(r), preparedFast.data(),
                                                   groupSums.data(), row.columns, scheme);
                // The integer kernels round the input per group to the table's levels: each input
                // is off by at most half a step, weighted by its weight.
                double rounding = 0;
                for (int c = 0; c < row.columns; ++c) {
                    float largest = 0;
                    for (int i = c / row.groupSize * row.groupSize; i < (c / row.groupSize + 1) * row.groupSize; ++i)
                        largest = std::max(largest, std::fabs(x[i]));
                    rounding += std::fabs(dense[std::size_t(r) * row.columns + c]) * inputRounding(largest, levels);
                }
                EXPECT_NEAR(viaScalar, expected, 1e-3f);
                EXPECT_NEAR(viaFast, expected, 1e-3 + rounding);
                if (fast != avx2Kernels() && !(row.bits == 4 && row.groupSize % 64 != 0)) {
                    // The same integer input as the AVX2 integer path (which 4-bit groups of 32
                    // do not take): equal up to float rounding.
                    EXPECT_EQ(levels, avx2Kernels()->gemmInputLevels(scheme, row.columns));
                    std::vector<float> preparedAvx2(row.columns);
                    avx2Kernels()->prepareInput(x.data(), row.columns, scheme, preparedAvx2.data(), 0, row.columns);
                    EXPECT_NEAR(viaFast, avx2Kernels()->quantizedDot(matrix.row(r), matrix.rowScaleBias(r), preparedAvx2.data(),
                                                                     groupSums.data(), row.columns, scheme),
                                1e-5f * (1 + std::fabs(viaFast)));
                }
                EXPECT_NEAR(many[std::size_t(r)], viaFast, 1e-5f * (1 + std::fabs(viaFast))) << "row " << r << " of " << rows;
                std::vector<float> rowFast(row.columns), rowScalar(row.columns);
                fast->dequantizeRow(matrix.row(r), matrix.rowScaleBias(r), row.columns, scheme, rowFast.data());
                scalar.dequantizeRow(matrix.row(r), matrix.rowScaleBias(r), row.columns, scheme, rowScalar.data());
                for (int c = 0; c < row.columns; ++c) ASSERT_NEAR(rowFast[c], rowScalar[c], 1e-6f) << c;
            }
        }
    }
}

// An input prepared in parts, last part first (as threads that share the preparation may do
// it), is the input prepared whole, on every table and layout.
TEST(Kernels, InputPreparedInPartsEqualsWhole) {
    std::vector<const KernelTable*> tables{&scalarKernels()};
    for (const KernelTable* table : {avx2Kernels(), avx512Kernels()})
        if (table) tables.push_back(table);
    for (const KernelTable* table : tables)
        for (const auto& row : schemeCases) {
            const QuantizationScheme scheme{row.bits, row.groupSize};
            SCOPED_TRACE(std::string(table->name) + " " + std::to_string(row.bits) + " bits, group " +
                         std::to_string(row.groupSize) + ", " + std::to_string(row.columns) + " columns");
            auto x = randomValues(std::size_t(row.columns), 13);
            std::vector<float> whole(std::size_t(row.columns)), parts(std::size_t(row.columns));
            table->prepareInput(x.data(), row.columns, scheme, whole.data(), 0, row.columns);
            const int part = preparedPartColumns(scheme);
            for (int begin = (row.columns - 1) / part * part; begin >= 0; begin -= part)
                table->prepareInput(x.data(), row.columns, scheme, parts.data(), begin, std::min(row.columns, begin + part));
            ASSERT_EQ(std::memcmp(whole.data(), parts.data(), sizeof(float) * whole.size()), 0);
        }
}

// A kernel reading tiles of rows asks the cache for every line of the tiles ahead of it once:
// never twice, never for a line it has read or for another row of the tile it is reading, at
// least the distance ahead (short rows: the distance for every row of the tile), and, past the
// first tiles (which nothing before them fetched), for every line. Rows longer than the
// distance, as long as it, shorter (several tiles ahead), single-row tiles, and the (scale, bias)
// pairs' fetches of 32 bytes a run of four blocks.
TEST(Kernels, TileFetchesAskForEveryLineAheadOnce) {
    struct Case {
        std::size_t rowBytes;
        int tileRows;
        std::size_t distance, step;
    };
    const Case cases[] = {{3072, 4, 2048, 64}, {6144, 2, 2048, 64}, {2048, 4, 2048, 64}, {768, 4, 2048, 64},
                          {768, 1, 2048, 64},  {1024, 2, 2048, 64}, {96, 4, 256, 32}};
    constexpr std::size_t tiles = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rowBytes) + " bytes a row, tiles of " + std::to_string(c.tileRows) + ", " +
                     std::to_string(c.distance) + " ahead");
        const TileFetch fetch(c.rowBytes, c.tileRows, c.distance);
        const std::size_t tileBytes = c.rowBytes * std::size_t(c.tileRows);
        // The first tile every line of which some earlier tile asks for.
        const std::size_t firstCovered = (c.distance + c.rowBytes - 1) / c.rowBytes;
        std::vector<std::uint8_t> matrix((tiles + firstCovered + 1) * tileBytes);
        std::vector<int> asked(matrix.size() / c.step);
        for (std::size_t t = 0; t < tiles; ++t)
            for (int r = 0; r < c.tileRows; ++r) {
                const std::size_t rowStart = t * tileBytes + std::size_t(r) * c.rowBytes;
                for (std::size_t offset = 0; offset < c.rowBytes; offset += c.step) {
                    const std::ptrdiff_t at = fetch.at(matrix.data() + rowStart, offset) - matrix.data();
                    ASSERT_GE(at, 0);
                    const auto where = std::size_t(at);
                    ASSERT_LT(where, matrix.size());
                    ASSERT_EQ(where % c.step, 0u);
                    const bool laterInRow = where > rowStart + offset && where < rowStart + c.rowBytes;
                    ASSERT_TRUE(laterInRow || where >= (t + 1) * tileBytes) << "tile " << t << " row " << r << " at " << offset;
                    const std::size_t leastAhead = c.rowBytes <= c.distance ? c.distance * std::size_t(c.tileRows) : c.distance;
                    ASSERT_GE(where - (rowStart + offset), leastAhead) << "tile " << t << " row " << r << " at " << offset;
                    ++asked[where / c.step];
                }
            }
        for (std::size_t i = 0; i < tiles * tileBytes / c.step; ++i) {
            ASSERT_LE(asked[i], 1) << "byte " << i * c.step;
            if (i * c.step >= firstCovered * tileBytes) {
                ASSERT_EQ(asked[i], 1) << "byte " << i * c.step;
            }
        }
    }
}

// The attention kernels of every table against a double-precision reference, for groups of heads
// that do and do not fill the four-head blocks, head sizes with partial vectors, position counts
// across the value tiles, and rows spaced wider than a head.
TEST(Kernels, AttentionKernelsMatchReference) {
    std::vector<const KernelTable*> tables{&scalarKernels()};
    for (const KernelTable* table : {avx2Kernels(), avx512Kernels()})
        if (table) tables.push_back(table);
    for (const KernelTable* table : tables)
        for (int group : {1, 3, 4, 5, 8})
            for (int headDim : {8, 20, 40, 256})
                for (int count : {1, 17, 40}) {
                    SCOPED_TRACE(std::string(table->name) + " group " + std::to_string(group) + " head " +
                                 std::to_string(headDim) + " positions " + std::to_string(count));
                    const std::size_t stride = std::size_t(headDim) * 2 + 3;
                    auto queries = randomValues(std::size_t(group) * headDim, 21), rows = randomValues(stride * count, 22),
                         weights = randomValues(std::size_t(group) * count, 23), start = randomValues(std::size_t(group) * headDim, 24);
                    std::vector<float> scores(std::size_t(group) * count), out = start;
                    table->attentionScores(queries.data(), group, rows.data(), rows.data(), stride, headDim, count, 0.5f,
                                           scores.data());
                    table->attentionValues(weights.data(), group, rows.data(), stride, headDim, count, out.data());
                    for (int g = 0; g < group; ++g)
                        for (int p = 0; p < count; ++p) {
                            double dot = 0;
                            for (int i = 0; i < headDim; ++i) dot += double(queries[std::size_t(g) * headDim + i]) * rows[p * stride + i];
                            ASSERT_NEAR(scores[std::size_t(g) * count + p], 0.5 * dot, 1e-4) << "head " << g << " position " << p;
                        }
                    for (int g = 0; g < group; ++g)
                        for (int i = 0; i < headDim; ++i) {
                            double expected = start[std::size_t(g) * headDim + i];
                            for (int p = 0; p < count; ++p) expected += double(weights[std::size_t(g) * count + p]) * rows[p * stride + i];
                            ASSERT_NEAR(out[std::size_t(g) * headDim + i], expected, 1e-4) << "head " << g << " entry " << i;
                        }
                }
}

// One step of the gated delta rule on every table against a double-precision reference, for
// head sizes with and without a partial last vector of the key, and runs of one row to many in
// the state's tiles of rows (rows that fill the tiles and rows that end mid-tile, whose missing
// rows' floats stay untouched).
TEST(Kernels, DeltaRuleMatchesReference) {
    std::vector<const KernelTable*> tables{&scalarKernels()};
    for (const KernelTable* table : {avx2Kernels(), avx512Kernels()})
        if (table) tables.push_back(table);
    for (const KernelTable* table : tables)
        for (int n : {3, 8, 40, 128})
            for (int rows : {1, 5, 16, 32, 37}) {
                SCOPED_TRACE(std::string(table->name) + " n=" + std::to_string(n) + " rows=" + std::to_string(rows));
                const int tiles = (rows + deltaRuleTileRows - 1) / deltaRuleTileRows;
                auto state = randomValues(std::size_t(tiles) * deltaRuleTileRows * n, 3), key = randomValues(n, 4),
                     query = randomValues(n, 5), values = randomValues(rows, 6);
                const auto before = state;
                const float beta = 0.7f, decay = 0.9f;
                std::vector<double> expectedState(state.begin(), state.end());
                std::vector<double> expectedOut(static_cast<std::size_t>(rows));
                for (int r = 0; r < rows; ++r) {
                    const auto element = [&](int i) -> double& { return expectedState[deltaRuleIndex(r, i, n)]; };
                    double keyDot = 0;
                    for (int i = 0; i < n; ++i) keyDot += decay * element(i) * key[i];
                    const double delta = (values[r] - keyDot) * beta;
                    double queryDot = 0;
                    for (int i = 0; i < n; ++i) {
                        element(i) = decay * element(i) + delta * key[i];
                        queryDot += element(i) * query[i];
                    }
                    expectedOut[std::size_t(r)] = queryDot;
                }
                std::vector<float> out(std::size_t(rows) + 1, -5.0f);
                table->deltaRule(state.data(), rows, n, key.data(), query.data(), values.data(), beta, decay, out.data());
                for (int r = 0; r < tiles * deltaRuleTileRows; ++r)
                    for (int i = 0; i < n; ++i) {
                        const std::size_t index = deltaRuleIndex(r, i, n);
                        if (r >= rows) ASSERT_EQ(state[index], before[index]) << "missing row " << r;
                        else
                            ASSERT_NEAR(state[index], expectedState[index], 2e-5 * (1 + std::fabs(expectedState[index])))
                                << "row " << r << " element " << i;
                    }
                for (int r = 0; r < rows; ++r)
                    ASSERT_NEAR(out[std::size_t(r)], expectedOut[std::size_t(r)], 1e-4 * (1 + std::fabs(expectedOut[std::size_t(r)])))
                        << "row " << r;
                EXPECT_EQ(out[std::size_t(rows)], -5.0f);
            }
}

// Many inputs at once against one input at a time: every table's matrix-matrix kernel gives
// each row and input what its own `quantizedDot` gives on the same prepared input, writes only
// its rows x inputs of the output, and the AVX2 and AVX-512 kernels (same int16 inputs) agree.
TEST(Kernels, QuantizedGemmMatchesOneInputAtATime) {
    struct Case {
        int bits, groupSize, columns, rows, tokens;
        // Weights at the top of their range and inputs of one magnitude: the largest integer sums
        // the kernels add up, negative for every other input.
        bool largest = false;
    };
    const Case cases[] = {
        // 4 bits in groups of 64 in tiles of eight rows, the rows in the lanes: a single input,
        // whole and partial tiles of rows and of inputs, groups over several blocks.
        {4, 64, 64, 1, 1},      {4, 64, 192, 9, 1},      {4, 64, 256, 8, 4},   {4, 64, 128, 15, 5},
        {4, 64, 320, 16, 6},    {4, 64, 128, 17, 2},     {4, 128, 384, 11, 3}, {4, 256, 512, 23, 9},
        {4, 64, 256, 8, 3, true}, {4, 128, 256, 13, 4, true},
        {4, 64, 128, 1, 3},     {4, 64, 384, 5, 9},      {4, 128, 512, 3, 7},  {4, 256, 1024, 2, 13},
        // Wide rows, multiplied a run of blocks at a time.
        {4, 64, 4096, 3, 11},   {8, 64, 4096, 2, 10},    {8, 32, 192, 4, 5},   {8, 128, 256, 3, 17},
        // 4 bits in groups of 64, the rows in the lanes: vectors of 16 rows, whole, partial and in
        // pairs, against tiles of 6, 4, 2 and 1 inputs.
        {4, 64, 512, 4, 19},    {4, 64, 2048, 3, 21},    {4, 64, 1536, 2, 33},  {4, 64, 256, 37, 23},
        {4, 64, 128, 48, 13},
        // Not whole 128-value blocks, and 6 bits: the AVX-512 table hands these to the AVX2 kernel.
        {4, 64, 192, 3, 9},     {6, 64, 192, 2, 4},      {6, 32, 320, 3, 9},
        // No packed kernel: one quantizedDot per row and input.
        {4, 32, 96, 3, 5},
    };
    std::vector<const KernelTable*> tables = {&scalarKernels()};
    for (const KernelTable* table : {avx2Kernels(), avx512Kernels()})
        if (table) tables.push_back(table);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, group " + std::to_string(c.groupSize) + ", " +
                     std::to_string(c.columns) + " columns, " + std::to_string(c.rows) + " rows, " +
                     std::to_string(c.tokens) + " inputs" + (c.largest ? ", largest sums" : ""));
        const QuantizationScheme scheme{c.bits, c.groupSize};
        auto values = randomValues(std::size_t(c.rows) * c.columns, 31);
        // Inputs of varied size, so that the int16 steps differ from group to group.
        auto x = randomValues(std::size_t(c.tokens) * c.columns, 32);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] *= 0.25f + float(i / std::size_t(c.groupSize) % 5);
        if (c.largest) {
            // One weight of each group at the bottom of the range, the others at its top.
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = i % std::size_t(c.groupSize) == 0 ? -1.0f : 2.0f;
            for (std::size_t i = 0; i < x.size(); ++i) x[i] = i / std::size_t(c.columns) % 2 ? -3.0f : 3.0f;
        }
        const auto matrix = quantizeMatrix(values.data(), c.rows, c.columns, scheme);
        const auto dense = dequantizeMatrix(matrix);
        const int groups = c.columns / c.groupSize;
        std::vector<float> sums(std::size_t(c.tokens) * groups, 0);
        for (int t = 0; t < c.tokens; ++t)
            for (int j = 0; j < c.columns; ++j) sums[std::size_t(t) * groups + j / c.groupSize] += x[std::size_t(t) * c.columns + j];
        const std::size_t stride = std::size_t(c.rows) + 3;
        std::vector<std::vector<float>> results;
        std::vector<double> magnitudes(std::size_t(c.tokens) * stride, 0.0);
        // Per input and row: the sum over the row of |weight| * max|x| of the weight's group.
        std::vector<double> weightedLargest(std::size_t(c.tokens) * stride, 0.0);
        for (int t = 0; t < c.tokens; ++t)
            for (int r = 0; r < c.rows; ++r)
                for (int j = 0; j < c.columns; ++j) {
                    const float* group = x.data() + std::size_t(t) * c.columns + j / c.groupSize * c.groupSize;
                    float largest = 0;
                    for (int i = 0; i < c.groupSize; ++i) largest = std::max(largest, std::fabs(group[i]));
                    weightedLargest[std::size_t(t) * stride + r] += std::fabs(dense[std::size_t(r) * c.columns + j]) * largest;
                }
        for (const KernelTable* table : tables) {
            SCOPED_TRACE(table->name);
            std::vector<float> prepared(std::size_t(c.tokens) * c.columns);
            for (int t = 0; t < c.tokens; ++t)
                table->prepareInput(x.data() + std::size_t(t) * c.columns, c.columns, scheme,
                                    prepared.data() + std::size_t(t) * c.columns, 0, c.columns);
            std::vector<float> out(std::size_t(c.tokens) * stride, -7.0f);
            table->quantizedGemm(matrix.row(0), matrix.rowScaleBias(0), c.rows, prepared.data(), sums.data(), c.tokens,
                                 c.columns, scheme, out.data(), stride);
            for (int t = 0; t < c.tokens; ++t) {
                const float* p = prepared.data() + std::size_t(t) * c.columns;
                for (int r = 0; r < c.rows; ++r) {
                    const float one = table->quantizedDot(matrix.row(r), matrix.rowScaleBias(r), p,
                                                          sums.data() + std::size_t(t) * groups, c.columns, scheme);
                    double plain = 0, magnitude = 0;
                    for (int j = 0; j < c.columns; ++j) {
                        const double term = double(dense[std::size_t(r) * c.columns + j]) * x[std::size_t(t) * c.columns + j];
                        plain += term;
                        magnitude += std::fabs(term);
                    }
                    magnitudes[std::size_t(t) * stride + r] = magnitude;
                    const float got = out[std::size_t(t) * stride + r];
                    // One input at a time and many read the same prepared (rounded) input, so
                    // they agree up to float rounding; against the plain product, each input is
                    // off by at most half its step at the table's levels.
                    const double weighted = weightedLargest[std::size_t(t) * stride + r];
                    const double rounding = weighted * inputRounding(1.0, table->gemmInputLevels(scheme, c.columns));
                    ASSERT_NEAR(got, one, 2e-6 * magnitude + 1e-5) << "input " << t << " row " << r;
                    ASSERT_NEAR(got, plain, 1e-4 * magnitude + 1e-4 + rounding) << "input " << t << " row " << r;
                }
                for (std::size_t r = std::size_t(c.rows); r < stride; ++r) ASSERT_EQ(out[std::size_t(t) * stride + r], -7.0f);
            }
            results.push_back(std::move(out));
        }
        // Where both cover a layout, the AVX-512 and AVX2 kernels round the inputs alike, and
        // their products agree up to float rounding.
        if (results.size() == 3 && avx512Kernels()->gemmCovers(scheme, c.columns)) {
            EXPECT_TRUE(avx2Kernels()->gemmCovers(scheme, c.columns));
            EXPECT_EQ(avx512Kernels()->gemmInputLevels(scheme, c.columns), avx2Kernels()->gemmInputLevels(scheme, c.columns));
            for (std::size_t i = 0; i < results[1].size(); ++i)
                ASSERT_NEAR(results[2][i], results[1][i], 2e-6 * magnitudes[i] + 1e-5) << i;
        }
    }
    EXPECT_FALSE(scalarKernels().gemmCovers({4, 64}, 128));
    if (const KernelTable* avx2 = avx2Kernels()) {
        EXPECT_TRUE(avx2->gemmCovers({6, 32}, 96));
        EXPECT_FALSE(avx2->gemmCovers({4, 32}, 96));
    }
    if (const KernelTable* avx512 = avx512Kernels()) {
        EXPECT_TRUE(avx512->gemmCovers({4, 64}, 2048));
        EXPECT_FALSE(avx512->gemmCovers({4, 32}, 2048));
        // Not whole 128-value blocks: prepared as for the AVX2 kernel, and multiplied by it.
        EXPECT_TRUE(avx512->gemmCovers({4, 64}, 192));
    }
}

TEST(Kernels, ThreadedMatmulMatchesPlainProduct) {
    ThreadPool pool(4);
    const int rows = 67;
    struct Case {
        const char* name;
        int bits;
        int tokens;
        int columns = 128;
    };
    const Case cases[] = {{"dense 1", 0, 1},  {"dense 5", 0, 5},   {"dense 12", 0, 12},  {"4-bit 1", 4, 1},
                          {"4-bit 2", 4, 2},  {"4-bit 3", 4, 3},   {"4-bit 9", 4, 9},    {"4-bit 70", 4, 70},
                          {"6-bit 1", 6, 1},  {"6-bit 9", 6, 9},   {"8-bit 3", 8, 3},    {"8-bit 16", 8, 16},
                          // Inputs long enough for the threads to prepare them in several parts,
                          // the last one shorter.
                          {"4-bit 1, long", 4, 1, 1536}, {"4-bit 2, long", 4, 2, 1600}, {"8-bit 1, long", 8, 1, 1600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int columns = c.columns;
        auto values = randomValues(std::size_t(rows) * columns, 21);
        WeightMatrix w;
        w.rows = rows;
        w.columns = columns;
        std::vector<float> reference;
        if (c.bits) {
            w.quantized = quantizeMatrix(values.data(), rows, columns, {c.bits, 64});
            reference = dequantizeMatrix(w.quantized);
        } else {
            w.dense = values;
            reference = values;
        }
        w.bias = randomValues(rows, 5);
        auto x = randomValues(std::size_t(c.tokens) * columns, 22);
        std::vector<float> y(std::size_t(c.tokens) * rows);
        matmul(w, x.data(), c.tokens, y.data(), pool);
        for (int t = 0; t < c.tokens; ++t)
            for (int r = 0; r < rows; ++r) {
                double expected = w.bias[r], requantization = 0;
                for (int k = 0; k < columns; ++k) {
                    const float* group = x.data() + std::size_t(t) * columns + k / 64 * 64;
                    float largest = 0;
                    for (int i = 0; i < 64; ++i) largest = std::max(largest, std::fabs(group[i]));
                    expected += double(reference[std::size_t(r) * columns + k]) * x[std::size_t(t) * columns + k];
                    // The quantized kernels round each input to the table's levels.
                    if (c.bits)
                        requantization += std::fabs(reference[std::size_t(r) * columns + k]) *
                                          inputRounding(largest, kernels().gemmInputLevels({c.bits, 64}, columns));
                }
                ASSERT_NEAR(y[std::size_t(t) * rows + r], expected, 2e-3 + requantization) << "token " << t << " row " << r;
            }
        // A late duplicate of a chunk may still read `w` after the product returned: the matrix
        // may go only once the pool is idle.
        pool.waitUntilIdle();
    }
}

// Several matrices over one input in one job: matrices of other sizes and bit widths must each
// get their own rows and their own prepared input.
TEST(Kernels, FusedMatmulMatchesEachProductAlone) {
    ThreadPool pool(4);
    const int columns = 256;
    struct Shape {
        int rows;
        int bits;
    };
    // The last one is dense (bits 0).
    const Shape shapes[] = {{67, 4}, {300, 8}, {1, 4}, {130, 6}, {40, 0}};
    std::vector<WeightMatrix> matrices;
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        WeightMatrix w;
        w.rows = shapes[i].rows;
        w.columns = columns;
        auto values = randomValues(std::size_t(w.rows) * columns, 40 + unsigned(i));
        if (shapes[i].bits) w.quantized = quantizeMatrix(values.data(), w.rows, columns, {shapes[i].bits, 64});
        else w.dense = values;
        if (i == 1) w.bias = randomValues(std::size_t(w.rows), 9);
        matrices.push_back(std::move(w));
    }
    // With the dense matrix every matrix goes its own way; without it, the quantized ones go
    // through one job (of the matrix-vector or the matrix-matrix kernels).
    struct Run {
        int tokens;
        std::size_t matrices;
    };
    for (const Run run : {Run{1, 4}, Run{2, 4}, Run{2, 5}, Run{5, 5}, Run{5, 4}, Run{19, 4}}) {
        const int tokens = run.tokens;
        SCOPED_TRACE("tokens " + std::to_string(tokens) + ", matrices " + std::to_string(run.matrices));
        auto x = randomValues(std::size_t(tokens) * columns, 23);
        std::vector<std::vector<float>> fused(run.matrices), alone(run.matrices);
        std::vector<MatmulTarget> targets;
        for (std::size_t i = 0; i < run.matrices; ++i) {
            fused[i].assign(std::size_t(tokens) * matrices[i].rows, -1.0f);
            alone[i].assign(fused[i].size(), 0.0f);
            targets.push_back({&matrices[i], fused[i].data()});
            matmul(matrices[i], x.data(), tokens, alone[i].data(), pool);
        }
        matmul(targets, x.data(), tokens, pool);
        for (std::size_t i = 0; i < run.matrices; ++i)
            for (std::size_t j = 0; j < fused[i].size(); ++j) ASSERT_EQ(fused[i][j], alone[i][j]) << "matrix " << i << " entry " << j;
    }
    pool.waitUntilIdle();
}

// The gated half of an MLP in one job: each row of the result is the activation of the gate row
// times the up row, exactly as the two products followed by the element-wise step give it, at
// row counts that end inside a block, with gate and up of different bit widths (each then
// needs its own prepared input), and with enough rows that a thread's share holds several blocks
// (each share reads its gate rows before its up rows).
TEST(Kernels, GatedMatmulMatchesProductsThenActivation) {
    ThreadPool pool(4);
    const int columns = 256;
    struct Case {
        const char* name;
        int rows;
        int gateBits, upBits;
        int tokens;
        ActivationMultiply activation;
    };
    const auto silu = activations().siluMultiply, gelu = activations().geluMultiply;
    const Case cases[] = {{"silu 4/4 1", 67, 4, 4, 1, silu},  {"silu 4/8 2", 300, 4, 8, 2, silu},
                          {"gelu 6/4 1", 130, 6, 4, 1, gelu}, {"one row", 1, 4, 4, 1, silu},
                          {"row path 5", 67, 4, 4, 5, silu},  {"block path 9", 67, 8, 4, 9, gelu},
                          {"many blocks a share", 4001, 4, 4, 1, gelu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WeightMatrix gate, up;
        for (auto* w : {&gate, &up}) {
            w->rows = c.rows;
            w->columns = columns;
            auto values = randomValues(std::size_t(c.rows) * columns, w == &gate ? 50 : 51);
            w->quantized = quantizeMatrix(values.data(), c.rows, columns, {w == &gate ? c.gateBits : c.upBits, 64});
        }
        up.bias = randomValues(std::size_t(c.rows), 12);
        auto x = randomValues(std::size_t(c.tokens) * columns, 24);
        std::vector<float> gateAlone(std::size_t(c.tokens) * c.rows), upAlone(gateAlone.size()), fused(gateAlone.size(), -7.0f);
        matmul(gate, x.data(), c.tokens, gateAlone.data(), pool);
        matmul(up, x.data(), c.tokens, upAlone.data(), pool);
        gatedMatmul(gate, up, c.activation, x.data(), c.tokens, fused.data(), pool);
        std::vector<float> expected(fused.size());
        c.activation(gateAlone.data(), upAlone.data(), expected.data(), expected.size());
        for (std::size_t j = 0; j < fused.size(); ++j) ASSERT_EQ(fused[j], expected[j]) << "entry " << j;
        pool.waitUntilIdle();  // before `gate` and `up` go (see above)
    }
}

// A product with an element-wise step in its jobs (capped logits, or a gate by values the caller
// has at a stride of their own, as a per-layer input) gives exactly the product followed by the
// step: on the matrix-vector path (the step within each job, over row counts that end inside a
// block) and on the paths of more inputs and of float weights (a pass after).
TEST(Kernels, FinishedMatmulMatchesTheProductThenTheStep) {
    ThreadPool pool(4);
    const int columns = 256;
    struct Case {
        const char* name;
        int rows, tokens;
        bool quantized;
    };
    const Case cases[] = {{"one input", 67, 1, true},          {"two inputs", 300, 2, true},
                          {"many blocks a share", 4001, 1, true}, {"row path", 67, 5, true},
                          {"block path", 130, 9, true},           {"float weights", 67, 1, false}};
    const auto softCap = activations().softCap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WeightMatrix w;
        w.rows = c.rows;
        w.columns = columns;
        auto values = randomValues(std::size_t(c.rows) * columns, 60);
        // Large enough that the cap bends them.
        for (auto& v : values) v *= 20.0f;
        if (c.quantized) w.quantized = quantizeMatrix(values.data(), c.rows, columns, {4, 64});
        else w.dense = values;
        auto x = randomValues(std::size_t(c.tokens) * columns, 25);
        std::vector<float> expected(std::size_t(c.tokens) * c.rows), finished(expected.size(), -7.0f);
        matmul(w, x.data(), c.tokens, expected.data(), pool);
        softCap(expected.data(), expected.size(), 8.0f);
        finishedMatmul(w, softCap, 8.0f, x.data(), c.tokens, finished.data(), pool);
        for (std::size_t j = 0; j < finished.size(); ++j) ASSERT_EQ(finished[j], expected[j]) << "entry " << j;

        const auto gelu = activations().geluMultiply;
        const std::size_t stride = std::size_t(c.rows) + 5;
        const auto factors = randomValues(std::size_t(c.tokens) * stride, 27);
        matmul(w, x.data(), c.tokens, expected.data(), pool);
        for (int t = 0; t < c.tokens; ++t) {
            float* row = expected.data() + std::size_t(t) * c.rows;
            gelu(row, factors.data() + std::size_t(t) * stride, row, std::size_t(c.rows));
        }
        std::vector<float> gated(expected.size(), -7.0f);
        factoredMatmul(w, gelu, factors.data(), stride, x.data(), c.tokens, gated.data(), pool);
        for (std::size_t j = 0; j < gated.size(); ++j) ASSERT_EQ(gated[j], expected[j]) << "gated entry " << j;
        pool.waitUntilIdle();  // before `w` goes (see above)
    }
}

namespace {

// Runs `product` (input, output, input step) on an input that holds NaN until the step writes
// `x` there: the step must run once, on the calling thread, before any thread reads the input,
// and the output then be exactly `expected`.
void expectTheInputStepFirstOnTheCaller(const std::function<void(const float*, float*, const InputStep&)>& product,
                                        const std::vector<float>& x, const std::vector<float>& expected) {
    std::vector<float> input(x.size(), std::numeric_limits<float>::quiet_NaN());
    std::vector<float> y(expected.size(), -7.0f);
    int runs = 0;
    bool onCaller = true;
    const auto caller = std::this_thread::get_id();
    product(input.data(), y.data(), [&] {
        ++runs;
        onCaller = onCaller && std::this_thread::get_id() == caller;
        input = x;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onCaller);
    for (std::size_t j = 0; j < y.size(); ++j) ASSERT_EQ(y[j], expected[j]) << "entry " << j;
}

}  // namespace

// The step that makes a product's input (a norm before it) runs once, on the calling thread,
// before any thread reads the input: the input holds NaN until the step writes it, so a product
// that read it first would give NaN. For each form of product, on the matrix-vector path (the
// step inside the product's job) and the paths of more inputs (the step before the product).
TEST(Kernels, AProductsInputStepRunsOnceOnTheCallerBeforeTheInputIsRead) {
    ThreadPool pool(4);
    const int rows = 300, columns = 256;
    WeightMatrix gate, up;
    gate.rows = up.rows = rows;
    gate.columns = up.columns = columns;
    const auto gateValues = randomValues(std::size_t(rows) * columns, 62), upValues = randomValues(gateValues.size(), 63);
    gate.quantized = quantizeMatrix(gateValues.data(), rows, columns, {4, 64});
    up.quantized = quantizeMatrix(upValues.data(), rows, columns, {4, 64});
    const auto gelu = activations().geluMultiply;
    using Product = std::function<void(const float* x, int tokens, float* y, const InputStep& before)>;
    std::vector<float> second;  // the second output of the fused products
    const auto factors = randomValues(std::size_t(9) * rows, 64);
    const struct {
        const char* name;
        Product product;
    } products[] = {
        {"matmul", [&](const float* x, int n, float* y, const InputStep& b) { matmul(gate, x, n, y, pool, b); }},
        {"matmul of several", [&](const float* x, int n, float* y, const InputStep& b) {
             second.assign(std::size_t(n) * rows, 0.0f);
             matmul({{&gate, y}, {&up, second.data()}}, x, n, pool, b);
             for (std::size_t i = 0; i < second.size(); ++i) y[i] += second[i];
         }},
        {"gated", [&](const float* x, int n, float* y, const InputStep& b) { gatedMatmul(gate, up, gelu, x, n, y, pool, b); }},
        {"factored", [&](const float* x, int n, float* y, const InputStep& b) {
             factoredMatmul(gate, gelu, factors.data(), rows, x, n, y, pool, b);
         }},
        {"finished", [&](const float* x, int n, float* y, const InputStep& b) {
             finishedMatmul(gate, activations().softCap, 8.0f, x, n, y, pool, b);
         }},
    };
    for (const auto& p : products)
        for (int tokens : {1, 2, 5, 9}) {
            SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(tokens) + " inputs");
            const auto x = randomValues(std::size_t(tokens) * columns, 28);
            std::vector<float> expected(std::size_t(tokens) * rows);
            p.product(x.data(), tokens, expected.data(), {});
            expectTheInputStepFirstOnTheCaller(
                [&](const float* input, float* y, const InputStep& b) { p.product(input, tokens, y, b); }, x, expected);
            pool.waitUntilIdle();
        }
}

// A factored product whose result is the input of a second product, in one job on the
// matrix-vector path: the threads share out the first product's rows, meet, then take the
// second's. The result must be exactly that of the two products one after the other, with the
// caller's input step run once on the calling thread before the input is read: at Gemma 4 E2B's
// per-layer shapes (the first product's rows in many parts, the last one shorter, the second's in
// several blocks), with a first product of a single part, with the products at different bit
// widths (each its own prepared input), on pools of one to eight threads, and for three inputs,
// which take the two products one after the other.
TEST(Kernels, ChainedMatmulMatchesTheFactoredProductThenTheSecond) {
    struct Case {
        const char* name;
        int hidden, inner;
        int firstBits, secondBits;
    };
    const Case cases[] = {{"per-layer gate shape", 1536, 256, 4, 4},
                          {"one part of the first", 256, 64, 4, 4},
                          {"bit widths differ", 512, 128, 8, 4}};
    const auto gelu = activations().geluMultiply;
    for (const auto& c : cases)
        for (int threads : {1, 4, 8})
            for (int tokens : {1, 2, 3}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads, " +
                             std::to_string(tokens) + " inputs");
                ThreadPool pool(threads);
                WeightMatrix first, second;
                first.rows = second.columns = c.inner;
                first.columns = second.rows = c.hidden;
                const auto firstValues = randomValues(std::size_t(c.inner) * c.hidden, 70);
                const auto secondValues = randomValues(firstValues.size(), 71);
                first.quantized = quantizeMatrix(firstValues.data(), first.rows, first.columns, {c.firstBits, 64});
                second.quantized = quantizeMatrix(secondValues.data(), second.rows, second.columns, {c.secondBits, 64});
                const std::size_t stride = std::size_t(c.inner) * 3 + 7;
                const auto factors = randomValues(std::size_t(tokens) * stride, 72);
                const auto x = randomValues(std::size_t(tokens) * c.hidden, 73);
                std::vector<float> gated(std::size_t(tokens) * c.inner), expected(std::size_t(tokens) * c.hidden);
                factoredMatmul(first, gelu, factors.data(), stride, x.data(), tokens, gated.data(), pool);
                matmul(second, gated.data(), tokens, expected.data(), pool);
                expectTheInputStepFirstOnTheCaller(
                    [&](const float* input, float* y, const InputStep& b) {
                        chainedMatmul(first, gelu, factors.data(), stride, second, input, tokens, y, pool, b);
                    },
                    x, expected);
                pool.waitUntilIdle();  // before the matrices go (see above)
            }
}
