// The document index over a real vector store (temporary SQLite file) and a real user-defaults
// file: indexing runs for PDF, DOCX, RTF and text files, their status lines, stored copies and
// registry records, replacement and removal, the failure paths, and the registry's JSON form.
#include "DocumentFixtures.h"
#include "VectorStoreFixture.h"

#include "integrations/search/MacPDFIndexService.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "support/AsyncTestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// All cases index under this one identifier, so a second index() on the same fixture replaces the
// first document instead of adding another. The chunk category, the stored file name and the
// registry key are all built from it.
const QString documentId = QStringLiteral("6F1C2A3B-0000-4000-8000-00000000ABCD");

// Owns everything one service needs: vector store, user defaults, a folder for stored copies and a
// separate folder for source files. The service holds lambdas that capture this fixture's address,
// so the fixture must stay where it was built and outlive any service made from it.
struct IndexFixture {
    // Passing nullptr gives a store without an embedding, which is how the failure of single
    // chunks is provoked.
    explicit IndexFixture(std::shared_ptr<const SentenceEmbedding> embedding = std::make_shared<SentenceEmbedder>())
        : store(std::move(embedding))
    {
        // The clock is frozen so that a record's indexedAt can be compared for exact equality with
        // Dates::now(). The setting is global, which is why the destructor has to clear it again.
        Dates::setNowForTesting(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC));
        service = makeService();
    }
    ~IndexFixture() { Dates::setNowForTesting(std::nullopt); }

    // Each call gives a new service over the same store, defaults and folder. A second one
    // therefore behaves like a restarted application: what it knows about earlier documents must
    // have been read back from what the first one saved.
    std::unique_ptr<MacPDFIndexService> makeService()
    {
        return std::make_unique<MacPDFIndexService>([this]() -> VectorDBService& { return *store.service; },
                                                    [this]() -> UserDefaults& { return store.defaults; }, folder);
    }

    // Writes the file into a source folder and indexes its bytes.
    MacIndexedPDFMetadata index(const QString& fileName, const QByteArray& data, std::optional<QString> title = std::nullopt)
    {
        const QString path = sources + QLatin1Char('/') + fileName;
        EXPECT_TRUE(test::writeFile(path, data));
        std::optional<MacIndexedPDFMetadata> record;
        // The closure is a named local because the coroutine reaches path, title and record
        // through it. If the lambda were a temporary, it would be gone at the first suspension;
        // here it lives until runToEnd has finished the task.
        auto run = [&]() -> QCoro::Task<void> { record = co_await service->indexDocument(path, documentId, title); };
        // A failure comes back as a value and is thrown again, so it stops a test that expects
        // success and can be caught by indexFailure(). It also guards the dereference below, since
        // record is only filled when the task completes.
        if (const auto error = test::runToEnd(run()))
            throw *error;
        return *record;
    }

    // Turns the exception of index() into a value; nullopt means that the file was indexed. Only
    // DomainError is caught, so an exception of another type still ends the test.
    std::optional<DomainError> indexFailure(const QString& fileName, const QByteArray& data)
    {
        try {
            index(fileName, data);
        } catch (const DomainError& error) {
            return error;
        }
        return std::nullopt;
    }

    QStringList storedChunks()
    {
        QStringList texts;
        for (const auto& hit : store.service->allDocuments(MacPDFIndexService::categoryPrefix() + documentId))
            texts.append(hit.text);
        // Sorted so that comparisons do not depend on the order in which the store returns its
        // documents.
        texts.sort();
        return texts;
    }

    test::VectorStore store;
    // Kept apart from sources, so a listing of this folder shows stored copies only and never the
    // input files.
    QString folder = test::makeTemporaryFolder(QStringLiteral("IndexedPDFs"));
    QString sources = test::makeTemporaryFolder(QStringLiteral("sources"));
    // Declared last so that it is destroyed first, while the store its lambdas refer to still
    // exists. It is created in the constructor body, after folder has received its value.
    std::unique_ptr<MacPDFIndexService> service;
};

}  // namespace

