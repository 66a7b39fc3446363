/*
 * Opens a path only if it leads to a regular file within a size bound, and serves its bytes as a
 * Qt device that stops at that bound. Opening checks type and size twice, by path and then by
 * descriptor, and turns each refusal into a clause for the user. Reading the whole file goes
 * through the same opening, then loops until the device gives nothing more; two flags set while
 * reading tell a failure or an overrun from a plain end.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tanvo {
namespace {

// "1.5 GB", "300 MB", "12.3 MB": one decimal where it tells something.
QString sizeText(qint64 bytes)
{
    // Units are powers of 1024: 1610612736 bytes give 1.5 and " GB", while 314572800 give "300.0",
    // which loses its ".0" and becomes "300 MB".
    const bool inGigabytes = bytes >= (qint64(1) << 30);
    const double amount = double(bytes) / double(inGigabytes ? (qint64(1) << 30) : (qint64(1) << 20));
    QString number = QString::number(amount, 'f', 1);
    if (number.endsWith(QLatin1String(".0")))
        number.chop(2);
    return number + (inGigabytes ? QStringLiteral(" GB") : QStringLiteral(" MB"));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

RegularFile::Failure failureOfType(mode_t mode)
{
    if (S_ISDIR(mode))
        return {RegularFile::Refusal::folder, QStringLiteral("it is a folder, not a file")};
    if (S_ISFIFO(mode))
        return {RegularFile::Refusal::namedPipe, QStringLiteral("it is a named pipe, not a file")};
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return {RegularFile::Refusal::device, QStringLiteral("it is a device, not a file")};
    if (S_ISSOCK(mode))
        return {RegularFile::Refusal::socket, QStringLiteral("it is a socket, not a file")};
    return {RegularFile::Refusal::notRegular, QStringLiteral("it is not a regular file")};
}

// Why `path` cannot be asked about or opened, from the error the system gave.
RegularFile::Failure failureOfError(const QByteArray& path, int error)
{
    if (error == ELOOP)
        return {RegularFile::Refusal::linkLoop, QStringLiteral("its links lead round in a loop")};
    if (error == ENOENT || error == ENOTDIR) {
        // The same error comes back for a bare missing name and for a link whose target is gone;
        // lstat looks at the link itself and tells them apart.
        struct stat link {};
        if (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return {RegularFile::Refusal::missing, QStringLiteral("it is a link to something that does not exist")};
        return {RegularFile::Refusal::missing, QStringLiteral("it does not exist")};
    }
    return {RegularFile::Refusal::unreadable, QStringLiteral("it cannot be read (%1)").arg(systemReason(error))};
}

}  // namespace

QString RegularFile::tooLargeDescription(qint64 bytes, qint64 maximumBytes)
{
    return QStringLiteral("it holds %1, more than the %2 such a file may hold").arg(sizeText(bytes), sizeText(maximumBytes));
}

std::unique_ptr<RegularFile> RegularFile::open(const QString& path, qint64 maximumBytes, Failure* failure)
{
    const auto refuse = [failure](Failure why) -> std::unique_ptr<RegularFile> {
        if (failure)
            *failure = std::move(why);
        return nullptr;
    };
    const QByteArray encoded = QFile::encodeName(path);
    // Asked first, without opening: a pipe's open would wait for a writer, a device's would
    // give a stream without end.
    struct stat status {};
    // stat follows links, so the type and size tested below are those of the target. A file of
    // exactly the maximum size passes.
    if (::stat(encoded.constData(), &status) != 0)
        return refuse(failureOfError(encoded, errno));
    if (!S_ISREG(status.st_mode))
        return refuse(failureOfType(status.st_mode));
    if (status.st_size > maximumBytes)
        return refuse({Refusal::tooLarge, tooLargeDescription(status.st_size, maximumBytes)});
    // The path may name something else by now: opened without waiting, and asked again.
    int descriptor = -1;
    // A signal can interrupt the call before anything is opened, so that case is tried again.
    // O_CLOEXEC keeps the descriptor out of programs this process starts.
    do {
        descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return refuse(failureOfError(encoded, errno));
    if (::fstat(descriptor, &status) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        return refuse({Refusal::unreadable, QStringLiteral("it cannot be read (%1)").arg(systemReason(error))});
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return refuse(failureOfType(status.st_mode));
    }
    // The file may have grown since the first check, and this size is the one the object keeps.
    if (status.st_size > maximumBytes) {
        ::close(descriptor);
        return refuse({Refusal::tooLarge, tooLargeDescription(status.st_size, maximumBytes)});
    }
    // The constructor is private, so make_unique cannot reach it. From here the object owns the
    // descriptor and closes it.
    std::unique_ptr<RegularFile> file(new RegularFile(descriptor, status.st_size, maximumBytes));
    // Named in full because the static open hides the inherited one. Unbuffered, so QIODevice does
    // not read ahead into a buffer of its own.
    file->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return file;
}

std::optional<QByteArray> RegularFile::readAll(const QString& path, qint64 maximumBytes, Failure* failure)
{
    const std::unique_ptr<RegularFile> file = open(path, maximumBytes, failure);
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    // Never more than the bound, since open refused anything larger. It is only a first guess: the
    // file may grow or shrink while it is read.
    bytes.reserve(qsizetype(file->openedSize()));
    char buffer[1 << 16];
    while (true) {
        const qint64 count = file->read(buffer, sizeof buffer);
        if (count <= 0)
            break;
        bytes.append(buffer, qsizetype(count));
    }
    // The loop ends alike on an error, at the bound and at the end of the file; the flags tell
    // which. What was read so far is dropped in the first two cases.
    if (file->hasFailed()) {
        if (failure)
            *failure = {Refusal::unreadable, QStringLiteral("it cannot be read (%1)").arg(file->errorString())};
        return std::nullopt;
    }
    if (file->isOverLimit()) {
        if (failure)
            *failure = {Refusal::tooLarge, tooLargeDescription(maximumBytes + 1, maximumBytes)};
        return std::nullopt;
    }
    return bytes;
}

RegularFile::RegularFile(int descriptor, qint64 openedSize, qint64 maximumBytes)
    : m_descriptor(descriptor), m_openedSize(openedSize), m_maximumBytes(maximumBytes)
{
}

RegularFile::~RegularFile()
{
    // The base destructor does not close the device, and the descriptor would leak without this.
    close();
}

void RegularFile::close()
{
    QIODevice::close();
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        // Makes a second close harmless: the number may by then belong to another open file.
        m_descriptor = -1;
    }
}

qint64 RegularFile::readData(char* data, qint64 maxSize)
{
    if (m_descriptor < 0)
        return -1;
    // One byte past the bound is asked for, to tell a file that ends at the bound from one
    // that goes on; that byte is never handed out.
    const qint64 left = m_maximumBytes - m_bytesRead;
    // With a bound of 10 and nothing read, a large buffer asks for 11 bytes. After exactly 10 it
    // asks for 1, and getting 0 shows that the file ends at the bound.
    const qint64 wanted = std::min(maxSize, left + 1);
    if (wanted <= 0)
        return -1;
    qint64 count = -1;
    do {
        count = ::read(m_descriptor, data, size_t(wanted));
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        setErrorString(systemReason(errno));
        m_hasFailed = true;
        return -1;
    }
    if (count == 0)
        return -1;  // the end of the file
    // With 10 bytes left and 11 received, 10 are handed out and the flag is set. With none left,
    // the extra byte only sets the flag and reading ends.
    if (count > left) {
        m_isOverLimit = true;
        count = left;
        if (count == 0)
            return -1;
    }
    m_bytesRead += count;
    return count;
}

qint64 RegularFile::writeData(const char*, qint64)
{
    return -1;
}

}  // namespace tanvo
