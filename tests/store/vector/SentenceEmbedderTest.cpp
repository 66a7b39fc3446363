// The built-in sentence embedding: its fixed shape, stability (pinned components: a change here
// means every stored vector must be rebuilt), normalisation of the input, closeness of related
// sentences, and the SIMD dot products against their scalar reference.
#include "store/SentenceEmbedder.h"
#include "store/SimdDot.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tanvo;

namespace {

// Divides the dot product by the root of the product of both squared lengths. It uses the scalar
// routine, so the closeness tests don't depend on the SIMD code. The length of a sets the range
// read from b, so b must be at least as long. A zero vector gives 0/0, which is NaN, and a
// comparison with NaN fails the test.
double cosine(const std::vector<double>& a, const std::vector<double>& b)
{
    return simd::dotScalar(a.data(), b.data(), a.size())
           / std::sqrt(simd::dotScalar(a.data(), a.data(), a.size()) * simd::dotScalar(b.data(), b.data(), b.size()));
}

// A text without a vector is reported here as a failed expectation, yet the caller still gets 512
// zeros, so reads such as vector[491] stay in range and the test runs on.
std::vector<double> embed(const char* text)
{
    const auto vector = SentenceEmbedder().vector(QString::fromUtf8(text));
    EXPECT_TRUE(vector.has_value()) << text;
    return vector.value_or(std::vector<double>(512, 0.0));
}

}  // namespace

TEST(SentenceEmbedderShape, UnitVectorsOf512SinglePrecisionComponents)
{
    const auto vector = embed("The quarterly budget review is moved to Thursday.");
    ASSERT_EQ(vector.size(), 512u);
    EXPECT_NEAR(std::sqrt(simd::dotScalar(vector.data(), vector.data(), vector.size())), 1.0, 1e-6);
    // A double survives the trip through float only if float can hold it exactly, so this proves
    // the components carry no more than single precision.
    for (const double value : vector)
        EXPECT_EQ(double(float(value)), value);
    // Input without a letter or digit gives no vector at all, not a vector of zeros.
    for (const char* text : {"", "   \n\t", "?!… --- ..."}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SentenceEmbedder().vector(QString::fromUtf8(text)).has_value());
    }
}

TEST(SentenceEmbedderShape, StableAcrossVersions)
{
    // Stored vectors depend on these numbers: never update them without re-embedding stores.
    EXPECT_EQ(SentenceEmbedder::fnv1a64("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(SentenceEmbedder::fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
    const auto vector = embed("Budget review");
    int nonZero = 0;
    for (const double value : vector)
        nonZero += value != 0 ? 1 : 0;
    // 33 is two words, one pair and thirty n-grams. With thirty components of the size found at
    // index 6 the squares sum to the unit length: 2 × 0.3295 + 0.1186 + 30 × 0.0074 = 1.
    EXPECT_EQ(nonZero, 33);
    // The two words, their pair, and one of the character n-grams.
    EXPECT_EQ(vector[114], 0.57401156425476074);
    EXPECT_EQ(vector[444], 0.57401156425476074);
    // The pair weighs 0.6 of a word (0.3444 / 0.5740) and the n-gram below 0.15 of it. The
    // comparison is exact, so a change in the last bit fails too.
    EXPECT_EQ(vector[491], -0.34440693259239197);
    EXPECT_EQ(vector[6], -0.086101733148097992);
    EXPECT_EQ(vector[0], 0.0);
}

TEST(SentenceEmbedderInput, CaseAndUnicodeCompositionDoNotMatter)
{
    EXPECT_EQ(embed("Café MEETING notes"), embed("café meeting notes"));
    EXPECT_EQ(embed("Cafe\u0301 meeting notes"), embed("café meeting notes"));  // decomposed é
    EXPECT_NE(embed("budget review"), embed("review budget"));                  // word pairs keep order
}

TEST(SentenceEmbedderMeaning, RelatedSentencesAreCloserThanUnrelatedOnes)
{
    struct Case {
        const char* query;
        const char* related;
        const char* unrelated;
    };
    const Case cases[] = {
        {"When is the budget review?", "The budget review meeting is scheduled for Thursday afternoon.",
         "My daughter loves painting watercolour landscapes."},
        {"deploying the new release", "We deployed the release to production after the tests passed.",
         "The recipe needs two cups of flour and an egg."},
        {"hiring a designer", "Sarah is interviewing candidates for the designer role next week.",
         "The quarterly revenue grew by eight percent."},
        {"customer complaints about invoices", "Several customers complained that their invoices were wrong.",
         "The hiking trail was closed because of snow."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto query = embed(c.query);
        // The margin makes a near tie fail: a related score of 0.35 passes only when the unrelated
        // one is below 0.25.
        EXPECT_GT(cosine(query, embed(c.related)), cosine(query, embed(c.unrelated)) + 0.1);
    }
}

TEST(SimdDotProduct, MatchesTheScalarReferenceOnEveryTailLength)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // The lengths sit on and next to multiples of 4, 16 and 512, so elements left over after full
    // SIMD blocks are summed too. Length 0 must read nothing.
    for (size_t count : {0u, 1u, 3u, 4u, 5u, 15u, 16u, 17u, 31u, 511u, 512u, 513u}) {
        SCOPED_TRACE(count);
        std::vector<double> a(count), b(count);
        std::vector<float> single(count);
        for (size_t i = 0; i < count; ++i) {
            a[i] = value(random);
            b[i] = value(random);
            single[i] = float(value(random));
        }
        // SIMD code may add in another order and so round differently, hence a tolerance and not
        // equality.
        EXPECT_NEAR(simd::dot(a.data(), b.data(), count), simd::dotScalar(a.data(), b.data(), count), 1e-12);
        EXPECT_NEAR(simd::dot(a.data(), single.data(), count), simd::dotScalar(a.data(), single.data(), count), 1e-12);
    }
}
