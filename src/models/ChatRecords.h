/*
 * Gives typed access to the fields of stored chats and log rows, and keeps a separate pair of live
 * chat objects for display. The Record classes declare no data members: a getter or setter passes
 * a Field enumerator as an index to Record's generic value functions, and schema() supplies the
 * description those indexes refer to. Sessions and messages point at one another through shared
 * pointers, and the link can be edited from either end. The QObject classes hold their state in
 * plain members and announce changes by signal. No method here converts between the two families,
 * so a caller that needs both has to copy the fields across.
 */
#pragma once

// Stored chats and the request log: `SDChatSession` owns its `SDChatMessage`s, `BookChatSession`
// its `BookChatMessageEntity`s (deleting a session deletes its messages; deleting a message
// leaves the session), and `ServerRequestLog` is one row of a request log. These are part of
// the store's schema; nothing else in the system creates or reads them. `ChatSession` and
// `ChatMessage` describe an in-memory chat with observable fields and are not stored.

#include "models/Record.h"
#include "models/StoredText.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace tanvo {

// Declared ahead because a session and its message class refer to each other; an incomplete type
// is enough for the shared_ptr and QList signatures below.
class SDChatMessage;
class BookChatMessageEntity;

class SDChatSession : public Record {
public:
    // The enumerators are the indexes handed to Record, so their order must match the field list
    // in schema(). Inserting one in the middle shifts those after it: a new entry between Id and
    // Title would move Title from 1 to 2 and make title() read another slot unless the schema
    // moved too.
    enum Field { Id, Title, TagsString, CreatedAt, UpdatedAt, ModelId, PersonaId, ContextSummary };
    // Numbered apart from Field: Messages is 0 and so is Id, so the two enums must not be mixed
    // where a plain index is taken.
    enum Relationship { Messages };

    // Static, so the record type can be described before any instance exists.
    static const RecordType& schema();
    SDChatSession();

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString title() const { return textValue(Title); }
    // Text setters put the value through storedText before setValue. A new text setter needs the
    // same step, or its field could hold text in a form the others would have converted.
    void setTitle(const QString& value) { setValue(Title, storedText(value)); }
    QString tagsString() const { return textValue(TagsString); }
    // Tags are one text to this class, which neither splits nor checks it; how the tags are laid
    // out inside is up to the callers.
    void setTagsString(const QString& value) { setValue(TagsString, storedText(value)); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return dateValue(UpdatedAt); }
    // The other setters do not call this, so code that edits a session and wants the edit to show
    // as recent must set the time itself.
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
    QString modelId() const { return textValue(ModelId); }
    // A plain text reference rather than a relationship: nothing here ties it to an existing
    // model, and a reader must cope with an id it does not know.
    void setModelId(const QString& value) { setValue(ModelId, storedText(value)); }
    QString personaId() const { return textValue(PersonaId); }
    void setPersonaId(const QString& value) { setValue(PersonaId, storedText(value)); }
    QString contextSummary() const { return textValue(ContextSummary); }
    void setContextSummary(const QString& value) { setValue(ContextSummary, storedText(value)); }

    // The owned messages; adding one sets its `session` (and takes it from a previous session).
    QList<std::shared_ptr<SDChatMessage>> messages() const;
    // The same link as SDChatMessage::setSession, made from the owning side, so one of the two
    // calls is enough.
    void addMessage(const std::shared_ptr<SDChatMessage>& message);
    // Messages are handed out as shared pointers, so a caller's own handle keeps the object alive
    // after it has been removed here.
    void removeMessage(const std::shared_ptr<SDChatMessage>& message);
};

class SDChatMessage : public Record {
public:
    // The first six fields have the same positions as in BookChatMessageEntity, for example
    // TokensPerSecond is 5 in both, but an index has meaning only with its own schema. ImageData,
    // at 6, and those after it have no counterpart there.
    enum Field {
        Id, RoleString, Content, Timestamp, Duration, TokensPerSecond, ImageData, PdfData, PdfMetadataJSON,
        DocumentData, DocumentMetadataJSON,
    };
    enum Relationship { Session };

