// The inbox meeting: created once, found again by its stored identifier or by its marker.
#include "store/ActionItemsInbox.h"

#include "StoreFixture.h"
#include "models/Meeting.h"
#include "platform/Ids.h"

#include <gtest/gtest.h>

using namespace tanvo;

TEST(ActionItemsInbox, CreatedOnceThenFoundByItsIdentifier)
{
    test::StoreFixture fixture;
    const auto inbox = ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(fixture.context());
    EXPECT_EQ(inbox->title(), QStringLiteral("Personal Tasks"));
    EXPECT_EQ(inbox->location(), QStringLiteral("__parlwise.inbox__"));
    EXPECT_EQ(inbox->statusRaw(), QStringLiteral("scheduled"));
    // The call itself writes the new meeting's identifier under this key, as uuidText spells it;
    // the comparison is on that text.
    EXPECT_EQ(fixture.defaults.optionalString(QStringLiteral("actionItems.inboxMeetingID")), std::optional(uuidText(inbox->id())));
    // This inbox has both the stored identifier and the marker, so either would find it; the count
    // of 1 below shows that the second call inserted nothing.
    EXPECT_EQ(ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(fixture.context()), inbox);
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 1);
    EXPECT_TRUE(ActionItemsInbox::isActionItemsInboxMeeting(*inbox));
}

TEST(ActionItemsInbox, StaleOrBadKeysFallBackToTheMarker)
{
    test::StoreFixture fixture;
    // The title differs from the "Personal Tasks" of a created inbox, so only the location can
    // mark this meeting as one.
    auto marked = Meeting::create(QUuid::createUuid(), QStringLiteral("Mine"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, QStringLiteral("__parlwise.inbox__"), {});
    fixture.insert(marked);
    fixture.context().save();
    // Text that is no identifier can name no meeting, which leaves the marker as the only way to
    // find this one.
    fixture.defaults.setValue(QStringLiteral("actionItems.inboxMeetingID"), QStringLiteral("not-a-uuid"));
    EXPECT_EQ(ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(fixture.context()), marked);
    // Finding by marker also rewrites the key, replacing the bad text with the found meeting's
    // identifier.
    EXPECT_EQ(fixture.defaults.optionalString(QStringLiteral("actionItems.inboxMeetingID")), std::optional(uuidText(marked->id())));

    // Another meeting carrying the marker is still an inbox meeting.
    auto second = Meeting::create(QUuid::createUuid(), QStringLiteral("x"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, QStringLiteral("__parlwise.inbox__"), {});
    // This meeting was never inserted and the key names another, so its location alone decides.
    EXPECT_TRUE(ActionItemsInbox::isActionItemsInboxMeeting(*second));
    // One capital letter differs from the marker: the match is case-sensitive.
    auto ordinary = Meeting::create(QUuid::createUuid(), QStringLiteral("x"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, QStringLiteral("__Parlwise.inbox__"), {});
    EXPECT_FALSE(ActionItemsInbox::isActionItemsInboxMeeting(*ordinary));

    // A key naming a deleted meeting with no marker left: a new inbox replaces it.
    fixture.context().remove(marked);
    // The key still holds the removed meeting's identifier, and the two meetings made above were
    // never inserted, so neither way finds an inbox.
    fixture.context().save();
    const auto created = ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(fixture.context());
    EXPECT_NE(created->id(), marked->id());
    EXPECT_EQ(fixture.defaults.optionalString(QStringLiteral("actionItems.inboxMeetingID")), std::optional(uuidText(created->id())));
}
