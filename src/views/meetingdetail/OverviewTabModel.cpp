/*
 * Turns the meeting's decoded decisions, deadlines and assignees into rows, counts and flags, and
 * writes decisions typed or deleted in the tab back to the meeting. refreshLists() rebuilds the
 * cached side (both row models, the counts and m_hasAssignees), while the summary and the context
 * note are read from the meeting when asked. Changes to the composer or the pending confirmation
 * alone end in refreshValues(); changes to the stored decisions go through saveEdit(). A
 * deadline's derived roles are worked out later, row by row, against the m_now that the last
 * refresh left.
 */
#include "views/meetingdetail/OverviewTabModel.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

namespace tanvo {

// The deadline callback captures this, so each call reads the current m_now and not the time of
// construction. Both row models are children of this object, which deletes them.
OverviewTabModel::OverviewTabModel(MacMeetingDetailViewModel& detail)
    : DetailTabModel(detail)
    , m_decisions(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("description"), QStringLiteral("madeBy"),
                                       QStringLiteral("isManual"), QStringLiteral("showsDetailLine")},
                                      this))
    // A deadline's state and due line are told against the time of the last refresh, for the
    // rows a view reads (formatting thousands of dates at every refresh held the window).
    , m_deadlines(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("description"), QStringLiteral("dueDate"),
                                       QStringLiteral("isCompleted")},
                                      {QStringLiteral("state"), QStringLiteral("symbol"), QStringLiteral("dueText")},
                                      [this](const QVariantMap& row, const QString& role) { return deadlineValue(row, role); }, this))
{
}

bool OverviewTabModel::hasSummary() const
{
    return meeting() && !meeting()->summary().isEmpty();
}

bool OverviewTabModel::hasDecisions() const
{
    return m_decisions->count() > 0;
}

bool OverviewTabModel::hasAssignees() const
{
    return meeting() && m_hasAssignees;
}

bool OverviewTabModel::hasDeadlines() const
{
    return m_deadlines->count() > 0;
}

bool OverviewTabModel::showsUserContextPlaceholder() const
{
    return !meeting() || Text::isBlank(meeting()->smartPrepUserContext());
}

void OverviewTabModel::setNewDecisionText(const QString& text)
{
    if (text == m_newDecisionText)
        return;
    m_newDecisionText = text;
    refreshValues();
}

void OverviewTabModel::setNewDecisionMadeBy(const QString& text)
{
    if (text == m_newDecisionMadeBy)
        return;
    m_newDecisionMadeBy = text;
    refreshValues();
}

void OverviewTabModel::setComposingDecision(bool composing)
{
    if (composing == m_isComposingDecision)
        return;
    // Closing this way keeps the typed texts; resetDecisionComposer() is what drops them.
    m_isComposingDecision = composing;
    refreshValues();
}

bool OverviewTabModel::canAddDecision() const
{
    return !Text::isBlank(m_newDecisionText);
}

void OverviewTabModel::addManualDecision()
{
    const QString text = Text::trimmed(m_newDecisionText);
    if (text.isEmpty() || !meeting())
        return;
    Decision decision = Decision::make(text, true);
    // A blank decider leaves madeBy unset, which refreshLists() turns into an empty string.
    if (const QString madeBy = Text::trimmed(m_newDecisionMadeBy); !madeBy.isEmpty())
        decision.madeBy = madeBy;
    meeting()->addDecision(decision);
    m_newDecisionText.clear();
    m_newDecisionMadeBy.clear();
    m_isComposingDecision = false;
    saveEdit();
}

void OverviewTabModel::resetDecisionComposer()
{
    m_newDecisionText.clear();
    m_newDecisionMadeBy.clear();
    m_isComposingDecision = false;
    refreshValues();
}

void OverviewTabModel::deleteDecision(const QString& id)
{
    const auto decisionId = uuidFromText(id);
    if (!decisionId || !meeting())
        return;
    meeting()->removeDecision(*decisionId);
    saveEdit();
}

void OverviewTabModel::askToDeleteDecision(const QString& id, const QString& description)
{
    // Asking again replaces the pending question, so one decision at a time is up for deletion.
    m_decisionToDelete = std::pair(id, description);
    refreshValues();
}

