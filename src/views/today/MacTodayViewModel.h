#pragma once

// The state of the Today dashboard: the meetings of the last 90 days (read once, then kept up to
// date from the saved meetings themselves) and the projects (read again after their saves), today's calendar events, the meeting picked
// for the right pane and the compose sheet's presentation, with every section's rows and texts
// already computed. Commands that leave the dashboard go out as app notifications.
//
// A large store's window (all of it, after an import or a restored backup) is read on a worker,
// what the sections need of each meeting worked out there too. The view model keeps those facts
// and holds records only of the meetings it shows by their records (those of the weekly digest
// card's two weeks, which hold today's, the recent ones and the preparation card's); the main
// thread takes those over several turns of a few milliseconds each. The plate, the counts and
// the projects come from the facts; completing an item reads its meeting when it is not held.
// Until the read is in `isLoading` holds and the sections show what they showed before it. One
// view model serves the page for the window's life: `reopen` shows it afresh without reading the
// store again.
//
// Time-dependent texts (the greeting, the event bars, the due badges, what counts as today)
// follow a one-minute clock. Main thread only.

#include "integrations/copilot/CopilotListModel.h"
#include "views/today/TodayMeetingSet.h"
#include "integrations/CalendarStore.h"
#include "views/today/TodayDashboard.h"
#include "store/DataContext.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcorotask.h>


namespace tanvo {

class AppNotificationCenter;
class CalendarService;
class DataContext;
class UserDefaults;

namespace today {
class MeetingCardDates;
}

class MacTodayViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The window's meetings are being read (see above).
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

    // Header.
    Q_PROPERTY(QString greetingText READ greetingText NOTIFY clockChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY clockChanged)

    // Today's calendar: "permission" (no access: the permission card), "empty" (nothing today)
    // or "cards" (the event cards, then the meeting cards).
    Q_PROPERTY(QString calendarState READ calendarState NOTIFY calendarStateChanged)
    Q_PROPERTY(bool loadingCalendar READ loadingCalendar NOTIFY loadingCalendarChanged)
    // Roles "rowId", "title", "timeText", "barColor" (a colour), "location", "isRecurring".
    Q_PROPERTY(CopilotListModel* eventRows READ eventRows CONSTANT)
    // Roles "rowId" (the meeting's id), "title", "isFavorite", "dateText", "clientName",
    // "openCount", "isSelected".
    Q_PROPERTY(CopilotListModel* todayMeetingRows READ todayMeetingRows CONSTANT)

    // On Your Plate: the first six open items. Roles "rowId", "itemID", "meetingID",
    // "description", "isCompleted", "dueText", "dueTint" ("overdue", "today", "later" or empty
    // without a badge), "assignee",
    // "meetingTitle" (empty for the inbox or an untitled meeting).
    Q_PROPERTY(CopilotListModel* plateRows READ plateRows CONSTANT)
    Q_PROPERTY(int openItemCount READ openItemCount NOTIFY plateChanged)
    Q_PROPERTY(int overdueCount READ overdueCount NOTIFY plateChanged)
    Q_PROPERTY(int dueTodayCount READ dueTodayCount NOTIFY plateChanged)
    Q_PROPERTY(bool showsAllItemsLink READ showsAllItemsLink NOTIFY plateChanged)
    Q_PROPERTY(QString allItemsLinkText READ allItemsLinkText NOTIFY plateChanged)

    // Active projects. Roles "rowId", "name", "clientName", "statusText", "statusColor",
    // "healthColor", "healthText", "projectColor", "iconName", "isFavorite", "openItemCount",
    // "meetingCount" (colours as colours).
    Q_PROPERTY(CopilotListModel* projectRows READ projectRows CONSTANT)
    Q_PROPERTY(bool hasActiveProjects READ hasActiveProjects NOTIFY projectsChanged)
    Q_PROPERTY(bool showsAllProjectsLink READ showsAllProjectsLink NOTIFY projectsChanged)

    // Recent meetings, with the roles of `todayMeetingRows`.
    Q_PROPERTY(CopilotListModel* recentRows READ recentRows CONSTANT)

    // The meeting shown in the right pane; empty while the digest column shows.
    Q_PROPERTY(QString selectedMeetingID READ selectedMeetingID NOTIFY selectedMeetingChanged)
    Q_PROPERTY(bool showComposeSheet READ showComposeSheet WRITE setShowComposeSheet NOTIFY showComposeSheetChanged)

    // The next event within two hours and its meeting, for the preparation card.
    Q_PROPERTY(bool hasPrepEvent READ hasPrepEvent NOTIFY prepEventChanged)
    Q_PROPERTY(QVariant prepEvent READ prepEvent NOTIFY prepEventChanged)
    Q_PROPERTY(QString prepMeetingID READ prepMeetingID NOTIFY prepEventChanged)

