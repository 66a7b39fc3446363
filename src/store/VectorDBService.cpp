#include "store/VectorDBService.h"

#include "platform/Ids.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorIndex.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QTimer>

#include <algorithm>

namespace tanvo {
namespace {

void logLine(const QString& line)
{
    Log::writeLine(line);
}

VectorSearchResult resultOf(const VectorDocument& document, double score)
{
    return VectorSearchResult{document.id(), document.text(), score, document.category(), document.createdAt()};
}

FetchDescriptor whereEqual(const QString& field, const QVariant& value, qsizetype limit = -1)
{
    FetchDescriptor descriptor;
    descriptor.whereEqual(field, value);
    descriptor.limit = limit;
    return descriptor;
}

}  // namespace

VectorDBService::VectorDBService(std::shared_ptr<const SentenceEmbedding> embedding, ContextProvider context, QObject* parent)
    : QObject(parent), m_embedding(std::move(embedding)), m_contextProvider(std::move(context))
{
    if (!m_contextProvider)
        m_contextProvider = []() -> DataContext& { return DataController::shared().mainContext(); };
    m_index = std::make_unique<VectorIndex>();
    logLine(QStringLiteral("📊 VectorDBService: Initialized with shared DataController (iCloud sync)"));
    if (m_embedding)
        logLine(QStringLiteral("📊 VectorDBService: NLEmbedding available (512 dimensions)"));
    else
        logLine(QStringLiteral("⚠️ VectorDBService: NLEmbedding not available"));
    // The first count waits for the application to finish starting.
    QTimer::singleShot(500, this, [this] {
        int count = 0;
        try {
            count = int(this->context().fetchCount<VectorDocument>());
        } catch (const DomainError&) {
            count = 0;
        }
        setDocumentCount(count, false);
    });
}

VectorDBService::~VectorDBService()
{
    QObject::disconnect(m_changesConnection);
}

VectorDBService& VectorDBService::shared()
{
    static VectorDBService* service = new VectorDBService(std::make_shared<SentenceEmbedder>());
    return *service;
}

std::optional<std::vector<double>> VectorDBService::embedText(const QString& text) const
{
    if (!m_embedding)
        return std::nullopt;
    return m_embedding->vector(text);
}

DataContext& VectorDBService::context()
{
    return m_contextProvider();
}

bool VectorDBService::isIndexCurrent(DataContext& context) const
{
    return !m_indexStale && m_indexContext == &context;
}

VectorIndex& VectorDBService::index(DataContext& context)
{
    if (isIndexCurrent(context))
        return *m_index;
    if (m_indexContext != &context) {
        QObject::disconnect(m_changesConnection);
        m_changesConnection = connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
            if (!m_isSaving && typeName == VectorDocument::schema().name)
                m_indexStale = true;
        });
        m_indexContext = &context;
    }
    m_index->clear();
    m_indexStale = true;
    const auto records = context.fetch<VectorDocument>();  // natural order; throws StoreError
    // Decoding the embeddings is most of the work: it runs on the thread pool over plain copies
    // of the JSON texts, each task filling its own document.
    struct Pending {
        std::unique_ptr<IndexedDocument> document;
        QString json;
    };
    std::vector<Pending> pending;
    pending.reserve(size_t(records.size()));
    for (const auto& record : records) {
        auto document = std::make_unique<IndexedDocument>();
        document->id = record->id();
        document->text = record->text();
        document->category = record->category();
        document->createdAt = record->createdAt();
        document->magnitude = record->magnitude();
        pending.push_back({std::move(document), record->embeddingJSON()});
    }
    QtConcurrent::blockingMap(pending, [](Pending& item) {
        item.document->setEmbedding(decodeEmbeddingJSON(item.json).value_or(std::vector<double>()));
        item.json.clear();
    });
    for (Pending& item : pending)
        m_index->append(std::move(item.document));
    m_indexStale = false;
    return *m_index;
}

void VectorDBService::save(DataContext& context)
{
    m_isSaving = true;
    try {
        context.save();
    } catch (...) {
        m_isSaving = false;
        // What the context now holds differs from the index: read it again next time.
        m_indexStale = true;
        throw;
    }
    m_isSaving = false;
}

