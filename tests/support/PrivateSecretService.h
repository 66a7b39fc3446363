#pragma once

// A D-Bus session bus of one test process, on which the test decides what the Secret Service
// does: a gnome-keyring of its own (locked and unlocked at will, without any prompt), or a
// process that owns the Secret Service's name and never answers, as a hung keyring does.
// Other tests of the run keep the shared keyring of scripts/run-tests untouched.
//
// Create it before anything in the process has used the session bus (libsecret and QtDBus
// keep their first connection): in a test file of its own, in SetUpTestSuite.

#include "support/TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace tanvo::test {

class PrivateSecretService {
public:
    static inline const QString password = QStringLiteral("test");
    static inline const QString loginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

    PrivateSecretService()
    {
        // A session bus without service activation: nothing starts behind the test's back (no
        // keyring of the desktop's files, no unlock prompter).
        const QString folder = makeTemporaryFolder(QStringLiteral("private-bus"));
        QFile config(folder + QStringLiteral("/session.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" + folder.toUtf8() + "</listen>"
                     "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments({QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
        m_bus.start();
        if (!m_bus.waitForStarted(10000) || !waitUntil([&] { return m_bus.canReadLine(); }, 10000))
            return;
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        m_runtimeFolder = makeTemporaryFolder(QStringLiteral("keyring-runtime"));
        QFile::setPermissions(m_runtimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }

    ~PrivateSecretService()
    {
        stopKeyring();
        m_silent.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("secret-service-control"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    bool isRunning() const { return !m_address.isEmpty(); }

    // Starts gnome-keyring-daemon with the login keyring unlocked (created on first start), in
    // the test's home; a keyring already running stays (libsecret keeps its session with it).
    bool startKeyring()
    {
        if (m_keyring && ownerPid() == quint32(m_keyring->processId()))
            return true;
        stopKeyring();
        m_keyring = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Its control socket in a folder of this test, apart from the keyring of the whole run.
        environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeFolder);
        m_keyring->setProcessEnvironment(environment);
        m_keyring->start(QStringLiteral("gnome-keyring-daemon"),
                         {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring->waitForStarted(10000))
            return false;
        m_keyring->write(password.toUtf8());
        m_keyring->closeWriteChannel();
        return waitUntil([&] { return ownerPid() == quint32(m_keyring->processId()); }, 15000);
    }

    void stopKeyring()
    {
        if (!m_keyring)
            return;
        m_keyring->terminate();
        m_keyring->waitForFinished(5000);
        m_keyring.reset();
        waitUntil([&] { return ownerPid() == 0; }, 5000);
    }

    void releaseSilently() { m_silent.reset(); }

    // Takes the Secret Service's name and answers no call.
    bool occupySilently()
    {
        m_silent = std::make_unique<Silent>(m_address);
        return m_silent->connection.isConnected()
               && m_silent->connection.interface()->registerService(
                      QStringLiteral("org.freedesktop.secrets"), QDBusConnectionInterface::ReplaceExistingService,
                      QDBusConnectionInterface::DontAllowReplacement)
                      == QDBusConnectionInterface::ServiceRegistered
               && m_silent->connection.registerVirtualObject(QStringLiteral("/"), &m_silent->object,
                                                             QDBusConnection::SubPath);
    }

    // Stores an item as QtKeychain does, through another client of the keyring.
    bool storeItem(const QString& service, const QString& account, const QString& secret) const
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("store"), QStringLiteral("--label=") + service, QStringLiteral("server"), service,
                    QStringLiteral("user"), account, QStringLiteral("type"), QStringLiteral("plaintext")});
        tool.write(secret.toUtf8());
        tool.closeWriteChannel();
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }

    bool lockKeyring()
    {
        QDBusMessage lock = serviceCall(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
        lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(loginCollection)});
        return control().call(lock).type() == QDBusMessage::ReplyMessage;
    }

    // Unlocks the login keyring with its password, as the desktop's unlock dialog would.
    bool unlockKeyring()
    {
        QDBusMessage open = serviceCall(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
        open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage session = control().call(open);
        if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() < 2)
            return false;
        QDBusArgument secret;
        secret.beginStructure();
        secret << session.arguments().at(1).value<QDBusObjectPath>() << QByteArray() << password.toUtf8()
               << QStringLiteral("text/plain");
        secret.endStructure();
        QDBusMessage unlock = serviceCall(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                                          QStringLiteral("UnlockWithMasterPassword"));
        unlock << QVariant::fromValue(QDBusObjectPath(loginCollection)) << QVariant::fromValue(secret);
        return control().call(unlock).type() == QDBusMessage::ReplyMessage;
    }

private:
    // Swallows every call: no reply ever leaves.
    struct Silent {
        struct Object : QDBusVirtualObject {
            QString introspect(const QString&) const override { return {}; }
            bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
            {
                message.setDelayedReply(true);
                return true;
            }
        };
        explicit Silent(const QString& address)
            : connection(QDBusConnection::connectToBus(address, QStringLiteral("silent-secret-service")))
        {
        }
        ~Silent()
        {
            connection.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(QStringLiteral("silent-secret-service"));
        }
        QDBusConnection connection;
        Object object;
    };

    QDBusConnection control() const
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("secret-service-control"));
    }

    static QDBusMessage serviceCall(const QString& interface, const QString& method)
    {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                              QStringLiteral("/org/freedesktop/secrets"), interface, method);
    }

    quint32 ownerPid() const
    {
        const auto reply = control().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
        return reply.isValid() ? reply.value() : 0;
    }

    QProcess m_bus;
    QString m_address;
    QString m_runtimeFolder;
    std::unique_ptr<QProcess> m_keyring;
    std::unique_ptr<Silent> m_silent;
};

}  // namespace tanvo::test