    // What the weekly digest card reads of the meetings without the inbox dated from two weeks
    // back (today::digestCardFacts), in the dashboard's order, and their records on request.
    Q_PROPERTY(TodayMeetingSet* visibleMeetings READ visibleMeetingSet CONSTANT)

public:
    // Over the shared store, settings, calendar service and notification centre.
    explicit MacTodayViewModel(QObject* parent = nullptr);
    MacTodayViewModel(DataContext* context, UserDefaults& defaults, CalendarService& calendar, AppNotificationCenter& center,
                      QObject* parent = nullptr);
    ~MacTodayViewModel() override;

    bool isLoading() const { return m_isLoading; }
    QString greetingText() const;
    QString dateText() const;
    QString calendarState() const { return m_calendarState; }
    bool loadingCalendar() const { return m_loadingCalendar; }
    CopilotListModel* eventRows() const { return m_eventRows; }
    CopilotListModel* todayMeetingRows() const { return m_todayMeetingRows; }
    CopilotListModel* plateRows() const { return m_plateRows; }
    int openItemCount() const { return m_plate.count; }
    int overdueCount() const { return m_plate.overdue; }
    int dueTodayCount() const { return m_plate.dueToday; }
    bool showsAllItemsLink() const { return m_plate.count > today::plateLimit; }
    QString allItemsLinkText() const;
    CopilotListModel* projectRows() const { return m_projectRows; }
    bool hasActiveProjects() const { return !m_activeProjects.shown.isEmpty(); }
    bool showsAllProjectsLink() const { return m_activeProjects.all.size() > m_activeProjects.shown.size(); }
    CopilotListModel* recentRows() const { return m_recentRows; }
    QString selectedMeetingID() const { return m_selectedMeetingID; }
    bool showComposeSheet() const { return m_showComposeSheet; }
    void setShowComposeSheet(bool show);
    bool hasPrepEvent() const { return m_prepEvent.has_value(); }
    QVariant prepEvent() const;
    QString prepMeetingID() const;
    TodayMeetingSet* visibleMeetingSet() const { return m_visibleMeetingSet; }

    // The data sets as last computed (the visible meetings by their ids: their records are not
    // all held).
    const QList<QUuid>& visibleMeetingIDs() const { return m_visibleMeetingIDs; }
    const today::MeetingList& todayMeetings() const { return m_todayMeetings; }
    const today::MeetingList& recentMeetings() const { return m_recentMeetings; }
    // The open items on the plate, in plate order.
    const QList<today::OpenItem>& plateItems() const { return m_plate.first; }
    const today::ActiveProjects& activeProjects() const { return m_activeProjects; }
    const QList<CalendarEvent>& calendarEvents() const { return m_calendarEvents; }
    const std::optional<CalendarEvent>& nextPrepEvent() const { return m_prepEvent; }
    const QDateTime& meetingCutoff() const { return m_cutoff; }

