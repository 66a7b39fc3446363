#include "app/MeetingsQuery.h"

#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace tanvo {

namespace {

int openCount(const QList<ActionItem>& items)
{
    return int(std::count_if(items.begin(), items.end(), [](const ActionItem& item) { return !item.isCompleted; }));
}

}  // namespace

MeetingsQuery::MeetingsQuery(Order order, DataContext* context, QObject* parent)
    : QObject(parent), m_order(order), m_context(context)
{
    if (!m_context)
        m_context = &DataController::shared().mainContext();
    connect(m_context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Meeting::schema().name)
            apply(records);
    });
    refresh();
}

void MeetingsQuery::refresh()
{
    QList<Summary> meetings;
    try {
        // A few fields of every meeting, without making records of them.
        const QString dateField = m_order == Order::updatedAtNewestFirst ? QStringLiteral("updatedAt") : QStringLiteral("createdAt");
        const auto rows = m_context->fetchValues(
            Meeting::schema(), {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("createdAt"), QStringLiteral("updatedAt"),
                                QStringLiteral("actionItemsJSON")},
            {{dateField, false}});
        meetings.reserve(rows.size());
        for (const QVariantList& row : rows) {
            meetings.append({uuidText(row[0].toUuid()), row[1].toString(), row[2].toDateTime(), row[3].toDateTime(),
                             openCount(decodeJsonList<ActionItem>(row[4].toString()).value_or(QList<ActionItem>()))});
        }
    } catch (const StoreError&) {
        // A store without meetings reads as no meetings.
    }
    m_meetings = std::move(meetings);
    emit meetingsChanged();
}

void MeetingsQuery::apply(const SavedRecords& records)
{
    // The saved meetings leave the list and come back at their place: a save costs a pass over
    // the list, never a sort of it.
    QSet<QString> touched;
    for (const auto* list : {&records.deleted, &records.inserted, &records.changed}) {
        for (const auto& record : *list)
            touched.insert(uuidText(std::static_pointer_cast<Meeting>(record)->id()));
    }
    if (touched.isEmpty())
        return;
    m_meetings.removeIf([&](const Summary& summary) { return touched.contains(summary.id); });
    const bool byUpdate = m_order == Order::updatedAtNewestFirst;
    const auto newerFirst = [byUpdate](const Summary& a, const Summary& b) {
        return byUpdate ? a.updatedAt > b.updatedAt : a.createdAt > b.createdAt;
    };
    QList<Summary> saved;
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            const auto meeting = std::static_pointer_cast<Meeting>(record);
            saved.append({uuidText(meeting->id()), meeting->title(), meeting->createdAt(), meeting->updatedAt(),
                          openCount(meeting->actionItems())});
        }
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
}

int countOpenActionItems(const QList<MeetingsQuery::Summary>& meetings)
{
    int count = 0;
    for (const auto& meeting : meetings)
        count += meeting.openActionItemCount;
    return count;
}

}  // namespace tanvo
