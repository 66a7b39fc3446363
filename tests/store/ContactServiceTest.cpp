// Contacts kept in step with meeting participants over a real store, and suggestions from vCard
// address-book files the test writes.
#include "store/ContactService.h"

#include "StoreFixture.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace tanvo;

namespace {

std::shared_ptr<Meeting> meetingWith(const QStringList& participants, bool calendar = false)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("m"), std::nullopt, std::nullopt,
                                   MeetingStatus::scheduled, participants, {}, {});
    meeting->setIsCalendarImport(calendar);
    return meeting;
}

// `count` cards "Person <n>" with identifier "id-<n>" and address "p<n>@example.com", from `first`.
QByteArray numberedCards(int count, int first = 0)
{
    QByteArray cards;
    for (int i = first; i < first + count; ++i) {
        const QByteArray number = QByteArray::number(i);
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:id-" + number + "\r\nFN:Person " + number + "\r\nEMAIL:p" + number
                 + "@example.com\r\nEND:VCARD\r\n";
    }
    return cards;
}

struct ContactFixture : test::StoreFixture {
    QString cards = folder + QStringLiteral("/people.vcf");
    ContactService service{AddressBook({cards})};
    ContactFixture()
    {
        service.setModelContext(&context());
    }
    void writeCards(const QByteArray& text)
    {
        QFile file(cards);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
};

}  // namespace

TEST(ContactMatching, NamesMatchByLowerCaseAndBlankNamesCreateNothing)
{
    ContactFixture fixture;
    EXPECT_EQ(fixture.service.findOrCreateContact(QStringLiteral(" \n "), QStringLiteral("a@b.c"), QStringLiteral("manual")), nullptr);
    const auto dana = fixture.service.findOrCreateContact(QStringLiteral(" Dana Scully "), std::nullopt, QStringLiteral("manual"));
    ASSERT_TRUE(dana);
    EXPECT_EQ(dana->name(), QStringLiteral("Dana Scully"));
    const auto again = fixture.service.findOrCreateContact(QStringLiteral("DANA scully"), QStringLiteral("dana@fbi.gov"), QStringLiteral("calendar"));
    EXPECT_EQ(again, dana);
    EXPECT_EQ(dana->email(), QStringLiteral("dana@fbi.gov"));
    EXPECT_EQ(dana->source(), QStringLiteral("manual"));
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 1);

    auto trailing = fixture.insert(Contact::create(QStringLiteral("Fox "), {}, {}, {}, QStringLiteral("manual")));
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Fox")), nullptr);
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("fox ")), nullptr);  // trimmed query, untrimmed stored name
    (void)trailing;
}

namespace {

// The contact a fetch of every contact finds for `name`: the first, in fetch order, whose name
// lower-cased (untrimmed) is the trimmed name lower-cased.
std::shared_ptr<Contact> firstFetchedNamed(DataContext& context, const QString& name)
{
    const QString key = Text::lowercased(Text::trimmed(name));
    if (key.isEmpty())
        return nullptr;
    for (const auto& contact : context.fetch<Contact>()) {
        if (Text::lowercased(contact->name()) == key)
            return contact;
    }
    return nullptr;
}

std::shared_ptr<Contact> saved(ContactFixture& fixture, const QString& name, const QString& email = {})
{
    auto contact = fixture.insert(Contact::create(name, email, {}, {}, QStringLiteral("manual")));
    fixture.context().save();
    return contact;
}

}  // namespace

