// The vector index built in the background: a search issued while it is being built waits for
// it without holding the main thread and returns the same hits as one after it (and as an index
// built from the data context); the service's own writes made during the build, and saves of
// other writers, are in the index when it arrives; a broken store fails the search, not the
// wait; unsaved changes are read from the context. Every wait is on a condition, never on time.
#include "VectorStoreFixture.h"

#include "platform/Ids.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"
#include "support/AsyncTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <random>

using namespace tanvo;

namespace {

const char* const words[] = {"budget", "review",  "launch",   "customer", "invoice",  "contract", "design",  "release",
                             "security", "audit", "database", "server",   "costs",    "hiring",   "roadmap", "deadline",
                             "marketing", "sales", "forecast", "quarter", "revenue",  "meeting",  "risk",    "owner",
                             "the",     "we",     "will",     "need",     "to",       "and",      "next",    "week"};

QStringList sentences(std::mt19937& random, int count)
{
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text = QString::number(i) + u' ';
        for (int w = 0; w < 12; ++w)
            text += QString::fromLatin1(words[pick(random)]) + u' ';
        texts.append(text.trimmed() + u'.');
    }
    return texts;
}

// A store of 1,260 passages in 30 meeting categories and two books: more than the 200 a search
// scores whole, so the searches sample it.
void fill(test::VectorStore& store)
{
    VectorDBService writer(std::make_shared<SentenceEmbedder>());
    std::mt19937 random(44);
    for (int meeting = 0; meeting < 30; ++meeting)
        writer.addDocuments(sentences(random, 32), QStringLiteral("meeting:%1").arg(meeting));
    for (int book = 0; book < 2; ++book)
        writer.addDocuments(sentences(random, 150), QStringLiteral("book:Book %1").arg(book));
}

struct Query {
    QString text;
    std::optional<QString> category;
};

const Query queries[] = {
    {QStringLiteral("When is the budget review?"), std::nullopt},
    {QStringLiteral("security audit owner"), std::nullopt},
    {QStringLiteral("next week's marketing forecast"), std::nullopt},
    {QStringLiteral("customer invoice"), QStringLiteral("meeting:7")},
    {QStringLiteral("revenue this quarter"), QStringLiteral("book:Book 1")},
};

using Hits = QList<QList<VectorSearchResult>>;

Hits searchAll(VectorDBService& service)
{
    Hits hits;
    for (const Query& query : queries)
        hits.append(service.hybridSearch(query.text, 10, query.category, 0.0));
    return hits;
}

QCoro::Task<Hits> searchWhenReady(VectorDBService& service)
{
    co_await service.indexReady();
    co_return searchAll(service);
}

void expectSameHits(const Hits& actual, const Hits& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype q = 0; q < actual.size(); ++q) {
        SCOPED_TRACE(queries[q].text.toStdString());
        ASSERT_EQ(actual[q].size(), expected[q].size());
        for (qsizetype i = 0; i < actual[q].size(); ++i) {
            EXPECT_EQ(actual[q][i].id, expected[q][i].id) << "hit " << i;
            EXPECT_EQ(actual[q][i].text, expected[q][i].text) << "hit " << i;
            EXPECT_EQ(actual[q][i].score, expected[q][i].score) << "hit " << i;
            EXPECT_EQ(actual[q][i].category, expected[q][i].category) << "hit " << i;
            EXPECT_EQ(actual[q][i].createdAt, expected[q][i].createdAt) << "hit " << i;
        }
    }
}

