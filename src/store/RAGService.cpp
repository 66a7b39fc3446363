/*
 * Decides from phrase lists whether a request deserves a search of the vector store, runs that
 * search, and wraps the passages found in text for a language model. Prompts enter through
 * augmentMessages, augmentSystemPrompt or contextBlock, which give up early when the service is
 * disabled or shouldRetrieve declines, and otherwise meet in retrieveContext. That method also
 * records its outcome as the last retrieved context, which listeners follow by signal. The
 * indexing half files chat turns, help texts and notes in the same store under separate
 * categories, whether or not retrieval is enabled.
 */
#include "store/RAGService.h"

#include "models/UserPreferences.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/VectorDBService.h"

#include <algorithm>

namespace tanvo {
namespace {

// shouldRetrieve accepts an entry only as the whole request or followed by a space, so "is it
// late" matches "is" while "island" does not. Entries must be lower case because the request is
// lowered before the comparison.
const QStringList questionOpeners{
    "who", "what", "what's", "whats", "when", "when's", "where", "where's", "why", "why's", "how", "how's",
    "which", "do you", "did i", "did you", "can you", "could you", "would you", "should i", "is", "are",
    "was", "were", "have i", "has", "had", "tell me", "remind me", "remember", "recall", "do you remember",
    "what did i", "what do i"};
const QStringList memoryPhrases{"remember", "recall", "remind me", "what did i say", "what did i tell",
                                "my favorite", "my name", "about me", "my preference", "my preferences"};
// Found anywhere in the lowered request, inside longer words too, so "bookshelf" matches through
// "book".
const QStringList bookWords{"book", "chapter", "story", "read", "reading", "library", "character", "plot",
                            "author", "novel", "passage"};
// A match here does not trigger a retrieval; it makes retrieveContext prefer stored facts among
// the hits.
const QStringList personalQueryPhrases{"my favorite", "my name", "my preference", "my preferences", "what's my",
                                       "whats my", "what is my", "do you remember my", "remind me my",
                                       "my birthday", "my age"};
// A match makes augmentSystemPrompt leave the prompt alone even where shouldRetrieve said yes:
// "what did i ask" passes through the opener "what" and is stopped by this list.
const QStringList metaQuestionPhrases{"what did i ask", "what questions", "this chat", "this conversation",
                                      "in this chat", "our conversation", "we talk about", "we discussed"};
// Selects a log line in augmentSystemPrompt and nothing else; the retrieval is the same with or
// without a match.
const QStringList personalFactPhrases{"my favorite", "i like", "my name", "remember me", "do you know me"};
// Compared with the retrieved context without lowering it, so case matters: "book:" matches and
// "BOOK:" does not.
const QStringList libraryMarkers{"[Chapter", "book:", "[Book", "Book Summary"};

// Chat turns are both written and searched under this name; changing it would leave turns already
// stored out of conversation searches.
const QString chatCategory = QStringLiteral("chat");
const QString appHelpCategory = QStringLiteral("app_help");
const QString userNotesCategory = QStringLiteral("user_notes");

bool containsAny(const QString& text, const QStringList& phrases)
{
    return std::any_of(phrases.begin(), phrases.end(), [&](const QString& phrase) { return text.contains(phrase); });
}

// Lowers the passage first, so "[Fact]" and "[FACT]" both count. The tag must open the passage,
// while the two phrases may stand anywhere in it.
bool hasFactMarker(const VectorSearchResult& hit)
{
    const QString lower = Text::lowercased(hit.text);
    return lower.startsWith(QStringLiteral("[fact]")) || lower.contains(QStringLiteral("user's favorite"))
           || lower.contains(QStringLiteral("user's name"));
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

const QString RAGService::enabledKey = QStringLiteral("ragEnabled");

// Reads the saved setting straight into the field, so creation writes nothing back and emits no
// signal. The store, settings and preferences are held by reference and must outlive the service.
RAGService::RAGService(VectorDBService& vectorDB, UserDefaults& defaults, UserPreferences& preferences, QObject* parent)
    : QObject(parent), m_vectorDB(vectorDB), m_defaults(defaults), m_preferences(preferences)
{
    m_isEnabled = m_defaults.boolValue(enabledKey);
    Log::writeLine(QStringLiteral("🧠 RAG: Initialized, isEnabled = ") + flag(m_isEnabled));
}

// Created on first use and never deleted, so its destructor does not run at exit.
RAGService& RAGService::shared()
{
    static RAGService* service = new RAGService(VectorDBService::shared(), UserDefaults::standard(), UserPreferences::shared());
    return *service;
}

// Saves and logs on every call but signals only on a real change. The field and the setting are
// updated before the signal, so a slot that reads either sees the new value.
void RAGService::setIsEnabled(bool enabled)
{
    const bool changed = enabled != m_isEnabled;
    m_isEnabled = enabled;
    m_defaults.setValue(enabledKey, enabled);
    Log::writeLine(QStringLiteral("🧠 RAG: isEnabled set to ") + flag(enabled));
    if (changed)
        emit isEnabledChanged();
}

// The new limit applies from the next retrieval and, unlike the enabled flag, is not saved to the
// settings.
void RAGService::setMaxContextDocuments(int count)
{
    if (count == m_maxContextDocuments)
        return;
    m_maxContextDocuments = count;
    emit maxContextDocumentsChanged();
}

void RAGService::setContextInSystemPrompt(bool inSystemPrompt)
{
    if (inSystemPrompt == m_contextInSystemPrompt)
        return;
    m_contextInSystemPrompt = inSystemPrompt;
    emit contextInSystemPromptChanged();
}

// Compares the optionals themselves, so several retrievals in a row that find nothing signal at
// most once.
void RAGService::setLastRetrievedContext(const std::optional<QString>& context)
{
    if (context == m_lastRetrievedContext)
        return;
    m_lastRetrievedContext = context;
    emit lastRetrievedContextChanged();
}

int RAGService::documentCount() const
{
    return m_vectorDB.documentCount();
}

double RAGService::relevanceFloor() const
{
    switch (m_preferences.creativityLevel()) {
    case CreativityLevel::factual: return 0.3;
    case CreativityLevel::balanced: return 0.15;
    case CreativityLevel::exploratory: return 0.1;
    }
    // Reached only by a value outside the three cases, which then gets the balanced figure.
    return 0.15;
}

// Stops at the first sign that matches: a question mark anywhere, an opening phrase, a memory
// phrase, then a book word. A blank request never retrieves. "Thanks a lot" meets none of these
// and yields false.
bool RAGService::shouldRetrieve(const QString& query) const
{
    const QString trimmed = Text::trimmed(query);
    if (trimmed.isEmpty())
        return false;
    if (trimmed.contains(u'?'))
        return true;
    const QString lower = Text::lowercased(trimmed);
    for (const QString& opener : questionOpeners) {
        if (lower == opener || lower.startsWith(opener + u' '))
            return true;
    }
    if (containsAny(lower, memoryPhrases))
        return true;
    if (containsAny(lower, bookWords)) {
        Log::writeLine(QStringLiteral("🧠 RAG: Book-related query detected, enabling memory search"));
        return true;
    }
    return false;
}

bool RAGService::isPersonalQuery(const QString& query) const
{
    return containsAny(Text::lowercased(query), personalQueryPhrases);
}

// Searches unconditionally; the enabled flag and shouldRetrieve are the caller's to check. No
// category is passed to the search, and every normal return first updates the last retrieved
// context.
std::optional<QString> RAGService::retrieveContext(const QString& query)
{
    Log::writeLine(QStringLiteral("🧠 RAG: Searching for: \"") + Text::graphemePrefix(query, 40) + QStringLiteral("...\""));
    QList<VectorSearchResult> hits;
    try {
        hits = m_vectorDB.hybridSearch(query, m_maxContextDocuments, std::nullopt, retrievalMinimumScore);
    } catch (const DomainError& error) {
        Log::writeLine(QStringLiteral("⚠️ RAG Error: ") + error.description());
        // Clears the previous result, so that listeners do not take an older query's passages for
        // this one's.
        setLastRetrievedContext(std::nullopt);
        return std::nullopt;
    }
    // Prefers facts without requiring them: of five hits with two fact passages only those two
    // remain, but with no fact passage all five stay.
    if (isPersonalQuery(query)) {
        QList<VectorSearchResult> facts;
        std::copy_if(hits.begin(), hits.end(), std::back_inserter(facts), hasFactMarker);
        if (!facts.isEmpty())
            hits = facts;
    }
    if (hits.isEmpty()) {
        Log::writeLine(QStringLiteral("🧠 RAG: ❌ No matching memories"));
        setLastRetrievedContext(std::nullopt);
        return std::nullopt;
    }
    QStringList entries;
    for (const VectorSearchResult& hit : hits) {
        const QString when = hit.relativeDateText();
        // A date text goes before the passage in parentheses; the empty case is split off so that
        // no bare "() " appears.
        entries.append(when.isEmpty() ? hit.text : u'(' + when + QStringLiteral(") ") + hit.text);
    }
    const QString context = entries.join(QStringLiteral("\n\n"));
    Log::writeLine(QStringLiteral("🧠 RAG: ✅ Found context (") + QString::number(Text::graphemeCount(context))
                   + QStringLiteral(" chars)"));
    setLastRetrievedContext(context);
    return context;
}

// The store is searched only after the flag and phrase checks have passed. An early return skips
// retrieveContext, so the last retrieved context then still belongs to an earlier query.
QString RAGService::augmentSystemPrompt(const QString& query, const QString& systemPrompt, const std::optional<QString>&)
{
    if (!m_isEnabled || !shouldRetrieve(query))
        return systemPrompt;
    const QString lower = Text::lowercased(query);
    if (containsAny(lower, metaQuestionPhrases)) {
        Log::writeLine(QStringLiteral("🧠 RAG: Meta-question about current chat - skipping cross-chat RAG"));
        return systemPrompt;
    }
    if (containsAny(lower, personalFactPhrases))
        Log::writeLine(QStringLiteral("🧠 RAG: Personal question - searching global facts"));
    const auto context = retrieveContext(query);
    if (!context)
        return systemPrompt;
    // One marker in the joined passages is enough to frame the whole context as library content,
    // even when other passages in it come from chats.
    const bool isLibrary = containsAny(*context, libraryMarkers);
    Log::writeLine(QStringLiteral("🧠 RAG: Context has book content: ") + flag(isLibrary));
    if (isLibrary) {
        return systemPrompt
               + QStringLiteral("\n\nLIBRARY CONTENT - The user has books in their library. Here is relevant content from their books:\n\n---\n")
               + *context
               + QStringLiteral("\n---\n\nUse this content to answer questions about the user's books, characters, plots, or any book-related queries.");
    }
    return systemPrompt + QStringLiteral("\n\nMEMORY - You have memory of past conversations with this user:\n\n---\n") + *context
           + QStringLiteral("\n---\n\nUse this memory for questions about the user's preferences or things they've told you before. "
                            "Do NOT confuse this with the current conversation.");
}

// Unlike augmentSystemPrompt, this does not test for questions about the current chat, and it uses
// one framing for memories and books alike.
std::optional<QString> RAGService::contextBlock(const QString& query)
{
    if (!m_isEnabled || !shouldRetrieve(query))
        return std::nullopt;
    const auto context = retrieveContext(query);
    if (!context)
        return std::nullopt;
    return QStringLiteral("[Relevant Information]\n") + *context
           + QStringLiteral("\n\nUse the above information if it helps answer the user's question.");
}

// Takes the newest user message as the query and hands the list back unchanged wherever a step
// cannot proceed. Edits go to a copy, so the caller's list keeps its content.
QList<RAGService::Message> RAGService::augmentMessages(const QList<Message>& messages)
{
    if (!m_isEnabled || messages.isEmpty())
        return messages;
    qsizetype lastUser = -1;
    // The signed index lets the loop step below zero and end, leaving lastUser at -1 when no user
    // message exists.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages[i].value(QStringLiteral("role")) == QStringLiteral("user")) {
            lastUser = i;
            break;
        }
    }
    if (lastUser < 0 || !messages[lastUser].contains(QStringLiteral("content")))
        return messages;
    const QString query = messages[lastUser].value(QStringLiteral("content"));
    QList<Message> result = messages;
    if (!m_contextInSystemPrompt) {
        const auto block = contextBlock(query);
        if (!block)
            return messages;
        // Inserting at the user's index puts the context directly before that message. With the
        // roles system, user, assistant, user the index is 3, so the block takes position 3 and
        // the question moves to 4.
        result.insert(lastUser, Message{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), *block}});
        return result;
    }
    // Only the first system message is augmented. When the list has none, no retrieval takes
    // place, because the search runs inside this loop.
    for (Message& message : result) {
        if (message.value(QStringLiteral("role")) != QStringLiteral("system"))
            continue;
        if (!message.contains(QStringLiteral("content")))
            return messages;
        message[QStringLiteral("content")] = augmentSystemPrompt(query, message.value(QStringLiteral("content")));
        return result;
    }
    return messages;
}