// The look-ups by name find what a fetch of every contact finds, through the index of contacts
// by name as it follows the saves, as it reads a store saved before it, and with contacts
// inserted, edited or deleted and not yet saved. A case is a store made by `make` and the
// names looked up in it; add one as a row.
TEST(ContactMatching, LookUpsByNameFindWhatAFetchOfEveryContactFinds)
{
    Log::setSink([](const QString&) {});
    struct Case {
        const char* what;
        std::function<void(ContactFixture&)> make;
        QStringList names;
    };
    const Case cases[] = {
        {"letter case: the first stored wins; a stored trailing space is part of the name",
         [](ContactFixture& f) {
             saved(f, QStringLiteral("Ann"));
             saved(f, QStringLiteral("ANN"), QStringLiteral("ann@x.io"));
             saved(f, QStringLiteral("ann "), QStringLiteral("space@x.io"));
         },
         {QStringLiteral("ann"), QStringLiteral("ANN"), QStringLiteral(" ann\n"), QStringLiteral("ann "), QStringLiteral("an")}},
        {"the full Unicode lower case",
         [](ContactFixture& f) {
             saved(f, QStringLiteral("ÉLODIE Martin"), QStringLiteral("e@x.io"));
             saved(f, QStringLiteral("Straße"), QStringLiteral("s@x.io"));
             saved(f, QStringLiteral("İpek"), QStringLiteral("i@x.io"));
         },
         {QStringLiteral("élodie martin"), QStringLiteral("STRASSE"), QStringLiteral("STRAßE"), QStringLiteral("ipek"),
          QStringLiteral("i̇pek")}},
        {"an unsaved contact comes after the stored ones",
         [](ContactFixture& f) {
             saved(f, QStringLiteral("Bo"));
             f.insert(Contact::create(QStringLiteral("bo"), QStringLiteral("new@x.io"), {}, {}, QStringLiteral("manual")));
             f.insert(Contact::create(QStringLiteral("Cy"), QStringLiteral("cy@x.io"), {}, {}, QStringLiteral("manual")));
             f.insert(Contact::create(QStringLiteral("CY"), QStringLiteral("second@x.io"), {}, {}, QStringLiteral("manual")));
         },
         {QStringLiteral("bo"), QStringLiteral("cy")}},
        {"an unsaved rename, away from the name and into it before another",
         [](ContactFixture& f) {
             const auto gus = saved(f, QStringLiteral("Gus"));
             saved(f, QStringLiteral("Fay"), QStringLiteral("fay@x.io"));
             const auto dee = saved(f, QStringLiteral("Dee"), QStringLiteral("dee@x.io"));
             saved(f, QStringLiteral("DEE"), QStringLiteral("second@x.io"));
             gus->setName(QStringLiteral("FAY"));
             gus->setEmail(QStringLiteral("gus@x.io"));
             dee->setName(QStringLiteral("Eve"));
         },
         {QStringLiteral("fay"), QStringLiteral("gus"), QStringLiteral("dee"), QStringLiteral("eve")}},
        {"an unsaved deletion, an unsaved new contact deleted again",
         [](ContactFixture& f) {
             const auto hal = saved(f, QStringLiteral("Hal"), QStringLiteral("first@x.io"));
             saved(f, QStringLiteral("HAL"), QStringLiteral("second@x.io"));
             f.context().remove(hal);
             const auto max = f.insert(Contact::create(QStringLiteral("Max"), {}, {}, {}, QStringLiteral("manual")));
             f.context().remove(max);
         },
         {QStringLiteral("hal"), QStringLiteral("max")}},
        {"saved deletions and renames",
         [](ContactFixture& f) {
             const auto ray = saved(f, QStringLiteral("Ray"), QStringLiteral("ray@x.io"));
             saved(f, QStringLiteral("RAE"), QStringLiteral("rae@x.io"));
             ray->setName(QStringLiteral("rae"));
             f.context().save();
             const auto ida = saved(f, QStringLiteral("Ida"), QStringLiteral("first@x.io"));
             saved(f, QStringLiteral("IDA"), QStringLiteral("second@x.io"));
             const auto jo = saved(f, QStringLiteral("Jo"), QStringLiteral("jo@x.io"));
             f.context().remove(ida);
             jo->setName(QStringLiteral("ida"));
             f.context().save();
             const auto kim = saved(f, QStringLiteral("Kim"));
             kim->setName(QStringLiteral("Lou"));
             kim->setEmail(QStringLiteral("lou@x.io"));
             f.context().save();
         },
         {QStringLiteral("rae"), QStringLiteral("ray"), QStringLiteral("ida"), QStringLiteral("jo"), QStringLiteral("kim"),
          QStringLiteral("lou")}},
        {"a rolled-back rename and address",
         [](ContactFixture& f) {
             const auto ned = saved(f, QStringLiteral("Ned"));
             saved(f, QStringLiteral("NED"), QStringLiteral("ned@x.io"));
             ned->setName(QStringLiteral("Oz"));
             ned->setEmail(QStringLiteral("oz@x.io"));
             f.context().rollback();
         },
         {QStringLiteral("ned"), QStringLiteral("oz")}},
        {"an unsaved address on a stored contact",
         [](ContactFixture& f) {
             const auto pat = saved(f, QStringLiteral("Pat"));
             saved(f, QStringLiteral("PAT"), QStringLiteral("second@x.io"));
             pat->setEmail(QStringLiteral("pat@x.io"));
         },
         {QStringLiteral("pat")}},
    };
    // When the index reads the store: before the case's saves (it follows them), after them,
    // or while they are made (it applies those its read may have missed).
    enum class Read { before, after, during };
    for (const Read read : {Read::before, Read::after, Read::during}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.what) + (read == Read::before ? ", read before" : read == Read::after ? ", read after" : ", read during"));
            ContactFixture fixture;
            if (read != Read::during)
                ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.service.isNameIndexReady(); }, 10'000));
            row.make(fixture);
            if (read == Read::during)
                ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.service.isNameIndexReady(); }, 10'000));
            if (read == Read::after) {
                fixture.service.setModelContext(nullptr);
                fixture.service.setModelContext(&fixture.context());
                ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.service.isNameIndexReady(); }, 10'000));
            }
            const qsizetype contacts = fixture.context().fetchCount<Contact>();
            for (const QString& name : row.names) {
                SCOPED_TRACE(name.toStdString());
                EXPECT_EQ(fixture.service.findContactByName(name), firstFetchedNamed(fixture.context(), name));
            }
            // The addresses a meeting of these names takes are those of the same contacts.
            auto meeting = fixture.insert(meetingWith(row.names));
            fixture.service.fillAttendeeEmails(meeting);
            for (const QString& name : row.names) {
                SCOPED_TRACE(name.toStdString());
                const auto contact = firstFetchedNamed(fixture.context(), name);
                EXPECT_EQ(meeting->attendeeEmails().value(Text::trimmed(name)), contact ? contact->email() : QString());
            }
            // Recording the meeting makes a contact of each name that has none, and no other.
            QSet<QString> unknown;
            for (const QString& name : row.names) {
                if (!firstFetchedNamed(fixture.context(), name))
                    unknown.insert(Text::lowercased(Text::trimmed(name)));
            }
            fixture.service.syncMeetingParticipants(meeting);
            EXPECT_EQ(fixture.context().fetchCount<Contact>(), contacts + unknown.size());
            for (const QString& name : row.names)
                EXPECT_TRUE(firstFetchedNamed(fixture.context(), name)->lastMeetingAt()) << name.toStdString();
        }
    }
}

// The participants of a large meeting are made contacts part by part, with the event loop
// turning between parts: each name once (contacts stored, made by others between the parts,
// or named twice in the list included), each with the meeting's address where it had none and
// the meeting as its last; the contact list hears of it once.
TEST(ContactSync, AMeetingOfThousandsBecomesContactsInPartsEachPersonOnce)
{
    Log::setSink([](const QString&) {});
    ContactFixture fixture;
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.service.isNameIndexReady(); }, 10'000));
    const auto stored = saved(fixture, QStringLiteral("PERSON 1"));
    const auto past = saved(fixture, QStringLiteral("Person 2"), QStringLiteral("two@x.io"));
    past->setLastMeetingAt(QDateTime::currentDateTimeUtc().addYears(-3));
    fixture.context().save();
    constexpr int people = 1200;
    QStringList participants;
    for (int i = 0; i < people; ++i)
        participants.append(QStringLiteral("Person %1").arg(i));
    participants.append(QStringLiteral("person 7"));
    participants.append(QStringLiteral("PERSON 1100"));
    auto meeting = fixture.insert(meetingWith(participants));
    meeting->setAttendeeEmail(QStringLiteral("one@x.io"), QStringLiteral("Person 1"));
    meeting->setAttendeeEmail(QStringLiteral("other@x.io"), QStringLiteral("Person 2"));
    fixture.context().save();

    QSignalSpy announced(&fixture.context(), &DataContext::recordsChanged);
    auto syncing = fixture.service.syncMeetingParticipantsInParts(meeting);
    const qsizetype afterFirstPart = fixture.context().fetchCount<Contact>();
    EXPECT_LT(afterFirstPart, people) << "the first part returned before the others";
    // Someone else makes a contact of a later participant meanwhile.
    const auto meanwhile = fixture.service.findOrCreateContact(QStringLiteral("person 1199"), std::nullopt, QStringLiteral("manual"));
    const qsizetype announcedMeanwhile = announced.count();
    QCoro::waitFor(std::move(syncing));

    EXPECT_EQ(fixture.context().fetchCount<Contact>(), people);
    QHash<QString, int> named;
    for (const auto& contact : fixture.context().fetch<Contact>())
        ++named[Text::lowercased(contact->name())];
    for (int i = 0; i < people; ++i)
        EXPECT_EQ(named.value(QStringLiteral("person %1").arg(i)), 1) << i;
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Person 1")), stored);
    EXPECT_EQ(stored->email(), QStringLiteral("one@x.io"));
    EXPECT_EQ(past->email(), QStringLiteral("two@x.io"));
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Person 1199")), meanwhile);
    for (const auto& contact : fixture.context().fetch<Contact>())
        EXPECT_EQ(contact->lastMeetingAt(), meeting->date()) << contact->name().toStdString();
    EXPECT_EQ(announced.count() - announcedMeanwhile, 1);
    EXPECT_FALSE(fixture.context().hasChanges());
}

