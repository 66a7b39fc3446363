/*
 * Compares the meetings of a recent window with those of the window before it and turns the
 * resulting report into texts and rows for the view. Each change of meetings, window or services
 * leads to one check, which reads a large store on a worker and a small one directly. A load key
 * of window and meetings fingerprint tells whether the report shown is still current. A narrative
 * is generated on request by a coroutine that may outlive the section, and its streamed text is
 * read straight from the service. The shared services are looked up on first use unless others are
 * set.
 */
#include "views/analytics/MacTrendsSectionViewModel.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/reports/MacTrendIntelligenceService.h"
#include "analysis/reports/TrendReportBuilder.h"
#include "models/Meeting.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Percent.h"
#include "platform/UserDefaults.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreFileReader.h"
#include "views/shared/NarrativePanel.h"
#include "platform/WorkerPool.h"

#include <QQmlExtensionPlugin>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

// The narrative's reasoning is shown with the model runtime's disclosure view.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

namespace {

// Compared with a meeting's location, so an inbox meeting is recognised even when its id is not
// the one in the settings.
constexpr auto inboxMarker = "__parlwise.inbox__";

// "id:updatedAt" of one meeting, as the section's fingerprint lists it.
QString fingerprintEntry(const QUuid& id, const QDateTime& updatedAt)
{
    // Rounded to the nearest second: 1700000001499 ms becomes 1700000001, and 1700000001500 ms
    // becomes 1700000002.
    const double seconds = std::round(updatedAt.toMSecsSinceEpoch() / 1000.0);
    // The cast to an integer keeps all the digits; `QString::number` on a double would shorten it
    // to six significant ones, and later edits would look the same.
    return id.toString(QUuid::WithoutBraces).toUpper() + u':' + QString::number(qint64(seconds)) + QStringLiteral(".0");
}

// A null `inbox` means that no id is known. Without that check, a row whose id cannot be read
// would match it.
bool isInbox(const QUuid& id, const QString& location, const QUuid& inbox)
{
    return (!inbox.isNull() && id == inbox) || location == QLatin1String(inboxMarker);
}

// The section's order: newest start time first (meetings without one last, as the store sorts
// an absent value), then newest creation, then storage order.
struct StoredMeeting {
    std::shared_ptr<Meeting> meeting;
    // Breaks ties between meetings with equal times, so that the sort gives the same order on each
    // read.
    qint64 rowId = 0;
};

// The comparison has to be a strict order for `std::sort`: two equal meetings must not each come
// before the other. Each step therefore decides only when the values differ and otherwise passes
// on to the next.
bool comesBefore(const StoredMeeting& a, const StoredMeeting& b)
{
    const auto startA = a.meeting->startTime(), startB = b.meeting->startTime();
    if (startA.has_value() != startB.has_value())
        return startA.has_value();
    // Past the check above, both have a start time or neither has, so testing `startA` is enough
    // before reading both.
    if (startA && *startA != *startB)
        return *startA > *startB;
    if (a.meeting->createdAt() != b.meeting->createdAt())
        return a.meeting->createdAt() > b.meeting->createdAt();
    return a.rowId < b.rowId;
}

// The fingerprint and, unless it is `knownFingerprint`, the report, read from the store file on
// a worker: only the meetings of the window and the one before it become records, and those
// are records of their own, in no data context. Once `left` is cancelled the read ends at its
// next row, without a report.
MacTrendsSectionViewModel::BackgroundReport readReport(const QString& storePath, const QUuid& inbox, TrendWindow window,
                                                       const QDateTime& now, const QString& knownFingerprint,
                                                       const CancellationToken& left)
{
    // The window is filled in before any return, because `backgroundReportRead` compares it even
    // when there is no report.
    MacTrendsSectionViewModel::BackgroundReport result;
    result.window = window;
    const RecordType& type = Meeting::schema();
    // A day more than the two windows, so that no clock change leaves out a meeting the report
    // counts; the report itself draws the exact bounds.
    const QDateTime earliest = now.addDays(-2LL * dayCount(window) - 1);
    QStringList entries;
    QList<StoredMeeting> recent;
    try {
        StoreFileReader reader(storePath);
        // The first pass reads three fields of every meeting, which is enough for the fingerprint;
        // whole records are read only if that has changed. The sort order matters, as the same
        // entries in another order make another fingerprint.
        const auto rows = reader.values(type, {QStringLiteral("id"), QStringLiteral("updatedAt"), QStringLiteral("location")},
                                        {{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}});
        entries.reserve(rows.size());
        for (const QVariantList& row : rows) {
            const QUuid id = row.value(0).toUuid();
            if (!isInbox(id, row.value(2).toString(), inbox))
                entries.append(fingerprintEntry(id, row.value(1).toDateTime()));
        }
        result.fingerprint = entries.join(u'|');
        // The report stays empty here, which tells `backgroundReportRead` to leave the shown one
        // in place.
        if (result.fingerprint == knownFingerprint || left.isCancelled())
            return result;
        const int startField = type.fieldIndex(QStringLiteral("startTime"));
        const int createdField = type.fieldIndex(QStringLiteral("createdAt"));
        // Returning false from the callback ends the read, and returning true goes on to the next
        // row, also for rows that are skipped.
        reader.forEachRow(type, [&](const StoreFileReader::Row& row) {
            if (left.isCancelled())
                return false;
            // A meeting without a start time is placed by its creation time. The date is checked
            // before a record is made, so older rows cost no decoding of their other fields.
            const QDateTime date = row.isNull(startField) ? row.value(createdField).toDateTime() : row.value(startField).toDateTime();
            if (date < earliest)
                return true;
            auto meeting = std::make_shared<Meeting>();
            // Fields are bound by their index in the schema, the same index the row is read with.
            for (int field = 0; field < type.fields.size(); ++field)
                meeting->bindStoredValue(field, row.value(field));
            recent.append({std::move(meeting), row.rowId()});
            return true;
        });
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacTrendsSection"), QString::fromUtf8(error.what()));
    }
    // A cancelled read may have stopped partway, so its records are dropped instead of being made
    // into a report.
    if (left.isCancelled()) {
        recent.clear();
        MemoryRelease::returnFreedMemory();
        return result;
    }
    // The row read above is given no sort order, unlike the fingerprint's, so the order is made
    // here.
    std::sort(recent.begin(), recent.end(), comesBefore);
    QList<std::shared_ptr<Meeting>> meetings;
    meetings.reserve(recent.size());
    for (const StoredMeeting& stored : recent)
        meetings.append(stored.meeting);
    result.report = trends::buildReport(now, TrendScope::global(), window, meetings);
    // The records made here (their transcripts among them) go back to the system, not to this
    // worker's heap.
    meetings.clear();
    // Both lists share ownership of the records, so both have to be cleared before the freed
    // memory can be returned.
    recent.clear();
    MemoryRelease::returnFreedMemory();
    return result;
}

QString periodText(TrendWindow window) { return QString::number(dayCount(window)) + QStringLiteral(" days"); }

// The delta is current minus prior, so a fall is negative. The unit is empty for plain counts and
// "pp" for differences between percentages.
QVariantMap badge(qint64 delta, const QString& unit)
{
    return {{QStringLiteral("delta"), delta}, {QStringLiteral("unit"), unit}};
}

// Turns counts into shares of the annotated meetings: 3 positive and 1 neutral of 4 give 0.75 and
// 0.25. The divisor is at least 1, so a bucket without annotations gives shares of 0 instead of
// dividing by zero, while its "annotated" entry still says 0.
QVariantMap bucketMap(const SentimentBucket& bucket)
{
    const double annotated = double(std::max<qint64>(bucket.annotated(), 1));
    return {{QStringLiteral("summary"), trends::sentimentDescription(bucket.positive, bucket.negative, bucket.neutral)},
            {QStringLiteral("positive"), bucket.positive / annotated},
            {QStringLiteral("neutral"), bucket.neutral / annotated},
            {QStringLiteral("negative"), bucket.negative / annotated},
            {QStringLiteral("annotated"), bucket.annotated()}};
}

}  // namespace

