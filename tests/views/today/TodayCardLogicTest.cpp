// The rules of the Today cards as pure functions: the flow layout's lines, the preparation
// card's attendees, minutes and promises, the week card's window, links and Smart Prep states,
// the weekly digest card's texts, tiles, badges and panel states, and the small list rows.
// Times are UTC; "now" is Wednesday 10 June 2026 at 15:00 unless a case says otherwise.
#include "StoreFixture.h"

#include "models/Commitment.h"
#include "models/Meeting.h"
#include "views/shared/NarrativePanel.h"
#include "views/today/SeriesRows.h"
#include "views/today/UpcomingPrep.h"
#include "views/today/WeekAtAGlance.h"
#include "views/today/WeeklyDigestCard.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tanvo;
using namespace tanvo::today;

namespace {

// Builds events, meetings and weekly figures by hand, passes them to the card functions and
// compares the texts, states and groups that come back. Functions that count from the present
// receive this instant as an argument, so the results do not depend on the day the tests run. The
// three helpers below supply the input: one makes dates in the same month, one events and one
// stored meetings. An event and a meeting belong together only where a test gives the meeting the
// event's identifier.
const QDateTime now(QDate(2026, 6, 10), QTime(15, 0), Qt::UTC);

// The day is a day of June 2026, so it must lie between 1 and 30; beyond that the date would be
// invalid. With hour 0 it gives the midnight that begins the day, as used for window edges and
// all-day events.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 6, day), QTime(hour, minute), Qt::UTC);
}

// The identifier is derived from the title: "Review" becomes "cal#Review", which is what tests
// hand to setCalendarEventId to link a meeting. Two events with the same title therefore share an
// identifier. The title is set even when a null string is passed, so tests that need an event with
// no title at all reset it afterwards.
CalendarEvent event(const QString& title, const std::optional<QDateTime>& start, const std::optional<QDateTime>& end = std::nullopt,
                    const QStringList& attendees = {})
{
    CalendarEvent value;
    value.eventIdentifier = QStringLiteral("cal#") + title;
    value.title = title;
    value.startDate = start;
    value.endDate = end;
    if (!attendees.isEmpty()) {
        QList<CalendarParticipant> people;
        for (const QString& name : attendees)
            people.append({name == u"<none>" ? std::nullopt : std::optional(name), QStringLiteral("mailto:x@example.com")});
        value.attendees = people;
    }
    return value;
}

std::shared_ptr<Meeting> meeting(const QString& title, const std::optional<QDateTime>& start)
{
    // The id is random, so two meetings with equal titles remain distinct, and nothing links the
    // meeting to an event yet.
    return Meeting::create(QUuid::createUuid(), title, start, std::nullopt, MeetingStatus::completed, {}, {}, {});
}

}  // namespace

