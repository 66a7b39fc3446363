// The built-in catalogue's entries and the model records' equality and raw texts.

#include "ai/MLXService.h"
#include "ai/ModelCatalogue.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace tanvo;

// Pins down the catalogue's order, its lookup by ID and selected entries, then what equality means
// for the model records and how enum values map to text. The catalogue is one shared list that is
// built once, and lookups return pointers into it, so several checks compare addresses instead of
// contents. Adding or moving an entry shifts the fixed indices used here.
TEST(ModelCatalogue, ElevenEntriesInOrder)
{
    const auto& catalogue = MLXService::availableModels();
    // Has to stop the test on a wrong size, because the lines below index up to 10.
    ASSERT_EQ(catalogue.size(), 11);
    const QStringList ids{"gemma4-e2b-4bit", "gemma3-e2b-4bit", "qwen3-vl-2b-4bit", "qwen3.5-2b-4bit",
                          "gemma4-e4b-8bit", "qwen3.5-9b", "qwen3.5-4b-4bit", "qwen3.5-4b-8bit",
                          "qwen3.5-27b-claude-6bit", "gemma4-e4b-4bit", "gemma4-31b-4bit"};
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(catalogue[i].id, ids[i]);
    EXPECT_EQ(&catalogue, &builtInModelCatalogue());

    const LMModel* recommended = catalogueModel(QStringLiteral("gemma4-e4b-4bit"));
    ASSERT_TRUE(recommended);
    // The lookup returns the list's own entry, not a copy.
    EXPECT_EQ(recommended, &catalogue[9]);
    EXPECT_EQ(recommended->name, QStringLiteral("Gemma 4 E4B (4-bit)"));
    EXPECT_EQ(recommended->configuration.name, QStringLiteral("mlx-community/gemma-4-e4b-it-4bit"));
    EXPECT_EQ(recommended->configuration.revision, QStringLiteral("main"));
    EXPECT_EQ(recommended->configuration.extraEOSTokens, QSet<QString>{QStringLiteral("<end_of_turn>")});
    EXPECT_EQ(recommended->estimatedSize, 5'000'000'000LL);
    EXPECT_TRUE(recommended->description.startsWith(QStringLiteral("Recommended for Tanvo. Google's Gemma 4 E4B")));
    // The beginning of an ID is not enough; the whole ID must match.
    EXPECT_FALSE(catalogueModel(QStringLiteral("gemma4-e4b")));

    EXPECT_EQ(catalogue[3].bestFor, catalogue[6].bestFor);
    EXPECT_TRUE(catalogue[1].configuration.extraEOSTokens.isEmpty());
    EXPECT_EQ(catalogue[2].type, ModelType::vlm);
    EXPECT_EQ(catalogue[8].type, ModelType::llm);
    // This entry has the type llm and still carries the vision badge, so the type cannot be
    // derived from the badges.
    EXPECT_TRUE(catalogue[8].badges.contains(ModelBadge::vision));
    EXPECT_EQ(catalogue[8].configuration.name,
              QStringLiteral("mlx-community/Huihui-Qwen3.5-27B-Claude-4.6-Opus-abliterated-6bit"));
    EXPECT_TRUE(catalogue[5].supportsThinking());
    EXPECT_FALSE(catalogue[0].supportsThinking());

    QSet<QString> distinct;
    for (const LMModel& model : catalogue)
        distinct.insert(model.id);
    EXPECT_EQ(distinct.size(), 11);
}

// Two pool threads ask for the list, possibly at the same moment. Equal addresses show that both
// received the same one.
TEST(ModelCatalogue, BuiltOnceAcrossThreads)
{
    auto first = QtConcurrent::run([] { return &builtInModelCatalogue(); });
    auto second = QtConcurrent::run([] { return &builtInModelCatalogue(); });
    EXPECT_EQ(first.result(), second.result());
}

// A catalogue model is identified by its ID alone, whereas a downloaded model also differs by size
// and active state.
TEST(ModelRecords, EqualityAndRawTexts)
{
    LMModel a;
    a.id = QStringLiteral("x");
    a.name = QStringLiteral("A");
    LMModel b = a;
    b.name = QStringLiteral("B");
    b.badges = {ModelBadge::thinking};
    EXPECT_EQ(a, b);
    // Equal models must have equal hashes, or the set below would keep both.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ((QSet<LMModel>{a, b}).size(), 1);
    EXPECT_FALSE(a.supportsThinking());
    // The answer follows the record's own badges, so two models that count as equal can still
    // differ here.
    EXPECT_TRUE(b.supportsThinking());

    DownloadedModel d{QStringLiteral("id"), QStringLiteral("n"), QStringLiteral("/p"), 10, QDateTime(), ModelFamily::other, std::nullopt, false};
    DownloadedModel active = d;
    active.isActive = true;
    DownloadedModel bigger = d;
    bigger.size = 11;
    EXPECT_NE(d, active);
    EXPECT_NE(d, bigger);

    EXPECT_EQ(fromRawText<ResourceUsage>(QStringLiteral("veryHigh")), ResourceUsage::veryHigh);
    // Raw texts are matched exactly; another case or spelling gives no value instead of a nearest
    // guess.
    EXPECT_FALSE(fromRawText<ResourceUsage>(QStringLiteral("VeryHigh")));
    EXPECT_FALSE(fromRawText<ResourceUsage>(QStringLiteral("very_high")));
    // The enumerator needs its underscore because new is a keyword, but the text goes without it.
    EXPECT_EQ(rawText(ModelBadge::new_), QStringLiteral("new"));
    EXPECT_EQ(fromRawText<ModelBadge>(QStringLiteral("new")), ModelBadge::new_);
    EXPECT_EQ(fromRawText<ModelType>(QStringLiteral("vlm")), ModelType::vlm);
    const auto families = allModelFamilies();
    ASSERT_EQ(families.size(), 21);
    EXPECT_EQ(families.first(), ModelFamily::qwen);
    EXPECT_EQ(families.last(), ModelFamily::other);
    EXPECT_TRUE(families.contains(ModelFamily::openrouter));
    EXPECT_EQ(rawText(ModelFamily::openrouter), QStringLiteral("openrouter"));
    EXPECT_EQ(allModelBadges().size(), 7);
    EXPECT_EQ(allResourceUsages().size(), 4);
    EXPECT_EQ(allModelQualities().size(), 4);

    EXPECT_EQ(LMMessage::roleFromText(QStringLiteral("system")), LMMessage::Role::system);
    EXPECT_FALSE(LMMessage::roleFromText(QStringLiteral("System")));
    // Surrounding spaces are not trimmed either.
    EXPECT_FALSE(LMMessage::roleFromText(QStringLiteral(" user")));
}
