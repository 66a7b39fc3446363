/*
 * Decides which meetings and notes a chat may draw on, and builds the scope picker's entries and
 * the count texts from the same records. The meeting filter and the picker's counts start from
 * candidateMeetings, which leaves out the action items inbox. One rule, isSameMeetingSeries,
 * serves both the meeting scope and the picker's grouping, so changing it affects both. The
 * functions keep no state; the filters preserve the order of the records, and sorting is done
 * separately.
 */
#include "views/chat/ChatScope.h"

#include "integrations/ExportSupport.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace tanvo {

// Gives the identifier only to the list of its own kind, so a chosen project is not reported as a
// selected client. Without a kind no list gets one.
std::optional<QUuid> ChatScope::selectedID(Kind other) const
{
    if (kind == other)
        return id;
    return std::nullopt;
}

namespace ChatScopeContext {

namespace {

QList<std::shared_ptr<Meeting>> candidateMeetings(const ChatRecords& records)
{
    QList<std::shared_ptr<Meeting>> candidates;
    for (const auto& meeting : records.meetings) {
        // The settings key is read afresh for every meeting.
        if (!ActionItemsInbox::isActionItemsInboxMeeting(*meeting))
            candidates.append(meeting);
    }
    return candidates;
}

QString plural(qsizetype count, const QString& noun)
{
    return Text::countedNoun(count, noun);
}

QSet<QString> lowerCasedParticipants(const Meeting& meeting)
{
    QSet<QString> names;
    for (const QString& name : meeting.participants())
        names.insert(Text::lowercased(name));
    return names;
}

}  // namespace

QList<std::shared_ptr<Meeting>> scopedMeetings(const ChatRecords& records, const ChatScope& scope)
{
    const QList<std::shared_ptr<Meeting>> candidates = candidateMeetings(records);
    if (scope.isNone())
        return candidates;
    QList<std::shared_ptr<Meeting>> result;
    switch (*scope.kind) {
    case ChatScope::Kind::client:
        for (const auto& meeting : candidates) {
            if (meeting->clientId() == scope.id)
                result.append(meeting);
        }
        break;
    case ChatScope::Kind::project:
        for (const auto& meeting : candidates) {
            if (meeting->projectId() == scope.id)
                result.append(meeting);
        }
        break;
    case ChatScope::Kind::meeting: {
        // The anchor is sought among the candidates, so a scope on the inbox meeting or on one no
        // longer in the records gives an empty list rather than all meetings.
        const auto anchor = std::find_if(candidates.begin(), candidates.end(), [&](const auto& m) { return m->id() == scope.id; });
        if (anchor == candidates.end())
            break;
        for (const auto& meeting : candidates) {
            // The anchor passes this test by its own identifier, so it is part of the result.
            if (isSameMeetingSeries(**anchor, *meeting))
                result.append(meeting);
        }
        break;
    }
    }
    return result;
}

QList<std::shared_ptr<MosswickNote>> scopedNotes(const ChatRecords& records, const ChatScope& scope)
{
    if (scope.isNone())
        return records.notes;
    QList<std::shared_ptr<MosswickNote>> result;
    // A meeting scope takes no notes. Returning here also leaves only client and project for the
    // choice of link below.
    if (scope.kind == ChatScope::Kind::meeting)
        return result;
    for (const auto& note : records.notes) {
        const auto link = scope.kind == ChatScope::Kind::client ? note->clientId() : note->projectId();
        if (link == scope.id)
            result.append(note);
    }
    return result;
}

QSet<QUuid> scopedMeetingIDs(const ChatRecords& records, const ChatScope& scope)
{
    QSet<QUuid> ids;
    for (const auto& meeting : scopedMeetings(records, scope))
        ids.insert(meeting->id());
    return ids;
}

QString normalizedSeriesKey(const QString& title)
{
    QString lower = Text::lowercased(title);
    // Whatever is not an ASCII letter, digit or space becomes a space, and the split and join then
    // collapse the runs: "Weekly Sync – #12" gives "weekly sync 12". A title without a single
    // ASCII letter or digit gives an empty key, which isSameMeetingSeries does not match by name.
    for (QChar& c : lower) {
        const ushort code = c.unicode();
        const bool kept = (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') || code == ' ';
        if (!kept)
            c = QLatin1Char(' ');
    }
    return lower.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

bool isGenericSeriesTitle(const QString& key)
{
    static const QSet<QString> generic{
        QStringLiteral("meeting"), QStringLiteral("call"),    QStringLiteral("sync"),   QStringLiteral("standup"),
        QStringLiteral("daily"),   QStringLiteral("weekly"),  QStringLiteral("monthly"), QStringLiteral("review"),
        QStringLiteral("checkin"), QStringLiteral("huddle"),  QStringLiteral("untitled"), QStringLiteral("event"),
    };
    // Only a key of exactly one word can be generic: "weekly" is, "weekly sync" is not. The words
    // are compared in lower case, so the argument has to be a normalized key.
    const QStringList words = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() == 1 && generic.contains(words.first());
}

// Tries the firm links first, which are identifier, recurring group and calendar event, and falls
// back on the name together with the participants. The match does not carry over: A matching B and
// B matching C does not make A match C, so the choice of anchor matters.
bool isSameMeetingSeries(const Meeting& anchor, const Meeting& candidate)
{
    if (anchor.id() == candidate.id())
        return true;
    // Both groups must be present, as two absent ones would compare equal and join unrelated
    // meetings. The empty check on the calendar event below has the same purpose.
    if (anchor.recurringGroupId() && candidate.recurringGroupId() && anchor.recurringGroupId() == candidate.recurringGroupId())
        return true;
    if (!anchor.calendarEventId().isEmpty() && anchor.calendarEventId() == candidate.calendarEventId())
        return true;
    const auto keyOf = [](const Meeting& meeting) {
        return normalizedSeriesKey(meeting.recurringGroupName().isEmpty() ? meeting.title() : meeting.recurringGroupName());
    };
    const QString anchorKey = keyOf(anchor);
    // Two empty keys would be equal, so an empty one is refused before the comparison.
    if (anchorKey.isEmpty() || anchorKey != keyOf(candidate))
        return false;
    const QSet<QString> anchorNames = lowerCasedParticipants(anchor);
    const QSet<QString> candidateNames = lowerCasedParticipants(candidate);
    // With no participants on one side the name alone has to decide, which is allowed only if it
    // is not generic. Both keys are equal at this point, so testing one is enough.
    if (anchorNames.isEmpty() || candidateNames.isEmpty())
        return !isGenericSeriesTitle(anchorKey);
    const qsizetype shared = QSet<QString>(anchorNames).intersect(candidateNames).size();
    // The overlap is measured against the smaller group, which the check above keeps from being
    // zero. One shared name between groups of 4 and 2 gives 1/2 and matches; between groups of 4
    // and 3 it gives 1/3 and does not.
    return double(shared) / double(std::min(anchorNames.size(), candidateNames.size())) >= 0.5;
}

std::optional<QString> scopeTitle(const ChatRecords& records, const ChatScope& scope)
{
    if (scope.isNone())
        return std::nullopt;
    switch (*scope.kind) {
    case ChatScope::Kind::client:
        for (const auto& client : records.clients) {
            if (client->id() == scope.id)
                return client->displayName();
        }
        break;
    case ChatScope::Kind::project:
        for (const auto& project : records.projects) {
            if (project->id() == scope.id)
                return project->name().isEmpty() ? QStringLiteral("Untitled project") : project->name();
        }
        break;
    case ChatScope::Kind::meeting:
        // This lookup keeps the inbox meeting.
        for (const auto& meeting : records.meetings) {
            if (meeting->id() == scope.id)
                return meeting->title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting->title();
        }
        break;
    }
    return std::nullopt;
}

std::optional<QString> scopeContextSummary(const ChatRecords& records, const ChatScope& scope)
{
    const auto meetings = scopedMeetings(records, scope);
    const auto notes = scopedNotes(records, scope);
    qsizetype openTasks = 0;
    for (const auto& meeting : meetings)
        openTasks += openTaskCount(meeting->actionItems());
    return contextSummaryOf(meetings.size(), notes.size(), openTasks, !scope.isNone());
}

qsizetype openTaskCount(const QList<ActionItem>& items)
{
    return std::count_if(items.begin(), items.end(), [](const ActionItem& item) { return !item.isCompleted; });
}

std::optional<QString> contextSummaryOf(qsizetype meetingCount, qsizetype noteCount, qsizetype openTasks, bool hasScope)
{
    // Open tasks need no test here, since they are counted from the meetings. An empty scope is
    // reported, while an empty store without a scope yields no text.
    if (meetingCount == 0 && noteCount == 0) {
        if (!hasScope)
            return std::nullopt;
        return QStringLiteral("0 sources in scope");
    }
    QStringList parts;
    if (meetingCount > 0)
        parts.append(plural(meetingCount, QStringLiteral("meeting")));
    if (noteCount > 0)
        parts.append(plural(noteCount, QStringLiteral("note")));
    if (openTasks > 0)
        parts.append(plural(openTasks, QStringLiteral("open task")));
    return parts.join(QStringLiteral(" · ")) + QStringLiteral(" in context");
}

bool precedesByScalarValues(const QString& a, const QString& b)
{
    // Comparing QStrings directly would go by UTF-16 units, where an emoji such as U+1F600 begins
    // with D83D and sorts before U+FF21. As full code points it sorts after it.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QDateTime meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

void sortMeetingsNewestFirst(QList<std::shared_ptr<Meeting>>& meetings)
{
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const auto& a, const auto& b) { return meetingDate(*a) > meetingDate(*b); });
}

void sortScopeOptionsByKey(QList<ChatScopeOption>& options)
{
    std::stable_sort(options.begin(), options.end(),
                     [](const ChatScopeOption& a, const ChatScopeOption& b) { return precedesByScalarValues(a.sortKey, b.sortKey); });
}

void sortOpenItemsByDueDate(QList<OpenItemRef>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const OpenItemRef& a, const OpenItemRef& b) {
        // Dated items come before undated ones. Two undated items compare as equal, so the stable
        // sort leaves them in their incoming order.
        if (a.item.dueDate && !b.item.dueDate)
            return true;
        return a.item.dueDate && b.item.dueDate && *a.item.dueDate < *b.item.dueDate;
    });
}