TEST(UpcomingPrep, AttendeesMinutesAndTimeLine)
{
    const CalendarEvent meetingWithPeople = event(QStringLiteral("Plan"), at(10, 16), at(10, 16, 30),
                                                  {QStringLiteral(" Ada Lovelace "), QStringLiteral("<none>"), QStringLiteral("   "),
                                                   QStringLiteral("ada lovelace")});
    // Of the four participants the nameless and the blank one are dropped and the first is
    // trimmed. The last differs only in case and is kept: names are not merged regardless of case.
    EXPECT_EQ(attendeeNames(meetingWithPeople), (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("ada lovelace")}));
    EXPECT_TRUE(attendeeNames(event(QStringLiteral("Solo"), at(10, 16))).isEmpty());

    struct Minutes {
        qint64 secondsAhead;
        std::optional<qint64> minutes;
    };
    // Whole minutes, rounded down but at least 1 while the start is still ahead: 45 seconds give
    // 1, 90 give 1, 3599 give 59. At the start itself and after it there is no value, which
    // differs from a value of 0.
    const Minutes minutes[] = {{45, 1}, {90, 1}, {3599, 59}, {7200, 120}, {0, std::nullopt}, {-60, std::nullopt}};
    for (const Minutes& c : minutes)
        EXPECT_EQ(minutesUntilStart(event(QStringLiteral("e"), now.addSecs(c.secondsAhead)), now), c.minutes) << c.secondsAhead;

    CalendarEvent placed = meetingWithPeople;
    placed.location = QStringLiteral("Atlas");
    EXPECT_EQ(prepTimeRangeText(placed), QStringLiteral("4:00 PM – 4:30 PM · Atlas"));
    // Without a location the separating dot must go too, not just the text after it.
    placed.location = QString();
    EXPECT_EQ(prepTimeRangeText(placed), QStringLiteral("4:00 PM – 4:30 PM"));

    // Initials come from the first two words, not from the first and the last: "AM", not "AT". A
    // single word gives one capital letter, a blank name a question mark.
    EXPECT_EQ(chipInitials(QStringLiteral("Alan Mathison Turing")), QStringLiteral("AM"));
    EXPECT_EQ(chipInitials(QStringLiteral("linus")), QStringLiteral("L"));
    EXPECT_EQ(chipInitials(QStringLiteral("   ")), QStringLiteral("?"));
    // Pins only that a name keeps its colours from one call to the next, not which colours they
    // are.
    EXPECT_EQ(avatarColors(QStringLiteral("Ada")), avatarColors(QStringLiteral("Ada")));
}

TEST(UpcomingPrep, SummaryLineOfARelatedMeeting)
{
    auto related = meeting(QStringLiteral("Plan"), at(5, 9));
    const QString date = QStringLiteral("Jun 5, 2026");
    struct Case {
        QString summary;
        QString expected;
    };
    // Only the summary's first line is used. When that line is blank the date stands alone, even
    // if text follows on the second line. The limit is 80 characters: exactly 80 pass unchanged,
    // 81 are cut to 80 and gain an ellipsis.
    const Case cases[] = {
        {QString(), date},
        {QStringLiteral("  \nsecond"), date},
        {QString(80, u'a'), date + QStringLiteral(" · ") + QString(80, u'a')},
        {QString(81, u'a') + QStringLiteral("\r\nmore"), date + QStringLiteral(" · ") + QString(80, u'a') + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        related->setSummary(c.summary);
        EXPECT_EQ(recentMeetingSubtitle(*related), c.expected);
    }
}

TEST(WeekAhead, WindowGroupsAndHeader)
{
    const WeekWindow window = weekWindow(now);
    // The window begins at the next midnight, not at the current time, and spans seven days: from
    // 11 June 0:00 to 18 June 0:00.
    EXPECT_EQ(window.start, at(11, 0));
    EXPECT_EQ(window.end, at(18, 0));
    CalendarEvent allDay = event(QStringLiteral("Holiday"), at(12, 0), at(13, 0));
    allDay.isAllDay = true;
    // Holds events before the window, exactly on its start and exactly on its end, so a shifted
    // comparison changes the count of five below. The two at nine o'clock are listed with "Second"
    // ahead of "First" on purpose of the order check.
    const QList<CalendarEvent> fetched{
        event(QStringLiteral("Later today"), at(10, 18)),
        event(QStringLiteral("Midnight"), at(11, 0)),
        event(QStringLiteral("Second at nine"), at(12, 9)),
        event(QStringLiteral("First at nine"), at(12, 9)),
        event(QStringLiteral("Early"), at(12, 8)),
        allDay,
        event(QStringLiteral("At the end"), at(18, 0)),
    };
    const QList<CalendarEvent> inWindow = eventsInWeekWindow(fetched, now);
    EXPECT_EQ(inWindow.size(), 5);
    // Neither meetings nor a brief lookup are passed; an empty function is accepted and means that
    // no brief is known.
    const QList<DayGroup> groups = dayGroups(inWindow, {}, now, {});
    // There is one group for each day of the window, also for days without events, so index 0 is
    // 11 June and index 6 is 17 June.
    ASSERT_EQ(groups.size(), 7);
    EXPECT_EQ(groups[0].date, at(11, 0));
    ASSERT_EQ(groups[0].events.size(), 1);
    EXPECT_EQ(groups[0].events[0].event.title, QStringLiteral("Midnight"));
    QStringList second;
    for (const EventEntry& entry : groups[1].events)
        second.append(*entry.event.title);
    // Sorted by start time, and events with equal starts keep the order they were fetched in;
    // sorting by title would put "First at nine" ahead. The all-day event of 12 June is absent, so
    // it gets no entry in its day.
    EXPECT_EQ(second, (QStringList{QStringLiteral("Early"), QStringLiteral("Second at nine"), QStringLiteral("First at nine")}));
    EXPECT_TRUE(groups[6].events.isEmpty());

    struct Header {
        bool authorized;
        QList<CalendarEvent> events;
        std::function<bool(const QUuid&)> hasBrief;
        const char* expected;
    };
    auto linked = meeting(QStringLiteral("Linked"), at(11, 10));
    // Matches the identifier that the event helper derives from the title "Weekly planning", so
    // the event of that name resolves to this meeting.
    linked->setCalendarEventId(QStringLiteral("cal#Weekly planning"));
    const auto briefFor = [id = linked->id()](const QUuid& meetingId) { return meetingId == id; };
    // Missing calendar access outranks everything, even when events are at hand, and an empty week
    // shows the plain heading. An event counts as prepped when its linked meeting has a brief: the
    // same event gives 0/1 without a lookup and 1/1 with one. "Sync" has no linked meeting and
    // still counts in the total.
    const Header headers[] = {
        {false, {event(QStringLiteral("Weekly planning"), at(11, 10))}, {}, "Calendar access needed"},
        {true, {}, {}, "Next 7 days"},
        {true, {event(QStringLiteral("Weekly planning"), at(11, 10))}, {}, "1 event · 0/1 prepped"},
        {true, {event(QStringLiteral("Weekly planning"), at(11, 10))}, briefFor, "1 event · 1/1 prepped"},
        {true, {event(QStringLiteral("Weekly planning"), at(11, 10)), event(QStringLiteral("Sync"), at(13, 10))}, {}, "2 events · 0/2 prepped"},
    };
    for (const Header& c : headers) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(weekHeaderSubtitle(c.authorized, dayGroups(c.events, {linked}, now, c.hasBrief)), QString::fromUtf8(c.expected));
    }
}

