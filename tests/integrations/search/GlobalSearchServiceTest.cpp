// The global search index and the unified query over a real store (temporary SQLite file with
// every record type) and a real vector store: client and project document texts, indexing and
// replacement, the twelve-hour bootstrap and its failure path, and hits made from stored chunks
// of meetings, projects, notes, documents and clients.
#include "StoreFixture.h"

#include "integrations/search/MacGlobalSearchService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "models/VectorDocument.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "support/AsyncTestSupport.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Noon UTC is the fixture's clock. Stored stamps are written as offsets from it, and the time a
// bootstrap records can be compared for equality instead of within a tolerance.
const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

// Wires the services to one temporary store. The callbacks capture the fixture's address, so it
// has to stay where it was built: a copied or moved fixture would leave them pointing at the old
// object.
struct SearchFixture {
    SearchFixture()
    {
        // The clock is set before the services are built, so a time read during their construction
        // is the fixed one too.
        Dates::setNowForTesting(now);
        vectors = std::make_unique<VectorDBService>(std::make_shared<SentenceEmbedder>(),
                                                    [this]() -> DataContext& { return store.context(); });
        documents = std::make_unique<MacPDFIndexService>([this]() -> VectorDBService& { return *vectors; },
                                                         [this]() -> UserDefaults& { return store.defaults; },
                                                         test::makeTemporaryFolder(QStringLiteral("docs")));
        // The last callback takes the place of note indexing. It just counts its calls, which
        // shows whether a bootstrap got as far as the notes.
        service = std::make_unique<MacGlobalSearchService>(MacGlobalSearchService::Dependencies{
            [this]() -> VectorDBService& { return *vectors; }, [this]() -> UserDefaults& { return store.defaults; },
            [this]() -> MacPDFIndexService& { return *documents; },
            [this]() -> QCoro::Task<void> {
                ++noteRuns;
                co_return;
            }});
        service->setModelContext(&store.context());
    }
    // The test clock is global. Without this reset the fixed time would leak into later tests of
    // the same process.
    ~SearchFixture() { Dates::setNowForTesting(std::nullopt); }

    // Returns one entry per stored document, so a duplicate shows up as a longer list and a
    // removed document as an empty one.
    QStringList textsIn(const QString& category)
    {
        QStringList texts;
        for (const auto& hit : vectors->allDocuments(category))
            texts.append(hit.text);
        return texts;
    }

    // Runs the bootstrap to its end and expects that no error escapes from the task. A failed
    // ASSERT leaves this helper but not the calling test, which goes on to its own checks.
    void bootstrap(bool force)
    {
        auto run = service->bootstrap(force);
        ASSERT_FALSE(test::runToEnd(std::move(run)));
    }

    // Declaration order matters. Members are destroyed in reverse, so the service goes first and
    // the store last, and the references handed out by the callbacks outlive their users.
    test::StoreFixture store;
    std::unique_ptr<VectorDBService> vectors;
    std::unique_ptr<MacPDFIndexService> documents;
    std::unique_ptr<MacGlobalSearchService> service;
    int noteRuns = 0;
};

// Only the name varies. The fresh UUID gives the project a category of its own in the vector
// store.
std::shared_ptr<Project> makeProject(const QString& name)
{
    return Project::make(QUuid::createUuid(), name, std::nullopt, QString(), QStringLiteral("#3366FF"), QStringLiteral("folder"));
}

}  // namespace

