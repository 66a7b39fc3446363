// The vector store's writes, listings and counts over a real SQLite store: the log lines, the
// running document count, exact-text and exact-category matching and the error texts.
#include "VectorStoreFixture.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "support/AsyncTestSupport.h"

#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tanvo;

namespace {

// Turns a thrown DomainError into its text so that a test can compare it. When nothing is thrown
// the marker text comes back, so a missing error shows up as a mismatch. Exceptions of other types
// pass through to the test.
QString descriptionOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DomainError& error) {
        return error.description();
    }
    return QStringLiteral("(nothing thrown)");
}

// Writes through the context and bypasses the service, so the service's running count doesn't
// learn of these documents. The tests use it to make the store and the count differ on purpose.
void insertDirectly(test::VectorStore& store, const QString& text, const QString& category, int count = 1)
{
    for (int i = 0; i < count; ++i)
        store.context().insert(std::make_shared<VectorDocument>(QUuid::createUuid(), text, std::vector<double>{1, 0}, category));
    store.context().save();
}

}  // namespace

TEST(VectorDBServiceLifecycle, CountsStoredDocumentsHalfASecondAfterStart)
{
    auto embedder = std::make_shared<SentenceEmbedder>();
    // The capture has to exist before the store, because the lines checked next are logged while
    // the service is being constructed.
    LogCapture log;
    test::VectorStore store(embedder);
    EXPECT_TRUE(log.contains(QStringLiteral("📊 VectorDBService: Initialized with shared DataController (local store)")));
    EXPECT_TRUE(log.contains(QStringLiteral("📊 VectorDBService: Sentence embedder available (512 dimensions)")));
    insertDirectly(store, QStringLiteral("stored before"), QStringLiteral("note:A"), 3);
    // The three documents are already saved, but the delayed count needs the event loop, which
    // hasn't run yet, so the service still reports 0.
    EXPECT_EQ(store.service->documentCount(), 0);
    QSignalSpy counted(store.service.get(), &VectorDBService::documentCountChanged);
    // The wait runs the event loop and returns at the first signal. The 20 seconds are only an
    // upper limit for slow machines.
    ASSERT_TRUE(counted.wait(20000));
    EXPECT_EQ(store.service->documentCount(), 3);
    EXPECT_TRUE(store.service->isAvailable());
}

TEST(VectorDBServiceLifecycle, WithoutEmbeddingEveryAddFailsBeforeTouchingTheStore)
{
    LogCapture log;
    test::VectorStore store(nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ VectorDBService: Sentence embedder not available")));
    EXPECT_FALSE(store.service->isAvailable());
    const QString expected = QStringLiteral("Sentence embedding model not available for this language");
    EXPECT_EQ(descriptionOf([&] { store.service->addDocument(QStringLiteral("budget"), QStringLiteral("c")); }), expected);
    EXPECT_EQ(descriptionOf([&] { store.service->addDocuments({QStringLiteral("budget")}, QStringLiteral("c")); }), expected);
    // The id is unknown as well, yet the error is the one about the embedding: availability is
    // checked before the document is looked up.
    EXPECT_EQ(descriptionOf([&] { store.service->updateDocument(QUuid::createUuid(), QStringLiteral("x")); }), expected);
    EXPECT_TRUE(store.stored().isEmpty());
    // Embedding a text reports the missing embedder by an empty result, where the writes above
    // throw.
    EXPECT_FALSE(store.service->embedText(QStringLiteral("budget")).has_value());
}

TEST(VectorDBServiceWriting, AddDocumentStoresEmbeddingAndCounts)
{
    test::VectorStore store;
    QSignalSpy counted(store.service.get(), &VectorDBService::documentCountChanged);
    // Capturing starts after the store is built, so the start-up lines stay out and the whole log
    // can be compared with a single line.
    LogCapture log;
    const QUuid id = store.service->addDocument(QStringLiteral("Budget review on Thursday"), QStringLiteral("meeting:A"),
                                                VectorDBService::Metadata{{"chunk", "0"}});
    EXPECT_EQ(log.lines(), (QStringList{"📊 VectorDB: Added document (total: 1)"}));
    EXPECT_EQ(store.service->documentCount(), 1);
    EXPECT_EQ(counted.count(), 1);
    const auto stored = store.stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->id(), id);
    // The same text gives the same vector, so embedding it again must match the stored components
    // exactly, which also shows that storing loses no precision.
    EXPECT_EQ(stored[0]->embeddingVector(), *store.service->embedText(QStringLiteral("Budget review on Thursday")));
    EXPECT_NEAR(stored[0]->magnitude(), 1.0, 1e-6);
    EXPECT_EQ(stored[0]->metadataJSON(), QStringLiteral("{\"chunk\":\"0\"}"));
    // The embedder exists here but finds nothing to embed in dots and spaces, so the error differs
    // from the one for a missing embedder. The size check after it shows that no document was left
    // behind.
    EXPECT_EQ(descriptionOf([&] { store.service->addDocument(QStringLiteral("  ...  "), QStringLiteral("c")); }),
              QStringLiteral("Failed to calculate text embedding"));
    EXPECT_EQ(store.stored().size(), 1);
}

