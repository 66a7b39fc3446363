/*
 * Decides which meetings form one thread and what changed between two of them. A caller fetches
 * the sorted list once and passes it to `priorInstances` or `previousMeeting`, which both filter
 * it with `isRelated`; the pair of current and previous meeting then goes to the comparison
 * functions. These match items, decisions, topics and people by lower-cased text alone, so a
 * reworded entry counts as a different one. No state is kept between calls.
 */
#include "analysis/reports/SeriesContinuity.h"

#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "platform/Text.h"
#include "store/DataContext.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tanvo::continuity {

using reports::meetingDate;

std::optional<MeetingList> allMeetingsNewestFirst(DataContext* context)
{
    if (!context)
        return std::nullopt;
    MeetingList meetings;
    try {
        meetings = context->fetch<Meeting>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Creation time decides only when both start times are equal or both are missing. The sort is
    // stable, so meetings that tie on everything stay in fetch order.
    std::stable_sort(meetings.begin(), meetings.end(), [](const auto& a, const auto& b) {
        const auto left = a->startTime(), right = b->startTime();
        if (left.has_value() != right.has_value())
            return left.has_value();
        if (left && *left != *right)
            return *left > *right;
        return a->createdAt() > b->createdAt();
    });
    return meetings;
}

QString normalizedTitle(const QString& title)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9 ]"));
    // Lower-casing must come first, since the pattern would turn capitals into spaces. "Sync:
    // Q3/Plan" becomes "sync  q3 plan" and then "sync q3 plan". A title without any a-z letter or
    // digit ends up empty.
    QString text = Text::lowercased(title);
    text.replace(other, QStringLiteral(" "));
    return text.simplified();
}

