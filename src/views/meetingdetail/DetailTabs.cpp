/*
 * Maps tabs and transcript versions to their titles and back, and works out which tabs can be
 * selected. The reverse lookups compare against the title functions, so each title is written in
 * one place only. A selection is checked against the list a meeting offers, which changes with its
 * recording state.
 */
#include "views/meetingdetail/DetailTabs.h"

namespace tanvo::DetailTabs {

const QList<DetailTab>& allTabs()
{
    // The order matters: availableTabs drops the first entry by position, and fromTitle finds only
    // tabs listed here.
    static const QList<DetailTab> tabs = {DetailTab::smartPrep,  DetailTab::overview,   DetailTab::transcript, DetailTab::actionItems,
                                          DetailTab::risks,      DetailTab::insights,   DetailTab::highlights, DetailTab::factChecks,
                                          DetailTab::drafts,     DetailTab::continuity, DetailTab::attendees};
    return tabs;
}

QString title(DetailTab tab)
{
    switch (tab) {
    case DetailTab::smartPrep: return QStringLiteral("Smart Prep");
    case DetailTab::overview: return QStringLiteral("Overview");
    case DetailTab::transcript: return QStringLiteral("Transcript");
    case DetailTab::actionItems: return QStringLiteral("Action Items");
    case DetailTab::risks: return QStringLiteral("Risks");
    case DetailTab::insights: return QStringLiteral("Insights");
    case DetailTab::highlights: return QStringLiteral("Highlights");
    case DetailTab::factChecks: return QStringLiteral("Fact Checks");
    case DetailTab::drafts: return QStringLiteral("Drafts");
    case DetailTab::continuity: return QStringLiteral("Continuity");
    case DetailTab::attendees: return QStringLiteral("Attendees");
    }
    return {};
}

std::optional<DetailTab> fromTitle(const QString& text)
{
    // The match is exact, including case: "Risks" gives the risks tab, "risks" gives no value.
    for (DetailTab tab : allTabs())
        if (title(tab) == text)
            return tab;
    return std::nullopt;
}

QList<DetailTab> availableTabs(bool isAwaitingFirstRecording)
{
    if (isAwaitingFirstRecording)
        return {DetailTab::smartPrep, DetailTab::continuity, DetailTab::attendees};
    // Skips Smart Prep, which must therefore stay first in allTabs; the other ten keep their
    // order.
    return allTabs().mid(1);
}

DetailTab normalizedSelection(DetailTab selected, const QList<DetailTab>& available)
{
    if (available.contains(selected))
        return selected;
    // The two landing tabs stand in for each other. When Smart Prep is no longer offered, a user
    // on it lands on Overview, while one on Continuity stays there because it is in both lists.
    if (selected == DetailTab::smartPrep && available.contains(DetailTab::overview))
        return DetailTab::overview;
    if (selected == DetailTab::overview && available.contains(DetailTab::smartPrep))
        return DetailTab::smartPrep;
    // Transcript selected while only Smart Prep, Continuity and Attendees are offered ends up here
    // and gives Smart Prep. The empty case is handled apart because first() needs an element.
    return available.isEmpty() ? DetailTab::overview : available.first();
}

QString title(TranscriptVersion version)
{
    return version == TranscriptVersion::full ? QStringLiteral("Full Transcript") : QStringLiteral("Live Transcript");
}

std::optional<TranscriptVersion> versionFromTitle(const QString& text)
{
    if (text == title(TranscriptVersion::full))
        return TranscriptVersion::full;
    if (text == title(TranscriptVersion::live))
        return TranscriptVersion::live;
    return std::nullopt;
}

}  // namespace tanvo::DetailTabs
