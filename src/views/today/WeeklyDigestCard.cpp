/*
 * Turns one week's statistics into the strings, symbols and colours the digest card draws. The
 * label, line and tile functions read the same WeeklyHeadlineStats and keep nothing between calls,
 * so their order does not matter. Totals of minutes go through weekly::formatMinutes, while
 * changes go through trendBadge, which takes an optional formatter for its short text. Missing
 * data travels as an empty optional, as when weeklySummaryLine leaves out the peak day. The one
 * asynchronous step delegates to ensureModelReady.
 */
#include "views/today/WeeklyDigestCard.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/reports/WeeklyDigestText.h"
#include "platform/DateFormat.h"
#include "views/meetingdetail/AnalysisPresentation.h"

#include <cstdlib>

namespace tanvo::today {

QString weekRangeLabel(const WeeklyHeadlineStats& stats)
{
    const QString pattern = QStringLiteral("MMM d");
    // weekEnd is exclusive: for a week ending on Jun 16 at 00:00, one second less falls on Jun 15,
    // so the label does not name the next week's first day.
    return DateFormat::withPattern(stats.weekStart, pattern) + QStringLiteral(" – ")
           + DateFormat::withPattern(stats.weekEnd.addSecs(-1), pattern);
}

std::optional<QString> peakDayName(const WeeklyHeadlineStats& stats)
{
    const auto index = stats.busiestDayIndex();
    // The index is checked against the list before it is used, because subscripting a QList out of
    // range is undefined.
    if (!index || *index >= stats.dailyDistribution.size())
        return std::nullopt;
    return DateFormat::withPattern(stats.dailyDistribution[*index].date, QStringLiteral("EEEE"));
}

QString weeklySummaryLine(const WeeklyHeadlineStats& stats)
{
    if (stats.meetingCount == 0)
        return QStringLiteral("No meetings yet — your week is wide open.");
    QString line = QString::number(stats.meetingCount) + QStringLiteral(" meeting") + (stats.meetingCount == 1 ? QString() : QStringLiteral("s"))
                   + QStringLiteral(" · ") + weekly::formatMinutes(stats.totalMinutes) + QStringLiteral(" tracked");
    // Without a peak day the line simply ends after the tracked time.
    if (const auto peak = peakDayName(stats))
        line += QStringLiteral(" · busiest ") + *peak;
    return line;
}

QString formatMinutesShort(qint64 change)
{
    // The sign is dropped here and the division truncates: 59 gives "59m", 60 gives "1h", and -119
    // also gives "1h".
    const qint64 minutes = std::llabs(change);
    if (minutes > 59)
        return QString::number(minutes / 60) + u'h';
    return QString::number(minutes) + u'm';
}

std::optional<TrendBadge> trendBadge(qint64 change, bool lowerIsBetter, const ChangeFormatter& format)
{
    if (change == 0)
        return std::nullopt;
    const bool rising = change > 0;
    // For open tasks lowerIsBetter is true, so +2 gives true != true, unfavourable and red, while
    // -2 gives green. For meetings the same +2 is green.
    const bool favourable = rising != lowerIsBetter;
    TrendBadge badge;
    badge.arrowSymbol = rising ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right");
    // An empty std::function tests false and leaves plain digits. A formatter receives the signed
    // change and has to drop the sign itself, as formatMinutesShort does.
    badge.text = format ? format(change) : QString::number(std::llabs(change));
    badge.colorHex = favourable ? QStringLiteral("10B981") : QStringLiteral("EF4444");
    // The tooltip keeps the exact number whatever the formatter rounds away: a change of 90
    // minutes shows "1h" but "+90 vs. last week".
    badge.toolTip = (rising ? QStringLiteral("+") : QStringLiteral("\u2212")) + QString::number(std::llabs(change))
                    + QStringLiteral(" vs. last week");
    return badge;
}

QList<HeadlineTile> headlineTiles(const WeeklyHeadlineStats& stats)
{
    const WeekDelta& delta = stats.weekOverWeek;
    return {
        {QStringLiteral("Meetings"), QStringLiteral("calendar"), QStringLiteral("8B5CF6"), QString::number(stats.meetingCount),
         trendBadge(delta.meetingDelta, false)},
        {QStringLiteral("Time tracked"), QStringLiteral("clock.fill"), QStringLiteral("06B6D4"), weekly::formatMinutes(stats.totalMinutes),
         trendBadge(delta.minutesDelta, false, formatMinutesShort)},
        {QStringLiteral("Time recorded"), QStringLiteral("waveform.circle.fill"), QStringLiteral("EC4899"),
         weekly::formatMinutes(stats.recordedMinutes), trendBadge(delta.recordedMinutesDelta, false, formatMinutesShort)},
        {QStringLiteral("Decisions"), QStringLiteral("checkmark.seal.fill"), QStringLiteral("10B981"), QString::number(stats.decisionCount),
         trendBadge(delta.decisionDelta, false)},
        {QStringLiteral("Open tasks"), QStringLiteral("list.bullet.rectangle.portrait.fill"), QStringLiteral("F59E0B"),
         QString::number(stats.openActionItems), trendBadge(delta.openTaskDelta, true)},
    };
}

RankingColumns rankingColumns(const WeeklyHeadlineStats& stats)
{
    RankingColumns columns;
    columns.people = !stats.topPeople.isEmpty();
    columns.projects = !stats.topProjects.isEmpty();
    // Themes stand in for projects, so these two flags are never both true and at most two columns
    // appear.
    columns.themes = stats.topProjects.isEmpty() && !stats.topTopics.isEmpty();
    return columns;
}

QStringList shownTopics(const QStringList& topics)
{
    // mid stops at the end of a shorter list, so three topics stay three and an empty list stays
    // empty.
    return topics.mid(0, 5);
}

QString streamingStatusText(bool isThinking)
{
    return isThinking ? QStringLiteral("Reasoning over this week’s meetings…") : QStringLiteral("Writing your weekly digest…");
}

DigestIntroduction digestIntroduction(qint64 meetingCount)
{
    if (meetingCount == 0)
        return {QStringLiteral("calendar.badge.exclamationmark"), QStringLiteral("No meetings this week."),
                QStringLiteral("Once you start recording, this card will surface themes, decisions, and follow-ups.")};
    return {QStringLiteral("sparkles"), QStringLiteral("Your week, summarized"),
            QStringLiteral("Tap Generate digest to get an AI-authored recap of themes, decisions, and follow-ups.")};
}

QString generatedText(const QDateTime& generatedAt, const QDateTime& now)
{
    return AnalysisPresentation::namedGeneratedText(generatedAt, now);
}

DomainError noDownloadedModelError()
{
    return DomainError(QStringLiteral("MacWeeklyDigestCard"), 1, QStringLiteral("No downloaded model is available to load."));
}

QCoro::Task<void> ensureModelLoaded(MLXService& service, QString selectedModelID)
{
    // The service is held by reference and must outlive the task; the model ID is taken by value,
    // so the caller's string need not.
    co_await ensureModelReady(service, std::move(selectedModelID), noDownloadedModelError());
}

}  // namespace tanvo::today
