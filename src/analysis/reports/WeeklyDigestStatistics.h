#pragma once

// The numbers of one report week, computed on demand from the caller's meetings (and, for the
// leading projects, the project records): meeting time, recorded time, decisions, action items,
// the leading topics, people and projects, the days of the week and the change against the week
// before. Every meeting in the week window counts, whatever its status.

#include "analysis/reports/WeeklyDigestRecords.h"

#include <QList>

#include <memory>

namespace tanvo {

class Meeting;
class Project;

using MeetingList = QList<std::shared_ptr<Meeting>>;
using ProjectList = QList<std::shared_ptr<Project>>;

namespace weekly {

// Minutes of one meeting: a recording's duration (cut toward zero, counted as recorded), else
// the span from start to a strictly later end, else 0.
struct MeetingMinutes {
    qint64 minutes = 0;
    bool isRecorded = false;
};
MeetingMinutes minutesOf(const Meeting& meeting);

// The meetings of the list dated in [start, end), in list order.
MeetingList meetingsInWindow(const MeetingList& meetings, const QDateTime& start, const QDateTime& end);

// The week's own numbers: the three lists empty and the differences zero.
WeeklyHeadlineStats weekStats(const QDateTime& weekStart, const MeetingList& weekMeetings);
// Seven days from the week start, Monday first, with the meetings and minutes of each.
QList<DailyActivity> dailyDistribution(const QDateTime& weekStart, const MeetingList& weekMeetings);
// At most five people by meetings attended (each counted once per meeting), then by name.
QList<PersonStat> topPeople(const MeetingList& weekMeetings);
// At most five planning, active or on-hold projects (an unknown status counts as active): by the
// week's meeting count, favourites first, later update first, then by name.
QList<ProjectStat> topProjects(const MeetingList& weekMeetings, const ProjectList& allProjects);
// Every field filled for the week that holds `date`, compared with the seven days before it.
WeeklyHeadlineStats stats(const QDateTime& date, const MeetingList& meetings, const ProjectList& allProjects);

}  // namespace weekly
}  // namespace tanvo
