#pragma once

// What the weekly digest card shows, computed from the week's statistics and the state of the
// digest: the header's range and summary line, the five headline tiles with their trend badges,
// the busiest day, the ranking columns, which state the AI panel is in with its texts, and the
// model check that precedes every generation. Pure functions except `ensureModelLoaded`.

#include "analysis/reports/WeeklyDigestRecords.h"
#include "platform/DomainError.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tanvo {

class MLXService;

namespace today {

// "Jun 9 – Jun 15": the week's Monday and the moment one second before its end.
QString weekRangeLabel(const WeeklyHeadlineStats& stats);
// The full weekday name of the busiest day, or none when no day has a meeting.
std::optional<QString> peakDayName(const WeeklyHeadlineStats& stats);
// "No meetings yet — your week is wide open." or "3 meetings · 1h 30m tracked · busiest Tuesday".
QString weeklySummaryLine(const WeeklyHeadlineStats& stats);

// A change of minutes for a trend badge: whole hours ("1h") above 59 minutes, else "45m".
QString formatMinutesShort(qint64 change);

struct TrendBadge {
    QString arrowSymbol;  // "arrow.up.right" or "arrow.down.right"
    QString text;         // never signed
    QString colorHex;     // "10B981" favourable, "EF4444" unfavourable
    QString toolTip;      // "+90 vs. last week", "−2 vs. last week"
};
using ChangeFormatter = std::function<QString(qint64)>;
// None for no change.
std::optional<TrendBadge> trendBadge(qint64 change, bool lowerIsBetter, const ChangeFormatter& format = {});

struct HeadlineTile {
    QString caption;
    QString symbol;
    QString tintHex;
    QString valueText;
    std::optional<TrendBadge> badge;
};
// Meetings, time tracked, time recorded, decisions and open tasks, in that order.
QList<HeadlineTile> headlineTiles(const WeeklyHeadlineStats& stats);

// Which ranking columns stand side by side: people when there are any, then projects, or the
// themes when there are no projects.
struct RankingColumns {
    bool people = false;
    bool projects = false;
    bool themes = false;
    bool any() const { return people || projects || themes; }
};
RankingColumns rankingColumns(const WeeklyHeadlineStats& stats);
// At most five themes.
QStringList shownTopics(const QStringList& topics);

// "Reasoning over this week’s meetings…" or "Writing your weekly digest…".
QString streamingStatusText(bool isThinking);
struct DigestIntroduction {
    QString symbol;
    QString title;
    QString subtitle;
};
DigestIntroduction digestIntroduction(qint64 meetingCount);
// "Generated " and the time relative to `now` ("Generated 5 minutes ago", "Generated yesterday").
QString generatedText(const QDateTime& generatedAt, const QDateTime& now);

// The error of a generation without any model: domain "MacWeeklyDigestCard", code 1.
DomainError noDownloadedModelError();
// Makes sure a model can answer: nothing to do with cloud routing or a loaded model; else the
// catalogue model named by `selectedModelID` when it is on disk, else the first one on disk, is
// loaded without downloading. Throws `noDownloadedModelError()` when none is on disk, or the
// load's error.
QCoro::Task<void> ensureModelLoaded(MLXService& service, QString selectedModelID);

}  // namespace today
}  // namespace tanvo