void VectorDBService::setDocumentCount(int count, bool alwaysNotify)
{
    const bool changed = count != m_documentCount;
    m_documentCount = count;
    if (changed || alwaysNotify)
        emit documentCountChanged();
}

QUuid VectorDBService::addDocument(const QString& text, const QString& category, const std::optional<Metadata>& metadata)
{
    if (!m_embedding)
        throw VectorDBError::embeddingNotAvailable();
    const auto vector = m_embedding->vector(text);
    if (!vector)
        throw VectorDBError::failedToCalculateEmbedding();
    DataContext& context = this->context();
    const bool indexed = isIndexCurrent(context);
    auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), text, *vector, category, metadata);
    context.insert(document);
    save(context);
    if (indexed)
        m_index->append(*document);
    setDocumentCount(m_documentCount + 1, true);
    logLine(QStringLiteral("📊 VectorDB: Added document (total: %1)").arg(m_documentCount));
    return document->id();
}

QList<QUuid> VectorDBService::addDocuments(const QStringList& texts, const QString& category)
{
    if (!m_embedding)
        throw VectorDBError::embeddingNotAvailable();
    DataContext& context = this->context();
    const bool indexed = isIndexCurrent(context);
    QList<std::shared_ptr<VectorDocument>> added;
    added.reserve(texts.size());
    for (const QString& text : texts) {
        const auto vector = m_embedding->vector(text);
        if (!vector)
            continue;
        auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), text, *vector, category);
        context.insert(document);
        added.append(document);
    }
    save(context);
    QList<QUuid> ids;
    ids.reserve(added.size());
    for (const auto& document : added) {
        if (indexed)
            m_index->append(*document);
        ids.append(document->id());
    }
    setDocumentCount(m_documentCount + int(added.size()), true);
    logLine(QStringLiteral("📊 VectorDB: Added %1 documents in batch (total: %2)").arg(added.size()).arg(m_documentCount));
    return ids;
}

void VectorDBService::updateDocument(const QUuid& id, const QString& text)
{
    if (!m_embedding)
        throw VectorDBError::embeddingNotAvailable();
    DataContext& context = this->context();
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        throw VectorDBError::documentNotFound(uuidText(id));
    const auto vector = m_embedding->vector(text);
    if (!vector)
        throw VectorDBError::failedToCalculateEmbedding();
    const bool indexed = isIndexCurrent(context);
    VectorDocument& document = *found.front();
    document.setText(text);
    document.setEmbeddingVector(*vector);
    document.setMagnitude(euclideanNorm(*vector));
    save(context);
    if (indexed)
        m_index->update(id, text, *vector, document.magnitude());
    logLine(QStringLiteral("📊 VectorDB: Updated document %1").arg(uuidText(id).left(8)));
}

void VectorDBService::deleteDocument(const QString& text)
{
    DataContext& context = this->context();
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("text"), text, 1));
    if (found.isEmpty())
        throw VectorDBError::documentNotFound(text);
    const bool indexed = isIndexCurrent(context);
    const QUuid id = found.front()->id();
    context.remove(found.front());
    save(context);
    if (indexed)
        m_index->remove(id);
    setDocumentCount(std::max(m_documentCount - 1, 0), false);
    logLine(QStringLiteral("📊 VectorDB: Deleted document (total: %1)").arg(m_documentCount));
}

void VectorDBService::deleteDocumentWithID(const QUuid& id)
{
    DataContext& context = this->context();
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        throw VectorDBError::documentNotFound(uuidText(id));
    const bool indexed = isIndexCurrent(context);
    context.remove(found.front());
    save(context);
    if (indexed)
        m_index->remove(id);
    setDocumentCount(std::max(m_documentCount - 1, 0), false);
}

