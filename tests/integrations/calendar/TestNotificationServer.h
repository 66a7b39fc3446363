/*
 * Takes the place of the desktop's notification service for one test at a time. Calls from the bus
 * arrive on the server's thread and are recorded under a mutex, and the test's thread reads a
 * copy. In the other direction an action is handed to the server's thread, which emits it as a
 * D-Bus signal. The constructor blocks until the bus name is owned or refused, so isAvailable()
 * has to be asked before anything else is expected of the server. The destructor gives the name
 * back before it stops the thread.
 */
#pragma once

// A notification server of the tests' own: it owns org.freedesktop.Notifications on the
// session bus from a thread of its own (the application's blocking calls would otherwise wait
// on the thread that has to answer them), records every notification it is sent and can invoke
// an action the way a user's click does.

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

namespace tanvo::test {

struct ShownNotification {
    uint id = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

// Reached from the bus under the interface name in the class info, which has to match the one
// clients call.
class NotificationServerObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Held for every access to shown, which two threads use.
    QMutex mutex;
    QList<ShownNotification> shown;

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        QMutexLocker lock(&mutex);
        // Filled by position, so it depends on the field order above. The id is the entry's place
        // in the list, counted from 1.
        ShownNotification notification{uint(shown.size() + 1), appName, summary, body, actions, hints};
        shown.append(notification);
        return notification.id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Tanvo tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-server");
    }
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }
    void invoke(uint id, const QString& action) { emit ActionInvoked(id, action); }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

class TestNotificationServer {
public:
    TestNotificationServer()
    {
        m_object = new NotificationServerObject;
        m_object->moveToThread(&m_thread);
        m_thread.start();
        bool ok = false;
        // Blocking, so the result in ok is there when m_available is set from it.
        QMetaObject::invokeMethod(
            m_object,
            [this, &ok] {
                m_connection = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tanvo-test-notification-server")));
                ok = m_connection->isConnected() && m_connection->registerService(QStringLiteral("org.freedesktop.Notifications"))
                     && m_connection->registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_object,
                                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
            },
            Qt::BlockingQueuedConnection);
        m_available = ok;
    }
    ~TestNotificationServer()
    {
        // Has to run while the event loop still does; after quit this call would wait for ever.
        QMetaObject::invokeMethod(
            m_object,
            [this] {
                m_connection->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
                m_connection.reset();
                QDBusConnection::disconnectFromBus(QStringLiteral("tanvo-test-notification-server"));
                delete m_object;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool isAvailable() const { return m_available; }
    QList<ShownNotification> shown()
    {
        QMutexLocker lock(&m_object->mutex);
        return m_object->shown;
    }
    void invokeAction(uint id, const QString& action)
    {
        QMetaObject::invokeMethod(m_object, [this, id, action] { m_object->invoke(id, action); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    // Has no parent; the destructor deletes it on the thread it lives in.
    NotificationServerObject* m_object = nullptr;
    std::unique_ptr<QDBusConnection> m_connection;
    bool m_available = false;
};

}  // namespace tanvo::test
