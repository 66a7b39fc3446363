// The recounts of every contact and every client over a store large enough that its meetings are
// read on a worker: the call returns before the figures are in (the window stays free), and the
// figures then are those of the recount on the main thread: each meeting counted once for each
// name it lists (in any letter case), the last meeting the latest one held by now.
#include "StoreFixture.h"
#include "models/Client.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "store/BackgroundRead.h"
#include "store/ClientService.h"
#include "store/ContactService.h"
#include "support/FullThreadPool.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace tanvo;

namespace {

const QDateTime now(QDate(2026, 6, 10), QTime(15, 0), QTimeZone::utc());

struct Fixture : test::StoreFixture {
    ClientService clients;
    ContactService contacts{AddressBook(QStringList())};
    std::shared_ptr<Client> acme = insert(Client::create(QStringLiteral("Acme"), {}, {}, {}));
    std::shared_ptr<Client> bravo = insert(Client::create(QStringLiteral("Bravo"), {}, {}, {}));
    std::shared_ptr<Contact> ann = insert(Contact::create(QStringLiteral("Ann Lee"), {}, {}, {}, QStringLiteral("manual")));
    std::shared_ptr<Contact> bo = insert(Contact::create(QStringLiteral("Bo Chen"), {}, {}, {}, QStringLiteral("manual")));
    std::shared_ptr<Contact> nobody = insert(Contact::create(QStringLiteral("Cy Nobody"), {}, {}, {}, QStringLiteral("manual")));

    Fixture()
    {
        Dates::setNowForTesting(now);
        clients.setModelContext(&context());
        contacts.setModelContext(&context());
        // Meeting i lies i hours back; every third is Acme's, every seventh Bravo's; Ann takes
        // part in the even ones (once written "ANN LEE", listed twice), Bo in every fifth, and
        // the last meeting lies a day ahead.
        for (int i = 0; i < meetingCount; ++i) {
            const QDateTime start = i == meetingCount - 1 ? now.addDays(1) : now.addSecs(-3600LL * (i + 1));
            QStringList people;
            if (i % 2 == 0)
                people << (i == 4 ? QStringLiteral("ANN LEE") : QStringLiteral("Ann Lee"));
            if (i == 8)
                people << QStringLiteral("Ann Lee");
            if (i % 5 == 0)
                people << QStringLiteral("Bo Chen");
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync %1").arg(i), start, start.addSecs(1800),
                                           MeetingStatus::completed, people, {}, {});
            if (i % 3 == 0)
                meeting->setClientId(acme->id());
            else if (i % 7 == 0)
                meeting->setClientId(bravo->id());
            insert(meeting);
        }
        context().save();
    }
    ~Fixture() { Dates::setNowForTesting(std::nullopt); }

    static constexpr int meetingCount = int(BackgroundRead::minimumRecords) + 200;
};

int countWhere(const std::function<bool(int)>& test)
{
    int count = 0;
    for (int i = 0; i < Fixture::meetingCount; ++i)
        count += test(i) ? 1 : 0;
    return count;
}

}  // namespace

TEST(PeopleFiguresReadOnWorker, ContactsAreRecountedFromAWorkerRead)
{
    Fixture fixture;
    // With the pool held, a read handed to a worker cannot be done before the call returns.
    test::HeldThreadPool pool;
    QCoro::Task<void> recount = fixture.contacts.refreshContactStatsInBackground();
    EXPECT_FALSE(recount.isReady()) << "the meetings were read on the main thread";
    pool.release();
    QCoro::waitFor(std::move(recount));

    EXPECT_EQ(fixture.ann->meetingCount(), countWhere([](int i) { return i % 2 == 0; }));
    EXPECT_EQ(fixture.bo->meetingCount(), countWhere([](int i) { return i % 5 == 0; }));
    EXPECT_EQ(fixture.nobody->meetingCount(), 0);
    // Ann's latest meeting is the first one, an hour back; Bo's is too (the one ahead is neither's
    // unless it lists them).
    EXPECT_EQ(fixture.ann->lastMeetingAt(), now.addSecs(-3600));
    EXPECT_EQ(fixture.bo->lastMeetingAt(), now.addSecs(-3600));
    EXPECT_FALSE(fixture.nobody->lastMeetingAt());
    EXPECT_FALSE(fixture.context().hasChanges()) << "the figures are saved";

    // The recount on the main thread agrees.
    const qint64 annCount = fixture.ann->meetingCount();
    fixture.ann->setMeetingCount(0);
    fixture.contacts.refreshContactStats();
    EXPECT_EQ(fixture.ann->meetingCount(), annCount);
}

TEST(PeopleFiguresReadOnWorker, ClientsAreRecountedFromAWorkerRead)
{
    Fixture fixture;
    fixture.acme->setLastMeetingAt(now.addDays(400));
    fixture.context().save();
    // With the pool held, a read handed to a worker cannot be done before the call returns.
    test::HeldThreadPool pool;
    QCoro::Task<void> recount = fixture.clients.refreshAllClientStatsInBackground();
    EXPECT_FALSE(recount.isReady()) << "the meetings were read on the main thread";
    pool.release();
    QCoro::waitFor(std::move(recount));

    const int acmeCount = countWhere([](int i) { return i % 3 == 0; });
    const int bravoCount = countWhere([](int i) { return i % 3 != 0 && i % 7 == 0; });
    EXPECT_EQ(fixture.acme->meetingCount(), acmeCount);
    EXPECT_EQ(fixture.bravo->meetingCount(), bravoCount);
    // Acme's latest is meeting 0, an hour back; Bravo's first is meeting 7.
    EXPECT_EQ(fixture.acme->lastMeetingAt(), now.addSecs(-3600));
    EXPECT_EQ(fixture.bravo->lastMeetingAt(), now.addSecs(-3600 * 8));
    EXPECT_FALSE(fixture.context().hasChanges()) << "the figures are saved";

    fixture.bravo->setMeetingCount(0);
    fixture.clients.refreshAllClientStats();
    EXPECT_EQ(fixture.bravo->meetingCount(), bravoCount);
}
