#include "integrations/CalendarService.h"

#include "integrations/NotificationService.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/VectorDocument.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "platform/TimeSlice.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsWriter.h"
#include "store/AnnouncesAtEnd.h"
#include "store/BackgroundRead.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "store/SentenceEmbedder.h"
#include "platform/WorkerPool.h"

#include <QDataStream>
#include <QIODevice>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace tanvo {

namespace {

constexpr qint64 duplicateWindowSeconds = 120;
const QString component = QStringLiteral("CalendarService");

void log(const QString& message)
{
    Log::write(QStringLiteral("📅"), component, message);
}

// Lines of the per-event run start with the emoji and three blanks, without the component.
void logDetail(const QString& message)
{
    Log::writeLine(QStringLiteral("📅   ") + message);
}

CalendarService* sharedOverride = nullptr;
QSet<QUuid>& meetingsInUse()
{
    static QSet<QUuid> ids;
    return ids;
}

QDateTime referenceDate(const Meeting& meeting)
{
    return meeting.startTime().value_or(meeting.createdAt());
}

bool sameLocalDay(const QDateTime& a, const QDateTime& b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Sorted by start, stable; an event without a start after all others.
void sortByStart(QList<CalendarEvent>& events)
{
    std::stable_sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        if (!a.startDate || !b.startDate)
            return a.startDate.has_value() && !b.startDate.has_value();
        return *a.startDate < *b.startDate;
    });
}

QStringList participantNames(const CalendarEvent& event)
{
    QStringList names;
    if (event.attendees)
        for (const CalendarParticipant& attendee : *event.attendees)
            if (attendee.name)
                names.append(*attendee.name);
    return names;
}

QString abbreviatedDateTime(const QDateTime& time)
{
    const QLocale locale;
    const QDateTime local = time.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}

