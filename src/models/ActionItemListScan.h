#pragma once

#include "models/MeetingValueRecords.h"
#include "platform/JsonListScan.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace tanvo::Json {
class FlatListReader;
}

namespace tanvo {

// The scan of a stored list of action items (`Json::ListScan`) that accepts exactly the lists
// `decodeJsonList<ActionItem>` accepts, reading an element's fields in this order: id,
// description, assignee, isCompleted, createdAt, completedAt, sentToEmails, dueDate,
// priorityRaw, notes, isUserCuratedRaw (dates as their seconds). For their number, or a few of
// their fields, over thousands of meetings without making every item.
const Json::ListScan& actionItemListScan();
// The flat list reader of the same fields, for reading them straight from a list's text where
// it is sure of the list (`Json::FlatListReader`), the scan deciding the others.
const Json::FlatListReader& actionItemFlatListReader();

// A stored list of action items as `decodeJsonList<ActionItem>` reads it (the same lists
// accepted, the same items), read straight from its text where `Json::FlatListReader` is sure
// of it: the Action Items page reads every meeting's list.
std::optional<QList<ActionItem>> readActionItemList(QStringView text);
// The number of items of a stored list `decodeJsonList<ActionItem>` reads; none for a list it
// refuses. Makes no item.
std::optional<qsizetype> countActionItemList(QStringView text);

}  // namespace tanvo