TEST(VectorIndexLoad, ASearchDuringTheBuildWaitsAndFindsWhatASearchAfterItFinds)
{
    test::VectorStore store;
    fill(store);
    VectorDBService service(std::make_shared<SentenceEmbedder>());
    service.startIndexLoad();
    ASSERT_FALSE(service.isIndexReady());
    auto during = searchWhenReady(service);
    // The index arrives on the main thread only: until this thread runs its event loop, the
    // search waits, and the thread is free.
    EXPECT_FALSE(during.isReady());
    const Hits duringHits = QCoro::waitFor(std::move(during));
    ASSERT_TRUE(service.isIndexReady());
    ASSERT_EQ(duringHits.value(0).size(), 10);
    expectSameHits(duringHits, searchAll(service));

    // The same hits as from an index built from the data context: one unsaved change of a
    // field that searches do not read makes a fresh service read the context.
    const auto records = store.stored();
    records.front()->setMetadataJSON(QStringLiteral("{\"edited\":\"yes\"}"));
    VectorDBService fromContext(std::make_shared<SentenceEmbedder>());
    expectSameHits(duringHits, searchAll(fromContext));
    store.context().rollback();
}

TEST(VectorIndexLoad, TheServicesWritesDuringTheBuildAreInTheIndexWhenItArrives)
{
    test::VectorStore store;
    fill(store);
    // The writes come at different points of the build: at once, after a few turns of the event
    // loop, or while the build still waits behind another one, so that its read holds them
    // already (whichever part of them the read holds, the result is the same). -1 = behind.
    for (const int turns : {0, 1, 3, 10, -1}) {
        SCOPED_TRACE("writes after " + std::to_string(turns) + " turns of the event loop");
        VectorDBService first(std::make_shared<SentenceEmbedder>());
        if (turns < 0)
            first.startIndexLoad();
        VectorDBService service(std::make_shared<SentenceEmbedder>());
        service.startIndexLoad();
        for (int turn = 0; turn < turns; ++turn)
            QCoreApplication::processEvents();
        const QString suffix = QString::number(turns);
        const QUuid added = service.addDocument(QStringLiteral("The zeppelin budget needs approval ") + suffix,
                                                QStringLiteral("note:added"));
        const QList<QUuid> batch = service.addDocuments(
            {QStringLiteral("Chapter one of the harbour story ") + suffix, QStringLiteral("Chapter two of the harbour story ") + suffix},
            QStringLiteral("book:Harbour"));
        const auto editedRecord = store.stored().at(5);
        const QUuid edited = editedRecord->id();
        const QString editedCategory = editedRecord->category();
        service.updateDocument(edited, QStringLiteral("The lighthouse contract was signed ") + suffix);
        service.deleteCategory(QStringLiteral("meeting:3"));
        auto deleting = service.deleteCategoryInBackground(QStringLiteral("meeting:4"));
        EXPECT_EQ(QCoro::waitFor(std::move(deleting)), 32);
        service.deleteDocumentWithID(batch.front());
        test::runToEnd(service.indexReady());
        ASSERT_TRUE(service.isIndexReady());

        EXPECT_EQ(service.hybridSearch(QStringLiteral("zeppelin"), 1, QStringLiteral("note:added"), 0.3).value(0).id, added);
        EXPECT_EQ(service.hybridSearch(QStringLiteral("lighthouse contract"), 1, editedCategory, 0.3).value(0).id, edited);
        EXPECT_TRUE(service.hybridSearch(QStringLiteral("budget"), 10, QStringLiteral("meeting:3"), 0.0).isEmpty());
        EXPECT_TRUE(service.hybridSearch(QStringLiteral("budget"), 10, QStringLiteral("meeting:4"), 0.0).isEmpty());
        const auto harbour = service.hybridSearch(QStringLiteral("harbour story"), 10, QStringLiteral("book:Harbour"), 0.0);
        ASSERT_EQ(harbour.size(), 1);
        EXPECT_EQ(harbour.front().id, batch.back());
        // And the whole index is what a fresh build of the store holds.
        VectorDBService fresh(std::make_shared<SentenceEmbedder>());
        expectSameHits(searchAll(service), searchAll(fresh));
        // A clear during a build empties what it brings.
        VectorDBService cleared(std::make_shared<SentenceEmbedder>());
        cleared.startIndexLoad();
        for (int turn = 0; turn < turns; ++turn)
            QCoreApplication::processEvents();
        cleared.clearAll();
        const QUuid after = cleared.addDocument(QStringLiteral("Only the kettle remains ") + suffix, QStringLiteral("note:kettle"));
        test::runToEnd(cleared.indexReady());
        const auto left = cleared.hybridSearch(QStringLiteral("kettle"), 10, std::nullopt, 0.0);
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left.front().id, after);
        fill(store);
    }
}

