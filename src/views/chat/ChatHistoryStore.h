#pragma once

// The Chat page's conversation kept in the store, so that it outlives the page (which the main
// window builds afresh each time its section is shown) and the application: one global
// `MeetingChatSession` record whose messages are the conversation's JSON text. The newest
// global session is the one read back.

#include "views/chat/ChatMessage.h"

#include <QList>

#include <memory>

namespace tanvo {

class DataContext;
class MeetingChatSession;

class ChatHistoryStore {
public:
    explicit ChatHistoryStore(DataContext& context) : m_context(context) {}

    // The stored conversation; empty without one or when it cannot be read.
    QList<ChatMessage> load();
    // The stored conversation's JSON text (empty without one), and a conversation decoded from
    // such a text (on any thread; empty when it cannot be read).
    QString storedText();
    static QList<ChatMessage> decoded(const QString& text);
    // Writes the conversation (an empty one stays as an empty session) and saves. A failed save
    // stays pending in the context, so the next save writes it.
    void save(const QList<ChatMessage>& messages);

    // The most of one message's text (and of its reasoning) that is kept, in UTF-16 units: an
    // answer of megabytes (a model that would not stop) would take the window long to write and
    // to read back at every opening. Longer texts are kept cut, with a line that says so; the
    // conversation on screen keeps all of it until the page goes.
    static constexpr qsizetype maximumStoredLength = 1'000'000;
    static QList<ChatMessage> keptForStorage(const QList<ChatMessage>& messages);

private:
    std::shared_ptr<MeetingChatSession> session();

    DataContext& m_context;
    std::shared_ptr<MeetingChatSession> m_session;
};

}  // namespace tanvo
