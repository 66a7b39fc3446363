/*
 * Keeps one conversation in a single session record, serialised through ChatMessageJson. Reading
 * and writing both go through session(), which finds the record once and holds on to it. Saving
 * shortens copies of the messages, so the caller's list is never changed. Store errors are logged
 * here and not passed on, so a caller sees an empty conversation or nothing at all.
 */
#include "views/chat/ChatHistoryStore.h"

#include "models/MeetingChatSession.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QLocale>

namespace tanvo {

namespace {

// The first question, cut to 60 characters, names the session.
QString titleOf(const QList<ChatMessage>& messages)
{
    for (const ChatMessage& message : messages) {
        if (message.role == u"user")
            return Text::graphemePrefix(Text::trimmed(message.content), 60);
    }
    return QStringLiteral("New Chat");
}

}  // namespace

QList<ChatMessage> ChatHistoryStore::keptForStorage(const QList<ChatMessage>& messages)
{
    const auto cut = [](const QString& text) {
        const QStringView kept = Text::startWithin(text, maximumStoredLength);
        // Equal sizes mean nothing was cut, and the text goes back without the closing line.
        if (kept.size() == text.size())
            return text;
        return kept.toString() + QStringLiteral("\n\n*… %1 more characters were too long to keep.*")
                                     .arg(QLocale().toString(text.size() - kept.size()));
    };
    QList<ChatMessage> kept = messages;
    for (ChatMessage& message : kept) {
        message.content = cut(message.content);
        if (message.thinkingContent)
            message.thinkingContent = cut(*message.thinkingContent);
    }
    return kept;
}

std::shared_ptr<MeetingChatSession> ChatHistoryStore::session()
{
    if (m_session && !m_context.isDeleted(*m_session))
        return m_session;
    // Dropped before the query, so that a failed read returns null and not the deleted record.
    // Null therefore stands for both no session and a read error.
    m_session.reset();
    try {
        const auto sessions = m_context.fetch<MeetingChatSession>(
            FetchDescriptor().whereEqual(QStringLiteral("isGlobalChat"), true).orderBy(QStringLiteral("updatedAt"), false).limitTo(1));
        if (!sessions.isEmpty())
            m_session = sessions.first();
    } catch (const StoreError& error) {
        Log::writeLine(QStringLiteral("⚠️ MacChatView: chat history could not be read: ") + QString::fromUtf8(error.what()));
    }
    return m_session;
}

QList<ChatMessage> ChatHistoryStore::load()
{
    return decoded(storedText());
}

QString ChatHistoryStore::storedText()
{
    const auto stored = session();
    return stored ? stored->messagesJSON() : QString();
}

QList<ChatMessage> ChatHistoryStore::decoded(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Unreadable text and a stored empty array both end as an empty list.
    return ChatMessageJson::decode(text).value_or(QList<ChatMessage>());
}

void ChatHistoryStore::save(const QList<ChatMessage>& messages)
{
    auto stored = session();
    if (!stored) {
        // Nothing is stored for a conversation that never began; once a session exists, an empty
        // list is written to it like any other.
        if (messages.isEmpty())
            return;
        stored = std::make_shared<MeetingChatSession>();
        stored->setId(QUuid::createUuid());
        stored->setCreatedAt(Dates::now());
        m_context.insert(stored);
        // Remembered at once, so the next save updates this record and does not insert a second
        // one.
        m_session = stored;
    }
    stored->setMessagesJSON(ChatMessageJson::encode(keptForStorage(messages)));
    stored->setTitle(titleOf(messages));
    // session() picks its record by this time, so it has to move with every save for this
    // conversation to be found again after a restart.
    stored->setUpdatedAt(Dates::now());
    try {
        m_context.save();
    } catch (const StoreError& error) {
        Log::writeLine(QStringLiteral("⚠️ MacChatView: chat history could not be saved: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace tanvo