    static const RecordType& schema();
    // Defaults: role "user", no content, `imageData` the empty list (present), no PDF or document.
    SDChatMessage();

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString roleString() const { return textValue(RoleString); }
    // Any text is accepted, with no check against ChatMessageRole. Code that turns it into a role
    // through chatMessageRoleFromRaw must handle the empty result.
    void setRoleString(const QString& value) { setValue(RoleString, storedText(value)); }
    QString content() const { return textValue(Content); }
    void setContent(const QString& value) { setValue(Content, storedText(value)); }
    QDateTime timestamp() const { return dateValue(Timestamp); }
    void setTimestamp(const QDateTime& value) { setValue(Timestamp, value); }
    std::optional<double> duration() const { return optionalDoubleValue(Duration); }
    // Absent and zero differ: std::nullopt says no duration is recorded, while 0.0 is a recorded
    // value.
    void setDuration(const std::optional<double>& value) { setOptional(Duration, value); }
    std::optional<double> tokensPerSecond() const { return optionalDoubleValue(TokensPerSecond); }
    void setTokensPerSecond(const std::optional<double>& value) { setOptional(TokensPerSecond, value); }
    // Attached images, one byte block each; kept in external storage.
    std::optional<QList<QByteArray>> imageData() const;
    // std::nullopt and an empty list are different values. A new message holds the empty list, so
    // testing has_value() alone does not tell whether there are images; test the list for
    // emptiness as well.
    void setImageData(const std::optional<QList<QByteArray>>& images);
    std::optional<QByteArray> pdfData() const { return bytesValue(PdfData); }
    // The bytes and their metadata are separate fields. Dropping a PDF takes two calls, this one
    // and setPdfMetadataJSON, both with std::nullopt; the document pair works the same way.
    void setPdfData(const std::optional<QByteArray>& value) { setOptional(PdfData, value); }
    std::optional<QString> pdfMetadataJSON() const { return optionalTextValue(PdfMetadataJSON); }
    void setPdfMetadataJSON(const std::optional<QString>& value) { setOptional(PdfMetadataJSON, value); }
    std::optional<QByteArray> documentData() const { return bytesValue(DocumentData); }
    void setDocumentData(const std::optional<QByteArray>& value) { setOptional(DocumentData, value); }
    std::optional<QString> documentMetadataJSON() const { return optionalTextValue(DocumentMetadataJSON); }
    void setDocumentMetadataJSON(const std::optional<QString>& value) { setOptional(DocumentMetadataJSON, value); }

    // The owning session, if any; setting it moves the message into that session's messages.
    std::shared_ptr<SDChatSession> session() const;
    void setSession(const std::shared_ptr<SDChatSession>& session);
};

class BookChatSession : public Record {
public:
    // Positions differ from SDChatSession: CreatedAt is 6 here and 3 there, so an index from one
    // class must not be used on the other.
    enum Field { Id, Title, BookId, BookTitle, BookAuthor, BookCoverData, CreatedAt, UpdatedAt, ModelId };
    enum Relationship { Messages };

