/*
 * Turns PDF, Word and text files into searchable chunks in the vector store and keeps a registry
 * of the indexed documents in the user defaults. indexDocument drives the work: extract reads and
 * chunks the file off the main thread, the chunks are stored under a category made from the
 * document identifier, copyDocument saves a copy of the file, and only then is the registry entry
 * written. search and removeDocument reach the chunks through the same category, so the identifier
 * ties store, registry and copy together.
 */
#include "integrations/search/MacPDFIndexService.h"

#include "audio/OffMainThread.h"
#include "integrations/search/CompoundFile.h"
#include "integrations/search/DocumentTextReaders.h"
#include "platform/ApplicationShutdown.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/VectorDBService.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace tanvo {

namespace {

const QString component = QStringLiteral("MacPDFIndexService");

QString plural(int count, const char* singular)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(singular) + (count == 1 ? QString() : QStringLiteral("s"));
}

// A copy holds one block in memory at a time, so it needs about 1 MiB however large the file is.
constexpr qint64 copyBlockBytes = 1024 * 1024;

// Takes the code and text of the device's current error, so it must be called before another
// operation on the file changes them.
DomainError fileSystemError(const QFileDevice& file, const QString& what)
{
    return DomainError(QStringLiteral("FileSystem"), int(file.error()),
                       QStringLiteral("The file “") + QFileInfo(file.fileName()).fileName() + QStringLiteral("” ") + what
                           + QStringLiteral(": ") + file.errorString());
}

// The chunker behind a streamed decoding: each attempt at an encoding starts it afresh.
class ChunkingConsumer : public DocumentTextReaders::TextConsumer {
public:
    explicit ChunkingConsumer(const QString& baseName) : chunker(baseName) {}
    // Without the reset, text from an abandoned encoding would stay in front of the text of the
    // next attempt.
    void begin() override { chunker.reset(); }
    void append(QStringView text) override { chunker.append(text); }
    bool hasText() const override { return chunker.hasText(); }
    DocumentChunker::PlainTextChunker chunker;
};

using DocumentTextReaders::Reading;
using DocumentTextReaders::Unreadable;

// The chunks of a Word or text file, or why it has none. The file's first bytes choose one
// reader, whose outcome is final: DOCX (a ZIP package, or a compound file, which is what an
// encrypted package or a Word 97–2003 document is), the general reader (RTF or HTML), or the
// bytes decoded as text, in blocks. A file that one of the first two cannot read is never
// decoded as text instead: its bytes would be indexed as garbage.
Reading<QList<IndexedChunk>> readDocumentChunks(QFile& file)
{
    const QString baseName = QFileInfo(file.fileName()).completeBaseName();
    // peek leaves the read position at the start, so decodeText below still sees the whole file.
    const QByteArray head = file.peek(1024);
    // Passes a reader's failure on unchanged, because extract chooses its error message from it.
    const auto chunksOf = [&](const Reading<QString>& text) {
        if (!text.value)
            return Reading<QList<IndexedChunk>>{std::nullopt, text.failure};
        return Reading<QList<IndexedChunk>>{DocumentChunker::chunkPlainText(*text.value, baseName)};
    };
    // The content decides and not the extension: a ZIP package named notes.txt still goes to the
    // DOCX reader.
    if (head.startsWith("PK\x03\x04") || CompoundFile::hasSignature(head))
        return chunksOf(DocumentTextReaders::readDocx(file.fileName()));
    if (DocumentTextReaders::looksLikeRichText(head, file.fileName()))
        return chunksOf(DocumentTextReaders::readRichText(file.fileName()));
    ChunkingConsumer consumer(baseName);
    if (!DocumentTextReaders::decodeText(file, consumer))
        return {};
    return {consumer.chunker.finish()};
}

}  // namespace

MacPDFIndexError::MacPDFIndexError(Code code) : MacPDFIndexError(code, text(code)) {}

MacPDFIndexError::MacPDFIndexError(Code code, QString text)
    : DomainError(QStringLiteral("MacPDFIndexError"), code, std::move(text))
{
}