// The length is tested before the role: a text of 15 characters is skipped with a log line
// whatever its role, while a longer one with another role is dropped silently.
void RAGService::indexChatMessage(const QString& role, const QString& content, const QString& conversationId)
{
    const qsizetype length = Text::graphemeCount(content);
    if (length < 16) {
        Log::writeLine(QStringLiteral("🧠 RAG: Skipping short message (") + QString::number(length) + QStringLiteral(" chars)"));
        return;
    }
    if (role != QStringLiteral("user") && role != QStringLiteral("assistant"))
        return;
    // The speaker becomes part of the stored text, so a passage still shows who said it once it is
    // placed in a prompt. The metadata keeps the role as given.
    const QString text = u'[' + Text::capitalizedFirst(role) + QStringLiteral("] ") + content;
    try {
        m_vectorDB.addDocument(text, chatCategory, VectorDBService::Metadata{{QStringLiteral("sessionId"), conversationId},
                                                                             {QStringLiteral("role"), role}});
    } catch (const DomainError& error) {
        Log::writeLine(QStringLiteral("⚠️ RAGService: Failed to index message: ") + error.description());
        return;
    }
    Log::writeLine(QStringLiteral("🧠 RAG: Indexed ") + role + QStringLiteral(" message: \"") + Text::graphemePrefix(content, 50)
                   + QStringLiteral("...\""));
}

