#pragma once

// The document index: turns one PDF, Word (DOCX; a .doc file when it is RTF, HTML or text, not
// a Word 97–2003 binary document), RTF, HTML or plain-text file into chunks in the vector store under the category "pdf:" + document identifier, keeps a copy of the file in
// "Parlwise/IndexedPDFs" of the user's application-support folder, and keeps the registry of
// indexed documents in the user-defaults store ("macpdfrag.indexed_documents.v1").
//
// Main thread only. Reading and chunking a file runs on a worker, which reads plain text in
// blocks as it decodes and cuts it (never the whole file at once) and refuses a file above the
// size limit before reading it; each chunk is embedded and stored by the vector store on the
// main thread, with a pause to the event loop before every fifth chunk (0, 5, 10, ...). The copy
// of the file is written block by block too.

#include "integrations/search/DocumentChunker.h"
#include "integrations/search/MacIndexedPDFMetadata.h"
#include "platform/DomainError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tanvo {

class UserDefaults;
class VectorDBService;

// The errors of indexing, with their user-facing texts (the description).
class MacPDFIndexError : public DomainError {
public:
    enum Code {
        cannotOpenPDF = 1,
        cannotOpenWordDocument,
        cannotOpenTextDocument,
        emptyText,
        tooLarge,
        noTextFound,         // a sound Word, RTF or HTML file without text (blank, images only)
        legacyWordDocument,  // a Word 97–2003 binary document
        encryptedDocument,   // a password-protected Word document
        passwordProtectedPDF,
    };
    explicit MacPDFIndexError(Code code);
    // A file above the index's limit (`tooLarge`), naming the limit.
    static MacPDFIndexError tooLargeFile(qint64 maximumBytes);
    // A file without text (`noTextFound`), naming the file.
    static MacPDFIndexError noTextIn(const QString& fileName);
    Code errorCode() const { return static_cast<Code>(code()); }
    static QString text(Code code);

private:
    MacPDFIndexError(Code code, QString text);
};

// What extraction gives: the chunks, the PDF's page count and its own title attribute.
struct ExtractedDocument {
    QList<IndexedChunk> chunks;
    std::optional<int> pageCount;
    std::optional<QString> pdfTitle;
};

class MacPDFIndexService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isIndexing READ isIndexing NOTIFY isIndexingChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(double indexingProgress READ indexingProgress NOTIFY indexingProgressChanged)

public:
    static const QString& categoryPrefix();  // "pdf:"
    static constexpr int chunkWordTarget = DocumentChunker::chunkWordTarget;
    static const QString& storeKey();  // "macpdfrag.indexed_documents.v1"
    static constexpr double searchMinimumScore = 0.25;
    // The largest file indexed: far above any real document's text, and a bound on what reading
    // one may cost.
    static constexpr qint64 defaultMaximumDocumentBytes = 100LL * 1000 * 1000;

    using VectorStoreProvider = std::function<VectorDBService&()>;
    using DefaultsProvider = std::function<UserDefaults&()>;

    // `vectors` and `defaults` give the stores of each use (by default the shared vector store
    // and the standard user defaults); `folder` is the document folder (by default
    // "Parlwise/IndexedPDFs" in the user's application-support folder). Loads the registry.
    explicit MacPDFIndexService(VectorStoreProvider vectors = {}, DefaultsProvider defaults = {},
                                QString folder = {}, QObject* parent = nullptr);
    ~MacPDFIndexService() override;

    static MacPDFIndexService& shared();

    const IndexedDocumentRegistry& indexedDocuments() const { return m_indexedDocuments; }
    std::optional<MacIndexedPDFMetadata> document(const QString& documentId) const;
    bool isIndexing() const { return m_isIndexing; }
    QString statusMessage() const { return m_statusMessage; }
    double indexingProgress() const { return m_indexingProgress; }

    // Indexes the file at `sourcePath` (its extension tells the kind). A caller's `title` wins,
    // even empty. Throws MacPDFIndexError (`tooLarge` above `maximumDocumentBytes`), or a
    // DomainError of domain "FileSystem" when the file cannot be read or the copy cannot be
    // written. Indexing an identifier again replaces its chunks and its record.
    QCoro::Task<MacIndexedPDFMetadata> indexDocument(QString sourcePath, QString documentId,
                                                     std::optional<QString> title = std::nullopt);

    qint64 maximumDocumentBytes() const { return m_maximumDocumentBytes; }
    void setMaximumDocumentBytes(qint64 bytes) { m_maximumDocumentBytes = bytes; }

    // The chunk texts (header line included) most similar to `query` within the document,
    // best first, at most `limit`; empty when the document is not registered or the store fails.
    QStringList search(const QString& query, const QString& documentId, int limit);
    // The same search, for callers that only need excerpt texts (the co-pilot's fact checks).
    QStringList searchDocumentExcerpts(const QString& query, const QString& documentId, int limit);

    bool isIndexed(const QString& documentId) const;
    // Deletes the document's vectors, its stored copy and its registry entry; never fails.
    void removeDocument(const QString& documentId);
    // The copy to open: the record's stored URL, else its stored file name or "<id>.pdf" when
    // such a file exists in the folder.
    std::optional<QUrl> storedFileURL(const QString& documentId) const;
    // Name filters for a file dialog: PDF, plain text, RTF, Word.
    static QStringList supportedContentTypes();
    // The document folder, created when missing (a failure shows at the later write).
    QString indexedDocumentsFolder() const;

    // Extraction of the file at `path`, without touching any store: at most `maximumBytes` of it
    // are read. Throws MacPDFIndexError, or a DomainError ("FileSystem") when it cannot be read
    // (also when the application quits meanwhile). A file whose reader finds no text is never
    // read as bytes of text instead: it throws `noTextFound`, `legacyWordDocument`,
    // `encryptedDocument` or `passwordProtectedPDF`.
    static ExtractedDocument extract(const QString& path, DocumentKind kind, qint64 maximumBytes = defaultMaximumDocumentBytes);

signals:
    void indexedDocumentsChanged();
    void isIndexingChanged();
    void statusMessageChanged();
    void indexingProgressChanged();

private:
    // Copies the file block by block into `storedPath` (replaced at once when complete); the
    // bytes copied. Throws as `extract` does.
    static qint64 copyDocument(const QString& sourcePath, const QString& storedPath, qint64 maximumBytes);
    void loadRegistry();
    void saveRegistry();
    void setIndexing(bool indexing);
    void setStatusMessage(const QString& message);
    void setIndexingProgress(double progress);
    VectorDBService& vectors();
    UserDefaults& defaults();

    VectorStoreProvider m_vectors;
    DefaultsProvider m_defaults;
    QString m_folder;
    IndexedDocumentRegistry m_indexedDocuments;
    bool m_isIndexing = false;
    QString m_statusMessage;
    double m_indexingProgress = 0;
    qint64 m_maximumDocumentBytes = defaultMaximumDocumentBytes;
};

}  // namespace tanvo
