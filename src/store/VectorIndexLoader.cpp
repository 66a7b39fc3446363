#include "store/VectorIndexLoader.h"

#include "models/VectorDocument.h"
#include "store/StoreFileReader.h"
#include "store/VectorIndex.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace tanvo {
namespace {

// Rows decoded by one task: about a megabyte of text for 512-dimension embeddings.
constexpr std::size_t rowsPerBatch = 128;

// The index is built while the user starts working: its threads leave the processor to the
// window's (on Linux the nice value belongs to each thread). The main thread is never lowered,
// also when a wait for a background task runs that task on it.
void lowerThisThreadsPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        return;
    lowered = true;
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
}

QThreadPool& pool(int threads)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    return *pool;
}

QThreadPool& decodingPool()
{
    static QThreadPool& decoding = pool(std::max(1, QThread::idealThreadCount()));
    return decoding;
}

QThreadPool& loadingPool()
{
    static QThreadPool& loading = pool(1);
    return loading;
}

// Documents whose embeddings one task decodes, and their texts end to end.
struct Batch {
    std::vector<IndexedDocument*> documents;
    std::string texts;
    std::vector<std::size_t> ends;

    void decode() const
    {
        thread_local std::vector<double> values;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const std::string_view json(texts.data() + begin, ends[i] - begin);
            begin = ends[i];
            if (!decodeCompactEmbeddingJSON(json, values))
                values = decodeEmbeddingJSONStrictly(json).value_or(std::vector<double>());
            documents[i]->setEmbedding(values);
        }
    }
};

}  // namespace

std::unique_ptr<VectorIndex> loadVectorIndex(const QString& storePath, const std::atomic<bool>& cancelled)
{
    StoreFileReader reader(storePath);
    std::vector<std::unique_ptr<IndexedDocument>> documents;
    std::vector<QFuture<void>> decoding;
    // The tasks write into `documents`: wait for them however this function ends.
    struct WaitForTasks {
        std::vector<QFuture<void>>& tasks;
        ~WaitForTasks()
        {
            for (auto& task : tasks)
                task.waitForFinished();
        }
    } waitForTasks{decoding};
    auto batch = std::make_shared<Batch>();
    // The rows' texts wait in memory until decoded: a reader running ahead of busy decoders
    // waits for the oldest batch instead of holding the whole store's texts.
    const std::size_t mostInFlight = 2 * std::size_t(decodingPool().maxThreadCount());
    std::size_t decoded = 0;
    const auto submit = [&] {
        decoding.push_back(QtConcurrent::run(&decodingPool(), [batch] {
            lowerThisThreadsPriority();
            batch->decode();
        }));
        batch = std::make_shared<Batch>();
        if (decoding.size() - decoded > mostInFlight)
            decoding[decoded++].waitForFinished();
    };
    reader.forEachRow(VectorDocument::schema(), [&](const StoreFileReader::Row& row) {
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        auto document = std::make_unique<IndexedDocument>();
        document->id = row.value(VectorDocument::Id).toUuid();
        document->text = row.value(VectorDocument::Text).toString();
        document->category = row.value(VectorDocument::Category).toString();
        document->createdAt = row.value(VectorDocument::CreatedAt).toDateTime();
        document->magnitude = row.value(VectorDocument::Magnitude).toDouble();
        // A missing text reads as the field's initial "[]".
        batch->texts += row.isNull(VectorDocument::EmbeddingJSON) ? std::string_view("[]") : row.utf8(VectorDocument::EmbeddingJSON);
        batch->ends.push_back(batch->texts.size());
        batch->documents.push_back(document.get());
        documents.push_back(std::move(document));
        if (batch->documents.size() == rowsPerBatch)
            submit();
        return true;
    });
    batch->decode();  // the last, short batch here
    for (auto& task : decoding)
        task.waitForFinished();
    if (cancelled.load())
        return nullptr;
    auto index = std::make_unique<VectorIndex>();
    for (auto& document : documents)
        index->append(std::move(document));
    return index;
}

QFuture<VectorIndexLoad> loadVectorIndexInBackground(const QString& storePath, std::shared_ptr<const std::atomic<bool>> cancelled)
{
    return QtConcurrent::run(&loadingPool(), [storePath, cancelled] {
        lowerThisThreadsPriority();
        VectorIndexLoad load;
        try {
            load.index = loadVectorIndex(storePath, *cancelled);
        } catch (const StoreError& error) {
            load.error = error;
        }
        return load;
    });
}

void retireVectorIndex(std::unique_ptr<VectorIndex> index)
{
    if (!index || index->size() < 1000)
        return;
    loadingPool().start([retired = std::shared_ptr<VectorIndex>(std::move(index))] {});
}

}  // namespace tanvo
