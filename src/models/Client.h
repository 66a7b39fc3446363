#pragma once

// A client that meetings and projects are filed under: name, e-mail, company, notes, a colour,
// a favourite flag, and the number and time of the meetings linked to it (kept by the client
// service).
//
// Setters are one mutation of their field and nothing else. Identity is the store's: two
// handles to the same stored record are the same record; two records with the same `id` are not.

#include "models/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class Client : public Record {
public:
    enum class Field : int {
        id, name, email, company, notes, color, createdAt, updatedAt, isFavorite, meetingCount,
        lastMeetingAt, avatarColorIndex
    };
    static constexpr int index(Field field) { return int(field); }

    // The record type "Client": 12 fields, no options, no relationships.
    static const RecordType& schema();

    Client();
    // Defaults, then `name`, `email`, `company` and `notes` as given, then an avatar colour index
    // from 0 to 8 chosen from the name. `color` stays empty. Not inserted into any context.
    static std::shared_ptr<Client> create(const QString& name, const QString& email, const QString& company,
                                          const QString& notes);

    QUuid id() const;
    void setId(const QUuid& value);
    QString name() const;
    void setName(const QString& value);
    QString email() const;
    void setEmail(const QString& value);
    QString company() const;
    void setCompany(const QString& value);
    QString notes() const;
    void setNotes(const QString& value);
    // Hex colour text (with or without "#"); empty for the avatar colour of `avatarColorIndex`.
    QString color() const;
    void setColor(const QString& value);
    QDateTime createdAt() const;
    void setCreatedAt(const QDateTime& value);
    QDateTime updatedAt() const;
    void setUpdatedAt(const QDateTime& value);
    bool isFavorite() const;
    void setIsFavorite(bool value);
    qint64 meetingCount() const;
    void setMeetingCount(qint64 value);
    std::optional<QDateTime> lastMeetingAt() const;
    void setLastMeetingAt(const std::optional<QDateTime>& value);
    qint64 avatarColorIndex() const;
    void setAvatarColorIndex(qint64 value);

    // The name, else the e-mail address, else "Unnamed Client" (nothing trimmed).
    QString displayName() const;
    // Up to two letters for the avatar, "?" when name and e-mail are empty.
    QString initials() const;
};

}  // namespace tanvo
