#include "analysis/FollowUpService.h"

#include "analysis/LocalCalendar.h"
#include "models/ActionItemListScan.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/SharedTexts.h"
#include "platform/WorkerPool.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"

#include <QHash>
#include <QSet>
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

// A later turn of the event loop: the window answers between two batches of meetings read whole.
QCoro::Task<void> nextTurn()
{
    QTimer yield;
    yield.setSingleShot(true);
    yield.start(0);
    co_await yield;
}

// The records of the meetings of `ids` (read whole), by id; throws what the fetch throws.
QHash<QUuid, std::shared_ptr<Meeting>> meetingsById(DataContext& context, const QVariantList& ids)
{
    QHash<QUuid, std::shared_ptr<Meeting>> byId;
    for (const auto& meeting : context.fetch<Meeting>(FetchDescriptor{{{QStringLiteral("id"), FieldCondition::Op::In, ids}}}))
        byId.insert(meeting->id(), meeting);
    return byId;
}

// Meetings whose suggestions are worked out in one turn of the event loop: each is read whole
// (transcript and analysis included), and a batch of 200 held the window 100-200 ms at start.
constexpr qsizetype analysisBatchSize = 50;

// What a meeting's suggestion is worked out from: of its open deadlines and action items, what
// the rules read and the suggestion keeps.
struct FollowUpFacts {
    struct OpenDeadline {
        QUuid id;
        QDateTime dueDate;
    };
    QUuid id;
    std::optional<QUuid> recurringGroupId;
    QDateTime updatedAt;
    bool isCancelled = false;
    QList<OpenDeadline> openDeadlines;
    QList<QUuid> openItems;

    static FollowUpFacts of(const Meeting& meeting)
    {
        FollowUpFacts facts{meeting.id(), meeting.recurringGroupId(), meeting.updatedAt(),
                            meeting.statusRaw() == QStringLiteral("cancelled"), {}, {}};
        facts.keepOpen(meeting.deadlines(), meeting.actionItems());
        return facts;
    }
    void keepOpen(const QList<Deadline>& deadlines, const QList<ActionItem>& items)
    {
        for (const Deadline& deadline : deadlines) {
            if (!deadline.isCompleted)
                openDeadlines.append({deadline.id, deadline.dueDate});
        }
        for (const ActionItem& item : items) {
            if (!item.isCompleted)
                openItems.append(item.id);
        }
    }
};

// A meeting's facts with its place in the analysis' order, read from the store file on a worker
// (its lists decoded there): a store of one meeting listing a whole backlog as action items holds
// megabytes in that one record.
struct StoredFollowUpFacts {
    MeetingOrder order;
    QString title;
    FollowUpFacts facts;

    static const QStringList& fields()
    {
        static const QStringList names = MeetingOrder::fields()
                                         + QStringList{QStringLiteral("updatedAt"), QStringLiteral("statusRaw"),
                                                       QStringLiteral("deadlinesJSON"), QStringLiteral("actionItemsJSON"),
                                                       QStringLiteral("title")};
        return names;
    }
    static StoredFollowUpFacts fromValues(const QVariantList& values)
    {
        const qsizetype first = MeetingOrder::fields().size();
        StoredFollowUpFacts stored{MeetingOrder::fromValues(values), values.value(first + 4).toString(), {}};
        FollowUpFacts& facts = stored.facts;
        facts.id = stored.order.id;
        facts.recurringGroupId = stored.order.recurringGroupId;
        facts.updatedAt = values.value(first).toDateTime();
        facts.isCancelled = values.value(first + 1).toString() == QStringLiteral("cancelled");
        facts.keepOpen(decodeJsonList<Deadline>(values.value(first + 2).toString()).value_or(QList<Deadline>()),
                       readActionItemList(values.value(first + 3).toString()).value_or(QList<ActionItem>()));
        return stored;
    }
};

// The latest meeting of each series: the first of the latest date in `order`.
template <typename List, typename OrderOf>
QHash<QUuid, QUuid> latestOfEachSeries(const List& meetings, const OrderOf& orderOf)
{
    QHash<QUuid, QUuid> latestOfSeries;
    QHash<QUuid, QDateTime> latestDate;
    for (const auto& entry : meetings) {
        const MeetingOrder& meeting = orderOf(entry);
        if (!meeting.recurringGroupId)
            continue;
        const auto found = latestDate.constFind(*meeting.recurringGroupId);
        if (found == latestDate.constEnd() || meeting.date > *found) {
            latestDate.insert(*meeting.recurringGroupId, meeting.date);
            latestOfSeries.insert(*meeting.recurringGroupId, meeting.id);
        }
    }
    return latestOfSeries;
}

