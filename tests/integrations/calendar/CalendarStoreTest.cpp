// The ICS layer: recurrence rules with exceptions and overrides, all-day events, attendees,
// time zones, stable identifiers, lookups and the change signal.

#include "CalendarFixture.h"

#include "integrations/CalendarFileReader.h"
#include "platform/Log.h"

#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_TRUE(changed.wait(20000));
    store.reset();
    EXPECT_TRUE(store.events(utc(3, 5, 0), utc(3, 6, 0)).isEmpty());
}

// A calendar client that writes an unchanged calendar again (in place, by replacing the file, or
// in parts a moment apart) changes nothing: no change is announced and the file is not parsed
// again. A different text is a change, announced once its read is done, and the next query
// finds that read.
TEST_F(CalendarStoreTest, AFileWrittenAgainWithTheSameTextIsNoChange)
{
    // The file itself is the source: a folder's own changes (a file added) are changes anyway.
    CalendarStore store({path});
    ASSERT_EQ(store.events(utc(3, 5, 0), utc(3, 6, 0)).size(), 1);
    QSignalSpy changed(&store, &CalendarStore::changed);
    LogCapture log;
    const auto rewrites = [&] {
        return std::count_if(log.lines().cbegin(), log.lines().cend(),
                             [](const QString& line) { return line.contains(QStringLiteral("written again with the same text")); });
    };
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray text = original.readAll();
    original.close();
    const auto write = [&](const QString& to, const QByteArray& bytes) {
        QFile file(to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    write(path, text);
    ASSERT_TRUE(waitUntil([&] { return rewrites() == 1; }, 20000));
    // Replaced by renaming, as editors save.
    write(path + QStringLiteral(".new"), text);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
    ASSERT_TRUE(waitUntil([&] { return rewrites() == 2; }, 20000));
    // Written in two parts, the second once the first one's notice has come, as a large file
    // is: read once, whole.
    QFileSystemWatcher firstPart({path});
    QSignalSpy firstPartNoticed(&firstPart, &QFileSystemWatcher::fileChanged);
    write(path, text.left(text.size() / 2));
    ASSERT_TRUE(firstPartNoticed.wait(20000));
    {
        QFile rest(path);
        ASSERT_TRUE(rest.open(QIODevice::Append));
        rest.write(text.mid(text.size() / 2));
    }
    ASSERT_TRUE(waitUntil([&] { return rewrites() == 3; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.events(utc(3, 5, 0), utc(3, 6, 0)).size(), 1);

    write(path, vcalendar(QStringLiteral("Work"), QString()).toUtf8());
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(rewrites(), 3);
    EXPECT_TRUE(store.events(utc(3, 5, 0), utc(3, 6, 0)).isEmpty());
}

// A file rewritten in place while a query read it: the read saw its start, and the file's time
// was already the final one (a write sets it as it begins). The next query reads the whole file
// and does not keep the half it parsed, though the time is the same to the nanosecond.
TEST_F(CalendarStoreTest, AFileReadHalfWrittenIsReadAgainOnceWhole)
{
    QString events;
    for (int i = 0; i < 40; ++i)
        events += vevent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), utc(3, 5, 8).addSecs(600 * i),
                         utc(3, 5, 8).addSecs(600 * i + 300));
    const QByteArray whole = vcalendar(QStringLiteral("Work"), events).toUtf8();
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Cut inside the 25th event, as a reader meets a file that is still being written.
    write(whole.left(whole.indexOf("UID:e-24")));
    struct stat halfWritten {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &halfWritten), 0);
    CalendarStore store({folder});
    const qsizetype halfRead = store.events(utc(3, 5, 0), utc(3, 6, 0)).size();
    EXPECT_GE(halfRead, 20);
    EXPECT_LT(halfRead, 40);

    write(whole);
    const struct timespec sameTime[2] = {halfWritten.st_atim, halfWritten.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), sameTime, 0), 0);
    EXPECT_EQ(store.events(utc(3, 5, 0), utc(3, 6, 0)).size(), 40);
}