TEST(DocumentIndexService, PdfIsChunkedStoredCopiedRegisteredAndFound)
{
    IndexFixture fixture;
    // The spy and the status connection are set up before indexing starts, otherwise the first
    // signals of the run would be missed.
    QSignalSpy progress(fixture.service.get(), &MacPDFIndexService::indexingProgressChanged);
    QStringList statuses;
    QObject::connect(fixture.service.get(), &MacPDFIndexService::statusMessageChanged,
                     [&] { statuses.append(fixture.service->statusMessage()); });
    LogCapture log;
    // Two short pages, each small enough for one chunk, which gives the counts of 2 and 2 below.
    // The expected title differs from the file name "contract", so it can only have come from the
    // PDF itself.
    const QByteArray pdf = test::makePdf({QStringLiteral("The supplier must deliver the hardware within thirty days of the order."),
                                          QStringLiteral("Either party may terminate the agreement with ninety days written notice.")},
                                         QStringLiteral("Supply Agreement"));
    const MacIndexedPDFMetadata record = fixture.index(QStringLiteral("contract.PDF"), pdf);

    EXPECT_EQ(record.documentId, documentId);
    EXPECT_EQ(record.title, QStringLiteral("Supply Agreement"));
    EXPECT_EQ(record.pageCount, 2);
    EXPECT_EQ(record.chunkCount, 2);
    EXPECT_EQ(record.fileSize, pdf.size());
    EXPECT_EQ(record.kindRaw, QStringLiteral("pdf"));
    // The extension keeps the spelling of the source file, while the kind is recognised without
    // regard to case: "contract.PDF" gives kind "pdf" and a copy ending in ".PDF".
    EXPECT_EQ(record.storedFilename, documentId + QStringLiteral(".PDF"));
    EXPECT_EQ(record.indexedAt, Dates::now());
    EXPECT_EQ(record.sizeSummary(), QStringLiteral("2 pages • 2 chunks"));
    ASSERT_TRUE(record.storedURL);
    EXPECT_EQ(test::readFile(record.storedURL->toLocalFile()), pdf);
    EXPECT_EQ(QFileInfo(record.storedURL->toLocalFile()).absolutePath(), QFileInfo(fixture.folder).absoluteFilePath());
    // The whole list is compared, so an extra, repeated or reordered status line fails as well as
    // a wrong text.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Reading document…"), QStringLiteral("Indexing 2 chunks…"),
                                     QStringLiteral("Indexed 2 chunks from 2 pages")}));
    EXPECT_EQ(progress.count(), 2);
    EXPECT_DOUBLE_EQ(fixture.service->indexingProgress(), 1.0);
    EXPECT_FALSE(fixture.service->isIndexing());
    EXPECT_TRUE(log.contains(QStringLiteral("📄 MacPDFIndexService: Indexed 'Supply Agreement' — 2 chunks, 2 pages")));

    // The query shares "terminate", "agreement" and "notice" with page 2 but only "the" with page
    // 1, so page 2 has to rank first.
    const QStringList hits = fixture.service->search(QStringLiteral("terminate the agreement notice"), documentId, 2);
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_TRUE(hits[0].startsWith(QStringLiteral("Page 2:\nEither party may terminate")));
    // value(0) yields an empty string for an empty result, so a search without hits fails the
    // comparison instead of reading past the end. The first 7 characters are exactly "Page 1:".
    EXPECT_EQ(fixture.service->searchDocumentExcerpts(QStringLiteral("deliver hardware thirty days"), documentId, 1).value(0).left(7),
              QStringLiteral("Page 1:"));

    // Metadata of each chunk, and the registry read back by a new service.
    const auto stored = fixture.store.service->allDocuments(MacPDFIndexService::categoryPrefix() + documentId);
    ASSERT_EQ(stored.size(), 2);
    for (const auto& hit : stored) {
        const auto metadata = fixture.store.service->metadataOfDocument(hit.id);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->value(QStringLiteral("kind")), QStringLiteral("pdf"));
        // The page number is taken from the chunk's own label: in "Page 2:" the character at index
        // 5 is "2". This works for single-digit pages only.
        EXPECT_EQ(metadata->value(QStringLiteral("page")), hit.text.mid(5, 1));
        EXPECT_FALSE(metadata->value(QStringLiteral("wordCount")).isEmpty());
    }
    // The first service is still alive, but shares no memory of the registry with this one by way
    // of the fixture; equality of the records shows that all their fields survive saving and
    // loading.
    const auto reloaded = fixture.makeService();
    ASSERT_TRUE(reloaded->isIndexed(documentId));
    EXPECT_EQ(*reloaded->document(documentId), record);
    EXPECT_EQ(reloaded->storedFileURL(documentId), record.storedURL);
}