QString defaultDateDescription(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// Saves the changes `edit` noted (it was made before them), or undoes that edit alone and logs
// why: work that was not saved is not reported. The user's own unsaved edits in the shared
// context stay pending for their own save (one failed save fails every pending change, and a
// rollback of the whole context dropped them with the sync's on a full disk).
bool saveOrUndo(DataContext& context, DataContext::UndoableEdit& edit, const QString& what,
                DataContext::Announcement announcement = DataContext::Announcement::now)
{
    edit.close();
    try {
        context.save(announcement);
        return true;
    } catch (const std::exception& error) {
        log(QStringLiteral("❌ ") + what + QStringLiteral(" save failed: ") + QString::fromUtf8(error.what()));
        edit.undo();
        return false;
    }
}

std::optional<QList<std::shared_ptr<Meeting>>> fetchMeetings(DataContext& context, const FetchDescriptor& descriptor = {})
{
    try {
        return context.fetch<Meeting>(descriptor);
    } catch (const std::exception& error) {
        log(QStringLiteral("❌ Failed to fetch meetings: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

}  // namespace

// --- Construction, access and settings -------------------------------------------------------

CalendarService::CalendarService(UserDefaults& defaults, StoreFactory storeFactory, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_storeFactory(storeFactory ? std::move(storeFactory) : StoreFactory([] {
          return std::make_unique<CalendarStore>(CalendarStore::configuredSources());
      }))
{
    m_importedValuesWriter = std::make_unique<UserDefaultsWriter>(m_defaults);
    m_eventStore = m_storeFactory();
    m_seenSources = CalendarStore::configuredSources();
    setSelectedCalendarID(m_defaults.optionalString(selectedCalendarIDKey()));
    setAuthorizationStatus(currentSystemStatus());
    if (!m_defaults.contains(autoSyncEnabledKey())) {
        m_defaults.setValue(autoSyncEnabledKey(), true);
        startAutoSync();
    }
    registerChangeObserver();
}

CalendarService::~CalendarService()
{
    if (m_syncTimer)
        m_syncTimer->stop();
    disconnect(m_calendarChangeObserver);
}

CalendarService& CalendarService::shared()
{
    if (sharedOverride)
        return *sharedOverride;
    static CalendarService* instance = new CalendarService(UserDefaults::standard());
    return *instance;
}

void CalendarService::setSharedForTesting(CalendarService* service)
{
    sharedOverride = service;
}

void CalendarService::setModelContext(DataContext* context)
{
    m_modelContext = context;
    if (context)
        scheduleBackgroundMerge(*context);
}

int CalendarService::currentSystemStatus() const
{
    // A fresh store reads the setting again, so a source chosen since start-up counts.
    const QStringList configured = CalendarStore::configuredSources();
    const QStringList& sources = configured.isEmpty() ? m_eventStore->sources() : configured;
    if (CalendarStore::anyReadable(sources))
        return fullAccess;
    return sources.isEmpty() ? notDetermined : denied;
}

void CalendarService::setAuthorizationStatus(int status)
{
    if (status == m_authorizationStatus)
        return;
    const int old = m_authorizationStatus;
    m_authorizationStatus = status;
    emit authorizationStatusChanged();
    authorizationDidChange(old, status);
}

void CalendarService::authorizationDidChange(int oldStatus, int newStatus)
{
    if (oldStatus == fullAccess || newStatus != fullAccess)
        return;
    log(QStringLiteral("Authorization granted — rebuilding event store"));
    m_eventStore = m_storeFactory();
    registerChangeObserver();
}

bool CalendarService::isAuthorized()
{
    // Sources chosen (or removed) in the settings since the store was made take effect at once.
    const QStringList configured = CalendarStore::configuredSources();
    const bool changedSince = configured != m_seenSources;
    m_seenSources = configured;
    if ((changedSince && m_authorizationStatus != notDetermined)
        || (!configured.isEmpty() && configured != m_eventStore->sources() && m_authorizationStatus == fullAccess)) {
        m_eventStore = m_storeFactory();
        registerChangeObserver();
    }
    const int status = currentSystemStatus();
    if (status != m_authorizationStatus)
        setAuthorizationStatus(status);
    if (status == fullAccess)
        return true;
    log(QStringLiteral("isAuthorized check - status: ") + QString::number(status) + QStringLiteral(" (need fullAccess=3)"));
    return false;
}

QCoro::Task<bool> CalendarService::requestAccess()
{
    const int status = currentSystemStatus();
    setAuthorizationStatus(status);
    co_return status == fullAccess;
}

void CalendarService::registerChangeObserver()
{
    disconnect(m_calendarChangeObserver);
    m_calendarChangeObserver = connect(m_eventStore.get(), &CalendarStore::changed, this, [this] {
        if (!m_defaults.boolValue(autoSyncEnabledKey()) || !isAuthorized() || !m_modelContext)
            return;
        log(QStringLiteral("Calendar changed - triggering sync"));
        // The running sync may have read the calendars before this change: one more follows it.
        if (m_isSyncing)
            m_isChangedDuringSync = true;
        performSync();
    });
}

void CalendarService::setSelectedCalendarID(const std::optional<QString>& identifier)
{
    if (identifier != m_selectedCalendarID) {
        m_selectedCalendarID = identifier;
        emit selectedCalendarIDChanged();
    }
    const QString trimmed = identifier ? identifier->trimmed() : QString();
    if (!trimmed.isEmpty())
        m_defaults.setValue(selectedCalendarIDKey(), trimmed);
    else
        m_defaults.remove(selectedCalendarIDKey());
}

void CalendarService::setSelectedCalendarIDText(const QString& identifier)
{
    setSelectedCalendarID(identifier.isEmpty() ? std::nullopt : std::optional<QString>(identifier));
}

std::optional<QDateTime> CalendarService::lastAutoSyncDate() const
{
    const QVariant value = m_defaults.value(lastAutoSyncKey());
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return std::nullopt;
}

void CalendarService::setLastAutoSyncDate(const std::optional<QDateTime>& date)
{
    if (date)
        m_defaults.setValue(lastAutoSyncKey(), *date);
    else
        m_defaults.remove(lastAutoSyncKey());
}

void CalendarService::setIsLoading(bool value)
{
    if (value != m_isLoading) {
        m_isLoading = value;
        emit isLoadingChanged();
    }
}

void CalendarService::setIsSyncing(bool value)
{
    if (value != m_isSyncing) {
        m_isSyncing = value;
        emit isSyncingChanged();
    }
}

// --- Auto-sync -------------------------------------------------------------------------------

int CalendarService::autoSyncIntervalSeconds() const
{
    const qint64 minutes = m_defaults.integerValue(syncIntervalKey());
    return int((minutes > 0 ? qMin<qint64>(minutes, 60 * 24 * 365) : 15) * 60);
}

bool CalendarService::isAutoSyncTimerRunning() const
{
    return m_syncTimer && m_syncTimer->isActive();
}

void CalendarService::startAutoSync()
{
    log(QStringLiteral("startAutoSync called"));
    const bool enabled = m_defaults.boolValue(autoSyncEnabledKey());
    const bool authorized = isAuthorized();
    log(QStringLiteral("isAutoSyncEnabled = ") + boolText(enabled));
    log(QStringLiteral("isAuthorized = ") + boolText(authorized));
    log(QStringLiteral("authorizationStatus = ") + QString::number(m_authorizationStatus));
    if (!enabled) {
        log(QStringLiteral("❌ Auto-sync is disabled"));
        return;
    }
    if (!authorized) {
        log(QStringLiteral("❌ Not authorized for calendar access"));
        return;
    }
    stopAutoSync();
    const int seconds = autoSyncIntervalSeconds();
    log(QStringLiteral("✅ Starting auto-sync timer (every ") + QString::number(seconds / 60) + QStringLiteral(" minutes)"));
    m_syncTimer = new QTimer(this);
    m_syncTimer->setInterval(seconds * 1000);
    connect(m_syncTimer, &QTimer::timeout, this, [this] { performSync(); });
    m_syncTimer->start();
    QTimer::singleShot(0, this, [this] { performSync(); });
}

void CalendarService::stopAutoSync()
{
    if (m_syncTimer) {
        m_syncTimer->stop();
        m_syncTimer->deleteLater();
        m_syncTimer = nullptr;
    }
    log(QStringLiteral("Auto-sync timer stopped"));
}

QCoro::Task<void> CalendarService::performSync()
{
    if (m_isSyncing) {
        log(QStringLiteral("Sync already in progress"));
        co_return;
    }
    setIsSyncing(true);
    log(QStringLiteral("Performing sync..."));
    const qint64 days = m_defaults.integerValue(syncDaysAheadKey());
    QPointer<CalendarService> self(this);
    // Every awaited value is a named local: g++ 12 mishandles temporaries inside co_await.
    auto syncing = syncEvents(days > 0 ? int(qMin<qint64>(days, 3650)) : 7);
    const int count = co_await std::move(syncing);
    if (!self)
        co_return;
    setLastAutoSyncDate(Dates::now());
    if (count >= 1)
        log(QStringLiteral("Synced ") + QString::number(count) + QStringLiteral(" new events"));
    setIsSyncing(false);
    // Changes during this sync, however many, are read by one more sync after it.
    if (std::exchange(m_isChangedDuringSync, false)) {
        log(QStringLiteral("Calendar changed during the sync - syncing again"));
        QTimer::singleShot(0, this, [this] { performSync(); });
    }
}

QCoro::Task<void> CalendarService::performAutoSyncIfNeeded()
{
    log(QStringLiteral("performAutoSyncIfNeeded called"));
    const int old = m_authorizationStatus;
    m_authorizationStatus = currentSystemStatus();
    emit authorizationStatusChanged();
    authorizationDidChange(old, m_authorizationStatus);
    log(QStringLiteral("Authorization status after refresh: ") + QString::number(m_authorizationStatus));
    if (!m_defaults.boolValue(autoSyncEnabledKey())) {
        log(QStringLiteral("❌ Auto-sync disabled in settings"));
        co_return;
    }
    if (!isAuthorized()) {
        log(QStringLiteral("❌ Not authorized for auto-sync (status: ") + QString::number(m_authorizationStatus) + QStringLiteral(")"));
        log(QStringLiteral("User needs to add a calendar file or folder in Settings → General → Calendar Source"));
        co_return;
    }
    log(QStringLiteral("✅ Auto-sync enabled and authorized"));
    if (!m_syncTimer)
        startAutoSync();
    const qint64 threshold = qMax<qint64>(autoSyncIntervalSeconds() - 60, 60);
    if (const auto last = lastAutoSyncDate()) {
        const qint64 elapsed = last->secsTo(Dates::now());
        if (elapsed < threshold) {
            log(QStringLiteral("Skipping auto-sync (synced ") + QString::number(elapsed / 60) + QStringLiteral(" minutes ago)"));
            co_return;
        }
    }
    co_await performSync();
}

QCoro::Task<int> CalendarService::syncEvents(int daysAhead)
{
    if (!m_modelContext) {
        log(QStringLiteral("❌ No model context - cannot sync!"));
        co_return 0;
    }
    if (!isAuthorized()) {
        log(QStringLiteral("❌ Not authorized for calendar access"));
        co_return 0;
    }
    QPointer<CalendarService> self(this);
    // One run at a time: a second one (a calendar change during a timed sync, a forced refresh)
    // waits for the first, then finds its meetings imported.
    while (m_isRunningSync) {
        auto finishing = qCoro(this, &CalendarService::syncRunFinished);
        co_await std::move(finishing);
        if (!self)
            co_return 0;
    }
    m_isRunningSync = true;
    const auto endRun = [this] {
        m_isRunningSync = false;
        setIsLoading(false);
        emit syncRunFinished();
    };
    setIsLoading(true);
    log(QStringLiteral("Starting sync (daysAhead: ") + QString::number(daysAhead) + QStringLiteral(")"));
    auto fetching = fetchUpcomingEvents(daysAhead);
    QList<CalendarEvent> events = co_await std::move(fetching);
    // The fetch ran off the main thread; the service or its context may be gone since.
    if (!self)
        co_return 0;
    if (!m_modelContext) {
        endRun();
        co_return 0;
    }
    auto running = runSync(events);
    const int created = co_await std::move(running);
    // A list of 100,000 events takes a moment to free: a worker frees it.
    MemoryRelease::destroyOnWorker(std::move(events));
    if (!self)
        co_return created;
    m_lastSyncDate = Dates::now();
    emit lastSyncDateChanged();
    if (created != m_syncedEventsCount) {
        m_syncedEventsCount = created;
        emit syncedEventsCountChanged();
    }
    if (m_modelContext)
        scheduleBackgroundMerge(*m_modelContext);
    log(QStringLiteral("Synced ") + QString::number(created) + QStringLiteral(" events"));
    endRun();
    co_return created;
}

// --- Event queries ---------------------------------------------------------------------------

std::optional<QStringList> CalendarService::selectedSourceCalendars()
{
    if (!m_selectedCalendarID || m_selectedCalendarID->isEmpty())
        return std::nullopt;
    if (m_eventStore->calendarIdentifiers().contains(*m_selectedCalendarID))
        return QStringList{*m_selectedCalendarID};
    // The file may be missing for a moment (a sync client rewriting it, an unmounted share):
    // this query reads every calendar, and the user's choice stays for the next one.
    return std::nullopt;
}

namespace {

// Why a sync leaves the event out, or nothing when it imports it.
std::optional<QString> exclusion(const CalendarEvent& event)
{
    if (event.isAllDay)
        return QStringLiteral("Skipping all-day event: ") + event.title.value_or(QStringLiteral("?"));
    if (event.title && !event.title->isEmpty())
        return std::nullopt;
    return QStringLiteral("Skipping event with no title");
}

// The per-event lines of a run name each recurring series once: its other occurrences are
// counted and summed up in one line at the end, so an event that repeats all day long cannot
// flood the log.
class SeriesLines {
public:
    // Whether the event's own lines are written: not for a series' later occurrences.
    bool write(const CalendarEvent& event)
    {
        if (!event.hasRecurrenceRules || !event.externalIdentifier)
            return true;
        const QString key = event.calendarIdentifier + QLatin1Char('#') + *event.externalIdentifier;
        const auto found = m_more.find(key);
        if (found == m_more.end()) {
            m_more.insert(key, 0);
            m_order.append({key, event.title.value_or(QStringLiteral("?"))});
            return true;
        }
        ++found.value();
        return false;
    }

    void summarise() const
    {
        for (const auto& [key, title] : m_order)
            if (const int more = m_more.value(key); more > 0)
                logDetail(QStringLiteral("… and %1 more occurrences of '%2'").arg(more).arg(title));
    }

private:
    QHash<QString, int> m_more;
    QList<std::pair<QString, QString>> m_order;
};

}  // namespace

bool CalendarService::shouldIncludeEvent(const CalendarEvent& event)
{
    const auto reason = exclusion(event);
    if (reason)
        logDetail(*reason);
    return !reason;
}

namespace {

// isSameCalendarEvent with the normalised titles already at hand.
bool sameEvent(const CalendarEvent& a, const CalendarEvent& b, const QString& titleA, const QString& titleB)
{
    const QDateTime distantPast = QDateTime::fromSecsSinceEpoch(-62135596800LL, Qt::UTC);
    const QDateTime startA = a.startDate.value_or(distantPast);
    const QDateTime startB = b.startDate.value_or(distantPast);
    if (a.externalIdentifier && b.externalIdentifier && !a.externalIdentifier->isEmpty()
        && *a.externalIdentifier == *b.externalIdentifier)
        return std::llabs(startA.secsTo(startB)) <= duplicateWindowSeconds;
    if (titleA.isEmpty() || titleA != titleB)
        return false;
    const QDateTime endA = a.endDate.value_or(startA);
    const QDateTime endB = b.endDate.value_or(startB);
    return std::llabs(startA.secsTo(startB)) <= duplicateWindowSeconds && std::llabs(endA.secsTo(endB)) <= duplicateWindowSeconds;
}

}  // namespace

bool CalendarService::isSameCalendarEvent(const CalendarEvent& a, const CalendarEvent& b)
{
    return sameEvent(a, b, normaliseTitle(a.title.value_or(QString())), normaliseTitle(b.title.value_or(QString())));
}

int CalendarService::eventRichnessScore(const CalendarEvent& event)
{
    int score = event.attendees ? 10 * int(event.attendees->size()) : 0;
    if (event.notes && !event.notes->isEmpty())
        score += 8;
    if (event.location && !event.location->isEmpty())
        score += 5;
    if (event.url)
        score += 3;
    if (event.hasRecurrenceRules)
        score += 2;
    return score;
}

QList<CalendarEvent> CalendarService::deduplicateEvents(const QList<CalendarEvent>& events)
{
    // Each event joins the first kept event it is the same as, else is kept. Only kept events
    // with its external identifier or its normalised title can be the same, and only within
    // the duplicate window of its start: they are looked up by those keys and start times
    // instead of comparing every pair.
    struct Kept {
        CalendarEvent event;
        QString title;  // normalised
        qint64 start;
    };
    QList<Kept> result;
    using Starts = std::multimap<qint64, qsizetype>;  // start → index in `result`
    QHash<QString, Starts> byIdentifier;
    QHash<QString, Starts> byTitle;
    const auto startOf = [](const CalendarEvent& event) {
        return event.startDate ? event.startDate->toSecsSinceEpoch() : -62135596800LL;
    };
    for (const CalendarEvent& event : events) {
        const QString title = normaliseTitle(event.title.value_or(QString()));
        const qint64 start = startOf(event);
        const QString identifier = event.externalIdentifier.value_or(QString());
        // The first kept event, in kept order, that is the same as this one.
        qsizetype same = -1;
        const auto consider = [&](const Starts* starts) {
            if (!starts)
                return;
            for (auto it = starts->lower_bound(start - duplicateWindowSeconds);
                 it != starts->end() && it->first <= start + duplicateWindowSeconds; ++it) {
                const qsizetype index = it->second;
                if ((same < 0 || index < same) && sameEvent(result[index].event, event, result[index].title, title))
                    same = index;
            }
        };
        consider(identifier.isEmpty() ? nullptr : &byIdentifier[identifier]);
        consider(title.isEmpty() ? nullptr : &byTitle[title]);
        if (same < 0) {
            const qsizetype index = result.size();
            result.append({event, title, start});
            if (!identifier.isEmpty())
                byIdentifier[identifier].emplace(start, index);
            if (!title.isEmpty())
                byTitle[title].emplace(start, index);
            continue;
        }
        Kept& kept = result[same];
        if (eventRichnessScore(kept.event) >= eventRichnessScore(event))
            continue;
        // The richer copy takes the place, under its own keys and start.
        const auto unindex = [&](QHash<QString, Starts>& index, const QString& key) {
            if (key.isEmpty())
                return;
            Starts& starts = index[key];
            for (auto it = starts.lower_bound(kept.start); it != starts.end() && it->first == kept.start; ++it)
                if (it->second == same) {
                    starts.erase(it);
                    break;
                }
        };
        unindex(byIdentifier, kept.event.externalIdentifier.value_or(QString()));
        unindex(byTitle, kept.title);
        kept = {event, title, start};
        if (!identifier.isEmpty())
            byIdentifier[identifier].emplace(start, same);
        if (!title.isEmpty())
            byTitle[title].emplace(start, same);
    }
    QList<CalendarEvent> collapsed;
    collapsed.reserve(result.size());
    for (const Kept& kept : result)
        collapsed.append(kept.event);
    sortByStart(collapsed);
    return collapsed;
}

namespace {

// The events a sync imports, from what the calendars hold: timed events with a title, by start,
// duplicates collapsed. Runs on a worker thread (thousands of events), logging as it goes.
QList<CalendarEvent> upcomingMeetings(const QList<CalendarEvent>& fetched)
{
    QList<CalendarEvent> kept;
    SeriesLines lines;
    for (const CalendarEvent& event : fetched) {
        const bool detailed = lines.write(event);
        if (detailed)
            logDetail(QStringLiteral("Event: '") + event.title.value_or(QStringLiteral("No title")) + QStringLiteral("' | ")
                      + defaultDateDescription(event.startDate.value_or(Dates::now())) + QStringLiteral(" | allDay=")
                      + boolText(event.isAllDay) + QStringLiteral(" | ") + QString::number(event.durationMinutes().value_or(0))
                      + QStringLiteral("min") + (event.hasRecurrenceRules ? QStringLiteral(" [RECURRING]") : QString()));
        const auto reason = exclusion(event);
        if (reason && detailed)
            logDetail(*reason);
        if (!reason)
            kept.append(event);
    }
    lines.summarise();
    sortByStart(kept);
    const QList<CalendarEvent> collapsed = CalendarService::deduplicateEvents(kept);
    log(QString::number(kept.size()) + QStringLiteral(" events after filtering, ") + QString::number(collapsed.size())
        + QStringLiteral(" after dedupe"));
    return collapsed;
}

QList<CalendarEvent> timedEventsByStart(QList<CalendarEvent> events)
{
    events.removeIf([](const CalendarEvent& event) { return event.isAllDay; });
    sortByStart(events);
    return CalendarService::deduplicateEvents(events);
}

}  // namespace

QCoro::Task<QList<CalendarEvent>> CalendarService::fetchUpcomingEvents(int daysAhead)
{
    if (!isAuthorized()) {
        log(QStringLiteral("Not authorized"));
        co_return QList<CalendarEvent>{};
    }
    const QDateTime start = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
    const QDateTime end = start.addDays(daysAhead + 1);
    log(QStringLiteral("Fetching events from ") + defaultDateDescription(start) + QStringLiteral(" to ")
        + defaultDateDescription(end) + QStringLiteral(" (daysAhead=") + QString::number(daysAhead) + QStringLiteral(")"));
    // Reading the files, expanding the series and collapsing duplicates all run off the main
    // thread. Every awaited value is a named local: g++ 12 mishandles temporaries in co_await.
    auto expanding = m_eventStore->eventsInBackground(start.toUTC(), end.toUTC(), selectedSourceCalendars());
    QList<CalendarEvent> fetched = co_await std::move(expanding);
    log(QStringLiteral("Found ") + QString::number(fetched.size()) + QStringLiteral(" total events"));
    // The worker gets the only copy of what was fetched and frees it: a list of 100,000 events
    // held the window for tens of milliseconds as this coroutine ended.
    QFuture<QList<CalendarEvent>> collapsing =
        QtConcurrent::run(WorkerPool::shared(), [fetched = std::move(fetched)] { return upcomingMeetings(fetched); });
    co_return co_await collapsing;
}

QCoro::Task<QList<CalendarEvent>> CalendarService::fetchTodayEvents()
{
    if (!isAuthorized())
        co_return QList<CalendarEvent>{};
    const QDateTime start = QDateTime(Dates::now().toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    auto expanding = m_eventStore->eventsInBackground(start.toUTC(), start.addDays(1).toUTC(), selectedSourceCalendars());
    QList<CalendarEvent> fetched = co_await std::move(expanding);
    QFuture<QList<CalendarEvent>> collapsing =
        QtConcurrent::run(WorkerPool::shared(), [fetched = std::move(fetched)]() mutable { return timedEventsByStart(std::move(fetched)); });
    co_return co_await collapsing;
}

// --- Keys and titles -------------------------------------------------------------------------

QString CalendarService::normaliseTitle(const QString& title)
{
    // The runs of ASCII letters and digits of the lower-cased title, one space between them.
    // Written out rather than with patterns: it runs for every event and every meeting of a sync.
    const QString lowered = Text::lowercased(title);
    QString result;
    result.reserve(lowered.size());
    bool gap = false;
    for (const QChar c : lowered) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            if (gap && !result.isEmpty())
                result.append(QLatin1Char(' '));
            result.append(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return result;
}

QString CalendarService::syncKey(const CalendarEvent& event)
{
    const QString identifier = event.eventIdentifier.isEmpty() ? QStringLiteral("unknown") : event.eventIdentifier;
    return identifier + QLatin1Char('_') + Dates::toIso8601(event.startDate.value_or(Dates::now()));
}

qint64 CalendarService::minuteNumber(const QDateTime& time)
{
    return qint64(std::llround(double(time.toMSecsSinceEpoch()) / 60000.0));
}

QSet<QString> CalendarService::importKeys(const CalendarEvent& event, const QString& syncKey)
{
    QSet<QString> keys{QStringLiteral("sync:") + syncKey};
    const QString title = normaliseTitle(event.title.value_or(QString()));
    if (event.startDate && !title.isEmpty())
        keys.insert(QStringLiteral("fingerprint:") + title + QLatin1Char('|') + QString::number(minuteNumber(*event.startDate)));
    return keys;
}

QSet<QString> CalendarService::importKeys(const Meeting& meeting)
{
    QSet<QString> keys;
    if (!meeting.calendarSyncKey().isEmpty())
        keys.insert(QStringLiteral("sync:") + meeting.calendarSyncKey());
    const QString title = normaliseTitle(meeting.title());
    if (!title.isEmpty())
        keys.insert(QStringLiteral("fingerprint:") + title + QLatin1Char('|') + QString::number(minuteNumber(referenceDate(meeting))));
    return keys;
}

bool CalendarService::isCalendarLinked(const Meeting& meeting)
{
    return meeting.isCalendarImport() || !meeting.calendarEventId().isEmpty() || !meeting.calendarSyncKey().isEmpty();
}

QMap<QString, QString> CalendarService::attendeeEmailMap(const QList<CalendarParticipant>& participants)
{
    QMap<QString, QString> map;
    for (const CalendarParticipant& participant : participants) {
        if (!participant.name)
            continue;
        const QString name = participant.name->trimmed();
        if (name.isEmpty())
            continue;
        QString address;
        if (participant.url.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
            const QByteArray escaped = participant.url.mid(7).toUtf8();
            // An escape that is not two hex digits makes the whole address unreadable.
            static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
            if (badEscape.match(QString::fromUtf8(escaped)).hasMatch())
                continue;
            address = QUrl::fromPercentEncoding(escaped).trimmed();
        } else if (participant.url.contains(QLatin1Char('@'))) {
            address = participant.url.trimmed();
        } else {
            continue;
        }
        if (!address.isEmpty())
            map.insert(name, address);
    }
    return map;
}

// --- Imported values -------------------------------------------------------------------------

namespace {

// The stored record: a tag and a version, then per import its id (16 bytes) and the digests of
// its title and notes.
constexpr quint32 importedRecordTag = 0x54434956;  // "TCIV"
constexpr quint32 importedRecordVersion = 1;

}  // namespace

quint64 CalendarService::textDigest(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return SentenceEmbedder::fnv1a64(utf8.constData(), size_t(utf8.size()));
}

CalendarService::ImportedRecord& CalendarService::importedValuesRecord() const
{
    if (m_importedValues)
        return *m_importedValues;
    ImportedRecord record;
    const QVariant stored = m_defaults.value(importedValuesKey());
    if (stored.isValid()) {
        QDataStream stream(stored.toByteArray());
        stream.setVersion(QDataStream::Qt_6_4);
        quint32 tag = 0;
        quint32 version = 0;
        quint32 count = 0;
        stream >> tag >> version >> count;
        for (quint32 i = 0; stream.status() == QDataStream::Ok && tag == importedRecordTag && version == importedRecordVersion && i < count;
             ++i) {
            QUuid id;
            ImportedDigests digests;
            stream >> id >> digests.title >> digests.notes;
            if (stream.status() == QDataStream::Ok)
                record.insert(id, digests);
        }
        if (stream.status() != QDataStream::Ok || tag != importedRecordTag || version != importedRecordVersion)
            Log::write(u"⚠️", u"CalendarService",
                       QStringLiteral("The record of the calendar's imported titles and notes could not be read in full"));
    } else {
        // The texts themselves, as earlier versions kept them.
        const QVariantMap earlier = m_defaults.mapValue(earlierImportedValuesKey());
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
            const QVariantMap values = it->toMap();
            record.insert(QUuid(it.key()), {textDigest(values.value(QStringLiteral("title")).toString()),
                                            textDigest(values.value(QStringLiteral("notes")).toString())});
        }
        m_removesEarlierImportedValues = m_defaults.contains(earlierImportedValuesKey());
    }
    m_importedValues = std::move(record);
    return *m_importedValues;
}

void CalendarService::noteImportedValues(const Meeting& meeting)
{
    importedValuesRecord().insert(meeting.id(), {textDigest(meeting.title()), textDigest(meeting.notes())});
}

void CalendarService::storeImportedValues()
{
    // The record holds every import's values and is written whole: it is kept here and written
    // off the main thread (a sync of 100,000 events held the window 1.3 s converting and storing
    // it). The copy handed over shares the entries until the next change here.
    m_importedValuesWriter->write(importedValuesKey(), [record = importedValuesRecord()] {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_4);
        stream << importedRecordTag << importedRecordVersion << quint32(record.size());
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            stream << it.key() << it->title << it->notes;
        return QVariant(bytes);
    });
    if (std::exchange(m_removesEarlierImportedValues, false))
        m_importedValuesWriter->write(earlierImportedValuesKey(), [] { return QVariant(); });
}

void CalendarService::rememberImportedValues(const Meeting& meeting)
{
    noteImportedValues(meeting);
    storeImportedValues();
}

void CalendarService::rememberImportedValues(const QList<std::shared_ptr<Meeting>>& meetings)
{
    if (meetings.isEmpty())
        return;
    for (const auto& meeting : meetings)
        noteImportedValues(*meeting);
    storeImportedValues();
}

std::optional<CalendarService::ImportedDigests> CalendarService::importedValues(const QUuid& meetingId) const
{
    const ImportedRecord& all = importedValuesRecord();
    const auto found = all.constFind(meetingId);
    if (found == all.constEnd())
        return std::nullopt;
    return *found;
}

void CalendarService::flushImportedValues()
{
    m_importedValuesWriter->flush();
}

bool CalendarService::holdsUsersNotes(const Meeting& meeting) const
{
    if (Text::isBlank(meeting.notes()))
        return false;
    const auto imported = importedValues(meeting.id());
    // An import made before these records existed: its notes may be the user's, so keep them.
    return !imported || imported->notes != textDigest(meeting.notes());
}

// --- The per-event sync run ------------------------------------------------------------------

std::shared_ptr<Meeting> CalendarService::makeMeeting(const CalendarEvent& event) const
{
    auto meeting = Meeting::create(QUuid::createUuid(), event.title.value_or(QStringLiteral("Untitled Meeting")), event.startDate,
                                   event.endDate, MeetingStatus::scheduled, participantNames(event),
                                   event.location.value_or(QString()), {});
    meeting->setAttendeeEmails(attendeeEmailMap(event.attendees.value_or(QList<CalendarParticipant>{})));
    meeting->setCreatedAt(event.startDate.value_or(Dates::now()));
    meeting->setCalendarEventId(event.eventIdentifier);
    meeting->setIsCalendarImport(true);
    if (event.notes && !event.notes->isEmpty())
        meeting->setNotes(*event.notes);
    return meeting;
}

namespace {

// New meetings saved at the end of one slice of main-thread work at most: the save is the
// slice's largest part.
constexpr qsizetype meetingsPerSlice = 40;
// New meetings whose people become contacts in one go.
constexpr qsizetype contactPartSize = 100;

// What the sync reads of a stored meeting: a few fields, read without the meeting's record (on a
// worker for a large store), so that a sync over thousands of meetings neither holds the window
// while they are read nor keeps them in memory.
struct StoredMeeting {
    QUuid id;
    QString title;
    QDateTime date;  // the start, else the creation
    QString eventIdentifier;
    QString syncKey;
    bool isCalendarImport = false;
    std::optional<QUuid> recurringGroupId;
    QString recurringGroupName;

    static const QStringList& fields()
    {
        static const QStringList names{QStringLiteral("id"),           QStringLiteral("title"),
                                       QStringLiteral("createdAt"),    QStringLiteral("startTime"),
                                       QStringLiteral("calendarEventId"), QStringLiteral("calendarSyncKey"),
                                       QStringLiteral("isCalendarImport"), QStringLiteral("recurringGroupId"),
                                       QStringLiteral("recurringGroupName")};
        return names;
    }
    static StoredMeeting fromValues(const QVariantList& values)
    {
        StoredMeeting meeting;
        meeting.id = values.value(0).toUuid();
        meeting.title = values.value(1).toString();
        meeting.date = optionalDateValue(values.value(3)).value_or(values.value(2).toDateTime());
        meeting.eventIdentifier = values.value(4).toString();
        meeting.syncKey = values.value(5).toString();
        meeting.isCalendarImport = values.value(6).toBool();
        meeting.recurringGroupId = optionalUuidValue(values.value(7));
        meeting.recurringGroupName = values.value(8).toString();
        return meeting;
    }
    static StoredMeeting of(const Meeting& record)
    {
        return {record.id(),           record.title(),      referenceDate(record),          record.calendarEventId(),
                record.calendarSyncKey(), record.isCalendarImport(), record.recurringGroupId(), record.recurringGroupName()};
    }
    bool isCalendarLinked() const { return isCalendarImport || !eventIdentifier.isEmpty() || !syncKey.isEmpty(); }
};

// Every stored meeting as the sync reads it, in storage order; none when the store cannot be read.
QCoro::Task<std::optional<QList<StoredMeeting>>> readStoredMeetings(DataContext& context)
{
    return BackgroundRead::readItems<StoredMeeting>(context, Meeting::schema(), StoredMeeting::fields(), {}, &StoredMeeting::fromValues,
                                                    &BackgroundRead::isWorthwhile, [](const QString& error) {
                                                        log(QStringLiteral("❌ Failed to fetch meetings: ") + error);
                                                    });
}

// The stored meetings as the sync looks them up: by sync key, by event and day, by normalised
// title among calendar-linked ones, and recurring series by name.
struct MeetingIndex {
    QSet<QString> knownKeys;
    QHash<QString, QList<QDateTime>> datesByEventIdentifier;
    QHash<QString, QList<StoredMeeting>> linkedByTitle;
    QHash<QString, QUuid> seriesByName;  // the first meeting's group of that name
    QHash<QUuid, qint64> seriesSize;

    void add(const StoredMeeting& meeting)
    {
        if (!meeting.syncKey.isEmpty())
            knownKeys.insert(meeting.syncKey);
        else if (!meeting.eventIdentifier.isEmpty())
            knownKeys.insert(meeting.eventIdentifier);
        if (!meeting.eventIdentifier.isEmpty())
            datesByEventIdentifier[meeting.eventIdentifier].append(meeting.date);
        if (meeting.isCalendarLinked()) {
            const QString title = CalendarService::normaliseTitle(meeting.title);
            if (!title.isEmpty())
                linkedByTitle[title].append(meeting);
        }
        if (const auto group = meeting.recurringGroupId) {
            ++seriesSize[*group];
            if (!seriesByName.contains(meeting.recurringGroupName))
                seriesByName.insert(meeting.recurringGroupName, *group);
        }
    }

    bool hasSameDay(const CalendarEvent& event, const QDateTime& start) const
    {
        if (event.eventIdentifier.isEmpty())
            return false;
        const auto found = datesByEventIdentifier.constFind(event.eventIdentifier);
        return found != datesByEventIdentifier.constEnd()
               && std::any_of(found->begin(), found->end(), [&](const QDateTime& date) { return sameLocalDay(date, start); });
    }

    // The first linked meeting of the title within the duplicate window of `start`.
    StoredMeeting* duplicateOf(const QString& title, const QDateTime& start)
    {
        const auto found = linkedByTitle.find(title);
        if (found == linkedByTitle.end())
            return nullptr;
        for (StoredMeeting& meeting : *found)
            if (std::llabs(start.secsTo(meeting.date)) <= duplicateWindowSeconds)
                return &meeting;
        return nullptr;
    }
};

}  // namespace

QCoro::Task<int> CalendarService::runSync(const QList<CalendarEvent>& events)
{
    DataContext& context = *m_modelContext;
    QPointer<CalendarService> self(this);
    QPointer<DataContext> contextGuard(&context);
    // A store that cannot be read is not an empty store: importing every event again would
    // duplicate every meeting, so the run stops.
    auto reading = readStoredMeetings(context);
    std::optional<QList<StoredMeeting>> fetched = co_await std::move(reading);
    if (!self || !contextGuard)
        co_return 0;
    if (!fetched) {
        log(QStringLiteral("❌ Sync aborted: the stored meetings could not be read"));
        co_return 0;
    }
    TimeSlice slice;
    // The fetch took this turn's share: the index is built in turns of its own.
    MeetingIndex index;
    QStringList calendarMeetingLines;
    qsizetype calendarMeetings = 0;
    // A recurring series' meetings are listed by their first one and a count.
    QHash<QUuid, int> moreOfSeries;
    QList<std::pair<QUuid, QString>> seriesOrder;
    for (qsizetype i = 0; i < fetched->size(); ++i) {
        if (i == 0 || slice.isDue()) {
            auto waiting = slice.next();
            co_await std::move(waiting);
            if (!self || !contextGuard)
                co_return 0;
        }
        const StoredMeeting& meeting = fetched->at(i);
        index.add(meeting);
        if (meeting.eventIdentifier.isEmpty())
            continue;
        ++calendarMeetings;
        if (const auto group = meeting.recurringGroupId) {
            if (moreOfSeries.contains(*group)) {
                ++moreOfSeries[*group];
                continue;
            }
            moreOfSeries.insert(*group, 0);
            seriesOrder.append({*group, meeting.recurringGroupName});
        }
        const QString key = meeting.syncKey.isEmpty() ? QStringLiteral("(no sync key)") : QStringLiteral("key=") + meeting.syncKey.right(30);
        calendarMeetingLines.append(QStringLiteral("📋 '") + meeting.title + QStringLiteral("' @ ") + abbreviatedDateTime(meeting.date)
                                    + QStringLiteral(" | ") + key);
    }
    log(QStringLiteral("Checking ") + QString::number(events.size()) + QStringLiteral(" events against ")
        + QString::number(index.knownKeys.size()) + QStringLiteral(" existing sync keys"));
    if (calendarMeetings == 0) {
        log(QStringLiteral("⚠️ No calendar meetings in database yet!"));
    } else {
        log(QStringLiteral("Found ") + QString::number(calendarMeetings) + QStringLiteral(" calendar-imported meetings in database:"));
        // In turns too: a calendar of 100,000 imported events lists as many.
        for (const QString& line : std::as_const(calendarMeetingLines)) {
            logDetail(line);
            if (slice.isDue()) {
                auto waiting = slice.next();
                co_await std::move(waiting);
                if (!self || !contextGuard)
                    co_return 0;
            }
        }
        for (const auto& [group, name] : seriesOrder)
            if (const int more = moreOfSeries.value(group); more > 0)
                logDetail(QStringLiteral("… and %1 more meetings of the series '%2'").arg(more).arg(name));
    }
    const QStringList dismissedList = m_defaults.stringListValue(dismissedCalendarImportsKey());
    const QSet<QString> dismissed(dismissedList.begin(), dismissedList.end());

    // Each slice's new meetings are saved before the main thread is handed back, so what the
    // views see is stored; a failed save stops the run with what was saved before it.
    QList<std::shared_ptr<Meeting>> created;
    QList<std::shared_ptr<Meeting>> unsaved;
    bool changedExisting = false;
    bool saveFailed = false;
    SeriesLines lines;
    // Slices are saved quietly: the views re-run once, when the import is through (or when
    // the run ends early).
    const AnnouncesAtEnd announcer{contextGuard};
    // What one slice changes, for a failed save to undo alone: made as the slice starts and let
    // go of before the main thread is handed back, so no edit of the user's is noted with it.
    std::optional<DataContext::UndoableEdit> sliceEdit(std::in_place, context);
    // The meetings a sync makes or updates are made again from the calendar at its next run, as
    // long as the store does not hold them: a slice that carries nothing else commits without
    // waiting for the disk (hundreds of milliseconds on a busy disk, on the main thread, for
    // every slice of a large calendar), and a worker brings the slices to the disk once the run
    // is through. A slice that carries an edit of the user's keeps the full sync.
    bool sliceHoldsOnlySync = !context.hasChanges();
    bool deferredSlices = false;
    const auto saveSlice = [&] {
        if (unsaved.isEmpty() && !changedExisting)
            return true;
        const ModelContainer::DeferredCommits commits(context.container(), sliceHoldsOnlySync);
        if (!saveOrUndo(context, *sliceEdit, QStringLiteral("Sync"), DataContext::Announcement::later))
            return false;
        deferredSlices = deferredSlices || sliceHoldsOnlySync;
        // Each saved meeting's imported values are noted with its slice, and stored once at the end.
        for (const auto& meeting : std::as_const(unsaved))
            noteImportedValues(*meeting);
        created.append(unsaved);
        unsaved.clear();
        changedExisting = false;
        return true;
    };
    for (const CalendarEvent& event : events) {
        if (slice.isDue() || unsaved.size() >= meetingsPerSlice) {
            if (!saveSlice()) {
                saveFailed = true;
                break;
            }
            sliceEdit.reset();
            auto waiting = slice.next();
            co_await std::move(waiting);
            if (!self || !contextGuard) {
                // What was saved so far keeps its imported values, while the service is there.
                if (self)
                    storeImportedValues();
                co_return int(created.size());
            }
            sliceEdit.emplace(context);
            sliceHoldsOnlySync = !context.hasChanges();
        }
        const QDateTime start = event.startDate.value_or(Dates::now());
        const QString iso = Dates::toIso8601(start);
        const QString key = syncKey(event);
        const QString displayTitle = event.title.value_or(QStringLiteral("?"));
        const bool detailed = lines.write(event);

        if (!dismissed.isEmpty() && importKeys(event, key).intersects(dismissed)) {
            if (detailed)
                logDetail(QStringLiteral("Skipping dismissed calendar event: '") + displayTitle + QStringLiteral("' @ ") + iso);
            continue;
        }

        const bool byKey = index.knownKeys.contains(key);
        if (byKey || index.hasSameDay(event, start)) {
            const QString reason = byKey ? QStringLiteral("syncKey match") : QStringLiteral("same-day match");
            if (detailed)
                logDetail(QStringLiteral("Already synced (") + reason + QStringLiteral("): '") + displayTitle + QStringLiteral("' @ ") + iso);
            continue;
        }

        const QString title = normaliseTitle(event.title.value_or(QString()));
        if (!title.isEmpty()) {
            if (StoredMeeting* duplicate = index.duplicateOf(title, start)) {
                if (detailed)
                    logDetail(QStringLiteral("Skipping duplicate (title+time match): '") + displayTitle + QStringLiteral("' @ ") + iso
                              + QStringLiteral(" — already imported under key=") + duplicate->syncKey);
                if (duplicate->syncKey.isEmpty()) {
                    // The one record the sync changes is read for it.
                    const auto records = fetchMeetings(context, FetchDescriptor().whereEqual(QStringLiteral("id"), duplicate->id));
                    if (records && !records->isEmpty()) {
                        records->front()->setCalendarSyncKey(key);
                        changedExisting = true;
                    }
                    duplicate->syncKey = key;
                    index.knownKeys.insert(key);
                }
                continue;
            }
        }

        if (detailed)
            logDetail(QStringLiteral("Creating NEW meeting from: '") + displayTitle + QStringLiteral("' @ ") + defaultDateDescription(start));
        auto meeting = makeMeeting(event);
        meeting->setCalendarSyncKey(key);
        if (event.hasRecurrenceRules) {
            const QString seriesName = event.title.value_or(QStringLiteral("Recurring Meeting"));
            const auto series = index.seriesByName.constFind(seriesName);
            if (series != index.seriesByName.constEnd()) {
                meeting->setRecurringGroupId(*series);
                meeting->setRecurringGroupName(seriesName);
                meeting->setRecurringIndex(index.seriesSize.value(*series) + 1);
            } else {
                meeting->setRecurringGroupId(QUuid::createUuid());
                meeting->setRecurringGroupName(seriesName);
                meeting->setRecurringIndex(1);
            }
        }
        context.insert(meeting);
        unsaved.append(meeting);
        index.add(StoredMeeting::of(*meeting));
        index.knownKeys.insert(key);
    }
    lines.summarise();
    if (!saveFailed && !saveSlice())
        saveFailed = true;
    sliceEdit.reset();
    if (deferredSlices)
        context.container().syncToDiskInBackground();
    // The imported titles and notes of the run in one write: the record is rewritten whole, and
    // a write per slice made an import of thousands of meetings rewrite it a hundred times.
    if (!created.isEmpty())
        storeImportedValues();
    // The views take the import in on a turn of their own: each of them reads the store again.
    if (!created.isEmpty()) {
        auto waiting = slice.next();
        co_await std::move(waiting);
        if (!self || !contextGuard)
            co_return int(created.size());
    }
    context.announceSavedChanges();
    // The run's lists of every stored and new meeting go on a worker: freeing 100,000 meetings'
    // records and keys held the window most of a second as the run ended (also a run that found
    // every event imported already, as each sync of a calendar rewritten again and again).
    // When another sync follows (the calendar changed during this one), the next run takes that
    // memory again: the heaps are walked to hand it back only after the last run. A walk holds
    // the lock of the heap it walks, and the window's allocations waited for the walk of a heap
    // of a gigabyte at the end of every run of a file rewritten every 200 ms.
    if (m_isChangedDuringSync)
        MemoryRelease::destroyOnWorker(std::move(index), std::move(*fetched), std::move(calendarMeetingLines));
    else
        MemoryRelease::releaseOnWorker(std::move(index), std::move(*fetched), std::move(calendarMeetingLines));
    if (created.isEmpty())
        co_return 0;

    const int createdCount = int(created.size());
    // The new meetings' people become contacts, a part at a time; each part's records are let go
    // of after it, on a worker.
    for (qsizetype first = 0; first < created.size(); first += contactPartSize) {
        QList<std::shared_ptr<Meeting>> part = created.mid(first, contactPartSize);
        ContactService::shared().syncMeetingParticipants(part);
        for (qsizetype i = first; i < first + part.size(); ++i)
            created[i].reset();
        MemoryRelease::destroyOnWorker(std::move(part));
        auto waiting = slice.next();
        co_await std::move(waiting);
        if (!self || !contextGuard)
            co_return createdCount;
    }
    created.clear();
    QTimer::singleShot(0, [] { ContactService::shared().rebuildFromMeetings(); });
    co_await NotificationService::shared().scheduleMeetingReminders();
    co_return createdCount;
}

// --- Forced refresh --------------------------------------------------------------------------

bool CalendarService::isUntouchedImport(const Meeting& meeting)
{
    return !meeting.hasAudio() && meeting.transcript().isEmpty() && meeting.summary().isEmpty() && meeting.actionItems().isEmpty()
           && meeting.decisions().isEmpty() && meeting.keyTopics().isEmpty() && !meeting.isFavorite()
           && Text::isBlank(meeting.smartPrepUserContext()) && meeting.highlights().isEmpty() && !meeting.clientId()
           && !meeting.projectId();
}

int CalendarService::pruneImportsOutsideSource(const QList<std::shared_ptr<Meeting>>& meetings, const QList<CalendarEvent>& events,
                                               DataContext& context)
{
    if (!m_selectedCalendarID || m_selectedCalendarID->isEmpty())
        return 0;
    // While the chosen calendar cannot be read, its events look gone: prune nothing.
    if (!m_eventStore->calendarIdentifiers().contains(*m_selectedCalendarID))
        return 0;
    QSet<QString> eventKeys;
    for (const CalendarEvent& event : events) {
        const QString key = syncKey(event);
        eventKeys.insert(key);
        eventKeys.unite(importKeys(event, key));
    }
    const bool authorized = isAuthorized();
    int removed = 0;
    for (const auto& meeting : meetings) {
        if (!isCalendarLinked(*meeting) || !isUntouchedImport(*meeting) || holdsUsersNotes(*meeting)
            || isMeetingInUse(meeting->id()))
            continue;
        bool remove = false;
        std::optional<CalendarEvent> event;
        if (authorized && !meeting->calendarEventId().isEmpty())
            event = m_eventStore->event(meeting->calendarEventId());
        if (event && !event->calendarIdentifier.isEmpty())
            remove = event->calendarIdentifier != *m_selectedCalendarID;
        else
            remove = !importKeys(*meeting).intersects(eventKeys);
        if (!remove)
            continue;
        logDetail(QStringLiteral("Removing calendar import outside selected source: '") + meeting->title() + QStringLiteral("'"));
        NotificationService::removePendingRemindersForMeeting(meeting->id());
        context.remove(meeting);
        ++removed;
    }
    return removed;
}

int CalendarService::updatePass(const QList<std::shared_ptr<Meeting>>& meetings, const QList<CalendarEvent>& events)
{
    if (meetings.isEmpty())
        return 0;
    int updated = 0;
    for (const CalendarEvent& event : events) {
        const QDateTime date = event.startDate.value_or(Dates::now());
        const QString key = syncKey(event);
        auto match = std::find_if(meetings.begin(), meetings.end(), [&](const auto& meeting) {
            return meeting->calendarSyncKey() == key
                   || (!event.eventIdentifier.isEmpty() && meeting->calendarEventId() == event.eventIdentifier
                       && sameLocalDay(referenceDate(*meeting), date));
        });
        if (match == meetings.end())
            continue;
        Meeting& meeting = **match;
        const auto imported = importedValues(meeting.id());
        bool changed = false;

        // The title and notes are the user's once they differ from what the event last gave.
        const QString title = event.title.value_or(meeting.title());
        if (!title.isEmpty() && title != meeting.title() && (!imported || imported->title == textDigest(meeting.title()))) {
            meeting.setTitle(title);
            changed = true;
        }
        if (event.startDate && meeting.startTime() != event.startDate) {
            meeting.setStartTime(event.startDate);
            changed = true;
        }
        if (event.endDate && meeting.endTime() != event.endDate) {
            meeting.setEndTime(event.endDate);
            changed = true;
        }
        const QString location = event.location.value_or(QString());
        if (location != meeting.location()) {
            meeting.setLocation(location);
            changed = true;
        }
        const QStringList names = participantNames(event);
        if (!names.isEmpty() && names != meeting.participants()) {
            meeting.setParticipantsString(names.join(QLatin1Char(',')));
            changed = true;
        }
        const QMap<QString, QString> emails = attendeeEmailMap(event.attendees.value_or(QList<CalendarParticipant>{}));
        if (!emails.isEmpty() && emails != meeting.attendeeEmails()) {
            meeting.setAttendeeEmails(emails);
            changed = true;
        }
        if (event.notes && !event.notes->isEmpty() && *event.notes != meeting.notes()
            && (!imported || imported->notes == textDigest(meeting.notes()))) {
            meeting.setNotes(*event.notes);
            changed = true;
        }
        if (meeting.calendarSyncKey().isEmpty()) {
            meeting.setCalendarSyncKey(key);
            changed = true;
        }
        if (changed) {
            ++updated;
            noteImportedValues(meeting);
            ContactService::shared().syncMeetingParticipants(*match);
        }
    }
    return updated;
}

QCoro::Task<CalendarService::ForceSyncResult> CalendarService::forceSync(int daysAhead)
{
    if (!m_modelContext) {
        log(QStringLiteral("❌ No model context - cannot force sync!"));
        co_return ForceSyncResult{};
    }
    if (!isAuthorized()) {
        log(QStringLiteral("❌ Not authorized for calendar access"));
        co_return ForceSyncResult{};
    }
    m_eventStore->reset();
    log(QStringLiteral("🔄 Force refresh — eventStore cache reset"));
    ForceSyncResult result;
    QPointer<CalendarService> self(this);
    auto syncing = syncEvents(daysAhead);
    result.added = co_await std::move(syncing);
    if (!self || !m_modelContext)
        co_return result;
    setIsLoading(true);
    auto fetching = fetchUpcomingEvents(daysAhead);
    const QList<CalendarEvent> events = co_await std::move(fetching);
    if (!self)
        co_return result;
    if (!m_modelContext) {
        setIsLoading(false);
        co_return result;
    }
    DataContext& context = *m_modelContext;
    const auto meetings = fetchMeetings(context);
    if (meetings) {
        // The pass notes the values it gave; they are stored with its save, or forgotten with a
        // failed one.
        const ImportedRecord importedBefore = importedValuesRecord();
        DataContext::UndoableEdit edit(context);
        result.removed = pruneImportsOutsideSource(*meetings, events, context);
        result.updated = updatePass(*meetings, events);
        edit.close();
        if (result.updated > 0 || result.removed >= 1) {
            if (saveOrUndo(context, edit, QStringLiteral("Force sync"))) {
                storeImportedValues();
                co_await NotificationService::shared().scheduleMeetingReminders();
            } else {
                importedValuesRecord() = importedBefore;
                result.updated = 0;
                result.removed = 0;
            }
        }
    }
    m_lastSyncDate = Dates::now();
    emit lastSyncDateChanged();
    log(QStringLiteral("Force sync — added ") + QString::number(result.added) + QStringLiteral(", updated ")
        + QString::number(result.updated) + QStringLiteral(", removed ") + QString::number(result.removed));
    setIsLoading(false);
    co_return result;
}

void CalendarService::dismissImport(const Meeting& meeting)
{
    if (!isCalendarLinked(meeting))
        return;
    const QStringList stored = m_defaults.stringListValue(dismissedCalendarImportsKey());
    QSet<QString> keys(stored.begin(), stored.end());
    keys.unite(importKeys(meeting));
    if (keys.isEmpty())
        return;
    QStringList list(keys.begin(), keys.end());
    list.sort();
    m_defaults.setValue(dismissedCalendarImportsKey(), list);
}

// --- The meeting of one event ----------------------------------------------------------------

namespace {

QString eventKey(const CalendarEvent& event)
{
    return event.eventIdentifier + QLatin1Char('_') + Dates::toIso8601(event.startDate.value_or(Dates::now()));
}

}  // namespace

bool CalendarService::matchesByTitleAndTime(const Meeting& meeting, const QString& normalisedTitle, const QDateTime& eventDate)
{
    return meeting.isCalendarImport() && normaliseTitle(meeting.title()) == normalisedTitle
           && std::llabs(referenceDate(meeting).secsTo(eventDate)) <= duplicateWindowSeconds;
}

std::shared_ptr<Meeting> CalendarService::findExistingMeeting(const CalendarEvent& event, const QList<std::shared_ptr<Meeting>>& meetings)
{
    const QString key = eventKey(event);
    for (const auto& meeting : meetings)
        if (meeting->calendarSyncKey() == key)
            return meeting;
    const QDateTime date = event.startDate.value_or(Dates::now());
    if (!event.eventIdentifier.isEmpty())
        for (const auto& meeting : meetings)
            if (meeting->calendarEventId() == event.eventIdentifier && sameLocalDay(referenceDate(*meeting), date))
                return meeting;
    const QString title = normaliseTitle(event.title.value_or(QString()));
    if (title.isEmpty())
        return nullptr;
    for (const auto& meeting : meetings)
        if (matchesByTitleAndTime(*meeting, title, date))
            return meeting;
    return nullptr;
}

void CalendarService::linkMeeting(Meeting& meeting, const CalendarEvent& event)
{
    if (meeting.calendarEventId().isEmpty() && !event.eventIdentifier.isEmpty())
        meeting.setCalendarEventId(event.eventIdentifier);
    if (meeting.calendarSyncKey().isEmpty())
        meeting.setCalendarSyncKey(eventKey(event));
    if (!meeting.isCalendarImport())
        meeting.setIsCalendarImport(true);
}

std::optional<QList<std::shared_ptr<Meeting>>> CalendarService::candidateMeetings(const CalendarEvent& event, DataContext& context)
{
    // Only meetings that findExistingMeeting could take: of the event's sync key, of its
    // identifier, or dated within the duplicate window of its start. The store finds them by
    // index instead of reading every meeting; in storage order, as a read of all of them gives.
    using Op = FieldCondition::Op;
    const QDateTime date = event.startDate.value_or(Dates::now());
    const QDateTime from = date.addSecs(-duplicateWindowSeconds);
    const QDateTime to = date.addSecs(duplicateWindowSeconds);
    QList<FetchDescriptor> lookups;
    lookups.append(FetchDescriptor().whereEqual(QStringLiteral("calendarSyncKey"), eventKey(event)));
    if (!event.eventIdentifier.isEmpty())
        lookups.append(FetchDescriptor().whereEqual(QStringLiteral("calendarEventId"), event.eventIdentifier));
    FetchDescriptor started;
    started.where = {{QStringLiteral("startTime"), Op::GreaterOrEqual, from}, {QStringLiteral("startTime"), Op::LessOrEqual, to}};
    lookups.append(started);
    FetchDescriptor created;
    created.where = {{QStringLiteral("startTime"), Op::IsAbsent, {}},
                     {QStringLiteral("createdAt"), Op::GreaterOrEqual, from},
                     {QStringLiteral("createdAt"), Op::LessOrEqual, to}};
    lookups.append(created);
    QList<std::shared_ptr<Meeting>> candidates;
    QSet<const Meeting*> seen;
    for (const FetchDescriptor& lookup : lookups) {
        const auto found = fetchMeetings(context, lookup);
        if (!found)
            return std::nullopt;
        for (const auto& meeting : *found) {
            if (!seen.contains(meeting.get())) {
                seen.insert(meeting.get());
                candidates.append(meeting);
            }
        }
    }
    // Saved meetings in the order the store keeps them, unsaved ones after.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        const qint64 left = a->rowId() == 0 ? std::numeric_limits<qint64>::max() : a->rowId();
        const qint64 right = b->rowId() == 0 ? std::numeric_limits<qint64>::max() : b->rowId();
        return left < right;
    });
    return candidates;
}

QCoro::Task<std::shared_ptr<Meeting>> CalendarService::meetingForEvent(const CalendarEvent& event)
{
    if (!m_modelContext) {
        // An unsaved meeting would lose whatever is recorded into it: the caller tries again
        // once the context is there.
        log(QStringLiteral("❌ No model context - cannot open the meeting of a calendar event"));
        co_return std::shared_ptr<Meeting>{};
    }
    DataContext& context = *m_modelContext;
    const auto meetings = candidateMeetings(event, context);
    if (!meetings)
        co_return std::shared_ptr<Meeting>{};
    if (auto existing = findExistingMeeting(event, *meetings)) {
        DataContext::UndoableEdit link(context);
        linkMeeting(*existing, event);
        if (context.hasChanges())
            saveOrUndo(context, link, QStringLiteral("meetingForEvent"));
        co_return existing;
    }
    auto meeting = makeMeeting(event);
    meeting->setCalendarSyncKey(eventKey(event));
    DataContext::UndoableEdit creation(context);
    context.insert(meeting);
    if (!saveOrUndo(context, creation, QStringLiteral("meetingForEvent")))
        co_return std::shared_ptr<Meeting>{};
    rememberImportedValues(*meeting);
    ContactService::shared().syncMeetingParticipants(meeting);
    ContactService::shared().fillAttendeeEmails(meeting);
    co_await NotificationService::shared().scheduleMeetingReminder(meeting);
    co_return meeting;
}

std::optional<CalendarEvent> CalendarService::eventForMeeting(const Meeting& meeting)
{
    if (!isAuthorized() || meeting.calendarEventId().isEmpty())
        return std::nullopt;
    return m_eventStore->event(meeting.calendarEventId());
}

// --- Duplicates ------------------------------------------------------------------------------

void CalendarService::setMeetingInUse(const QUuid& meetingId, bool inUse)
{
    if (inUse)
        meetingsInUse().insert(meetingId);
    else
        meetingsInUse().remove(meetingId);
}

bool CalendarService::isMeetingInUse(const QUuid& meetingId)
{
    return meetingsInUse().contains(meetingId);
}

int CalendarService::meetingRichnessScore(const Meeting& meeting)
{
    int score = 0;
    if (meeting.hasAudio())
        score += 1000;
    if (!meeting.transcript().isEmpty())
        score += 500;
    score += 10 * int(meeting.actionItems().size());
    score += 10 * int(meeting.decisions().size());
    score += 5 * int(meeting.keyTopics().size());
    if (!meeting.summary().isEmpty())
        score += 25;
    if (!meeting.notes().isEmpty())
        score += 5;
    if (meeting.isFavorite())
        score += 50;
    return score;
}

namespace {

// Kept-copy order; a meeting in use always comes first, since a merge deletes all but the first.
void sortForKeeping(QList<std::shared_ptr<Meeting>>& meetings)
{
    std::stable_sort(meetings.begin(), meetings.end(), [](const auto& a, const auto& b) {
        const bool usedA = CalendarService::isMeetingInUse(a->id());
        const bool usedB = CalendarService::isMeetingInUse(b->id());
        if (usedA != usedB)
            return usedA;
        const int scoreA = CalendarService::meetingRichnessScore(*a);
        const int scoreB = CalendarService::meetingRichnessScore(*b);
        if (scoreA != scoreB)
            return scoreA > scoreB;
        return a->createdAt() < b->createdAt();
    });
}

int inUseCount(const QList<std::shared_ptr<Meeting>>& meetings)
{
    return int(std::count_if(meetings.begin(), meetings.end(), [](const auto& m) { return CalendarService::isMeetingInUse(m->id()); }));
}

// Calls `found(cluster, anchor)` for each run of `bucket` (meetings of one normalised title, in
// date order) whose dates lie within the duplicate window of the run's first, when the run holds
// at least two meetings and one of them is calendar-linked.
template <typename Item, typename DateOf, typename IsLinked, typename Found>
void forEachDuplicateCluster(QList<Item> bucket, DateOf dateOf, IsLinked isLinked, Found found)
{
    std::stable_sort(bucket.begin(), bucket.end(), [&](const Item& a, const Item& b) { return dateOf(a) < dateOf(b); });
    QList<Item> cluster;
    QDateTime anchor;
    auto close = [&] {
        if (cluster.size() >= 2 && std::any_of(cluster.begin(), cluster.end(), isLinked))
            found(cluster, anchor);
        cluster.clear();
    };
    for (const Item& meeting : bucket) {
        const QDateTime date = dateOf(meeting);
        if (cluster.isEmpty() || std::llabs(anchor.secsTo(date)) > duplicateWindowSeconds) {
            close();
            anchor = date;
        }
        cluster.append(meeting);
    }
    close();
}

QList<CalendarService::DuplicateGroup> buildGroups(const QList<std::shared_ptr<Meeting>>& meetings)
{
    QMap<QString, QList<std::shared_ptr<Meeting>>> buckets;
    for (const auto& meeting : meetings) {
        const QString title = CalendarService::normaliseTitle(meeting->title());
        if (!title.isEmpty())
            buckets[title].append(meeting);
    }
    QList<CalendarService::DuplicateGroup> groups;
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        if (it.value().size() < 2)
            continue;
        forEachDuplicateCluster(
            it.value(), [](const auto& meeting) { return referenceDate(*meeting); },
            [](const auto& meeting) { return CalendarService::isCalendarLinked(*meeting); },
            [&](const QList<std::shared_ptr<Meeting>>& cluster, const QDateTime& anchor) {
                CalendarService::DuplicateGroup group{QUuid::createUuid(), cluster, it.key(), anchor};
                sortForKeeping(group.meetings);
                groups.append(group);
            });
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.meetings.size() != b.meetings.size())
            return a.meetings.size() > b.meetings.size();
        return a.normalisedTitle < b.normalisedTitle;
    });
    return groups;
}

// A meeting linked to an event carries the import flag; an older import may lack it.
bool lacksImportFlag(bool isCalendarImport, const QString& eventIdentifier, const QString& syncKey)
{
    return !isCalendarImport && (!eventIdentifier.isEmpty() || !syncKey.isEmpty());
}

bool lacksImportFlag(const Meeting& meeting)
{
    return lacksImportFlag(meeting.isCalendarImport(), meeting.calendarEventId(), meeting.calendarSyncKey());
}

// What a merge pass over `meetings` has to do, from their stored values: the older imports that
// lack their flag and the meetings of the groups of copies (buildGroups' rule, before the pass
// looks at what each copy holds), the only records it needs.
struct DuplicateWork {
    QVariantList meetingsToRead;  // ids
    bool isEmpty() const { return meetingsToRead.isEmpty(); }
};

DuplicateWork findDuplicateWork(const QList<StoredMeeting>& meetings)
{
    DuplicateWork work;
    QHash<QString, QList<StoredMeeting>> buckets;
    QSet<QUuid> unflagged;
    for (const StoredMeeting& meeting : meetings) {
        if (lacksImportFlag(meeting.isCalendarImport, meeting.eventIdentifier, meeting.syncKey)) {
            work.meetingsToRead.append(meeting.id);
            unflagged.insert(meeting.id);
        }
        const QString title = CalendarService::normaliseTitle(meeting.title);
        if (!title.isEmpty())
            buckets[title].append(meeting);
    }
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        if (it.value().size() < 2)
            continue;
        forEachDuplicateCluster(
            it.value(), [](const StoredMeeting& meeting) { return meeting.date; },
            [](const StoredMeeting& meeting) { return meeting.isCalendarLinked(); },
            [&](const QList<StoredMeeting>& cluster, const QDateTime&) {
                for (const StoredMeeting& meeting : cluster)
                    if (!unflagged.contains(meeting.id))
                        work.meetingsToRead.append(meeting.id);
            });
    }
    return work;
}

