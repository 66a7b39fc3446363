#pragma once

// The figures of the analytics page, computed from plain meeting values so that they can be
// worked out off the main thread: the period model (the chosen rolling period and the one of
// equal length before it), the 12-bucket series, the hero card, the time tiles, the daily
// velocity, the cadence heatmap, time by client and project, the top collaborators, topics, the
// duration mix and the recurring series. Every function is pure: it reads its arguments and the
// instant it is given as "now", and nothing else.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tanvo {

enum class AnalyticsTimeRange { week, month, quarter, year, allTime };
const QList<AnalyticsTimeRange>& allAnalyticsTimeRanges();
// "Week", "Month", "Quarter", "Year", "All Time".
QString rawText(AnalyticsTimeRange range);
// The range whose raw text is exactly `text`.
std::optional<AnalyticsTimeRange> analyticsTimeRange(const QString& text);
// 7, 30, 90, 365; none for all time.
std::optional<int> spanDays(AnalyticsTimeRange range);

// The change of one figure against the prior period.
struct AnalyticsTrend {
    qint64 delta = 0;
    std::optional<qint64> percent;  // absent when the prior value is 0; truncated toward zero
    bool isUp = false;
    bool isFlat = true;
    static AnalyticsTrend make(qint64 current, qint64 previous);
    // The magnitude without a sign: "50%" or, without a percent, "5".
    QString chipText() const;
    bool operator==(const AnalyticsTrend&) const = default;
};

struct AnalyticsActionItem {
    QDateTime createdAt;
    std::optional<QDateTime> completedAt;
    bool isCompleted = false;
    // Filled by `AnalyticsMeeting::prepare`: the instants in milliseconds and their local days.
    qint64 createdMs = 0;
    QDate createdDay;
    qint64 completedMs = 0;
    QDate completedDay;
};

// What the page reads of one meeting, its JSON lists already decoded (a text that does not
// decode is an empty list).
struct AnalyticsMeeting {
    QUuid id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    std::optional<double> audioDuration;
    QStringList participants;
    QString clientName;
    QString projectName;
    std::optional<QUuid> recurringGroupId;
    QString recurringGroupName;
    QString calendarEventId;
    QStringList topicTitles;
    QList<AnalyticsActionItem> actionItems;
    qint64 decisionCount = 0;
    qint64 deadlineCount = 0;

    // The stored fields `fromValues` reads, in its order; the last one, "location", is read only
    // to leave out the hidden inbox meeting (`isInboxRow`).
    static const QStringList& storedFields();
    // Whether a row of `storedFields` is the inbox of stand-alone tasks, by the stored inbox
    // identifier or the location marker: it is no meeting, so the page never counts it.
    static bool isInboxRow(const QVariantList& values, const std::optional<QUuid>& inboxMeetingID);
    static AnalyticsMeeting fromValues(const QVariantList& values);

    // Its start, else its creation.
    QDateTime date() const { return startTime.value_or(createdAt); }
    // Works out the instants and local days below once, as converting to local time is slow:
    // `fromValues` does it; a meeting made otherwise calls it after its dates are set.
    void prepare();
    qint64 dateMs = 0;  // `date()` in milliseconds since 1970
    QDate localDay;     // the local day of `date()`
    // Whole minutes from start to end, truncated toward zero; absent without both times.
    std::optional<qint64> durationMinutes() const;
};

using MeetingRefs = QList<const AnalyticsMeeting*>;

// --- Shared helpers ---------------------------------------------------------------------------

// "0m", "45m", "2h", "2h 15m"; hours never carry into days.
QString durationText(qint64 minutes);
// Distinct participant names, each lower-cased and trimmed; empty names skipped.
qint64 uniqueParticipantCount(const MeetingRefs& meetings);
// The first characters of the first two space-separated words, upper-cased; "?" without any.
QString initials(const QString& name);
// The avatar colour of a collaborator's name (six hex digits): the person's colour of every view.
QString avatarColor(const QString& name);
// Lower-cased ASCII words of letters and digits joined by one space.
QString normalizedTitleKey(const QString& title);
// One word of the generic title words ("meeting", "sync", "standup"…).
bool isGenericTitleKey(const QString& key);

// --- Period model -----------------------------------------------------------------------------

struct AnalyticsPeriod {
    AnalyticsTimeRange range = AnalyticsTimeRange::month;
    QDateTime now;
    qint64 nowMs = 0;
    std::optional<QDateTime> currentStart;
    std::optional<QDateTime> priorStart;
    qint64 currentStartMs = 0;
    qint64 priorStartMs = 0;
    MeetingRefs inRange;  // in the order of the meetings given
    MeetingRefs inPriorRange;

    static AnalyticsPeriod make(const MeetingRefs& meetings, AnalyticsTimeRange range, const QDateTime& now);
};

