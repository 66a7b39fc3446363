#include "views/analytics/MacAnalyticsViewModel.h"

#include "models/Meeting.h"
#include "models/UserPreferences.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/ParallelMap.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreFileReader.h"
#include "platform/WorkerPool.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {

namespace {

MacAnalyticsViewModel::WorkDone& workDoneObserver()
{
    static MacAnalyticsViewModel::WorkDone observer;
    return observer;
}

}  // namespace

void MacAnalyticsViewModel::setWorkDoneForTesting(WorkDone observer)
{
    workDoneObserver() = std::move(observer);
}

struct MacAnalyticsViewModel::Result {
    std::shared_ptr<const QList<AnalyticsMeeting>> meetings;
    AnalyticsPage page;
};

MacAnalyticsViewModel::MacAnalyticsViewModel(QObject* parent) : QObject(parent)
{
    // A frame's room between parts: the offscreen and X11 windows draw a few milliseconds after a
    // change asks for it.
    m_parts.setSingleShot(true);
    m_parts.setInterval(16);
    connect(&m_parts, &QTimer::timeout, this, &MacAnalyticsViewModel::showNextPart);
    // Every key is there from the start, without a value until its part comes: a binding reading
    // a key the map does not have yet would not hear of its arrival.
    for (const QStringList& part : sectionParts()) {
        for (const QString& key : part)
            m_shown.insert(key, QVariant());
    }
    connect(&m_watcher, &QFutureWatcher<std::shared_ptr<Result>>::finished, this, &MacAnalyticsViewModel::finished);
    connect(&UserPreferences::shared(), &UserPreferences::userNameChanged, this, &MacAnalyticsViewModel::compute);
    // The first figures are asked for once the view has set its properties.
    QTimer::singleShot(0, this, [this] {
        if (!m_hasRead)
            reload();
    });
}

void MacAnalyticsViewModel::classBegin()
{
    reload();
}

MacAnalyticsViewModel::~MacAnalyticsViewModel()
{
    m_left.cancel();
    m_watcher.disconnect(this);
    // Thousands of decoded meetings take a while to free: a worker frees them (the last result
    // holds them too), so leaving the page does not hold the window. A read or computation still
    // running is not waited for: it works on copies and needs nothing of this object, and ends at
    // its next row or step now that the page is left.
    MemoryRelease::releaseOnWorker(std::exchange(m_meetings, {}), std::exchange(m_rows, {}), m_watcher.future());
    m_watcher.setFuture(QFuture<std::shared_ptr<Result>>());
}

void MacAnalyticsViewModel::setContext(DataContext* context)
{
    QObject::disconnect(m_changes);
    m_changes = {};
    m_context = context;
    reload();
}

void MacAnalyticsViewModel::setNowForTesting(const QDateTime& now)
{
    m_nowForTesting = now;
    compute();
}

void MacAnalyticsViewModel::setUserNameForTesting(const QString& name)
{
    m_userNameForTesting = name;
    compute();
}

DataContext* MacAnalyticsViewModel::context()
{
    if (!m_context)
        m_context = &DataController::shared().mainContext();
    if (!m_changes)
        m_changes = connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
            if (typeName == Meeting::schema().name)
                scheduleReload();
        });
    return m_context;
}

void MacAnalyticsViewModel::setSelectedTimeRange(const QString& raw)
{
    const auto range = analyticsTimeRange(raw);
    if (!range || *range == m_range)
        return;
    m_range = *range;
    emit selectedTimeRangeChanged();
    compute();
}

QVariantList MacAnalyticsViewModel::timeRanges() const
{
    QVariantList segments;
    for (AnalyticsTimeRange range : allAnalyticsTimeRanges())
        segments.append(QVariantMap{{QStringLiteral("id"), rawText(range)}, {QStringLiteral("label"), rawText(range)}});
    return segments;
}

QString MacAnalyticsViewModel::trendWindowFor(const QString& range)
{
    if (range == QStringLiteral("Week"))
        return QStringLiteral("week");
    if (range == QStringLiteral("Month"))
        return QStringLiteral("month");
    return QStringLiteral("quarter");
}

void MacAnalyticsViewModel::scheduleReload()
{
    // A save touches several records at once: read them once after it.
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadPending = false;
        reload();
    });
}

