#pragma once

#include "app/MeetingsQuery.h"
#include "integrations/copilot/CopilotListModel.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>

namespace tanvo {

class AppNotificationCenter;
class CalendarService;
class UserDefaults;

// The tray panel: greeting and open-task count, the quick actions, the calendar section's
// state and the footer's actions and version text.
class MenuBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString greetingText READ greetingText NOTIFY greetingTextChanged)
    Q_PROPERTY(int openActionItemCount READ openActionItemCount NOTIFY openTasksChanged)
    Q_PROPERTY(QString openTasksSummaryText READ openTasksSummaryText NOTIFY openTasksChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // Whether today's events can be read: the calendar service's access, which is full while a
    // readable ICS source is configured.
    Q_PROPERTY(bool isCalendarAuthorized READ isCalendarAuthorized NOTIFY isCalendarAuthorizedChanged)
    // The first five of today's events that had not ended at the last load: roles "rowId",
    // "eventIdentifier", "title", "timeText" and "accent" ("secondary", "live", "soon", "later").
    Q_PROPERTY(CopilotListModel* calendarRows READ calendarRows CONSTANT)
    Q_PROPERTY(QString appVersionText READ appVersionText CONSTANT)

public:
    // A calendar event as the panel reads it.
    struct CalendarEvent {
        std::optional<QDateTime> startDate;
        std::optional<QDateTime> endDate;
        std::optional<QString> title;
        std::optional<QString> eventIdentifier;
    };
    enum class EventAccent { secondary, live, soon, later };

    static constexpr int quickActionDelayWithWindowMs = 50;
    static constexpr int quickActionDelayWithoutWindowMs = 450;
    static constexpr auto userNameKey = "userName";
    static constexpr int calendarRowLimit = 5;

    explicit MenuBarViewModel(QObject* parent = nullptr);
    // `meetings`: nullptr for the shell's shared query (MeetingsQuery::shared()); `calendar`:
    // nullptr for the shared calendar service.
    MenuBarViewModel(UserDefaults& defaults, AppNotificationCenter& center, MeetingsQuery* meetings,
                     CalendarService* calendar = nullptr, QObject* parent = nullptr);

    QString greetingText() const;
    int openActionItemCount() const;
    QString openTasksSummaryText() const;
    bool refreshing() const { return m_refreshing; }
    bool isCalendarAuthorized() const { return m_isCalendarAuthorized; }
    CopilotListModel* calendarRows() const { return m_calendarRows; }
    QString appVersionText() const { return appVersionText(bundleInfo()); }

    // "Tanvo" for an empty (or blank) name, else "Hi, " and the name's first space-separated word.
    static QString greetingText(const QString& userName);
    static QString openTasksSummaryText(int openCount);
    // The running build's information: "CFBundleShortVersionString" (the application version)
    // and "CFBundleVersion" (the build number) when they are known.
    static QVariantMap bundleInfo();
    // "Version " + short + " (" + build + ")"; a missing or non-text value reads "1.0" / "0".
    static QString appVersionText(const QVariantMap& info);

    // Today's events that had not ended at `now`, earliest start first (stable; no start last).
    static QList<CalendarEvent> upcomingEvents(const QList<CalendarEvent>& events, const QDateTime& now);
    static EventAccent eventAccent(const CalendarEvent& event, const QDateTime& now);
    static QString eventTimeText(const CalendarEvent& event, const QDateTime& now);
    static QString accentName(EventAccent accent);

    // Quick actions: bring the main window up, then post the command after a short delay.
    Q_INVOKABLE void startQuickRecording();
    Q_INVOKABLE void createQuickNote();
    Q_INVOKABLE void newChat();
    // The open tasks and today's events are read again.
    Q_INVOKABLE void refresh();
    // Today's events that have not ended, from the calendar service; the rows keep their
    // previous content when access is missing. Finishes with `upcomingEventsLoaded`.
    QCoro::Task<> loadUpcomingEvents();
    // Asks the calendar service for access (here: re-reads the configured sources), then loads.
    Q_INVOKABLE void grantCalendarAccess();
    // Bring the main window up, then open the event's meeting, or open it and record.
    Q_INVOKABLE void openCalendarEvent(const QString& eventIdentifier);
    Q_INVOKABLE void startRecordingCalendarEvent(const QString& eventIdentifier);
    // Footer.
    Q_INVOKABLE void openMainWindow();
    Q_INVOKABLE void showCopilotWindow();
    Q_INVOKABLE void quitApplication();

    void postAfterActivatingMainWindow(const QString& name);

signals:
    void greetingTextChanged();
    void openTasksChanged();
    void refreshingChanged();
    void isCalendarAuthorizedChanged();
    void upcomingEventsLoaded();

private:
    void setRefreshing(bool value);
    void updateCalendarAuthorized();
    void setCalendarRows(const QList<CalendarEvent>& events, const QDateTime& now);
    void postCalendarCommand(const char* name, const QString& eventIdentifier);

    UserDefaults& m_defaults;
    AppNotificationCenter& m_center;
    MeetingsQuery* m_meetings = nullptr;
    CalendarService& m_calendar;
    CopilotListModel* m_calendarRows = nullptr;
    bool m_refreshing = false;
    int m_runningLoads = 0;
    bool m_isCalendarAuthorized = false;
};

}  // namespace tanvo