TEST(GlobalSearchDocumentText, ClientAndProjectTextsTakeOnlyFilledParts)
{
    struct ClientCase {
        const char* name;
        std::shared_ptr<Client> client;
        QString expected;
    };
    // Filled parts are trimmed and joined by blank lines. The order is that of the text, not of
    // the arguments: the company is the third argument of create() but comes before the e-mail.
    // Notes have no label, and notes of nothing but white space add nothing, so the first case
    // yields an empty string.
    const ClientCase clients[] = {
        {"nothing filled", Client::create(QString(), QString(), QString(), QStringLiteral("  \n ")), QString()},
        {"name and e-mail", Client::create(QStringLiteral("Ada"), QStringLiteral("ada@example.com"), QString(), QString()),
         QStringLiteral("Client: Ada\n\nEmail: ada@example.com")},
        {"everything", Client::create(QStringLiteral("Ada"), QStringLiteral("a@b.c"), QStringLiteral("Acme"), QStringLiteral("\n VIP \n")),
         QStringLiteral("Client: Ada\n\nCompany: Acme\n\nEmail: a@b.c\n\nVIP")},
    };
    for (const ClientCase& c : clients) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacGlobalSearchService::clientDocumentText(*c.client), c.expected);
    }

    // A blank project name still leaves its label, with the space after the colon trimmed away,
    // while blank tags add no line. A project like this therefore has a non-empty text, unlike the
    // client with nothing filled.
    auto spaces = makeProject(QStringLiteral("   "));
    spaces->setTagsString(QStringLiteral("   "));
    EXPECT_EQ(MacGlobalSearchService::projectDocumentText(*spaces), QStringLiteral("Project:"));
    auto full = makeProject(QStringLiteral("Apollo"));
    full->setClientName(QStringLiteral("Acme"));
    full->setProjectType(QStringLiteral("Consulting"));
    // Trimming works on the ends of the whole tag string: " q3, launch " becomes "q3, launch" with
    // its inner comma and space kept. The summary below is trimmed the same way.
    full->setTagsString(QStringLiteral(" q3, launch "));
    full->setProjectDescription(QStringLiteral("Description"));
    full->setAiSummary(QStringLiteral(" Summary "));
    full->setNotes(QStringLiteral("Notes"));
    EXPECT_EQ(MacGlobalSearchService::projectDocumentText(*full),
              QStringLiteral("Project: Apollo\n\nClient: Acme\n\nType: Consulting\n\nTags: q3, launch\n\nDescription\n\nSummary\n\nNotes"));
}

TEST(GlobalSearchIndex, IndexingReplacesTheRecordsOneDocument)
{
    SearchFixture fixture;
    auto client = Client::create(QStringLiteral("Ada"), QString(), QString(), QString());
    // The category is the prefix followed by the record's UUID text. Indexing, replacement and
    // removal all address the client's document through this key.
    const QString category = MacGlobalSearchService::clientPrefix() + uuidText(client->id());
    fixture.service->indexClient(*client);
    // The second, identical call is the point of the test: if indexing merely appended, the list
    // below would hold "Client: Ada" twice.
    fixture.service->indexClient(*client);
    ASSERT_EQ(fixture.textsIn(category), QStringList{QStringLiteral("Client: Ada")});
    const auto stored = fixture.vectors->allDocuments(category);
    // The whole map is compared, so an extra key fails as well as a missing one. Reading the first
    // element is fine because the assertion above has already established that exactly one
    // document exists.
    EXPECT_EQ(fixture.vectors->metadataOfDocument(stored[0].id),
              (VectorDBService::Metadata{{QStringLiteral("clientId"), uuidText(client->id())}, {QStringLiteral("name"), QStringLiteral("Ada")}}));

    // Emptied, the client keeps no document.
    client->setName(QString());
    // The name was the client's one filled part, so its text is now empty. Indexing has to delete
    // the old document in that case, or the client would still be found under a name it no longer
    // has.
    fixture.service->indexClient(*client);
    EXPECT_TRUE(fixture.textsIn(category).isEmpty());
}