// A query that meets the file while it is being written gets the last whole read of it, not the
// part it read; the next query, once the writing has ended, reads the new text.
TEST_F(CalendarStoreTest, AQueryThatMeetsTheFileBeingWrittenGetsItsLastWholeRead)
{
    const auto calendarOf = [](const QString& name, int count) {
        QString events;
        for (int i = 0; i < count; ++i)
            events += vevent(QStringLiteral("%1-%2").arg(name).arg(i), QStringLiteral("%1 %2").arg(name).arg(i),
                             utc(3, 5, 8).addSecs(60 * i), utc(3, 5, 8).addSecs(60 * i + 30));
        return vcalendar(QStringLiteral("Work"), events).toUtf8();
    };
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const auto titles = [](const QList<CalendarEvent>& events) {
        QSet<QString> found;
        for (const CalendarEvent& event : events)
            found.insert(event.title.value_or(QString()).section(u' ', 0, 0));
        return QStringList(found.cbegin(), found.cend());
    };
    const QByteArray newText = calendarOf(QStringLiteral("New"), 400);
    write(calendarOf(QStringLiteral("Old"), 300));
    CalendarStore store({path});
    ASSERT_EQ(store.events(utc(3, 5, 0), utc(3, 6, 0)).size(), 300);

    // The first half of the new text is on disk when the query reads it; the rest is written
    // as the read ends.
    write(newText.left(newText.size() / 2));
    bool rest = true;
    CalendarStore::setAfterTextReadForTesting([&](const QString&) {
        if (std::exchange(rest, false))
            write(newText);
    });
    const QList<CalendarEvent> whileWritten = store.events(utc(3, 5, 0), utc(3, 6, 0));
    CalendarStore::setAfterTextReadForTesting({});
    EXPECT_EQ(whileWritten.size(), 300);
    EXPECT_EQ(titles(whileWritten), QStringList{QStringLiteral("Old")});
    const QList<CalendarEvent> afterwards = store.events(utc(3, 5, 0), utc(3, 6, 0));
    EXPECT_EQ(afterwards.size(), 400);
    EXPECT_EQ(titles(afterwards), QStringList{QStringLiteral("New")});
}

// Queries that start together over a calendar not read yet (the dashboard, the week card, the
// reminders and the sync at start-up) share one read of it, and every query gets all of its
// events: each read of a large calendar holds a whole parse of it. Each read of this calendar
// names the over-long line it leaves out, once.
TEST_F(CalendarStoreTest, QueriesStartedTogetherShareOneReadOfTheFile)
{
    QString events;
    for (int i = 0; i < 4000; ++i)
        events += vevent(QStringLiteral("e-%1").arg(i), QStringLiteral("Event %1").arg(i), utc(3, 5, 8).addSecs(60 * i),
                         utc(3, 5, 8).addSecs(60 * i + 30));
    const QByteArray longLine = "X-NOTE:" + QByteArray(CalendarFileReader::maximumLineBytes + 10, 'a') + "\r\n";
    const auto write = [&](QIODevice::OpenMode mode, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(mode));
        file.write(bytes);
    };
    write(QIODevice::WriteOnly | QIODevice::Truncate, vcalendar(QStringLiteral("Work"), events).toUtf8().replace("END:VCALENDAR", longLine + "END:VCALENDAR"));

    CalendarStore store({folder});
    LogCapture log;
    const auto readsOfTheFile = [&] {
        qsizetype reads = 0;
        for (const QString& line : log.lines())
            reads += line.contains(QStringLiteral("a line longer than")) ? 1 : 0;
        return reads;
    };
    const auto queryTogether = [&] {
        std::vector<qsizetype> found(8, 0);
        std::vector<std::thread> queries;
        for (std::size_t i = 0; i < found.size(); ++i)
            queries.emplace_back([&, i] { found[i] = store.events(utc(3, 5, 0), utc(3, 9, 0)).size(); });
        for (std::thread& query : queries)
            query.join();
        return found;
    };
    EXPECT_EQ(queryTogether(), std::vector<qsizetype>(8, 4000));
    EXPECT_EQ(readsOfTheFile(), 1);

    // A later version of the file is read again, once.
    write(QIODevice::Append, "\r\n");
    log.clear();
    EXPECT_EQ(queryTogether(), std::vector<qsizetype>(8, 4000));
    EXPECT_EQ(readsOfTheFile(), 1);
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

namespace {

// The starts of the occurrences one VEVENT gives in [from, to), read from a file of its own, in
// UTC ISO 8601 text.
std::vector<std::string> occurrenceStarts(const QString& folder, const QString& name, const QString& lines, const QDateTime& from,
                                  const QDateTime& to, QStringList* notices = nullptr)
{
    const QString path = folder + u'/' + name + QStringLiteral(".ics");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(vcalendar(name, QStringLiteral("BEGIN:VEVENT\r\nUID:") + name + QStringLiteral("\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:")
                                   + name + QStringLiteral("\r\n") + lines + QStringLiteral("END:VEVENT\r\n"))
                   .toUtf8());
    file.close();
    CalendarStore store({path});
    std::vector<std::string> starts;
    for (const CalendarEvent& event : store.events(from, to))
        starts.push_back(event.startDate->toString(Qt::ISODate).toStdString());
    std::sort(starts.begin(), starts.end());
    if (notices)
        *notices = store.readNotices();
    return starts;
}

}  // namespace