QList<VectorSearchResult> RAGService::searchChatHistory(const QString& query, const std::optional<QString>& conversationId)
{
    constexpr int limit = 3;
    constexpr double minimumScore = 0.5;
    try {
        if (!conversationId)
            return m_vectorDB.hybridSearch(query, limit, std::nullopt, minimumScore);
        // Chat turns are filed under "chat" with their conversation in the metadata: search the
        // chat passages and keep that conversation's.
        QList<VectorSearchResult> kept;
        // The conversation filter runs after the search, so asking for three hits could bring back
        // three turns of other conversations and miss the wanted ones. The pool therefore grows
        // with the category: 200 chat passages give 200, an empty category gives 3.
        const int pool = std::max(m_vectorDB.countInCategory(chatCategory), limit);
        for (const VectorSearchResult& hit : m_vectorDB.hybridSearch(query, pool, chatCategory, minimumScore)) {
            const auto metadata = m_vectorDB.metadataOfDocument(hit.id);
            // A hit without metadata cannot be tied to a conversation and is left out.
            if (metadata && metadata->value(QStringLiteral("sessionId")) == *conversationId)
                kept.append(hit);
            // Ends the metadata lookups once three hits are kept; they stay in the order the
            // search gave.
            if (kept.size() == limit)
                break;
        }
        return kept;
    } catch (const DomainError& error) {
        Log::writeLine(QStringLiteral("⚠️ RAGService: Failed to search chat history: ") + error.description());
        return {};
    }
}

