#pragma once

// The content of a project status report: the project's numbers, the text stored when no
// meeting is linked, and the project context the model writes the report from.

#include "analysis/reports/ProjectStatusRecords.h"

#include <QList>

#include <memory>

namespace tanvo {

class Meeting;
class Project;
struct ActionItem;

namespace projectstatus {

// Recency and milestone windows are measured from `now`.
ProjectStats computeStats(const Project& project, const QList<std::shared_ptr<Meeting>>& meetings, const QDateTime& now);
QString noMeetingsMarkdown(const Project& project);
QString buildProjectContext(const Project& project, const QList<std::shared_ptr<Meeting>>& meetings,
                            const ProjectStats& stats, const QDateTime& now);
// "- description — @assignee — (due Dec 8, 2025)", the last two pieces only when set.
QString actionItemLine(const ActionItem& item);

QString statusWord(const QString& statusRaw);
QString healthWord(const QString& healthRaw);

extern const QString projectStatusSystemPrompt;

}  // namespace projectstatus
}  // namespace tanvo
