// Meeting continuity (relatedness, previous instance, series, same-slot copies, what changed)
// and the follow-up suggestions over all stored meetings, on a real store.

#include "InsightTestSupport.h"

#include "analysis/FollowUpService.h"
#include "analysis/MeetingContinuityService.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "store/BackgroundRead.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

using namespace tanvo;
using namespace tanvo::test;
using Reason = FollowUpSuggestion::SuggestionReason;
using Priority = FollowUpSuggestion::Priority;

namespace {

// A fixed UTC start, so the distances between meetings depend on neither the clock nor the local
// time zone.
const QDateTime base(QDate(2026, 6, 1), QTime(9, 0), QTimeZone::utc());

// Creation time equals the start, so both sort keys agree. The meeting is saved at once; fields a
// test sets afterwards need another save.
std::shared_ptr<Meeting> meetingAt(ModelFixture& fixture, const QString& title, const QDateTime& start, const QStringList& participants = {})
{
    auto meeting = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, participants, {}, {});
    meeting->setCreatedAt(start);
    fixture.context().insert(meeting);
    fixture.context().save();
    return meeting;
}

ActionItem item(const QString& text, bool completed = false)
{
    ActionItem made = ActionItem::make(text);
    made.isCompleted = completed;
    return made;
}

// The last field comes from `Dates::now()`, so tests that fix the time do so before they build
// deadlines.
Deadline deadline(const QDateTime& due, bool completed = false)
{
    return Deadline{QUuid::createUuid(), QStringLiteral("due"), due, std::nullopt, completed, Dates::now()};
}

// A store and a follow-up service over it, at a fixed time.
struct FollowUpStore {
    // Declared before the service, so the context the service points to outlives it.
    ModelFixture fixture;
    FollowUpService service;
    const QDateTime now = QDateTime(QDate(2026, 6, 20), QTime(12, 0), QTimeZone::utc());

    FollowUpStore()
    {
        // The fixed time applies to the whole process; the destructor lifts it so that later tests
        // see the real clock again.
        Dates::setNowForTesting(now);
        service.setModelContext(&fixture.context());
    }
    ~FollowUpStore() { Dates::setNowForTesting(std::nullopt); }
};

// The meeting "m<i>" of a large store, held and created `i + 1` days before `now`; inserted, not
// saved.
std::shared_ptr<Meeting> numberedMeeting(ModelFixture& fixture, int i, const QDateTime& now)
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("m%1").arg(i), now.addDays(-1 - i), std::nullopt,
                                   MeetingStatus::completed, {}, {}, {});
    meeting->setCreatedAt(now.addDays(-1 - i));
    // Saving is left to the caller, who first fills in more fields and then saves the whole store
    // in one go.
    fixture.context().insert(meeting);
    return meeting;
}

}  // namespace

TEST(MeetingContinuityRules, TitleNormalisationAndGenericTitles)
{
    // Letters become lower case and punctuation goes; the dash and the spaces around it shrink to
    // a single space.
    EXPECT_EQ(MeetingContinuityService::normalizedTitle(QStringLiteral("Q3 Planning — Acme!")), QStringLiteral("q3 planning acme"));
    // The accented letter is dropped, not turned into a plain "e".
    EXPECT_EQ(MeetingContinuityService::normalizedTitle(QStringLiteral("Café sync")), QStringLiteral("caf sync"));
    // The title as a whole has to be generic; a generic word within a longer title does not count.
    EXPECT_TRUE(MeetingContinuityService::isGenericTitle(QStringLiteral("weekly")));
    EXPECT_FALSE(MeetingContinuityService::isGenericTitle(QStringLiteral("weekly sync")));
}

