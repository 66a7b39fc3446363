// ICS files as calendar servers, phones and mail programs write them, read through the store:
// each row is a file and the events it must give in March and April 2026 (title, start, end
// and the all-day flag), in time order. The test runs in Berlin time, where daylight saving
// starts on 29 March 2026. Add a row for every kind of file that reads wrong.
#include "CalendarFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// One event a row must give. The test compares by position and field by field; the all-day flag
// defaults to false so that only all-day rows need to write it.
struct Expected {
    QString title;
    QDateTime start;
    // A missing end equals only another missing end, so a row can also demand that an event has
    // none.
    std::optional<QDateTime> end;
    bool isAllDay = false;
};

struct Case {
    const char* name;
    QByteArray file;
    // List these by start, and give each event in a row a start of its own: the test sorts what
    // the store returns by start alone, so the order of two equal starts would be undefined.
    QList<Expected> events;
};

// Expected times are written in UTC whatever zone the file uses. QDateTime compares moments, so an
// event held in local time still matches if it is the same instant.
QDateTime utc(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}

// The body goes in as it stands, so it may hold time zones or a whole nested calendar as well as
// events. The name is written as X-WR-CALNAME.
QByteArray calendar(const QByteArray& events, const QByteArray& name = "Work")
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nX-WR-CALNAME:" + name + "\r\n" + events + "END:VCALENDAR\r\n";
}

// END:VEVENT follows the given lines directly, so they must end in a line break of their own. Rows
// that change a series call this twice with one UID, the second time with a RECURRENCE-ID.
QByteArray event(const QByteArray& uid, const QByteArray& summary, const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary + "\r\n" + lines + "END:VEVENT\r\n";
}

// 2 March 2026 is a Monday, so the four occurrences fall on 2, 9, 16 and 23 March, each from 9:00
// to 9:30 UTC.
const QByteArray weeklyMondays = "DTSTART:20260302T090000Z\r\nDTEND:20260302T093000Z\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n";

// A description folded with an empty line inside it, as some writers fold: the line after the
// empty one reads "Begin: …", which, taken for a line of its own, opens a component.
const QByteArray descriptionWithEmptyLine =
    "DESCRIPTION:Schedule for the day\\n\r\n\r\n Begin: 9:00\\, end: 17:00\r\n";