// The suggestion for a meeting of `facts`, without its record.
std::optional<FollowUpSuggestion> suggestionFor(const FollowUpFacts& facts, const QHash<QUuid, QUuid>& latestOfSeries, const QDateTime& now)
{
    if (facts.isCancelled)
        return std::nullopt;
    FollowUpSuggestion suggestion;
    suggestion.id = QUuid::createUuid();

    QList<QUuid> overdue;
    QList<QUuid> upcoming;
    std::optional<QDateTime> earliest;
    const QDateTime soon = LocalCalendar::addDays(now, 3);
    for (const FollowUpFacts::OpenDeadline& deadline : facts.openDeadlines) {
        if (deadline.dueDate < now) {
            overdue.append(deadline.id);
        } else if (deadline.dueDate < soon) {
            upcoming.append(deadline.id);
            // The first of equal earliest dates.
            if (!earliest || deadline.dueDate < *earliest)
                earliest = deadline.dueDate;
        }
    }
    if (!overdue.isEmpty()) {
        suggestion.reason = FollowUpSuggestion::SuggestionReason::overdueDeadlines;
        suggestion.priority = FollowUpSuggestion::Priority::high;
        suggestion.suggestedDate = now;
        suggestion.relatedDeadlines = overdue;
        return suggestion;
    }
    if (!upcoming.isEmpty()) {
        suggestion.reason = FollowUpSuggestion::SuggestionReason::upcomingDeadlines;
        suggestion.priority = FollowUpSuggestion::Priority::high;
        suggestion.suggestedDate = LocalCalendar::addDays(*earliest, -1);
        suggestion.relatedDeadlines = upcoming;
        return suggestion;
    }

    const QList<QUuid>& open = facts.openItems;
    if (open.size() >= 3) {
        suggestion.reason = FollowUpSuggestion::SuggestionReason::pendingActionItems;
        suggestion.priority = open.size() >= 5 ? FollowUpSuggestion::Priority::high : FollowUpSuggestion::Priority::medium;
        suggestion.suggestedDate = LocalCalendar::addDays(now, 7);
        suggestion.relatedItems = open;
        return suggestion;
    }
    if (open.isEmpty())
        return std::nullopt;

    if (const auto& group = facts.recurringGroupId) {
        if (latestOfSeries.value(*group) == facts.id) {
            suggestion.reason = FollowUpSuggestion::SuggestionReason::recurringFollowUp;
            suggestion.priority = FollowUpSuggestion::Priority::medium;
            suggestion.suggestedDate = LocalCalendar::addDays(now, 7);
            suggestion.relatedItems = open;
            return suggestion;
        }
    }
    if (LocalCalendar::wholeDaysBetween(facts.updatedAt, now) > 13) {
        suggestion.reason = FollowUpSuggestion::SuggestionReason::noRecentActivity;
        suggestion.priority = FollowUpSuggestion::Priority::low;
        suggestion.suggestedDate = now;
        suggestion.relatedItems = open;
        return suggestion;
    }
    return std::nullopt;
}

// Most urgent first; the order before stays within a priority.
void sortByPriority(QList<FollowUpSuggestion>& suggestions)
{
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const FollowUpSuggestion& first, const FollowUpSuggestion& second) { return first.priority > second.priority; });
}

QSet<QUuid> meetingIDsOf(const QList<FollowUpSuggestion>& suggestions)
{
    QSet<QUuid> ids;
    ids.reserve(suggestions.size());
    for (const FollowUpSuggestion& suggestion : suggestions) {
        if (suggestion.meeting)
            ids.insert(suggestion.meeting->id());
    }
    return ids;
}

// The suggestions of every meeting of `stored`, most urgent first, with the ids of their
// meetings. Safe on a worker.
struct BuiltSuggestions {
    QList<FollowUpSuggestion> suggestions;
    QSet<QUuid> meetingIDs;
};

