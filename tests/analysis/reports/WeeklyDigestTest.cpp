// The weekly digest: the week's numbers, the week text and the deterministic digest compared
// with golden texts (en_US, UTC, fixed clock), the stored form, and the service's road from the
// caller's meetings to a stored digest through the scripted model.

#include "analysis/reports/MacWeeklyDigestService.h"
#include "analysis/reports/ReportCalendar.h"
#include "analysis/reports/WeeklyDigestText.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "store/ProjectService.h"

#include "analysis/AnalysisTestSupport.h"
#include "analysis/reports/ReportTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The week of Monday 8 December 2025: an untitled recorded meeting on Monday, a retro without a
// start time created on Tuesday, and the Acme kickoff on Wednesday; given Wednesday first.
MeetingList sampleWeek()
{
    MeetingSpec acme;
    acme.title = QStringLiteral("Acme kickoff");
    acme.start = at(QStringLiteral("2025-12-10 10:00"));
    acme.end = at(QStringLiteral("2025-12-10 11:00"));
    acme.clientName = QStringLiteral("Acme");
    // The padding and the newline are there to be trimmed: the golden week text shows the summary
    // without them.
    acme.summary = QStringLiteral("  Kicked off the Acme engagement.\n");
    acme.decisions = {QStringLiteral("Use weekly check-ins")};
    // Assignees pair with action items by position, so the open item gets the first name and the
    // done item gets none. The done item counts in the "1 done" figure but is not listed among the
    // open items.
    acme.actionItems = {{QStringLiteral("Send SOW"), false}, {QStringLiteral("Book room"), true}};
    acme.assignees = {QStringLiteral("Dana"), std::nullopt};
    acme.topics = {QStringLiteral("Scope"), QStringLiteral("Budget")};
    acme.participants = QStringLiteral("Anna, Ben");

    MeetingSpec untitled;
    // A null title must come out as "Untitled meeting" in both golden texts.
    untitled.title = QString();
    untitled.start = at(QStringLiteral("2025-12-08 09:00"));
    // 1830 seconds are 30.5 minutes and count as 30. With the 60 planned minutes of Wednesday's
    // meeting this gives the "90 total minutes (of which 30 recorded)" of the golden text.
    untitled.audioSeconds = 1830;
    untitled.actionItems = {{QStringLiteral("Draft plan"), false}};
    // An empty assignee has to behave like a missing one: the golden line for this item ends
    // without an "@" part.
    untitled.assignees = {QString()};
    untitled.topics = {QStringLiteral("Scope")};
    untitled.participants = QStringLiteral("Anna,Anna , Carl");

    MeetingSpec retro;
    retro.title = QStringLiteral("Retro");
    // Only the creation time is set, so it alone puts this meeting in the week and gives its
    // heading the date Dec 9.
    retro.created = at(QStringLiteral("2025-12-09 15:00"));
    retro.decisions = {QStringLiteral("Ship Friday"), QStringLiteral("Drop feature X")};
    // The order is deliberately not chronological. The week text sorts meetings by time, while the
    // fallback digest lists decisions and open items in the order given, so the two golden texts
    // differ in order.
    return {makeMeeting(acme), makeMeeting(untitled), makeMeeting(retro)};
}

// The range ends on Sunday, Dec 14, the last day inside the week, although the week's end value is
// Monday 00:00. Parts without content are left out: the retro has no open items, so it gets no
// heading for them. Scope leads Budget because two meetings carry it and only one carries Budget.
const QString sampleWeekContext = QStringLiteral(
    "Week: Dec 8, 2025 → Dec 14, 2025\n"
    "Stats: 3 meetings · 90 total minutes (of which 30 recorded) · 3 decisions · 2 open / 1 done\n"
    "Top topics this week: Scope, Budget\n"
    "\n"
    "### Untitled meeting — Dec 8, 2025\n"
    "Open action items:\n"
    "- Draft plan\n"
    "\n"
    "### Retro — Dec 9, 2025\n"
    "Decisions:\n"
    "- Ship Friday\n"
    "- Drop feature X\n"
    "\n"
    "### Acme kickoff — Dec 10, 2025\n"
    "Client: Acme\n"
    "Summary: Kicked off the Acme engagement.\n"
    "Decisions:\n"
    "- Use weekly check-ins\n"
    "Open action items:\n"
    "- Send SOW — @Dana\n");