TEST(GlobalSearchIndex, BootstrapRunsAtMostEveryTwelveHours)
{
    struct Case {
        const char* name;
        QVariant stored;
        bool force;
        bool runs;
    };
    // Twelve hours are 43200 seconds. A stamp 43140 seconds old blocks the run and one exactly
    // 43200 seconds old allows it, so the limit itself counts as due. A stamp one hour ahead gives
    // an age of -3600 seconds, which is below the limit, and is skipped. Text that is no date is
    // treated like a missing stamp, and force overrides a stamp just 60 seconds old.
    const Case cases[] = {
        {"never ran", QVariant(), false, true},
        {"11 h 59 min ago", now.addSecs(-(12 * 3600 - 60)), false, false},
        {"12 h ago", now.addSecs(-12 * 3600), false, true},
        {"in the future", now.addSecs(3600), false, false},
        {"not a date", QStringLiteral("yesterday"), false, true},
        {"forced", now.addSecs(-60), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps the stamp, the index and the counter of one case from
        // deciding the next.
        SearchFixture fixture;
        auto project = makeProject(QStringLiteral("Apollo"));
        fixture.store.insert(project);
        fixture.store.insert(Client::create(QStringLiteral("Ada"), QString(), QString(), QString()));
        fixture.store.context().save();
        fixture.store.defaults.setValue(MacGlobalSearchService::lastBootstrapKey(), c.stored);
        LogCapture log;
        // The log capture and the spy have to exist before the bootstrap starts, since neither can
        // report what happened earlier.
        QSignalSpy reindexing(fixture.service.get(), &MacGlobalSearchService::isReindexingChanged);
        fixture.bootstrap(c.force);
        EXPECT_EQ(fixture.noteRuns, c.runs ? 1 : 0);
        // A run signals twice, once when the reindexing flag goes up and once when it comes down.
        // A skipped run must not touch the flag, so listeners see no flicker.
        EXPECT_EQ(reindexing.count(), c.runs ? 2 : 0);
        EXPECT_EQ(fixture.textsIn(MacGlobalSearchService::projectPrefix() + uuidText(project->id())).size(), c.runs ? 1 : 0);
        if (c.runs) {
            // The stored stamp decides about the next bootstrap, while lastReindexAt() is the
            // service's own record. Both must hold the time of this run.
            EXPECT_EQ(fixture.store.defaults.value(MacGlobalSearchService::lastBootstrapKey()).toDateTime(), now);
            EXPECT_EQ(fixture.service->lastReindexAt(), now);
            EXPECT_TRUE(log.contains(QStringLiteral("🔎 MacGlobalSearchService: reindexed 1 project(s)")));
            EXPECT_TRUE(log.contains(QStringLiteral("🔎 MacGlobalSearchService: reindexed 1 client(s)")));
            EXPECT_TRUE(log.contains(QStringLiteral("🔎 MacGlobalSearchService: bootstrap complete")));
        } else {
            // A skipped run leaves the stamp as it was. Renewing it here would push the next run
            // back with each skipped call, and frequent calls could then put it off for good.
            EXPECT_EQ(fixture.store.defaults.value(MacGlobalSearchService::lastBootstrapKey()), c.stored);
        }
    }
}

TEST(GlobalSearchIndex, BootstrapWithoutContextOrRecordsAndWhenFetchingFails)
{
    {
        SearchFixture fixture;
        // Without a context there are no records to read, so even a forced bootstrap stops before
        // it reaches the notes.
        fixture.service->setModelContext(nullptr);
        fixture.bootstrap(true);
        EXPECT_EQ(fixture.noteRuns, 0);
    }
    {
        SearchFixture fixture;
        LogCapture log;
        // The store is empty and has no stamp, so the bootstrap runs without force. With zero
        // projects and clients it writes no count to the log, but the notes still get their turn.
        fixture.bootstrap(false);
        EXPECT_FALSE(log.contains(QStringLiteral("reindexed")));
        EXPECT_EQ(fixture.noteRuns, 1);
    }
    // A store without the client table: projects are indexed, then fetching clients fails.
    test::StoreFixture base;
    const QString folder = test::makeTemporaryFolder(QStringLiteral("partial"));
    // The schema lists projects and stored chunks but not clients. Projects can thus be fetched
    // and indexed, and the failure comes in the middle of the bootstrap instead of at its start.
    // The other fixture contributes its defaults.
    DataController partial(folder + QStringLiteral("/Mosswick.store"), StoreSchema{{&Project::schema(), &VectorDocument::schema()}},
                           base.defaults);
    VectorDBService vectors(std::make_shared<SentenceEmbedder>(), [&]() -> DataContext& { return partial.mainContext(); });
    int noteRuns = 0;
    // The callbacks refer to local variables declared above, which therefore outlive the service.
    // The document index is left empty because this bootstrap does not need it.
    MacGlobalSearchService service(MacGlobalSearchService::Dependencies{
        [&]() -> VectorDBService& { return vectors; }, [&]() -> UserDefaults& { return base.defaults; }, {},
        [&]() -> QCoro::Task<void> {
            ++noteRuns;
            co_return;
        }});
    auto project = makeProject(QStringLiteral("Apollo"));
    partial.mainContext().insert(project);
    partial.mainContext().save();
    service.setModelContext(&partial.mainContext());
    LogCapture log;
    auto run = service.bootstrap(false);
    // The bootstrap handles the fetch error itself: the task ends normally and the error is found
    // in lastError(). A caller that looks just at the task would take the run for a success.
    ASSERT_FALSE(test::runToEnd(std::move(run)));
    ASSERT_TRUE(service.lastError());
    EXPECT_FALSE(service.isReindexing());
    EXPECT_FALSE(service.lastReindexAt());
    // No stamp is written after a failure, so the next unforced bootstrap tries again at once
    // instead of waiting twelve hours on an incomplete index.
    EXPECT_FALSE(base.defaults.contains(MacGlobalSearchService::lastBootstrapKey()));
    // Notes come after clients, so the failed client fetch keeps them from running.
    EXPECT_EQ(noteRuns, 0);
    // What was indexed before the failure stays. There is no rollback, and the next run replaces
    // the project's document.
    EXPECT_EQ(vectors.allDocuments(MacGlobalSearchService::projectPrefix() + uuidText(project->id())).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("🔎 MacGlobalSearchService: bootstrap failed — ")));
}

