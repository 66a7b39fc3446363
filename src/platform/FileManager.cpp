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
    static Revealer revealer;
    return revealer;
}

bool revealOnDesktop(const QString& path)
{
    const QFileInfo info(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return DesktopApplications::open(QUrl::fromLocalFile(info.absolutePath()));
}

}  // namespace

bool revealFile(const QString& path)
{
    if (const Revealer& revealer = installedRevealer())
        return revealer(path);
    return revealOnDesktop(path);
}

void setRevealerForTesting(Revealer revealer)
{
    installedRevealer() = std::move(revealer);
}

}  // namespace tanvo::FileManager