MacPDFIndexError MacPDFIndexError::tooLargeFile(qint64 maximumBytes)
{
    // Decimal units without decimals, in the system's locale: a limit of 200000000 bytes reads
    // "200 MB" in an English one.
    return MacPDFIndexError(tooLarge, QStringLiteral("This file is too large to index: documents of up to %1 can be indexed.")
                                          .arg(QLocale::system().formattedDataSize(maximumBytes, 0, QLocale::DataSizeSIFormat)));
}

MacPDFIndexError MacPDFIndexError::noTextIn(const QString& fileName)
{
    return MacPDFIndexError(noTextFound, QStringLiteral("No text found in “%1”.").arg(fileName));
}

QString MacPDFIndexError::text(Code code)
{
    switch (code) {
    case cannotOpenPDF: return QStringLiteral("This file isn't a readable PDF.");
    case cannotOpenWordDocument: return QStringLiteral("This Word document couldn't be read.");
    case cannotOpenTextDocument: return QStringLiteral("This text file couldn't be read.");
    case emptyText: break;
    // Names the default limit, since a bare code carries no other; extract and copyDocument call
    // tooLargeFile themselves with the limit in force. That error is built with its own text, so
    // the call does not come back here.
    case tooLarge: return tooLargeFile(MacPDFIndexService::defaultMaximumDocumentBytes).description();
    case noTextFound: return QStringLiteral("No text found in this document.");
    case legacyWordDocument:
        return QStringLiteral("Old Word .doc files cannot be read: save this one as .docx in a word processor and add that file instead.");
    case encryptedDocument:
        return QStringLiteral("This document is encrypted: save a copy without a password and add that file instead.");
    case passwordProtectedPDF:
        return QStringLiteral("This PDF needs a password to open: save a copy without the password and add that file instead.");
    }
    return QStringLiteral("This file doesn't contain any extractable text.");
}

const QString& MacPDFIndexService::categoryPrefix()
{
    // Joined with the identifier to form the category, so "report" gives "pdf:report". Word and
    // text documents use it too, and another prefix would cut off the chunks already stored.
    static const QString prefix = QStringLiteral("pdf:");
    return prefix;
}

const QString& MacPDFIndexService::storeKey()
{
    // Existing registries are saved under this name; with another one loadRegistry would find
    // nothing and start empty.
    static const QString key = QStringLiteral("macpdfrag.indexed_documents.v1");
    return key;
}

MacPDFIndexService::MacPDFIndexService(VectorStoreProvider vectors, DefaultsProvider defaults, QString folder, QObject* parent)
    : QObject(parent), m_vectors(std::move(vectors)), m_defaults(std::move(defaults)), m_folder(std::move(folder))
{
    // Reads through m_defaults, so it has to run after the providers are in place. No signal is
    // emitted for the entries loaded here.
    loadRegistry();
}

MacPDFIndexService::~MacPDFIndexService() = default;

MacPDFIndexService& MacPDFIndexService::shared()
{
    // Created at the first call and not deleted here, so the reference stays usable until the
    // process ends, also during static destruction.
    static MacPDFIndexService* service = new MacPDFIndexService();
    return *service;
}

VectorDBService& MacPDFIndexService::vectors()
{
    // Resolved at each use, so constructing the service does not yet touch the vector store.
    return m_vectors ? m_vectors() : VectorDBService::shared();
}

UserDefaults& MacPDFIndexService::defaults()
{
    return m_defaults ? m_defaults() : UserDefaults::standard();
}

std::optional<MacIndexedPDFMetadata> MacPDFIndexService::document(const QString& documentId) const
{
    const auto it = m_indexedDocuments.constFind(documentId);
    if (it == m_indexedDocuments.cend())
        return std::nullopt;
    // Gives a copy, which a later re-indexing or removal does not change.
    return it.value();
}

bool MacPDFIndexService::isIndexed(const QString& documentId) const
{
    return m_indexedDocuments.contains(documentId);
}

