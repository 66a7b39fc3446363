/*
 * Defines the stored chat, book chat and request log records, and the observable in-memory chat
 * objects. Each record type has a schema built once on first use, and sessions and messages are
 * tied together by a pair of inverse relationships. The in-memory ChatMessage and ChatSession are
 * separate QObjects whose setters emit a signal only on a real change. They refer to a stored
 * record by nothing more than an optional record ID, and no code here copies between the two
 * forms.
 */
#include "models/ChatRecords.h"

#include "models/PackedLists.h"
#include "models/RawText.h"
#include "platform/Dates.h"

#include <QHash>

namespace tanvo {

namespace {

// The spellings match the roleString field of the message records, whose default "user" is the
// first row. Changing one would leave roles stored earlier unrecognised.
const RawCase<ChatMessageRole> chatMessageRoles[] = {
    {ChatMessageRole::user, u"user"},
    {ChatMessageRole::assistant, u"assistant"},
    {ChatMessageRole::system, u"system"},
};

// The session side carries the options (cascade); the message side is its plain inverse.
RelationshipSpec messagesOf(const QString& messageType)
{
    // The last name is the relationship on the other side and has to equal the name sessionOf()
    // gives, just as sessionOf() names "messages". Deleting a session takes its messages along.
    return {QStringLiteral("messages"), messageType, true, DeleteRule::Cascade, QStringLiteral("session")};
}

RelationshipSpec sessionOf(const QString& sessionType)
{
    // A single reference rather than a list. Deleting a message leaves its session in place.
    return {QStringLiteral("session"), sessionType, false, DeleteRule::Nullify, QStringLiteral("messages")};
}

// The cast is not checked at run time. It is valid because the schema names the type of the
// related records, so T must be the class registered under that name. Order is kept.
template <typename T>
QList<std::shared_ptr<T>> castAll(const QList<std::shared_ptr<Record>>& records)
{
    QList<std::shared_ptr<T>> result;
    result.reserve(records.size());
    for (const auto& record : records)
        result.append(std::static_pointer_cast<T>(record));
    return result;
}

}  // namespace

// --- SDChatSession ------------------------------------------------------------------------

const RecordType& SDChatSession::schema()
{
    // The message type is given by name, not by calling its schema(). The two schemas refer to
    // each other, and calls in both directions would re-enter a static that is still being
    // initialised.
    static const RecordType type{
        QStringLiteral("SDChatSession"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("title"), QStringLiteral("New Chat")),
            textField(QStringLiteral("tagsString")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
            textField(QStringLiteral("modelId")),
            textField(QStringLiteral("personaId")),
            textField(QStringLiteral("contextSummary")),
        },
        {messagesOf(QStringLiteral("SDChatMessage"))},
        [] { return std::make_shared<SDChatSession>(); }};
    return type;
}

SDChatSession::SDChatSession() : Record(schema()) {}

QList<std::shared_ptr<SDChatMessage>> SDChatSession::messages() const
{
    // Returns a new list each time, so appending to it does not change the session; addMessage and
    // removeMessage do. The message records in it are shared, not copied.
    return castAll<SDChatMessage>(relatedRecords(Messages));
}

void SDChatSession::addMessage(const std::shared_ptr<SDChatMessage>& message) { addRelated(Messages, message); }
void SDChatSession::removeMessage(const std::shared_ptr<SDChatMessage>& message) { removeRelated(Messages, message); }

// --- SDChatMessage ------------------------------------------------------------------------

const RecordType& SDChatMessage::schema()
{
    // The image, PDF and document bytes are marked ExternalStorage, unlike the short texts beside
    // them. Duration and tokens per second are optional, so a message that was never measured can
    // be told from one measured as 0.
    static const RecordType type{
        QStringLiteral("SDChatMessage"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("roleString"), QStringLiteral("user")),
            textField(QStringLiteral("content")),
            dateField(QStringLiteral("timestamp")),
            optionalDoubleField(QStringLiteral("duration")),
            optionalDoubleField(QStringLiteral("tokensPerSecond")),
            packedBytesListField(QStringLiteral("imageData"), ExternalStorage),
            bytesField(QStringLiteral("pdfData"), ExternalStorage),
            optionalTextField(QStringLiteral("pdfMetadataJSON")),
            bytesField(QStringLiteral("documentData"), ExternalStorage),
            optionalTextField(QStringLiteral("documentMetadataJSON")),
        },
        {sessionOf(QStringLiteral("SDChatSession"))},
        [] { return std::make_shared<SDChatMessage>(); }};
    return type;
}

