#include "views/meetings/MeetingListRecords.h"

#include "models/Meeting.h"
#include "platform/Log.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tanvo {

MeetingListRecords::MeetingListRecords(DataContext& context, QObject* parent) : QObject(parent), m_context(&context)
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName != Meeting::schema().name)
            return;
        if (isLoading())
            m_savedWhileLoading.append(records);
        else
            apply(records);
    });
    connect(&m_loading, &QFutureWatcher<QList<MeetingListItemPointer>>::finished, this, &MeetingListRecords::loaded);
    connect(&m_folding, &QFutureWatcher<MeetingListItemPointer>::finished, this, [this] {
        if (!m_foldingPending)
            return;
        m_foldingResult = m_folding.future().results();
        installFolded();
    });
    reload();
}

MeetingListRecords::~MeetingListRecords()
{
    m_folding.cancel();
    m_folding.waitForFinished();
    m_loading.disconnect(this);
    m_loading.waitForFinished();
    // Thousands of items with their folded texts take a while to free: a worker frees them, so
    // leaving the section does not hold the window. They are immutable and shared by count.
    (void)QtConcurrent::run([items = std::exchange(m_items, {}), source = std::exchange(m_foldingSource, {}),
                             folded = std::exchange(m_foldingResult, {})] {});
}

void MeetingListRecords::loaded()
{
    m_items = m_loading.result();
    for (const SavedRecords& records : std::exchange(m_savedWhileLoading, {}))
        apply(records);
    emit itemsChanged({});
}

void MeetingListRecords::reload()
{
    m_folding.cancel();
    m_folding.waitForFinished();
    m_foldingResult.clear();
    m_foldingPending = false;
    m_loading.disconnect(this);
    m_loading.waitForFinished();
    connect(&m_loading, &QFutureWatcher<QList<MeetingListItemPointer>>::finished, this, &MeetingListRecords::loaded);
    m_savedWhileLoading.clear();
    if (m_context && BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
        // Read and folded (searchable) at once, on the worker.
        m_items.clear();
        m_loading.setFuture(BackgroundRead::items<MeetingListItemPointer>(
            *m_context, Meeting::schema(), MeetingListItem::storedFields(), {{QStringLiteral("createdAt"), false}},
            [](const QVariantList& values) { return std::make_shared<const MeetingListItem>(MeetingListItem::fromValues(values)); }));
        emit itemsChanged({});
        return;
    }
    QList<QVariantList> rows;
    if (m_context) {
        try {
            rows = m_context->fetchValues(Meeting::schema(), MeetingListItem::storedFields(),
                                          {{QStringLiteral("createdAt"), false}});
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), QStringLiteral("MacMeetingListView"), QString::fromUtf8(error.what()));
        }
    }
    m_items.clear();
    m_items.reserve(rows.size());
    for (const QVariantList& values : rows)
        m_items.append(std::make_shared<const MeetingListItem>(MeetingListItem::fromValues(values, MeetingListItem::Folding::later)));
    // Folding the transcripts is most of the work of a load: it runs on the other cores while
    // the first rows show.
    m_foldingSource = m_items;
    m_foldingPending = true;
    m_folding.setFuture(QtConcurrent::mapped(m_foldingSource, [](const MeetingListItemPointer& item) {
        return std::make_shared<const MeetingListItem>(item->folded());
    }));
    emit itemsChanged({});
}

void MeetingListRecords::ensureSearchable()
{
    if (!m_foldingPending)
        return;
    m_folding.waitForFinished();
    m_foldingResult = m_folding.future().results();
    installFolded();
}

void MeetingListRecords::installFolded()
{
    if (m_foldingResult.isEmpty())
        return;
    // Items replaced by a save since the load are folded already.
    QHash<const MeetingListItem*, MeetingListItemPointer> folded;
    folded.reserve(m_foldingResult.size());
    for (qsizetype i = 0; i < m_foldingResult.size() && i < m_foldingSource.size(); ++i)
        folded.insert(m_foldingSource[i].get(), m_foldingResult[i]);
    for (MeetingListItemPointer& item : m_items) {
        if (const auto found = folded.constFind(item.get()); found != folded.constEnd())
            item = *found;
    }
    m_foldingResult.clear();
    m_foldingSource.clear();
    m_foldingPending = false;
}

MeetingListItemPointer MeetingListRecords::item(const QUuid& id) const
{
    const qsizetype index = indexOf(id);
    return index >= 0 ? m_items[index] : nullptr;
}

qsizetype MeetingListRecords::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->id == id)
            return i;
    }
    return -1;
}

void MeetingListRecords::insertInOrder(const MeetingListItemPointer& item)
{
    // After every meeting created at the same time or later: a new row comes last among equals,
    // as the stored order has it.
    const auto position = std::upper_bound(m_items.begin(), m_items.end(), item, [](const auto& a, const auto& b) {
        return a->createdAt > b->createdAt;
    });
    m_items.insert(position, item);
}

void MeetingListRecords::apply(const SavedRecords& records)
{
    // One pass however many were deleted (erasing all data deletes them page by page).
    QSet<QUuid> deleted;
    for (const auto& record : records.deleted)
        deleted.insert(static_cast<const Meeting&>(*record).id());
    QList<QUuid> removed;
    if (!deleted.isEmpty()) {
        m_items.removeIf([&](const MeetingListItemPointer& item) {
            if (!deleted.contains(item->id))
                return false;
            removed.append(item->id);
            return true;
        });
    }
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            auto item = std::make_shared<const MeetingListItem>(MeetingListItem::fromMeeting(static_cast<const Meeting&>(*record)));
            const qsizetype index = indexOf(item->id);
            if (index >= 0 && m_items[index]->createdAt == item->createdAt) {
                m_items[index] = item;
                continue;
            }
            if (index >= 0)
                m_items.removeAt(index);
            insertInOrder(item);
        }
    }
    emit itemsChanged(removed);
}

}  // namespace tanvo
