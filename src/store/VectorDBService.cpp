/*
 * Stores texts with their embedding vectors as document records and keeps a searchable in-memory
 * index and a document count beside them. A write goes through the data context, or as SQL
 * statements on the store's writer when the context holds no pending document changes. Once it is
 * committed, the same change is passed to `keepIndexInStep` and the count is adjusted. The count
 * is a running tally, read from the store only once, shortly after construction. The coroutines
 * that use members after a wait hold a `QPointer` to the service and test it first.
 */
#include "store/VectorDBService.h"

#include "platform/Ids.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "store/SentenceEmbedder.h"
#include "store/SqlValues.h"
#include "store/StoreError.h"
#include "store/StoreFileReader.h"
#include "store/VectorDBIndexLoad.h"
#include "store/VectorIndex.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <qcoro/qcorofuture.h>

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

// Adds the new document to an index that does not hold it yet.
std::function<void(VectorIndex&)> appendChange(const VectorDocument& document, const std::vector<double>& embedding)
{
    // Everything is captured by value: while an index build is in flight the change is queued and
    // runs only when the build is installed, perhaps long after the document and the caller's
    // vector are gone.
    return [id = document.id(), text = document.text(), category = document.category(), createdAt = document.createdAt(),
            magnitude = document.magnitude(), embedding](VectorIndex& index) {
        // A build running during the save may have read the new row already. Replaying the queued
        // change without this test would add the document twice.
        if (!index.contains(id))
            index.append(id, text, category, createdAt, magnitude, embedding);
    };
}

// The default limit of -1 asks for every match, which the category calls rely on; the look-ups of
// one document pass 1.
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
    // The explicit `DataContext&` return type matters: without it the lambda would return by value
    // and try to copy the context.
    if (!m_contextProvider)
        m_contextProvider = []() -> DataContext& { return DataController::shared().mainContext(); };
    // The index starts empty; `index` or a background build replaces it when a search needs it.
    m_index = std::make_unique<VectorIndex>();
    logLine(QStringLiteral("📊 VectorDBService: Initialized with shared DataController (local store)"));
    if (m_embedding)
        logLine(QStringLiteral("📊 VectorDBService: Sentence embedder available (512 dimensions)"));
    else
        logLine(QStringLiteral("⚠️ VectorDBService: Sentence embedder not available"));
    // The first count waits for the application to finish starting.
    QTimer::singleShot(500, this, [this] {
        // `this` is the timer's context object, so the call is dropped if the service is destroyed
        // within the 500 ms.
        int count = 0;
        try {
            count = int(this->context().fetchCount<VectorDocument>());
        } catch (const DomainError&) {
            count = 0;
        }
        // Overwrites the tally with what the context counts now, so documents added before the
        // timer fired are not counted twice. A failed count gives 0.
        setDocumentCount(count, false);
    });
}

VectorDBService& VectorDBService::shared()
{
    // Made on the first call and not deleted here, so its destructor does not run among the static
    // destructors at exit.
    static VectorDBService* service = new VectorDBService(std::make_shared<SentenceEmbedder>());
    return *service;
}

// Gives no value both when there is no embedder and when the embedder cannot handle the text; a
// caller cannot tell the two apart.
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

// The new count is stored before the signal, so a slot that reads it sees the current value.
// Adding passes `alwaysNotify`, so even an empty batch signals; deleting signals only when the
// number really moves.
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
    // The vector is computed before the record is made, so a text that cannot be embedded leaves
    // the context untouched.
    const auto vector = m_embedding->vector(text);
    if (!vector)
        throw VectorDBError::failedToCalculateEmbedding();
    DataContext& context = this->context();
    auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), text, *vector, category, metadata);
    context.insert(document);
    save(context);
    // Only after a successful save: when `save` throws, this line is skipped, and `save` itself
    // has marked the index stale so that it is read again.
    keepIndexInStep(context, appendChange(*document, *vector));
    setDocumentCount(m_documentCount + 1, true);
    logLine(QStringLiteral("📊 VectorDB: Added document (total: %1)").arg(m_documentCount));
    return document->id();
}

