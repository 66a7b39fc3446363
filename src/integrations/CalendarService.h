#pragma once

// The application's gateway to the user's calendars: it owns the calendar store, tracks access
// (full access = a readable ICS source is configured), keeps the chosen source calendar, imports
// upcoming timed events as scheduled meetings on a timer, on calendar changes and on demand,
// refreshes and prunes its imports on a forced sync, finds or creates the meeting of one event,
// and finds and merges duplicate calendar meetings. Main thread only.
//
// Meetings that are open in a view or being recorded are never deleted by a merge or a prune:
// the detail view and the capture service register them with `setMeetingInUse`.

#include "integrations/CalendarStore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <tuple>

class QTimer;

namespace tanvo {

class DataContext;
class Meeting;
class ModelContainer;
class UserDefaults;
class UserDefaultsWriter;

class CalendarService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int authorizationStatus READ authorizationStatus WRITE setAuthorizationStatus NOTIFY authorizationStatusChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QDateTime lastSyncDate READ lastSyncDateValue NOTIFY lastSyncDateChanged)
    Q_PROPERTY(int syncedEventsCount READ syncedEventsCount NOTIFY syncedEventsCountChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(QString selectedCalendarID READ selectedCalendarIDText WRITE setSelectedCalendarIDText NOTIFY selectedCalendarIDChanged)

public:
    // Authorization status raw values, as the views know them.
    enum Authorization { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

    struct DuplicateGroup {
        QUuid id;
        QList<std::shared_ptr<Meeting>> meetings;  // kept-copy order: the first is kept
        QString normalisedTitle;
        QDateTime anchorDate;
        int removableCount() const { return qMax(0, int(meetings.size()) - 1); }
    };
    struct MergeDuplicatesResult {
        QUuid canonicalID;
        int removedCount = 0;
    };
    struct ForceSyncResult {
        int added = 0;
        int updated = 0;
        int removed = 0;
        bool operator==(const ForceSyncResult&) const = default;
    };

    // `storeFactory` makes the calendar store (again after access is granted); by default a
    // store over the configured sources.
    using StoreFactory = std::function<std::unique_ptr<CalendarStore>()>;
    explicit CalendarService(UserDefaults& defaults, StoreFactory storeFactory = {}, QObject* parent = nullptr);
    ~CalendarService() override;
    static CalendarService& shared();
    static void setSharedForTesting(CalendarService* service);

    // Settings keys.
    static QString autoSyncEnabledKey() { return QStringLiteral("calendarAutoSyncEnabled"); }
    static QString lastAutoSyncKey() { return QStringLiteral("calendarLastAutoSync"); }
    static QString syncDaysAheadKey() { return QStringLiteral("calendarSyncDaysAhead"); }
    static QString syncIntervalKey() { return QStringLiteral("calendarSyncIntervalMinutes"); }
    static QString dismissedCalendarImportsKey() { return QStringLiteral("calendarDismissedImportKeys"); }
    static QString selectedCalendarIDKey() { return QStringLiteral("calendarSelectedSourceCalendarID"); }
    // Title and notes each import last received from its event, by meeting id: a forced sync
    // only overwrites what the user has not changed since. Stored in the background: the stored
    // record follows a sync or an import after a moment; `flushImportedValues` waits for it.
    // What each import last received (its title and notes, as digests); the key of earlier
    // versions held the texts themselves (read once and then removed).
    static QString importedValuesKey() { return QStringLiteral("calendarImportedValues.v2"); }
    static QString earlierImportedValuesKey() { return QStringLiteral("calendarImportedValues.v1"); }
    void flushImportedValues();

    CalendarStore& eventStore() { return *m_eventStore; }
    DataContext* modelContext() const { return m_modelContext; }
    // Stores the context and queues one background duplicate merge.
    void setModelContext(DataContext* context);

    int authorizationStatus() const { return m_authorizationStatus; }
    // Publishes a status; the change to full access rebuilds the event store.
    void setAuthorizationStatus(int status);
    // The status the platform reports now: full access with a readable source, denied when only
    // unreadable sources are configured, not determined without sources.
    int currentSystemStatus() const;
    bool isAuthorized();
    // Nothing can be granted here beyond what the settings say: re-reads the sources and answers
    // whether a readable one is configured.
    QCoro::Task<bool> requestAccess();

    bool isLoading() const { return m_isLoading; }
    std::optional<QDateTime> lastSyncDate() const { return m_lastSyncDate; }
    QDateTime lastSyncDateValue() const { return m_lastSyncDate.value_or(QDateTime()); }
    int syncedEventsCount() const { return m_syncedEventsCount; }
    bool isSyncing() const { return m_isSyncing; }
    std::optional<QString> selectedCalendarID() const { return m_selectedCalendarID; }
    void setSelectedCalendarID(const std::optional<QString>& identifier);
    QString selectedCalendarIDText() const { return m_selectedCalendarID.value_or(QString()); }
    void setSelectedCalendarIDText(const QString& identifier);
    std::optional<QDateTime> lastAutoSyncDate() const;
    void setLastAutoSyncDate(const std::optional<QDateTime>& date);

    // Auto-sync.
    void startAutoSync();
    void stopAutoSync();
    bool isAutoSyncTimerRunning() const;
    int autoSyncIntervalSeconds() const;
    QCoro::Task<void> performSync();
    QCoro::Task<void> performAutoSyncIfNeeded();
    QCoro::Task<int> syncEvents(int daysAhead);

    // Event queries.
    QCoro::Task<QList<CalendarEvent>> fetchUpcomingEvents(int daysAhead);
    QCoro::Task<QList<CalendarEvent>> fetchTodayEvents();
    // The selected calendar's identifier, or absent for every calendar (also when the selected
    // calendar is missing right now: that query falls back, the choice stays).
    std::optional<QStringList> selectedSourceCalendars();
    static bool shouldIncludeEvent(const CalendarEvent& event);
    static QList<CalendarEvent> deduplicateEvents(const QList<CalendarEvent>& events);
    static bool isSameCalendarEvent(const CalendarEvent& a, const CalendarEvent& b);
    static int eventRichnessScore(const CalendarEvent& event);

    // Forced refresh and dismissal.
    QCoro::Task<ForceSyncResult> forceSync(int daysAhead);
    int pruneImportsOutsideSource(const QList<std::shared_ptr<Meeting>>& meetings, const QList<CalendarEvent>& events,
                                  DataContext& context);
    static bool isUntouchedImport(const Meeting& meeting);
    void dismissImport(const Meeting& meeting);

    // The meeting of one event, found or created and saved; nullptr when there is no data
    // context or the new meeting could not be saved (the caller retries later).
    QCoro::Task<std::shared_ptr<Meeting>> meetingForEvent(const CalendarEvent& event);
    static std::shared_ptr<Meeting> findExistingMeeting(const CalendarEvent& event, const QList<std::shared_ptr<Meeting>>& meetings);
    // The stored meetings that findExistingMeeting could match to `event`, in storage order
    // (none on a store failure).
    static std::optional<QList<std::shared_ptr<Meeting>>> candidateMeetings(const CalendarEvent& event, DataContext& context);
    static bool matchesByTitleAndTime(const Meeting& meeting, const QString& normalisedTitle, const QDateTime& eventDate);
    static void linkMeeting(Meeting& meeting, const CalendarEvent& event);
    std::optional<CalendarEvent> eventForMeeting(const Meeting& meeting);

    // Duplicates.
    QList<DuplicateGroup> findDuplicateGroups();
    // Merges `meetings` into the copy that holds the most data. Nothing when fewer than two are
    // given, there is no data context, or a save failed: the changes pending in the context are
    // saved first, and a merge whose own save fails is rolled back (the copies stay as they
    // were). `failure`, when given, is emptied, then receives why a save failed, in the user's
    // words ("the disk is full").
    std::optional<MergeDuplicatesResult> mergeDuplicateMeetings(const QList<std::shared_ptr<Meeting>>& meetings,
                                                                QString* failure = nullptr);
    // One pass over the store (in its container's main context; what is pending there is saved
    // first when the pass has something to merge or repair, and left pending otherwise); passes
    // run one at a time (a pass asked for while one runs answers 0). Repairs the
    // import flag of older imports and merges every group in which at most one copy holds
    // content of its own. Returns the number of meetings deleted.
    static int autoMergeDuplicates(ModelContainer& container);
    // The same pass, run only when the stored meetings (read first, on a worker for a large
    // store) show an older import or a group of copies; 0 otherwise.
    static QCoro::Task<int> autoMergeDuplicatesIfAny(ModelContainer& container);
    // Queues one pass over the store of `context` on the event loop (asks made before it runs
    // coalesce into one) and logs its result; dropped when the context goes away first.
    static void scheduleBackgroundMerge(DataContext& context);
    static int meetingRichnessScore(const Meeting& meeting);
    static bool hasUniqueContent(const Meeting& meeting, const std::optional<QString>& sharedNotes,
                                 const std::optional<QString>& sharedLocation);

    // Meetings open in a view or being recorded.
    static void setMeetingInUse(const QUuid& meetingId, bool inUse);
    static bool isMeetingInUse(const QUuid& meetingId);

    // Keys and titles.
    static QString normaliseTitle(const QString& title);
    static QString syncKey(const CalendarEvent& event);
    static QSet<QString> importKeys(const CalendarEvent& event, const QString& syncKey);
    static QSet<QString> importKeys(const Meeting& meeting);
    static bool isCalendarLinked(const Meeting& meeting);
    static QMap<QString, QString> attendeeEmailMap(const QList<CalendarParticipant>& participants);
    static qint64 minuteNumber(const QDateTime& time);

signals:
    void authorizationStatusChanged();
    void isLoadingChanged();
    void lastSyncDateChanged();
    void syncedEventsCountChanged();
    void isSyncingChanged();
    void selectedCalendarIDChanged();
    // A sync run (syncEvents) ended; a run waiting for it starts.
    void syncRunFinished();

private:
    void authorizationDidChange(int oldStatus, int newStatus);
    void registerChangeObserver();
    void setIsLoading(bool value);
    void setIsSyncing(bool value);
    QCoro::Task<int> runSync(const QList<CalendarEvent>& events);
    int updatePass(const QList<std::shared_ptr<Meeting>>& meetings, const QList<CalendarEvent>& events);
    std::shared_ptr<Meeting> makeMeeting(const CalendarEvent& event) const;
    // The imported values (title and notes) each import last received, by meeting id, as
    // digests of their texts (whether a meeting's texts are still the event's is all it tells):
    // kept in memory from the first use and stored in the background (`storeImportedValues`).
    // Kept as texts, the record of 100,000 imports with their events' descriptions outgrew
    // what a setting may hold, and its write was refused.
    struct ImportedDigests {
        quint64 title = 0;
        quint64 notes = 0;
    };
    using ImportedRecord = QHash<QUuid, ImportedDigests>;
    static quint64 textDigest(const QString& text);
    ImportedRecord& importedValuesRecord() const;
    void noteImportedValues(const Meeting& meeting);
    void storeImportedValues();
    void rememberImportedValues(const Meeting& meeting);
    void rememberImportedValues(const QList<std::shared_ptr<Meeting>>& meetings);
    std::optional<ImportedDigests> importedValues(const QUuid& meetingId) const;
    bool holdsUsersNotes(const Meeting& meeting) const;

    UserDefaults& m_defaults;
    mutable std::optional<ImportedRecord> m_importedValues;
    // Whether the earlier key still waits to be removed.
    mutable bool m_removesEarlierImportedValues = false;
    std::unique_ptr<UserDefaultsWriter> m_importedValuesWriter;
    StoreFactory m_storeFactory;
    std::unique_ptr<CalendarStore> m_eventStore;
    // The setting's sources when they were last looked at.
    QStringList m_seenSources;
    DataContext* m_modelContext = nullptr;
    QTimer* m_syncTimer = nullptr;
    QMetaObject::Connection m_calendarChangeObserver;
    int m_authorizationStatus = notDetermined;
    bool m_isLoading = false;
    std::optional<QDateTime> m_lastSyncDate;
    int m_syncedEventsCount = 0;
    bool m_isSyncing = false;
    // A calendar change came while an automatic sync ran: another sync follows it.
    bool m_isChangedDuringSync = false;
    bool m_isRunningSync = false;
    std::optional<QString> m_selectedCalendarID;
};

}  // namespace tanvo
