/*
 * Feeds the tray panel from three sources: the user defaults for the greeting, the meetings query
 * for the open tasks, and the calendar service for today's events. Changes in a source are passed
 * on as property signals, while calendar rows are written only at the end of a load. The static
 * functions turn plain values and a given time into texts, order and accents, and hold no state.
 * Actions first activate the main window and then post a named command to the notification center,
 * so the panel does not carry them out itself.
 */
#include "app/MenuBarViewModel.h"

#include "app/MacAppDelegate.h"
#include "app/MainWindowActivation.h"
#include "integrations/CalendarService.h"
#include "integrations/copilot/CopilotListModel.h"
#include "platform/AppNotificationCenter.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#ifndef TANVO_BUILD_NUMBER
// Without a number from the build, bundleInfo() leaves the key out and the version text shows "0".
#define TANVO_BUILD_NUMBER ""
#endif

namespace tanvo {

MenuBarViewModel::MenuBarViewModel(QObject* parent)
    : MenuBarViewModel(UserDefaults::standard(), AppNotificationCenter::shared(), nullptr, nullptr, parent)
{
}

// The defaults, the center and the calendar are held by reference and must outlive the model.
MenuBarViewModel::MenuBarViewModel(UserDefaults& defaults, AppNotificationCenter& center, MeetingsQuery* meetings,
                                   CalendarService* calendar, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_center(center), m_meetings(meetings),
      m_calendar(calendar ? *calendar : CalendarService::shared())
{
    m_calendarRows = new CopilotListModel({"rowId", "eventIdentifier", "title", "timeText", "accent"}, this);
    connect(&m_calendar, &CalendarService::authorizationStatusChanged, this, &MenuBarViewModel::updateCalendarAuthorized);
    // Takes over the status the service already has, since the signal tells only of later changes.
    updateCalendarAuthorized();
    if (!m_meetings)
        m_meetings = &MeetingsQuery::shared();
    connect(m_meetings, &MeetingsQuery::meetingsChanged, this, &MenuBarViewModel::openTasksChanged);
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(userNameKey))
            emit greetingTextChanged();
    });
}

QString MenuBarViewModel::greetingText() const
{
    return greetingText(m_defaults.stringValue(QString::fromLatin1(userNameKey)).value_or(QString()));
}

QString MenuBarViewModel::greetingText(const QString& userName)
{
    const QString trimmed = Text::trimmed(userName);
    if (trimmed.isEmpty())
        return QStringLiteral("Tanvo");
    // Only spaces separate words: "  Ada Lovelace " is trimmed, split into two words and gives
    // "Hi, Ada".
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QStringLiteral("Hi, ") + words.value(0);
}

int MenuBarViewModel::openActionItemCount() const
{
    // Counted anew on each read, so a change of the meetings needs no bookkeeping here beyond the
    // signal.
    return countOpenActionItems(m_meetings->meetings());
}

QString MenuBarViewModel::openTasksSummaryText() const
{
    return openTasksSummaryText(openActionItemCount());
}

QString MenuBarViewModel::openTasksSummaryText(int openCount)
{
    if (openCount == 0)
        return QStringLiteral("All clear today");
    return QString::number(openCount) + QStringLiteral(" open task") + (openCount == 1 ? QString() : QStringLiteral("s"));
}

QVariantMap MenuBarViewModel::bundleInfo()
{
    QVariantMap info;
    const QString version = QCoreApplication::applicationVersion();
    // An unknown value is left out rather than stored empty: an empty text would still be a text
    // to appVersionText() and would suppress its default.
    if (!version.isEmpty())
        info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    const QString build = QString::fromLatin1(TANVO_BUILD_NUMBER);
    if (!build.isEmpty())
        info.insert(QStringLiteral("CFBundleVersion"), build);
    return info;
}

QString MenuBarViewModel::appVersionText(const QVariantMap& info)
{
    const QVariant shortVersion = info.value(QStringLiteral("CFBundleShortVersionString"));
    const QVariant build = info.value(QStringLiteral("CFBundleVersion"));
    // The type is checked, not whether the value converts: a build stored as the number 7 reads
    // "0", and an empty map gives "Version 1.0 (0)".
    const QString shortText = shortVersion.typeId() == QMetaType::QString ? shortVersion.toString() : QStringLiteral("1.0");
    const QString buildText = build.typeId() == QMetaType::QString ? build.toString() : QStringLiteral("0");
    return QStringLiteral("Version ") + shortText + QStringLiteral(" (") + buildText + QStringLiteral(")");
}