MacTrendsSectionViewModel::MacTrendsSectionViewModel(QObject* parent) : QObject(parent)
{
    // Connected before any read starts, so that no finished read goes unheard.
    connect(&m_reading, &QFutureWatcher<BackgroundReport>::finished, this, &MacTrendsSectionViewModel::backgroundReportRead);
    // Waits for the next turn of the event loop, so whoever makes the object can set its services
    // and range first. With `this` as the timer's context, nothing runs if the object is gone by
    // then.
    QTimer::singleShot(0, this, [this] {
        if (!m_report)
            meetingsChanged();
    });
}

MacTrendsSectionViewModel::~MacTrendsSectionViewModel()
{
    // A read still running is not waited for (leaving Analytics soon after opening it over tens
    // of thousands of meetings held the window for a second): it works from the store file and
    // values of its own, and its report goes with the last reference to its result, on a worker;
    // it ends at its next row now that the section is left.
    m_left.cancel();
    // The order matters: first no more `finished` calls into this object, then the future is
    // handed to the worker, and only then does the watcher let go of its own reference.
    m_reading.disconnect(this);
    MemoryRelease::releaseOnWorker(m_reading.future());
    m_reading.setFuture(QFuture<BackgroundReport>());
    *m_alive = false;
    // Done by hand because the handlers use members, which are destroyed before the base class
    // would drop the connections.
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
}