int VectorDBService::deleteCategory(const QString& category)
{
    DataContext& context = this->context();
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("category"), category));
    const bool indexed = isIndexCurrent(context);
    QSet<QUuid> ids;
    for (const auto& document : found) {
        ids.insert(document->id());
        context.remove(document);
    }
    save(context);
    if (indexed)
        m_index->remove(ids);
    const int deleted = int(found.size());
    setDocumentCount(std::max(m_documentCount - deleted, 0), false);
    logLine(QStringLiteral("📊 VectorDB: Deleted ") + QString::number(deleted) + QStringLiteral(" documents in category '")
            + category + u'\'');
    return deleted;
}

void VectorDBService::clearAll()
{
    DataContext& context = this->context();
    const bool indexed = isIndexCurrent(context);
    for (const auto& document : context.fetch<VectorDocument>())
        context.remove(document);
    save(context);
    if (indexed)
        m_index->clear();
    setDocumentCount(0, false);
    logLine(QStringLiteral("📊 VectorDB: Cleared all documents"));
}

std::optional<VectorSearchResult> VectorDBService::fetchDocument(const QUuid& id)
{
    const auto found = context().fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        return std::nullopt;
    return resultOf(*found.front(), 1.0);
}

std::optional<VectorDBService::Metadata> VectorDBService::metadataOfDocument(const QUuid& id)
{
    const auto found = context().fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        return std::nullopt;
    const auto parsed = Json::parse(found.front()->metadataJSON());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    Metadata metadata;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        if (it.value().is_string())
            metadata.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return metadata;
}

QList<VectorSearchResult> VectorDBService::allDocuments(const std::optional<QString>& category)
{
    FetchDescriptor descriptor;
    if (category)
        descriptor.whereEqual(QStringLiteral("category"), *category);
    else
        descriptor.limit = 1000;
    descriptor.orderBy(QStringLiteral("createdAt"), false);
    QList<VectorSearchResult> results;
    for (const auto& document : context().fetch<VectorDocument>(descriptor))
        results.append(resultOf(*document, 1.0));
    return results;
}

int VectorDBService::countInCategory(const QString& category)
{
    return int(context().fetchCount<VectorDocument>(whereEqual(QStringLiteral("category"), category)));
}

QStringList VectorDBService::allCategories()
{
    QSet<QString> seen;
    QStringList categories;
    for (const auto& document : context().fetch<VectorDocument>()) {
        const QString category = document->category();
        if (!category.isEmpty() && !seen.contains(category)) {
            seen.insert(category);
            categories.append(category);
        }
    }
    // Plain UTF-16 code-unit order, which is code-point order outside surrogate pairs.
    std::sort(categories.begin(), categories.end(), [](const QString& a, const QString& b) {
        return a.toUcs4() < b.toUcs4();
    });
    return categories;
}

QStringList VectorDBService::categoriesWithPrefix(const QString& prefix)
{
    QList<std::shared_ptr<VectorDocument>> documents;
    try {
        documents = context().fetch<VectorDocument>();
    } catch (const DomainError&) {
        return {};
    }
    QSet<QString> seen;
    QStringList categories;
    for (const auto& document : documents) {
        const QString category = document->category();
        if (category.startsWith(prefix) && !seen.contains(category)) {
            seen.insert(category);
            categories.append(category);
        }
    }
    return categories;
}

void VectorDBService::indexChatMessages(const QList<QPair<QString, QString>>& messages, const std::optional<QString>& category)
{
    const QString target = category.value_or(QStringLiteral("chat"));
    for (const auto& [role, content] : messages) {
        if (role == QStringLiteral("system") || Text::graphemeCount(content) <= 20)
            continue;
        // Capitalised: the first letter of each word upper case, the others lower case.
        QString capitalised;
        bool atWordStart = true;
        for (const QString& piece : Text::split(Text::lowercased(role), u" ")) {
            if (!atWordStart)
                capitalised += u' ';
            capitalised += Text::capitalizedFirst(piece);
            atWordStart = false;
        }
        try {
            addDocument(u'[' + capitalised + QStringLiteral("]: ") + content, target);
        } catch (const DomainError&) {
            // One message that cannot be stored does not stop the others.
        }
    }
}

int VectorDBService::deleteChatSession(const QString& chatId)
{
    return deleteCategory(QStringLiteral("chat:") + chatId);
}

}  // namespace tanvo
