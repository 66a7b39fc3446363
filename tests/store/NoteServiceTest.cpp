// Note indexing into the vector store of a real application store: vector text, sentence
// chunking at the length limits, metadata, re-indexing, failures and the batch.
#include "store/NoteService.h"

#include "StoreFixture.h"
#include "models/MosswickNote.h"
#include "models/VectorDocument.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"
#include "support/CommitWatch.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace tanvo;

namespace {

// The built-in embedding, except for texts containing "UNEMBEDDABLE".
class SelectiveEmbedding : public SentenceEmbedding {
public:
    SentenceEmbedder inner;
    int dimension() const override { return inner.dimension(); }
    std::optional<std::vector<double>> vector(QStringView text) const override
    {
        if (text.contains(u"UNEMBEDDABLE"))
            return std::nullopt;
        return inner.vector(text);
    }
};

struct NoteFixture : test::StoreFixture {
    VectorDBService vectorDB{std::make_shared<SelectiveEmbedding>()};
    NoteService service{vectorDB};

    std::shared_ptr<MosswickNote> note(const QString& title, const QString& content)
    {
        return insert(MosswickNote::make(QUuid::createUuid(), title, content, Dates::now(), Dates::now(), {}, false));
    }
    QStringList documentsOf(const MosswickNote& note)
    {
        QStringList texts;
        for (const auto& document : context().fetch<VectorDocument>(FetchDescriptor().whereEqual(QStringLiteral("category"), note.vectorCategory())))
            texts.append(document->text());
        return texts;
    }
};

QString sentence(qsizetype length)
{
    return QString(length, u'a');
}

}  // namespace