    // Loads today's events (once per call; a newer call supersedes an older one still running).
    Q_INVOKABLE void start();
    // The page is shown again: shown as a new page would be (no meeting picked, no sheet, the
    // meeting window reaching back from today, today's events loaded again), from the meetings
    // already in memory.
    Q_INVOKABLE void reopen();
    QCoro::Task<void> loadCalendarEvents();
    // The calendar section's refresh button.
    Q_INVOKABLE void refreshCalendar();
    // A meeting card or an open item: that meeting opens in the right pane.
    Q_INVOKABLE void selectMeeting(const QString& meetingID);
    // The completion control of an open item: flips it in its meeting and saves.
    Q_INVOKABLE void toggleActionItem(const QString& meetingID, const QString& itemID);
    // Quick actions and links.
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void createQuickNote();
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void composeDraft() { setShowComposeSheet(true); }
    Q_INVOKABLE void openAllActionItems();
    Q_INVOKABLE void openProjects();
    // The permission card's choice: ICS files or folders become calendar sources, then access
    // is asked again and the events reload.
    Q_INVOKABLE void addCalendarSources(const QList<QUrl>& locations);
    // Re-reads the records and recomputes every section (saves are followed without a re-read);
    // a large store is read as described above, superseding a read still running.
    Q_INVOKABLE void reload();
    // What the one-minute clock runs: the texts and sections that follow the time. The plate,
    // the projects and the meeting sets are computed again only when the local day changed.
    void clockTicked();

signals:
    void isLoadingChanged();
    void clockChanged();
    void calendarStateChanged();
    void loadingCalendarChanged();
    void plateChanged();
    void projectsChanged();
    void selectedMeetingChanged();
    void showComposeSheetChanged();
    void prepEventChanged();
    // The newest calendar load has stored its events (or found no access); a load superseded by
    // a newer one ends without it.
    void calendarLoaded();

private:
    void fetchRecords();
    // The large store's read; `load` tells it from a newer one that superseded it.
    QCoro::Task<void> loadWindow(int load);
    void setLoading(bool loading);
    // Moves the window's start to 90 days before `now` when that is a later day, letting go of
    // the meetings it leaves behind.
    void moveWindow(const QDateTime& now);
    void fetchProjects();
    // Holds the records of the meetings `today::RecordHolders` names and lets go of the others,
    // reading those not held by their ids; a meeting no longer stored leaves the window.
    void holdRecords();
    // The records of `count` of these meetings from `from` (none of a failed read, which sets
    // `*failed`).
    QHash<QUuid, std::shared_ptr<Meeting>> fetchMeetings(const QList<QUuid>& ids, qsizetype from, qsizetype count,
                                                         bool* failed = nullptr);
    // The records of all of them, read a few hundred at a time.
    QHash<QUuid, std::shared_ptr<Meeting>> fetchMeetingsInParts(const QList<QUuid>& ids, bool* failed = nullptr);
    // Follows one save of meetings: those saved join, stay in or leave the window by their
    // values, deleted ones leave; nothing is read from the store again.
    void applySavedMeetings(const SavedRecords& records);
    bool isInWindow(const Meeting& meeting) const;
    // Reads again the facts of the meetings saved since the last recompute, and every meeting's
    // inbox flag when the inbox setting changed. After a save of thousands of meetings (a
    // contacts rebuild, an import) it reads what a turn's share allows and returns false; the
    // recompute then keeps the sets as they were and goes on on the next turn.
    bool refreshStaleFacts();
    void recompute();
    void recomputePlateAndProjects();
    void setLoadingCalendar(bool loading);
    QCoro::Task<void> addSources(QStringList paths);
    QVariantMap meetingRow(const Meeting& meeting, today::MeetingCardDates& dates) const;
    void post(const char* name);

    QPointer<DataContext> m_context;
    UserDefaults& m_defaults;
    CalendarService& m_calendar;
    AppNotificationCenter& m_center;
    QTimer m_clock;
    // Takes in the meetings of quiet saves that nobody announces (the contacts' rebuild filling
    // addresses into every meeting): until then Today holds their records.
    QTimer m_quietSaves;
    QDateTime m_now;
    // What the meeting sets, plate and projects were last computed from: the records' reading
    // (counted up at each) and the local day.
    int m_generation = 0;
    int m_computedGeneration = -1;
    QDate m_computedDay;
    QDateTime m_cutoff;

    // The meetings of the window with what the sections read of each, read once per save of
    // the meeting; their ids; and the records saved since their facts were read.
    today::FactList m_allMeetings;
    QSet<QUuid> m_inWindow;
    QHash<QUuid, std::shared_ptr<Meeting>> m_staleFacts;
    // The inbox identifier the facts were judged against; when the setting names another, only
    // each meeting's inbox flag is judged again (its items stay as they were read).
    std::optional<QUuid> m_inboxID;
    bool m_inboxFlagsStale = false;
    bool m_recomputeScheduled = false;
    bool m_needsSort = false;
    bool m_isLoading = false;
    int m_load = 0;
    // The saves announced while a large read ran, applied once its meetings are in.
    QList<SavedRecords> m_savedWhileLoading;
    today::ProjectList m_allProjects;
    QList<QUuid> m_visibleMeetingIDs;
    today::MeetingList m_todayMeetings;
    today::MeetingList m_recentMeetings;
    today::Plate m_plate;
    // The plate kept meeting by meeting as their facts are read; to be made again from all the
    // facts after a new read of the window or a change of the inbox.
    today::PlateIndex m_plateIndex;
    bool m_plateIndexStale = true;
    today::ActiveProjects m_activeProjects;
    QList<CalendarEvent> m_calendarEvents;
    std::optional<CalendarEvent> m_prepEvent;
    std::shared_ptr<Meeting> m_prepMeeting;
    QString m_calendarState = QStringLiteral("permission");
    bool m_loadingCalendar = false;
    int m_loadGeneration = 0;
    int m_runningLoads = 0;
    QString m_selectedMeetingID;
    bool m_showComposeSheet = false;

    CopilotListModel* m_eventRows = nullptr;
    CopilotListModel* m_todayMeetingRows = nullptr;
    CopilotListModel* m_plateRows = nullptr;
    CopilotListModel* m_projectRows = nullptr;
    CopilotListModel* m_recentRows = nullptr;
    TodayMeetingSet* m_visibleMeetingSet = nullptr;
};

}  // namespace tanvo