// Texts that cannot be embedded are skipped without an error, so the identifiers may be fewer than
// the texts and need not match them by position: of three texts whose second fails, two
// identifiers come back, for the first and the third.
QList<QUuid> VectorDBService::addDocuments(const QStringList& texts, const QString& category)
{
    if (!m_embedding)
        throw VectorDBError::embeddingNotAvailable();
    QList<EmbeddedText> embedded;
    embedded.reserve(texts.size());
    for (const QString& text : texts) {
        if (auto vector = m_embedding->vector(text))
            embedded.append(EmbeddedText{text, std::move(*vector), std::nullopt});
    }
    return addEmbeddedDocuments(embedded, category);
}

// Needs no embedder, since the vectors come with the texts. The whole list is committed by one
// save, and the index changes wait in `changes` until that save has succeeded.
QList<QUuid> VectorDBService::addEmbeddedDocuments(const QList<EmbeddedText>& documents, const QString& category)
{
    DataContext& context = this->context();
    QList<QUuid> ids;
    std::vector<IndexChange> changes;
    ids.reserve(documents.size());
    changes.reserve(std::size_t(documents.size()));
    for (const EmbeddedText& embedded : documents) {
        auto document = std::make_shared<VectorDocument>(QUuid::createUuid(), embedded.text, embedded.vector, category,
                                                         embedded.metadata);
        context.insert(document);
        ids.append(document->id());
        changes.push_back(appendChange(*document, embedded.vector));
    }
    save(context);
    for (IndexChange& change : changes)
        keepIndexInStep(context, std::move(change));
    setDocumentCount(m_documentCount + int(ids.size()), true);
    logLine(QStringLiteral("📊 VectorDB: Added %1 documents in batch (total: %2)").arg(ids.size()).arg(m_documentCount));
    return ids;
}

QCoro::Task<VectorDBService::EmbeddedBatch> VectorDBService::embedInBackground(
    std::shared_ptr<const SentenceEmbedding> model, QStringList texts, std::function<std::optional<Metadata>(qsizetype)> metadataAt)
{
    // The task owns copies of the model pointer, the texts and the callback and uses no member of
    // the service. `metadataAt` therefore runs on the worker thread and must be callable there.
    QFuture<EmbeddedBatch> embedding = QtConcurrent::run(WorkerPool::shared(), [model, texts, metadataAt] {
        EmbeddedBatch batch;
        batch.texts.reserve(texts.size());
        for (qsizetype at = 0; at < texts.size(); ++at) {
            auto vector = model ? model->vector(texts.at(at)) : std::nullopt;
            if (!vector) {
                // The first failure ends the batch but keeps what came before it: with five texts
                // and a failure at position 2, the batch holds two texts and `failed` is set. A
                // null model fails at the first text, while an empty list never fails.
                batch.failed = true;
                break;
            }
            batch.texts.append({texts.at(at), std::move(*vector), metadataAt ? metadataAt(at) : std::nullopt});
        }
        return batch;
    });
    co_return co_await std::move(embedding);
}

void VectorDBService::updateDocument(const QUuid& id, const QString& text)
{
    if (!m_embedding)
        throw VectorDBError::embeddingNotAvailable();
    DataContext& context = this->context();
    // Looked up before embedding, so an unknown identifier costs no embedding work.
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        throw VectorDBError::documentNotFound(uuidText(id));
    const auto vector = m_embedding->vector(text);
    if (!vector)
        throw VectorDBError::failedToCalculateEmbedding();
    VectorDocument& document = *found.front();
    document.setText(text);
    document.setEmbeddingVector(*vector);
    // The stored magnitude has to follow the vector: it is the vector's Euclidean length, for
    // example 5 for (3, 4). Setting one without the other would leave the record inconsistent.
    document.setMagnitude(euclideanNorm(*vector));
    save(context);
    keepIndexInStep(context, [id, text, vector = *vector, magnitude = document.magnitude()](VectorIndex& index) {
        index.update(id, text, vector, magnitude);
    });
    logLine(QStringLiteral("📊 VectorDB: Updated document %1").arg(uuidText(id).left(8)));
}