// Clears the category before filling it, so repeated indexing does not pile up copies; the reverse
// order would remove the new texts as well. An error while adding reaches the caller, at a point
// where the old texts may already be gone.
void RAGService::indexAppHelp(const QStringList& texts)
{
    try {
        m_vectorDB.deleteCategory(appHelpCategory);
    } catch (const DomainError&) {
        // Old help texts that cannot be removed do not stop the new ones.
    }
    m_vectorDB.addDocuments(texts, appHelpCategory);
    Log::writeLine(QStringLiteral("📊 RAGService: Indexed ") + QString::number(texts.size()) + QStringLiteral(" app help documents"));
}

// No minimum length applies here, unlike for chat messages.
QUuid RAGService::addUserNote(const QString& text)
{
    return m_vectorDB.addDocument(text, userNotesCategory);
}

// The category is passed on as given. A document filed under "app_help" this way shares the fate
// of the help texts when indexAppHelp next clears that category.
QUuid RAGService::addDocument(const QString& text, const QString& category, const std::optional<QMap<QString, QString>>& metadata)
{
    return m_vectorDB.addDocument(text, category, metadata);
}

QList<QUuid> RAGService::addDocuments(const QStringList& texts, const QString& category)
{
    return m_vectorDB.addDocuments(texts, category);
}

// Identifies the document by its text, not by the identifier that addDocument returned.
void RAGService::deleteDocument(const QString& text)
{
    m_vectorDB.deleteDocument(text);
}

int RAGService::deleteCategory(const QString& category)
{
    return m_vectorDB.deleteCategory(category);
}

void RAGService::clearAll()
{
    m_vectorDB.clearAll();
}

QStringList RAGService::allCategories()
{
    try {
        return m_vectorDB.allCategories();
    } catch (const DomainError&) {
        // A failed read looks the same to the caller as a store without categories, and nothing is
        // logged.
        return {};
    }
}

}  // namespace tanvo
