// Pure helpers of the calendar import: title normalisation, sync and import keys, the
// calendar-link test, the attendee e-mail map and event durations. Add a row to a table to add
// a case.

#include "CalendarFixture.h"

#include <gtest/gtest.h>

using namespace tanvo;

// Each character that is not an ASCII letter or digit acts as a separator, runs of separators
// shrink to one space, and none is left at either end. An accented letter therefore splits a word
// instead of losing its accent: "Réunion\nÉquipe" gives "r union quipe".
TEST(CalendarKeys, NormaliseTitleKeepsOnlyAsciiLettersDigitsAndSingleSpaces)
{
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("Q3 Planning — Final!"), QStringLiteral("q3 planning final")},
        {QStringLiteral("Café Sync"), QStringLiteral("caf sync")},
        {QStringLiteral("  Weekly\tSync  "), QStringLiteral("weekly sync")},
        {QStringLiteral("Weekly Sync!"), QStringLiteral("weekly sync")},
        {QStringLiteral("weekly   sync"), QStringLiteral("weekly sync")},
        {QStringLiteral("!!! ---"), QString()},
        {QString(), QString()},
        {QStringLiteral("Réunion\nÉquipe"), QStringLiteral("r union quipe")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.input.toStdString());
        // A null and an empty QString compare equal, so the rows that expect QString() accept
        // either as the result.
        EXPECT_EQ(CalendarService::normaliseTitle(row.input), row.expected);
    }
    // "Café" becomes "caf" while "Cafe" becomes "cafe", so two spellings that differ by an accent
    // stay different titles.
    EXPECT_NE(CalendarService::normaliseTitle(QStringLiteral("Café")), CalendarService::normaliseTitle(QStringLiteral("Cafe")));
}

TEST(CalendarKeys, SyncKeyAndFingerprintTexts)
{
    CalendarEvent event;
    event.eventIdentifier = QStringLiteral("ABC");
    event.title = QStringLiteral("Q3 Planning — Final!");
    event.startDate = QDateTime(QDate(2026, 3, 2), QTime(14, 30, 0), Qt::UTC);
    EXPECT_EQ(CalendarService::syncKey(event), QStringLiteral("ABC_2026-03-02T14:30:00Z"));
    // The start falls on a whole minute, so this integer division drops nothing and the result can
    // serve as the base for the rounding checks below.
    const qint64 minute = QDateTime(QDate(2026, 3, 2), QTime(14, 30), Qt::UTC).toSecsSinceEpoch() / 60;
    // An event gives two keys: one holds its sync key, the other its normalised title and minute
    // number. The second needs no identifier, and a meeting's key below has the same form, so the
    // two can be compared.
    EXPECT_EQ(CalendarService::importKeys(event, CalendarService::syncKey(event)),
              (QSet<QString>{QStringLiteral("sync:ABC_2026-03-02T14:30:00Z"),
                             QStringLiteral("fingerprint:q3 planning final|") + QString::number(minute)}));

    // Halves round away from zero: 14:30:29 stays on 14:30, 14:30:30 falls on 14:31.
    EXPECT_EQ(CalendarService::minuteNumber(QDateTime(QDate(2026, 3, 2), QTime(14, 30, 29), Qt::UTC)), minute);
    EXPECT_EQ(CalendarService::minuteNumber(QDateTime(QDate(2026, 3, 2), QTime(14, 30, 30), Qt::UTC)), minute + 1);
    // This time is 90 seconds before the epoch, or -1.5 minutes. Rounding away from zero gives -2,
    // where adding a half and taking the floor would give -1.
    EXPECT_EQ(CalendarService::minuteNumber(QDateTime(QDate(1969, 12, 31), QTime(23, 58, 30), Qt::UTC)), -2);

    CalendarEvent noIdentifier = event;
    noIdentifier.eventIdentifier.clear();
    EXPECT_TRUE(CalendarService::syncKey(noIdentifier).startsWith(QStringLiteral("unknown_")));
    CalendarEvent noStart = event;
    noStart.startDate.reset();
    // The fingerprint needs a start, so without one only the key made from the passed sync key
    // remains.
    EXPECT_EQ(CalendarService::importKeys(noStart, QStringLiteral("k")).size(), 1);
}

