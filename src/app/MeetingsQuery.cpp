#include "app/MeetingsQuery.h"

#include "models/ActionItemListScan.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Ids.h"
#include "platform/JsonFlatListReader.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace tanvo {

namespace {

int openCount(const QList<ActionItem>& items)
{
    return int(std::count_if(items.begin(), items.end(), [](const ActionItem& item) { return !item.isCompleted; }));
}

// The open items of a stored list, counted as `decodeJsonList<ActionItem>` reads it, straight
// from its text where the flat list reader is sure of it (the scan decides the others): every
// meeting's list was decoded whole, item by item, for its count.
int openCount(const QString& json)
{
    int open = 0;
    if (actionItemFlatListReader().read(json, [&open](Json::FlatElement& element) { open += std::get<bool>(element[3]) ? 0 : 1; }))
        return open;
    open = 0;
    const auto scanned = actionItemListScan().scan(json, [&open](const Json::ScannedElement& element) { open += std::get<bool>(element[3]) ? 0 : 1; });
    return scanned ? open : 0;
}

const QStringList& summaryFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("createdAt"),
                                    QStringLiteral("updatedAt"), QStringLiteral("actionItemsJSON")};
    return fields;
}

MeetingsQuery::Summary summaryOf(const QVariantList& row)
{
    return {row[1].toString(), row[2].toDateTime(), row[3].toDateTime(), openCount(row[4].toString()), row[0].toUuid()};
}

// Up to this many meetings saved together are put in their places one by one.
constexpr qsizetype fewSavedMeetings = 8;

}  // namespace

QString MeetingsQuery::Summary::id() const
{
    return uuidText(uuid);
}

MeetingsQuery::MeetingsQuery(Order order, DataContext* context, QObject* parent)
    : QObject(parent), m_order(order), m_context(context)
{
    if (!m_context)
        m_context = &DataController::shared().mainContext();
    // Saves are taken in when they are announced, or a moment after a quiet one: an import that
    // saves in slices is applied in a pass now and then, not one pass over every meeting per
    // slice. What a save leaves of a meeting is noted at once (the records themselves are not
    // kept).
    m_applyLater.setSingleShot(true);
    m_applyLater.setInterval(quietSaveDelayMs);
    connect(&m_applyLater, &QTimer::timeout, this, &MeetingsQuery::applyPending);
    connect(m_context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName != Meeting::schema().name)
            return;
        note(records);
        if (!m_applyLater.isActive())
            m_applyLater.start();
    });
    connect(m_context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Meeting::schema().name)
            applyPending();
    });
    connect(&m_loading, &QFutureWatcherBase::finished, this, &MeetingsQuery::loaded);
    refresh();
}

MeetingsQuery::~MeetingsQuery()
{
    m_loading.disconnect(this);
    m_loading.waitForFinished();
}

MeetingsQuery& MeetingsQuery::shared()
{
    // Made again when the shared store is another (tests install stores of their own); the one
    // before stays for whoever still holds it, no longer following any store.
    static QPointer<MeetingsQuery> instance;
    static QPointer<DataContext> context;
    DataContext* current = &DataController::shared().mainContext();
    if (!instance || context != current) {
        instance = new MeetingsQuery(Order::updatedAtNewestFirst, current, QCoreApplication::instance());
        context = current;
    }
    return *instance;
}

void MeetingsQuery::refresh()
{
    m_loading.disconnect(this);
    m_loading.waitForFinished();
    connect(&m_loading, &QFutureWatcherBase::finished, this, &MeetingsQuery::loaded);
    m_pending.clear();
    m_applyLater.stop();
    m_isLoading = false;
    if (!m_context) {
        m_meetings.clear();
        emit meetingsChanged();
        return;
    }
    const QString dateField = m_order == Order::updatedAtNewestFirst ? QStringLiteral("updatedAt") : QStringLiteral("createdAt");
    const QList<SortKey> order{{dateField, false}};
    // Every meeting's action items are decoded for their open count: a store of one meeting
    // listing a whole backlog is read on the worker too.
    if (BackgroundRead::isWorthwhileForLongFields(*m_context, Meeting::schema())) {
        m_meetings.clear();
        m_isLoading = true;
        m_loading.setFuture(BackgroundRead::items<Summary>(*m_context, Meeting::schema(), summaryFields(), order, &summaryOf));
        emit meetingsChanged();
        return;
    }
    QList<Summary> meetings;
    try {
        // A few fields of every meeting, without making records of them.
        const auto rows = m_context->fetchValues(Meeting::schema(), summaryFields(), order);
        meetings.reserve(rows.size());
        for (const QVariantList& row : rows)
            meetings.append(summaryOf(row));
    } catch (const StoreError&) {
        // A store without meetings reads as no meetings.
    }
    m_meetings = std::move(meetings);
    emit meetingsChanged();
}

