/*
 * Computes the weekly numbers: totals, differences from the week before, meetings per day, and the
 * leading topics, people and projects. Each meeting is first reduced to a `MeetingStatsFacts`,
 * taken from a live record or from a row of stored values, and the calculations then read only
 * those facts. `statsOfFacts` joins the steps: it finds the week, selects the meetings of both
 * weeks, sums each and subtracts. Projects come last and separately, because ranking them needs
 * the project list as well as the meeting counts. The functions that take meeting lists convert
 * them and call the same calculations, so both routes give the same numbers.
 */
#include "analysis/reports/WeeklyDigestStatistics.h"

#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Ids.h"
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

// A stored audio duration wins over the start and end times, even when it is 0, and marks the
// minutes as recorded. Partial minutes are dropped: 119.9 seconds give 1.
MeetingMinutes minutesOf(const Meeting& meeting)
{
    if (const auto duration = meeting.audioDuration())
        return {qint64(std::trunc(*duration / 60.0)), true};
    const auto start = meeting.startTime();
    const auto end = meeting.endTime();
    // The end must lie after the start, so the difference cannot be negative. 2730 seconds give 45
    // whole minutes, not marked as recorded.
    if (start && end && *end > *start)
        return {start->secsTo(*end) / 60, false};
    return {};
}

namespace {

// The length of a UUID's canonical text.
constexpr qsizetype uuidTextLength = 36;

// Whether a date (and its milliseconds) lies in [start, end). The bounds are local times:
// compared as they are, each comparison turned them into instants again (a time-zone lookup
// each, twice a meeting over thousands of meetings). Valid times are compared as instants, as
// QDateTime compares them.
struct Window {
    Window(const QDateTime& start, const QDateTime& end)
        : start(start), end(end), bounded(start.isValid() && end.isValid()),
          startMs(bounded ? start.toMSecsSinceEpoch() : 0), endMs(bounded ? end.toMSecsSinceEpoch() : 0)
    {
    }
    // `dateMs` must be the instant of `date`; it is read only when `date` is valid, so callers may
    // pass 0 for an invalid one. With an invalid date or bound, `isInWindow` decides.
    bool takes(const QDateTime& date, qint64 dateMs) const
    {
        if (bounded && date.isValid())
            return dateMs >= startMs && dateMs < endMs;
        return isInWindow(date, start, end);
    }
    QDateTime start;
    QDateTime end;
    // Must stay declared before `startMs` and `endMs`: members are initialised in declaration
    // order, and both of their initialisers read it.
    bool bounded;
    qint64 startMs;
    qint64 endMs;
};

}  // namespace

MeetingList meetingsInWindow(const MeetingList& meetings, const QDateTime& start, const QDateTime& end)
{
    const Window window(start, end);
    MeetingList selected;
    for (const auto& meeting : meetings) {
        const QDateTime date = meetingDate(*meeting);
        if (window.takes(date, date.isValid() ? date.toMSecsSinceEpoch() : 0))
            selected.append(meeting);
    }
    return selected;
}

// Uses the instant already kept in the facts, so filtering the same list several times converts no
// date again. The order of the list is kept.
StatsFactList factsInWindow(const StatsFactList& meetings, const QDateTime& start, const QDateTime& end)
{
    const Window window(start, end);
    StatsFactList selected;
    for (const MeetingStatsFacts& facts : meetings) {
        if (window.takes(facts.date, facts.dateMs))
            selected.append(facts);
    }
    return selected;
}

// Four values, starting with the id that `fingerprintOfParts` sorts by: id, update time in whole
// seconds, summary length in graphemes and number of action items. Any other edit shows in the
// fingerprint only through the update time.
QString fingerprintPart(const Meeting& meeting)
{
    return uuidText(meeting.id()) + u':' + roundedUnixSecondsText(meeting.updatedAt()) + u':'
           + QString::number(Text::graphemeCount(meeting.summary())) + u':' + QString::number(meeting.actionItems().size());
}

QString fingerprint(const StatsFactList& meetings)
{
    QStringList parts;
    parts.reserve(meetings.size());
    for (const MeetingStatsFacts& facts : meetings)
        parts.append(facts.fingerprintPart);
    return fingerprintOfParts(std::move(parts));
}

// Sorting makes the result independent of the order the meetings arrive in, so the same set gives
// the same text. Parts with equal ids keep their given order, and an empty list gives an empty
// string.
QString fingerprintOfParts(QStringList parts)
{
    // Each part begins with the meeting's id text, of one length for every id.
    std::stable_sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) {
        return QStringView(a).left(uuidTextLength) < QStringView(b).left(uuidTextLength);
    });
    return parts.join(u'|');
}

