/*
 * Finds clusters of duplicate meetings through the calendar service and merges one or all of them,
 * offering the result as rows and texts for a view. scan() fills m_groups, from which the rows,
 * counts and texts are derived, and both merge paths end in a new scan, so the list shows what the
 * store then holds. The long steps are coroutines on the event loop that give it a turn before or
 * between pieces of work. One signal, stateChanged, announces every property, so fields are set
 * before it is emitted.
 */
#include "views/settings/CalendarDuplicatesSheetModel.h"

#include "models/Meeting.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "store/DataController.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tanvo {

namespace {

// Both word forms carry their own leading space: 1 gives "1 cluster", while 0 and 2 give "0
// clusters" and "2 clusters".
QString plural(int count, const QString& singular, const QString& pluralForm)
{
    return QString::number(count) + (count == 1 ? singular : pluralForm);
}

// One turn of the event loop, so the state just set is drawn.
QCoro::Task<void> yieldOnce()
{
    // The timer lives in the coroutine's frame, so it survives the suspension and goes away once
    // the wait is over.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

}  // namespace

CalendarDuplicatesSheetModel::CalendarDuplicatesSheetModel(QObject* parent)
    : CalendarDuplicatesSheetModel(CalendarService::shared(), DataController::shared().mainContext(), parent)
{
}

// Both references are kept, so the service and the context must outlive the sheet. No scan starts
// here, although m_isScanning begins as true; startScan() has to be called.
CalendarDuplicatesSheetModel::CalendarDuplicatesSheetModel(CalendarService& calendar, DataContext& context, QObject* parent)
    : QObject(parent), m_calendar(calendar), m_context(context)
{
}

int CalendarDuplicatesSheetModel::duplicateCopyCount() const
{
    int count = 0;
    for (const auto& group : m_groups)
        count += group.removableCount();
    return count;
}

QString CalendarDuplicatesSheetModel::subtitle() const
{
    // The order of the tests matters. A finished merge usually leaves m_groups empty too, so
    // testing for an empty list first would hide the total. Two clusters with 2 and 1 removable
    // copies read "2 clusters · 3 duplicate copies to remove".
    if (m_isScanning)
        return QStringLiteral("Scanning every meeting for same-title, same-time clusters…");
    if (m_didFinishAll)
        return QStringLiteral("Merged ") + plural(m_totalRemoved, QStringLiteral(" duplicate copy"), QStringLiteral(" duplicate copies"))
               + QStringLiteral(". Database is clean.");
    if (m_groups.isEmpty())
        return QStringLiteral("No duplicate clusters found. Your calendar imports look clean.");
    return plural(int(m_groups.size()), QStringLiteral(" cluster"), QStringLiteral(" clusters")) + QStringLiteral(" · ")
           + plural(duplicateCopyCount(), QStringLiteral(" duplicate copy"), QStringLiteral(" duplicate copies")) + QStringLiteral(" to remove");
}

QString CalendarDuplicatesSheetModel::mergeAllText() const
{
    return QStringLiteral("Merge all (%1)").arg(duplicateCopyCount());
}

QString CalendarDuplicatesSheetModel::copySummary(const Meeting& meeting)
{
    QStringList parts;
    if (meeting.hasAudio())
        parts.append(QStringLiteral("recording"));
    if (!meeting.transcript().isEmpty())
        parts.append(QStringLiteral("transcript"));
    if (const int actions = int(meeting.actionItems().size()); actions > 0)
        parts.append(plural(actions, QStringLiteral(" action item"), QStringLiteral(" action items")));
    if (const int decisions = int(meeting.decisions().size()); decisions > 0)
        parts.append(plural(decisions, QStringLiteral(" decision"), QStringLiteral(" decisions")));
    if (!meeting.summary().isEmpty())
        parts.append(QStringLiteral("summary"));
    if (meeting.isFavorite())
        parts.append(QStringLiteral("favourite"));
    return parts.isEmpty() ? QStringLiteral("no recorded data") : parts.join(QStringLiteral(" · "));
}

QVariantList CalendarDuplicatesSheetModel::groupRows() const
{
    QVariantList rows;
    for (const auto& group : m_groups) {
        QVariantList copies;
        // The first meeting of a cluster is shown as the one kept; a cluster without meetings gets
        // a null id and falls back to its normalised title below.
        const QUuid keeper = group.meetings.isEmpty() ? QUuid() : group.meetings.first()->id();
        for (const auto& meeting : group.meetings) {
            const bool isKeeper = meeting->id() == keeper;
            const QString syncKey = meeting->calendarSyncKey();
            copies.append(QVariantMap{{QStringLiteral("id"), uuidText(meeting->id())},
                                      {QStringLiteral("isKeeper"), isKeeper},
                                      {QStringLiteral("mark"), isKeeper ? QStringLiteral("Keep") : QStringLiteral("Delete")},
                                      {QStringLiteral("summary"), QStringLiteral("· ") + copySummary(*meeting)},
                                      {QStringLiteral("syncKey"), syncKey.isEmpty() ? QString() : QStringLiteral("key=") + syncKey.right(36)}});
        }
        const QLocale locale;
        rows.append(QVariantMap{
            {QStringLiteral("id"), group.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("title"), group.meetings.isEmpty() ? group.normalisedTitle : group.meetings.first()->title()},
            {QStringLiteral("dateText"), DateFormat::abbreviatedDate(group.anchorDate) + QStringLiteral(" at ")
                                             + locale.toString(group.anchorDate.toLocalTime().time(), QLocale::ShortFormat)},
            {QStringLiteral("countText"), QStringLiteral("%1 copies").arg(group.meetings.size())},
            {QStringLiteral("copies"), copies}});
    }
    return rows;
}

QCoro::Task<void> CalendarDuplicatesSheetModel::scan()
{
    // The sheet may be destroyed while the coroutine waits, so self is tested before any member is
    // touched again.
    QPointer<CalendarDuplicatesSheetModel> self(this);
    m_isScanning = true;
    m_didFinishAll = false;
    emit stateChanged();
    m_calendar.setModelContext(&m_context);
    QCoro::Task<void> turn = yieldOnce();
    co_await std::move(turn);
    if (!self)
        co_return;
    m_groups = m_calendar.findDuplicateGroups();
    m_isScanning = false;
    emit stateChanged();
}

void CalendarDuplicatesSheetModel::startScan()
{
    // Dropping the task does not stop the coroutine: it runs up to its first wait at once and goes
    // on from the event loop.
    QCoro::Task<void> running = scan();
}

void CalendarDuplicatesSheetModel::mergeGroup(const QString& groupID)
{
    if (m_isMergingAll)
        return;
    m_mergeError.clear();
    // The id is compared in the form groupRows() hands out, without braces. An id no longer listed
    // merges nothing, and the scan below still refreshes the list and announces any error.
    for (const auto& group : m_groups) {
        if (group.id.toString(QUuid::WithoutBraces) != groupID)
            continue;
        m_calendar.setModelContext(&m_context);
        QString failure;
        if (const auto result = m_calendar.mergeDuplicateMeetings(group.meetings, &failure))
            m_totalRemoved += result->removedCount;
        else if (!failure.isEmpty())
            m_mergeError = failedMergeText(1, failure);
        break;
    }
    startScan();
}

QString CalendarDuplicatesSheetModel::failedMergeText(int clusters, const QString& reason)
{
    // The three arguments are filled in together, so a percent sign inside the reason is not taken
    // for a placeholder. Three clusters read "Couldn't merge 3 clusters: …. Their copies are as
    // they were."
    return QStringLiteral("Couldn't merge %1: %2. %3 copies are as they were.")
        .arg(clusters == 1 ? QStringLiteral("this cluster") : plural(clusters, QString(), QStringLiteral(" clusters")), reason,
             clusters == 1 ? QStringLiteral("Its") : QStringLiteral("Their"));
}

QCoro::Task<void> CalendarDuplicatesSheetModel::mergeAll()
{
    if (m_isMergingAll)
        co_return;
    QPointer<CalendarDuplicatesSheetModel> self(this);
    m_isMergingAll = true;
    emit stateChanged();
    m_mergeError.clear();
    m_calendar.setModelContext(&m_context);
    // The loop walks a copy because it waits between clusters, and a scan finishing meanwhile
    // replaces m_groups.
    const QList<CalendarService::DuplicateGroup> groups = m_groups;
    int removed = 0;
    int failed = 0;
    QString failure;
    for (const auto& group : groups) {
        QString why;
        if (const auto result = m_calendar.mergeDuplicateMeetings(group.meetings, &why))
            removed += result->removedCount;
        // A cluster counts as failed when it gives a reason, and the last reason is the one shown.
        if (!why.isEmpty()) {
            ++failed;
            failure = why;
        }
        QCoro::Task<void> turn = yieldOnce();
        co_await std::move(turn);
        if (!self)
            co_return;
    }
    m_totalRemoved += removed;
    QCoro::Task<void> scanning = scan();
    co_await std::move(scanning);
    if (!self)
        co_return;
    // With clusters left as they were by a failed save, the sheet does not call the store clean.
    if (failed > 0)
        m_mergeError = failedMergeText(failed, failure);
    // Set only after the scan, which clears this flag when it starts. m_isMergingAll stays true
    // until here, so no other merge can begin during the rescan.
    m_didFinishAll = failed == 0;
    m_isMergingAll = false;
    emit stateChanged();
}

void CalendarDuplicatesSheetModel::startMergeAll()
{
    QCoro::Task<void> running = mergeAll();
}

}  // namespace tanvo