TEST(DocumentIndexService, WordRtfAndTextFilesKeepTheirExtensionAndKind)
{
    // The member firstChunkStart is compared with the complete list of stored chunks, so it must
    // hold the full text of the single expected chunk, label included.
    struct Case {
        const char* name;
        QString fileName;
        QByteArray data;
        QString kind;
        QString storedExtension;
        QString firstChunkStart;
        QString status;
    };
    // The expected chunks also pin down text clean-up: DOCX paragraphs are joined by a blank line,
    // RTF control words vanish, and CRLF becomes a plain newline. A file without an extension is
    // stored with "bin".
    const Case cases[] = {
        {"DOCX in mixed case", QStringLiteral("Plan.Docx"),
         test::makeDocx(test::docxParagraphs({QStringLiteral("Launch in May."), QStringLiteral("Budget is fixed.")})),
         QStringLiteral("word"), QStringLiteral("Docx"), QStringLiteral("Document Plan:\nLaunch in May.\n\nBudget is fixed."),
         QStringLiteral("Indexed 1 chunk from word document")},
        {"RTF through the general reader", QStringLiteral("memo.rtf"), QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Hello memo\\par}"),
         QStringLiteral("text"), QStringLiteral("rtf"), QStringLiteral("Document memo:\nHello memo"),
         QStringLiteral("Indexed 1 chunk from text document")},
        {"Markdown decoded from its bytes", QStringLiteral("notes.md"), QByteArray("# Heading\r\n\r\nBody text"),
         QStringLiteral("text"), QStringLiteral("md"), QStringLiteral("Document notes:\n# Heading\n\nBody text"),
         QStringLiteral("Indexed 1 chunk from text document")},
        {"no extension", QStringLiteral("README"), QByteArray("plain words"), QStringLiteral("text"), QStringLiteral("bin"),
         QStringLiteral("Document README:\nplain words"), QStringLiteral("Indexed 1 chunk from text document")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixture for each case, because all cases use the same identifier and would otherwise
        // find the previous case's copy and record.
        IndexFixture fixture;
        const MacIndexedPDFMetadata record = fixture.index(c.fileName, c.data);
        EXPECT_EQ(record.kindRaw, c.kind);
        // Without a page count the status line names the kind instead, as in "from word document".
        EXPECT_FALSE(record.pageCount);
        EXPECT_EQ(record.storedFilename, documentId + QLatin1Char('.') + c.storedExtension);
        EXPECT_EQ(record.title, QFileInfo(c.fileName).completeBaseName());
        EXPECT_EQ(fixture.storedChunks(), QStringList{c.firstChunkStart});
        EXPECT_EQ(fixture.service->statusMessage(), c.status);
    }
}