SDChatMessage::SDChatMessage() : Record(schema()) {}

// The whole image list is stored as one packed value. Getter and setter have to keep using the
// matching pair of conversions, or lists already stored could not be unpacked.
std::optional<QList<QByteArray>> SDChatMessage::imageData() const { return bytesListFromValue(value(ImageData)); }
void SDChatMessage::setImageData(const std::optional<QList<QByteArray>>& images) { setValue(ImageData, valueFromBytesList(images)); }

std::shared_ptr<SDChatSession> SDChatMessage::session() const
{
    // A message without a session gives null, since casting a null pointer yields null. Callers
    // have to check before using the result.
    return std::static_pointer_cast<SDChatSession>(relatedRecord(Session));
}

void SDChatMessage::setSession(const std::shared_ptr<SDChatSession>& session) { setRelated(Session, session); }

// --- BookChatSession ----------------------------------------------------------------------

const RecordType& BookChatSession::schema()
{
    // The book is known by its UUID plus its own fields for title, author and cover, with no
    // relationship to a book record. A change to the book elsewhere therefore does not reach these
    // fields by itself.
    static const RecordType type{
        QStringLiteral("BookChatSession"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("title"), QStringLiteral("New Chat")),
            uuidField(QStringLiteral("bookId")),
            textField(QStringLiteral("bookTitle")),
            textField(QStringLiteral("bookAuthor")),
            bytesField(QStringLiteral("bookCoverData"), ExternalStorage),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
            textField(QStringLiteral("modelId")),
        },
        {messagesOf(QStringLiteral("BookChatMessageEntity"))},
        [] { return std::make_shared<BookChatSession>(); }};
    return type;
}

BookChatSession::BookChatSession() : Record(schema()) {}

QList<std::shared_ptr<BookChatMessageEntity>> BookChatSession::messages() const
{
    // The type here has to agree with the "BookChatMessageEntity" named in the schema above,
    // because castAll does not check it.
    return castAll<BookChatMessageEntity>(relatedRecords(Messages));
}

void BookChatSession::addMessage(const std::shared_ptr<BookChatMessageEntity>& message) { addRelated(Messages, message); }
void BookChatSession::removeMessage(const std::shared_ptr<BookChatMessageEntity>& message) { removeRelated(Messages, message); }

// --- BookChatMessageEntity ----------------------------------------------------------------

const RecordType& BookChatMessageEntity::schema()
{
    // Has the same first six fields as SDChatMessage but no attachments. The relationship points
    // to BookChatSession, so the two kinds of message cannot share a session type.
    static const RecordType type{
        QStringLiteral("BookChatMessageEntity"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("roleString"), QStringLiteral("user")),
            textField(QStringLiteral("content")),
            dateField(QStringLiteral("timestamp")),
            optionalDoubleField(QStringLiteral("duration")),
            optionalDoubleField(QStringLiteral("tokensPerSecond")),
        },
        {sessionOf(QStringLiteral("BookChatSession"))},
        [] { return std::make_shared<BookChatMessageEntity>(); }};
    return type;
}

BookChatMessageEntity::BookChatMessageEntity() : Record(schema()) {}

std::shared_ptr<BookChatSession> BookChatMessageEntity::session() const
{
    // Null for a message that belongs to no session, as in SDChatMessage.
    return std::static_pointer_cast<BookChatSession>(relatedRecord(Session));
}

void BookChatMessageEntity::setSession(const std::shared_ptr<BookChatSession>& session) { setRelated(Session, session); }

// --- ServerRequestLog ---------------------------------------------------------------------

const RecordType& ServerRequestLog::schema()
{
    // Stands alone, without relationships, so deleting chats does not cascade to it. A new entry
    // starts with status 0, zero token counts and success true, so code that logs a failure has to
    // set success to false itself.
    static const RecordType type{
        QStringLiteral("ServerRequestLog"),
        {
            uuidField(QStringLiteral("id")),
            dateField(QStringLiteral("timestamp")),
            textField(QStringLiteral("method")),
            textField(QStringLiteral("path")),
            textField(QStringLiteral("clientIP")),
            integerField(QStringLiteral("statusCode"), 0),
            textField(QStringLiteral("modelId")),
            integerField(QStringLiteral("inputTokens"), 0),
            integerField(QStringLiteral("outputTokens"), 0),
            doubleField(QStringLiteral("duration"), 0.0),
            boolField(QStringLiteral("success"), true),
            textField(QStringLiteral("errorMessage")),
            textField(QStringLiteral("promptPreview")),
            textField(QStringLiteral("responsePreview")),
        },
        {},
        [] { return std::make_shared<ServerRequestLog>(); }};
    return type;
}