// Wednesday's decision comes first because this digest follows the input order. Open items carry
// the title of their meeting here, not the assignee as in the week text, and the text ends without
// a newline.
const QString sampleFallback = QStringLiteral(
    "## Themes\n"
    "- Scope\n"
    "- Budget\n"
    "## Key Decisions\n"
    "- Use weekly check-ins\n"
    "- Ship Friday\n"
    "- Drop feature X\n"
    "## Watch For Next Week\n"
    "- Send SOW _— Acme kickoff_\n"
    "- Draft plan _— Untitled meeting_");

class WeeklyDigestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock override is global to Dates, so TearDown has to clear it or later tests would
        // run with this time.
        Dates::setNowForTesting(at(QStringLiteral("2025-12-11 12:00")));
        // The project service must read from the model fixture's context, since that is where the
        // project test inserts its records.
        projects.setModelContext(&model.context());
    }
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    QDateTime monday = at(QStringLiteral("2025-12-08 00:00"));
    // Members are built in declaration order, and the service is constructed from the model
    // fixture and the project service, so both must stay declared above it.
    ModelFixture model;
    ProjectService projects;
    MacWeeklyDigestService service{*model.defaults, *model.mlx, projects};
};

TEST_F(WeeklyDigestTest, WeekTextAndFallbackDigestMatchGoldenTexts)
{
    const MeetingList week = sampleWeek();
    // The numbers are computed once and passed to both builders, so the two texts rest on the same
    // statistics.
    const WeeklyHeadlineStats numbers = weekly::weekStats(monday, week);
    EXPECT_EQ(weekly::buildWeekContext(numbers, week), sampleWeekContext);
    EXPECT_EQ(weekly::buildFallbackDigest(numbers, week), sampleFallback);
}