    static const RecordType& schema();
    // Defaults: "New Chat", a `bookId` of its own (generated apart from `id`).
    BookChatSession();

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString title() const { return textValue(Title); }
    void setTitle(const QString& value) { setValue(Title, storedText(value)); }
    QUuid bookId() const { return uuidValue(BookId); }
    // Changes the id alone. The title, author and cover are copies held by the session and keep
    // describing the former book until they are set too. A new session has a generated id, so one
    // meant for a known book will not match that book until this is called.
    void setBookId(const QUuid& value) { setValue(BookId, value); }
    QString bookTitle() const { return textValue(BookTitle); }
    void setBookTitle(const QString& value) { setValue(BookTitle, storedText(value)); }
    QString bookAuthor() const { return textValue(BookAuthor); }
    void setBookAuthor(const QString& value) { setValue(BookAuthor, storedText(value)); }
    std::optional<QByteArray> bookCoverData() const { return bytesValue(BookCoverData); }
    // std::nullopt stands for no cover, which is distinct from a present but empty byte array.
    void setBookCoverData(const std::optional<QByteArray>& value) { setOptional(BookCoverData, value); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return dateValue(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
    QString modelId() const { return textValue(ModelId); }
    void setModelId(const QString& value) { setValue(ModelId, storedText(value)); }

    QList<std::shared_ptr<BookChatMessageEntity>> messages() const;
    void addMessage(const std::shared_ptr<BookChatMessageEntity>& message);
    void removeMessage(const std::shared_ptr<BookChatMessageEntity>& message);
};

// The plain-text counterpart of SDChatMessage: role, content, time and the two optional
// measurements, with no attachment fields.
class BookChatMessageEntity : public Record {
public:
    enum Field { Id, RoleString, Content, Timestamp, Duration, TokensPerSecond };
    enum Relationship { Session };

    static const RecordType& schema();
    BookChatMessageEntity();

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString roleString() const { return textValue(RoleString); }
    void setRoleString(const QString& value) { setValue(RoleString, storedText(value)); }
    QString content() const { return textValue(Content); }
    void setContent(const QString& value) { setValue(Content, storedText(value)); }
    QDateTime timestamp() const { return dateValue(Timestamp); }
    void setTimestamp(const QDateTime& value) { setValue(Timestamp, value); }
    std::optional<double> duration() const { return optionalDoubleValue(Duration); }
    void setDuration(const std::optional<double>& value) { setOptional(Duration, value); }
    std::optional<double> tokensPerSecond() const { return optionalDoubleValue(TokensPerSecond); }
    void setTokensPerSecond(const std::optional<double>& value) { setOptional(TokensPerSecond, value); }

    std::shared_ptr<BookChatSession> session() const;
    // Works on the same link as BookChatSession::addMessage, from the message's side.
    void setSession(const std::shared_ptr<BookChatSession>& session);
};

// Stands alone, with no relationship enum: the model is noted as text, so a row does not depend on
// any other record.
class ServerRequestLog : public Record {
public:
    enum Field {
        Id, Timestamp, Method, Path, ClientIP, StatusCode, ModelId, InputTokens, OutputTokens, Duration, Success,
        ErrorMessage, PromptPreview, ResponsePreview,
    };

    static const RecordType& schema();
    // Defaults: success true, every count and the duration 0, empty texts.
    ServerRequestLog();

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QDateTime timestamp() const { return dateValue(Timestamp); }
    void setTimestamp(const QDateTime& value) { setValue(Timestamp, value); }
    QString method() const { return textValue(Method); }
    void setMethod(const QString& value) { setValue(Method, storedText(value)); }
    QString path() const { return textValue(Path); }
    void setPath(const QString& value) { setValue(Path, storedText(value)); }
    QString clientIP() const { return textValue(ClientIP); }
    void setClientIP(const QString& value) { setValue(ClientIP, storedText(value)); }
    qint64 statusCode() const { return integerValue(StatusCode); }
    // Does not touch the success flag. As that starts as true, setStatusCode(500) by itself leaves
    // a row whose success() is still true; a failed request also needs setSuccess(false).
    void setStatusCode(qint64 value) { setValue(StatusCode, value); }
    QString modelId() const { return textValue(ModelId); }
    void setModelId(const QString& value) { setValue(ModelId, storedText(value)); }
    qint64 inputTokens() const { return integerValue(InputTokens); }
    // Not optional, so a count of 0 cannot be told from one that was never filled in. The same
    // holds for the output count and the duration.
    void setInputTokens(qint64 value) { setValue(InputTokens, value); }
    qint64 outputTokens() const { return integerValue(OutputTokens); }
    void setOutputTokens(qint64 value) { setValue(OutputTokens, value); }
    double duration() const { return doubleValue(Duration); }
    void setDuration(double value) { setValue(Duration, value); }
    bool success() const { return boolValue(Success); }
    void setSuccess(bool value) { setValue(Success, value); }
    QString errorMessage() const { return textValue(ErrorMessage); }
    void setErrorMessage(const QString& value) { setValue(ErrorMessage, storedText(value)); }
    QString promptPreview() const { return textValue(PromptPreview); }
    // No length limit is applied here or in setResponsePreview; a caller that wants a short
    // preview must cut the text first.
    void setPromptPreview(const QString& value) { setValue(PromptPreview, storedText(value)); }
    QString responsePreview() const { return textValue(ResponsePreview); }
    void setResponsePreview(const QString& value) { setValue(ResponsePreview, storedText(value)); }
};

// The author of an in-memory chat message.
enum class ChatMessageRole { user, assistant, system };
// The reverse of chatMessageRoleFromRaw, and the basis of the hash, so a role added to the enum
// needs its own raw text.
QString rawValue(ChatMessageRole role);
// Exact, case-sensitive; any other text gives no role.
std::optional<ChatMessageRole> chatMessageRoleFromRaw(QStringView raw);
// A role hashes as its raw text.
size_t qHash(ChatMessageRole role, size_t seed = 0);

// One message of an in-memory chat. `id`, `role` and `timestamp` are fixed at construction;
// the rest is observable. Identity is `id`; the class defines no equality.
class ChatMessage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QList<QUrl> images READ images WRITE setImages NOTIFY imagesChanged)
    Q_PROPERTY(QDateTime timestamp READ timestamp CONSTANT)

public:
    using Role = ChatMessageRole;

