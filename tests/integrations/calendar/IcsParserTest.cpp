// The ICS parse that hands events over as they are read: what a taker is offered, where, in what
// zone, what stays in the tree, and when what was taken cannot be trusted.
#include "integrations/IcsParser.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

using namespace tanvo;

namespace {

// The zone has a single STANDARD part with the same offset before and after, so it never shifts.
// With "+0500", 15:00 in it is 10:00 UTC on any date.
QByteArray fixedZone(const QByteArray& tzid, const QByteArray& offset)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset
           + "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

// The lines passed in must each end in CRLF, because END:VEVENT is appended straight after them.
QByteArray event(const QByteArray& uid, const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

// The TZID is only a name. It stands for a moment once a VTIMEZONE called Office is found; the
// tests vary where that zone stands, or leave it out.
const QByteArray inOffice = "DTSTART;TZID=Office:20260303T150000\r\n";

// Plain copies taken during the callback, so the checks after the parse don't depend on a taken
// component still being alive. The holder is a number to compare with componentPlaces, and 0
// stands for an event outside any calendar.
struct Offered {
    QString uid;
    qsizetype holder;
    qint64 start;  // seconds since 1970, as the event's zone gives it when offered
};

QString uidOf(icalcomponent* component)
{
    return QString::fromUtf8(icalcomponent_get_uid(component));
}

}  // namespace

TEST(IcsParser, EventsAreOfferedInTheOrderOfTheFileWithTheirZonesAndOnlyTheDeclinedStayInTheTree)
{
    // The outer calendar holds the zone, a, b, an inner calendar with c, and a to-do. Event d
    // comes after the outer END:VCALENDAR, so no calendar holds it.
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + fixedZone("Office", "+0500") + event("a", inOffice)
                            + event("b", "DTSTART:20260302T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n")
                            + "BEGIN:VCALENDAR\r\n" + event("c", inOffice) + "END:VCALENDAR\r\n"
                            + "BEGIN:VTODO\r\nUID:todo\r\nEND:VTODO\r\nEND:VCALENDAR\r\n" + event("d", "DTSTART:20260305T100000Z\r\n");
    QList<Offered> offered;
    const IcsParser::TakeEvent take = [&offered](icalcomponent* component, qsizetype holder) {
        const icaltimetype start = icalcomponent_get_dtstart(component);
        // A start without a zone is counted as UTC. That makes a missed zone visible: 15:00 in
        // Office would come out as 15:00 UTC instead of 10:00, and the comparison with tenUtc
        // would fail.
        offered.append({uidOf(component), holder, qint64(icaltime_as_timet_with_zone(start, start.zone ? start.zone : icaltimezone_get_utc_timezone()))});
        // True takes the event and false declines it. Only b has an RRULE, so only b is declined.
        return !icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY);
    };
    const IcsParser::StreamedParse parse = IcsParser::parse(text, take);
    ASSERT_TRUE(parse.isExact);
    ASSERT_NE(parse.root, nullptr);
    // An event outside any calendar was taken: the root holds what stood outside.
    EXPECT_EQ(icalcomponent_isa(parse.root), ICAL_XROOT_COMPONENT);

    const QList<icalcomponent*> calendars = IcsParser::calendars(parse.root);
    ASSERT_EQ(calendars.size(), 2);
    // The places are worked out from the finished tree, yet must equal the holders reported during
    // the read. Taking events out must therefore not shift the numbering of the calendars.
    const QHash<icalcomponent*, qsizetype> places = IcsParser::componentPlaces(parse.root);
    const qsizetype outer = places.value(calendars[0]);
    const qsizetype inner = places.value(calendars[1]);
    EXPECT_EQ(outer, 1);
    EXPECT_GT(inner, outer);

