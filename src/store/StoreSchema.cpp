/*
 * Lists the record types that the application's store holds and gives the list a schema version,
 * both returned by value. The entries are pointers to the objects that the `schema()` functions
 * return, not copies. `VectorDBService` compares such pointers by address to tell documents from
 * other types, so `schema()` must give the same object on each call.
 */
#include "store/DataController.h"

#include "models/ActionItemEdit.h"
#include "models/CustomPersona.h"
#include "models/MeetingTemplate.h"
#include "models/MosswickNote.h"
#include "models/VectorDocument.h"
#include "models/ChatRecords.h"
#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MeetingChatSession.h"
#include "models/ModelSettings.h"
#include "models/Project.h"

namespace tanvo {

StoreSchema applicationStoreSchema()
{
    StoreSchema schema;
    schema.types = {
        &SDChatSession::schema(),
        &SDChatMessage::schema(),
        &ModelSettings::schema(),
        &ServerRequestLog::schema(),
        &VectorDocument::schema(),
        &CustomPersona::schema(),
        &MosswickNote::schema(),
        &Meeting::schema(),
        &Client::schema(),
        &Contact::schema(),
        &CustomMeetingTemplate::schema(),
        &MeetingChatSession::schema(),
        &BookChatSession::schema(),
        &BookChatMessageEntity::schema(),
        &Project::schema(),
        &Commitment::schema(),
        &ActionItemEdit::schema(),
    };
    schema.version = QStringLiteral("1.0.0");
    return schema;
}

}  // namespace tanvo