// A zone of the file's own at a fixed offset from UTC ("+0500").
QByteArray fixedZone(const QByteArray& tzid, const QByteArray& offset)
{
    // The zone has a single STANDARD part whose two offsets are equal, so it never changes, and
    // its start in 1970 puts it in force long before the events. With "+0500", 15:00 local is
    // 10:00 UTC; with "-0500" it is 20:00 UTC.
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset
           + "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

// "Office" is no name from the system's zone database, so the right UTC time can come only from a
// VTIMEZONE in the file.
const QByteArray officeHours = "DTSTART;TZID=Office:20260303T150000\r\nDTEND;TZID=Office:20260303T160000\r\n";

// Dates added by RDATE take the series' length, unless they are periods: the 4 March one runs from
// 12:00 to 14:00 though the series lasts 30 minutes. A date without a time takes the series' time,
// so 12 March starts at 9:00. The THISANDFUTURE change moves 16 March from 9:00 to 11:00 and
// lengthens it to an hour, and 23 March must follow with the same shift, length and title; the
// single override leaves its later occurrences alone.
QList<Case> cases()
{
    // The all-day series starts at Berlin midnight: 22 March begins at 23:00 UTC the day before,
    // and 29 March, which has only 23 hours, ends at 22:00 UTC. New York changes its clocks on 8
    // March, so 14:00 there is 19:00 UTC on 3 March and 18:00 UTC on 10 March. In the rows with
    // two "Office" zones the offsets are opposite, so picking the wrong one shows as a ten-hour
    // error: the inner event would start at 10:00 instead of 20:00 UTC.
    return {
        {"several VCALENDAR blocks in one file",
         calendar(event("a", "First", "DTSTART:20260303T100000Z\r\nDTEND:20260303T110000Z\r\n"), "Home")
             + calendar(event("b", "Second", "DTSTART:20260304T100000Z\r\nDTEND:20260304T110000Z\r\n"), "Work"),
         {{QStringLiteral("First"), utc(3, 3, 10), utc(3, 3, 11)}, {QStringLiteral("Second"), utc(3, 4, 10), utc(3, 4, 11)}}},
        {"RDATE alone adds dates to DTSTART",
         calendar(event("r", "Dates", "DTSTART:20260302T100000Z\r\nDTEND:20260302T110000Z\r\nRDATE:20260305T100000Z,20260309T150000Z\r\n")),
         {{QStringLiteral("Dates"), utc(3, 2, 10), utc(3, 2, 11)},
          {QStringLiteral("Dates"), utc(3, 5, 10), utc(3, 5, 11)},
          {QStringLiteral("Dates"), utc(3, 9, 15), utc(3, 9, 16)}}},
        {"RDATE beside an RRULE, as a period and as a date",
         calendar(event("s", "Series",
                        "DTSTART:20260302T090000Z\r\nDTEND:20260302T093000Z\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
                        "RDATE;VALUE=PERIOD:20260304T120000Z/20260304T140000Z\r\nRDATE;VALUE=DATE:20260312\r\n")),
         {{QStringLiteral("Series"), utc(3, 2, 9), utc(3, 2, 9, 30)},
          {QStringLiteral("Series"), utc(3, 4, 12), utc(3, 4, 14)},
          {QStringLiteral("Series"), utc(3, 9, 9), utc(3, 9, 9, 30)},
          {QStringLiteral("Series"), utc(3, 12, 9), utc(3, 12, 9, 30)}}},
        {"date-valued EXDATE removes that day's occurrence of a timed series",
         calendar(event("x", "Sync", weeklyMondays + "EXDATE;VALUE=DATE:20260309\r\n")),
         {{QStringLiteral("Sync"), utc(3, 2, 9), utc(3, 2, 9, 30)},
          {QStringLiteral("Sync"), utc(3, 16, 9), utc(3, 16, 9, 30)},
          {QStringLiteral("Sync"), utc(3, 23, 9), utc(3, 23, 9, 30)}}},
        {"a second RRULE adds its occurrences",
         calendar(event("two", "Twice", "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2\r\n"
                                        "RRULE:FREQ=WEEKLY;BYDAY=WE;COUNT=2\r\n")),
         {{QStringLiteral("Twice"), utc(3, 2, 9), utc(3, 2, 10)},
          {QStringLiteral("Twice"), utc(3, 4, 9), utc(3, 4, 10)},
          {QStringLiteral("Twice"), utc(3, 9, 9), utc(3, 9, 10)},
          {QStringLiteral("Twice"), utc(3, 11, 9), utc(3, 11, 10)}}},
        {"a malformed DTEND falls back to the DURATION",
         calendar(event("d", "Broken end", "DTSTART:20260305T100000Z\r\nDTEND:2026-03-05T12:30:00Z\r\nDURATION:PT45M\r\n")),
         {{QStringLiteral("Broken end"), utc(3, 5, 10), utc(3, 5, 10, 45)}}},
        {"an all-day series keeps its length in days across the daylight-saving change",
         calendar(event("day", "Offsite", "DTSTART;VALUE=DATE:20260322\r\nDTEND;VALUE=DATE:20260323\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n")),
         {{QStringLiteral("Offsite"), utc(3, 21, 23), utc(3, 22, 23), true}, {QStringLiteral("Offsite"), utc(3, 28, 23), utc(3, 29, 22), true}}},
        {"RANGE=THISANDFUTURE moves that occurrence and the later ones",
         calendar(event("f", "Sync", weeklyMondays)
                  + event("f", "Sync (new time)",
                          "RECURRENCE-ID;RANGE=THISANDFUTURE:20260316T090000Z\r\nDTSTART:20260316T110000Z\r\nDTEND:20260316T120000Z\r\n")),
         {{QStringLiteral("Sync"), utc(3, 2, 9), utc(3, 2, 9, 30)},
          {QStringLiteral("Sync"), utc(3, 9, 9), utc(3, 9, 9, 30)},
          {QStringLiteral("Sync (new time)"), utc(3, 16, 11), utc(3, 16, 12)},
          {QStringLiteral("Sync (new time)"), utc(3, 23, 11), utc(3, 23, 12)}}},
        {"a Mozilla-style TZID, across New York's daylight-saving change",
         calendar(event("m", "Zoned", "DTSTART;TZID=/mozilla.org/20070129_1/America/New_York:20260303T140000\r\n"
                                      "DTEND;TZID=/mozilla.org/20070129_1/America/New_York:20260303T150000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n")),
         {{QStringLiteral("Zoned"), utc(3, 3, 19), utc(3, 3, 20)}, {QStringLiteral("Zoned"), utc(3, 10, 18), utc(3, 10, 19)}}},
        {"a TZID with libical's own prefix",
         calendar(event("l", "Libical zone", "DTSTART;TZID=/freeassociation.sourceforge.net/America/New_York:20260310T140000\r\n"
                                            "DURATION:PT1H\r\n")),
         {{QStringLiteral("Libical zone"), utc(3, 10, 18), utc(3, 10, 19)}}},
        {"an empty line inside a folded property",
         calendar(event("e", "Planning", "DTSTART:20260305T100000Z\r\nDTEND:20260305T110000Z\r\n" + descriptionWithEmptyLine)
                  + event("f", "Review", "DTSTART:20260306T100000Z\r\nDTEND:20260306T110000Z\r\n")),
         {{QStringLiteral("Planning"), utc(3, 5, 10), utc(3, 5, 11)}, {QStringLiteral("Review"), utc(3, 6, 10), utc(3, 6, 11)}}},
        {"description lines a writer did not fold, reading \"Begin:\" and \"End:\"",
         calendar(event("g", "Kick-off", "DESCRIPTION:Agenda\r\nBegin: 9:00\r\nDTSTART:20260305T090000Z\r\nDTEND:20260305T100000Z\r\n")
                  + event("h", "Wrap-up", "DESCRIPTION:Closing\r\nEnd: 17:00\r\nDTSTART:20260305T160000Z\r\nDTEND:20260305T170000Z\r\n")
                  + event("i", "Next day", "DTSTART:20260306T090000Z\r\nDTEND:20260306T100000Z\r\n")),
         {{QStringLiteral("Kick-off"), utc(3, 5, 9), utc(3, 5, 10)},
          {QStringLiteral("Wrap-up"), utc(3, 5, 16), utc(3, 5, 17)},
          {QStringLiteral("Next day"), utc(3, 6, 9), utc(3, 6, 10)}}},
        {"a VCALENDAR nested in another",
         calendar(event("outer", "Outer", "DTSTART:20260303T100000Z\r\nDTEND:20260303T110000Z\r\n")
                  + calendar(event("inner", "Inner", "DTSTART:20260304T100000Z\r\nDTEND:20260304T110000Z\r\n"), "Inner calendar")),
         {{QStringLiteral("Outer"), utc(3, 3, 10), utc(3, 3, 11)}, {QStringLiteral("Inner"), utc(3, 4, 10), utc(3, 4, 11)}}},
        {"an event never closed, and a calendar after it",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:open\r\nSUMMARY:Unclosed\r\nDTSTART:20260303T100000Z\r\n"
         "DTEND:20260303T110000Z\r\nEND:VCALENDAR\r\n"
             + calendar(event("after", "After", "DTSTART:20260304T100000Z\r\nDTEND:20260304T110000Z\r\n")),
         {{QStringLiteral("Unclosed"), utc(3, 3, 10), utc(3, 3, 11)}, {QStringLiteral("After"), utc(3, 4, 10), utc(3, 4, 11)}}},
        // Notepad and .NET writers begin a file with a byte-order mark.
        {"a UTF-8 byte-order mark before BEGIN:VCALENDAR",
         "\xEF\xBB\xBF" + calendar(event("bom", "Marked", "DTSTART:20260303T100000Z\r\nDTEND:20260303T110000Z\r\n")),
         {{QStringLiteral("Marked"), utc(3, 3, 10), utc(3, 3, 11)}}},
        {"lines ended by carriage returns alone, one of them folded",
         QByteArray(calendar(event("cr", "Old Mac", "DTSTART:20260303T100000Z\r\nDTEND:20260303T110000Z\r\n"
                                                    "DESCRIPTION:Folded\r\n  here\r\n")
                             + event("cr2", "Second", "DTSTART:20260304T100000Z\r\nDTEND:20260304T110000Z\r\n")))
             .replace("\r\n", "\r"),
         {{QStringLiteral("Old Mac"), utc(3, 3, 10), utc(3, 3, 11)}, {QStringLiteral("Second"), utc(3, 4, 10), utc(3, 4, 11)}}},
        {"the first line ended by a carriage return and a line feed, the rest by carriage returns alone",
         firstLineEndedInCrLf(QByteArray(calendar(event("crlf", "Kickoff", "DTSTART:20260303T100000Z\r\nDTEND:20260303T110000Z\r\n")
                                             + event("cr", "Review", "DTSTART:20260304T100000Z\r\nDTEND:20260304T110000Z\r\n")))
                                  .replace("\r\n", "\r")),
         {{QStringLiteral("Kickoff"), utc(3, 3, 10), utc(3, 3, 11)}, {QStringLiteral("Review"), utc(3, 4, 10), utc(3, 4, 11)}}},
        {"an event inside a component of no known kind, without VCALENDAR",
         "BEGIN:MYCOMPTOO\r\n" + event("odd", "Wrapped", "DTSTART:20260303T100000Z\r\nDTEND:20260303T110000Z\r\n") + "END:MYCOMPTOO\r\n",
         {{QStringLiteral("Wrapped"), utc(3, 3, 10), utc(3, 3, 11)}}},
        {"an event alone, without VCALENDAR",
         event("alone", "Bare", "DTSTART:20260303T100000Z\r\nDTEND:20260303T110000Z\r\n"),
         {{QStringLiteral("Bare"), utc(3, 3, 10), utc(3, 3, 11)}}},
        // Zones are looked up in the calendar around the event and then in those around it, wherever
        // in the calendar the VTIMEZONE stands.
        {"a VTIMEZONE after the event that names it",
         calendar(event("late", "Zone after", officeHours) + fixedZone("Office", "+0500")),
         {{QStringLiteral("Zone after"), utc(3, 3, 10), utc(3, 3, 11)}}},
        {"two calendars, each with its own zone of one name",
         calendar(fixedZone("Office", "+0500") + event("east", "East", officeHours))
             + calendar(fixedZone("Office", "-0500") + event("west", "West", "DTSTART;TZID=Office:20260304T150000\r\n"
                                                                              "DTEND;TZID=Office:20260304T160000\r\n")),
         {{QStringLiteral("East"), utc(3, 3, 10), utc(3, 3, 11)}, {QStringLiteral("West"), utc(3, 4, 20), utc(3, 4, 21)}}},
        {"a nested calendar's zone, after its event, over the outer calendar's zone of that name",
         calendar(fixedZone("Office", "+0500") + event("outer", "Outer", officeHours)
                  + calendar(event("inner", "Inner", "DTSTART;TZID=Office:20260304T150000\r\nDTEND;TZID=Office:20260304T160000\r\n")
                                 + fixedZone("Office", "-0500"),
                             "Inner calendar")),
         {{QStringLiteral("Outer"), utc(3, 3, 10), utc(3, 3, 11)}, {QStringLiteral("Inner"), utc(3, 4, 20), utc(3, 4, 21)}}},
        {"a single override still moves one occurrence",
         calendar(event("o", "Sync", weeklyMondays)
                  + event("o", "Moved once", "RECURRENCE-ID:20260309T090000Z\r\nDTSTART:20260310T090000Z\r\nDTEND:20260310T093000Z\r\n")),
         {{QStringLiteral("Sync"), utc(3, 2, 9), utc(3, 2, 9, 30)},
          {QStringLiteral("Moved once"), utc(3, 10, 9), utc(3, 10, 9, 30)},
          {QStringLiteral("Sync"), utc(3, 16, 9), utc(3, 16, 9, 30)},
          {QStringLiteral("Sync"), utc(3, 23, 9), utc(3, 23, 9, 30)}}},
    };
}

}  // namespace

