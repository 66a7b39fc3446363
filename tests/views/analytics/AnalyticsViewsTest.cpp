// The analytics page: its figures over fixture meetings (periods, series, rounding and
// truncation, grouping of names, topics, durations and recurring series), its view model over a
// real store with the figures worked out off the main thread, the trends section's report,
// signal rule and narrative failures, and both views loaded offscreen with no QML warning.
#include "StoreFixture.h"
#include "support/AsyncTestSupport.h"
#include "ViewTestSupport.h"

#include "ai/EngineModelRuntime.h"
#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "analysis/reports/MacTrendIntelligenceService.h"
#include "analysis/reports/TrendReportBuilder.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/DateFormat.h"
#include "platform/Keychain.h"
#include "platform/WorkerPool.h"
#include "store/ActionItemsInbox.h"
#include "views/analytics/AnalyticsFigures.h"
#include "views/analytics/AxisMarks.h"
#include "views/analytics/ChartFill.h"
#include "views/analytics/MacAnalyticsViewModel.h"
#include "views/analytics/MacTrendsSectionViewModel.h"
#include "views/shared/Theme.h"
#include "views/shared/ButtonKeys.h"

#include <ctime>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>
#include <QTimeZone>
#include <QQmlExtensionPlugin>
#include <QMap>
#include <QSet>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_AnalyticsPlugin)

using namespace tanvo;

namespace {

// Wednesday 2026-06-17 14:00 local time.
const QDateTime now(QDate(2026, 6, 17), QTime(14, 0));

AnalyticsMeeting meeting(const QDateTime& date, int minutes = -1)
{
    AnalyticsMeeting m;
    m.id = QUuid::createUuid();
    m.createdAt = date;
    m.updatedAt = date;
    m.startTime = date;
    if (minutes >= 0)
        m.endTime = date.addSecs(60 * minutes);
    return m;
}

// The meetings prepared as the worker prepares them, by pointer.
MeetingRefs refs(QList<AnalyticsMeeting>& list)
{
    MeetingRefs out;
    for (auto& m : list) {
        m.prepare();
        out.append(&m);
    }
    return out;
}

template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 10000)
{
    return test::waitUntil(condition, timeoutMs);
}

}  // namespace

// --- Shared helpers ---------------------------------------------------------------------------

TEST(AnalyticsFigures, TextsAndKeys)
{
    const std::pair<qint64, const char*> durations[] = {{0, "0m"}, {-5, "0m"}, {1, "1m"}, {59, "59m"}, {60, "1h"},
                                                        {61, "1h 1m"}, {135, "2h 15m"}, {1500, "25h"}};
    for (const auto& [minutes, text] : durations)
        EXPECT_EQ(durationText(minutes), QString::fromUtf8(text)) << minutes;

    const std::pair<const char*, const char*> keys[] = {{"Q3 Planning: Weekly Sync!", "q3 planning weekly sync"},
                                                        {"  Team   STAND-UP ", "team stand up"},
                                                        {"Café", "caf"},
                                                        {"!!!", ""}};
    for (const auto& [title, key] : keys)
        EXPECT_EQ(normalizedTitleKey(QString::fromUtf8(title)), QString::fromUtf8(key)) << title;
    EXPECT_TRUE(isGenericTitleKey(QStringLiteral("review")));
    EXPECT_FALSE(isGenericTitleKey(QStringLiteral("weekly sync")));
}