    const qint64 tenUtc = QDateTime(QDate(2026, 3, 3), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    // Stops the test here if the count is off, since the loop below indexes offered by the
    // positions in expected.
    ASSERT_EQ(offered.size(), 4);
    const QList<Offered> expected = {
        {QStringLiteral("a"), outer, tenUtc},
        {QStringLiteral("b"), outer, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).toSecsSinceEpoch()},
        // The inner calendar has no zone of that name; the one around it gives it.
        {QStringLiteral("c"), inner, tenUtc},
        {QStringLiteral("d"), 0, QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC).toSecsSinceEpoch()},
    };
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(offered[i].uid, expected[i].uid);
        EXPECT_EQ(offered[i].holder, expected[i].holder);
        EXPECT_EQ(offered[i].start, expected[i].start);
    }

    // Only the declined series is left as an event; the zone and the to-do stay where they were.
    const QList<icalcomponent*> holders = IcsParser::eventHolders(parse.root);
    // The inner calendar and the root have lost c and d, so neither counts as a holder any more.
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders[0], calendars[0]);
    EXPECT_EQ(icalcomponent_count_components(calendars[0], ICAL_VEVENT_COMPONENT), 1);
    EXPECT_EQ(uidOf(icalcomponent_get_first_component(calendars[0], ICAL_VEVENT_COMPONENT)), QStringLiteral("b"));
    EXPECT_EQ(icalcomponent_count_components(calendars[0], ICAL_VTIMEZONE_COMPONENT), 1);
    EXPECT_EQ(icalcomponent_count_components(calendars[0], ICAL_VTODO_COMPONENT), 1);
    EXPECT_EQ(icalcomponent_count_components(calendars[1], ICAL_VEVENT_COMPONENT), 0);
    // The caller owns the root. Freeing it ends the calendars and holders too, as they are
    // pointers into the same tree.
    icalcomponent_free(parse.root);
}

TEST(IcsParser, AZoneReadAfterAnEventTakenUnderItsNameMakesTheReadInexact)
{
    // Leaves the calendar open, so each row has to add its own END:VCALENDAR.
    const QByteArray calendarOpen = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    // A taken event was read with the zones known at that moment. The read is inexact when a zone
    // of the name it uses turns up later in its own calendar or in one around it. A zone in a
    // sibling or nested calendar doesn't reach the event, and a declined event is still in the
    // tree, so neither spoils the result.
    const struct {
        const char* name;
        QByteArray text;
        bool takes;
        bool isExact;
    } cases[] = {
        {"the zone after the event", calendarOpen + event("a", inOffice) + fixedZone("Office", "+0500") + "END:VCALENDAR\r\n", true, false},
        {"the zone after an event declined", calendarOpen + event("a", inOffice) + fixedZone("Office", "+0500") + "END:VCALENDAR\r\n", false,
         true},
        {"the zone before the event", calendarOpen + fixedZone("Office", "+0500") + event("a", inOffice) + "END:VCALENDAR\r\n", true, true},
        {"another zone after the event", calendarOpen + event("a", inOffice) + fixedZone("Home", "+0100") + "END:VCALENDAR\r\n", true, true},
        {"the zone in a later calendar", calendarOpen + event("a", inOffice) + "END:VCALENDAR\r\n" + calendarOpen + fixedZone("Office", "+0500")
                                             + "END:VCALENDAR\r\n",
         true, true},
        {"the zone in a nested calendar after the event", calendarOpen + event("a", inOffice) + "BEGIN:VCALENDAR\r\n"
                                                              + fixedZone("Office", "+0500") + "END:VCALENDAR\r\nEND:VCALENDAR\r\n",
         true, true},
        {"the outer calendar's zone after an event of a nested one",
         calendarOpen + "BEGIN:VCALENDAR\r\n" + event("a", inOffice) + "END:VCALENDAR\r\n" + fixedZone("Office", "+0500") + "END:VCALENDAR\r\n",
         true, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each text has one event, and it must be offered exactly once whatever the verdict.
        // Inexactness shows in the result, not by holding the event back or offering it again.
        int offered = 0;
        const IcsParser::TakeEvent take = [&](icalcomponent*, qsizetype) {
            ++offered;
            return row.takes;
        };
        const IcsParser::StreamedParse parse = IcsParser::parse(row.text, take);
        EXPECT_EQ(offered, 1);
        EXPECT_EQ(parse.isExact, row.isExact);
        // An inexact read hands back no tree at all, so a caller has to look at the root before
        // using or freeing it.
        EXPECT_EQ(parse.root != nullptr, row.isExact);
        if (parse.root)
            icalcomponent_free(parse.root);
    }
}
