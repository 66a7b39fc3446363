#pragma once

// The persisted record of one change the user made to a meeting's action item (description and
// assignee before and after), the input of edit learning. It names the meeting and the item by
// UUID only, so it outlives both. Nothing changes a stored edit record.

#include "models/Record.h"
#include "models/StoredText.h"
#include "platform/Dates.h"

#include <memory>

namespace tanvo {

class ActionItemEdit : public Record {
public:
    enum Field {
        Id, MeetingId, ActionItemId, BeforeDescription, AfterDescription, BeforeAssignee, AfterAssignee,
        WasAIExtracted, EditedAt,
    };

    static const RecordType& schema();

    // Defaults: fresh UUIDs (also for the meeting and item, which the initializer replaces),
    // empty texts, `wasAIExtracted` true, `editedAt` now.
    ActionItemEdit();
    // The designated initializer: all nine fields, in this order; arguments left out take fresh
    // UUIDs, empty texts, `wasAIExtracted` true and `editedAt` now. Not inserted anywhere.
    static std::shared_ptr<ActionItemEdit> make(const QUuid& id = QUuid::createUuid(),
                                                const QUuid& meetingId = QUuid::createUuid(),
                                                const QUuid& actionItemId = QUuid::createUuid(),
                                                const QString& beforeDescription = {},
                                                const QString& afterDescription = {},
                                                const QString& beforeAssignee = {}, const QString& afterAssignee = {},
                                                bool wasAIExtracted = true, const QDateTime& editedAt = Dates::now());

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QUuid meetingId() const { return uuidValue(MeetingId); }
    void setMeetingId(const QUuid& value) { setValue(MeetingId, value); }
    QUuid actionItemId() const { return uuidValue(ActionItemId); }
    void setActionItemId(const QUuid& value) { setValue(ActionItemId, value); }
    QString beforeDescription() const { return textValue(BeforeDescription); }
    void setBeforeDescription(const QString& value) { setValue(BeforeDescription, storedText(value)); }
    QString afterDescription() const { return textValue(AfterDescription); }
    void setAfterDescription(const QString& value) { setValue(AfterDescription, storedText(value)); }
    QString beforeAssignee() const { return textValue(BeforeAssignee); }
    void setBeforeAssignee(const QString& value) { setValue(BeforeAssignee, storedText(value)); }
    QString afterAssignee() const { return textValue(AfterAssignee); }
    void setAfterAssignee(const QString& value) { setValue(AfterAssignee, storedText(value)); }
    bool wasAIExtracted() const { return boolValue(WasAIExtracted); }
    void setWasAIExtracted(bool value) { setValue(WasAIExtracted, value); }
    QDateTime editedAt() const { return dateValue(EditedAt); }
    void setEditedAt(const QDateTime& value) { setValue(EditedAt, value); }
};

}  // namespace tanvo
