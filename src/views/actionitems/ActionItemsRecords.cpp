#include "views/actionitems/ActionItemsRecords.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/ParallelMap.h"
#include "platform/Text.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tanvo {

namespace {

// Below this many meetings decoding on one core is quicker than spreading it.
constexpr qsizetype parallelDecodeThreshold = 256;

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacActionItemsView"), message);
}

}  // namespace

ActionItemsFirstPage ActionItemsFirstPage::of(const ActionItemsCatalog& catalog, ActionItemsFilter filter, const QDateTime& now)
{
    ActionItemsFirstPage page;
    page.filter = filter;
    page.clock = ActionItemsClock::at(now);
    page.counts = ActionItems::counts(catalog.meetings, page.clock);
    page.groups = ActionItems::passingGroups(catalog.groups, filter, QString(), page.clock, &page.shownCount);
    page.entries = ActionItemsRows::entriesFor(page.groups, {});
    return page;
}

ActionItemsRecords::ActionItemsRecords(DataContext& context, ActionItemsFilter firstFilter, QObject* parent)
    : QObject(parent), m_context(&context), m_firstFilter(firstFilter)
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName != Meeting::schema().name)
            return;
        if (isLoading())
            m_savedWhileLoading.append(records);
        else if (apply(records))
            emit meetingsChanged();
    });
    connect(&m_loading, &QFutureWatcher<Loaded>::finished, this, &ActionItemsRecords::loaded);
    reload();
}

ActionItemsRecords::~ActionItemsRecords()
{
    m_loading.disconnect(this);
    // Thousands of meetings with their decoded action items take a while to free: a worker frees
    // them (the read's result holds them too), so leaving the page does not hold the window. A
    // read still running is not waited for: it needs nothing of this object.
    MemoryRelease::releaseOnWorker(std::exchange(m_catalog, {}), std::exchange(m_firstPage, std::nullopt),
                                   std::exchange(m_savedWhileLoading, {}), m_loading.future());
    m_loading.setFuture(QFuture<Loaded>());
}

void ActionItemsRecords::loaded()
{
    // Taken out of the read's future: shared with it, the page's rows and groups were copied
    // whole at their first change (a task completed), and kept twice.
    QFuture<Loaded> done = m_loading.future();
    if (done.resultCount() == 0)
        return;
    Loaded result = done.takeResult();
    m_catalog = std::move(result.catalog);
    m_firstPage = std::move(result.firstPage);
    m_isLoading = false;
    m_hasTranscriptMeetings.reset();
    // The saves made meanwhile, as one: each meeting as its last save left it. A save that
    // changed what the page shows makes it work the page out again from the meetings; the
    // batches of quiet changes other services save while the worker reads change nothing.
    const QList<SavedRecords> saves = std::exchange(m_savedWhileLoading, {});
    if (!saves.isEmpty() && apply(SavedRecords::combined(saves)))
        m_firstPage.reset();
    // The page has shown nothing of the read yet: it works every row out.
    m_change.reset();
    emit meetingsChanged();
}

void ActionItemsRecords::reload()
{
    m_loading.disconnect(this);
    m_loading.waitForFinished();
    connect(&m_loading, &QFutureWatcher<Loaded>::finished, this, &ActionItemsRecords::loaded);
    m_savedWhileLoading.clear();
    m_firstPage.reset();
    m_change.reset();
    m_isLoading = false;
    if (m_context && BackgroundRead::isWorthwhileForLongFields(*m_context, Meeting::schema())) {
        m_catalog = {};
        m_isLoading = true;
        // Grouped on the worker as well: over thousands of meetings the grouping alone would
        // hold the window when the read comes in.
        m_loading.setFuture(BackgroundRead::items<ActionItemsMeetingPointer>(
                                *m_context, Meeting::schema(), ActionItemsMeeting::storedFields(),
                                {{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}},
                                [](const QVariantList& values) {
                                    return ActionItemsMeetingPointer(
                                        std::make_shared<const ActionItemsMeeting>(ActionItemsMeeting::fromValues(values)));
                                })
                                .then([filter = m_firstFilter](QList<ActionItemsMeetingPointer> meetings) {
                                    Loaded loaded{ActionItemsCatalog::of(std::move(meetings)), {}};
                                    loaded.firstPage = ActionItemsFirstPage::of(loaded.catalog, filter, Dates::now());
                                    return loaded;
                                }));
        emit meetingsChanged();
        return;
    }
    QList<QVariantList> rows;
    if (m_context) {
        try {
            rows = m_context->fetchValues(Meeting::schema(), ActionItemsMeeting::storedFields(),
                                          {{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}});
        } catch (const StoreError& error) {
            logWarning(QString::fromUtf8(error.what()));
        }
    }
    const auto make = [](const QVariantList& values) {
        return ActionItemsMeetingPointer(std::make_shared<const ActionItemsMeeting>(ActionItemsMeeting::fromValues(values)));
    };
    QList<ActionItemsMeetingPointer> meetings;
    if (rows.size() >= parallelDecodeThreshold) {
        meetings = Parallel::mapped<ActionItemsMeetingPointer>(rows, make);
    } else {
        meetings.reserve(rows.size());
        for (const QVariantList& values : rows)
            meetings.append(make(values));
    }
    m_catalog = ActionItemsCatalog::of(std::move(meetings));
    m_hasTranscriptMeetings.reset();
    emit meetingsChanged();
}

