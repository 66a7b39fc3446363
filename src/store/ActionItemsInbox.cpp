/*
 * Lookup, creation and recognition of the one meeting that stands in as inbox. Two marks identify
 * it, an identifier in the user settings and a marker in the record's location, and either is
 * enough. Finding tries the identifier first, then the marker, and creates a record when both give
 * nothing; the recognition overloads all end in one test on plain values.
 */
#include "store/ActionItemsInbox.h"

#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

namespace tanvo::ActionItemsInbox {
namespace {

// A failed read gives null just as no match does, so the caller goes on to its next step instead
// of handling an error.
std::shared_ptr<Meeting> firstMeeting(DataContext& context, const QString& field, const QVariant& value)
{
    try {
        const auto found = context.fetch<Meeting>(FetchDescriptor().whereEqual(field, value).limitTo(1));
        return found.isEmpty() ? nullptr : found.front();
    } catch (const StoreError&) {
        return nullptr;
    }
}

}  // namespace

std::optional<QUuid> storedActionItemsInboxMeetingID()
{
    const auto text = UserDefaults::standard().optionalString(QString::fromLatin1(settingsKey));
    return text ? uuidFromText(*text) : std::nullopt;
}

std::shared_ptr<Meeting> fetchOrCreateActionItemsInboxMeeting(DataContext& context)
{
    if (const auto stored = storedActionItemsInboxMeetingID()) {
        if (auto meeting = firstMeeting(context, QStringLiteral("id"), *stored))
            return meeting;
    }
    if (auto meeting = firstMeeting(context, QStringLiteral("location"), QString::fromLatin1(locationMarker))) {
        // Writing the identifier back lets the next call succeed at its first lookup.
        UserDefaults::standard().setValue(QString::fromLatin1(settingsKey), uuidText(meeting->id()));
        return meeting;
    }
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Personal Tasks"), std::nullopt, std::nullopt,
                                   MeetingStatus::scheduled, {}, QString(), {});
    // Set before the insert and save, so that the record is stored with its marker.
    meeting->setLocation(QString::fromLatin1(locationMarker));
    context.insert(meeting);
    try {
        context.save();
    } catch (const StoreError&) {
        // The inbox stays inserted and is written by the next successful save.
    }
    UserDefaults::standard().setValue(QString::fromLatin1(settingsKey), uuidText(meeting->id()));
    return meeting;
}

bool isActionItemsInboxMeeting(const Meeting& meeting)
{
    return isActionItemsInboxMeeting(meeting, storedActionItemsInboxMeetingID());
}

bool isActionItemsInboxMeeting(const Meeting& meeting, const std::optional<QUuid>& storedID)
{
    return isActionItemsInboxMeeting(meeting.id(), meeting.location(), storedID);
}

bool isActionItemsInboxMeeting(const QUuid& id, const QString& location, const std::optional<QUuid>& storedID)
{
    if (storedID && *storedID == id)
        return true;
    // Reached also when a different identifier is stored: a meeting carrying the marker still
    // counts.
    return location == QLatin1String(locationMarker);
}

}  // namespace tanvo::ActionItemsInbox
