/*
 * Keeps an ordered list of subscriptions and runs the matching ones synchronously inside a post. A
 * post takes one of two paths: straight to its observers, or into a queue while the main window is
 * awaited and the name is one of its own with no live observer. Announcing that the window listens
 * sends the queue back through the same post path, so the window has to subscribe before that
 * call.
 */
#include "platform/AppNotificationCenter.h"

#include <QCoreApplication>

namespace tanvo {

const QStringList& AppNotificationCenter::mainWindowNames()
{
    static const QStringList names{
        QString::fromLatin1(macNewMeeting),          QString::fromLatin1(macNewNote),
        QString::fromLatin1(macNewChat),             QString::fromLatin1(macStartQuickRecording),
        QString::fromLatin1(macCreateQuickNote),     QString::fromLatin1(macOpenActionItems),
        QString::fromLatin1(macOpenProjects),        QString::fromLatin1(macAutoStartRecordingForEvent),
        QString::fromLatin1(macOpenCalendarMeeting), QString::fromLatin1(macOpenCopilotWindow),
        QString::fromLatin1(macNavigateToMeeting),   QString::fromLatin1(macStopActiveMeetingRecording),
    };
    return names;
}

AppNotificationCenter::AppNotificationCenter(QObject* parent) : QObject(parent) {}

AppNotificationCenter::~AppNotificationCenter()
{
    // A context destroyed after this centre's members (the centre itself, or a child of it,
    // deleted by ~QObject) must not reach removeObserver any more.
    for (const Subscription& subscription : std::as_const(m_subscriptions))
        disconnect(subscription.contextGone);
}

AppNotificationCenter& AppNotificationCenter::shared()
{
    // Created once, on first use, with the application object of that moment as its parent, so the
    // first call belongs after QCoreApplication is constructed.
    static AppNotificationCenter* center = new AppNotificationCenter(QCoreApplication::instance());
    return *center;
}

int AppNotificationCenter::addObserver(const QString& name, QObject* context, Observer observer)
{
    const int token = m_nextToken++;
    QMetaObject::Connection contextGone;
    if (context)
        contextGone = connect(context, &QObject::destroyed, this, [this, token] { removeObserver(token); });
    // The separate flag tells a subscription made without a context, which stays valid, from one
    // whose context has died; the QPointer is null in both cases.
    m_subscriptions.append({token, name, context, context != nullptr, std::move(observer), contextGone});
    return token;
}

void AppNotificationCenter::removeObserver(int token)
{
    // An unknown or already removed token matches nothing, so removing twice is harmless.
    m_subscriptions.removeIf([token](const Subscription& s) {
        if (s.token != token)
            return false;
        disconnect(s.contextGone);
        return true;
    });
}

int AppNotificationCenter::observerCount(const QString& name) const
{
    int count = 0;
    for (const auto& subscription : m_subscriptions) {
        if (subscription.name == name && (!subscription.hasContext || subscription.context))
            ++count;
    }
    return count;
}

void AppNotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    // A queued post returns before `posted` is emitted; the signal comes when the entry is
    // delivered.
    if (m_awaitingMainWindow && observerCount(name) == 0 && mainWindowNames().contains(name)) {
        m_queue.append({name, userInfo});
        return;
    }
    // Observers may subscribe or unsubscribe while running: walk a snapshot of the tokens and
    // skip those that are gone by the time their turn comes.
    QList<int> tokens;
    for (const auto& subscription : m_subscriptions) {
        if (subscription.name == name)
            tokens.append(subscription.token);
    }
    for (int token : tokens) {
        // Calls a copy, since the observer may change the list and destroy its own entry. With
        // tokens 1, 2 and 3, if 1 removes 3 and adds 4, only 1 and 2 run.
        Observer observer;
        for (const auto& subscription : m_subscriptions) {
            if (subscription.token == token && (!subscription.hasContext || subscription.context)) {
                observer = subscription.observer;
                break;
            }
        }
        if (observer)
            observer(userInfo);
    }
    emit posted(name, userInfo);
}

void AppNotificationCenter::awaitMainWindow()
{
    m_awaitingMainWindow = true;
}

void AppNotificationCenter::mainWindowListening()
{
    // Cleared before the replay, or entries still without an observer would be queued again.
    m_awaitingMainWindow = false;
    const QList<Queued> queue = std::exchange(m_queue, {});
    for (const auto& entry : queue)
        post(entry.name, entry.userInfo);
}

void AppNotificationCenter::cancelAwaitingMainWindow()
{
    m_awaitingMainWindow = false;
    m_queue.clear();
}

}  // namespace tanvo
