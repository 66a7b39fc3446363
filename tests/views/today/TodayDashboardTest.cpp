// The Today dashboard's data sets and card texts as pure functions of records and an instant:
// the meeting window, today's and recent meetings, the plate order with its counts, active
// projects with their counts, the calendar events worth showing and the one to prepare for, the
// greeting, and the texts and colours of the row cards. Times are UTC (the tests' zone), "now"
// is Wednesday 10 June 2026 at 15:00 unless a case says otherwise. Add a case to the table of
// its behaviour.
#include "StoreFixture.h"

#include "analysis/reports/WeeklyDigestStatistics.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "store/ActionItemsInbox.h"
#include "views/today/TodayCards.h"
#include "views/today/TodayDashboard.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::today;

namespace {

// The fixed instant the cases measure from. A record made by meeting() without a creation time is
// also dated to it, so such a record counts as created today.
const QDateTime now(QDate(2026, 6, 10), QTime(15, 0), Qt::UTC);

// The month comes last and defaults to June, so most cases read as day, hour, minute. Another
// month needs the minute spelled out: at(26, 0, 0, 5) is 26 May at midnight.
QDateTime at(int day, int hour, int minute = 0, int month = 6)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}

// Builds a completed meeting without an end. The creation time matters wherever the start is
// missing: sorting, "today", the digest range and the card date then go by it. It is set
// explicitly after create() so the results don't depend on the clock of the machine running the
// tests.
std::shared_ptr<Meeting> meeting(const QString& title, const std::optional<QDateTime>& start, const QDateTime& created = now)
{
    auto record = Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, {}, {});
    record->setCreatedAt(created);
    record->setUpdatedAt(created);
    return record;
}

// Without a due date the item lands in the "none" bucket. Passing done = true gives an item that
// the open lists and counts have to leave out.
ActionItem item(const QString& text, const std::optional<QDateTime>& due = std::nullopt, bool done = false)
{
    ActionItem value = ActionItem::make(text);
    value.dueDate = due;
    value.isCompleted = done;
    return value;
}

QStringList titles(const MeetingList& meetings)
{
    QStringList list;
    for (const auto& record : meetings)
        list.append(record->title());
    return list;
}

QStringList descriptions(const QList<OpenItem>& items)
{
    QStringList list;
    for (const OpenItem& open : items)
        list.append(open.item.description);
    return list;
}

// What a plate row shows of each item, one line each.
QStringList rows(const QList<OpenItem>& items)
{
    QStringList list;
    for (const OpenItem& open : items) {
        // The owner is read from the OpenItem, not from the item's own assignee, so a speaker
        // label resolved to a name is compared as the plate would show it. A missing owner prints
        // as "-", which keeps it apart from an empty name. The ids are included so that two items
        // with the same text can't stand in for each other.
        list.append(QStringList{open.item.description, uuidText(open.item.id), uuidText(open.meetingId), open.meetingTitle,
                                open.isInbox ? QStringLiteral("inbox") : QString(), open.assignee.value_or(QStringLiteral("-")),
                                open.item.dueDate ? open.item.dueDate->toString(Qt::ISODate) : QString(),
                                open.item.isCompleted ? QStringLiteral("done") : QString()}
                        .join(u'|'));
    }
    return list;
}

// The identifier doubles as the title, so a case can name its events and check which ones came
// back by eventIdentifier alone.
CalendarEvent event(const QString& id, const std::optional<QDateTime>& start, const std::optional<QDateTime>& end)
{
    CalendarEvent value;
    value.eventIdentifier = id;
    value.title = id;
    value.startDate = start;
    value.endDate = end;
    return value;
}

}  // namespace