void OverviewTabModel::confirmDecisionDeletion()
{
    // The question is taken and cleared in one step, before the deletion, so a second confirmation
    // finds nothing and removes nothing.
    const auto asked = std::exchange(m_decisionToDelete, std::nullopt);
    if (asked)
        deleteDecision(asked->first);
    // Runs even when deleteDecision() returned early on a bad id, since the question is gone by
    // then and the confirmation has to close.
    refreshValues();
}

void OverviewTabModel::cancelDecisionDeletion()
{
    m_decisionToDelete.reset();
    refreshValues();
}

QVariant OverviewTabModel::deadlineValue(const QVariantMap& row, const QString& role) const
{
    // Only two fields are rebuilt from the row; the rest keep their defaults. If the presentation
    // functions come to depend on another field, it must join the row's stored roles.
    Deadline deadline;
    deadline.dueDate = row.value(QStringLiteral("dueDate")).toDateTime();
    deadline.isCompleted = row.value(QStringLiteral("isCompleted")).toBool();
    const auto state = AnalysisPresentation::deadlineState(deadline, m_now);
    if (role == u"state")
        return AnalysisPresentation::deadlineStateName(state);
    if (role == u"symbol")
        return AnalysisPresentation::deadlineSymbol(state);
    return AnalysisPresentation::deadlineDueText(deadline, m_now);
}

QString OverviewTabModel::attendeesRunError() const
{
    return detail().sectionErrorOf(MacMeetingDetailViewModel::Section::attendees);
}

QVariantList OverviewTabModel::values() const
{
    // The badge texts are left out because they follow from the two counts alone.
    return {attendeesRunError(), hasTranscript(),     hasSummary(),      hasDecisions(),         hasAssignees(),        hasDeadlines(),
            showsKeyDecisionsCard(), showsUserContextPlaceholder(), m_newDecisionText, m_newDecisionMadeBy,
            m_isComposingDecision,   canAddDecision(),  m_counts.overdue,       m_counts.dueThisWeek,
            isConfirmingDecisionDeletion(), decisionDeletionMessage()};
}

void OverviewTabModel::refreshLists()
{
    const auto& record = meeting();
    if (!record) {
        m_decisions->setRows({});
        m_deadlines->setRows({});
        // The counts and the flag are cleared with the rows, or the badges would keep the last
        // meeting's numbers.
        m_counts = {};
        m_hasAssignees = false;
        return;
    }
    // A long list shows once a worker decoded it (the detail screen refreshes the tab then).
    if (const auto assignees = record->assigneesIfDecoded())
        m_hasAssignees = !assignees->isEmpty();
    if (const auto decisions = record->decisionsIfDecoded()) {
        QList<QVariantMap> decisionRows;
        const TextMap speakerNames = record->speakerLabels();
        for (const Decision& decision : *decisions) {
            // With no decider the text stays empty, and the detail line then shows only for manual
            // decisions: a typed one without a decider has it, a non-manual one does not.
            const QString madeBy = decision.madeBy ? Meeting::withSpeakerName(speakerNames, *decision.madeBy) : QString();
            decisionRows.append({{QStringLiteral("rowID"), uuidText(decision.id)},
                                 {QStringLiteral("description"), decision.description},
                                 {QStringLiteral("madeBy"), madeBy},
                                 {QStringLiteral("isManual"), decision.isManual},
                                 {QStringLiteral("showsDetailLine"), decision.isManual || !madeBy.isEmpty()}});
        }
        m_decisions->setRows(decisionRows);
    }
    if (const auto stored = record->deadlinesIfDecoded()) {
        QList<QVariantMap> deadlineRows;
        // Taken once, before the counts, the order and the rows' derived texts, so all three judge
        // a deadline against the same moment.
        m_now = Dates::now();
        const auto counts = AnalysisPresentation::deadlineCounts(*stored, m_now);
        m_counts = {counts.overdue, counts.dueThisWeek};
        for (const Deadline& deadline : AnalysisPresentation::orderedDeadlines(*stored, m_now))
            deadlineRows.append({{QStringLiteral("rowID"), uuidText(deadline.id)},
                                 {QStringLiteral("description"), deadline.description},
                                 {QStringLiteral("dueDate"), deadline.dueDate},
                                 {QStringLiteral("isCompleted"), deadline.isCompleted}});
        m_deadlines->setRows(deadlineRows);
        // Derived roles depend on m_now as well as on the row, so they need telling anew even when
        // the stored rows are the same as before.
        m_deadlines->rederive();
    }
}

}  // namespace tanvo
