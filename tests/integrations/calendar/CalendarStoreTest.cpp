// The ICS layer: recurrence rules with exceptions and overrides, all-day events, attendees,
// time zones, stable identifiers, lookups and the change signal.

#include "CalendarFixture.h"

#include "platform/Log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A weekly series on Mondays 09:00 Berlin time from 2 March 2026, with 9 March excluded and the
// 16 March occurrence moved to 11:00 and renamed; an all-day event; a one-off with attendees.
const char* const fixture =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nX-WR-CALNAME:Work\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:series-1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Weekly Sync\r\n"
    "DTSTART;TZID=Europe/Berlin:20260302T090000\r\nDTEND;TZID=Europe/Berlin:20260302T093000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE;TZID=Europe/Berlin:20260309T090000\r\nLOCATION:Room 4\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series-1\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\r\n"
    "SUMMARY:Weekly Sync (moved)\r\nDTSTART;TZID=Europe/Berlin:20260316T110000\r\nDTEND;TZID=Europe/Berlin:20260316T113000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:holiday\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20260304\r\nDTEND;VALUE=DATE:20260305\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:review\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Design review\r\nDTSTART:20260305T140000Z\r\nDTEND:20260305T153000Z\r\n"
    "DESCRIPTION:Bring the mock-ups\\, please\r\nURL:https://example.com/r\r\n"
    "ATTENDEE;CN=Ann Lee:mailto:ann@example.com\r\nATTENDEE:mailto:nobody@example.com\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

QDateTime utc(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}

}  // namespace

class CalendarStoreTest : public ::testing::Test {
protected:
    QString folder = makeTemporaryFolder(QStringLiteral("ics"));
    QString path = folder + QStringLiteral("/work.ics");

    void SetUp() override
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(fixture);
    }
};

TEST_F(CalendarStoreTest, ExpandsRecurrencesWithExceptionsAndOverrides)
{
    CalendarStore store({folder});
    ASSERT_TRUE(store.hasReadableSource());
    ASSERT_EQ(store.calendars().size(), 1);
    EXPECT_EQ(store.calendars().first().title, QStringLiteral("Work"));

    const auto events = store.events(utc(3, 1, 0), utc(4, 30, 0));
    QList<CalendarEvent> series;
    for (const auto& event : events)
        if (event.externalIdentifier == QStringLiteral("series-1"))
            series.append(event);
    std::sort(series.begin(), series.end(), [](const auto& a, const auto& b) { return *a.startDate < *b.startDate; });
    // Six occurrences less the excluded one; the moved one at its new time (Berlin is UTC+1 in
    // March until the 29th, UTC+2 after).
    ASSERT_EQ(series.size(), 5);
    EXPECT_EQ(*series[0].startDate, utc(3, 2, 8));
    EXPECT_EQ(*series[1].startDate, utc(3, 16, 10));
    EXPECT_EQ(series[1].title, QStringLiteral("Weekly Sync (moved)"));
    EXPECT_EQ(*series[2].startDate, utc(3, 23, 8));
    EXPECT_EQ(*series[3].startDate, utc(3, 30, 7));
    EXPECT_EQ(*series[0].endDate, utc(3, 2, 8, 30));
    EXPECT_TRUE(series[0].hasRecurrenceRules);
    EXPECT_EQ(series[0].location, QStringLiteral("Room 4"));
    // Each occurrence has its own identifier; the override keeps its original occurrence's.
    QSet<QString> identifiers;
    for (const auto& event : series)
        identifiers.insert(event.eventIdentifier);
    EXPECT_EQ(identifiers.size(), 5);
    EXPECT_TRUE(series[1].eventIdentifier.endsWith(QStringLiteral("#2026-03-16T08:00:00Z")));

    // The same file read again gives the same identifiers.
    CalendarStore again({path});
    EXPECT_EQ(again.event(series[1].eventIdentifier)->startDate, series[1].startDate);
}

TEST_F(CalendarStoreTest, ReadsAllDayEventsAttendeesNotesAndUrl)
{
    CalendarStore store({path});
    const auto events = store.events(utc(3, 4, 0), utc(3, 6, 0));
    auto find = [&](const QString& uid) {
        return *std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.externalIdentifier == uid; });
    };
    EXPECT_TRUE(find(QStringLiteral("holiday")).isAllDay);
    const CalendarEvent review = find(QStringLiteral("review"));
    EXPECT_FALSE(review.isAllDay);
    EXPECT_EQ(review.notes, QStringLiteral("Bring the mock-ups, please"));
    EXPECT_EQ(review.url, QStringLiteral("https://example.com/r"));
    ASSERT_TRUE(review.attendees.has_value());
    ASSERT_EQ(review.attendees->size(), 2);
    EXPECT_EQ(review.attendees->at(0).name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(review.attendees->at(0).url, QStringLiteral("mailto:ann@example.com"));
    EXPECT_FALSE(review.attendees->at(1).name.has_value());
    EXPECT_EQ(review.durationText(), QStringLiteral("1h 30m"));
    EXPECT_EQ(review.calendarIdentifier, QFileInfo(path).absoluteFilePath());
}

