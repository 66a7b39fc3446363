#include "analysis/reports/DeltaSnapshotBuilder.h"

#include "analysis/MeetingContinuityService.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "store/ActionItemsInbox.h"

namespace tanvo {

using namespace tanvo::reports;

bool isOpenAndDue(const ProjectMilestone& milestone, const QDateTime& after, const QDateTime& before)
{
    return milestone.dueDate && *milestone.dueDate > after && *milestone.dueDate < before &&
           milestone.statusRaw != rawValue(MilestoneStatus::completed);
}

namespace {

CommitmentRef referenceTo(const Commitment& commitment)
{
    return {commitment.id(),          commitment.text(),        commitment.fromPerson(),
            commitment.toPerson(),    commitment.projectId(),   commitment.projectName(),
            commitment.meetingId(),   commitment.meetingTitle()};
}

QStringList descriptions(const QList<ActionItem>& items)
{
    QStringList texts;
    for (const ActionItem& item : items)
        texts << item.description;
    return texts;
}

}  // namespace

DeltaSnapshotDraft draftDeltaSnapshot(const QDateTime& now, const DeltaScope& scope, const DeltaSnapshotInputs& inputs,
                                      const QDateTime& clock)
{
    DeltaSnapshotDraft draft;
    DeltaSnapshot& snapshot = draft.snapshot;
    snapshot.scope = scope;
    snapshot.weekStart = isoWeekStart(now);
    snapshot.weekEnd = isoWeekEnd(snapshot.weekStart);
    const QDateTime& weekStart = snapshot.weekStart;
    const QDateTime& weekEnd = snapshot.weekEnd;
    const QDateTime priorStart = addCalendarDays(weekStart, -7);
    const QDateTime horizon = addCalendarDays(weekStart, 30);

    QList<std::shared_ptr<Meeting>> inScope;
    for (const auto& meeting : inputs.meetings) {
        const bool keep = scope.isGlobal() ? !ActionItemsInbox::isActionItemsInboxMeeting(*meeting)
                                           : meeting->projectId() == scope.projectId();
        if (keep)
            inScope.append(meeting);
    }
    QList<std::shared_ptr<Meeting>> thisWeek, priorWeek;
    for (const auto& meeting : inScope) {
        const QDateTime date = meetingDate(*meeting);
        if (isInWindow(date, weekStart, weekEnd))
            thisWeek.append(meeting);
        else if (isInWindow(date, priorStart, weekStart))
            priorWeek.append(meeting);
    }

    ActivityDelta& activity = snapshot.activity;
    activity.meetingsThisWeek = thisWeek.size();
    activity.meetings = thisWeek.size() - priorWeek.size();
    for (const auto& meeting : thisWeek) {
        const QList<ActionItem> items = meeting->actionItems();
        activity.decisionsAdded += meeting->decisions().size();
        activity.actionItemsAdded += items.size();
        for (const ActionItem& item : items)
            activity.actionItemsClosedThisWeek += item.isCompleted ? 1 : 0;
    }
    for (const auto& meeting : priorWeek) {
        activity.decisionsAdded -= meeting->decisions().size();
        activity.actionItemsAdded -= meeting->actionItems().size();
    }

    const QString broken = rawValue(CommitmentStatus::broken), fulfilled = rawValue(CommitmentStatus::fulfilled);
    for (const auto& commitment : inputs.commitments) {
        if (!scope.isGlobal() && commitment->projectId() != scope.projectId())
            continue;
        const QDateTime resolution = commitment->resolvedAt().value_or(commitment->updatedAt());
        if (isInWindow(commitment->utteredAt(), weekStart, weekEnd))
            snapshot.newCommitments.append(referenceTo(*commitment));
        if (commitment->statusRaw() == broken && resolution >= weekStart)
            snapshot.brokenCommitments.append(referenceTo(*commitment));
        if (commitment->statusRaw() == fulfilled && resolution >= weekStart)
            snapshot.fulfilledCommitments.append(referenceTo(*commitment));
    }

    QList<std::shared_ptr<Project>> projects;
    if (scope.isGlobal())
        projects = inputs.projects;
    else if (inputs.project)
        projects = {inputs.project};
    ProjectDelta& changes = snapshot.projectChanges;
    const QString closed = rawValue(RiskStatus::closed), completed = rawValue(MilestoneStatus::completed);
    for (const auto& project : projects) {
        for (const ProjectRisk& risk : project->risks()) {
            const bool isClosed = risk.statusRaw == closed;
            if (risk.createdAt >= weekStart && !isClosed)
                changes.newRisks.append(risk);
            if (!isClosed && (risk.severityRaw == rawValue(RiskSeverity::high) ||
                              risk.severityRaw == rawValue(RiskSeverity::critical)))
                changes.criticalOpenRisks.append(risk);
            if (risk.resolvedAt && *risk.resolvedAt >= weekStart)
                changes.resolvedRisks.append(risk);
        }
        for (const ProjectMilestone& milestone : project->milestones()) {
            if (isOpenAndDue(milestone, weekStart, horizon))
                changes.newMilestones.append(milestone);
            if (milestone.statusRaw == completed)
                changes.completedMilestones.append(milestone);
        }
        for (const ProjectDecision& decision : project->manualDecisions()) {
            if (isInWindow(decision.madeAt, weekStart, weekEnd))
                changes.newDecisions.append(decision);
        }
    }

    for (const auto& meeting : inScope) {
        const QDateTime start = meetingDate(*meeting);
        const QDateTime edited = meeting->updatedAt();
        if (isInWindow(edited, weekStart, weekEnd) && meeting->createdAt().msecsTo(edited) > 60'000 && start > clock)
            snapshot.rescheduled.append({meeting->id(), titleOrUntitled(meeting->title()), start, edited});
    }
    draft.thisWeek = thisWeek;
    return draft;
}

std::optional<SeriesDelta> seriesDelta(const Meeting& meeting, const Meeting& previous)
{
    using Continuity = MeetingContinuityService;
    SeriesDelta delta;
    delta.meetingId = meeting.id();
    delta.title = titleOrUntitled(meeting.title());
    delta.daysSincePrevious = Continuity::daysSincePrevious(meeting, previous);
    delta.resolved = descriptions(Continuity::resolvedItems(meeting, previous));
    delta.stillOpen = descriptions(Continuity::stillOpenItems(meeting, previous));
    delta.newItems = descriptions(Continuity::newActionItems(meeting, previous));
    for (const Decision& decision : Continuity::newDecisions(meeting, previous))
        delta.newDecisions << decision.description;
    delta.joined = Continuity::joinedParticipants(meeting, previous);
    delta.dropped = Continuity::droppedParticipants(meeting, previous);
    delta.newTopics = Continuity::newTopics(meeting, previous);
    if (delta.resolved.isEmpty() && delta.stillOpen.isEmpty() && delta.newItems.isEmpty() && delta.newDecisions.isEmpty()
        && delta.joined.isEmpty() && delta.dropped.isEmpty() && delta.newTopics.isEmpty())
        return std::nullopt;
    return delta;
}

DeltaSnapshot buildDeltaSnapshot(const QDateTime& now, const DeltaScope& scope, const DeltaSnapshotInputs& inputs,
                                 const QDateTime& clock)
{
    DeltaSnapshotDraft draft = draftDeltaSnapshot(now, scope, inputs, clock);
    QList<std::shared_ptr<Meeting>> previousOfWeek;
    if (inputs.previousOf) {
        for (const auto& meeting : draft.thisWeek)
            previousOfWeek.append(inputs.previousOf(*meeting));
    } else {
        previousOfWeek = MeetingContinuityService::previousMeetingsAmong(draft.thisWeek, inputs.storedMeetingsNewestFirst);
    }
    for (qsizetype i = 0; i < draft.thisWeek.size(); ++i) {
        if (!previousOfWeek[i])
            continue;
        if (auto delta = seriesDelta(*draft.thisWeek[i], *previousOfWeek[i]))
            draft.snapshot.seriesDeltas.append(std::move(*delta));
    }
    return std::move(draft.snapshot);
}

}  // namespace tanvo
