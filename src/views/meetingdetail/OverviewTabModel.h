#pragma once

// The analysis side of the Overview and Attendees tabs: which run rows and cards show, the
// User Context card's placeholder, the Key Decisions card (its rows, the delete and the manual
// composer) and the Deadlines card (rows overdue first, the overdue and due-this-week badges).
// Decisions added here are marked manual, so later runs of their section keep them.

#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/DetailTabModel.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QString>

#include <optional>
#include <utility>

namespace tanvo {

class OverviewTabModel : public DetailTabModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its tabs")

    // The stored texts and lists, tested without trimming.
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY changed)
    Q_PROPERTY(bool hasDecisions READ hasDecisions NOTIFY changed)
    Q_PROPERTY(bool hasAssignees READ hasAssignees NOTIFY changed)
    // For the Attendees tab: the screen's section error when it is an attendees run's
    // ("Attendees: …"), else empty.
    Q_PROPERTY(QString attendeesRunError READ attendeesRunError NOTIFY changed)
    Q_PROPERTY(bool hasDeadlines READ hasDeadlines NOTIFY changed)
    // A transcript, or decisions kept from an earlier analysis.
    Q_PROPERTY(bool showsKeyDecisionsCard READ showsKeyDecisionsCard NOTIFY changed)
    // The context note holds nothing but blanks.
    Q_PROPERTY(bool showsUserContextPlaceholder READ showsUserContextPlaceholder NOTIFY changed)

    // Rows: rowID, description, madeBy (shown when not empty), isManual, showsDetailLine.
    Q_PROPERTY(tanvo::DetailRowsModel* decisions READ decisions CONSTANT)
    Q_PROPERTY(QString newDecisionText READ newDecisionText WRITE setNewDecisionText NOTIFY changed)
    Q_PROPERTY(QString newDecisionMadeBy READ newDecisionMadeBy WRITE setNewDecisionMadeBy NOTIFY changed)
    Q_PROPERTY(bool isComposingDecision READ isComposingDecision WRITE setComposingDecision NOTIFY changed)
    Q_PROPERTY(bool canAddDecision READ canAddDecision NOTIFY changed)
    // The delete confirmation, one for the card: shown while a row's Delete waits for an answer,
    // with that decision's text verbatim as its message.
    Q_PROPERTY(bool isConfirmingDecisionDeletion READ isConfirmingDecisionDeletion NOTIFY changed)
    Q_PROPERTY(QString decisionDeletionMessage READ decisionDeletionMessage NOTIFY changed)

    // Rows: rowID, description, state ("completed", "overdue", "pending"), symbol, dueText.
    Q_PROPERTY(tanvo::DetailRowsModel* deadlines READ deadlines CONSTANT)
    Q_PROPERTY(int overdueCount READ overdueCount NOTIFY changed)
    Q_PROPERTY(int dueThisWeekCount READ dueThisWeekCount NOTIFY changed)
    Q_PROPERTY(QString overdueBadgeText READ overdueBadgeText NOTIFY changed)
    Q_PROPERTY(QString dueThisWeekBadgeText READ dueThisWeekBadgeText NOTIFY changed)

public:
    explicit OverviewTabModel(MacMeetingDetailViewModel& detail);

    bool hasSummary() const;
    bool hasDecisions() const;
    bool hasAssignees() const;
    QString attendeesRunError() const;
    bool hasDeadlines() const;
    bool showsKeyDecisionsCard() const { return hasTranscript() || hasDecisions(); }
    bool showsUserContextPlaceholder() const;

    DetailRowsModel* decisions() const { return m_decisions; }
    QString newDecisionText() const { return m_newDecisionText; }
    void setNewDecisionText(const QString& text);
    QString newDecisionMadeBy() const { return m_newDecisionMadeBy; }
    void setNewDecisionMadeBy(const QString& text);
    bool isComposingDecision() const { return m_isComposingDecision; }
    void setComposingDecision(bool composing);
    bool canAddDecision() const;
    bool isConfirmingDecisionDeletion() const { return m_decisionToDelete.has_value(); }
    QString decisionDeletionMessage() const { return m_decisionToDelete ? m_decisionToDelete->second : QString(); }

    DetailRowsModel* deadlines() const { return m_deadlines; }
    int overdueCount() const { return m_counts.overdue; }
    int dueThisWeekCount() const { return m_counts.dueThisWeek; }
    QString overdueBadgeText() const { return QString::number(m_counts.overdue) + QStringLiteral(" overdue"); }
    QString dueThisWeekBadgeText() const { return QString::number(m_counts.dueThisWeek) + QStringLiteral(" due this week"); }

    // A manual decision from the composer's trimmed texts (no decider when blank), appended and
    // saved; the composer then closes empty. A blank decision text changes nothing.
    Q_INVOKABLE void addManualDecision();
    // Empties and closes the composer.
    Q_INVOKABLE void resetDecisionComposer();
    // Removes the decision with this id (UUID text) and saves.
    Q_INVOKABLE void deleteDecision(const QString& id);
    // A row's Delete: asks "Delete this decision?" about the decision with this id (UUID text)
    // and its text. Delete in the confirmation removes exactly that decision, Cancel nothing.
    Q_INVOKABLE void askToDeleteDecision(const QString& id, const QString& description);
    Q_INVOKABLE void confirmDecisionDeletion();
    Q_INVOKABLE void cancelDecisionDeletion();

protected:
    QVariantList values() const override;
    void refreshLists() override;

private:
    // A deadline row's state, symbol or due line (`role`).
    QVariant deadlineValue(const QVariantMap& row, const QString& role) const;

    struct Counts {
        int overdue = 0;
        int dueThisWeek = 0;
    };
    DetailRowsModel* m_decisions;
    DetailRowsModel* m_deadlines;
    QString m_newDecisionText;
    QString m_newDecisionMadeBy;
    bool m_isComposingDecision = false;
    // The decision the confirmation asks about: its id and its text.
    std::optional<std::pair<QString, QString>> m_decisionToDelete;
    Counts m_counts;
    bool m_hasAssignees = false;
    // The time the deadlines are told against: that of the last refresh of their list.
    QDateTime m_now;
};

}  // namespace tanvo
