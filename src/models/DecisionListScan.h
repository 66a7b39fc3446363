#pragma once

#include "models/MeetingValueRecords.h"
#include "platform/JsonListScan.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace tanvo {

// A stored list of decisions as `decodeJsonList<Decision>` reads it (the same lists accepted,
// the same decisions, answer fields split alike), read straight from its text where
// `Json::FlatListReader` is sure of it: the ledger reads every meeting's list, and building a
// JSON document of each was most of that read.
std::optional<QList<Decision>> readDecisionList(QStringView text);

// The scan of a stored list of decisions (`Json::ListScan`) that accepts exactly the lists
// `decodeJsonList<Decision>` accepts, reading an element's fields in this order: id,
// description, madeBy, context, createdAt (its seconds), isManual. For their number without
// making any.
const Json::ListScan& decisionListScan();

}  // namespace tanvo