// The five series behind the sparklines: `buckets` totals from the series origin to now.
enum class AnalyticsSeries { recordedMinutes, scheduledMinutes, meetingCount, actionItemCount, participantCount };
QList<qint64> periodSeries(AnalyticsSeries series, const AnalyticsPeriod& period, const MeetingRefs& meetings,
                           int buckets = 12);

// --- Sections ---------------------------------------------------------------------------------

struct AnalyticsKpiTile {
    QString title;
    QString value;
    QString icon;
    QString tint;
    QList<qint64> spark;
    std::optional<AnalyticsTrend> delta;
    // The figure is a number of minutes: a change without a percent reads as a duration.
    bool isDuration = false;
};

// The chip text of a change: `AnalyticsTrend::chipText`, except that a change of minutes without
// a percent (nothing in the prior period) keeps its unit, "28h 10m" rather than "1690".
QString deltaChipText(const AnalyticsTrend& trend, bool isDuration);

struct AnalyticsHero {
    qint64 meetingCount = 0;
    std::optional<AnalyticsTrend> trend;  // absent for all time
    QString conversationLine;
    QList<qint64> activity;
    qint64 activityMax = 1;
    QString completionText;  // "75%", or "—" without action items
    qint64 decisionCount = 0;
    qint64 deadlineCount = 0;
    qint64 peopleCount = 0;
};

struct VelocityDay {
    QDateTime day;
    qint64 meetings = 0;
    qint64 created = 0;
    qint64 completed = 0;
};

struct AnalyticsVelocity {
    QList<VelocityDay> days;  // one per day of the window, ascending
    qint64 createdTotal = 0;
    qint64 closedTotal = 0;
    QDateTime domainStart;
    QDateTime domainEnd;
    QList<QDateTime> axisDates;
};

struct HeatmapDay {
    QDateTime date;
    qint64 count = 0;
    bool operator==(const HeatmapDay&) const = default;
};

struct HeatmapWeek {
    QDateTime weekStart;
    QString label;
    QList<HeatmapDay> days;
    bool operator==(const HeatmapWeek&) const = default;
};

struct TimeBreakdownEntry {
    QString name;
    qint64 minutes = 0;
    qint64 count = 0;
};

struct CollaboratorEntry {
    QString name;
    qint64 meetings = 0;
    qint64 minutes = 0;
};

struct TopicCount {
    QString topic;
    qint64 count = 0;
};

struct DurationBucket {
    QString range;
    qint64 count = 0;
};

struct RecurringSeriesSummary {
    QUuid groupId;
    QString name;
    qint64 count = 0;
    qint64 minutes = 0;
};

AnalyticsHero heroFigures(const AnalyticsPeriod& period);
QString conversationLine(AnalyticsTimeRange range, qint64 minutes);
QList<AnalyticsKpiTile> timeKpiTiles(const AnalyticsPeriod& period);
qint64 recordedMinutes(const MeetingRefs& meetings);
AnalyticsVelocity velocityFigures(const AnalyticsPeriod& period, const MeetingRefs& allMeetings);
QList<HeatmapWeek> heatmapWeeks(AnalyticsTimeRange range, const QDateTime& now, const MeetingRefs& allMeetings);
QString cadenceSubtitle(const QList<HeatmapWeek>& weeks);
// The cell's opacity of the accent colour, or 0 for the empty colour.
double heatmapIntensityOpacity(qint64 count, qint64 maxCount);
QString heatmapCellHelp(const HeatmapDay& day);
QList<TimeBreakdownEntry> timeBreakdown(const MeetingRefs& meetings, QString AnalyticsMeeting::*field);
QList<CollaboratorEntry> topCollaborators(const MeetingRefs& meetings, const QString& userName);
QList<TopicCount> topTopics(const MeetingRefs& meetings);
QList<DurationBucket> durationMix(const MeetingRefs& meetings);
QString durationBucketColor(const QString& range);
bool isSeriesCandidate(const AnalyticsMeeting& meeting);
bool isSameSeries(const AnalyticsMeeting& member, const AnalyticsMeeting& candidate);
QString seriesDisplayName(const MeetingRefs& group);
QList<RecurringSeriesSummary> recurringSeries(const MeetingRefs& meetings);

// Every figure of the page for one range, ready for the view: a map of plain values (numbers,
// texts, lists of maps; dates as milliseconds since 1970).
struct AnalyticsPage {
    bool hasMeetings = false;
    QString subtitle;
    QVariantMap sections;
};
// `meetings` newest created first; those dated after `now` are left out (the page counts the
// meetings that have taken place).
AnalyticsPage computeAnalyticsPage(const QList<AnalyticsMeeting>& meetings, AnalyticsTimeRange range,
                                   const QDateTime& now, const QString& userName);

}  // namespace tanvo
