/*
 * Holds a list of notification requests, mirrors it in the settings store and sends each request
 * over D-Bus once its time has come. Adding or removing changes the list in memory, then stores
 * it, then sets one timer for the earliest date. That timer leads to delivery, which splits the
 * list into due and later requests, stores the later ones and sends the rest. The id the server
 * returns for a sent notification is kept with its request, so that a later action signal can be
 * answered with the full request until the notification closes.
 */
#include "platform/UserNotificationCenter.h"

#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsWriter.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDataStream>
#include <QIODevice>
#include <QHash>
#include <QTimer>

#include <algorithm>

namespace tanvo {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The longest that one blocking call to the server may hold up the calling thread.
constexpr int dbusTimeoutMs = 5000;

// Not owned here; while null, current() uses its own instance.
UserNotificationCenter* currentOverride = nullptr;

// A request of the list earlier versions stored.
NotificationRequest decode(const QVariantMap& map)
{
    NotificationRequest request;
    request.identifier = map.value(QStringLiteral("identifier")).toString();
    request.title = map.value(QStringLiteral("title")).toString();
    request.subtitle = map.value(QStringLiteral("subtitle")).toString();
    request.body = map.value(QStringLiteral("body")).toString();
    request.categoryIdentifier = map.value(QStringLiteral("category")).toString();
    request.userInfo = map.value(QStringLiteral("userInfo")).toMap();
    // A missing or zero date leaves fireDate invalid, which delivery treats as due at once.
    const qint64 fire = map.value(QStringLiteral("fireDate")).toLongLong();
    if (fire != 0)
        request.fireDate = QDateTime::fromMSecsSinceEpoch(fire, Qt::UTC);
    // An entry without this field plays a sound, the same default as a new request has.
    request.playsSound = map.value(QStringLiteral("sound"), true).toBool();
    request.isTimeSensitive = map.value(QStringLiteral("timeSensitive")).toBool();
    // Tested by presence, so that a badge of 0 stays distinct from no badge.
    if (map.contains(QStringLiteral("badge")))
        request.badge = map.value(QStringLiteral("badge")).toInt();
    return request;
}

}  // namespace

UserNotificationCenter::UserNotificationCenter(UserDefaults& defaults, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_bus(std::move(bus))
    , m_timer(new QTimer(this))
    , m_writer(std::make_unique<UserDefaultsWriter>(defaults))
{
    // Each firing ends in rescheduleTimer(), which picks the next wait, so the timer must not
    // repeat by itself.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &UserNotificationCenter::deliverDueRequests);
    if (m_bus.isConnected()) {
        m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
    }
    load();
    // Requests that fell due while the application was not running go out once the event loop
    // runs, so whoever constructs the centre can connect to its signals first.
    QTimer::singleShot(0, this, &UserNotificationCenter::deliverDueRequests);
}

// Defined here because the header only declares UserDefaultsWriter, and destroying m_writer needs
// the whole type. That destruction waits for queued writes, so the settings store must outlive the
// centre.
UserNotificationCenter::~UserNotificationCenter() = default;

UserNotificationCenter& UserNotificationCenter::current()
{
    if (currentOverride)
        return *currentOverride;
    static auto* center = new UserNotificationCenter(UserDefaults::standard(), QDBusConnection::sessionBus());
    return *center;
}

void UserNotificationCenter::setCurrentForTesting(UserNotificationCenter* center)
{
    currentOverride = center;
}

namespace {

// The stored pending list: the requests field by field in one compressed stream, after a tag and
// a version. Stored as a list of one map per request (the form earlier versions wrote, still
// read), the reminders of a calendar of 100,000 coming meetings took some 70 MB, more than a
// setting may hold: the write was refused and the list on disk stayed as it was before.
constexpr quint32 pendingListTag = 0x544E5052;  // "TNPR"
// The stream carries no field names or types. A change to the fields or their order in encoded()
// needs the same change in decodedList() and a new number here, or stored lists would be misread.
constexpr quint32 pendingListVersion = 1;

QByteArray encoded(const QList<NotificationRequest>& requests)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // Pins how Qt lays out texts and maps, so a list written under one Qt release reads the
        // same under another. Reader and writer must name the same version.
        stream.setVersion(QDataStream::Qt_6_4);
        stream << pendingListTag << pendingListVersion << quint32(requests.size());
        for (const NotificationRequest& request : requests) {
            // An invalid date is written as 0. The badge takes two fields: none gives false and 0,
            // a badge of 0 gives true and 0.
            stream << request.identifier << request.title << request.subtitle << request.body << request.categoryIdentifier
                   << request.userInfo << (request.fireDate.isValid() ? request.fireDate.toMSecsSinceEpoch() : qint64(0))
                   << request.playsSound << request.isTimeSensitive << request.badge.has_value() << qint32(request.badge.value_or(0));
        }
    }
    return qCompress(bytes);
}