// The starts (UTC ISO 8601 text) of a series' one-minute occurrences that overlap [from, to):
// `first` and every `stepSeconds` of elapsed time after it, or every `stepDays` on its clock;
// `count` of them, endless for 0.
std::vector<std::string> seriesStarts(const QDateTime& first, qint64 stepSeconds, qint64 stepDays, qint64 count, const QDateTime& from,
                                      const QDateTime& to)
{
    std::vector<std::string> starts;
    for (qint64 k = 0; count == 0 || k < count; ++k) {
        const QDateTime start = stepDays > 0 ? first.addDays(k * stepDays) : first.addSecs(k * stepSeconds);
        if (start >= to)
            break;
        if (start.addSecs(60) > from)
            starts.push_back(start.toUTC().toString(Qt::ISODate).toStdString());
    }
    return starts;
}

// A series is read from the window however long ago it began, with its occurrences where its
// rule puts them counted from DTSTART: a COUNT of a billion minutes since 2020 is not walked
// occurrence by occurrence, nor does a rule without COUNT lose its phase (every 7 hours from
// 03:15 stays at 03:15, 10:15, ...). Days and weeks are counted on the clock of DTSTART's zone,
// shorter steps in elapsed time, as libical steps; the windows lie around New York's
// daylight-saving changes (8 March and 1 November 2026).
TEST_F(CalendarStoreTest, SeriesFromYearsBackReachTheWindowInStep)
{
    const QTimeZone newYork("America/New_York");
    const QDateTime spring(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    const QDateTime autumn(QDate(2026, 10, 31), QTime(12, 0), Qt::UTC);
    const QDateTime from2020(QDate(2020, 1, 1), QTime(3, 15), newYork);
    struct Case {
        const char* name;
        QString start;  // the DTSTART line
        QString rule;
        QDateTime first;
        qint64 stepSeconds;
        qint64 stepDays;
        qint64 count;
        QDateTime from;
        QDateTime to;
    };
    const Case cases[] = {
        {"a minute in UTC, a billion times", QStringLiteral("DTSTART:20200101T000000Z"), QStringLiteral("FREQ=MINUTELY;COUNT=1000000000"),
         QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC), 60, 0, 1000000000, utc(3, 2, 10), utc(3, 2, 10, 5)},
        {"every 15 minutes in New York, counted", QStringLiteral("DTSTART;TZID=America/New_York:20200101T031500"),
         QStringLiteral("FREQ=MINUTELY;INTERVAL=15;COUNT=1000000000"), from2020, 900, 0, 1000000000, spring, spring.addSecs(36 * 3600)},
        {"every 45 minutes in New York", QStringLiteral("DTSTART;TZID=America/New_York:20200101T031500"),
         QStringLiteral("FREQ=MINUTELY;INTERVAL=45"), from2020, 2700, 0, 0, autumn, autumn.addDays(2)},
        {"every 7 hours in New York, counted", QStringLiteral("DTSTART;TZID=America/New_York:20200101T031500"),
         QStringLiteral("FREQ=HOURLY;INTERVAL=7;COUNT=1000000"), from2020, 7 * 3600, 0, 1000000, spring.addDays(-3), spring.addDays(4)},
        {"every 7 hours in New York", QStringLiteral("DTSTART;TZID=America/New_York:20200101T031500"), QStringLiteral("FREQ=HOURLY;INTERVAL=7"),
         from2020, 7 * 3600, 0, 0, autumn.addDays(-3), autumn.addDays(4)},
        {"every 3 days at 03:15 in New York, counted", QStringLiteral("DTSTART;TZID=America/New_York:20200101T031500"),
         QStringLiteral("FREQ=DAILY;INTERVAL=3;COUNT=100000"), from2020, 0, 3, 100000, spring.addDays(-10), spring.addDays(20)},
        {"fortnightly in New York, counted", QStringLiteral("DTSTART;TZID=America/New_York:20200101T031500"),
         QStringLiteral("FREQ=WEEKLY;INTERVAL=2;COUNT=10000"), from2020, 0, 14, 10000, autumn.addDays(-60), autumn.addDays(60)},
        {"every second from yesterday, counted", QStringLiteral("DTSTART:20260301T235930Z"), QStringLiteral("FREQ=SECONDLY;COUNT=1000000"),
         QDateTime(QDate(2026, 3, 1), QTime(23, 59, 30), Qt::UTC), 1, 0, 1000000, utc(3, 2, 0), utc(3, 2, 0, 1)},
        {"an all-day event every 5 days, counted", QStringLiteral("DTSTART;VALUE=DATE:20200103"), QStringLiteral("FREQ=DAILY;INTERVAL=5;COUNT=5000"),
         QDateTime(QDate(2020, 1, 3), QTime(0, 0), Qt::LocalTime), 0, 5, 5000, utc(3, 1, 0), utc(4, 1, 0)},
        // 2 253 days from 1 January 2020 to 3 March 2026: the last of 2 254 occurrences is the 3rd.
        {"a daily count that ends inside the window", QStringLiteral("DTSTART:20200101T090000Z"), QStringLiteral("FREQ=DAILY;COUNT=2254"),
         QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC), 0, 1, 2254, utc(3, 1, 0), utc(3, 6, 0)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList notices;
        const std::vector<std::string> starts =
            occurrenceStarts(folder, QStringLiteral("series-%1").arg(index++),
                             c.start + QStringLiteral("\r\nDURATION:PT1M\r\nRRULE:") + c.rule + QStringLiteral("\r\n"), c.from, c.to, &notices);
        const std::vector<std::string> expected = seriesStarts(c.first, c.stepSeconds, c.stepDays, c.count, c.from, c.to);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(starts, expected);
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
    }
    // A rule with BY parts is walked from the window by libical, given the window's start on the
    // series' clock: nine on a Monday in Tokyo, midnight UTC, is the window's first occurrence.
    EXPECT_EQ(occurrenceStarts(folder, QStringLiteral("tokyo"),
                               QStringLiteral("DTSTART;TZID=Asia/Tokyo:20200106T090000\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n"),
                               utc(3, 2, 0), utc(3, 5, 0)),
              (std::vector<std::string>{"2026-03-02T00:00:00Z", "2026-03-04T00:00:00Z"}));
    // An UNTIL ends a series of fixed step as libical ends it: a time with that time, a date
    // with its midnight.
    EXPECT_EQ(occurrenceStarts(folder, QStringLiteral("until-date"),
                               QStringLiteral("DTSTART:20200101T090000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;UNTIL=20260303\r\n"), utc(3, 1, 0),
                               utc(3, 6, 0)),
              (std::vector<std::string>{"2026-03-01T09:00:00Z", "2026-03-02T09:00:00Z"}));
    EXPECT_EQ(occurrenceStarts(folder, QStringLiteral("until-zoned"),
                               QStringLiteral("DTSTART;TZID=America/New_York:20200101T090000\r\nDURATION:PT30M\r\n"
                                              "RRULE:FREQ=DAILY;UNTIL=20260303T140000Z\r\n"),
                               utc(3, 1, 0), utc(3, 6, 0)),
              (std::vector<std::string>{"2026-03-01T14:00:00Z", "2026-03-02T14:00:00Z", "2026-03-03T14:00:00Z"}));
    EXPECT_EQ(occurrenceStarts(folder, QStringLiteral("until-time"),
                               QStringLiteral("DTSTART:20200101T090000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=HOURLY;INTERVAL=12;UNTIL=20260302T090000Z\r\n"),
                               utc(3, 1, 0), utc(3, 6, 0)),
              (std::vector<std::string>{"2026-03-01T09:00:00Z", "2026-03-01T21:00:00Z", "2026-03-02T09:00:00Z"}));
    // The last of the counted days.
    EXPECT_EQ(seriesStarts(QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC), 0, 1, 2254, utc(3, 1, 0), utc(3, 6, 0)),
              (std::vector<std::string>{"2026-03-01T09:00:00Z", "2026-03-02T09:00:00Z", "2026-03-03T09:00:00Z"}));
}