// Runs on a worker thread and touches no member of the service, which is why the size limit comes
// in as an argument. Each failure is thrown and reaches indexDocument through the awaited task.
ExtractedDocument MacPDFIndexService::extract(const QString& path, DocumentKind kind, qint64 maximumBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileSystemError(file, QStringLiteral("couldn’t be opened"));
    // Refused before anything of it is read.
    if (file.size() > maximumBytes)
        throw MacPDFIndexError::tooLargeFile(maximumBytes);
    ExtractedDocument extracted;
    if (kind == DocumentKind::pdf) {
        // Asks for one byte more than allowed, so that a file grown since the size test is noticed
        // without being read whole: with a limit of 100, a file now 150 bytes long returns 101 and
        // is refused, while one of exactly 100 passes.
        const QByteArray data = file.read(maximumBytes + 1);
        if (data.size() > maximumBytes)
            throw MacPDFIndexError::tooLargeFile(maximumBytes);
        const Reading<DocumentTextReaders::PdfText> reading = DocumentTextReaders::readPdf(data);
        if (!reading.value)
            throw MacPDFIndexError(reading.failure == Unreadable::encrypted ? MacPDFIndexError::passwordProtectedPDF
                                                                           : MacPDFIndexError::cannotOpenPDF);
        const DocumentTextReaders::PdfText& pdf = *reading.value;
        // A PDF that yields no chunks is not refused here; indexDocument raises emptyText for it.
        extracted.chunks = DocumentChunker::chunkPdfPages(pdf.pages);
        extracted.pageCount = int(pdf.pages.size());
        extracted.pdfTitle = pdf.title;
        return extracted;
    }
    Reading<QList<IndexedChunk>> chunks = readDocumentChunks(file);
    // Tested before the result is looked at, since a reading cut short by the shutdown could
    // otherwise pass for a damaged file or be indexed in part.
    if (ApplicationShutdown::isRequested())
        throw DomainError(QStringLiteral("FileSystem"), int(QFileDevice::AbortError), QStringLiteral("Reading stopped: Tanvo is quitting."));
    if (!chunks.value) {
        switch (chunks.failure) {
        case Unreadable::noText: throw MacPDFIndexError::noTextIn(QFileInfo(path).fileName());
        case Unreadable::encrypted: throw MacPDFIndexError(MacPDFIndexError::encryptedDocument);
        case Unreadable::legacyWord: throw MacPDFIndexError(MacPDFIndexError::legacyWordDocument);
        // Left to the throw below, whose wording follows the extension and not the content: a
        // damaged package named notes.txt is reported as an unreadable text file.
        case Unreadable::damaged: break;
        }
        throw MacPDFIndexError(kind == DocumentKind::word ? MacPDFIndexError::cannotOpenWordDocument
                                                          : MacPDFIndexError::cannotOpenTextDocument);
    }
    extracted.chunks = std::move(*chunks.value);
    return extracted;
}

