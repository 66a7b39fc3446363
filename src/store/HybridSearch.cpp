// Hybrid search and retrieval context of the vector store.
#include "store/VectorDBService.h"

#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/SentenceEmbedder.h"
#include "store/SimdDot.h"
#include "store/VectorIndex.h"

#include <QSet>

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tanvo {
namespace {

// Ranks indexed documents against a query by adding a keyword bonus to the cosine similarity of
// their embeddings. A search picks candidates from the in-memory index, sampling them when there
// are too many, scores each one, sorts them and returns the best that reach the minimum score. The
// public searches are thin wrappers that fix the limit, category and threshold, and the prompt
// functions turn the hits into text for a language model. Candidates are borrowed pointers into
// the index, so it must not change while a search runs.
const QString bookPrefix = QStringLiteral("book:");

bool isBook(const QString& category)
{
    return category.startsWith(bookPrefix);
}

// Appends the last `count` documents of `documents` (all of them when fewer), in their order.
void appendNewest(std::vector<const IndexedDocument*>& pool, const std::vector<const IndexedDocument*>& documents, size_t count)
{
    // Ten documents and a count of 3 give a start of 7, so the last three are taken. The check
    // before the subtraction matters because `size_t` would wrap around when there are fewer
    // documents than `count`.
    const size_t start = documents.size() > count ? documents.size() - count : 0;
    pool.insert(pool.end(), documents.begin() + std::ptrdiff_t(start), documents.end());
}

// The shortest decimal that reads back as the same number, with ".0" on whole numbers.
QString shortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // 1.0 comes out as "1" and becomes "1.0", while 0.4 already has its point. Exponent forms,
    // infinities and NaN are left as they are.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// One scored candidate. The document is borrowed from the index. `marks` is for the log alone:
// "SK2" means the cosine passed the semantic threshold and two keywords were found.
struct Entry {
    const IndexedDocument* document;
    double score;
    QString marks;
};

}  // namespace

const QStringList& VectorDBService::keywordStopWords()
{
    // Compared with words that are already lowercased, so an entry with a capital letter would
    // never match.
    static const QStringList words{
        "what", "is", "my", "the", "a", "an", "do", "does", "did", "i", "me", "you", "your", "we", "our",
        "they", "their", "it", "its", "this", "that", "was", "were", "be", "been", "being", "have", "has",
        "had", "having", "can", "could", "would", "should", "will", "shall", "may", "might", "about", "like",
        "know", "tell", "remember", "recall", "think"};
    return words;
}

const QString& VectorDBService::contextIntroduction()
{
    // Starts with a blank line because it is appended straight to the system prompt, and ends with
    // a line break so the context pieces begin on their own line.
    static const QString text = QStringLiteral(
        "\n\nUse the following context to help answer the user's question. If the context doesn't contain relevant "
        "information, you can still answer based on your knowledge.\n\nContext:\n");
    return text;
}

// Splits the lowercased query into runs of letters and keeps the first five distinct words of
// three or more characters that are not stop words. "What did Anna say about the budget for Q3?"
// gives anna, say, budget and for: the digit ends "q", which is too short.
QStringList VectorDBService::extractKeywords(const QString& query)
{
    static const QSet<QString> stopWords(keywordStopWords().begin(), keywordStopWords().end());
    const QString lower = Text::lowercased(query);
    QStringList keywords;
    QString word;
    // Closes the current word. The word is cleared even when it is rejected, or its letters would
    // run into the next one.
    const auto finish = [&] {
        if (!word.isEmpty() && Text::graphemeCount(word) >= 3 && !stopWords.contains(word) && !keywords.contains(word)
            && keywords.size() < 5)
            keywords.append(word);
        word.clear();
    };
    for (qsizetype i = 0; i < lower.size();) {
        // Joins a surrogate pair into one code point, so that letters outside the basic plane are
        // classified as letters. The bounds check keeps a lone high surrogate at the end from
        // reading past the string.
        const char32_t c = lower.at(i).isHighSurrogate() && i + 1 < lower.size()
                               ? QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1))
                               : lower.at(i).unicode();
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        // A combining mark continues a word but cannot start one. Without this, an accented letter
        // stored as base letter plus mark would split its word in two.
        if (u_isalpha(UChar32(c)) || (!word.isEmpty() && (u_charType(UChar32(c)) == U_NON_SPACING_MARK
                                                        || u_charType(UChar32(c)) == U_COMBINING_SPACING_MARK))) {
            word += lower.mid(i, width);
        } else {
            finish();
        }
        i += width;
    }
    // Nothing follows the last letter when the query ends in a word, so that word has to be closed
    // here.
    finish();
    return keywords;
}