ActionItemsMeetingPointer ActionItemsRecords::meeting(const QUuid& id) const
{
    for (const auto& meeting : m_catalog.meetings) {
        if (meeting->id == id)
            return meeting;
    }
    return nullptr;
}

bool ActionItemsRecords::hasTranscriptMeetings()
{
    if (m_hasTranscriptMeetings)
        return *m_hasTranscriptMeetings;
    bool found = false;
    if (m_context) {
        try {
            // Read until the first: every transcript of the store is megabytes of text.
            found = m_context->containsValue(Meeting::schema(), QStringLiteral("transcript"),
                                             [](const QVariant& value) { return !Text::isBlank(value.toString()); });
        } catch (const StoreError& error) {
            logWarning(QString::fromUtf8(error.what()));
        }
    }
    m_hasTranscriptMeetings = found;
    return found;
}

void ActionItemsRecords::insertInOrder(QList<ActionItemsMeetingPointer>& meetings, const ActionItemsMeetingPointer& meeting)
{
    // After every meeting that sorts equal: a new row comes last among equals, as the stored
    // order has it.
    const auto position = std::upper_bound(meetings.begin(), meetings.end(), meeting,
                                           [](const auto& a, const auto& b) { return startsOrWasCreatedLater(*a, *b); });
    meetings.insert(position, meeting);
}

bool ActionItemsRecords::apply(const SavedRecords& records)
{
    m_change.reset();
    QSet<QUuid> touched;
    for (const auto* list : {&records.deleted, &records.inserted, &records.changed}) {
        for (const auto& record : *list)
            touched.insert(static_cast<const Meeting&>(*record).id());
    }
    // The touched meetings as the page holds them now: found where their times put them in the
    // query's order (a task completed keeps its meeting's times), else looked for among all.
    QHash<QUuid, ActionItemsMeetingPointer> previous;
    for (const auto* list : {&records.deleted, &records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            if (const auto found = m_catalog.meetingAt(ActionItemsMeeting::placeOf(static_cast<const Meeting&>(*record))))
                previous.insert(found->id, found);
        }
    }
    if (previous.size() < touched.size()) {
        for (const ActionItemsMeetingPointer& meeting : m_catalog.meetings) {
            if (touched.contains(meeting->id))
                previous.insert(meeting->id, meeting);
        }
    }
    // Each saved meeting as the page reads it; an unchanged one keeps its object, so its rows
    // see no change.
    bool shownChanged = false;
    for (const auto& record : records.deleted)
        shownChanged = shownChanged || previous.contains(static_cast<const Meeting&>(*record).id());
    QList<ActionItemsMeetingPointer> saved;
    QList<ActionItemsMeetingChange> changes;
    bool inPlace = records.inserted.isEmpty() && records.deleted.isEmpty();
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            auto next = std::make_shared<const ActionItemsMeeting>(ActionItemsMeeting::fromMeeting(static_cast<const Meeting&>(*record)));
            const auto old = previous.value(next->id);
            const bool same = old && old->showsSameAs(*next);
            shownChanged = shownChanged || !same;
            inPlace = inPlace && old;
            if (old && !same)
                changes.append({old, next});
            saved.append(same ? old : ActionItemsMeetingPointer(next));
        }
    }
    m_hasTranscriptMeetings.reset();
    // Nothing the page shows changed (the addresses or transcripts of a few meetings): the
    // catalog of thousands of items is not gathered and grouped again for it. Without items the
    // page still hears of it, as whether any meeting has a transcript decides its empty state.
    if (!shownChanged && m_catalog.itemCount > 0)
        return false;
    // Items completed, edited or re-dated in meetings that stay where they are: those meetings
    // change in the catalog, and the page is told which.
    if (inPlace && !changes.isEmpty() && m_catalog.replaceInPlace(changes)) {
        m_change = std::move(changes);
        return true;
    }
    QList<ActionItemsMeetingPointer> meetings = std::exchange(m_catalog.meetings, {});
    meetings.removeIf([&](const ActionItemsMeetingPointer& meeting) { return touched.contains(meeting->id); });
    for (const ActionItemsMeetingPointer& meeting : saved)
        insertInOrder(meetings, meeting);
    m_catalog = ActionItemsCatalog::of(std::move(meetings));
    return true;
}

}  // namespace tanvo
