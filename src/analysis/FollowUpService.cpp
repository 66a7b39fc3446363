#include "analysis/FollowUpService.h"

#include "analysis/LocalCalendar.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"

#include <QHash>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <exception>

namespace tanvo {
namespace {

// A meeting as the analysis orders it and finds the latest of a series.
struct MeetingOrder {
    QUuid id;
    std::optional<QUuid> recurringGroupId;
    QDateTime date;

    static const QStringList& fields()
    {
        static const QStringList names{QStringLiteral("id"), QStringLiteral("recurringGroupId"), QStringLiteral("startTime"),
                                       QStringLiteral("createdAt")};
        return names;
    }
    static MeetingOrder fromValues(const QVariantList& values)
    {
        return {values.value(0).toUuid(), optionalUuidValue(values.value(1)),
                optionalDateValue(values.value(2)).value_or(values.value(3).toDateTime())};
    }
};

// Every meeting, most recently updated first; none when the store cannot be read. Read on a
// worker for a large store.
QCoro::Task<std::optional<QList<MeetingOrder>>> readMeetingOrder(DataContext& context)
{
    const RecordType& type = Meeting::schema();
    const QList<SortKey> order{{QStringLiteral("updatedAt"), false}};
    if (BackgroundRead::isWorthwhile(context, type)) {
        QFuture<QList<MeetingOrder>> reading = BackgroundRead::items<MeetingOrder>(context, type, MeetingOrder::fields(), order,
                                                                                   &MeetingOrder::fromValues);
        QList<MeetingOrder> meetings = co_await reading;
        if (meetings.isEmpty())
            co_return std::nullopt;
        co_return meetings;
    }
    QList<MeetingOrder> meetings;
    for (const QVariantList& values : context.fetchValues(type, MeetingOrder::fields(), order))
        meetings.append(MeetingOrder::fromValues(values));
    co_return meetings;
}

// Meetings whose suggestions are worked out in one turn of the event loop: each is read whole
// (transcript and analysis included), and a batch of 200 held the window 100-200 ms at start.
constexpr qsizetype analysisBatchSize = 50;

std::optional<FollowUpSuggestion> suggestionFor(const std::shared_ptr<Meeting>& meeting, const QHash<QUuid, QUuid>& latestOfSeries,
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
        if (latestOfSeries.value(*group) == meeting->id()) {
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
    // A newer analysis supersedes one still going.
    const int generation = ++m_analysisGeneration;
    setAnalyzing(true);
    QPointer<FollowUpService> self(this);
    QPointer<DataContext> context(m_modelContext);
    const auto failed = [&](const QString& message) {
        Log::writeLine(QStringLiteral("🔄 FollowUpService: Error analyzing meetings: ") + message);
        setAnalyzing(false);
    };
    // The order and the series first, from a few stored values; then the meetings a batch at a
    // time, so that thousands of them neither hold the window nor stay in memory.
    std::optional<QList<MeetingOrder>> order;
    try {
        auto reading = readMeetingOrder(*context);
        order = co_await std::move(reading);
    } catch (const std::exception& error) {
        if (self && generation == m_analysisGeneration)
            failed(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || !context || generation != m_analysisGeneration)
        co_return;
    if (!order) {
        failed(QStringLiteral("the stored meetings could not be read"));
        co_return;
    }
    // The latest meeting of each series: the first of the latest date in this order.
    QHash<QUuid, QUuid> latestOfSeries;
    QHash<QUuid, QDateTime> latestDate;
    for (const MeetingOrder& meeting : *order) {
        if (!meeting.recurringGroupId)
            continue;
        const auto found = latestDate.constFind(*meeting.recurringGroupId);
        if (found == latestDate.constEnd() || meeting.date > *found) {
            latestDate.insert(*meeting.recurringGroupId, meeting.date);
            latestOfSeries.insert(*meeting.recurringGroupId, meeting.id);
        }
    }

    const QDateTime now = Dates::now();
    QList<FollowUpSuggestion> built;
    for (qsizetype start = 0; start < order->size(); start += analysisBatchSize) {
        QVariantList ids;
        for (qsizetype i = start; i < std::min(order->size(), start + analysisBatchSize); ++i)
            ids.append(order->at(i).id);
        FetchDescriptor batch;
        batch.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
        QList<std::shared_ptr<Meeting>> meetings;
        try {
            meetings = context->fetch<Meeting>(batch);
        } catch (const std::exception& error) {
            failed(QString::fromUtf8(error.what()));
            co_return;
        }
        QHash<QUuid, std::shared_ptr<Meeting>> byId;
        for (const auto& meeting : meetings)
            byId.insert(meeting->id(), meeting);
        for (const QVariant& id : ids) {
            const auto meeting = byId.value(id.toUuid());
            if (!meeting || meeting->statusRaw() == QStringLiteral("cancelled"))
                continue;
            if (auto suggestion = suggestionFor(meeting, latestOfSeries, now))
                built.append(*suggestion);
        }
        if (start + analysisBatchSize >= order->size())
            break;
        QTimer yield;
        yield.setSingleShot(true);
        yield.start(0);
        co_await yield;
        if (!self || !context || generation != m_analysisGeneration)
            co_return;
    }
    std::stable_sort(built.begin(), built.end(),
                     [](const FollowUpSuggestion& first, const FollowUpSuggestion& second) { return first.priority > second.priority; });
    m_suggestions = built;
    emit suggestionsChanged();
    Log::writeLine(QStringLiteral("🔄 FollowUpService: Generated %1 suggestions").arg(built.size()));
    setAnalyzing(false);
}

}  // namespace tanvo