// Initials: the first user-perceived character of the first two words split at spaces, upper-cased.
TEST(AnalyticsFigures, InitialsTakeTheFirstCharacterOfTwoWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Delta Echo Foxtrot", "DE"},
        {"ada lovelace", "AL"},
        {"ada  king lovelace", "AK"},           // empty pieces dropped before the first two are taken
        {"Plato", "P"},
        {"", "?"},
        {"  ", "?"},
        {"\xC3\xA9mile zola", "\xC3\x89Z"},      // é
        {"e\xCC\x81mile Zola", "E\xCC\x81Z"},     // e + combining acute: one character, kept whole
        {"\xC3\x9F x", "SSX"},                   // ß upper-cases to SS
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 team", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7T"},  // a flag is two code points, one character
        {"tab\tseparated", "T"},               // only spaces split
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(initials(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
}

// The meeting's stored lists are read for their few fields alone: what that gives is what decoding
// the whole records gives, a list that would not decode counting as empty, over a table of texts.
TEST(AnalyticsFigures, StoredListsReadAsTheirRecordsDecode)
{
    const QDateTime created(QDate(2026, 6, 1), QTime(9, 30, 0, 250), QTimeZone::utc());
    ActionItem open = ActionItem::make(QStringLiteral("Send the deck"));
    open.createdAt = created;
    ActionItem done = ActionItem::make(QStringLiteral("Book the room"), QStringLiteral("Ann"));
    done.isCompleted = true;
    done.createdAt = created.addDays(-3);
    done.completedAt = created.addSecs(5400);
    done.sentToEmails = {QStringLiteral("ann@example.com")};
    done.dueDate = created.addDays(2);
    done.priorityRaw = QStringLiteral("high");
    KeyTopic split = KeyTopic::make(QStringLiteral("Budget | The Q3 numbers"));
    split.summary.reset();
    KeyTopic plain = KeyTopic::make(QStringLiteral("Hiring"));
    plain.summary = QStringLiteral("Two roles");
    const QString items = *encodeJsonList<ActionItem>({open, done});
    const QString topics = *encodeJsonList<KeyTopic>({split, plain});
    const QString decisions = *encodeJsonList<Decision>({Decision::make(QStringLiteral("Ship it"), false),
                                                         Decision::make(QStringLiteral("Hire two"), true)});
    Deadline deadline;
    deadline.id = QUuid::createUuid();
    deadline.description = QStringLiteral("Report");
    deadline.dueDate = created.addDays(7);
    deadline.createdAt = created;
    const QString deadlines = *encodeJsonList<Deadline>({deadline});
    // Each list with one element broken in a way its decoder refuses.
    const auto without = [](QString text, const QString& key) {
        return text.replace(u'"' + key + QStringLiteral("\":"), QStringLiteral("\"was") + key + QStringLiteral("\":"));
    };
    // Each element with a member its decoder ignores, holding what the fast reader leaves to the
    // full scan (an object, a list of numbers).
    const auto withNested = [](QString text, const QString& before) {
        return text.replace(u'"' + before + QStringLiteral("\":"), QStringLiteral("\"extra\":{\"x\":[1,2]},\"") + before + QStringLiteral("\":"));
    };
    struct Case {
        const char* name;
        QString topics, items, decisions, deadlines;
    };
    const Case cases[] = {
        {"whole lists", topics, items, decisions, deadlines},
        {"empty lists", QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral("[]")},
        {"no text", {}, {}, {}, {}},
        {"not lists", QStringLiteral("{}"), QStringLiteral("null"), QStringLiteral("7"), QStringLiteral("[1]")},
        {"a required field missing", without(topics, QStringLiteral("title")), without(items, QStringLiteral("sentToEmails")),
         without(decisions, QStringLiteral("isManual")), without(deadlines, QStringLiteral("dueDate"))},
        {"an optional field missing", topics, without(items, QStringLiteral("completedAt")), without(decisions, QStringLiteral("madeBy")),
         without(deadlines, QStringLiteral("relatedActionItemId"))},
        {"malformed", topics.chopped(1), items.chopped(1), decisions + u']', u'x' + deadlines},
        {"an ignored member holding an object", withNested(topics, QStringLiteral("title")),
         withNested(items, QStringLiteral("description")), withNested(decisions, QStringLiteral("description")),
         withNested(deadlines, QStringLiteral("description"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList row(AnalyticsMeeting::storedFields().size());
        row[0] = QUuid::createUuid();
        row[2] = created;
        row[3] = created;
        row[13] = c.topics;
        row[14] = c.items;
        row[15] = c.decisions;
        row[16] = c.deadlines;
        const AnalyticsMeeting meeting = AnalyticsMeeting::fromValues(row);

        QStringList titles;
        for (const KeyTopic& topic : decodeJsonList<KeyTopic>(c.topics).value_or(QList<KeyTopic>()))
            titles.append(topic.title);
        EXPECT_EQ(meeting.topicTitles, titles);
        const QList<ActionItem> decoded = decodeJsonList<ActionItem>(c.items).value_or(QList<ActionItem>());
        ASSERT_EQ(meeting.actionItems.size(), decoded.size());
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            EXPECT_EQ(meeting.actionItems[i].createdAt, decoded[i].createdAt);
            EXPECT_EQ(meeting.actionItems[i].completedAt.has_value(), decoded[i].completedAt.has_value());
            if (decoded[i].completedAt)
                EXPECT_EQ(*meeting.actionItems[i].completedAt, *decoded[i].completedAt);
            EXPECT_EQ(meeting.actionItems[i].isCompleted, decoded[i].isCompleted);
            EXPECT_EQ(meeting.actionItems[i].createdDay, decoded[i].createdAt.toLocalTime().date());
        }
        EXPECT_EQ(meeting.decisionCount, decodeJsonList<Decision>(c.decisions).value_or(QList<Decision>()).size());
        EXPECT_EQ(meeting.deadlineCount, decodeJsonList<Deadline>(c.deadlines).value_or(QList<Deadline>()).size());
    }
    // The whole lists give what they hold, the split topic by its title.
    const AnalyticsMeeting whole = AnalyticsMeeting::fromValues(
        QVariantList{QUuid::createUuid(), {}, created, created, {}, {}, {}, {}, {}, {}, {}, {}, {}, topics, items, decisions, deadlines, {}});
    EXPECT_EQ(whole.topicTitles, (QStringList{QStringLiteral("Budget"), QStringLiteral("Hiring")}));
    ASSERT_EQ(whole.actionItems.size(), 2);
    EXPECT_EQ(whole.actionItems[1].completedAt, created.addSecs(5400));
    EXPECT_EQ(whole.decisionCount, 2);
    EXPECT_EQ(whole.deadlineCount, 1);
    // So do lists the fast reader leaves to the scan.
    const AnalyticsMeeting nested = AnalyticsMeeting::fromValues(
        QVariantList{QUuid::createUuid(), {}, created, created, {}, {}, {}, {}, {}, {}, {}, {}, {},
                     withNested(topics, QStringLiteral("title")), withNested(items, QStringLiteral("description")),
                     withNested(decisions, QStringLiteral("description")), withNested(deadlines, QStringLiteral("description")), {}});
    EXPECT_EQ(nested.topicTitles, whole.topicTitles);
    ASSERT_EQ(nested.actionItems.size(), 2);
    EXPECT_EQ(nested.actionItems[1].completedAt, created.addSecs(5400));
    EXPECT_EQ(nested.decisionCount, 2);
    EXPECT_EQ(nested.deadlineCount, 1);
}

// A meeting's local day, worked out from the zone's offsets by the day and, on a day that holds a
// transition, by the hour, is the day local time gives, every quarter of an hour across years
// of zones with daylight saving, half-hour shifts, a transition at local midnight and a day
// skipped. Each zone is tried on a thread of its own, whose remembered offsets are its own.
TEST(AnalyticsFigures, LocalDaysFollowTheZoneAcrossItsTransitions)
{
    struct Zone {
        const char* name;
        QDate first, last;
    };
    const Zone zones[] = {
        {"America/New_York", QDate(2026, 1, 1), QDate(2026, 12, 31)},
        {"Australia/Lord_Howe", QDate(2026, 1, 1), QDate(2026, 12, 31)},   // half-hour shifts
        {"America/Santiago", QDate(2026, 1, 1), QDate(2026, 12, 31)},      // at local midnight
        {"Asia/Kolkata", QDate(2026, 1, 1), QDate(2026, 3, 1)},            // +05:30 throughout
        {"Pacific/Apia", QDate(2011, 12, 20), QDate(2012, 1, 10)},         // 30 December 2011 skipped
        {"Europe/London", QDate(1968, 10, 1), QDate(1971, 12, 31)},        // British Standard Time
    };
    const QByteArray savedZone = qgetenv("TZ");
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.name);
        qputenv("TZ", zone.name);
        tzset();
        qint64 wrong = 0;
        QString firstWrong;
        std::thread([&] {
            const qint64 start = QDateTime(zone.first, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
            const qint64 end = QDateTime(zone.last, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
            for (qint64 instant = start; instant <= end; instant += 15 * 60 * 1000) {
                AnalyticsMeeting m;
                m.createdAt = QDateTime::fromMSecsSinceEpoch(instant, QTimeZone::utc());
                m.prepare();
                const QDate expected = QDateTime::fromMSecsSinceEpoch(instant).date();
                if (m.localDay != expected && wrong++ == 0)
                    firstWrong = m.createdAt.toString(Qt::ISODate) + QStringLiteral(": ") + m.localDay.toString(Qt::ISODate)
                                 + QStringLiteral(" instead of ") + expected.toString(Qt::ISODate);
            }
        }).join();
        EXPECT_EQ(wrong, 0) << firstWrong.toStdString();
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

// Trends: delta, then the percent in floating point (divided, then multiplied by 100) truncated
// toward zero, none against zero; the chip shows the magnitude only.
TEST(AnalyticsFigures, TrendPercentDividesThenMultipliesAndTruncates)
{
    struct Case {
        qint64 current;
        qint64 previous;
        qint64 delta;
        std::optional<qint64> percent;
        bool isUp;
        bool isFlat;
        const char* chip;
    };
    const Case cases[] = {
        {129, 100, 29, 28, true, false, "28%"},   // 0.29 * 100 is 28.999…
        {6, 4, 2, 50, true, false, "50%"},
        {4, 6, -2, -33, false, false, "33%"},
        {4, 3, 1, 33, true, false, "33%"},
        {1, 3, -2, -66, false, false, "66%"},     // toward zero, not -67
        {0, 8, -8, -100, false, false, "100%"},
        {1001, 1000, 1, 0, true, false, "0%"},
        {5, 0, 5, std::nullopt, true, false, "5"},
        {0, 0, 0, std::nullopt, false, true, "0"},
        {7, 7, 0, 0, false, true, "0%"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.current << " vs " << row.previous);
        const AnalyticsTrend trend = AnalyticsTrend::make(row.current, row.previous);
        EXPECT_EQ(trend.delta, row.delta);
        EXPECT_EQ(trend.percent, row.percent);
        EXPECT_EQ(trend.isUp, row.isUp);
        EXPECT_EQ(trend.isFlat, row.isFlat);
        EXPECT_EQ(trend.chipText(), QString::fromLatin1(row.chip));
    }
}

// --- Period model and series ------------------------------------------------------------------

TEST(AnalyticsFigures, PeriodsAreRollingWindowsEndingNow)
{
    QList<AnalyticsMeeting> list{
        meeting(now.addDays(-30)),           // exactly at the month's start: current
        meeting(now.addDays(-45)),           // prior
        meeting(now.addDays(-60)),           // exactly at the prior start: prior
        meeting(now.addDays(-61)),           // neither
        meeting(now.addDays(7)),             // scheduled next week: current of every range
        meeting(now.addDays(-7).addSecs(-60)),  // 7 days and a minute ago: outside the week
    };
    const auto month = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::month, now);
    EXPECT_EQ(month.inRange, (MeetingRefs{&list[0], &list[4], &list[5]}));
    EXPECT_EQ(month.inPriorRange, (MeetingRefs{&list[1], &list[2]}));
    const auto week = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::week, now);
    EXPECT_EQ(week.inRange, (MeetingRefs{&list[4]}));
    const auto all = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::allTime, now);
    EXPECT_EQ(all.inRange.size(), list.size());
    EXPECT_TRUE(all.inPriorRange.isEmpty());

    // A meeting without a start is placed by its creation.
    AnalyticsMeeting created = meeting(now.addDays(-100));
    created.startTime.reset();
    created.createdAt = now.addDays(-1);
    created.prepare();
    EXPECT_EQ(AnalyticsPeriod::make({&created}, AnalyticsTimeRange::week, now).inRange.size(), 1);
}

TEST(AnalyticsFigures, SeriesBucketsFromTheOriginToNow)
{
    QList<AnalyticsMeeting> list{meeting(now.addDays(-29), 30), meeting(now.addDays(3), 10), meeting(now.addSecs(-60), 20)};
    list[0].actionItems = {{now, std::nullopt, false}, {now, std::nullopt, true}};
    list[0].participants = {QStringLiteral("Ann"), QStringLiteral("Bo")};
    const auto period = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::month, now);
    QList<qint64> counts(12, 0);
    counts[0] = 1;
    counts[11] = 2;  // the last minute and the future meeting
    EXPECT_EQ(periodSeries(AnalyticsSeries::meetingCount, period, period.inRange), counts);
    QList<qint64> minutes(12, 0);
    minutes[0] = 30;
    minutes[11] = 30;
    EXPECT_EQ(periodSeries(AnalyticsSeries::scheduledMinutes, period, period.inRange), minutes);
    EXPECT_EQ(periodSeries(AnalyticsSeries::actionItemCount, period, period.inRange)[0], 2);
    EXPECT_EQ(periodSeries(AnalyticsSeries::participantCount, period, period.inRange)[0], 2);
    EXPECT_EQ(periodSeries(AnalyticsSeries::meetingCount, period, {}), QList<qint64>(12, 0));

    // All time starts at the earliest meeting: it lands in bucket 0.
    const auto all = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::allTime, now);
    EXPECT_EQ(periodSeries(AnalyticsSeries::meetingCount, all, all.inRange)[0], 1);
}

// --- Hero card and time tiles -----------------------------------------------------------------

TEST(AnalyticsFigures, HeroAndTimeTilesTruncateAsShown)
{
    QList<AnalyticsMeeting> list{meeting(now.addDays(-1), 20), meeting(now.addDays(-2), 25)};
    list[0].actionItems = {{now, std::nullopt, true}, {now, std::nullopt, true}, {now, std::nullopt, false}};
    list[0].decisionCount = 2;
    list[1].deadlineCount = 1;
    list[0].participants = {QStringLiteral("HOST"), QStringLiteral("Ann")};
    list[1].participants = {QStringLiteral(" host "), QString()};
    list[0].audioDuration = 50;
    list[1].audioDuration = 50;
    auto period = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::month, now);
    const AnalyticsHero hero = heroFigures(period);
    EXPECT_EQ(hero.meetingCount, 2);
    EXPECT_EQ(hero.trend->chipText(), QStringLiteral("2"));
    EXPECT_EQ(hero.completionText, QStringLiteral("66%"));
    EXPECT_EQ(hero.decisionCount, 2);
    EXPECT_EQ(hero.deadlineCount, 1);
    EXPECT_EQ(hero.peopleCount, 2);
    EXPECT_EQ(hero.conversationLine, QStringLiteral("45 min of conversation • vs last 30 days"));

    QList<AnalyticsKpiTile> tiles = timeKpiTiles(period);
    ASSERT_EQ(tiles.size(), 5);
    EXPECT_EQ(tiles[0].value, QStringLiteral("45m"));
    EXPECT_EQ(tiles[1].value, QStringLiteral("0m"));  // two recordings of 50 s
    EXPECT_EQ(tiles[2].value, QStringLiteral("22m"));
    EXPECT_EQ(tiles[3].value, QStringLiteral("3"));
    EXPECT_EQ(tiles[4].value, QStringLiteral("2"));
    EXPECT_EQ(tiles[4].spark.last() + tiles[4].spark.first() + std::accumulate(tiles[4].spark.begin() + 1, tiles[4].spark.end() - 1, qint64(0)), 4);

    // A meeting without an end adds nothing to the total but counts in the average's divisor.
    list.append(meeting(now.addDays(-3)));
    period = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::month, now);
    tiles = timeKpiTiles(period);
    EXPECT_EQ(tiles[0].value, QStringLiteral("45m"));
    EXPECT_EQ(tiles[2].value, QStringLiteral("15m"));
    EXPECT_FALSE(timeKpiTiles(AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::allTime, now))[0].delta);

    const std::tuple<AnalyticsTimeRange, qint64, const char*> lines[] = {
        {AnalyticsTimeRange::month, 59, "59 min of conversation • vs last 30 days"},
        {AnalyticsTimeRange::month, 60, "1.0 hours of conversation • vs last 30 days"},
        {AnalyticsTimeRange::year, 90, "1.5 hours of conversation • vs last year"},
        {AnalyticsTimeRange::allTime, 90, "1.5 hours of conversation captured"},
    };
    for (const auto& [range, minutes, text] : lines)
        EXPECT_EQ(conversationLine(range, minutes), QString::fromUtf8(text));
    EXPECT_EQ(heroFigures(AnalyticsPeriod::make({}, AnalyticsTimeRange::week, now)).completionText, QStringLiteral("—"));
}