void VectorDBService::deleteDocument(const QString& text)
{
    DataContext& context = this->context();
    // Matches the whole text exactly and takes one record. When several documents hold the same
    // text, one call deletes one of them.
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("text"), text, 1));
    if (found.isEmpty())
        throw VectorDBError::documentNotFound(text);
    const QUuid id = found.front()->id();
    context.remove(found.front());
    save(context);
    keepIndexInStep(context, [id](VectorIndex& index) { index.remove(id); });
    // The tally can still be behind the store, for instance before the first count has run; the
    // clamp keeps a delete at 0 from giving -1.
    setDocumentCount(std::max(m_documentCount - 1, 0), false);
    logLine(QStringLiteral("📊 VectorDB: Deleted document (total: %1)").arg(m_documentCount));
}

void VectorDBService::deleteDocumentWithID(const QUuid& id)
{
    DataContext& context = this->context();
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        throw VectorDBError::documentNotFound(uuidText(id));
    context.remove(found.front());
    save(context);
    keepIndexInStep(context, [id](VectorIndex& index) { index.remove(id); });
    setDocumentCount(std::max(m_documentCount - 1, 0), false);
}

int VectorDBService::deleteCategory(const QString& category)
{
    return deleteInContext(category, std::nullopt);
}

// Deletes the category's documents through the context, pending ones included. With `storedUpTo`,
// only rows up to that identifier go: for 40, rows 12 and 40 are deleted, while row 41 and a
// record whose identifier is 0 stay.
int VectorDBService::deleteInContext(const QString& category, std::optional<qint64> storedUpTo)
{
    DataContext& context = this->context();
    const auto found = context.fetch<VectorDocument>(whereEqual(QStringLiteral("category"), category));
    QSet<QUuid> ids;
    for (const auto& document : found) {
        if (storedUpTo && (document->rowId() == 0 || document->rowId() > *storedUpTo))
            continue;
        ids.insert(document->id());
        context.remove(document);
    }
    // One save for all the removals. It also commits any other change pending in the context.
    save(context);
    keepIndexInStep(context, [ids](VectorIndex& index) { index.remove(ids); });
    const int deleted = int(ids.size());
    setDocumentCount(std::max(m_documentCount - deleted, 0), false);
    logDeleted(deleted, category);
    return deleted;
}

void VectorDBService::logDeleted(int deleted, const QString& category)
{
    logLine(QStringLiteral("📊 VectorDB: Deleted ") + QString::number(deleted) + QStringLiteral(" documents in category '")
            + category + u'\'');
}

namespace {

// Runs `statements` on the store's writer thread. Documents index records kept elsewhere: their
// commits need not wait for the disk (as in `VectorDBService::save`).
QFuture<StoreWriteResult> writeDocuments(DataContext& context, QList<StoreStatement> statements)
{
    // The guard covers the call that hands the statements over and ends when this function
    // returns, not when the returned future finishes.
    const ModelContainer::DeferredCommits commits(context.container(), true);
    return context.container().writeInBackground(std::move(statements));
}

// A document's row as the store inserts it: every field, in order. A document has no
// relationships and no externally stored field.
StoreStatement insertStatement(const VectorDocument& document)
{
    const RecordType& type = VectorDocument::schema();
    QStringList columns, marks;
    StoreStatement statement;
    // Columns, marks and values grow together in one loop, so the n-th `?` belongs to the n-th
    // column. The names go into the SQL text; the document's contents are only ever bound as
    // values.
    for (int field = 0; field < type.fields.size(); ++field) {
        columns.append(ModelContainer::columnName(type.fields[field].name));
        marks.append(QStringLiteral("?"));
        statement.values.append(toSql(type.fields[field], document.value(field)));
    }
    statement.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(ModelContainer::tableName(type), columns.join(u", "), marks.join(u", "));
    return statement;
}

}  // namespace

