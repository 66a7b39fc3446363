/*
 * Shows files and folders through the file manager on the session bus, falling back to the
 * desktop's application for folders when no valid reply arrives. revealFile first consults a
 * process-wide replaceable function, while openFolder goes straight to the desktop and is not
 * affected by it.
 */
#include "platform/FileManager.h"

#include "platform/DesktopApplications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace tanvo::FileManager {

namespace {

Revealer& installedRevealer()
{
    // Created on first use and empty until a test sets it; revealFile reads an empty function as
    // "use the desktop".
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
    // Blocks the calling thread for up to 3000 ms; a timeout or an error reply has another message
    // type and so gives false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool revealOnDesktop(const QString& path)
{
    const QFileInfo info(path);
    if (askFileManager(QStringLiteral("ShowItems"), info.absoluteFilePath()))
        return true;
    // No file can be selected here, so the parent is opened: for "/a/b.wav" that is "/a".
    return DesktopApplications::open(QUrl::fromLocalFile(info.absolutePath()));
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
    return DesktopApplications::open(QUrl::fromLocalFile(folder));
}

void setRevealerForTesting(Revealer revealer)
{
    installedRevealer() = std::move(revealer);
}

}  // namespace tanvo::FileManager