TEST(MeetingContinuityRules, Relatedness)
{
    struct Case {
        const char* name;
        QString titleA, titleB;
        QStringList peopleA, peopleB;
        bool sameGroup, sameEvent;
        bool related;
    };
    // A shared group or event is enough by itself. Otherwise the titles must match and the people
    // must overlap by at least half of the smaller set: Ann and Bob against ann and Cid share 1 of
    // 2, and ann against three people shares 1 of 1. Without people on one side, only a specific
    // title counts.
    const Case cases[] = {
        {"same group, other titles", QStringLiteral("A"), QStringLiteral("B"), {}, {}, true, false, true},
        {"same calendar event", QStringLiteral("A"), QStringLiteral("B"), {}, {}, false, true, true},
        {"nothing shared", QStringLiteral("A"), QStringLiteral("B"), {}, {}, false, false, false},
        {"half the smaller set", QStringLiteral("Plan"), QStringLiteral("plan"), {QStringLiteral("Ann"), QStringLiteral("Bob")},
         {QStringLiteral("ann"), QStringLiteral("Cid")}, false, false, true},
        {"subset", QStringLiteral("Plan"), QStringLiteral("Plan"), {QStringLiteral("ann")},
         {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cid")}, false, false, true},
        {"no overlap", QStringLiteral("Plan"), QStringLiteral("Plan"), {QStringLiteral("ann")},
         {QStringLiteral("bob"), QStringLiteral("cid"), QStringLiteral("dan")}, false, false, false},
        {"generic title, one side without people", QStringLiteral("Weekly"), QStringLiteral("Weekly"), {QStringLiteral("ann")}, {}, false, false, false},
        {"specific title, one side without people", QStringLiteral("Weekly sync"), QStringLiteral("Weekly sync"), {QStringLiteral("ann")}, {}, false, false, true},
        {"punctuation-only title", QStringLiteral("!!!"), QStringLiteral("!!!"), {}, {}, false, false, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto a = Meeting::create(QUuid::createUuid(), testCase.titleA, std::nullopt, std::nullopt, MeetingStatus::completed, testCase.peopleA, {}, {});
        auto b = Meeting::create(QUuid::createUuid(), testCase.titleB, std::nullopt, std::nullopt, MeetingStatus::completed, testCase.peopleB, {}, {});
        a->setRecurringGroupId(QUuid::createUuid());
        // Unless the case shares the group, the two meetings get different groups. Different
        // groups must not stop a match by event or by title and people.
        b->setRecurringGroupId(testCase.sameGroup ? a->recurringGroupId() : std::optional(QUuid::createUuid()));
        if (testCase.sameEvent) {
            a->setCalendarEventId(QStringLiteral("event-1"));
            b->setCalendarEventId(QStringLiteral("event-1"));
        }
        EXPECT_EQ(MeetingContinuityService::isRelated(*a, *b), testCase.related);
    }
}

TEST(MeetingContinuityLookups, PreviousInstanceSeriesAndSameSlotCopies)
{
    ModelFixture fixture;
    MeetingContinuityService service;
    // The same specific title and no people make these five related. Their starts are chosen
    // around the two-minute limit of a slot.
    auto first = meetingAt(fixture, QStringLiteral("Design review sync"), base);
    auto second = meetingAt(fixture, QStringLiteral("Design review sync"), base.addDays(7));
    auto copy = meetingAt(fixture, QStringLiteral("Design review sync"), base.addDays(7).addSecs(90));
    auto atEdge = meetingAt(fixture, QStringLiteral("Design review sync"), base.addDays(7).addSecs(210));  // 120 s after the copy
    auto later = meetingAt(fixture, QStringLiteral("Design review sync"), base.addDays(7).addSecs(331));  // 121 s after the edge
    // Nearer to the second meeting than the first one is, but unrelated by title, so it must not
    // be picked.
    meetingAt(fixture, QStringLiteral("Other"), base.addDays(3));

    EXPECT_FALSE(service.previousMeeting(*first));  // no context yet
    // Without a context only the meeting passed in can be returned.
    EXPECT_EQ(service.priorInstances(first).size(), 1);
    EXPECT_TRUE(service.duplicateInstances(*first).isEmpty());

    service.setModelContext(&fixture.context());
    // Nothing related starts earlier, so the oldest meeting has no previous one.
    EXPECT_FALSE(service.previousMeeting(*first));
    EXPECT_EQ(service.previousMeeting(*second)->id(), first->id());
    EXPECT_EQ(service.previousMeeting(*copy)->id(), first->id());  // 90 s away is the same slot
    // Measured from the meeting asked about, the copy is 120 s back and skipped, while the second
    // is 210 s back and therefore a real predecessor.
    EXPECT_EQ(service.previousMeeting(*atEdge)->id(), second->id());  // 120 s after the copy: still its slot
    EXPECT_EQ(service.previousMeeting(*later)->id(), atEdge->id());  // 121 s: no longer the same slot
    // The meeting itself is not among its copies, and the one 210 s away is too far off to be one.
    const auto copies = service.duplicateInstances(*second);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies.front()->id(), copy->id());
    const auto series = service.priorInstances(second);
    // The series holds the meeting itself and the later ones too, newest first; only "Other" is
    // missing.
    ASSERT_EQ(series.size(), 5);
    EXPECT_EQ(series.front()->id(), later->id());
    EXPECT_EQ(series.back()->id(), first->id());
}

// The index finds, for every meeting, what a pass over every meeting newest first finds: over a
// seeded mix of series, calendar events, shared and generic titles, people, meetings without a
// start, equal times and same-slot copies; after meetings are moved, added and removed; and
// over the stored values the index is read from.
TEST(MeetingContinuityLookups, TheIndexFindsWhatAPassOverEveryMeetingFinds)
{
    ModelFixture fixture;
    // The first two titles are equal once normalised, "Weekly" is generic and the last is empty,
    // so the title rules all come into play.
    const QStringList titles{QStringLiteral("Design review"), QStringLiteral("design   REVIEW!"), QStringLiteral("Weekly"),
                             QStringLiteral("Budget"), QString()};
    const QStringList people{QStringLiteral("Ann"), QStringLiteral("bob"), QStringLiteral("Cid")};
    const QUuid groups[] = {QUuid::createUuid(), QUuid::createUuid()};
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(53);
    // Gives a number from 0 to `count - 1`, so `count` must be above zero.
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    MeetingContinuityService::MeetingList meetings;
    for (int i = 0; i < 300; ++i) {
        // Starts on a coarse grid, so that equal times and copies within two minutes occur.
        const QDateTime start = base.addSecs(3600LL * pick(200) + 60LL * pick(4));
        QStringList names;
        // Adds zero to two names, and the same name may come twice.
        for (int p = pick(3); p > 0; --p)
            names.append(people[pick(3)]);
        auto meeting = Meeting::create(QUuid::createUuid(), titles[pick(int(titles.size()))],
                                       pick(10) == 0 ? std::nullopt : std::optional<QDateTime>(start), std::nullopt,
                                       MeetingStatus::completed, names, {}, {});
        // About a fifth share one creation time, which produces ties in the second sort key; the
        // rest were created up to two minutes before their start.
        meeting->setCreatedAt(pick(5) == 0 ? base : start.addSecs(-60LL * pick(3)));
        if (pick(4) == 0)
            meeting->setRecurringGroupId(groups[pick(2)]);
        if (pick(6) == 0)
            meeting->setCalendarEventId(QStringLiteral("event-%1").arg(pick(3)));
        meetings.append(meeting);
    }
    const auto expectSameAsAPass = [&](const MeetingContinuityService::MeetingList& stored) {
        // Sorts a copy, because the caller's list keeps its own order and is indexed later on.
        auto newestFirst = stored;
        sortByStartThenCreationNewestFirst(newestFirst);
        // The same list serves as the meetings asked about and as the candidates; result `i`
        // belongs to meeting `i`.
        const auto found = MeetingContinuityService::previousMeetingsAmong(newestFirst, newestFirst);
        // A failed ASSERT leaves only this lambda, but it does keep the loop below from reading
        // past the end of `found`.
        ASSERT_EQ(found.size(), newestFirst.size());
        int withPrevious = 0;
        for (qsizetype i = 0; i < newestFirst.size(); ++i) {
            // The plain pass over the list is the reference the index is measured against.
            const auto expected = MeetingContinuityService::previousMeetingAmong(*newestFirst[i], newestFirst);
            EXPECT_EQ(found[i], expected) << "meeting " << i;
            withPrevious += expected ? 1 : 0;
        }
        // Two lookups that both found nothing would agree as well; this makes sure that enough
        // meetings do have a predecessor.
        EXPECT_GT(withPrevious, 50);
    };
    expectSameAsAPass(meetings);

    // Kept up to date: one meeting moves to the end, one is removed, one is added.
    PreviousMeetingIndex index;
    // The index works on keys, which are snapshots of the records: a later change to a record
    // reaches it only through a new key.
    QList<ContinuityKey> keys;
    for (const auto& meeting : meetings)
        keys.append(ContinuityKey::of(*meeting));
    index.assign(keys);
    meetings[7]->setStartTime(base.addDays(30));
    // The key has the same id but a new start, so the entry must leave its old place in the order
    // and not appear twice.
    index.insertOrReplace(ContinuityKey::of(*meetings[7]));
    // Comes before `removeAt`, after which position 8 would be a different meeting.
    index.remove(meetings[8]->id());
    meetings.removeAt(8);
    auto added = Meeting::create(QUuid::createUuid(), titles[0], base.addDays(31), std::nullopt, MeetingStatus::completed, {people[0]}, {}, {});
    added->setCreatedAt(base.addDays(31));
    index.insertOrReplace(ContinuityKey::of(*added));
    meetings.append(added);
    // One removed and one added leaves 300; a replaced entry left behind would make it 301.
    EXPECT_EQ(index.size(), meetings.size());
    auto newestFirst = meetings;
    sortByStartThenCreationNewestFirst(newestFirst);
    for (const auto& meeting : newestFirst) {
        const auto expected = MeetingContinuityService::previousMeetingAmong(*meeting, newestFirst);
        // The index answers with an id and the pass with a record, so the record is reduced to its
        // id before comparing.
        EXPECT_EQ(index.previousOf(ContinuityKey::of(*meeting)), expected ? std::optional(expected->id()) : std::nullopt);
    }

    // The keys read from the stored values are those of the records.
    for (const auto& meeting : meetings)
        fixture.context().insert(meeting);
    fixture.context().save();
    // Reads only the fields a key needs, as plain values in the order `storedFields` gives and
    // `fromValues` expects.
    const auto rows = fixture.context().fetchValues(Meeting::schema(), ContinuityKey::storedFields());
    ASSERT_EQ(rows.size(), meetings.size());
    // The rows need not come back in the order of the list, so they are matched to their records
    // by id.
    QHash<QUuid, std::shared_ptr<Meeting>> byId;
    for (const auto& meeting : meetings)
        byId.insert(meeting->id(), meeting);
    for (const QVariantList& row : rows) {
        const ContinuityKey stored = ContinuityKey::fromValues(row);
        ASSERT_TRUE(byId.contains(stored.id));
        const ContinuityKey record = ContinuityKey::of(*byId.value(stored.id));
        // Comparing field by field makes a failure name the field that was stored or read
        // differently.
        EXPECT_EQ(stored.id, record.id);
        EXPECT_EQ(stored.startTime, record.startTime);
        EXPECT_EQ(stored.createdAt, record.createdAt);
        EXPECT_EQ(stored.normalizedTitle, record.normalizedTitle);
        EXPECT_EQ(stored.recurringGroupId, record.recurringGroupId);
        EXPECT_EQ(stored.calendarEventId, record.calendarEventId);
        EXPECT_EQ(stored.participants, record.participants);
    }
}

TEST(MeetingContinuityComparisons, WhatChangedSinceLastTime)
{
    auto previous = Meeting::create(QUuid::createUuid(), QStringLiteral("m"), base, std::nullopt, MeetingStatus::completed,
                                    {QStringLiteral("Ann"), QStringLiteral("Bob")}, {}, {});
    // Starts one minute short of a full day later, for the day count below.
    auto current = Meeting::create(QUuid::createUuid(), QStringLiteral("m"), base.addDays(1).addSecs(-60), std::nullopt,
                                   MeetingStatus::completed, {QStringLiteral("ann"), QStringLiteral("Cid")}, {}, {});
    previous->setActionItems({item(QStringLiteral("Send the deck")), item(QStringLiteral("Book room")), item(QStringLiteral("Old"), true),
                              item(QStringLiteral("Call vendor"))});
    current->setActionItems({item(QStringLiteral("send the deck"), true), item(QStringLiteral("book room")),
                             item(QStringLiteral("Call vendor "), true), item(QStringLiteral("New task"))});
    previous->setKeyTopics({KeyTopic::make(QStringLiteral("Budget")), KeyTopic::make(QStringLiteral("Hiring"))});
    current->setKeyTopics({KeyTopic::make(QStringLiteral("budget")), KeyTopic::make(QStringLiteral("Travel")), KeyTopic::make(QStringLiteral("Travel"))});

    using S = MeetingContinuityService;
    // People are compared without case, so "ann" has not joined, and the names come back in lower
    // case.
    EXPECT_EQ(S::joinedParticipants(*current, *previous), QStringList{QStringLiteral("cid")});
    EXPECT_EQ(S::droppedParticipants(*current, *previous), QStringList{QStringLiteral("bob")});
    // Resolved means open last time and completed now. "Old" was already completed, and the
    // description returned is the previous meeting's wording.
    const auto resolved = S::resolvedItems(*current, *previous);
    ASSERT_EQ(resolved.size(), 1);
    EXPECT_EQ(resolved.front().description, QStringLiteral("Send the deck"));
    // Only the room booking is open in both. "Call vendor" has no exact counterpart, so it is
    // neither resolved nor still open.
    ASSERT_EQ(S::stillOpenItems(*current, *previous).size(), 1);
    EXPECT_EQ(S::newActionItems(*current, *previous).size(), 2);  // "Call vendor " differs by its space
    // Topics match without case, but a topic listed twice in the current meeting is also reported
    // twice.
    EXPECT_EQ(S::newTopics(*current, *previous), (QStringList{QStringLiteral("Travel"), QStringLiteral("Travel")}));
    EXPECT_EQ(S::droppedTopics(*current, *previous), QStringList{QStringLiteral("Hiring")});
    // Counts full days of 24 hours and drops the remainder.
    EXPECT_EQ(S::daysSincePrevious(*current, *previous), 0);  // 23 h 59 min
    // With the meetings swapped the result is 0 too, and not -1.
    EXPECT_EQ(S::daysSincePrevious(*previous, *current), 0);
    // No difference can be given until the audio durations are set.
    EXPECT_FALSE(S::durationDelta(*current, *previous));
    current->setAudioDuration(600);
    previous->setAudioDuration(900);
    // Current minus previous: 600 - 900 = -300, so a shorter meeting gives a negative number.
    EXPECT_EQ(S::durationDelta(*current, *previous), -300);
}

TEST(FollowUpSuggestions, RulesPriorityAndOrder)
{
    ModelFixture fixture;
    FollowUpService service;
    const QDateTime now = QDateTime(QDate(2026, 6, 20), QTime(12, 0), QTimeZone::utc());
    Dates::setNowForTesting(now);

    LogCapture log;
    // Without a context the analysis ends normally and only leaves a line in the log.
    runToEnd(service.analyzeMeetings());
    EXPECT_TRUE(log.contains(QStringLiteral("🔄 FollowUpService: No model context")));
    service.setModelContext(&fixture.context());

    // The meetings made here share one start, 30 days back, so within a priority only the time of
    // the last update decides their order.
    const auto make = [&](const QString& title, int updatedDaysAgo) {
        auto meeting = meetingAt(fixture, title, now.addDays(-30));
        meeting->setUpdatedAt(now.addDays(-updatedDaysAgo));
        return meeting;
    };
    auto overdue = make(QStringLiteral("overdue"), 1);
    // One second late is already overdue, and the completed deadline does not count. The six open
    // items below must not add a second suggestion, because a meeting gets one and deadlines go
    // first.
    overdue->setDeadlines({deadline(now.addSecs(-1)), deadline(now.addDays(-5), true)});
    overdue->setActionItems({item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c")), item(QStringLiteral("d")),
                             item(QStringLiteral("e")), item(QStringLiteral("f"))});
    auto upcoming = make(QStringLiteral("upcoming"), 2);
    // A deadline at exactly `now` counts as upcoming, not as overdue. The limit lies between two
    // and three days ahead.
    upcoming->setDeadlines({deadline(now.addDays(2)), deadline(now), deadline(now.addDays(3))});
    auto pileOfFour = make(QStringLiteral("four"), 3);
    pileOfFour->setActionItems({item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c")), item(QStringLiteral("d"))});
    auto two = make(QStringLiteral("two"), 4);
    // Two open items are not yet a pile, and an update four days ago is too recent to be stale, so
    // this meeting gives nothing.
    two->setActionItems({item(QStringLiteral("a")), item(QStringLiteral("b"))});
    // Together with "thirteen" below, this pins the limit: one open item becomes a suggestion
    // after 14 days without an update, not after 13.
    auto stale = make(QStringLiteral("stale"), 14);
    stale->setActionItems({item(QStringLiteral("a"))});
    auto fresh = make(QStringLiteral("thirteen"), 13);
    fresh->setActionItems({item(QStringLiteral("a"))});
    auto cancelled = make(QStringLiteral("cancelled"), 1);
    cancelled->setStatusRaw(QStringLiteral("cancelled"));
    // Three open items would make a pile, but a cancelled meeting gets no suggestion.
    cancelled->setActionItems({item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c"))});
    const QUuid group = QUuid::createUuid();
    auto olderInSeries = make(QStringLiteral("series old"), 5);
    olderInSeries->setRecurringGroupId(group);
    // Has an open item, but a newer meeting in its group takes the series suggestion.
    olderInSeries->setActionItems({item(QStringLiteral("a"))});
    auto latestInSeries = meetingAt(fixture, QStringLiteral("series new"), now.addDays(-2));
    latestInSeries->setUpdatedAt(now.addDays(-6));
    latestInSeries->setRecurringGroupId(group);
    latestInSeries->setActionItems({item(QStringLiteral("a"))});
    fixture.context().save();

    runToEnd(service.analyzeMeetings());
    QStringList seen;
    for (const FollowUpSuggestion& suggestion : service.suggestions())
        seen.append(suggestion.meeting->title() + u':' + FollowUpSuggestion::rawValue(suggestion.reason) + u':'
                    + QString::number(int(suggestion.priority)));
    // Higher priority comes first, then the more recent update: "overdue" (1 day) before
    // "upcoming" (2 days), and "four" (3 days) before "series new" (6 days). The missing titles
    // matter as much as the order.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("overdue:Overdue Deadlines:3"), QStringLiteral("upcoming:Upcoming Deadlines:3"),
                                 QStringLiteral("four:Pending Action Items:2"), QStringLiteral("series new:Recurring Series:2"),
                                 QStringLiteral("stale:No Recent Updates:1")}));
    EXPECT_EQ(service.highPriorityCount(), 2);
    const FollowUpSuggestion& soon = service.suggestions().at(1);
    EXPECT_EQ(soon.relatedDeadlines.size(), 2);  // due now and in two days; three days out is not upcoming
    // One day before the soonest of the two deadlines, which is `now`, although it is listed
    // second.
    EXPECT_EQ(soon.suggestedDate, now.addDays(-1));
    EXPECT_TRUE(log.contains(QStringLiteral("🔄 FollowUpService: Generated 5 suggestions")));
    EXPECT_FALSE(service.isAnalyzing());

    // A later cancelled meeting of the series takes the "latest" place.
    auto cancelledLater = meetingAt(fixture, QStringLiteral("series cancelled"), now.addDays(-1));
    cancelledLater->setRecurringGroupId(group);
    cancelledLater->setStatusRaw(QStringLiteral("cancelled"));
    fixture.context().save();
    runToEnd(service.analyzeMeetings());
    for (const FollowUpSuggestion& suggestion : service.suggestions())
        EXPECT_NE(suggestion.reason, Reason::recurringFollowUp);
    Dates::setNowForTesting(std::nullopt);
}

// Over a store of more meetings than one turn of the event loop reads, the analysis reads them a
// batch at a time (the window answers in between) and finds what it finds over a few: the
// latest of a long series, the piles of open items, most urgent and most recently updated first.
TEST(FollowUpSuggestions, ALargeStoreIsAnalysedABatchAtATime)
{
    FollowUpStore store;
    ModelFixture& fixture = store.fixture;
    FollowUpService& service = store.service;
    const QDateTime& now = store.now;
    const QUuid group = QUuid::createUuid();
    QHash<QUuid, QDateTime> updatedAt;
    for (int i = 0; i < 1200; ++i) {
        auto meeting = numberedMeeting(fixture, i, now);
        // 7 and 1200 have no common factor, so the 1200 update times are all different and out of
        // step with the insertion order. They span less than 20 hours, so no meeting counts as
        // stale.
        meeting->setUpdatedAt(now.addSecs(-60LL * ((i * 7) % 1200)));
        updatedAt.insert(meeting->id(), meeting->updatedAt());
        meeting->setRecurringGroupId(group);
        // Every third has a pile of three open items; the others one, which only the series'
        // latest meeting (the first) turns into a suggestion.
        meeting->setActionItems(i % 3 == 1 ? QList<ActionItem>{item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c"))}
                                           : QList<ActionItem>{item(QStringLiteral("a"))});
    }
    fixture.context().save();
    // Makes sure the store is large enough for the background path; otherwise the test would pass
    // without touching it.
    ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));

    auto analysis = service.analyzeMeetings();
    // The coroutine starts running when it is called, so the flag is already set before the event
    // loop turns.
    EXPECT_TRUE(service.isAnalyzing());
    runToEnd(std::move(analysis));
    EXPECT_FALSE(service.isAnalyzing());
    const auto& suggestions = service.suggestions();
    // 400 piles and one series suggestion. Meeting "m0" has a single open item, so it cannot be a
    // pile itself.
    ASSERT_EQ(suggestions.size(), 400 + 1);
    int series = 0;
    for (qsizetype i = 0; i < suggestions.size(); ++i) {
        const FollowUpSuggestion& suggestion = suggestions[i];
        if (suggestion.reason == Reason::recurringFollowUp) {
            ++series;
            EXPECT_EQ(suggestion.meeting->title(), QStringLiteral("m0"));
        } else {
            EXPECT_EQ(suggestion.reason, Reason::pendingActionItems);
        }
        // Checking neighbours of equal priority is enough to prove the order within that priority.
        if (i > 0 && suggestions[i - 1].priority == suggestion.priority) {
            EXPECT_GE(updatedAt.value(suggestions[i - 1].meeting->id()), updatedAt.value(suggestion.meeting->id()));
        }
    }
    EXPECT_EQ(series, 1);
}

// A store of a few meetings, one of them listing a whole backlog as action items (megabytes in
// one record): the meetings' lists are read and decoded on a worker, and what is found is what
// the rules find over the records themselves.
TEST(FollowUpSuggestions, AFewMeetingsHoldingLongListsAreAnalysedOffTheMainThread)
{
    ModelFixture fixture;
    FollowUpService service;
    const QDateTime now = QDateTime(QDate(2026, 6, 20), QTime(12, 0), QTimeZone::utc());
    Dates::setNowForTesting(now);
    service.setModelContext(&fixture.context());
    auto backlog = meetingAt(fixture, QStringLiteral("backlog"), now.addDays(-3));
    QList<ActionItem> items;
    // Every thousandth item is completed, from 0 to 39,000, which is 40 of them. Item 0 is one, so
    // the first open item is number 1.
    for (int i = 0; i < 40'000; ++i)
        items.append(item(QStringLiteral("Follow up on backlog ticket %1 with the vendor").arg(i), i % 1000 == 0));
    backlog->setActionItems(items);
    auto overdue = meetingAt(fixture, QStringLiteral("overdue"), now.addDays(-2));
    // Only the first deadline is open, so one related deadline is expected.
    overdue->setDeadlines({deadline(now.addDays(-1)), deadline(now.addDays(-4), true)});
    auto cancelled = meetingAt(fixture, QStringLiteral("cancelled"), now.addDays(-1));
    cancelled->setStatusRaw(QStringLiteral("cancelled"));
    cancelled->setActionItems({item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c"))});
    auto done = meetingAt(fixture, QStringLiteral("done"), now.addDays(-1));
    done->setActionItems({item(QStringLiteral("a"), true), item(QStringLiteral("b"), true), item(QStringLiteral("c"), true)});
    fixture.context().save();
    // These two checks pin the path under test: too few meetings for a background read by number,
    // but lists long enough to make one worthwhile.
    ASSERT_FALSE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));
    ASSERT_TRUE(BackgroundRead::isWorthwhileForLongFields(fixture.context(), Meeting::schema()));

    runToEnd(service.analyzeMeetings());
    // Returns a pointer into the service's own list, so it has to be looked up again after another
    // analysis.
    const auto suggestionOf = [&](const std::shared_ptr<Meeting>& meeting) -> const FollowUpSuggestion* {
        for (const FollowUpSuggestion& suggestion : service.suggestions()) {
            if (suggestion.meeting && suggestion.meeting->id() == meeting->id())
                return &suggestion;
        }
        return nullptr;
    };
    // The cancelled meeting is skipped and the finished one has no open items, so two of the four
    // remain.
    ASSERT_EQ(service.suggestions().size(), 2);
    const FollowUpSuggestion* late = suggestionOf(overdue);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->meeting->title(), QStringLiteral("overdue"));
    EXPECT_EQ(late->meeting->date(), overdue->date());
    // The suggestion shows a meeting's title and date, while `meetingOf` gives the very object
    // this test already holds.
    EXPECT_EQ(service.meetingOf(*late), overdue) << "the record of the context itself";
    EXPECT_EQ(late->reason, Reason::overdueDeadlines);
    EXPECT_EQ(late->relatedDeadlines.size(), 1);
    const FollowUpSuggestion* pile = suggestionOf(backlog);
    ASSERT_TRUE(pile);
    EXPECT_EQ(pile->reason, Reason::pendingActionItems);
    // A pile of four items has medium priority in the rules test; this one of nearly 40,000 has
    // high priority.
    EXPECT_EQ(pile->priority, Priority::high);
    EXPECT_EQ(pile->relatedItems.size(), 40'000 - 40) << "every open item, none of the completed ones";
    EXPECT_EQ(pile->relatedItems.first(), items[1].id) << "the first open item";

    // A meeting deleted since is left out of the next analysis.
    fixture.context().remove(overdue);
    fixture.context().save();
    runToEnd(service.analyzeMeetings());
    ASSERT_EQ(service.suggestions().size(), 1);
    EXPECT_TRUE(suggestionOf(backlog));
    Dates::setNowForTesting(std::nullopt);
}

// Over a large store the suggestions keep what they show of their meetings, not the records: a
// record is read only when a suggestion is acted on, saves of a meeting show in its suggestion,
// and a meeting deleted while the analysis reads the store is left out.
TEST(FollowUpSuggestions, SuggestionsHoldNoRecordsAndReadTheirMeetingWhenActedOn)
{
    FollowUpStore store;
    ModelFixture& fixture = store.fixture;
    FollowUpService& service = store.service;
    const QDateTime& now = store.now;
    QList<QUuid> ids;
    // Weak pointers watch the records without keeping them alive, so the test can tell whether
    // something else does.
    QList<std::weak_ptr<Meeting>> records;
    std::shared_ptr<Meeting> doomed;
    for (int i = 0; i < 1200; ++i) {
        auto meeting = numberedMeeting(fixture, i, now);
        // One overdue deadline per meeting means that each one would give a suggestion.
        meeting->setDeadlines({deadline(now.addDays(-1))});
        ids.append(meeting->id());
        records.append(meeting);
        if (i == 7)
            doomed = meeting;
    }
    fixture.context().save();
    ASSERT_TRUE(BackgroundRead::isWorthwhile(fixture.context(), Meeting::schema()));

    // Deleted while the analysis runs: the worker may or may not have read it.
    const QUuid deletedID = doomed->id();
    auto analysis = service.analyzeMeetings();
    ASSERT_TRUE(service.isAnalyzing());
    // Removed and saved before the event loop turns again, so the analysis has started but not yet
    // delivered its result.
    fixture.context().remove(doomed);
    fixture.context().save();
    // The test's own reference must go too, or this record would count as still held below.
    doomed.reset();
    runToEnd(std::move(analysis));
    // 1200 meetings less the deleted one, whether or not the worker had read it.
    ASSERT_EQ(service.suggestions().size(), 1199);
    for (const FollowUpSuggestion& suggestion : service.suggestions()) {
        ASSERT_TRUE(suggestion.meeting);
        EXPECT_NE(suggestion.meeting->id(), deletedID);
    }
    for (const auto& record : records)
        EXPECT_TRUE(record.expired()) << "no suggestion holds its meeting's record";

    // Finds a suggestion by its meeting's id and returns a pointer into the service's list, or
    // null.
    const auto suggestionFor = [&](const QUuid& id) -> const FollowUpSuggestion* {
        for (const FollowUpSuggestion& suggestion : service.suggestions()) {
            if (suggestion.meeting->id() == id)
                return &suggestion;
        }
        return nullptr;
    };
    const FollowUpSuggestion* third = suggestionFor(ids.at(3));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->meeting->title(), QStringLiteral("m3"));
    // Meeting `i` starts `i + 1` days before `now`, so number 3 is four days back.
    EXPECT_EQ(third->meeting->date(), now.addDays(-4));
    // Acted on, the suggestion reads its meeting from the store.
    auto meeting = service.meetingOf(*third);
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->id(), ids.at(3));
    // The deadlines come with the record, which shows that the whole meeting was read and not just
    // what the suggestion displays.
    EXPECT_EQ(meeting->deadlines().size(), 1);

    // A renamed and moved meeting shows its new title and date; the others are left alone.
    QSignalSpy shown(&service, &FollowUpService::meetingsShownChanged);
    meeting->setTitle(QStringLiteral("Renamed"));
    meeting->setStartTime(now.addDays(-30));
    fixture.context().save();
    // Two fields changed but there was one save, so the signal comes once, and it carries only the
    // id of the changed meeting.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().front().value<QList<QUuid>>(), QList<QUuid>{ids.at(3)});
    // Looked up again, since the save may have replaced the entry the old pointer refers to.
    third = suggestionFor(ids.at(3));
    EXPECT_EQ(third->meeting->title(), QStringLiteral("Renamed"));
    EXPECT_EQ(third->meeting->date(), now.addDays(-30));
    EXPECT_EQ(suggestionFor(ids.at(4))->meeting->title(), QStringLiteral("m4"));
    // A save that changes nothing shown tells nothing.
    meeting->setNotes(QStringLiteral("notes"));
    fixture.context().save();
    // Still the one signal from before, because notes are not part of what a suggestion shows.
    EXPECT_EQ(shown.size(), 1);

    // A meeting deleted since the analysis has no record to give.
    fixture.context().remove(meeting);
    fixture.context().save();
    // Drops the test's reference, so the lookup cannot succeed merely because the record is still
    // alive here.
    meeting.reset();
    // The suggestion itself stays in the list until the next analysis; only its record can no
    // longer be found.
    EXPECT_FALSE(service.meetingOf(*suggestionFor(ids.at(3))));
}

TEST(FollowUpSuggestions, RawValues)
{
    EXPECT_EQ(FollowUpSuggestion::reasonFromRaw(u"Recurring Series"), Reason::recurringFollowUp);
    // The raw text must match exactly, including its case.
    EXPECT_FALSE(FollowUpSuggestion::reasonFromRaw(u"recurring series"));
    EXPECT_EQ(FollowUpSuggestion::priorityFromRaw(3), Priority::high);
    // Priorities start at 1, so 0 gives no value instead of falling back to the lowest.
    EXPECT_FALSE(FollowUpSuggestion::priorityFromRaw(0));
    EXPECT_LT(Priority::low, Priority::medium);
}
