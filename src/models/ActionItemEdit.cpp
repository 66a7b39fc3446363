/*
 * Describes the edit record to the record store and builds filled instances of it. The schema
 * supplies the stored fields with their defaults, the constructor hands that schema to the Record
 * base, and the factory then overwrites each default through the setters.
 */
#include "models/ActionItemEdit.h"

namespace tanvo {

const RecordType& ActionItemEdit::schema()
{
    // The nine entries stand in the order of the Field enum in the header, whose values the
    // accessors pass to Record, so a new field needs the same place in both. The factory is only
    // stored here; running it during this initialisation would re-enter schema() through the
    // constructor.
    static const RecordType type{
        QStringLiteral("ActionItemEdit"),
        {
            uuidField(QStringLiteral("id")),
            uuidField(QStringLiteral("meetingId")),
            uuidField(QStringLiteral("actionItemId")),
            textField(QStringLiteral("beforeDescription")),
            textField(QStringLiteral("afterDescription")),
            textField(QStringLiteral("beforeAssignee")),
            textField(QStringLiteral("afterAssignee")),
            boolField(QStringLiteral("wasAIExtracted"), true),
            dateField(QStringLiteral("editedAt")),
        },
        {},
        [] { return std::make_shared<ActionItemEdit>(); }};
    return type;
}

ActionItemEdit::ActionItemEdit() : Record(schema()) {}

std::shared_ptr<ActionItemEdit> ActionItemEdit::make(const QUuid& id, const QUuid& meetingId, const QUuid& actionItemId,
                                                     const QString& beforeDescription, const QString& afterDescription,
                                                     const QString& beforeAssignee, const QString& afterAssignee,
                                                     bool wasAIExtracted, const QDateTime& editedAt)
{
    // Construction fills the defaults first, so the fresh UUIDs made there are replaced by the
    // arguments below.
    auto edit = std::make_shared<ActionItemEdit>();
    edit->setId(id);
    edit->setMeetingId(meetingId);
    edit->setActionItemId(actionItemId);
    edit->setBeforeDescription(beforeDescription);
    edit->setAfterDescription(afterDescription);
    edit->setBeforeAssignee(beforeAssignee);
    edit->setAfterAssignee(afterAssignee);
    edit->setWasAIExtracted(wasAIExtracted);
    edit->setEditedAt(editedAt);
    return edit;
}

}  // namespace tanvo