// What a calendar cannot show is said in its status (the settings show `readNotices`): a file
// that holds no calendar or no events, a series cut short. A lookup of one event, which reads
// years of its series, adds nothing there.
TEST_F(CalendarStoreTest, WhatACalendarCannotShowIsNamedInItsStatus)
{
    const QString files = folder + QStringLiteral("/status");
    QDir().mkpath(files);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(files + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    write(QStringLiteral("notes.ics"), "Meeting notes, not a calendar.\n");
    write(QStringLiteral("empty.ics"), QByteArray());
    write(QStringLiteral("tasks.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:Buy milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    write(QStringLiteral("series.ics"),
          vcalendar(QStringLiteral("Series"),
                    // BYSECOND gives no fixed step: walked from 2020, it is cut long before 2026.
                    vevent(QStringLiteral("halves"), QStringLiteral("Half-minutes"), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC),
                           QDateTime(QDate(2020, 1, 1), QTime(0, 0, 10), Qt::UTC),
                           QStringLiteral("RRULE:FREQ=MINUTELY;BYSECOND=0,30;COUNT=1000000000\r\n"))
                        // More occurrences in the window than one query reads.
                        + vevent(QStringLiteral("pings"), QStringLiteral("Pings"), utc(3, 2, 0), utc(3, 2, 0, 1),
                                 QStringLiteral("RRULE:FREQ=MINUTELY\r\n")))
              .toUtf8());
    write(QStringLiteral("daily.ics"), vcalendar(QStringLiteral("Daily"), vevent(QStringLiteral("standup"), QStringLiteral("Standup"),
                                                                                 QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC),
                                                                                 QDateTime(QDate(2020, 1, 1), QTime(9, 15), Qt::UTC),
                                                                                 QStringLiteral("RRULE:FREQ=DAILY\r\n")))
                                           .toUtf8());

    CalendarStore store({files});
    QSignalSpy noticed(&store, &CalendarStore::readNoticesChanged);
    // A series named by itself is read from its start: years of a daily one, and no cut told.
    ASSERT_TRUE(store.event(QFileInfo(files + QStringLiteral("/daily.ics")).absoluteFilePath() + QStringLiteral("#standup")));
    EXPECT_TRUE(store.readNotices().filter(QStringLiteral("daily.ics")).isEmpty()) << store.readNotices().join(u'\n').toStdString();

    const QList<CalendarEvent> events = store.events(utc(3, 2, 0), utc(3, 3, 0));
    const QStringList notices = store.readNotices();
    const auto noticeOf = [&](const QString& start) {
        const QStringList found = notices.filter(start);
        return found.size() == 1 ? found.first() : QStringLiteral("%1 notices for %2").arg(found.size()).arg(start);
    };
    EXPECT_EQ(noticeOf(QStringLiteral("notes.ics")),
              QStringLiteral("notes.ics: holds no calendar data (no BEGIN:VCALENDAR or BEGIN:VEVENT), so it gives no events."));
    EXPECT_EQ(noticeOf(QStringLiteral("empty.ics")),
              QStringLiteral("empty.ics: holds no calendar data (no BEGIN:VCALENDAR or BEGIN:VEVENT), so it gives no events."));
    EXPECT_EQ(noticeOf(QStringLiteral("tasks.ics")), QStringLiteral("tasks.ics: holds no events."));
    EXPECT_TRUE(noticeOf(QStringLiteral("series.ics: “Half-minutes”"))
                    .contains(QStringLiteral("repeats too often since")))
        << noticeOf(QStringLiteral("series.ics: “Half-minutes”")).toStdString();
    EXPECT_EQ(noticeOf(QStringLiteral("series.ics: “Pings”")),
              QStringLiteral("series.ics: “Pings” repeats more than 200 times in the days read; only its first 200 are shown."));
    EXPECT_TRUE(notices.filter(QStringLiteral("daily.ics")).isEmpty());
    EXPECT_EQ(notices.size(), 5) << notices.join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return noticed.count() > 0; }, 10000));

    // A query of other days keeps what was said until the file is read again.
    store.events(utc(6, 1, 0), utc(6, 1, 1));
    EXPECT_EQ(store.readNotices().filter(QStringLiteral("Pings")).size(), 1);
    write(QStringLiteral("series.ics"), vcalendar(QStringLiteral("Series"), QString()).toUtf8());
    store.reset();
    store.events(utc(3, 2, 0), utc(3, 3, 0));
    EXPECT_EQ(store.readNotices().filter(QStringLiteral("series.ics")), QStringList{QStringLiteral("series.ics: holds no events.")});
}