FetchDescriptor duplicateScanOrder()
{
    FetchDescriptor descriptor;
    descriptor.orderBy(QStringLiteral("startTime")).orderBy(QStringLiteral("createdAt"));
    return descriptor;
}

// Moves what refers to a deleted copy onto the kept meeting, or removes it: commitments follow
// the kept meeting, the copy's vector documents go (the kept meeting has its own), and its
// pending reminders are withdrawn.
void repointReferences(DataContext& context, const Meeting& kept, const Meeting& removed)
{
    for (const auto& commitment : context.fetch<Commitment>(FetchDescriptor().whereEqual(QStringLiteral("meetingId"), removed.id()))) {
        commitment->setMeetingId(kept.id());
        commitment->setMeetingTitle(kept.title());
    }
    for (const auto& document : context.fetch<VectorDocument>(FetchDescriptor().whereEqual(QStringLiteral("category"), removed.vectorSourceID())))
        context.remove(document);
    NotificationService::removePendingRemindersForMeeting(removed.id());
}

// The merge itself: fills the kept meeting's gaps from the others and deletes them. When its
// save fails, `failure` (if given) receives why.
std::optional<CalendarService::MergeDuplicatesResult> mergeInto(QList<std::shared_ptr<Meeting>> meetings, DataContext& context,
                                                                const QString& failureText,
                                                                DataContext::Announcement announcement = DataContext::Announcement::now,
                                                                QString* failure = nullptr)
{
    if (meetings.size() < 2 || inUseCount(meetings) > 1)
        return std::nullopt;
    sortForKeeping(meetings);
    const auto& kept = meetings.first();
    try {
        for (qsizetype index = 1; index < meetings.size(); ++index) {
            const auto& other = meetings[index];
            if (kept->calendarSyncKey().isEmpty() && !other->calendarSyncKey().isEmpty())
                kept->setCalendarSyncKey(other->calendarSyncKey());
            if (kept->calendarEventId().isEmpty() && !other->calendarEventId().isEmpty())
                kept->setCalendarEventId(other->calendarEventId());
            if (kept->notes().isEmpty() && !other->notes().isEmpty())
                kept->setNotes(other->notes());
            if (kept->location().isEmpty() && !other->location().isEmpty())
                kept->setLocation(other->location());
            if (kept->attendeeEmails().isEmpty() && !other->attendeeEmails().isEmpty())
                kept->setAttendeeEmails(other->attendeeEmails());
            if (kept->participants().size() < other->participants().size())
                kept->setParticipantsString(other->participants().join(QLatin1Char(',')));
            // The kept meeting now stands for the event: it is flagged as the copy was, so the next
            // pass does not take it for an older import to repair.
            if (lacksImportFlag(*kept))
                kept->setIsCalendarImport(true);
            repointReferences(context, *kept, *other);
            context.remove(other);
        }
        kept->setUpdatedAt(Dates::now());
        context.save(announcement);
    } catch (const std::exception& error) {
        // Nothing half-merged stays behind: the copies come back and the merge reports nothing.
        log(failureText + QString::fromUtf8(error.what()));
        if (failure)
            *failure = errorDescription(error);
        context.rollback();
        return std::nullopt;
    }
    return CalendarService::MergeDuplicatesResult{kept->id(), int(meetings.size()) - 1};
}

