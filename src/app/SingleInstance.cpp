/*
 * Uses a local socket both as the mark of the running process and as the way to reach it.
 * becomePrimary probes the socket and then listens on it; sendToPrimary is the client side,
 * writing one line of JSON and waiting for an "ok" line. readConnection answers that line and
 * passes the file list on through activationRequested, which needs a running event loop in the
 * primary.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tanvo {

namespace {
// A message is one JSON object on one line; anything longer is not ours.
constexpr qint64 maximumMessageBytes = 1 << 20;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("tanvo.socket"));
}

bool SingleInstance::becomePrimary()
{
    if (m_server)
        return true;
    {
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(500))
            return false;
    }
    // Listening fails on a name that a dead process left behind. This must come after the probe,
    // or it would cut a running primary off from later starts.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // A null m_server means "not primary", so a later call can try again.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maximumMessageBytes) {
                socket->abort();
                return;
            }
            // A message can arrive in pieces; the next readyRead looks again until the newline is
            // there.
            if (!socket->canReadLine())
                return;
            const QJsonDocument document = QJsonDocument::fromJson(socket->readLine());
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            if (!document.isObject())
                return;
            QStringList files;
            // A missing "open" gives an empty list, which is still announced. Of ["/a/b", "c", 5]
            // only "/a/b" is kept.
            for (const QJsonValue& value : document.object().value(QStringLiteral("open")).toArray()) {
                if (value.isString() && QDir::isAbsolutePath(value.toString()))
                    files.append(value.toString());
            }
            emit activationRequested(files);
        });
    }
}

bool SingleInstance::sendToPrimary(const QString& socketPath, const QStringList& files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QJsonArray list;
    // The primary may run in another folder, so relative names are resolved here: "notes" given in
    // /home/u becomes "/home/u/notes".
    for (const QString& file : files)
        list.append(QDir::current().absoluteFilePath(file));
    QByteArray message = QJsonDocument(QJsonObject{{QStringLiteral("open"), list}}).toJson(QJsonDocument::Compact);
    // Compact JSON holds no raw line break, so this newline can only be the end of the message.
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The timeout applies to each wait separately, so 2000 ms can add up to about 6 s.
    return socket.waitForReadyRead(timeoutMs) && socket.readLine().startsWith("ok");
}

}  // namespace tanvo
