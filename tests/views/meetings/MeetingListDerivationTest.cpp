// The meeting list's derivation over plain list items: the date filters, the nine sorts and
// the six date sections as tables of cases around one fixed "now" (Wednesday 11 June 2025,
// 15:00 UTC, with UTC as the local zone), the inbox, client and search stages, and what the
// rows show of a meeting. Add a row to a table for a new case.
#include "MeetingListFixture.h"

#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "views/meetings/MeetingListDerivation.h"
#include "views/meetings/MeetingRowPresentation.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tanvo;

namespace {

// Both values go into the derivation calls as arguments, so the expected results hang on these two
// lines. Moving the day shifts nearly every table below.
const QDateTime now(QDate(2025, 6, 11), QTime(15, 0), QTimeZone::utc());
// With Monday first, the week around this day begins on 9 June. A case that needs another first
// weekday builds its own ListCalendar.
const ListCalendar utcMonday{QTimeZone::utc(), Qt::Monday};

// Month and day come first and the year last, because nearly every case lies in 2025. The hour
// defaults to noon: at(6, 28) is 28 June 2025, 12:00 UTC.
QDateTime at(int month, int day, int hour = 12, int minute = 0, int year = 2025)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// Tables fill this by position, so the order of the fields matters. A case that gives an end must
// also give a created time, and one that gives audio must give both, or std::nullopt for the end.
struct Fixture {
    QString title;
    std::optional<QDateTime> start;
    QDateTime created = at(1, 1);
    std::optional<QDateTime> end = std::nullopt;
    std::optional<double> audio = std::nullopt;
};

// Builds a complete read-only item with a fresh random id, so two items with the same title still
// differ. The update time copies the creation time, which is why a sort by update shows creation
// order here.
MeetingListItemPointer item(const Fixture& fixture)
{
    MeetingListItem item;
    item.id = QUuid::createUuid();
    item.title = fixture.title;
    item.createdAt = fixture.created;
    item.updatedAt = fixture.created;
    item.startTime = fixture.start;
    item.endTime = fixture.end;
    item.audioDuration = fixture.audio;
    // The three entries are title, tags and client name, in that order. A Fixture has only a
    // title, so the other two stay empty.
    item.foldedSearchFields = {Text::caseFoldedUtf8(item.title), {}, {}};
    // A stored copy of the effective date in milliseconds. It has to be computed after the start
    // and creation times are set, since it is not refreshed when they change later.
    item.effectiveDateMs = item.effectiveDate().toMSecsSinceEpoch();
    return std::make_shared<const MeetingListItem>(item);
}

QStringList titles(const QList<MeetingListItemPointer>& meetings)
{
    QStringList list;
    for (const auto& meeting : meetings)
        list.append(meeting->title);
    return list;
}

// Turns each section into one string such as "Today:b,c", so a single comparison covers the order
// of the sections, their names, and the meetings in each with their order.
QStringList sectionTitles(const QList<MeetingListSection>& sections)
{
    QStringList list;
    for (const auto& section : sections)
        list.append(rawValue(section.group) + u':' + titles(section.meetings).join(u','));
    return list;
}

}  // namespace

