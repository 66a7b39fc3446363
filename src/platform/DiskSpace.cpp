/*
 * Measures the free space at a path with statvfs, asking the nearest existing folder, and compares
 * it with the reserve.
 */
#include "platform/DiskSpace.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace tanvo::DiskSpace {

std::optional<qint64> availableBytes(const QString& path)
{
    QString folder = path;
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent; without this stop the loop would never end.
        if (parent == folder)
            break;
        folder = parent;
    }
    struct statvfs disk {};
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return std::nullopt;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

bool hasRoomFor(const QString& path, qint64 bytes)
{
    const std::optional<qint64> available = availableBytes(path);
    // Subtracting the reserve, rather than adding it to `bytes`, avoids overflow for huge sizes.
    return !available || bytes <= *available - reserveBytes;
}

}  // namespace tanvo::DiskSpace
