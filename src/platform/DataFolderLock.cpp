#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tanvo {

DataFolderLock::DataFolderLock(QString path) : m_path(path.isEmpty() ? defaultPath() : std::move(path)) {}

DataFolderLock::~DataFolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);  // releases the lock
}

QString DataFolderLock::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Tanvo.lock");
}

bool DataFolderLock::tryLock(QString* error)
{
    if (m_descriptor >= 0)
        return true;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("The folder %1 cannot be made").arg(folder));
    const int descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return fail(QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(descriptor);
        if (reason == EWOULDBLOCK)
            return fail(QStringLiteral("Another Tanvo holds %1").arg(m_path));
        return fail(QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(reason))));
    }
    m_descriptor = descriptor;
    return true;
}

}  // namespace tanvo
