#pragma once

#include "platform/JsonListScan.h"

namespace tanvo {

// The scan of a stored list of action items (`Json::ListScan`) that accepts exactly the lists
// `decodeJsonList<ActionItem>` accepts, reading an element's fields in this order: id,
// description, assignee, isCompleted, createdAt, completedAt, sentToEmails, dueDate,
// priorityRaw, notes, isUserCuratedRaw (dates as their seconds). For their number, or a few of
// their fields, over thousands of meetings without making every item.
const Json::ListScan& actionItemListScan();

}  // namespace tanvo
