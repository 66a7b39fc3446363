// Client linking and statistics over a real store: whole-word automatic links (longest name
// first, short names never), assignment and its statistics, rename and delete.
#include "store/ClientService.h"

#include "StoreFixture.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/SqliteDatabase.h"
#include "store/VectorDBService.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// The meeting is built in memory with a fresh random id and isn't stored; a test that needs it in
// the store passes it to the fixture's insert. Leaving out the transcript keeps it empty, so only
// the title can match a client name.
std::shared_ptr<Meeting> meetingWithText(const QString& title, const QString& transcript = {})
{
    auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    meeting->setTranscript(transcript);
    return meeting;
}

// The base class is built before the service member and destroyed after it, so the context handed
// over in the constructor exists for the service's whole life.
struct ClientFixture : test::StoreFixture {
    ClientService service;
    ClientFixture() { service.setModelContext(&context()); }
    // Inserts without saving; the tests call save on the context once their records are in place.
    std::shared_ptr<Client> client(const QString& name)
    {
        return insert(Client::create(name, {}, {}, {}));
    }
};

}  // namespace

TEST(ClientWholeWord, LettersAndNumbersBoundWordsNothingElseDoes)
{
    // Underscores and punctuation end a word, digits don't: "_acme-" matches, "acme2" doesn't. A
    // rejected hit must not stop the search: in "aaa aa" the hits at 0 and 1 touch another letter,
    // and only the one at 4 counts. The "café" row writes the accent in the text as a separate
    // combining mark, which must still match. An empty word matches nothing.
    const struct {
        const char* word;
        const char* text;
        bool found;
    } cases[] = {
        {"acme", "met acme's team", true},
        {"acme", "(acme)", true},
        {"acme", "acmecorp", false},
        {"acme", "acme2", false},
        {"acme", "acmecorp, then acme", true},
        {"acme", "xacme_", false},
        {"acme", "_acme-", true},
        {"acme", "", false},
        {"", "acme", false},
        {"café", "cafe\u0301 time", true},
        {"aa", "aaa aa", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " in " + c.text);
        EXPECT_EQ(ClientService::containsWholeWord(QString::fromUtf8(c.word), QString::fromUtf8(c.text)), c.found);
    }
}

TEST(ClientAutoLink, PrefersLongerNamesAndNeverUsesShortOnes)
{
    ClientFixture fixture;
    const auto acme = fixture.client(QStringLiteral("Acme"));
    const auto acmeCorp = fixture.client(QStringLiteral("Acme Corp"));
    // This name and the blank one below are stored so that a wrong match is possible at all.
    fixture.client(QStringLiteral("Al"));
    fixture.client(QStringLiteral("   "));
    fixture.context().save();

    // Both stored names occur here as whole words, and the shorter was inserted first, so taking
    // the first match would give the wrong client. The title matches neither, which leaves the
    // transcript, and the capitals show that case is ignored.
    const auto corpMeeting = fixture.insert(meetingWithText(QStringLiteral("Sync"), QStringLiteral("Notes from ACME CORP review")));
    EXPECT_EQ(fixture.service.autoLinkMeeting(corpMeeting), acmeCorp);
    // The meeting takes the client's own spelling, not the capitals found in the text.
    EXPECT_EQ(corpMeeting->clientName(), QStringLiteral("Acme Corp"));
    EXPECT_EQ(acmeCorp->meetingCount(), 1);

    const auto incMeeting = fixture.insert(meetingWithText(QStringLiteral("Acme Inc kickoff")));
    EXPECT_EQ(fixture.service.autoLinkMeeting(incMeeting), acme);

    const auto alMeeting = fixture.insert(meetingWithText(QStringLiteral("Call with Al")));
    EXPECT_EQ(fixture.service.autoLinkMeeting(alMeeting), nullptr);
    EXPECT_FALSE(alMeeting->clientId().has_value());

    // A meeting that already has a client is never relinked.
    EXPECT_EQ(fixture.service.autoLinkMeeting(incMeeting), nullptr);
    // A null result also means that no client matched, so the stored id is checked to show that
    // the earlier link survived.
    EXPECT_EQ(incMeeting->clientId(), acme->id());

    const auto blank = fixture.insert(meetingWithText(QStringLiteral("  "), QStringLiteral("\n")));
    EXPECT_EQ(fixture.service.autoLinkMeeting(blank), nullptr);
}