class CalendarStandards : public ::testing::Test {
protected:
    // This runs once, before the first test of the suite, so the zone is in place before any store
    // here reads a file. All-day dates have no zone of their own, and their expected UTC times
    // hold only for Berlin.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "Europe/Berlin");
        // The C library takes up a changed TZ when tzset runs; localtime_r, for one, is not bound
        // to look at the variable again by itself.
        tzset();
    }
    // GoogleTest builds a fixture object for each test, so this is evaluated once per test, and
    // the rows of the table share one folder.
    QString folder = makeTemporaryFolder(QStringLiteral("ics-standards"));
};

TEST_F(CalendarStandards, ReadsEachKindOfFile)
{
    int index = 0;
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        // A file name per row keeps the rows apart in the shared folder, and the number tells
        // which file belongs to a failing row.
        const QString path = folder + QStringLiteral("/case-%1.ics").arg(index++);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.file);
        // Closing writes out what QFile still holds in its buffer; a store reading earlier could
        // find the file short or empty.
        file.close();

        // The source is the file itself, not its folder, so the files of earlier rows add no
        // events to this one.
        CalendarStore store({path});
        QList<CalendarEvent> events = store.events(utc(3, 1, 0), utc(4, 30, 0));
        // Odd or broken as some rows are, none may lead to a notice: a malformed DTEND or an
        // unclosed event has to be read quietly. The notices are printed if there are any.
        EXPECT_TRUE(store.readNotices().isEmpty()) << store.readNotices().join(u'\n').toStdString();
        // The comparison reads each start without checking that there is one, so it relies on the
        // store returning only events that have a start.
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return *a.startDate < *b.startDate; });
        EXPECT_EQ(events.size(), row.events.size());
        // The loop below indexes both lists by one counter and would run past the end of the
        // shorter. Going on to the next row, where an ASSERT would end the test, still lets the
        // other kinds of file be checked.
        if (events.size() != row.events.size())
            continue;
        for (qsizetype i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(events[i].title.value_or(QString()), row.events[i].title);
            EXPECT_EQ(events[i].startDate, row.events[i].start);
            EXPECT_EQ(events[i].endDate, row.events[i].end);
            EXPECT_EQ(events[i].isAllDay, row.events[i].isAllDay);
        }
        // Every occurrence has an identifier of its own.
        QSet<QString> identifiers;
        for (const CalendarEvent& event : events)
            identifiers.insert(event.eventIdentifier);
        // Occurrences of one series come from a single UID, so an identifier copied straight from
        // it would make this set too small: the row with two RRULEs gives four events from one
        // VEVENT and needs four identifiers.
        EXPECT_EQ(identifiers.size(), events.size());
    }
}