// --- Velocity and heatmap ---------------------------------------------------------------------

TEST(AnalyticsFigures, VelocityWindowsAxisAndActionFlow)
{
    QList<AnalyticsMeeting> list{meeting(now.addDays(-2), 30)};
    const QDateTime firstDay = now.addDays(-7);
    list[0].actionItems = {
        {QDateTime(firstDay.date(), QTime(9, 0)), std::nullopt, false},   // before the window's first instant
        {QDateTime(firstDay.date(), QTime(15, 0)), std::nullopt, false},  // counted
        {QDateTime(now.date(), QTime(0, 5)), now, false},                 // closed: a completion time counts
        {now.addDays(-1), std::nullopt, true},                            // completed flag alone does not
    };
    const auto week = AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::week, now);
    const AnalyticsVelocity velocity = velocityFigures(week, refs(list));
    EXPECT_EQ(velocity.days.size(), 8);
    EXPECT_EQ(velocity.createdTotal, 3);
    EXPECT_EQ(velocity.closedTotal, 1);
    EXPECT_EQ(velocity.axisDates.size(), 8);

    const std::pair<AnalyticsTimeRange, int> lengths[] = {{AnalyticsTimeRange::month, 31}, {AnalyticsTimeRange::quarter, 91},
                                                          {AnalyticsTimeRange::year, 366}};
    for (const auto& [range, days] : lengths)
        EXPECT_EQ(velocityFigures(AnalyticsPeriod::make(refs(list), range, now), refs(list)).days.size(), days);
    const auto month = velocityFigures(AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::month, now), refs(list));
    ASSERT_EQ(month.axisDates.size(), 5);
    EXPECT_EQ(month.axisDates.first().date(), now.date().addDays(-28));
    EXPECT_EQ(month.axisDates.last().date(), now.date());

    // All time on one day widens to the next day.
    const auto all = velocityFigures(AnalyticsPeriod::make(refs(list), AnalyticsTimeRange::allTime, now), refs(list));
    EXPECT_EQ(all.days.size(), 2);
    EXPECT_EQ(all.domainStart.date(), list[0].date().date());
}

// Years of days drawn across a few hundred pixels keep, in each column of pixels, its first and
// last point and every value it holds (the line's whole rise and fall there and every marker's
// height), in their order; a short period keeps every point.
TEST(AnalyticsFigures, ChartPointsKeepWhatEachColumnShows)
{
    QList<QPointF> days;
    for (int day = 0; day < 7000; ++day)
        days.append(QPointF(day * 86'400'000.0, double((day * 7919) % 13 % 5)));
    struct Case {
        const char* name;
        qsizetype points;
        int columns;
        bool reduced;
    };
    const Case cases[] = {
        {"a month in 500 pixels", 31, 500, false},
        {"exactly twice the columns", 1000, 500, false},
        {"no width yet", 7000, 0, false},
        {"nineteen years in 500 pixels", 7000, 500, true},
        {"nineteen years in 37 pixels", 7000, 37, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QPointF> points = days.mid(0, c.points);
        const QList<QPointF> kept = ChartFill::pointsForColumns(points, c.columns);
        if (!c.reduced) {
            EXPECT_EQ(kept, points);
            continue;
        }
        EXPECT_LE(kept.size(), qsizetype(c.columns) * (5 + 2));
        EXPECT_LT(kept.size(), points.size() / 2);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept.first(), points.first());
        EXPECT_EQ(kept.last(), points.last());
        // Kept in order, from the points given; per column the same first, last and values.
        const double span = points.last().x() - points.first().x();
        const auto columnOf = [&](const QPointF& p) { return std::min<int>(c.columns - 1, int(p.x() / span * c.columns)); };
        QMap<int, QList<QPointF>> given;
        QMap<int, QList<QPointF>> shown;
        for (const QPointF& p : points)
            given[columnOf(p)].append(p);
        for (qsizetype i = 0; i < kept.size(); ++i) {
            EXPECT_TRUE(points.contains(kept[i]));
            if (i > 0)
                EXPECT_LT(kept[i - 1].x(), kept[i].x());
            shown[columnOf(kept[i])].append(kept[i]);
        }
        ASSERT_EQ(shown.keys(), given.keys());
        for (auto column = given.cbegin(); column != given.cend(); ++column) {
            const QList<QPointF>& own = shown[column.key()];
            EXPECT_EQ(own.first(), column->first());
            EXPECT_EQ(own.last(), column->last());
            QSet<double> values;
            QSet<double> keptValues;
            for (const QPointF& p : *column)
                values.insert(p.y());
            for (const QPointF& p : own)
                keptValues.insert(p.y());
            EXPECT_EQ(keptValues, values) << "column " << column.key();
        }
    }
}

TEST(AnalyticsFigures, HeatmapWeeksLabelsAndBusiestDay)
{
    // Monday 2026-06-15 is the current week's start; counts come from every meeting.
    QList<AnalyticsMeeting> list;
    for (int week = 0; week < 3; ++week)
        for (int n = 0; n < 2; ++n)
            list.append(meeting(QDateTime(QDate(2026, 6, 15).addDays(-7 * week), QTime(10, n))));
    for (int n = 0; n < 5; ++n)
        list.append(meeting(QDateTime(QDate(2026, 6, 12), QTime(9, n))));  // one Friday
    const QList<HeatmapWeek> weeks = heatmapWeeks(AnalyticsTimeRange::week, now, refs(list));
    ASSERT_EQ(weeks.size(), 4);
    EXPECT_EQ(weeks.last().weekStart.date(), QDate(2026, 6, 15));
    EXPECT_EQ(weeks.last().days.first().count, 2);
    EXPECT_EQ(cadenceSubtitle(weeks), QStringLiteral("Busiest day overall: Mon"));
    EXPECT_EQ(heatmapWeeks(AnalyticsTimeRange::allTime, now, {}).size(), 26);
    EXPECT_EQ(cadenceSubtitle(heatmapWeeks(AnalyticsTimeRange::month, now, {})), QStringLiteral("Your meeting cadence over time"));
    // June 1st 2026 is a Monday: both that week and the one of the 8th carry "Jun".
    const QList<HeatmapWeek> eight = heatmapWeeks(AnalyticsTimeRange::month, now, {});
    QStringList labels;
    for (const auto& week : eight)
        labels.append(week.label);
    EXPECT_EQ(labels, (QStringList{QString(), QStringLiteral("May"), QString(), QString(), QString(), QStringLiteral("Jun"),
                                   QStringLiteral("Jun"), QString()}));

    EXPECT_DOUBLE_EQ(heatmapIntensityOpacity(4, 4), 1.0);
    EXPECT_DOUBLE_EQ(heatmapIntensityOpacity(1, 4), 0.4);
    EXPECT_DOUBLE_EQ(heatmapIntensityOpacity(1, 1000), 0);
    EXPECT_TRUE(heatmapCellHelp({QDate(2025, 3, 3).startOfDay(), 1}).startsWith(QStringLiteral("1 meeting on ")));
    EXPECT_TRUE(heatmapCellHelp({QDate(2025, 3, 4).startOfDay(), 0}).startsWith(QStringLiteral("0 meetings on ")));
}

// --- Names, topics, durations and series ------------------------------------------------------