TEST(VectorDBServiceWriting, BatchAddSkipsTextsWithoutVectorsAndSavesOnce)
{
    auto table = std::make_shared<test::TableEmbedding>();
    // Only this text has an entry in the table, so the other texts of the two batches have no
    // vector.
    table->vectors.insert(QStringLiteral("kept"), {1, 0});
    test::VectorStore store(table);
    QSignalSpy saves(&store.context(), &DataContext::didSave);
    QSignalSpy counted(store.service.get(), &VectorDBService::documentCountChanged);
    LogCapture log;
    const auto ids = store.service->addDocuments({"lost", "kept", "also lost"}, QStringLiteral("app_help"));
    // Skipped texts leave no placeholder, so the returned ids don't line up with the input
    // positions: three texts go in and the single id belongs to the second.
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(store.stored().front()->id(), ids.front());
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 VectorDB: Added 1 documents in batch (total: 1)"));

    EXPECT_TRUE(store.service->addDocuments({"none", "of these"}, QStringLiteral("app_help")).isEmpty());
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 VectorDB: Added 0 documents in batch (total: 1)"));
    EXPECT_EQ(store.service->documentCount(), 1);
    // One signal came from the first batch and one from the batch that stored nothing, although
    // the count stayed at 1 the second time.
    EXPECT_EQ(counted.count(), 2);  // adds always notify
}

// A save of documents alone commits without waiting for the disk (SQLite's NORMAL sync in WAL
// mode, read while the save runs); one that also carries a meeting, and every save of another
// writer, keeps the store's FULL sync, which holds again after each.
TEST(VectorDBServiceWriting, OnlyASaveOfDocumentsAloneDefersTheDiskWait)
{
    auto table = std::make_shared<test::TableEmbedding>();
    table->vectors.insert(QStringLiteral("first"), {1, 0});
    table->vectors.insert(QStringLiteral("second"), {0, 1});
    // The schema holds both models, so one context can save a document and a meeting together.
    test::VectorStore store(table, StoreSchema{{&VectorDocument::schema(), &Meeting::schema()}});
    // The synchronous setting belongs to a connection and not to the database file, so it is read
    // through the store's own connection. A second connection would report its own value.
    const auto synchronous = [&] {
        auto statement = store.controller.container().database().prepare(QStringLiteral("PRAGMA synchronous"));
        statement.step();
        return statement.columnInt(0);
    };
    // These are the numbers SQLite itself returns for the two levels.
    constexpr int normal = 1, full = 2;
    int duringSave = -1;
    // The slot runs inside the save, while the level chosen for it still applies. Read after the
    // save, the level would be FULL in both cases.
    QObject::connect(&store.context(), &DataContext::didSave, [&] { duringSave = synchronous(); });
    const struct {
        const char* name;
        bool withMeeting;
        int expected;
    } cases[] = {{"documents alone", false, normal}, {"with a meeting", true, full}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The meeting is inserted but not saved, so the save made by addDocument below carries
        // both the meeting and the document.
        if (c.withMeeting)
            store.context().insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Sync"), std::nullopt, std::nullopt,
                                                   MeetingStatus::completed, {}, {}, {}));
        // The reset keeps the previous case's reading from passing for this one if no save were
        // signalled.
        duringSave = -1;
        store.service->addDocument(c.withMeeting ? QStringLiteral("second") : QStringLiteral("first"), QStringLiteral("notes"));
        EXPECT_EQ(duringSave, c.expected);
        EXPECT_EQ(synchronous(), full);
    }
    // The meeting was stored by the document's save; no save of its own was asked for.
    EXPECT_EQ(store.context().fetch<Meeting>().size(), 1);
    store.context().insert(Meeting::create(QUuid::createUuid(), QStringLiteral("Plan"), std::nullopt, std::nullopt,
                                           MeetingStatus::completed, {}, {}, {}));
    store.context().save();
    // This save carries a meeting and no document, so it also runs at FULL.
    EXPECT_EQ(duringSave, full);
}

