// The contacts' rebuild from the meetings and their recount over a store of more contacts than
// are read on the main thread: the contacts' names, addresses and figures are then read on a
// worker and only the contacts that change are read as records. Each row of a table sets up one
// state of the store (figures out of date, two contacts of one name, contacts changed and left
// unsaved, a contact saved while the contacts are read) and the outcome must be the one of the
// recount that reads every contact. Add a row for each new way the contacts can change around a
// recount.
#include "StoreFixture.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "store/BackgroundRead.h"
#include "store/ContactService.h"
#include "platform/WorkerPool.h"
#include "support/FullThreadPool.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>

using namespace tanvo;

namespace {

const QDateTime now(QDate(2026, 6, 10), QTime(15, 0), QTimeZone::utc());
constexpr int contactCount = int(BackgroundRead::minimumRecords) + 200;
constexpr int meetingCount = 300;

// What every contact and meeting holds, by name: compared between two stores.
struct Outcome {
    QStringList contacts;
    QStringList meetings;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << outcome.contacts.join(u'\n').toStdString() << "\n--\n" << outcome.meetings.join(u'\n').toStdString();
}

struct Store : test::StoreFixture {
    ContactService service{AddressBook(QStringList())};

    // Person i lies in contacts; meeting m lists persons m, 2m and 7m (modulo the contacts),
    // "Newcomer m / 10", and gives an address to the first of them in every fifth meeting.
    // Every contact's figures are stored wrong; "Person 5" has a second contact, "PERSON 5".
    Store()
    {
        Dates::setNowForTesting(now);
        for (int i = 0; i < contactCount; ++i) {
            auto contact = insert(Contact::create(QStringLiteral("Person %1").arg(i), i % 3 == 0 ? QString() : QStringLiteral("p%1@x.io").arg(i),
                                                  {}, {}, QStringLiteral("manual")));
            contact->setMeetingCount(i % 4);
            if (i % 6 == 0)
                contact->setLastMeetingAt(now.addDays(-i));
        }
        insert(Contact::create(QStringLiteral("PERSON 5"), {}, {}, {}, QStringLiteral("manual")));
        for (int m = 0; m < meetingCount; ++m) {
            const QDateTime start = now.addSecs(-3600LL * (m + 1) + (m == 7 ? 86400 * 3 : 0));
            const QStringList people{QStringLiteral("Person %1").arg(m % contactCount), QStringLiteral("Person %1").arg(2 * m % contactCount),
                                     QStringLiteral("person %1").arg(7 * m % contactCount), QStringLiteral("Newcomer %1").arg(m / 10)};
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Meeting %1").arg(m), start, start.addSecs(1800),
                                           MeetingStatus::completed, people, {}, {});
            if (m % 5 == 0)
                meeting->setAttendeeEmail(QStringLiteral("given%1@x.io").arg(m), people.first());
            insert(meeting);
        }
        context().save();
        service.setModelContext(&context());
    }
    ~Store() { Dates::setNowForTesting(std::nullopt); }

    std::shared_ptr<Contact> contact(const QString& name)
    {
        for (const auto& contact : context().fetch<Contact>()) {
            if (contact->name() == name)
                return contact;
        }
        return nullptr;
    }

    Outcome outcome()
    {
        Outcome outcome;
        for (const auto& contact : context().fetch<Contact>()) {
            const auto last = contact->lastMeetingAt();
            outcome.contacts.append(QStringLiteral("%1 <%2> %3 %4 %5")
                                        .arg(contact->name(), contact->email())
                                        .arg(contact->meetingCount())
                                        .arg(last ? last->toString(Qt::ISODate) : QStringLiteral("-"), contact->notes()));
        }
        for (const auto& meeting : context().fetch<Meeting>())
            outcome.meetings.append(meeting->title() + u' ' + meeting->attendeeEmailsJSON());
        outcome.contacts.sort();
        outcome.meetings.sort();
        return outcome;
    }
};

struct Case {
    const char* name;
    // Done before the work starts.
    std::function<void(Store&)> before;
    // Done while the work waits for a worker: the rebuild for its read of the contacts, the
    // recount for its count of the meetings.
    std::function<void(Store&)> meanwhile;
};