    // Default arguments are evaluated at each call, so messages built without an id get different
    // ones. The default timestamp is an invalid QDateTime, not the current time. A message that
    // goes into a ChatSession is held by shared_ptr and must not have a QObject parent as well,
    // because the parent would delete it a second time.
    ChatMessage(Role role, const QString& content, const QList<QUrl>& images = {},
                const QUuid& id = QUuid::createUuid(), const QDateTime& timestamp = QDateTime(),
                QObject* parent = nullptr);

    QUuid id() const { return m_id; }
    Role role() const { return m_role; }
    QDateTime timestamp() const { return m_timestamp; }
    QString content() const { return m_content; }
    void setContent(const QString& content);
    QList<QUrl> images() const { return m_images; }
    void setImages(const QList<QUrl>& images);
    std::optional<double> duration() const { return m_duration; }
    // There is a signal for this but no Q_PROPERTY, so C++ code can connect to it while property
    // bindings cannot see it; the record name is the same.
    void setDuration(std::optional<double> duration);
    // The record's name in a cloud mirror, when it has one.
    std::optional<QString> recordID() const { return m_recordID; }
    void setRecordID(const std::optional<QString>& recordID);

signals:
    // The signals carry no value; a receiver reads the new one from the getter.
    void contentChanged();
    void imagesChanged();
    void durationChanged();
    void recordIDChanged();

private:
    // The id, role and timestamp have neither setter nor signal, which is what allows the id and
    // timestamp properties to be declared CONSTANT. Adding a setter would break that promise to
    // bindings.
    QUuid m_id;
    Role m_role;
    QDateTime m_timestamp;
    QString m_content;
    QList<QUrl> m_images;
    std::optional<double> m_duration;
    std::optional<QString> m_recordID;
};

// An in-memory chat. Two sessions are equal when their ids are, whatever else they hold.
class ChatSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QDateTime createdAt READ createdAt CONSTANT)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt WRITE setUpdatedAt NOTIFY updatedAtChanged)

public:
    // Explicit, so a bare QString is not silently turned into a session. As with messages, the id
    // is fresh at each call and the default time is an invalid QDateTime.
    explicit ChatSession(const QString& title = QStringLiteral("New Chat"), const QUuid& id = QUuid::createUuid(),
                         const QDateTime& createdAt = QDateTime(), QObject* parent = nullptr);

    QUuid id() const { return m_id; }
    QDateTime createdAt() const { return m_createdAt; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QDateTime updatedAt() const { return m_updatedAt; }
    void setUpdatedAt(const QDateTime& updatedAt);
    // Returns a copy of the list, but its elements are the same message objects. Appending to the
    // copy leaves the session unchanged, while editing a message through it is seen by all
    // holders.
    QList<std::shared_ptr<ChatMessage>> messages() const { return m_messages; }
    void setMessages(const QList<std::shared_ptr<ChatMessage>>& messages);
    std::optional<QString> recordID() const { return m_recordID; }
    void setRecordID(const std::optional<QString>& recordID);

    // Compares sessions, not handles: two objects with one id but the titles "A" and "B" are
    // equal, whereas == on two shared_ptrs compares addresses.
    friend bool operator==(const ChatSession& a, const ChatSession& b) { return a.m_id == b.m_id; }

signals:
    void titleChanged();
    void updatedAtChanged();
    void messagesChanged();
    void recordIDChanged();

private:
    QUuid m_id;
    QDateTime m_createdAt;
    QString m_title;
    QDateTime m_updatedAt;
    // Shared ownership: a message dropped from this list lives on while someone else holds it.
    QList<std::shared_ptr<ChatMessage>> m_messages;
    std::optional<QString> m_recordID;
};

// Must agree with operator==: sessions with equal ids have to give equal hashes, so no other
// member, such as the title, may enter into it.
size_t qHash(const ChatSession& session, size_t seed = 0);

}  // namespace tanvo
