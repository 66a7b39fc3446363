#pragma once

// What the delta digest card writes: the header's subtitle, the four statistic tiles and the
// change feed of a week's snapshot, the narrative's "Generated …" line, and the system prompt of
// the model that writes the narrative. Pure functions of their inputs.

#include "analysis/reports/DeltaDigestRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tanvo::DeltaDigestCardText {

// One line of the change feed: a symbol, its tint (6 hex digits) and the text.
struct FeedItem {
    QString icon;
    QString tint;
    QString text;
    bool operator==(const FeedItem&) const = default;
};

// One statistic tile: the count as decimal text, the label, the icon's tint and the icon.
struct StatTile {
    QString value;
    QString label;
    QString color;
    QString icon;
    bool operator==(const StatTile&) const = default;
};

// "Comparing the past 7 days to the prior week…" while no snapshot exists, the same with a full
// stop for an empty one, else "n change(s) this week vs. last.".
QString headerSubtitle(const DeltaSnapshot* snapshot);
// Meetings this week, new commitments, broken commitments and new project risks.
QList<StatTile> statTiles(const DeltaSnapshot& snapshot);
// Every feed line in order (the card shows the first six): the first broken commitment, two new
// risks, two rescheduled meetings, two new commitments, two series, two decisions, and the
// meeting volume only when nothing else qualifies.
QList<FeedItem> feedItems(const DeltaSnapshot& snapshot, const QString& locale = {});
// "low", "medium", "high" or "critical"; any other text reads "medium".
QString severityName(const QString& severityRaw);
// "Generated " and the time relative to now ("Generated 5 minutes ago", "Generated now").
QString generatedText(const QDateTime& generatedAt, const QDateTime& now);
// The fixed instructions of the narrative.
QString systemPrompt();

}  // namespace tanvo::DeltaDigestCardText
