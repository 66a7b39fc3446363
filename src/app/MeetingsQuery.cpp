#include "app/MeetingsQuery.h"

#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

namespace tanvo {

MeetingsQuery::MeetingsQuery(Order order, DataContext* context, QObject* parent)
    : QObject(parent), m_order(order), m_context(context)
{
    if (!m_context)
        m_context = &DataController::shared().mainContext();
    connect(m_context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Meeting::schema().name)
            refresh();
    });
    refresh();
}

void MeetingsQuery::refresh()
{
    QList<Summary> meetings;
    try {
        FetchDescriptor descriptor;
        descriptor.orderBy(m_order == Order::updatedAtNewestFirst ? QStringLiteral("updatedAt") : QStringLiteral("createdAt"),
                           false);
        for (const auto& meeting : m_context->fetch<Meeting>(descriptor)) {
            meetings.append({uuidText(meeting->id()), meeting->title(), meeting->createdAt(), meeting->updatedAt(),
                             meeting->actionItemsJSON()});
        }
    } catch (const StoreError&) {
        // A store without meetings reads as no meetings.
    }
    m_meetings = std::move(meetings);
    emit meetingsChanged();
}

int countOpenActionItems(const QList<MeetingsQuery::Summary>& meetings)
{
    int count = 0;
    for (const auto& meeting : meetings) {
        const auto items = decodeJsonList<ActionItem>(meeting.actionItemsJSON);
        if (!items)
            continue;
        for (const auto& item : *items) {
            if (!item.isCompleted)
                ++count;
        }
    }
    return count;
}

}  // namespace tanvo