TEST(UnifiedSearch, OneHitPerRecordWithItsBestChunk)
{
    SearchFixture fixture;
    // The meeting has no title and the client below no name, so their hits have to show the
    // fallback titles.
    auto meeting = Meeting::create(QUuid::createUuid(), QString(), std::nullopt, std::nullopt, MeetingStatus::completed, {}, QString(), {});
    // This id never enters the store. A chunk filed under it acts like one left behind by a
    // deleted meeting.
    auto deleted = QUuid::createUuid();
    auto client = Client::create(QString(), QString(), QString(), QString());
    auto note = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Roadmap"), QStringLiteral("x"), now, now, {}, false);
    fixture.store.insert(meeting);
    fixture.store.insert(client);
    fixture.store.insert(note);
    fixture.store.context().save();
    const QString meetingCategory = QStringLiteral("meeting:") + uuidText(meeting->id());
    // Three chunks share the meeting's category and compete for a single hit. They differ in how
    // well they match the query, so choosing the wrong one changes the score or the snippet.
    fixture.vectors->addDocument(QStringLiteral("penguin migration budget review for the penguin team"), meetingCategory);
    fixture.vectors->addDocument(QStringLiteral("penguin migration budget"), meetingCategory);
    fixture.vectors->addDocument(QStringLiteral("penguin migration"), meetingCategory);
    // This chunk and the next two match the query well but lead to no record: the meeting does not
    // exist, the prefix "book:" is unknown, and "not-a-uuid" is no id. All three must be dropped.
    fixture.vectors->addDocument(QStringLiteral("penguin migration budget review"), QStringLiteral("meeting:") + uuidText(deleted));
    fixture.vectors->addDocument(QStringLiteral("penguin migration budget review"), QStringLiteral("book:penguins"));
    fixture.vectors->addDocument(QStringLiteral("penguin migration budget review"), QStringLiteral("note:not-a-uuid"));
    // No document is registered under this id, yet the chunk still becomes a hit: documents fall
    // back to a general title where meetings without a record are dropped.
    fixture.vectors->addDocument(QStringLiteral("Page 12:\npenguin migration budget review notes"), QStringLiteral("pdf:GONE"));
    fixture.vectors->addDocument(QStringLiteral("penguin migration budget review client"), QStringLiteral("client:") + uuidText(client->id()));
    fixture.vectors->addDocument(QStringLiteral("penguin migration budget review roadmap"), QStringLiteral("note:") + uuidText(note->id()));

    QList<MacUnifiedSearchHit> hits;
    // The closure needs a name because the coroutine reads its captures through it until it ends.
    // The query is padded on purpose: below, the meeting's score is compared with that of the bare
    // text, so the padding must not count.
    auto run = [&]() -> QCoro::Task<void> { hits = co_await fixture.service->search(QStringLiteral(" penguin migration budget review \n"), 24); };
    ASSERT_FALSE(test::runToEnd(run()));
    QStringList ids;
    for (const auto& hit : hits)
        ids.append(hit.id());
    // Nine chunks give four hits: the meeting's three collapse into one, three lead nowhere, and
    // the document, the client and the note add one each.
    EXPECT_EQ(ids.size(), 4) << ids.join(' ').toStdString();
    EXPECT_EQ(ids.count(meetingCategory), 1);
    EXPECT_FALSE(ids.contains(QStringLiteral("meeting:") + uuidText(deleted)));
    // Comparing neighbours is enough to prove the whole list sorted by falling score. Equal scores
    // may stand in either order.
    for (qsizetype i = 1; i < hits.size(); ++i)
        EXPECT_GE(hits[i - 1].score, hits[i].score);

    for (const auto& hit : hits) {
        switch (hit.kind) {
        case MacUnifiedSearchHit::Kind::meeting: {
            // The reference is a search within the meeting's own category. Its first result is the
            // best chunk, and the hit must carry exactly that score and text, not a sum or an
            // average over the three.
            const auto chunks = fixture.vectors->hybridSearch(QStringLiteral("penguin migration budget review"), 3, meetingCategory, 0);
            EXPECT_EQ(hit.score, chunks[0].score);
            EXPECT_EQ(hit.snippet, chunks[0].text);
            EXPECT_EQ(hit.title, QStringLiteral("Untitled meeting"));
            EXPECT_EQ(hit.when, meeting->createdAt());
            EXPECT_EQ(hit.iconName(), QStringLiteral("person.3.fill"));
            break;
        }
        case MacUnifiedSearchHit::Kind::pdf:
            // The first line "Page 12:" turns into the page number and is cut from the snippet, so
            // the page is not shown twice.
            EXPECT_EQ(hit.title, QStringLiteral("Document"));
            EXPECT_EQ(hit.page, 12);
            EXPECT_EQ(hit.snippet, QStringLiteral("penguin migration budget review notes"));
            break;
        case MacUnifiedSearchHit::Kind::client: EXPECT_EQ(hit.title, QStringLiteral("Unnamed Client")); break;
        case MacUnifiedSearchHit::Kind::note: EXPECT_EQ(hit.title, QStringLiteral("Roadmap")); break;
        // The store holds no project, so a hit of this kind can only be wrong. The failure is
        // recorded without ending the loop, and the remaining hits are still checked.
        case MacUnifiedSearchHit::Kind::project: ADD_FAILURE(); break;
        }
    }
    // The limit counts finished hits: of the four available, two come back.
    EXPECT_EQ(fixture.service->searchNow(QStringLiteral("penguin migration budget review"), 2).size(), 2);
    EXPECT_TRUE(fixture.service->searchNow(QStringLiteral(" \n "), 24).isEmpty());
    // The chunks are still in the vector store, but without a context their records cannot be
    // looked up, so the search finds nothing.
    fixture.service->setModelContext(nullptr);
    EXPECT_TRUE(fixture.service->searchNow(QStringLiteral("penguin"), 24).isEmpty());
}