bool mergePassRunning = false;
bool mergePassQueued = false;
QPointer<DataContext> mergePassContext;

}  // namespace

bool CalendarService::hasUniqueContent(const Meeting& meeting, const std::optional<QString>& sharedNotes,
                                       const std::optional<QString>& sharedLocation)
{
    if (meeting.hasAudio() || !meeting.transcript().isEmpty() || !meeting.summary().isEmpty() || !meeting.actionItems().isEmpty()
        || !meeting.decisions().isEmpty() || !meeting.keyTopics().isEmpty() || meeting.isFavorite())
        return true;
    // What the user added by hand: highlights, drafts, fact checks, links to a client or project
    // and preparation context are lost with a deleted copy just like a transcript.
    if (!meeting.highlights().isEmpty() || meeting.drafts().has_value() || !meeting.factChecks().isEmpty() || meeting.clientId()
        || meeting.projectId() || !Text::isBlank(meeting.smartPrepUserContext()))
        return true;
    const QString notes = Text::trimmed(meeting.notes());
    if (Text::graphemeCount(notes) > 40 && (!sharedNotes || *sharedNotes != notes))
        return true;
    const QString location = Text::trimmed(meeting.location());
    return !location.isEmpty() && (!sharedLocation || *sharedLocation != location);
}

