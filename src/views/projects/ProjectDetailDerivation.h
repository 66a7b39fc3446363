#pragma once

// The values the project workspace derives from its project and linked meetings, as plain
// functions: the tab badges, the overview's figures and the row texts. Nothing is cached.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class Contact;
class Project;

enum class ProjectDetailTab { overview, meetings, tasks, decisions, risks, milestones, notes, documents, insights };

namespace ProjectDetail {

QString rawValue(ProjectDetailTab tab);
std::optional<ProjectDetailTab> tabFromRaw(QStringView raw);
QList<ProjectDetailTab> allTabs();
QString title(ProjectDetailTab tab);
QString symbol(ProjectDetailTab tab);

// The tab's badge count; none for a tab without a badge or a count of 0.
std::optional<int> badgeCount(ProjectDetailTab tab, const Project& project, int linkedMeetings, int openMeetingTasks);
int openStandaloneTasks(const Project& project);
int openRisks(const Project& project);
int completedMilestones(const Project& project);

// "—", "3d", "3d over".
QString daysLeftText(const Project& project);
// `progress` × 100 cut toward zero.
int progressPercent(double progress);
// `progress` limited to 0…1 (not a number gives 0).
double progressBarValue(double progress);
// Up to two first letters of the name's space-separated words, upper-cased.
QString nameInitials(const QString& name);
// "45m", "1h 5m".
QString meetingDurationText(double seconds);
// "High" / "Low" / "Normal" and its colour, from a task's raw priority.
QString priorityText(const QString& priorityRaw);
QString priorityColorHex(const QString& priorityRaw);
// The lead and the team as the contacts hold them, in the contacts' order.
std::shared_ptr<Contact> leadContact(const Project& project, const QList<std::shared_ptr<Contact>>& contacts);
QList<std::shared_ptr<Contact>> teamMembers(const Project& project, const QList<std::shared_ptr<Contact>>& contacts);

}  // namespace ProjectDetail

}  // namespace tanvo
