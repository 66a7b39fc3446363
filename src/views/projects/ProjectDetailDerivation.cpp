/*
 * Works out what the project workspace shows from a project, its contacts or plain numbers, and
 * keeps no state between calls. The tab functions map each enumerator to its texts, and allTabs()
 * gives the order in which tabFromRaw() searches. The counting functions read the project's lists
 * anew on each call, and badgeCount() builds on them. Functions that turn a double into a whole
 * number limit it first, as that conversion is undefined out of range.
 */
#include "views/projects/ProjectDetailDerivation.h"

#include "models/Contact.h"
#include "models/Project.h"
#include "platform/Text.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tanvo::ProjectDetail {

QString rawValue(ProjectDetailTab tab)
{
    switch (tab) {
    case ProjectDetailTab::overview: return QStringLiteral("overview");
    case ProjectDetailTab::meetings: return QStringLiteral("meetings");
    case ProjectDetailTab::tasks: return QStringLiteral("tasks");
    case ProjectDetailTab::decisions: return QStringLiteral("decisions");
    case ProjectDetailTab::risks: return QStringLiteral("risks");
    case ProjectDetailTab::milestones: return QStringLiteral("milestones");
    case ProjectDetailTab::notes: return QStringLiteral("notes");
    case ProjectDetailTab::documents: return QStringLiteral("documents");
    case ProjectDetailTab::insights: return QStringLiteral("insights");
    }
    return {};
}