TEST(ContactSync, ParticipantsBecomeContactsWithTheMeetingsSource)
{
    ContactFixture fixture;
    auto calendarMeeting = fixture.insert(meetingWith({QStringLiteral("Ann"), QStringLiteral("Bo")}, true));
    calendarMeeting->setAttendeeEmail(QStringLiteral("ann@x.io"), QStringLiteral("Ann"));
    fixture.service.syncMeetingParticipants(calendarMeeting);
    const auto ann = fixture.service.findContactByName(QStringLiteral("ann"));
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->source(), QStringLiteral("calendar"));
    EXPECT_EQ(ann->email(), QStringLiteral("ann@x.io"));
    EXPECT_EQ(ann->meetingCount(), 0);
    EXPECT_EQ(ann->lastMeetingAt(), calendarMeeting->createdAt());

    auto manual = fixture.insert(meetingWith({QStringLiteral("Cy")}));
    fixture.service.syncMeetingParticipants(manual);
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Cy"))->source(), QStringLiteral("manual"));

    // Filling: the meeting's own entries win; empty ones take the contact's address.
    auto other = fixture.insert(meetingWith({QStringLiteral("Ann"), QStringLiteral("Bo")}));
    EXPECT_TRUE(fixture.service.fillAttendeeEmails(other));
    EXPECT_EQ(other->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@x.io"));
    EXPECT_FALSE(fixture.service.fillAttendeeEmails(other));
}

TEST(ContactEmails, AssignedAddressWinsOnTheContactAndTheGivenMeeting)
{
    ContactFixture fixture;
    auto given = fixture.insert(meetingWith({QStringLiteral("Ann")}));
    auto holding = fixture.insert(meetingWith({QStringLiteral("ann")}));
    holding->setAttendeeEmail(QStringLiteral("old@x.io"), QStringLiteral("Ann"));
    auto empty = fixture.insert(meetingWith({QStringLiteral("Ann")}));
    auto unrelated = fixture.insert(meetingWith({QStringLiteral("Zed")}));
    given->setAttendeeEmail(QStringLiteral("stale@x.io"), QStringLiteral("Ann"));

    fixture.service.assignEmail(QStringLiteral(" Ann "), QStringLiteral(" new@x.io "), given);
    EXPECT_EQ(given->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("new@x.io"));
    EXPECT_EQ(holding->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("old@x.io"));
    EXPECT_EQ(empty->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("new@x.io"));
    EXPECT_TRUE(unrelated->attendeeEmails().isEmpty());
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Ann"))->email(), QStringLiteral("new@x.io"));

    // A blank address removes the given meeting's entry only.
    fixture.service.assignEmail(QStringLiteral("Ann"), QStringLiteral("  "), given);
    EXPECT_FALSE(given->attendeeEmails().contains(QStringLiteral("Ann")));
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Ann"))->email(), QStringLiteral("new@x.io"));
}

