#pragma once

// The Continuity tab: the meeting within its recurring series. A load finds the previous related
// meeting, counts the series and finds other copies of the meeting in its time slot; from those
// the tab shows a header, the duplicate-copies banner, and either a pre-meeting brief (a meeting
// not recorded yet), the comparison cards (cadence, attendance, action items, decisions,
// topics) or the first-instance explanation. The comparison lists are derived from the two
// meetings whenever either changes.
//
// A load runs when the meeting is shown, when its `updatedAt` changes and after a merge. The
// merge hands every copy to the calendar service, which keeps the copy with the most data; the
// tab then opens the kept meeting (the one on screen may be gone) and never reads a deleted copy.
// Main thread only.

#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/MeetingSubTabModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;

class MacMeetingContinuityTabViewModel : public MeetingSubTabModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY changed)
    Q_PROPERTY(bool showsSeriesStory READ showsSeriesStory NOTIFY changed)
    // "brief", "comparison", "firstInstance" or "" (copies but no previous meeting).
    Q_PROPERTY(QString body READ body NOTIFY changed)

    // Copies.
    Q_PROPERTY(bool hasDuplicates READ hasDuplicates NOTIFY changed)
    Q_PROPERTY(QString duplicatesLine READ duplicatesLine NOTIFY changed)
    Q_PROPERTY(QString mergeConfirmTitle READ mergeConfirmTitle NOTIFY changed)
    Q_PROPERTY(bool showingMergeConfirm READ showingMergeConfirm WRITE setShowingMergeConfirm NOTIFY changed)
    Q_PROPERTY(QString mergeBanner READ mergeBanner NOTIFY changed)

    // Cadence.
    Q_PROPERTY(QString sinceLastText READ sinceLastText NOTIFY changed)
    // Empty when either meeting has no recording length.
    Q_PROPERTY(QString durationDeltaText READ durationDeltaText NOTIFY changed)

    // Attendance (lower-cased names).
    Q_PROPERTY(QStringList joinedNames READ joinedNames NOTIFY changed)
    Q_PROPERTY(QStringList missingNames READ missingNames NOTIFY changed)
    // "3 continuing attendees"; empty when nobody continues.
    Q_PROPERTY(QString continuingText READ continuingText NOTIFY changed)

    // Item rows: rowID, description, assignee ("" when none).
    Q_PROPERTY(tanvo::DetailRowsModel* resolvedItems READ resolvedItems CONSTANT)
    Q_PROPERTY(tanvo::DetailRowsModel* stillOpenItems READ stillOpenItems CONSTANT)
    Q_PROPERTY(tanvo::DetailRowsModel* newItems READ newItems CONSTANT)
    // Decision rows: rowID, description, madeBy ("" when none).
    Q_PROPERTY(tanvo::DetailRowsModel* newDecisions READ newDecisions CONSTANT)
    Q_PROPERTY(QStringList newTopics READ newTopics NOTIFY changed)
    Q_PROPERTY(QStringList droppedTopics READ droppedTopics NOTIFY changed)
    Q_PROPERTY(bool showsTopicsCard READ showsTopicsCard NOTIFY changed)

    // The pre-meeting brief: what the previous meeting left.
    Q_PROPERTY(QString briefIntroText READ briefIntroText NOTIFY changed)
    Q_PROPERTY(tanvo::DetailRowsModel* openItems READ openItems CONSTANT)
    Q_PROPERTY(tanvo::DetailRowsModel* priorDecisions READ priorDecisions CONSTANT)
    Q_PROPERTY(QStringList priorTopics READ priorTopics NOTIFY changed)
    Q_PROPERTY(QStringList priorAttendees READ priorAttendees NOTIFY changed)

public:
    explicit MacMeetingContinuityTabViewModel(QObject* parent = nullptr);
    ~MacMeetingContinuityTabViewModel() override;


    QString headerSubtitle() const;
    bool hasPrevious() const { return bool(m_previous); }
    int seriesCount() const { return m_seriesCount; }
    bool showsSeriesStory() const { return m_seriesCount >= 2; }
    bool isPreMeeting() const;
    QString body() const;
    bool hasDuplicates() const { return !m_duplicates.isEmpty(); }
    QString duplicatesLine() const;
    QString mergeConfirmTitle() const;
    bool showingMergeConfirm() const { return m_showingMergeConfirm; }
    void setShowingMergeConfirm(bool showing);
    QString mergeBanner() const { return m_mergeBanner; }
    QString sinceLastText() const;
    QString durationDeltaText() const;
    QStringList joinedNames() const;
    QStringList missingNames() const;
    QString continuingText() const;
    DetailRowsModel* resolvedItems() const { return m_resolved; }
    DetailRowsModel* stillOpenItems() const { return m_stillOpen; }
    DetailRowsModel* newItems() const { return m_newItems; }
    DetailRowsModel* newDecisions() const { return m_newDecisions; }
    QStringList newTopics() const;
    QStringList droppedTopics() const;
    bool showsTopicsCard() const { return !newTopics().isEmpty() || !droppedTopics().isEmpty(); }
    QString briefIntroText() const;
    DetailRowsModel* openItems() const { return m_openItems; }
    DetailRowsModel* priorDecisions() const { return m_priorDecisions; }
    QStringList priorTopics() const;
    QStringList priorAttendees() const;

    // Finds the previous meeting, the series and the copies anew.
    Q_INVOKABLE void load();
    Q_INVOKABLE void openPrevious();
    // The oldest-created other copy.
    Q_INVOKABLE void openOtherCopy();
    // Merges every copy into the one with the most data (the dialog's confirmation).
    Q_INVOKABLE void mergeDuplicates();

    // "+5m", "−30s" (U+2212), "+0s": the difference of two recording lengths in seconds.
    static QString durationDeltaText(double seconds);
    // "1 day ago", "0 days ago".
    static QString dayPhrase(int days);

signals:
    void changed();

private:
    void meetingDidChange() override { followMeeting(); }
    void followMeeting();
    void refresh();
    static void openMeeting(const QUuid& id);
    std::optional<int> dayCount() const;
    QString previousDateText() const;

    std::optional<QUuid> m_loadedID;
    QDateTime m_loadedUpdatedAt;
    std::shared_ptr<Meeting> m_previous;
    int m_seriesCount = 1;
    QList<std::shared_ptr<Meeting>> m_duplicates;
    bool m_showingMergeConfirm = false;
    QString m_mergeBanner;
    bool m_isMerging = false;
    DetailRowsModel* m_resolved;
    DetailRowsModel* m_stillOpen;
    DetailRowsModel* m_newItems;
    DetailRowsModel* m_newDecisions;
    DetailRowsModel* m_openItems;
    DetailRowsModel* m_priorDecisions;
    QVariantList m_lastValues;
};

}  // namespace tanvo