TEST(VectorDBServiceWriting, DeleteDocumentMatchesTheWholeTextExactly)
{
    test::VectorStore store;
    store.service->addDocument(QStringLiteral("Budget review"), QStringLiteral("c"));
    // The three near misses differ in case, in a leading space and in being only a beginning of
    // the stored text. None may delete it.
    for (const QString& other : {QStringLiteral("budget review"), QStringLiteral(" Budget review"), QStringLiteral("Budget")}) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_EQ(descriptionOf([&] { store.service->deleteDocument(other); }),
                  QStringLiteral("Document not found: ") + other + QStringLiteral("..."));
    }
    // The message quotes at most 50 characters of the text, so 70 are cut to 50. The dots follow
    // even when nothing was cut, as the short texts above show.
    const QString longText(70, u'x');
    EXPECT_EQ(descriptionOf([&] { store.service->deleteDocument(longText); }),
              QStringLiteral("Document not found: ") + QString(50, u'x') + QStringLiteral("..."));
    LogCapture log;
    store.service->deleteDocument(QStringLiteral("Budget review"));
    EXPECT_EQ(log.lines(), (QStringList{"📊 VectorDB: Deleted document (total: 0)"}));
    EXPECT_TRUE(store.stored().isEmpty());

    const QUuid missing = QUuid::createUuid();
    // The same message serves a delete by id, with the id in the place of the text.
    EXPECT_EQ(descriptionOf([&] { store.service->deleteDocumentWithID(missing); }),
              QStringLiteral("Document not found: ") + uuidText(missing) + QStringLiteral("..."));
    const QUuid id = store.service->addDocument(QStringLiteral("second"), QStringLiteral("c"));
    store.service->deleteDocumentWithID(id);
    EXPECT_TRUE(store.stored().isEmpty());
}

TEST(VectorDBServiceWriting, DeleteCategoryIsExactAndTheCountNeverGoesNegative)
{
    test::VectorStore store;
    const QString meeting = QStringLiteral("meeting:") + uuidText(QUuid::createUuid());
    store.service->addDocuments({"first chunk of the meeting", "second chunk of the meeting"}, meeting);
    store.service->addDocument(QStringLiteral("a note"), QStringLiteral("note:B"));
    LogCapture log;
    // The stored category begins with this text but isn't equal to it, so nothing goes. A category
    // without documents gives 0 and no error.
    EXPECT_EQ(store.service->deleteCategory(QStringLiteral("meeting:")), 0);
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 VectorDB: Deleted 0 documents in category 'meeting:'"));
    EXPECT_EQ(store.service->documentCount(), 3);
    EXPECT_EQ(store.service->deleteCategory(meeting), 2);
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 VectorDB: Deleted 2 documents in category '") + meeting + u'\'');
    EXPECT_EQ(store.stored().size(), 1);
    EXPECT_EQ(store.service->documentCount(), 1);

    // Documents the tally never saw (written by other means) still go, and the tally stops at 0.
    insertDirectly(store, QStringLiteral("outside"), QStringLiteral("pdf:D"), 4);
    // The count stood at 1 and four documents unknown to it are deleted: 1 - 4 would be -3, so it
    // stops at 0. The note in the other category is still stored at this point, so the count is
    // now one lower than the store.
    EXPECT_EQ(store.service->deleteCategory(QStringLiteral("pdf:D")), 4);
    EXPECT_EQ(store.service->documentCount(), 0);

    store.service->addDocument(QStringLiteral("chat turn"), QStringLiteral("chat:42"));
    // The session is given by its bare id, and the documents deleted are those in the category
    // made of "chat:" and that id.
    EXPECT_EQ(store.service->deleteChatSession(QStringLiteral("42")), 1);
    store.service->addDocument(QStringLiteral("one more"), QStringLiteral("x"));
    // Emptied so that the comparison after clearAll sees that call's line alone.
    log.clear();
    store.service->clearAll();
    EXPECT_EQ(log.lines(), (QStringList{"📊 VectorDB: Cleared all documents"}));
    EXPECT_TRUE(store.stored().isEmpty());
    EXPECT_EQ(store.service->documentCount(), 0);
}

// Search results come ranked by score. Sorting the texts lets a test compare which documents were
// found without fixing their ranks, and a document found twice would still show.
QStringList sortedTexts(const QList<VectorSearchResult>& results)
{
    QStringList texts;
    for (const VectorSearchResult& result : results)
        texts.append(result.text);
    texts.sort();
    return texts;
}