// None when the bytes are not a pending list of this version.
std::optional<QList<NotificationRequest>> decodedList(const QByteArray& stored)
{
    // Bytes that cannot be uncompressed give an empty array; the header reads below then fail and
    // the status check returns none.
    const QByteArray bytes = qUncompress(stored);
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 tag = 0;
    quint32 version = 0;
    quint32 count = 0;
    stream >> tag >> version >> count;
    if (stream.status() != QDataStream::Ok || tag != pendingListTag || version != pendingListVersion)
        return std::nullopt;
    QList<NotificationRequest> requests;
    for (quint32 i = 0; i < count; ++i) {
        NotificationRequest request;
        qint64 fire = 0;
        bool hasBadge = false;
        qint32 badge = 0;
        stream >> request.identifier >> request.title >> request.subtitle >> request.body >> request.categoryIdentifier
            >> request.userInfo >> fire >> request.playsSound >> request.isTimeSensitive >> hasBadge >> badge;
        // One incomplete request rejects the whole list. This also ends the loop early when the
        // count is larger than the data that follows.
        if (stream.status() != QDataStream::Ok)
            return std::nullopt;
        if (fire != 0)
            request.fireDate = QDateTime::fromMSecsSinceEpoch(fire, Qt::UTC);
        if (hasBadge)
            request.badge = badge;
        requests.append(std::move(request));
    }
    return requests;
}

}  // namespace

void UserNotificationCenter::load()
{
    m_pending.clear();
    const QVariant stored = m_defaults.value(pendingKey());
    QList<NotificationRequest> requests;
    // The stored type tells the two forms apart: bytes are the compressed stream, anything else is
    // read as the older list of maps. An absent key takes the second path and gives no requests.
    // The older form stays on disk until the next persist().
    if (stored.typeId() == QMetaType::QByteArray) {
        if (auto list = decodedList(stored.toByteArray()))
            requests = std::move(*list);
        else
            Log::write(u"⚠️", u"UserNotificationCenter", QStringLiteral("The stored pending notifications could not be read; none are pending"));
    } else {
        for (const QVariant& item : m_defaults.listValue(pendingKey()))
            requests.append(decode(item.toMap()));
    }
    for (NotificationRequest& request : requests) {
        // The identifier is what replacing and removing go by, so entries without one are dropped,
        // just as add() refuses them.
        if (!request.identifier.isEmpty())
            m_pending.append(std::move(request));
    }
    rescheduleTimer();
}

void UserNotificationCenter::persist() const
{
    // A long list (a calendar of thousands of coming meetings gives as many reminders) takes most
    // of a second to convert and store: it is stored off the main thread, from a copy that shares
    // the requests, and so is every list after it while that write waits, to keep their order.
    if (m_pending.size() < backgroundStoreCount && !m_writer->isBusy()) {
        m_defaults.setValue(pendingKey(), encoded(m_pending));
        return;
    }
    // The lambda holds its own copy of the list and no pointer to the centre, so later changes to
    // m_pending on the main thread don't reach the worker.
    m_writer->write(pendingKey(), [pending = m_pending] { return QVariant(encoded(pending)); });
}

