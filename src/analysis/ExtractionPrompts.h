#pragma once

// The sentences that the analysis preferences choose, shared by every analysis prompt.

#include "models/AnalysisPreferences.h"

#include <QString>

namespace tanvo::ExtractionPrompts {

QString toneSentence(AnalysisTone tone);
// Below 0.35 terse, above 0.65 rich, else (both ends included) balanced.
QString bulletSentence(double bulletDensity);
QString summarySentence(AnalysisDepth depth);
QString summaryPlaceholder(AnalysisDepth depth);
QString topicsSentence(AnalysisDepth depth);
QString actionItemsSentence(AnalysisDepth depth);

}  // namespace tanvo::ExtractionPrompts
