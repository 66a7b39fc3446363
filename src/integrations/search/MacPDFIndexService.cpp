#include "integrations/search/MacPDFIndexService.h"

#include "audio/OffMainThread.h"
#include "integrations/search/DocumentTextReaders.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/VectorDBService.h"

#include <QDir>
#include <QFileInfo>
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

// Reads a Word or text file: DOCX, then the general reader, then the bytes in the encodings
// tried in turn; each attempt counts only when its text is not blank.
std::optional<QString> readDocumentText(const QByteArray& data, const QString& path)
{
    if (std::optional<QString> text = DocumentTextReaders::readDocx(path); text && !Text::isBlank(*text))
        return text;
    if (std::optional<QString> text = DocumentTextReaders::readRichText(path); text && !Text::isBlank(*text))
        return text;
    return DocumentTextReaders::decodeText(data);
}

}  // namespace

MacPDFIndexError::MacPDFIndexError(Code code)
    : DomainError(QStringLiteral("MacPDFIndexError"), code, text(code))
{
}

QString MacPDFIndexError::text(Code code)
{
    switch (code) {
    case cannotOpenPDF: return QStringLiteral("This file isn't a readable PDF.");
    case cannotOpenWordDocument: return QStringLiteral("This Word document couldn't be read.");
    case cannotOpenTextDocument: return QStringLiteral("This text file couldn't be read.");
    case emptyText: break;
    }
    return QStringLiteral("This file doesn't contain any extractable text.");
}

const QString& MacPDFIndexService::categoryPrefix()
{
    static const QString prefix = QStringLiteral("pdf:");
    return prefix;
}

const QString& MacPDFIndexService::storeKey()
{
    static const QString key = QStringLiteral("macpdfrag.indexed_documents.v1");
    return key;
}

MacPDFIndexService::MacPDFIndexService(VectorStoreProvider vectors, DefaultsProvider defaults, QString folder, QObject* parent)
    : QObject(parent), m_vectors(std::move(vectors)), m_defaults(std::move(defaults)), m_folder(std::move(folder))
{
    loadRegistry();
}

MacPDFIndexService::~MacPDFIndexService() = default;

MacPDFIndexService& MacPDFIndexService::shared()
{
    static MacPDFIndexService* service = new MacPDFIndexService();
    return *service;
}

VectorDBService& MacPDFIndexService::vectors()
{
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
    return it.value();
}

bool MacPDFIndexService::isIndexed(const QString& documentId) const
{
    return m_indexedDocuments.contains(documentId);
}

ExtractedDocument MacPDFIndexService::extract(const QByteArray& data, const QString& sourcePath, DocumentKind kind)
{
    ExtractedDocument extracted;
    if (kind == DocumentKind::pdf) {
        const std::optional<DocumentTextReaders::PdfText> pdf = DocumentTextReaders::readPdf(data);
        if (!pdf)
            throw MacPDFIndexError(MacPDFIndexError::cannotOpenPDF);
        extracted.chunks = DocumentChunker::chunkPdfPages(pdf->pages);
        extracted.pageCount = int(pdf->pages.size());
        extracted.pdfTitle = pdf->title;
        return extracted;
    }
    const std::optional<QString> text = readDocumentText(data, sourcePath);
    if (!text)
        throw MacPDFIndexError(kind == DocumentKind::word ? MacPDFIndexError::cannotOpenWordDocument
                                                          : MacPDFIndexError::cannotOpenTextDocument);
    extracted.chunks = DocumentChunker::chunkPlainText(*text, QFileInfo(sourcePath).completeBaseName());
    return extracted;
}