// A folder's entries that are no regular files: a named pipe and links to one, to /dev/zero, in
// a loop and to nothing, beside many good files; and a configured file that does not exist. The
// query neither waits nor reads without end: every good file's events arrive, and each entry
// left out is named in the status and in the log, once however often the sources are listed.
TEST_F(CalendarStoreTest, EntriesThatAreNoRegularFilesAreNamedAndTheRestIsRead)
{
    LogCapture log;
    const QString files = folder + QStringLiteral("/mixed");
    QDir().mkpath(files);
    constexpr int goodFiles = 300;
    for (int i = 0; i < goodFiles; ++i) {
        QFile file(files + QStringLiteral("/good-%1.ics").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(vcalendar(QStringLiteral("Good %1").arg(i),
                             vevent(QStringLiteral("good-%1").arg(i), QStringLiteral("Meeting %1").arg(i), utc(3, 5, 9), utc(3, 5, 10)))
                       .toUtf8());
    }
    const QString pipe = files + QStringLiteral("/pipe.ics");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto link = [&](const QString& target, const QString& name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(files + u'/' + name).constData()), 0);
    };
    link(pipe, QStringLiteral("to-pipe.ics"));
    link(QStringLiteral("/dev/zero"), QStringLiteral("to-zero.ics"));
    link(files + QStringLiteral("/loop-b.ics"), QStringLiteral("loop-a.ics"));
    link(files + QStringLiteral("/loop-a.ics"), QStringLiteral("loop-b.ics"));
    link(files + QStringLiteral("/gone.ics"), QStringLiteral("dangling.ics"));
    const QString missing = folder + QStringLiteral("/moved-away.ics");

    CalendarStore store({files, missing});
    EXPECT_EQ(store.calendarIdentifiers().size(), goodFiles);
    std::optional<QList<CalendarEvent>> events;
    auto waiting = keepResult(store.eventsInBackground(utc(3, 5, 0), utc(3, 6, 0)), &events);
    if (!waitUntil([&] { return events.has_value(); }, 120000)) {
        // Let a read that waits on the pipe go, so the test ends and says so.
        ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK));
        QCoro::waitFor(std::move(waiting));
        FAIL() << "the query waited";
    }
    QSet<QString> titles;
    for (const CalendarEvent& event : *events)
        titles.insert(event.title.value_or(QString()));
    EXPECT_EQ(titles.size(), goodFiles);
    EXPECT_TRUE(titles.contains(QStringLiteral("Meeting 0")) && titles.contains(QStringLiteral("Meeting 299")));
    const QStringList notices{
        QStringLiteral("Couldn't read dangling.ics: it is a link to something that does not exist, so none of its events can be shown."),
        QStringLiteral("Couldn't read loop-a.ics: its links lead round in a loop, so none of its events can be shown."),
        QStringLiteral("Couldn't read loop-b.ics: its links lead round in a loop, so none of its events can be shown."),
        QStringLiteral("Couldn't read pipe.ics: it is a named pipe, not a file, so none of its events can be shown."),
        QStringLiteral("Couldn't read to-pipe.ics: it is a named pipe, not a file, so none of its events can be shown."),
        QStringLiteral("Couldn't read to-zero.ics: it is a device, not a file, so none of its events can be shown."),
        QStringLiteral("Couldn't read ") + missing + QStringLiteral(": it does not exist, so none of its events can be shown."),
    };
    EXPECT_EQ(store.readNotices(), notices);
    store.events(utc(3, 5, 0), utc(3, 6, 0));
    store.calendars();
    for (const QString& notice : notices)
        EXPECT_EQ(log.lines().count(QStringLiteral("⚠️ CalendarStore: ") + notice), 1) << notice.toStdString();
}

