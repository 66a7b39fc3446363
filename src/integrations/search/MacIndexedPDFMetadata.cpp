/*
 * Converts the record of an indexed document to and from the registry's JSON and words its kind
 * and size for display. Kinds travel as strings: a file extension picks the DocumentKind,
 * documentKindRawValue turns that into the stored word, and kindLabel maps the stored word back to
 * a label. encode writes one member per record and leaves out absent optionals. decode reads the
 * same member names and is all or nothing, so the two functions must change together.
 */
#include "integrations/search/MacIndexedPDFMetadata.h"

#include "platform/Json.h"

namespace tanvo {

QString documentKindRawValue(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::pdf: return QStringLiteral("pdf");
    case DocumentKind::word: return QStringLiteral("word");
    case DocumentKind::text: break;
    }
    // Sits after the switch so that the text case and a value outside the enumeration share one
    // result, while a switch without a default lets the compiler warn about a kind added later.
    return QStringLiteral("text");
}

QString documentKindLabel(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::pdf: return QStringLiteral("PDF");
    case DocumentKind::word: return QStringLiteral("Word document");
    case DocumentKind::text: break;
    }
    return QStringLiteral("Text document");
}

DocumentKind documentKindForExtension(const QString& extension)
{
    // The suffix is expected without its dot: "DOCX" gives word, but ".docx" would give text.
    const QString lower = extension.toLower();
    if (lower == QLatin1String("pdf"))
        return DocumentKind::pdf;
    if (lower == QLatin1String("doc") || lower == QLatin1String("docx"))
        return DocumentKind::word;
    return DocumentKind::text;
}

QString MacIndexedPDFMetadata::kindLabel() const
{
    // An absent kindRaw compares unequal to each of the three words, so such a record falls
    // through to the guess by page count.
    if (kindRaw == QLatin1String("pdf"))
        return documentKindLabel(DocumentKind::pdf);
    if (kindRaw == QLatin1String("word"))
        return documentKindLabel(DocumentKind::word);
    if (kindRaw == QLatin1String("text"))
        return documentKindLabel(DocumentKind::text);
    return pageCount ? QStringLiteral("PDF") : QStringLiteral("Document");
}

QString MacIndexedPDFMetadata::sizeSummary() const
{
    // Only exactly 1 takes the singular: 0 gives "0 chunks", 1 gives "1 chunk".
    const QString chunks = QString::number(chunkCount) + QStringLiteral(" chunk") + (chunkCount == 1 ? QString() : QStringLiteral("s"));
    if (!pageCount)
        return chunks;
    return QString::number(*pageCount) + QStringLiteral(" page") + (*pageCount == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" • ") + chunks;
}

bool MacIndexedPDFMetadata::operator==(const MacIndexedPDFMetadata& other) const
{
    return documentId == other.documentId && title == other.title && pageCount == other.pageCount
        && chunkCount == other.chunkCount && fileSize == other.fileSize && indexedAt == other.indexedAt
        && storedURL == other.storedURL && storedFilename == other.storedFilename && kindRaw == other.kindRaw;
}

namespace IndexedDocumentRegistryJson {

QByteArray encode(const IndexedDocumentRegistry& registry)
{
    Json::Value root = Json::Value::object();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        const MacIndexedPDFMetadata& record = it.value();
        Json::Value object = Json::Value::object();
        Json::put(object, "documentId", record.documentId);
        Json::put(object, "title", record.title);
        if (record.pageCount)
            Json::put(object, "pageCount", *record.pageCount);
        Json::put(object, "chunkCount", record.chunkCount);
        Json::put(object, "fileSize", record.fileSize);
        Json::putDate(object, "indexedAt", record.indexedAt);
        // The URL is written percent-encoded because decode parses it strictly; a space in the
        // path travels as %20.
        if (record.storedURL)
            Json::put(object, "storedURL", QString::fromUtf8(record.storedURL->toEncoded()));
        if (record.storedFilename)
            Json::put(object, "storedFilename", *record.storedFilename);
        if (record.kindRaw)
            Json::put(object, "kindRaw", *record.kindRaw);
        // The map key becomes the member name, and decode takes its key from there, not from the
        // documentId inside the record.
        root[it.key().toStdString()] = std::move(object);
    }
    return Json::dumpUtf8(root);
}

std::optional<IndexedDocumentRegistry> decode(const QByteArray& data)
{
    const std::optional<Json::Value> root = Json::parse(data);
    // Covers unparsable data as well as valid JSON of another shape, such as an array.
    if (!root || !root->is_object())
        return std::nullopt;
    IndexedDocumentRegistry registry;
    // Whatever the readers throw for a bad member ends in the catch below, which drops the records
    // gathered so far.
    try {
        for (auto it = root->begin(); it != root->end(); ++it) {
            const Json::Value& object = it.value();
            if (!object.is_object())
                return std::nullopt;
            MacIndexedPDFMetadata record;
            record.documentId = Json::requireString(object, "documentId");
            record.title = Json::requireString(object, "title");
            if (const auto pages = Json::optionalInt(object, "pageCount"))
                record.pageCount = int(*pages);
            record.chunkCount = int(Json::requireInt(object, "chunkCount"));
            record.fileSize = Json::requireInt(object, "fileSize");
            record.indexedAt = Json::requireDate(object, "indexedAt");
            if (const auto url = Json::optionalString(object, "storedURL")) {
                // Strict mode rejects a malformed URL instead of repairing it, and one such URL
                // voids the whole registry, not just its record.
                const QUrl parsed = QUrl::fromEncoded(url->toUtf8(), QUrl::StrictMode);
                if (!parsed.isValid())
                    return std::nullopt;
                record.storedURL = parsed;
            }
            record.storedFilename = Json::optionalString(object, "storedFilename");
            record.kindRaw = Json::optionalString(object, "kindRaw");
            registry.insert(QString::fromStdString(it.key()), record);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return registry;
}

}  // namespace IndexedDocumentRegistryJson

}  // namespace tanvo
