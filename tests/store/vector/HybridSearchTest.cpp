// Hybrid search over a real store: ranking of real sentences, the score arithmetic (cosine,
// keyword bonus, cap, marks), thresholds, limits, stable order, exact category filters, the
// sampled pool of large stores, the index following changes made by others, and the context
// text and prompt built from hits.
#include "VectorStoreFixture.h"

#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "store/SimdDot.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace tanvo;

namespace {

// Keeps the order of the hits, so comparing the list checks the ranking as well as the content.
QStringList texts(const QList<VectorSearchResult>& hits)
{
    QStringList result;
    for (const auto& hit : hits)
        result.append(hit.text);
    return result;
}

// A record written straight into the store, with a chosen embedding text and magnitude.
void insertRaw(test::VectorStore& store, const QString& text, const QString& json, double magnitude,
               const QString& category = QStringLiteral("c"))
{
    // Going round the service means no embedder runs: the vector and the magnitude need not agree,
    // and the JSON may be one that does not parse.
    auto document = std::make_shared<VectorDocument>();
    document->setText(text);
    document->setEmbeddingJSON(json);
    document->setMagnitude(magnitude);
    document->setCategory(category);
    store.context().insert(document);
    store.context().save();
}

}  // namespace

TEST(HybridSearchRanking, RelatedPassagesRankAboveUnrelatedOnes)
{
    test::VectorStore store;
    const QStringList passages{
        "The budget review for the marketing team is scheduled for Thursday afternoon.",
        "Anna will send the signed contract to the client by Friday.",
        "We agreed to postpone the product launch until the security audit is finished.",
        "The new hire starts onboarding on Monday with the design team.",
        "Server costs grew because the database cluster was scaled up last month.",
        "Lunch options near the office include a ramen place and a salad bar.",
        "The customer reported that invoices were sent twice in March.",
        "Remember to water the plants in the meeting room.",
    };
    // The number in each category is the passage's index, so a row's expected index checks both
    // the text and the category of the top hit.
    int i = 0;
    for (const QString& passage : passages)
        store.service->addDocument(passage, QStringLiteral("meeting:") + QString::number(i++));
    struct Case {
        const char* query;
        int expected;
    };
    const Case cases[] = {
        {"When is the budget review?", 0},
        {"who sends the contract to the client", 1},
        {"why was the launch postponed", 2},
        {"onboarding of the new designer", 3},
        {"why did our database costs increase?", 4},
        {"duplicate invoices for the customer", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // A minimum of 0.0 filters nothing out, so the right passage has to win by its rank. The
        // limit of 3 leaves a runner-up to compare with.
        const auto hits = store.service->hybridSearch(QString::fromUtf8(c.query), 3, std::nullopt, 0.0);
        ASSERT_FALSE(hits.isEmpty());
        EXPECT_EQ(hits.front().text, passages[c.expected]);
        EXPECT_EQ(hits.front().category, QStringLiteral("meeting:") + QString::number(c.expected));
        // Strictly greater, because equal scores keep store order and a tie could put the expected
        // passage first by its position alone.
        EXPECT_GT(hits.front().score, hits.value(1).score);
    }
    // Without keywords a score is the cosine of the stored vectors, as the scalar reference
    // computes it from the records.
    const QString noKeywords = QStringLiteral("is it on by me");
    const auto query = *store.service->embedText(noKeywords);
    for (const auto& hit : store.service->hybridSearch(noKeywords, 8, std::nullopt, 0.0)) {
        const auto record = store.context().fetch<VectorDocument>(FetchDescriptor().whereEqual(QStringLiteral("id"), hit.id)).front();
        const auto vector = record->embeddingVector();
        // The dot product is divided by the query's length, worked out here, and by the magnitude
        // kept in the record, which is the one the service uses too.
        const double cosine = simd::dotScalar(query.data(), vector.data(), vector.size())
                              / (std::sqrt(simd::dotScalar(query.data(), query.data(), query.size())) * record->magnitude());
        // A negative cosine counts as 0, hence the max. The small tolerance leaves room for
        // rounding when the same products are added in another order.
        EXPECT_NEAR(hit.score, std::max(cosine, 0.0), 1e-12) << hit.text.toStdString();
    }
    // Meaning without a shared keyword: word forms share their character n-grams.
    const auto hits = store.service->hybridSearch(QStringLiteral("scaling clusters"), 1, std::nullopt, 0.0);
    // Neither keyword occurs in the passage, which has "scaled" and "cluster" where the query has
    // "scaling" and "clusters", so the vectors alone put it first.
    EXPECT_EQ(texts(hits), QStringList{passages[4]});
}

TEST(HybridSearchKeywords, LettersOnlyThreeOrMoreNoStopWordsAtMostFive)
{
    struct Case {
        const char* query;
        QStringList expected;
    };
    // Words are cut at everything that is not a letter, lowercased, and kept once in query order.
    // "Rock-n-roll's_best DEMO demo" falls into rock, n, roll, s, best, demo, demo; the single
    // letters are too short and the second demo is a repeat. "for" has three letters and is not a
    // stop word, so it stays, while "Q3" and "2024" leave nothing long enough.
    const Case cases[] = {
        {"What is the budget?", {"budget"}},
        {"What is the budget for Q3 2024?", {"budget", "for"}},
        {"what do you know about me", {}},
        {"it is ok", {}},
        {"Rock-n-roll's_best DEMO demo", {"rock", "roll", "best", "demo"}},
        {"one two three four five six seven", {"one", "two", "three", "four", "five"}},
        {"Ünïcode café naïve", {"ünïcode", "café", "naïve"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(VectorDBService::extractKeywords(QString::fromUtf8(c.query)), c.expected);
    }
    // Adding or dropping a stop word changes which queries earn a keyword bonus, and fails here
    // first.
    EXPECT_EQ(VectorDBService::keywordStopWords().size(), 45);
}

TEST(HybridSearchScoring, CosinePlusKeywordBonusCappedAtOne)
{
    // Fixed two-component vectors replace the embedder, so every cosine below can be worked out by
    // hand.
    auto table = std::make_shared<test::TableEmbedding>();
    // Gives the query vector length 1, as 0.81 + 0.19 = 1. Its cosine is then 0.9 with "the
    // budget", -0.9 with "opposite" and about -0.44 with "orthogonal budget".
    const double q = std::sqrt(1 - 0.81);
    table->vectors.insert(QStringLiteral("budget forecast?"), {0.9, q});
    table->vectors.insert(QStringLiteral("zz"), {1, 0});
    table->vectors.insert(QStringLiteral("the budget"), {1, 0});
    table->vectors.insert(QStringLiteral("opposite"), {-1, 0});
    table->vectors.insert(QStringLiteral("orthogonal budget"), {0, -1});
    test::VectorStore store(table);
    store.service->addDocument(QStringLiteral("the budget"), QStringLiteral("c"));
    store.service->addDocument(QStringLiteral("opposite"), QStringLiteral("c"));
    store.service->addDocument(QStringLiteral("orthogonal budget"), QStringLiteral("book:Ledger"));
    // Neither this vector, which does not parse, nor the next, with three components against the
    // query's two, can be compared with the query. Both records must still be found through their
    // keyword.
    insertRaw(store, QStringLiteral("budget in a broken vector"), QStringLiteral("not json"), 1.0);
    insertRaw(store, QStringLiteral("budget in a longer vector"), QStringLiteral("[1,0,0]"), 1.0);

    LogCapture log;
    const auto hits = store.service->hybridSearch(QStringLiteral("budget forecast?"), 10, std::nullopt, 0.0);
    // All five come back at a minimum of 0.0, even "opposite", which has no keyword and whose
    // negative cosine counts as 0.
    ASSERT_EQ(hits.size(), 5);
    EXPECT_EQ(hits[0].text, QStringLiteral("the budget"));
    EXPECT_EQ(hits[0].score, 1.0);  // 0.9 + 0.3 + 0.2 × 1/2, capped
    // Keyword-only points: 0.3 + 0.2 × 1/2, whatever the vector (negative cosine counts as 0).
    for (const QString& text : {QStringLiteral("orthogonal budget"), QStringLiteral("budget in a broken vector"),
                                QStringLiteral("budget in a longer vector")}) {
        // Looked up by text, since these three share one score and their places depend on store
        // order.
        const auto hit = std::find_if(hits.begin(), hits.end(), [&](const auto& h) { return h.text == text; });
        ASSERT_NE(hit, hits.end());
        EXPECT_DOUBLE_EQ(hit->score, 0.4) << text.toStdString();
    }
    const QStringList lines = log.lines();
    // Books counts documents in "book:" categories, not the categories themselves; here one
    // document of the five. The two categories are "c" and "book:Ledger".
    EXPECT_EQ(lines.value(0), QStringLiteral("📊 VectorDB Hybrid Search: Query='budget forecast?...' | Docs=5/5 | Books=1 | Categories: 2"));
    EXPECT_EQ(lines.value(1), QStringLiteral("📊 VectorDB: Keywords: budget, forecast"));
    // In the marks, S stands for a cosine above 0.1 and K1 for one matched keyword. "forecast"
    // occurs in no document, so one of two keywords matches and the second part of the bonus is
    // halved.
    EXPECT_EQ(lines.value(2), QStringLiteral("📊 VectorDB: #1 ✅💬 score=1.000 [SK1] cat=c 'the budget...'"));
    // Three documents tie at 0.4; this one was stored before the two raw records and so takes
    // second place.
    EXPECT_EQ(lines.value(3), QStringLiteral("📊 VectorDB: #2 ✅📚 score=0.400 [K1] cat=book:Ledger 'orthogonal budget...'"));
    EXPECT_EQ(lines.size(), 7);  // five entries logged

    // A cosine of exactly 0.1 scores 0.1 without the semantic mark; the stored magnitude is not
    // recomputed from the vector; a negative cosine scores 0 without a mark.
    insertRaw(store, QStringLiteral("stored magnitude is used"), QStringLiteral("[0.1,5]"), 1.0);
    log.clear();
    // "zz" is too short to be a keyword, so these scores are cosines alone. The category filter
    // leaves out "orthogonal budget".
    const auto plain = store.service->hybridSearch(QStringLiteral("zz"), 10, QStringLiteral("c"), 0.0);
    EXPECT_EQ(log.lines().value(1), QStringLiteral("📊 VectorDB: Keywords: "));
    const auto magnitude = std::find_if(plain.begin(), plain.end(), [](const auto& h) { return h.text == "stored magnitude is used"; });
    ASSERT_NE(magnitude, plain.end());
    EXPECT_EQ(magnitude->score, 0.1);
    EXPECT_TRUE(log.contains(QStringLiteral("score=0.100 [] cat=c 'stored magnitude is used...'")));
    EXPECT_TRUE(log.contains(QStringLiteral("score=0.000 [] cat=c 'opposite...'")));
    EXPECT_EQ(plain.front().text, QStringLiteral("the budget"));
    EXPECT_EQ(plain.front().score, 1.0);
}

TEST(HybridSearchScoring, KeywordsAloneWithoutEmbeddingAndTheThresholds)
{
    // Without an embedder the query has no vector and a score is the keyword bonus alone. "What is
    // the budget?" has the one keyword "budget", so a match gives 0.3 + 0.2 × 1/1 = 0.5.
    test::VectorStore store(nullptr);
    insertRaw(store, QStringLiteral("The BUDGET was approved"), QStringLiteral("[]"), 0);
    insertRaw(store, QStringLiteral("Nothing relevant"), QStringLiteral("[]"), 0);
    insertRaw(store, QStringLiteral("Budgets for Sunday"), QStringLiteral("[]"), 0);
    const auto hits = store.service->hybridSearch(QStringLiteral("What is the budget?"), 10, std::nullopt, 0.5);
    // A keyword matches in either case and inside a longer word: "budget" is found in "BUDGET" and
    // in "Budgets".
    EXPECT_EQ(texts(hits), (QStringList{"The BUDGET was approved", "Budgets for Sunday"}));  // equal scores keep store order
    EXPECT_EQ(hits[0].score, 0.5);  // a score equal to the minimum passes
    EXPECT_TRUE(hits[0].createdAt.has_value());
    // The smallest step above 0.5 drops both matches, and a limit of 0 gives an empty list even
    // when the minimum lets everything through.
    EXPECT_EQ(store.service->hybridSearch(QStringLiteral("What is the budget?"), 10, std::nullopt, 0.5000001).size(), 0);
    EXPECT_EQ(store.service->hybridSearch(QStringLiteral("What is the budget?"), 0, std::nullopt, 0.0).size(), 0);
    const auto everything = store.service->hybridSearch(QStringLiteral("What is the budget?"), 10, std::nullopt, 0.0);
    EXPECT_EQ(texts(everything), (QStringList{"The BUDGET was approved", "Budgets for Sunday", "Nothing relevant"}));
    EXPECT_EQ(everything[2].score, 0.0);
    EXPECT_EQ(store.service->findBestMatch(QStringLiteral("sunday"))->text, QStringLiteral("Budgets for Sunday"));
    // searchAll: five hits at most, 0.4 or more.
    for (int i = 0; i < 5; ++i)
        insertRaw(store, QStringLiteral("budget line %1").arg(i), QStringLiteral("[]"), 0);
    // Seven records now hold "budget" and score 0.5 each, so the limit cuts two, and the earliest
    // stored stays in front.
    const auto five = store.service->searchAll(QStringLiteral("budget"));
    EXPECT_EQ(five.size(), 5);
    EXPECT_EQ(five.front().text, QStringLiteral("The BUDGET was approved"));
    // One record holds "relevant" and scores 0.5; the others score 0 and stay under the 0.4
    // minimum.
    EXPECT_TRUE(store.service->searchAll(QStringLiteral("relevant")).size() == 1);
    EXPECT_FALSE(store.service->findBestMatch(QStringLiteral("sunday"), QStringLiteral("other")).has_value());
}

TEST(HybridSearchCategories, FilterIsExactEquality)
{
    test::VectorStore store;
    const QString meeting = QStringLiteral("meeting:") + uuidText(QUuid::createUuid());
    store.service->addDocument(QStringLiteral("The roadmap for the mobile app"), meeting);
    store.service->addDocument(QStringLiteral("The roadmap for the website"), QStringLiteral("project:W"));
    // The bare prefix "meeting:" matches nothing, although a stored category begins with it.
    EXPECT_TRUE(store.service->hybridSearch(QStringLiteral("roadmap"), 5, QStringLiteral("meeting:"), 0.0).isEmpty());
    EXPECT_EQ(texts(store.service->hybridSearch(QStringLiteral("roadmap"), 5, meeting, 0.0)),
              QStringList{"The roadmap for the mobile app"});
    EXPECT_EQ(store.service->hybridSearch(QStringLiteral("roadmap"), 5, std::nullopt, 0.0).size(), 2);
    store.service->addDocument(QStringLiteral("[User]: what is on the roadmap today"), QStringLiteral("chat:S1"));
    // The session id "S1" leads to the category "chat:S1". The two other documents mention the
    // roadmap too, but lie in other categories.
    EXPECT_EQ(texts(store.service->searchChatSession(QStringLiteral("roadmap today"), QStringLiteral("S1"))),
              QStringList{"[User]: what is on the roadmap today"});
}

TEST(HybridSearchSampling, TwoHundredAreScoredWholeAndMoreAreSampled)
{
    test::VectorStore store;
    QStringList two;
    // Exactly 200 documents is the largest store that is scored whole, so no sampling line may
    // appear yet.
    for (int i = 0; i < 200; ++i)
        two.append(QStringLiteral("passage number %1 about planning").arg(i));
    store.service->addDocuments(two, QStringLiteral("note:A"));
    LogCapture log;
    store.service->hybridSearch(QStringLiteral("planning"), 5, std::nullopt, 0.0);
    EXPECT_FALSE(log.contains(QStringLiteral("Sampled")));
    EXPECT_TRUE(log.contains(QStringLiteral("| Docs=200/200 | Books=0 | Categories: 1")));

    // The 201st document passes the boundary and turns sampling on.
    store.service->addDocument(QStringLiteral("one more passage"), QStringLiteral("note:A"));
    log.clear();
    // The limit of 300 is above the pool size, so the number of hits shows how many documents were
    // scored.
    const auto hits = store.service->hybridSearch(QStringLiteral("passage"), 300, std::nullopt, 0.0);
    EXPECT_EQ(log.lines().mid(0, 3),
              (QStringList{"📊 VectorDB: Sampled 0 book docs from 0 book categories",
                           "📊 VectorDB: ⚠️ No book categories found! Books may not be indexed.",
                           "📊 VectorDB Hybrid Search: Query='passage...' | Docs=200/201 | Books=0 | Categories: 1"}));
    // The newest 200 are kept: the oldest passage is not among the hits.
    EXPECT_EQ(hits.size(), 200);
    EXPECT_FALSE(texts(hits).contains(QStringLiteral("passage number 0 about planning")));
    EXPECT_TRUE(texts(hits).contains(QStringLiteral("one more passage")));
}

TEST(HybridSearchSampling, BookCategoriesTakeFiftyEachAndCanFillThePool)
{
    test::VectorStore store;
    // Five books of 60 lines and one meeting passage make the 301 documents in the log line below.
    for (int book = 0; book < 5; ++book) {
        QStringList chapter;
        for (int i = 0; i < 60; ++i)
            chapter.append(QStringLiteral("[Chapter %1] line %2 of the story").arg(book).arg(i));
        store.service->addDocuments(chapter, QStringLiteral("book:%1").arg(book));
    }
    store.service->addDocument(QStringLiteral("a meeting passage"), QStringLiteral("meeting:M"));
    LogCapture log;
    const auto hits = store.service->hybridSearch(QStringLiteral("story"), 500, std::nullopt, 0.0);
    const QStringList lines = log.lines();
    // The newest 50 of each book are taken, 5 × 50 = 250, which is already more than the pool of
    // 200 holds.
    EXPECT_EQ(lines.value(0), QStringLiteral("📊 VectorDB: Sampled 250 book docs from 5 book categories"));
    EXPECT_EQ(lines.value(1), QStringLiteral("📊 VectorDB: Book categories: book:4, book:3, book:2, book:1, book:0"));
    // The pool is cut to 200 after the books are gathered newest first. That is 4 × 50, from
    // book:4 to book:1, so book:0 is dropped and four categories remain.
    EXPECT_EQ(lines.value(2), QStringLiteral("📊 VectorDB Hybrid Search: Query='story...' | Docs=200/301 | Books=200 | Categories: 4"));
    EXPECT_EQ(hits.size(), 200);
    // The meeting passage is the newest document of all, yet the books have filled the pool before
    // it gets a place.
    EXPECT_FALSE(texts(hits).contains(QStringLiteral("a meeting passage")));
    EXPECT_FALSE(texts(hits).contains(QStringLiteral("[Chapter 4] line 9 of the story")));  // beyond the newest 50
}

TEST(HybridSearchSampling, ManyOtherCategoriesGetTenEachNewestCategoriesFirst)
{
    test::VectorStore store;
    // Thirty categories of 12 make 360 documents. At ten from each, the 20 newest categories fill
    // the pool of 200, which leaves meetings 10 to 29 and, in each, chunks 2 to 11.
    for (int category = 0; category < 30; ++category) {
        QStringList chunks;
        for (int i = 0; i < 12; ++i)
            chunks.append(QStringLiteral("chunk %1 of meeting %2").arg(i).arg(category));
        store.service->addDocuments(chunks, QStringLiteral("meeting:%1").arg(category));
    }
    LogCapture log;
    const auto hits = store.service->hybridSearch(QStringLiteral("chunk"), 500, std::nullopt, 0.0);
    EXPECT_TRUE(log.contains(QStringLiteral("| Docs=200/360 | Books=0 | Categories: 20")));
    ASSERT_EQ(hits.size(), 200);
    for (const auto& hit : hits) {
        // Skips the eight characters of "meeting:" to read the number; the chunk number below is
        // the second word of the text.
        const int category = hit.category.mid(8).toInt();
        EXPECT_GE(category, 10) << hit.text.toStdString();
        const int chunk = hit.text.section(u' ', 1, 1).toInt();
        EXPECT_GE(chunk, 2) << hit.text.toStdString();
    }
}

TEST(HybridSearchIndex, FollowsChangesMadeOutsideTheService)
{
    test::VectorStore store;
    store.service->addDocument(QStringLiteral("The invoice template needs a new logo"), QStringLiteral("note:1"));
    // This first search loads the index, so the changes that follow test whether a loaded index
    // notices them.
    EXPECT_EQ(store.service->hybridSearch(QStringLiteral("invoice logo"), 5, std::nullopt, 0.3).size(), 1);
    // Delete-all of the data store removes the records itself.
    for (const auto& document : store.stored())
        store.context().remove(document);
    store.context().save();
    EXPECT_TRUE(store.service->hybridSearch(QStringLiteral("invoice logo"), 5, std::nullopt, 0.3).isEmpty());
    // The empty vector adds nothing, but one of the two keywords matches: 0.3 + 0.2 × 1/2 = 0.4,
    // above the 0.3 minimum.
    insertRaw(store, QStringLiteral("invoice written elsewhere"), QStringLiteral("[]"), 0);
    EXPECT_EQ(texts(store.service->hybridSearch(QStringLiteral("invoice logo"), 5, std::nullopt, 0.3)),
              QStringList{"invoice written elsewhere"});
    // The service's own writes keep the loaded index in step.
    const QUuid id = store.service->addDocument(QStringLiteral("Logo colours were chosen"), QStringLiteral("note:2"));
    EXPECT_EQ(store.service->hybridSearch(QStringLiteral("logo colours"), 5, std::nullopt, 0.3).value(0).id, id);
    store.service->updateDocument(id, QStringLiteral("Fonts were chosen"));
    // An index still holding the old text would return "Logo colours were chosen" here, since
    // "chosen" matches that as well.
    EXPECT_EQ(texts(store.service->hybridSearch(QStringLiteral("chosen fonts"), 1, std::nullopt, 0.3)),
              QStringList{"Fonts were chosen"});
    store.service->deleteCategory(QStringLiteral("note:2"));
    // The raw invoice record is still stored, but it has neither keyword and no vector, so it
    // scores 0.
    EXPECT_EQ(store.service->hybridSearch(QStringLiteral("chosen fonts"), 5, std::nullopt, 0.3).size(), 0);
}

TEST(HybridSearchContext, DatedPiecesSeparatedByABlankLine)
{
    test::VectorStore store;
    // A fixed clock, moved before each document is added, sets the ages that the context text
    // shows.
    const QDateTime now(QDate(2026, 5, 10), QTime(12, 0), QTimeZone::utc());
    Dates::setNowForTesting(now.addDays(-2));
    store.service->addDocument(QStringLiteral("The budget was approved by finance."), QStringLiteral("meeting:1"));
    Dates::setNowForTesting(now.addSecs(-3 * 3600));
    store.service->addDocument(QStringLiteral("The budget needs a second review."), QStringLiteral("meeting:2"));
    Dates::setNowForTesting(now);
    LogCapture log;
    const auto context = store.service->contextForQuery(QStringLiteral("What about the budget?"), 5, std::nullopt, 0.4);
    ASSERT_TRUE(context.has_value());
    // The pieces follow the ranking of the hits, not their dates, and each starts with its age
    // relative to the time set last.
    EXPECT_EQ(*context, QStringLiteral("(2 days ago) The budget was approved by finance.\n\n"
                                       "(3 hours ago) The budget needs a second review."));
    EXPECT_EQ(log.lines().first(), QStringLiteral("📊 VectorDB: Searching 2 documents for: \"What about the budget?...\""));
    // The digits of the score come from the embedder, so a pattern checks their form and not their
    // value.
    EXPECT_TRUE(log.lines().join(u'\n').contains(
        QRegularExpression(QStringLiteral("📊 VectorDB: Result 1 \\(score: \\d\\.\\d{3}\\): \"The budget was approved by finance\\....\""))));
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 VectorDB: Retrieved 2 context pieces for RAG"));

    const auto augmented = store.service->augmentPrompt(QStringLiteral("What about the budget?"), QStringLiteral("You are helpful."));
    // The context is appended to the system prompt after the fixed introduction; the user's own
    // text comes back unchanged as the second value.
    EXPECT_EQ(augmented.first, QStringLiteral("You are helpful.") + VectorDBService::contextIntroduction() + *context);
    EXPECT_EQ(augmented.second, QStringLiteral("What about the budget?"));
    EXPECT_TRUE(VectorDBService::contextIntroduction().startsWith(QStringLiteral("\n\nUse the following context")));
    EXPECT_TRUE(VectorDBService::contextIntroduction().endsWith(QStringLiteral("knowledge.\n\nContext:\n")));

    log.clear();
    // With no hit at 0.4 or more there is no context at all, rather than an empty one, and the
    // system prompt comes back without the introduction.
    EXPECT_FALSE(store.service->contextForQuery(QStringLiteral("volcanic geology"), 3, std::nullopt, 0.4).has_value());
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 VectorDB: No results above threshold 0.4"));
    EXPECT_EQ(store.service->augmentPrompt(QStringLiteral("volcanic geology"), QStringLiteral("Base")).first, QStringLiteral("Base"));
    // The test clock is shared by the whole process, so it is released here for the tests that run
    // later.
    Dates::setNowForTesting(std::nullopt);
}