// Gives the highest row number stored so far, for `deleteCategoryInBackground` to leave later rows
// alone. Documents still pending in the context have no part in it. `MAX` over an empty table is
// NULL, which becomes 0, and a delete up to row 0 matches nothing.
QCoro::Task<VectorDBService::StoreMark> VectorDBService::markInBackground()
{
    const RecordType& type = VectorDocument::schema();
    StoreStatement statement;
    // Rows are numbered in the order they are stored, and a number is never used again.
    statement.sql = QStringLiteral("SELECT COALESCE(MAX(\"_rowid\"), 0) FROM %1").arg(ModelContainer::tableName(type));
    QFuture<StoreWriteResult> reading = writeDocuments(context(), {statement});
    const StoreWriteResult result = co_await std::move(reading);
    if (!result.committed)
        throw StoreError(StoreError::SaveFailed, result.reason);
    co_return StoreMark{result.rows.isEmpty() || result.rows.front().isEmpty() ? 0 : result.rows.front().front().toLongLong()};
}

// The parameters are taken by value because the coroutine outlives the caller's arguments once it
// suspends. Each batch is committed on its own, so when one fails and throws, the earlier batches
// stay stored, indexed and counted.
QCoro::Task<QList<QUuid>> VectorDBService::addEmbeddedDocumentsInBackground(QList<EmbeddedText> documents, QString category)
{
    QList<QUuid> ids;
    QPointer<VectorDBService> self(this);
    for (qsizetype first = 0; first < documents.size(); first += backgroundInsertBatchSize) {
        if (!self)
            co_return ids;
        // `mid` stops at the end of the list, so the last batch may be shorter: if the batch size
        // were 100, 250 documents would go as 100, 100 and 50.
        const QList<EmbeddedText> batch = documents.mid(first, backgroundInsertBatchSize);
        DataContext& context = this->context();
        // Asked again for each batch, since changes may have become pending during the waits. Such
        // a batch goes through the context on this thread and is saved together with them.
        if (context.hasChanges(VectorDocument::schema())) {
            ids.append(addEmbeddedDocuments(batch, category));
            continue;
        }
        // The rows (their embeddings as JSON) are made on a worker, and written on the writer.
        struct Rows {
            QList<StoreStatement> statements;
            QList<QUuid> ids;
            std::vector<IndexChange> changes;
        };
        QFuture<Rows> making = QtConcurrent::run(WorkerPool::shared(), [batch, category] {
            Rows rows;
            for (const EmbeddedText& embedded : batch) {
                // This document is never inserted into a context; it only supplies the row, the
                // identifier and the index change. All three must come from the same object, or
                // the index would hold an identifier the store does not.
                const VectorDocument document(QUuid::createUuid(), embedded.text, embedded.vector, category, embedded.metadata);
                rows.statements.append(insertStatement(document));
                rows.ids.append(document.id());
                rows.changes.push_back(appendChange(document, embedded.vector));
            }
            return rows;
        });
        Rows rows = co_await std::move(making);
        // The service may have been destroyed during the wait, so no member may be used before
        // this test.
        if (!self)
            co_return ids;
        // The context is asked for again after the wait and then held weakly across the write. If
        // it is gone when the write ends, there is no index of it to update.
        QPointer<DataContext> writtenContext(&this->context());
        QFuture<StoreWriteResult> writing = writeDocuments(*writtenContext, std::move(rows.statements));
        const StoreWriteResult result = co_await std::move(writing);
        if (!result.committed)
            throw StoreError(StoreError::SaveFailed, result.reason);
        if (!self)
            co_return ids;
        if (writtenContext) {
            for (IndexChange& change : rows.changes)
                keepIndexInStep(*writtenContext, std::move(change));
        }
        ids.append(rows.ids);
        setDocumentCount(m_documentCount + int(rows.ids.size()), true);
    }
    logLine(QStringLiteral("📊 VectorDB: Added %1 documents in batch (total: %2)").arg(ids.size()).arg(m_documentCount));
    co_return ids;
}

