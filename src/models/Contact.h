#pragma once

// A person the user meets: the name as written among a meeting's participants, e-mail, phone,
// company, notes, where the contact came from, its link to the address book, and how often and
// how recently the person took part in a meeting.
//
// Setters are one mutation of their field and nothing else (no `updatedAt` stamp); the contact
// service keeps the counters and times. Identity is the store's: two handles to the same stored
// record are the same record (compare the pointers); two records with the same `id` are not.

#include "models/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class Contact : public Record {
public:
    enum class Field : int {
        id, name, email, phone, company, notes, createdAt, updatedAt, source,
        contactStoreIdentifier, meetingCount, lastMeetingAt, avatarColorIndex, isFavorite
    };
    static constexpr int index(Field field) { return int(field); }

    // The record type "Contact": 14 fields, no options, no relationships.
    static const RecordType& schema();

    // Every field at its default (the store binds stored values onto it).
    Contact();
    // Defaults, then `name`, `email`, `phone`, `company` and `source` as given (untrimmed), then
    // an avatar colour index from 0 to 8 chosen from the name. Not inserted into any context.
    static std::shared_ptr<Contact> create(const QString& name, const QString& email, const QString& phone,
                                           const QString& company, const QString& source);

    QUuid id() const;
    void setId(const QUuid& value);
    QString name() const;
    void setName(const QString& value);
    QString email() const;
    void setEmail(const QString& value);
    QString phone() const;
    void setPhone(const QString& value);
    QString company() const;
    void setCompany(const QString& value);
    QString notes() const;
    void setNotes(const QString& value);
    QDateTime createdAt() const;
    void setCreatedAt(const QDateTime& value);
    QDateTime updatedAt() const;
    void setUpdatedAt(const QDateTime& value);
    // "manual", "calendar" or "contacts" (any text is kept).
    QString source() const;
    void setSource(const QString& value);
    // The linked address-book entry's identifier; empty when not linked.
    QString contactStoreIdentifier() const;
    void setContactStoreIdentifier(const QString& value);
    qint64 meetingCount() const;
    void setMeetingCount(qint64 value);
    std::optional<QDateTime> lastMeetingAt() const;
    void setLastMeetingAt(const std::optional<QDateTime>& value);
    qint64 avatarColorIndex() const;
    void setAvatarColorIndex(qint64 value);
    bool isFavorite() const;
    void setIsFavorite(bool value);

    // The name, else the e-mail address, else "Unknown" (nothing trimmed).
    QString displayName() const;
    // Up to two letters for the avatar, "?" when name and e-mail are empty.
    QString initials() const;
};

}  // namespace tanvo