BuiltSuggestions suggestionsOf(const QList<StoredFollowUpFacts>& stored, const QDateTime& now)
{
    const QHash<QUuid, QUuid> latestOfSeries =
        latestOfEachSeries(stored, [](const StoredFollowUpFacts& entry) -> const MeetingOrder& { return entry.order; });
    BuiltSuggestions built;
    // A series' meetings share their title: each kept once.
    SharedTexts titles;
    for (const StoredFollowUpFacts& entry : stored) {
        if (auto suggestion = suggestionFor(entry.facts, latestOfSeries, now)) {
            QString title = entry.title;
            titles.share(title);
            suggestion->meeting = FollowUpMeeting(entry.order.id, title, entry.order.date);
            built.suggestions.append(std::move(*suggestion));
        }
    }
    sortByPriority(built.suggestions);
    // Kept as long as the service lives: grown one by one, the list of tens of thousands of
    // suggestions kept a third more room than it used.
    built.suggestions.squeeze();
    built.meetingIDs = meetingIDsOf(built.suggestions);
    return built;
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

FollowUpMeeting::FollowUpMeeting(const Meeting& meeting) : m_id(meeting.id()), m_title(meeting.title()), m_date(meeting.date()) {}

FollowUpService::FollowUpService(QObject* parent) : QObject(parent) {}

FollowUpService& FollowUpService::shared()
{
    static FollowUpService* service = new FollowUpService();
    return *service;
}

void FollowUpService::setModelContext(DataContext* context)
{
    if (context == m_modelContext)
        return;
    disconnect(m_savesConnection);
    m_modelContext = context;
    if (context)
        m_savesConnection = connect(context, &DataContext::recordsSaved, this, &FollowUpService::meetingsSaved);
}

void FollowUpService::meetingsSaved(const QString& typeName, const SavedRecords& records)
{
    if (typeName != Meeting::schema().name)
        return;
    // A meeting deleted while an analysis reads the store has nothing left to follow up.
    if (m_isAnalyzing) {
        for (const auto& record : records.deleted)
            m_deletedWhileAnalyzing.insert(static_cast<const Meeting&>(*record).id());
    }
    QHash<QUuid, FollowUpMeeting> shown;
    for (const auto& record : records.changed) {
        const auto& meeting = static_cast<const Meeting&>(*record);
        if (m_suggestedMeetings.contains(meeting.id()))
            shown.insert(meeting.id(), FollowUpMeeting(meeting));
    }
    if (shown.isEmpty())
        return;
    QList<QUuid> changed;
    for (FollowUpSuggestion& suggestion : m_suggestions) {
        if (!suggestion.meeting)
            continue;
        const auto found = shown.constFind(suggestion.meeting->id());
        if (found != shown.constEnd() && *found != *suggestion.meeting) {
            suggestion.meeting = *found;
            changed.append(found.key());
        }
    }
    if (!changed.isEmpty())
        emit meetingsShownChanged(changed);
}

void FollowUpService::setSuggestions(QList<FollowUpSuggestion> suggestions, QSet<QUuid> meetingIDs)
{
    // Tens of thousands of suggestions take a while to free: the list before goes on a worker.
    auto previous = std::exchange(m_suggestions, std::move(suggestions));
    auto previousIDs = std::exchange(m_suggestedMeetings, std::move(meetingIDs));
    if (previous.size() > BackgroundRead::minimumRecords)
        MemoryRelease::releaseOnWorker(std::move(previous), std::move(previousIDs));
}

std::shared_ptr<Meeting> FollowUpService::meetingOf(const FollowUpSuggestion& suggestion) const
{
    if (!m_modelContext || !suggestion.meeting)
        return nullptr;
    try {
        const auto found = meetingsById(*m_modelContext, {suggestion.meeting->id()});
        return found.value(suggestion.meeting->id());
    } catch (const std::exception& error) {
        Log::writeLine(QStringLiteral("🔄 FollowUpService: Error reading a suggested meeting: ") + QString::fromUtf8(error.what()));
        return nullptr;
    }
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
    m_deletedWhileAnalyzing.clear();
    setAnalyzing(true);
    QPointer<FollowUpService> self(this);
    QPointer<DataContext> context(m_modelContext);
    const auto failed = [&](const QString& message) {
        Log::writeLine(QStringLiteral("🔄 FollowUpService: Error analyzing meetings: ") + message);
        setAnalyzing(false);
    };
    const auto superseded = [&] { return !self || !context || generation != m_analysisGeneration; };

    const QDateTime now = Dates::now();
    const RecordType& type = Meeting::schema();
    QList<FollowUpSuggestion> built;
    QSet<QUuid> meetingIDs;
    if (BackgroundRead::isWorthwhileForLongFields(*context, type)) {
        // Thousands of meetings, or a few holding long lists: every meeting's facts, title and
        // date are read and decoded on a worker, and no record is read.
        QList<StoredFollowUpFacts> stored;
        try {
            QFuture<QList<StoredFollowUpFacts>> reading = BackgroundRead::items<StoredFollowUpFacts>(
                *context, type, StoredFollowUpFacts::fields(), {{QStringLiteral("updatedAt"), false}}, &StoredFollowUpFacts::fromValues);
            auto taking = BackgroundRead::takeWhenDone(std::move(reading));
            stored = co_await std::move(taking);
            if (superseded())
                co_return;
            // The worker gives nothing for a store it cannot read.
            if (stored.isEmpty() && context->fetchCount(type) > 0) {
                failed(QStringLiteral("the stored meetings could not be read"));
                co_return;
            }
        } catch (const std::exception& error) {
            if (!superseded())
                failed(QString::fromUtf8(error.what()));
            co_return;
        }
        // The rules and the order are worked out on a worker too, where the facts are freed:
        // over tens of thousands of meetings they held the window for most of a second.
        QFuture<BuiltSuggestions> building =
            QtConcurrent::run(WorkerPool::shared(), [stored = std::move(stored), now]() mutable {
                BuiltSuggestions made = suggestionsOf(stored, now);
                stored = {};
                MemoryRelease::returnFreedMemory();
                return made;
            });
        auto taking = BackgroundRead::takeWhenDone(std::move(building));
        BuiltSuggestions made = co_await std::move(taking);
        if (superseded()) {
            MemoryRelease::destroyOnWorker(std::move(made));
            co_return;
        }
        built = std::move(made.suggestions);
        meetingIDs = std::move(made.meetingIDs);
    } else {
        // A few meetings: the order and the series first, from a few stored values; then the
        // meetings a batch at a time.
        QList<MeetingOrder> order;
        try {
            for (const QVariantList& values : context->fetchValues(type, MeetingOrder::fields(), {{QStringLiteral("updatedAt"), false}}))
                order.append(MeetingOrder::fromValues(values));
        } catch (const std::exception& error) {
            failed(QString::fromUtf8(error.what()));
            co_return;
        }
        const QHash<QUuid, QUuid> latestOfSeries = latestOfEachSeries(order, [](const MeetingOrder& meeting) -> const MeetingOrder& { return meeting; });
        for (qsizetype start = 0; start < order.size(); start += analysisBatchSize) {
            QVariantList ids;
            for (qsizetype i = start; i < std::min(order.size(), start + analysisBatchSize); ++i)
                ids.append(order.at(i).id);
            QHash<QUuid, std::shared_ptr<Meeting>> byId;
            try {
                byId = meetingsById(*context, ids);
            } catch (const std::exception& error) {
                failed(QString::fromUtf8(error.what()));
                co_return;
            }
            for (const QVariant& id : ids) {
                const auto meeting = byId.value(id.toUuid());
                if (!meeting)
                    continue;
                const FollowUpFacts facts = FollowUpFacts::of(*meeting);
                if (auto suggestion = suggestionFor(facts, latestOfSeries, now)) {
                    suggestion->meeting = FollowUpMeeting(*meeting);
                    built.append(std::move(*suggestion));
                }
            }
            if (start + analysisBatchSize < order.size()) {
                auto turn = nextTurn();
                co_await std::move(turn);
                if (superseded())
                    co_return;
            }
        }
        sortByPriority(built);
        meetingIDs = meetingIDsOf(built);
    }
    if (!m_deletedWhileAnalyzing.isEmpty()) {
        built.removeIf([&](const FollowUpSuggestion& suggestion) { return m_deletedWhileAnalyzing.contains(suggestion.meeting->id()); });
        m_deletedWhileAnalyzing.clear();
    }
    const qsizetype count = built.size();
    setSuggestions(std::move(built), std::move(meetingIDs));
    emit suggestionsChanged();
    Log::writeLine(QStringLiteral("🔄 FollowUpService: Generated %1 suggestions").arg(count));
    setAnalyzing(false);
}

}  // namespace tanvo