MeetingStatsFacts MeetingStatsFacts::of(const Meeting& meeting)
{
    MeetingStatsFacts facts;
    facts.id = meeting.id();
    facts.date = meetingDate(meeting);
    // The 0 is only a filler for an invalid date, not an instant; check `date.isValid()` before
    // reading `dateMs`, as the window test and the daily distribution do.
    facts.dateMs = facts.date.isValid() ? facts.date.toMSecsSinceEpoch() : 0;
    facts.minutes = minutesOf(meeting);
    facts.decisionCount = meeting.decisions().size();
    const QList<ActionItem> items = meeting.actionItems();
    for (const ActionItem& item : items)
        ++(item.isCompleted ? facts.completedActionItems : facts.openActionItems);
    // Titles are kept with their repeats, so a title listed twice in one meeting adds 2 to its
    // topic count.
    for (const KeyTopic& topic : meeting.keyTopics())
        facts.topicTitles.append(topic.title);
    // Unlike topics, a person counts once per meeting: "Ann", " Ann " and an empty entry leave the
    // single name "Ann". The comparison is case-sensitive, so "ann" would be a second person.
    QSet<QString> seen;
    for (const QString& raw : meeting.participants()) {
        const QString name = Text::trimmed(raw);
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            facts.people.append(name);
        }
    }
    facts.projectId = meeting.projectId();
    // The qualifier is needed because inside this member function the plain name means the field,
    // which hides the free function.
    facts.fingerprintPart = weekly::fingerprintPart(meeting);
    return facts;
}

// The order is a contract with `ofStoredValues`, which reads by position: 0 is the id, 1 the
// update time, 11 the summary. Adding or moving a field means changing the indexes there too.
const QStringList& MeetingStatsFacts::storedFields()
{
    static const QStringList fields{QStringLiteral("id"),           QStringLiteral("updatedAt"),         QStringLiteral("createdAt"),
                                    QStringLiteral("startTime"),    QStringLiteral("endTime"),           QStringLiteral("audioDuration"),
                                    QStringLiteral("decisionsJSON"), QStringLiteral("actionItemsJSON"),   QStringLiteral("keyTopicsJSON"),
                                    QStringLiteral("participantsString"), QStringLiteral("projectId"), QStringLiteral("summary")};
    return fields;
}

MeetingStatsFacts MeetingStatsFacts::ofStoredValues(const QVariantList& values)
{
    // A record of its own, outside any context, filled with the stored values: what the facts
    // read of a meeting is then read one way, whatever it was read from.
    const auto present = [&values](int index) {
        // `value()` gives an invalid variant for an index past the end, so a short row reads as
        // absent fields instead of failing.
        const QVariant value = values.value(index);
        return value.isValid() && !value.isNull();
    };
    Meeting meeting;
    meeting.setId(values.value(0).toUuid());
    meeting.setCreatedAt(values.value(2).toDateTime());
    meeting.setStartTime(present(3) ? std::optional(values.value(3).toDateTime()) : std::nullopt);
    meeting.setEndTime(present(4) ? std::optional(values.value(4).toDateTime()) : std::nullopt);
    // Null has to stay absent here: turned into 0.0 it would count as a recording of no length,
    // and `minutesOf` would then ignore the start and end times.
    meeting.setAudioDuration(present(5) ? std::optional(values.value(5).toDouble()) : std::nullopt);
    meeting.setDecisionsJSON(values.value(6).toString());
    meeting.setActionItemsJSON(values.value(7).toString());
    meeting.setKeyTopicsJSON(values.value(8).toString());
    meeting.setParticipantsString(values.value(9).toString());
    meeting.setProjectId(present(10) ? std::optional(values.value(10).toUuid()) : std::nullopt);
    meeting.setSummary(values.value(11).toString());
    // Set last, so the stored time stands whatever the setters above do with it; the fingerprint
    // part depends on it.
    meeting.setUpdatedAt(values.value(1).toDateTime());
    return of(meeting);
}

StatsFactList statsFactsOf(const MeetingList& meetings)
{
    StatsFactList facts;
    facts.reserve(meetings.size());
    for (const auto& meeting : meetings)
        facts.append(MeetingStatsFacts::of(*meeting));
    return facts;
}

namespace {

// Counted names ordered by count (higher first), then by plain text order of the name.
QList<std::pair<QString, qint64>> rankedCounts(const QHash<QString, qint64>& counts, qsizetype limit)
{
    QList<std::pair<QString, qint64>> rows;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        rows.append({it.key(), it.value()});
    // A hash has no fixed order, so the tie-break by name is what makes the ranking repeatable.
    // With b:2, a:2, c:5 and a limit of 2, the rows are c, a.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return plainTextLess(a.first, b.first);
    });
    // The check matters because `resize` also grows a list: three rows with a limit of 5 would
    // gain two empty ones.
    if (rows.size() > limit)
        rows.resize(limit);
    return rows;
}

}  // namespace