// The delete the re-indexing of a meeting uses: one statement on the store's writer thread.
// Exactly the category's documents go, from the store and from the search index built before
// it; the others (a category that only begins the same among them) stay and are still found.
TEST(VectorDBServiceWriting, DeleteCategoryInBackgroundRemovesExactlyItsDocumentsFromStoreAndSearch)
{
    test::VectorStore store;
    const QString meeting = QStringLiteral("meeting:") + uuidText(QUuid::createUuid());
    store.service->addDocuments({"The harbour budget was approved", "The harbour crane needs repair"}, meeting);
    store.service->addDocument(QStringLiteral("The harbour festival is in June"), meeting + u'x');
    store.service->addDocument(QStringLiteral("The harbour ferry timetable changed"), QStringLiteral("note:B"));
    // This first search builds the index, so the delete below has something to keep up to date.
    // The limit of 10 is above the four documents and the lowest score is 0, so a document missing
    // later can't have been cut off by either.
    ASSERT_EQ(store.service->hybridSearch(QStringLiteral("harbour"), 10, std::nullopt, 0.0).size(), 4);
    ASSERT_TRUE(store.service->isIndexReady());

    LogCapture log;
    auto deleting = store.service->deleteCategoryInBackground(meeting);
    EXPECT_EQ(QCoro::waitFor(std::move(deleting)), 2);
    EXPECT_EQ(log.lines().last(), QStringLiteral("📊 VectorDB: Deleted 2 documents in category '") + meeting + u'\'');
    EXPECT_EQ(store.service->documentCount(), 2);
    // Given in sorted order, as both lists compared with it are sorted: "ferry" comes before
    // "festival".
    const QStringList left{"The harbour ferry timetable changed", "The harbour festival is in June"};
    QStringList stored;
    for (const auto& document : store.stored())
        stored.append(document->text());
    stored.sort();
    EXPECT_EQ(stored, left);
    // No search ran since the delete, so the index was kept and adjusted, not dropped for a later
    // rebuild.
    EXPECT_TRUE(store.service->isIndexReady());
    EXPECT_EQ(sortedTexts(store.service->hybridSearch(QStringLiteral("harbour"), 10, std::nullopt, 0.0)), left);
    EXPECT_TRUE(store.service->hybridSearch(QStringLiteral("harbour"), 10, meeting, 0.0).isEmpty());
    // A second service on the same store has no index of its own yet, so what it finds comes from
    // the stored rows. The two services agreeing shows that index and store match.
    VectorDBService fresh(std::make_shared<SentenceEmbedder>());
    EXPECT_EQ(sortedTexts(fresh.hybridSearch(QStringLiteral("harbour"), 10, std::nullopt, 0.0)), left);

    // Repeating the delete finds nothing, returns 0 and leaves the count alone.
    auto again = store.service->deleteCategoryInBackground(meeting);
    EXPECT_EQ(QCoro::waitFor(std::move(again)), 0);
    EXPECT_EQ(store.service->documentCount(), 2);

    // Documents the context holds unsaved (a save that failed) go with the saved ones.
    store.context().insert(std::make_shared<VectorDocument>(QUuid::createUuid(), QStringLiteral("unsaved"),
                                                            std::vector<double>{1, 0}, QStringLiteral("note:B")));
    auto withUnsaved = store.service->deleteCategoryInBackground(QStringLiteral("note:B"));
    // Two are reported: the saved ferry text and the document that existed only in the context.
    EXPECT_EQ(QCoro::waitFor(std::move(withUnsaved)), 2);
    ASSERT_EQ(store.stored().size(), 1);
    EXPECT_EQ(store.stored().front()->text(), QStringLiteral("The harbour festival is in June"));
    // Nothing is left pending, so a later save can't bring the deleted document back.
    EXPECT_FALSE(store.context().hasChanges());
}

// While another connection holds the store's write lock, each write of the background family
// waits on the writer thread: the event loop keeps turning and the store is unchanged until the
// lock is released, then the write ends as asked.
TEST(VectorDBServiceWriting, BackgroundWritesNeverHoldTheCallingThread)
{
    // The writes return different results, so each is wrapped in a task without one and the rows
    // can share a type. The last field is the number of documents expected in the category, which
    // starts with two: 2 - 2 = 0 for the delete, 2 + 1 = 3 for the add and 2 for the mark.
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(VectorDBService&)> write;
        int storedAfter;
    };
    // Takes the vector out of its optional without checking, so the texts given must be ones the
    // embedder can embed.
    const auto embedded = [](VectorDBService& service, const QStringList& texts) {
        QList<VectorDBService::EmbeddedText> documents;
        for (const QString& text : texts)
            documents.append({text, *service.embedText(text), std::nullopt});
        return documents;
    };
    const QList<Case> cases{
        {"a delete",
         [](VectorDBService& service) -> QCoro::Task<void> {
             auto task = service.deleteCategoryInBackground(QStringLiteral("meeting:A"));
             co_await std::move(task);
         },
         0},
        {"an add",
         [embedded](VectorDBService& service) -> QCoro::Task<void> {
             // A coroutine lambda keeps its captures in the closure and not in the coroutine
             // frame. The closure lives in the list of cases, which outlasts the task; a temporary
             // lambda with a capture would leave the running coroutine with a dangling one.
             auto task = service.addEmbeddedDocumentsInBackground(embedded(service, {"alpha chunk three"}), QStringLiteral("meeting:A"));
             co_await std::move(task);
         },
         3},
        {"a mark",
         [](VectorDBService& service) -> QCoro::Task<void> {
             auto task = service.markInBackground();
             co_await std::move(task);
         },
         2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::VectorStore store;
        store.service->addDocuments({"alpha chunk one", "alpha chunk two"}, QStringLiteral("meeting:A"));
        SqliteDatabase other(store.controller.container().path());
        // IMMEDIATE takes the write lock at once. A plain BEGIN would take it only at the first
        // write, and this connection makes none.
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));
        QCoro::Task<void> writing = row.write(*store.service);
        int turns = 0;
        QTimer ticker;
        // With an interval of 0 the timer fires whenever the event loop comes round, so its count
        // shows whether the calling thread is free. If the write blocked that thread, the 20 turns
        // wouldn't be reached in time.
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start();
        ASSERT_TRUE(test::waitUntil([&] { return turns >= 20; }, 4000));
        EXPECT_FALSE(writing.isReady());
        // Reading still works while the other connection holds the write lock, and it shows the
        // two documents from before the write.
        EXPECT_EQ(store.service->countInCategory(QStringLiteral("meeting:A")), 2);
        // The transaction changed nothing; ending it only releases the lock, and the waiting write
        // can go on.
        other.execute(QStringLiteral("COMMIT"));
        ASSERT_TRUE(test::waitUntil([&] { return writing.isReady(); }, 20000));
        ASSERT_FALSE(test::runToEnd(std::move(writing)));
        EXPECT_EQ(store.service->countInCategory(QStringLiteral("meeting:A")), row.storedAfter);
        // The store holds no other category, so the service's total has to equal the category's
        // count.
        EXPECT_EQ(store.service->documentCount(), row.storedAfter);
    }
}