// Compares with each tab's rawValue(), case included: "tasks" gives the tasks tab, "Tasks" gives
// none. A tab left out of allTabs() could not be found here.
std::optional<ProjectDetailTab> tabFromRaw(QStringView raw)
{
    for (ProjectDetailTab tab : allTabs()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

QList<ProjectDetailTab> allTabs()
{
    return {ProjectDetailTab::overview, ProjectDetailTab::meetings, ProjectDetailTab::tasks,
            ProjectDetailTab::decisions, ProjectDetailTab::risks, ProjectDetailTab::milestones,
            ProjectDetailTab::notes, ProjectDetailTab::documents, ProjectDetailTab::insights};
}

QString title(ProjectDetailTab tab)
{
    switch (tab) {
    case ProjectDetailTab::overview: return QStringLiteral("Overview");
    case ProjectDetailTab::meetings: return QStringLiteral("Meetings");
    case ProjectDetailTab::tasks: return QStringLiteral("Tasks");
    case ProjectDetailTab::decisions: return QStringLiteral("Decisions");
    case ProjectDetailTab::risks: return QStringLiteral("Risks");
    case ProjectDetailTab::milestones: return QStringLiteral("Milestones");
    case ProjectDetailTab::notes: return QStringLiteral("Notes");
    case ProjectDetailTab::documents: return QStringLiteral("Documents");
    case ProjectDetailTab::insights: return QStringLiteral("Insights");
    }
    return {};
}

QString symbol(ProjectDetailTab tab)
{
    switch (tab) {
    case ProjectDetailTab::overview: return QStringLiteral("rectangle.grid.2x2.fill");
    case ProjectDetailTab::meetings: return QStringLiteral("calendar");
    case ProjectDetailTab::tasks: return QStringLiteral("checklist");
    case ProjectDetailTab::decisions: return QStringLiteral("checkmark.seal");
    case ProjectDetailTab::risks: return QStringLiteral("exclamationmark.triangle.fill");
    case ProjectDetailTab::milestones: return QStringLiteral("flag.checkered");
    case ProjectDetailTab::notes: return QStringLiteral("note.text");
    case ProjectDetailTab::documents: return QStringLiteral("doc.text.fill");
    case ProjectDetailTab::insights: return QStringLiteral("sparkles");
    }
    return {};
}

int openStandaloneTasks(const Project& project)
{
    const auto tasks = project.standaloneActionItems();
    return int(std::count_if(tasks.begin(), tasks.end(), [](const ProjectActionItem& task) { return !task.isCompleted; }));
}

int openRisks(const Project& project)
{
    const auto risks = project.risks();
    // Any status other than exactly "closed" counts as open, an empty or unknown one included.
    return int(std::count_if(risks.begin(), risks.end(), [](const ProjectRisk& risk) { return risk.statusRaw != QStringLiteral("closed"); }));
}

int completedMilestones(const Project& project)
{
    const auto milestones = project.milestones();
    return int(std::count_if(milestones.begin(), milestones.end(),
                             [](const ProjectMilestone& milestone) { return milestone.statusRaw == QStringLiteral("completed"); }));
}

// Tasks come from two sources, the caller's count of open meeting tasks and the project's own: 2
// and 1 give a badge of 3. Milestones count in full, completed ones included, while risks count
// only when open.
std::optional<int> badgeCount(ProjectDetailTab tab, const Project& project, int linkedMeetings, int openMeetingTasks)
{
    int count = 0;
    switch (tab) {
    case ProjectDetailTab::meetings: count = linkedMeetings; break;
    case ProjectDetailTab::tasks: count = openMeetingTasks + openStandaloneTasks(project); break;
    case ProjectDetailTab::risks: count = openRisks(project); break;
    case ProjectDetailTab::milestones: count = int(project.milestones().size()); break;
    case ProjectDetailTab::documents: count = int(project.documents().size()); break;
    default: return std::nullopt;
    }
    return count > 0 ? std::optional<int>(count) : std::nullopt;
}

QString daysLeftText(const Project& project)
{
    const auto days = project.daysUntilTargetEnd();
    if (!days)
        return QStringLiteral("—");
    // -3 becomes "3d over"; 0 is not over yet and falls through to "0d".
    if (*days < 0)
        return QString::number(-*days) + QStringLiteral("d over");
    return QString::number(*days) + QStringLiteral("d");
}

int progressPercent(double progress)
{
    if (!std::isfinite(progress))
        return 0;
    // The limit comes before the cast: 1.0e6 × 100 is 100,000,000, which an int holds. Within it
    // the result may pass 100 or be negative: 1.25 gives 125, 0.999 gives 99.
    return int(std::trunc(std::clamp(progress, -1.0e6, 1.0e6) * 100));
}

double progressBarValue(double progress)
{
    // std::clamp is not meant for NaN, so that is sorted out first; infinity goes the same way and
    // gives 0, not a full bar.
    if (!std::isfinite(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

QString nameInitials(const QString& name)
{
    // Skipping empty parts keeps leading or double spaces from counting as words. The first two
    // words are used, not the first and last: "jo ann smith" gives "JA", and a single word gives
    // one letter.
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        initials += Text::graphemePrefix(words[i], 1);
    return Text::upperCased(initials);
}

QString meetingDurationText(double seconds)
{
    // The bound keeps the cast to qint64 defined: 1.0e15 lies far inside its range of about
    // 9.2e18.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1.0e15)
        return {};
    const qint64 whole = qint64(std::trunc(seconds));
    const qint64 minutes = whole / 60;
    // 3599 s stays in minutes as "59m"; 3900 s is 65 minutes, split into "1h 5m". Seconds left
    // over are dropped, not rounded.
    if (whole < 3600)
        return QString::number(minutes) + QStringLiteral("m");
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + QStringLiteral("m");
}

// The comparison is exact, so other text, empty included, reads as Normal. priorityColorHex()
// falls back in the same way, which keeps text and colour in step.
QString priorityText(const QString& priorityRaw)
{
    if (priorityRaw == QStringLiteral("high"))
        return QStringLiteral("High");
    if (priorityRaw == QStringLiteral("low"))
        return QStringLiteral("Low");
    return QStringLiteral("Normal");
}

QString priorityColorHex(const QString& priorityRaw)
{
    if (priorityRaw == QStringLiteral("high"))
        return QStringLiteral("EF4444");
    if (priorityRaw == QStringLiteral("low"))
        return QStringLiteral("94A3B8");
    return QStringLiteral("0EA5E9");
}

std::shared_ptr<Contact> leadContact(const Project& project, const QList<std::shared_ptr<Contact>>& contacts)
{
    const auto lead = project.leadContactId();
    if (!lead)
        return nullptr;
    for (const auto& contact : contacts) {
        if (contact->id() == *lead)
            return contact;
    }
    return nullptr;
}

// Walks the contacts, not the ids, so an id stored twice does not repeat its contact and an id
// without a contact is left out: the result can be shorter than teamMemberIDs(). The set spares a
// walk through the ids for each contact.
QList<std::shared_ptr<Contact>> teamMembers(const Project& project, const QList<std::shared_ptr<Contact>>& contacts)
{
    const QList<QUuid> ids = project.teamMemberIDs();
    const QSet<QUuid> members(ids.begin(), ids.end());
    QList<std::shared_ptr<Contact>> team;
    for (const auto& contact : contacts) {
        if (members.contains(contact->id()))
            team.append(contact);
    }
    return team;
}

}  // namespace tanvo::ProjectDetail