TEST(ContactEmails, ACorrectedAddressReplacesTheOneAnEarlierPropagationWrote)
{
    ContactFixture fixture;
    auto edited = fixture.insert(meetingWith({QStringLiteral("Ann")}));
    auto other = fixture.insert(meetingWith({QStringLiteral("Ann")}));
    auto own = fixture.insert(meetingWith({QStringLiteral("Ann")}));
    own->setAttendeeEmail(QStringLiteral("ann@home.io"), QStringLiteral("Ann"));

    fixture.service.assignEmail(QStringLiteral("Ann"), QStringLiteral("ann@x"), edited);
    EXPECT_EQ(other->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@x"));

    // The completed address follows into the meeting that took the first one; a meeting's own
    // different address stays.
    fixture.service.assignEmail(QStringLiteral("Ann"), QStringLiteral("ann@x.io"), edited);
    EXPECT_EQ(other->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@x.io"));
    EXPECT_EQ(own->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("ann@home.io"));
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Ann"))->email(), QStringLiteral("ann@x.io"));
}

TEST(ContactEmails, OnlyTheLastOfTwoQuickPropagationsAssigns)
{
    ContactFixture fixture;
    auto meeting = fixture.insert(meetingWith({QStringLiteral("Ann")}));
    fixture.service.scheduleEmailPropagation(QStringLiteral("ann"), std::chrono::milliseconds(50), QStringLiteral("Ann"), QStringLiteral("first@x.io"), nullptr);
    fixture.service.scheduleEmailPropagation(QStringLiteral("ann"), std::chrono::milliseconds(50), QStringLiteral("Ann"), QStringLiteral("second@x.io"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !fixture.service.hasPendingPropagation(QStringLiteral("ann")); }, 10000));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Ann")), QStringLiteral("second@x.io"));
    EXPECT_FALSE(fixture.service.hasPendingPropagation(QStringLiteral("ann")));
}

TEST(ContactRebuild, BatchesOverMeetingsAndCountsEachPerson)
{
    ContactFixture fixture;
    for (int i = 0; i < 60; ++i) {
        auto meeting = fixture.insert(meetingWith({QStringLiteral("Ann"), QStringLiteral("Person %1").arg(i % 3 == 0 ? 1 : 2)}));
        if (i == 0)
            meeting->setAttendeeEmail(QStringLiteral("Ann Smith"), QStringLiteral("Ann"));  // a name, not an address
    }
    fixture.context().save();
    auto ann = fixture.insert(Contact::create(QStringLiteral("Ann"), QStringLiteral("ann@x.io"), {}, {}, QStringLiteral("manual")));
    fixture.context().save();

    int saves = 0;
    QObject::connect(&fixture.context(), &DataContext::didSave, [&] { ++saves; });
    // A save per batch of ten meetings.
    fixture.service.setRebuildSlice(std::chrono::milliseconds(0));
    auto rebuild = fixture.service.rebuildFromMeetings();
    EXPECT_TRUE(fixture.service.isBootstrapping());
    // A second rebuild while one runs returns at once.
    QCoro::waitFor(fixture.service.rebuildFromMeetings());
    QCoro::waitFor(std::move(rebuild));
    EXPECT_FALSE(fixture.service.isBootstrapping());
    // The 60 meetings that take Ann's address are saved in batches, then the figures.
    EXPECT_GE(saves, 3);
    EXPECT_EQ(ann->meetingCount(), 60);
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Person 1"))->meetingCount(), 20);
    EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Person 2"))->meetingCount(), 40);
    const auto first = fixture.context().fetch<Meeting>(FetchDescriptor().orderBy(QStringLiteral("createdAt")));
    int replaced = 0;
    for (const auto& meeting : first)
        replaced += meeting->attendeeEmails().value(QStringLiteral("Ann")) == QStringLiteral("ann@x.io");
    EXPECT_EQ(replaced, 60);
}

// The rebuild saves the meetings it fills once per slice of the main thread's time, not once per
// batch of ten: each save goes to every view that follows the meetings.
TEST(ContactRebuild, SavesTheFilledMeetingsOncePerSlice)
{
    const struct {
        std::chrono::milliseconds slice;
        int meetingSaves;
    } cases[] = {{std::chrono::milliseconds(0), 6}, {std::chrono::milliseconds(60000), 1}};
    for (const auto& [slice, meetingSaves] : cases) {
        SCOPED_TRACE(slice.count());
        ContactFixture fixture;
        for (int i = 0; i < 60; ++i)
            fixture.insert(meetingWith({QStringLiteral("Ann")}));
        fixture.insert(Contact::create(QStringLiteral("Ann"), QStringLiteral("ann@x.io"), {}, {}, QStringLiteral("manual")));
        fixture.context().save();
        int saves = 0;
        QObject::connect(&fixture.context(), &DataContext::recordsSaved, [&](const QString& type, const SavedRecords&) {
            saves += type == Meeting::schema().name ? 1 : 0;
        });
        fixture.service.setRebuildSlice(slice);
        QCoro::waitFor(fixture.service.rebuildFromMeetings());
        EXPECT_EQ(saves, meetingSaves);
        int filled = 0;
        for (const auto& meeting : fixture.context().fetch<Meeting>())
            filled += meeting->attendeeEmails().value(QStringLiteral("Ann")) == QStringLiteral("ann@x.io");
        EXPECT_EQ(filled, 60);
    }
}

// The addresses a rebuild fills in are made again at the next start, so its saves commit
// without waiting for the disk (SQLite's NORMAL sync in WAL mode, read while each save runs); a
// save that carries a pending change of the user's keeps the full sync, which holds again after.
// Here the rebuild saves every batch of ten meetings.
TEST(ContactRebuild, OnlyBatchesOfRebuiltRecordsDeferTheDiskWait)
{
    for (const bool userChangePending : {false, true}) {
        SCOPED_TRACE(userChangePending ? "a user's change pending" : "nothing pending");
        ContactFixture fixture;
        fixture.service.setRebuildSlice(std::chrono::milliseconds(0));
        QList<std::shared_ptr<Meeting>> meetings;
        for (int i = 0; i < 60; ++i)
            meetings.append(fixture.insert(meetingWith({QStringLiteral("Ann")})));
        fixture.insert(Contact::create(QStringLiteral("Ann"), QStringLiteral("ann@x.io"), {}, {}, QStringLiteral("manual")));
        fixture.context().save();
        const auto synchronous = [&] {
            auto statement = fixture.controller->container().database().prepare(QStringLiteral("PRAGMA synchronous"));
            statement.step();
            return statement.columnInt(0);
        };
        constexpr int normal = 1, full = 2;
        QList<int> syncs;
        QObject::connect(&fixture.context(), &DataContext::didSave, [&] { syncs.append(synchronous()); });
        if (userChangePending)
            meetings.first()->setTitle(QStringLiteral("Renamed"));

        QCoro::waitFor(fixture.service.rebuildFromMeetings());
        ASSERT_GE(syncs.size(), 6);
        // Six batches of ten meetings, then (at most) the figures' save with the full sync.
        const QList<int> batches = syncs.first(6);
        EXPECT_EQ(batches.first(), userChangePending ? full : normal);
        EXPECT_EQ(batches.count(normal), userChangePending ? 5 : 6);
        for (qsizetype i = 6; i < syncs.size(); ++i)
            EXPECT_EQ(syncs[i], full);
        EXPECT_EQ(synchronous(), full);
        EXPECT_FALSE(fixture.context().hasChanges());
        int filled = 0;
        for (const auto& meeting : fixture.context().fetch<Meeting>())
            filled += meeting->attendeeEmails().value(QStringLiteral("Ann")) == QStringLiteral("ann@x.io");
        EXPECT_EQ(filled, 60);
    }
}

// Over a small store (read at once) and one large enough to be read on a worker: the first
// rebuild makes the contacts, fills the meetings' addresses (saved quietly) and announces the
// contacts once; a second one, with nothing new to find, saves and announces nothing.
TEST(ContactRebuild, AnnouncesOnceAndNothingWhenNothingChanged)
{
    for (const int count : {3, 1200}) {
        SCOPED_TRACE(count);
        ContactFixture fixture;
        for (int i = 0; i < count; ++i) {
            auto meeting = fixture.insert(meetingWith({QStringLiteral("Ann"), QStringLiteral("Bo")}, i % 2 == 1));
            if (i == 0)
                meeting->setAttendeeEmail(QStringLiteral("ann@x.io"), QStringLiteral("Ann"));
        }
        fixture.context().save();

        int saves = 0;
        QStringList announced;
        QObject::connect(&fixture.context(), &DataContext::didSave, [&] { ++saves; });
        QObject::connect(&fixture.context(), &DataContext::recordsChanged, [&](const QString& type) { announced.append(type); });
        QCoro::waitFor(fixture.service.rebuildFromMeetings());
        EXPECT_EQ(announced, QStringList{QStringLiteral("Contact")});
        const auto ann = fixture.service.findContactByName(QStringLiteral("ann"));
        ASSERT_TRUE(ann);
        EXPECT_EQ(ann->email(), QStringLiteral("ann@x.io"));
        EXPECT_EQ(ann->source(), QStringLiteral("manual"));
        EXPECT_EQ(ann->meetingCount(), count);
        EXPECT_EQ(fixture.service.findContactByName(QStringLiteral("Bo"))->meetingCount(), count);
        int filled = 0;
        for (const auto& meeting : fixture.context().fetch<Meeting>())
            filled += meeting->attendeeEmails().value(QStringLiteral("Ann")) == QStringLiteral("ann@x.io");
        EXPECT_EQ(filled, count);

        saves = 0;
        announced.clear();
        QCoro::waitFor(fixture.service.rebuildFromMeetings());
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(announced.isEmpty()) << announced.join(u',').toStdString();
        EXPECT_EQ(ann->meetingCount(), count);
        EXPECT_EQ(fixture.context().fetchCount<Contact>(), 2);
    }
}

// Names and addresses a meeting's map holds only in their trimmed form: a participant listed
// after a line break, a contact whose address is blank. A rebuild writes the meetings whose map
// really changes, once; the next one, with the maps as they are, writes no meeting at all.
TEST(ContactRebuild, MeetingsWhoseMapsWouldNotChangeAreNotWritten)
{
    for (const int count : {3, 1200}) {
        SCOPED_TRACE(count);
        ContactFixture fixture;
        for (int i = 0; i < count; ++i)
            fixture.insert(meetingWith({QStringLiteral("Ann"), QStringLiteral("\nBo"), QStringLiteral("Cy")}));
        fixture.insert(Contact::create(QStringLiteral("Bo"), QStringLiteral("bo@x.io"), {}, {}, QStringLiteral("manual")));
        fixture.insert(Contact::create(QStringLiteral("Cy"), QStringLiteral("  "), {}, {}, QStringLiteral("manual")));
        fixture.context().save();

        qsizetype written = 0;
        QObject::connect(&fixture.context(), &DataContext::recordsSaved, [&](const QString& type, const SavedRecords& records) {
            if (type == Meeting::schema().name)
                written += records.changed.size();
        });
        QCoro::waitFor(fixture.service.rebuildFromMeetings());
        EXPECT_EQ(written, count) << "each meeting takes Bo's address once";
        const auto meetings = fixture.context().fetch<Meeting>();
        ASSERT_EQ(meetings.size(), count);
        EXPECT_EQ(meetings.front()->attendeeEmails(), (TextMap{{QStringLiteral("Bo"), QStringLiteral("bo@x.io")}}));
        QList<QDateTime> updated;
        for (const auto& meeting : meetings)
            updated.append(meeting->updatedAt());

        written = 0;
        QCoro::waitFor(fixture.service.rebuildFromMeetings());
        EXPECT_EQ(written, 0);
        for (qsizetype i = 0; i < meetings.size(); ++i)
            EXPECT_EQ(meetings[i]->updatedAt(), updated[i]);
        EXPECT_FALSE(fixture.context().hasChanges());
    }
}

TEST(ContactSuggestions, AddressBookCardsGiveCachedSuggestions)
{
    ContactFixture fixture;
    fixture.writeCards(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mulder;Fox;;;\r\nFN:Fox Mulder\r\nUID:fox-1\r\n"
        "TEL;TYPE=cell:+1 555 0100\r\nORG:FBI;X-Files\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Mulder;Fox W.;;;\r\nFN:Fox W. Mulder\r\nUID:fox-2\r\n"
        "EMAIL;TYPE=work:fox@\r\n fbi.gov\r\nEND:VCARD\r\n");
    ContactService service{AddressBook({fixture.cards})};
    service.setModelContext(&fixture.context());
    EXPECT_TRUE(service.hasContactsAccess());

    // The person with an address wins over the exact name without one.
    const auto suggestion = QCoro::waitFor(service.lookupContactSuggestion(QStringLiteral("Fox Mulder")));
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->identifier, QStringLiteral("fox-2"));
    EXPECT_EQ(suggestion->email, QStringLiteral("fox@fbi.gov"));

    EXPECT_FALSE(QCoro::waitFor(service.lookupContactSuggestion(QStringLiteral("Walter Skinner"))).has_value());
    QFile::remove(fixture.cards);  // cached answers need no address book
    EXPECT_FALSE(QCoro::waitFor(service.lookupContactSuggestion(QStringLiteral("WALTER skinner"))).has_value());
    EXPECT_TRUE(QCoro::waitFor(service.lookupContactSuggestion(QStringLiteral("fox mulder"))).has_value());

    auto meeting = fixture.insert(meetingWith({QStringLiteral("Fox Mulder")}));
    auto contact = fixture.insert(Contact::create(QStringLiteral("Fox Mulder"), {}, QStringLiteral("555"), {}, QStringLiteral("manual")));
    service.applyContactSuggestion(contact, *suggestion);
    EXPECT_EQ(contact->source(), QStringLiteral("contacts"));
    EXPECT_EQ(contact->phone(), QStringLiteral("555"));
    EXPECT_EQ(contact->contactStoreIdentifier(), QStringLiteral("fox-2"));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Fox Mulder")), QStringLiteral("fox@fbi.gov"));
}

