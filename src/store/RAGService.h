#pragma once

// Retrieval-augmented prompting: decides whether a request is worth a retrieval, asks the vector
// store for the best-matching passages and frames them for a language model, as memory of
// earlier conversations or as content of the user's library. Off unless the setting
// "ragEnabled" is true (read once at creation, written on every assignment of `isEnabled`).
//
// Main thread only; every operation is synchronous. Retrieval never throws: a store error
// becomes a log line and no context. The store forwarders, `indexAppHelp` and `addUserNote`
// pass the store's errors on. A caller on the main thread awaits `vectorDB().indexReady()`
// before retrieving, so that a search soon after start does not build the index in its place.

#include "models/VectorDocument.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tanvo {

class UserDefaults;
class UserPreferences;
class VectorDBService;

class RAGService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(int maxContextDocuments READ maxContextDocuments WRITE setMaxContextDocuments NOTIFY maxContextDocumentsChanged)
    Q_PROPERTY(bool contextInSystemPrompt READ contextInSystemPrompt WRITE setContextInSystemPrompt NOTIFY contextInSystemPromptChanged)
    // Empty while there is no retrieved context.
    Q_PROPERTY(QString lastRetrievedContext READ lastRetrievedContextText NOTIFY lastRetrievedContextChanged)

public:
    // A chat message: "role" ("user", "assistant", "system") and "content".
    using Message = QMap<QString, QString>;

    static const QString enabledKey;  // "ragEnabled"
    static constexpr double retrievalMinimumScore = 0.1;

    // `preferences` gives the creativity level behind `relevanceFloor`.
    RAGService(VectorDBService& vectorDB, UserDefaults& defaults, UserPreferences& preferences, QObject* parent = nullptr);

    // The application's instance over the shared vector store, settings and preferences.
    static RAGService& shared();

    VectorDBService& vectorDB() const { return m_vectorDB; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);
    int maxContextDocuments() const { return m_maxContextDocuments; }
    void setMaxContextDocuments(int count);
    bool contextInSystemPrompt() const { return m_contextInSystemPrompt; }
    void setContextInSystemPrompt(bool inSystemPrompt);
    const std::optional<QString>& lastRetrievedContext() const { return m_lastRetrievedContext; }

    int documentCount() const;
    // 0.3 for a factual, 0.15 for a balanced and 0.1 for an exploratory creativity level. Not used
    // by retrieval, which keeps the fixed minimum score.
    double relevanceFloor() const;

    // The system prompt with retrieved context framed after it, or unchanged (disabled, not a
    // retrieval query, a question about the current chat, nothing found). `conversationId` does
    // not change the retrieval.
    QString augmentSystemPrompt(const QString& query, const QString& systemPrompt,
                                const std::optional<QString>& conversationId = std::nullopt);
    std::optional<QString> retrieveContext(const QString& query);
    bool shouldRetrieve(const QString& query) const;
    bool isPersonalQuery(const QString& query) const;
    // "[Relevant Information]\n" + context + a closing line, when enabled and something is found.
    std::optional<QString> contextBlock(const QString& query);
    QList<Message> augmentMessages(const QList<Message>& messages);

    // Chat turns of 16 characters or more by "user" or "assistant", under "chat" with the
    // metadata "sessionId" and "role". Store errors are logged.
    void indexChatMessage(const QString& role, const QString& content, const QString& conversationId);
    // At most three chat passages scoring 0.5 or more; with a conversation identifier only that
    // conversation's turns. Empty on a store error (logged).
    QList<VectorSearchResult> searchChatHistory(const QString& query, const std::optional<QString>& conversationId = std::nullopt);
    void indexAppHelp(const QStringList& texts);
    QUuid addUserNote(const QString& text);

    QUuid addDocument(const QString& text, const QString& category, const std::optional<QMap<QString, QString>>& metadata = std::nullopt);
    QList<QUuid> addDocuments(const QStringList& texts, const QString& category);
    void deleteDocument(const QString& text);
    int deleteCategory(const QString& category);
    void clearAll();
    // Empty when the store cannot be read.
    QStringList allCategories();

signals:
    void isEnabledChanged();
    void maxContextDocumentsChanged();
    void contextInSystemPromptChanged();
    void lastRetrievedContextChanged();

private:
    QString lastRetrievedContextText() const { return m_lastRetrievedContext.value_or(QString()); }
    void setLastRetrievedContext(const std::optional<QString>& context);

    VectorDBService& m_vectorDB;
    UserDefaults& m_defaults;
    UserPreferences& m_preferences;
    bool m_isEnabled = false;
    int m_maxContextDocuments = 5;
    bool m_contextInSystemPrompt = true;
    std::optional<QString> m_lastRetrievedContext;
};

}  // namespace tanvo
