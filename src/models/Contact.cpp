/*
 * Defines the contact record's stored layout, its accessors and the texts shown for a contact. As
 * with Client, an accessor converts a Field enumerator to a position in the list built by
 * schema(), so the two must stay in step. create() writes the fields it is given and derives the
 * avatar colour index from the name; other fields keep their defaults until set. The display name
 * and initials are computed on demand from the current name and e-mail, so they follow a rename at
 * once.
 */
#include "models/Contact.h"

#include "models/PersonText.h"
#include "models/StoredText.h"

namespace tanvo {

const RecordType& Contact::schema()
{
    // Entries are found by position, not by their quoted names, so reordering them without the
    // enum would make accessors read the wrong field. The layout is not Client's: isFavorite comes
    // last here, after avatarColorIndex, so indexes cannot be shared between the two types. The
    // factory lambda may run only after this object is complete, since the Contact constructor
    // calls schema() itself.
    static const RecordType type{
        QStringLiteral("Contact"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("name")),
            textField(QStringLiteral("email")),
            textField(QStringLiteral("phone")),
            textField(QStringLiteral("company")),
            textField(QStringLiteral("notes")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
            textField(QStringLiteral("source"), QStringLiteral("manual")),
            textField(QStringLiteral("contactStoreIdentifier")),
            integerField(QStringLiteral("meetingCount")),
            optionalDateField(QStringLiteral("lastMeetingAt")),
            integerField(QStringLiteral("avatarColorIndex")),
            boolField(QStringLiteral("isFavorite")),
        },
        {},
        [] { return std::make_shared<Contact>(); }};
    return type;
}

Contact::Contact()
    : Record(schema())
{
}

// The parameters are all QStrings, so swapped arguments still compile. Phone is third here, where
// Client::create takes the company. The notes and contactStoreIdentifier are not parameters and
// must be set afterwards.
std::shared_ptr<Contact> Contact::create(const QString& name, const QString& email, const QString& phone,
                                         const QString& company, const QString& source)
{
    auto contact = std::make_shared<Contact>();
    contact->setName(name);
    contact->setEmail(email);
    contact->setPhone(phone);
    contact->setCompany(company);
    // Replaces the schema's default of "manual" with whatever the caller passed; the text is not
    // checked against a list of known sources.
    contact->setSource(source);
    // Uses the name as it is at creation. A later setName leaves the index alone, so the avatar
    // keeps its colour after a rename unless setAvatarColorIndex is called.
    contact->setAvatarColorIndex(PersonText::avatarColorIndex(name));
    return contact;
}

QUuid Contact::id() const { return uuidValue(index(Field::id)); }
void Contact::setId(const QUuid& value) { setValue(index(Field::id), value); }
QString Contact::name() const { return textValue(index(Field::name)); }
void Contact::setName(const QString& value) { setValue(index(Field::name), storedText(value)); }
QString Contact::email() const { return textValue(index(Field::email)); }
void Contact::setEmail(const QString& value) { setValue(index(Field::email), storedText(value)); }
QString Contact::phone() const { return textValue(index(Field::phone)); }
void Contact::setPhone(const QString& value) { setValue(index(Field::phone), storedText(value)); }
QString Contact::company() const { return textValue(index(Field::company)); }
void Contact::setCompany(const QString& value) { setValue(index(Field::company), storedText(value)); }
QString Contact::notes() const { return textValue(index(Field::notes)); }
void Contact::setNotes(const QString& value) { setValue(index(Field::notes), storedText(value)); }
QDateTime Contact::createdAt() const { return dateValue(index(Field::createdAt)); }
void Contact::setCreatedAt(const QDateTime& value) { setValue(index(Field::createdAt), value); }
QDateTime Contact::updatedAt() const { return dateValue(index(Field::updatedAt)); }
void Contact::setUpdatedAt(const QDateTime& value) { setValue(index(Field::updatedAt), value); }
QString Contact::source() const { return textValue(index(Field::source)); }
void Contact::setSource(const QString& value) { setValue(index(Field::source), storedText(value)); }
QString Contact::contactStoreIdentifier() const { return textValue(index(Field::contactStoreIdentifier)); }
// Setting this does not change source, so a caller that links a contact to an outside entry has to
// update both fields if both should reflect it.
void Contact::setContactStoreIdentifier(const QString& value) { setValue(index(Field::contactStoreIdentifier), storedText(value)); }
qint64 Contact::meetingCount() const { return integerValue(index(Field::meetingCount)); }
// Stores the number as given, with no lower bound, and leaves lastMeetingAt alone; code that
// counts down must stop at zero itself.
void Contact::setMeetingCount(qint64 value) { setValue(index(Field::meetingCount), value); }
std::optional<QDateTime> Contact::lastMeetingAt() const { return optionalDateValue(index(Field::lastMeetingAt)); }
// std::nullopt records that there is no last meeting, so readers must test the optional before
// using the date.
void Contact::setLastMeetingAt(const std::optional<QDateTime>& value) { setOptional(index(Field::lastMeetingAt), value); }
qint64 Contact::avatarColorIndex() const { return integerValue(index(Field::avatarColorIndex)); }
void Contact::setAvatarColorIndex(qint64 value) { setValue(index(Field::avatarColorIndex), value); }
bool Contact::isFavorite() const { return boolValue(index(Field::isFavorite)); }
void Contact::setIsFavorite(bool value) { setValue(index(Field::isFavorite), value); }

QString Contact::displayName() const
{
    // The same fallback order as for a client, with a different last resort: a contact with
    // neither name nor e-mail shows as "Unknown".
    return PersonText::displayName(name(), email(), QStringLiteral("Unknown"));
}

QString Contact::initials() const
{
    // Works from the stored texts and not from displayName(); otherwise a contact without name and
    // e-mail would take its letter from the word "Unknown".
    return PersonText::initials(name(), email());
}

}  // namespace tanvo
