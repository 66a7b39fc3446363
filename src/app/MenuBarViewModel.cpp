#include "app/MenuBarViewModel.h"

#include "app/MacAppDelegate.h"
#include "app/MainWindowActivation.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#ifndef TANVO_BUILD_NUMBER
#define TANVO_BUILD_NUMBER ""
#endif

namespace tanvo {

MenuBarViewModel::MenuBarViewModel(QObject* parent)
    : MenuBarViewModel(UserDefaults::standard(), AppNotificationCenter::shared(), nullptr, parent)
{
}

MenuBarViewModel::MenuBarViewModel(UserDefaults& defaults, AppNotificationCenter& center, MeetingsQuery* meetings,
                                   QObject* parent)
    : QObject(parent), m_defaults(defaults), m_center(center), m_meetings(meetings)
{
    if (!m_meetings)
        m_meetings = new MeetingsQuery(MeetingsQuery::Order::createdAtNewestFirst, nullptr, this);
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
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QStringLiteral("Hi, ") + words.value(0);
}

int MenuBarViewModel::openActionItemCount() const
{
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
    const QString shortText = shortVersion.typeId() == QMetaType::QString ? shortVersion.toString() : QStringLiteral("1.0");
    const QString buildText = build.typeId() == QMetaType::QString ? build.toString() : QStringLiteral("0");
    return QStringLiteral("Version ") + shortText + QStringLiteral(" (") + buildText + QStringLiteral(")");
}

QList<MenuBarViewModel::CalendarEvent> MenuBarViewModel::upcomingEvents(const QList<CalendarEvent>& events,
                                                                        const QDateTime& now)
{
    QList<CalendarEvent> kept;
    for (const auto& event : events) {
        const std::optional<QDateTime> judged = event.endDate ? event.endDate : event.startDate;
        if (!judged || *judged >= now)
            kept.append(event);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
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
    if (*event.startDate <= now && event.endDate && *event.endDate > now)
        return EventAccent::live;
    const double lead = now.msecsTo(*event.startDate) / 1000.0;
    return lead < 1800 ? EventAccent::soon : EventAccent::later;
}

QString MenuBarViewModel::eventTimeText(const CalendarEvent& event, const QDateTime& now)
{
    if (!event.startDate)
        return {};
    const QLocale locale;
    const auto timeOf = [&locale](const QDateTime& time) { return locale.toString(time.toLocalTime().time(), QLocale::ShortFormat); };
    if (eventAccent(event, now) == EventAccent::live)
        return QStringLiteral("Live now · ends ") + timeOf(*event.endDate);
    const qint64 minutes = now.msecsTo(*event.startDate) / 1000 / 60;  // truncates toward zero
    if (minutes <= 59)
        return QStringLiteral("in %1 min · ").arg(std::max<qint64>(minutes, 1)) + timeOf(*event.startDate);
    return timeOf(*event.startDate);
}

void MenuBarViewModel::postAfterActivatingMainWindow(const QString& name)
{
    bool titledWindowVisible = false;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !window->title().isEmpty()) {
            titledWindowVisible = true;
            break;
        }
    }
    const int delay = titledWindowVisible ? quickActionDelayWithWindowMs : quickActionDelayWithoutWindowMs;
    MainWindowActivation::activateMainWindow();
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
    // Today's events come from the calendar service once it is part of the build; the meetings'
    // open tasks are re-read now.
    m_meetings->refresh();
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