TEST_F(WeeklyDigestTest, WeekTextCutsLongSummariesAndCapsLists)
{
    MeetingSpec spec;
    // A title of blanks is kept as it is and does not become "Untitled meeting". The expected
    // heading therefore has five spaces: one after the marks, three from the title and one before
    // the dash.
    spec.title = QStringLiteral("   ");
    spec.start = at(QStringLiteral("2025-12-09 09:00"));
    // 601 characters, one over the limit. The last one differs from the rest, so the check shows
    // that exactly the first 600 are kept and an ellipsis takes the place of the "b".
    spec.summary = QString(600, u'a') + u'b';
    spec.decisions = {"d1", "d2", "d3", "d4", "d5", "d6"};
    // Done items stand between the open ones to show that the limit of four counts open items
    // only. Counting before filtering would take c1, o1, c2 and o2 and lose o3 and o4.
    spec.actionItems = {{"c1", true}, {"o1", false}, {"c2", true}, {"o2", false},
                        {"o3", false}, {"c3", true}, {"o4", false}, {"o5", false}};
    const MeetingList week{makeMeeting(spec)};
    const QString text = weekly::buildWeekContext(weekly::weekStats(monday, week), week);
    EXPECT_TRUE(text.contains(QStringLiteral("###     — Dec 9, 2025\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Summary: ") + QString(600, u'a') + QStringLiteral("…\n")));
    // One match covers both limits: the open items heading follows d4 directly, so d5 and d6 are
    // gone, and the list runs through o4.
    EXPECT_TRUE(text.contains(QStringLiteral("- d4\nOpen action items:\n- o1\n- o2\n- o3\n- o4\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("- o4\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("d5")));
    // Without topics the whole line is dropped; no empty label stays behind.
    EXPECT_FALSE(text.contains(QStringLiteral("Top topics")));

    // Exactly 600 characters is the boundary case: the summary stays whole and gets no ellipsis.
    spec.summary = QString(600, u'a');
    const MeetingList exact{makeMeeting(spec)};
    EXPECT_TRUE(weekly::buildWeekContext(weekly::weekStats(monday, exact), exact)
                    .contains(QStringLiteral("Summary: ") + QString(600, u'a') + u'\n'));
}

TEST_F(WeeklyDigestTest, FallbackCapsAcrossMeetingsAndSaysWhenNothingIsStructured)
{
    MeetingList three;
    for (int n = 1; n <= 3; ++n) {
        MeetingSpec spec;
        // Gives 8, 9 and 10 December, since 7 + n is 8 to 10 and the zero is part of the text. The
        // pattern only works while the inserted part is right for "0%1" or, as with 10, is read as
        // the helper reads it.
        spec.start = at(QStringLiteral("2025-12-0%1 09:00").arg(7 + n));
        spec.decisions = {QStringLiteral("m%1 first").arg(n), QStringLiteral("m%1 second").arg(n)};
        three.append(makeMeeting(spec));
    }
    // Six decisions are offered and five are kept, counted over the whole week and not per
    // meeting: two from m1, two from m2 and one from m3. With no topics and no open items, the
    // other two sections vanish along with their headings.
    EXPECT_EQ(weekly::buildFallbackDigest(weekly::weekStats(monday, three), three),
              QStringLiteral("## Key Decisions\n- m1 first\n- m1 second\n- m2 first\n- m2 second\n- m3 first"));
    EXPECT_EQ(weekly::buildFallbackDigest(weekly::weekStats(monday, {}), {}),
              QStringLiteral("_Nothing structured to summarize yet._"));
    // Even an empty week gives its two header lines with zeros, and no blank line follows them.
    EXPECT_EQ(weekly::buildWeekContext(weekly::weekStats(monday, {}), {}),
              QStringLiteral("Week: Dec 8, 2025 → Dec 14, 2025\n"
                             "Stats: 0 meetings · 0 total minutes (of which 0 recorded) · 0 decisions · 0 open / 0 done\n"));
}

TEST(WeeklyDigestFormatMinutes, WritesMinutesAndHours)
{
    const struct {
        qint64 minutes;
        const char* text;
    } cases[] = {{0, "0m"}, {59, "59m"}, {60, "1h"}, {61, "1h 1m"}, {90, "1h 30m"}, {1440, "24h"}, {-5, "-5m"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(weekly::formatMinutes(row.minutes), QString::fromUtf8(row.text));
    }
}

TEST_F(WeeklyDigestTest, MinutesOfAMeetingFollowRecordingThenSpan)
{
    // Seconds are cut down to whole minutes, so 59 gives 0 and 119 gives 1. The recorded flag
    // follows the presence of a recording and not its length, so it is true even at 0 minutes. A
    // span that runs backwards counts as 0, never as a negative number.
    const struct {
        const char* name;
        std::optional<double> audio;
        std::optional<QString> start, end;
        qint64 minutes;
        bool recorded;
    } cases[] = {
        {"59 s recording", 59, std::nullopt, std::nullopt, 0, true},
        {"119 s recording", 119, std::nullopt, std::nullopt, 1, true},
        {"recording wins over a longer span", 120, "2025-12-08 09:00", "2025-12-08 12:00", 2, true},
        {"planned span", std::nullopt, "2025-12-08 09:00", "2025-12-08 09:45", 45, false},
        {"start without end", std::nullopt, "2025-12-08 09:00", std::nullopt, 0, false},
        {"end before start", std::nullopt, "2025-12-08 09:00", "2025-12-08 08:00", 0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        MeetingSpec spec;
        spec.audioSeconds = row.audio;
        if (row.start)
            spec.start = at(*row.start);
        if (row.end)
            spec.end = at(*row.end);
        const auto minutes = weekly::minutesOf(*makeMeeting(spec));
        EXPECT_EQ(minutes.minutes, row.minutes);
        EXPECT_EQ(minutes.isRecorded, row.recorded);
    }
    // Each meeting is cut down to whole minutes before adding: 90 seconds give 1, twice that is 2.
    // Adding the seconds first would make 180 seconds and a total of 3.
    MeetingSpec short1, short2;
    short1.audioSeconds = short2.audioSeconds = 90;
    short1.start = short2.start = at(QStringLiteral("2025-12-08 09:00"));
    EXPECT_EQ(weekly::weekStats(monday, {makeMeeting(short1), makeMeeting(short2)}).totalMinutes, 2);
}

TEST_F(WeeklyDigestTest, StatsPlaceMeetingsInTheirWeekAndDayAndCompareWithThePriorWeek)
{
    MeetingList meetings;
    // Meetings added without a recording also have no end, so they raise the meeting count but add
    // no minutes.
    auto add = [&](const QString& when, std::optional<double> audio = std::nullopt) {
        MeetingSpec spec;
        spec.start = at(when);
        spec.audioSeconds = audio;
        meetings.append(makeMeeting(spec));
    };
    add(QStringLiteral("2025-12-08 00:00"), 600);   // first instant of the week
    add(QStringLiteral("2025-12-14 23:30"), 1200);  // Sunday evening: the seventh day
    add(QStringLiteral("2025-12-10 09:00"));
    // The week is half open: Monday 00:00 belongs to it, the next Monday 00:00 does not.
    add(QStringLiteral("2025-12-15 00:00"));        // the next week's first instant
    // Five meetings of one minute each fall in the prior week. The first two sit on its edges, its
    // last minute and its first instant.
    for (const char* prior : {"2025-12-07 23:59", "2025-12-01 00:00", "2025-12-03 10:00", "2025-12-04 10:00",
                              "2025-12-05 10:00"})
        add(QString::fromLatin1(prior), 60);
    MeetingSpec created;  // no start: placed by creation time
    created.created = at(QStringLiteral("2025-12-10 16:00"));
    meetings.append(makeMeeting(created));

    // The moment passed in is a Sunday noon, so the service itself has to find the Monday that
    // starts the week.
    const WeeklyHeadlineStats stats = service.stats(at(QStringLiteral("2025-12-14 12:00")), meetings);
    EXPECT_EQ(stats.weekStart, monday);
    EXPECT_EQ(stats.weekEnd, at(QStringLiteral("2025-12-15 00:00")));
    // Four meetings fall in the week: Monday, Sunday, and two on Wednesday, one of them placed by
    // its creation time. Their recordings of 600 and 1200 seconds make 30 minutes. Against the
    // prior week's 5 meetings and 5 minutes, the differences are 4 - 5 = -1 and 30 - 5 = 25.
    EXPECT_EQ(stats.meetingCount, 4);
    EXPECT_EQ(stats.totalMinutes, 30);
    EXPECT_EQ(stats.weekOverWeek.meetingDelta, -1);
    EXPECT_EQ(stats.weekOverWeek.minutesDelta, 25);
    EXPECT_EQ(stats.weekOverWeek.recordedMinutesDelta, 25);
    // This has to be an ASSERT, because the loop below indexes seven entries and must not run on a
    // shorter list.
    ASSERT_EQ(stats.dailyDistribution.size(), 7);
    const qint64 expectedCounts[] = {1, 0, 2, 0, 0, 0, 1};
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        // The day is padded to two digits, so the dates run from "08" to "14". Days without
        // meetings must still have an entry with a zero count.
        EXPECT_EQ(stats.dailyDistribution[day].date, at(QStringLiteral("2025-12-%1 00:00").arg(8 + day, 2, 10, QLatin1Char('0'))));
        EXPECT_EQ(stats.dailyDistribution[day].meetingCount, expectedCounts[day]);
    }
    EXPECT_EQ(stats.dailyDistribution[6].minutes, 20);
    EXPECT_EQ(stats.busiestDayIndex(), 2);
}

TEST_F(WeeklyDigestTest, LeadingTopicsAndPeopleAreCountedAndOrdered)
{
    MeetingSpec first, second;
    first.start = second.start = at(QStringLiteral("2025-12-09 09:00"));
    // Topics count every mention, so Zeta reaches 2 within this one meeting, level with alpha,
    // which appears once in each. Ties go by name with capitals first, which puts Zeta ahead. The
    // list holds five, so "e" drops out.
    first.topics = {QStringLiteral("alpha"), QStringLiteral("Zeta"), QStringLiteral("Zeta")};
    second.topics = {QStringLiteral("alpha"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                     QStringLiteral("e")};
    // People, unlike topics, count once per meeting however often they are listed. Names are
    // trimmed and the empty entry between two commas is skipped, but case matters: the capitalised
    // and the lower-case spelling stay two people.
    first.participants = QStringLiteral("Anna, Anna,  Anna , Ben");
    second.participants = QStringLiteral("anna,Ben,,Cleo");
    const MeetingList week{makeMeeting(first), makeMeeting(second)};

    EXPECT_EQ(weekly::weekStats(monday, week).topTopics,
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")}));
    const QList<PersonStat> people = weekly::topPeople(week);
    // Only one person attends both meetings and leads with 2; the names tied at 1 follow with
    // capitals before lower case.
    const QList<PersonStat> expected{{QStringLiteral("Ben"), 2}, {QStringLiteral("Anna"), 1},
                                     {QStringLiteral("Cleo"), 1}, {QStringLiteral("anna"), 1}};
    EXPECT_EQ(people, expected);
}

TEST_F(WeeklyDigestTest, LeadingProjectsKeepOpenOnesOrderedByMeetingsFavouriteUpdateAndName)
{
    // Each record goes into the context that the project service reads, so allProjects() returns
    // it after the save below.
    auto project = [&](const QString& name, const QString& status, bool favourite, const QString& updated) {
        auto record = Project::make(QUuid::createUuid(), name, std::nullopt, QString(), QStringLiteral("112233"),
                                    QStringLiteral("folder"));
        record->setStatusRaw(status);
        record->setIsFavorite(favourite);
        record->setUpdatedAt(at(updated));
        model.context().insert(record);
        return record;
    };
    const auto done = project(QStringLiteral("Done"), QStringLiteral("completed"), false, "2025-12-01 09:00");
    const auto hold = project(QStringLiteral("Hold"), QStringLiteral("on_hold"), false, "2025-12-01 09:00");
    const auto quietFavourite = project(QStringLiteral("Quiet fav"), QStringLiteral("active"), true, "2025-11-01 09:00");
    const auto quietRecent = project(QStringLiteral("Quiet recent"), QStringLiteral("planning"), false, "2025-12-05 09:00");
    // A status text the program does not know must not hide a project: this one still appears in
    // the expected list.
    const auto quietOld = project(QStringLiteral("Quiet old"), QStringLiteral("weird"), false, "2025-11-05 09:00");
    project(QStringLiteral("Archived"), QStringLiteral("archived"), false, "2025-12-05 09:00");
    // This project and the next tie on meetings, favourite and update time, so only the name can
    // order them. "Item 9" comes first, and "item 10" is the sixth candidate for five rows and
    // drops out.
    const auto item10 = project(QStringLiteral("item 10"), QStringLiteral("active"), false, "2025-10-01 09:00");
    project(QStringLiteral("Item 9"), QStringLiteral("active"), false, "2025-10-01 09:00");
    model.context().save();

    MeetingList week;
    // Four meetings would put the completed project first, so its absence from the result shows
    // that the status filter outweighs the count.
    for (int n = 0; n < 4; ++n) {
        MeetingSpec spec;
        spec.start = at(QStringLiteral("2025-12-09 09:00"));
        spec.projectId = done->id();
        week.append(makeMeeting(spec));
    }
    MeetingSpec onHold;
    onHold.start = at(QStringLiteral("2025-12-09 09:00"));
    onHold.projectId = hold->id();
    week.append(makeMeeting(onHold));

    const QList<ProjectStat> rows = weekly::topProjects(week, projects.allProjects());
    QStringList names;
    for (const ProjectStat& row : rows)
        names << row.name;
    // One meeting puts Hold first. The rest have none: the favourite leads despite its older
    // update, then 5 December comes before 5 November, and the October pair is left to the name
    // rule.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Hold"), QStringLiteral("Quiet fav"), QStringLiteral("Quiet recent"),
                                  QStringLiteral("Quiet old"), QStringLiteral("Item 9")}));
    EXPECT_EQ(rows[0].meetingCount, 1);
    EXPECT_EQ(rows[0].colorHex, QStringLiteral("112233"));
    // Open projects without a meeting this week still fill the remaining rows, with a count of 0.
    EXPECT_EQ(rows[1].meetingCount, 0);
    Q_UNUSED(quietFavourite);
    Q_UNUSED(quietRecent);
    Q_UNUSED(quietOld);
    Q_UNUSED(item10);
}

TEST(WeeklyDigestRecords, BusiestDayGoesToTheFirstOfTheLargestCounts)
{
    const struct {
        const char* name;
        QList<qint64> counts;
        // The index is a position in the daily list. It is empty when no day has a meeting, so
        // callers cannot mistake a week without meetings for a busy Monday.
        std::optional<qsizetype> index;
    } cases[] = {
        {"tie goes to the earlier day", {0, 2, 3, 3, 1, 0, 0}, 2},
        {"no meetings", {0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"empty list", {}, std::nullopt},
        {"only the last day", {0, 0, 0, 0, 0, 0, 1}, 6},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WeeklyHeadlineStats stats;
        for (qint64 count : row.counts)
            stats.dailyDistribution.append({QDateTime::currentDateTimeUtc(), count, 0});
        EXPECT_EQ(stats.busiestDayIndex(), row.index);
    }
}

TEST(WeeklyDigestRecords, StoredFormReadsBackAndIsStrict)
{
    WeeklyDigest digest;
    digest.weekStart = at(QStringLiteral("2025-12-08 00:00"));
    digest.weekEnd = at(QStringLiteral("2025-12-15 00:00"));
    // The 123 milliseconds matter: the comparison after decoding holds only if the stored form
    // keeps more than whole seconds.
    digest.generatedAt = QDateTime::fromMSecsSinceEpoch(1765460000123, Qt::UTC);
    digest.fingerprint = QStringLiteral("A:1.0:0:0");
    digest.stats.weekStart = digest.weekStart;
    digest.stats.weekEnd = digest.weekEnd;
    digest.stats.topTopics = {QStringLiteral("Scope")};
    digest.stats.dailyDistribution = {{digest.weekStart, 2, 45}};
    digest.stats.topPeople = {{QStringLiteral("Anna"), 2}};
    digest.stats.topProjects = {{QUuid::createUuid(), QStringLiteral("Apollo"), QStringLiteral("0EA5E9"), 1}};
    // Negative differences are included because they must survive storage with their sign.
    digest.stats.weekOverWeek = {-3, -40, 0, 2, -1};
    digest.markdown = QStringLiteral("## Themes\n- Scope");

    const auto data = encodeWeeklyDigest(digest);
    ASSERT_TRUE(data);
    EXPECT_EQ(decodeWeeklyDigest(*data), digest);
    auto json = *Json::parse(*data);
    EXPECT_EQ(json["stats"]["weekOverWeek"]["meetingDelta"].get<int>(), -3);
    // The project id is written with capital hex digits. The id is random, so the test looks for
    // lower-case letters instead of comparing with a fixed text.
    EXPECT_TRUE(json["stats"]["topProjects"][0]["projectId"].get<std::string>().find_first_of("abcdef") ==
                std::string::npos);

    // Each variant starts from a copy of the valid JSON and changes one thing. An unknown key is
    // ignored, a missing one makes decoding fail, and a fractional count is refused instead of
    // being cut to 1.
    auto extra = json;
    extra["unknown"] = 1;
    EXPECT_TRUE(decodeWeeklyDigest(Json::dumpUtf8(extra)));
    auto missing = json;
    missing["stats"].erase("weekOverWeek");
    EXPECT_FALSE(decodeWeeklyDigest(Json::dumpUtf8(missing)));
    auto fractional = json;
    fractional["stats"]["meetingCount"] = 1.5;
    EXPECT_FALSE(decodeWeeklyDigest(Json::dumpUtf8(fractional)));

    // The same two topics in another order make a different digest, because their order is the
    // ranking.
    WeeklyDigest reordered = digest;
    reordered.stats.topTopics = {QStringLiteral("Other"), QStringLiteral("Scope")};
    WeeklyDigest swapped = digest;
    swapped.stats.topTopics = {QStringLiteral("Scope"), QStringLiteral("Other")};
    EXPECT_NE(reordered, swapped);
}

TEST_F(WeeklyDigestTest, FingerprintIsOrderFreeAndRoundsTheUpdateTime)
{
    MeetingSpec first, second;
    // The ids run against the list order, so the expected text, with id 1 first, shows that
    // entries are sorted by id.
    first.id = fixedId(2);
    second.id = fixedId(1);
    // Half a second is the rounding edge: .499 goes down to 1765184400 and .500 goes up to
    // 1765184401.
    first.updated = QDateTime::fromMSecsSinceEpoch(1765184400499, Qt::UTC);
    second.updated = QDateTime::fromMSecsSinceEpoch(1765184400500, Qt::UTC);
    first.summary = QStringLiteral("e\u0301t\u00e9");  // three characters
    first.actionItems = {{QStringLiteral("x"), false}, {QStringLiteral("y"), true}};
    const MeetingList meetings{makeMeeting(first), makeMeeting(second)};
    // Each entry is the id, the rounded update time in seconds, the summary length and the number
    // of action items, done ones included. The summary takes four UTF-16 units but counts as 3,
    // because the letter and its combining accent are one character.
    const QString expected = QStringLiteral("00000000-0000-0000-0000-000000000001:1765184401.0:0:0|"
                                            "00000000-0000-0000-0000-000000000002:1765184400.0:3:2");
    EXPECT_EQ(MacWeeklyDigestService::fingerprint(meetings), expected);
    EXPECT_EQ(MacWeeklyDigestService::fingerprint({meetings[1], meetings[0]}), expected);
    EXPECT_EQ(MacWeeklyDigestService::fingerprint({}), QString());
}

TEST_F(WeeklyDigestTest, QuietWeekIsStoredWithoutAskingTheModel)
{
    QSignalSpy generating(&service, &ReportStreamingService::isGeneratingChanged);
    WeeklyDigest digest;
    // runToEnd returns the failure if there was one, so EXPECT_FALSE means success. The coroutine
    // reaches its captures through the lambda object, which lives until this full expression ends;
    // the task must therefore finish inside it and not be kept for later.
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> {
        digest = co_await service.generate(at(QStringLiteral("2025-12-10 09:00")), {});
    }()));
    EXPECT_EQ(digest.markdown, QStringLiteral("_No meetings this week — a quiet one._"));
    EXPECT_EQ(digest.fingerprint, QString());
    EXPECT_EQ(digest.stats.meetingCount, 0);
    EXPECT_TRUE(model.script->calls().isEmpty());
    // The state never switches to generating, so a view bound to the signal does not flicker for a
    // week without meetings.
    EXPECT_EQ(generating.count(), 0);
    // The key carries the Monday of the week, although the digest was asked for on a Wednesday.
    EXPECT_TRUE(model.defaults->contains(QStringLiteral("macWeeklyDigest.v1.2025-12-08")));
    // Any day of the week reads the same key.
    EXPECT_EQ(service.cachedDigest(at(QStringLiteral("2025-12-08 00:00")), {}), digest);
    EXPECT_EQ(service.cachedDigest(at(QStringLiteral("2025-12-14 23:59")), {}), digest);
    EXPECT_FALSE(service.cachedDigest(at(QStringLiteral("2025-12-15 00:00")), {}));
}

