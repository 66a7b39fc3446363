/*
 * Guards a data folder with flock on one file: the open descriptor is the lock, and a negative
 * descriptor means it is not held. The lock is taken in tryLock alone; takeOverFromHolder looks
 * the holder up in /proc/locks, signals it, and then polls tryLock until the kernel has let the
 * lock go. The file stays on disk afterwards, because the lock hangs on the open descriptor and
 * not on whether the file exists.
 */
#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    // O_CLOEXEC keeps the descriptor out of programs this process starts; one that inherited it
    // would go on holding the lock after this process ended.
    const int descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return fail(QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int reason = errno;
        ::close(descriptor);
        if (reason == EWOULDBLOCK)
            return fail(QStringLiteral("Another Tanvo holds %1").arg(m_path));
        return fail(QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(reason))));
    }
    m_descriptor = descriptor;
    return true;
}

std::optional<qint64> DataFolderLock::holderProcessId() const
{
    struct stat status {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0)
        return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF": the holder and the file (device in
    // hexadecimal, inode in decimal).
    const QByteArray file = QByteArray::number(major(status.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(minor(status.st_dev), 16).rightJustified(2, '0') + ':'
                            + QByteArray::number(qulonglong(status.st_ino));
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // The table pads its columns, so runs of spaces are collapsed before splitting; in the
        // sample above, field 1 is FLOCK, field 4 the process 1234 and field 5 the file.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A waiting request ("-> FLOCK ...") holds nothing.
        if (fields.size() < 6 || fields[1] != "FLOCK" || fields[4].isEmpty() || fields[5] != file)
            continue;
        bool ok = false;
        const qint64 pid = fields[4].toLongLong(&ok);
        // This process is passed over, so takeOverFromHolder never signals itself when another
        // object here holds the lock.
        if (ok && pid > 0 && pid != qint64(::getpid()))
            return pid;
    }
    return std::nullopt;
}

bool DataFolderLock::takeOverFromHolder(std::chrono::milliseconds patience)
{
    const auto waitForLock = [this](std::chrono::milliseconds limit) {
        QElapsedTimer waited;
        waited.start();
        while (!tryLock()) {
            // Checked after an attempt, so even a limit of zero tries once.
            if (waited.elapsed() >= limit.count())
                return false;
            QThread::msleep(50);
        }
        return true;
    };
    if (tryLock())
        return true;
    const std::optional<qint64> holder = holderProcessId();
    if (!holder)
        return false;
    // SIGCONT too: a stopped process acts on SIGTERM only once it runs again.
    ::kill(pid_t(*holder), SIGTERM);
    ::kill(pid_t(*holder), SIGCONT);
    if (waitForLock(patience))
        return true;
    ::kill(pid_t(*holder), SIGKILL);
    // The wait starts afresh after the kill, so with the default 3000 ms the whole call can take
    // about six seconds.
    return waitForLock(patience);
}

}  // namespace tanvo