// The table compares only titles, times and the all-day flag, so it would not notice a description
// cut off at the empty line. This test checks the text itself.
TEST_F(CalendarStandards, EmptyLineInsideAFoldedPropertyKeepsItsContinuation)
{
    const QString path = folder + QStringLiteral("/folded.ics");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(calendar(event("e", "Planning", "DTSTART:20260305T100000Z\r\nDTEND:20260305T110000Z\r\n" + descriptionWithEmptyLine)));
    file.close();
    CalendarStore store({path});
    const QList<CalendarEvent> events = store.events(utc(3, 1, 0), utc(4, 30, 0));
    // The next check takes the first element, so the test has to stop here if the list is empty.
    ASSERT_EQ(events.size(), 1);
    // The line break in the result comes from the escaped "\n" in the property, not from the fold:
    // the empty line and the one space that marks the continuation both vanish, and "\," becomes a
    // plain comma.
    EXPECT_EQ(events[0].notes, QStringLiteral("Schedule for the day\nBegin: 9:00, end: 17:00"));
}

TEST_F(CalendarStandards, FileOfSeveralCalendarsIsNamedByTheFirst)
{
    const QString path = folder + QStringLiteral("/several.ics");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second calendar has a name but no events. A reader that let the last name win would show
    // "Work".
    file.write(calendar(event("a", "First", "DTSTART:20260303T100000Z\r\n"), "Home") + calendar(QByteArray(), "Work"));
    file.close();
    CalendarStore store({path});
    // Two VCALENDAR blocks in one file count as one calendar of the store. The size must be
    // certain before the first entry is read below.
    ASSERT_EQ(store.calendars().size(), 1);
    EXPECT_EQ(store.calendars().first().title, QStringLiteral("Home"));
}