TEST_F(WeeklyDigestTest, ModelWritesTheDigestFromTheWeekText)
{
    model.script->push(QStringLiteral("  ## Themes\n- Acme onboarding\n\n"));
    const MeetingList meetings = sampleWeek();
    QStringList streamed;
    QObject::connect(&service, &ReportStreamingService::streamingMarkdownChanged,
                     [&] { streamed << service.streamingMarkdown(); });
    bool sawScope = false;
    // The scope can only be observed from inside the stream, because the generating state is
    // cleared again by the time the task ends.
    QObject::connect(&service, &ReportStreamingService::streamingMarkdownChanged, [&] {
        if (service.isGenerating(service.scopeKey(monday)))
            sawScope = true;
    });
    WeeklyDigest digest;
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> {
        digest = co_await service.generate(at(QStringLiteral("2025-12-11 12:00")), meetings);
    }()));
    EXPECT_EQ(digest.markdown, QStringLiteral("## Themes\n- Acme onboarding"));
    EXPECT_EQ(digest.generatedAt, Dates::now());
    EXPECT_EQ(digest.fingerprint, MacWeeklyDigestService::fingerprint(meetings));
    // The digest leaves out the daily counts and the comparison with the prior week. Both come
    // from stats(), which computes them from the meetings at hand, as the check two lines below
    // shows.
    EXPECT_TRUE(digest.stats.dailyDistribution.isEmpty());
    EXPECT_EQ(digest.stats.weekOverWeek, WeekDelta{});
    EXPECT_FALSE(service.stats(Dates::now(), meetings).dailyDistribution.isEmpty());
    EXPECT_TRUE(sawScope);
    EXPECT_GT(streamed.size(), 1);
    EXPECT_FALSE(service.isGenerating());
    EXPECT_TRUE(service.streamingMarkdown().isEmpty());

    const auto calls = model.script->calls();
    ASSERT_EQ(calls.size(), 1);
    // The model gets two messages: the system prompt, then the week text exactly as the golden
    // text has it.
    ASSERT_EQ(calls[0].size(), 2);
    EXPECT_EQ(calls[0][0].content, weekly::weeklyDigestSystemPrompt);
    EXPECT_EQ(calls[0][1].content, sampleWeekContext);
    EXPECT_TRUE(weekly::weeklyDigestSystemPrompt.endsWith(QStringLiteral("no \"I noticed that…\" filler.")));

    EXPECT_EQ(service.cachedDigest(Dates::now(), meetings), digest);
    // The list shares its meeting objects, so this edit is seen by the next fingerprint. The new
    // summary length makes the stored digest stale. Clearing the summary brings the length back to
    // 0, and the same digest is valid again. Dropping a meeting from the list also changes the
    // fingerprint.
    meetings[2]->setSummary(QStringLiteral("Longer summary now"));
    EXPECT_FALSE(service.cachedDigest(Dates::now(), meetings));
    meetings[2]->setSummary(QString());
    EXPECT_EQ(service.cachedDigest(Dates::now(), meetings), digest);
    EXPECT_FALSE(service.cachedDigest(Dates::now(), meetings.mid(0, 2)));
}