// A null argument means the shared service, which the accessors below fall back to. May be called
// again at any time; the old connections are dropped first.
void MacTrendsSectionViewModel::setServices(DataContext* context, MacTrendIntelligenceService* trends,
                                            MLXService* models, UserDefaults* defaults)
{
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
    // Emptying the list is also what lets `connectServices` connect again, since it returns early
    // while the list holds anything.
    m_connections.clear();
    m_context = context;
    m_trends = trends;
    m_models = models;
    m_defaults = defaults;
    // The key describes meetings of the previous store. Cleared, it cannot make the report shown
    // pass for a current one.
    m_loadKey.clear();
    meetingsChanged();
}

// Finds the context on first use and then tries to connect. Signals are connected once both the
// context and the trends service are known, so whichever of the two accessors runs second makes
// the connections.
DataContext* MacTrendsSectionViewModel::context()
{
    if (!m_context)
        m_context = &DataController::shared().mainContext();
    connectServices();
    return m_context;
}

MacTrendIntelligenceService& MacTrendsSectionViewModel::trends()
{
    if (!m_trends)
        m_trends = &MacTrendIntelligenceService::shared();
    connectServices();
    return *m_trends;
}

MLXService& MacTrendsSectionViewModel::models() { return m_models ? *m_models : MLXService::shared(); }

UserDefaults& MacTrendsSectionViewModel::defaults() { return m_defaults ? *m_defaults : UserDefaults::standard(); }

void MacTrendsSectionViewModel::connectServices()
{
    // Called on each access, so it has to be cheap and must not connect twice.
    if (!m_connections.isEmpty() || !m_context || !m_trends)
        return;
    // A save may announce several changes in a row; the flag folds them into one check on the next
    // turn. It is cleared before `meetingsChanged` runs, so a change arriving during that check
    // schedules another.
    m_connections.append(connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& type) {
        if (type != Meeting::schema().name || m_reloadPending)
            return;
        m_reloadPending = true;
        QTimer::singleShot(0, this, [this] {
            m_reloadPending = false;
            meetingsChanged();
        });
    }));
    // `narrativeState` is worked out from the streaming values, so it is announced whenever one of
    // them changes.
    const auto streaming = [this] {
        emit streamingChanged();
        emit narrativeStateChanged();
    };
    for (auto signal : {&ReportStreamingService::isGeneratingChanged, &ReportStreamingService::streamingMarkdownChanged,
                        &ReportStreamingService::streamingThinkingChanged,
                        &ReportStreamingService::streamingIsThinkingChanged,
                        &ReportStreamingService::streamingScopeKeyChanged})
        m_connections.append(connect(m_trends, signal, this, streaming));
}

void MacTrendsSectionViewModel::setAnalyticsTimeRange(const QString& range)
{
    if (range == m_analyticsTimeRange)
        return;
    m_analyticsTimeRange = range;
    // Any range other than "Week" and "Month" compares quarters, so going from "Quarter" to "Year"
    // changes the stored range but not the window.
    const TrendWindow window = range == QStringLiteral("Week")    ? TrendWindow::week
                               : range == QStringLiteral("Month") ? TrendWindow::month
                                                                  : TrendWindow::quarter;
    const bool windowMoved = window != m_window;
    m_window = window;
    emit windowChanged();
    // Only a moved window needs other meetings. The streaming signals belong here too, because
    // `isStreamingHere` depends on the window and may change without the service reporting
    // anything.
    if (windowMoved) {
        emit streamingChanged();
        emit narrativeStateChanged();
        meetingsChanged();
    }
}

