#include "platform/Keychain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QMap>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace tanvo {
namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");

// What the Secret Service says, over D-Bus and without any prompt, before a job may start.
enum class Probe {
    noSecretService,  // nobody owns the name (another backend such as KWallet may answer)
    notAnswering,     // the call timed out
    unlocked,         // a job can run without raising an unlock prompt
    locked,           // a job would raise the unlock prompt and wait on the user
};

using StringMap = QMap<QString, QString>;

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline)
{
    return std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()));
}

QCoro::Task<QDBusMessage> call(QDBusMessage message, std::chrono::milliseconds timeout)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return message.createErrorReply(QDBusError::Disconnected, QString());
    QDBusPendingCall pending = bus.asyncCall(message, int(timeout.count()));
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        auto finishing = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        co_await std::move(finishing);
    }
    co_return pending.reply();
}

std::optional<Probe> failure(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return std::nullopt;
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return Probe::notAnswering;
    return Probe::noSecretService;
}

QDBusMessage serviceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(secretsName, secretsPath, serviceInterface, method);
}

// Whether an item of `service` and `account` sits in a locked keyring. Items are matched by
// the attributes QtKeychain gives them ("server" = service, "user" = account).
QCoro::Task<Probe> probeItem(QString service, QString account, std::chrono::milliseconds timeout)
{
    QDBusMessage search = serviceCall(QStringLiteral("SearchItems"));
    search << QVariant::fromValue(StringMap{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}});
    auto searching = call(search, timeout);
    const QDBusMessage reply = co_await std::move(searching);
    if (const auto failed = failure(reply))
        co_return *failed;
    if (reply.arguments().size() < 2)
        co_return Probe::noSecretService;
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    co_return locked.isEmpty() || !unlocked.isEmpty() ? Probe::unlocked : Probe::locked;
}

// Whether the keyring new items go to is locked.
QCoro::Task<Probe> probeDefaultKeyring(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QDBusMessage alias = serviceCall(QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    auto reading = call(alias, remaining(deadline));
    const QDBusMessage aliasReply = co_await std::move(reading);
    if (const auto failed = failure(aliasReply))
        co_return *failed;
    const QString collection = aliasReply.arguments().value(0).value<QDBusObjectPath>().path();
    // Without a default keyring the backend decides where the item goes.
    if (collection.isEmpty() || collection == QLatin1String("/"))
        co_return Probe::unlocked;
    QDBusMessage get = QDBusMessage::createMethodCall(secretsName, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << collectionInterface << QStringLiteral("Locked");
    auto getting = call(get, remaining(deadline));
    const QDBusMessage lockedReply = co_await std::move(getting);
    if (const auto failed = failure(lockedReply))
        co_return *failed;
    const bool isLocked = lockedReply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    co_return isLocked ? Probe::locked : Probe::unlocked;
}

Keychain::Result unavailable(const QString& why)
{
    return {Keychain::Result::Status::unavailable, {}, why};
}

}  // namespace

Keychain::Keychain(QString serviceName, QObject* parent) : QObject(parent), m_serviceName(std::move(serviceName))
{
    qDBusRegisterMetaType<StringMap>();
    watchSecretService();
}

Keychain::~Keychain() = default;

Keychain& Keychain::standard()
{
    static Keychain* keychain = new Keychain;
    return *keychain;
}

void Keychain::watchSecretService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* owner = new QDBusServiceWatcher(secretsName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &Keychain::availabilityMayHaveChanged);
    // Locking or unlocking a keyring changes its collection.
    for (const char* name : {"CollectionChanged", "CollectionCreated"})
        bus.connect(QString(), secretsPath, serviceInterface, QString::fromLatin1(name), this,
                    SIGNAL(availabilityMayHaveChanged()));
}

QCoro::Task<Keychain::Result> Keychain::readPassword(QString account)
{
    return run(Operation::read, std::move(account), {});
}

QCoro::Task<Keychain::Result> Keychain::writePassword(QString account, QString secret)
{
    return run(Operation::write, std::move(account), std::move(secret));
}

QCoro::Task<Keychain::Result> Keychain::deletePassword(QString account)
{
    return run(Operation::remove, std::move(account), {});
}

QCoro::Task<Keychain::Result> Keychain::run(Operation operation, QString account, QString secret)
{
    const QString service = m_serviceName;
    const QDeadlineTimer deadline(m_timeout);
    const QPointer<Keychain> self(this);

    // Every awaited value is a named local: g++ 12 mishandles temporaries inside co_await.
    auto probing = operation == Operation::write ? probeDefaultKeyring(remaining(deadline))
                                                 : probeItem(service, account, remaining(deadline));
    const Probe probe = co_await std::move(probing);
    if (probe == Probe::notAnswering)
        co_return unavailable(notAnsweringText());
    if (probe == Probe::locked)
        co_return unavailable(lockedText());

    QKeychain::Job* job = nullptr;
    switch (operation) {
    case Operation::read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Operation::write: {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(secret);
        job = write;
        break;
    }
    case Operation::remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setKey(account);
    // Deleted here, not by the job itself: its own deferred delete could come before the queued
    // wake-up of the waiting coroutine and drop it.
    job->setAutoDelete(false);
    // The secret never falls back to a plain file when the Secret Service is missing.
    job->setInsecureFallback(false);
    // A job cannot be stopped: one that outlives its caller's time-out runs on, and its end may
    // mean the keychain answers again.
    const auto abandoned = std::make_shared<bool>(false);
    connect(job, &QKeychain::Job::finished, job, [self, abandoned, job] {
        if (!*abandoned)
            return;
        job->deleteLater();
        if (self)
            emit self->availabilityMayHaveChanged();
    });
    job->start();
    auto finishing = qCoro(job, &QKeychain::Job::finished, remaining(deadline));
    const std::optional<QKeychain::Job*> finished = co_await std::move(finishing);
    if (!finished) {
        *abandoned = true;
        co_return unavailable(notAnsweringText());
    }

    const std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job*)> owned(job, [](QKeychain::Job* j) { j->deleteLater(); });
    Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = Result::Status::ok;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            result.secret = read->textData();
        break;
    case QKeychain::EntryNotFound:
        result.status = operation == Operation::remove ? Result::Status::ok : Result::Status::notFound;
        break;
    default:
        result = unavailable(job->errorString());
        break;
    }
    co_return result;
}

}  // namespace tanvo