TEST(NoteChunking, SentencesJoinUpToTheLimit)
{
    const struct {
        const char* name;
        QString text;
        QStringList chunks;
    } cases[] = {
        {"250 and 249 join", sentence(250) + u'.' + sentence(249), {sentence(250) + QStringLiteral(". ") + sentence(249)}},
        {"two of 250 do not", sentence(250) + u'.' + sentence(250), {sentence(250), sentence(250)}},
        {"a long sentence stays whole", sentence(800), {sentence(800)}},
        {"only separators", QStringLiteral("..."), {QStringLiteral("...")}},
        {"empty", QString(), {}},
        {"separators become full stops", QStringLiteral("Note: v1.2\nBody! Done?"), {QStringLiteral("Note: v1. 2. Body. Done")}},
        {"commas and tabs stay", QStringLiteral("\tTags: a, b\t"), {QStringLiteral("Tags: a, b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteService::chunkText(c.text, 500), c.chunks);
    }
}

TEST(NoteIndexing, OneNoteBecomesChunksWithItsMetadata)
{
    NoteFixture fixture;
    auto n = fixture.note(QStringLiteral("Plan"), QStringLiteral("Ship it"));
    LogCapture log;
    QCoro::waitFor(fixture.service.indexNote(n));
    EXPECT_EQ(fixture.documentsOf(*n), QStringList{QStringLiteral("Note: Plan. Ship it")});
    EXPECT_TRUE(n->isIndexed());
    EXPECT_TRUE(log.contains(QStringLiteral("📝 NoteService: Indexed note %1 with 1 chunks").arg(uuidText(n->id()))));
    const auto metadata = NoteService::vectorMetadata(*n);
    EXPECT_EQ(metadata.keys(), (QStringList{"noteId", "title"}));

    n->setProjectId(QUuid::createUuid());
    EXPECT_EQ(NoteService::vectorMetadata(*n).keys(), (QStringList{"noteId", "projectId", "title"}));

    // Re-indexing replaces the old documents; emptying the body removes them.
    n->setContent(QStringLiteral("Shorter"));
    QCoro::waitFor(fixture.service.indexNote(n));
    EXPECT_EQ(fixture.documentsOf(*n), QStringList{QStringLiteral("Note: Plan. Shorter")});
    n->setContent(QString());
    QCoro::waitFor(fixture.service.indexNote(n));
    EXPECT_TRUE(fixture.documentsOf(*n).isEmpty());
}

TEST(NoteIndexing, ABlankBodyIsIndexedAsNothing)
{
    NoteFixture fixture;
    auto n = fixture.note(QString(), QStringLiteral("   "));
    QCoro::waitFor(fixture.service.indexNote(n));
    EXPECT_TRUE(n->isIndexed());
    EXPECT_TRUE(fixture.documentsOf(*n).isEmpty());
}

TEST(NoteIndexing, AFailedChunkKeepsTheNoteUnindexedAndTheBatchCountsIt)
{
    NoteFixture fixture;
    auto good = fixture.note(QStringLiteral("Good"), QStringLiteral("Fine text"));
    auto bad = fixture.note(QStringLiteral("Bad"), QStringLiteral("First part. UNEMBEDDABLE part. Third part"));
    bad->setContent(sentence(300) + QStringLiteral(". UNEMBEDDABLE ") + sentence(300) + QStringLiteral(". ") + sentence(300));
    fixture.note(QStringLiteral("Empty"), QString());
    fixture.context().save();

    LogCapture log;
    QCoro::waitFor(fixture.service.indexAllNotes());
    EXPECT_TRUE(good->isIndexed());
    EXPECT_FALSE(bad->isIndexed());
    EXPECT_EQ(fixture.documentsOf(*bad).size(), 1);  // the chunk before the failure stays
    EXPECT_TRUE(log.contains(QStringLiteral("📝 NoteService: Failed to index note: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("📝 NoteService: Indexed 2 notes")));
    EXPECT_FALSE(fixture.service.isIndexing());
}

// Indexing every note saves its documents and the notes' flags (once a turn of the event loop)
// without waiting for the disk, which a worker then brings them to: a full commit after a
// contacts rebuild or an index build waits for all they left in the log, on the main thread. A
// save that carries a change of the user's (made here as each save ends) keeps the full sync.
TEST(NoteIndexing, TheBatchLeavesTheDiskToAWorkerUnlessItCarriesAnotherChange)
{
    for (const bool otherChanges : {false, true}) {
        SCOPED_TRACE(otherChanges ? "another change made as each save ends" : "nothing else changed");
        NoteFixture fixture;
        QList<std::shared_ptr<MosswickNote>> notes;
        for (int i = 0; i < 40; ++i)
            notes.append(fixture.note(QStringLiteral("Note %1").arg(i), QStringLiteral("Body %1. ").arg(i) + sentence(300)));
        const auto other = fixture.note(QStringLiteral("Other"), QString());
        fixture.context().save();
        int renames = 0;
        const std::function<void()> rename = [&] { other->setTitle(QStringLiteral("Renamed %1").arg(++renames)); };
        const test::CommitWatch commits(fixture.context(), fixture.controller->container().database(),
                                        otherChanges ? rename : std::function<void()>());
        QCoro::waitFor(fixture.service.indexAllNotes());
        for (const auto& note : notes)
            EXPECT_TRUE(note->isIndexed());
        EXPECT_EQ(fixture.context().fetchCount<VectorDocument>(), 40);
        if (otherChanges) {
            EXPECT_EQ(commits.editsDeferred, 0);
            EXPECT_GE(commits.fullSaves, 40);
        } else {
            EXPECT_GE(commits.deferredSaves, 41) << "the documents and the flags";
            EXPECT_EQ(commits.fullSaves, 0);
        }
    }
}

TEST(NoteIndexing, RemovingANoteLeavesNoneOfItsDocuments)
{
    NoteFixture fixture;
    auto gone = fixture.note(QStringLiteral("Gone"), sentence(300) + QStringLiteral(". ") + sentence(300));
    auto kept = fixture.note(QStringLiteral("Kept"), QStringLiteral("Still here"));
    QCoro::waitFor(fixture.service.indexNote(gone));
    QCoro::waitFor(fixture.service.indexNote(kept));
    ASSERT_EQ(fixture.documentsOf(*gone).size(), 2);
    fixture.service.removeFromIndex(*gone);
    EXPECT_TRUE(fixture.documentsOf(*gone).isEmpty());
    EXPECT_EQ(fixture.documentsOf(*kept), QStringList{QStringLiteral("Note: Kept. Still here")});
}

namespace {

// A body of `sentences` sentences of some 60 characters, numbered from `first`.
QString longBody(int sentences, int first = 0, const QString& word = QStringLiteral("budget"))
{
    QStringList parts;
    for (int i = first; i < first + sentences; ++i)
        parts.append(QStringLiteral("Sentence %1 is about the %2 and the launch plan for it").arg(i).arg(word));
    return parts.join(QStringLiteral(". "));
}

QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

// Counts the turns of the event loop while it runs.
struct TurnCounter {
    QTimer timer;
    int turns = 0;
    TurnCounter()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++turns; });
        timer.start();
    }
};

}  // namespace

// A long note is indexed in turns of the event loop, its chunks embedded on a worker, and ends
// with exactly the documents one go would give it, each with the note's metadata.
TEST(NoteIndexing, ALongNoteIsIndexedWholeInTurns)
{
    NoteFixture fixture;
    auto n = fixture.note(QStringLiteral("Offsite"), longBody(600));
    ASSERT_GT(NoteService::vectorText(*n).size(), NoteService::longNoteLength);
    const QStringList chunks = NoteService::chunkText(NoteService::vectorText(*n), 500);
    ASSERT_GT(chunks.size(), 2 * NoteService::indexBatchSize);
    fixture.context().save();
    LogCapture log;
    TurnCounter counter;
    QCoro::waitFor(fixture.service.indexAllNotes());
    EXPECT_GT(counter.turns, 2) << "the window's loop turned while the note was indexed";
    EXPECT_EQ(sorted(fixture.documentsOf(*n)), sorted(chunks));
    const QString metadata = VectorDocument(QUuid(), QString(), {}, QString(), NoteService::vectorMetadata(*n)).metadataJSON();
    for (const auto& document : fixture.context().fetch<VectorDocument>(FetchDescriptor().whereEqual(QStringLiteral("category"), n->vectorCategory())))
        EXPECT_EQ(document->metadataJSON(), metadata);
    EXPECT_TRUE(n->isIndexed());
    EXPECT_TRUE(log.contains(QStringLiteral("📝 NoteService: Indexed note %1 with %2 chunks").arg(uuidText(n->id())).arg(chunks.size())));
    EXPECT_FALSE(fixture.service.isIndexing());
}

// A note indexed again while a long run for it is still going: the later run's documents alone
// stay. A note edited while it is indexed stays to be indexed.
TEST(NoteIndexing, ALaterRunReplacesAnEarlierOneAndAnEditKeepsTheNoteToIndex)
{
    NoteFixture fixture;
    auto n = fixture.note(QStringLiteral("Offsite"), longBody(600));
    auto first = fixture.service.indexNote(n);
    n->setContent(longBody(500, 1000, QStringLiteral("roadmap")));
    auto second = fixture.service.indexNote(n);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(sorted(fixture.documentsOf(*n)), sorted(NoteService::chunkText(NoteService::vectorText(*n), 500)));
    EXPECT_TRUE(n->isIndexed());

    n->setIsIndexed(false);
    auto indexing = fixture.service.indexNote(n);
    // Typed into while its documents are built, as the editor marks it.
    n->setContent(n->content() + QStringLiteral(". One more sentence"));
    n->setIsIndexed(false);
    QCoro::waitFor(std::move(indexing));
    EXPECT_FALSE(n->isIndexed()) << "the index does not hold the edit";
}

// A chunk of a long note that cannot be embedded ends its run: the documents before it stay, the
// note stays to be indexed and the failure is logged.
TEST(NoteIndexing, AFailedChunkOfALongNoteKeepsWhatCameBefore)
{
    NoteFixture fixture;
    auto n = fixture.note(QStringLiteral("Offsite"), longBody(300) + QStringLiteral(". UNEMBEDDABLE here. ") + longBody(300, 300));
    const QStringList chunks = NoteService::chunkText(NoteService::vectorText(*n), 500);
    const qsizetype failing = std::find_if(chunks.begin(), chunks.end(), [](const QString& c) { return c.contains(u"UNEMBEDDABLE"); })
                              - chunks.begin();
    ASSERT_GT(failing, NoteService::indexBatchSize) << "the failure comes after a whole batch";
    LogCapture log;
    QCoro::waitFor(fixture.service.indexNote(n));
    EXPECT_EQ(sorted(fixture.documentsOf(*n)), sorted(chunks.mid(0, failing)));
    EXPECT_FALSE(n->isIndexed());
    EXPECT_TRUE(log.contains(QStringLiteral("📝 NoteService: Failed to index note: ")));
}
