#include "views/meetingdetail/RisksTabModel.h"

#include "models/Meeting.h"
#include "platform/ColorHex.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

namespace tanvo {

namespace {

QStringList riskRoles()
{
    return {QStringLiteral("rowID"),        QStringLiteral("description"), QStringLiteral("isResolved"), QStringLiteral("isManual"),
            QStringLiteral("symbol"),    QStringLiteral("tint"),       QStringLiteral("badgeWord"),  QStringLiteral("owner"),
            QStringLiteral("resolvedText"), QStringLiteral("mitigation"), QStringLiteral("menuTitle"), QStringLiteral("menuSymbol")};
}

QVariantMap riskRow(const MeetingRisk& risk, const Meeting& meeting, const QDateTime& now)
{
    const auto look = AnalysisPresentation::severityLook(risk.severityRaw);
    return {{QStringLiteral("rowID"), uuidText(risk.id)},
            {QStringLiteral("description"), risk.description},
            {QStringLiteral("isResolved"), risk.isResolved},
            {QStringLiteral("isManual"), risk.isManual},
            {QStringLiteral("symbol"), look.symbol},
            {QStringLiteral("tint"), colorFromHex(look.colorHex)},
            {QStringLiteral("badgeWord"), look.badgeWord},
            {QStringLiteral("owner"), meeting.withSpeakerName(risk.owner)},
            {QStringLiteral("resolvedText"),
             risk.resolvedAt ? AnalysisPresentation::riskResolvedText(*risk.resolvedAt, now) : QString()},
            {QStringLiteral("mitigation"), risk.mitigation.value_or(QString())},
            {QStringLiteral("menuTitle"), risk.isResolved ? QStringLiteral("Mark as Unresolved") : QStringLiteral("Mark as Resolved")},
            {QStringLiteral("menuSymbol"),
             risk.isResolved ? QStringLiteral("arrow.uturn.backward.circle") : QStringLiteral("checkmark.circle.fill")}};
}

}  // namespace

RisksTabModel::RisksTabModel(MacMeetingDetailViewModel& detail)
    : DetailTabModel(detail), m_openRisks(new DetailRowsModel(riskRoles(), this)), m_resolvedRisks(new DetailRowsModel(riskRoles(), this))
{
}

QString RisksTabModel::openCardTitle() const
{
    return AnalysisPresentation::riskCardTitle(false, m_openRisks->count());
}

QString RisksTabModel::resolvedCardTitle() const
{
    return AnalysisPresentation::riskCardTitle(true, m_resolvedRisks->count());
}

QString RisksTabModel::risksError() const
{
    const QString error = detail().sectionError();
    return error.startsWith(QStringLiteral("Risks")) ? error : QString();
}

void RisksTabModel::setComposingRisk(bool composing)
{
    if (composing == m_isComposingRisk)
        return;
    m_isComposingRisk = composing;
    refresh();
}

void RisksTabModel::setNewRiskText(const QString& text)
{
    if (text == m_newRiskText)
        return;
    m_newRiskText = text;
    refresh();
}

void RisksTabModel::setNewRiskOwner(const QString& text)
{
    if (text == m_newRiskOwner)
        return;
    m_newRiskOwner = text;
    refresh();
}

void RisksTabModel::setNewRiskMitigation(const QString& text)
{
    if (text == m_newRiskMitigation)
        return;
    m_newRiskMitigation = text;
    refresh();
}

void RisksTabModel::setNewRiskSeverity(const QString& severity)
{
    // Only the three severities can be chosen.
    if (severity == m_newRiskSeverity || !meetingRiskSeverityFromRaw(severity))
        return;
    m_newRiskSeverity = severity;
    refresh();
}

bool RisksTabModel::canAddRisk() const
{
    return !Text::isBlank(m_newRiskText);
}

void RisksTabModel::addManualRisk()
{
    const QString text = Text::trimmed(m_newRiskText);
    if (text.isEmpty() || !meeting())
        return;
    MeetingRisk risk;
    risk.id = QUuid::createUuid();
    risk.description = text;
    risk.severityRaw = m_newRiskSeverity;
    if (const QString mitigation = Text::trimmed(m_newRiskMitigation); !mitigation.isEmpty())
        risk.mitigation = mitigation;
    risk.owner = Text::trimmed(m_newRiskOwner);
    risk.isManual = true;
    risk.createdAt = Dates::now();
    meeting()->addRisk(risk);
    m_newRiskText.clear();
    m_newRiskOwner.clear();
    m_newRiskMitigation.clear();
    m_newRiskSeverity = QStringLiteral("medium");
    m_isComposingRisk = false;
    saveEdit();
}

void RisksTabModel::resetRiskComposer()
{
    m_newRiskText.clear();
    m_newRiskOwner.clear();
    m_newRiskMitigation.clear();
    m_newRiskSeverity = QStringLiteral("medium");
    m_isComposingRisk = false;
    refresh();
}

void RisksTabModel::setRiskResolved(const QString& id, bool resolved)
{
    const auto riskId = uuidFromText(id);
    if (!riskId || !meeting())
        return;
    meeting()->setRiskResolved(*riskId, resolved);
    saveEdit();
}

void RisksTabModel::deleteRisk(const QString& id)
{
    const auto riskId = uuidFromText(id);
    if (!riskId || !meeting())
        return;
    meeting()->removeRisk(*riskId);
    saveEdit();
}

QVariantList RisksTabModel::values() const
{
    return {hasTranscript(),  hasRisks(),         openCardTitle(),     resolvedCardTitle(), risksError(), m_isComposingRisk,
            m_newRiskText,    m_newRiskOwner,     m_newRiskMitigation, m_newRiskSeverity,   canAddRisk()};
}

void RisksTabModel::refreshLists()
{
    QList<QVariantMap> open;
    QList<QVariantMap> resolved;
    if (const auto& record = meeting()) {
        const QDateTime now = Dates::now();
        for (const MeetingRisk& risk : record->risks())
            (risk.isResolved ? resolved : open).append(riskRow(risk, *record, now));
    }
    m_openRisks->setRows(open);
    m_resolvedRisks->setRows(resolved);
}

}  // namespace tanvo
