/*
 * Compares one week of meetings, commitments and projects with the seven days before and gathers
 * the differences in a DeltaSnapshot. buildDeltaSnapshot reduces the meetings to
 * DeltaMeetingFacts, pairs them with their previous instances and then fills the snapshot in
 * steps. emptyDeltaSnapshot must come first, because the two add functions read the scope and the
 * week bounds from the snapshot they fill. Those two write separate fields and append without
 * clearing, so each may run only once per snapshot. DeltaMeetingFacts can also be read from a row
 * of stored values, which lets addMeetingChanges work without Meeting objects.
 */
#include "analysis/reports/DeltaSnapshotBuilder.h"

#include "analysis/LocalCalendar.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/ActionItemListScan.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"
#include "store/FetchedValues.h"

#include <QSet>

namespace tanvo {

using namespace tanvo::reports;

// Both bounds are exclusive, so a milestone due exactly at `after` or `before` does not count. One
// without a due date is never due; the check comes first because the comparisons read the
// optional.
bool isOpenAndDue(const ProjectMilestone& milestone, const QDateTime& after, const QDateTime& before)
{
    return milestone.dueDate && *milestone.dueDate > after && *milestone.dueDate < before &&
           milestone.statusRaw != rawValue(MilestoneStatus::completed);
}

namespace {

// The values are matched to the fields of CommitmentRef by position. Several neighbours are plain
// strings, so a change of order there would swap, say, the two persons without a compile error.
CommitmentRef referenceTo(const Commitment& commitment)
{
    return {commitment.id(),          commitment.text(),        commitment.fromPerson(),
            commitment.toPerson(),    commitment.projectId(),   commitment.projectName(),
            commitment.meetingId(),   commitment.meetingTitle()};
}

// Used for live meetings and for stored rows alike, so both routes keep the same two facts per
// item: the text and whether it is done.
QList<DeltaMeetingFacts::Item> itemFacts(const QList<ActionItem>& items)
{
    QList<DeltaMeetingFacts::Item> facts;
    facts.reserve(items.size());
    for (const ActionItem& item : items)
        facts.append({item.description, item.isCompleted});
    return facts;
}

QStringList decisionTexts(const QList<Decision>& decisions)
{
    QStringList texts;
    for (const Decision& decision : decisions)
        texts.append(decision.description);
    return texts;
}

QStringList topicTitles(const QList<KeyTopic>& topics)
{
    QStringList titles;
    for (const KeyTopic& topic : topics)
        titles.append(topic.title);
    return titles;
}

// Prepares one side of a comparison that ignores case. Texts that differ only in case become one
// entry.
QSet<QString> lowercasedSet(const QStringList& texts)
{
    QSet<QString> set;
    for (const QString& text : texts)
        set.insert(Text::lowercased(text));
    return set;
}

// Those of `texts` whose lower-cased form `known` lacks, in order.
QStringList missingFrom(const QStringList& texts, const QSet<QString>& known)
{
    QStringList missing;
    for (const QString& text : texts) {
        // Only the lookup is lower-cased; the text returned keeps its own spelling. With "Send
        // plan" and "Book room" against a set holding "send plan", only "Book room" comes back. A
        // text repeated in the input is repeated in the result.
        if (!known.contains(Text::lowercased(text)))
            missing.append(text);
    }
    return missing;
}

// Unlike missingFrom, this compares names exactly, case included, and drops duplicates. A QSet has
// no dependable order, so the list is sorted to give the same result for the same names.
QStringList sortedDifference(const QStringList& names, const QStringList& others)
{
    QSet<QString> set(names.begin(), names.end());
    set.subtract(QSet<QString>(others.begin(), others.end()));
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// The open items of `previous` with a counterpart in `current` whose completion is `completed`.
QStringList openItemsMatching(const DeltaMeetingFacts& current, const DeltaMeetingFacts& previous, bool completed)
{
    // Items carry no identifier here, so the description, ignoring case, is what links the two
    // meetings. A reworded item finds no counterpart and shows up as a new one instead.
    QSet<QString> counterparts;
    for (const auto& item : current.actionItems) {
        if (item.isCompleted == completed)
            counterparts.insert(Text::lowercased(item.description));
    }
    QStringList matching;
    for (const auto& item : previous.actionItems) {
        // Items already done last time are passed over. An open one missing from the current
        // meeting lands in neither list, and the wording returned is that of the previous meeting.
        if (!item.isCompleted && counterparts.contains(Text::lowercased(item.description)))
            matching.append(item.description);
    }
    return matching;
}

QStringList descriptions(const QList<DeltaMeetingFacts::Item>& items)
{
    QStringList texts;
    for (const auto& item : items)
        texts.append(item.description);
    return texts;
}

}  // namespace

DeltaMeetingFacts DeltaMeetingFacts::of(const Meeting& meeting)
{
    DeltaMeetingFacts facts;
    facts.key = ContinuityKey::of(meeting);
    facts.title = meeting.title();
    facts.updatedAt = meeting.updatedAt();
    facts.projectId = meeting.projectId();
    facts.location = meeting.location();
    facts.actionItems = itemFacts(meeting.actionItems());
    facts.decisions = decisionTexts(meeting.decisions());
    facts.topics = topicTitles(meeting.keyTopics());
    return facts;
}

// The order is a contract with fromValues, which reads by position: a field added or moved here
// must be moved there too. The list is built on the first call, and the reference stays valid
// afterwards.
const QStringList& DeltaMeetingFacts::storedFields()
{
    // The continuity key's fields first, in its order.
    static const QStringList fields = ContinuityKey::storedFields() + QStringList{
        QStringLiteral("updatedAt"),       QStringLiteral("projectId"),     QStringLiteral("location"),
        QStringLiteral("actionItemsJSON"), QStringLiteral("decisionsJSON"), QStringLiteral("keyTopicsJSON")};
    return fields;
}

DeltaMeetingFacts DeltaMeetingFacts::fromValues(const QVariantList& values)
{
    // The key's own fields take the first places, so the rest are counted from here: `first` is
    // updatedAt, `first + 1` projectId, and so on up to `first + 5` for the topics.
    const qsizetype first = ContinuityKey::storedFields().size();
    DeltaMeetingFacts facts;
    facts.key = ContinuityKey::fromValues(values.mid(0, first));
    // The title is taken from among the key's fields, at index 1, so it depends on the order that
    // ContinuityKey::storedFields() gives.
    facts.title = values.value(1).toString();
    facts.updatedAt = values.value(first).toDateTime();
    facts.projectId = optionalUuidValue(values.value(first + 1));
    facts.location = values.value(first + 2).toString();
    // A list that cannot be had from its stored text counts as empty, so the meeting still takes
    // part with its other facts. value() likewise gives an empty QVariant when the row is too
    // short.
    facts.actionItems = itemFacts(readActionItemList(values.value(first + 3).toString()).value_or(QList<ActionItem>()));
    facts.decisions = decisionTexts(decodeJsonList<Decision>(values.value(first + 4).toString()).value_or(QList<Decision>()));
    facts.topics = topicTitles(decodeJsonList<KeyTopic>(values.value(first + 5).toString()).value_or(QList<KeyTopic>()));
    return facts;
}

// `now` serves only to pick the week. Counts start at zero and lists empty, ready for the add
// functions.
DeltaSnapshot emptyDeltaSnapshot(const QDateTime& now, const DeltaScope& scope)
{
    DeltaSnapshot snapshot;
    snapshot.scope = scope;
    snapshot.weekStart = isoWeekStart(now);
    snapshot.weekEnd = isoWeekEnd(snapshot.weekStart);
    return snapshot;
}

// Fills the activity numbers, the rescheduled meetings and the series changes. The pointers in
// `meetings` must be non-null and stay valid during the call; the snapshot keeps none of them.
void addMeetingChanges(DeltaSnapshot& snapshot, const QList<const DeltaMeetingFacts*>& meetings,
                       const DeltaPreviousLookup& previousOf, const std::optional<QUuid>& inboxID, const QDateTime& clock)
{
    const DeltaScope& scope = snapshot.scope;
    const QDateTime& weekStart = snapshot.weekStart;
    const QDateTime& weekEnd = snapshot.weekEnd;
    // The prior window ends where this week starts, so the two lie side by side and the else-if
    // below puts a meeting in at most one of them.
    const QDateTime priorStart = addCalendarDays(weekStart, -7);

    QList<const DeltaMeetingFacts*> inScope, thisWeek, priorWeek;
    for (const DeltaMeetingFacts* meeting : meetings) {
        // The action items inbox is held out of the global scope only. In a project scope the
        // project alone decides, and a meeting without one never matches.
        const bool keep = scope.isGlobal() ? !ActionItemsInbox::isActionItemsInboxMeeting(meeting->id(), meeting->location, inboxID)
                                           : meeting->projectId == scope.projectId();
        if (!keep)
            continue;
        // Kept whatever its date, since the search for rescheduled meetings below goes by the time
        // of the edit and looks for starts that may lie weeks ahead.
        inScope.append(meeting);
        const QDateTime date = meeting->date();
        if (isInWindow(date, weekStart, weekEnd))
            thisWeek.append(meeting);
        else if (isInWindow(date, priorStart, weekStart))
            priorWeek.append(meeting);
    }

    ActivityDelta& activity = snapshot.activity;
    activity.meetingsThisWeek = thisWeek.size();
    // Sizes are signed in Qt, so a quieter week gives a negative number: 5 meetings after 7 make
    // -2.
    activity.meetings = thisWeek.size() - priorWeek.size();
    // This week's sizes are added and the prior week's subtracted in the next loop, which leaves
    // the difference: 4 decisions now and 6 before make -2. Completed items are counted for this
    // week only and are not set against the prior one.
    for (const DeltaMeetingFacts* meeting : thisWeek) {
        activity.decisionsAdded += meeting->decisions.size();
        activity.actionItemsAdded += meeting->actionItems.size();
        for (const auto& item : meeting->actionItems)
            activity.actionItemsClosedThisWeek += item.isCompleted ? 1 : 0;
    }
    for (const DeltaMeetingFacts* meeting : priorWeek) {
        activity.decisionsAdded -= meeting->decisions.size();
        activity.actionItemsAdded -= meeting->actionItems.size();
    }

    for (const DeltaMeetingFacts* meeting : inScope) {
        const QDateTime start = meeting->date();
        const QDateTime& edited = meeting->updatedAt;
        // A move is inferred from times: the last edit falls in this week, comes more than 60
        // seconds after creation, and the start is still ahead of `clock`. A meeting edited 45
        // seconds after it was created is thus left out, as is one edited after exactly 60.
        if (isInWindow(edited, weekStart, weekEnd) && meeting->key.createdAt.msecsTo(edited) > 60'000 && start > clock)
            snapshot.rescheduled.append({meeting->id(), titleOrUntitled(meeting->title), start, edited});
    }

    // Without a lookup the series part is skipped, while the numbers and moves gathered above
    // stand.
    if (!previousOf)
        return;
    for (const DeltaMeetingFacts* meeting : thisWeek) {
        if (const DeltaMeetingFacts* previous = previousOf(*meeting)) {
            // seriesDelta returns nothing when the two instances do not differ in what it
            // compares, so unchanged series leave no entry.
            if (auto delta = seriesDelta(*meeting, *previous))
                snapshot.seriesDeltas.append(std::move(*delta));
        }
    }
}

// Fills the three commitment lists and the project changes. `project` counts only in a project
// scope and `projects` only in the global one.
void addCommitmentAndProjectChanges(DeltaSnapshot& snapshot, const QList<std::shared_ptr<Commitment>>& commitments,
                                    const std::shared_ptr<Project>& project, const QList<std::shared_ptr<Project>>& projects)
{
    const DeltaScope& scope = snapshot.scope;
    const QDateTime& weekStart = snapshot.weekStart;
    const QDateTime& weekEnd = snapshot.weekEnd;
    const QDateTime horizon = addCalendarDays(weekStart, 30);

    const QString broken = rawValue(CommitmentStatus::broken), fulfilled = rawValue(CommitmentStatus::fulfilled);
    for (const auto& commitment : commitments) {
        if (!scope.isGlobal() && commitment->projectId() != scope.projectId())
            continue;
        // A commitment without a resolution time is dated by its last update, so that a broken or
        // fulfilled one can still be placed.
        const QDateTime resolution = commitment->resolvedAt().value_or(commitment->updatedAt());
        // The three tests are independent: a promise made and fulfilled in the same week appears
        // in both lists.
        if (isInWindow(commitment->utteredAt(), weekStart, weekEnd))
            snapshot.newCommitments.append(referenceTo(*commitment));
        if (commitment->statusRaw() == broken && resolution >= weekStart)
            snapshot.brokenCommitments.append(referenceTo(*commitment));
        if (commitment->statusRaw() == fulfilled && resolution >= weekStart)
            snapshot.fulfilledCommitments.append(referenceTo(*commitment));
    }

    // In a project scope with a null project this stays empty, and so do the project changes; the
    // commitments above are still reported.
    QList<std::shared_ptr<Project>> reported;
    if (scope.isGlobal())
        reported = projects;
    else if (project)
        reported = {project};
    ProjectDelta& changes = snapshot.projectChanges;
    const QString closed = rawValue(RiskStatus::closed), completed = rawValue(MilestoneStatus::completed);
    for (const auto& each : reported) {
        for (const ProjectRisk& risk : each->risks()) {
            const bool isClosed = risk.statusRaw == closed;
            // A risk can enter several lists. An open one of high severity created this week is
            // both new and critical, whereas an old one is listed as critical for as long as it
            // stays open.
            if (risk.createdAt >= weekStart && !isClosed)
                changes.newRisks.append(risk);
            if (!isClosed && (risk.severityRaw == rawValue(RiskSeverity::high) ||
                              risk.severityRaw == rawValue(RiskSeverity::critical)))
                changes.criticalOpenRisks.append(risk);
            if (risk.resolvedAt && *risk.resolvedAt >= weekStart)
                changes.resolvedRisks.append(risk);
        }
        for (const ProjectMilestone& milestone : each->milestones()) {
            // Chosen by due date, not by when the milestone was created: for a week starting on 1
            // June the horizon is 1 July, and an open milestone due strictly between the two is
            // taken.
            if (isOpenAndDue(milestone, weekStart, horizon))
                changes.newMilestones.append(milestone);
            if (milestone.statusRaw == completed)
                changes.completedMilestones.append(milestone);
        }
        for (const ProjectDecision& decision : each->manualDecisions()) {
            if (isInWindow(decision.madeAt, weekStart, weekEnd))
                changes.newDecisions.append(decision);
        }
    }
}

// Compares a meeting with its previous instance and returns nothing when all seven lists come out
// empty. The order of the arguments matters: the newer meeting goes first.
std::optional<SeriesDelta> seriesDelta(const DeltaMeetingFacts& meeting, const DeltaMeetingFacts& previous)
{
    SeriesDelta delta;
    delta.meetingId = meeting.id();
    delta.title = titleOrUntitled(meeting.title);
    const QDateTime from = previous.date(), to = meeting.date();
    // Left unset when either date is invalid, so that an unknown gap is not taken for zero days.
    if (from.isValid() && to.isValid())
        delta.daysSincePrevious = int(LocalCalendar::wholeDaysBetween(from, to));
    delta.resolved = openItemsMatching(meeting, previous, true);
    delta.stillOpen = openItemsMatching(meeting, previous, false);
    // Compared with all earlier items, done ones included, so a task closed last time does not
    // come back as new when it is listed again.
    delta.newItems = missingFrom(descriptions(meeting.actionItems), lowercasedSet(descriptions(previous.actionItems)));
    delta.newDecisions = missingFrom(meeting.decisions, lowercasedSet(previous.decisions));
    // One function called with its arguments swapped: names only in the newer meeting have joined,
    // names only in the older one have dropped out.
    delta.joined = sortedDifference(meeting.key.participants, previous.key.participants);
    delta.dropped = sortedDifference(previous.key.participants, meeting.key.participants);
    delta.newTopics = missingFrom(meeting.topics, lowercasedSet(previous.topics));
    // The title and the number of days are not consulted: time passing between two instances is no
    // change in itself.
    if (delta.resolved.isEmpty() && delta.stillOpen.isEmpty() && delta.newItems.isEmpty() && delta.newDecisions.isEmpty()
        && delta.joined.isEmpty() && delta.dropped.isEmpty() && delta.newTopics.isEmpty())
        return std::nullopt;
    return delta;
}

// `now` chooses the week to report, while `clock` decides whether a meeting's start still lies
// ahead.
DeltaSnapshot buildDeltaSnapshot(const QDateTime& now, const DeltaScope& scope, const DeltaSnapshotInputs& inputs,
                                 const QDateTime& clock)
{
    QList<DeltaMeetingFacts> facts;
    facts.reserve(inputs.meetings.size());
    for (const auto& meeting : inputs.meetings)
        facts.append(DeltaMeetingFacts::of(*meeting));
    // Each meeting's previous instance, as the caller found it or as the stored meetings give it.
    QList<std::shared_ptr<Meeting>> previous;
    // Either way `previous` must follow the order of inputs.meetings, since the loop below pairs
    // the two by index. A lookup passed in by the caller takes precedence over the search in the
    // stored meetings.
    if (inputs.previousOf) {
        for (const auto& meeting : inputs.meetings)
            previous.append(inputs.previousOf(*meeting));
    } else {
        previous = MeetingContinuityService::previousMeetingsAmong(inputs.meetings, inputs.storedMeetingsNewestFirst);
    }
    QHash<QUuid, DeltaMeetingFacts> previousFacts;
    for (qsizetype i = 0; i < inputs.meetings.size(); ++i) {
        // value(i) gives a null pointer past the end of the list, so a meeting without an entry is
        // treated like one without a previous instance.
        if (previous.value(i))
            previousFacts.insert(inputs.meetings[i]->id(), DeltaMeetingFacts::of(*previous[i]));
    }
    // The pointers are taken only once `facts` is complete. Appending to it later could move its
    // elements and leave them dangling.
    QList<const DeltaMeetingFacts*> meetings;
    for (const DeltaMeetingFacts& each : facts)
        meetings.append(&each);
    // Captures the hash by reference and hands out pointers into it, so the lookup must not
    // outlive this function and the hash must stay unchanged while it is in use.
    const DeltaPreviousLookup previousOf = [&previousFacts](const DeltaMeetingFacts& meeting) -> const DeltaMeetingFacts* {
        const auto found = previousFacts.constFind(meeting.id());
        return found == previousFacts.constEnd() ? nullptr : &*found;
    };
    DeltaSnapshot snapshot = emptyDeltaSnapshot(now, scope);
    addMeetingChanges(snapshot, meetings, previousOf, ActionItemsInbox::storedActionItemsInboxMeetingID(), clock);
    addCommitmentAndProjectChanges(snapshot, inputs.commitments, inputs.project, inputs.projects);
    return snapshot;
}

}  // namespace tanvo