QList<MenuBarViewModel::CalendarEvent> MenuBarViewModel::upcomingEvents(const QList<CalendarEvent>& events,
                                                                        const QDateTime& now)
{
    QList<CalendarEvent> kept;
    for (const auto& event : events) {
        // The end decides, and the start stands in when there is no end: an event from 9:00
        // without an end is dropped at 9:01. An event with neither date is kept.
        const std::optional<QDateTime> judged = event.endDate ? event.endDate : event.startDate;
        if (!judged || *judged >= now)
            kept.append(event);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        // Two events without a start compare as equal in both directions, which the sort requires,
        // and so keep their given order.
        if (!a.startDate)
            return false;
        if (!b.startDate)
            return true;
        return *a.startDate < *b.startDate;
    });
    return kept;
}

MenuBarViewModel::EventAccent MenuBarViewModel::eventAccent(const CalendarEvent& event, const QDateTime& now)
{
    if (!event.startDate)
        return EventAccent::secondary;
    // The start counts as live and the end does not. An event without an end is never live.
    if (*event.startDate <= now && event.endDate && *event.endDate > now)
        return EventAccent::live;
    const double lead = now.msecsTo(*event.startDate) / 1000.0;
    // The limit is 30 minutes, itself excluded: a start in 29:59 is soon, one in exactly 30:00 is
    // later.
    return lead < 1800 ? EventAccent::soon : EventAccent::later;
}

QString MenuBarViewModel::eventTimeText(const CalendarEvent& event, const QDateTime& now)
{
    if (!event.startDate)
        return {};
    const auto timeOf = [](const QDateTime& time) { return DateFormat::shortTime(time); };
    // Live implies that both dates are present, so the end can be read without a check.
    if (eventAccent(event, now) == EventAccent::live)
        return QStringLiteral("Live now · ends ") + timeOf(*event.endDate);
    // A start in 59 min 59 s gives 59 and still reads "in 59 min"; at 60 minutes only the time is
    // shown. A start in 30 seconds gives 0, which is raised to 1.
    const qint64 minutes = now.msecsTo(*event.startDate) / 1000 / 60;  // truncates toward zero
    if (minutes <= 59)
        return QStringLiteral("in %1 min · ").arg(std::max<qint64>(minutes, 1)) + timeOf(*event.startDate);
    return timeOf(*event.startDate);
}

void MenuBarViewModel::postAfterActivatingMainWindow(const QString& name)
{
    // Looked up before the activation, so that the delay follows from the windows as they were:
    // short if a visible one has a title, long otherwise.
    bool titledWindowVisible = false;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !window->title().isEmpty()) {
            titledWindowVisible = true;
            break;
        }
    }
    const int delay = titledWindowVisible ? quickActionDelayWithWindowMs : quickActionDelayWithoutWindowMs;
    MainWindowActivation::activateMainWindow();
    // The timer is bound to the center and captures nothing of the model, so the command is still
    // posted if the panel's model is destroyed during the delay, and dropped if the center is.
    AppNotificationCenter* center = &m_center;
    QTimer::singleShot(delay, center, [center, name] { center->post(name); });
}

void MenuBarViewModel::startQuickRecording()
{
    postAfterActivatingMainWindow(QString::fromLatin1(AppNotificationCenter::macStartQuickRecording));
}

void MenuBarViewModel::createQuickNote()
{
    postAfterActivatingMainWindow(QString::fromLatin1(AppNotificationCenter::macCreateQuickNote));
}

void MenuBarViewModel::newChat()
{
    postAfterActivatingMainWindow(QString::fromLatin1(AppNotificationCenter::macNewChat));
}

void MenuBarViewModel::refresh()
{
    m_meetings->refresh();
    // The task is not awaited: it runs on by itself after this returns, and upcomingEventsLoaded
    // tells its end.
    loadUpcomingEvents();
}

void MenuBarViewModel::setRefreshing(bool value)
{
    if (value == m_refreshing)
        return;
    m_refreshing = value;
    emit refreshingChanged();
}

void MenuBarViewModel::updateCalendarAuthorized()
{
    const bool authorized = m_calendar.authorizationStatus() == CalendarService::fullAccess;
    if (authorized == m_isCalendarAuthorized)
        return;
    m_isCalendarAuthorized = authorized;
    emit isCalendarAuthorizedChanged();
}