TEST(ContactSuggestions, NoSourceMeansNoAccessAndNoLookup)
{
    ContactService service{AddressBook(QStringList())};
    EXPECT_FALSE(service.hasContactsAccess());
    EXPECT_FALSE(QCoro::waitFor(service.requestContactsAccess()));
    EXPECT_FALSE(QCoro::waitFor(service.lookupContactSuggestion(QStringLiteral("Ann"))).has_value());
}

// A contact's own page assigns its address to that record, even where another contact's name
// differs only in case; the meetings listing the name get the address; a deleted contact is not
// written when its pending propagation runs.
TEST(ContactEmails, AssignmentToAContactGoesByItsIdentity)
{
    ContactFixture fixture;
    auto older = fixture.insert(Contact::create(QStringLiteral("Ann Lee"), QStringLiteral("old@x.io"), {}, {}, QStringLiteral("manual")));
    auto newer = fixture.insert(Contact::create(QStringLiteral("ann lee"), {}, {}, {}, QStringLiteral("manual")));
    auto meeting = fixture.insert(meetingWith({QStringLiteral("ANN LEE")}));
    fixture.context().save();

    fixture.service.assignEmailToContact(newer, QStringLiteral("  new@x.io \n"));
    EXPECT_EQ(newer->email(), QStringLiteral("new@x.io"));
    EXPECT_EQ(older->email(), QStringLiteral("old@x.io"));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("ann lee")), QStringLiteral("new@x.io"));

    fixture.service.assignEmailToContact(newer, QStringLiteral("   "));
    EXPECT_EQ(newer->email(), QStringLiteral("new@x.io"));

    fixture.service.scheduleContactEmailPropagation(QStringLiteral("ann lee"), std::chrono::milliseconds(20), newer->id(),
                                                    QStringLiteral("later@x.io"));
    fixture.service.deleteContact(newer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fixture.service.hasPendingPropagation(QStringLiteral("ann lee")); }, 5000));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("ann lee")), QStringLiteral("new@x.io"));
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 1);
}