TEST(DocumentIndexService, UnreadableFilesFailWithTheirKindsErrorAndChangeNothing)
{
    // A good document is registered first under the identifier the failing files will use. Each
    // failure then has something to damage, and the snapshots of chunks, files and record show
    // that extraction errors surface before the old data is replaced.
    IndexFixture fixture;
    const MacIndexedPDFMetadata first = fixture.index(QStringLiteral("first.txt"), QByteArray("kept words"));
    const QStringList chunksBefore = fixture.storedChunks();
    const QStringList filesBefore = QDir(fixture.folder).entryList(QDir::Files);
    struct Case {
        const char* name;
        QString fileName;
        QByteArray data;
        MacPDFIndexError::Code code;
        QString text;
    };
    // Missing text is reported differently by kind: a PDF gives emptyText, a DOCX gives
    // noTextFound with the file name in the message, and a blank text file gives
    // cannotOpenTextDocument.
    const Case cases[] = {
        {"not a PDF", QStringLiteral("x.pdf"), QByteArray("garbage"), MacPDFIndexError::cannotOpenPDF,
         QStringLiteral("This file isn't a readable PDF.")},
        {"PDF without text", QStringLiteral("scan.pdf"), test::makePdf({QString(), QString()}), MacPDFIndexError::emptyText,
         QStringLiteral("This file doesn't contain any extractable text.")},
        {"empty DOCX", QStringLiteral("empty.docx"), QByteArray(), MacPDFIndexError::cannotOpenWordDocument,
         QStringLiteral("This Word document couldn't be read.")},
        {"DOCX with blank paragraphs", QStringLiteral("blank.docx"), test::makeDocx(test::docxParagraphs({QStringLiteral("  ")})),
         MacPDFIndexError::noTextFound, QStringLiteral("No text found in “blank.docx”.")},
        {"Word 97–2003 document", QStringLiteral("old.doc"), test::makeLegacyWordDocument(), MacPDFIndexError::legacyWordDocument,
         QStringLiteral("Old Word .doc files cannot be read: save this one as .docx in a word processor and add that file instead.")},
        {"PDF locked with a password", QStringLiteral("locked.pdf"), test::makePasswordProtectedPdf("secret", "Plans"),
         MacPDFIndexError::passwordProtectedPDF,
         QStringLiteral("This PDF needs a password to open: save a copy without the password and add that file instead.")},
        {"blank text file", QStringLiteral("blank.txt"), QByteArray(" \n \n"), MacPDFIndexError::cannotOpenTextDocument,
         QStringLiteral("This text file couldn't be read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = fixture.indexFailure(c.fileName, c.data);
        // Must be fatal, as the lines after it dereference the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), QStringLiteral("MacPDFIndexError"));
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(error->description(), c.text);
        EXPECT_FALSE(fixture.service->isIndexing());
        EXPECT_EQ(fixture.storedChunks(), chunksBefore);
        EXPECT_EQ(QDir(fixture.folder).entryList(QDir::Files), filesBefore);
        EXPECT_EQ(*fixture.service->document(documentId), first);
    }
}

TEST(DocumentIndexService, AFileAboveTheSizeLimitIsRefusedBeforeItIsRead)
{
    IndexFixture fixture;
    // A gigabyte that takes no room: refused from its size alone.
    const QString huge = fixture.sources + QStringLiteral("/huge.txt");
    {
        // The inner scope closes the file before the service opens it. Resizing sets a length of
        // 1,073,741,824 bytes, about ten times the limit, without writing any content.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    // Calls the service directly, since index() would need the gigabyte as bytes in memory.
    auto run = fixture.service->indexDocument(huge, documentId);
    const auto error = test::runToEnd(std::move(run));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), MacPDFIndexError::tooLarge);
    EXPECT_EQ(error->description(), QStringLiteral("This file is too large to index: documents of up to 100 MB can be indexed."));
    EXPECT_FALSE(fixture.service->isIndexing());
    EXPECT_FALSE(fixture.service->isIndexed(documentId));
    EXPECT_TRUE(QDir(fixture.folder).entryList(QDir::Files).isEmpty());

    // A limit of its own: both sides of it, for text and for a PDF.
    fixture.service->setMaximumDocumentBytes(4096);
    struct Case {
        const char* name;
        QString fileName;
        QByteArray data;
        bool indexed;
    };
    const QByteArray pdf = test::makePdf({test::numberedWords(2000)});
    // Guards the premise of the "PDF over" case: if the generated PDF ever shrank to the limit or
    // below, that case would no longer test a refusal.
    ASSERT_GT(pdf.size(), 4096);
    // The limit is inclusive: 4096 bytes are indexed and 4097 are refused.
    const Case cases[] = {
        {"text at the limit", QStringLiteral("fits.txt"), QByteArray(4096, 'a'), true},
        {"text a byte over", QStringLiteral("over.txt"), QByteArray(4097, 'a'), false},
        {"PDF over", QStringLiteral("over.pdf"), pdf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = fixture.indexFailure(c.fileName, c.data);
        // No failure means indexed, so the negated optional is compared directly with the expected
        // flag.
        EXPECT_EQ(!failure, c.indexed);
        if (failure)
            EXPECT_EQ(failure->description(), QStringLiteral("This file is too large to index: documents of up to 4 kB can be indexed."));
    }
}

TEST(DocumentIndexService, TextWithoutBlankLinesIsReadInBlocksIntoBoundedChunks)
{
    // The lines are joined by single newlines, so there is no paragraph break to split at. The
    // text has 168,889 characters, which spread over the expected 40 chunks makes about 4,222
    // each.
    QStringList lines;
    for (int i = 0; i < 12000; ++i)
        lines.append(QStringLiteral("line%1 word").arg(i));
    const QString text = lines.join(QLatin1Char('\n'));
    // The encoder is stateful and writes the mark only ahead of its first output, so it is used
    // for a single encode. The result takes 337,780 bytes, twice the UTF-8 size plus 2 for the
    // mark.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-16 with a byte-order mark, over several blocks", QByteArray(utf16.encode(text))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexFixture fixture;
        const MacIndexedPDFMetadata record = fixture.index(QStringLiteral("log.txt"), c.data);
        // Both encodings must give the same count, so chunking follows decoded characters and not
        // the number of bytes read.
        EXPECT_EQ(record.chunkCount, 40);
        EXPECT_EQ(record.fileSize, c.data.size());
        ASSERT_TRUE(record.storedURL);
        EXPECT_EQ(test::readFile(record.storedURL->toLocalFile()), c.data);
        const QStringList chunks = fixture.storedChunks();
        ASSERT_EQ(chunks.size(), 40);
        for (const QString& chunk : chunks) {
            // After the label each chunk has to begin with "line", so a split in the middle of a
            // line, leaving "word" or digits in front, would fail.
            EXPECT_TRUE(chunk.startsWith(QStringLiteral("Document log:\nline")));
            // The 20 extra characters make room for the label, which is added on top of the limit:
            // "Document log:" and its newline take 14.
            EXPECT_LE(chunk.size(), DocumentChunker::maximumChunkCharacters + 20);
        }
    }
}

TEST(DocumentIndexService, AnIdentifierThatWouldLeaveTheFolderIsRefused)
{
    IndexFixture fixture;
    const QString path = fixture.sources + QStringLiteral("/a.txt");
    // The source file is valid, which leaves the identifier as the only reason for a refusal.
    ASSERT_TRUE(test::writeFile(path, QByteArray("words")));
    // The stored name is the identifier plus the extension. These would lead to the parent folder,
    // to a subfolder and to a bare ".txt".
    for (const QString& id : {QStringLiteral("../escape"), QStringLiteral("a/b"), QString()}) {
        SCOPED_TRACE(id.toStdString());
        auto run = fixture.service->indexDocument(path, id);
        const auto error = test::runToEnd(std::move(run));
        ASSERT_TRUE(error);
        // The error comes from the file-system domain, not from MacPDFIndexError as for unreadable
        // documents.
        EXPECT_EQ(error->domain(), QStringLiteral("FileSystem"));
        EXPECT_FALSE(fixture.service->isIndexing());
        EXPECT_FALSE(fixture.service->isIndexed(id));
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(fixture.folder).absolutePath() + QStringLiteral("/escape.txt")));
}

