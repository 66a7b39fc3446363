#include "views/meetings/MeetingListRecords.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/TimeSlice.h"
#include "platform/Text.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/StoreError.h"
#include "views/meetings/MeetingTextSearch.h"
#include "platform/WorkerPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tanvo {

namespace {

void logWarning(const StoreError& error)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacMeetingListView"), QString::fromUtf8(error.what()));
}

}  // namespace

MeetingListRecords::MeetingListRecords(DataContext& context, unsigned collapsedGroups, QObject* parent)
    : QObject(parent), m_context(&context), m_collapsedGroups(collapsedGroups)
{
    m_applyLater.setSingleShot(true);
    m_applyLater.setInterval(quietSaveDelayMs);
    connect(&m_applyLater, &QTimer::timeout, this, &MeetingListRecords::applyPending);
    // Every save is noted as it comes. A save announced at once is followed by `recordsChanged`
    // in the same call, which takes it in; a quiet one waits for its announcement or the timer.
    // Taken in one by one, the thousands of small quiet saves of a rebuild over a large store
    // each went through the whole list and had its rows worked out again.
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName != Meeting::schema().name)
            return;
        m_pending.append(records);
        if (!isLoading() && !m_applyLater.isActive())
            m_applyLater.start();
    });
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Meeting::schema().name && !isLoading())
            applyPending();
    });
    reload();
}

MeetingListRecords::~MeetingListRecords()
{
    cancelSearch();
    m_loading.disconnect(this);
    // Thousands of items take a while to free: a worker frees them, so leaving the section does
    // not hold the window. They are immutable and shared by count.
    MemoryRelease::releaseOnWorker(std::exchange(m_items, {}));
    dropFirstRead();
}

void MeetingListRecords::dropFirstRead()
{
    // A first read still running is not waited for (leaving the section soon after opening it
    // waited for the read of every meeting): it needs nothing of this object, and it is told to
    // stop, so that the next section's read does not wait for its workers. A read done holds its
    // items in its future: that goes to a worker with them, else its last reference, dropped
    // here, freed them all in the window.
    if (m_loading.isRunning())
        m_loading.future().cancel();
    MemoryRelease::releaseOnWorker(m_loading.future(), m_loadingFirstPart.future());
    m_loading.setFuture(QFuture<QList<MeetingListItemPointer>>());
    m_loadingFirstPart.disconnect(this);
    m_loadingFirstPart.setFuture(QFuture<QList<MeetingListItemPointer>>());
    m_isPartial = false;
    m_isLoading = false;
    m_takingInSaves = false;
}

void MeetingListRecords::loaded()
{
    // Moved out of the read's future: kept there, the read's items stayed alive besides the list,
    // also those that later saves replace, and leaving the section freed them in the window.
    QFuture<QList<MeetingListItemPointer>> done = m_loading.future();
    // The watcher tells of the empty future that took a dropped read's place as finished too: only
    // a read done with its items counts.
    if (!done.isFinished() || done.resultCount() == 0)
        return;
    m_loading.disconnect(this);
    m_loading.setFuture(QFuture<QList<MeetingListItemPointer>>());
    m_loadingFirstPart.disconnect(this);
    m_isPartial = false;
    // The first part's items go with a worker: the whole read holds them anew.
    MemoryRelease::releaseOnWorker(std::exchange(m_items, {}), m_loadingFirstPart.future());
    m_loadingFirstPart.setFuture(QFuture<QList<MeetingListItemPointer>>());
    m_items = done.takeResult();
    // The saves made while the list was read are taken in as one on the next turn: with the first
    // rows of tens of thousands of meetings in the same delivery they held the window too long.
    // The list counts as loading until then, so that nothing looks for a meeting they hold.
    m_takingInSaves = !m_pending.isEmpty();
    m_isLoading = m_takingInSaves;
    emit itemsChanged({});
    if (m_takingInSaves)
        QTimer::singleShot(0, this, [this] {
            if (!std::exchange(m_takingInSaves, false))
                return;
            m_isLoading = false;
            applyPending();
        });
}