TEST(AnalyticsFigures, NamesTopicsAndDurationsGroupAsWritten)
{
    QList<AnalyticsMeeting> list{meeting(now.addDays(-1), 600), meeting(now.addDays(-2), 30), meeting(now.addDays(-3))};
    list[0].clientName = QStringLiteral("Client A");
    list[1].clientName = QStringLiteral("CLIENT A ");
    list[2].clientName = QStringLiteral("client a");
    list[2].projectName = QStringLiteral("Apollo");
    list[1].participants = {QStringLiteral("alpha beta"), QStringLiteral("Gamma"), QStringLiteral("Gamma")};
    list[0].topicTitles = {QStringLiteral("Budget"), QStringLiteral("iOS roadmap")};
    list[1].topicTitles = {QStringLiteral(" budget ")};
    list[2].topicTitles = {QStringLiteral("BUDGET"), QStringLiteral("budget\n"), QStringLiteral("q3 OKRs")};
    const MeetingRefs all = refs(list);

    const auto clients = timeBreakdown(all, &AnalyticsMeeting::clientName);
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients[0].name, QStringLiteral("Client A"));
    EXPECT_EQ(clients[0].count, 3);
    EXPECT_EQ(clients[0].minutes, 630);
    EXPECT_EQ(timeBreakdown(all, &AnalyticsMeeting::projectName)[0].minutes, 0);

    const auto people = topCollaborators(all, QStringLiteral("Alpha Beta"));
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].name, QStringLiteral("Gamma"));
    EXPECT_EQ(people[0].meetings, 2);
    EXPECT_EQ(people[0].minutes, 60);
    EXPECT_EQ(topCollaborators(all, QString()).size(), 2);

    const auto topics = topTopics(all);
    ASSERT_GE(topics.size(), 4);
    EXPECT_EQ(topics[0].topic, QStringLiteral("Budget"));
    EXPECT_EQ(topics[0].count, 3);  // the title with a line break counts apart
    QStringList shown;
    for (const auto& t : topics)
        shown.append(t.topic);
    EXPECT_TRUE(shown.contains(QStringLiteral("Ios Roadmap")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Q3 Okrs")));

    QList<AnalyticsMeeting> lengths;
    for (int seconds : {29 * 60 + 59, 30 * 60, 59 * 60 + 59, 60 * 60, 119 * 60, 120 * 60, -60}) {
        AnalyticsMeeting m = meeting(now.addDays(-1));
        m.endTime = m.startTime->addSecs(seconds);
        lengths.append(m);
    }
    lengths.append(meeting(now.addDays(-1)));  // no end: nowhere
    const auto mix = durationMix(refs(lengths));
    ASSERT_EQ(mix.size(), 4);
    const std::pair<const char*, qint64> expected[] = {{"<30m", 2}, {"30–60m", 2}, {"1–2h", 2}, {">2h", 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mix[i].range, QString::fromUtf8(expected[i].first));
        EXPECT_EQ(mix[i].count, expected[i].second);
    }
}

TEST(AnalyticsFigures, RecurringSeriesGroupByLinkEventOrTitle)
{
    const QUuid group = QUuid::createUuid();
    const auto candidate = [](const QString& title, const QStringList& people, int minutes) {
        AnalyticsMeeting m = meeting(now.addDays(-1), minutes);
        m.title = title;
        m.participants = people;
        m.calendarEventId = QUuid::createUuid().toString();
        return m;
    };
    QList<AnalyticsMeeting> list{
        candidate(QStringLiteral("Design Review"), {}, 30),
        candidate(QStringLiteral("design-review!"), {}, 30),
        candidate(QStringLiteral("Review"), {"a", "b", "c", "d"}, 10),
        candidate(QStringLiteral("Review"), {"a", "x"}, 10),
        candidate(QStringLiteral("Review"), {"q", "r", "s"}, 10),
        candidate(QStringLiteral("Standup"), {}, 10),
        candidate(QStringLiteral("Standup"), {}, 10),
        meeting(now.addDays(-1), 60),  // no sign of recurrence: never a series
    };
    list[5].recurringGroupId = group;
    list[6].recurringGroupId = group;
    list[6].title = QStringLiteral("Something else");
    list[7].title = QStringLiteral("Weekly Sync");
    const auto series = recurringSeries(refs(list));
    QStringList rows;
    for (const auto& s : series)
        rows.append(s.name + u':' + QString::number(s.count) + u':' + QString::number(s.minutes));
    // Equal counts order by minutes, then by name without regard to case.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("design-review!:2:60"), QStringLiteral("Review:2:20"),
                                 QStringLiteral("Something else:2:20"), QStringLiteral("Review:1:10")}));
    EXPECT_EQ(series[2].groupId, group);

    AnalyticsMeeting a = candidate(QStringLiteral("Team Sync"), {}, 0);
    const AnalyticsMeeting b = candidate(QStringLiteral("Team Sync (old)"), {}, 0);
    EXPECT_EQ(seriesDisplayName({&a, &a, &b}), QStringLiteral("Team Sync"));
    EXPECT_EQ(seriesDisplayName({&a, &b}), QStringLiteral("Team Sync (old)"));
    AnalyticsMeeting blank = a;
    blank.title = QStringLiteral("  ");
    EXPECT_EQ(seriesDisplayName({&blank}), QStringLiteral("Recurring Meeting"));
}

// --- View models over a real store ------------------------------------------------------------

namespace {

std::shared_ptr<Meeting> storedMeeting(const QString& title, const QDateTime& start, int minutes)
{
    auto record = Meeting::create(QUuid::createUuid(), title, start, start.addSecs(60 * minutes), MeetingStatus::completed, {},
                                  QString(), {});
    return record;
}

struct ModelServices {
    QString folder = test::makeTemporaryFolder(QStringLiteral("analytics-models"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    Keychain keychain{QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    OpenRouterService cloud{defaults, keychain};
    MLXService mlx{defaults, cloud, std::make_shared<EngineModelRuntime>()};
    MacTrendIntelligenceService trends{defaults, mlx};
};

}  // namespace

TEST(AnalyticsViewModel, FiguresFollowTheRangeAndTheStore)
{
    test::StoreFixture store;
    MacAnalyticsViewModel model;
    model.setNowForTesting(QDateTime::currentDateTime());
    model.setUserNameForTesting(QString());
    model.setContext(&store.context());
    ASSERT_TRUE(waitUntil([&] { return model.hasFigures(); }));
    EXPECT_FALSE(model.hasMeetings());
    EXPECT_EQ(model.subtitle(), QStringLiteral("No meetings in this range"));
    EXPECT_EQ(model.selectedTimeRange(), QStringLiteral("Month"));

    const QDateTime today = QDateTime::currentDateTime();
    store.insert(storedMeeting(QStringLiteral("Kickoff"), today.addDays(-1), 45));
    store.insert(storedMeeting(QStringLiteral("Old"), today.addDays(-200), 30));
    store.context().save();
    ASSERT_TRUE(waitUntil([&] { return model.subtitle() == QStringLiteral("1 meeting this month"); }));
    EXPECT_TRUE(model.hasMeetings());
    model.setSelectedTimeRange(QStringLiteral("All Time"));
    ASSERT_TRUE(waitUntil([&] { return model.subtitle() == QStringLiteral("2 meetings across your library"); }));
    model.setSelectedTimeRange(QStringLiteral("Decade"));  // not a range: ignored
    EXPECT_EQ(model.selectedTimeRange(), QStringLiteral("All Time"));
    EXPECT_EQ(model.sections().value("tiles").toList().size(), 5);
}

// New figures reach the cards a part at a time: the hero and tiles with the figures themselves,
// every other card's part on later turns, until every section shown is the latest figures' own;
// a newer result arriving while an older one is still being shown wins, with no part of the
// older one left behind.
TEST(AnalyticsViewModel, FiguresReachTheCardsAPartAtATimeTheLatestWinning)
{
    test::StoreFixture store;
    const QDateTime today = QDateTime::currentDateTime();
    for (int day = 0; day < 400; day += 5)
        store.insert(storedMeeting(QStringLiteral("Sync %1").arg(day), today.addDays(-day).addSecs(-3600), 20 + day % 90));
    store.context().save();
    MacAnalyticsViewModel model;
    model.setUserNameForTesting(QString());
    model.setContext(&store.context());
    QQmlPropertyMap& shown = *model.shownSections();
    const auto allShown = [&] {
        for (const QStringList& part : MacAnalyticsViewModel::sectionParts()) {
            for (const QString& key : part) {
                if (shown.value(key) != model.sections().value(MacAnalyticsViewModel::sectionShownAs(key)))
                    return false;
            }
        }
        return true;
    };
    QList<QVariant> heroesAtDelivery;
    QList<bool> velocityShownAtDelivery;
    QObject::connect(&model, &MacAnalyticsViewModel::figuresChanged, [&] {
        heroesAtDelivery.append(shown.value("hero"));
        velocityShownAtDelivery.append(shown.value("velocity") == model.sections().value("velocity"));
    });
    ASSERT_TRUE(waitUntil([&] { return model.hasFigures(); }));
    ASSERT_EQ(heroesAtDelivery.size(), 1);
    EXPECT_EQ(heroesAtDelivery[0], model.sections().value("hero")) << "the hero comes with the figures";
    EXPECT_FALSE(velocityShownAtDelivery[0]) << "the charts come on a later turn";
    EXPECT_FALSE(shown.value("recurring").isValid()) << "no part is there before its turn";
    ASSERT_TRUE(waitUntil(allShown));

    // Every section of the figures is in one part.
    QSet<QString> named;
    for (const QStringList& part : MacAnalyticsViewModel::sectionParts()) {
        for (const QString& key : part)
            named.insert(MacAnalyticsViewModel::sectionShownAs(key));
    }
    const QStringList keys = model.sections().keys();
    EXPECT_EQ(named, QSet<QString>(keys.begin(), keys.end()));

    // Two periods one after the other, the second chosen while the first is being shown.
    model.setSelectedTimeRange(QStringLiteral("Year"));
    ASSERT_TRUE(waitUntil([&] { return !model.isComputing(); }));
    model.setSelectedTimeRange(QStringLiteral("Week"));
    ASSERT_TRUE(waitUntil([&] { return !model.isComputing(); }));
    ASSERT_TRUE(waitUntil(allShown));
    MacAnalyticsViewModel weekOnly;
    weekOnly.setUserNameForTesting(QString());
    weekOnly.setSelectedTimeRange(QStringLiteral("Week"));
    weekOnly.setContext(&store.context());
    ASSERT_TRUE(waitUntil([&] { return weekOnly.hasFigures() && !weekOnly.isComputing(); }));
    for (const QStringList& part : MacAnalyticsViewModel::sectionParts()) {
        for (const QString& key : part) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(shown.value(key), weekOnly.sections().value(MacAnalyticsViewModel::sectionShownAs(key)));
        }
    }
}

// A page left before its read of thousands of meetings is in: the read ends at its next row and
// no figures are worked out for it, so the section opened next has the cores; a later visit
// reads them again and counts every meeting. The workers are held while the page is made and
// left, so that its read starts only once it is gone.
TEST(AnalyticsViewModel, LeavingThePageStopsItsReadAndALaterVisitCountsEveryMeeting)
{
    test::StoreFixture store;
    const QDateTime today = QDateTime::currentDateTime();
    for (int i = 0; i < 1100; ++i)
        store.insert(storedMeeting(QStringLiteral("Meeting %1").arg(i), today.addSecs(-43200LL * i - 600), 30));
    store.context().save();

    std::mutex lock;
    QList<std::pair<qsizetype, bool>> done;
    MacAnalyticsViewModel::setWorkDoneForTesting([&](qsizetype meetings, bool computed) {
        const std::lock_guard<std::mutex> guard(lock);
        done.append({meetings, computed});
    });
    const auto workDone = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(done, {});
    };