TEST_F(WeeklyDigestTest, AnswerWithOnlyReasoningFallsBackToTheDeterministicDigest)
{
    // Once the reasoning is removed only whitespace is left. That counts as no answer, so the
    // built-in digest is stored in place of an empty one.
    model.script->push(QStringLiteral("<think>Let me think about the week.</think>\n  \n"));
    const MeetingList meetings = sampleWeek();
    WeeklyDigest digest;
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { digest = co_await service.generate(monday, meetings); }()));
    EXPECT_EQ(digest.markdown, sampleFallback);
    EXPECT_TRUE(service.streamingThinking().isEmpty());
}

TEST_F(WeeklyDigestTest, WithoutModelTheDeterministicDigestIsStored)
{
    // This second fixture has its own settings store, so the digest read back below can only come
    // from the offline service.
    ModelFixture bare(false);
    MacWeeklyDigestService offline(*bare.defaults, *bare.mlx, projects);
    WeeklyDigest digest;
    EXPECT_FALSE(runToEnd([&]() -> QCoro::Task<void> { digest = co_await offline.generate(monday, sampleWeek()); }()));
    EXPECT_EQ(digest.markdown, sampleFallback);
    EXPECT_EQ(offline.loadStoredDigest(monday), digest);
}

TEST_F(WeeklyDigestTest, FailedStreamStoresNothingAndKeepsThePartialText)
{
    // The first digest is stored; the second generation fails and must not replace it.
    model.script->push(QStringLiteral("Good digest"));
    const MeetingList meetings = sampleWeek();
    EXPECT_FALSE(runToEnd(service.generate(monday, meetings)));
    // The unreadable bytes do two jobs. Reading them must give no digest instead of an error, and
    // they mark the stored value, so the last check can tell that the failed run wrote nothing.
    model.defaults->setValue(service.cacheKey(monday), QByteArray("{not json"));
    EXPECT_FALSE(service.cachedDigest(monday, meetings));

    // The scripted model turns this entry into a failure whose description is the text after the
    // prefix.
    model.script->push(QStringLiteral("!error:engine stopped"));
    const auto failure = runToEnd(service.generate(monday, meetings));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), QStringLiteral("engine stopped"));
    EXPECT_FALSE(service.isGenerating());
    EXPECT_FALSE(service.streamingIsThinking());
    EXPECT_FALSE(service.streamingScopeKey());
    EXPECT_EQ(model.defaults->dataValue(service.cacheKey(monday)), QByteArray("{not json"));
}

