// The record base: defaults from the field list, one mutation per assignment, and both sides
// of a relationship kept in step.
#include "models/Record.h"

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Two small record types that point at each other, a session with a list of messages and a message
// with one session, are the fixtures for the tests. Each class passes the static schema from its
// own function to Record, and the schema's factory lambda builds that class, so both functions are
// declared before the classes and defined after them. The tests address fields and relationships
// by their position in the schema's lists.
const RecordType& sessionType();
const RecordType& messageType();

class Session : public Record {
public:
    Session() : Record(sessionType()) {}
};

class Message : public Record {
public:
    Message() : Record(messageType()) {}
};

const RecordType& sessionType()
{
    static const RecordType type{
        QStringLiteral("Session"),
        {uuidField(QStringLiteral("id")), textField(QStringLiteral("title"), QStringLiteral("New")),
         optionalDateField(QStringLiteral("endedAt"))},
        {{QStringLiteral("messages"), QStringLiteral("Message"), true, DeleteRule::Cascade, QStringLiteral("session")}},
        [] { return std::make_shared<Session>(); }};
    return type;
}

const RecordType& messageType()
{
    static const RecordType type{
        QStringLiteral("Message"),
        {uuidField(QStringLiteral("id")), bytesField(QStringLiteral("image"), ExternalStorage)},
        {{QStringLiteral("session"), QStringLiteral("Session"), false, DeleteRule::Nullify, QStringLiteral("messages")}},
        [] { return std::make_shared<Message>(); }};
    return type;
}

}  // namespace

TEST(RecordBase, StartsAtDeclaredDefaults)
{
    const auto first = sessionType().create();
    const auto second = sessionType().create();
    EXPECT_EQ(first->value(1).toString(), QStringLiteral("New"));
    EXPECT_FALSE(first->value(2).isValid());
    // The id default is made anew per record; one value fixed in the static schema would make
    // these equal.
    EXPECT_NE(first->value(0).toUuid(), second->value(0).toUuid());
    EXPECT_FALSE(messageType().create()->value(1).isValid());
}

TEST(RecordBase, RelationshipSidesStayInStep)
{
    const auto session = std::make_shared<Session>();
    const auto other = std::make_shared<Session>();
    const auto message = std::make_shared<Message>();

    session->addRelated(0, message);
    EXPECT_EQ(message->relatedRecord(0), session);

    // Reassigning from the single side must also take the message out of the old session's list.
    message->setRelated(0, other);
    EXPECT_TRUE(session->relatedRecords(0).isEmpty());
    EXPECT_EQ(other->relatedRecords(0).size(), 1);

    // The same move from the list side: the message can have one session, so adding it here
    // detaches it from other.
    session->addRelated(0, message);
    EXPECT_TRUE(other->relatedRecords(0).isEmpty());
    EXPECT_EQ(message->relatedRecord(0), session);

    session->removeRelated(0, message);
    EXPECT_EQ(message->relatedRecord(0), nullptr);
}