TEST(VectorIndexLoad, ASaveOfAnotherWriterDuringTheBuildStartsItAgain)
{
    test::VectorStore store;
    fill(store);
    VectorDBService service(std::make_shared<SentenceEmbedder>());
    service.startIndexLoad();
    // Written behind the service's back, as delete-all and erase-all do.
    SentenceEmbedder embedder;
    const QString text = QStringLiteral("The walrus sanctuary opens in May");
    auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), text, *embedder.vector(text), QStringLiteral("note:walrus"));
    store.context().insert(document);
    store.context().save();
    test::runToEnd(service.indexReady());
    ASSERT_TRUE(service.isIndexReady());
    EXPECT_EQ(service.hybridSearch(QStringLiteral("walrus sanctuary"), 1, QStringLiteral("note:walrus"), 0.3).value(0).id,
              document->id());
    // And once the index is ready, such a save makes it stale: the next wait builds it again.
    for (const auto& record : store.stored())
        store.context().remove(record);
    store.context().save();
    EXPECT_FALSE(service.isIndexReady());
    test::runToEnd(service.indexReady());
    EXPECT_TRUE(service.hybridSearch(QStringLiteral("walrus sanctuary"), 5, std::nullopt, 0.0).isEmpty());
}

TEST(VectorIndexLoad, ABrokenStoreFailsTheSearchNotTheWait)
{
    test::VectorStore store;
    fill(store);
    {
        SqliteDatabase raw(store.controller.container().path());
        raw.execute(QStringLiteral("DROP TABLE ") + ModelContainer::tableName(VectorDocument::schema()));
    }
    VectorDBService service(std::make_shared<SentenceEmbedder>());
    EXPECT_FALSE(test::runToEnd(service.indexReady()).has_value());
    EXPECT_FALSE(service.isIndexReady());
    EXPECT_THROW(service.hybridSearch(QStringLiteral("budget"), 5, std::nullopt, 0.0), StoreError);
}

TEST(VectorIndexLoad, UnsavedDocumentsAreSearchedFromTheContext)
{
    test::VectorStore store;
    fill(store);
    SentenceEmbedder embedder;
    const QString text = QStringLiteral("An unsaved note about the glacier survey");
    auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), text, *embedder.vector(text), QStringLiteral("note:glacier"));
    store.context().insert(document);
    VectorDBService service(std::make_shared<SentenceEmbedder>());
    // Only the context can read it: no background build serves, and the wait ends at once.
    auto ready = service.indexReady();
    EXPECT_TRUE(ready.isReady());
    EXPECT_EQ(service.hybridSearch(QStringLiteral("glacier survey"), 1, QStringLiteral("note:glacier"), 0.3).value(0).id,
              document->id());
    store.context().rollback();
}

TEST(VectorIndexLoad, AServiceDestroyedDuringTheBuildLeavesTheStoreUsable)
{
    test::VectorStore store;
    fill(store);
    for (int round = 0; round < 3; ++round) {
        auto service = std::make_unique<VectorDBService>(std::make_shared<SentenceEmbedder>());
        service->startIndexLoad();
        if (round == 1)
            QCoreApplication::processEvents();
        service.reset();
    }
    QCoreApplication::processEvents();
    VectorDBService service(std::make_shared<SentenceEmbedder>());
    test::runToEnd(service.indexReady());
    EXPECT_EQ(service.hybridSearch(QStringLiteral("budget"), 10, QStringLiteral("meeting:1"), 0.0).size(), 10);
}

}  // namespace