// Has to list the meetings exactly as `readReport` does, with the same fields, order and
// separator, because both results end up in `m_loadKey` and are compared there.
QString MacTrendsSectionViewModel::meetingsFingerprint() const
{
    // The accessors fill in their pointers on first use and so are not const.
    auto* self = const_cast<MacTrendsSectionViewModel*>(this);
    QList<QVariantList> rows;
    try {
        rows = self->context()->fetchValues(Meeting::schema(),
                                            {QStringLiteral("id"), QStringLiteral("updatedAt"), QStringLiteral("location")},
                                            {{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}});
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacTrendsSection"), QString::fromUtf8(error.what()));
    }
    const QUuid inbox = self->inboxMeetingID();
    QStringList entries;
    entries.reserve(rows.size());
    for (const QVariantList& row : rows) {
        const QUuid id = row.value(0).toUuid();
        if (!isInbox(id, row.value(2).toString(), inbox))
            entries.append(fingerprintEntry(id, row.value(1).toDateTime()));
    }
    return entries.join(u'|');
}

// A missing or unreadable setting gives a null id, which `isInbox` does not compare with any
// meeting.
QUuid MacTrendsSectionViewModel::inboxMeetingID()
{
    return QUuid::fromString(defaults().stringValue(QString::fromLatin1(ActionItemsInbox::settingsKey)).value_or(QString()));
}

// A failed fetch is logged and gives an empty list, so callers go on as if there were no meetings.
QList<std::shared_ptr<Meeting>> MacTrendsSectionViewModel::allMeetings()
{
    try {
        return context()->fetch<Meeting>(FetchDescriptor().orderBy(QStringLiteral("startTime"), false).orderBy(QStringLiteral("createdAt"), false));
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacTrendsSection"), QString::fromUtf8(error.what()));
        return {};
    }
}

// The single entry point for anything that may make the report stale. It may be called too often
// without harm: an unchanged key ends it on the direct path, and an unchanged fingerprint ends the
// worker's read early.
void MacTrendsSectionViewModel::meetingsChanged()
{
    // Thousands of meetings are read, and the report built, by a worker from the store file.
    DataContext* source = context();
    if (source && BackgroundRead::isWorthwhile(*source, Meeting::schema())) {
        // One read at a time. A request made during a read is only noted, and however many come
        // in, `backgroundReportRead` starts a single new read for them.
        if (m_reading.isRunning()) {
            m_readAgain = true;
            return;
        }
        const QString prefix = rawValue(m_window) + u'#';
        // The fingerprint is cut out of the load key only if a report for this same window is
        // shown. With the prefix "w#", the key "w#a:1.0|b:2.0" gives "a:1.0|b:2.0"; after a change
        // of window the prefix differs and nothing is known.
        const QString known = m_report && m_loadKey.startsWith(prefix) ? m_loadKey.mid(prefix.size()) : QString();
        // The arguments are evaluated on this thread and copied for the worker, which therefore
        // never touches this object and can outlive it.
        m_reading.setFuture(QtConcurrent::run(WorkerPool::shared(), readReport, source->container().path(), inboxMeetingID(), m_window,
                                              QDateTime::currentDateTime(), known, m_left));
        return;
    }
    const QString key = rawValue(m_window) + u'#' + meetingsFingerprint();
    // The key alone is not enough: without a report there is nothing to show for it.
    if (key == m_loadKey && m_report)
        return;
    m_loadKey = key;
    loadReport();
}

void MacTrendsSectionViewModel::backgroundReportRead()
{
    BackgroundReport result = m_reading.result();
    // The meetings or the window changed while the worker read: its report is stale.
    if (std::exchange(m_readAgain, false) || result.window != m_window) {
        meetingsChanged();
        return;
    }
    const QString key = rawValue(result.window) + u'#' + result.fingerprint;
    // No report means that the worker found the known fingerprint or was cancelled. The key is
    // left alone in that case, so it keeps describing the report on view.
    if ((key == m_loadKey && m_report) || !result.report)
        return;
    m_loadKey = key;
    showReport(std::move(*result.report));
}