void MacAnalyticsViewModel::reload()
{
    m_hasRead = true;
    const auto inbox = ActionItemsInbox::storedActionItemsInboxMeetingID();
    const QList<SortKey> order{{QStringLiteral("createdAt"), false}};
    DataContext* source = context();
    // Thousands of meetings are read by the worker from the store file, so opening the page
    // or saving a meeting never holds the window for the read.
    if (source && BackgroundRead::isWorthwhile(*source, Meeting::schema())) {
        m_rows = std::make_shared<const MeetingSource>([path = source->container().path(), inbox, order, left = m_left] {
            // Each slice of rows is decoded on the other cores while the next ones are read.
            QList<std::optional<AnalyticsMeeting>> read;
            try {
                StoreFileReader reader(path);
                read = BackgroundRead::mappedRows<std::optional<AnalyticsMeeting>>(
                    reader, Meeting::schema(), AnalyticsMeeting::storedFields(), order,
                    [inbox](const QVariantList& row) -> std::optional<AnalyticsMeeting> {
                        if (AnalyticsMeeting::isInboxRow(row, inbox))
                            return std::nullopt;
                        return AnalyticsMeeting::fromValues(row);
                    },
                    {}, {}, [left] { return left.isCancelled(); });
            } catch (const BackgroundRead::ReadStopped&) {
                // The page was left: nobody is waiting for these meetings.
            } catch (const std::exception& error) {
                Log::write(QStringLiteral("⚠️"), QStringLiteral("MacAnalyticsView"), QString::fromUtf8(error.what()));
            }
            QList<AnalyticsMeeting> meetings;
            meetings.reserve(read.size());
            for (std::optional<AnalyticsMeeting>& meeting : read) {
                if (meeting)
                    meetings.append(std::move(*meeting));
            }
            return meetings;
        });
        compute();
        return;
    }
    QList<QVariantList> rows;
    try {
        rows = source ? source->fetchValues(Meeting::schema(), AnalyticsMeeting::storedFields(), order) : QList<QVariantList>();
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacAnalyticsView"), QString::fromUtf8(error.what()));
    }
    rows.removeIf([&](const QVariantList& row) { return AnalyticsMeeting::isInboxRow(row, inbox); });
    m_rows = std::make_shared<const MeetingSource>([rows = std::move(rows)] {
        return Parallel::mapped<AnalyticsMeeting>(rows, &AnalyticsMeeting::fromValues);
    });
    compute();
}

void MacAnalyticsViewModel::compute()
{
    if (!m_rows && !m_meetings)
        return;
    if (m_watcher.isRunning()) {
        m_computeAgain = true;
        return;
    }
    const auto rows = m_rows;
    m_rows.reset();
    const auto decoded = m_meetings;
    const AnalyticsTimeRange range = m_range;
    const QDateTime now = m_nowForTesting.isValid() ? m_nowForTesting : QDateTime::currentDateTime();
    const QString userName = m_userNameForTesting.value_or(UserPreferences::shared().userName());
    m_watcher.setFuture(QtConcurrent::run(WorkerPool::shared(), [rows, decoded, range, now, userName, left = m_left] {
        auto result = std::make_shared<Result>();
        if (rows) {
            result->meetings = std::make_shared<const QList<AnalyticsMeeting>>((*rows)());
            // The rows read are freed by now: their memory goes back to the system, on a task of
            // its own so that the figures do not wait for it.
            (void)QtConcurrent::run(WorkerPool::shared(), &MemoryRelease::returnFreedMemory);
        } else {
            result->meetings = decoded;
        }
        // The page was left during the read: the figures would go to nobody.
        const bool computes = !left.isCancelled();
        if (computes)
            result->page = computeAnalyticsPage(*result->meetings, range, now, userName);
        if (workDoneObserver())
            workDoneObserver()(result->meetings->size(), computes);
        return result;
    }));
    if (!m_isComputing) {
        m_isComputing = true;
        emit isComputingChanged();
    }
}

void MacAnalyticsViewModel::finished()
{
    const auto result = m_watcher.result();
    m_meetings = result->meetings;
    if (m_computeAgain) {
        // The period, the user's name or the meetings changed meanwhile: these figures are stale.
        m_computeAgain = false;
        compute();
        return;
    }
    m_page = result->page;
    m_hasFigures = true;
    m_isComputing = false;
    // A part of earlier figures still waiting is put in from these.
    m_parts.stop();
    m_nextPart = 0;
    showNextPart();
    emit figuresChanged();
    emit isComputingChanged();
}

const QList<QStringList>& MacAnalyticsViewModel::sectionParts()
{
    // As the page stacks the cards: each row of cards is one part, but for the two velocity
    // charts, one part each ("actionVelocity" is the "velocity" section again, for the second).
    // Every key of the figures' sections is in one of them.
    static const QList<QStringList> parts{
        {QStringLiteral("hero"), QStringLiteral("tiles")},
        {QStringLiteral("velocity")},
        {QStringLiteral("actionVelocity")},
        {QStringLiteral("cadence")},
        {QStringLiteral("clients"), QStringLiteral("projects"), QStringLiteral("collaborators"),
         QStringLiteral("collaboratorsSubtitle")},
        {QStringLiteral("topics"), QStringLiteral("durationMix"), QStringLiteral("durationTotal")},
        {QStringLiteral("recurring")},
    };
    return parts;
}

QString MacAnalyticsViewModel::sectionShownAs(const QString& shownKey)
{
    return shownKey == QStringLiteral("actionVelocity") ? QStringLiteral("velocity") : shownKey;
}

void MacAnalyticsViewModel::showNextPart()
{
    const QList<QStringList>& parts = sectionParts();
    if (m_nextPart >= parts.size())
        return;
    // An unchanged value notifies nothing: its card keeps its rows.
    for (const QString& key : parts[m_nextPart])
        m_shown.insert(key, m_page.sections.value(sectionShownAs(key)));
    if (++m_nextPart < parts.size())
        m_parts.start();
}

}  // namespace tanvo
