#pragma once

// The Risks tab: the meeting's risks split into the Open and Resolved cards in stored order
// (which the risk operations keep in display order), resolve, reopen and delete, the manual
// composer (risks typed here are marked manual, so re-runs of the section keep them) and the
// error line of a failed risks run.

#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/DetailTabModel.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace tanvo {

class RisksTabModel : public DetailTabModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its tabs")

    Q_PROPERTY(bool hasRisks READ hasRisks NOTIFY changed)
    // Rows: rowID, description, isResolved, isManual, symbol, tint, badgeWord, owner (shown when
    // not empty), resolvedText (empty: none), mitigation (shown when not empty), menuTitle,
    // menuSymbol.
    Q_PROPERTY(tanvo::DetailRowsModel* openRisks READ openRisks CONSTANT)
    Q_PROPERTY(tanvo::DetailRowsModel* resolvedRisks READ resolvedRisks CONSTANT)
    Q_PROPERTY(QString openCardTitle READ openCardTitle NOTIFY changed)
    Q_PROPERTY(QString resolvedCardTitle READ resolvedCardTitle NOTIFY changed)
    // The screen's section error when it is a risks run's ("Risks: …"), else empty.
    Q_PROPERTY(QString risksError READ risksError NOTIFY changed)

    Q_PROPERTY(bool isComposingRisk READ isComposingRisk WRITE setComposingRisk NOTIFY changed)
    Q_PROPERTY(QString newRiskText READ newRiskText WRITE setNewRiskText NOTIFY changed)
    Q_PROPERTY(QString newRiskOwner READ newRiskOwner WRITE setNewRiskOwner NOTIFY changed)
    Q_PROPERTY(QString newRiskMitigation READ newRiskMitigation WRITE setNewRiskMitigation NOTIFY changed)
    // "low", "medium" or "high"; "medium" for a new composer.
    Q_PROPERTY(QString newRiskSeverity READ newRiskSeverity WRITE setNewRiskSeverity NOTIFY changed)
    Q_PROPERTY(bool canAddRisk READ canAddRisk NOTIFY changed)

public:
    explicit RisksTabModel(MacMeetingDetailViewModel& detail);

    bool hasRisks() const { return m_openRisks->count() + m_resolvedRisks->count() > 0; }
    DetailRowsModel* openRisks() const { return m_openRisks; }
    DetailRowsModel* resolvedRisks() const { return m_resolvedRisks; }
    QString openCardTitle() const;
    QString resolvedCardTitle() const;
    QString risksError() const;

    bool isComposingRisk() const { return m_isComposingRisk; }
    void setComposingRisk(bool composing);
    QString newRiskText() const { return m_newRiskText; }
    void setNewRiskText(const QString& text);
    QString newRiskOwner() const { return m_newRiskOwner; }
    void setNewRiskOwner(const QString& text);
    QString newRiskMitigation() const { return m_newRiskMitigation; }
    void setNewRiskMitigation(const QString& text);
    QString newRiskSeverity() const { return m_newRiskSeverity; }
    void setNewRiskSeverity(const QString& severity);
    bool canAddRisk() const;

    // A manual, open risk from the composer's trimmed texts (an empty owner stays empty, an
    // empty mitigation is none), saved; then the composer resets. A blank text changes nothing.
    Q_INVOKABLE void addManualRisk();
    // Empties the composer, sets the severity back to medium and closes it.
    Q_INVOKABLE void resetRiskComposer();
    // Resolves (true) or reopens the risk with this id (UUID text) and saves.
    Q_INVOKABLE void setRiskResolved(const QString& id, bool resolved);
    Q_INVOKABLE void deleteRisk(const QString& id);

protected:
    QVariantList values() const override;
    void refreshLists() override;

private:
    // The time the rows' resolution times are told against (before the rows: they read it).
    QDateTime m_now;
    DetailRowsModel* m_openRisks;
    DetailRowsModel* m_resolvedRisks;
    bool m_isComposingRisk = false;
    QString m_newRiskText;
    QString m_newRiskOwner;
    QString m_newRiskMitigation;
    QString m_newRiskSeverity = QStringLiteral("medium");
};

}  // namespace tanvo
