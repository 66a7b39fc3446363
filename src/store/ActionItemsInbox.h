#pragma once

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;

// The hidden "Personal Tasks" meeting that holds action items belonging to no meeting. Its
// identifier is kept under "actionItems.inboxMeetingID"; its `location` carries the marker
// "__parlwise.inbox__", by which it is found again when the key is missing or stale.
namespace ActionItemsInbox {

inline constexpr auto settingsKey = "actionItems.inboxMeetingID";
inline constexpr auto locationMarker = "__parlwise.inbox__";

std::optional<QUuid> storedActionItemsInboxMeetingID();
// Finds the inbox (by the stored identifier, then by the marker) or creates it. Never null.
std::shared_ptr<Meeting> fetchOrCreateActionItemsInboxMeeting(DataContext& context);
bool isActionItemsInboxMeeting(const Meeting& meeting);
// The same with the stored identifier given: a pass over thousands of meetings reads the
// setting once (`storedActionItemsInboxMeetingID()`), not once for each meeting.
bool isActionItemsInboxMeeting(const Meeting& meeting, const std::optional<QUuid>& storedID);
// The same test on a meeting's stored identifier and location, read without its record.
bool isActionItemsInboxMeeting(const QUuid& id, const QString& location, const std::optional<QUuid>& storedID);

}  // namespace ActionItemsInbox
}  // namespace tanvo