TEST(ClientStatistics, AssignmentRefreshesBothClientsAndCountsCreationDates)
{
    ClientFixture fixture;
    const auto a = fixture.client(QStringLiteral("Alpha"));
    const auto b = fixture.client(QStringLiteral("Beta"));
    const QDateTime start(QDate(2026, 5, 1), QTime(10, 0), QTimeZone::utc());
    auto first = fixture.insert(meetingWithText(QStringLiteral("one")));
    first->setStartTime(start);
    // No start time is set on this one, so its creation time is what counts as its date.
    auto second = fixture.insert(meetingWithText(QStringLiteral("two")));
    fixture.context().save();

    fixture.service.assignMeeting(a, first);
    fixture.service.assignMeeting(a, second);
    EXPECT_EQ(a->meetingCount(), 2);
    // The creation time depends on the clock when the test runs and may fall on either side of the
    // fixed start, hence the maximum.
    EXPECT_EQ(a->lastMeetingAt(), std::max(start, second->createdAt()));
    const auto listed = fixture.service.meetingsForClient(*a);
    ASSERT_EQ(listed.size(), 2);

    // Moving a meeting recounts the client it leaves as well as the one it joins: Alpha goes from
    // 2 to 1, Beta from 0 to 1.
    fixture.service.assignMeeting(b, first);
    EXPECT_EQ(a->meetingCount(), 1);
    EXPECT_EQ(b->meetingCount(), 1);
    EXPECT_EQ(b->lastMeetingAt(), start);

    // A null client unlinks the meeting. Beta has none left, so its last date is cleared, not
    // kept.
    fixture.service.assignMeeting(nullptr, first);
    EXPECT_EQ(b->meetingCount(), 0);
    EXPECT_FALSE(b->lastMeetingAt().has_value());
    EXPECT_TRUE(first->clientName().isEmpty());

    // A deliberately false figure: Beta has no meetings, so only a real recount brings 9 back to
    // 0.
    b->setMeetingCount(9);
    fixture.service.refreshAllClientStats();
    EXPECT_EQ(b->meetingCount(), 0);
    EXPECT_EQ(a->meetingCount(), 1);
}

TEST(ClientEditing, RenameCarriesTheNameIntoMeetingsAndDeleteUnlinksThem)
{
    ClientFixture fixture;
    const auto client = fixture.client(QStringLiteral("Initech"));
    auto meeting = fixture.insert(meetingWithText(QStringLiteral("m")));
    fixture.context().save();
    fixture.service.assignMeeting(client, meeting);
    // Read after the assignment, so that only the renames lie between this value and the later
    // comparison.
    const QDateTime meetingUpdated = meeting->updatedAt();

    const QDateTime before = client->updatedAt();
    // A blank name and an unchanged one are both ignored, which the untouched update time shows.
    fixture.service.renameClient(client, QStringLiteral("   "));
    fixture.service.renameClient(client, QStringLiteral("Initech"));
    EXPECT_EQ(client->updatedAt(), before);

    fixture.service.renameClient(client, QStringLiteral("  Globex "));
    EXPECT_EQ(client->name(), QStringLiteral("Globex"));
    EXPECT_EQ(meeting->clientName(), QStringLiteral("Globex"));
    // Copying the new name into a meeting doesn't count as an edit of that meeting.
    EXPECT_EQ(meeting->updatedAt(), meetingUpdated);

    VectorDBService::shared().addDocument(QStringLiteral("Globex account notes"), QStringLiteral("client:") + uuidText(client->id()));
    // Filed under an unrelated id, this document must outlive the deletion; it is the one category
    // expected to remain.
    VectorDBService::shared().addDocument(QStringLiteral("Other notes"), QStringLiteral("client:") + uuidText(QUuid::createUuid()));
    fixture.service.deleteClient(client);
    EXPECT_EQ(VectorDBService::shared().countInCategory(QStringLiteral("client:") + uuidText(client->id())), 0);
    EXPECT_EQ(VectorDBService::shared().allCategories().size(), 1);
    EXPECT_EQ(fixture.context().fetchCount<Client>(), 0);
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 1);
    EXPECT_FALSE(meeting->clientId().has_value());
    EXPECT_TRUE(meeting->clientName().isEmpty());
}

TEST(ClientWithoutContext, ChangesTheMeetingButSavesNothing)
{
    ClientService service;
    auto client = Client::create(QStringLiteral("Acme"), {}, {}, {});
    auto meeting = meetingWithText(QStringLiteral("Acme"));
    // The title equals the client's name, but without a context there are no stored clients to
    // search.
    EXPECT_EQ(service.autoLinkMeeting(meeting), nullptr);
    service.assignMeeting(client, meeting);
    EXPECT_EQ(meeting->clientId(), client->id());
    EXPECT_TRUE(service.meetingsForClient(*client).isEmpty());
}

// While the meetings cannot be read, deleting a client would leave meetings tagged with a client
// that no longer exists, and recounting would zero real figures: both keep the stored state.
TEST(ClientUnreadableMeetings, DeleteAndRecountsChangeNothing)
{
    ClientFixture fixture;
    const auto client = fixture.client(QStringLiteral("Initech"));
    auto meeting = fixture.insert(meetingWithText(QStringLiteral("m")));
    fixture.context().save();
    fixture.service.assignMeeting(client, meeting);
    ASSERT_EQ(client->meetingCount(), 1);
    const auto lastMeeting = client->lastMeetingAt();

    auto& database = fixture.controller->container().database();
    // With its table renamed, reading meetings fails while clients can still be read and counted.
    database.execute(QStringLiteral("ALTER TABLE \"Meeting\" RENAME TO \"MeetingAway\""));
    fixture.service.refreshClientStats(client);
    fixture.service.refreshAllClientStats();
    EXPECT_EQ(client->meetingCount(), 1);
    EXPECT_EQ(client->lastMeetingAt(), lastMeeting);
    fixture.service.deleteClient(client);
    EXPECT_EQ(fixture.context().fetchCount<Client>(), 1);
    // The same deletion now succeeds, so it was the unreadable table that held it back before.
    database.execute(QStringLiteral("ALTER TABLE \"MeetingAway\" RENAME TO \"Meeting\""));

    EXPECT_EQ(meeting->clientId(), client->id());
    fixture.service.deleteClient(client);
    EXPECT_EQ(fixture.context().fetchCount<Client>(), 0);
    EXPECT_FALSE(meeting->clientId().has_value());
}