QString meetingCountText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No meetings");
    return plural(count, QStringLiteral("meeting"));
}

QList<ChatScopeOption> clientScopeOptions(const ChatRecords& records)
{
    QHash<QUuid, qsizetype> counts;
    for (const auto& meeting : candidateMeetings(records)) {
        if (const auto client = meeting->clientId())
            ++counts[*client];
    }
    QList<ChatScopeOption> options;
    for (const auto& client : records.clients) {
        const QString title = client->displayName();
        // A client without meetings is still offered: value() returns 0 for a missing key, which
        // reads "No meetings".
        options.append({client->id(), title, meetingCountText(counts.value(client->id())), QStringLiteral("person.crop.circle"),
                        Text::lowercased(title)});
    }
    sortScopeOptionsByKey(options);
    return options;
}

QList<ChatScopeOption> projectScopeOptions(const ChatRecords& records)
{
    QHash<QUuid, qsizetype> counts;
    for (const auto& meeting : candidateMeetings(records)) {
        if (const auto project = meeting->projectId())
            ++counts[*project];
    }
    QList<ChatScopeOption> options;
    for (const auto& project : records.projects) {
        const QString title = project->name().isEmpty() ? QStringLiteral("Untitled project") : project->name();
        // The sort key comes from the title shown, so unnamed projects are sorted under "untitled
        // project".
        options.append({project->id(), title, meetingCountText(counts.value(project->id())), QStringLiteral("folder"),
                        Text::lowercased(title)});
    }
    sortScopeOptionsByKey(options);
    return options;
}