TEST(CalendarKeys, MeetingImportKeysAndCalendarLink)
{
    // The title "?!" normalises to nothing and no calendar field is set, so there is nothing to
    // make a key from.
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("?!"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    EXPECT_TRUE(CalendarService::importKeys(*meeting).isEmpty());
    EXPECT_FALSE(CalendarService::isCalendarLinked(*meeting));

    meeting->setTitle(QStringLiteral("Standup"));
    // The meeting has no start, so its fingerprint takes the minute from the creation time
    // instead. A whole minute is used so that rounding and the plain division below agree.
    meeting->setCreatedAt(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    const QString fingerprint = QStringLiteral("fingerprint:standup|") + QString::number(meeting->createdAt().toSecsSinceEpoch() / 60);
    EXPECT_EQ(CalendarService::importKeys(*meeting), QSet<QString>{fingerprint});

    const struct {
        const char* name;
        std::function<void(Meeting&)> link;
    } links[] = {
        {"imported flag", [](Meeting& m) { m.setIsCalendarImport(true); }},
        {"event identifier", [](Meeting& m) { m.setCalendarEventId(QStringLiteral("E")); }},
        {"sync key", [](Meeting& m) { m.setCalendarSyncKey(QStringLiteral("E_2026")); }},
    };
    for (const auto& row : links) {
        SCOPED_TRACE(row.name);
        // A new meeting for each row keeps a field set by an earlier row from standing in for the
        // one under test: each of the three must be enough alone.
        auto linked = Meeting::create(QUuid::createUuid(), QStringLiteral("x"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
        row.link(*linked);
        EXPECT_TRUE(CalendarService::isCalendarLinked(*linked));
    }
}

TEST(CalendarKeys, AttendeeEmailMap)
{
    const QList<CalendarParticipant> attendees{
        {QStringLiteral(" Ann "), QStringLiteral("MAILTO:Ann@Example.com")},
        {QStringLiteral("Bob"), QStringLiteral("mailto:bob%40example.com")},
        {QStringLiteral("Bad"), QStringLiteral("mailto:bad%zzexample.com")},
        {QStringLiteral("Cy"), QStringLiteral("cy@example.com")},
        {QStringLiteral("Dee"), QStringLiteral("urn:uuid:1234")},
        {std::nullopt, QStringLiteral("mailto:anon@example.com")},
        {QStringLiteral("  "), QStringLiteral("mailto:blank@example.com")},
        {QStringLiteral("Cy"), QStringLiteral("mailto:cy2@example.com")},
    };
    const auto map = CalendarService::attendeeEmailMap(attendees);
    // Names are trimmed, the scheme matches in any case, "%40" is decoded and the address keeps
    // its capitals. The broken escape, the "urn:" address and the missing or blank names give no
    // entry. "Cy" occurs twice, and the later "mailto:" address is the one that must remain.
    EXPECT_EQ(map, (QMap<QString, QString>{{QStringLiteral("Ann"), QStringLiteral("Ann@Example.com")},
                                          {QStringLiteral("Bob"), QStringLiteral("bob@example.com")},
                                          {QStringLiteral("Cy"), QStringLiteral("cy2@example.com")}}));
}

TEST(CalendarKeys, DurationText)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // Seconds are cut toward zero, not rounded: 59 minutes 59 seconds gives "59m", and minus 5
    // minutes 30 seconds gives "-5m". Minutes are left out when they are zero beside whole hours,
    // and an end before the start keeps its minus sign.
    const struct {
        qint64 seconds;
        QString expected;
    } cases[] = {
        {45 * 60, QStringLiteral("45m")}, {60 * 60, QStringLiteral("1h")},       {90 * 60, QStringLiteral("1h 30m")},
        {120 * 60, QStringLiteral("2h")}, {59 * 60 + 59, QStringLiteral("59m")}, {0, QStringLiteral("0m")},
        {-5 * 60, QStringLiteral("-5m")}, {-5 * 60 - 30, QStringLiteral("-5m")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expected.toStdString());
        CalendarEvent event;
        event.startDate = start;
        event.endDate = start.addSecs(row.seconds);
        EXPECT_EQ(event.durationText(), row.expected);
    }
    CalendarEvent open;
    open.startDate = start;
    // An event without an end has no duration at all, which differs from the "0m" of one that ends
    // as it starts.
    EXPECT_FALSE(open.durationMinutes().has_value());
}