namespace {

// The stem needs a %1, which takes the running number, so the texts differ from one another. The
// same number goes into the metadata as text, which lets a test tell later whether each document
// kept its own.
QList<VectorDBService::EmbeddedText> embeddedTexts(VectorDBService& service, const QString& stem, int count)
{
    QList<VectorDBService::EmbeddedText> documents;
    for (int at = 0; at < count; ++at) {
        const QString text = stem.arg(at);
        documents.append({text, *service.embedText(text), VectorDBService::Metadata{{QStringLiteral("chunkIndex"), QString::number(at)}}});
    }
    return documents;
}

}  // namespace

// The replacement a re-indexed meeting makes: a mark, the new documents stored in batches, then
// the category's documents stored before the mark deleted in batches. Afterwards the store holds
// the new documents alone, with their metadata, and every search gives what a service reading
// the store afresh gives; the other categories are untouched.
TEST(VectorDBServiceWriting, ACategoryReplacedInBackgroundIsFoundAsAFreshReadOfTheStoreFindsIt)
{
    test::VectorStore store;
    const QString meeting = QStringLiteral("meeting:") + uuidText(QUuid::createUuid());
    // Chosen to go past one delete batch and two insert batches and to leave a remainder. With
    // batch sizes of 200 and 50, for example, it would be 307: two delete batches, and seven
    // insert batches with 7 in the last.
    const int count = int(VectorDBService::backgroundDeleteBatchSize + VectorDBService::backgroundInsertBatchSize * 2 + 7);
    store.service->addEmbeddedDocuments(embeddedTexts(*store.service, QStringLiteral("Old harbour minutes part %1"), count), meeting);
    store.service->addDocument(QStringLiteral("The harbour ferry timetable changed"), QStringLiteral("note:B"));
    // Builds the index from the old documents, so the replacement has to update a live index and
    // not merely the store.
    ASSERT_FALSE(store.service->hybridSearch(QStringLiteral("harbour"), 10, std::nullopt, 0.0).isEmpty());
    ASSERT_TRUE(store.service->isIndexReady());

    // The order matters. The mark comes before the add, as it is what tells old documents from new
    // ones in the same category; a delete without it would take the new ones too. The new
    // documents are stored before the old ones go, so the category isn't empty in between. The
    // closure is a named local because the running coroutine reads its captures through it.
    const auto replace = [&]() -> QCoro::Task<int> {
        auto marking = store.service->markInBackground();
        const VectorDBService::StoreMark mark = co_await std::move(marking);
        auto adding = store.service->addEmbeddedDocumentsInBackground(
            embeddedTexts(*store.service, QStringLiteral("New harbour minutes part %1"), count), meeting);
        const QList<QUuid> added = co_await std::move(adding);
        EXPECT_EQ(added.size(), count);
        auto deleting = store.service->deleteCategoryInBackground(meeting, mark);
        co_return co_await std::move(deleting);
    };
    LogCapture log;
    QCoro::Task<int> replacing = replace();
    // The result is the number deleted, which is the old documents only, although the category
    // held twice as many by then.
    EXPECT_EQ(QCoro::waitFor(std::move(replacing)), count);
    EXPECT_TRUE(log.contains(QStringLiteral("📊 VectorDB: Deleted %1 documents in category '%2'").arg(count).arg(meeting)));
    EXPECT_EQ(store.service->documentCount(), count + 1);

    QStringList stored;
    QSet<QString> chunkIndexes;
    for (const auto& document : store.stored()) {
        if (document->category() != meeting)
            continue;
        stored.append(document->text());
        // A document without metadata adds an empty string, and equal entries collapse in a set.
        // The set therefore reaches the full count only if the documents have different chunk
        // indexes.
        chunkIndexes.insert(store.service->metadataOfDocument(document->id()).value_or(VectorDBService::Metadata()).value(QStringLiteral("chunkIndex")));
    }
    EXPECT_EQ(stored.size(), count);
    EXPECT_TRUE(std::all_of(stored.cbegin(), stored.cend(), [](const QString& text) { return text.startsWith(QStringLiteral("New ")); }));
    EXPECT_EQ(chunkIndexes.size(), count);

    ASSERT_TRUE(store.service->isIndexReady());
    // Built after the replacement, this service reads the final rows and serves as the reference
    // for the index that was updated step by step.
    VectorDBService fresh(std::make_shared<SentenceEmbedder>());
    for (const QString& query : {QStringLiteral("harbour minutes part 12"), QStringLiteral("ferry timetable"), QStringLiteral("old harbour")}) {
        SCOPED_TRACE(query.toStdString());
        // The empty optional searches across the categories, the other only the meeting's.
        for (const std::optional<QString>& category : {std::optional<QString>(), std::optional(meeting)}) {
            const auto found = store.service->hybridSearch(query, 8, category, 0.0);
            const auto afresh = fresh.hybridSearch(query, 8, category, 0.0);
            ASSERT_EQ(found.size(), afresh.size());
            for (qsizetype at = 0; at < found.size(); ++at) {
                // Compared position by position, so the ranking has to agree as well. Equal scores
                // show that whatever they depend on was updated with the documents.
                EXPECT_EQ(found[at].id, afresh[at].id);
                EXPECT_DOUBLE_EQ(found[at].score, afresh[at].score);
            }
        }
        EXPECT_EQ(store.service->contextForQuery(query, 3, meeting, 0.0), fresh.contextForQuery(query, 3, meeting, 0.0));
    }
    // For an empty list value(0) gives a default result instead of reading out of range, and its
    // empty text fails the check. The query names the old documents, so one left in the index
    // would be likely to come first.
    EXPECT_TRUE(store.service->hybridSearch(QStringLiteral("old harbour"), 10, meeting, 0.0).value(0).text.startsWith(QStringLiteral("New ")));
}

