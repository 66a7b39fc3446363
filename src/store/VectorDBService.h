#pragma once

// The one way into the vector store: embeds texts, creates, changes and deletes
// `VectorDocument` records in the application's object store, lists and counts them, runs the
// hybrid search (cosine similarity of sentence embeddings plus a keyword bonus) and builds
// prompt context from its hits.
//
// Main thread only. Every operation works on the main data context of the shared data store
// (`DataController::shared().mainContext()`, taken at each use), or of the context given to
// the constructor, and saves it. Operations throw `VectorDBError` for the store's own errors
// and pass the object store's `StoreError` on unchanged.
//
// Searches read an in-memory index of the stored documents, kept in step with this service's
// own writes; any other save that changes `VectorDocument` records (delete-all, erase-all) makes
// it stale. `startIndexLoad` builds it in the background from the store file (a worker thread
// at lower priority reads the saved rows and decodes their embeddings); the service's writes
// made meanwhile are applied to it when it arrives, and a save of other writers meanwhile
// makes the build start again. A main-thread caller awaits `indexReady` before searching, so
// that the window never waits for the build; a search without that wait builds the index on
// the calling thread (or waits for the build in flight).

#include "models/VectorDocument.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tanvo {

class DataContext;
class SentenceEmbedding;
class VectorIndex;
struct VectorIndexLoad;

class VectorDBService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int documentCount READ documentCount NOTIFY documentCountChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)

public:
    using ContextProvider = std::function<DataContext&()>;
    using Metadata = QMap<QString, QString>;

    // The store's limits and texts.
    static constexpr int candidateLimit = 200;
    static constexpr int bookCategoryLimit = 50;
    static constexpr int otherCategoryMinimum = 10;
    static constexpr double semanticMarkThreshold = 0.1;
    static constexpr double keywordBase = 0.3;
    static constexpr double keywordShare = 0.2;
    static const QStringList& keywordStopWords();
    static const QString& contextIntroduction();

    // `embedding` is the sentence embedding model (nullptr: none, every add then fails with
    // embeddingNotAvailable and searches score keywords alone). `context` gives the data
    // context of each operation; by default the shared data store's main context.
    explicit VectorDBService(std::shared_ptr<const SentenceEmbedding> embedding,
                             ContextProvider context = {}, QObject* parent = nullptr);
    ~VectorDBService() override;

    // The application's instance with the built-in English `SentenceEmbedder`.
    static VectorDBService& shared();

    const SentenceEmbedding* embedding() const { return m_embedding.get(); }
    // The same model, for embedding on a worker thread (it is safe on any thread); then
    // `addEmbeddedDocuments` stores the results on the main thread.
    std::shared_ptr<const SentenceEmbedding> sharedEmbedding() const { return m_embedding; }
    bool isAvailable() const { return m_embedding != nullptr; }
    std::optional<std::vector<double>> embedText(const QString& text) const;

    // The in-memory index. Starts building it in the background unless it is current or being
    // built (or the context holds unsaved document changes, which only the context can read:
    // the next search then builds it from the context). Returns at once.
    void startIndexLoad();
    // Resumes (on the main thread) once the index reflects the store, or once a background
    // build that could not finish ended (the search then builds it itself and raises the
    // store's error). Starts the build when needed. Never throws.
    QCoro::Task<void> indexReady();
    bool isIndexReady();

    int documentCount() const { return m_documentCount; }
    QString statusMessage() const { return m_statusMessage; }

    // Writing. Each saves the context; a failed save leaves its changes pending in the context.
    QUuid addDocument(const QString& text, const QString& category, const std::optional<Metadata>& metadata = std::nullopt);
    // One save for the whole batch; texts without a vector are skipped (and have no identifier).
    QList<QUuid> addDocuments(const QStringList& texts, const QString& category);
    // Texts embedded already (by `sharedEmbedding`), with their metadata: one save for them all.
    struct EmbeddedText {
        QString text;
        std::vector<double> vector;
        std::optional<Metadata> metadata;
    };
    QList<QUuid> addEmbeddedDocuments(const QList<EmbeddedText>& documents, const QString& category);
    // `texts` embedded by `model` on a worker thread, in order, up to the first one it cannot
    // embed (`failed` then says so), each with the metadata `metadataAt` gives for its place in
    // `texts` (asked on the worker). Resumes on the calling thread, for `addEmbeddedDocuments`.
    struct EmbeddedBatch {
        QList<EmbeddedText> texts;
        bool failed = false;
    };
    static QCoro::Task<EmbeddedBatch> embedInBackground(std::shared_ptr<const SentenceEmbedding> model, QStringList texts,
                                                        std::function<std::optional<Metadata>(qsizetype)> metadataAt);
    void updateDocument(const QUuid& id, const QString& text);
    // Deletes the first document whose text equals `text` exactly.
    void deleteDocument(const QString& text);
    void deleteDocumentWithID(const QUuid& id);
    // Deletes every document whose category equals `category` exactly; returns how many.
    int deleteCategory(const QString& category);

    // Writing without holding this thread, for thousands of documents at once (the chunks of a
    // meeting with a whole backlog): the store's writer thread writes them a batch at a time, each
    // batch in a short transaction of its own, so that a save of the window waits for one batch
    // at most; the in-memory index follows each batch once it is written. Each resumes on this
    // thread. Writes run in the order asked, after the context's background saves asked before.
    // A failed write throws StoreError (SaveFailed); the batches written before it stay written.
    static constexpr qsizetype backgroundInsertBatchSize = 64;
    static constexpr qsizetype backgroundDeleteBatchSize = 200;
    // Where the store's writes stand once those asked before have run: documents stored later
    // come after it. A replacement of a category's documents takes it first, stores the new
    // ones, and then deletes those stored before it (`deleteCategoryInBackground`).
    struct StoreMark {
        qint64 lastRow = 0;
    };
    QCoro::Task<StoreMark> markInBackground();
    // `addEmbeddedDocuments` on the writer thread. With unsaved document changes in the context
    // (only the context sees them) it stores them with these as `addEmbeddedDocuments` does.
    QCoro::Task<QList<QUuid>> addEmbeddedDocumentsInBackground(QList<EmbeddedText> documents, QString category);
    // Deletes the documents of exactly `category` (only those stored before `storedBefore` when
    // given) on the writer thread, their embeddings never read; the in-memory index drops exactly
    // the documents removed. Returns how many went. With unsaved document changes in the context
    // it deletes through the context, as `deleteCategory` does (documents the context has not
    // stored yet count as stored after any mark).
    QCoro::Task<int> deleteCategoryInBackground(QString category, std::optional<StoreMark> storedBefore = std::nullopt);
    void clearAll();

    // Listings (score 1.0).
    std::optional<VectorSearchResult> fetchDocument(const QUuid& id);
    // The text-to-text metadata a document was stored with; nothing for an unknown document or
    // one stored without metadata.
    std::optional<Metadata> metadataOfDocument(const QUuid& id);
    // Newest first; without a category at most 1000.
    QList<VectorSearchResult> allDocuments(const std::optional<QString>& category = std::nullopt);
    int countInCategory(const QString& category);
    // The texts of the documents of exactly `category`, in storage order, read on a worker from
    // the store file without their embeddings; with unsaved document changes in the context,
    // read from it here. Throws StoreError when the store cannot be read.
    QCoro::Task<QStringList> textsInCategory(QString category);
    // Distinct non-empty categories in code-point order.
    QStringList allCategories();
    // Distinct categories beginning with `prefix`; empty when the store cannot be read.
    QStringList categoriesWithPrefix(const QString& prefix);

    // Chat messages as (role, content); "system" messages and contents of 20 characters or fewer
    // are left out; each is stored as "[Role]: content" under `category` ("chat" when none).
    void indexChatMessages(const QList<QPair<QString, QString>>& messages, const std::optional<QString>& category = std::nullopt);
    int deleteChatSession(const QString& chatId);

    // Hybrid search: at most `limit` hits scoring at least `minimumScore` (0...1), best first;
    // equal scores keep the store's order. Only documents of exactly `category` when given.
    // Above 200 matching documents a sampled pool of 200 is scored: up to 50 of the newest of
    // every "book:" category, then the newest of the others, the category with the newest
    // document first.
    QList<VectorSearchResult> hybridSearch(const QString& query, int limit, const std::optional<QString>& category,
                                           double minimumScore);
    QList<VectorSearchResult> searchAll(const QString& query);
    QList<VectorSearchResult> searchChatSession(const QString& query, const std::optional<QString>& chatId = std::nullopt);
    std::optional<VectorSearchResult> findBestMatch(const QString& query, const std::optional<QString>& category = std::nullopt);
    // The hits as one text: "(relative date) text" pieces separated by a blank line.
    std::optional<QString> contextForQuery(const QString& query, int limit, const std::optional<QString>& category,
                                           double minimumScore);
    // The system prompt with the context of the three best hits (minimum 0.4) appended after
    // `contextIntroduction()`, or unchanged without hits; and the query unchanged.
    QPair<QString, QString> augmentPrompt(const QString& query, const QString& systemPrompt,
                                          const std::optional<QString>& category = std::nullopt);
    // At most five distinct lower-case words of three letters or more that are not stop words,
    // in query order.
    static QStringList extractKeywords(const QString& query);