ServerRequestLog::ServerRequestLog() : Record(schema()) {}

// --- In-memory chat -------------------------------------------------------------------------

QString rawValue(ChatMessageRole role) { return rawTextIn(chatMessageRoles, role); }
// Text that is no listed role gives no value instead of falling back to user, so the caller
// decides what to do with it.
std::optional<ChatMessageRole> chatMessageRoleFromRaw(QStringView raw) { return caseIn(chatMessageRoles, raw); }
// Hashes the role's text, so the value follows the spelling in the table and not the enumerator's
// number.
size_t qHash(ChatMessageRole role, size_t seed) { return qHash(rawValue(role), seed); }

// An invalid timestamp is replaced by the current time, so the message has a valid one from the
// start. A QObject parent deletes its children, so a message held by shared_ptr, as in
// ChatSession, must be created without a parent or it would be deleted twice.
ChatMessage::ChatMessage(Role role, const QString& content, const QList<QUrl>& images, const QUuid& id,
                         const QDateTime& timestamp, QObject* parent)
    : QObject(parent),
      m_id(id),
      m_role(role),
      m_timestamp(timestamp.isValid() ? timestamp : Dates::now()),
      m_content(content),
      m_images(images)
{
}

void ChatMessage::setContent(const QString& content)
{
    // Setting an equal text emits nothing, which also stops two objects that update each other
    // from looping.
    if (m_content == content)
        return;
    // Stored before the signal, so a directly connected slot that reads the content sees the new
    // text.
    m_content = content;
    emit contentChanged();
}

void ChatMessage::setImages(const QList<QUrl>& images)
{
    if (m_images == images)
        return;
    m_images = images;
    emit imagesChanged();
}

void ChatMessage::setDuration(std::optional<double> duration)
{
    // No value and 0.0 are different here: going from none to 0.0 emits, while setting 0.0 again
    // does not.
    if (m_duration == duration)
        return;
    m_duration = duration;
    emit durationChanged();
}

void ChatMessage::setRecordID(const std::optional<QString>& recordID)
{
    // Clearing the ID with an empty optional counts as a change when one was set.
    if (m_recordID == recordID)
        return;
    m_recordID = recordID;
    emit recordIDChanged();
}

// The update time is taken from the m_createdAt member, not the argument, so both are equal even
// when an invalid date was replaced by the current time. Members are initialised in the order of
// their declaration, so m_createdAt has to be declared before m_updatedAt.
ChatSession::ChatSession(const QString& title, const QUuid& id, const QDateTime& createdAt, QObject* parent)
    : QObject(parent),
      m_id(id),
      m_createdAt(createdAt.isValid() ? createdAt : Dates::now()),
      m_title(title),
      m_updatedAt(m_createdAt)
{
}

void ChatSession::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

// The title and message setters do not touch this time, so whoever changes the session has to set
// it as well.
void ChatSession::setUpdatedAt(const QDateTime& updatedAt)
{
    // QDateTime compares moments, so 12:00 UTC and 13:00 at UTC+1 are equal and emit nothing.
    if (m_updatedAt == updatedAt)
        return;
    m_updatedAt = updatedAt;
    emit updatedAtChanged();
}

void ChatSession::setMessages(const QList<std::shared_ptr<ChatMessage>>& messages)
{
    // Compares the pointers, not the messages they point to. The same objects in the same order
    // emit nothing, even if their text was edited, which each message reports through its own
    // contentChanged. Other objects with equal text, or a new order, count as a change.
    if (m_messages == messages)
        return;
    m_messages = messages;
    emit messagesChanged();
}

void ChatSession::setRecordID(const std::optional<QString>& recordID)
{
    if (m_recordID == recordID)
        return;
    m_recordID = recordID;
    emit recordIDChanged();
}

// Only the ID enters the hash, so editing the title or messages does not alter it.
size_t qHash(const ChatSession& session, size_t seed) { return qHash(session.id(), seed); }

}  // namespace tanvo