TEST(WeekAhead, LinksAndSmartPrepStates)
{
    auto first = meeting(QStringLiteral("A"), at(11, 9));
    first->setCalendarEventId(QStringLiteral("cal#Review"));
    auto second = meeting(QStringLiteral("B"), at(11, 10));
    second->setCalendarEventId(QStringLiteral("cal#Review"));
    auto unlinked = meeting(QStringLiteral("C"), at(11, 11));
    // Two meetings carry the same event identifier; the one that comes first in the list wins, and
    // the unlinked one before it is passed over.
    EXPECT_EQ(linkedMeeting(event(QStringLiteral("Review"), at(11, 9)), {unlinked, first, second}), first);
    // Neither side has an identifier here. Comparing the two missing values as equal would link an
    // unrelated meeting to the event.
    CalendarEvent anonymous = event(QStringLiteral("x"), at(11, 9));
    anonymous.eventIdentifier.clear();
    EXPECT_EQ(linkedMeeting(anonymous, {unlinked}), nullptr);

    auto withNotes = meeting(QStringLiteral("n"), at(11, 9));
    withNotes->setNotes(QStringLiteral(" agenda "));
    auto withParticipants = meeting(QStringLiteral("p"), at(11, 9));
    withParticipants->setParticipantsString(QStringLiteral("Ada"));
    auto blankNotes = meeting(QStringLiteral("b"), at(11, 9));
    blankNotes->setNotes(QStringLiteral(" \n "));
    // Answers yes for any id, which shows in the second case that a brief is asked for only
    // through a meeting: without one the event stays blocked.
    const auto always = [](const QUuid&) { return true; };
    struct Case {
        const char* name;
        CalendarEvent event;
        std::shared_ptr<Meeting> meeting;
        HasBrief hasBrief;
        PrepStatus expected;
    };
    // A brief on the linked meeting decides first, even with a generic title and blank notes.
    // Otherwise a generic or blank title is blocked unless something else gives context: notes,
    // participants or a named attendee. Titles are compared trimmed and without regard to case, so
    // "  STANDUP " is generic. Notes of white space and attendees without a usable name do not
    // count as context. A specific title is enough by itself for noPrep.
    const Case cases[] = {
        {"a brief is ready", event(QStringLiteral("Sync"), at(11, 9)), blankNotes, always, PrepStatus::ready},
        {"no meeting is never ready", event(QStringLiteral("Sync"), at(11, 9)), nullptr, always, PrepStatus::blocked},
        {"generic title in any case", event(QStringLiteral("  STANDUP "), at(11, 9)), nullptr, {}, PrepStatus::blocked},
        {"Untitled Meeting", event(QStringLiteral("Untitled Meeting"), at(11, 9)), nullptr, {}, PrepStatus::blocked},
        {"generic title with notes", event(QStringLiteral("Sync"), at(11, 9)), withNotes, {}, PrepStatus::noPrep},
        {"generic title with participants", event(QStringLiteral("call"), at(11, 9)), withParticipants, {}, PrepStatus::noPrep},
        {"specific title", event(QStringLiteral("Weekly planning"), at(11, 9)), nullptr, {}, PrepStatus::noPrep},
        {"blank everything", event(QStringLiteral("   "), at(11, 9), std::nullopt, {QStringLiteral("<none>"), QStringLiteral(" ")}),
         blankNotes, {}, PrepStatus::blocked},
        {"a named attendee", event(QStringLiteral("Sync"), at(11, 9), std::nullopt, {QStringLiteral("Ada")}), nullptr, {}, PrepStatus::noPrep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computePrepStatus(c.event, c.meeting, c.hasBrief), c.expected);
    }
    // One attendee gives no label at all; the count starts to show at two.
    EXPECT_FALSE(attendeeCountLabel(event(QStringLiteral("x"), at(11, 9), std::nullopt, {QStringLiteral("Ada")})));
    EXPECT_EQ(attendeeCountLabel(event(QStringLiteral("x"), at(11, 9), std::nullopt, {QStringLiteral("Ada"), QStringLiteral("Bo")})), 2);
    // With both identifier and title gone, the entry's id still has to be formed from something: a
    // question mark takes the title's place before the "@".
    CalendarEvent untitled = event(QString(), at(11, 9));
    untitled.eventIdentifier.clear();
    untitled.title.reset();
    EXPECT_TRUE((EventEntry{untitled, nullptr, PrepStatus::blocked}.id()).startsWith(QStringLiteral("?@")));
}

