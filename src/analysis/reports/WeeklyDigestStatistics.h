#pragma once

// The numbers of one report week, computed on demand from the caller's meetings (and, for the
// leading projects, the project records): meeting time, recorded time, decisions, action items,
// the leading topics, people and projects, the days of the week and the change against the week
// before. Every meeting in the week window counts, whatever its status.

#include "analysis/reports/WeeklyDigestRecords.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <memory>
#include <optional>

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

    bool operator==(const MeetingMinutes&) const = default;
};
MeetingMinutes minutesOf(const Meeting& meeting);

// The meetings of the list dated in [start, end), in list order.
MeetingList meetingsInWindow(const MeetingList& meetings, const QDateTime& start, const QDateTime& end);

// What the week's numbers and the digest's fingerprint read of one meeting, read from its record
// once. A plain value: the numbers of thousands of meetings are worked out from these on a
// worker, away from the records (which belong to the main thread).
struct MeetingStatsFacts {
    QUuid id;
    // The meeting's date (its start time, else its creation time) and that date in milliseconds
    // since the epoch (0 when it is invalid).
    QDateTime date;
    qint64 dateMs = 0;
    MeetingMinutes minutes;
    qint64 decisionCount = 0;
    qint64 openActionItems = 0;
    qint64 completedActionItems = 0;
    QStringList topicTitles;
    // Its participants trimmed, without empty names and repeats, in order.
    QStringList people;
    std::optional<QUuid> projectId;
    // "id:updatedAt:summaryLength:actionItemCount" (see `fingerprintPart`).
    QString fingerprintPart;

    static MeetingStatsFacts of(const Meeting& meeting);
    // The same read from a meeting's stored values, given in the order of `storedFields()`
    // (further values after them are left alone). Safe to call on any thread: a worker reads
    // the facts of a whole calendar import with it, without the records.
    static MeetingStatsFacts ofStoredValues(const QVariantList& values);
    // The meeting's stored fields the facts are read from.
    static const QStringList& storedFields();

    bool operator==(const MeetingStatsFacts&) const = default;
};
using StatsFactList = QList<MeetingStatsFacts>;
StatsFactList statsFactsOf(const MeetingList& meetings);

// The digest fingerprint's part of one meeting: "id:updatedAt:summaryLength:actionItemCount".
QString fingerprintPart(const Meeting& meeting);
// The parts of the meetings ordered by id text, joined by "|".
QString fingerprint(const StatsFactList& meetings);
// The same of parts made by `fingerprintPart`.
QString fingerprintOfParts(QStringList parts);
// The facts dated in [start, end), in list order.
StatsFactList factsInWindow(const StatsFactList& meetings, const QDateTime& start, const QDateTime& end);

// The numbers of the week holding `date` worked out from facts alone: every field of `stats`
// but `topProjects`, which needs the project records; `projectMeetingCounts` gives the week's
// meetings per project for `topProjectsOf`; `weekFingerprint` is the fingerprint of the week's
// meetings. Safe to call on any thread.
struct FactStats {
    WeeklyHeadlineStats stats;
    // Whether the week was compared with the seven days before it (always, but for a date the
    // calendar cannot step back from): only then are the ranked lists and the days filled, and
    // only then does `topProjectsOf` give the leading projects.
    bool isCompared = false;
    QHash<QUuid, qint64> projectMeetingCounts;
    QString weekFingerprint;
};
FactStats factStats(const QDateTime& date, const StatsFactList& meetings);
// The leading projects (as `topProjects`) from the week's meetings per project.
QList<ProjectStat> topProjectsOf(const QHash<QUuid, qint64>& weekCounts, const ProjectList& allProjects);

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
