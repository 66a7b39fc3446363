#pragma once

// How a meeting relates to the earlier meetings of its recurring thread, as the delta digest and
// the series story read it: the relatedness rule (same recurring series, same calendar event, or
// the same normalised title with overlapping participants), the previous instance, and the
// comparison of a meeting with its previous one. Works on the meetings it is given or fetches
// from a data context; changes nothing.

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;
struct ActionItem;
struct Decision;

namespace continuity {

using MeetingList = QList<std::shared_ptr<Meeting>>;

// Every meeting of the context, newest first (start time descending, meetings without one after
// those with one, then creation time descending); nothing without a context or when the fetch fails.
std::optional<MeetingList> allMeetingsNewestFirst(DataContext* context);

// Lower-cased, every character other than a-z, 0-9 and space made a space, words joined by one space.
QString normalizedTitle(const QString& title);
// Whether `candidate` belongs to the thread of `meeting` (the first deciding rule wins).
bool isRelated(const Meeting& meeting, const Meeting& candidate);
// Every meeting of `newestFirst` related to `meeting` (itself included when related), in that order.
MeetingList priorInstances(const Meeting& meeting, const MeetingList& newestFirst);
// The newest related meeting dated before `meeting` and more than 120 seconds away from it.
std::shared_ptr<Meeting> previousMeeting(const Meeting& meeting, const MeetingList& newestFirst);

QList<ActionItem> resolvedItems(const Meeting& current, const Meeting& previous);
QList<ActionItem> stillOpenItems(const Meeting& current, const Meeting& previous);
QList<ActionItem> newActionItems(const Meeting& current, const Meeting& previous);
QList<Decision> newDecisions(const Meeting& current, const Meeting& previous);
QStringList joinedParticipants(const Meeting& current, const Meeting& previous);
QStringList droppedParticipants(const Meeting& current, const Meeting& previous);
QStringList newTopics(const Meeting& current, const Meeting& previous);
std::optional<qint64> daysSincePrevious(const Meeting& current, const Meeting& previous);

}  // namespace continuity
}  // namespace tanvo