TEST(WeeklyDigestCardText, HeaderTilesAndBadges)
{
    WeeklyHeadlineStats stats;
    // The end is exclusive: midnight of 15 June closes the week, so the label names 14 June as its
    // last day.
    stats.weekStart = at(8, 0);
    stats.weekEnd = at(15, 0);
    EXPECT_EQ(weekRangeLabel(stats), QStringLiteral("Jun 8 – Jun 14"));
    EXPECT_EQ(weeklySummaryLine(stats), QStringLiteral("No meetings yet — your week is wide open."));
    for (int day = 0; day < 7; ++day)
        stats.dailyDistribution.append({at(8 + day, 0), 0, 0});
    // Seven days are present but all are at zero, and a zero maximum is not a peak.
    EXPECT_FALSE(peakDayName(stats));
    // Index 1 is Tuesday 9 June and index 3 is Thursday 11 June. Both have two meetings, and the
    // earlier day wins the tie.
    stats.dailyDistribution[1].meetingCount = 2;
    stats.dailyDistribution[3].meetingCount = 2;
    // The totals are set independently of the daily counts, which add up to 4: the line takes its
    // count and time from the totals and only the busiest day from the distribution.
    stats.meetingCount = 1;
    stats.totalMinutes = 60;
    EXPECT_EQ(weeklySummaryLine(stats), QStringLiteral("1 meeting · 1h tracked · busiest Tuesday"));
    stats.meetingCount = 3;
    stats.totalMinutes = 90;
    EXPECT_EQ(weeklySummaryLine(stats), QStringLiteral("3 meetings · 1h 30m tracked · busiest Tuesday"));

    struct Short {
        qint64 change;
        const char* text;
    };
    // From an hour up only the full hours remain, so 119 gives "1h" and 125 gives "2h"; below an
    // hour the minutes are shown. The sign is dropped as well, since the badge's arrow carries the
    // direction.
    for (const Short& c : {Short{90, "1h"}, Short{119, "1h"}, Short{125, "2h"}, Short{45, "45m"}, Short{-60, "1h"}, Short{59, "59m"}})
        EXPECT_EQ(formatMinutesShort(c.change), QString::fromLatin1(c.text)) << c.change;

    struct Badge {
        const char* name;
        qint64 change;
        bool lowerIsBetter;
        bool minutes;
        const char* arrow;
        const char* text;
        const char* color;
        QString toolTip;
    };
    // The arrow follows the sign of the change, while the colour tells whether the change is good,
    // so lowerIsBetter flips the colour and leaves the arrow alone. The tool tip keeps the raw
    // signed number even where the badge is formatted: a change of -90 shows "1h" on the badge and
    // 90 after a true minus sign (U+2212) in the tool tip.
    const Badge badges[] = {
        {"meetings up", 2, false, false, "arrow.up.right", "2", "10B981", QStringLiteral("+2 vs. last week")},
        {"tracked time down", -90, false, true, "arrow.down.right", "1h", "EF4444", QStringLiteral("\u221290 vs. last week")},
        {"open tasks up", 3, true, false, "arrow.up.right", "3", "EF4444", QStringLiteral("+3 vs. last week")},
        {"open tasks down", -2, true, false, "arrow.down.right", "2", "10B981", QStringLiteral("\u22122 vs. last week")},
    };
    for (const Badge& c : badges) {
        SCOPED_TRACE(c.name);
        // An empty formatter makes the badge show the plain number without its sign.
        const auto badge = trendBadge(c.change, c.lowerIsBetter, c.minutes ? ChangeFormatter(formatMinutesShort) : ChangeFormatter());
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->arrowSymbol, QString::fromLatin1(c.arrow));
        EXPECT_EQ(badge->text, QString::fromLatin1(c.text));
        EXPECT_EQ(badge->colorHex, QString::fromLatin1(c.color));
        EXPECT_EQ(badge->toolTip, c.toolTip);
    }
    // No change means no badge, not a badge showing zero.
    EXPECT_FALSE(trendBadge(0, false));

    WeeklyHeadlineStats quiet;
    const QList<HeadlineTile> tiles = headlineTiles(quiet);
    ASSERT_EQ(tiles.size(), 5);
    QStringList values;
    for (const HeadlineTile& tile : tiles) {
        values.append(tile.valueText);
        // Fresh statistics hold no change against the week before, so none of the five tiles
        // carries a badge.
        EXPECT_FALSE(tile.badge);
    }
    EXPECT_EQ(values, (QStringList{QStringLiteral("0"), QStringLiteral("0m"), QStringLiteral("0m"), QStringLiteral("0"), QStringLiteral("0")}));
    quiet.totalMinutes = 125;
    quiet.meetingCount = 1234;
    // The tile keeps the minutes that the short badge format would drop: 125 is "2h 5m" here and
    // "2h" there. Counts are written without a thousands separator.
    EXPECT_EQ(headlineTiles(quiet)[1].valueText, QStringLiteral("2h 5m"));
    EXPECT_EQ(headlineTiles(quiet)[0].valueText, QStringLiteral("1234"));
}