// Returns at most `limit` hits, best first, each scoring `minimumScore` or more. Without a
// category the whole index is searched; with one, just the documents filed under exactly that
// name.
QList<VectorSearchResult> VectorDBService::hybridSearch(const QString& query, int limit, const std::optional<QString>& category,
                                                        double minimumScore)
{
    DataContext& context = this->context();
    const VectorIndex& index = this->index(context);

    // A. Candidates: the matching documents, or a sampled pool of them above the limit.
    std::vector<const IndexedDocument*> fetched;
    std::vector<const VectorIndex::Group*> groups;
    if (category) {
        const auto& documents = index.documentsIn(*category);
        fetched.assign(documents.begin(), documents.end());
    } else {
        fetched.reserve(index.size());
        for (const auto& document : index.documents())
            fetched.push_back(document.get());
    }
    std::vector<const IndexedDocument*> candidates;
    // A set this small is scored in full; sampling starts just above the limit.
    if (fetched.size() <= size_t(candidateLimit)) {
        candidates = fetched;
    } else {
        std::vector<VectorIndex::Group> single;
        if (category) {
            // The chosen category is wrapped as a single group so that the sampling below handles
            // both cases alike. `groups` then points into `single`, so it must not be used after
            // this block.
            single.push_back({*category, index.documentsIn(*category)});
            groups.push_back(&single.front());
        } else {
            groups = index.groupsNewestFirst();
        }
        std::vector<const IndexedDocument*> pool;
        QStringList bookCategories;
        std::vector<const VectorIndex::Group*> others;
        for (const VectorIndex::Group* group : groups) {
            if (isBook(group->category)) {
                // Book categories come first and each is capped on its own, so one large book
                // cannot push out the others at this stage.
                appendNewest(pool, group->documents, size_t(bookCategoryLimit));
                bookCategories.append(group->category);
            } else {
                others.push_back(group);
            }
        }
        Log::writeLine(QStringLiteral("📊 VectorDB: Sampled %1 book docs from %2 book categories")
                           .arg(pool.size())
                           .arg(bookCategories.size()));
        if (!bookCategories.isEmpty())
            Log::writeLine(QStringLiteral("📊 VectorDB: Book categories: ") + bookCategories.join(QStringLiteral(", ")));
        else
            Log::writeLine(QStringLiteral("📊 VectorDB: ⚠️ No book categories found! Books may not be indexed."));
        // Computed as signed numbers, because many books can fill the pool beyond the limit and
        // the result is then negative; the other categories get no documents in that case.
        const long room = long(candidateLimit) - long(pool.size());
        if (room >= 1 && !others.empty()) {
            // The remaining room is shared evenly, but no category is offered fewer than the
            // minimum. With room for 100 and 4 categories, each may add up to 25, or the minimum
            // if that is larger.
            const size_t perCategory = size_t(std::max(room / long(others.size()), long(otherCategoryMinimum)));
            for (const VectorIndex::Group* group : others)
                appendNewest(pool, group->documents, perCategory);
        }
        // The per-category minimum and the book caps can both overshoot the limit. Cutting from
        // the end keeps the books, which were added first, ahead of the rest.
        if (pool.size() > size_t(candidateLimit))
            pool.resize(size_t(candidateLimit));
        candidates = std::move(pool);
    }
    {
        QSet<QString> distinct;
        int books = 0;
        for (const IndexedDocument* document : candidates) {
            distinct.insert(document->category);
            books += isBook(document->category) ? 1 : 0;
        }
        Log::writeLine(QStringLiteral("📊 VectorDB Hybrid Search: Query='") + Text::graphemePrefix(query, 30)
                       + QStringLiteral("...' | Docs=") + QString::number(candidates.size()) + u'/'
                       + QString::number(fetched.size()) + QStringLiteral(" | Books=") + QString::number(books)
                       + QStringLiteral(" | Categories: ") + QString::number(distinct.size()));
    }

    // B. Keywords.
    const QStringList keywords = extractKeywords(query);
    Log::writeLine(QStringLiteral("📊 VectorDB: Keywords: ") + keywords.join(QStringLiteral(", ")));

    // C. The query's vector, exactly as passed.
    std::optional<std::vector<double>> queryVector;
    double queryMagnitude = 0.0;
    if (m_embedding) {
        // The result may be empty, and scoring then rests on keywords alone.
        queryVector = m_embedding->vector(query);
        if (queryVector)
            queryMagnitude = std::sqrt(simd::dot(queryVector->data(), queryVector->data(), queryVector->size()));
    }

    // D. Scores.
    std::vector<Entry> entries;
    entries.reserve(candidates.size());
    for (const IndexedDocument* document : candidates) {
        double score = 0.0;
        QString marks;
        // The vectors must have the same length, and neither magnitude may be zero, since both are
        // divisors. A document that fails this check can still score through its keywords.
        if (queryVector && document->dimension() == queryVector->size() && !queryVector->empty() && queryMagnitude > 0
            && document->magnitude > 0) {
            const double cosine = document->dot(*queryVector) / (queryMagnitude * document->magnitude);
            // A negative cosine counts as zero, so an opposite meaning does not eat into the
            // keyword bonus added below.
            score = cosine >= 0 ? cosine : 0.0;
            if (cosine > semanticMarkThreshold)
                marks += u'S';
        }
        if (!keywords.isEmpty()) {
            const QString lower = Text::lowercased(document->text);
            int matched = 0;
            // Each keyword counts once however often it occurs, and it is matched as a substring,
            // so "art" is also found in "party".
            for (const QString& keyword : keywords)
                matched += lower.contains(keyword) ? 1 : 0;
            if (matched > 0) {
                // Any match earns the base, and the share grows with the part of the keywords
                // found: 2 of 4 adds half of `keywordShare`. The sum is capped at 1.0.
                score = std::min(1.0, score + keywordBase + keywordShare * double(matched) / double(keywords.size()));
                marks += QStringLiteral("K%1").arg(matched);
            }
        }
        entries.push_back({document, score, marks});
    }

    // E. Order, log, cut.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
    for (size_t i = 0; i < std::min<size_t>(5, entries.size()); ++i) {
        const Entry& entry = entries[i];
        Log::writeLine(QStringLiteral("📊 VectorDB: #") + QString::number(i + 1) + u' '
                       + (entry.score >= minimumScore ? QStringLiteral("✅") : QStringLiteral("❌"))
                       + (isBook(entry.document->category) ? QStringLiteral("📚") : QStringLiteral("💬"))
                       + QStringLiteral(" score=") + QString::asprintf("%.3f", entry.score) + QStringLiteral(" [")
                       + entry.marks + QStringLiteral("] cat=") + Text::graphemePrefix(entry.document->category, 15)
                       + QStringLiteral(" '") + Text::graphemePrefix(entry.document->text, 35) + QStringLiteral("...'"));
    }
    QList<VectorSearchResult> results;
    for (const Entry& entry : entries) {
        // Tested before appending, so a limit of zero or less returns an empty list.
        if (results.size() >= limit)
            break;
        if (entry.score >= minimumScore) {
            const IndexedDocument& document = *entry.document;
            results.append({document.id, document.text, entry.score, document.category, document.createdAt});
        }
    }
    return results;
}

