#pragma once

// A stored chat conversation, global or about one meeting or one note, with its messages kept
// as JSON text ("[]" for none). Part of the store's schema; the store builds these records from
// stored data, nothing else creates them.

#include "models/Record.h"
#include "models/StoredText.h"

#include <optional>

namespace tanvo {

class MeetingChatSession : public Record {
public:
    enum Field {
        Id, Title, CreatedAt, UpdatedAt, MeetingId, MeetingTitle, NoteId, NoteTitle, IsGlobalChat,
        SessionTypeRaw, MessagesJSON,
    };

    static const RecordType& schema();

    // Defaults: a global session titled "New Chat", kind "global", no messages.
    MeetingChatSession();

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString title() const { return textValue(Title); }
    void setTitle(const QString& value) { setValue(Title, storedText(value)); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return dateValue(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
    std::optional<QUuid> meetingId() const { return optionalUuidValue(MeetingId); }
    void setMeetingId(const std::optional<QUuid>& value) { setOptional(MeetingId, value); }
    std::optional<QString> meetingTitle() const { return optionalTextValue(MeetingTitle); }
    void setMeetingTitle(const std::optional<QString>& value) { setOptional(MeetingTitle, value); }
    std::optional<QUuid> noteId() const { return optionalUuidValue(NoteId); }
    void setNoteId(const std::optional<QUuid>& value) { setOptional(NoteId, value); }
    std::optional<QString> noteTitle() const { return optionalTextValue(NoteTitle); }
    void setNoteTitle(const std::optional<QString>& value) { setOptional(NoteTitle, value); }
    bool isGlobalChat() const { return boolValue(IsGlobalChat); }
    void setIsGlobalChat(bool value) { setValue(IsGlobalChat, value); }
    QString sessionTypeRaw() const { return textValue(SessionTypeRaw); }
    void setSessionTypeRaw(const QString& value) { setValue(SessionTypeRaw, storedText(value)); }
    QString messagesJSON() const { return textValue(MessagesJSON); }
    void setMessagesJSON(const QString& value) { setValue(MessagesJSON, storedText(value)); }
};

}  // namespace tanvo