signals:
    void documentCountChanged();
    void statusMessageChanged();
    // A background build of the index ended (ready, or failed); queued, on the main thread.
    void indexLoadFinished();

private:
    struct IndexLoad;
    using IndexChange = std::function<void(VectorIndex&)>;

    DataContext& context();
    // `deleteCategory` through the context, of the documents stored up to the row given when
    // given (the ones not stored yet stay).
    int deleteInContext(const QString& category, std::optional<qint64> storedUpTo);
    void logDeleted(int deleted, const QString& category);
    // The current index, built on this thread first when it is not.
    VectorIndex& index(DataContext& context);
    // Saves the context; the index keeps its state only when the save succeeds.
    void save(DataContext& context);
    void setDocumentCount(int count, bool alwaysNotify);
    bool isIndexCurrent(DataContext& context) const;
    // Follows the saves of `context` that change documents behind this service's back.
    void watch(DataContext& context);
    // Starts the background build for `context`; false when it cannot serve (unsaved changes).
    bool beginIndexLoad(DataContext& context);
    QCoro::Task<void> awaitIndexLoad(quint64 serial);
    // Takes the finished background build: installs it unless the store changed meanwhile.
    // Returns whether the build must run again.
    bool finishIndexLoad(VectorIndexLoad result);
    void installIndex(std::unique_ptr<VectorIndex> index, DataContext& context, const std::vector<IndexChange>& changes);
    // One of this service's saved writes, applied to the current index or kept for the one
    // being built (every change can be applied twice: the build may already hold it).
    void keepIndexInStep(DataContext& context, IndexChange change);

    std::shared_ptr<const SentenceEmbedding> m_embedding;
    ContextProvider m_contextProvider;
    int m_documentCount = 0;
    QString m_statusMessage;

    std::unique_ptr<VectorIndex> m_index;
    QPointer<DataContext> m_indexContext;
    QMetaObject::Connection m_changesConnection;
    bool m_indexStale = true;
    bool m_isSaving = false;
    std::unique_ptr<IndexLoad> m_load;
    quint64 m_loadSerial = 0;
};

}  // namespace tanvo