TEST(DocumentIndexService, IndexingAgainReplacesChunksAndRecord)
{
    IndexFixture fixture;
    fixture.index(QStringLiteral("old.txt"), QByteArray("old text"));
    // QString() here is a title that is present but empty, unlike an omitted one, so it is kept
    // and not replaced by the file name. The chunk label still uses the file name, hence "Document
    // new:" beside an empty title.
    const MacIndexedPDFMetadata second = fixture.index(QStringLiteral("new.md"), QByteArray("new text"), QString());
    EXPECT_EQ(fixture.storedChunks(), QStringList{QStringLiteral("Document new:\nnew text")});
    EXPECT_EQ(second.title, QString());
    EXPECT_EQ(fixture.service->indexedDocuments().size(), 1);
    // The copy of the earlier run with another extension stays in the folder.
    EXPECT_EQ(QDir(fixture.folder).entryList(QDir::Files),
              (QStringList{documentId + QStringLiteral(".md"), documentId + QStringLiteral(".txt")}));
}

TEST(DocumentIndexService, ChunksThatCannotBeEmbeddedAreLeftOutButTheDocumentIsRegistered)
{
    // With no embedding no vector can be made, so each chunk fails on its own while the run goes
    // on to copy and register the file.
    IndexFixture fixture(nullptr);
    LogCapture log;
    const MacIndexedPDFMetadata record = fixture.index(QStringLiteral("a.txt"), QByteArray("some words"));
    // Counts the chunks that were stored, not those cut from the text: "some words" gives one
    // chunk, logged as number 0, and a count of 0.
    EXPECT_EQ(record.chunkCount, 0);
    EXPECT_TRUE(fixture.service->isIndexed(documentId));
    EXPECT_TRUE(QFileInfo::exists(record.storedURL->toLocalFile()));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ MacPDFIndexService: failed to index chunk 0: ")));
    EXPECT_EQ(fixture.service->statusMessage(), QStringLiteral("Indexed 0 chunks from text document"));
}