QCoro::Task<> MenuBarViewModel::loadUpcomingEvents()
{
    // Loads may overlap (the panel opening, Refresh pressed twice): the icon spins while any
    // runs, and the last one to finish writes the rows. The calendar service got its data
    // context at start-up; reading events needs none.
    QPointer<MenuBarViewModel> self(this);
    ++m_runningLoads;
    setRefreshing(true);
    // isAuthorized() reads the configured sources afresh and publishes the status.
    const bool authorized = m_calendar.isAuthorized();
    updateCalendarAuthorized();
    if (authorized) {
        const QList<tanvo::CalendarEvent> today = co_await m_calendar.fetchTodayEvents();
        // The model may have been destroyed while the fetch was suspended; no member, the load
        // counter included, may be touched then.
        if (!self)
            co_return;
        QList<CalendarEvent> events;
        // An empty identifier becomes no identifier.
        for (const tanvo::CalendarEvent& event : today)
            events.append({event.startDate, event.endDate, event.title,
                           event.eventIdentifier.isEmpty() ? std::nullopt : std::optional<QString>(event.eventIdentifier)});
        // One time serves the filter, the accents and the texts, so a row cannot be judged at two
        // different moments.
        const QDateTime now = Dates::now();
        setCalendarRows(upcomingEvents(events, now), now);
    }
    // With two overlapping loads the count goes from 2 to 1 at the first end, and the icon stops
    // only at the second.
    if (--m_runningLoads == 0)
        setRefreshing(false);
    emit upcomingEventsLoaded();
}

void MenuBarViewModel::setCalendarRows(const QList<CalendarEvent>& events, const QDateTime& now)
{
    QList<QVariantMap> rows;
    for (const CalendarEvent& event : events.mid(0, calendarRowLimit)) {
        const QString identifier = event.eventIdentifier.value_or(QString());
        // The position makes the id unique within the list even when events share an identifier or
        // have none: "abc#0", "abc#1", "#2".
        rows.append({{QStringLiteral("rowId"), identifier + QLatin1Char('#') + QString::number(rows.size())},
                     {QStringLiteral("eventIdentifier"), identifier},
                     {QStringLiteral("title"), event.title.value_or(QStringLiteral("Untitled"))},
                     {QStringLiteral("timeText"), eventTimeText(event, now)},
                     {QStringLiteral("accent"), accentName(eventAccent(event, now))}});
    }
    m_calendarRows->setRows(rows);
}

QString MenuBarViewModel::accentName(EventAccent accent)
{
    switch (accent) {
    case EventAccent::live:
        return QStringLiteral("live");
    case EventAccent::soon:
        return QStringLiteral("soon");
    case EventAccent::later:
        return QStringLiteral("later");
    // Leaves the switch for the shared return below, which also serves a value that has no case
    // here.
    case EventAccent::secondary:
        break;
    }
    return QStringLiteral("secondary");
}

void MenuBarViewModel::grantCalendarAccess()
{
    QPointer<MenuBarViewModel> self(this);
    // The pointer is passed as a parameter because a coroutine keeps its parameters in its own
    // frame; a capture would belong to the temporary lambda, which is gone once this statement
    // ends.
    [](QPointer<MenuBarViewModel> model) -> QCoro::Task<> {
        // The task starts running at once within the call, so the model still exists here; after
        // the wait it has to be checked.
        co_await model->m_calendar.requestAccess();
        if (!model)
            co_return;
        // The status is brought up to date before the load, which then judges the access for
        // itself.
        model->m_calendar.setAuthorizationStatus(model->m_calendar.currentSystemStatus());
        co_await model->loadUpcomingEvents();
    }(self);
}

void MenuBarViewModel::postCalendarCommand(const char* name, const QString& eventIdentifier)
{
    MainWindowActivation::activateMainWindow();
    // Posted directly after the activation, without the delay of the quick actions; the identifier
    // travels in the notification's data.
    m_center.post(QString::fromLatin1(name), {{QString::fromLatin1(AppNotificationCenter::calendarEventIDKey), eventIdentifier}});
}

void MenuBarViewModel::openCalendarEvent(const QString& eventIdentifier)
{
    postCalendarCommand(AppNotificationCenter::macOpenCalendarMeeting, eventIdentifier);
}

void MenuBarViewModel::startRecordingCalendarEvent(const QString& eventIdentifier)
{
    postCalendarCommand(AppNotificationCenter::macAutoStartRecordingForEvent, eventIdentifier);
}

void MenuBarViewModel::openMainWindow()
{
    MainWindowActivation::activateMainWindow();
}

void MenuBarViewModel::showCopilotWindow()
{
    MainWindowActivation::activateMainWindow();
    m_center.post(QString::fromLatin1(AppNotificationCenter::macOpenCopilotWindow));
}

void MenuBarViewModel::quitApplication()
{
    MacAppDelegate::quitCurrentApplication();
}

}  // namespace tanvo
