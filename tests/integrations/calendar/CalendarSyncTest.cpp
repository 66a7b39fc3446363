// Import of calendar events as meetings: the per-event run, the forced refresh with its update
// pass and pruning, the meeting of one event, and the failures that must not lose or duplicate
// meetings. Events are written to an ICS file for days around today.

#include "CalendarFixture.h"

#include "models/Commitment.h"
#include "models/VectorDocument.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"
#include "support/CommitWatch.h"

#include <QRegularExpression>

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

QString attendee(const QString& name, const QString& email)
{
    return QStringLiteral("ATTENDEE;CN=") + name + QStringLiteral(":mailto:") + email + QStringLiteral("\r\n");
}

int sync(CalendarService& service, int days = 7)
{
    return QCoro::waitFor(service.syncEvents(days));
}

// A calendar of `count` half-hour meetings over the next six days, five minutes apart.
void writeBulkCalendar(CalendarFixture& fixture, int count)
{
    QString events;
    for (int i = 0; i < count; ++i) {
        const QDateTime start = todayAt(8, 0, 1 + i % 6).addSecs(300 * (i / 6));
        events += vevent(QStringLiteral("bulk-%1").arg(i), QStringLiteral("Meeting %1").arg(i), start, start.addSecs(1800));
    }
    fixture.writeCalendar(QStringLiteral("bulk.ics"), QStringLiteral("Bulk"), events);
}

void breakTable(CalendarFixture& fixture, const QString& sql)
{
    fixture.controller->container().database().execute(sql.arg(ModelContainer::tableName(Meeting::schema())));
}

}  // namespace

TEST(CalendarSync, CreatesScheduledMeetingsWithTheEventsDetails)
{
    CalendarFixture fixture;
    fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                          vevent(QStringLiteral("a"), QStringLiteral("Design review"), todayAt(15, 0, 1), todayAt(16, 30, 1),
                                 QStringLiteral("LOCATION:Room 4\r\nDESCRIPTION:Agenda\r\n") + attendee(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.com"))
                                     + attendee(QStringLiteral("Bob"), QStringLiteral("bob@example.com")))
                              + vevent(QStringLiteral("allday"), QStringLiteral("Holiday"), todayAt(0, 0, 2), todayAt(0, 0, 3))
                              + vevent(QStringLiteral("untitled"), QString(), todayAt(10, 0, 2), todayAt(11, 0, 2)));
    // The all-day one is written as a date.
    QString text;
    {
        QFile file(fixture.calendars + QStringLiteral("/work.ics"));
        file.open(QIODevice::ReadOnly);
        text = QString::fromUtf8(file.readAll());
    }
    const QString day = QDate::currentDate().addDays(2).toString(QStringLiteral("yyyyMMdd"));
    const QString next = QDate::currentDate().addDays(3).toString(QStringLiteral("yyyyMMdd"));
    text.replace(QRegularExpression(QStringLiteral("UID:allday\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:[0-9TZ]+\r\nDTEND:[0-9TZ]+")),
                 QStringLiteral("UID:allday\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:") + day + QStringLiteral("\r\nDTEND;VALUE=DATE:") + next);
    {
        QFile file(fixture.calendars + QStringLiteral("/work.ics"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }

    LogCapture log;
    EXPECT_EQ(sync(*fixture.service), 1);
    const auto meetings = fixture.meetings();
    ASSERT_EQ(meetings.size(), 1);
    const auto& meeting = meetings.first();
    EXPECT_EQ(meeting->title(), QStringLiteral("Design review"));
    EXPECT_EQ(meeting->statusRaw(), QStringLiteral("scheduled"));
    EXPECT_EQ(meeting->startTime(), todayAt(15, 0, 1));
    EXPECT_EQ(meeting->createdAt(), todayAt(15, 0, 1));
    EXPECT_EQ(meeting->location(), QStringLiteral("Room 4"));
    EXPECT_EQ(meeting->notes(), QStringLiteral("Agenda"));
    EXPECT_EQ(meeting->participants(), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Bob")}));
    EXPECT_EQ(meeting->attendeeEmails().value(QStringLiteral("Ann Lee")), QStringLiteral("ann@example.com"));
    EXPECT_TRUE(meeting->isCalendarImport());
    EXPECT_EQ(meeting->calendarSyncKey(), meeting->calendarEventId() + QStringLiteral("_") + Dates::toIso8601(todayAt(15, 0, 1)));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping all-day event: Holiday")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping event with no title")));
    EXPECT_EQ(fixture.service->syncedEventsCount(), 1);
    EXPECT_FALSE(fixture.service->isLoading());

    // A second run finds everything imported.
    log.clear();
    EXPECT_EQ(sync(*fixture.service), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Already synced (syncKey match): 'Design review'")));
    EXPECT_EQ(fixture.meetings().size(), 1);
}

TEST(CalendarSync, TitleAndTimeDuplicatesUseAnInclusiveTwoMinuteWindow)
{
    const struct {
        int secondsApart;
        int expectedMeetings;
    } cases[] = {{90, 1}, {120, 1}, {121, 2}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.secondsApart);
        CalendarFixture fixture;
        const QDateTime start = todayAt(15, 0, 1);
        fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"), vevent(QStringLiteral("one"), QStringLiteral("Weekly Sync!"), start, start.addSecs(1800)));
        fixture.writeCalendar(QStringLiteral("b.ics"), QStringLiteral("B"),
                              vevent(QStringLiteral("two"), QStringLiteral("weekly  sync"), start.addSecs(row.secondsApart), start.addSecs(row.secondsApart + 3600)));
        sync(*fixture.service);
        EXPECT_EQ(fixture.meetings().size(), row.expectedMeetings);
    }
}