int UserNotificationCenter::authorizationStatus() const
{
    // A stored false and an absent key read alike, so only these two states are ever reported.
    return m_defaults.boolValue(authorizedKey()) ? authorized : notDetermined;
}

bool UserNotificationCenter::requestAuthorization()
{
    m_defaults.setValue(authorizedKey(), true);
    return true;
}

QStringList UserNotificationCenter::serverCapabilities()
{
    if (!m_bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply = m_bus.call(call, QDBus::Block, dbusTimeoutMs);
    // No connection, an error reply and a timeout all look like a server without capabilities,
    // which soundSetting() reports as notSupported.
    return reply.isValid() ? reply.value() : QStringList{};
}

int UserNotificationCenter::alertSetting()
{
    if (!m_bus.isConnected())
        return disabled;
    // Only whether a reply arrives matters; its contents are not read.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetServerInformation"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, dbusTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? enabled : disabled;
}

int UserNotificationCenter::soundSetting()
{
    return serverCapabilities().contains(QStringLiteral("sound")) ? enabled : notSupported;
}

void UserNotificationCenter::add(const NotificationRequest& request)
{
    add(QList<NotificationRequest>{request});
}

void UserNotificationCenter::add(const QList<NotificationRequest>& requests)
{
    if (requests.isEmpty())
        return;
    // Where each identifier comes last: that request is the one kept.
    QHash<QString, qsizetype> last;
    // Every identifier is checked before the pending list is touched, so a throw leaves both
    // memory and store as they were.
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].identifier.isEmpty())
            throw DomainError(QStringLiteral("UserNotificationCenter"), 1,
                              QStringLiteral("A notification request needs an identifier"));
        // For identifiers a, b, a this ends with a at 2 and b at 1. The loop below then skips
        // index 0 and appends b, then the second a.
        last.insert(requests[i].identifier, i);
    }
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&](const NotificationRequest& item) { return last.contains(item.identifier); }),
                    m_pending.end());
    bool due = false;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const NotificationRequest& request = requests[i];
        if (last.value(request.identifier) != i)
            continue;
        m_pending.append(request);
        due = due || !request.fireDate.isValid() || request.fireDate <= Dates::now();
    }
    persist();
    rescheduleTimer();
    // Needed besides the timer, since rescheduleTimer() passes over requests without a date. Going
    // through the event loop also means `delivered` is not emitted before add() returns.
    if (due)
        QTimer::singleShot(0, this, &UserNotificationCenter::deliverDueRequests);
}

QList<NotificationRequest> UserNotificationCenter::pendingRequests() const
{
    return m_pending;
}

void UserNotificationCenter::removePendingRequests(const QStringList& identifiers)
{
    removePendingRequests([&](const NotificationRequest& request) { return identifiers.contains(request.identifier); });
}

int UserNotificationCenter::removePendingRequests(const std::function<bool(const NotificationRequest&)>& predicate)
{
    const auto before = m_pending.size();
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), predicate), m_pending.end());
    const int removed = int(before - m_pending.size());
    // When nothing matched, the list is unchanged and neither the store nor the timer needs work.
    if (removed > 0) {
        persist();
        rescheduleTimer();
    }
    return removed;
}

void UserNotificationCenter::setCategory(const NotificationCategory& category)
{
    // A replaced category moves to the end of the list.
    m_categories.erase(std::remove_if(m_categories.begin(), m_categories.end(),
                                      [&](const NotificationCategory& item) { return item.identifier == category.identifier; }),
                       m_categories.end());
    m_categories.append(category);
}

void UserNotificationCenter::rescheduleTimer()
{
    // Stopped first, so that the timer stays idle when no dated request is left.
    m_timer->stop();
    std::optional<QDateTime> next;
    for (const NotificationRequest& request : m_pending)
        if (request.fireDate.isValid() && (!next || request.fireDate < *next))
            next = request.fireDate;
    if (!next)
        return;
    // Timers take an int of milliseconds; far-off requests are looked at again within a day.
    const qint64 wait = std::clamp<qint64>(Dates::now().msecsTo(*next), 0, qint64(24) * 3600 * 1000);
    // An overdue date gives 0 and fires on the next pass of the event loop. A date three days off
    // is 259,200,000 ms, cut to 86,400,000; that firing finds nothing due and sets the timer
    // again.
    m_timer->start(int(wait));
}