void MacTrendsSectionViewModel::loadReport()
{
    const auto meetings = allMeetings();
    showReport(trends().buildReport(QDateTime::currentDateTime(), TrendScope::global(), m_window, meetings));
}

// A cached report replaces the fresh one only if both have the same fingerprint, so a cached
// report of other meetings is not shown. Both load paths end here.
void MacTrendsSectionViewModel::showReport(TrendReport fresh)
{
    const TrendScope scope = TrendScope::global();
    if (const auto cached = trends().cachedReport(trends().cacheKey(scope, fresh.window, fresh.generatedAt));
        cached && MacTrendIntelligenceService::fingerprint(*cached) == MacTrendIntelligenceService::fingerprint(fresh))
        setReport(*cached);
    else
        setReport(std::move(fresh));
}

// Every new report passes through here, so the figures and the narrative's state are always
// announced together.
void MacTrendsSectionViewModel::setReport(std::optional<TrendReport> report)
{
    m_report = std::move(report);
    emit reportChanged();
    emit narrativeStateChanged();
}

void MacTrendsSectionViewModel::setError(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
    emit narrativeStateChanged();
}

void MacTrendsSectionViewModel::setThinkingExpanded(bool expanded)
{
    if (expanded == m_thinkingExpanded)
        return;
    m_thinkingExpanded = expanded;
    emit thinkingExpandedChanged();
}

// Needs at least 3 current meetings and then any one kind of signal: 3 meetings with a single
// decision are enough, while 2 meetings with many topics are not.
bool MacTrendsSectionViewModel::hasEnoughSignal() const
{
    if (!m_report || m_report->currentMeetings < 3)
        return false;
    return !m_report->topicTrends.isEmpty() || !m_report->entityTrends.isEmpty()
           || m_report->sentimentTrajectory.currentBucket.annotated() >= 1
           || m_report->decisionVelocity.currentDecisions >= 1;
}

// Decisions count as one signal however many there are: 4 topics, 2 entities, 1 client and 7
// decisions make 8. The full lists are counted, not just the rows shown.
qint64 MacTrendsSectionViewModel::signalCount() const
{
    if (!m_report)
        return 0;
    return m_report->topicTrends.size() + m_report->entityTrends.size() + m_report->sentimentTrajectory.perClient.size()
           + (m_report->decisionVelocity.currentDecisions > 0 ? 1 : 0);
}

// Has three texts: one while no report is there, one for too little signal, and the count
// otherwise.
QString MacTrendsSectionViewModel::subtitleText() const
{
    const QString period = periodText(m_window);
    if (!m_report)
        return QStringLiteral("Comparing the last ") + period + QStringLiteral(" to the prior ") + period + QStringLiteral("…");
    if (!hasEnoughSignal())
        return QStringLiteral("Need more meetings in this window to surface trends.");
    const qint64 count = signalCount();
    // Only a count of 1 is singular; 0 takes the plural as well.
    return QString::number(count) + QStringLiteral(" signal") + (count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" detected · last ") + period + QStringLiteral(" vs. prior ") + period;
}

QVariantList MacTrendsSectionViewModel::topicRows() const
{
    QVariantList rows;
    if (!m_report)
        return rows;
    // Shows at most the first five, in the order the report gives them. The count is set against
    // all current meetings, so a topic with 4 mentions in 12 meetings reads "4/12".
    for (qsizetype i = 0; i < std::min<qsizetype>(5, m_report->topicTrends.size()); ++i) {
        const TopicTrend& trend = m_report->topicTrends[i];
        rows.append(QVariantMap{{QStringLiteral("topic"), trend.topic},
                                {QStringLiteral("countText"), QString::number(trend.currentMentions) + u'/'
                                                                  + QString::number(m_report->currentMeetings)},
                                {QStringLiteral("badge"), badge(trend.currentMentions - trend.priorMentions, {})}});
    }
    return rows;
}

