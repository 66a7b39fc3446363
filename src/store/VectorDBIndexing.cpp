// The vector store's in-memory index: built in the background, waited for without blocking,
// kept in step with the service's writes.
#include "store/VectorDBIndexLoad.h"

#include "platform/Log.h"
#include "platform/ParallelMap.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"
#include "store/VectorIndex.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace tanvo {
namespace {

const RecordType& documentType()
{
    return VectorDocument::schema();
}

// The index from what the data context holds, unsaved changes included (which a reader of the
// store file cannot see). Main thread; the decoding runs on the thread pool.
std::unique_ptr<VectorIndex> indexFromContext(DataContext& context)
{
    const auto records = context.fetch<VectorDocument>();  // natural order; throws StoreError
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
    Parallel::forEachIndex(qsizetype(pending.size()), [&pending](qsizetype index) {
        Pending& item = pending[size_t(index)];
        item.document->setEmbedding(decodeEmbeddingJSON(item.json).value_or(std::vector<double>()));
        item.json.clear();
    });
    auto index = std::make_unique<VectorIndex>();
    for (Pending& item : pending)
        index->append(std::move(item.document));
    return index;
}

}  // namespace

VectorDBService::~VectorDBService()
{
    QObject::disconnect(m_changesConnection);
    if (m_load) {
        // The reader must not outlive the service that may close the store after it.
        m_load->cancelled->store(true);
        m_load->future.waitForFinished();
    }
}

bool VectorDBService::isIndexCurrent(DataContext& context) const
{
    return !m_indexStale && m_indexContext == &context;
}

bool VectorDBService::isIndexReady()
{
    return isIndexCurrent(context());
}

void VectorDBService::watch(DataContext& context)
{
    if (m_indexContext == &context)
        return;
    QObject::disconnect(m_changesConnection);
    m_changesConnection = connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (m_isSaving || typeName != documentType().name)
            return;
        m_indexStale = true;
        if (m_load)
            m_load->isOutdated = true;
    });
    m_indexContext = &context;
    m_indexStale = true;
}

void VectorDBService::startIndexLoad()
{
    DataContext& context = this->context();
    if (!isIndexCurrent(context))
        beginIndexLoad(context);
}

bool VectorDBService::beginIndexLoad(DataContext& context)
{
    if (m_load)
        return m_load->context == &context;
    if (context.hasChanges(documentType()))
        return false;
    watch(context);
    m_load = std::make_unique<IndexLoad>();
    m_load->serial = ++m_loadSerial;
    m_load->context = &context;
    m_load->storePath = context.container().path();
    m_load->started.start();
    m_load->future = loadVectorIndexInBackground(m_load->storePath, m_load->cancelled);
    // The task starts at once and, when the build is already done, finishes it before it returns:
    // it may end the load it was made for, so it is kept only if that load is still there.
    QCoro::Task<void> awaiting = awaitIndexLoad(m_load->serial);
    if (m_load)
        m_load->task.emplace(std::move(awaiting));
    return true;
}

QCoro::Task<void> VectorDBService::awaitIndexLoad(quint64 serial)
{
    QPointer<VectorDBService> self(this);
    for (;;) {
        QFuture<VectorIndexLoad> future = m_load->future;
        const VectorIndexLoad result = co_await future;
        // Gone, or a search that could not wait took this build already.
        if (!self || !m_load || m_load->serial != serial)
            co_return;
        if (!finishIndexLoad(result))
            co_return;
        serial = m_load->serial;
    }
}

