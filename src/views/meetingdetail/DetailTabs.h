#pragma once

// The tabs and transcript versions of the meeting detail, with their titles (a tab is identified
// by its title), the tabs a meeting offers and the rule that keeps the selected tab valid.

#include <QList>
#include <QString>

#include <optional>

namespace tanvo {

enum class DetailTab { smartPrep, overview, transcript, actionItems, risks, insights, highlights, factChecks, drafts, continuity, attendees };
enum class TranscriptVersion { full, live };

namespace DetailTabs {

// Every tab in declaration order.
const QList<DetailTab>& allTabs();
// "Smart Prep", "Overview", "Transcript", "Action Items", "Risks", "Insights", "Highlights",
// "Fact Checks", "Drafts", "Continuity", "Attendees".
QString title(DetailTab tab);
// The tab with exactly this title.
std::optional<DetailTab> fromTitle(const QString& title);

// A meeting awaiting its first recording offers Smart Prep, Continuity and Attendees; any other
// meeting every tab but Smart Prep.
QList<DetailTab> availableTabs(bool isAwaitingFirstRecording);

// The selection kept when it is offered; else Smart Prep moves to Overview and Overview to Smart
// Prep when offered; else the first offered tab (Overview when none is).
DetailTab normalizedSelection(DetailTab selected, const QList<DetailTab>& available);

// "Full Transcript", "Live Transcript".
QString title(TranscriptVersion version);
std::optional<TranscriptVersion> versionFromTitle(const QString& title);

}  // namespace DetailTabs
}  // namespace tanvo
