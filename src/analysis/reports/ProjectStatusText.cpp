/*
 * Computes a project's numbers and lays out the plain text a model writes its status report from.
 * The numbers cover all the meetings passed in, while the context lists only a capped selection of
 * risks and meetings, so its stats line can show higher counts than the items below it. Stored raw
 * values are turned into display words with a fallback for anything unrecognised. Both the numbers
 * and the context take the current time as an argument, so results depend on the inputs and not on
 * a clock read here.
 */
#include "analysis/reports/ProjectStatusText.h"

#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace tanvo::projectstatus {

using namespace tanvo::reports;

// The section names here are the model's output format; the context built below uses headings of
// its own. An edit to the time spans in this text changes only what the model is asked for, not
// which items it receives.
const QString projectStatusSystemPrompt = QStringLiteral(
    "You are Tanvo's project analyst. The user will give you a project's structured context (status, health, risks, "
    "milestones) and a list of recent meetings (titles, summaries, decisions, action items). Write a short markdown "
    "status report with these sections, in this order, omitting any without content:\n"
    "\n"
    "## Where we stand\n"
    "2–3 sentence narrative answering \"if my boss asked me where this project is right now, what would I say?\"\n"
    "\n"
    "## Recent decisions\n"
    "Bullet list (max 6) of decisions actually made in the last 2 weeks. Cite the meeting in italics if known.\n"
    "\n"
    "## Open commitments\n"
    "Bullet list of open action items, grouped by owner if owners are known. Mark **blocking** anything that ties to "
    "a milestone in the next 30 days.\n"
    "\n"
    "## Risks & blockers\n"
    "Bullets describing live risks + emergent blockers from the meeting record. Reference risk severities when "
    "present.\n"
    "\n"
    "## Recommended next steps\n"
    "2–4 concrete next actions. Prefer suggestions that resolve an open commitment or close a risk.\n"
    "\n"
    "Keep the entire report under 350 words. Plain, direct language; no preamble, no \"I noticed that…\" filler.");

namespace {

// Seconds: 14 × 86,400 = 1,209,600, and likewise for 30 and 60 days. They are added as elapsed
// time, so across a clock change the limit falls at a different local hour.
constexpr qint64 fourteenDays = 1'209'600;
constexpr qint64 thirtyDays = 2'592'000;
constexpr qint64 sixtyDays = 5'184'000;

// Anything but the closed value counts as open, including a raw status this code does not
// recognise.
bool isOpenRisk(const ProjectRisk& risk)
{
    return risk.statusRaw != rawValue(RiskStatus::closed);
}

bool isDone(const ProjectMilestone& milestone)
{
    return milestone.statusRaw == rawValue(MilestoneStatus::completed);
}

// There is no lower limit, so overdue milestones pass too. One without a date never does, which
// lets callers dereference the date of whatever passed.
bool isDueBy(const ProjectMilestone& milestone, const QDateTime& limit)
{
    return !isDone(milestone) && milestone.dueDate && *milestone.dueDate <= limit;
}

// Completed milestones are filtered out before this is called, so they need no word; an
// unrecognised status reads as "Upcoming".
QString milestoneWord(const QString& statusRaw)
{
    if (statusRaw == QLatin1String("in_progress"))
        return QStringLiteral("In Progress");
    if (statusRaw == QLatin1String("missed"))
        return QStringLiteral("Missed");
    return QStringLiteral("Upcoming");
}

}  // namespace

QString statusWord(const QString& statusRaw)
{
    static const QList<std::pair<QString, QString>> words{
        {QStringLiteral("planning"), QStringLiteral("Planning")},   {QStringLiteral("active"), QStringLiteral("Active")},
        {QStringLiteral("on_hold"), QStringLiteral("On Hold")},     {QStringLiteral("completed"), QStringLiteral("Completed")},
        {QStringLiteral("archived"), QStringLiteral("Archived")},   {QStringLiteral("cancelled"), QStringLiteral("Cancelled")}};
    for (const auto& [raw, word] : words) {
        if (raw == statusRaw)
            return word;
    }
    // An unlisted status is shown as active instead of exposing the raw value to the model.
    return QStringLiteral("Active");
}

QString healthWord(const QString& healthRaw)
{
    if (healthRaw == QLatin1String("amber"))
        return QStringLiteral("At Risk");
    if (healthRaw == QLatin1String("red"))
        return QStringLiteral("Off Track");
    // The literal value "unknown" has its own word; any other unlisted value, an empty one
    // included, falls through to "On Track".
    if (healthRaw == QLatin1String("unknown"))
        return QStringLiteral("Not Set");
    return QStringLiteral("On Track");
}

ProjectStats computeStats(const Project& project, const QList<std::shared_ptr<Meeting>>& meetings, const QDateTime& now)
{
    ProjectStats stats;
    stats.meetingCount = meetings.size();
    const QDateTime recentSince = now.addSecs(-fourteenDays);
    for (const auto& meeting : meetings) {
        if (meetingDate(*meeting) >= recentSince)
            ++stats.recentMeetingCount;
        // The conditional picks one of the two counters itself, not a copy, so the increment lands
        // in the struct and each item is counted exactly once.
        for (const ActionItem& item : meeting->actionItems())
            ++(item.isCompleted ? stats.completedActionItems : stats.openActionItems);
    }
    for (const ProjectRisk& risk : project.risks())
        stats.openRisks += isOpenRisk(risk) ? 1 : 0;
    // Narrower than the 60 days used for the context, so a milestone due in 45 days is listed
    // there but not counted here.
    const QDateTime horizon = now.addSecs(thirtyDays);
    for (const ProjectMilestone& milestone : project.milestones())
        stats.upcomingMilestones += isDueBy(milestone, horizon) ? 1 : 0;
    stats.progress = project.progress();
    return stats;
}