// A delete of hundreds of documents goes a batch at a time, each in a write of its own: between
// two batches the window's own saves run, so that none waits for the whole delete.
TEST(VectorDBServiceWriting, ABackgroundDeleteGoesABatchAtATimeAndTheWindowsSavesComeBetween)
{
    test::VectorStore store;
    // Two full batches and one document more, so the delete needs three writes.
    const int count = int(VectorDBService::backgroundDeleteBatchSize * 2 + 1);
    store.service->addEmbeddedDocuments(embeddedTexts(*store.service, QStringLiteral("Budget line %1"), count), QStringLiteral("meeting:A"));
    // Empty until the first batch is reported, and also used to tell that first signal from the
    // later ones.
    std::optional<int> leftAtFirstBatch;
    bool savedBetween = false;
    // Ties the connection to the locals it uses. Declared after the store, it is destroyed first
    // and cuts the connection, so no signal sent while the store is torn down reaches the slot.
    QObject receiver;
    QObject::connect(store.service.get(), &VectorDBService::documentCountChanged, &receiver, [&] {
        // addDocument below sends this same signal, which enters the slot again. The value is set
        // before that call, so the inner run returns here; without this order the slot would call
        // itself without end.
        if (leftAtFirstBatch)
            return;
        leftAtFirstBatch = store.service->countInCategory(QStringLiteral("meeting:A"));
        // A save of the window's while the delete is under way.
        store.service->addDocument(QStringLiteral("Saved between two batches"), QStringLiteral("note:B"));
        // Documents of the category still being there after the save shows that it ran between two
        // batches and not after the delete.
        savedBetween = store.service->countInCategory(QStringLiteral("meeting:A")) > 0;
    });
    auto deleting = store.service->deleteCategoryInBackground(QStringLiteral("meeting:A"));
    EXPECT_EQ(QCoro::waitFor(std::move(deleting)), count);
    // Exactly one batch was gone at the first signal, which left one batch and one document.
    EXPECT_EQ(leftAtFirstBatch, count - int(VectorDBService::backgroundDeleteBatchSize));
    EXPECT_TRUE(savedBetween);
    EXPECT_EQ(store.service->countInCategory(QStringLiteral("meeting:A")), 0);
    EXPECT_EQ(store.service->countInCategory(QStringLiteral("note:B")), 1);
    // Only the document saved from the slot remains, and the count includes it although it was
    // added while the delete was running.
    EXPECT_EQ(store.service->documentCount(), 1);
}

