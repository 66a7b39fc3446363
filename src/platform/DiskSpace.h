#pragma once

#include <QString>

#include <optional>

namespace tanvo::DiskSpace {

// What a download leaves free on its disk at the least: a download that would go below it is
// refused, so that no server can fill the disk to its last byte (the recordings, the store and
// the rest of the system need room to write too).
constexpr qint64 reserveBytes = 100LL * 1000 * 1000;

// The bytes this user may still write on the file system that holds `path` (the nearest folder
// above it that exists when `path` does not yet); none when the system cannot tell. Cheap (one
// statvfs call): safe to ask for every piece a download writes, on any thread.
std::optional<qint64> availableBytes(const QString& path);

// Whether `bytes` more can be written at `path` and still leave reserveBytes free. An unknown
// amount of free space counts as room: the writes themselves then report a full disk.
bool hasRoomFor(const QString& path, qint64 bytes);

}  // namespace tanvo::DiskSpace
