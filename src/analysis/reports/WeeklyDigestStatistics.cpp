#include "analysis/reports/WeeklyDigestStatistics.h"

#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Text.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tanvo::weekly {

using namespace tanvo::reports;

MeetingMinutes minutesOf(const Meeting& meeting)
{
    if (const auto duration = meeting.audioDuration())
        return {qint64(std::trunc(*duration / 60.0)), true};
    const auto start = meeting.startTime();
    const auto end = meeting.endTime();
    if (start && end && *end > *start)
        return {start->secsTo(*end) / 60, false};
    return {};
}

MeetingList meetingsInWindow(const MeetingList& meetings, const QDateTime& start, const QDateTime& end)
{
    // The bounds are local times: compared as they are, each comparison turned them into
    // instants again (a time-zone lookup each, twice a meeting over thousands of meetings).
    // Valid times are compared as instants, as QDateTime compares them.
    const bool bounded = start.isValid() && end.isValid();
    const qint64 startMs = bounded ? start.toMSecsSinceEpoch() : 0;
    const qint64 endMs = bounded ? end.toMSecsSinceEpoch() : 0;
    MeetingList selected;
    for (const auto& meeting : meetings) {
        const QDateTime date = meetingDate(*meeting);
        bool inWindow = false;
        if (bounded && date.isValid()) {
            const qint64 ms = date.toMSecsSinceEpoch();
            inWindow = ms >= startMs && ms < endMs;
        } else {
            inWindow = isInWindow(date, start, end);
        }
        if (inWindow)
            selected.append(meeting);
    }
    return selected;
}

namespace {

// Counted names ordered by count (higher first), then by plain text order of the name.
QList<std::pair<QString, qint64>> rankedCounts(const QHash<QString, qint64>& counts, qsizetype limit)
{
    QList<std::pair<QString, qint64>> rows;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        rows.append({it.key(), it.value()});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return plainTextLess(a.first, b.first);
    });
    if (rows.size() > limit)
        rows.resize(limit);
    return rows;
}

}  // namespace

WeeklyHeadlineStats weekStats(const QDateTime& weekStart, const MeetingList& weekMeetings)
{
    WeeklyHeadlineStats stats;
    stats.weekStart = weekStart;
    stats.weekEnd = isoWeekEnd(weekStart);
    stats.meetingCount = weekMeetings.size();
    QHash<QString, qint64> topicCounts;
    for (const auto& meeting : weekMeetings) {
        const MeetingMinutes minutes = minutesOf(*meeting);
        stats.totalMinutes += minutes.minutes;
        if (minutes.isRecorded)
            stats.recordedMinutes += minutes.minutes;
        stats.decisionCount += meeting->decisions().size();
        for (const ActionItem& item : meeting->actionItems())
            ++(item.isCompleted ? stats.completedActionItems : stats.openActionItems);
        for (const KeyTopic& topic : meeting->keyTopics())
            ++topicCounts[topic.title];
    }
    for (const auto& [title, count] : rankedCounts(topicCounts, 5))
        stats.topTopics.append(title);
    return stats;
}

QList<DailyActivity> dailyDistribution(const QDateTime& weekStart, const MeetingList& weekMeetings)
{
    QList<DailyActivity> days;
    for (int offset = 0; offset < 7; ++offset) {
        const QDateTime day = addCalendarDays(weekStart, offset);
        if (day.isValid())
            days.append({day, 0, 0});
    }
    // The local midnights that bound the days, worked out once: a meeting's day is found by its
    // instant, not by turning each meeting's time to local time (a time-zone lookup each).
    // Invalid times keep the day arithmetic.
    std::vector<qint64> bounds;
    const QDate firstDay = weekStart.isValid() ? weekStart.toLocalTime().date() : QDate();
    for (int offset = 0; firstDay.isValid() && offset <= 7; ++offset) {
        const QDateTime midnight(firstDay.addDays(offset), QTime(0, 0), Qt::LocalTime);
        if (!midnight.isValid()) {
            bounds.clear();
            break;
        }
        bounds.push_back(midnight.toMSecsSinceEpoch());
    }
    for (const auto& meeting : weekMeetings) {
        const QDateTime date = meetingDate(*meeting);
        qint64 index = -1;
        if (bounds.size() == 8 && date.isValid()) {
            const qint64 ms = date.toMSecsSinceEpoch();
            if (ms >= bounds.front())
                index = qint64(std::upper_bound(bounds.begin(), bounds.end(), ms) - bounds.begin()) - 1;
        } else {
            index = calendarDaysBetween(weekStart, date);
        }
        if (index < 0 || index >= days.size())
            continue;
        days[index].meetingCount += 1;
        days[index].minutes += minutesOf(*meeting).minutes;
    }
    return days;
}