TEST(CalendarSync, HandMadeMeetingDoesNotBlockAndDismissedEventsStayOut)
{
    CalendarFixture fixture;
    const QDateTime start = todayAt(15, 0, 1);
    fixture.addMeeting(QStringLiteral("Standup"), start);  // not calendar-linked
    fixture.context().save();
    fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"), vevent(QStringLiteral("s"), QStringLiteral("Standup"), start, start.addSecs(900)));
    EXPECT_EQ(sync(*fixture.service), 1);

    auto imported = fixture.context().fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("isCalendarImport"), true)).first();
    fixture.service->dismissImport(*imported);
    fixture.context().remove(imported);
    fixture.context().save();
    EXPECT_EQ(fixture.defaults.stringListValue(CalendarService::dismissedCalendarImportsKey()).size(), 2);
    LogCapture log;
    EXPECT_EQ(sync(*fixture.service), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping dismissed calendar event: 'Standup'")));
}

TEST(CalendarSync, RecurringOccurrencesShareOneSeries)
{
    CalendarFixture fixture;
    const QDateTime start = todayAt(9, 0, 1);
    fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"),
                          vevent(QStringLiteral("r"), QStringLiteral("Standup"), start, start.addSecs(900), QStringLiteral("RRULE:FREQ=DAILY;COUNT=3\r\n")));
    EXPECT_EQ(sync(*fixture.service), 3);
    const auto meetings = fixture.meetings();
    ASSERT_EQ(meetings.size(), 3);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(meetings[index]->recurringGroupId(), meetings[0]->recurringGroupId());
        EXPECT_EQ(meetings[index]->recurringIndex(), index + 1);
        EXPECT_EQ(meetings[index]->recurringGroupName(), QStringLiteral("Standup"));
    }
    EXPECT_TRUE(meetings[0]->recurringGroupId().has_value());
}

// A series that repeats all day is imported up to the bound of one series, and the log names
// it a few times, not once or more per occurrence.
TEST(CalendarSync, ARepeatingSeriesIsBoundedAndLoggedOncePerRun)
{
    CalendarFixture fixture;
    fixture.defaults.setValue(CalendarService::autoSyncEnabledKey(), false);
    const QDateTime start = todayAt(9, 0, 1);
    fixture.writeCalendar(QStringLiteral("noisy.ics"), QStringLiteral("Noisy"),
                          vevent(QStringLiteral("noisy"), QStringLiteral("Ping"), start, start.addSecs(30),
                                 QStringLiteral("RRULE:FREQ=MINUTELY;INTERVAL=5\r\n")));
    const auto linesNaming = [](const LogCapture& log) {
        const QStringList lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const QString& line) { return line.contains(QStringLiteral("'Ping'")); });
    };
    {
        LogCapture log;
        EXPECT_EQ(sync(*fixture.service), CalendarStore::maximumOccurrencesPerSeries);
        EXPECT_LE(linesNaming(log), 10) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("… and %1 more occurrences of 'Ping'").arg(CalendarStore::maximumOccurrencesPerSeries - 1)));
    }
    LogCapture again;
    EXPECT_EQ(sync(*fixture.service), 0);
    EXPECT_LE(linesNaming(again), 10);
}