TEST(MeetingListDerivation, DateFiltersKeepTheirIntervalWithBothEnds)
{
    // Most dates sit exactly on a boundary or one minute outside it: 4 June 00:00 is the first
    // instant of the last seven days, and 3 June 23:59 is just too early.
    const QList<MeetingListItemPointer> meetings{
        item({"tomorrow start", at(6, 12, 0, 0)}),
        item({"later today", at(6, 11, 18)}),
        item({"today start", at(6, 11, 0, 0)}),
        item({"yesterday", at(6, 10, 9)}),
        item({"7 days back", at(6, 4, 0, 0)}),
        item({"8 days back", at(6, 3, 23, 59)}),
        item({"first of month", at(6, 1, 0, 0)}),
        item({"late june", at(6, 28)}),
        item({"may", at(5, 15)}),
        item({"april", at(4, 1, 0, 0)}),
        item({"march", at(3, 31, 23)}),
        // Dated by its creation time.
        item({"no start, created today", std::nullopt, at(6, 11, 8)}),
    };
    // The custom dates come last so that the rows for other filters can leave them out and pass
    // invalid date-times.
    struct Case {
        DateRangeFilter filter;
        QStringList kept;
        QDateTime customStart = {};
        QDateTime customEnd = {};
    };
    // Both ends of an interval count. Today runs from 11 June 00:00 to 12 June 00:00 and so keeps
    // "tomorrow start", and last month keeps "first of month". The last 7 and 30 days end at now,
    // so "later today" at 18:00 drops out. A custom range is widened to whole days: from 10 June
    // 17:00 to 11 June 09:00 it still keeps "yesterday" at 09:00 and "later today" at 18:00.
    const Case cases[] = {
        {DateRangeFilter::all, titles(meetings)},
        {DateRangeFilter::today, {"tomorrow start", "later today", "today start", "no start, created today"}},
        {DateRangeFilter::last7, {"today start", "yesterday", "7 days back", "no start, created today"}},
        {DateRangeFilter::last30, {"today start", "yesterday", "7 days back", "8 days back", "first of month", "may", "no start, created today"}},
        {DateRangeFilter::thisMonth, {"tomorrow start", "later today", "today start", "yesterday", "7 days back", "8 days back", "first of month", "late june", "no start, created today"}},
        {DateRangeFilter::lastMonth, {"first of month", "may"}},
        {DateRangeFilter::thisQuarter, {"tomorrow start", "later today", "today start", "yesterday", "7 days back", "8 days back", "first of month", "late june", "may", "april", "no start, created today"}},
        {DateRangeFilter::custom, {"tomorrow start", "later today", "today start", "yesterday", "no start, created today"}, at(6, 10, 17), at(6, 11, 9)},
        // An end day before the start day keeps nothing.
        {DateRangeFilter::custom, {}, at(6, 11, 9), at(6, 9, 9)},
    };
    for (const Case& c : cases) {
        // Names the filter in a failure message, since the rows share one EXPECT line.
        SCOPED_TRACE(rawValue(c.filter).toStdString());
        MeetingListQuery query;
        query.dateRange = c.filter;
        query.customRangeStart = c.customStart;
        query.customRangeEnd = c.customEnd;
        // Filtering does not sort, so the kept titles are expected in the order of the input list.
        EXPECT_EQ(titles(MeetingList::filteredMeetings(meetings, query, now, utcMonday)), c.kept);
    }
    // The label ends in the single character U+2026, not in three full stops.
    EXPECT_EQ(rawValue(DateRangeFilter::custom), QStringLiteral("Custom\u2026"));
}