TEST_F(WeeklyDigestTest, SecondGenerationWhileOneRunsIsRefused)
{
    model.script->push(QStringLiteral("First digest text that streams in several pieces"));
    const MeetingList meetings = sampleWeek();
    // The task starts running at the call and goes on to its first suspension, so the generating
    // state is already set before any event is processed.
    auto first = service.generate(monday, meetings);
    ASSERT_TRUE(service.isGenerating());
    const auto refused = runToEnd(service.generate(monday, meetings));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(), ReportStreamingService::alreadyGeneratingError().description());
    // The refused call must leave the state of the running one alone; clearing it here would let a
    // third call start beside the first.
    EXPECT_TRUE(service.isGenerating());
    // The task is moved because it cannot be copied. Finishing it shows that the refusal did not
    // disturb its text, and the single model call shows that the refused one never reached the
    // model.
    EXPECT_FALSE(runToEnd(std::move(first)));
    EXPECT_EQ(service.loadStoredDigest(monday)->markdown,
              QStringLiteral("First digest text that streams in several pieces"));
    EXPECT_EQ(model.script->calls().size(), 1);
}

TEST_F(WeeklyDigestTest, CancelledStreamIsNotStoredAsADigest)
{
    model.script->push(QString(400, u'x'));
    // Cancelling from the change signal guarantees that some text has already arrived, which is
    // the case that could be mistaken for a finished answer.
    QObject::connect(&service, &ReportStreamingService::streamingMarkdownChanged, [&] { model.mlx->cancelGeneration(); });
    const auto failure = runToEnd(service.generate(monday, sampleWeek()));
    ASSERT_TRUE(failure);
    // A cancelled run ends as a failure with its own error. It neither stores the partial text nor
    // falls back to the built-in digest.
    EXPECT_EQ(failure->description(), ReportStreamingService::cancelledError().description());
    EXPECT_FALSE(service.loadStoredDigest(monday));
    EXPECT_FALSE(service.isGenerating());
}

}  // namespace
