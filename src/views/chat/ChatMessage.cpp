/*
 * Builds chat messages and converts whole conversations to JSON text and back. encode and decode
 * share the same key names, so a key changed in one must change in the other, and texts already
 * stored still carry the old one. Absent reasoning or sources stay absent across a round trip.
 * Reading is forgiving by message: a damaged entry costs only itself.
 */
#include "views/chat/ChatMessage.h"

#include "platform/Json.h"

#include <QHashFunctions>

namespace tanvo {

size_t qHash(const RAGChatSource& source, size_t seed)
{
    // Takes in the same fields that the defaulted equality compares. A field left out of that
    // equality must not be hashed here, or equal sources could get different hashes.
    return qHashMulti(seed, source.id, source.index, source.meetingId, source.meetingTitle, source.date, source.excerpt);
}

ChatMessage ChatMessage::user(const QString& content)
{
    ChatMessage message;
    message.role = QStringLiteral("user");
    message.content = content;
    return message;
}

ChatMessage ChatMessage::assistant(const QString& content, std::optional<QString> thinking, std::optional<QList<RAGChatSource>> sources)
{
    ChatMessage message;
    message.role = QStringLiteral("assistant");
    message.content = content;
    message.thinkingContent = std::move(thinking);
    message.sources = std::move(sources);
    return message;
}

namespace ChatMessageJson {

QString encode(const QList<ChatMessage>& messages)
{
    Json::Value list = Json::Value::array();
    for (const ChatMessage& message : messages) {
        Json::Value object = Json::Value::object();
        Json::put(object, "id", message.id);
        Json::put(object, "role", message.role);
        Json::put(object, "content", message.content);
        Json::put(object, "thinkingContent", message.thinkingContent);
        // An empty list is still written, as an empty array, so it reads back as an empty list and
        // not as none.
        if (message.sources) {
            Json::Value sources = Json::Value::array();
            for (const RAGChatSource& source : *message.sources) {
                Json::Value entry = Json::Value::object();
                Json::put(entry, "id", source.id);
                Json::put(entry, "index", source.index);
                Json::put(entry, "meetingId", source.meetingId);
                Json::put(entry, "meetingTitle", source.meetingTitle);
                Json::putDate(entry, "date", source.date);
                Json::put(entry, "excerpt", source.excerpt);
                sources.push_back(std::move(entry));
            }
            object["sources"] = std::move(sources);
        }
        list.push_back(std::move(object));
    }
    return Json::dump(list);
}

std::optional<QList<ChatMessage>> decode(const QString& text)
{
    const std::optional<Json::Value> parsed = Json::parse(text);
    // Only a text that is no array gives nothing; "[]" gives an empty conversation.
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QList<ChatMessage> messages;
    for (const Json::Value& object : *parsed) {
        // The try stands inside the loop and the message is appended as its last step, so a
        // half-read message never gets into the list. With three entries whose second has no role,
        // the first and third are returned in order.
        try {
            ChatMessage message;
            // An entry without an id gets a fresh one, which differs at each decoding, so two
            // readings of the same text then compare unequal.
            message.id = Json::optionalUuid(object, "id").value_or(QUuid::createUuid());
            message.role = Json::requireString(object, "role");
            message.content = Json::requireString(object, "content");
            message.thinkingContent = Json::optionalString(object, "thinkingContent");
            // A "sources" value that is not an array is passed over and the message is kept
            // without sources.
            if (object.is_object() && object.contains("sources") && object["sources"].is_array()) {
                QList<RAGChatSource> sources;
                for (const Json::Value& entry : object["sources"]) {
                    // The fields are given by position and must follow the order of the struct's
                    // declaration. One unreadable source throws out of both loops and drops its
                    // whole message, not just that source.
                    sources.append({Json::requireUuid(entry, "id"), int(Json::requireInt(entry, "index")),
                                    Json::requireUuid(entry, "meetingId"), Json::requireString(entry, "meetingTitle"),
                                    Json::requireDate(entry, "date"), Json::requireString(entry, "excerpt")});
                }
                message.sources = sources;
            }
            messages.append(std::move(message));
        } catch (const std::exception&) {
            // An entry that cannot be read is left out; the rest of the conversation stays.
        }
    }
    return messages;
}

}  // namespace ChatMessageJson

}  // namespace tanvo
