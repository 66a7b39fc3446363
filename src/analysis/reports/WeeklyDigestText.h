#pragma once

// The texts of the weekly digest: the structured week text the model writes from, the
// deterministic digest stored when no model can write one, and the short duration text of the
// digest card. Pure functions.

#include "analysis/reports/WeeklyDigestStatistics.h"

#include <QString>

namespace tanvo::weekly {

// The week's numbers, then one block per meeting (earliest first); ends with one line feed.
QString buildWeekContext(const WeeklyHeadlineStats& stats, const MeetingList& meetings);
// Themes, key decisions and open items to watch, in the given meeting order; never empty.
QString buildFallbackDigest(const WeeklyHeadlineStats& stats, const MeetingList& meetings);
// "45m", "2h", "1h 30m"; values below 60 (negatives included) as minutes.
QString formatMinutes(qint64 minutes);

// The Markdown of a week without meetings.
inline const QString quietWeekMarkdown = QStringLiteral("_No meetings this week — a quiet one._");
// The instructions sent as the "system" message.
extern const QString weeklyDigestSystemPrompt;

}  // namespace tanvo::weekly