QList<CalendarService::DuplicateGroup> CalendarService::findDuplicateGroups()
{
    if (!m_modelContext)
        return {};
    const auto meetings = fetchMeetings(*m_modelContext, duplicateScanOrder());
    return meetings ? buildGroups(*meetings) : QList<DuplicateGroup>{};
}

std::optional<CalendarService::MergeDuplicatesResult> CalendarService::mergeDuplicateMeetings(const QList<std::shared_ptr<Meeting>>& meetings,
                                                                                          QString* failure)
{
    if (failure)
        failure->clear();
    if (meetings.size() < 2)
        return std::nullopt;
    DataContext* context = m_modelContext ? m_modelContext : dynamic_cast<DataContext*>(meetings.first()->context());
    if (!context)
        return std::nullopt;
    // The user's pending edits are saved first, so that a merge whose save fails can be rolled
    // back without taking them along.
    if (context->hasChanges()) {
        try {
            context->save();
        } catch (const std::exception& error) {
            log(QStringLiteral("⚠️ Duplicate merge skipped: pending changes could not be saved: ") + QString::fromUtf8(error.what()));
            if (failure)
                *failure = errorDescription(error);
            return std::nullopt;
        }
    }
    return mergeInto(meetings, *context, QStringLiteral("❌ mergeDuplicateMeetings save failed: "), DataContext::Announcement::now, failure);
}

