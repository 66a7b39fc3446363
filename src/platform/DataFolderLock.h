#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace tanvo {

// An exclusive lock on the application's data for the life of the process: an advisory lock
// (flock) on a lock file in the data folder. The system releases it when the process ends,
// however it ends, so a lock is never left behind by a crash or a kill. Only the process that
// holds it may open the store and the settings.
class DataFolderLock {
public:
    // `path` empty: "Tanvo.lock" in the application-support folder.
    explicit DataFolderLock(QString path = {});
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    static QString defaultPath();

    // Takes the lock without waiting; false when another process holds it (or the file cannot
    // be made, `error` then says why). Taking it again while held is true.
    bool tryLock(QString* error = nullptr);
    bool isLocked() const { return m_descriptor >= 0; }

    // The process that holds the lock on this file now, as the system's lock table says; nothing
    // when none does or the table cannot be read.
    std::optional<qint64> holderProcessId() const;
    // Ends the process that holds the lock (asked to end, then killed when it has not within
    // `patience`) and takes the lock; true once it is taken. For a holder that no longer answers
    // and that the user chose to end.
    bool takeOverFromHolder(std::chrono::milliseconds patience = std::chrono::milliseconds(3000));
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_descriptor = -1;
};

}  // namespace tanvo
