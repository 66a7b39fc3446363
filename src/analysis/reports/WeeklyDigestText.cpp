/*
 * Turns a week's numbers and its meetings into text: a structured context for a model to write
 * from, or a finished Markdown digest put together without one. Both builders take the topics from
 * `stats` but read the action items from the meeting records, so the two arguments must describe
 * the same week. Lines are gathered in a list and joined at the end, and nothing is kept between
 * calls.
 */
#include "analysis/reports/WeeklyDigestText.h"

#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "platform/Text.h"

#include <algorithm>

namespace tanvo::weekly {

using namespace tanvo::reports;

// The header's `extern` declaration must be seen before this definition: a namespace-scope const
// would otherwise be local to this file and fail to link elsewhere. Three of the headings, and the
// limit of five decisions, are matched by `buildFallbackDigest`; change them together.
const QString weeklyDigestSystemPrompt = QStringLiteral(
    "You are Tanvo's executive assistant. The user will give you a structured summary of their week's meetings. "
    "Write a crisp markdown digest with these sections, in this order, omitting any that have no content:\n"
    "\n"
    "## Themes\n"
    "2–4 bullet points describing the broad themes of the week.\n"
    "\n"
    "## Key Decisions\n"
    "Bullet list of the most important decisions (max 5). Cite the meeting in italics, e.g. \"_— Acme kickoff_\".\n"
    "\n"
    "## What Moved Forward\n"
    "Short paragraph or bullets describing real progress shipped this week.\n"
    "\n"
    "## Watch For Next Week\n"
    "Bullets describing open threads, risks, or follow-ups the user should keep an eye on. Pull from open action "
    "items + recurring topics.\n"
    "\n"
    "Keep the entire digest under 300 words. Use plain, direct language; no preamble, no \"I noticed that…\" filler.");


QString buildWeekContext(const WeeklyHeadlineStats& stats, const MeetingList& meetings)
{
    QStringList lines;
    // The week's end is exclusive, so one second is taken off: an end at Monday 00:00 shows as the
    // Sunday before it.
    lines << QStringLiteral("Week: ") + mediumDateText(stats.weekStart) + QStringLiteral(" → ") +
                 mediumDateText(stats.weekEnd.addSecs(-1));
    lines << QStringLiteral("Stats: %1 meetings · %2 total minutes (of which %3 recorded) · %4 decisions · %5 open / %6 done")
                 .arg(stats.meetingCount)
                 .arg(stats.totalMinutes)
                 .arg(stats.recordedMinutes)
                 .arg(stats.decisionCount)
                 .arg(stats.openActionItems)
                 .arg(stats.completedActionItems);
    if (!stats.topTopics.isEmpty())
        lines << QStringLiteral("Top topics this week: ") + stats.topTopics.join(QStringLiteral(", "));
    lines << QString();

    // Sorted in a copy, so the caller's list keeps its order; meetings with the same date stay in
    // list order.
    MeetingList ordered = meetings;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return meetingDate(*a) < meetingDate(*b); });
    for (const auto& meeting : ordered) {
        appendMeetingHeading(lines, *meeting, 600, ClientLine::shown);
        QList<ActionItem> open;
        for (const ActionItem& item : meeting->actionItems()) {
            // The first four open items of each meeting are kept, in record order; completed ones
            // don't use up a place.
            if (!item.isCompleted && open.size() < 4)
                open.append(item);
        }
        if (!open.isEmpty()) {
            lines << QStringLiteral("Open action items:");
            for (const ActionItem& item : open) {
                QString line = QStringLiteral("- ") + item.description;
                if (item.assignee && !item.assignee->isEmpty())
                    line += QStringLiteral(" — @") + *item.assignee;
                lines << line;
            }
        }
        // An empty last entry makes the join end in a line feed: "a", "b", "" gives "a\nb\n".
        // Without meetings, the empty line after the numbers does the same.
        lines << QString();
    }
    return lines.join(u'\n');
}

QString buildFallbackDigest(const WeeklyHeadlineStats& stats, const MeetingList& meetings)
{
    QStringList lines;
    if (!stats.topTopics.isEmpty()) {
        lines << QStringLiteral("## Themes");
        for (const QString& topic : stats.topTopics)
            lines << QStringLiteral("- ") + topic;
    }
    QStringList decisions;
    for (const auto& meeting : meetings) {
        for (const Decision& decision : meeting->decisions()) {
            // The limit of five holds for the whole week, not per meeting: if the first meeting
            // has four decisions and the second three, the second adds one. Meetings late in the
            // list may thus add nothing.
            if (decisions.size() < 5)
                decisions << decision.description;
        }
    }
    if (!decisions.isEmpty()) {
        lines << QStringLiteral("## Key Decisions");
        for (const QString& decision : decisions)
            lines << QStringLiteral("- ") + decision;
    }
    QStringList watch;
    for (const auto& meeting : meetings) {
        for (const ActionItem& item : meeting->actionItems()) {
            // Counted separately from the decisions, again over all meetings; each item carries
            // its meeting's title, since the list mixes meetings.
            if (!item.isCompleted && watch.size() < 5)
                watch << QStringLiteral("- ") + item.description + QStringLiteral(" _— ") +
                             titleOrUntitled(meeting->title()) + QStringLiteral("_");
        }
    }
    if (!watch.isEmpty()) {
        lines << QStringLiteral("## Watch For Next Week");
        lines << watch;
    }
    // Reached with no topics, decisions or open items, even when the week has meetings.
    if (lines.isEmpty())
        return QStringLiteral("_Nothing structured to summarize yet._");
    return lines.join(u'\n');
}

QString formatMinutes(qint64 minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    // 135 minutes give 2 hours and a rest of 15, so "2h 15m"; 120 leave no rest and give "2h".
    const qint64 hours = minutes / 60, rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + u'h';
    return QStringLiteral("%1h %2m").arg(hours).arg(rest);
}

}  // namespace tanvo::weekly