QCoro::Task<int> VectorDBService::deleteCategoryInBackground(QString category, std::optional<StoreMark> storedBefore)
{
    const RecordType& type = VectorDocument::schema();
    // Pending document changes are visible only to the context, so the delete then runs there,
    // with the same row limit.
    if (context().hasChanges(type))
        co_return deleteInContext(category, storedBefore ? std::optional(storedBefore->lastRow) : std::nullopt);
    // A batch of the category's rows at a time, found through the category's index; their
    // embeddings are never read.
    const QString table = ModelContainer::tableName(type);
    StoreStatement statement;
    // The inner SELECT bounds the batch, because SQLite accepts LIMIT directly on DELETE only when
    // built with that option. RETURNING gives the identifiers of the deleted rows, which the index
    // needs.
    statement.sql = QStringLiteral("DELETE FROM %1 WHERE \"_rowid\" IN (SELECT \"_rowid\" FROM %1 WHERE %2 = ?%3 LIMIT %4) RETURNING %5")
                        .arg(table, ModelContainer::columnName(QStringLiteral("category")),
                             storedBefore ? QStringLiteral(" AND \"_rowid\" <= ?") : QString(),
                             QString::number(backgroundDeleteBatchSize), ModelContainer::columnName(QStringLiteral("id")));
    statement.values = {category};
    // Bound second, to match the second `?`, which is in the SQL only when there is a mark.
    if (storedBefore)
        statement.values.append(storedBefore->lastRow);
    QPointer<VectorDBService> self(this);
    int deleted = 0;
    // The same statement is run again each time: deleted rows no longer match, so it finds the
    // next ones. A batch below the limit is the last. If the limit were 500, 1200 rows would take
    // batches of 500, 500 and 200, and 1000 rows would take 500, 500 and an empty one. Without a
    // mark, rows added to the category between batches can be deleted too.
    for (;;) {
        QPointer<DataContext> writtenContext(&context());
        QFuture<StoreWriteResult> writing = writeDocuments(*writtenContext, {statement});
        const StoreWriteResult result = co_await std::move(writing);
        if (!result.committed)
            throw StoreError(StoreError::SaveFailed, result.reason);
        // This batch is already committed, so it counts in the result even though the service is
        // gone.
        if (!self)
            co_return deleted + int(result.rows.size());
        QSet<QUuid> ids;
        for (const QVariantList& row : result.rows) {
            if (const auto id = row.isEmpty() ? std::nullopt : uuidFromText(row.front().toString()))
                ids.insert(*id);
        }
        if (writtenContext)
            keepIndexInStep(*writtenContext, [ids](VectorIndex& index) { index.remove(ids); });
        // Counts rows, not `ids`: an identifier that cannot be parsed is left out of the index
        // change, but its row was still deleted.
        deleted += int(result.rows.size());
        setDocumentCount(std::max(m_documentCount - int(result.rows.size()), 0), false);
        if (result.rows.size() < backgroundDeleteBatchSize)
            break;
    }
    logDeleted(deleted, category);
    co_return deleted;
}

// Loads every document in order to remove it, then commits all the removals in one save. The index
// and the count are emptied only after that save, so a failure leaves the count as it was.
void VectorDBService::clearAll()
{
    DataContext& context = this->context();
    for (const auto& document : context.fetch<VectorDocument>())
        context.remove(document);
    save(context);
    keepIndexInStep(context, [](VectorIndex& index) { index.clear(); });
    setDocumentCount(0, false);
    logLine(QStringLiteral("📊 VectorDB: Cleared all documents"));
}

std::optional<VectorSearchResult> VectorDBService::fetchDocument(const QUuid& id)
{
    const auto found = context().fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        return std::nullopt;
    // No query is compared here, so the score is a fixed 1.0, as in `allDocuments`.
    return resultOf(*found.front(), 1.0);
}