QList<VectorSearchResult> VectorDBService::searchAll(const QString& query)
{
    return hybridSearch(query, 5, std::nullopt, 0.4);
}

QList<VectorSearchResult> VectorDBService::searchChatSession(const QString& query, const std::optional<QString>& chatId)
{
    // Without a chat id the search is not narrowed to chats: it covers every category, books
    // included.
    return hybridSearch(query, 3, chatId ? std::optional(QStringLiteral("chat:") + *chatId) : std::nullopt, 0.5);
}

std::optional<VectorSearchResult> VectorDBService::findBestMatch(const QString& query, const std::optional<QString>& category)
{
    // With a threshold of 0.0 even a document that matched nothing passes, so the answer is the
    // top candidate however weak it is. Callers that need a good match must check its score.
    const auto hits = hybridSearch(query, 1, category, 0.0);
    if (hits.isEmpty())
        return std::nullopt;
    return hits.front();
}

// Joins the hits into one text, best first, with a blank line between them. No hit gives `nullopt`
// rather than an empty string, which lets the caller leave its prompt alone.
std::optional<QString> VectorDBService::contextForQuery(const QString& query, int limit, const std::optional<QString>& category,
                                                        double minimumScore)
{
    Log::writeLine(QStringLiteral("📊 VectorDB: Searching ") + QString::number(m_documentCount)
                   + QStringLiteral(" documents for: \"") + Text::graphemePrefix(query, 40) + QStringLiteral("...\""));
    const auto hits = hybridSearch(query, limit, category, minimumScore);
    if (hits.isEmpty()) {
        Log::writeLine(QStringLiteral("📊 VectorDB: No results above threshold ") + shortestDecimal(minimumScore));
        return std::nullopt;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(3, hits.size()); ++i) {
        Log::writeLine(QStringLiteral("📊 VectorDB: Result ") + QString::number(i + 1) + QStringLiteral(" (score: ")
                       + QString::asprintf("%.3f", hits[i].score) + QStringLiteral("): \"")
                       + Text::graphemePrefix(hits[i].text, 50) + QStringLiteral("...\""));
    }
    QStringList pieces;
    for (const VectorSearchResult& hit : hits) {
        const QString when = hit.relativeDateText();
        // The date goes in parentheses before the text; a hit without one is passed on bare, with
        // no empty parentheses.
        pieces.append(when.isEmpty() ? hit.text : u'(' + when + QStringLiteral(") ") + hit.text);
    }
    Log::writeLine(QStringLiteral("📊 VectorDB: Retrieved %1 context pieces for RAG").arg(hits.size()));
    return pieces.join(QStringLiteral("\n\n"));
}

// Returns the system prompt first and the query second. The query is never altered: up to three
// context pieces are added to the system prompt, which stays as given when nothing scores 0.4 or
// more.
QPair<QString, QString> VectorDBService::augmentPrompt(const QString& query, const QString& systemPrompt,
                                                       const std::optional<QString>& category)
{
    const auto context = contextForQuery(query, 3, category, 0.4);
    if (!context)
        return {systemPrompt, query};
    return {systemPrompt + contextIntroduction() + *context, query};
}

}  // namespace tanvo