namespace {

// "Office Time": three hours east of UTC all year, a zone only the file itself defines (libical
// knows none by that name, so its times come out right only from the file's own definition).
const char* const officeTime =
    "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\n"
    "TZOFFSETTO:+0300\r\nTZNAME:OT\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// A one-off event with every detail; a weekly series with an exception, a date added and one
// occurrence moved; all on Office Time.
const char* const officeEvents =
    "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Standup\r\n"
    "DTSTART;TZID=Office Time:20260305T120000\r\nDTEND;TZID=Office Time:20260305T123000\r\nLOCATION:Room 1\r\n"
    "DESCRIPTION:Notes\\, first\r\nURL:https://example.com/s\r\n"
    "ATTENDEE;CN=Ann Lee:mailto:ann@example.com\r\nATTENDEE:mailto:bo@example.com\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:planning\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Planning\r\n"
    "DTSTART;TZID=Office Time:20260302T100000\r\nDTEND;TZID=Office Time:20260302T110000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
    "EXDATE;TZID=Office Time:20260309T100000\r\nRDATE;TZID=Office Time:20260304T150000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:planning\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Planning (moved)\r\n"
    "RECURRENCE-ID;TZID=Office Time:20260316T100000\r\n"
    "DTSTART;TZID=Office Time:20260317T110000\r\nDTEND;TZID=Office Time:20260317T120000\r\nEND:VEVENT\r\n";

struct KeptEvent {
    QString identifier;  // after the calendar's path
    QString title;
    QDateTime start;
    QDateTime end;
    bool hasRecurrenceRules = false;
};

}  // namespace