void MeetingListRecords::firstPartLoaded()
{
    QFuture<QList<MeetingListItemPointer>> done = m_loadingFirstPart.future();
    // Only while the whole read is still to come, and only a first part there is.
    if (!m_isLoading || m_loading.future().isFinished() || !done.isFinished() || done.resultCount() == 0)
        return;
    m_loadingFirstPart.disconnect(this);
    m_items = done.takeResult();
    m_isPartial = true;
    emit itemsChanged({});
}

void MeetingListRecords::applyPending()
{
    m_applyLater.stop();
    if (m_pending.isEmpty())
        return;
    // Each meeting by what became of it last.
    const SavedRecords combined = SavedRecords::combined(std::exchange(m_pending, {}));
    apply(combined);
}

void MeetingListRecords::reload()
{
    m_loading.disconnect(this);
    dropFirstRead();
    // The read is taken in on a turn of its own: as it arrived, the rows of tens of thousands of
    // meetings were made in the same pass of the loop as the other views' work.
    connect(&m_loading, &QFutureWatcher<QList<MeetingListItemPointer>>::finished, this, [this] { onNextTurn(this, [this] { loaded(); }); });
    // A new read holds every save made so far.
    m_pending.clear();
    m_applyLater.stop();
    // A few meetings can still hold megabytes of action items, which their badges count.
    if (m_context && BackgroundRead::isWorthwhileForLongFields(*m_context, Meeting::schema())) {
        m_items.clear();
        m_isLoading = true;
        // The first sections come first: their meetings are a few of thousands.
        auto read = BackgroundRead::itemsInParts<MeetingListItemPointer>(
            *m_context, Meeting::schema(), MeetingListItem::storedFields(), {{QStringLiteral("createdAt"), false}},
            [](const QVariantList& values) { return std::make_shared<const MeetingListItem>(MeetingListItem::fromValues(values)); },
            MeetingListItem::filledFields(), MeetingList::firstPartKeyFields(),
            [now = Dates::now(), calendar = ListCalendar::current(), collapsed = m_collapsedGroups](const QList<QVariantList>& keys) {
                return MeetingList::firstSectionsMeetings(keys, now, calendar, firstPartMinimumMeetings, collapsed);
            });
        connect(&m_loadingFirstPart, &QFutureWatcher<QList<MeetingListItemPointer>>::finished, this,
                [this] { onNextTurn(this, [this] { firstPartLoaded(); }); });
        m_loadingFirstPart.setFuture(read.first);
        m_loading.setFuture(read.all);
        emit itemsChanged({});
        return;
    }
    QList<QVariantList> rows;
    if (m_context) {
        try {
            // A small store's texts are read with the rest and only told apart as filled or not.
            rows = m_context->fetchValues(Meeting::schema(), MeetingListItem::storedFields() + MeetingListItem::filledFields(),
                                          {{QStringLiteral("createdAt"), false}});
        } catch (const StoreError& error) {
            logWarning(error);
        }
    }
    const qsizetype firstFilled = MeetingListItem::storedFields().size();
    m_items.clear();
    m_items.reserve(rows.size());
    for (QVariantList& values : rows) {
        for (qsizetype i = firstFilled; i < values.size(); ++i)
            values[i] = !values[i].toString().isEmpty();
        m_items.append(std::make_shared<const MeetingListItem>(MeetingListItem::fromValues(values)));
    }
    emit itemsChanged({});
}