namespace {

QSet<QString> lowerParticipants(const Meeting& meeting)
{
    QSet<QString> names;
    for (const QString& name : meeting.participants())
        names.insert(Text::lowercased(name));
    return names;
}

bool isGenericTitle(const QString& normalized)
{
    static const QSet<QString> generic{
        QStringLiteral("meeting"), QStringLiteral("call"),    QStringLiteral("sync"),   QStringLiteral("standup"),
        QStringLiteral("daily"),   QStringLiteral("weekly"),  QStringLiteral("monthly"), QStringLiteral("review"),
        QStringLiteral("checkin"), QStringLiteral("huddle"),  QStringLiteral("untitled"), QStringLiteral("event")};
    // Compares the whole title: "weekly" is generic, "weekly budget" is not.
    return generic.contains(normalized);
}

QSet<QString> lowerDescriptions(const QList<ActionItem>& items, std::optional<bool> completed)
{
    QSet<QString> texts;
    for (const ActionItem& item : items) {
        // Without a `completed` value items of both states are taken. Equal texts collapse into
        // one entry of the set.
        if (!completed || item.isCompleted == *completed)
            texts.insert(Text::lowercased(item.description));
    }
    return texts;
}

QStringList sortedDifference(const QSet<QString>& from, const QSet<QString>& minus)
{
    QStringList names;
    for (const QString& name : from) {
        if (!minus.contains(name))
            names << name;
    }
    // A `QSet` has no dependable iteration order, so the sort is what makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool isRelated(const Meeting& meeting, const Meeting& candidate)
{
    const auto group = meeting.recurringGroupId(), otherGroup = candidate.recurringGroupId();
    // Equal group ids settle the matter, but different or missing ones do not rule the pair out;
    // the event id and then the title are still tried.
    if (group && otherGroup && *group == *otherGroup)
        return true;
    if (!meeting.calendarEventId().isEmpty() && meeting.calendarEventId() == candidate.calendarEventId())
        return true;
    const QString title = normalizedTitle(meeting.title());
    if (title.isEmpty() || title != normalizedTitle(candidate.title()))
        return false;
    const QSet<QString> mine = lowerParticipants(meeting), theirs = lowerParticipants(candidate);
    // With no people to compare on one side, the title alone must carry the match, so a generic
    // one is refused. This return also keeps the divisor below from being zero.
    if (mine.isEmpty() || theirs.isEmpty())
        return !isGenericTitle(title);
    // The share is taken of the smaller group: sets of 6 and 2 with 1 name in common give 1/2 and
    // are related, sets of 6 and 3 with 1 in common give 1/3 and are not. `intersect` changes the
    // set it is called on, hence the copy of `mine`.
    const qsizetype shared = QSet<QString>(mine).intersect(theirs).size();
    return double(shared) / double(std::min(mine.size(), theirs.size())) >= 0.5;
}

MeetingList priorInstances(const Meeting& meeting, const MeetingList& newestFirst)
{
    MeetingList related;
    for (const auto& candidate : newestFirst) {
        // Dates are not compared, so related meetings later than `meeting` are kept too.
        if (isRelated(meeting, *candidate))
            related.append(candidate);
    }
    return related;
}

std::shared_ptr<Meeting> previousMeeting(const Meeting& meeting, const MeetingList& newestFirst)
{
    const QDateTime date = meetingDate(meeting);
    for (const auto& candidate : newestFirst) {
        if (candidate->id() == meeting.id())
            continue;
        const QDateTime other = meetingDate(*candidate);
        // The first hit is returned, so the result depends on the list being newest first. A
        // candidate exactly 120 seconds earlier is skipped, one 121 seconds earlier qualifies. The
        // date tests come before the costlier relatedness test.
        if (other < date && other.secsTo(date) > 120 && isRelated(meeting, *candidate))
            return candidate;
    }
    return nullptr;
}

QList<ActionItem> resolvedItems(const Meeting& current, const Meeting& previous)
{
    const QSet<QString> done = lowerDescriptions(current.actionItems(), true);
    QList<ActionItem> items;
    for (const ActionItem& item : previous.actionItems()) {
        // The item returned is the previous meeting's copy, so it still reads as not completed. An
        // item that the current meeting no longer lists counts neither as resolved here nor as
        // open in `stillOpenItems`.
        if (!item.isCompleted && done.contains(Text::lowercased(item.description)))
            items.append(item);
    }
    return items;
}

QList<ActionItem> stillOpenItems(const Meeting& current, const Meeting& previous)
{
    const QSet<QString> open = lowerDescriptions(current.actionItems(), false);
    QList<ActionItem> items;
    for (const ActionItem& item : previous.actionItems()) {
        if (!item.isCompleted && open.contains(Text::lowercased(item.description)))
            items.append(item);
    }
    return items;
}

QList<ActionItem> newActionItems(const Meeting& current, const Meeting& previous)
{
    // Completed items of the previous meeting count as known too, so an old task that is listed
    // again is not reported as new.
    const QSet<QString> before = lowerDescriptions(previous.actionItems(), std::nullopt);
    QList<ActionItem> items;
    for (const ActionItem& item : current.actionItems()) {
        if (!before.contains(Text::lowercased(item.description)))
            items.append(item);
    }
    return items;
}

QList<Decision> newDecisions(const Meeting& current, const Meeting& previous)
{
    QSet<QString> before;
    for (const Decision& decision : previous.decisions())
        before.insert(Text::lowercased(decision.description));
    QList<Decision> decisions;
    for (const Decision& decision : current.decisions()) {
        if (!before.contains(Text::lowercased(decision.description)))
            decisions.append(decision);
    }
    return decisions;
}

QStringList joinedParticipants(const Meeting& current, const Meeting& previous)
{
    // The names come back lower-cased, because the sets hold only that form; `droppedParticipants`
    // swaps the two sides.
    return sortedDifference(lowerParticipants(current), lowerParticipants(previous));
}

QStringList droppedParticipants(const Meeting& current, const Meeting& previous)
{
    return sortedDifference(lowerParticipants(previous), lowerParticipants(current));
}

QStringList newTopics(const Meeting& current, const Meeting& previous)
{
    QSet<QString> before;
    for (const KeyTopic& topic : previous.keyTopics())
        before.insert(Text::lowercased(topic.title));
    QStringList topics;
    for (const KeyTopic& topic : current.keyTopics()) {
        // Only the comparison is lower-cased; the topic keeps its own spelling and its place in
        // the meeting's order.
        if (!before.contains(Text::lowercased(topic.title)))
            topics << topic.title;
    }
    return topics;
}

std::optional<qint64> daysSincePrevious(const Meeting& current, const Meeting& previous)
{
    const QDateTime from = meetingDate(previous), to = meetingDate(current);
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    return reports::wholeDaysBetween(from, to);
}

}  // namespace tanvo::continuity
