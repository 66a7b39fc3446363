#pragma once

// The messages of a chat conversation and the meeting excerpts an answer cites. Plain values,
// shared by the Chat page and the chat sheets; the Chat page keeps its conversation in the store
// as JSON text (one array of messages).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tanvo {

// One meeting excerpt an answer drew on; the answer cites it as "[#index]".
struct RAGChatSource {
    QUuid id;
    int index = 0;
    QUuid meetingId;
    QString meetingTitle;
    QDateTime date;
    QString excerpt;

    bool operator==(const RAGChatSource&) const = default;
};

size_t qHash(const RAGChatSource& source, size_t seed = 0);

struct ChatMessage {
    QUuid id = QUuid::createUuid();
    QString role;  // "user" or "assistant"
    QString content;
    // The answer's reasoning, trimmed; none for user messages, fixed answers and empty reasoning.
    std::optional<QString> thinkingContent;
    // The excerpts an answer drew on; none when none were retrieved (and always in the sheets).
    std::optional<QList<RAGChatSource>> sources;

    bool operator==(const ChatMessage&) const = default;

    static ChatMessage user(const QString& content);
    static ChatMessage assistant(const QString& content, std::optional<QString> thinking = std::nullopt,
                                 std::optional<QList<RAGChatSource>> sources = std::nullopt);
};

namespace ChatMessageJson {
// A JSON array of messages: "id", "role", "content", and when present "thinkingContent" and
// "sources" (each source with "id", "index", "meetingId", "meetingTitle", "excerpt" and "date" in
// seconds since 2001-01-01).
QString encode(const QList<ChatMessage>& messages);
// Nothing when the text is not such an array; an entry without a role or content is skipped.
std::optional<QList<ChatMessage>> decode(const QString& text);
}  // namespace ChatMessageJson

}  // namespace tanvo