// The parameters are taken by value because the coroutine suspends, and references to a caller's
// strings could be gone when it resumes. Each throw written below is preceded by
// setIndexing(false); a new exit needs the same, or the service would go on showing as busy.
QCoro::Task<MacIndexedPDFMetadata> MacPDFIndexService::indexDocument(QString sourcePath, QString documentId,
                                                                     std::optional<QString> title)
{
    setIndexing(true);
    setIndexingProgress(0);
    setStatusMessage(QStringLiteral("Reading document…"));

    const QFileInfo source(sourcePath);
    const DocumentKind kind = documentKindForExtension(source.suffix());
    ExtractedDocument extracted;
    try {
        // Copied to a local so that the worker does not read a member from another thread.
        const qint64 maximumBytes = m_maximumDocumentBytes;
        auto extraction = runOffMainThread([sourcePath, kind, maximumBytes] { return extract(sourcePath, kind, maximumBytes); });
        extracted = co_await std::move(extraction);
    } catch (...) {
        setIndexing(false);
        throw;
    }
    // This refusal and the one for the identifier come before deleteCategory, so a failed attempt
    // leaves the chunks of an earlier indexing in place.
    if (extracted.chunks.isEmpty()) {
        setIndexing(false);
        throw MacPDFIndexError(MacPDFIndexError::emptyText);
    }
    // The identifier names the copy: one that could leave the document folder is refused (after
    // the first suspension, so that callers waiting on the task always see the failure).
    if (documentId.isEmpty() || documentId.contains(QLatin1Char('/')) || documentId.contains(QLatin1Char('\\'))
        || documentId == QLatin1String("..")) {
        // The identifier "a/b", for example, would place the copy in a subfolder a. Dots within a
        // name, as in "a..b", are accepted.
        setIndexing(false);
        throw DomainError(QStringLiteral("FileSystem"), int(QFileDevice::OpenError),
                          QStringLiteral("The document identifier “") + documentId + QStringLiteral("” can’t name a file."));
    }

    const int total = int(extracted.chunks.size());
    setStatusMessage(QStringLiteral("Indexing ") + Text::countedNoun(total, QStringLiteral("chunk")) + QStringLiteral("…"));
    const QString category = categoryPrefix() + documentId;
    try {
        // Clears the chunks of an earlier indexing; without this, a document indexed twice would
        // answer searches with old and new text side by side.
        vectors().deleteCategory(category);
    } catch (const std::exception&) {
        // Old chunks that cannot be deleted are left; the new ones are added all the same.
    }

    int stored = 0;
    for (int i = 0; i < total; ++i) {
        // The store's calls block this thread, so control goes back to the event loop before
        // chunks 0, 5, 10 and so on, letting the interface repaint and show the progress.
        if (i % 5 == 0) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(pause);
        }
        const IndexedChunk& chunk = extracted.chunks[i];
        VectorDBService::Metadata metadata;
        metadata.insert(QStringLiteral("wordCount"), QString::number(chunk.wordCount));
        metadata.insert(QStringLiteral("kind"), documentKindRawValue(kind));
        if (chunk.pageNumber)
            metadata.insert(QStringLiteral("page"), QString::number(*chunk.pageNumber));
        // A chunk that cannot be added is logged and skipped, so stored may end below total: with
        // one failure among 12 chunks the record and the status message say 11.
        try {
            vectors().addDocument(chunk.indexedText, category, metadata);
            ++stored;
        } catch (const std::exception& error) {
            Log::write(QStringLiteral("⚠️"), component,
                       QStringLiteral("failed to index chunk ") + QString::number(i) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
        // Failed chunks count as well, so the progress reaches 1 whatever the store does: four
        // chunks give 0.25, 0.5, 0.75 and 1.
        setIndexingProgress(double(i + 1) / double(total));
    }

    const QString extension = source.suffix().isEmpty() ? QStringLiteral("bin") : source.suffix();
    // The copy is named after the identifier and keeps only the last suffix: identifier abc with
    // notes.v2.txt gives abc.txt, and a source without a suffix gives abc.bin.
    const QString storedPath = QDir(indexedDocumentsFolder()).filePath(documentId + QLatin1Char('.') + extension);
    qint64 fileSize = 0;
    {
        const qint64 maximumBytes = m_maximumDocumentBytes;
        auto copying = runOffMainThread([sourcePath, storedPath, maximumBytes] { return copyDocument(sourcePath, storedPath, maximumBytes); });
        // Holds the error as a DomainError value, so a MacPDFIndexError from copyDocument leaves
        // this method as its base type.
        std::optional<DomainError> failure;
        try {
            fileSize = co_await std::move(copying);
        } catch (const DomainError& error) {
            failure = error;
        }
        if (failure) {
            setIndexing(false);
            throw *failure;
        }
    }

    MacIndexedPDFMetadata record;
    record.documentId = documentId;
    // A title passed by the caller wins, even an empty one; then comes the PDF's own title, then
    // the file name without its last suffix, so report.v2.docx gives "report.v2".
    record.title = title ? *title : (extracted.pdfTitle ? *extracted.pdfTitle : source.completeBaseName());
    record.pageCount = extracted.pageCount;
    record.chunkCount = stored;
    record.fileSize = fileSize;
    record.indexedAt = Dates::now();
    record.storedURL = QUrl::fromLocalFile(storedPath);
    record.storedFilename = QFileInfo(storedPath).fileName();
    record.kindRaw = documentKindRawValue(kind);
    // Replaces an entry with the same identifier. This is reached only after the copy was
    // committed, so storedURL names a file that was written, and the registry is saved before the
    // signal so that listeners find both in step.
    m_indexedDocuments.insert(documentId, record);
    saveRegistry();
    emit indexedDocumentsChanged();

    if (record.pageCount)
        setStatusMessage(QStringLiteral("Indexed ") + Text::countedNoun(stored, QStringLiteral("chunk")) + QStringLiteral(" from ")
                         + Text::countedNoun(*record.pageCount, QStringLiteral("page")));
    else
        setStatusMessage(QStringLiteral("Indexed ") + Text::countedNoun(stored, QStringLiteral("chunk")) + QStringLiteral(" from ")
                         + documentKindLabel(kind).toLower());
    Log::write(QStringLiteral("📄"), component,
               QStringLiteral("Indexed '") + record.title + QStringLiteral("' — ") + QString::number(stored) + QStringLiteral(" chunks, ")
                   + (record.pageCount ? QString::number(*record.pageCount) + QStringLiteral(" pages") : *record.kindRaw));
    // Comes last, so that a slot reacting to the end of indexing already sees the new record and
    // the final status message.
    setIndexing(false);
    co_return record;
}

qint64 MacPDFIndexService::copyDocument(const QString& sourcePath, const QString& storedPath, qint64 maximumBytes)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        throw fileSystemError(source, QStringLiteral("couldn’t be opened"));
    // QSaveFile writes to a temporary file and puts it in place only at commit, so a throw before
    // that point leaves an earlier copy at storedPath as it was.
    QSaveFile copy(storedPath);
    if (!copy.open(QIODevice::WriteOnly))
        throw fileSystemError(copy, QStringLiteral("couldn’t be saved"));
    qint64 copied = 0;
    while (true) {
        const QByteArray block = source.read(copyBlockBytes);
        // An empty block means either the end of the file or a read error. The error test after
        // the loop tells them apart, and it must stay before commit, or a truncated copy would
        // replace a good one.
        if (block.isEmpty())
            break;
        copied += block.size();
        // The file may have grown since it was read.
        if (copied > maximumBytes)
            throw MacPDFIndexError::tooLargeFile(maximumBytes);
        if (copy.write(block) != block.size())
            throw fileSystemError(copy, QStringLiteral("couldn’t be saved"));
    }
    if (source.error() != QFileDevice::NoError)
        throw fileSystemError(source, QStringLiteral("couldn’t be read"));
    if (!copy.commit())
        throw fileSystemError(copy, QStringLiteral("couldn’t be saved"));
    return copied;
}