namespace {

// Sums the meetings it is given without checking their dates, so the caller filters first. Days,
// people, projects and differences stay unset, which lets the prior week use it for its totals
// alone.
WeeklyHeadlineStats weekStatsOf(const QDateTime& weekStart, const StatsFactList& weekMeetings)
{
    WeeklyHeadlineStats stats;
    stats.weekStart = weekStart;
    stats.weekEnd = isoWeekEnd(weekStart);
    stats.meetingCount = weekMeetings.size();
    QHash<QString, qint64> topicCounts;
    for (const MeetingStatsFacts& meeting : weekMeetings) {
        stats.totalMinutes += meeting.minutes.minutes;
        // Recorded minutes are a part of the total, not an addition to it: 30 recorded and 45
        // scheduled minutes give a total of 75, of which 30 are recorded.
        if (meeting.minutes.isRecorded)
            stats.recordedMinutes += meeting.minutes.minutes;
        stats.decisionCount += meeting.decisionCount;
        stats.completedActionItems += meeting.completedActionItems;
        stats.openActionItems += meeting.openActionItems;
        for (const QString& title : meeting.topicTitles)
            ++topicCounts[title];
    }
    for (const auto& [title, count] : rankedCounts(topicCounts, 5))
        stats.topTopics.append(title);
    return stats;
}

QList<DailyActivity> dailyDistributionOf(const QDateTime& weekStart, const StatsFactList& weekMeetings)
{
    QList<DailyActivity> days;
    for (int offset = 0; offset < 7; ++offset) {
        // Days without meetings keep a row of zeros, so a valid week has a row for each of its
        // seven days.
        const QDateTime day = addCalendarDays(weekStart, offset);
        if (day.isValid())
            days.append({day, 0, 0});
    }
    // The local midnights that bound the days, worked out once: a meeting's day is found by its
    // instant, not by turning each meeting's time to local time (a time-zone lookup each).
    // Invalid times keep the day arithmetic.
    std::vector<qint64> bounds;
    const QDate firstDay = weekStart.isValid() ? weekStart.toLocalTime().date() : QDate();
    // Eight midnights for seven days: the last one closes the seventh day.
    for (int offset = 0; firstDay.isValid() && offset <= 7; ++offset) {
        const QDateTime midnight(firstDay.addDays(offset), QTime(0, 0), Qt::LocalTime);
        // One midnight that does not exist in the local zone discards them all; the size test
        // below then fails and each meeting is placed by day arithmetic.
        if (!midnight.isValid()) {
            bounds.clear();
            break;
        }
        bounds.push_back(midnight.toMSecsSinceEpoch());
    }
    for (const MeetingStatsFacts& meeting : weekMeetings) {
        qint64 index = -1;
        if (bounds.size() == 8 && meeting.date.isValid()) {
            // The first bound later than the instant, less one, is the day. An instant exactly on
            // the second midnight finds bound 2 and gets index 1; one at or after the last bound
            // gets 7. Because the bounds are real midnights, days of 23 or 25 hours work too.
            if (meeting.dateMs >= bounds.front())
                index = qint64(std::upper_bound(bounds.begin(), bounds.end(), meeting.dateMs) - bounds.begin()) - 1;
        } else {
            index = calendarDaysBetween(weekStart, meeting.date);
        }
        // Drops meetings before the week (-1) or after it (7 and up), which can occur when a
        // caller passes an unfiltered list.
        if (index < 0 || index >= days.size())
            continue;
        days[index].meetingCount += 1;
        days[index].minutes += meeting.minutes.minutes;
    }
    return days;
}

QList<PersonStat> topPeopleOf(const StatsFactList& weekMeetings)
{
    QHash<QString, qint64> counts;
    for (const MeetingStatsFacts& meeting : weekMeetings) {
        for (const QString& name : meeting.people)
            ++counts[name];
    }
    QList<PersonStat> people;
    for (const auto& [name, count] : rankedCounts(counts, 5))
        people.append({name, count});
    return people;
}

QHash<QUuid, qint64> projectMeetingCountsOf(const StatsFactList& weekMeetings)
{
    QHash<QUuid, qint64> counts;
    for (const MeetingStatsFacts& meeting : weekMeetings) {
        // Meetings without a project are left out, and a project without meetings has no entry, so
        // look counts up with `value()`, which then gives 0.
        if (meeting.projectId)
            ++counts[*meeting.projectId];
    }
    return counts;
}

enum class WeekFingerprint { leftOut, included };

FactStats statsOfFacts(const QDateTime& date, const StatsFactList& meetings, WeekFingerprint withFingerprint)
{
    const QDateTime weekStart = isoWeekStart(date);
    const QDateTime weekEnd = isoWeekEnd(weekStart);
    const QDateTime priorStart = addCalendarDays(weekStart, -7);
    // There is no prior week when the date arithmetic fails or does not move; the filter below
    // then starts from the full list.
    const bool hasPrior = priorStart.isValid() && priorStart != weekStart;
    // One pass over every meeting for both weeks, then each week taken from those.
    const StatsFactList bothWeeks = hasPrior ? factsInWindow(meetings, priorStart, weekEnd) : meetings;
    const StatsFactList thisWeek = factsInWindow(bothWeeks, weekStart, weekEnd);
    FactStats result;
    result.stats = weekStatsOf(weekStart, thisWeek);
    if (withFingerprint == WeekFingerprint::included)
        result.weekFingerprint = fingerprint(thisWeek);
    // Without a prior week only the week's own totals, topics and requested fingerprint are
    // filled; differences, days, people and project counts are not.
    if (!hasPrior)
        return result;
    result.isCompared = true;
    // `weekStart` ends the prior week and begins this one, so a meeting at exactly that instant
    // counts in this week only.
    const WeeklyHeadlineStats prior = weekStatsOf(priorStart, factsInWindow(bothWeeks, priorStart, weekStart));
    WeeklyHeadlineStats& week = result.stats;
    // Filled by position in the order `WeekDelta` declares its fields. Values can be negative: 4
    // meetings after 6 give -2.
    week.weekOverWeek = {week.meetingCount - prior.meetingCount, week.totalMinutes - prior.totalMinutes,
                         week.recordedMinutes - prior.recordedMinutes, week.decisionCount - prior.decisionCount,
                         week.openActionItems - prior.openActionItems};
    week.dailyDistribution = dailyDistributionOf(weekStart, thisWeek);
    week.topPeople = topPeopleOf(thisWeek);
    result.projectMeetingCounts = projectMeetingCountsOf(thisWeek);
    return result;
}

}  // namespace