TEST(MeetingListDerivation, NineSortsAreStableAndOnlyOldestFirstReversesTheSections)
{
    // In live-query order (created, newest first). "b" and "c" share a start; "d" and "e" have no
    // positive duration; "f" ends before it starts.
    const QList<MeetingListItemPointer> meetings{
        item({"item 10", at(6, 12, 9), at(1, 9), at(6, 12, 10)}),
        item({"b", at(6, 11, 9), at(1, 8), std::nullopt, 1800}),
        item({"c", at(6, 11, 9), at(1, 7), std::nullopt, 600}),
        item({"item 9", at(6, 10, 9), at(1, 6), std::nullopt, 45}),
        item({"d", at(5, 2), at(1, 5), std::nullopt, 0}),
        item({"e", at(4, 2), at(1, 4)}),
        item({"f", at(3, 2, 10), at(1, 3), at(3, 2, 9)}),
    };
    // The sort is given as raw text rather than as an enum value, so that a text matching no
    // option can be a row too.
    struct Case {
        const char* raw;
        QStringList sections;
    };
    // Meetings are grouped by date first and sorted inside each group, and a group without
    // meetings gives no section, so "This Week" and "This Month" do not appear. "b" and "c" start
    // together and stay in list order even under "Oldest first"; sorting newest first and then
    // reversing the result would swap them.
    const Case cases[] = {
        {"Newest first", {"Upcoming:item 10", "Today:b,c", "Yesterday:item 9", "Earlier:d,e,f"}},
        {"Latest in group", {"Upcoming:item 10", "Today:b,c", "Yesterday:item 9", "Earlier:d,e,f"}},
        {"Oldest first", {"Earlier:f,e,d", "Yesterday:item 9", "Today:b,c", "Upcoming:item 10"}},
        {"Earliest in group", {"Upcoming:item 10", "Today:b,c", "Yesterday:item 9", "Earlier:f,e,d"}},
        // Updated = created here.
        {"Recently updated", {"Upcoming:item 10", "Today:b,c", "Yesterday:item 9", "Earlier:d,e,f"}},
        // Digit runs compare by value: "item 9" before "item 10".
        {"Title A-Z", {"Upcoming:item 10", "Today:b,c", "Yesterday:item 9", "Earlier:d,e,f"}},
        {"Title Z-A", {"Upcoming:item 10", "Today:c,b", "Yesterday:item 9", "Earlier:f,e,d"}},
        {"Longest first", {"Upcoming:item 10", "Today:b,c", "Yesterday:item 9", "Earlier:d,e,f"}},
        {"Shortest first", {"Upcoming:item 10", "Today:c,b", "Yesterday:item 9", "Earlier:f,d,e"}},
        // Text from another version sorts as newest first.
        {"By mood", {"Upcoming:item 10", "Today:b,c", "Yesterday:item 9", "Earlier:d,e,f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        MeetingListQuery query;
        query.sortOptionRaw = QString::fromUtf8(c.raw);
        EXPECT_EQ(sectionTitles(MeetingList::groupedSections(meetings, query, now, utcMonday)), c.sections);
    }

    // The flat orders, where the sections do not hide them.
    struct Flat {
        MeetingSortOption option;
        QStringList order;
    };
    // The effective durations are 3600 s for "item 10" (start to end), 1800, 600 and 45 s of audio
    // for "b", "c" and "item 9", 0 for "d" and "e", and -3600 for "f". Shortest first therefore
    // starts with "f", and the tie of "d" and "e" keeps list order in both directions.
    const Flat flats[] = {
        {MeetingSortOption::titleAscending, {"b", "c", "d", "e", "f", "item 9", "item 10"}},
        {MeetingSortOption::longestFirst, {"item 10", "b", "c", "item 9", "d", "e", "f"}},
        {MeetingSortOption::shortestFirst, {"f", "d", "e", "item 9", "c", "b", "item 10"}},
    };
    for (const Flat& flat : flats) {
        SCOPED_TRACE(rawValue(flat.option).toStdString());
        // sortMeetings() sorts in place, so each row works on its own copy and starts from the
        // same order.
        QList<MeetingListItemPointer> sorted = meetings;
        MeetingList::sortMeetings(sorted, flat.option);
        EXPECT_EQ(titles(sorted), flat.order);
    }
    // A tenth option changes this count, a reminder to give it a row in the table above.
    EXPECT_EQ(allMeetingSortOptions().size(), 9);
}

// Thousands of titles, their keys made in parts on several threads: every meeting in its place
// by the number in its title, and titles that differ only in case in the order they came.
TEST(MeetingListDerivation, ThousandsOfTitlesSortByTheirNumbersAndKeepTiesInOrder)
{
    constexpr int count = 9000;
    QList<MeetingListItemPointer> meetings;
    for (int i = 0; i < count; ++i) {
        // 7919 shares no factor with 4500, so the first 4500 values of i give each number from 0
        // to 4499 once, and i + 4500 gives the same number as i. For example, i = 1 and i = 4501
        // both give 3419. The largest product, 8999 * 7919, is about 71 million and fits an int.
        const int number = (i * 7919) % (count / 2);  // every number twice, in a scattered order
        // All meetings share one start and one creation time, so no date can decide between two of
        // them.
        meetings.append(item({(i % 2 ? QStringLiteral("item %1") : QStringLiteral("Item %1")).arg(number), at(5, 1)}));
    }
    for (const MeetingSortOption option : {MeetingSortOption::titleAscending, MeetingSortOption::titleDescending}) {
        SCOPED_TRACE(rawValue(option).toStdString());
        QList<MeetingListItemPointer> sorted = meetings;
        MeetingList::sortMeetings(sorted, option);
        ASSERT_EQ(sorted.size(), count);
        // Skips the five characters of "item " or "Item " and reads the rest as the number.
        const auto number = [](const MeetingListItemPointer& m) { return m->title.mid(5).toInt(); };
        // Looks the pointer up in the unsorted list, so it tells apart two meetings with the same
        // title. The search is linear, and the loop below needs it only for ties.
        const auto position = [&](const MeetingListItemPointer& m) { return meetings.indexOf(m); };
        // Comparing each meeting with the one before it is enough: if every neighbouring pair is
        // in order, the whole list is.
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            const int before = number(sorted[i - 1]), after = number(sorted[i]);
            if (option == MeetingSortOption::titleAscending)
                ASSERT_LE(before, after) << "at " << i;
            else
                ASSERT_GE(before, after) << "at " << i;
            // The input position must grow within a tie for the descending order as well, so a
            // descending sort cannot be the ascending one reversed.
            if (before == after)
                ASSERT_LT(position(sorted[i - 1]), position(sorted[i])) << "a tie out of order at " << i;
        }
    }
}

TEST(MeetingListDerivation, SixDateGroupsFollowTheDayWeekAndMonth)
{
    struct Case {
        QDateTime date;
        Qt::DayOfWeek firstWeekday;
        MeetingDateGroup group;
    };
    // The first group that fits wins, from the nearest day outwards: 10 June lies in the current
    // week but counts as yesterday. 8 June is in this week only when weeks start on Sunday. 1 June
    // 2024 shows that the year is compared along with the month.
    const Case cases[] = {
        {at(6, 11, 23, 59), Qt::Monday, MeetingDateGroup::today},  // later today is not upcoming
        {at(6, 12, 0, 0), Qt::Monday, MeetingDateGroup::upcoming},
        {at(7, 3), Qt::Monday, MeetingDateGroup::upcoming},
        {at(6, 11, 0, 0), Qt::Monday, MeetingDateGroup::today},
        {at(6, 10, 23, 59), Qt::Monday, MeetingDateGroup::yesterday},
        {at(6, 10, 0, 0), Qt::Monday, MeetingDateGroup::yesterday},
        {at(6, 9, 0, 0), Qt::Monday, MeetingDateGroup::thisWeek},
        {at(6, 8, 23, 59), Qt::Monday, MeetingDateGroup::thisMonth},
        {at(6, 8, 12), Qt::Sunday, MeetingDateGroup::thisWeek},
        {at(6, 1, 0, 0), Qt::Monday, MeetingDateGroup::thisMonth},
        {at(5, 31, 23, 59), Qt::Monday, MeetingDateGroup::earlier},
        {at(6, 1, 0, 0, 2024), Qt::Monday, MeetingDateGroup::earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(MeetingList::dateGroup(c.date, now, {QTimeZone::utc(), c.firstWeekday}), c.group);
    }
    // Day boundaries are those of the local zone: 23:30 UTC is already tomorrow in Berlin.
    const ListCalendar berlin{QTimeZone("Europe/Berlin"), Qt::Monday};
    // Berlin is two hours ahead of UTC in June, so 22:30 UTC is 00:30 on 12 June there, while now
    // is 17:00 on 11 June. Read in UTC, the same instant would be today.
    EXPECT_EQ(MeetingList::dateGroup(at(6, 11, 22, 30), now, berlin), MeetingDateGroup::upcoming);
    // From here to the end of the test this list hides the titles() helper.
    QStringList titles;
    for (MeetingDateGroup group : allMeetingDateGroups())
        titles.append(rawValue(group));
    // Fixes the texts and also the order from the latest group to the oldest, which is the order
    // the sections take under every sort but "Oldest first".
    EXPECT_EQ(titles, (QStringList{"Upcoming", "Today", "Yesterday", "This Week", "This Month", "Earlier"}));
}

TEST(MeetingListDerivation, InboxClientAndSearchStages)
{
    const QUuid inboxID = QUuid::createUuid();
    const QUuid acme = QUuid::createUuid();
    // Runs the edit before it derives the folded fields and the effective date, so a tag or client
    // name set by the edit can be searched. An edit made after these two steps would leave them
    // stale.
    auto make = [](const QString& title, const std::function<void(MeetingListItem&)>& edit) {
        MeetingListItem value;
        value.id = QUuid::createUuid();
        value.title = title;
        value.createdAt = at(6, 1);
        edit(value);
        value.foldedSearchFields = {Text::caseFoldedUtf8(value.title), Text::caseFoldedUtf8(value.tagsString),
                                    Text::caseFoldedUtf8(value.clientName)};
        value.effectiveDateMs = value.effectiveDate().toMSecsSinceEpoch();
        return std::make_shared<const MeetingListItem>(value);
    };
    const QList<MeetingListItemPointer> meetings{
        make("Inbox by id", [&](MeetingListItem& m) { m.id = inboxID; }),
        make("Inbox by marker", [](MeetingListItem& m) { m.location = QStringLiteral("__parlwise.inbox__"); }),
        make("Marker in other case", [](MeetingListItem& m) { m.location = QStringLiteral("__Parlwise.inbox__"); }),
        make("Acme review", [&](MeetingListItem& m) {
            // The client filter compares this id, while the search looks at the name. The name is
            // in small letters so that the search for "ACME CORP" has to fold case.
            m.clientId = acme;
            m.clientName = QStringLiteral("acme corp");
        }),
        make("Tagged", [](MeetingListItem& m) { m.tagsString = QStringLiteral("budget, q3, Straße"); }),
        make("German", [](MeetingListItem& m) { m.location = QStringLiteral("transcript"); }),
    };
    // The meeting whose transcript the search through the long texts found.
    const QSet<QUuid> germanTranscript{meetings.back()->id};
    // Empty braces mean no search, no client filter or no stored inbox id. The text matches come
    // last, so rows without them can leave them out.
    struct Case {
        const char* name;
        QString search;
        std::optional<QUuid> client;
        std::optional<QUuid> storedInbox;
        QStringList kept;
        QSet<QUuid> textMatches = {};
    };
    // The inbox is hidden by its stored id or by the exact marker text, and a text match does not
    // bring it back. During a search a meeting stays if a folded field contains the text or its id
    // is among the text matches. Full folding turns "Straße" into "strasse", which "STRASSE" also
    // folds to. In the row with a single space, "Tagged" has spaces in its tags, while "German"
    // has none in its searched fields and relies on its text match.
    const Case cases[] = {
        {"inbox hidden by id and by marker", {}, {}, inboxID, {"Marker in other case", "Acme review", "Tagged", "German"}},
        {"no stored id: the marker still hides", {}, {}, {}, {"Inbox by id", "Marker in other case", "Acme review", "Tagged", "German"}},
        {"client filter drops meetings without a client", {}, acme, inboxID, {"Acme review"}},
        {"deleted client still filters by its id", {}, QUuid::createUuid(), inboxID, {}},
        {"client name in capitals", "ACME CORP", {}, inboxID, {"Acme review"}},
        {"tags", "Q3", {}, inboxID, {"Tagged"}},
        {"full case folding", "STRASSE", {}, inboxID, {"Tagged"}},
        {"found in its transcript", "und plan", {}, inboxID, {"German"}, germanTranscript},
        {"text and field matches in list order", "STRASSE", {}, inboxID, {"Tagged", "German"}, germanTranscript},
        {"text matches of the inbox stay hidden", "plan", {}, inboxID, {}, {inboxID}},
        {"text matches count only while searching", {}, acme, inboxID, {"Acme review"}, germanTranscript},
        {"location is not searched", "transcript", {}, inboxID, {}},
        {"spaces count", " review", {}, inboxID, {"Acme review"}},
        {"a space alone", " ", {}, inboxID, {"Marker in other case", "Acme review", "Tagged", "German"}, germanTranscript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingListQuery query;
        query.searchText = c.search;
        query.clientFilter = c.client;
        query.inboxMeetingID = c.storedInbox;
        query.textMatches = c.textMatches;
        EXPECT_EQ(titles(MeetingList::filteredMeetings(meetings, query, now, utcMonday)), c.kept);
    }
}

TEST(MeetingListDerivation, ActiveFiltersAndDurations)
{
    struct Case {
        const char* name;
        std::optional<QUuid> client;
        DateRangeFilter range;
        QString sort;
        bool active;
    };
    // The sort counts as a filter when its text names an option other than the default, even if
    // the resulting order is the same. A text that names no option falls back to the default and
    // does not count.
    const Case cases[] = {
        {"defaults", {}, DateRangeFilter::all, QStringLiteral("Newest first"), false},
        {"client", QUuid::createUuid(), DateRangeFilter::all, QStringLiteral("Newest first"), true},
        {"range", {}, DateRangeFilter::today, QStringLiteral("Newest first"), true},
        {"latest in group orders as newest yet counts", {}, DateRangeFilter::all, QStringLiteral("Latest in group"), true},
        {"unknown sort text", {}, DateRangeFilter::all, QStringLiteral("By mood"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingListQuery query;
        // Set for every row, also those expected to be inactive: a search text alone does not
        // count as an active filter.
        query.searchText = QStringLiteral("anything");
        query.clientFilter = c.client;
        query.dateRange = c.range;
        query.sortOptionRaw = c.sort;
        EXPECT_EQ(MeetingList::hasActiveFilters(query), c.active);
    }
    struct Duration {
        Fixture fixture;
        double seconds;
    };
    // Audio is used only when it is above zero; otherwise the duration is end minus start, here
    // 3600 s. A negative result is not raised to zero, which is what puts such a meeting first
    // under "Shortest first". Without audio and without an end the duration is 0.
    const Duration durations[] = {
        {{"audio wins", at(6, 1, 9), at(1, 1), at(6, 1, 10), 90}, 90},
        {{"zero audio falls back", at(6, 1, 9), at(1, 1), at(6, 1, 10), 0}, 3600},
        {{"end before start", at(6, 1, 10), at(1, 1), at(6, 1, 9)}, -3600},
        {{"no end", at(6, 1, 10)}, 0},
    };
    for (const Duration& d : durations) {
        SCOPED_TRACE(d.fixture.title.toStdString());
        EXPECT_DOUBLE_EQ(item(d.fixture)->effectiveDuration(), d.seconds);
    }
}

TEST(MeetingRowTexts, RelativeDatesAndDurations)
{
    struct DateCase {
        QDateTime date;
        const char* text;
    };
    // Less than a minute away gives words, and a difference of zero counts as the future. 90
    // seconds ago is 14:58:30, shown without its seconds. Yesterday and tomorrow are named, other
    // days up to six away on either side show their weekday, days further off show the date, and
    // another year replaces the time with the year.
    const DateCase dates[] = {
        {now.addSecs(-30), "just now"},
        {now.addSecs(30), "in seconds"},
        {now, "in seconds"},
        {now.addSecs(-90), "2:58 PM"},
        {at(6, 10, 9, 5), "Yesterday, 9:05 AM"},
        {at(6, 12, 18), "Tomorrow, 6:00 PM"},
        {at(6, 6, 8), "Fri, 8:00 AM"},
        {at(6, 17, 8), "Tue, 8:00 AM"},
        {at(6, 3, 8), "Jun 3, 8:00 AM"},
        {at(5, 1, 8, 0, 2024), "May 1, 2024"},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.text);
        // The locale is passed in, so the English names and the AM/PM clock do not depend on the
        // machine's settings.
        EXPECT_EQ(MeetingRowPresentation::relativeDateText(c.date, now, utcMonday, QStringLiteral("en-US")), QString::fromUtf8(c.text));
    }
    // Six days ago in the previous year is still a weekday; eight days ago is not.
    const QDateTime newYear(QDate(2026, 1, 3), QTime(12, 0), QTimeZone::utc());
    // 3 January minus six days is Sunday, 28 December 2025. The weekday rule must be tried before
    // the rule for another year, or this would read as a date with its year.
    EXPECT_EQ(MeetingRowPresentation::relativeDateText(newYear.addDays(-6), newYear, utcMonday, QStringLiteral("en-US")),
              QStringLiteral("Sun, 12:00 PM"));
    EXPECT_EQ(MeetingRowPresentation::relativeDateText(newYear.addDays(-8), newYear, utcMonday, QStringLiteral("en-US")),
              QStringLiteral("Dec 26, 2025"));

    struct DurationCase {
        double seconds;
        const char* text;
    };
    // Values are cut, not rounded: 59.9 s is "59s" and 750 s, twelve and a half minutes, is "12m".
    // From one hour on the minutes are shown even when zero, and seconds are dropped: 7325 s is 2
    // h 2 min 5 s, shown as "2h 2m".
    const DurationCase durations[] = {{0.4, "0s"},    {59.9, "59s"},     {60, "1m"},       {750, "12m"},
                                      {3599, "59m"},  {3600, "1h 0m"},   {3900, "1h 5m"},  {7325, "2h 2m"}};
    for (const DurationCase& c : durations) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MeetingRowPresentation::durationText(c.seconds), QString::fromUtf8(c.text));
    }
    // An infinite duration has no hours or minutes to show, so the text is empty.
    EXPECT_EQ(MeetingRowPresentation::durationText(std::numeric_limits<double>::infinity()), QString());
}

TEST(MeetingRowTexts, PeopleTagsBadgesAccentAndLiveState)
{
    using namespace MeetingRowPresentation;
    // Only the first two words give a letter; the third is ignored.
    EXPECT_EQ(initials(QStringLiteral("mary jane smith")), QStringLiteral("MJ"));
    EXPECT_EQ(initials(QStringLiteral("ann")), QStringLiteral("A"));
    EXPECT_EQ(initials(QStringLiteral("  ")), QString());
    // A tab does not separate words, so this is one word with one initial. The capital is formed
    // for accented letters too.
    EXPECT_EQ(initials(QStringLiteral("\u00e9lodie\tb")), QStringLiteral("\u00c9"));
    EXPECT_EQ(visibleParticipants(QStringLiteral("Ann, Bob, Cy Dee, Eve, Fay")), (QStringList{"Ann", "Bob", "Cy Dee", "Eve", "Fay"}));
    // Empty names between commas are dropped, and a comma without a space after it separates names
    // as well.
    EXPECT_EQ(visibleParticipants(QStringLiteral("Ann,,Bob")), (QStringList{"Ann", "Bob"}));
    EXPECT_TRUE(visibleParticipants(QString()).isEmpty());
    // Checks only that a name gets the same colour on each call, without fixing which colour that
    // is.
    EXPECT_EQ(avatarColorHex(QStringLiteral("Ann")), avatarColorHex(QStringLiteral("Ann")));
    EXPECT_EQ(shownTags(QStringLiteral("a, b, c")), (QStringList{"a", "b"}));
    // Unlike participants, empty tags are kept and take up one of the two places: "a,," splits
    // into "a" and two empty tags, of which the first is shown.
    EXPECT_EQ(shownTags(QStringLiteral("a,,")), (QStringList{"a", ""}));
    EXPECT_EQ(shownTags(QStringLiteral(",b")), (QStringList{"", "b"}));

    EXPECT_TRUE(badges(false, false, 0).isEmpty());
    const auto all = badges(true, true, 3);
    // Stops the test here if a badge is missing, since the lines below index up to 2.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], (Badge{"text.alignleft", "Transcript", "0EA5E9"}));
    EXPECT_EQ(all[1], (Badge{"sparkles", "Summary", "8B5CF6"}));
    EXPECT_EQ(all[2].label, QStringLiteral("3 tasks"));
    // value(0) returns a default badge when the list is empty, so a missing badge fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(badges(false, false, 1).value(0).label, QStringLiteral("1 task"));
    // Text that is not valid JSON counts as no action items, just like an empty text.
    EXPECT_EQ(actionItemCount(QStringLiteral("[{oops")), 0);
    EXPECT_EQ(actionItemCount(QString()), 0);

    struct AccentCase {
        const char* status;
        LiveState live;
        const char* hex;
    };
    // A status that is not known, such as "done", gets the colour of "scheduled". A live state
    // overrides the status: a cancelled meeting that is being recorded shows the recording colour.
    const AccentCase accents[] = {
        {"scheduled", LiveState::none, "0EA5E9"}, {"in_progress", LiveState::none, "F59E0B"},
        {"completed", LiveState::none, "10B981"}, {"cancelled", LiveState::none, "EF4444"},
        {"done", LiveState::none, "0EA5E9"},      {"cancelled", LiveState::recording, "FF3B30"},
        {"completed", LiveState::processing, "5856D6"},
    };
    for (const AccentCase& c : accents) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(rowAccentHex(QString::fromUtf8(c.status), c.live), QString::fromUtf8(c.hex));
    }
    const QUuid meeting = QUuid::createUuid();
    // The third argument is the id of the live meeting and the fourth that of the row. Recording
    // wins when both flags are set, and a row whose id differs, or a missing live id, gives none.
    EXPECT_EQ(liveState(true, true, meeting, meeting), LiveState::recording);
    EXPECT_EQ(liveState(false, true, meeting, meeting), LiveState::processing);
    EXPECT_EQ(liveState(true, false, QUuid::createUuid(), meeting), LiveState::none);
    EXPECT_EQ(liveState(true, true, std::nullopt, meeting), LiveState::none);
}

// A large list shows its first sections from a read of their meetings alone, before the others:
// the meetings picked from every meeting's stored keys (as stored: identifier text, seconds since
// 2001) are those of whole date groups in section order until the groups shown open (not
// collapsed) hold enough meetings, in the live query's order; and the sections they make are the
// whole list's first sections, meetings, order and counts alike, under every sort but "Oldest
// first" and whatever the client and date filters keep.
TEST(MeetingListDerivation, TheFirstSectionsReadAloneOpenTheListAsTheWholeOneDoes)
{
    const QUuid acme = QUuid::createUuid();
    // In storage order. "today b" and "today c" were created at the same time; "no start" has
    // only its creation time, today.
    QList<MeetingListItemPointer> stored;
    // Copies the item because item() returns it read-only, then sets the client. That leaves the
    // derived date valid, as the client plays no part in it. A meeting with a start ends 30
    // minutes later, and one without a start has no end either.
    const auto add = [&](const char* title, std::optional<QDateTime> start, const QDateTime& created, bool ofAcme = false) {
        MeetingListItem meeting = *item({title, start, created, start ? std::optional(start->addSecs(1800)) : std::nullopt});
        if (ofAcme)
            meeting.clientId = acme;
        stored.append(std::make_shared<const MeetingListItem>(meeting));
    };
    // Each title names the date group the meeting falls into, and the groups are mixed on purpose,
    // so neither storage order nor creation order matches the order of the sections.
    add("upcoming a", at(6, 20), at(1, 3));
    add("today b", at(6, 11, 9), at(1, 5), true);
    add("earlier a", at(2, 1), at(1, 9));
    add("upcoming b", at(6, 13), at(1, 4), true);
    add("today c", at(6, 11, 10), at(1, 5));
    add("yesterday", at(6, 10), at(1, 2));
    add("no start", std::nullopt, at(6, 11, 8), true);
    add("this week", at(6, 9), at(1, 7));
    add("earlier b", at(3, 1), at(1, 1), true);
    add("this month", at(6, 2), at(1, 8));

    QList<QVariantList> keys;
    // Each row holds the id as UTF-8 text, the creation time and the start. An invalid QVariant
    // stands for a missing start, and the meeting is then dated by its creation time.
    for (const MeetingListItemPointer& meeting : stored)
        keys.append({uuidText(meeting->id).toUtf8(), Dates::toReferenceSeconds(meeting->createdAt),
                     meeting->startTime ? QVariant(Dates::toReferenceSeconds(*meeting->startTime)) : QVariant()});
    // The live query's order: created newest first, ties in storage order.
    QList<MeetingListItemPointer> all = stored;
    // The sort has to be stable: "today b" and "today c" have equal creation times, and std::sort
    // could put them in either order.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->createdAt > b->createdAt; });

    // One bit for each date group, at the position of its enum value.
    const unsigned upcomingCollapsed = 1u << unsigned(MeetingDateGroup::upcoming);
    struct Case {
        const char* name;
        qsizetype minimum;
        unsigned collapsed;
        QStringList picked;
    };
    // Upcoming holds two meetings, today three and yesterday one. A minimum of 2 is met by
    // upcoming alone. With upcoming collapsed its meetings are still picked but count as zero, so
    // today's three meet a minimum of 2, and a minimum of 4 needs yesterday as well. Groups are
    // never cut: a minimum of 4 with nothing collapsed picks all five. A minimum above the total
    // picks every meeting.
    const Case cases[] = {
        {"the first group holds enough", 2, 0, {"upcoming b", "upcoming a"}},
        {"a collapsed group counts no rows", 2, upcomingCollapsed, {"no start", "today b", "today c", "upcoming b", "upcoming a"}},
        {"whole groups past the minimum", 4, 0, {"no start", "today b", "today c", "upcoming b", "upcoming a"}},
        {"the next group when one short", 4, upcomingCollapsed,
         {"no start", "today b", "today c", "upcoming b", "upcoming a", "yesterday"}},
        {"every group", 100, 0,
         {"no start", "earlier a", "this month", "this week", "today b", "today c", "upcoming b", "upcoming a", "yesterday",
          "earlier b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantList ids = MeetingList::firstSectionsMeetings(keys, now, utcMonday, c.minimum, c.collapsed);
        QList<MeetingListItemPointer> partial;
        for (const QVariant& id : ids) {
            const auto found = std::find_if(stored.begin(), stored.end(), [&](const auto& meeting) {
                return uuidText(meeting->id).toUtf8() == id.toByteArray();
            });
            // Must come before the dereference below, which would be invalid for an id that is not
            // in the list.
            ASSERT_NE(found, stored.end());
            partial.append(*found);
        }
        EXPECT_EQ(titles(partial), c.picked);

        for (const MeetingSortOption option : allMeetingSortOptions()) {
            // This sort puts the earliest group on top, so the groups picked from the upcoming end
            // would not be the first sections.
            if (option == MeetingSortOption::oldestFirst)
                continue;
            for (const bool ofAcme : {false, true}) {
                // The last seven days end at now and so drop the upcoming meetings. The picked
                // groups can shrink or vanish under a filter, and the sections left must still
                // match the start of the whole list.
                for (const DateRangeFilter range : {DateRangeFilter::all, DateRangeFilter::last7}) {
                    SCOPED_TRACE(rawValue(option).toStdString() + (ofAcme ? " acme " : " ") + rawValue(range).toStdString());
                    MeetingListQuery query;
                    query.sortOptionRaw = rawValue(option);
                    query.dateRange = range;
                    if (ofAcme)
                        query.clientFilter = acme;
                    const QStringList first = sectionTitles(MeetingList::groupedSections(partial, query, now, utcMonday));
                    const QStringList whole = sectionTitles(MeetingList::groupedSections(all, query, now, utcMonday));
                    // Each string carries all titles of its section, so a group picked only in
                    // part would show up as a difference. If the filters keep none of the picked
                    // meetings, both sides are empty.
                    EXPECT_EQ(first, whole.mid(0, first.size()));
                }
            }
        }
    }
}