QStringList MacPDFIndexService::search(const QString& query, const QString& documentId, int limit)
{
    // An unregistered identifier is answered without asking the store, which also applies while a
    // document is being indexed for the first time.
    if (!m_indexedDocuments.contains(documentId))
        return {};
    QStringList texts;
    try {
        // A negative limit becomes 0, and the category confines the search to this one document.
        // The store's order is kept, because the chat prompt presents the texts as most relevant
        // first.
        const QList<VectorSearchResult> hits =
            vectors().hybridSearch(query, std::max(limit, 0), categoryPrefix() + documentId, searchMinimumScore);
        for (const VectorSearchResult& hit : hits)
            texts.append(hit.text);
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), component, QStringLiteral("search failed: ") + QString::fromUtf8(error.what()));
        return {};
    }
    return texts;
}

QStringList MacPDFIndexService::searchDocumentExcerpts(const QString& query, const QString& documentId, int limit)
{
    return search(query, documentId, limit);
}

void MacPDFIndexService::removeDocument(const QString& documentId)
{
    try {
        vectors().deleteCategory(categoryPrefix() + documentId);
    } catch (const std::exception&) {
        // The registry entry goes all the same; orphaned chunks are no longer reachable by id.
    }
    // The file is deleted before the entry is removed, since the iterator and the stored URL
    // belong to that entry.
    const auto it = m_indexedDocuments.constFind(documentId);
    if (it != m_indexedDocuments.cend() && it->storedURL && it->storedURL->isLocalFile())
        QFile::remove(it->storedURL->toLocalFile());
    const bool removed = m_indexedDocuments.remove(documentId) > 0;
    // Saved even when the identifier was unknown; the signal, by contrast, goes out only when an
    // entry really disappeared.
    saveRegistry();
    if (removed)
        emit indexedDocumentsChanged();
}