TEST(CalendarSync, AFailedFetchAbortsTheRunInsteadOfImportingEverythingAgain)
{
    CalendarFixture fixture;
    fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"),
                          vevent(QStringLiteral("x"), QStringLiteral("Review"), todayAt(15, 0, 1), todayAt(16, 0, 1)));
    ASSERT_EQ(sync(*fixture.service), 1);
    breakTable(fixture, QStringLiteral("ALTER TABLE %1 RENAME TO broken_meetings"));
    LogCapture log;
    EXPECT_EQ(sync(*fixture.service), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to fetch meetings")));
    breakTable(fixture, QStringLiteral("ALTER TABLE broken_meetings RENAME TO %1"));
    EXPECT_EQ(fixture.meetings().size(), 1);
}

// A sync whose save fails (the disk is full) reports nothing made and takes back only what it
// changed itself: the user's own edit, typed and not yet saved in the same store, stays pending
// for its own save. Before, the whole store was rolled back and the user's edit went with it.
TEST(CalendarSync, AFailedSaveUndoesTheSyncAloneAndKeepsTheUsersUnsavedEdit)
{
    CalendarFixture fixture;
    const QDateTime start = todayAt(15, 0, 1);
    auto mine = fixture.addMeeting(QStringLiteral("My own meeting"), start.addDays(-1));
    fixture.context().save();
    const QString typed = QStringLiteral("Notes typed a moment ago");

    // A new event: its meeting cannot be stored.
    fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"),
                          vevent(QStringLiteral("x"), QStringLiteral("Review"), start, start.addSecs(3600)));
    mine->setNotes(typed);
    breakTable(fixture, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    {
        LogCapture log;
        EXPECT_EQ(sync(*fixture.service), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Sync save failed")));
    }
    // Still to be saved, or saved already by a sync the file change started (whose duplicate
    // pass stores pending edits before its own).
    EXPECT_EQ(mine->notes(), typed);
    EXPECT_EQ(fixture.meetings().size(), 1) << "the meeting that could not be stored is not shown";
    breakTable(fixture, QStringLiteral("DROP TRIGGER refuse"));
    // (The change of the calendar's file starts a sync of its own, which may be the one that
    // makes the meeting.)
    sync(*fixture.service);
    ASSERT_TRUE(waitUntil([&] { return fixture.meetings().size() == 2; }, 30000));
    EXPECT_FALSE(fixture.context().hasChanges()) << "the user's edit was saved with the sync that could";

    // A changed event: a forced refresh cannot store its new title.
    mine->setNotes(typed + QStringLiteral(" and more"));
    fixture.context().save();
    mine->setNotes(typed);
    fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"),
                          vevent(QStringLiteral("x"), QStringLiteral("Review v2"), start, start.addSecs(3600)));
    breakTable(fixture, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 WHEN NEW.title = 'Review v2' "
                                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    {
        LogCapture log;
        const auto result = QCoro::waitFor(fixture.service->forceSync(7));
        EXPECT_EQ(result.updated, 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Force sync save failed")));
    }
    // (The refresh's sync may have saved the user's edit before its own changes.)
    EXPECT_EQ(mine->notes(), typed);
    const auto meetings = fixture.meetings();
    ASSERT_EQ(meetings.size(), 2);
    EXPECT_EQ(meetings[1]->title(), QStringLiteral("Review")) << "the title that could not be stored is not shown";
    EXPECT_FALSE(fixture.context().hasChanges(*meetings[1]));
}

TEST(CalendarSync, ForceSyncUpdatesOnlyWhatTheUserDidNotChange)
{
    CalendarFixture fixture;
    const QDateTime start = todayAt(15, 0, 1);
    auto write = [&](const QString& title, const QString& notes, const QString& location) {
        fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"),
                              vevent(QStringLiteral("one"), title, start, start.addSecs(1800),
                                     QStringLiteral("DESCRIPTION:") + notes + QStringLiteral("\r\nLOCATION:") + location + QStringLiteral("\r\n"))
                                  + vevent(QStringLiteral("two"), QStringLiteral("Retro"), start.addSecs(7200), start.addSecs(9000),
                                           QStringLiteral("DESCRIPTION:Old\r\n")));
    };
    write(QStringLiteral("Planning"), QStringLiteral("First agenda"), QStringLiteral("Room 1"));
    ASSERT_EQ(sync(*fixture.service), 2);
    auto retro = fixture.meetings().at(1);
    retro->setTitle(QStringLiteral("My retro"));
    retro->setNotes(QStringLiteral("My own notes"));
    fixture.context().save();

    write(QStringLiteral("Planning v2"), QStringLiteral("New agenda"), QStringLiteral("Room 2"));
    // The second event changes too, but the user's title and notes on its meeting stay.
    {
        QFile file(fixture.calendars + QStringLiteral("/a.ics"));
        file.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(QStringLiteral("SUMMARY:Retro"), QStringLiteral("SUMMARY:Retro (renamed)")).replace(QStringLiteral("DESCRIPTION:Old"), QStringLiteral("DESCRIPTION:New"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }
    const auto result = QCoro::waitFor(fixture.service->forceSync(14));
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.updated, 1);
    const auto meetings = fixture.meetings();
    EXPECT_EQ(meetings[0]->title(), QStringLiteral("Planning v2"));
    EXPECT_EQ(meetings[0]->notes(), QStringLiteral("New agenda"));
    EXPECT_EQ(meetings[0]->location(), QStringLiteral("Room 2"));
    EXPECT_EQ(meetings[1]->title(), QStringLiteral("My retro"));
    EXPECT_EQ(meetings[1]->notes(), QStringLiteral("My own notes"));

    // Nothing changed since: nothing to report.
    EXPECT_EQ(QCoro::waitFor(fixture.service->forceSync(14)), CalendarService::ForceSyncResult{});
}

// What each import last received is kept as digests, so that the record stays small whatever
// the events' descriptions hold (as texts, 100,000 imports with their descriptions outgrew what
// a setting may hold and the record on disk went stale): a restart still tells the user's title
// from the event's, also from a record an earlier version stored as texts, which is then removed.
TEST(CalendarSync, TheImportedValuesStaySmallAndSurviveARestartAndAnEarlierRecord)
{
    CalendarFixture fixture;
    const QDateTime start = todayAt(15, 0, 1);
    const QString description = QStringLiteral("Join the call: https://example.com/j/123; ").repeated(500).trimmed();
    auto write = [&](const QString& retroTitle, const QString& planningTitle = QStringLiteral("Planning")) {
        fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"),
                              vevent(QStringLiteral("one"), planningTitle, start, start.addSecs(1800),
                                     QStringLiteral("DESCRIPTION:") + description + QStringLiteral("\r\n"))
                                  + vevent(QStringLiteral("two"), retroTitle, start.addSecs(7200), start.addSecs(9000),
                                           QStringLiteral("DESCRIPTION:") + description + QStringLiteral("\r\n")));
    };
    write(QStringLiteral("Retro"));
    ASSERT_EQ(sync(*fixture.service), 2);
    fixture.service->flushImportedValues();
    // Two imports of 20,000-character descriptions: a few dozen bytes each.
    EXPECT_LT(fixture.defaults.value(CalendarService::importedValuesKey()).toByteArray().size(), 200);
    auto meetings = fixture.meetings();
    ASSERT_EQ(meetings.size(), 2);
    ASSERT_EQ(meetings[1]->notes(), description);

    // An earlier version's record of the same imports, as texts, in place of the new one.
    QVariantMap earlier;
    for (const auto& meeting : meetings)
        earlier.insert(meeting->id().toString(QUuid::WithoutBraces).toUpper(),
                       QVariantMap{{QStringLiteral("title"), meeting->title()}, {QStringLiteral("notes"), meeting->notes()}});
    fixture.defaults.remove(CalendarService::importedValuesKey());
    fixture.defaults.setValue(CalendarService::earlierImportedValuesKey(), earlier);

    const auto restartAndForceSync = [&](const QString& retroTitle, const QString& planningTitle) {
        fixture.service = std::make_unique<CalendarService>(fixture.defaults);
        CalendarService::setSharedForTesting(fixture.service.get());
        fixture.service->setModelContext(&fixture.context());
        write(retroTitle, planningTitle);
        const auto result = QCoro::waitFor(fixture.service->forceSync(14));
        fixture.service->flushImportedValues();
        return result;
    };
    // The user renames the retro; the event is renamed too: the user's title stays, the event's
    // new notes do not reach the meeting whose notes the user wrote.
    meetings[1]->setTitle(QStringLiteral("My retro"));
    meetings[1]->setNotes(QStringLiteral("My own notes"));
    fixture.context().save();
    EXPECT_EQ(restartAndForceSync(QStringLiteral("Retro (renamed)"), QStringLiteral("Planning")).updated, 0);
    meetings = fixture.meetings();
    EXPECT_EQ(meetings[1]->title(), QStringLiteral("My retro"));
    EXPECT_EQ(meetings[1]->notes(), QStringLiteral("My own notes"));

    // The planning meeting was left as imported: a renamed event renames it, after a restart too.
    EXPECT_EQ(restartAndForceSync(QStringLiteral("Retro (renamed again)"), QStringLiteral("Planning v2")).updated, 1);
    // The earlier record is gone once the new one is stored.
    EXPECT_FALSE(fixture.defaults.contains(CalendarService::earlierImportedValuesKey()));
    EXPECT_TRUE(fixture.defaults.contains(CalendarService::importedValuesKey()));
    EXPECT_EQ(restartAndForceSync(QStringLiteral("Retro (renamed again)"), QStringLiteral("Planning v2")).updated, 0);
    meetings = fixture.meetings();
    EXPECT_EQ(meetings[0]->title(), QStringLiteral("Planning v2"));
    EXPECT_EQ(meetings[1]->title(), QStringLiteral("My retro"));
}

TEST(CalendarSync, PruningRemovesOnlyUntouchedImportsOutsideTheSourceCalendar)
{
    CalendarFixture fixture;
    const QDateTime start = todayAt(15, 0, 1);
    const QString work = fixture.writeCalendar(QStringLiteral("work.ics"), QStringLiteral("Work"),
                                               vevent(QStringLiteral("w"), QStringLiteral("Work sync"), start, start.addSecs(1800)));
    fixture.writeCalendar(QStringLiteral("home.ics"), QStringLiteral("Home"),
                          vevent(QStringLiteral("h1"), QStringLiteral("Dentist"), start.addSecs(3600), start.addSecs(5400))
                              + vevent(QStringLiteral("h2"), QStringLiteral("Piano"), start.addSecs(7200), start.addSecs(9000))
                              + vevent(QStringLiteral("h3"), QStringLiteral("Gym"), start.addSecs(10800), start.addSecs(12600))
                              + vevent(QStringLiteral("h4"), QStringLiteral("Book club"), start.addSecs(14400), start.addSecs(16200)));
    ASSERT_EQ(sync(*fixture.service), 5);
    auto byTitle = [&](const QString& title) {
        for (const auto& meeting : fixture.meetings())
            if (meeting->title() == title)
                return meeting;
        return std::shared_ptr<Meeting>{};
    };
    byTitle(QStringLiteral("Piano"))->setNotes(QStringLiteral("Practise scales"));
    MeetingHighlight highlight;
    highlight.id = QUuid::createUuid();
    highlight.text = QStringLiteral("Key moment");
    highlight.createdAt = Dates::now();
    byTitle(QStringLiteral("Gym"))->setHighlights({highlight});
    CalendarService::setMeetingInUse(byTitle(QStringLiteral("Book club"))->id(), true);
    fixture.context().save();

    fixture.service->setSelectedCalendarID(work);
    const auto result = QCoro::waitFor(fixture.service->forceSync(14));
    CalendarService::setMeetingInUse(byTitle(QStringLiteral("Book club"))->id(), false);
    EXPECT_EQ(result.removed, 1);
    QStringList titles;
    for (const auto& meeting : fixture.meetings())
        titles.append(meeting->title());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Work sync"), QStringLiteral("Piano"), QStringLiteral("Gym"), QStringLiteral("Book club")}));
}

TEST(CalendarSync, AMissingSourceCalendarFallsBackForOneQueryAndKeepsTheChoice)
{
    CalendarFixture fixture;
    // The calendar written below would start a sync of its own while the query runs; the
    // counts here are of the test's own sync.
    fixture.defaults.setValue(CalendarService::autoSyncEnabledKey(), false);
    const QDateTime start = todayAt(15, 0, 1);
    fixture.writeCalendar(QStringLiteral("home.ics"), QStringLiteral("Home"), vevent(QStringLiteral("h"), QStringLiteral("Dentist"), start, start.addSecs(1800)));
    const QString gone = fixture.calendars + QStringLiteral("/work.ics");
    fixture.service->setSelectedCalendarID(gone);
    EXPECT_EQ(QCoro::waitFor(fixture.service->fetchUpcomingEvents(7)).size(), 1);
    EXPECT_EQ(fixture.service->selectedCalendarID(), gone);
    EXPECT_EQ(fixture.defaults.optionalString(CalendarService::selectedCalendarIDKey()), gone);
    ASSERT_EQ(sync(*fixture.service), 1);
    // The forced refresh does not prune against a calendar it cannot read.
    EXPECT_EQ(QCoro::waitFor(fixture.service->forceSync(7)).removed, 0);
    EXPECT_EQ(fixture.meetings().size(), 1);
}

// Reading, expanding and importing a large calendar hands the main thread back again and
// again: a timer of the window keeps firing while the sync runs, and the result is the same.
TEST(CalendarSync, ALargeCalendarIsImportedWithoutHoldingTheMainThread)
{
    CalendarFixture fixture;
    fixture.defaults.setValue(CalendarService::autoSyncEnabledKey(), false);
    writeBulkCalendar(fixture, 600);
    int ticks = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] { ++ticks; });
    window.start(0);
    EXPECT_EQ(sync(*fixture.service), 600);
    window.stop();
    // The files are read off the main thread and the import goes in slices: the window's timer
    // has turns in between (without them it could not fire at all).
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(fixture.meetings().size(), 600);
    EXPECT_EQ(sync(*fixture.service), 0) << "the second sync finds every event imported";
}