QCoro::Task<MacIndexedPDFMetadata> MacPDFIndexService::indexDocument(QByteArray data, QString sourcePath, QString documentId,
                                                                     std::optional<QString> title)
{
    setIndexing(true);
    setIndexingProgress(0);
    setStatusMessage(QStringLiteral("Reading document…"));

    const QFileInfo source(sourcePath);
    const DocumentKind kind = documentKindForExtension(source.suffix());
    ExtractedDocument extracted;
    try {
        auto extraction = runOffMainThread([data, sourcePath, kind] { return extract(data, sourcePath, kind); });
        extracted = co_await std::move(extraction);
    } catch (...) {
        setIndexing(false);
        throw;
    }
    if (extracted.chunks.isEmpty()) {
        setIndexing(false);
        throw MacPDFIndexError(MacPDFIndexError::emptyText);
    }
    // The identifier names the copy: one that could leave the document folder is refused (after
    // the first suspension, so that callers waiting on the task always see the failure).
    if (documentId.isEmpty() || documentId.contains(QLatin1Char('/')) || documentId.contains(QLatin1Char('\\'))
        || documentId == QLatin1String("..")) {
        setIndexing(false);
        throw DomainError(QStringLiteral("FileSystem"), int(QFileDevice::OpenError),
                          QStringLiteral("The document identifier “") + documentId + QStringLiteral("” can’t name a file."));
    }

    const int total = int(extracted.chunks.size());
    setStatusMessage(QStringLiteral("Indexing ") + Text::countedNoun(total, QStringLiteral("chunk")) + QStringLiteral("…"));
    const QString category = categoryPrefix() + documentId;
    try {
        vectors().deleteCategory(category);
    } catch (const std::exception&) {
        // Old chunks that cannot be deleted are left; the new ones are added all the same.
    }

    int stored = 0;
    for (int i = 0; i < total; ++i) {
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
        try {
            vectors().addDocument(chunk.indexedText, category, metadata);
            ++stored;
        } catch (const std::exception& error) {
            Log::write(QStringLiteral("⚠️"), component,
                       QStringLiteral("failed to index chunk ") + QString::number(i) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
        setIndexingProgress(double(i + 1) / double(total));
    }

    const QString extension = source.suffix().isEmpty() ? QStringLiteral("bin") : source.suffix();
    const QString storedPath = QDir(indexedDocumentsFolder()).filePath(documentId + QLatin1Char('.') + extension);
    {
        QSaveFile file(storedPath);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
        if (!written) {
            setIndexing(false);
            throw DomainError(QStringLiteral("FileSystem"), int(file.error()),
                              QStringLiteral("The file “") + QFileInfo(storedPath).fileName()
                                  + QStringLiteral("” couldn’t be saved: ") + file.errorString());
        }
    }

    MacIndexedPDFMetadata record;
    record.documentId = documentId;
    record.title = title ? *title : (extracted.pdfTitle ? *extracted.pdfTitle : source.completeBaseName());
    record.pageCount = extracted.pageCount;
    record.chunkCount = stored;
    record.fileSize = data.size();
    record.indexedAt = Dates::now();
    record.storedURL = QUrl::fromLocalFile(storedPath);
    record.storedFilename = QFileInfo(storedPath).fileName();
    record.kindRaw = documentKindRawValue(kind);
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
    setIndexing(false);
    co_return record;
}

QStringList MacPDFIndexService::search(const QString& query, const QString& documentId, int limit)
{
    if (!m_indexedDocuments.contains(documentId))
        return {};
    QStringList texts;
    try {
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
    const auto it = m_indexedDocuments.constFind(documentId);
    if (it != m_indexedDocuments.cend() && it->storedURL && it->storedURL->isLocalFile())
        QFile::remove(it->storedURL->toLocalFile());
    const bool removed = m_indexedDocuments.remove(documentId) > 0;
    saveRegistry();
    if (removed)
        emit indexedDocumentsChanged();
}

std::optional<QUrl> MacPDFIndexService::storedFileURL(const QString& documentId) const
{
    const auto it = m_indexedDocuments.constFind(documentId);
    if (it == m_indexedDocuments.cend())
        return std::nullopt;
    if (it->storedURL)
        return it->storedURL;
    const QDir folder(indexedDocumentsFolder());
    if (it->storedFilename && !it->storedFilename->isEmpty() && QFileInfo::exists(folder.filePath(*it->storedFilename))
        && !it->storedFilename->contains(QLatin1Char('/')))
        return QUrl::fromLocalFile(folder.filePath(*it->storedFilename));
    const QString pdf = folder.filePath(documentId + QStringLiteral(".pdf"));
    if (QFileInfo::exists(pdf))
        return QUrl::fromLocalFile(pdf);
    return std::nullopt;
}

QStringList MacPDFIndexService::supportedContentTypes()
{
    return {QStringLiteral("Documents (*.pdf *.txt *.text *.md *.rtf *.doc *.docx)"), QStringLiteral("PDF (*.pdf)"),
            QStringLiteral("Plain text (*.txt *.text *.md)"), QStringLiteral("Rich text (*.rtf)"),
            QStringLiteral("Word (*.doc *.docx)")};
}

QString MacPDFIndexService::indexedDocumentsFolder() const
{
    QString folder = m_folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Parlwise/IndexedPDFs");
    QDir().mkpath(folder);
    return folder;
}

void MacPDFIndexService::loadRegistry()
{
    const QByteArray data = defaults().dataValue(storeKey());
    if (data.isEmpty())
        return;
    if (std::optional<IndexedDocumentRegistry> registry = IndexedDocumentRegistryJson::decode(data))
        m_indexedDocuments = std::move(*registry);
}

void MacPDFIndexService::saveRegistry()
{
    defaults().setValue(storeKey(), IndexedDocumentRegistryJson::encode(m_indexedDocuments));
}

void MacPDFIndexService::setIndexing(bool indexing)
{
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
    if (m_indexingProgress == progress)
        return;
    m_indexingProgress = progress;
    emit indexingProgressChanged();
}

}  // namespace tanvo
