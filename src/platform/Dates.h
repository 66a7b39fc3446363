#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tanvo::Dates {

// The reference date of stored timestamps: 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate();

// Seconds since the reference date, with fraction (millisecond resolution of QDateTime).
double toReferenceSeconds(const QDateTime& time);
QDateTime fromReferenceSeconds(double seconds);

// ISO 8601 in UTC to the whole second: "2026-12-18T09:30:00Z". Parsing accepts that form and
// an offset form ("+02:00"); anything else gives no time.
QString toIso8601(const QDateTime& time);
std::optional<QDateTime> fromIso8601(QStringView text);

// The current time in UTC; tests can pin it.
QDateTime now();
void setNowForTesting(std::optional<QDateTime> fixed);

}  // namespace tanvo::Dates
