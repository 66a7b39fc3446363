#pragma once

#include "app/MeetingsQuery.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <optional>

namespace tanvo {

class AppNotificationCenter;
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
    // Whether today's events can be read; false while no calendar source is configured.
    Q_PROPERTY(bool isCalendarAuthorized READ isCalendarAuthorized CONSTANT)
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

    explicit MenuBarViewModel(QObject* parent = nullptr);
    MenuBarViewModel(UserDefaults& defaults, AppNotificationCenter& center, MeetingsQuery* meetings, QObject* parent = nullptr);

    QString greetingText() const;
    int openActionItemCount() const;
    QString openTasksSummaryText() const;
    bool refreshing() const { return m_refreshing; }
    bool isCalendarAuthorized() const { return false; }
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

    // Quick actions: bring the main window up, then post the command after a short delay.
    Q_INVOKABLE void startQuickRecording();
    Q_INVOKABLE void createQuickNote();
    Q_INVOKABLE void newChat();
    Q_INVOKABLE void refresh();
    // Footer.
    Q_INVOKABLE void openMainWindow();
    Q_INVOKABLE void showCopilotWindow();
    Q_INVOKABLE void quitApplication();

    void postAfterActivatingMainWindow(const QString& name);

signals:
    void greetingTextChanged();
    void openTasksChanged();
    void refreshingChanged();

private:
    UserDefaults& m_defaults;
    AppNotificationCenter& m_center;
    MeetingsQuery* m_meetings = nullptr;
    bool m_refreshing = false;
};

}  // namespace tanvo
