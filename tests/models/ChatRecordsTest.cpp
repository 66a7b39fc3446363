// Stored chat and request-log records: their defaults (an empty image list that is present,
// a book id of its own), the session/message relationship kept in step on both sides with the
// cascade rule on the session side, and the in-memory chat classes' identity and change signals.
#include "models/ChatRecords.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(ChatRecords, DefaultsOfEachType)
{
    const SDChatSession session;
    EXPECT_EQ(session.title(), u"New Chat");
    EXPECT_TRUE(session.messages().isEmpty());

    const SDChatMessage message;
    EXPECT_EQ(message.roleString(), u"user");
    // A present but empty list differs from no list at all. The assertion also guards the
    // dereference on the next line.
    ASSERT_TRUE(message.imageData().has_value());
    EXPECT_TRUE(message.imageData()->isEmpty());
    EXPECT_FALSE(message.pdfData() || message.documentData() || message.pdfMetadataJSON() ||
                 message.documentMetadataJSON());

    const BookChatSession book;
    // The book id is generated separately from the record's own id, so the two must differ even on
    // a fresh record.
    EXPECT_NE(book.bookId(), book.id());
    EXPECT_FALSE(book.bookId().isNull());

    const ServerRequestLog log;
    EXPECT_TRUE(log.success());
    EXPECT_EQ(log.statusCode() + log.inputTokens() + log.outputTokens(), 0);
    EXPECT_EQ(log.duration(), 0.0);
}

TEST(ChatRecords, SchemaDeclaresCascadeOnTheSessionSideAndExternalBytes)
{
    for (const RecordType* session : {&SDChatSession::schema(), &BookChatSession::schema()}) {
        SCOPED_TRACE(session->name.toStdString());
        // The loop body indexes the first relationship, so a wrong count has to end the test here.
        ASSERT_EQ(session->relationships.size(), 1);
        const RelationshipSpec& messages = session->relationships[0];
        EXPECT_TRUE(messages.isToMany);
        // The delete rules are deliberately different on the two sides: Cascade from a session to
        // its messages, Nullify from a message back to its session. Swapping them would let the
        // deletion of one message take the whole session along.
        EXPECT_EQ(messages.deleteRule, DeleteRule::Cascade);
        EXPECT_EQ(messages.inverse, u"session");
    }
    const RelationshipSpec& back = SDChatMessage::schema().relationships[0];
    EXPECT_FALSE(back.isToMany);
    EXPECT_EQ(back.deleteRule, DeleteRule::Nullify);
    EXPECT_EQ(back.destination, u"SDChatSession");

    const RecordType& message = SDChatMessage::schema();
    // The field enumerators serve as indexes into `fields`, so their order has to match the order
    // of the schema's field list. Comparing for equality also rules out any further option flag.
    for (int field : {int(SDChatMessage::ImageData), int(SDChatMessage::PdfData), int(SDChatMessage::DocumentData)})
        EXPECT_EQ(message.fields[field].options, unsigned(ExternalStorage)) << message.fields[field].name.toStdString();
    EXPECT_EQ(BookChatSession::schema().fields[BookChatSession::BookCoverData].options, unsigned(ExternalStorage));
    EXPECT_EQ(ServerRequestLog::schema().fields.size(), 14);
}

TEST(ChatRecords, BothSidesOfTheRelationshipStayInStep)
{
    const auto session = std::make_shared<SDChatSession>();
    QList<std::shared_ptr<SDChatMessage>> messages;
    for (int i = 0; i < 3; ++i) {
        messages.append(std::make_shared<SDChatMessage>());
        // Only the session side is called here; the message's own session() has to follow from it.
        session->addMessage(messages.last());
    }
    EXPECT_EQ(session->messages().size(), 3);
    EXPECT_EQ(messages[1]->session(), session);

    // Removal has to clear the back link too, otherwise the message would still point to a session
    // that no longer lists it.
    session->removeMessage(messages[1]);
    EXPECT_EQ(session->messages().size(), 2);
    EXPECT_EQ(messages[1]->session(), nullptr);

    const auto other = std::make_shared<SDChatSession>();
    // The move is made from the message side. The message must leave its old session as well as
    // join the new one: three were added, one was removed and one moves away, which leaves one.
    messages[0]->setSession(other);
    EXPECT_EQ(session->messages().size(), 1);
    EXPECT_EQ(other->messages().first(), messages[0]);

    const auto book = std::make_shared<BookChatSession>();
    const auto reply = std::make_shared<BookChatMessageEntity>();
    // The book types are tried from the message side, where the book's list has to pick up the
    // reply.
    reply->setSession(book);
    EXPECT_EQ(book->messages().size(), 1);
}

TEST(ChatRecords, ImageListRoundTripsAndCanBeAbsent)
{
    SDChatMessage message;
    // The empty entry in the middle must keep its place, and the last entry holds a zero byte. Its
    // length is given explicitly because QByteArray would otherwise end the literal at that zero
    // byte.
    message.setImageData(QList<QByteArray>{QByteArray("png-1"), QByteArray(), QByteArray("\0\1", 2)});
    EXPECT_EQ(*message.imageData(), (QList<QByteArray>{QByteArray("png-1"), QByteArray(), QByteArray("\0\1", 2)}));
    message.setImageData(std::nullopt);
    EXPECT_FALSE(message.imageData());
}

TEST(ChatRecords, RoleFromRawTextIsExact)
{
    EXPECT_EQ(chatMessageRoleFromRaw(u"assistant"), ChatMessageRole::assistant);
    EXPECT_FALSE(chatMessageRoleFromRaw(u"User"));
    EXPECT_FALSE(chatMessageRoleFromRaw(u""));
    // A role hashes like its raw text.
    EXPECT_EQ(qHash(ChatMessageRole::system), qHash(QStringLiteral("system")));
}

TEST(ChatRecords, InMemorySessionsCompareByIdAndSignalRealChanges)
{
    const QUuid id = QUuid::createUuid();
    ChatSession first(QStringLiteral("One"), id);
    ChatSession second(QStringLiteral("Two"), id);
    // Equality and hash depend on the id alone: the titles differ here, and equal objects have to
    // hash alike to work as keys.
    EXPECT_TRUE(first == second);
    EXPECT_EQ(qHash(first), qHash(second));

    QSignalSpy titleSpy(&first, &ChatSession::titleChanged);
    // Setting the title it already has must stay silent, so two calls give one signal.
    first.setTitle(QStringLiteral("One"));
    first.setTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(titleSpy.count(), 1);

    ChatMessage message(ChatMessage::Role::assistant, QStringLiteral("Hi"));
    QSignalSpy contentSpy(&message, &ChatMessage::contentChanged);
    message.setContent(QStringLiteral("Hi there"));
    EXPECT_EQ(contentSpy.count(), 1);
    EXPECT_EQ(message.role(), ChatMessage::Role::assistant);
}
