/*
 * Builds the description of a chat session's stored fields and their defaults, which each session
 * passes to its `Record` base. The list has the same order as the `Field` enum in the header,
 * which the accessors use, so change both together.
 */
#include "models/MeetingChatSession.h"

namespace tanvo {

const RecordType& MeetingChatSession::schema()
{
    // Initialized once, on the first call. The last lambda must not run during that
    // initialization, because the constructor calls `schema()` again.
    static const RecordType type{
        QStringLiteral("MeetingChatSession"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("title"), QStringLiteral("New Chat")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
            optionalUuidField(QStringLiteral("meetingId")),
            optionalTextField(QStringLiteral("meetingTitle")),
            optionalUuidField(QStringLiteral("noteId")),
            optionalTextField(QStringLiteral("noteTitle")),
            boolField(QStringLiteral("isGlobalChat"), true),
            textField(QStringLiteral("sessionTypeRaw"), QStringLiteral("global")),
            textField(QStringLiteral("messagesJSON"), QStringLiteral("[]")),
        },
        {},
        [] { return std::make_shared<MeetingChatSession>(); }};
    return type;
}

MeetingChatSession::MeetingChatSession() : Record(schema()) {}

}  // namespace tanvo
