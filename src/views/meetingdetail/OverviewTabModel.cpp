#include "views/meetingdetail/OverviewTabModel.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

namespace tanvo {

OverviewTabModel::OverviewTabModel(MacMeetingDetailViewModel& detail)
    : DetailTabModel(detail)
    , m_decisions(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("description"), QStringLiteral("madeBy"),
                                       QStringLiteral("isManual"), QStringLiteral("showsDetailLine")},
                                      this))
    , m_deadlines(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("description"), QStringLiteral("state"),
                                       QStringLiteral("symbol"), QStringLiteral("dueText")},
                                      this))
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
    return meeting() && !meeting()->assignees().isEmpty();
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
    refresh();
}

void OverviewTabModel::setNewDecisionMadeBy(const QString& text)
{
    if (text == m_newDecisionMadeBy)
        return;
    m_newDecisionMadeBy = text;
    refresh();
}

void OverviewTabModel::setComposingDecision(bool composing)
{
    if (composing == m_isComposingDecision)
        return;
    m_isComposingDecision = composing;
    refresh();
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
    refresh();
}

void OverviewTabModel::deleteDecision(const QString& id)
{
    const auto decisionId = uuidFromText(id);
    if (!decisionId || !meeting())
        return;
    meeting()->removeDecision(*decisionId);
    saveEdit();
}

QString OverviewTabModel::attendeesRunError() const
{
    return detail().sectionErrorOf(MacMeetingDetailViewModel::Section::attendees);
}

QVariantList OverviewTabModel::values() const
{
    return {attendeesRunError(), hasTranscript(),     hasSummary(),      hasDecisions(),         hasAssignees(),        hasDeadlines(),
            showsKeyDecisionsCard(), showsUserContextPlaceholder(), m_newDecisionText, m_newDecisionMadeBy,
            m_isComposingDecision,   canAddDecision(),  m_counts.overdue,       m_counts.dueThisWeek};
}

void OverviewTabModel::refreshLists()
{
    QList<QVariantMap> decisionRows;
    QList<QVariantMap> deadlineRows;
    m_counts = {};
    if (const auto& record = meeting()) {
        for (const Decision& decision : record->decisions()) {
            const QString madeBy = record->withSpeakerName(decision.madeBy).value_or(QString());
            decisionRows.append({{QStringLiteral("rowID"), uuidText(decision.id)},
                                 {QStringLiteral("description"), decision.description},
                                 {QStringLiteral("madeBy"), madeBy},
                                 {QStringLiteral("isManual"), decision.isManual},
                                 {QStringLiteral("showsDetailLine"), decision.isManual || !madeBy.isEmpty()}});
        }
        const QDateTime now = Dates::now();
        const QList<Deadline> stored = record->deadlines();
        const auto counts = AnalysisPresentation::deadlineCounts(stored, now);
        m_counts = {counts.overdue, counts.dueThisWeek};
        for (const Deadline& deadline : AnalysisPresentation::orderedDeadlines(stored, now)) {
            const auto state = AnalysisPresentation::deadlineState(deadline, now);
            deadlineRows.append({{QStringLiteral("rowID"), uuidText(deadline.id)},
                                 {QStringLiteral("description"), deadline.description},
                                 {QStringLiteral("state"), AnalysisPresentation::deadlineStateName(state)},
                                 {QStringLiteral("symbol"), AnalysisPresentation::deadlineSymbol(state)},
                                 {QStringLiteral("dueText"), AnalysisPresentation::deadlineDueText(deadline, now)}});
        }
    }
    m_decisions->setRows(decisionRows);
    m_deadlines->setRows(deadlineRows);
}

}  // namespace tanvo
