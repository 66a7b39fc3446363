#pragma once

// The two texts of the week-over-week digest: the fact sheet handed to the model (`deltaReport`)
// and the deterministic highlights stored when no model writes the narrative (`deltaHighlights`).
// Pure functions; record texts go in verbatim.

#include "analysis/reports/DeltaDigestRecords.h"

#include <memory>

namespace tanvo {

class Project;

// "+3", "0", "-2".
QString signedChange(qint64 value);
// Scope and window lines, the activity block, then the sections that have content; ends with
// one line feed.
QString deltaReport(const DeltaSnapshot& snapshot, const DeltaScope& scope, const Project* project);
// Up to four headline sentences and up to fourteen bullets; the scope's quiet sentence when
// nothing qualifies. Never empty, no final line feed.
QString deltaHighlights(const DeltaSnapshot& snapshot, const DeltaScope& scope);
// The sentence stored for an empty snapshot.
QString deltaQuietSentence(const DeltaScope& scope);

}  // namespace tanvo