// The slices of a large import commit without waiting for the disk (a worker brings them there
// once the run is through): the calendar makes them again while the store does not hold them. A
// slice that carries an edit of the user's (made here as each save ends) keeps the full sync.
TEST(CalendarSync, TheImportLeavesTheDiskToAWorkerUnlessASliceCarriesAnotherChange)
{
    for (const bool otherChanges : {false, true}) {
        SCOPED_TRACE(otherChanges ? "an edit of the user's made as each save ends" : "nothing else changed");
        CalendarFixture fixture;
        fixture.defaults.setValue(CalendarService::autoSyncEnabledKey(), false);
        auto mine = fixture.addMeeting(QStringLiteral("My own meeting"), todayAt(7, 0, -1));
        fixture.context().save();
        writeBulkCalendar(fixture, 200);
        int edits = 0;
        const std::function<void()> type = [&] { mine->setNotes(QStringLiteral("Typed %1").arg(++edits)); };
        const CommitWatch commits(fixture.context(), fixture.controller->container().database(),
                                  otherChanges ? type : std::function<void()>());
        EXPECT_EQ(sync(*fixture.service), 200);
        EXPECT_EQ(fixture.meetings().size(), 201);
        if (otherChanges) {
            EXPECT_EQ(commits.editsDeferred, 0) << "no edit of the user's waits on a commit that may not reach the disk";
            EXPECT_GE(commits.fullSaves, 4);
        } else {
            EXPECT_GE(commits.deferredSaves, 5) << "a slice of 40 meetings at most";
            EXPECT_EQ(commits.fullSaves, 0);
        }
        // Committed all the same: a connection of its own over the same file reads every meeting.
        fixture.context().save();
        fixture.controller->container().checkpoint();
        SqliteDatabase reader(fixture.controller->container().path());
        auto count = reader.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + ModelContainer::tableName(Meeting::schema()));
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.columnInt(0), 201);
    }
}

