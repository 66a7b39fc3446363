#pragma once

// Looks over every stored meeting and proposes which ones need a follow-up, and why: overdue or
// imminent deadlines, a pile of open action items, a recurring series whose latest meeting left
// work open, or open items nobody touched for two weeks. Fixed rules, no model. Main thread only.

#include "models/MeetingValueRecords.h"

#include "store/DataContext.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class Meeting;

// What a suggestion shows of its meeting, kept in place of the record: a record lives as long as
// anything holds it, and over a store saved all at once nearly every meeting is suggested, so the
// suggestions held almost the whole store. The record is read only where one is needed
// (`FollowUpService::meetingOf`).
class FollowUpMeeting {
public:
    FollowUpMeeting() = default;
    FollowUpMeeting(const QUuid& id, const QString& title, const QDateTime& date) : m_id(id), m_title(title), m_date(date) {}
    explicit FollowUpMeeting(const Meeting& meeting);

    const QUuid& id() const { return m_id; }
    const QString& title() const { return m_title; }
    // The meeting's start, else its creation.
    const QDateTime& date() const { return m_date; }

    bool operator==(const FollowUpMeeting&) const = default;

private:
    QUuid m_id;
    QString m_title;
    QDateTime m_date;
};

struct FollowUpSuggestion {
    enum class SuggestionReason { pendingActionItems, overdueDeadlines, upcomingDeadlines, recurringFollowUp, noRecentActivity };
    // Compared by raw value: low < medium < high.
    enum class Priority { low = 1, medium = 2, high = 3 };

    QUuid id;  // fresh for every suggestion
    std::optional<FollowUpMeeting> meeting;
    SuggestionReason reason = SuggestionReason::pendingActionItems;
    Priority priority = Priority::low;
    std::optional<QDateTime> suggestedDate;
    // The open action items and the deadlines behind the suggestion, by their ids (may be
    // empty): the views show how many there are, and over a store saved all at once the
    // suggestions held nearly every open item and deadline of it whole.
    QList<QUuid> relatedItems;
    QList<QUuid> relatedDeadlines;

    // "Pending Action Items", "Overdue Deadlines", "Upcoming Deadlines", "Recurring Series",
    // "No Recent Updates": also the text shown for the reason.
    static QString rawValue(SuggestionReason reason);
    static std::optional<SuggestionReason> reasonFromRaw(QStringView text);  // exact match
    static std::optional<Priority> priorityFromRaw(int value);               // 1...3
};

class FollowUpService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(int highPriorityCount READ highPriorityCount NOTIFY suggestionsChanged)

public:
    explicit FollowUpService(QObject* parent = nullptr);
    static FollowUpService& shared();

    DataContext* modelContext() const { return m_modelContext; }
    // The suggestions follow the saves of `context` from now on: a meeting saved shows its
    // title and date afresh (`meetingsShownChanged`).
    void setModelContext(DataContext* context);

    const QList<FollowUpSuggestion>& suggestions() const { return m_suggestions; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    int highPriorityCount() const;

    // The record of the suggestion's meeting, read from the store; none without a data context,
    // when the meeting has been deleted since the analysis, or when the read fails (logged).
    std::shared_ptr<Meeting> meetingOf(const FollowUpSuggestion& suggestion) const;

    // Removes the suggestions with `id` from the list until the next analysis; the others keep
    // their order. Nothing is stored.
    void dismissSuggestion(const QUuid& id);

    // Rebuilds the suggestions from every stored meeting (at most one per meeting, most urgent
    // first), reading the meetings a batch at a time between turns of the event loop; a newer
    // call supersedes one still going. Without a data context, or when the fetch fails, the
    // previous list stays (logged).
    QCoro::Task<void> analyzeMeetings();

signals:
    void suggestionsChanged();
    void isAnalyzingChanged();
    // The title or date shown for these meetings' suggestions changed.
    void meetingsShownChanged(const QList<QUuid>& meetingIDs);

private:
    void setAnalyzing(bool analyzing);
    void meetingsSaved(const QString& typeName, const SavedRecords& records);
    void setSuggestions(QList<FollowUpSuggestion> suggestions, QSet<QUuid> meetingIDs);

    QPointer<DataContext> m_modelContext;
    QMetaObject::Connection m_savesConnection;
    QList<FollowUpSuggestion> m_suggestions;
    // The meetings of the suggestions, for the saves of others to be told apart quickly.
    QSet<QUuid> m_suggestedMeetings;
    // Meetings whose deletion was saved while an analysis read the store: its list leaves them out.
    QSet<QUuid> m_deletedWhileAnalyzing;
    bool m_isAnalyzing = false;
    int m_analysisGeneration = 0;
};

}  // namespace tanvo
