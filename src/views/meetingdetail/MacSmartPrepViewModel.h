#pragma once

// The Smart Prep tab: a preparation brief for one meeting built by the intelligence service
// (summary, agenda, open action items, attendee history, related meetings, recurring topics),
// and the user's own context for it. The tab is loading, shows a brief, an error or its idle
// card. It loads by itself once when shown; the buttons reload with force, never two loads at
// once. The context is written into the meeting as typed and saved by the detail after a pause or
// when the tab is left, only when it changed; each such save drops the cached brief, so the next
// load builds a fresh one. Main thread only.

#include "analysis/MeetingIntelligenceService.h"
#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/MeetingSubTabModel.h"

#include <QQmlEngine>
#include <QStringList>

#include <optional>

namespace tanvo {

class MacSmartPrepViewModel : public MeetingSubTabModel {
    Q_OBJECT
    QML_ELEMENT

    // "loading", "brief", "error" or "idle".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool showsIdenticalTitleNotice READ showsIdenticalTitleNotice NOTIFY changed)
    Q_PROPERTY(bool isUpcomingMeeting READ isUpcomingMeeting NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
    Q_PROPERTY(QString userContext READ userContext WRITE setUserContext NOTIFY changed)
    Q_PROPERTY(bool showsContextPlaceholder READ showsContextPlaceholder NOTIFY changed)
    Q_PROPERTY(QString emptyStateMessage READ emptyStateMessage NOTIFY changed)

    // The brief's parts (empty without a brief).
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QStringList agenda READ agenda NOTIFY changed)
    // rowID, description, assigneeLine ("Assigned to …" or ""); at most 8 until expanded.
    Q_PROPERTY(tanvo::DetailRowsModel* openItems READ openItems CONSTANT)
    Q_PROPERTY(bool hasOpenItems READ hasOpenItems NOTIFY changed)
    Q_PROPERTY(bool showsMoreToggle READ showsMoreToggle NOTIFY changed)
    Q_PROPERTY(QString moreToggleText READ moreToggleText NOTIFY changed)
    Q_PROPERTY(bool showAllActionItems READ showAllActionItems NOTIFY changed)
    // rowID, name, initials, historyLine, topic ("" when none), isLast.
    Q_PROPERTY(tanvo::DetailRowsModel* attendees READ attendees CONSTANT)
    // rowID (meeting id), title, dateText, summary, toolTip, isLast; at most five.
    Q_PROPERTY(tanvo::DetailRowsModel* relatedMeetings READ relatedMeetings CONSTANT)
    Q_PROPERTY(QStringList recurringTopics READ recurringTopics NOTIFY changed)
    Q_PROPERTY(bool isEmptyBrief READ isEmptyBrief NOTIFY changed)

public:
    static constexpr int collapsedActionItemLimit = 8;

    explicit MacSmartPrepViewModel(QObject* parent = nullptr);
    ~MacSmartPrepViewModel() override;

    QString state() const;
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool showsIdenticalTitleNotice() const;
    bool isUpcomingMeeting() const;
    QString headerTitle() const;
    QString headerSubtitle() const;
    QString userContext() const;
    void setUserContext(const QString& text);
    bool showsContextPlaceholder() const;
    QString emptyStateMessage() const;
    QString summary() const { return m_prep ? m_prep->summary : QString(); }
    QStringList agenda() const { return m_prep ? m_prep->suggestedAgenda : QStringList(); }
    DetailRowsModel* openItems() const { return m_openItems; }
    bool hasOpenItems() const { return m_prep && !m_prep->openActionItems.isEmpty(); }
    bool showsMoreToggle() const { return m_prep && m_prep->openActionItems.size() > collapsedActionItemLimit; }
    QString moreToggleText() const;
    bool showAllActionItems() const { return m_showAllActionItems; }
    DetailRowsModel* attendees() const { return m_attendees; }
    DetailRowsModel* relatedMeetings() const { return m_relatedMeetings; }
    QStringList recurringTopics() const { return m_prep ? m_prep->unresolvedTopics : QStringList(); }
    bool isEmptyBrief() const;

    // The tab came on screen: loads once while nothing was loaded since the last context save.
    Q_INVOKABLE void appear();
    // The tab left the screen: a changed context is saved at once.
    Q_INVOKABLE void leave();
    // "Generate Prep", "Try again", "Refresh", "Analyze with Context".
    Q_INVOKABLE void reload() { loadPrep(true); }
    Q_INVOKABLE void toggleShowAllActionItems();
    Q_INVOKABLE void openRelatedMeeting(const QString& id);

    QCoro::Task<void> loadPrep(bool force);
    // Shows a brief made elsewhere (tests lay out briefs without a model).
    void setPrepForTesting(std::optional<SmartPrepResult> prep)
    {
        m_prep = std::move(prep);
        refresh();
    }
    // The history line of an attendee: "3 prior meetings · last met 2 wk. ago".
    static QString historyLine(const ParticipantInsight& insight, const QDateTime& now);

signals:
    void changed();

private:
    void meetingDidChange() override { refresh(); }
    void contextSaved();
    void refresh();

    std::optional<SmartPrepResult> m_prep;
    bool m_isLoading = false;
    bool m_hasLoadedOnce = false;
    std::optional<QString> m_errorMessage;
    bool m_showAllActionItems = false;
    DetailRowsModel* m_openItems;
    DetailRowsModel* m_attendees;
    DetailRowsModel* m_relatedMeetings;
    QMetaObject::Connection m_savedConnection;
    QVariantList m_lastValues;
};

}  // namespace tanvo