// What one read of a file keeps serves every later query: each row is a file and the events of
// March 2026 it gives, then the same again from a worker and one by one by their identifiers.
TEST_F(CalendarStoreTest, QueriesOfAFileReadOnceKeepItsZonesSeriesAndDetails)
{
    const QList<KeptEvent> office = {
        {QStringLiteral("#planning#2026-03-02T07:00:00Z"), QStringLiteral("Planning"), utc(3, 2, 7), utc(3, 2, 8), true},
        {QStringLiteral("#planning#2026-03-04T12:00:00Z"), QStringLiteral("Planning"), utc(3, 4, 12), utc(3, 4, 13), true},
        {QStringLiteral("#standup"), QStringLiteral("Standup"), utc(3, 5, 9), utc(3, 5, 9, 30), false},
        {QStringLiteral("#planning#2026-03-16T07:00:00Z"), QStringLiteral("Planning (moved)"), utc(3, 17, 8), utc(3, 17, 9), true},
        {QStringLiteral("#planning#2026-03-23T07:00:00Z"), QStringLiteral("Planning"), utc(3, 23, 7), utc(3, 23, 8), true},
    };
    const QByteArray header = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n";
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"the zone beside the events", header + officeTime + officeEvents + "END:VCALENDAR\r\n"},
        {"the zone in a calendar around the one of the events",
         header + officeTime + header + officeEvents + "END:VCALENDAR\r\nEND:VCALENDAR\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString file = folder + QStringLiteral("/office.ics");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(row.file);
        out.close();
        const QString calendar = QFileInfo(file).absoluteFilePath();
        CalendarStore store({file});

        const auto inOrder = [](QList<CalendarEvent> events) {
            std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return *a.startDate < *b.startDate; });
            return events;
        };
        const QList<CalendarEvent> events = inOrder(store.events(utc(3, 1, 0), utc(4, 1, 0)));
        ASSERT_EQ(events.size(), office.size());
        for (qsizetype i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(office[i].identifier.toStdString());
            EXPECT_EQ(events[i].eventIdentifier, calendar + office[i].identifier);
            EXPECT_EQ(events[i].title, office[i].title);
            EXPECT_EQ(events[i].startDate, office[i].start);
            EXPECT_EQ(events[i].endDate, office[i].end);
            EXPECT_EQ(events[i].hasRecurrenceRules, office[i].hasRecurrenceRules);
            EXPECT_EQ(events[i].calendarIdentifier, calendar);
        }
        const CalendarEvent& standup = events[2];
        EXPECT_EQ(standup.externalIdentifier, QStringLiteral("standup"));
        EXPECT_EQ(standup.location, QStringLiteral("Room 1"));
        EXPECT_EQ(standup.notes, QStringLiteral("Notes, first"));
        EXPECT_EQ(standup.url, QStringLiteral("https://example.com/s"));
        ASSERT_TRUE(standup.attendees.has_value());
        ASSERT_EQ(standup.attendees->size(), 2);
        EXPECT_EQ(standup.attendees->at(0).name, QStringLiteral("Ann Lee"));
        EXPECT_EQ(standup.attendees->at(0).url, QStringLiteral("mailto:ann@example.com"));
        EXPECT_FALSE(standup.attendees->at(1).name.has_value());
        EXPECT_EQ(standup.attendees->at(1).url, QStringLiteral("mailto:bo@example.com"));
        EXPECT_FALSE(events[0].attendees.has_value());
        EXPECT_FALSE(events[0].url.has_value());

        std::optional<QList<CalendarEvent>> fromWorker;
        auto waiting = keepResult(store.eventsInBackground(utc(3, 1, 0), utc(4, 1, 0)), &fromWorker);
        ASSERT_TRUE(waitUntil([&] { return fromWorker.has_value(); }, 60000));
        const QList<CalendarEvent> again = inOrder(*fromWorker);
        ASSERT_EQ(again.size(), events.size());
        for (qsizetype i = 0; i < events.size(); ++i) {
            EXPECT_EQ(again[i].eventIdentifier, events[i].eventIdentifier);
            EXPECT_EQ(again[i].startDate, events[i].startDate);
            EXPECT_EQ(again[i].title, events[i].title);
        }
        for (const KeptEvent& expected : office) {
            const std::optional<CalendarEvent> found = store.event(calendar + expected.identifier);
            ASSERT_TRUE(found.has_value()) << expected.identifier.toStdString();
            EXPECT_EQ(found->startDate, expected.start) << expected.identifier.toStdString();
            EXPECT_EQ(found->title, expected.title) << expected.identifier.toStdString();
        }
        EXPECT_EQ(store.event(calendar + QStringLiteral("#standup"))->attendees->size(), 2);
    }
}

