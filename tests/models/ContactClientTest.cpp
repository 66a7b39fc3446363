// Contact and client records: schemas, initializers, display texts and identity.
#include "models/Client.h"
#include "models/Contact.h"

#include <gtest/gtest.h>

using namespace tanvo;

TEST(ContactRecord, SchemaAndInitializer)
{
    const RecordType& type = Contact::schema();
    EXPECT_EQ(type.name, QStringLiteral("Contact"));
    // Field positions are read by index below, so a wrong count stops the test before an index can
    // run past the end.
    ASSERT_EQ(type.fields.size(), 14);
    EXPECT_EQ(type.fields[8].name, QStringLiteral("source"));
    EXPECT_EQ(type.fields[8].defaultValue.toString(), QStringLiteral("manual"));
    for (const FieldSpec& field : type.fields)
        EXPECT_EQ(field.options, unsigned(NoFieldOptions)) << field.name.toStdString();

    const auto contact = Contact::create(QStringLiteral("Nora Quill"), QString(), QString(), QString(), QStringLiteral("manual"));
    EXPECT_EQ(contact->name(), QStringLiteral("Nora Quill"));
    EXPECT_TRUE(contact->notes().isEmpty());
    EXPECT_TRUE(contact->contactStoreIdentifier().isEmpty());
    EXPECT_EQ(contact->meetingCount(), 0);
    EXPECT_FALSE(contact->lastMeetingAt());
    EXPECT_FALSE(contact->isFavorite());
    // The test accepts equal times as well as a later update time, so it does not depend on how
    // finely the clock ticks between the two.
    EXPECT_LE(contact->createdAt(), contact->updatedAt());
    EXPECT_FALSE(contact->id().isNull());
    // An ordinary name, an empty one and one that starts outside ASCII: the colour index has to
    // stay within 0 to 8 for each of them.
    for (const QString& name : {QStringLiteral("Nora Quill"), QString(), QStringLiteral("Łukasz")}) {
        const auto other = Contact::create(name, QString(), QString(), QString(), QStringLiteral("calendar"));
        EXPECT_GE(other->avatarColorIndex(), 0);
        EXPECT_LE(other->avatarColorIndex(), 8);
    }
}

TEST(ClientRecord, SchemaAndInitializer)
{
    const RecordType& type = Client::schema();
    EXPECT_EQ(type.name, QStringLiteral("Client"));
    ASSERT_EQ(type.fields.size(), 12);
    EXPECT_EQ(type.fields[5].name, QStringLiteral("color"));
    EXPECT_EQ(type.fields[8].name, QStringLiteral("isFavorite"));
    const auto client = Client::create(QStringLiteral("Acme"), QStringLiteral("a@acme.test"), QStringLiteral("Acme Inc"), QStringLiteral("n"));
    EXPECT_TRUE(client->color().isEmpty());
    EXPECT_EQ(client->notes(), QStringLiteral("n"));
    EXPECT_EQ(client->meetingCount(), 0);
    EXPECT_LE(client->avatarColorIndex(), 8);
}

TEST(PeopleText, InitialsAndDisplayNames)
{
    struct Case {
        QString name;
        QString email;
        const char* initials;
    };
    // Initials come from the first two words, not the first and last, so "Mary Ann Smith" gives
    // MA. A blank name falls back to the email, and with neither the result is "?". A tab does not
    // separate words, so "nora\tquill" gives one letter. A combining accent stays with its base
    // letter, and the upper case of ß is two letters, SS.
    const Case cases[] = {
        {QStringLiteral("Mary Ann Smith"), QString(), "MA"},
        {QStringLiteral("cher"), QString(), "C"},
        {QStringLiteral("   "), QStringLiteral("bob@x.org"), "B"},
        {QString(), QString(), "?"},
        {QStringLiteral("nora\tquill"), QString(), "N"},
        {QStringLiteral("émile zola"), QString(), "ÉZ"},
        {QStringLiteral("e\u0301mile"), QString(), "E\u0301"},
        {QStringLiteral("ßen"), QString(), "SS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto contact = Contact::create(c.name, c.email, QString(), QString(), QStringLiteral("manual"));
        EXPECT_EQ(contact->initials(), QString::fromUtf8(c.initials));
        // Clients have to follow the same rules as contacts, so each row is run through both
        // types.
        EXPECT_EQ(Client::create(c.name, c.email, QString(), QString())->initials(), QString::fromUtf8(c.initials));
    }
    // An empty name gives way to the email, and an empty email to a fixed text, which differs
    // between contacts and clients.
    EXPECT_EQ(Contact::create(QString(), QStringLiteral("a@b.c"), {}, {}, {})->displayName(), QStringLiteral("a@b.c"));
    EXPECT_EQ(Contact::create(QString(), QString(), {}, {}, {})->displayName(), QStringLiteral("Unknown"));
    // Only an empty name is replaced in the display name. One made of spaces is kept as it stands,
    // although the initials treat such a name as blank.
    EXPECT_EQ(Contact::create(QStringLiteral("  "), QString(), {}, {}, {})->displayName(), QStringLiteral("  "));
    EXPECT_EQ(Client::create(QString(), QString(), {}, {})->displayName(), QStringLiteral("Unnamed Client"));
}

TEST(ContactRecord, IdentityIsTheStoredRecord)
{
    const auto first = Contact::create(QStringLiteral("A"), {}, {}, {}, {});
    const auto second = Contact::create(QStringLiteral("A"), {}, {}, {}, {});
    second->setId(first->id());
    // These are shared pointers, so the comparison asks whether both point to the same object.
    // Equal names and even equal ids do not make two records the same; a copied pointer does.
    EXPECT_NE(first, second);
    const std::shared_ptr<Contact> again = first;
    EXPECT_EQ(first, again);
}
