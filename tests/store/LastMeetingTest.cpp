// "Last meeting" of clients and contacts counts only the meetings that have taken place: a
// meeting scheduled ahead of now is counted among the meetings but is never the last one met.
// Every case runs through each way the figures are written (a client's recount, the recount of
// all clients, a contact's sync from a meeting, the contacts' rebuild and their recount), over
// meetings dated relative to a pinned now. Add a case as a row of meeting offsets in hours.
#include "StoreFixture.h"
#include "models/Client.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "store/ClientService.h"
#include "store/ContactService.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

using namespace tanvo;

namespace {

const QDateTime now(QDate(2026, 6, 10), QTime(15, 0), QTimeZone::utc());

struct Case {
    const char* name;
    std::vector<int> hoursFromNow;  // one meeting each; a negative offset lies in the past
    std::optional<int> lastHours;   // the expected last meeting, none when nothing has taken place
};

const Case cases[] = {
    {"one past meeting", {-72}, -72},
    {"one meeting three days ahead", {72}, std::nullopt},
    {"a past one and one ahead", {-240, 72}, -240},
    {"the latest of the past ones", {-240, -2, 24, 300}, -2},
    {"a meeting starting now has taken place", {0, 1}, 0},
    {"no meeting", {}, std::nullopt},
};

struct PinnedNow {
    PinnedNow() { Dates::setNowForTesting(now); }
    ~PinnedNow() { Dates::setNowForTesting(std::nullopt); }
};

struct Fixture : test::StoreFixture {
    PinnedNow pinned;
    ClientService clients;
    ContactService contacts{AddressBook(QStringList())};
    std::shared_ptr<Client> client = insert(Client::create(QStringLiteral("Acme"), {}, {}, {}));
    QList<std::shared_ptr<Meeting>> meetings;

    explicit Fixture(const Case& c)
    {
        clients.setModelContext(&context());
        contacts.setModelContext(&context());
        for (int hours : c.hoursFromNow) {
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync"), now.addSecs(hours * 3600),
                                           now.addSecs(hours * 3600 + 1800), MeetingStatus::scheduled,
                                           {QStringLiteral("Ann Lee")}, {}, {});
            meeting->setClientId(client->id());
            meeting->setClientName(client->name());
            meetings.append(insert(meeting));
        }
        context().save();
    }
};

std::optional<QDateTime> expected(const Case& c)
{
    return c.lastHours ? std::optional(now.addSecs(*c.lastHours * 3600)) : std::nullopt;
}

}  // namespace

TEST(LastMeeting, ClientsCountEveryMeetingButTheLastIsTheLatestHeld)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture one(c);
        one.clients.refreshClientStats(one.client);
        EXPECT_EQ(one.client->meetingCount(), qint64(c.hoursFromNow.size()));
        EXPECT_EQ(one.client->lastMeetingAt(), expected(c));

        one.client->setLastMeetingAt(now.addDays(400));
        one.clients.refreshAllClientStats();
        EXPECT_EQ(one.client->meetingCount(), qint64(c.hoursFromNow.size()));
        EXPECT_EQ(one.client->lastMeetingAt(), expected(c));
    }
}

TEST(LastMeeting, ContactsLastMetIsTheLatestHeldWhicheverWayItIsCounted)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Fixture synced(c);
            synced.contacts.syncMeetingParticipants(synced.meetings);
            const auto ann = synced.contacts.findContactByName(QStringLiteral("ann lee"));
            if (c.hoursFromNow.empty()) {
                EXPECT_FALSE(ann);
            } else {
                ASSERT_TRUE(ann);
                EXPECT_EQ(ann->lastMeetingAt(), expected(c)) << "sync";
            }
        }
        Fixture counted(c);
        auto ann = counted.insert(Contact::create(QStringLiteral("Ann Lee"), {}, {}, {}, QStringLiteral("manual")));
        counted.context().save();
        counted.contacts.refreshContactStats();
        EXPECT_EQ(ann->meetingCount(), qint64(c.hoursFromNow.size()));
        EXPECT_EQ(ann->lastMeetingAt(), expected(c)) << "recount";

        ann->setLastMeetingAt(now.addDays(400));
        QCoro::waitFor(counted.contacts.rebuildFromMeetings());
        EXPECT_EQ(ann->meetingCount(), qint64(c.hoursFromNow.size()));
        EXPECT_EQ(ann->lastMeetingAt(), expected(c)) << "rebuild";
    }
}