QVariantList MacTrendsSectionViewModel::clientRows() const
{
    QVariantList rows;
    if (!m_report)
        return rows;
    // The same limit of five, but with the bare number of mentions.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, m_report->entityTrends.size()); ++i) {
        const EntityTrend& trend = m_report->entityTrends[i];
        rows.append(QVariantMap{{QStringLiteral("name"), trend.name},
                                {QStringLiteral("countText"), QString::number(trend.currentMentions)},
                                {QStringLiteral("badge"), badge(trend.currentMentions - trend.priorMentions, {})}});
    }
    return rows;
}

QVariantMap MacTrendsSectionViewModel::sentiment() const
{
    if (!m_report)
        return {};
    const SentimentTrajectory& trajectory = m_report->sentimentTrajectory;
    QVariantList clients;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, trajectory.perClient.size()); ++i) {
        const ClientSentimentArc& arc = trajectory.perClient[i];
        // The score's change in points, cut toward zero instead of rounded: a change of 0.456
        // shows as 45 and one of -0.456 as -45.
        clients.append(QVariantMap{
            {QStringLiteral("client"), arc.client},
            {QStringLiteral("arc"), arc.recentSentiments.join(QStringLiteral(" → "))},
            {QStringLiteral("badge"), badge(qint64(std::trunc((arc.score - arc.priorScore) * 100)), QStringLiteral("pp"))}});
    }
    // Annotations in either window are enough for the section to have content, while the earlier
    // window is shown only if it has some of its own.
    return {{QStringLiteral("hasAny"), trajectory.currentBucket.annotated() > 0 || trajectory.priorBucket.annotated() > 0},
            {QStringLiteral("now"), bucketMap(trajectory.currentBucket)},
            {QStringLiteral("prior"), bucketMap(trajectory.priorBucket)},
            {QStringLiteral("showPrior"), trajectory.priorBucket.annotated() >= 1},
            {QStringLiteral("clients"), clients}};
}

QVariantList MacTrendsSectionViewModel::decisionRows() const
{
    if (!m_report)
        return {};
    const DecisionVelocity& velocity = m_report->decisionVelocity;
    const auto row = [](const QString& label, qint64 current, qint64 prior, bool withRatio) {
        QVariantMap map{{QStringLiteral("label"), label},
                        {QStringLiteral("current"), QString::number(current)},
                        {QStringLiteral("prior"), QStringLiteral("(was ") + QString::number(prior) + u')'},
                        {QStringLiteral("badge"), badge(current - prior, {})}};
        // A prior count of 0 gives no ratio, which also keeps the division below valid; the badge
        // still shows the difference.
        if (withRatio && prior >= 1) {
            const double ratio = double(current) / double(prior);
            // Changes of up to 15 percent get no chip. From 10 to 11 shows none, 10 to 15 shows
            // "1.5×" in green, and 10 to 6 shows "60%" in red.
            if (std::abs(ratio - 1) > 0.15) {
                map.insert(QStringLiteral("chipText"), ratio > 1 ? QString::asprintf("%.1f×", ratio)
                                                                 : QString::asprintf("%.0f%%", ratio * 100));
                map.insert(QStringLiteral("chipColor"), ratio < 1 ? QStringLiteral("#EF4444") : QStringLiteral("#10B981"));
            }
        }
        return map;
    };
    return {row(QStringLiteral("Decisions"), velocity.currentDecisions, velocity.priorDecisions, true),
            row(QStringLiteral("Meetings w/ decisions"), velocity.currentMeetingsWithDecisions,
                velocity.priorMeetingsWithDecisions, false)};
}

QVariantMap MacTrendsSectionViewModel::taskRow() const
{
    // Without tasks in the current window the map holds only "visible", so the other keys may be
    // read only when that is true.
    if (!m_report || m_report->taskCompletion.currentTotal < 1)
        return {{QStringLiteral("visible"), false}};
    const TaskCompletion& tasks = m_report->taskCompletion;
    // The badge subtracts the whole percentages that are displayed, so it always agrees with them:
    // 60% after 45% gives 15.
    const qint64 current = wholePercent(tasks.currentCompleted, tasks.currentTotal);
    const qint64 prior = wholePercent(tasks.priorCompleted, tasks.priorTotal);
    return {{QStringLiteral("visible"), true},
            {QStringLiteral("current"), QString::number(current) + u'%'},
            {QStringLiteral("prior"), QStringLiteral("(was ") + QString::number(prior) + QStringLiteral("%)")},
            {QStringLiteral("badge"), badge(current - prior, QStringLiteral("pp"))}};
}

