#include "analysis/FollowUpService.h"

#include "analysis/LocalCalendar.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "store/DataContext.h"

#include <algorithm>
#include <exception>

namespace tanvo {
namespace {

QDateTime meetingDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

std::optional<FollowUpSuggestion> suggestionFor(const std::shared_ptr<Meeting>& meeting, const QList<std::shared_ptr<Meeting>>& all,
                                                const QDateTime& now)
{
    FollowUpSuggestion suggestion;
    suggestion.id = QUuid::createUuid();
    suggestion.meeting = meeting;

    const QList<Deadline> deadlines = meeting->deadlines();
    QList<Deadline> overdue;
    QList<Deadline> upcoming;
    const QDateTime soon = LocalCalendar::addDays(now, 3);
    for (const Deadline& deadline : deadlines) {
        if (deadline.isCompleted)
            continue;
        if (deadline.dueDate < now)
            overdue.append(deadline);
        else if (deadline.dueDate < soon)
            upcoming.append(deadline);
    }
    if (!overdue.isEmpty()) {
        suggestion.reason = FollowUpSuggestion::SuggestionReason::overdueDeadlines;
        suggestion.priority = FollowUpSuggestion::Priority::high;
        suggestion.suggestedDate = now;
        suggestion.relatedDeadlines = overdue;
        return suggestion;
    }
    if (!upcoming.isEmpty()) {
        QDateTime earliest = upcoming.front().dueDate;
        for (const Deadline& deadline : upcoming)
            earliest = std::min(earliest, deadline.dueDate);
        suggestion.reason = FollowUpSuggestion::SuggestionReason::upcomingDeadlines;
        suggestion.priority = FollowUpSuggestion::Priority::high;
        suggestion.suggestedDate = LocalCalendar::addDays(earliest, -1);
        suggestion.relatedDeadlines = upcoming;
        return suggestion;
    }

    QList<ActionItem> open;
    for (const ActionItem& item : meeting->actionItems()) {
        if (!item.isCompleted)
            open.append(item);
    }
    if (open.size() >= 3) {
        suggestion.reason = FollowUpSuggestion::SuggestionReason::pendingActionItems;
        suggestion.priority = open.size() >= 5 ? FollowUpSuggestion::Priority::high : FollowUpSuggestion::Priority::medium;
        suggestion.suggestedDate = LocalCalendar::addDays(now, 7);
        suggestion.relatedItems = open;
        return suggestion;
    }
    if (open.isEmpty())
        return std::nullopt;

    if (const auto group = meeting->recurringGroupId()) {
        std::shared_ptr<Meeting> latest;
        for (const auto& other : all) {
            if (other->recurringGroupId() == group && (!latest || meetingDate(*other) > meetingDate(*latest)))
                latest = other;
        }
        if (latest && latest->id() == meeting->id()) {
            suggestion.reason = FollowUpSuggestion::SuggestionReason::recurringFollowUp;
            suggestion.priority = FollowUpSuggestion::Priority::medium;
            suggestion.suggestedDate = LocalCalendar::addDays(now, 7);
            suggestion.relatedItems = open;
            return suggestion;
        }
    }
    if (LocalCalendar::wholeDaysBetween(meeting->updatedAt(), now) > 13) {
        suggestion.reason = FollowUpSuggestion::SuggestionReason::noRecentActivity;
        suggestion.priority = FollowUpSuggestion::Priority::low;
        suggestion.suggestedDate = now;
        suggestion.relatedItems = open;
        return suggestion;
    }
    return std::nullopt;
}

}  // namespace

QString FollowUpSuggestion::rawValue(SuggestionReason reason)
{
    switch (reason) {
    case SuggestionReason::pendingActionItems:
        return QStringLiteral("Pending Action Items");
    case SuggestionReason::overdueDeadlines:
        return QStringLiteral("Overdue Deadlines");
    case SuggestionReason::upcomingDeadlines:
        return QStringLiteral("Upcoming Deadlines");
    case SuggestionReason::recurringFollowUp:
        return QStringLiteral("Recurring Series");
    case SuggestionReason::noRecentActivity:
        break;
    }
    return QStringLiteral("No Recent Updates");
}

std::optional<FollowUpSuggestion::SuggestionReason> FollowUpSuggestion::reasonFromRaw(QStringView text)
{
    for (SuggestionReason reason : {SuggestionReason::pendingActionItems, SuggestionReason::overdueDeadlines, SuggestionReason::upcomingDeadlines,
                                    SuggestionReason::recurringFollowUp, SuggestionReason::noRecentActivity}) {
        if (text == rawValue(reason))
            return reason;
    }
    return std::nullopt;
}

std::optional<FollowUpSuggestion::Priority> FollowUpSuggestion::priorityFromRaw(int value)
{
    if (value < 1 || value > 3)
        return std::nullopt;
    return Priority(value);
}

FollowUpService::FollowUpService(QObject* parent) : QObject(parent) {}

FollowUpService& FollowUpService::shared()
{
    static FollowUpService* service = new FollowUpService();
    return *service;
}

void FollowUpService::dismissSuggestion(const QUuid& id)
{
    if (m_suggestions.removeIf([&](const FollowUpSuggestion& suggestion) { return suggestion.id == id; }) > 0)
        emit suggestionsChanged();
}

int FollowUpService::highPriorityCount() const
{
    return int(std::count_if(m_suggestions.begin(), m_suggestions.end(),
                             [](const FollowUpSuggestion& suggestion) { return suggestion.priority == FollowUpSuggestion::Priority::high; }));
}

void FollowUpService::setAnalyzing(bool analyzing)
{
    if (m_isAnalyzing == analyzing)
        return;
    m_isAnalyzing = analyzing;
    emit isAnalyzingChanged();
}

QCoro::Task<void> FollowUpService::analyzeMeetings()
{
    if (!m_modelContext) {
        Log::writeLine(QStringLiteral("🔄 FollowUpService: No model context"));
        co_return;
    }
    setAnalyzing(true);
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = m_modelContext->fetch<Meeting>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("🔄 FollowUpService: Error analyzing meetings: ") + QString::fromUtf8(error.what()));
        setAnalyzing(false);
        co_return;
    }

    const QDateTime now = Dates::now();
    QList<FollowUpSuggestion> built;
    for (const auto& meeting : meetings) {
        if (meeting->statusRaw() == QStringLiteral("cancelled"))
            continue;
        if (auto suggestion = suggestionFor(meeting, meetings, now))
            built.append(*suggestion);
    }
    std::stable_sort(built.begin(), built.end(),
                     [](const FollowUpSuggestion& first, const FollowUpSuggestion& second) { return first.priority > second.priority; });
    m_suggestions = built;
    emit suggestionsChanged();
    Log::writeLine(QStringLiteral("🔄 FollowUpService: Generated %1 suggestions").arg(built.size()));
    setAnalyzing(false);
}

}  // namespace tanvo