TEST(WeeklyDigestCardText, RankingColumnsPanelStatesAndIntroduction)
{
    WeeklyHeadlineStats stats;
    EXPECT_FALSE(rankingColumns(stats).any());
    stats.topTopics = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                       QStringLiteral("f"), QStringLiteral("g")};
    EXPECT_TRUE(rankingColumns(stats).themes);
    EXPECT_FALSE(rankingColumns(stats).people);
    // Seven topics go in and five come out; the limit applies to what is shown, not to the stored
    // list.
    EXPECT_EQ(shownTopics(stats.topTopics).size(), 5);
    stats.topPeople = {{QStringLiteral("Ada"), 2}};
    stats.topProjects = {{QUuid::createUuid(), QStringLiteral("Apollo"), QStringLiteral("10B981"), 1}};
    const RankingColumns both = rankingColumns(stats);
    // The topics are still filled in, yet the themes column gives way once there are people and
    // projects to rank.
    EXPECT_TRUE(both.people && both.projects && !both.themes);

    struct Panel {
        const char* name;
        bool digest;
        bool generating;
        const char* markdown;
        const char* thinking;
        bool error;
        NarrativePanel expected;
    };
    // While a digest is being generated, its progress decides: any text or reasoning means
    // streaming, neither means reading, and an older digest stays hidden. When nothing is running,
    // a digest comes before an error and an error before the introduction. The error is passed as
    // whether one exists, not as its text, so an error with an empty message still gets its panel.
    const Panel panels[] = {
        {"digest beats the error", true, false, "", "", true, NarrativePanel::finished},
        {"regenerating hides the digest", true, true, "", "", false, NarrativePanel::reading},
        {"reasoning arrived", false, true, "", "hmm", false, NarrativePanel::streaming},
        {"text arrived", true, true, "## Week", "", false, NarrativePanel::streaming},
        {"an empty error text still shows", false, false, "", "", true, NarrativePanel::error},
        {"nothing at all", false, false, "", "", false, NarrativePanel::introduction},
    };
    for (const Panel& c : panels) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(narrativePanel(c.digest, c.generating, QString::fromUtf8(c.markdown), QString::fromUtf8(c.thinking), c.error), c.expected);
    }
    EXPECT_EQ(streamingStatusText(true), QStringLiteral("Reasoning over this week’s meetings…"));
    EXPECT_EQ(digestIntroduction(0).title, QStringLiteral("No meetings this week."));
    EXPECT_EQ(digestIntroduction(0).symbol, QStringLiteral("calendar.badge.exclamationmark"));
    EXPECT_EQ(digestIntroduction(1).title, QStringLiteral("Your week, summarized"));
    EXPECT_EQ(generatedText(now.addSecs(-300), now), QStringLiteral("Generated 5 minutes ago"));
    // A full day back reads as "yesterday", not as a number of hours.
    EXPECT_EQ(generatedText(now.addDays(-1), now), QStringLiteral("Generated yesterday"));
}