TEST(TodayGreeting, FollowsTheHourAndTheFirstName)
{
    struct Case {
        int hour;
        int minute;
        const char* name;
        const char* expected;
    };
    // The cases sit on both sides of each change of hour: morning runs from 5:00 to 11:59,
    // afternoon to 16:59, evening to 21:59, and the rest of the night gets a plain "Hello". The
    // name is trimmed and cut at the first space, so " Ada  Lovelace " gives "Ada", while a tab
    // does not split it. A name of blanks counts as no name and leaves out the comma.
    const Case cases[] = {
        {4, 59, "", "Hello"},
        {5, 0, "   ", "Good morning"},
        {11, 59, "Ada", "Good morning, Ada"},
        {12, 0, " Ada  Lovelace ", "Good afternoon, Ada"},
        {16, 59, "Ada\tLovelace", "Good afternoon, Ada\tLovelace"},
        {17, 0, "Grace Hopper", "Good evening, Grace"},
        {21, 59, "Grace", "Good evening, Grace"},
        {22, 0, "Grace", "Hello, Grace"},
        {0, 0, "", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(greetingText(at(10, c.hour, c.minute), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }
}

TEST(TodayMeetings, WindowTodayAndRecent)
{
    // The window keeps the time of day: for this instant it opens on 12 March 2026 at 15:00, not
    // at midnight.
    EXPECT_EQ(meetingWindowStart(now), now.addDays(-90));
    // The query's order: newest start first, meetings without a start last, then newest creation.
    MeetingList unordered{meeting(QStringLiteral("no start, older"), std::nullopt, at(1, 9)), meeting(QStringLiteral("early"), at(3, 9)),
                          meeting(QStringLiteral("no start, newer"), std::nullopt, at(2, 9)),
                          meeting(QStringLiteral("same start, newer"), at(5, 9), at(5, 8)),
                          meeting(QStringLiteral("same start, older"), at(5, 9), at(4, 8))};
    FactList sorted = factsOf(unordered);
    // Sorts the facts in place. The records are read back through visibleMeetings, which has to
    // keep the order it is given.
    sortByStartThenCreation(sorted);
    EXPECT_EQ(titles(visibleMeetings(sorted)), (QStringList{QStringLiteral("same start, newer"), QStringLiteral("same start, older"), QStringLiteral("early"),
                                              QStringLiteral("no start, newer"), QStringLiteral("no start, older")}));

    // In query order (start descending): tomorrow, today's, yesterday, 8 days ago; one without a
    // start created today; then more recent ones.
    const MeetingList list{
        meeting(QStringLiteral("tomorrow"), at(11, 9)),
        meeting(QStringLiteral("today late"), at(10, 23, 30)),
        meeting(QStringLiteral("today early"), at(10, 0, 0)),
        meeting(QStringLiteral("yesterday"), at(9, 23, 59)),
        meeting(QStringLiteral("eight days ago"), at(2, 14)),
        meeting(QStringLiteral("no start, created today"), std::nullopt, at(10, 8)),
    };
    // Today is the calendar day of the start, so 00:00 and 23:30 both belong to it although one is
    // long past and the other still ahead at 15:00. The meeting without a start qualifies through
    // its creation at 08:00.
    EXPECT_EQ(titles(todayMeetings(factsOf(list), now)),
              (QStringList{QStringLiteral("today late"), QStringLiteral("today early"), QStringLiteral("no start, created today")}));
    // Today's meetings are left to the other list, so none shows twice. Later days count as recent
    // too, while a start eight days and an hour back is too old.
    EXPECT_EQ(titles(recentMeetings(factsOf(list), now)), (QStringList{QStringLiteral("tomorrow"), QStringLiteral("yesterday")}));

    // Steps of 17 hours keep today free of these meetings: m1 starts on 9 June at 22:00 and m9 on
    // 4 June at 06:00. They are appended newest first, like the query's result.
    MeetingList nine;
    for (int day = 1; day <= 9; ++day)
        nine.append(meeting(QStringLiteral("m%1").arg(day), now.addSecs(-3600 * 17 * day)));
    EXPECT_EQ(recentMeetings(factsOf(nine), now).size(), 5);

    // The weekly digest card's: from midnight fifteen days before today on, later ones too,
    // never the inbox; a meeting without a start by its creation.
    auto inbox = meeting(QStringLiteral("inbox"), at(10, 9));
    // The location marker is what makes this record the inbox. Its start today would otherwise put
    // it in the digest.
    inbox->setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
    const MeetingList twoWeeks{
        meeting(QStringLiteral("next month"), at(10, 9, 0, 7)),
        inbox,
        meeting(QStringLiteral("fifteen days ago at midnight"), at(26, 0, 0, 5)),
        meeting(QStringLiteral("a minute before"), at(25, 23, 59, 5)),
        meeting(QStringLiteral("created in the range"), std::nullopt, at(1, 8)),
        meeting(QStringLiteral("created before it"), std::nullopt, at(20, 8, 0, 5)),
    };
    // Fifteen days before 10 June is 26 May, so the meeting at 00:00 that day is in and the one at
    // 23:59 on the 25th is out. The two without a start are judged by creation, 1 June against 20
    // May. The result keeps the input order, hence the indices 0, 2 and 4 below.
    const StatsFactsList digest = digestCardFacts(factsOf(twoWeeks), now);
    QList<QUuid> digestIds;
    for (const auto& facts : digest)
        digestIds.append(facts->id);
    EXPECT_EQ(digestIds, (QList<QUuid>{twoWeeks[0]->id(), twoWeeks[2]->id(), twoWeeks[4]->id()}));

    // The records held: today's and the recent ones (the recent by the same walk, whether their
    // records are held or not), none of the digest card's other meetings.
    MeetingList all = list;
    all.append(twoWeeks);
    const FactList allFacts = factsOf(all);
    const auto holders = [&](const FactList& facts) {
        // The judge is built from the whole list before it is asked about single meetings, because
        // whether a meeting is among the recent ones depends on the others in the list.
        const RecordHolders judge(facts, now);
        QSet<QUuid> held;
        for (const MeetingFacts& one : facts) {
            if (judge.holds(one))
                held.insert(one.id);
        }
        return held;
    };
    const QSet<QUuid> held = holders(allFacts);
    // A set, since only membership matters here: the order of the two lists and any overlap
    // between them play no part in the comparison.
    QSet<QUuid> shown;
    for (const auto& record : todayMeetings(allFacts, now) + recentMeetings(allFacts, now))
        shown.insert(record->id());
    EXPECT_EQ(held, shown);
    // One meeting from each side, so that two empty sets could not pass as equal: "tomorrow" is a
    // recent one, and the one fifteen days back appears on the digest card alone.
    EXPECT_TRUE(held.contains(list[0]->id()));
    EXPECT_FALSE(held.contains(twoWeeks[2]->id()));
    // A copy of the facts with the record pointers dropped; allFacts keeps its own. The judgement
    // has to come out the same from the remaining facts, otherwise letting go of a record would
    // change the answer to whether it should be held.
    FactList withoutRecords = allFacts;
    for (MeetingFacts& facts : withoutRecords)
        facts.meeting.reset();
    EXPECT_EQ(holders(withoutRecords), held);
}

TEST(TodayMeetings, TheInboxIsHiddenButItsTasksAreOnThePlate)
{
    // Supplies the settings that the inbox lookup reads. Its defaults are changed twice below, and
    // the facts are built again after the second change.
    test::StoreFixture store;
    auto inbox = meeting(QStringLiteral("Personal Tasks"), std::nullopt);
    // The inbox can be recognised in two ways, and each gets its own record here: this one by its
    // location marker, the next by its id stored in the settings.
    inbox->setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
    inbox->setActionItems({item(QStringLiteral("inbox task"), at(10, 9))});
    auto byKey = meeting(QStringLiteral("Found by key"), std::nullopt);
    // The id is stored in upper case and without braces, while QUuid writes lower case. The match
    // therefore has to compare identifiers, not their texts.
    store.defaults.setValue(QString::fromLatin1(ActionItemsInbox::settingsKey), byKey->id().toString(QUuid::WithoutBraces).toUpper());
    auto planning = meeting(QStringLiteral("Planning"), at(10, 10));
    planning->setActionItems({item(QStringLiteral("meeting task"), at(10, 11)), item(QStringLiteral("done"), std::nullopt, true)});
    const MeetingList all{inbox, byKey, planning};

    const FactList facts = factsOf(all);
    EXPECT_EQ(titles(visibleMeetings(facts)), QStringList{QStringLiteral("Planning")});
    // Both inbox records have no start and were created at "now", so they would count as today's
    // meetings if they weren't hidden.
    EXPECT_EQ(titles(todayMeetings(facts, now)), QStringList{QStringLiteral("Planning")});
    EXPECT_TRUE(recentMeetings(facts, now).isEmpty());
    // Same bucket (today): the meeting's item first, the inbox's after; completed items never.
    EXPECT_EQ(descriptions(openItems(facts, now)), (QStringList{QStringLiteral("inbox task"), QStringLiteral("meeting task")}));
    // Two open items fit within the plate's limit, so the shortened plate and the full list must
    // agree.
    EXPECT_EQ(descriptions(today::plate(facts, now, plateLimit).first), descriptions(openItems(facts, now)));

    // An identifier text that is no UUID only disables the key rule.
    store.defaults.setValue(QString::fromLatin1(ActionItemsInbox::settingsKey), QStringLiteral("not a uuid"));
    // The record marked by its location stays hidden, since that rule doesn't need the setting.
    // "Found by key" comes back, and ahead of Planning, because visibleMeetings keeps the input
    // order and does not sort.
    EXPECT_EQ(titles(visibleMeetings(factsOf(all))), (QStringList{QStringLiteral("Found by key"), QStringLiteral("Planning")}));
}

TEST(TodayPlate, BucketsOrderAndCounts)
{
    struct Case {
        std::optional<QDateTime> due;
        DueBucket bucket;
    };
    // Buckets go by calendar day, not by the instant: 9 June at 23:59 is overdue, any time on the
    // 10th is today, and midnight of the 11th is already later.
    const Case buckets[] = {
        {std::nullopt, DueBucket::none},
        {at(9, 23, 59), DueBucket::overdue},
        {at(10, 0, 0), DueBucket::today},
        {at(10, 9), DueBucket::today},  // earlier today is due today, not overdue
        {at(10, 23, 59), DueBucket::today},
        {at(11, 0), DueBucket::later},
    };
    for (const Case& c : buckets)
        EXPECT_EQ(dueBucket(c.due, now), c.bucket) << (c.due ? c.due->toString(Qt::ISODate).toStdString() : "none");

    // The two meetings' items are interleaved on purpose, so the expected order can't come from
    // joining their lists. Sorting goes by bucket, then by due time: today 09:00 from "b" comes
    // before today 17:00 from "a". Items due at the same moment, and those without a date, follow
    // the order of the meetings and then of the items within each.
    auto first = meeting(QStringLiteral("a"), at(10, 8));
    first->setActionItems({item(QStringLiteral("no date 1")), item(QStringLiteral("tomorrow"), at(11, 9)),
                           item(QStringLiteral("today 17:00"), at(10, 17)), item(QStringLiteral("the 3rd"), at(3, 12))});
    auto second = meeting(QStringLiteral("b"), at(10, 7));
    second->setActionItems({item(QStringLiteral("no date 2")), item(QStringLiteral("today 09:00"), at(10, 9)),
                            item(QStringLiteral("same as tomorrow"), at(11, 9)), item(QStringLiteral("yesterday 23:59"), at(9, 23, 59))});
    const FactList list = factsOf({first, second});
    const QList<OpenItem> plate = openItems(list, now);
    EXPECT_EQ(descriptions(plate), (QStringList{QStringLiteral("the 3rd"), QStringLiteral("yesterday 23:59"), QStringLiteral("today 09:00"),
                                                QStringLiteral("today 17:00"), QStringLiteral("tomorrow"), QStringLiteral("same as tomorrow"),
                                                QStringLiteral("no date 1"), QStringLiteral("no date 2")}));
    EXPECT_EQ(overdueCount(plate, now), 2);
    EXPECT_EQ(dueTodayCount(plate, now), 2);

    // The plate's first items are those of the whole sorted list, ties and undated ones in their
    // order, with the same counts, for any number shown.
    for (const qsizetype limit : {0, 1, 5, 6, 8, 20}) {
        SCOPED_TRACE(limit);
        const Plate figures = today::plate(list, now, limit);
        EXPECT_EQ(descriptions(figures.first), descriptions(plate.mid(0, limit)));
        EXPECT_EQ(figures.count, 8);
        EXPECT_EQ(figures.overdue, 2);
        EXPECT_EQ(figures.dueToday, 2);
    }

    // An empty list has to pass through the sort unharmed, as on a day without open items.
    QList<OpenItem> empty;
    sortOpenItems(empty, now);
    EXPECT_TRUE(empty.isEmpty());
}

// The plate kept meeting by meeting gives what the whole sorted list gives, after each meeting
// read again (items completed, added, due dates moved, the meeting moved) or gone: meetings of
// one start and creation time, the inbox's items, items without a due date, every limit.
TEST(TodayPlate, KeptMeetingByMeetingItGivesWhatTheWholeListGives)
{
    test::StoreFixture store;
    MeetingList meetings;
    for (int i = 0; i < 30; ++i) {
        // Every third pair of meetings share their start and creation time.
        auto record = meeting(QStringLiteral("m%1").arg(i), i % 7 == 0 ? std::nullopt : std::optional(at(1 + i % 9, 9)), at(1 + i % 5, 8));
        if (i % 11 == 3)
            record->setLocation(QString::fromLatin1(ActionItemsInbox::locationMarker));
        QList<ActionItem> items;
        // Meetings whose number is a multiple of four get no items; the others get one to three.
        for (int n = 0; n < i % 4; ++n) {
            // Spreads the due dates over the buckets: kind 0 has none, 1 is 8 June (overdue), 2 is
            // 10 June (today), 3 and 4 are the 12th and 14th. For m2, item 0 is due on the 10th at
            // 12:00 and item 1 on the 12th at 13:00. With so few distinct times many items tie
            // across meetings, which puts the tie order to the test.
            const int kind = (i + n) % 5;
            const std::optional<QDateTime> due = kind == 0 ? std::nullopt : std::optional(at(6 + kind * 2, 12 + n % 2));
            items.append(item(QStringLiteral("m%1 item %2").arg(i).arg(n), due, (i + n) % 6 == 5));
            // Owners named by a speaker label, some of them given a name.
            if (n == 1)
                items.back().assignee = QStringLiteral("Speaker 1");
        }
        if (i % 3 == 0)
            record->setSpeakerLabel(QStringLiteral("Ann"), QStringLiteral("Speaker 1"));
        record->setActionItems(items);
        meetings.append(record);
    }
    // Built afresh from the meetings at each call, so the reference always reflects the edits and
    // removals made so far.
    const auto sortedFacts = [&] {
        FactList facts = factsOf(meetings);
        sortByStartThenCreation(facts);
        return facts;
    };
    PlateIndex index;
    // Noted in another order than the dashboard's.
    FactList reversed = factsOf(meetings);
    // The index has to find the order itself. If it relied on the order in which meetings were
    // noted, ties would come out reversed here.
    std::reverse(reversed.begin(), reversed.end());
    index.reset(reversed, now);
    // Reading the plate from the index takes no instant, so its buckets hold for the day given to
    // reset().
    EXPECT_EQ(index.day(), now.date());
    // Compares the index with a plate computed from scratch, rows as well as counts. Limit 100 is
    // larger than the number of items and so checks the complete order.
    const auto expectAsWholeList = [&](const char* step) {
        SCOPED_TRACE(step);
        const FactList facts = sortedFacts();
        for (const qsizetype limit : {0, 1, 6, 100}) {
            SCOPED_TRACE(limit);
            const Plate whole = today::plate(facts, now, limit);
            const Plate kept = index.plate(limit);
            EXPECT_EQ(rows(kept.first), rows(whole.first));
            EXPECT_EQ(kept.count, whole.count);
            EXPECT_EQ(kept.overdue, whole.overdue);
            EXPECT_EQ(kept.dueToday, whole.dueToday);
        }
    };
    expectAsWholeList("read at once");
    // Guards the test data: with only a few open items the comparisons would pass without proving
    // much.
    ASSERT_GT(today::plate(sortedFacts(), now, 100).count, 20);

    // Notes a single meeting again, as after a change to its record. The index must replace what
    // it held for that meeting and leave the others as they are.
    const auto reread = [&](int i) { index.note(MeetingFacts::of(meetings[i], std::nullopt)); };
    // The steps run in this order and build on each other, since they edit the same meetings and
    // the same index. A new step has to allow for the earlier ones, above all for the removal,
    // which shifts the positions after it.
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"an item completed",
         [&] {
             // A copy of the items, so the change reaches the meeting only through setActionItems.
             auto items = meetings[2]->actionItems();
             items[0].isCompleted = true;
             meetings[2]->setActionItems(items);
             reread(2);
         }},
        {"an overdue item added to a meeting without items",
         [&] {
             // m4 started without items. The new one is due on 1 June, earlier than any other, so
             // it must come first on the plate.
             meetings[4]->setActionItems({item(QStringLiteral("late"), at(1, 9))});
             reread(4);
         }},
        {"a due date moved to today and another dropped",
         [&] {
             // Item 0 was overdue since 8 June and becomes due today; item 1 was due today and
             // loses its date. The overdue count drops by one while today's stays the same, so a
             // count that missed either move would show.
             auto items = meetings[6]->actionItems();
             items[0].dueDate = at(10, 18);
             items[1].dueDate = std::nullopt;
             meetings[6]->setActionItems(items);
             reread(6);
         }},
        {"a meeting moved before the others of its time",
         [&] {
             // Only the meeting moves; its item keeps its due time of 14 June 12:00. That ties
             // with the first item of m19, which used to come first because m19 starts on 2 June
             // and m9 on the 1st. With its start on the 28th, m9 now takes precedence.
             meetings[9]->setStartTime(at(28, 9));
             reread(9);
         }},
        {"a meeting gone",
         [&] {
             // The id has to be read before the removal, because position 10 then holds the next
             // meeting.
             index.forget(meetings[10]->id());
             meetings.removeAt(10);
         }},
        {"every item of a meeting completed",
         [&] {
             // After the removal, position 13 holds m14, one of the inbox records, with two open
             // items. Once both are completed it must add nothing to the plate or its counts.
             auto items = meetings[13]->actionItems();
             for (ActionItem& open : items)
                 open.isCompleted = true;
             meetings[13]->setActionItems(items);
             reread(13);
         }},
    };
    for (const auto& [name, step] : steps) {
        step();
        // Checked after each step, so a failure names the change that caused it.
        expectAsWholeList(name);
    }
}

TEST(TodayProjects, ActiveFavouritesFirstAndCounts)
{
    ProjectList projects;
    // The status is set as raw text, which lets a case use a value outside the known ones, such as
    // "whatever".
    const auto add = [&](const QString& name, const QString& status, bool favourite) {
        auto project = Project::make(QUuid::createUuid(), name, std::nullopt, QString(), QStringLiteral("8B5CF6"), QStringLiteral("folder"));
        project->setStatusRaw(status);
        project->setIsFavorite(favourite);
        projects.append(project);
        return project;
    };
    add(QStringLiteral("p1"), QStringLiteral("active"), false);
    add(QStringLiteral("done"), QStringLiteral("completed"), true);
    add(QStringLiteral("f1"), QStringLiteral("planning"), true);
    add(QStringLiteral("f2"), QStringLiteral("on_hold"), true);
    add(QStringLiteral("archived"), QStringLiteral("archived"), false);
    add(QStringLiteral("odd"), QStringLiteral("whatever"), false);
    add(QStringLiteral("f3"), QStringLiteral("active"), true);
    add(QStringLiteral("cancelled"), QStringLiteral("cancelled"), true);
    add(QStringLiteral("f4"), QStringLiteral("active"), true);
    // Completed, archived and cancelled projects drop out even when they are favourites, while the
    // unknown status counts as active. That leaves six of the nine. Five are shown: the four
    // favourites in their given order, then p1; "odd" falls past the limit.
    const ActiveProjects active = activeProjects(projects);
    QStringList shown;
    for (const auto& project : active.shown)
        shown.append(project->name());
    EXPECT_EQ(active.all.size(), 6);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3"), QStringLiteral("f4"), QStringLiteral("p1")}));

    // Three open and one completed item in a linked meeting, two open tasks of its own.
    auto project = projects.first();
    auto linked = meeting(QStringLiteral("linked"), at(10, 9));
    linked->setProjectId(project->id());
    linked->setActionItems({item(QStringLiteral("1")), item(QStringLiteral("2")), item(QStringLiteral("3")), item(QStringLiteral("4"), {}, true)});
    auto unreadable = meeting(QStringLiteral("unreadable"), at(10, 9));
    unreadable->setProjectId(project->id());
    // Item text that can't be parsed counts as no items, but the meeting itself still counts: two
    // meetings, three open items.
    unreadable->setActionItemsJSON(QStringLiteral("[{oops"));
    ProjectActionItem open;
    open.title = QStringLiteral("own");
    ProjectActionItem closed = open;
    closed.isCompleted = true;
    project->setStandaloneActionItems({open, open, closed});
    const MeetingList meetings{linked, unreadable, meeting(QStringLiteral("other"), at(10, 9))};
    // The three open items of the linked meeting plus the project's own two; the completed one on
    // either side is left out.
    EXPECT_EQ(projectOpenItemCount(*project, meetings), 5);
    EXPECT_EQ(projectMeetingCount(*project, meetings), 2);
    // The tallies cover meetings alone, so their open count is 3, without the project's own tasks.
    // The meeting without a project gets no entry, which leaves one in the table.
    const QHash<QUuid, ProjectTally> tallies = projectTallies(factsOf(meetings));
    EXPECT_EQ(tallies.size(), 1);
    EXPECT_EQ(tallies.value(project->id()).meetingCount, 2);
    EXPECT_EQ(tallies.value(project->id()).openMeetingItemCount, 3);
}

TEST(TodayCalendar, EventsWorthShowingAndTheNextToPrepare)
{
    // An event stays for a while after its end: 29 minutes is still shown, 31 is not. Without an
    // end, the one begun ten minutes ago stays as well; without any dates there is nothing to
    // place it by.
    const QList<CalendarEvent> events{
        event(QStringLiteral("ended 31 min ago"), now.addSecs(-3600), now.addSecs(-31 * 60)),
        event(QStringLiteral("ended 29 min ago"), now.addSecs(-3600), now.addSecs(-29 * 60)),
        event(QStringLiteral("no end, started 10 min ago"), now.addSecs(-600), std::nullopt),
        event(QStringLiteral("no dates"), std::nullopt, std::nullopt),
        event(QStringLiteral("later"), now.addSecs(3600), now.addSecs(7200)),
    };
    QStringList kept;
    for (const CalendarEvent& value : eventsWorthShowing(events, now))
        kept.append(value.eventIdentifier);
    EXPECT_EQ(kept, (QStringList{QStringLiteral("ended 29 min ago"), QStringLiteral("no end, started 10 min ago"), QStringLiteral("later")}));

    struct Case {
        const char* name;
        QList<CalendarEvent> events;
        const char* expected;  // empty: none
    };
    // The start must lie after "now" and at most 7,200 seconds ahead, the far edge included. The
    // last case lists the later event first, so taking the first match would fail.
    const Case cases[] = {
        {"starting now is not next", {event(QStringLiteral("now"), now, now.addSecs(1800))}, ""},
        {"exactly two hours ahead is", {event(QStringLiteral("2h"), now.addSecs(7200), std::nullopt)}, "2h"},
        {"past two hours is not", {event(QStringLiteral("2h1s"), now.addSecs(7201), std::nullopt)}, ""},
        {"the earliest wins",
         {event(QStringLiteral("b"), now.addSecs(3000), std::nullopt), event(QStringLiteral("a"), now.addSecs(600), std::nullopt)},
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto next = nextPrepEvent(c.events, now);
        // A null and an empty QString compare equal, so "" in the table stands for no event.
        EXPECT_EQ(next ? next->eventIdentifier : QString(), QString::fromUtf8(c.expected));
    }
}

TEST(TodayCalendar, AnEventImportedAsAMeetingShowsOnceAndMeetingsLinkByIdentifier)
{
    auto imported = meeting(QStringLiteral("Imported"), at(10, 16));
    imported->setCalendarEventId(QStringLiteral("cal#1"));
    auto manual = meeting(QStringLiteral("Manual"), at(10, 17));
    const MeetingList today{imported, manual};
    // The second event has an empty identifier and "Manual" has no calendar link. Two missing
    // identifiers must not count as a match, or the event would vanish from the list.
    const QList<CalendarEvent> events{event(QStringLiteral("cal#1"), at(10, 16), at(10, 17)), event(QString(), at(10, 18), at(10, 19))};
    const QList<CalendarEvent> shown = eventsWithoutMeeting(events, today);
    // Has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].eventIdentifier.isEmpty());
    EXPECT_EQ(meetingForEvent(today, events[0]), imported);
    // An event without identifier links to no meeting, not to the first one without a link.
    EXPECT_EQ(meetingForEvent(today, events[1]), nullptr);
}

TEST(TodayCards, EventTimeAndBarColour)
{
    const CalendarEvent morning = event(QStringLiteral("e"), at(10, 10), at(10, 11));
    EXPECT_EQ(eventTimeText(event(QStringLiteral("e"), at(10, 9), at(10, 9, 30))), QStringLiteral("9:00 AM – 9:30 AM"));
    EXPECT_EQ(eventTimeText(event(QStringLiteral("e"), at(10, 9), std::nullopt)), QStringLiteral("9:00 AM"));
    // Without a start the text opens with a dash; what follows it is left open here.
    EXPECT_TRUE(eventTimeText(event(QStringLiteral("e"), std::nullopt, at(10, 9))).startsWith(QStringLiteral("—")));
    struct Case {
        CalendarEvent event;
        QDateTime seenAt;
        const char* hex;
    };
    // A running event comes first, then one with less than 3,600 seconds to its start, then the
    // rest. At 12:00 the 10:00 start is 7,200 seconds back, and that negative distance is also
    // below 3,600. An event without an end counts as running only at its very start, and one
    // without a start gets the colour of a distant event.
    const Case cases[] = {
        {morning, at(10, 10, 15), "EF4444"},
        {morning, at(10, 9, 30), "F59E0B"},
        {morning, at(10, 8), "0EA5E9"},
        {morning, at(10, 12), "F59E0B"},  // already ended: its start lies less than an hour ahead
        {morning, at(10, 9), "0EA5E9"},   // exactly 3,600 seconds before the start
        {morning, at(10, 9).addSecs(1), "F59E0B"},
        {event(QStringLiteral("no start"), std::nullopt, std::nullopt), at(10, 9), "0EA5E9"},
        {event(QStringLiteral("no end"), at(10, 9), std::nullopt), at(10, 9), "EF4444"},
        {event(QStringLiteral("no end"), at(10, 9), std::nullopt), at(10, 9).addSecs(1), "F59E0B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seenAt.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(eventBarColor(c.event, c.seenAt), QString::fromLatin1(c.hex));
    }
}

TEST(TodayCards, ProjectLabelsMeetingDatesAndDueBadges)
{
    struct Label {
        const char* raw;
        ColoredText expected;
    };
    // A status text that isn't known falls back to the label for active projects.
    const Label statuses[] = {
        {"on_hold", {QStringLiteral("On Hold"), QStringLiteral("F59E0B")}},
        {"archived", {QStringLiteral("Archived"), QStringLiteral("64748B")}},
        {"nonsense", {QStringLiteral("Active"), QStringLiteral("10B981")}},
    };
    for (const Label& c : statuses)
        EXPECT_EQ(projectStatusLabel(QString::fromLatin1(c.raw)), c.expected) << c.raw;
    // "unknown" is a health value with its own label, while an empty text falls back to "On
    // Track".
    const Label healths[] = {
        {"unknown", {QStringLiteral("Not Set"), QStringLiteral("94A3B8")}},
        {"red", {QStringLiteral("Off Track"), QStringLiteral("EF4444")}},
        {"", {QStringLiteral("On Track"), QStringLiteral("10B981")}},
    };
    for (const Label& c : healths)
        EXPECT_EQ(projectHealthLabel(QString::fromLatin1(c.raw)), c.expected) << c.raw;

    // The locale's own time format (ICU puts a narrow no-break space before the day period).
    EXPECT_EQ(meetingCardDateText(*meeting(QString(), at(10, 9, 30)), now), QStringLiteral("9:30\u202FAM"));
    // On any day but today the card gives the date and leaves out the time.
    EXPECT_EQ(meetingCardDateText(*meeting(QString(), at(9, 9, 30)), now), QStringLiteral("Jun 9"));
    // Without a start the card uses the creation time, here 5 June.
    EXPECT_EQ(meetingCardDateText(*meeting(QString(), std::nullopt, at(5, 3, 1)), now), QStringLiteral("Jun 5"));
    EXPECT_EQ(meetingCardTitle(QString()), QStringLiteral("Untitled meeting"));
    auto counted = meeting(QString(), now);
    counted->setActionItems({item(QStringLiteral("a")), item(QStringLiteral("b")), item(QStringLiteral("c"), {}, true)});
    EXPECT_EQ(openActionItemCount(*counted), 2);

    EXPECT_FALSE(dueLabel(std::nullopt, now));
    // 08:00 has passed by 15:00, yet the badge says "Today": it follows the day, just as the
    // buckets do.
    EXPECT_EQ(dueLabel(at(10, 8), now), (ColoredText{QStringLiteral("Today"), QStringLiteral("F59E0B")}));
    EXPECT_EQ(dueLabel(at(9, 23), now), (ColoredText{QStringLiteral("Overdue · Jun 9"), QStringLiteral("EF4444")}));
    // A later date carries no colour of its own, and the year is left out even when it differs
    // from the current one.
    EXPECT_EQ(dueLabel(QDateTime(QDate(2027, 3, 5), QTime(9, 0), Qt::UTC), now), (ColoredText{QStringLiteral("Mar 5"), QString()}));
}