// Takes meetings already limited to the week; `weekStart` labels the result and does not filter.
WeeklyHeadlineStats weekStats(const QDateTime& weekStart, const MeetingList& weekMeetings)
{
    return weekStatsOf(weekStart, statsFactsOf(weekMeetings));
}

QList<DailyActivity> dailyDistribution(const QDateTime& weekStart, const MeetingList& weekMeetings)
{
    return dailyDistributionOf(weekStart, statsFactsOf(weekMeetings));
}

QList<PersonStat> topPeople(const MeetingList& weekMeetings)
{
    return topPeopleOf(statsFactsOf(weekMeetings));
}

QList<ProjectStat> topProjects(const MeetingList& weekMeetings, const ProjectList& allProjects)
{
    return topProjectsOf(projectMeetingCountsOf(statsFactsOf(weekMeetings)), allProjects);
}

// Projects without meetings can still take a row, with a count of 0, when fewer than five others
// rank above them.
QList<ProjectStat> topProjectsOf(const QHash<QUuid, qint64>& counts, const ProjectList& allProjects)
{
    ProjectList kept;
    for (const auto& project : allProjects) {
        const auto status = projectStatusFromRaw(project->statusRaw());
        // A status text that is not recognised keeps the project in; only a recognised status
        // other than these three drops it.
        if (!status || *status == ProjectStatus::planning || *status == ProjectStatus::active ||
            *status == ProjectStatus::onHold)
            kept.append(project);
    }
    // Count decides first, then favourite, then the later update, then the name. With A at 2, B at
    // 2 and a favourite, and C at 3, the order is C, B, A.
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

// Leaves `topProjects` empty, since no project list is at hand; it can be filled from
// `projectMeetingCounts` through `topProjectsOf`, as `stats` does.
FactStats factStats(const QDateTime& date, const StatsFactList& meetings)
{
    return statsOfFacts(date, meetings, WeekFingerprint::included);
}

WeeklyHeadlineStats stats(const QDateTime& date, const MeetingList& meetings, const ProjectList& allProjects)
{
    FactStats result = statsOfFacts(date, statsFactsOf(meetings), WeekFingerprint::leftOut);
    // The project counts are filled only when the week was compared with a prior one. Ranking
    // without them would list projects with zeros, so the list stays empty instead.
    if (result.isCompared)
        result.stats.topProjects = topProjectsOf(result.projectMeetingCounts, allProjects);
    return result.stats;
}

}  // namespace tanvo::weekly