TEST(DocumentIndexService, RemovalAndSearchOfUnknownDocuments)
{
    IndexFixture fixture;
    const MacIndexedPDFMetadata record = fixture.index(QStringLiteral("a.txt"), QByteArray("budget forecast numbers"));
    EXPECT_TRUE(fixture.service->search(QStringLiteral("budget"), QStringLiteral("UNKNOWN"), 3).isEmpty());
    // Vectors of an unregistered identifier are not searched.
    fixture.store.service->addDocument(QStringLiteral("budget stray"), MacPDFIndexService::categoryPrefix() + QStringLiteral("STRAY"));
    // The stray text contains the query word, so the empty result is due to the missing
    // registration and not to a lack of matches.
    EXPECT_TRUE(fixture.service->search(QStringLiteral("budget"), QStringLiteral("STRAY"), 3).isEmpty());

    fixture.service->removeDocument(documentId);
    EXPECT_FALSE(fixture.service->isIndexed(documentId));
    EXPECT_TRUE(fixture.storedChunks().isEmpty());
    // The record was copied before the removal, so its URL can still be used to look for the
    // deleted file.
    EXPECT_FALSE(QFileInfo::exists(record.storedURL->toLocalFile()));
    EXPECT_FALSE(fixture.service->storedFileURL(documentId));
    // A new service reads the saved registry, which shows that the removal was written out and not
    // only applied in memory.
    EXPECT_FALSE(fixture.makeService()->isIndexed(documentId));

    // An unregistered identifier still has its category deleted.
    fixture.service->removeDocument(QStringLiteral("STRAY"));
    EXPECT_TRUE(fixture.store.service->allDocuments(MacPDFIndexService::categoryPrefix() + QStringLiteral("STRAY")).isEmpty());
}

TEST(IndexedDocumentRegistry, OlderRecordsDecodeAndAnyBadRecordDropsTheRegistry)
{
    // Neither record has a kindRaw. Record A also lacks a page count, while B has one, and that
    // difference decides their labels.
    const QByteArray legacy = R"({"A":{"documentId":"A","title":"Old","chunkCount":3,"fileSize":10,"indexedAt":700000000.5},
                                  "B":{"documentId":"B","title":"Pdf","chunkCount":1,"fileSize":5,"indexedAt":1,"pageCount":1}})";
    const auto registry = IndexedDocumentRegistryJson::decode(legacy);
    ASSERT_TRUE(registry);
    // Without a stored kind the label falls back on the page count: absent gives "Document",
    // present gives "PDF".
    EXPECT_EQ(registry->value("A").kindLabel(), QStringLiteral("Document"));
    EXPECT_EQ(registry->value("A").sizeSummary(), QStringLiteral("3 chunks"));
    EXPECT_EQ(registry->value("B").kindLabel(), QStringLiteral("PDF"));
    EXPECT_EQ(registry->value("B").sizeSummary(), QStringLiteral("1 page • 1 chunk"));
    // Both sides are optionals, so a failed second decode would compare unequal. The half second
    // in A's indexedAt has to survive the round trip too.
    EXPECT_EQ(IndexedDocumentRegistryJson::decode(IndexedDocumentRegistryJson::encode(*registry)), registry);

    // Here only indexedAt is missing. It is a required member, and one record without it makes the
    // whole decode return nothing.
    EXPECT_FALSE(IndexedDocumentRegistryJson::decode(R"({"A":{"documentId":"A","title":"Old","chunkCount":3,"fileSize":10}})"));
    EXPECT_FALSE(IndexedDocumentRegistryJson::decode("[]"));

    // Written with the optional members omitted and the URL percent-encoded.
    MacIndexedPDFMetadata record;
    record.documentId = QStringLiteral("C");
    record.title = QStringLiteral("With space");
    // Dates are written as seconds counted from this reference date, so the expected number is
    // exactly 0.0.
    record.indexedAt = Dates::referenceDate();
    record.storedURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf"));
    const auto json = Json::parse(IndexedDocumentRegistryJson::encode({{QStringLiteral("C"), record}}));
    ASSERT_TRUE(json);
    const auto& object = (*json)["C"];
    EXPECT_FALSE(object.contains("pageCount"));
    EXPECT_FALSE(object.contains("kindRaw"));
    EXPECT_EQ(object["storedURL"], "file:///tmp/a%20b.pdf");
    EXPECT_EQ(object["indexedAt"], 0.0);
}