// With documents the context holds unsaved (a save that failed), the background writes go
// through the context, which stores those with them; a delete before a mark leaves the
// documents stored after it and the ones not stored yet.
TEST(VectorDBServiceWriting, WithUnsavedDocumentsTheBackgroundWritesGoThroughTheContext)
{
    test::VectorStore store;
    store.service->addDocuments({"first kept", "first gone"}, QStringLiteral("pdf:P"));
    auto marking = store.service->markInBackground();
    // Taken after the first two documents were stored and before the third, which has the same
    // category.
    const auto mark = QCoro::waitFor(std::move(marking));
    store.service->addDocument(QStringLiteral("after the mark"), QStringLiteral("pdf:P"));
    store.context().insert(std::make_shared<VectorDocument>(QUuid::createUuid(), QStringLiteral("unsaved"),
                                                            std::vector<double>{1, 0}, QStringLiteral("pdf:Q")));
    auto adding = store.service->addEmbeddedDocumentsInBackground(embeddedTexts(*store.service, QStringLiteral("added %1"), 2),
                                                                  QStringLiteral("pdf:Q"));
    // The ids cover the two documents asked for. The pending one was stored along with them but
    // isn't reported.
    EXPECT_EQ(QCoro::waitFor(std::move(adding)).size(), 2);
    EXPECT_FALSE(store.context().hasChanges());
    // Two added and one that was pending make three.
    EXPECT_EQ(store.service->countInCategory(QStringLiteral("pdf:Q")), 3);

    // Pending when the delete starts. It was never stored before the mark, so the delete has to
    // keep it.
    store.context().insert(std::make_shared<VectorDocument>(QUuid::createUuid(), QStringLiteral("unsaved too"),
                                                            std::vector<double>{1, 0}, QStringLiteral("pdf:P")));
    auto deleting = store.service->deleteCategoryInBackground(QStringLiteral("pdf:P"), mark);
    // The two are the documents stored before the mark; both go, whatever their texts say.
    EXPECT_EQ(QCoro::waitFor(std::move(deleting)), 2);
    QStringList left;
    for (const auto& document : store.stored()) {
        if (document->category() == QStringLiteral("pdf:P"))
            left.append(document->text());
    }
    left.sort();
    // The document that was pending is now among the stored ones: the delete's save wrote it.
    EXPECT_EQ(left, (QStringList{"after the mark", "unsaved too"}));
}

TEST(VectorDBServiceWriting, UpdateKeepsCategoryCreationTimeAndMetadata)
{
    test::VectorStore store;
    const QDateTime created(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    // A fixed clock gives the document a known creation time. It is released before the update, so
    // an update that set the time anew would store a different one and be noticed.
    Dates::setNowForTesting(created);
    const QUuid id = store.service->addDocument(QStringLiteral("old text"), QStringLiteral("note:N"), VectorDBService::Metadata{{"a", "b"}});
    Dates::setNowForTesting(std::nullopt);
    LogCapture log;
    store.service->updateDocument(id, QStringLiteral("a completely new text"));
    // The log names the document by the first 8 characters of its id.
    EXPECT_EQ(log.lines(), (QStringList{"📊 VectorDB: Updated document " + uuidText(id).left(8)}));
    // A second container on the same file reads the rows from disk. The store's own context could
    // return the object it holds in memory and hide a field that was never written.
    ModelContainer reopened(store.controller.container().path(), StoreSchema{{&VectorDocument::schema()}});
    const auto document = reopened.mainContext().fetch<VectorDocument>().front();
    EXPECT_EQ(document->text(), QStringLiteral("a completely new text"));
    EXPECT_EQ(document->embeddingVector(), *store.service->embedText(QStringLiteral("a completely new text")));
    EXPECT_NEAR(document->magnitude(), 1.0, 1e-6);
    EXPECT_EQ(document->category(), QStringLiteral("note:N"));
    EXPECT_EQ(document->createdAt(), created);
    EXPECT_EQ(document->metadataJSON(), QStringLiteral("{\"a\":\"b\"}"));
    EXPECT_EQ(store.service->documentCount(), 1);

    const QUuid missing = QUuid::createUuid();
    EXPECT_EQ(descriptionOf([&] { store.service->updateDocument(missing, QStringLiteral("x")); }),
              QStringLiteral("Document not found: ") + uuidText(missing) + QStringLiteral("..."));
    // The id is valid but the new text has no vector, so the update is refused, and the check at
    // the end shows that the old text is still in place.
    EXPECT_EQ(descriptionOf([&] { store.service->updateDocument(id, QStringLiteral("!!")); }),
              QStringLiteral("Failed to calculate text embedding"));
    EXPECT_EQ(store.stored().front()->text(), QStringLiteral("a completely new text"));
}

TEST(VectorDBServiceListing, CategoriesCountsAndNewestFirstListings)
{
    test::VectorStore store;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    int minute = 0;
    // Moves the clock on a minute per document, so the creation times are distinct and follow the
    // order of the calls: the first at minute 0, the fifth at minute 4.
    const auto add = [&](const QString& text, const QString& category) {
        Dates::setNowForTesting(start.addSecs(60 * minute++));
        return store.service->addDocument(text, category);
    };
    add(QStringLiteral("zeta passage"), QStringLiteral("pdf:Z"));
    add(QStringLiteral("alpha passage"), QStringLiteral("Project:A"));
    // The empty category is stored but isn't listed among the categories below. That list sorts
    // capitals before small letters, which puts "Project:A" ahead of "pdf:Z".
    add(QStringLiteral("empty category"), QString());
    const QUuid newest = add(QStringLiteral("beta passage"), QStringLiteral("project:B"));
    add(QStringLiteral("alpha again"), QStringLiteral("Project:A"));
    Dates::setNowForTesting(std::nullopt);
    // Newest by creation time is the last added.
    EXPECT_EQ(store.service->allCategories(), (QStringList{"Project:A", "pdf:Z", "project:B"}));
    // The prefix is matched with case, so "Project:A" isn't found.
    EXPECT_EQ(store.service->categoriesWithPrefix(QStringLiteral("project:")), (QStringList{"project:B"}));
    EXPECT_EQ(store.service->countInCategory(QStringLiteral("Project:A")), 2);
    EXPECT_EQ(store.service->countInCategory(QStringLiteral("project:a")), 0);

    const auto fetched = store.service->fetchDocument(newest);
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->text, QStringLiteral("beta passage"));
    // No query is involved in a fetch by id, so the score is the fixed value 1.
    EXPECT_EQ(fetched->score, 1.0);
    // It was the fourth document added, so its time is 3 × 60 = 180 seconds after the start.
    EXPECT_EQ(fetched->createdAt, start.addSecs(180));
    EXPECT_FALSE(store.service->fetchDocument(QUuid::createUuid()).has_value());

    const auto inCategory = store.service->allDocuments(QStringLiteral("Project:A"));
    ASSERT_EQ(inCategory.size(), 2);
    EXPECT_EQ(inCategory[0].text, QStringLiteral("alpha again"));

    // Without a category at most 1000, the newest first.
    for (int i = 0; i < 1000; ++i)
        store.context().insert(std::make_shared<VectorDocument>(QUuid::createUuid(), QStringLiteral("bulk"), std::vector<double>{1},
                                                                QStringLiteral("bulk")));
    // Dates the bulk documents a day before the five named ones, so those have to lead the
    // listing. The fetch sees the bulk documents although they aren't saved yet.
    for (const auto& document : store.context().fetch<VectorDocument>())
        if (document->text() == QStringLiteral("bulk"))
            document->setCreatedAt(start.addDays(-1));
    store.context().save();
    const auto all = store.service->allDocuments();
    // The store holds 1005 documents, so the five named ones and 995 of the bulk ones are
    // returned.
    ASSERT_EQ(all.size(), 1000);
    EXPECT_EQ(all[0].text, QStringLiteral("alpha again"));
    // The five named documents take places 0 to 4, and the first one added is the last of them.
    EXPECT_EQ(all[4].text, QStringLiteral("zeta passage"));
}