std::optional<QUrl> MacPDFIndexService::storedFileURL(const QString& documentId) const
{
    const auto it = m_indexedDocuments.constFind(documentId);
    if (it == m_indexedDocuments.cend())
        return std::nullopt;
    // A recorded URL is returned without a look at the disk; the two fallbacks below return a path
    // only if the file exists.
    if (it->storedURL)
        return it->storedURL;
    const QDir folder(indexedDocumentsFolder());
    // For a record without a URL: its stored file name is tried within the present folder, and a
    // name with a slash is passed over so that the result lies directly in it.
    if (it->storedFilename && !it->storedFilename->isEmpty() && QFileInfo::exists(folder.filePath(*it->storedFilename))
        && !it->storedFilename->contains(QLatin1Char('/')))
        return QUrl::fromLocalFile(folder.filePath(*it->storedFilename));
    // The last resort is the identifier with the suffix .pdf, so abc is looked up as abc.pdf even
    // for a record of another kind.
    const QString pdf = folder.filePath(documentId + QStringLiteral(".pdf"));
    if (QFileInfo::exists(pdf))
        return QUrl::fromLocalFile(pdf);
    return std::nullopt;
}

QStringList MacPDFIndexService::supportedContentTypes()
{
    // Written as name filters for Qt's file dialogs; the first one joins the patterns of the other
    // four, so a new suffix has to be added in two places.
    return {QStringLiteral("Documents (*.pdf *.txt *.text *.md *.rtf *.doc *.docx)"), QStringLiteral("PDF (*.pdf)"),
            QStringLiteral("Plain text (*.txt *.text *.md)"), QStringLiteral("Rich text (*.rtf)"),
            QStringLiteral("Word (*.doc *.docx)")};
}

QString MacPDFIndexService::indexedDocumentsFolder() const
{
    QString folder = m_folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Parlwise/IndexedPDFs");
    // Run at each call, so a folder deleted while the program runs is created again; an existing
    // one is left as it is.
    QDir().mkpath(folder);
    return folder;
}

void MacPDFIndexService::loadRegistry()
{
    const QByteArray data = defaults().dataValue(storeKey());
    if (data.isEmpty())
        return;
    // decode gives nothing if a single record is bad, and the registry then stays empty.
    if (std::optional<IndexedDocumentRegistry> registry = IndexedDocumentRegistryJson::decode(data))
        m_indexedDocuments = std::move(*registry);
}

void MacPDFIndexService::saveRegistry()
{
    // Writes the whole registry, not a difference, and must follow each change to
    // m_indexedDocuments, or that change would be gone at the next start.
    defaults().setValue(storeKey(), IndexedDocumentRegistryJson::encode(m_indexedDocuments));
}

void MacPDFIndexService::setIndexing(bool indexing)
{
    // As in the two setters below, an unchanged value returns early so that the signal stands for
    // a real change, and the member is set before the signal so that a slot reading it gets the
    // new value.
    if (m_isIndexing == indexing)
        return;
    m_isIndexing = indexing;
    emit isIndexingChanged();
}

void MacPDFIndexService::setStatusMessage(const QString& message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged();
}

void MacPDFIndexService::setIndexingProgress(double progress)
{
    // Exact comparison is enough for a floating-point value here: it only suppresses a repeat of
    // the identical number, and a tiny difference merely costs one more signal.
    if (m_indexingProgress == progress)
        return;
    m_indexingProgress = progress;
    emit indexingProgressChanged();
}

}  // namespace tanvo