QList<PersonStat> topPeople(const MeetingList& weekMeetings)
{
    QHash<QString, qint64> counts;
    for (const auto& meeting : weekMeetings) {
        QSet<QString> seen;
        for (const QString& raw : meeting->participants()) {
            const QString name = Text::trimmed(raw);
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                ++counts[name];
            }
        }
    }
    QList<PersonStat> people;
    for (const auto& [name, count] : rankedCounts(counts, 5))
        people.append({name, count});
    return people;
}

QList<ProjectStat> topProjects(const MeetingList& weekMeetings, const ProjectList& allProjects)
{
    QHash<QUuid, qint64> counts;
    for (const auto& meeting : weekMeetings) {
        if (const auto projectId = meeting->projectId())
            ++counts[*projectId];
    }
    ProjectList kept;
    for (const auto& project : allProjects) {
        const auto status = projectStatusFromRaw(project->statusRaw());
        if (!status || *status == ProjectStatus::planning || *status == ProjectStatus::active ||
            *status == ProjectStatus::onHold)
            kept.append(project);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
        const qint64 left = counts.value(a->id()), right = counts.value(b->id());
        if (left != right)
            return left > right;
        if (a->isFavorite() != b->isFavorite())
            return a->isFavorite();
        if (a->updatedAt() != b->updatedAt())
            return a->updatedAt() > b->updatedAt();
        return localizedStandardCompare(a->name(), b->name()) < 0;
    });
    QList<ProjectStat> rows;
    for (const auto& project : kept.mid(0, 5))
        rows.append({project->id(), project->name(), project->colorHex(), counts.value(project->id())});
    return rows;
}

WeeklyHeadlineStats stats(const QDateTime& date, const MeetingList& meetings, const ProjectList& allProjects)
{
    const QDateTime weekStart = isoWeekStart(date);
    const QDateTime weekEnd = isoWeekEnd(weekStart);
    const QDateTime priorStart = addCalendarDays(weekStart, -7);
    const bool hasPrior = priorStart.isValid() && priorStart != weekStart;
    // One pass over every meeting for both weeks, then each week taken from those.
    const MeetingList bothWeeks = hasPrior ? meetingsInWindow(meetings, priorStart, weekEnd) : meetings;
    const MeetingList thisWeek = meetingsInWindow(bothWeeks, weekStart, weekEnd);
    WeeklyHeadlineStats result = weekStats(weekStart, thisWeek);
    if (!hasPrior)
        return result;
    const WeeklyHeadlineStats prior = weekStats(priorStart, meetingsInWindow(bothWeeks, priorStart, weekStart));
    result.weekOverWeek = {result.meetingCount - prior.meetingCount, result.totalMinutes - prior.totalMinutes,
                           result.recordedMinutes - prior.recordedMinutes, result.decisionCount - prior.decisionCount,
                           result.openActionItems - prior.openActionItems};
    result.dailyDistribution = dailyDistribution(weekStart, thisWeek);
    result.topPeople = topPeople(thisWeek);
    result.topProjects = topProjects(thisWeek, allProjects);
    return result;
}

}  // namespace tanvo::weekly