TEST(CalendarSync, MeetingForEventFindsCreatesAndFailsWithoutAContext)
{
    CalendarFixture fixture;
    const QDateTime start = todayAt(15, 0, 1);
    const QString path = fixture.writeCalendar(QStringLiteral("a.ics"), QStringLiteral("A"),
                                               vevent(QStringLiteral("e"), QStringLiteral("Kick-off"), start, start.addSecs(3600)));
    const CalendarEvent event = QCoro::waitFor(fixture.service->fetchUpcomingEvents(7)).first();

    fixture.service->setModelContext(nullptr);
    EXPECT_EQ(QCoro::waitFor(fixture.service->meetingForEvent(event)), nullptr);

    fixture.service->setModelContext(&fixture.context());
    auto created = QCoro::waitFor(fixture.service->meetingForEvent(event));
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(fixture.context().hasChanges());
    EXPECT_EQ(created->calendarEventId(), event.eventIdentifier);
    EXPECT_EQ(QCoro::waitFor(fixture.service->meetingForEvent(event))->id(), created->id());
    EXPECT_EQ(fixture.meetings().size(), 1);
    EXPECT_EQ(fixture.service->eventForMeeting(*created)->title, QStringLiteral("Kick-off"));

    // A calendar import with a similar title 90 s away is the same meeting; 121 s away it is not.
    CalendarEvent near = event;
    near.eventIdentifier = path + QStringLiteral("#other");
    near.title = QStringLiteral("kick off!");
    near.startDate = start.addSecs(90);
    EXPECT_EQ(QCoro::waitFor(fixture.service->meetingForEvent(near))->id(), created->id());
    near.eventIdentifier = path + QStringLiteral("#third");
    near.startDate = start.addSecs(121);
    EXPECT_NE(QCoro::waitFor(fixture.service->meetingForEvent(near))->id(), created->id());
}