// While the meetings cannot be read, the recount keeps every contact's stored figures.
TEST(ContactStatistics, UnreadableMeetingsKeepTheStoredFigures)
{
    ContactFixture fixture;
    auto ann = fixture.insert(Contact::create(QStringLiteral("Ann"), {}, {}, {}, QStringLiteral("manual")));
    fixture.insert(meetingWith({QStringLiteral("Ann")}));
    fixture.context().save();
    fixture.service.refreshContactStats();
    ASSERT_EQ(ann->meetingCount(), 1);

    auto& database = fixture.controller->container().database();
    database.execute(QStringLiteral("ALTER TABLE \"Meeting\" RENAME TO \"MeetingAway\""));
    fixture.service.refreshContactStats();
    EXPECT_FALSE(fixture.service.fetchMeetingsForContact(*ann).has_value());
    database.execute(QStringLiteral("ALTER TABLE \"MeetingAway\" RENAME TO \"Meeting\""));
    EXPECT_EQ(ann->meetingCount(), 1);
    EXPECT_TRUE(ann->lastMeetingAt().has_value());
}

// The people of the address book are listed as contacts: a new person is created with its card's
// address, phone and company; a contact of the same name is linked and filled only where it was
// empty; a nameless card is skipped; a person deleted after the import stays deleted.
TEST(ContactAddressBook, PeopleOfTheCardsBecomeContactsOnce)
{
    ContactFixture fixture;
    fixture.writeCards(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Fox Mulder\r\nUID:fox-1\r\nEMAIL:fox@fbi.gov\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Scully;Dana;;;\r\nFN:Dana Scully\r\nUID:dana-1\r\n"
        "EMAIL:dana@fbi.gov\r\nTEL:+1 555 0101\r\nORG:FBI\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:nobody\r\nEMAIL:x@y.z\r\nEND:VCARD\r\n");
    auto dana = fixture.insert(Contact::create(QStringLiteral("dana scully"), QStringLiteral("dana@home.org"), {}, {},
                                               QStringLiteral("manual")));
    fixture.context().save();
    fixture.service.refreshContactsAccess();
    ASSERT_TRUE(fixture.service.hasContactsAccess());

    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), 1);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 2);
    const auto fox = fixture.service.findContactByName(QStringLiteral("Fox Mulder"));
    ASSERT_TRUE(fox);
    EXPECT_EQ(fox->email(), QStringLiteral("fox@fbi.gov"));
    EXPECT_EQ(fox->source(), QStringLiteral("contacts"));
    EXPECT_EQ(fox->contactStoreIdentifier(), QStringLiteral("fox-1"));
    EXPECT_EQ(dana->email(), QStringLiteral("dana@home.org")) << "what the user typed stays";
    EXPECT_EQ(dana->phone(), QStringLiteral("+1 555 0101"));
    EXPECT_EQ(dana->company(), QStringLiteral("FBI"));
    EXPECT_EQ(dana->contactStoreIdentifier(), QStringLiteral("dana-1"));
    EXPECT_FALSE(fixture.context().hasChanges()) << "saved";

    // Importing again adds nobody; a deleted person is not brought back.
    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), 0);
    fixture.service.deleteContact(fox);
    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), 0);
    EXPECT_FALSE(fixture.service.findContactByName(QStringLiteral("Fox Mulder")));
}

// The shared service's address book follows the setting: cards added in the settings after
// start are read (access and suggestions alike), and the identifiers of imported people are
// kept with the settings, so a later run does not bring a deleted person back either.
TEST(ContactAddressBook, SourcesFollowTheSettingWhileTheServiceRuns)
{
    ContactFixture fixture;
    fixture.writeCards("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Fox Mulder\r\nUID:fox-1\r\nEMAIL:fox@fbi.gov\r\nEND:VCARD\r\n");
    ContactService service{AddressBook(QStringList())};
    service.setModelContext(&fixture.context());
    service.followSettings(fixture.defaults);
    EXPECT_FALSE(service.hasContactsAccess());
    EXPECT_FALSE(QCoro::waitFor(service.lookupContactSuggestion(QStringLiteral("Fox Mulder"))).has_value());

    fixture.defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{fixture.cards});
    EXPECT_TRUE(service.hasContactsAccess());
    const auto suggestion = QCoro::waitFor(service.lookupContactSuggestion(QStringLiteral("Fox Mulder")));
    ASSERT_TRUE(suggestion) << "the answer of the old, empty address book is forgotten";
    EXPECT_EQ(suggestion->email, QStringLiteral("fox@fbi.gov"));

    EXPECT_EQ(QCoro::waitFor(service.importAddressBook()), 1);
    service.deleteContact(service.findContactByName(QStringLiteral("Fox Mulder")));
    ContactService nextRun{AddressBook(QStringList())};
    nextRun.setModelContext(&fixture.context());
    nextRun.followSettings(fixture.defaults);
    EXPECT_EQ(QCoro::waitFor(nextRun.importAddressBook()), 0);

    fixture.defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList());
    EXPECT_FALSE(service.hasContactsAccess());
}

