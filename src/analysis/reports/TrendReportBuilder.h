#pragma once

// Builds a trend report from the caller's meetings, and the texts written from one: the facts
// given to the model, the headline bullets stored when no model writes the narrative, and the
// scope and sentiment descriptions. Pure; rows that tie on every sort key are ordered by name so
// the same meetings always give the same report.

#include "analysis/reports/TrendReportRecords.h"

#include <memory>

namespace tanvo {

class Meeting;

namespace trends {

// Current window: [now - days, now); prior window: [now - 2 days, now - days), in calendar days.
TrendReport buildReport(const QDateTime& now, const TrendScope& scope, TrendWindow window,
                        const QList<std::shared_ptr<Meeting>>& meetings);
// The counts, rows and recent-meeting fingerprint of a report (not its narrative or time).
QString reportFingerprint(const TrendReport& report);

QString scopeDescription(const TrendScope& scope);
QString sentimentDescription(qint64 positive, qint64 negative, qint64 neutral);
QString factsMarkdown(const TrendReport& report);
QString headlineBullets(const TrendReport& report);

inline const QString lowActivityMarkdown = QStringLiteral(
    "_Not enough activity in this window to surface trends yet — record more meetings or expand the time range._");
extern const QString narrativeSystemPrompt;

}  // namespace trends
}  // namespace tanvo