TEST(UnifiedSearch, AnIndexedDocumentIsFoundUnderItsRegisteredTitle)
{
    SearchFixture fixture;
    const QString path = test::makeTemporaryFolder(QStringLiteral("doc-source")) + QStringLiteral("/handbook.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray text("Vacation requests go to the people team two weeks ahead.");
    file.write(text);
    // Closing writes out the buffered text. The indexer opens the file by its path and could
    // otherwise read an empty one.
    file.close();
    // The title differs from the file name on purpose, so the checks can tell which of the two
    // ends up in the hit.
    auto run = fixture.documents->indexDocument(path, QStringLiteral("DOC-1"), QStringLiteral("Employee Handbook"));
    ASSERT_FALSE(test::runToEnd(std::move(run)));
    const auto hits = fixture.service->searchNow(QStringLiteral("vacation requests people team"), 5);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].id(), QStringLiteral("pdf:DOC-1"));
    EXPECT_EQ(hits[0].title, QStringLiteral("Employee Handbook"));
    EXPECT_FALSE(hits[0].page);
    // The snippet keeps the chunk's header, which uses the file's base name "handbook" and not the
    // registered title. A text file has no page line, hence no page above.
    EXPECT_EQ(hits[0].snippet, QStringLiteral("Document handbook: Vacation requests go to the people team two weeks ahead."));
    EXPECT_EQ(hits[0].iconName(), QStringLiteral("doc.text.fill"));
}