bool VectorDBService::finishIndexLoad(VectorIndexLoad result)
{
    IndexLoad& load = *m_load;
    DataContext* context = load.context;
    // A failed save left changes that only the context holds: the next search reads them there.
    const bool hasUnsavedChanges = context && context->hasChanges(documentType());
    if (context && result.index && !hasUnsavedChanges) {
        if (load.isOutdated) {
            // Another writer saved documents meanwhile: read the store again. The new read sees
            // every saved write, the service's own included.
            load.isOutdated = false;
            load.changes.clear();
            load.serial = ++m_loadSerial;
            load.future = loadVectorIndexInBackground(load.storePath, load.cancelled);
            return true;
        }
        installIndex(std::make_unique<VectorIndex>(std::move(*result.index)), *context, load.changes);
        Log::writeLine(QStringLiteral("📊 VectorDB: Index ready (%1 documents in %2 ms)")
                           .arg(m_index->size())
                           .arg(load.started.elapsed()));
    } else if (result.error) {
        Log::writeLine(QStringLiteral("⚠️ VectorDB: Index load failed: ") + result.error->description());
    }
    m_load.reset();
    QMetaObject::invokeMethod(this, [this] { emit indexLoadFinished(); }, Qt::QueuedConnection);
    return false;
}

void VectorDBService::installIndex(std::unique_ptr<VectorIndex> index, DataContext& context, const std::vector<IndexChange>& changes)
{
    for (const IndexChange& change : changes)
        change(*index);
    retireVectorIndex(std::exchange(m_index, std::move(index)));
    watch(context);
    m_indexStale = false;
}

QCoro::Task<void> VectorDBService::indexReady()
{
    QPointer<VectorDBService> self(this);
    QPointer<DataContext> context = &this->context();
    if (!isIndexCurrent(*context))
        beginIndexLoad(*context);
    // A build can start again (another writer saved meanwhile), and a signal of an earlier build
    // may come first: wait while one is in flight.
    while (self && context && !isIndexCurrent(*context) && m_load) {
        auto finished = qCoro(this, &VectorDBService::indexLoadFinished);
        co_await std::move(finished);
    }
}

VectorIndex& VectorDBService::index(DataContext& context)
{
    if (isIndexCurrent(context))
        return *m_index;
    // A search that did not wait: the build in flight ends here.
    while (m_load && m_load->context == &context) {
        QFuture<VectorIndexLoad> future = m_load->future;
        future.waitForFinished();
        finishIndexLoad(future.result());
    }
    if (isIndexCurrent(context))
        return *m_index;
    watch(context);
    std::unique_ptr<VectorIndex> built;
    if (context.hasChanges(documentType())) {
        built = indexFromContext(context);
    } else {
        const std::atomic<bool> notCancelled{false};
        built = loadVectorIndex(context.container().path(), notCancelled);  // throws StoreError
    }
    installIndex(std::move(built), context, {});
    return *m_index;
}

namespace {

// Whether the pending changes of `context` are all of search documents.
bool holdsOnlyDocumentChanges(DataContext& context)
{
    for (const RecordType* type : context.container().schema().types) {
        if (type != &documentType() && context.hasChanges(*type))
            return false;
    }
    return true;
}


}  // namespace

void VectorDBService::save(DataContext& context)
{
    m_isSaving = true;
    try {
        // The documents index records kept elsewhere, so a save of documents alone does not
        // wait for the disk: indexing at start commits hundreds of times, each wait up to a
        // tenth of a second on a busy disk. Such a commit reaches the disk with the next full
        // one (any save of other records) or checkpoint; a power loss before then can lose the
        // last documents, never a record of the user's, and never the store's consistency. A
        // save that carries any other pending change keeps the store's full sync.
        const ModelContainer::DeferredCommits commits(context.container(), holdsOnlyDocumentChanges(context));
        context.save();
    } catch (...) {
        m_isSaving = false;
        // What the context now holds differs from the index: read it again next time.
        m_indexStale = true;
        if (m_load)
            m_load->isOutdated = true;
        throw;
    }
    m_isSaving = false;
}

void VectorDBService::keepIndexInStep(DataContext& context, IndexChange change)
{
    if (isIndexCurrent(context))
        change(*m_index);
    else if (m_load && m_load->context == &context)
        m_load->changes.push_back(std::move(change));
}

}  // namespace tanvo
