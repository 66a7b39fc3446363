#include "models/ActionItemListScan.h"

namespace tanvo {

const Json::ListScan& actionItemListScan()
{
    // The fields and rules of `fromJson(…, ActionItem&)` (MeetingValueRecords.cpp).
    static const Json::ListScan scan{{"id", Json::FieldKind::uuid, true},
                                     {"description", Json::FieldKind::text, true},
                                     {"assignee", Json::FieldKind::text, false},
                                     {"isCompleted", Json::FieldKind::boolean, true},
                                     {"createdAt", Json::FieldKind::number, true},
                                     {"completedAt", Json::FieldKind::number, false},
                                     {"sentToEmails", Json::FieldKind::textList, true},
                                     {"dueDate", Json::FieldKind::number, false},
                                     {"priorityRaw", Json::FieldKind::text, false},
                                     {"notes", Json::FieldKind::text, false},
                                     {"isUserCuratedRaw", Json::FieldKind::boolean, false}};
    return scan;
}

}  // namespace tanvo
