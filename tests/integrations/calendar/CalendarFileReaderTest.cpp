// The bounded reading of ICS files: a content line longer than the bound is left out whole
// (property and folds), the rest of the file is read, and past the file bound the text is cut
// after the last whole component with the open calendars closed again. Every case is checked
// against the text handed on and the notices that say what was left out; the store's own case
// is a generated file with a line of 100 MB.

#include "CalendarFixture.h"

#include "integrations/CalendarFileReader.h"
#include "platform/Log.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>

using namespace tanvo;
using namespace tanvo::test;

namespace {

QByteArray event(int number, const QByteArray& extra = {})
{
    return "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(number) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Event "
           + QByteArray::number(number) + "\r\nDTSTART:202603" + QByteArray::number(10 + number) + "T090000Z\r\nDTEND:202603"
           + QByteArray::number(10 + number) + "T100000Z\r\n" + extra + "END:VEVENT\r\n";
}

QByteArray calendar(const QByteArray& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + body + "END:VCALENDAR\r\n";
}

CalendarFileText readBounded(const QByteArray& bytes, qsizetype maximumLine, qsizetype maximumFile)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return CalendarFileReader::read(buffer, QStringLiteral("work.ics"), maximumLine, maximumFile);
}

}  // namespace

TEST(CalendarFileReader, LeavesOutOnlyWhatIsTooLong)
{
    const QByteArray longValue(300, 'x');
    const QByteArray folded = "DESCRIPTION:" + QByteArray(100, 'y') + "\r\n " + QByteArray(100, 'y') + "\r\n\t" + QByteArray(100, 'y') + "\r\n";
    struct Case {
        const char* name;
        QByteArray file;
        qsizetype maximumLine;
        qsizetype maximumFile;
        QByteArray text;
        QStringList notices;
    } cases[] = {
        {"nothing too long", calendar(event(1) + event(2)), 256, 1 << 20, calendar(event(1) + event(2)), {}},
        {"a long line inside an event", calendar(event(1, "DESCRIPTION:" + longValue + "\r\n") + event(2)), 256, 1 << 20,
         calendar(event(1) + event(2)),
         {QStringLiteral("work.ics: a line longer than 256 bytes was skipped (DESCRIPTION at line 10).")}},
        {"a folded line over the bound goes with its folds", calendar(event(1, folded) + event(2, "X-NOTE;LANGUAGE=en:" + longValue + "\n")),
         256, 1 << 20, calendar(event(1) + event(2)),
         {QStringLiteral("work.ics: 2 lines longer than 256 bytes were skipped (DESCRIPTION at line 10, X-NOTE at line 20).")}},
        {"a folded line within the bound stays", calendar(event(1, folded)), 1024, 1 << 20, calendar(event(1, folded)), {}},
        {"a byte-order mark is no part of the text", "\xEF\xBB\xBF" + calendar(event(1)), 256, 1 << 20, calendar(event(1)), {}},
        // Old Mac programs end lines in a carriage return alone: each is a line of its own.
        {"lines ended by carriage returns alone", QByteArray(calendar(event(1, "DESCRIPTION:" + longValue + "\r\n") + event(2))).replace("\r\n", "\r"),
         256, 1 << 20, QByteArray(calendar(event(1) + event(2))).replace("\r\n", "\r"),
         {QStringLiteral("work.ics: a line longer than 256 bytes was skipped (DESCRIPTION at line 10).")}},
        // Some write their first line with a carriage return and a line feed, the rest with a
        // carriage return alone: the file's line ends say how it ends them, not its first one.
        {"the first line ended by a carriage return and a line feed, the rest by carriage returns alone",
         firstLineEndedInCrLf(QByteArray(calendar(event(1) + event(2))).replace("\r\n", "\r")), 256, 1 << 20,
         firstLineEndedInCrLf(QByteArray(calendar(event(1) + event(2))).replace("\r\n", "\r")), {}},
        // In a file of line feeds, a carriage return inside a line is text.
        {"a carriage return inside a line of a file of line feeds",
         calendar(event(1, "DESCRIPTION:" + longValue.left(100) + "\r" + longValue.left(200) + "\r\n")), 256, 1 << 20,
         calendar(event(1)), {QStringLiteral("work.ics: a line longer than 256 bytes was skipped (DESCRIPTION at line 10).")}},
        // Cut after the second event; the calendar is closed again.
        {"a file over its bound", calendar(event(1) + event(2) + event(3)), 256,
         calendar(event(1) + event(2)).size() + 40, calendar(event(1) + event(2)),
         {QStringLiteral("work.ics: only its first %1 bytes were read; the events after them were skipped.")
              .arg(calendar(event(1) + event(2)).size() + 40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarFileText read = readBounded(c.file, c.maximumLine, c.maximumFile);
        EXPECT_EQ(read.text.toStdString(), c.text.toStdString());
        EXPECT_EQ(read.notices, c.notices);
    }
}

TEST(CalendarFileReader, AFileWithALineOf100MegabytesShowsItsOtherEventsAndSaysWhatWasSkipped)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("ics-huge"));
    const QString path = folder + QStringLiteral("/big.ics");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n");
        file.write(event(1));
        file.write(event(2).chopped(int(std::strlen("END:VEVENT\r\n"))) + "DESCRIPTION:");
        const QByteArray block(1 << 20, 'z');
        for (int i = 0; i < 100; ++i)
            file.write(block);
        file.write("\r\nEND:VEVENT\r\n");
        file.write(event(3));
        file.write("END:VCALENDAR\r\n");
    }
    CalendarStore store({folder});
    QSignalSpy notices(&store, &CalendarStore::readNoticesChanged);
    LogCapture log;
    QStringList titles;
    for (const CalendarEvent& found : store.events(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC),
                                                   QDateTime(QDate(2026, 4, 1), QTime(0, 0), Qt::UTC)))
        titles.append(found.title.value_or(QString()));
    EXPECT_EQ(titles, QStringList({QStringLiteral("Event 1"), QStringLiteral("Event 2"), QStringLiteral("Event 3")}));
    const QString notice = QStringLiteral("big.ics: a line longer than 1 MB was skipped (DESCRIPTION at line 17).");
    EXPECT_EQ(store.readNotices(), QStringList{notice});
    EXPECT_TRUE(log.contains(notice));
    EXPECT_TRUE(notices.count() > 0 || notices.wait(5000));
}

// A file read by its path is bounded as a whole too: one over the bound is refused and named,
// one within it is read.
TEST(CalendarFileReader, AFileOverTheReadBoundIsRefusedAndNamed)
{
    const QString folder = makeTemporaryFolder(QStringLiteral("ics-bound"));
    const QString path = folder + QStringLiteral("/work.ics");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(calendar(event(1) + "X-FILLER:" + QByteArray(2 << 20, 'f') + "\r\n"));
    file.close();

    const CalendarFileText refused = CalendarFileReader::read(path, QStringLiteral("work.ics"), 1 << 20);
    EXPECT_FALSE(refused.wasOpened);
    EXPECT_TRUE(refused.text.isEmpty());
    EXPECT_EQ(refused.notices, QStringList{QStringLiteral("Couldn't read work.ics: it holds 2 MB, more than the 1 MB such a file may hold, so none of "
                                                          "its events can be shown.")});

    const CalendarFileText read = CalendarFileReader::read(path, QStringLiteral("work.ics"), 4 << 20);
    EXPECT_TRUE(read.wasOpened);
    EXPECT_EQ(read.text, calendar(event(1)));
    EXPECT_EQ(read.notices, QStringList{QStringLiteral("work.ics: a line longer than 1 MB was skipped (X-FILLER at line 11).")});
}