    QSemaphore held;
    QSemaphore release;
    const int workers = WorkerPool::shared()->maxThreadCount();
    for (int worker = 0; worker < workers; ++worker)
        WorkerPool::shared()->start([&] {
            held.release();
            release.acquire();
        });
    held.acquire(workers);
    {
        MacAnalyticsViewModel left;
        left.setNowForTesting(today);
        left.setUserNameForTesting(QString());
        left.setSelectedTimeRange(QStringLiteral("All Time"));
        left.setContext(&store.context());
        EXPECT_TRUE(left.isComputing());
    }
    release.release(workers);
    WorkerPool::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(workDone(), (QList<std::pair<qsizetype, bool>>{{0, false}})) << "nothing read, nothing computed";

    MacAnalyticsViewModel visited;
    visited.setNowForTesting(today);
    visited.setUserNameForTesting(QString());
    visited.setSelectedTimeRange(QStringLiteral("All Time"));
    visited.setContext(&store.context());
    ASSERT_TRUE(waitUntil([&] { return visited.hasFigures(); }));
    EXPECT_EQ(visited.sections().value("hero").toMap().value("meetingCount").toLongLong(), 1100);
    EXPECT_EQ(visited.subtitle(), QStringLiteral("1100 meetings across your library"));
    EXPECT_EQ(workDone(), (QList<std::pair<qsizetype, bool>>{{1100, true}}));
    MacAnalyticsViewModel::setWorkDoneForTesting({});
}

// "Captured" counts only the meetings that have taken place: a meeting scheduled ahead is in no
// period of the page, whatever the range. Each row: meeting offsets in hours from now, the range,
// the expected hero count and subtitle.
TEST(AnalyticsFigures, CapturedCountsOnlyTheMeetingsHeld)
{
    const struct {
        std::vector<int> hoursFromNow;
        AnalyticsTimeRange range;
        qint64 captured;
        const char* subtitle;
    } cases[] = {
        {{-24, -48, 72, 24 * 10}, AnalyticsTimeRange::month, 2, "2 meetings this month"},
        {{-24, 1}, AnalyticsTimeRange::week, 1, "1 meeting this week"},
        {{0, -1}, AnalyticsTimeRange::week, 2, "2 meetings this week"},  // one starting now has taken place
        {{72}, AnalyticsTimeRange::month, 0, "No meetings in this range"},
        {{-24 * 400, -24, 24 * 14}, AnalyticsTimeRange::allTime, 2, "2 meetings across your library"},
    };
    for (const auto& c : cases) {
        QList<AnalyticsMeeting> list;
        for (int hours : c.hoursFromNow)
            list.append(meeting(now.addSecs(hours * 3600), 60));
        refs(list);
        const AnalyticsPage page = computeAnalyticsPage(list, c.range, now, QString());
        SCOPED_TRACE(c.subtitle);
        EXPECT_EQ(page.sections.value("hero").toMap().value("meetingCount").toLongLong(), c.captured);
        EXPECT_EQ(page.subtitle, QString::fromUtf8(c.subtitle));
        // An hour of conversation per meeting held, none for the scheduled ones.
        const QString hours = c.captured == 0 ? QStringLiteral("0 min") : QStringLiteral("%1.0 hours").arg(c.captured);
        EXPECT_TRUE(page.sections.value("hero").toMap().value("conversationLine").toString().startsWith(hours));
    }
    // With only scheduled meetings there is nothing to chart yet.
    QList<AnalyticsMeeting> ahead{meeting(now.addDays(2), 30)};
    refs(ahead);
    EXPECT_FALSE(computeAnalyticsPage(ahead, AnalyticsTimeRange::month, now, QString()).hasMeetings);
}

// A change of minutes against an empty prior period keeps its unit ("↗ 28h 10m", not "↗ 1690");
// a change with a percent, and a change of a count, read as before.
TEST(AnalyticsFigures, DeltaChipsOfDurationsNameTheirUnit)
{
    const struct {
        qint64 current;
        qint64 previous;
        bool isDuration;
        const char* text;
    } cases[] = {
        {1690, 0, true, "28h 10m"}, {45, 0, true, "45m"}, {120, 60, true, "100%"},
        {0, 90, true, "100%"},      {5, 0, false, "5"},   {0, 0, true, "0m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(deltaChipText(AnalyticsTrend::make(c.current, c.previous), c.isDuration), QString::fromUtf8(c.text));
    }

    // On the page: a year of 1690 minutes after an empty year.
    QList<AnalyticsMeeting> list{meeting(now.addDays(-10), 1690)};
    list[0].actionItems = {{now, std::nullopt, false}, {now, std::nullopt, false}};
    refs(list);
    const QVariantList tiles = computeAnalyticsPage(list, AnalyticsTimeRange::year, now, QString()).sections.value("tiles").toList();
    ASSERT_EQ(tiles.size(), 5);
    const auto chip = [&](int tile) { return tiles[tile].toMap().value("delta").toMap().value("text").toString(); };
    EXPECT_EQ(chip(0), QStringLiteral("28h 10m")) << "Total Time";
    EXPECT_EQ(chip(2), QStringLiteral("28h 10m")) << "Avg Duration";
    EXPECT_EQ(chip(3), QStringLiteral("2")) << "Action Items";
}

// The hidden inbox of stand-alone tasks and a meeting scheduled ahead are no captured meetings:
// neither counts on the page, and the hero card and the trends section show the same completion
// rate for the same meetings (17 of 25 items: 68 %).
TEST(AnalyticsViewModel, TheInboxAndScheduledMeetingsCountNowhereAndBothCardsShowOneRate)
{
    test::StoreFixture store;
    ModelServices services;
    const QDateTime today = QDateTime::currentDateTime();
    const auto withItems = [&](std::shared_ptr<Meeting> record, int total, int completed) {
        QList<ActionItem> items;
        for (int i = 0; i < total; ++i) {
            ActionItem item = ActionItem::make(QStringLiteral("Task %1").arg(i));
            item.isCompleted = i < completed;
            items.append(item);
        }
        record->setActionItems(items);
        return store.insert(record);
    };
    withItems(storedMeeting(QStringLiteral("Kickoff"), today.addDays(-3), 30), 10, 8);
    withItems(storedMeeting(QStringLiteral("Review"), today.addDays(-2), 30), 10, 6);
    withItems(storedMeeting(QStringLiteral("Retro"), today.addDays(-1), 30), 5, 3);
    withItems(storedMeeting(QStringLiteral("Planning"), today.addDays(3), 60), 4, 0);
    const auto inbox = ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(store.context());
    withItems(inbox, 6, 0);
    store.context().save();

    MacAnalyticsViewModel model;
    model.setNowForTesting(today);
    model.setUserNameForTesting(QString());
    model.setContext(&store.context());
    ASSERT_TRUE(waitUntil([&] { return model.hasFigures(); }));
    const QVariantMap hero = model.sections().value("hero").toMap();
    EXPECT_EQ(model.subtitle(), QStringLiteral("3 meetings this month"));
    EXPECT_EQ(hero.value("meetingCount").toLongLong(), 3);
    EXPECT_TRUE(hero.value("conversationLine").toString().startsWith(QStringLiteral("1.5 hours")));
    EXPECT_EQ(hero.value("completionText").toString(), QStringLiteral("68%"));

    MacTrendsSectionViewModel section;
    section.setServices(&store.context(), &services.trends, &services.mlx, &store.defaults);
    ASSERT_TRUE(section.hasReport());
    EXPECT_EQ(section.taskRow().value("current").toString(), hero.value("completionText").toString());
}

TEST(TrendsSection, SignalRuleSubtitleAndNarrativeFailure)
{
    test::StoreFixture store;
    ModelServices services;
    MacTrendsSectionViewModel section;
    section.setServices(&store.context(), &services.trends, &services.mlx, &store.defaults);
    ASSERT_TRUE(section.hasReport());
    EXPECT_FALSE(section.hasEnoughSignal());
    EXPECT_EQ(section.subtitleText(), QStringLiteral("Need more meetings in this window to surface trends."));
    EXPECT_FALSE(section.buttonEnabled());
    EXPECT_DOUBLE_EQ(section.buttonOpacity(), 0.5);
    EXPECT_EQ(section.buttonLabel(), QStringLiteral("Generate narrative"));
    EXPECT_TRUE(section.meetingsFingerprint().isEmpty());

    // Three meetings with one decision each: enough signal, one signal detected.
    const QDateTime today = QDateTime::currentDateTime();
    for (int i = 1; i <= 3; ++i) {
        auto m = storedMeeting(QStringLiteral("Sync %1").arg(i), today.addDays(-i), 30);
        m->setDecisions({Decision::make(QStringLiteral("Ship it %1").arg(i), false)});
        store.insert(m);
    }
    store.context().save();
    ASSERT_TRUE(waitUntil([&] { return section.hasEnoughSignal(); }));
    EXPECT_EQ(section.subtitleText(), QStringLiteral("1 signal detected · last 30 days vs. prior 30 days"));
    EXPECT_EQ(section.meetingsFingerprint().count(u'|'), 2);
    const QVariantList decisions = section.decisionRows();
    ASSERT_EQ(decisions.size(), 2);
    EXPECT_EQ(decisions[0].toMap().value("current").toString(), QStringLiteral("3"));
    EXPECT_EQ(decisions[0].toMap().value("prior").toString(), QStringLiteral("(was 0)"));
    EXPECT_FALSE(decisions[0].toMap().contains("chipText"));

    // Year and all time compare 90 days, as quarter does.
    section.setAnalyticsTimeRange(QStringLiteral("Year"));
    EXPECT_EQ(section.trendWindowRaw(), QStringLiteral("quarter"));
    section.setAnalyticsTimeRange(QStringLiteral("Month"));

    // No cloud key and no downloaded model: the failure is shown on the narrative card.
    EXPECT_EQ(section.narrativeState(), QStringLiteral("placeholder"));
    test::runToEnd(section.runNarrativeRequest());
    EXPECT_EQ(section.errorMessage(), QStringLiteral("Couldn't generate narrative: No downloaded model available."));
    EXPECT_EQ(section.narrativeState(), QStringLiteral("error"));
    EXPECT_TRUE(section.showsError());

    // A failed refresh of a narrative on show: the narrative stays, and the failure is shown
    // beneath it instead of nothing.
    TrendReport narrated = services.trends.buildReport(QDateTime::currentDateTime(), TrendScope::global(), TrendWindow::month,
                                                       store.context().fetch<Meeting>());
    narrated.narrative = QStringLiteral("## Themes\n- Shipping keeps coming back");
    services.trends.storeReport(narrated);
    section.setAnalyticsTimeRange(QStringLiteral("Week"));
    section.setAnalyticsTimeRange(QStringLiteral("Month"));
    ASSERT_TRUE(waitUntil([&] { return section.hasNarrative(); }));
    test::runToEnd(section.runNarrativeRequest());
    EXPECT_EQ(section.narrativeState(), QStringLiteral("narrative"));
    EXPECT_TRUE(section.showsError());
    EXPECT_EQ(section.errorMessage(), QStringLiteral("Couldn't generate narrative: No downloaded model available."));
}

// A workspace of thousands of meetings: the trends section and the page read them on a worker
// from the store file (the section no longer builds its report on the calling thread), leave out
// the inbox, and show what the context's own meetings give; a save and a window move follow.
TEST(TrendsSection, ThousandsOfMeetingsAreReadOnAWorkerWithTheSameFigures)
{
    test::StoreFixture store;
    ModelServices services;
    const QDateTime today = QDateTime::currentDateTime();
    const QStringList clients{QStringLiteral("Acme"), QStringLiteral("Globex"), QString()};
    const QList<MeetingSentiment> moods{MeetingSentiment::productive, MeetingSentiment::tense, MeetingSentiment::neutral};
    for (int i = 0; i < 1100; ++i) {
        // Two a day over eighteen months, a fifth of them without a start time.
        auto m = storedMeeting(QStringLiteral("Meeting %1").arg(i), today.addSecs(-43200LL * i - 600), 30);
        if (i % 5 == 4) {
            m->setStartTime(std::nullopt);
            m->setCreatedAt(today.addSecs(-43200LL * i - 900));
        }
        m->setClientName(clients[i % clients.size()]);
        m->setSentiment(moods[i % moods.size()]);
        m->setKeyTopics({KeyTopic::make(i % 2 ? QStringLiteral("Budget") : QStringLiteral("Hiring"))});
        if (i % 3 == 0)
            m->setDecisions({Decision::make(QStringLiteral("Decision %1").arg(i), false)});
        store.insert(m);
    }
    const auto inbox = ActionItemsInbox::fetchOrCreateActionItemsInboxMeeting(store.context());
    inbox->setDecisions({Decision::make(QStringLiteral("Not a meeting's"), false)});
    store.context().save();

    const auto expected = [&](TrendWindow window, const QDateTime& at) {
        return trends::reportFingerprint(services.trends.buildReport(
            at, TrendScope::global(), window,
            store.context().fetch<Meeting>(
                FetchDescriptor().orderBy(QStringLiteral("startTime"), false).orderBy(QStringLiteral("createdAt"), false))));
    };
    MacTrendsSectionViewModel section;
    section.setServices(&store.context(), &services.trends, &services.mlx, &store.defaults);
    EXPECT_FALSE(section.hasReport());
    ASSERT_TRUE(waitUntil([&] { return section.hasReport(); }));
    EXPECT_EQ(trends::reportFingerprint(*section.report()), expected(TrendWindow::month, section.report()->generatedAt));
    EXPECT_EQ(section.report()->currentMeetings, 60);
    EXPECT_EQ(section.meetingsFingerprint().count(u'|'), 1099);

    section.setAnalyticsTimeRange(QStringLiteral("Quarter"));
    ASSERT_TRUE(waitUntil([&] { return section.report()->window == TrendWindow::quarter; }));
    EXPECT_EQ(trends::reportFingerprint(*section.report()), expected(TrendWindow::quarter, section.report()->generatedAt));

    // A saved decision in the window shows.
    auto latest = store.context().fetch<Meeting>(FetchDescriptor().orderBy(QStringLiteral("startTime"), false).limitTo(1)).front();
    const qint64 decisions = section.report()->decisionVelocity.currentDecisions;
    latest->setDecisions({Decision::make(QStringLiteral("One"), false), Decision::make(QStringLiteral("Two"), false)});
    latest->setUpdatedAt(today.addSecs(60));
    store.context().save();
    ASSERT_TRUE(waitUntil([&] { return section.report()->decisionVelocity.currentDecisions != decisions; }));
    EXPECT_EQ(trends::reportFingerprint(*section.report()), expected(TrendWindow::quarter, section.report()->generatedAt));

    MacAnalyticsViewModel page;
    page.setNowForTesting(today);
    page.setUserNameForTesting(QString());
    page.setContext(&store.context());
    ASSERT_TRUE(waitUntil([&] { return page.hasFigures(); }));
    EXPECT_EQ(page.subtitle(), QStringLiteral("60 meetings this month"));
    page.setSelectedTimeRange(QStringLiteral("All Time"));
    ASSERT_TRUE(waitUntil([&] { return page.subtitle().endsWith(QStringLiteral(" meetings across your library")); }));
    EXPECT_EQ(page.sections().value("hero").toMap().value("meetingCount").toLongLong(), 1100) << "every meeting, not the inbox";
    // Left at once, again and again: the reads still running finish after their sections are gone
    // and touch nothing of them (a sanitizer build tells a read that does).
    for (int time = 0; time < 3; ++time) {
        auto left = std::make_unique<MacTrendsSectionViewModel>();
        left->setServices(&store.context(), &services.trends, &services.mlx, &store.defaults);
        QCoreApplication::processEvents();
        left.reset();
    }
    WorkerPool::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(trends::reportFingerprint(*section.report()), expected(TrendWindow::quarter, section.report()->generatedAt));
}

// --- Views offscreen --------------------------------------------------------------------------

TEST(AxisMarks, TouchingMarksAreOneRectangleOverTheSamePixels)
{
    // A plot of 64 pixels from x = 10, its lines 50 high and its ticks 4 under them.
    struct Case {
        const char* name;
        QList<qreal> positions;
        // The grid lines' rectangles as [left, right) spans; the ticks span the same.
        QList<std::pair<qreal, qreal>> spans;
    };
    QList<qreal> monthly;  // years of monthly marks: a fifth of a pixel apart
    for (int i = 0; i <= 300; ++i)
        monthly.append(i / 300.0);
    const QList<Case> cases{
        {"apart", {0.0, 0.5, 1.0}, {{10, 11}, {42, 43}, {74, 75}}},
        {"overlapping", {0.5, 0.5 + 1.0 / 128, 0.75}, {{42, 43.5}, {58, 59}}},
        {"a pixel apart", {16.0 / 64, 17.0 / 64, 18.0 / 64, 0.5}, {{26, 29}, {42, 43}}},
        {"years of marks", monthly, {{10, 75}}},
        {"none", {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AxisMarks marks;
        marks.setPlotArea(QRectF(10, 20, 64, 50));
        marks.setTickLength(4);
        marks.setPositions(test.positions);
        const QList<QRectF> rects = marks.markRects();
        ASSERT_EQ(rects.size(), 2 * test.spans.size());
        for (qsizetype i = 0; i < test.spans.size(); ++i) {
            for (const auto& [rect, top, height] : {std::tuple{rects[i], 20.0, 50.0},
                                                    std::tuple{rects[test.spans.size() + i], 70.0, 4.0}}) {
                EXPECT_DOUBLE_EQ(rect.left(), test.spans[i].first);
                EXPECT_DOUBLE_EQ(rect.right(), test.spans[i].second);
                EXPECT_DOUBLE_EQ(rect.top(), top);
                EXPECT_DOUBLE_EQ(rect.height(), height);
            }
        }
    }
}

TEST(AnalyticsView, LoadsWithFixtureMeetingsInBothAppearances)
{
    test::StoreFixture store;
    ModelServices services;
    MacTrendIntelligenceService::installShared(&services.trends);
    const QDateTime today = QDateTime::currentDateTime();
    const QStringList people{QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen"), QStringLiteral("Cy Diaz")};
    for (int day = 0; day < 360; day += 3) {
        auto m = storedMeeting(day % 7 == 0 ? QStringLiteral("Weekly Sync") : QStringLiteral("Customer call %1").arg(day),
                               today.addDays(-day).addSecs(-3600), 20 + (day * 7) % 130);
        m->setParticipantsString(people.mid(day % 3).join(QStringLiteral(", ")));
        m->setClientName(day % 2 ? QStringLiteral("Acme") : QStringLiteral("Globex"));
        m->setProjectName(day % 5 ? QStringLiteral("Apollo") : QString());
        m->setKeyTopics({KeyTopic::make(day % 4 ? QStringLiteral("Budget") : QStringLiteral("Hiring"))});
        ActionItem item = ActionItem::make(QStringLiteral("Follow up"));
        item.createdAt = today.addDays(-day);
        if (day % 2) {
            item.isCompleted = true;
            item.completedAt = today.addDays(-day + 1);
        }
        m->setActionItems({item});
        if (day % 7 == 0)
            m->setCalendarEventId(QStringLiteral("weekly-sync"));
        store.insert(m);
    }
    store.context().save();
    // Today's cached report of the month, with its narrative: the section shows it.
    TrendReport cached = services.trends.buildReport(QDateTime::currentDateTime(), TrendScope::global(), TrendWindow::month,
                                                     store.context().fetch<Meeting>());
    cached.narrative = QStringLiteral("## Themes\n- **Budget** keeps coming back\n- Hiring is quieter");
    services.trends.storeReport(cached);

    for (const bool dark : {false, true}) {
        store.defaults.setValue(QStringLiteral("useDarkMode"), dark);
        test::QmlFixture fixture(1280, 1900);
        QQuickItem* view = fixture.load("import QtQuick\nimport Tanvo.Views.Analytics", "MacAnalyticsView {}");
        ASSERT_NE(view, nullptr);
        fixture.window.setColor(dark ? QColor(28, 28, 30) : QColor(Qt::white));
        fixture.show();
        auto* model = view->property("viewModel").value<MacAnalyticsViewModel*>();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(waitUntil([&] { return model->hasFigures(); }));
        // The page is built a section at a time once the figures are in.
        ASSERT_TRUE(waitUntil([&] {
            return !test::visibleItems(view, QStringLiteral("recurringSeriesRow")).isEmpty()
                && test::visibleItems(view, QStringLiteral("heatmapCell")).size() == 8 * 7;
        }));
        EXPECT_TRUE(test::findItem(view, QStringLiteral("analyticsScroll"))->isVisible());
        EXPECT_EQ(test::findItem(view, QStringLiteral("heroMeetingCount"))->property("text").toString(),
                  QString::number(model->sections().value("hero").toMap().value("meetingCount").toLongLong()));
        EXPECT_GE(test::visibleItems(view, QStringLiteral("recurringSeriesRow")).size(), 1);
        EXPECT_EQ(test::visibleItems(view, QStringLiteral("heatmapCell")).size(), 8 * 7);
        QQuickItem* narrative = test::findItem(view, QStringLiteral("narrativeText"));
        ASSERT_NE(narrative, nullptr);
        EXPECT_TRUE(narrative->isVisible());
        EXPECT_EQ(test::findItem(view, QStringLiteral("narrativeButtonLabel"))->property("text").toString(), QStringLiteral("Refresh"));
        EXPECT_TRUE(test::writeScreenshot(fixture.window, dark ? QStringLiteral("analytics-dark") : QStringLiteral("analytics-light")));
        EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join('\n').toStdString();
    }
    store.defaults.setValue(QStringLiteral("useDarkMode"), false);
    MacTrendIntelligenceService::installShared(nullptr);
}

// The velocity charts over three years of meetings: the date marks stand where their dates fall
// (a month's first mark two days into its 30-day domain, not at its start) and are drawn there,
// the labels thin out so they never run into each other, and a change of period redraws both
// charts with the new period's days.
TEST(AnalyticsView, VelocityChartsMarkTheirDatesAndFollowThePeriod)
{
    test::StoreFixture store;
    ModelServices services;
    MacTrendIntelligenceService::installShared(&services.trends);
    const QDateTime today = QDateTime::currentDateTime();
    for (int day = 0; day < 1100; day += 4) {
        auto m = storedMeeting(QStringLiteral("Sync %1").arg(day), today.addDays(-day).addSecs(-3600), 30);
        ActionItem item = ActionItem::make(QStringLiteral("Follow up"));
        item.createdAt = today.addDays(-day);
        m->setActionItems({item});
        store.insert(m);
    }
    store.context().save();
    test::QmlFixture fixture(1280, 1900);
    QQuickItem* view = fixture.load("import QtQuick\nimport Tanvo.Views.Analytics", "MacAnalyticsView {}");
    ASSERT_NE(view, nullptr);
    fixture.show();
    auto* model = view->property("viewModel").value<MacAnalyticsViewModel*>();
    ASSERT_TRUE(waitUntil([&] { return model->hasFigures(); }));
    // The charts are built a section at a time once the figures are in, and draw their days after.
    QQuickItem* meetings = nullptr;
    QQuickItem* actions = nullptr;
    const auto days = [&] { return model->sections().value("velocity").toMap().value("dates").toList().size(); };
    ASSERT_TRUE(waitUntil([&] {
        meetings = test::findItem(view, QStringLiteral("meetingVelocity"));
        actions = test::findItem(view, QStringLiteral("actionVelocity"));
        return meetings && actions && meetings->property("plottedDays").toInt() == days()
            && actions->property("plottedDays").toInt() == days()
            && meetings->property("labelledMarks").toList().size() == 5;
    }));
    QQuickItem* chart = test::findItem(meetings, QStringLiteral("meetingVelocityChart"));
    auto* axisMarks = qobject_cast<AxisMarks*>(test::findItem(meetings, QStringLiteral("velocityAxisMarks")));
    ASSERT_NE(axisMarks, nullptr);

    // Month: marks on today and 7, 14, 21 and 28 days before, in a domain of 30 days.
    ASSERT_EQ(days(), 31);
    EXPECT_EQ(meetings->property("plottedDays").toInt(), 31);
    const QRectF plot = chart->property("plotArea").toRectF();
    ASSERT_GT(plot.width(), 100);
    const QList<QRectF> marks = axisMarks->markRects();
    ASSERT_EQ(marks.size(), 10) << "a grid line and a tick for each of five marks";
    const QList<QQuickItem*> monthLabels = test::visibleItems(meetings, QStringLiteral("velocityAxisLabel"));
    ASSERT_EQ(monthLabels.size(), 5);
    // Drawn: under the plot each tick's column shows the tick's colour, the columns beside it the card's.
    const QImage drawn = fixture.window.grabWindow();
    const auto pixelAt = [&](QPointF point) {
        const QPoint at = axisMarks->mapToScene(point).toPoint();
        return drawn.pixelColor(at);
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const int daysBack = 28 - 7 * i;
        const double expected = plot.x() + plot.width() * double(30 - daysBack) / 30.0;
        const QPointF chartOrigin = axisMarks->mapToItem(chart, QPointF(0, 0));
        EXPECT_NEAR(chartOrigin.x() + marks[i].x(), expected, 1.0) << "grid line";
        EXPECT_NEAR(marks[i].height(), plot.height(), 1.0);
        EXPECT_NEAR(chartOrigin.x() + marks[5 + i].x(), expected, 1.0) << "tick";
        const QRectF tick = marks[5 + i];
        const QPointF inTick(tick.x() + 0.5, tick.y() + tick.height() / 2);
        EXPECT_NE(pixelAt(inTick), pixelAt(inTick + QPointF(4, 0)));
        EXPECT_EQ(pixelAt(inTick + QPointF(4, 0)), pixelAt(inTick + QPointF(-4, 0)));
        EXPECT_EQ(monthLabels[i]->property("text").toString(),
                  DateFormat::withSkeleton(today.addDays(-daysBack), QStringLiteral("MMMd")));
        // Centred under its mark unless kept inside the chart at either end.
        const QRectF label = monthLabels[i]->mapRectToItem(chart, QRectF(0, 0, monthLabels[i]->width(), monthLabels[i]->height()));
        if (label.left() > 0.5 && label.right() < chart->width() - 0.5)
            EXPECT_NEAR(label.center().x(), expected + 0.5, 1.0);
    }
    EXPECT_EQ(test::textsOf(test::visibleItems(actions, QStringLiteral("velocityLegendEntry"))),
              QStringList({QStringLiteral("Created"), QStringLiteral("Closed")}));
    QQuickItem* legend = test::findItem(actions, QStringLiteral("velocityLegend"));
    EXPECT_NEAR(legend->mapToItem(actions, QPointF(legend->width(), 0)).x(), actions->width(), 1.0) << "the legend stands trailing";
    EXPECT_TRUE(test::writeScreenshot(fixture.window, QStringLiteral("analytics-velocity-month")));

    // Week, then All Time: both charts draw the new period's days.
    for (const auto& [range, count] : {std::pair{QStringLiteral("Week"), 8}, std::pair{QStringLiteral("All Time"), 0}}) {
        SCOPED_TRACE(range.toStdString());
        const int before = int(days());
        model->setSelectedTimeRange(range);
        ASSERT_TRUE(waitUntil([&] { return days() != before; }));
        if (count > 0)
            EXPECT_EQ(days(), count);
        // Each chart's part of the figures comes a turn or two after the figures.
        EXPECT_TRUE(waitUntil([&] { return meetings->property("plottedDays").toInt() == days(); }));
        EXPECT_TRUE(waitUntil([&] { return actions->property("plottedDays").toInt() == days(); }));
    }

    // All Time over three years: about 37 marks 30 days apart; the labels kept do not overlap and
    // the last mark keeps its label.
    // Its marks, then the labels that make room for each other.
    EXPECT_TRUE(waitUntil([&] {
        const qsizetype marks = axisMarks->positions().size();
        const qsizetype shown = test::visibleItems(meetings, QStringLiteral("velocityAxisLabel")).size();
        return marks >= 36 && shown >= 6 && shown < marks;
    }));
    EXPECT_EQ(axisMarks->markRects().size(), 2 * axisMarks->positions().size());
    const QVariantList allMarks = meetings->property("axisMarks").toList();
    EXPECT_GE(allMarks.size(), 36);
    QList<QQuickItem*> labels = test::visibleItems(meetings, QStringLiteral("velocityAxisLabel"));
    ASSERT_GE(labels.size(), 6);
    EXPECT_LT(labels.size(), allMarks.size());
    EXPECT_EQ(labels.last()->property("text").toString(), allMarks.last().toMap().value("label").toString())
        << "the last mark keeps its label";
    for (qsizetype i = 1; i < labels.size(); ++i) {
        const QRectF left = labels[i - 1]->mapRectToItem(meetings, QRectF(0, 0, labels[i - 1]->width(), labels[i - 1]->height()));
        const QRectF right = labels[i]->mapRectToItem(meetings, QRectF(0, 0, labels[i]->width(), labels[i]->height()));
        EXPECT_LT(left.right(), right.left()) << labels[i - 1]->property("text").toString().toStdString() << " runs into "
                                              << labels[i]->property("text").toString().toStdString();
    }
    EXPECT_TRUE(test::writeScreenshot(fixture.window, QStringLiteral("analytics-velocity-all-time")));
    EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join('\n').toStdString();
    MacTrendIntelligenceService::installShared(nullptr);
}

// All time over three years in a narrow window: the meetings chart has more days than columns
// of pixels, and its area's border is drawn by two line series instead of the area itself (which
// strokes it as one slow path): one along the area's points, one pixel wide half a pixel inside
// the plot's sides and bottom; back to a month, the area draws its own border again.
TEST(AnalyticsView, DenseMeetingAreaDrawsItsBorderWithLineSeries)
{
    test::StoreFixture store;
    ModelServices services;
    MacTrendIntelligenceService::installShared(&services.trends);
    const QDateTime today = QDateTime::currentDateTime();
    for (int day = 0; day < 1100; day += 3)
        store.insert(storedMeeting(QStringLiteral("Sync %1").arg(day), today.addDays(-day).addSecs(-3600), 30));
    store.context().save();
    test::QmlFixture fixture(760, 1900);
    QQuickItem* view = fixture.load("import QtQuick\nimport Tanvo.Views.Analytics", "MacAnalyticsView {}");
    ASSERT_NE(view, nullptr);
    fixture.show();
    auto* model = view->property("viewModel").value<MacAnalyticsViewModel*>();
    ASSERT_TRUE(waitUntil([&] { return model->hasFigures(); }));
    const auto days = [&] { return model->sections().value("velocity").toMap().value("dates").toList().size(); };
    QQuickItem* meetings = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        meetings = test::findItem(view, QStringLiteral("meetingVelocity"));
        return meetings && meetings->property("plottedDays").toInt() == days();
    }));
    QQuickItem* chart = test::findItem(meetings, QStringLiteral("meetingVelocityChart"));
    // By their names: the series belong to the chart's own scene, not to the items.
    const auto series = [&](const char* name) {
        QAbstractSeries* found = nullptr;
        QMetaObject::invokeMethod(chart, "series", Q_RETURN_ARG(QAbstractSeries*, found), Q_ARG(QString, QString::fromLatin1(name)));
        return found;
    };
    auto* area = qobject_cast<QAreaSeries*>(series("Meetings"));
    auto* outline = qobject_cast<QXYSeries*>(series("Meetings outline"));
    auto* edge = qobject_cast<QXYSeries*>(series("Meetings edge"));
    ASSERT_TRUE(area && outline && edge);
    EXPECT_FALSE(meetings->property("hasDenseArea").toBool());
    EXPECT_EQ(area->pen().color().alpha(), 255) << "a month's area draws its own border";
    EXPECT_EQ(outline->count(), 0);

    model->setSelectedTimeRange(QStringLiteral("All Time"));
    ASSERT_TRUE(waitUntil([&] { return days() > 1000 && meetings->property("plottedDays").toInt() == days(); }));
    ASSERT_TRUE(meetings->property("hasDenseArea").toBool()) << days() << " days in " << chart->width() << " pixels";
    EXPECT_EQ(area->pen().color().alpha(), 0);
    const QList<QPointF> points = area->upperSeries()->points();
    ASSERT_GT(points.size(), 2);
    EXPECT_EQ(outline->points(), points);
    // The edge: down from the first point, along the baseline and up to the last, half a pixel in.
    const auto* axisX = qobject_cast<QValueAxis*>(area->attachedAxes().value(0));
    const auto* axisY = qobject_cast<QValueAxis*>(area->attachedAxes().value(1));
    ASSERT_TRUE(axisX && axisY);
    if (axisX->orientation() != Qt::Horizontal)
        std::swap(axisX, axisY);
    const QRectF plot = chart->property("plotArea").toRectF();
    const double pixelX = (axisX->max() - axisX->min()) / plot.width();
    const double pixelY = (axisY->max() - axisY->min()) / plot.height();
    const QList<QPointF> drawn = edge->points();
    ASSERT_EQ(drawn.size(), 4);
    EXPECT_NEAR((drawn[0].x() - points.first().x()) / pixelX, 0.5, 0.01);
    EXPECT_EQ(drawn[0].y(), points.first().y());
    EXPECT_NEAR(drawn[1].y() / pixelY, 0.5, 0.01);
    EXPECT_EQ(drawn[2].y(), drawn[1].y());
    EXPECT_NEAR((points.last().x() - drawn[3].x()) / pixelX, 0.5, 0.01);
    EXPECT_EQ(drawn[3].y(), points.last().y());
    EXPECT_TRUE(test::writeScreenshot(fixture.window, QStringLiteral("analytics-velocity-dense")));

    model->setSelectedTimeRange(QStringLiteral("Month"));
    ASSERT_TRUE(waitUntil([&] { return days() == 31 && meetings->property("plottedDays").toInt() == 31; }));
    EXPECT_FALSE(meetings->property("hasDenseArea").toBool());
    EXPECT_EQ(area->pen().color().alpha(), 255);
    EXPECT_EQ(outline->count(), 0);
    EXPECT_EQ(edge->count(), 0);
    EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join('\n').toStdString();
    MacTrendIntelligenceService::installShared(nullptr);
}

// The period picker from the keyboard: Tab reaches its segments, the arrows choose the period
// beside the focused one (stopping at either end) and take the focus along, and Space and Return
// choose the focused segment; the page's figures follow.
TEST(AnalyticsView, PeriodPickerByKeyboard)
{
    ButtonKeys::install();
    test::StoreFixture store;
    ModelServices services;
    MacTrendIntelligenceService::installShared(&services.trends);
    store.insert(storedMeeting(QStringLiteral("Weekly Sync"), QDateTime::currentDateTime().addDays(-2), 30));
    store.context().save();
    test::QmlFixture fixture(1280, 900);
    QQuickItem* view = fixture.load("import QtQuick\nimport Tanvo.Views.Analytics", "MacAnalyticsView {}");
    ASSERT_NE(view, nullptr);
    fixture.show();
    auto* model = view->property("viewModel").value<MacAnalyticsViewModel*>();
    ASSERT_TRUE(waitUntil([&] { return model->hasFigures(); }));
    QQuickItem* week = test::findItem(view, QStringLiteral("segment_Week"));
    ASSERT_NE(week, nullptr);
    // Tab goes round the page's controls to the picker's first segment.
    for (int i = 0; i < 20 && fixture.window.activeFocusItem() != week; ++i)
        QTest::keyClick(&fixture.window, Qt::Key_Tab);
    ASSERT_EQ(fixture.window.activeFocusItem(), week);
    EXPECT_EQ(model->selectedTimeRange(), QStringLiteral("Month"));
    const struct {
        Qt::Key key;
        const char* focused;
        const char* range;
    } steps[] = {
        {Qt::Key_Space, "segment_Week", "Week"},
        {Qt::Key_Left, "segment_Week", "Week"},
        {Qt::Key_Right, "segment_Month", "Month"},
        {Qt::Key_Right, "segment_Quarter", "Quarter"},
        {Qt::Key_Tab, "segment_Year", "Quarter"},
        {Qt::Key_Return, "segment_Year", "Year"},
        {Qt::Key_Right, "segment_All Time", "All Time"},
        {Qt::Key_Right, "segment_All Time", "All Time"},
        {Qt::Key_Left, "segment_Year", "Year"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.focused) + " " + step.range);
        QTest::keyClick(&fixture.window, step.key);
        QQuickItem* focused = fixture.window.activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(step.focused));
        EXPECT_TRUE(focused->property("visualFocus").toBool());
        EXPECT_EQ(model->selectedTimeRange(), QString::fromLatin1(step.range));
    }
    ASSERT_TRUE(waitUntil([&] { return !model->isComputing(); }));
    EXPECT_EQ(model->sections().value("velocity").toMap().value("dates").toList().size(), 366);
    EXPECT_TRUE(test::writeScreenshot(fixture.window, QStringLiteral("analytics-period-keyboard")));
    EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join('\n').toStdString();
    MacTrendIntelligenceService::installShared(nullptr);
}

TEST(AnalyticsView, EmptyStateWithoutMeetings)
{
    test::StoreFixture store;
    ModelServices services;
    MacTrendIntelligenceService::installShared(&services.trends);
    test::QmlFixture fixture(1000, 700);
    QQuickItem* view = fixture.load("import QtQuick\nimport Tanvo.Views.Analytics", "MacAnalyticsView {}");
    ASSERT_NE(view, nullptr);
    fixture.show();
    auto* model = view->property("viewModel").value<MacAnalyticsViewModel*>();
    ASSERT_TRUE(waitUntil([&] { return model->hasFigures(); }));
    EXPECT_TRUE(test::findItem(view, QStringLiteral("analyticsEmptyState"))->isVisible());
    EXPECT_FALSE(test::findItem(view, QStringLiteral("analyticsScroll"))->isVisible());
    EXPECT_EQ(test::findItem(view, QStringLiteral("analyticsSubtitle"))->property("text").toString(),
              QStringLiteral("No meetings in this range"));
    EXPECT_TRUE(test::writeScreenshot(fixture.window, QStringLiteral("analytics-empty")));
    EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join('\n').toStdString();
    MacTrendIntelligenceService::installShared(nullptr);
}