TEST(SeriesRows, EventSuggestionAndSeriesItemValues)
{
    // From 9:05 to 10:35 is 90 minutes, hence "1h 30m". The cases below leave out the part that is
    // zero: two hours give "2h" and 45 minutes give "45m".
    CalendarEvent planning = event(QStringLiteral("Planning"), at(10, 9, 5), at(10, 10, 35), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QVariantMap values = calendarEventRowValues(planning);
    EXPECT_EQ(values.value(QStringLiteral("startText")).toString(), QStringLiteral("9:05 AM"));
    EXPECT_EQ(values.value(QStringLiteral("durationText")).toString(), QStringLiteral("1h 30m"));
    EXPECT_EQ(values.value(QStringLiteral("attendeeCount")).toInt(), 3);
    EXPECT_EQ(calendarEventRowValues(event(QStringLiteral("x"), at(10, 9), at(10, 11))).value(QStringLiteral("durationText")).toString(),
              QStringLiteral("2h"));
    EXPECT_EQ(calendarEventRowValues(event(QStringLiteral("x"), at(10, 9), at(10, 9, 45))).value(QStringLiteral("durationText")).toString(),
              QStringLiteral("45m"));
    // Without both times there is no duration to show, and nothing fails.
    for (const CalendarEvent& partial : {event(QStringLiteral("x"), at(10, 9)), event(QStringLiteral("x"), std::nullopt, at(10, 9)),
                                         event(QStringLiteral("x"), std::nullopt)}) {
        const QVariantMap row = calendarEventRowValues(partial);
        EXPECT_TRUE(row.value(QStringLiteral("durationText")).toString().isEmpty());
    }
    CalendarEvent untitled = event(QString(), at(10, 9));
    // The helper set a null string as the title; resetting it gives an event that has no title,
    // which the row replaces with a placeholder.
    untitled.title.reset();
    EXPECT_EQ(calendarEventRowValues(untitled).value(QStringLiteral("title")).toString(), QStringLiteral("Untitled"));
    EXPECT_EQ(calendarEventRowValues(untitled).value(QStringLiteral("attendeeCount")).toInt(), 0);

    FollowUpSuggestion suggestion;
    suggestion.meeting = FollowUpMeeting(*meeting(QString(), at(9, 9)));
    suggestion.reason = FollowUpSuggestion::SuggestionReason::overdueDeadlines;
    suggestion.priority = FollowUpSuggestion::Priority::high;
    // The related items are counted as actions here. The deadlines text stays empty although the
    // reason is overdue deadlines, and so does the date text, since no date was set.
    suggestion.relatedItems = {QUuid::createUuid(), QUuid::createUuid()};
    values = suggestionRowValues(suggestion, now);
    EXPECT_EQ(values.value(QStringLiteral("title")).toString(), QStringLiteral("Untitled Meeting"));
    EXPECT_EQ(values.value(QStringLiteral("reasonTitle")).toString(), QStringLiteral("Overdue Deadlines"));
    EXPECT_EQ(values.value(QStringLiteral("reasonSymbol")).toString(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(values.value(QStringLiteral("priority")).toString(), QStringLiteral("high"));
    EXPECT_EQ(values.value(QStringLiteral("actionsText")).toString(), QStringLiteral("2 actions"));
    EXPECT_TRUE(values.value(QStringLiteral("deadlinesText")).toString().isEmpty());
    EXPECT_TRUE(values.value(QStringLiteral("dateText")).toString().isEmpty());
    // Calendar days decide, not elapsed hours: 23:00 on the 10th is eight hours ahead and still
    // today, while 1:00 on the 11th is only ten hours ahead and already tomorrow. Later dates are
    // written out without the year.
    EXPECT_EQ(followUpDateText(at(10, 23), now), QStringLiteral("Today"));
    EXPECT_EQ(followUpDateText(at(11, 1), now), QStringLiteral("Tomorrow"));
    EXPECT_EQ(followUpDateText(at(20, 1), now), QStringLiteral("Jun 20"));

    ActionItem done = ActionItem::make(QStringLiteral("Ship it"));
    done.isCompleted = true;
    auto series = meeting(QStringLiteral("Weekly"), at(9, 9));
    // The position in the series is shown with a number sign in front: 4 becomes "#4".
    series->setRecurringIndex(4);
    values = actionInSeriesRowValues(done, *series);
    EXPECT_EQ(values.value(QStringLiteral("seriesText")).toString(), QStringLiteral("#4"));
    EXPECT_TRUE(values.value(QStringLiteral("isCompleted")).toBool());
    // An action without an assignee gives an empty text, not a placeholder.
    EXPECT_TRUE(values.value(QStringLiteral("assignee")).toString().isEmpty());
}
