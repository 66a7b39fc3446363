#pragma once

// The registry record of one indexed document, and the registry's JSON form (one object whose
// members are document identifiers and whose values are these records).

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace tanvo {

// The kind of an indexed file, told by its lower-cased extension.
enum class DocumentKind { pdf, word, text };

QString documentKindRawValue(DocumentKind kind);
// "PDF", "Word document", "Text document".
QString documentKindLabel(DocumentKind kind);
// "pdf" gives pdf; "doc" and "docx" give word; anything else (also none) gives text.
DocumentKind documentKindForExtension(const QString& extension);

struct MacIndexedPDFMetadata {
    QString documentId;
    QString title;
    std::optional<int> pageCount;   // PDF pages; absent for Word and text documents
    int chunkCount = 0;             // chunks stored in the vector store
    qint64 fileSize = 0;            // bytes of the indexed file
    QDateTime indexedAt;
    std::optional<QUrl> storedURL;  // the stored copy (file URL)
    std::optional<QString> storedFilename;
    std::optional<QString> kindRaw;  // "pdf", "word" or "text"

    const QString& id() const { return documentId; }
    // "PDF", "Word document", "Text document"; unknown kinds: "PDF" with a page count, else
    // "Document".
    QString kindLabel() const;
    // "3 pages • 12 chunks", or only "12 chunks" without a page count.
    QString sizeSummary() const;

    bool operator==(const MacIndexedPDFMetadata& other) const;
};

using IndexedDocumentRegistry = QMap<QString, MacIndexedPDFMetadata>;

namespace IndexedDocumentRegistryJson {
// UTF-8 JSON of the registry.
QByteArray encode(const IndexedDocumentRegistry& registry);
// Nothing when the data is not a JSON object or any record fails to decode.
std::optional<IndexedDocumentRegistry> decode(const QByteArray& data);
}  // namespace IndexedDocumentRegistryJson

}  // namespace tanvo