QString noMeetingsMarkdown(const Project& project)
{
    return QStringLiteral("## Where we stand\nNo meetings have been linked to **") + project.name() +
           QStringLiteral("** yet, so there's nothing to summarise. Once you tag a meeting with this project (or AI "
                          "auto-links one based on the meeting contents), this card will start producing a real "
                          "status report on every visit.");
}

QString actionItemLine(const ActionItem& item)
{
    // The description is always the first piece, so an item with neither assignee nor date comes
    // out as "- Send draft" with no trailing dash.
    QStringList pieces{item.description};
    if (item.assignee && !item.assignee->isEmpty())
        pieces << u'@' + *item.assignee;
    if (item.dueDate)
        pieces << QStringLiteral("(due ") + mediumDateText(*item.dueDate) + u')';
    return QStringLiteral("- ") + pieces.join(QStringLiteral(" — "));
}

QString buildProjectContext(const Project& project, const QList<std::shared_ptr<Meeting>>& meetings,
                            const ProjectStats& stats, const QDateTime& now)
{
    QStringList lines;
    lines << QStringLiteral("Project: ") + project.name();
    // Truncated, not rounded: 0.456 becomes 45 and 0.999 becomes 99, so 100% never appears early.
    // The finite check comes first because converting NaN or infinity to an integer is undefined.
    const double percent = std::isfinite(project.progress()) ? std::trunc(project.progress() * 100) : 0;
    lines << QStringLiteral("Status: ") + statusWord(project.statusRaw()) + QStringLiteral(" · Health: ") +
                 healthWord(project.healthRaw()) + QStringLiteral(" · Progress: ") + QString::number(qint64(percent)) +
                 u'%';
    if (!project.projectDescription().isEmpty())
        lines << QStringLiteral("Description: ") + cutToCharacters(project.projectDescription(), 600);
    const QStringList tags = project.tags();
    if (!tags.isEmpty())
        lines << QStringLiteral("Tags: ") + tags.join(QStringLiteral(", "));
    // Each arg call fills the lowest-numbered marker left, so the calls have to stay in the order
    // of the markers.
    lines << QStringLiteral("Stats: %1 total meetings · %2 in the last 2 weeks · %3 open / %4 done · %5 open risks")
                 .arg(stats.meetingCount)
                 .arg(stats.recentMeetingCount)
                 .arg(stats.openActionItems)
                 .arg(stats.completedActionItems)
                 .arg(stats.openRisks);
    lines << QString();

    QList<ProjectRisk> openRisks;
    for (const ProjectRisk& risk : project.risks()) {
        if (isOpenRisk(risk))
            openRisks.append(risk);
    }
    if (!openRisks.isEmpty()) {
        lines << QStringLiteral("## Open risks");
        // The first 8 in the project's own order, not the most severe; with 11 open risks the
        // stats line can say 11 while 8 are listed.
        for (const ProjectRisk& risk : openRisks.mid(0, 8))
            lines << QStringLiteral("- [") + riskSeverityWord(risk.severityRaw) + QStringLiteral("] ") + risk.title;
        lines << QString();
    }

    QList<ProjectMilestone> upcoming;
    const QDateTime horizon = now.addSecs(sixtyDays);
    for (const ProjectMilestone& milestone : project.milestones()) {
        if (isDueBy(milestone, horizon))
            upcoming.append(milestone);
    }
    // Earliest first, so overdue milestones lead the list. The stable sort keeps the project's
    // order for equal dates, which makes the text repeatable for the same input.
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const auto& a, const auto& b) { return *a.dueDate < *b.dueDate; });
    if (!upcoming.isEmpty()) {
        lines << QStringLiteral("## Upcoming milestones (next 60 days)");
        for (const ProjectMilestone& milestone : upcoming)
            lines << QStringLiteral("- ") + mediumDateText(*milestone.dueDate) + QStringLiteral(" — ") + milestone.title +
                         QStringLiteral(" (") + milestoneWord(milestone.statusRaw) + u')';
        lines << QString();
    }

    // A copy, because the caller's list is const and may be in any order; the newest meetings have
    // to come first for the cut to 10 to keep them.
    QList<std::shared_ptr<Meeting>> ordered = meetings;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return meetingDate(*a) > meetingDate(*b); });
    for (const auto& meeting : ordered.mid(0, 10)) {
        // Writes the title line, the summary cut to 500 characters and up to 4 decisions; the open
        // items follow beneath it.
        appendMeetingHeading(lines, *meeting, 500);
        QList<ActionItem> open;
        for (const ActionItem& item : meeting->actionItems()) {
            if (!item.isCompleted)
                open.append(item);
        }
        // The label appears only when something follows it. At most 4 items per meeting are
        // listed, in the meeting's order.
        if (!open.isEmpty()) {
            lines << QStringLiteral("Open commitments:");
            for (const ActionItem& item : open.mid(0, 4))
                lines << actionItemLine(item);
        }
        lines << QString();
    }
    return lines.join(u'\n');
}

}  // namespace tanvo::projectstatus