void MeetingListRecords::search(const QString& text)
{
    cancelSearch();
    const QByteArray folded = text.isEmpty() ? QByteArray() : Text::caseFoldedUtf8(text);
    // A few meetings can hold transcripts of tens of megabytes: a store of that size is searched
    // on a worker whatever its number of meetings.
    if (!text.isEmpty() && m_context && BackgroundRead::isWorthwhileForLongFields(*m_context, Meeting::schema())) {
        m_pendingSearch = std::make_unique<PendingSearch>();
        m_pendingSearch->text = text;
        m_pendingSearch->foldedQuery = folded;
        m_pendingSearch->watcher = new QFutureWatcher<QSet<QUuid>>(this);
        connect(m_pendingSearch->watcher, &QFutureWatcher<QSet<QUuid>>::finished, this, &MeetingListRecords::searchDone);
        m_pendingSearch->watcher->setFuture(
            QtConcurrent::run(WorkerPool::shared(), [path = m_context->container().path(), folded, cancelled = m_pendingSearch->cancelled] {
                try {
                    return MeetingTextSearch::scanStoreFile(path, folded, *cancelled);
                } catch (const std::exception&) {
                    // An unreadable store finds nothing in its texts; the list's read tells why.
                    return QSet<QUuid>();
                }
            }));
        return;
    }
    QSet<QUuid> found;
    if (!text.isEmpty() && m_context) {
        try {
            found = MeetingTextSearch::scanContext(*m_context, folded);
        } catch (const StoreError& error) {
            logWarning(error);
        }
    }
    m_searchedText = text;
    m_searchedFolded = folded;
    m_textMatches = std::move(found);
    emit searchFinished();
}

void MeetingListRecords::cancelSearch()
{
    if (!m_pendingSearch)
        return;
    m_pendingSearch->cancelled->store(true);
    m_pendingSearch->watcher->disconnect(this);
    m_pendingSearch->watcher->deleteLater();
    m_pendingSearch.reset();
}

void MeetingListRecords::searchDone()
{
    // Only the watcher of the search last asked for is still connected.
    if (!m_pendingSearch)
        return;
    const std::unique_ptr<PendingSearch> search = std::move(m_pendingSearch);
    search->watcher->deleteLater();
    QSet<QUuid> found = search->watcher->result();
    for (auto saved = search->savedSince.cbegin(); saved != search->savedSince.cend(); ++saved) {
        if (saved.value())
            found.insert(saved.key());
        else
            found.remove(saved.key());
    }
    m_searchedText = search->text;
    m_searchedFolded = search->foldedQuery;
    m_textMatches = std::move(found);
    emit searchFinished();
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
    // Where each listed meeting is, found once for a save of many: looked up one by one, a save
    // of thousands of meetings (the contacts' rebuild over a store saved at once) went through
    // the list once per meeting, seconds at 50,000. A save of a few looks in the list itself.
    const bool indexed = records.inserted.size() + records.changed.size() >= 64;
    QHash<QUuid, qsizetype> positions;
    if (indexed) {
        positions.reserve(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i)
            positions.insert(m_items[i]->id, i);
    }
    const auto positionOf = [&](const QUuid& id) -> qsizetype { return indexed ? positions.value(id, -1) : indexOf(id); };
    // Meetings new to the list, or whose creation time moved them: taken out, then put in order
    // as they were saved.
    QList<MeetingListItemPointer> moving;
    QSet<QUuid> movingIds;
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            const auto& meeting = static_cast<const Meeting&>(*record);
            // The search in force, and one under way, judge a saved meeting by its texts now.
            if (!m_searchedFolded.isEmpty()) {
                if (MeetingTextSearch::holds(meeting, m_searchedFolded))
                    m_textMatches.insert(meeting.id());
                else
                    m_textMatches.remove(meeting.id());
            }
            if (m_pendingSearch)
                m_pendingSearch->savedSince.insert(meeting.id(), MeetingTextSearch::holds(meeting, m_pendingSearch->foldedQuery));
            const qsizetype position = positionOf(meeting.id());
            auto item = std::make_shared<const MeetingListItem>(
                MeetingListItem::fromMeeting(meeting, position >= 0 ? m_items[position].get() : nullptr));
            if (position >= 0 && m_items[position]->createdAt == item->createdAt) {
                m_items[position] = std::move(item);
                continue;
            }
            movingIds.insert(item->id);
            moving.append(std::move(item));
        }
    }
    if (!moving.isEmpty()) {
        m_items.removeIf([&](const MeetingListItemPointer& item) { return movingIds.contains(item->id); });
        for (const MeetingListItemPointer& item : std::as_const(moving))
            insertInOrder(item);
    }
    emit itemsChanged(removed);
}

}  // namespace tanvo