namespace {

// The merge pass over the meetings `meetingsToRead` selects (see autoMergeDuplicates).
int runMergePass(ModelContainer& container, const FetchDescriptor& meetingsToRead)
{
    if (mergePassRunning)
        return 0;
    mergePassRunning = true;
    struct Reset {
        ~Reset() { mergePassRunning = false; }
    } reset;

    // The pass works in the application's context: one thread touches the store, and a second
    // context would leave the views holding copies of meetings it deleted or changed. The
    // meetings are read with the pending edits (as a save would leave them), and what the pass
    // will write is known before anything is: a pass with nothing to merge or repair, as after
    // every sync while copies that each hold content stay, writes nothing, and the edits pending
    // in the context wait for their own save instead of a commit on the window's thread.
    DataContext& context = container.mainContext();
    const auto meetings = fetchMeetings(context, meetingsToRead);
    if (!meetings)
        return 0;
    QList<QList<std::shared_ptr<Meeting>>> toMerge;
    for (const CalendarService::DuplicateGroup& group : buildGroups(*meetings)) {
        auto shared = [&](auto read) -> std::optional<QString> {
            const QString first = Text::trimmed(read(*group.meetings.first()));
            for (const auto& meeting : group.meetings)
                if (Text::trimmed(read(*meeting)) != first)
                    return std::nullopt;
            return first;
        };
        const auto sharedNotes = shared([](const Meeting& m) { return m.notes(); });
        const auto sharedLocation = shared([](const Meeting& m) { return m.location(); });
        const auto unique = std::count_if(group.meetings.begin(), group.meetings.end(),
                                          [&](const auto& m) { return CalendarService::hasUniqueContent(*m, sharedNotes, sharedLocation); });
        if (unique < 2 && inUseCount(group.meetings) <= 1)
            toMerge.append(group.meetings);
    }
    const bool needsRepair =
        std::any_of(meetings->begin(), meetings->end(), [](const auto& meeting) { return lacksImportFlag(*meeting); });
    if (toMerge.isEmpty() && !needsRepair)
        return 0;
    // Every save of the pass is quiet and the views re-run once, at its end: announced one by
    // one, each merged group had every view re-run over the whole store within the same
    // delivery (two groups after a sync held the window for 133 ms at 50,000 meetings).
    const AnnouncesAtEnd announcer{&context};
    // Pending edits are saved first, so a failed merge can be rolled back without taking them
    // along.
    if (context.hasChanges()) {
        try {
            context.save(DataContext::Announcement::later);
        } catch (const std::exception& error) {
            // The user's edits stay pending for their own save; no merge on top of them.
            log(QStringLiteral("⚠️ Duplicate merge skipped: pending changes could not be saved: ") + QString::fromUtf8(error.what()));
            return 0;
        }
    }
    int repaired = 0;
    DataContext::UndoableEdit repair(context);
    for (const auto& meeting : *meetings) {
        if (lacksImportFlag(*meeting)) {
            meeting->setIsCalendarImport(true);
            ++repaired;
        }
    }
    repair.close();
    if (repaired > 0) {
        saveOrUndo(context, repair, QStringLiteral("isCalendarImport repair"), DataContext::Announcement::later);
        log(QStringLiteral("🔧 Repaired isCalendarImport flag on ") + QString::number(repaired) + QStringLiteral(" legacy meetings"));
    }
    int total = 0;
    for (const auto& group : toMerge) {
        if (const auto result = mergeInto(group, context, QStringLiteral("❌ background mergeCluster save failed: "), DataContext::Announcement::later))
            total += result->removedCount;
    }
    return total;
}

}  // namespace