// The texts of one category, read without their embeddings: saved ones from the store file in
// storage order, and unsaved ones too when the context holds any.
TEST(VectorDBServiceListing, TextsInCategoryAreExactlyThatCategorysInStorageOrder)
{
    test::VectorStore store;
    // "second" is stored before "first", so a listing sorted by text would be told apart from one
    // in storage order.
    store.service->addDocuments({"second passage", "first passage"}, QStringLiteral("pdf:P"));
    // This category begins with the one asked for, so matching by prefix would let its text slip
    // in.
    store.service->addDocument(QStringLiteral("other passage"), QStringLiteral("pdf:PQ"));
    const auto texts = [&](const QString& category) {
        // The task is kept in a variable and then moved into the wait, which runs the event loop
        // until the texts are there.
        auto reading = store.service->textsInCategory(category);
        return QCoro::waitFor(std::move(reading));
    };
    EXPECT_EQ(texts(QStringLiteral("pdf:P")), (QStringList{"second passage", "first passage"}));
    EXPECT_EQ(texts(QStringLiteral("pdf:")), QStringList());
    store.context().insert(std::make_shared<VectorDocument>(QUuid::createUuid(), QStringLiteral("unsaved passage"),
                                                            std::vector<double>{1, 0}, QStringLiteral("pdf:P")));
    // The unsaved text comes after the saved ones.
    EXPECT_EQ(texts(QStringLiteral("pdf:P")), (QStringList{"second passage", "first passage", "unsaved passage"}));
    // Drops the pending document, so nothing is left for a later save to write.
    store.context().rollback();
}

TEST(VectorDBServiceChat, ChatMessagesLongerThanTwentyCharactersAreStored)
{
    test::VectorStore store;
    // The two lengths sit on either side of the limit: 20 characters are too few and 21 are
    // enough.
    const QString twenty(20, u'a');
    const QString twentyOne(21, u'b');
    // The system message is long enough and still isn't stored, so the role counts too. The added
    // letters keep the long texts different from one another.
    store.service->indexChatMessages({{"user", twenty}, {"user", twentyOne}, {"system", twentyOne + "c"},
                                      {"assistant", twentyOne + "d"}});
    QStringList texts;
    for (const auto& document : store.stored()) {
        texts.append(document->text());
        // No category was given, so the plain "chat" is used.
        EXPECT_EQ(document->category(), QStringLiteral("chat"));
    }
    // The limit applies to the message before the role is put in front. With "[User]: " the short
    // one would have 28 characters and would be stored.
    EXPECT_EQ(texts, (QStringList{"[User]: " + twentyOne, "[Assistant]: " + twentyOne + "d"}));
    // The same message was stored under "chat" already, and it is stored again under the session's
    // category.
    store.service->indexChatMessages({{"user", twentyOne}}, QStringLiteral("chat:7"));
    EXPECT_EQ(store.service->countInCategory(QStringLiteral("chat:7")), 1);
}