// Dates and times without a zone are read in the time zone the system has at each query, also
// from a file read before the zone changed (a laptop carried across zones).
TEST_F(CalendarStoreTest, FloatingTimesFollowTheLocalTimeZoneOfEachQuery)
{
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zoneBefore);
        else
            qunsetenv("TZ");
        tzset();
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
               "BEGIN:VEVENT\r\nUID:floating\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Floating\r\n"
               "DTSTART:20260305T090000\r\nDTEND:20260305T100000\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:day\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Day\r\n"
               "DTSTART;VALUE=DATE:20260305\r\nDTEND;VALUE=DATE:20260306\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    file.close();
    CalendarStore store({path});
    const struct {
        const char* zone;
        QDateTime floatingStart;
        QDateTime dayStart;
        QDateTime dayEnd;
    } cases[] = {
        {"Europe/Berlin", utc(3, 5, 8), utc(3, 4, 23), utc(3, 5, 23)},
        {"Asia/Tokyo", utc(3, 5, 0), utc(3, 4, 15), utc(3, 5, 15)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.zone);
        qputenv("TZ", row.zone);
        tzset();
        const QList<CalendarEvent> events = store.events(utc(3, 3, 0), utc(3, 8, 0));
        ASSERT_EQ(events.size(), 2);
        const CalendarEvent& floating = events[0].externalIdentifier == QStringLiteral("floating") ? events[0] : events[1];
        const CalendarEvent& day = events[0].externalIdentifier == QStringLiteral("day") ? events[0] : events[1];
        EXPECT_EQ(floating.startDate, row.floatingStart);
        EXPECT_EQ(floating.endDate, row.floatingStart.addSecs(3600));
        EXPECT_TRUE(day.isAllDay);
        EXPECT_EQ(day.startDate, row.dayStart);
        EXPECT_EQ(day.endDate, row.dayEnd);
    }
}

// Events come in the order of the file, calendar by calendar (a nested calendar's after those of
// the one around it), whether they were reduced as the file was read or kept as series; a file
// whose zone comes after its events, read as a whole instead, gives the same order.
TEST_F(CalendarStoreTest, EventsComeInTheOrderOfTheirCalendarsHoweverTheFileWasRead)
{
    const auto single = [](const QByteArray& uid, int day, const QByteArray& zone) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART;TZID=" + zone + ":202603" + QByteArray::number(day)
               + "T100000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
    };
    const QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
                            "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const QByteArray series = "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:series\r\nDTSTART:20260310T080000Z\r\nDURATION:PT1H\r\n"
                              "RRULE:FREQ=DAILY;COUNT=1\r\nEND:VEVENT\r\n";
    const QByteArray events = single("first", 20, "Office") + "BEGIN:VCALENDAR\r\n" + single("nested", 11, "Office") + "END:VCALENDAR\r\n"
                              + series + single("last", 12, "Office");
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"the zone first", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zone + events + "END:VCALENDAR\r\n"},
        {"the zone last", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + zone + "END:VCALENDAR\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(row.file);
        out.close();
        CalendarStore store({path});
        const QList<CalendarEvent> found = store.events(utc(3, 1, 0), utc(4, 1, 0));
        QStringList titles;
        for (const CalendarEvent& event : found)
            titles.append(event.title.value_or(QString()));
        EXPECT_EQ(titles, QStringList({"first", "series", "last", "nested"}));
        ASSERT_EQ(found.size(), 4);
        EXPECT_EQ(found[0].startDate, utc(3, 20, 9));
        EXPECT_EQ(found[3].startDate, utc(3, 11, 9));
    }
}