// An address book of thousands of cards: every named person becomes one contact, the identifiers
// are kept once each in the order of the cards (a card repeating an identifier fills the contact
// of the first), the nameless card is named, and an import that adds nobody leaves the settings
// as they were.
TEST(ContactAddressBook, ALargeAddressBookKeepsEveryCardAndEachIdentifierOnce)
{
    ContactFixture fixture;
    constexpr int people = 2500;
    QByteArray cards;
    QStringList identifiers;
    for (int i = 0; i < people; ++i) {
        const QByteArray number = QByteArray::number(i);
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:id-" + number + "\r\nFN:Person " + number + "\r\nEMAIL:p" + number
                 + "@example.com\r\nEND:VCARD\r\n";
        identifiers.append(QStringLiteral("id-") + QString::number(i));
    }
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:id-7\r\nFN:Person Seven\r\nTEL:+1 555 0107\r\nEND:VCARD\r\n";
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:id-nameless\r\nEMAIL:x@y.z\r\nEND:VCARD\r\n";
    fixture.writeCards(cards);
    fixture.defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{fixture.cards});
    fixture.service.followSettings(fixture.defaults);
    fixture.service.refreshContactsAccess();
    ASSERT_TRUE(fixture.service.hasContactsAccess());
    const QString key = QStringLiteral("contacts.importedAddressBookIDs.v1");

    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), people);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), people);
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_EQ(fixture.defaults.stringListValue(key), identifiers);
    EXPECT_EQ(fixture.service.addressBookNotices(),
              QStringList{QStringLiteral("A card without a name (no FN or N) was not added as a contact.")});
    const auto seventh = fixture.service.findContactByName(QStringLiteral("Person 7"));
    ASSERT_TRUE(seventh);
    EXPECT_EQ(seventh->phone(), QStringLiteral("+1 555 0107"));
    EXPECT_FALSE(fixture.service.findContactByName(QStringLiteral("Person Seven")));

    QSignalSpy settingsChanged(&fixture.defaults, &UserDefaults::valueChanged);
    QSignalSpy saved(&fixture.context(), &DataContext::didSave);
    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), 0);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), people);
    EXPECT_EQ(fixture.defaults.stringListValue(key), identifiers);
    EXPECT_EQ(settingsChanged.count(), 0);
    EXPECT_EQ(saved.count(), 0) << "nothing new in the cards: nothing written";
}

// A large book is saved a part at a time, each part a commit that follows the last at once: the
// store's write-ahead log stays near its limit all the way (it grew to many times the store,
// which filled a small disk), read after every part's save.
TEST(ContactAddressBook, ALargeBookIsImportedWithoutTheStoresLogGrowingPastItsLimit)
{
    ContactFixture fixture;
    constexpr int people = 40'000;
    fixture.writeCards(numberedCards(people));
    fixture.service.refreshContactsAccess();
    const QString logPath = fixture.folder + QStringLiteral("/Mosswick.store-wal");
    qint64 longest = 0;
    QObject::connect(&fixture.context(), &DataContext::recordsSaved, &fixture.context(),
                     [&] { longest = std::max(longest, QFileInfo(logPath).size()); });

    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), people);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), people);
    // A part's own commit may take the log past the limit before the next part waits for it.
    EXPECT_LE(longest, 2 * SqliteDatabase::defaultLogSizeLimit) << longest << " bytes of log";
}

// A large address book is matched a part at a time: a contact made by someone else between two
// parts (a sync naming a person of a later part) is found by the later part, not made again.
TEST(ContactAddressBook, APersonAddedBetweenPartsOfTheImportIsNotMadeTwice)
{
    ContactFixture fixture;
    constexpr int people = 1500;
    QByteArray cards;
    for (int i = 0; i < people; ++i) {
        const QByteArray number = QByteArray::number(i);
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:id-" + number + "\r\nFN:Person " + number + "\r\nEMAIL:p" + number
                 + "@example.com\r\nEND:VCARD\r\n";
    }
    fixture.writeCards(cards);
    fixture.service.refreshContactsAccess();
    const QString last = QStringLiteral("Person %1").arg(people - 1);
    bool added = false;
    QObject::connect(&fixture.context(), &DataContext::didSave, &fixture.context(), [&] {
        if (std::exchange(added, true))
            return;
        QTimer::singleShot(0, &fixture.context(), [&] {
            EXPECT_FALSE(fixture.service.findContactByName(last)) << "the first part holds the first people only";
            fixture.service.findOrCreateContact(last, std::nullopt, QStringLiteral("calendar"));
        });
    });

    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), people - 1);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), people);
    const auto contact = fixture.service.findContactByName(last);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->source(), QStringLiteral("calendar"));
    EXPECT_EQ(contact->email(), QStringLiteral("p%1@example.com").arg(people - 1)) << "filled from its card";
    EXPECT_EQ(contact->contactStoreIdentifier(), QStringLiteral("id-%1").arg(people - 1));
}

// What the import could not read is said where contacts are shown: a file without cards, a card
// without a name; a file read whole says nothing, and new sources forget the old words.
TEST(ContactAddressBook, WhatTheCardsCouldNotGiveIsNamed)
{
    ContactFixture fixture;
    QSignalSpy changed(&fixture.service, &ContactService::addressBookNoticesChanged);
    struct Case {
        const char* name;
        QByteArray cards;
        QStringList notices;
    };
    const Case cases[] = {
        {"a file without cards", "Fox Mulder, fox@fbi.gov\n",
         {QStringLiteral("No contact cards were found in people.vcf (it holds no BEGIN:VCARD line).")}},
        {"a card without a name", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Fox Mulder\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:x@y.z\r\nEND:VCARD\r\n",
         {QStringLiteral("A card without a name (no FN or N) was not added as a contact.")}},
        {"every card read", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dana Scully\r\nEND:VCARD\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.writeCards(c.cards);
        fixture.service.refreshContactsAccess();
        QCoro::waitFor(fixture.service.importAddressBook());
        EXPECT_EQ(fixture.service.addressBookNotices(), c.notices) << fixture.service.addressBookNotices().join(u'\n').toStdString();
    }
    EXPECT_EQ(changed.count(), 3);

    fixture.writeCards("no cards\n");
    QCoro::waitFor(fixture.service.importAddressBook());
    ASSERT_EQ(fixture.service.addressBookNotices().size(), 1);
    fixture.service.followSettings(fixture.defaults);
    fixture.defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{fixture.folder + QStringLiteral("/other.vcf")});
    EXPECT_TRUE(fixture.service.addressBookNotices().isEmpty());
}

