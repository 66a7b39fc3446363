/*
 * Splits the meeting's decoded risks into an open and a resolved row model, and writes added,
 * resolved, reopened and deleted risks back to the meeting. riskRow() fixes a row's stored values
 * at refresh time, while the callback in riskRows() words the resolution time from the row and the
 * shared m_now. Card titles and hasRisks() count the rows, so they follow the last refreshLists()
 * and not the meeting directly. Changes to stored risks end in saveEdit(), changes to the composer
 * alone in refreshValues().
 */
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
    // These names match the keys riskRow() writes; resolvedText is absent because it is derived
    // from resolvedAt.
    return {QStringLiteral("rowID"),        QStringLiteral("description"), QStringLiteral("isResolved"), QStringLiteral("isManual"),
            QStringLiteral("symbol"),    QStringLiteral("tint"),       QStringLiteral("badgeWord"),  QStringLiteral("owner"),
            QStringLiteral("resolvedAt"), QStringLiteral("mitigation"), QStringLiteral("menuTitle"), QStringLiteral("menuSymbol")};
}

// A risk's resolution time as a relative phrase, told against `now` for the rows a view reads
// (formatting thousands at every refresh held the window).
DetailRowsModel* riskRows(const QDateTime& now, QObject* parent)
{
    // now is captured by reference, so the callback sees the time refreshLists() last stored in
    // m_now. A copy would stay at the null time the member has during construction. The caller
    // must therefore pass a variable that outlives the callback, never a temporary.
    return new DetailRowsModel(riskRoles(), {QStringLiteral("resolvedText")},
                               [&now](const QVariantMap& row, const QString&) -> QVariant {
                                   const QDateTime resolvedAt = row.value(QStringLiteral("resolvedAt")).toDateTime();
                                   // A risk without a resolution time holds an invalid QDateTime
                                   // here and gets an empty text.
                                   return resolvedAt.isValid() ? AnalysisPresentation::riskResolvedText(resolvedAt, now) : QString();
                               },
                               parent);
}

QVariantMap riskRow(const MeetingRisk& risk, const TextMap& speakerNames)
{
    const auto look = AnalysisPresentation::severityLook(risk.severityRaw);
    return {{QStringLiteral("rowID"), uuidText(risk.id)},
            {QStringLiteral("description"), risk.description},
            {QStringLiteral("isResolved"), risk.isResolved},
            {QStringLiteral("isManual"), risk.isManual},
            {QStringLiteral("symbol"), look.symbol},
            {QStringLiteral("tint"), colorFromHex(look.colorHex)},
            {QStringLiteral("badgeWord"), look.badgeWord},
            {QStringLiteral("owner"), Meeting::withSpeakerName(speakerNames, risk.owner)},
            {QStringLiteral("resolvedAt"), risk.resolvedAt.value_or(QDateTime())},
            {QStringLiteral("mitigation"), risk.mitigation.value_or(QString())},
            {QStringLiteral("menuTitle"), risk.isResolved ? QStringLiteral("Mark as Unresolved") : QStringLiteral("Mark as Resolved")},
            {QStringLiteral("menuSymbol"),
             risk.isResolved ? QStringLiteral("arrow.uturn.backward.circle") : QStringLiteral("checkmark.circle.fill")}};
}

}  // namespace

RisksTabModel::RisksTabModel(MacMeetingDetailViewModel& detail)
    : DetailTabModel(detail), m_openRisks(riskRows(m_now, this)), m_resolvedRisks(riskRows(m_now, this))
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
    // The prefix decides whose error it is: "Risks: timeout" passes through whole, "Attendees:
    // timeout" gives an empty string.
    return error.startsWith(QStringLiteral("Risks")) ? error : QString();
}

void RisksTabModel::setComposingRisk(bool composing)
{
    if (composing == m_isComposingRisk)
        return;
    // Closing the composer here keeps its texts and severity for the next opening.
    m_isComposingRisk = composing;
    refreshValues();
}

void RisksTabModel::setNewRiskText(const QString& text)
{
    if (text == m_newRiskText)
        return;
    m_newRiskText = text;
    refreshValues();
}

void RisksTabModel::setNewRiskOwner(const QString& text)
{
    if (text == m_newRiskOwner)
        return;
    m_newRiskOwner = text;
    refreshValues();
}

void RisksTabModel::setNewRiskMitigation(const QString& text)
{
    if (text == m_newRiskMitigation)
        return;
    m_newRiskMitigation = text;
    refreshValues();
}

void RisksTabModel::setNewRiskSeverity(const QString& severity)
{
    // Only the three severities can be chosen.
    if (severity == m_newRiskSeverity || !meetingRiskSeverityFromRaw(severity))
        return;
    m_newRiskSeverity = severity;
    refreshValues();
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
    // The id is what setRiskResolved() and deleteRisk() later find the risk by, so it has to be
    // set before the risk is added.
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
    // A risk saved as high does not pass its severity on to the next one.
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
    refreshValues();
}

void RisksTabModel::setRiskResolved(const QString& id, bool resolved)
{
    // The id is the row's rowID text; text that does not parse as a UUID changes and saves
    // nothing.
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
    // Both lists start empty, so with no meeting the code below clears the two cards.
    QList<QVariantMap> open;
    QList<QVariantMap> resolved;
    if (const auto& record = meeting()) {
        // A long list shows once a worker decoded it (the detail screen refreshes the tab then).
        const auto risks = record->risksIfDecoded();
        // Until the list is decoded, both cards and m_now stay as the last refresh left them.
        if (!risks)
            return;
        m_now = Dates::now();
        const TextMap speakerNames = record->speakerLabels();
        // One pass keeps the stored order within each card: A open, B resolved, C open gives A, C
        // in the open card and B in the resolved one.
        for (const MeetingRisk& risk : *risks)
            (risk.isResolved ? resolved : open).append(riskRow(risk, speakerNames));
    }
    m_openRisks->setRows(open);
    m_resolvedRisks->setRows(resolved);
    // The wording of resolvedText moves with m_now even when the rows are equal to the last ones,
    // so it has to be told anew after m_now is set.
    m_openRisks->rederive();
    m_resolvedRisks->rederive();
}

}  // namespace tanvo