std::optional<VectorDBService::Metadata> VectorDBService::metadataOfDocument(const QUuid& id)
{
    const auto found = context().fetch<VectorDocument>(whereEqual(QStringLiteral("id"), id, 1));
    if (found.isEmpty())
        return std::nullopt;
    const auto parsed = Json::parse(found.front()->metadataJSON());
    // The loop below reads keys, which only a JSON object has. An unknown document, text that does
    // not parse and any other JSON value all give no result.
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    Metadata metadata;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        // Values other than strings are passed over: {"a": "x", "n": 3} gives just "a". An object
        // without strings gives an empty map, not an absent one.
        if (it.value().is_string())
            metadata.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return metadata;
}

// The limit of 1000 applies only without a category; a category's documents are all returned.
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

// Counted through the context, so it neither needs nor starts an index build.
int VectorDBService::countInCategory(const QString& category)
{
    return int(context().fetchCount<VectorDocument>(whereEqual(QStringLiteral("category"), category)));
}

QCoro::Task<QStringList> VectorDBService::textsInCategory(QString category)
{
    DataContext& context = this->context();
    // A reader of the store file sees only what is saved, so pending document changes send the
    // read through the context, on this thread.
    if (context.hasChanges(VectorDocument::schema())) {
        QStringList texts;
        for (const auto& document : context.fetch<VectorDocument>(whereEqual(QStringLiteral("category"), category)))
            texts.append(document->text());
        co_return texts;
    }
    struct Read {
        QStringList texts;
        std::optional<QString> failure;
    };
    // The path and the category are copied into the task, and nothing after the wait uses the
    // service, so this coroutine needs no `QPointer` test.
    QFuture<Read> reading = QtConcurrent::run(WorkerPool::shared(), [path = context.container().path(), category] {
        Read read;
        try {
            StoreFileReader reader(path);
            read.texts = reader.textsWhereEqual(VectorDocument::schema(), QStringLiteral("text"), QStringLiteral("category"), category);
        } catch (const std::exception& error) {
            // The error crosses the threads as text, so whatever standard exception the reader
            // throws, the caller receives a `StoreError` of kind `FetchFailed`.
            read.failure = QString::fromUtf8(error.what());
        }
        return read;
    });
    Read read = co_await std::move(reading);
    if (read.failure)
        throw StoreError(StoreError::FetchFailed, *read.failure);
    co_return std::move(read.texts);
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
        // Compares whole code points: U+1F600 sorts after U+FF01, although its first UTF-16 unit,
        // 0xD83D, is smaller than 0xFF01. Case counts as well, so "B" comes before "a".
        return a.toUcs4() < b.toUcs4();
    });
    return categories;
}

// The categories come in the order the fetch first meets them, not sorted as in `allCategories`.
// An empty prefix matches every category, the empty one included. A failed read gives an empty
// list instead of an exception.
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
        // A message of exactly 20 graphemes is skipped and one of 21 is kept. The role is compared
        // as written, so only a lower-case "system" is left out.
        if (role == QStringLiteral("system") || Text::graphemeCount(content) <= 20)
            continue;
        // Capitalised: the first letter of each word upper case, the others lower case.
        QString capitalised;
        // True for the first piece only, so that a space goes between pieces and none in front:
        // "TEAM lead" becomes "Team Lead".
        bool atWordStart = true;
        for (const QString& piece : Text::split(Text::lowercased(role), u" ")) {
            if (!atWordStart)
                capitalised += u' ';
            capitalised += Text::capitalizedFirst(piece);
            atWordStart = false;
        }
        try {
            // The stored text carries the speaker, as in "[User]: " followed by the message. Each
            // message is embedded and saved on its own, so those before a failed one stay stored.
            addDocument(u'[' + capitalised + QStringLiteral("]: ") + content, target);
        } catch (const DomainError&) {
            // One message that cannot be stored does not stop the others.
        }
    }
}

// The identifier "42" deletes the category "chat:42". Messages indexed under the default category
// "chat" are not touched.
int VectorDBService::deleteChatSession(const QString& chatId)
{
    return deleteCategory(QStringLiteral("chat:") + chatId);
}

}  // namespace tanvo