TEST_F(CalendarStoreTest, MissingOrUnreadableSourcesGiveNoAccess)
{
    EXPECT_FALSE(CalendarStore({}).hasReadableSource());
    EXPECT_FALSE(CalendarStore({}).hasOnlyUnreadableSources());
    CalendarStore missing({folder + QStringLiteral("/nothing.ics")});
    EXPECT_FALSE(missing.hasReadableSource());
    EXPECT_TRUE(missing.hasOnlyUnreadableSources());
    EXPECT_TRUE(missing.events(utc(1, 1, 0), utc(12, 1, 0)).isEmpty());
}

TEST_F(CalendarStoreTest, ChangedFilesAreSeenAndSignalled)
{
    CalendarStore store({folder});
    EXPECT_EQ(store.events(utc(3, 5, 0), utc(3, 6, 0)).size(), 1);
    QSignalSpy changed(&store, &CalendarStore::changed);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(vcalendar(QStringLiteral("Work"), QString()).toUtf8());
    file.close();
    EXPECT_TRUE(changed.wait(3000));
    store.reset();
    EXPECT_TRUE(store.events(utc(3, 5, 0), utc(3, 6, 0)).isEmpty());
}

// Series are expanded from the query's window, not walked from their first occurrence, and no
// series gives one query more than a bounded number of occurrences.
TEST_F(CalendarStoreTest, SeriesAreExpandedFromTheWindowAndBounded)
{
    const QString rules = folder + QStringLiteral("/rules");
    QDir().mkpath(rules);
    QFile file(rules + QStringLiteral("/rules.ics"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vcalendar(QStringLiteral("Rules"),
                         // Hourly since 2000: a quarter of a million occurrences before 2026.
                         vevent(QStringLiteral("hourly"), QStringLiteral("Hourly check"), QDateTime(QDate(2000, 1, 1), QTime(0, 5), Qt::UTC),
                                QDateTime(QDate(2000, 1, 1), QTime(0, 20), Qt::UTC), QStringLiteral("RRULE:FREQ=HOURLY\r\n"))
                         // Every second, from the day before the window.
                         + vevent(QStringLiteral("noisy"), QStringLiteral("Every second"), utc(3, 1, 12), utc(3, 1, 12).addSecs(1),
                                  QStringLiteral("RRULE:FREQ=SECONDLY\r\n"))
                         // Daily with a COUNT since 2000: long over, walked from its start.
                         + vevent(QStringLiteral("counted"), QStringLiteral("Counted"), QDateTime(QDate(2000, 1, 1), QTime(9, 0), Qt::UTC),
                                  QDateTime(QDate(2000, 1, 1), QTime(9, 30), Qt::UTC), QStringLiteral("RRULE:FREQ=DAILY;COUNT=10\r\n")))
                   .toUtf8());
    file.close();
    CalendarStore store({rules});
    LogCapture log;
    const QList<CalendarEvent> events = store.events(utc(3, 2, 0), utc(3, 4, 0));
    const auto titled = [&](const QString& title) {
        return std::count_if(events.begin(), events.end(), [&](const CalendarEvent& event) { return event.title == title; });
    };
    EXPECT_EQ(titled(QStringLiteral("Hourly check")), 48);
    EXPECT_EQ(titled(QStringLiteral("Every second")), CalendarStore::maximumOccurrencesPerSeries);
    EXPECT_EQ(titled(QStringLiteral("Counted")), 0);
    for (const CalendarEvent& event : events)
        if (event.title == QStringLiteral("Hourly check"))
            EXPECT_EQ(event.startDate->time().minute(), 5);
    // One line says the series was cut, not one per occurrence.
    QStringList lines;
    for (const QString& line : log.lines())
        if (line.contains(QStringLiteral("Every second")))
            lines.append(line);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("repeats more than 200 times")));

    // An occurrence is found by its identifier however long ago its series began.
    const auto noon = std::find_if(events.begin(), events.end(), [](const CalendarEvent& event) {
        return event.title == QStringLiteral("Hourly check") && event.startDate->time().hour() == 12;
    });
    ASSERT_NE(noon, events.end());
    const auto found = store.event(noon->eventIdentifier);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->startDate, noon->startDate);
}