void MeetingsQuery::loaded()
{
    m_meetings = m_loading.result();
    // The future lets go of its copy: kept there, the whole list read at the start stayed for as
    // long as the query lived, beside the one the saves since have made. `refresh` follows the
    // next read again.
    m_loading.disconnect(this);
    m_loading.setFuture(QFuture<QList<Summary>>());
    m_isLoading = false;
    if (!apply())
        emit meetingsChanged();
}

void MeetingsQuery::note(const SavedRecords& records)
{
    for (const auto& record : records.deleted)
        m_pending.append({std::static_pointer_cast<Meeting>(record)->id(), std::nullopt});
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            const auto meeting = std::static_pointer_cast<Meeting>(record);
            m_pending.append({meeting->id(), Summary{meeting->title(), meeting->createdAt(), meeting->updatedAt(),
                                                     openCount(meeting->actionItems()), meeting->id()}});
        }
    }
}

void MeetingsQuery::applyPending()
{
    // While the first read runs, the saves wait for it.
    if (isLoading())
        return;
    m_applyLater.stop();
    apply();
}

bool MeetingsQuery::apply()
{
    // The saved meetings leave the list and come back at their place: the saves cost a pass
    // over the list, never a sort of it. A meeting saved more than once comes back as it was
    // last saved (or stays away when that save deleted it).
    QHash<QUuid, std::optional<Summary>> latest;
    QList<QUuid> order;
    for (auto& [id, summary] : std::exchange(m_pending, {})) {
        if (!latest.contains(id))
            order.append(id);
        latest.insert(id, std::move(summary));
    }
    if (latest.isEmpty())
        return false;
    const bool byUpdate = m_order == Order::updatedAtNewestFirst;
    const auto newerFirst = [byUpdate](const Summary& a, const Summary& b) {
        return byUpdate ? a.updatedAt > b.updatedAt : a.createdAt > b.createdAt;
    };
    // A few saved meetings (a task completed) are taken out where they are and put in at their
    // place one by one: a pass that looked each listed meeting up among the saved ones, and a
    // merge that moved every meeting, took milliseconds at 50,000.
    if (latest.size() <= fewSavedMeetings) {
        for (const QUuid& id : std::as_const(order)) {
            const auto listed = std::find_if(m_meetings.cbegin(), m_meetings.cend(), [&](const Summary& summary) { return summary.uuid == id; });
            if (listed != m_meetings.cend())
                m_meetings.erase(listed);
        }
        for (const QUuid& id : std::as_const(order)) {
            if (const auto& summary = latest[id])
                m_meetings.insert(std::upper_bound(m_meetings.cbegin(), m_meetings.cend(), *summary, newerFirst), *summary);
        }
        emit meetingsChanged();
        return true;
    }
    m_meetings.removeIf([&](const Summary& summary) { return latest.contains(summary.uuid); });
    QList<Summary> saved;
    for (const QUuid& id : order) {
        if (auto& summary = latest[id])
            saved.append(std::move(*summary));
    }
    // Newest first, each after those of the same time (as the store orders a new row), merged
    // in one pass: inserting each at its place would move the whole list once per saved
    // meeting, which a save of hundreds of meetings makes long work.
    std::stable_sort(saved.begin(), saved.end(), newerFirst);
    QList<Summary> merged;
    merged.reserve(m_meetings.size() + saved.size());
    std::merge(std::make_move_iterator(m_meetings.begin()), std::make_move_iterator(m_meetings.end()),
               std::make_move_iterator(saved.begin()), std::make_move_iterator(saved.end()), std::back_inserter(merged), newerFirst);
    m_meetings = std::move(merged);
    emit meetingsChanged();
    return true;
}

int countOpenActionItems(const QList<MeetingsQuery::Summary>& meetings)
{
    int count = 0;
    for (const auto& meeting : meetings)
        count += meeting.openActionItemCount;
    return count;
}

}  // namespace tanvo
