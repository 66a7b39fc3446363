#pragma once

// Keeps one vector-store document for every client and every project, re-indexes clients,
// projects and unindexed notes when the main view appears (at most every twelve hours, the
// time of the last successful run kept in "macGlobalSearch.lastBootstrapAt"), and answers the
// unified search over meetings, projects, notes, documents and clients.
//
// Main thread only; the vector store's calls are synchronous and the re-index yields to the
// event loop after each record.

#include "integrations/search/MacUnifiedSearchHit.h"
#include "store/DataContext.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Client;
class MacPDFIndexService;
class Project;
class UserDefaults;
class VectorDBService;
struct VectorSearchResult;

class MacGlobalSearchService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReindexing READ isReindexing NOTIFY isReindexingChanged)
    Q_PROPERTY(QDateTime lastReindexAt READ lastReindexAtValue NOTIFY lastReindexAtChanged)
    Q_PROPERTY(QString lastError READ lastErrorValue NOTIFY lastErrorChanged)

public:
    static const QString& projectPrefix();     // "project:"
    static const QString& clientPrefix();      // "client:"
    static const QString& lastBootstrapKey();  // "macGlobalSearch.lastBootstrapAt"
    static constexpr double bootstrapInterval = 43200;  // seconds
    static constexpr double queryMinimumScore = 0.25;
    static constexpr int snippetLength = 220;  // user-perceived characters

    struct Dependencies {
        std::function<VectorDBService&()> vectorDB;          // default: the shared vector store
        std::function<UserDefaults&()> defaults;             // default: the standard user defaults
        std::function<MacPDFIndexService&()> documentIndex;  // default: the shared document index
        std::function<QCoro::Task<void>()> indexUnindexedNotes;  // default: the shared note service
    };

    explicit MacGlobalSearchService(Dependencies dependencies = {}, QObject* parent = nullptr);
    ~MacGlobalSearchService() override;

    static MacGlobalSearchService& shared();

    bool isReindexing() const { return m_isReindexing; }
    std::optional<QDateTime> lastReindexAt() const { return m_lastReindexAt; }
    std::optional<QString> lastError() const { return m_lastError; }
    DataContext* modelContext() const { return m_modelContext; }
    // Set by the main view before it starts the bootstrap; the search returns nothing until then.
    void setModelContext(DataContext* context);
    VectorDBService& vectorDB();

    // Replace the record's one document; never fail (a failed add is logged).
    void indexClient(const Client& client);
    void indexProject(const Project& project);
    static QString clientDocumentText(const Client& client);
    static QString projectDocumentText(const Project& project);

    // Re-indexes projects, clients and unindexed notes unless the last successful run is less
    // than twelve hours old (`force` skips that test). Failures end in `lastError`.
    QCoro::Task<void> bootstrap(bool force);
    // Throw the store's error when the records cannot be fetched.
    QCoro::Task<void> reindexAllProjects(DataContext& context);
    QCoro::Task<void> reindexAllClients(DataContext& context);

    // At most `limit` hits, best first, one per record (its best chunk); empty for a blank
    // query, without an embedding model or data context, or when the store fails.
    QCoro::Task<QList<MacUnifiedSearchHit>> search(QString query, int limit);
    QList<MacUnifiedSearchHit> searchNow(const QString& query, int limit);
    std::optional<MacUnifiedSearchHit> makeHit(const VectorSearchResult& result, DataContext& context);
    // The chunk without a leading "Page N:" line, on one line, at most 220 characters + "…".
    static QString makeSnippet(const QString& text);
    // The number of a leading "Page N:" line.
    static std::optional<qint64> pageNumber(const QString& text);

signals:
    void isReindexingChanged();
    void lastReindexAtChanged();
    void lastErrorChanged();
    void modelContextChanged();

private:
    QDateTime lastReindexAtValue() const { return m_lastReindexAt.value_or(QDateTime()); }
    QString lastErrorValue() const { return m_lastError.value_or(QString()); }
    void setReindexing(bool value);
    UserDefaults& defaults();
    MacPDFIndexService& documentIndex();
    void replaceDocument(const QString& category, const QString& text, const QMap<QString, QString>& metadata,
                         const char* failureText, const QUuid& id);

    Dependencies m_dependencies;
    QPointer<DataContext> m_modelContext;
    bool m_isReindexing = false;
    std::optional<QDateTime> m_lastReindexAt;
    std::optional<QString> m_lastError;
};

}  // namespace tanvo
