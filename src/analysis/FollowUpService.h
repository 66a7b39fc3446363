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
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class Meeting;

struct FollowUpSuggestion {
    enum class SuggestionReason { pendingActionItems, overdueDeadlines, upcomingDeadlines, recurringFollowUp, noRecentActivity };
    // Compared by raw value: low < medium < high.
    enum class Priority { low = 1, medium = 2, high = 3 };

    QUuid id;  // fresh for every suggestion
    std::shared_ptr<Meeting> meeting;
    SuggestionReason reason = SuggestionReason::pendingActionItems;
    Priority priority = Priority::low;
    std::optional<QDateTime> suggestedDate;
    QList<ActionItem> relatedItems;
    QList<Deadline> relatedDeadlines;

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
    void setModelContext(DataContext* context) { m_modelContext = context; }

    const QList<FollowUpSuggestion>& suggestions() const { return m_suggestions; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    int highPriorityCount() const;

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

private:
    void setAnalyzing(bool analyzing);

    QPointer<DataContext> m_modelContext;
    QList<FollowUpSuggestion> m_suggestions;
    bool m_isAnalyzing = false;
    int m_analysisGeneration = 0;
};

}  // namespace tanvo
