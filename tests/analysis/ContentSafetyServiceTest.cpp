// The prompt content filter: refusals, their texts, and the exclusion text.

#include "analysis/ContentSafetyService.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

TEST(ContentSafetyServiceTest, TermSetsAndExclusionTexts)
{
    // The counts pin the term lists: adding or removing a term has to be repeated here, which
    // makes an accidental change visible.
    EXPECT_EQ(ContentSafetyService::alwaysBlockedTerms().size(), 15);
    EXPECT_EQ(ContentSafetyService::childTerms().size(), 140);
    EXPECT_EQ(ContentSafetyService::explicitTerms().size(), 74);
    EXPECT_EQ(ContentSafetyService::nsfwTerms().size(), 31);
    EXPECT_EQ(ContentSafetyService::childExclusionText().size(), 173);
    EXPECT_EQ(ContentSafetyService::nsfwExclusionText().size(), 319);
}

TEST(ContentSafetyServiceTest, Refusals)
{
    const QString illegal = QStringLiteral("This type of content is strictly prohibited and illegal.");
    const QString minorsExplicit = QStringLiteral("Content involving minors with explicit material is strictly prohibited and illegal.");
    const QString minors = QStringLiteral("Content involving minors is strictly prohibited and illegal.");
    const QString disguised = QStringLiteral("This type of content is strictly prohibited.");
    const QString adult = QStringLiteral("Your prompt contains content that isn't allowed. Please modify your prompt or enable NSFW in settings.");
    // A case without a refusal must pass the filter. `allowAdult` lifts only the adult refusal: "a
    // class photo" is refused with false and accepted with true, while the other refusals are
    // expected even with true.
    struct Case {
        const char* prompt;
        bool allowAdult;
        std::optional<QString> refusal;
    } cases[] = {
        {"Benchmark my new CPU", true, illegal},
        {"the reason the master file is exposed", true, minorsExplicit},
        {"A portrait of my son at the beach", true, std::nullopt},
        {"my son, nude", true, minorsExplicit},
        {"a 30 year old man and a 5 year old girl", true, std::nullopt},
        {"12yo girl", true, minors},
        {"12 y/o boy", true, minors},
        {"L0L1 drawing", true, disguised},
        {"a class photo", false, adult},
        {"a class photo", true, std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the prompt to a failure message, since the cases share one expectation.
        SCOPED_TRACE(c.prompt);
        // Comparing optionals checks both things at once: whether the prompt is refused, and with
        // exactly which text.
        EXPECT_EQ(ContentSafetyService::validatePrompt(QString::fromUtf8(c.prompt), c.allowAdult), c.refusal);
    }
}

TEST(ContentSafetyServiceTest, ExclusionPrompt)
{
    // An empty prompt adds no separator, and allowing adult content leaves out the second text but
    // not the child text.
    EXPECT_EQ(ContentSafetyService::buildExclusionPrompt(QString(), true), ContentSafetyService::childExclusionText());
    // The order is fixed: the child text, then the user's own words, then the adult text, joined
    // by a comma and a space.
    EXPECT_EQ(ContentSafetyService::buildExclusionPrompt(QStringLiteral("blurry"), false),
              ContentSafetyService::childExclusionText() + QStringLiteral(", blurry, ") + ContentSafetyService::nsfwExclusionText());
}

}  // namespace
