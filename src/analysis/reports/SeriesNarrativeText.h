#pragma once

// The facts and texts of a series story: the series key and snapshot of a meeting's recurring
// series, the series log given to the model, the deterministic story and its span text.

#include "analysis/reports/SeriesNarrativeRecords.h"

#include <QList>

#include <memory>

namespace tanvo {

class Meeting;

namespace series {

// "rg-<recurring series UUID>", "ce-<calendar event id>" or "title-<slug>" ("title-untitled"
// when the title has no letter a-z or digit).
QString seriesKey(const Meeting& meeting);
// The snapshot of `current`'s series from the related meetings (`instances`, newest first as
// the store lists them; they may include `current` itself).
SeriesSnapshot buildSnapshot(const Meeting& current, const QList<std::shared_ptr<Meeting>>& instances);

// "5 weeks", "1 week", "3 instances".
QString seriesSpanText(const SeriesSnapshot& snapshot);
QString buildSeriesContext(const SeriesSnapshot& snapshot);
QString deterministicNarrative(const SeriesSnapshot& snapshot);

inline const QString firstInstanceMarkdown = QStringLiteral("_This is the first instance — no thread yet._");
extern const QString seriesNarrativeSystemPrompt;

}  // namespace series
}  // namespace tanvo
