/*
 * Defines the client record's stored layout, the accessors over it and the two texts shown for a
 * client. The field list in schema() and the Client::Field enum are two halves of one mapping: an
 * accessor turns its enumerator into a position, and that position selects the entry in the list.
 * create() fills a new record through the same setters, then stores a colour index worked out from
 * the name. The display name and initials are not stored but worked out from the name and e-mail
 * at each call.
 */
#include "models/Client.h"

#include "models/PersonText.h"
#include "models/StoredText.h"

namespace tanvo {

const RecordType& Client::schema()
{
    // Built once, on the first call, and then shared. The factory lambda must not run during that
    // construction: it makes a Client, whose constructor calls schema() again, and re-entering the
    // initialiser of a local static is undefined.
    static const RecordType type{
        QStringLiteral("Client"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("name")),
            textField(QStringLiteral("email")),
            textField(QStringLiteral("company")),
            textField(QStringLiteral("notes")),
            textField(QStringLiteral("color")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
            boolField(QStringLiteral("isFavorite")),
            integerField(QStringLiteral("meetingCount")),
            optionalDateField(QStringLiteral("lastMeetingAt")),
            integerField(QStringLiteral("avatarColorIndex")),
        },
        {},
        [] { return std::make_shared<Client>(); }};
    return type;
}

Client::Client()
    : Record(schema())
{
}

std::shared_ptr<Client> Client::create(const QString& name, const QString& email, const QString& company,
                                       const QString& notes)
{
    auto client = std::make_shared<Client>();
    client->setName(name);
    client->setEmail(email);
    client->setCompany(company);
    client->setNotes(notes);
    // Taken once from the name given here. setName does not repeat it, so a renamed client keeps
    // its avatar colour, and a client built without create() keeps the field's default index.
    client->setAvatarColorIndex(PersonText::avatarColorIndex(name));
    return client;
}

QUuid Client::id() const { return uuidValue(index(Field::id)); }
void Client::setId(const QUuid& value) { setValue(index(Field::id), value); }
QString Client::name() const { return textValue(index(Field::name)); }
void Client::setName(const QString& value) { setValue(index(Field::name), storedText(value)); }
QString Client::email() const { return textValue(index(Field::email)); }
void Client::setEmail(const QString& value) { setValue(index(Field::email), storedText(value)); }
QString Client::company() const { return textValue(index(Field::company)); }
void Client::setCompany(const QString& value) { setValue(index(Field::company), storedText(value)); }
QString Client::notes() const { return textValue(index(Field::notes)); }
void Client::setNotes(const QString& value) { setValue(index(Field::notes), storedText(value)); }
QString Client::color() const { return textValue(index(Field::color)); }
// Independent of the avatar index, which stays stored while a colour is set; emptying the colour
// therefore brings the same avatar colour back.
void Client::setColor(const QString& value) { setValue(index(Field::color), storedText(value)); }
QDateTime Client::createdAt() const { return dateValue(index(Field::createdAt)); }
void Client::setCreatedAt(const QDateTime& value) { setValue(index(Field::createdAt), value); }
QDateTime Client::updatedAt() const { return dateValue(index(Field::updatedAt)); }
void Client::setUpdatedAt(const QDateTime& value) { setValue(index(Field::updatedAt), value); }
bool Client::isFavorite() const { return boolValue(index(Field::isFavorite)); }
void Client::setIsFavorite(bool value) { setValue(index(Field::isFavorite), value); }
qint64 Client::meetingCount() const { return integerValue(index(Field::meetingCount)); }
void Client::setMeetingCount(qint64 value) { setValue(index(Field::meetingCount), value); }
std::optional<QDateTime> Client::lastMeetingAt() const { return optionalDateValue(index(Field::lastMeetingAt)); }
// std::nullopt clears the time. The meeting count is a separate field, so unlinking the last
// meeting takes a call to each setter.
void Client::setLastMeetingAt(const std::optional<QDateTime>& value) { setOptional(index(Field::lastMeetingAt), value); }
qint64 Client::avatarColorIndex() const { return integerValue(index(Field::avatarColorIndex)); }
void Client::setAvatarColorIndex(qint64 value) { setValue(index(Field::avatarColorIndex), value); }

QString Client::displayName() const
{
    // A name of one space counts as a name and is returned as it is, because only an empty one
    // falls through to the e-mail.
    return PersonText::displayName(name(), email(), QStringLiteral("Unnamed Client"));
}

QString Client::initials() const
{
    // Uses the raw name and e-mail, not displayName(), so the placeholder never supplies letters:
    // a client with neither shows "?" and not "UC".
    return PersonText::initials(name(), email());
}

}  // namespace tanvo