// A calendar folder of good files beside a link to a named pipe, a link to /dev/zero and a loop
// of links, read by four queries at once (the sync, Today, its week card, the auto-record poll):
// none waits or reads without end, every good file's event is imported, and each entry left out
// is named in the calendar's status.
TEST(CalendarSync, AFolderWithLinksToAPipeADeviceAndALoopStillImportsEveryGoodFile)
{
    CalendarFixture fixture;
    constexpr int goodFiles = 60;
    for (int i = 0; i < goodFiles; ++i)
        fixture.writeCalendar(QStringLiteral("good-%1.ics").arg(i), QStringLiteral("Good %1").arg(i),
                              vevent(QStringLiteral("good-%1").arg(i), QStringLiteral("Meeting %1").arg(i), todayAt(8 + i % 10, i % 60, 1),
                                     todayAt(9 + i % 10, i % 60, 1)));
    const QString pipe = fixture.folder + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto link = [&](const QString& target, const QString& name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(fixture.calendars + u'/' + name).constData()), 0);
    };
    link(pipe, QStringLiteral("shared.ics"));
    link(QStringLiteral("/dev/zero"), QStringLiteral("zero.ics"));
    link(fixture.calendars + QStringLiteral("/loop.ics"), QStringLiteral("loop.ics"));
    ASSERT_TRUE(fixture.service->isAuthorized());

    std::optional<int> created;
    std::optional<QList<CalendarEvent>> today;
    std::optional<QList<CalendarEvent>> week;
    std::optional<QList<CalendarEvent>> tomorrow;
    auto syncing = keepResult(fixture.service->syncEvents(7), &created);
    auto readingToday = keepResult(fixture.service->fetchTodayEvents(), &today);
    auto readingWeek = keepResult(fixture.service->fetchUpcomingEvents(8), &week);
    auto readingTomorrow = keepResult(fixture.service->fetchUpcomingEvents(1), &tomorrow);
    const auto allDone = [&] { return created && today && week && tomorrow; };
    if (!waitUntil(allDone, 120000)) {
        // Let a read that waits on the pipe go, so the test ends and says so.
        ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK));
        waitUntil(allDone, 120000);
        FAIL() << "a read of the calendars waited";
    }
    EXPECT_EQ(*created, goodFiles);
    EXPECT_EQ(fixture.meetings().size(), goodFiles);
    EXPECT_EQ(week->size(), goodFiles);
    EXPECT_EQ(tomorrow->size(), goodFiles);
    EXPECT_EQ(fixture.service->eventStore().readNotices(),
              (QStringList{QStringLiteral("Couldn't read loop.ics: its links lead round in a loop, so none of its events can be shown."),
                           QStringLiteral("Couldn't read shared.ics: it is a named pipe, not a file, so none of its events can be shown."),
                           QStringLiteral("Couldn't read zero.ics: it is a device, not a file, so none of its events can be shown.")}));
}