// The service can be generating for another scope or window, so its key is compared with this
// section's before the stream counts as its own.
bool MacTrendsSectionViewModel::isStreamingHere() const
{
    auto* self = const_cast<MacTrendsSectionViewModel*>(this);
    const auto& service = self->trends();
    return service.isGenerating()
           && service.streamingScopeKey() == MacTrendIntelligenceService::streamScopeKey(TrendScope::global(), m_window);
}

// Gives the service's text whichever scope it is being written for, as do the two getters below;
// `isStreamingHere` tells whether it belongs to this section.
QString MacTrendsSectionViewModel::streamingMarkdown() const
{
    return const_cast<MacTrendsSectionViewModel*>(this)->trends().streamingMarkdown();
}

QString MacTrendsSectionViewModel::streamingThinking() const
{
    return const_cast<MacTrendsSectionViewModel*>(this)->trends().streamingThinking();
}

bool MacTrendsSectionViewModel::streamingIsThinking() const
{
    return const_cast<MacTrendsSectionViewModel*>(this)->trends().streamingIsThinking();
}

QString MacTrendsSectionViewModel::narrativeState() const
{
    // The choice between the panels is made by `narrativePanel`; here it only gets its name for
    // the view. The switch has no default, so compilers can warn about a panel added later.
    switch (narrativePanel(hasNarrative(), isStreamingHere(), streamingMarkdown(), streamingThinking(),
                           m_errorMessage.has_value())) {
    case NarrativePanel::finished: return QStringLiteral("narrative");
    case NarrativePanel::streaming: return QStringLiteral("streaming");
    case NarrativePanel::reading: return QStringLiteral("crunching");
    case NarrativePanel::error: return QStringLiteral("error");
    case NarrativePanel::introduction: break;
    }
    return QStringLiteral("placeholder");
}

void MacTrendsSectionViewModel::requestNarrative()
{
    if (!buttonEnabled())
        return;
    // The returned task is dropped on purpose: the coroutine runs on by itself and reports through
    // `setReport` or `setError`.
    runNarrativeRequest();
}

QCoro::Task<void> MacTrendsSectionViewModel::runNarrativeRequest()
{
    // A copy held by the coroutine, so it can still be read after the destructor has set the flag
    // to false. After each `co_await` it has to be checked before any member is used.
    const auto alive = m_alive;
    setError(std::nullopt);
    // Taken before the first wait, as are the meetings and the service, so the request keeps to
    // what was on view when it was made even if the range moves on.
    const TrendWindow window = m_window;
    QList<std::shared_ptr<Meeting>> meetings = allMeetings();
    MacTrendIntelligenceService* service = &trends();
    // The failure is kept until the alive check below has passed, because setting the error uses
    // this object.
    std::optional<QString> failure;
    try {
        co_await ensureModelReady();
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (!*alive)
        co_return;
    if (failure) {
        setError(QStringLiteral("Couldn't generate narrative: ") + *failure);
        co_return;
    }
    try {
        TrendReport report = co_await service->generateNarrative(TrendScope::global(), window, std::move(meetings));
        if (!*alive)
            co_return;
        // A report of another window (the range moved on meanwhile) is not this section's.
        if (report.window == m_window)
            setReport(std::move(report));
    } catch (const std::exception& error) {
        // Generation may also fail after the section is gone, so this path needs a check of its
        // own.
        if (!*alive)
            co_return;
        setError(QStringLiteral("Couldn't generate narrative: ") + errorDescription(error));
    }
}

QCoro::Task<void> MacTrendsSectionViewModel::ensureModelReady()
{
    const QString selected = defaults().stringValue(QStringLiteral("selectedModelID")).value_or(QString());
    // The namespace has to be spelled out: the method has the same name and would hide the free
    // function.
    co_await tanvo::ensureModelReady(models(), selected,
                                     DomainError(QStringLiteral("MacTrendsSection"), 1, QStringLiteral("No downloaded model available.")));
}

}  // namespace tanvo
