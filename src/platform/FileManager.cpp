#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tanvo::FileManager {

namespace {

Revealer& installedRevealer()
{
    static Revealer revealer;
    return revealer;
}

// Asks the file manager on the session bus to show files ("ShowItems") or folders
// ("ShowFolders"); true when it answered.
bool askFileManager(const QString& method, const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool revealOnDesktop(const QString& path)
{
    const QFileInfo info(path);
    if (askFileManager(QStringLiteral("ShowItems"), info.absoluteFilePath()))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

// Whether xdg-mime names an application for folders; a desktop without xdg-mime is given the
// benefit of the doubt.
bool hasFolderHandler()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        return true;
    QProcess query;
    query.start(program, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool revealFile(const QString& path)
{
    if (const Revealer& revealer = installedRevealer())
        return revealer(path);
    return revealOnDesktop(path);
}

bool openFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absoluteFilePath();
    if (askFileManager(QStringLiteral("ShowFolders"), folder))
        return true;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !hasFolderHandler())
        return false;
    return QProcess::startDetached(opener, {folder});
}

void setRevealerForTesting(Revealer revealer)
{
    installedRevealer() = std::move(revealer);
}

}  // namespace tanvo::FileManager