QList<ChatScopeOption> meetingSeriesScopeOptions(const ChatRecords& records)
{
    QList<std::shared_ptr<Meeting>> meetings = candidateMeetings(records);
    // Grouping depends on this order: the first member of each group is then its newest, and
    // supplies the option's identifier, title and date.
    sortMeetingsNewestFirst(meetings);
    QList<QList<std::shared_ptr<Meeting>>> series;
    for (const auto& meeting : meetings) {
        // Each meeting is compared with the newest member of a group only, and joins the first
        // group that matches, so it is counted once.
        auto group = std::find_if(series.begin(), series.end(),
                                  [&](const auto& members) { return isSameMeetingSeries(*members.first(), *meeting); });
        if (group == series.end())
            series.append({meeting});
        else
            group->append(meeting);
    }
    QList<ChatScopeOption> options;
    for (const auto& members : series) {
        const Meeting& newest = *members.first();
        const QString title = newest.title().isEmpty() ? QStringLiteral("Untitled meeting") : newest.title();
        const QString date = ExportSupport::mediumDate(meetingDate(newest));
        const bool single = members.size() == 1;
        options.append({newest.id(), title,
                        single ? date
                               : QStringLiteral("Series · ") + QString::number(members.size()) + QStringLiteral(" occurrences · most recent ") + date,
                        single ? QStringLiteral("calendar") : QStringLiteral("calendar.badge.clock"), Text::lowercased(title)});
    }
    // Unlike the client and project options these are not sorted by title; the groups stay in the
    // order of their newest meetings.
    return options;
}

}  // namespace ChatScopeContext

}  // namespace tanvo
