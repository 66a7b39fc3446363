/*
 * Keeps what the application writes to its owner alone: a process-wide mask covers files yet to be
 * made, and a walk over a path clears group and other bits from entries that already exist.
 */
#include "platform/PrivateFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/types.h>

namespace tanvo::PrivateFiles {

namespace {

// Group and other bits cleared; a folder keeps its owner's search right.
bool restrictOne(const QString& path)
{
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return false;
    // An entry that is already private does not count as changed, so a second run over the same
    // tree returns 0.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return false;
    // A file of mode 0644 becomes 0600 and a folder of 0755 becomes 0700; 07777 drops the file
    // type bits.
    return ::chmod(name.constData(), status.st_mode & ~mode_t(S_IRWXG | S_IRWXO) & 07777) == 0;
}

}  // namespace

void restrictNewFiles()
{
    ::umask(S_IRWXG | S_IRWXO);
}

// Qt builds the data and cache paths from the application's names, so set those first.
QStringList applicationFolders()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tanvo"),
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
        data + QStringLiteral("/Parlwise"),
    };
}

int restrict(const QString& path)
{
    int changed = restrictOne(path) ? 1 : 0;
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return changed;
    // The iterator does not descend through links to folders; links themselves are skipped.
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (restrictOne(entries.next()))
            ++changed;
    }
    return changed;
}

}  // namespace tanvo::PrivateFiles