int CalendarService::autoMergeDuplicates(ModelContainer& container)
{
    return runMergePass(container, duplicateScanOrder());
}

QCoro::Task<int> CalendarService::autoMergeDuplicatesIfAny(ModelContainer& container)
{
    // The pass reads every meeting's record: the stored values tell first (on a worker for a
    // large store) whether it has anything to do, which is seldom, and which meetings it needs.
    // Copies that each hold content of their own stay as they are, so their group shows up
    // after every sync: only that group's records are read then, not every meeting's.
    QPointer<DataContext> context(&container.mainContext());
    auto reading = readStoredMeetings(*context);
    std::optional<QList<StoredMeeting>> stored = co_await std::move(reading);
    if (!context || !stored)
        co_return 0;
    DuplicateWork work;
    if (stored->size() >= BackgroundRead::minimumRecords) {
        // Grouping thousands of titles, and freeing them, would hold the window: a worker does both.
        QFuture<DuplicateWork> finding =
            QtConcurrent::run(WorkerPool::shared(), [meetings = std::move(*stored)] { return findDuplicateWork(meetings); });
        stored.reset();
        work = co_await finding;
        if (!context)
            co_return 0;
    } else {
        work = findDuplicateWork(*stored);
    }
    if (work.isEmpty())
        co_return 0;
    // A group's meetings are consecutive in date within their title, so reading just them forms
    // the same groups as reading every meeting; an older import read beside them for its flag
    // was in no group of them, and stays out of them (it is further than the window from its
    // neighbours in date).
    FetchDescriptor toRead = duplicateScanOrder();
    toRead.where.append({QStringLiteral("id"), FieldCondition::Op::In, work.meetingsToRead});
    co_return runMergePass(context->container(), toRead);
}

void CalendarService::scheduleBackgroundMerge(DataContext& context)
{
    mergePassContext = &context;
    if (mergePassQueued)
        return;
    mergePassQueued = true;
    QTimer::singleShot(0, []() -> QCoro::Task<void> {
        mergePassQueued = false;
        if (!mergePassContext)
            co_return;
        auto merging = autoMergeDuplicatesIfAny(mergePassContext->container());
        const int merged = co_await std::move(merging);
        if (merged >= 1)
            log(QStringLiteral("🧹 Auto-merged ") + QString::number(merged) + QStringLiteral(" duplicate calendar meetings"));
    });
}

}  // namespace tanvo