void UserNotificationCenter::deliverDueRequests()
{
    // Read once, so that every request is judged against the same moment.
    const QDateTime now = Dates::now();
    QList<NotificationRequest> due;
    QList<NotificationRequest> later;
    for (const NotificationRequest& request : m_pending)
        (!request.fireDate.isValid() || request.fireDate <= now ? due : later).append(request);
    if (!due.isEmpty()) {
        // The list is shortened and handed to storage before anything is sent. Slots connected to
        // `delivered` therefore see a list without the due requests and may add or remove
        // requests, as the loop runs over the local `due`. A request that fails to send is not put
        // back; its error goes out with the signal.
        m_pending = later;
        persist();
        for (const NotificationRequest& request : due) {
            QString error;
            send(request, &error);
            emit delivered(request.identifier, error);
        }
    }
    // Runs even when nothing was due, which is what carries a wait longer than a day onward.
    rescheduleTimer();
}

// `error` must not be null: it is written on every failure and left alone on success.
bool UserNotificationCenter::send(const NotificationRequest& request, QString* error)
{
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("No D-Bus session bus");
        Log::write(QStringLiteral("🔔"), QStringLiteral("UserNotificationCenter"), QStringLiteral("❌ ") + *error);
        return false;
    }
    // A flat list of identifier and title in turn. A category with one action "snooze" titled
    // "Later" gives default, Open, snooze, Later. A request whose category is not registered
    // offers just the first pair.
    QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    for (const NotificationCategory& category : m_categories)
        if (category.identifier == request.categoryIdentifier)
            for (const NotificationAction& action : category.actions)
                actions << action.identifier << action.title;
    QVariantMap hints;
    // The notification protocol expects a single byte here, hence uchar rather than int; 1 is
    // normal and 2 critical.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(request.isTimeSensitive ? 2 : 1));
    if (request.playsSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    if (!request.categoryIdentifier.isEmpty())
        hints.insert(QStringLiteral("category"), request.categoryIdentifier);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tanvo"));
    // The protocol has a summary and a body but no subtitle, so the subtitle becomes the first
    // line of the body.
    const QString body = request.subtitle.isEmpty() ? request.body : request.subtitle + QLatin1Char('\n') + request.body;

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The D-Bus signature follows from the C++ types streamed here, so the explicit uint and int
    // matter. The 0 asks for a new notification instead of replacing one, and -1 leaves the
    // display time to the server.
    call << QStringLiteral("Tanvo") << uint(0) << QString() << request.title << body << actions << hints << int(-1);
    const QDBusReply<uint> reply = m_bus.call(call, QDBus::Block, dbusTimeoutMs);
    if (!reply.isValid()) {
        *error = reply.error().message();
        Log::write(QStringLiteral("🔔"), QStringLiteral("UserNotificationCenter"), QStringLiteral("❌ Could not show notification: ") + *error);
        return false;
    }
    // User info and badge are not sent to the server, so this copy is what lets a response return
    // the request whole.
    m_shown.insert(reply.value(), request);
    return true;
}

void UserNotificationCenter::onActionInvoked(uint notificationId, const QString& actionKey)
{
    const auto found = m_shown.constFind(notificationId);
    if (found == m_shown.constEnd())
        return;  // another application's notification
    // The response carries its own copy of the request. The entry stays in m_shown, so further
    // actions on the same notification are still answered until it is closed.
    emit didReceiveResponse(NotificationResponse{actionKey, found.value()});
}

void UserNotificationCenter::onNotificationClosed(uint notificationId, uint)
{
    // The signal also arrives for other applications' notifications; removing an id that isn't in
    // the table does nothing.
    m_shown.remove(notificationId);
}

}  // namespace tanvo