void rename(Store& store, const QString& from, const QString& to, bool saved)
{
    store.contact(from)->setName(to);
    if (saved)
        store.context().save();
}

const QList<Case>& cases()
{
    static const QList<Case> table{
        {"figures out of date", {}, {}},
        {"a contact renamed and saved before", [](Store& s) { rename(s, QStringLiteral("Person 11"), QStringLiteral("Person 4"), true); }, {}},
        {"a contact renamed and left unsaved", [](Store& s) { rename(s, QStringLiteral("Person 13"), QStringLiteral("Person 2"), false); }, {}},
        {"a contact made and left unsaved",
         [](Store& s) { s.insert(Contact::create(QStringLiteral("Person 6"), QStringLiteral("six@x.io"), {}, {}, QStringLiteral("manual"))); },
         {}},
        {"a contact deleted and left unsaved", [](Store& s) { s.context().remove(s.contact(QStringLiteral("Person 14"))); }, {}},
        {"a contact renamed and saved while the contacts are read", {},
         [](Store& s) { rename(s, QStringLiteral("Person 17"), QStringLiteral("Person 8"), true); }},
        {"a contact given an address and saved while the contacts are read", {},
         [](Store& s) {
             s.contact(QStringLiteral("Person 9"))->setEmail(QStringLiteral("nine@x.io"));
             s.context().save();
         }},
        {"a contact made and saved while the contacts are read", {},
         [](Store& s) {
             s.insert(Contact::create(QStringLiteral("Newcomer 3"), QStringLiteral("three@x.io"), {}, {}, QStringLiteral("manual")));
             s.context().save();
         }},
        {"a contact renamed and left unsaved while the contacts are read", {},
         [](Store& s) { rename(s, QStringLiteral("Person 19"), QStringLiteral("Person 10"), false); }},
    };
    return table;
}

// The rebuild of `store`, with `meanwhile` done once the contacts were read on a worker and
// before the rebuild takes what was read.
void rebuild(Store& store, const std::function<void(Store&)>& meanwhile)
{
    // The rebuild starts at once and stops at the first read handed to a worker: the contacts'
    // (the meetings are too few to be read on a worker). Once the pool has done it, the answer
    // waits for this thread's event loop.
    std::optional<test::HeldThreadPool> pool(std::in_place);
    QCoro::Task<void> running = store.service.rebuildFromMeetings();
    pool.reset();
    ASSERT_TRUE(WorkerPool::shared()->waitForDone(60000));
    if (meanwhile)
        meanwhile(store);
    QCoro::waitFor(std::move(running));
}

}  // namespace

TEST(ContactsReadOnWorker, TheRecountSetsWhatARecountOfEveryContactSets)
{
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        Store store;
        if (row.before)
            row.before(store);
        {
            // The recount stops at its count on a worker; what is done meanwhile is then done
            // before the contacts are read.
            std::optional<test::HeldThreadPool> pool(std::in_place);
            QCoro::Task<void> recount = store.service.refreshContactStatsInBackground();
            if (row.meanwhile)
                row.meanwhile(store);
            pool.reset();
            QCoro::waitFor(std::move(recount));
        }
        const Outcome recounted = store.outcome();

        // Every contact's figures spoilt, then set again by the recount of every contact.
        for (const auto& contact : store.context().fetch<Contact>()) {
            contact->setMeetingCount(-1);
            contact->setLastMeetingAt(now.addYears(-30));
        }
        store.service.refreshContactStats();
        EXPECT_EQ(recounted, store.outcome());
    }
}

TEST(ContactsReadOnWorker, TheRebuildMakesWhatARebuildFromEveryContactMakes)
{
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        Store read;
        Store whole;
        // A contact left unsaved with a note makes a rebuild read every contact as a record.
        whole.contact(QStringLiteral("Person 1"))->setNotes(QStringLiteral("read whole"));
        read.contact(QStringLiteral("Person 1"))->setNotes(QStringLiteral("read whole"));
        read.context().save();
        for (Store* store : {&read, &whole}) {
            if (row.before)
                row.before(*store);
        }

        rebuild(read, row.meanwhile);
        rebuild(whole, row.meanwhile);
        EXPECT_EQ(read.outcome(), whole.outcome());
    }
}
