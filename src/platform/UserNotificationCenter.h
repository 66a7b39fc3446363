#pragma once

// Scheduled and immediate desktop notifications over org.freedesktop.Notifications (D-Bus).
//
// The desktop's notification server shows a notification only when it is sent, so requests with
// a later fire date wait in our own scheduler: pending requests are kept in the settings store
// (key "userNotifications.pendingRequests.v1"), survive a restart and are sent when their time
// comes while the application (or its tray mode) runs; a request whose time passed while the
// application was not running is sent at the next start. Requests are identified by text: adding
// one with an identifier already pending replaces it.
//
// Categories name the actions offered with a notification; the server's ActionInvoked signal
// comes back as `didReceiveResponse` with the request's identifier, category and user-info (the
// action "default" is a click on the notification itself).
//
// There is no permission system: authorization is granted once asked for and remembered
// ("userNotifications.authorized"). Main thread only.

#include <QDateTime>
#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tanvo {

class UserDefaults;
class UserDefaultsWriter;

struct NotificationRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
    QString categoryIdentifier;
    QVariantMap userInfo;  // texts, numbers and booleans
    QDateTime fireDate;    // when to show it; an invalid date means now
    bool playsSound = true;
    bool isTimeSensitive = false;
    std::optional<int> badge;
};

struct NotificationAction {
    QString identifier;
    QString title;
};

struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
};

struct NotificationResponse {
    QString actionIdentifier;  // an action's identifier, or "default"
    NotificationRequest request;
};

class UserNotificationCenter : public QObject {
    Q_OBJECT

public:
    enum Authorization { notDetermined = 0, denied = 1, authorized = 2, provisional = 3 };
    enum Setting { notSupported = 0, disabled = 1, enabled = 2 };

    UserNotificationCenter(UserDefaults& defaults, QDBusConnection bus, QObject* parent = nullptr);
    ~UserNotificationCenter() override;
    // The application's centre, on the session bus and the standard settings store.
    static UserNotificationCenter& current();
    static void setCurrentForTesting(UserNotificationCenter* center);

    static QString pendingKey() { return QStringLiteral("userNotifications.pendingRequests.v1"); }
    static QString authorizedKey() { return QStringLiteral("userNotifications.authorized"); }

    int authorizationStatus() const;
    // Enabled when a notification server answers on the bus, disabled otherwise; sound as the
    // server's capabilities say.
    int alertSetting();
    int soundSetting();
    // Grants and remembers; answers true.
    bool requestAuthorization();

    // Schedules (or, when due, sends at once) one request. Throws DomainError
    // ("UserNotificationCenter") for a request without identifier.
    void add(const NotificationRequest& request);
    // Schedules many at once (each replacing a pending request of its identifier), with one
    // write of the pending list: what adding a reminder per upcoming meeting calls.
    void add(const QList<NotificationRequest>& requests);
    QList<NotificationRequest> pendingRequests() const;
    void removePendingRequests(const QStringList& identifiers);
    // Removes every pending request the predicate accepts; returns how many.
    int removePendingRequests(const std::function<bool(const NotificationRequest&)>& predicate);

    // Registered categories; setting one replaces a category with the same identifier.
    QList<NotificationCategory> categories() const { return m_categories; }
    void setCategory(const NotificationCategory& category);

    // Sends every pending request whose time has come (the scheduler's timer calls it).
    void deliverDueRequests();

signals:
    void didReceiveResponse(const NotificationResponse& response);
    // A request was handed to the notification server (or failed to be, with `error`).
    void delivered(const QString& identifier, const QString& error);

private slots:
    void onActionInvoked(uint notificationId, const QString& actionKey);
    void onNotificationClosed(uint notificationId, uint reason);

private:
    void load();
    void persist() const;
    void rescheduleTimer();
    bool send(const NotificationRequest& request, QString* error);
    QStringList serverCapabilities();

    UserDefaults& m_defaults;
    QDBusConnection m_bus;
    QList<NotificationRequest> m_pending;
    QList<NotificationCategory> m_categories;
    QHash<uint, NotificationRequest> m_shown;  // server id → request, for action responses
    QTimer* m_timer;
    // Stores a long list of pending requests off the main thread (see persist); flushed when the
    // centre goes.
    std::unique_ptr<UserDefaultsWriter> m_writer;
    static constexpr qsizetype backgroundStoreCount = 500;
};

}  // namespace tanvo

Q_DECLARE_METATYPE(tanvo::NotificationResponse)