// Erase Everything forgets who was imported with the contacts: the next import brings every card
// back. An erase in the middle of an import stops it (nothing is made after the erase, and its
// list of imported people is not written back), and the next one brings them back too.
TEST(ContactAddressBook, AfterAnEraseTheCardsComeBack)
{
    ContactFixture fixture;
    fixture.controller->setFinalWaitsForTesting(std::chrono::milliseconds(1), std::chrono::milliseconds(1));
    fixture.writeCards(numberedCards(20));
    fixture.defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{fixture.cards});
    const auto nextStart = [&] {
        auto service = std::make_unique<ContactService>(AddressBook(QStringList()));
        service->setModelContext(&fixture.context());
        service->followSettings(fixture.defaults);
        return service;
    };
    auto run = nextStart();
    EXPECT_EQ(QCoro::waitFor(run->importAddressBook()), 20);
    QCoro::waitFor(fixture.controller->eraseAllData(false));
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 0);
    run = nextStart();
    EXPECT_EQ(QCoro::waitFor(run->importAddressBook()), 20);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 20);

    // Erased while an import of 1,500 cards is under way, after its first part; as the
    // application has it, the erase tells the service.
    fixture.controller->addEraseStep([&run] { run->forgetImportedPeople(); });
    QCoro::waitFor(fixture.controller->eraseAllData(false));
    fixture.writeCards(numberedCards(1500));
    std::optional<QCoro::Task<EraseReport>> erasing;
    QObject::connect(&fixture.context(), &DataContext::didSave, &fixture.context(), [&] {
        if (!erasing)
            erasing.emplace(fixture.controller->eraseAllData(false));
    });
    run = nextStart();
    EXPECT_LT(QCoro::waitFor(run->importAddressBook()), 1500);
    ASSERT_TRUE(erasing);
    QCoro::waitFor(std::move(*erasing));
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 0);
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("contacts.importedAddressBookIDs.v1")));
    QObject::disconnect(&fixture.context(), &DataContext::didSave, &fixture.context(), nullptr);
    run = nextStart();
    EXPECT_EQ(QCoro::waitFor(run->importAddressBook()), 1500);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 1500);
}

// A contact rebuild (a calendar sync starts one when it made meetings) that runs when the import
// begins, or begins between two of its parts, makes the import wait for it, not stop: every card
// arrives in the same import, which says how many it made, and a person the rebuild made from a
// meeting is filled from its card, not made twice.
TEST(ContactAddressBook, ARebuildMakesTheImportWaitNotStop)
{
    struct Case {
        const char* name;
        bool isRebuildFirst;
    };
    const Case cases[] = {{"a rebuild under way", true}, {"a rebuild begun between parts", false}};
    constexpr int people = 2500;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ContactFixture fixture;
        fixture.writeCards(numberedCards(people));
        fixture.insert(meetingWith({QStringLiteral("Person 2000"), QStringLiteral("Zed Meeting")}, true));
        fixture.context().save();
        fixture.service.refreshContactsAccess();
        std::optional<QCoro::Task<void>> rebuild;
        if (row.isRebuildFirst) {
            rebuild.emplace(fixture.service.rebuildFromMeetings());
            ASSERT_TRUE(fixture.service.isBootstrapping());
        } else {
            QObject::connect(&fixture.context(), &DataContext::didSave, &fixture.context(), [&] {
                if (rebuild)
                    return;
                EXPECT_FALSE(fixture.service.findContactByName(QStringLiteral("Person 2000")));
                rebuild.emplace(fixture.service.rebuildFromMeetings());
                EXPECT_TRUE(fixture.service.isBootstrapping());
            });
        }
        LogCapture log;
        EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), people - 1);
        ASSERT_TRUE(rebuild);
        QCoro::waitFor(std::move(*rebuild));
        EXPECT_EQ(fixture.context().fetchCount<Contact>(), people + 1);
        EXPECT_TRUE(log.contains(QStringLiteral("Imported %1 contacts from the address book").arg(people - 1)));
        const auto met = fixture.service.findContactByName(QStringLiteral("Person 2000"));
        ASSERT_TRUE(met);
        EXPECT_EQ(met->source(), QStringLiteral("calendar"));
        EXPECT_EQ(met->email(), QStringLiteral("p2000@example.com"));
        EXPECT_EQ(met->contactStoreIdentifier(), QStringLiteral("id-2000"));
    }
}

// Two imports asked for at once (the Contacts page shown while the start's import runs): the
// second waits for the first and finds everyone there.
TEST(ContactAddressBook, TwoImportsAtOnceMakeEachPersonOnce)
{
    ContactFixture fixture;
    fixture.writeCards(numberedCards(1500));
    fixture.service.refreshContactsAccess();
    auto first = fixture.service.importAddressBook();
    auto second = fixture.service.importAddressBook();
    EXPECT_EQ(QCoro::waitFor(std::move(first)), 1500);
    EXPECT_EQ(QCoro::waitFor(std::move(second)), 0);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 1500);
}

// A folder of cards that also holds a named pipe, links to /dev/zero and /dev/urandom and a link
// loop: the import ends, every good card arrives, and the Contacts page names each file left out;
// so it does a configured file that does not exist, also when it is the only source.
TEST(ContactAddressBook, FilesThatAreNoFilesAreNamedAndTheGoodCardsArrive)
{
    ContactFixture fixture;
    const QString folder = fixture.folder + QStringLiteral("/cards");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile good(folder + QStringLiteral("/good.vcf"));
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write(numberedCards(600));
    }
    const auto path = [&](const char* name) { return QFile::encodeName(folder + u'/' + QLatin1String(name)); };
    ASSERT_EQ(::mkfifo(path("pipe.vcf").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero.vcf").constData()), 0);
    ASSERT_EQ(::symlink("/dev/urandom", path("random.vcf").constData()), 0);
    ASSERT_EQ(::symlink(path("loop.vcf").constData(), path("loop.vcf").constData()), 0);
    const QString missing = fixture.folder + QStringLiteral("/phone.vcf");
    fixture.service.addressBook().setSources({folder, missing});
    fixture.service.refreshContactsAccess();

    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), 600);
    EXPECT_EQ(fixture.context().fetchCount<Contact>(), 600);
    const QStringList expected{
        QStringLiteral("Couldn't read loop.vcf: its links lead round in a loop, so its contacts are missing."),
        QStringLiteral("Couldn't read pipe.vcf: it is a named pipe, not a file, so its contacts are missing."),
        QStringLiteral("Couldn't read random.vcf: it is a device, not a file, so its contacts are missing."),
        QStringLiteral("Couldn't read zero.vcf: it is a device, not a file, so its contacts are missing."),
        QStringLiteral("Couldn't read %1: it does not exist, so its contacts are missing.").arg(missing),
    };
    EXPECT_EQ(fixture.service.addressBookNotices(), expected);

    fixture.service.addressBook().setSources({missing});
    fixture.service.refreshContactsAccess();
    EXPECT_FALSE(fixture.service.hasContactsAccess());
    EXPECT_EQ(QCoro::waitFor(fixture.service.importAddressBook()), 0);
    EXPECT_EQ(fixture.service.addressBookNotices(), QStringList{expected.last()});
}