TEST(UnifiedSearch, SnippetsAndPageNumbers)
{
    struct Case {
        const char* name;
        QString text;
        std::optional<qint64> page;
        QString snippet;
    };
    // A first line beginning with "page" in any case is cut from the snippet even if its number
    // cannot be read, as with "three" or a value above the qint64 maximum of 9223372036854775807.
    // Without a line break there is no such line, so "Page 4: inline" stays whole. Pairs of spaces
    // are replaced in a single pass: four become two, and three become one plus the one left over,
    // again two.
    const Case cases[] = {
        {"page line with a colon", QStringLiteral("Page 12:\nOne sentence."), 12, QStringLiteral("One sentence.")},
        {"capitals without a colon", QStringLiteral("PAGE 3\nText"), 3, QStringLiteral("Text")},
        {"page in words", QStringLiteral("Page three:\nText"), std::nullopt, QStringLiteral("Text")},
        {"signed with tab padding", QStringLiteral("page \t+7\t:\nA"), 7, QStringLiteral("A")},
        {"beyond 64 bits", QStringLiteral("Page 99999999999999999999:\nA"), std::nullopt, QStringLiteral("A")},
        {"document header stays", QStringLiteral("Document Plan:\nLaunch\nin May"), std::nullopt, QStringLiteral("Document Plan: Launch in May")},
        {"no line break", QStringLiteral("Page 4: inline"), std::nullopt, QStringLiteral("Page 4: inline")},
        {"spaces halved in one pass", QStringLiteral("a    b   c"), std::nullopt, QStringLiteral("a  b  c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacGlobalSearchService::pageNumber(c.text), c.page);
        EXPECT_EQ(MacGlobalSearchService::makeSnippet(c.text), c.snippet);
    }
    // The limit is 220 characters. A text of exactly that length is unchanged. With 221 the last
    // character gives way to an ellipsis, so a shortened snippet is itself 221 characters long.
    const QString exact(220, QLatin1Char('x'));
    EXPECT_EQ(MacGlobalSearchService::makeSnippet(exact), exact);
    EXPECT_EQ(MacGlobalSearchService::makeSnippet(exact + QStringLiteral("y")), exact + QChar(0x2026));
}
