/*
 * Presents one indexed document to the chat sheet and builds a prompt for each question asked
 * about it. The metadata is a copy in m_document, refreshed by setDocumentId(), which also runs
 * when the index service reports a change. The visible texts derive from that copy through
 * shownTitle() and kindWords(). prepareTurn() waits for the vector index before it asks the
 * document chat service for the prompt, and nothing is cached between questions.
 */
#include "views/chat/MacPDFChatSheetViewModel.h"

#include "integrations/search/MacPDFChatService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "platform/Text.h"
#include "store/VectorDBService.h"
#include "views/chat/ChatPersonaChoice.h"
#include "views/chat/ChatPrompts.h"
#include "views/shared/MarkdownRenderer.h"

#include <QFont>
#include <QPointer>

namespace tanvo {

MacPDFChatSheetViewModel::MacPDFChatSheetViewModel(QObject* parent) : MacPDFChatSheetViewModel(ChatServices::shared(), parent) {}

MacPDFChatSheetViewModel::MacPDFChatSheetViewModel(const ChatServices& services, QObject* parent)
    : ScopedChatSheetViewModel(services, parent)
{
    // Sets the same identifier again to fetch the record anew, which is why setDocumentId() has no
    // early return for an unchanged one. The argument refers to the field being replaced; that
    // works because the lookup is done before the assignment.
    connect(services.documents, &MacPDFIndexService::indexedDocumentsChanged, this, [this] { setDocumentId(m_document.documentId); });
}

void MacPDFChatSheetViewModel::setDocumentId(const QString& id)
{
    // The registry's record when it has one; the values read last otherwise.
    if (const auto found = services().documents->document(id))
        m_document = *found;
    else if (id != m_document.documentId) {
        // Clears the previous document's title and counts but keeps the new identifier, so a later
        // index change can still find the record.
        m_document = MacIndexedPDFMetadata();
        m_document.documentId = id;
    }
    emit contentChanged();
}

void MacPDFChatSheetViewModel::setTint(const QColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    emit contentChanged();
}

QString MacPDFChatSheetViewModel::shownTitle() const
{
    const QString title = Text::trimmed(m_document.title);
    return title.isEmpty() ? QStringLiteral("Untitled document") : title;
}

QString MacPDFChatSheetViewModel::kindWords() const
{
    return Text::lowercased(m_document.kindLabel());
}

QString MacPDFChatSheetViewModel::headline() const
{
    return QStringLiteral("Chat with this ") + kindWords();
}

QString MacPDFChatSheetViewModel::subtitle() const
{
    return shownTitle();
}

// The page count is left out when unknown, while the chunk count is always there: 12 pages and 1
// chunk give "12 pages · 1 chunk", and an unknown page count with no chunks gives "0 chunks".
QString MacPDFChatSheetViewModel::contextLine() const
{
    QStringList parts;
    if (m_document.pageCount)
        parts.append(QString::number(*m_document.pageCount) + QStringLiteral(" page") + (*m_document.pageCount == 1 ? QString() : QStringLiteral("s")));
    parts.append(QString::number(m_document.chunkCount) + QStringLiteral(" chunk") + (m_document.chunkCount == 1 ? QString() : QStringLiteral("s")));
    return parts.join(QStringLiteral(" · "));
}

QString MacPDFChatSheetViewModel::contextTooltip() const
{
    return QStringLiteral("AI sees only the indexed excerpts of this document — nothing from other files, meetings, or projects.");
}

QString MacPDFChatSheetViewModel::placeholder() const
{
    return QStringLiteral("Ask about “") + shownTitle() + QStringLiteral("”…");
}

int MacPDFChatSheetViewModel::emptySymbolWeight() const
{
    return QFont::DemiBold;
}

QStringList MacPDFChatSheetViewModel::suggestions() const
{
    return {QStringLiteral("Summarize this document in 5 bullet points"), QStringLiteral("What's the SLA or service-level commitment?"),
            QStringLiteral("Are there any termination or renewal clauses?"), QStringLiteral("List the key dates, deadlines, or milestones"),
            QStringLiteral("What obligations does each party have?")};
}

QString MacPDFChatSheetViewModel::plainEmptyTitle() const
{
    return QStringLiteral("Ask anything about this ") + kindWords();
}

QString MacPDFChatSheetViewModel::plainEmptySubtitle() const
{
    // The title is the document's own text: escaped, so only the sentence's bold applies.
    return QStringLiteral("Answers are grounded in the indexed pages of **") + MarkdownRenderer::escapedMarkdown(shownTitle())
           + QStringLiteral("** with page citations. Other documents and meetings are not in scope.");
}

// The question is taken by value, so the coroutine owns it across the wait below.
QCoro::Task<ChatConversation::Turn> MacPDFChatSheetViewModel::prepareTurn(QString question)
{
    // The sheet may be closed and destroyed during the wait. The guarded pointer is then null, and
    // the coroutine must end without touching a member.
    QPointer<MacPDFChatSheetViewModel> self(this);
    // The first search after start waits for the vector index without holding the window.
    co_await services().vectors->indexReady();
    if (!self)
        co_return {};
    // Persona and document are read after the wait, so a change made meanwhile counts for this
    // question.
    std::optional<QString> preface;
    if (const auto persona = personas().promptText())
        preface = ChatPrompts::personaPreface(*persona);
    co_return ChatConversation::Turn{
        MacPDFChatService::buildSystemPrompt(question, m_document, preface, excerptLimit, services().documents), {}};
}

}  // namespace tanvo
